// Refinement codes of a molecular crystal (free atoms and rigid molecules):
// removal of a parameter, EQUAL relations, the setter of one atom or of the
// molecules' centres and orientations, and the reading of the code lines.
#include <algorithm>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_molecules.h"

namespace tavelox::refcodes {

namespace {

using structure_io::Molecular_Crystal_Type;
using molecule_record::Molecule_Type;

// Puts refinement codes on a molecular crystal, where one global number runs over the free atoms
// first and then over the atoms of each molecule. FIX and VARY lines choose a target group, their
// pieces are resolved to atoms and bounds, and the setter registers or removes the parameters;
// EQUAL lines make fields share the code of a reference. Fields are reached through pointers into
// the crystal, because removing a parameter lowers the higher codes and a copied code would go
// stale. The selector is -1 for free atoms, 0 for all molecules and n for molecule n. Failures are
// reported through the shared error flag, which parsers and setters clear on entry.
int free_count(const Molecular_Crystal_Type& c) {
  return static_cast<int>(std::min(c.Atm.size(), static_cast<std::size_t>(std::max(c.N_Free, 0))));
}
// Molecule numbers run from 1 to this count. Like the free count, it never exceeds the vector, and
// a negative N_Mol counts as 0.
int mol_count(const Molecular_Crystal_Type& c) {
  return static_cast<int>(std::min(c.Mol.size(), static_cast<std::size_t>(std::max(c.N_Mol, 0))));
}

// A global atom number resolved: free atom (mol 0, index 0-based) or atom of
// molecule mol (1-based) at index; mol -1 when nothing.
struct Where {
  int mol = -1;
  std::size_t index = 0;
};

// With 10 free atoms and molecules of 4 and 6 atoms, number 16 leaves a rest of 6, then 2 after
// the first molecule, and so gives molecule 2, index 1. Numbers below 1 or beyond the last atom
// give mol -1.
Where locate(const Molecular_Crystal_Type& c, int g) {
  if (g < 1) return {};
  if (g <= free_count(c)) return {0, static_cast<std::size_t>(g - 1)};
  int rest = g - free_count(c);
  for (int j = 1; j <= mol_count(c); ++j) {
    const int na = static_cast<int>(detail::molecule_atom_count(c.Mol[static_cast<std::size_t>(j - 1)]));
    if (rest <= na) return {j, static_cast<std::size_t>(rest - 1)};
    rest -= na;
  }
  return {};
}

// Inverse of locate for molecule atoms: in the same crystal molecule 2, index 1 gives 10 + 4 + 1 +
// 1 = 16. Both must count atoms with molecule_atom_count or the numbers drift apart.
int global_number(const Molecular_Crystal_Type& c, int mol, std::size_t index) {
  int g = free_count(c);
  for (int j = 1; j < mol; ++j) g += static_cast<int>(detail::molecule_atom_count(c.Mol[static_cast<std::size_t>(j - 1)]));
  return g + static_cast<int>(index) + 1;
}

// The number j is 1-based and is not checked, so callers pass a value from 1 to the molecule
// count.
Molecule_Type& mol_at(Molecular_Crystal_Type& c, int j) { return c.Mol[static_cast<std::size_t>(j - 1)]; }

// Atom of a label in the target group (selector -1 free atoms, 0 every
// molecule with the last one holding it winning, n molecule n); 0 when none.
int find_in_group(const Molecular_Crystal_Type& c, std::string_view lab, int selector) {
  // An empty label is refused first, so it cannot match an atom whose own label is blank.
  if (lab.empty()) return 0;
  if (selector < 0) {
    for (int i = 0; i < free_count(c); ++i)
      if (detail::equal_nocase(c.Atm[static_cast<std::size_t>(i)].Lab.view(), lab)) return i + 1;
    return 0;
  }
  int found = 0;
  for (int j = 1; j <= mol_count(c); ++j) {
    if (selector > 0 && j != selector) continue;
    const auto& m = c.Mol[static_cast<std::size_t>(j - 1)];
    for (std::size_t k = 0; k < detail::molecule_atom_count(m); ++k)
      if (detail::equal_nocase(m.Atom_Label[k].view(), lab)) {
        found = global_number(c, j, k);
        // Leaves the atom loop only: the first atom with the label counts within a molecule, but a
        // later molecule still replaces it.
        break;
      }
  }
  return found;
}

// Free atoms first, then the molecules (the last one holding it).
int find_anywhere(const Molecular_Crystal_Type& c, std::string_view lab) {
  const int f = find_in_group(c, lab, -1);
  // A free atom hides any molecule atom with the same label, so such a molecule atom cannot be
  // reached by an EQUAL line.
  return f != 0 ? f : find_in_group(c, lab, 0);
}

std::string mol_number_text(int j) { return std::to_string(j); }

// Molecule selector of an EQUAL term: -1 without "MOL", 0 for "MOL" alone, n
// for "MOLn"; false (error set) for a number that is no molecule of the crystal.
bool term_selector(std::string_view term, const Molecular_Crystal_Type& c, int& selector) {
  const std::string u = strings::Upper_Case_Copy(term);
  // MOL is searched anywhere in the upper-cased term, not only at its start, and whatever follows
  // its first appearance must be the number or nothing.
  const std::size_t p = u.find("MOL");
  if (p == std::string::npos) {
    selector = -1;
    return true;
  }
  const std::string_view rest = textio::trim(std::string_view(u).substr(p + 3));
  if (rest.empty()) {
    selector = 0;
    return true;
  }
  // At most six digits: a longer run is no molecule and is not summed.
  long v = 0;
  bool digits = rest.size() <= 6;
  for (std::size_t k = 0; digits && k < rest.size(); ++k) {
    if (rest[k] < '0' || rest[k] > '9') digits = false;
    else v = 10 * v + (rest[k] - '0');
  }
  // Zero and numbers above the molecule count are refused here, so a positive selector can be used
  // as a molecule number without another test.
  if (!digits || v < 1 || v > mol_count(c)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "No molecule ", rest, " in the crystal (", mol_count(c),
              " molecules) for ", term);
    return false;
  }
  selector = static_cast<int>(v);
  return true;
}

// Code and multiplier of an atom field (positions 1..11) of a global atom;
// null for a field a molecule atom does not have.
std::pair<int*, float*> atom_field(Molecular_Crystal_Type& c, const Where& w, int nb) {
  // The atom must have been resolved: with mol -1 the molecule branch would index before the first
  // molecule. Name numbers map to positions, for example 7 to U_Code[1]. Number 12, which stands
  // for all six betas, is not handled here.
  if (w.mol == 0) {
    auto& a = c.Atm[w.index];
    if (nb <= 3) return {&a.X_Code[static_cast<std::size_t>(nb - 1)], &a.X_Mult[static_cast<std::size_t>(nb - 1)]};
    if (nb == 4) return {&a.Biso_Code, &a.Biso_Mult};
    if (nb == 5) return {&a.Occ_Code, &a.Occ_Mult};
    return {&a.U_Code[static_cast<std::size_t>(nb - 6)], &a.U_Mult[static_cast<std::size_t>(nb - 6)]};
  }
  auto& m = mol_at(c, w.mol);
  if (nb <= 3)
    return {&m.Atom_Coor_Code[w.index][static_cast<std::size_t>(nb - 1)],
            &m.Atom_Coor_Mult[w.index][static_cast<std::size_t>(nb - 1)]};
  if (nb == 4) return {&m.Atom_Biso_Code[w.index], &m.Atom_Biso_Mult[w.index]};
  if (nb == 5) return {&m.Atom_Occ_Code[w.index], &m.Atom_Occ_Mult[w.index]};
  return {nullptr, nullptr};
}

// Takes numbers 13 to 18 only. 13 to 15 are the three centre coordinates and 16 to 18 the three
// orientation values, so 17 gives Orient_Code[1].
std::pair<int*, float*> rigid_field(Molecule_Type& m, int nb) {
  if (nb >= 13 && nb <= 15)
    return {&m.XCentre_Code[static_cast<std::size_t>(nb - 13)], &m.XCentre_Mult[static_cast<std::size_t>(nb - 13)]};
  return {&m.Orient_Code[static_cast<std::size_t>(nb - 16)], &m.Orient_Mult[static_cast<std::size_t>(nb - 16)]};
}

// Ties a field to the reference's present code (read through ref after any
// removal). The reference field itself is left alone, and so is a field that
// already shares the reference's parameter (only its factor changes).
bool tie_field(int& code, float& m, float factor, const int* ref, Molecular_Crystal_Type& c) {
  // Compares addresses and not codes, so a line that names the reference again among its terms
  // does nothing.
  if (&code == ref) return false;
  if (code != 0 && code == *ref) {
    m = factor;
    return false;
  }
  // After this call the code of the reference may be one lower, which is why the next line reads
  // it through the pointer. A field on 2 tied to a reference on 7 ends up with 6.
  if (code != 0) Delete_Code_MolCrys(code, c);
  code = *ref;
  // A reference without a code leaves the field fixed, and the multiplier goes to 0 to agree with
  // that.
  m = code != 0 ? factor : 0.0f;
  return true;
}

}  // namespace

