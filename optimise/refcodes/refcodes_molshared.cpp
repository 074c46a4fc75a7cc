// Refinement codes: helpers of the molecular-crystal and molecule members.
#include <map>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "molecules/molecules_conversions.h"
#include "optimise/refcodes/refcodes_molecules.h"

namespace tavelox::refcodes::detail {

// Turns the words of molecule and atom code lines into keys, labels and bounds, and gives site
// coordinates their codes. The position comes first: atoms stored in another coordinate kind are
// converted to fractional through a temporary molecule, since the symmetry of a site is tested on
// fractional values. The coordinate is then registered together with those its site ties to it.
// Failures of the position helper go to RefCodes_Error, while the molecule module's own error
// state is left as it was found.
bool molecule_site_position(const molecule_record::Molecule_Type& m, std::size_t i,
                            const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type* cell, Vec3<float>& x) {
  const char kind = m.Coordinates_Type.view()[0];
  if (kind == 'F' || kind == 'f' || spg.Ops.size() <= 1) {
    x = m.Atom_Coor[i];
    return true;
  }
  const std::string label(m.Atom_Label[i].trimmed());
  if (!cell) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The site of ", label,
              " needs fractional coordinates: the cell of the molecule is missing");
    return false;
  }
  // The conversions report through the molecule module's global state, so it is saved and cleared
  // first. A stale error would otherwise look like a failed conversion.
  const bool saved_error = molecule_record::Molecules_Error;
  const ErrorText saved_text = molecule_record::Molecules_Error_Text;
  molecule_record::Clear_Error_Molecules();
  molecule_record::Molecule_Type copy;
  if (kind == 'C' || kind == 'c') molecules::Cartesian_to_Fractional(m, *cell, copy);
  else if (kind == 'S' || kind == 's') molecules::Spherical_to_Fractional(m, *cell, copy);
  else if (kind == 'Z' || kind == 'z') molecules::Zmatrix_to_Fractional(m, *cell, copy);
  else
    set_error(molecule_record::Molecules_Error, molecule_record::Molecules_Error_Text, "unknown coordinate kind \"",
              m.Coordinates_Type.view(), "\"");
  // A result too short to hold atom i also counts as a failure. The message is copied before the
  // saved state overwrites it.
  const bool failed = molecule_record::Molecules_Error || copy.Atom_Coor.size() <= i;
  std::string why(molecule_record::Molecules_Error_Text.trimmed());
  molecule_record::Molecules_Error = saved_error;
  molecule_record::Molecules_Error_Text = saved_text;
  if (failed) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The site of ", label, " needs fractional coordinates: ", why);
    return false;
  }
  x = copy.Atom_Coor[i];
  return true;
}

// Codes above the old Refinable_Count are provisional, and the map swaps each for the number
// really registered. With c0 = 7 and codes (8, 8, 0), x registers a parameter and y takes the same
// number from the map. Once a registration fails, no further one is tried and the new codes left
// over go back to 0.
void vary_site_coordinate(const Vec3<float>& site, const Vec3<float>& values, Vec3<int>& codes, Vec3<float>& mult,
                          std::size_t k, std::string_view label, const Code_Bounds& b, int owner,
                          const symmetry::SpaceGroup_Type& spg) {
  if (codes[k] != 0) return;
  mult[k] = 1.0f;
  const int c0 = Refinable_Count;
  int count = c0;
  Position_Codes_From_Site(site, spg, count, codes, mult);
  std::map<int, int> renumber;
  bool ok = true;
  for (std::size_t j = 0; j < 3; ++j) {
    const int old = codes[j];
    if (old <= c0) continue;
    auto it = renumber.find(old);
    if (it != renumber.end()) {
      codes[j] = it->second;
      continue;
    }
    if (ok) ok = register_parameter(values[j], Atom_Code_Names[j], label, b.low, b.high, b.step, b.cond, owner);
    if (!ok) {
      codes[j] = 0;
      mult[j] = 0.0f;
      continue;
    }
    renumber[old] = Refinable_Count;
    codes[j] = Refinable_Count;
  }
}

// Only the first four letters count, padded with blanks: "XYZ" gives 1 and "Centre" gives 6, but
// "occ_1" gives 0.
int molecule_piece_key(std::string_view piece) {
  std::string h = strings::Lower_Case_Copy(piece.substr(0, std::min<std::size_t>(4, piece.size())));
  h.resize(4, ' ');
  static constexpr std::array<std::string_view, 8> kKeys = {"xyz ", "occ ", "biso", "bani",
                                                             "all ", "cent", "orie", "ther"};
  for (std::size_t k = 0; k < kKeys.size(); ++k)
    if (h == kKeys[k]) return static_cast<int>(k) + 1;
  return 0;
}

Words::Words(std::string_view text) {
  for (auto& s : w) s.assign(48, ' ');
  strings::Split_Words(text, w, n);
  n = std::clamp(n, 0, 30);
  for (int i = 0; i < n; ++i) {
    float v = 0.0f;
    int iv = 0;
    number[static_cast<std::size_t>(i)] = one_number(w[static_cast<std::size_t>(i)], v, iv);
    any_term = any_term || !number[static_cast<std::size_t>(i)];
  }
}

// Collects the run of numbers directly after word i and stops at the next term, so each term keeps
// its own bounds.
Code_Bounds Words::bounds_after(int i) const {
  Code_Bounds b;
  int k = 0;
  for (int j = i + 1; j < n && number[static_cast<std::size_t>(j)]; ++j, ++k) {
    float v = 0.0f;
    int iv = 0;
    one_number(w[static_cast<std::size_t>(j)], v, iv);
    b.set(k, v, iv);
  }
  return b;
}

bool bounds_of_numbers(std::string_view text, Code_Bounds& b) {
  std::array<float, 5> vals{};
  std::array<int, 5> ivals{};
  int cnt = 0;
  strings::GETNUM(text, vals, ivals, cnt);
  // b is untouched when the count is not 1 to 4.
  if (cnt < 1 || cnt > 4 || strings::Strings_Error) return false;
  for (int k = 0; k < cnt; ++k) b.set(k, vals[static_cast<std::size_t>(k)], ivals[static_cast<std::size_t>(k)]);
  return true;
}

// Takes what follows the first underscore, cut to six characters: "x_Fe12" gives "Fe12", and a
// word without one is itself the label.
std::string_view label_part(std::string_view word) {
  word = textio::trim(word);
  const std::size_t p = word.find('_');
  std::string_view lab = p == std::string_view::npos ? word : word.substr(p + 1);
  if (lab.size() > 6) lab = lab.substr(0, 6);
  return textio::trim_right(lab);
}

}  // namespace tavelox::refcodes::detail
