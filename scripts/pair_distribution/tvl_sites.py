"""The occupancy column of the pair-distribution fixtures' structure files:
the structure files give a site's occupancy as its fraction times Mult/M (the
library reader's default for a full site), and the program scales them so
that the first atom fills its site, so a full atom is written first."""


def tvl_occupancy(fraction, mult, order, decimals):
    """The site fraction times Mult/M: the fewest decimals from `decimals` to 10
    that hold it (0.125, 0.01875, 0.0208333333)."""
    text = ("%.10f" % (fraction * mult / order)).rstrip("0")
    whole, part = text.split(".")
    return whole + "." + part.ljust(decimals, "0")


def tvl_order(atoms, fraction_of):
    """The atoms with the first that fills its site moved to the front."""
    full = next((a for a in atoms if fraction_of(a) == 1.0), None)
    return atoms if full is None else [full] + [a for a in atoms if a is not full]


def tvl_atom_lines(cell, cctbx_group, atoms):
    """The Atom lines (and U_ij lines) of atoms (label, element, x, y, z, B,
    site fraction, U or None), occupancies as Mult/M from cctbx's site
    symmetry, a full atom first."""
    from cctbx import crystal
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_group)
    sites = sym.special_position_settings(min_distance_sym_equiv=0.01)
    order = sym.space_group().order_z()
    lines = []
    for lab, el, x, y, z, b, occ, u in tvl_order(atoms, lambda a: a[6]):
        mult = sites.site_symmetry((x, y, z)).multiplicity()
        lines.append("Atom %s %s %.6f %.6f %.6f %.4f %s" %
                     (lab, el.upper(), x, y, z, b, tvl_occupancy(occ, mult, order, 4)))
        if u is not None:
            lines.append("U_ij " + " ".join("%.5f" % v for v in u))
    return lines