// Clears n in all fields that share it, across free atoms and molecules, then closes the gap in
// the numbering. Taking n by value matters, as callers pass the field that is being cleared.
void Delete_Code_MolCrys(int n, Molecular_Crystal_Type& c) {
  bool found = false;
  detail::for_each_code(c, [&](int& code, float& m) {
    if (code == n) {
      code = 0;
      m = 0.0f;
      found = true;
    }
  });
  detail::for_each_code(c, [&](int& code, float&) {
    if (code > n) --code;
  });
  if (found) detail::remove_parameter(n, &c);
}

// The first word is the reference, and its parameter must exist already. The terms after it, each
// with an optional factor, are tied in turn, and ties made before an error stay.
void Read_Equal_Line_MolCrys(std::string_view text, Molecular_Crystal_Type& c) {
  Clear_Error_RefCodes();
  const detail::Words w(text);
  if (w.n < 2) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "EQUAL keyword needs two labels: ", textio::trim(text));
    return;
  }
  const std::string ref(w[0]);
  if (ref.find('_') == std::string::npos) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The name ", ref, " does not fit any known code-name of Tavelox");
    return;
  }
  const int ref_nb = detail::code_name_number(ref);
  if (ref_nb == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for parameter name: ", ref);
    return;
  }
  const int ref_atom = find_anywhere(c, detail::label_part(ref));
  // Names up to 12 belong to an atom, so an unknown label is an error. For the rigid-body names
  // the label part need not be an atom, and 0 is allowed.
  if (ref_nb <= 12 && ref_atom == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible option for parameter name: ", ref);
    return;
  }
  const Where rw = locate(c, ref_atom);
  // Points at the code of the reference inside the crystal, so it shows the current number after
  // each removal in the loop below.
  int* ref_code = nullptr;
  float m1 = 0.0f;
  if (ref_nb <= 11) {
    auto [code, mult] = atom_field(c, rw, ref_nb);
    if (!code) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Option no valid");
      return;
    }
    ref_code = code;
    m1 = *mult;
  } else if (ref_nb == 12) {
    if (rw.mol != 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Option no valid");
      return;
    }
  } else if (ref_nb <= 18) {
    int sel = -1;
    if (!term_selector(ref, c, sel)) return;
    if (sel < 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Option no valid");
      return;
    }
    if (mol_count(c) == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "No molecule in the crystal for ", ref);
      return;
    }
    // MOL without a number means the first molecule when it is used as the reference, since a
    // reference has to be one single field.
    auto [code, mult] = rigid_field(mol_at(c, sel == 0 ? 1 : sel), ref_nb);
    ref_code = code;
    m1 = *mult;
  }
  // Also reached by name numbers that set no pointer, such as 12 for the whole beta group: the
  // reference has to be one field with one code.
  if (ref_code == nullptr || *ref_code == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "No refinable parameter was selected for ", ref);
    return;
  }
  int i = 1;
  while (i < w.n) {
    const std::string term(w[i]);
    ++i;
    if (term.find('_') == std::string::npos) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "No Tavelox code-name was found for ", term);
      return;
    }
    const int nb = detail::code_name_number(term);
    if (nb == 0 || nb >= 19) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", term);
      return;
    }
    const int at = find_anywhere(c, detail::label_part(term));
    if (nb <= 12 && at == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible option for parameter name: ", term);
      return;
    }
    float factor = m1;
    // The bound on i is tested first, so a term at the end of the line takes the factor of the
    // reference.
    if (i < w.n && w.number[static_cast<std::size_t>(i)]) {
      float v = 0.0f;
      int iv = 0;
      detail::one_number(w[i], v, iv);
      factor = v;
      ++i;
    }
    const Where tw = locate(c, at);
    if (nb <= 11) {
      auto [code, mult] = atom_field(c, tw, nb);
      if (!code) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option no valid");
        return;
      }
      // Just new ties are counted. Naming the reference itself, or a field that already follows
      // it, leaves the total unchanged.
      if (tie_field(*code, *mult, factor, ref_code, c)) ++Constraint_Count;
    } else if (nb == 12) {
      // Each beta follows the same beta of the reference's free atom; a
      // reference that is no free atom has no betas to follow.
      if (tw.mol != 0 || rw.mol != 0 || ref_nb > 11) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option no valid");
        return;
      }
      auto& ra = c.Atm[rw.index];
      auto& ta = c.Atm[tw.index];
      // Beta k follows beta k of the reference atom, not the field named in the reference; that
      // name only selects the atom and supplies the default factor.
      for (std::size_t k = 0; k < 6; ++k)
        if (tie_field(ta.U_Code[k], ta.U_Mult[k], factor, &ra.U_Code[k], c)) ++Constraint_Count;
    } else {
      int sel = -1;
      if (!term_selector(term, c, sel)) return;
      if (sel < 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option no valid");
        return;
      }
      // MOL without a number in a term means every molecule, unlike in the reference. If the
      // reference is among them, tie_field leaves it alone.
      for (int j = 1; j <= mol_count(c); ++j) {
        if (sel > 0 && j != sel) continue;
        auto [code, mult] = rigid_field(mol_at(c, j), nb);
        if (tie_field(*code, *mult, factor, ref_code, c)) ++Constraint_Count;
      }
    }
  }
}

