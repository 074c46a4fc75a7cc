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