// The key selects a group: 1 position, 2 occupancy, 3 isotropic, 4 anisotropic, 5 all of them, 6
// centre, 7 orientation. With key 0 the name nb selects one field, or the six betas for 12. The
// atom number counts globally, and the selector matters only for centre and orientation.
void Set_Code_MolCrys(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                      Molecular_Crystal_Type& c, int selector) {
  Clear_Error_RefCodes();
  if (na < 1) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of atom no defined");
    return;
  }
  if (selector > mol_count(c)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Molecule ", selector, " not in the crystal (", mol_count(c),
              " molecules)");
    return;
  }
  const bool fix = dire == "fix";
  // Any other directive does nothing and sets no error.
  if (!fix && dire != "var") return;
  if (key < 0 || key > 8 || nb < 0 || nb > 21) return;
  if (key == 0 && nb == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Option Not defined");
    return;
  }
  // Key 8 and names from 19 up belong to no field here, so the call returns with the error flag
  // clear.
  if (key == 8 || (key == 0 && nb >= 19)) return;
  // What the call addresses.
  const bool pos = key == 1 || key == 5 || (key == 0 && nb <= 3);
  const bool occ = key == 2 || key == 5 || (key == 0 && nb == 5);
  const bool biso = key == 3 || key == 5 || (key == 0 && nb == 4);
  const bool aniso = key == 4 || key == 5 || (key == 0 && nb >= 6 && nb <= 12);
  const bool cent = key == 6 || key == 5 || (key == 0 && nb >= 13 && nb <= 15);
  const bool orie = key == 7 || key == 5 || (key == 0 && nb >= 16 && nb <= 18);
  // Zero makes the member tests below let the whole group through. This is also what a group key
  // gets, whatever nb it was called with.
  const int member = key == 0 ? nb : 0;  // one member of a group, 0 for the whole group
  const detail::Code_Bounds b{low, high, step, cond};
  const Where w = locate(c, na);

  // The code is taken by reference and read at the moment of the call, so a field already cleared
  // by the removal of a shared parameter is skipped.
  auto remove = [&](const int& code) {
    if (code != 0) Delete_Code_MolCrys(code, c);
  };
  // The parameter is registered before the field changes, so a refusal leaves multiplier and code
  // as they were. On success the new code is Refinable_Count, read after the registration has
  // raised it.
  auto vary_scalar = [&](float value, float& m, int& code, std::string_view name, std::string_view lab, int owner) {
    if (code != 0) return true;
    if (!detail::register_parameter(value, name, lab, b.low, b.high, b.step, b.cond, owner)) return false;
    m = 1.0f;
    code = Refinable_Count;
    return true;
  };

  if (w.mol == 0) {
    auto& a = c.Atm[w.index];
    const std::string lab(a.Lab.trimmed());
    if (pos)
      for (std::size_t k = 0; k < 3 && !RefCodes_Error; ++k) {
        if (member != 0 && static_cast<int>(k) + 1 != member) continue;
        if (fix) remove(a.X_Code[k]);
        else detail::vary_site_coordinate(a.X, a.X, a.X_Code, a.X_Mult, k, lab, b, na, c.SpG);
      }
    if (occ && !RefCodes_Error) {
      if (fix) remove(a.Occ_Code);
      else vary_scalar(a.Occ, a.Occ_Mult, a.Occ_Code, "Occ_", lab, na);
    }
    if (biso && !RefCodes_Error) {
      if (fix) remove(a.Biso_Code);
      else vary_scalar(a.Biso, a.Biso_Mult, a.Biso_Code, "B_", lab, na);
    }
    if (aniso && !RefCodes_Error) {
      for (std::size_t k = 0; k < 6 && !RefCodes_Error; ++k) {
        // Members 6 to 11 map to betas 0 to 5. Number 12 falls outside the test, so all six are
        // treated.
        if (member >= 6 && member <= 11 && static_cast<int>(k) + 6 != member) continue;
        if (fix) {
          remove(a.U_Code[k]);
          continue;
        }
        // Also skips the betas that the site gave a code in an earlier turn of this loop, so a
        // beta tied by symmetry is not registered a second time.
        if (a.U_Code[k] != 0) continue;
        // The betas of a site: numbered by the site routine, registered in order.
        // For one member, the multipliers of the unrefined betas (the pattern
        // of an earlier call) are cleared so that only that member takes a new
        // number; the site ties its followers to it afterwards.
        if (member >= 6 && member <= 11)
          for (std::size_t j = 0; j < 6; ++j)
            if (a.U_Code[j] == 0) a.U_Mult[j] = 0.0f;
        a.U_Mult[k] = 1.0f;
        // Separates codes that existed before from the provisional ones the site routine gives
        // out. That routine counts in a local copy, so Refinable_Count moves only through
        // registration.
        const int c0 = Refinable_Count;
        int count = c0;
        Beta_Codes_From_Site(a.X, a.U, c.SpG, count, a.U_Code, a.U_Mult);
        // Pairs of provisional and final number. Betas sharing a provisional number must end with
        // the same final one; for example, provisional 9, 8, 9 after 7 parameters is registered in
        // that order and becomes 8, 9, 8.
        std::vector<std::pair<int, int>> renumber;
        for (std::size_t j = 0; j < 6; ++j) {
          const int old = a.U_Code[j];
          // Fixed betas and those coded before this call keep what they have.
          if (old <= c0) continue;
          auto it = std::find_if(renumber.begin(), renumber.end(), [old](const auto& p) { return p.first == old; });
          if (it != renumber.end()) {
            a.U_Code[j] = it->second;
            continue;
          }
          const float m = a.U_Mult[j];
          // Dividing by the multiplier gives the parameter value that reproduces the beta: 0.02
          // with multiplier 0.5 registers 0.04. A zero multiplier cannot be divided by, so the
          // beta itself is taken.
          if (!detail::register_parameter(m != 0.0f ? a.U[j] / m : a.U[j], Atom_Code_Names[5 + j], lab, b.low,
                                          b.high, b.step, b.cond, na)) {
            // The site routine has already written a provisional code here. It has to be cleared,
            // since no registered parameter stands behind it.
            a.U_Code[j] = 0;
            a.U_Mult[j] = 0.0f;
            continue;
          }
          // Stored right after the registration, while Refinable_Count is still the number of this
          // parameter.
          renumber.emplace_back(old, Refinable_Count);
          a.U_Code[j] = Refinable_Count;
        }
      }
    }
  } else if (w.mol > 0) {
    auto& m = mol_at(c, w.mol);
    const std::size_t i = w.index;
    const std::string lab(m.Atom_Label[i].trimmed());
    if (pos)
      for (std::size_t k = 0; k < 3 && !RefCodes_Error; ++k) {
        if (member != 0 && static_cast<int>(k) + 1 != member) continue;
        if (fix) {
          remove(m.Atom_Coor_Code[i][k]);
          continue;
        }
        // Tested before the site is worked out, so a coordinate that already has a code costs
        // nothing and cannot fail.
        if (m.Atom_Coor_Code[i][k] != 0) continue;
        Vec3<float> site{};
        // A free atom passes its own coordinates as the site. For a molecule atom the position in
        // the crystal is computed first, and the molecule's own coordinates are passed beside it
        // as the field to vary.
        if (!detail::molecule_site_position(m, i, c.SpG, &c.Cell, site)) return;
        detail::vary_site_coordinate(site, m.Atom_Coor[i], m.Atom_Coor_Code[i], m.Atom_Coor_Mult[i], k, lab, b, na,
                                     c.SpG);
      }
    if (occ && !RefCodes_Error) {
      if (fix) remove(m.Atom_Occ_Code[i]);
      else vary_scalar(m.Atom_Occ[i], m.Atom_Occ_Mult[i], m.Atom_Occ_Code[i], "Occ_", lab, na);
    }
    if (biso && !RefCodes_Error) {
      if (fix) remove(m.Atom_Biso_Code[i]);
      else vary_scalar(m.Atom_Biso[i], m.Atom_Biso_Mult[i], m.Atom_Biso_Code[i], "B_", lab, na);
    }
    // Molecule atoms have no betas. Asking for them by name is an error, but key 5 asks for
    // everything and simply goes without them.
    if (aniso && key != 5 && !RefCodes_Error) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Option Not defined");
      return;
    }
  } else if (!cent && !orie) {
    return;  // an atom number beyond the crystal addresses nothing
  }
  if (RefCodes_Error || (!cent && !orie)) return;

  // Centre and orientation need a molecule, and the selector for free atoms does not give one.
  if (selector < 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Option Not defined");
    return;
  }
  // Centre (group 0) or orientation (group 1) of molecule j.
  auto group = [&](int j, int g) {
    // Already coded or already fixed members are skipped, so the repeated calls made for each atom
    // of a group change the molecule only once.
    auto& m = mol_at(c, j);
    for (std::size_t k = 0; k < 3 && !RefCodes_Error; ++k) {
      const int nbk = (g == 0 ? 13 : 16) + static_cast<int>(k);
      if (member != 0 && member != nbk) continue;
      auto [code, mult] = rigid_field(m, nbk);
      if (fix) {
        remove(*code);
        continue;
      }
      if (*code != 0) continue;
      const std::string_view middle =
          g == 0 ? (member != 0 && selector == 0 ? "Mol" : "entre_Mol") : "Orient_Mol";
      // The trailing -j in the call below marks the owner as molecule j, and its sign keeps it
      // apart from atom numbers, which start at 1.
      const float value = g == 0 ? m.XCentre[k] : m.Orient[k];
      vary_scalar(value, *mult, *code, Atom_Code_Names[static_cast<std::size_t>(nbk - 1)],
                  std::string(middle) + mol_number_text(j), -j);
    }
  };
  const int j0 = selector == 0 ? 1 : selector, j1 = selector == 0 ? mol_count(c) : selector;
  // Key 5 over all molecules takes all centres first and then all orientations. With two uncoded
  // molecules and n parameters so far, the centres take n+1 to n+6 and the orientations n+7 to
  // n+12. The loop below would mix them molecule by molecule.
  if (key == 5 && selector == 0) {
    for (int j = j0; j <= j1 && !RefCodes_Error; ++j) group(j, 0);
    for (int j = j0; j <= j1 && !RefCodes_Error; ++j) group(j, 1);
    return;
  }
  for (int j = j0; j <= j1 && !RefCodes_Error; ++j) {
    if (cent) group(j, 0);
    if (orie && !RefCodes_Error) group(j, 1);
  }
}

// Blank text addresses every atom of the target group, numbers alone are bounds for every atom,
// and otherwise each label is handled with its own bounds. Labels are looked up only inside the
// target group.
void Read_Code_Line_MolCrys(int key, std::string_view dire, std::string_view text, Molecular_Crystal_Type& c,
                            int selector) {
  Clear_Error_RefCodes();
  if (selector > mol_count(c)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Molecule ", selector, " not in the crystal (", mol_count(c),
              " molecules)");
    return;
  }
  // Every atom of the target group, in global order.
  auto each_atom = [&](const detail::Code_Bounds& b) {
    // First and last global number of the group. With 10 free atoms and molecules of 4 and 6
    // atoms, the range is 1 to 10 for free atoms, 11 to 20 for all molecules and 15 to 20 for
    // molecule 2. An empty group gives g1 below g0 and no call.
    int g0 = 1, g1 = free_count(c);
    if (selector >= 0) {
      g0 = free_count(c) + 1;
      g1 = free_count(c);
      for (int j = 1; j <= mol_count(c); ++j) {
        const int na = static_cast<int>(detail::molecule_atom_count(mol_at(c, j)));
        // Molecules in front of the chosen one move the start. The end also takes in the chosen
        // one, so the two sums differ by exactly its atoms.
        if (selector > 0 && j < selector) g0 += na;
        if (selector == 0 || j <= selector) g1 += na;
      }
    }
    for (int g = g0; g <= g1; ++g) Set_Code_MolCrys(key, dire, g, 0, b.low, b.high, b.step, b.cond, c, selector);
  };
  if (textio::is_blank(text)) {
    each_atom({});
    return;
  }
  const detail::Words w(text);
  if (!w.any_term) {
    detail::Code_Bounds b;
    if (!detail::bounds_of_numbers(text, b)) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Only numbers in ", textio::trim(text));
      return;
    }
    each_atom(b);
    return;
  }
  for (int i = 0; i < w.n; ++i) {
    if (w.number[static_cast<std::size_t>(i)]) continue;
    const std::string_view word = w[i];
    int nb = 0;
    // Without an underscore the word is a plain label and nb stays 0, which is accepted only
    // together with a group key.
    if (word.find('_') != std::string_view::npos) {
      nb = detail::code_name_number(word);
      if (nb == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", word);
        return;
      }
    }
    const int atom = find_in_group(c, detail::label_part(word), selector);
    if (atom == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", textio::trim(text));
      return;
    }
    const detail::Code_Bounds b = w.bounds_after(i);
    Set_Code_MolCrys(key, dire, atom, nb, b.low, b.high, b.step, b.cond, c, selector);
    // Stops at once, because the setter clears the flag when it is called for the next word.
    if (RefCodes_Error) return;
  }
}

// Lines are 1-based with both ends included. A failing FIX or VARY line stops the reading, while a
// failing EQUAL line is noted and the next line is read. Codes set before the failure are kept.
void Read_RefCodes_MolCrys(const structure_io::File_Lines_Type& lines, int first, int last,
                           Molecular_Crystal_Type& c) {
  Clear_Error_RefCodes();
  if (last < first) return;
  // Lasts for the whole reading and is undone on each return, since it is tied to the scope.
  const detail::Scoped_Attach attach(c);
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)))));
  detail::First_Error first_error;
  std::vector<std::string> pieces;
  for (int ln = first; ln <= last; ++ln) {
    std::string line = detail::work_line(lines.Line[static_cast<std::size_t>(ln - 1)]);
    if (line.empty() || line[0] == '!') continue;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) line = std::string(textio::trim_right(line.substr(0, bang)));
    std::string head = strings::Lower_Case_Copy(line.substr(0, std::min<std::size_t>(4, line.size())));
    head.resize(4, ' ');
    const bool fix = head == "fix " || head == "fixe";
    if (fix || head == "vary") {
      strings::Cut_First_Word(line);
      int selector = -1;
      {
        // The word after the keyword names the target. If it does not open with MOL, the selector
        // stays at -1 and the line addresses free atoms.
        const std::string target = strings::Upper_Case_Copy(line.substr(0, line.find(' ')));
        if (target.starts_with("MOL")) {
          std::array<float, 5> vals{};
          std::array<int, 5> ivals{};
          int cnt = 0;
          strings::GETNUM(std::string_view(target).substr(3), vals, ivals, cnt);
          // MOL3 gives 3, and MOL without a number gives 0 for all molecules.
          selector = cnt == 1 ? ivals[0] : 0;
          // The number is checked before any piece is handled, so a wrong molecule leaves the
          // codes unchanged by this line.
          if (cnt == 1 && (ivals[0] < 1 || ivals[0] > mol_count(c))) {
            set_error(RefCodes_Error, RefCodes_Error_Text, "No molecule ", ivals[0], " in the crystal (",
                      mol_count(c), " molecules), line ", ln, ": ", textio::trim(lines.Line[static_cast<std::size_t>(ln - 1)]));
            first_error.note();
            first_error.finish();
            return;
          }
        }
      }
      // The target word is dropped whatever it was, so the operations begin with the second word
      // after the keyword.
      strings::Cut_First_Word(line);
      int np = 0;
      Split_Code_Operations(line, np, pieces);
      for (std::string& p : pieces) {
        const int key = detail::molecule_piece_key(p);
        // A key word must go before the piece is parsed, or it would be looked up as an atom
        // label. With key 0 the first word is itself a term and has to stay.
        if (key != 0) strings::Cut_First_Word(p);
        Read_Code_Line_MolCrys(key, fix ? "fix" : "var", textio::trim_right(p), c, selector);
        if (RefCodes_Error) {
          first_error.note();
          first_error.finish();
          return;
        }
      }
      continue;
    }
    if (head == "equa") {
      strings::Cut_First_Word(line);
      Read_Equal_Line_MolCrys(line, c);
      // Noted at once, because the next line that is parsed clears the flag.
      first_error.note();
    }
  }
  first_error.finish();
}

}  // namespace tavelox::refcodes
