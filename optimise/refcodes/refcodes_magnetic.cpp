// Refinement codes of magnetic atoms and domains: clearing, the removal of a
// population parameter, EQUAL of domain populations and the vector written
// back into the Fourier components, phases, coefficients and populations.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

// Turns FIX, VARY and EQUAL lines into parameter codes and multipliers on magnetic atoms and
// domain populations, and later carries the parameter arrays back into the coded fields. A code is
// the 1-based number of a parameter, with 0 for a fixed field, and the multiplier scales that
// parameter for the field, so several fields can follow one parameter. The line reader splits a
// line into operations, the line parsers resolve labels and bounds, and the setters register or
// remove parameters. Removing a parameter lowers the higher codes by one, so a code held across a
// removal must be read again. Refinable_Count, Constraint_Count, the Param arrays and the error
// flag are shared state; parsers and setters clear the flag on entry and report through it.
int parts_of(const magnetic::Magnetic_Domain_Type& d) { return d.Chirality ? 2 : 1; }
// Loops bounded by this count stay inside the arrays of kMax_Domains entries, even when
// Num_Domains is negative or too large.
int domains_of(const magnetic::Magnetic_Domain_Type& d) { return std::clamp(d.Num_Domains, 0, magnetic::kMax_Domains); }

// The Fourier set an atom's codes address (N_Fourier, 1-based), 0 when none.
std::size_t fourier_set(const atoms::MAtom_Type& a) {
  // The 1-based N_Fourier becomes a 0-based index: 2 gives 1, while 0 and 1 both give 0. A number
  // above the limit gives the last set, so the result can index the arrays without a further
  // check.
  return static_cast<std::size_t>(std::clamp(a.N_Fourier, 1, atoms::kMax_Fourier_Sets) - 1);
}

}  // namespace

// Works on the whole vector, not just the first Natoms entries, and on all Fourier sets of each
// atom. Values and deviations keep their contents, and so do Refinable_Count and the parameter
// arrays.
void Init_Refinement_Codes(atoms::MAtom_List_Type& m) {
  for (auto& a : m.Atom) {
    a.SkR_Mult = {};
    a.SkR_Code = {};
    a.SkI_Mult = {};
    a.SkI_Code = {};
    a.Mphas_Mult = {};
    a.Mphas_Code = {};
    a.Cbas_Mult = {};
    a.Cbas_Code = {};
  }
}

// Both parts are cleared whatever Chirality says, so codes of a partner left from a chiral setting
// do not come back when the flag is set again. Entries beyond the domain count are not touched.
void Init_Refinement_Codes(magnetic::Magnetic_Domain_Type& d) {
  for (int i = 0; i < domains_of(d); ++i)
    for (int j = 0; j < 2; ++j) {
      d.Pop_Code[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 0;
      d.Pop_Mult[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 0.0f;
    }
}

// Takes n by value, which matters because callers pass the very field that is set to 0 here. Every
// population tied to n becomes fixed, not just the one the caller had in mind.
void Delete_Code_MagDomain(int n, magnetic::Magnetic_Domain_Type& d) {
  bool found = false;
  for (int i = 0; i < domains_of(d); ++i)
    for (int j = 0; j < parts_of(d); ++j) {
      int& c = d.Pop_Code[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      if (c == n) {
        c = 0;
        d.Pop_Mult[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 0.0f;
        found = true;
      }
    }
  for (int i = 0; i < domains_of(d); ++i)
    for (int j = 0; j < parts_of(d); ++j) {
      int& c = d.Pop_Code[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      // Closes the gap left by n. Codes 2, 5, 6 with n = 5 become 2, 0, 5.
      if (c > n) --c;
    }
  // The stored parameter itself is dropped only when some population here carried n, and only
  // after the codes of this record have their new numbers.
  if (found) detail::remove_parameter(n, &d);
}

// The first word is the reference; each later label may be followed by one number, its factor.
// Terms are handled from left to right, so an error leaves the ties made before it in place.
void Read_Equal_Line_MagDomains(std::string_view line, magnetic::Magnetic_Domain_Type& d) {
  Clear_Error_RefCodes();
  std::array<std::string, 30> words;
  for (auto& w : words) w.assign(20, ' ');
  int nw = 0;
  strings::Split_Words(line, words, nw);
  nw = std::clamp(nw, 0, 30);
  if (nw < 2) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "EQUAL keyword needs two labels: ", textio::trim(line));
    return;
  }
  // (part, domain) of a term, both 0-based; part -1 when no label matches.
  auto find = [&](std::string_view term) {
    std::pair<int, int> at{-1, -1};
    // The key runs from the start of the word to seven characters past its first lower-case d, so
    // longer words are cut before the comparison with the labels.
    const std::size_t p = term.find('d');
    const std::string_view key = term.substr(0, std::min(term.size(), p + 8));
    for (int i = 0; i < domains_of(d); ++i)
      for (int j = 0; j < parts_of(d); ++j)
        if (detail::equal_nocase(d.Lab[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)].view(), key)) {
          at = {j, i};
          // Leaves the part loop only. The domain loop goes on, so with duplicate labels the last
          // domain that holds the label wins, and within that domain the first part.
          break;
        }
    return at;
  };
  const std::string ref(textio::trim(words[0]));
  if (ref.find('d') == std::string::npos) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The name ", ref, " does not fit any known code-name of Tavelox");
    return;
  }
  const auto r = find(ref);
  float m1 = 0.0f;
  if (r.first >= 0) m1 = d.Pop_Mult[static_cast<std::size_t>(r.first)][static_cast<std::size_t>(r.second)];
  int i = 1;
  while (i < nw) {
    const std::string term(textio::trim(words[static_cast<std::size_t>(i)]));
    ++i;
    if (term.find('d') == std::string::npos) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "No Tavelox code-name was found for ", term);
      return;
    }
    // Without a number of its own a term inherits the multiplier of the reference.
    float factor = m1;
    float v = 0.0f;
    int iv = 0;
    // The test on i comes first, so a label that ends the line does not read past the words found.
    if (i < nw && detail::one_number(words[static_cast<std::size_t>(i)], v, iv)) {
      factor = v;
      ++i;
    }
    const auto t = find(term);
    // A term that names no domain part cannot be tied: it is an error rather
    // than a tie given to an arbitrary part.
    if (t.first < 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Domain label not found for ", term);
      return;
    }
    int& code = d.Pop_Code[static_cast<std::size_t>(t.first)][static_cast<std::size_t>(t.second)];
    const int ref_code =
        r.first >= 0 ? d.Pop_Code[static_cast<std::size_t>(r.first)][static_cast<std::size_t>(r.second)] : 0;
    // A term that already shares the code of the reference must not reach the removal below, which
    // would clear the reference as well. Only its factor changes, and the constraint is not
    // counted twice.
    if (t == r || (code != 0 && code == ref_code)) {
      if (t != r) d.Pop_Mult[static_cast<std::size_t>(t.first)][static_cast<std::size_t>(t.second)] = factor;
      continue;
    }
    // The removal renumbers, so ref_code may be out of date afterwards and the next assignment
    // reads the reference again. With the term on 3 and the reference on 5, removing 3 moves the
    // reference to 4, and 4 is what the term must take.
    if (code != 0) Delete_Code_MagDomain(code, d);
    d.Pop_Mult[static_cast<std::size_t>(t.first)][static_cast<std::size_t>(t.second)] = factor;
    code = r.first >= 0 ? d.Pop_Code[static_cast<std::size_t>(r.first)][static_cast<std::size_t>(r.second)] : 0;
    ++Constraint_Count;
  }
}

// Walks the coded fields of each atom's current Fourier set, then the populations if a domain
// record is given. The first code beyond the store ends the walk, with the fields before it
// already updated.
void Update_MagAtoms_From_Vector(atoms::MAtom_List_Type& m, std::optional<std::string_view> mode,
                                 const magnetic::Magnetic_Symmetry_Type& symmetry, magnetic::Magnetic_Domain_Type* d) {
  Clear_Error_RefCodes();
  char letter = 's';
  if (mode) {
    const std::string_view t = textio::trim_left(*mode);
    // A blank mode is neither values nor shifts. It differs from an absent mode, which keeps the s
    // set above and applies shifts.
    letter = t.empty() ? ' ' : t[0];
  }
  const bool values = letter == 'v' || letter == 'V';
  const bool shifts = letter == 's' || letter == 'S';
  // Limits the accepted codes to entries that exist in the parameter arrays, even if the counter
  // has run past their size.
  const int count = std::min(Refinable_Count, Max_Refinable);
  // Chooses which form of the components is written. The codes and multipliers are the same arrays
  // for both frames, so only the form in use is updated here and the other keeps its old numbers.
  const bool spherical = symmetry.Coeff_Frame == "Spherical_Frame";
  // false: a code beyond the store. Fourier components change nothing in
  // another mode, not even their deviation; the rest write the deviation.
  auto one = [&](float& field, float& sd, float mult, int c, bool fourier) {
    if (c == 0) return true;
    // Negative codes are passed over like fixed fields, which also keeps c - 1 below from becoming
    // a huge unsigned index.
    if (c < 0) return true;
    if (c > count) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Number of Refinable parameters is wrong");
      return false;
    }
    const auto k = static_cast<std::size_t>(c - 1);
    const double md = mult;
    // Value mode replaces the field, while shift mode adds to it, so repeating a call in shift
    // mode applies the shift again. With multiplier 0.5, a parameter value of 4 gives a field of
    // 2, and a shift of 0.2 raises the field by 0.1.
    if (values) field = static_cast<float>(md * Param_Value[k]);
    else if (shifts) field = static_cast<float>(field + md * Param_Shift[k]);
    else if (fourier) return true;
    // The absolute value keeps the deviation from turning negative for a negative multiplier: -0.5
    // with a parameter deviation of 0.02 gives 0.01.
    sd = static_cast<float>(std::fabs(md) * Param_Std[k]);
    return true;
  };
  // Natoms may disagree with the vector, so the smaller of the two bounds the loop and a negative
  // Natoms counts as 0.
  const std::size_t na = std::min(m.Atom.size(), static_cast<std::size_t>(std::max(m.Natoms, 0)));
  for (std::size_t i = 0; i < na; ++i) {
    auto& a = m.Atom[i];
    const std::size_t s = fourier_set(a);
    auto& r = spherical ? a.SkR_Spher : a.SkR;
    auto& rs = spherical ? a.SkR_Spher_Std : a.SkR_Std;
    auto& im = spherical ? a.SkI_Spher : a.SkI;
    auto& is = spherical ? a.SkI_Spher_Std : a.SkI_Std;
    for (std::size_t k = 0; k < 3; ++k)
      if (!one(r[k][s], rs[k][s], a.SkR_Mult[k][s], a.SkR_Code[k][s], true)) return;
    for (std::size_t k = 0; k < 3; ++k)
      if (!one(im[k][s], is[k][s], a.SkI_Mult[k][s], a.SkI_Code[k][s], true)) return;
    if (!one(a.Mphas[s], a.Mphas_Std[s], a.Mphas_Mult[s], a.Mphas_Code[s], false)) return;
    for (std::size_t k = 0; k < 12; ++k)
      if (!one(a.Cbas[k][s], a.Cbas_Std[k][s], a.Cbas_Mult[k][s], a.Cbas_Code[k][s], false)) return;
  }
  // The atoms are complete at this point, and a null domain pointer simply means there are no
  // populations to update.
  if (!d) return;
  // The populations have no deviation field of their own in the domain record.
  float unused_sd = 0.0f;
  // The partner populations take part only when Chirality is set. Codes kept in the second part of
  // a record without chirality are ignored.
  for (int i = 0; i < domains_of(*d); ++i)
    for (int j = 0; j < parts_of(*d); ++j) {
      const auto uj = static_cast<std::size_t>(j), ui = static_cast<std::size_t>(i);
      if (!one(d->Pop[uj][ui], unused_sd, d->Pop_Mult[uj][ui], d->Pop_Code[uj][ui], false)) return;
    }
}

}  // namespace tavelox::refcodes

// ---------------------------------------------------------------------------
// FIX / VARY / EQUAL of magnetic atoms and domains
// ---------------------------------------------------------------------------

namespace tavelox::refcodes {

namespace {

constexpr std::size_t kMagWords = 30;

// The returned count never exceeds the array, so callers can use it directly as a loop limit.
int split_mag(std::string_view line, std::array<std::string, kMagWords>& words) {
  for (auto& w : words) w.assign(20, ' ');
  int n = 0;
  strings::Split_Words(line, words, n);
  return std::clamp(n, 0, static_cast<int>(kMagWords));
}

// Atom numbers in this file run from 1 to this count, with 0 left free to mean that nothing was
// found.
int mag_atom_count(const atoms::MAtom_List_Type& m) {
  return static_cast<int>(std::min(m.Atom.size(), static_cast<std::size_t>(std::max(m.Natoms, 0))));
}

// Number (1..25) of the magnetic code name that the word's text up to and
// including its first "_" names; 0 when none.
int mag_code_name_number(std::string_view word) {
  const std::size_t p = word.find('_');
  if (p == std::string_view::npos) return 0;
  // The underscore stays in the prefix, so a code name has to match as a whole: a word that merely
  // begins like a code name does not pass for it.
  const std::string_view prefix = word.substr(0, p + 1);
  for (std::size_t k = 0; k < MagAtom_Code_Names.size(); ++k)
    if (detail::equal_nocase(prefix, MagAtom_Code_Names[k])) return static_cast<int>(k) + 1;
  return 0;
}

// The atom whose label equals the six characters after the first "_" (the
// first six characters of a word without "_"); 0 when none.
int find_mag_atom(std::string_view word, const atoms::MAtom_List_Type& m) {
  word = textio::trim(word);
  const std::size_t p = word.find('_');
  std::string_view lab = p == std::string_view::npos ? word : word.substr(p + 1);
  // Cutting to six characters means that labels differing only after the sixth cannot be told
  // apart by a word.
  if (lab.size() > 6) lab = lab.substr(0, 6);
  if (lab.empty()) return 0;
  // The lowest atom number wins when two atoms carry the same label.
  for (int i = 1; i <= mag_atom_count(m); ++i)
    if (detail::equal_nocase(m.Atom[static_cast<std::size_t>(i - 1)].Lab.view(), lab)) return i;
  return 0;
}

// Code and multiplier point into the atom, so writing through them changes it, and they hold only
// while the atom vector is not resized. The value is a copy taken when the slot was made.
struct Mag_Slot {
  int* code;
  float* mult;
  float value;
};

// Slot of code name nb (1..22) in component s; spherical names take the value
// of the spherical form.
Mag_Slot mag_slot(atoms::MAtom_Type& a, int nb, std::size_t s) {
  // Names 1 to 3 and 7 to 9 share the same code and multiplier, as do 4 to 6 and 10 to 12; just
  // the value differs. A component varied under one name is therefore already taken under the
  // other. Number 8, for example, gives the code of component 1 together with the spherical value
  // of component 1.
  if (nb >= 1 && nb <= 3) {
    const auto k = static_cast<std::size_t>(nb - 1);
    return {&a.SkR_Code[k][s], &a.SkR_Mult[k][s], a.SkR[k][s]};
  }
  if (nb >= 4 && nb <= 6) {
    const auto k = static_cast<std::size_t>(nb - 4);
    return {&a.SkI_Code[k][s], &a.SkI_Mult[k][s], a.SkI[k][s]};
  }
  if (nb >= 7 && nb <= 9) {
    const auto k = static_cast<std::size_t>(nb - 7);
    return {&a.SkR_Code[k][s], &a.SkR_Mult[k][s], a.SkR_Spher[k][s]};
  }
  if (nb >= 10 && nb <= 12) {
    const auto k = static_cast<std::size_t>(nb - 10);
    return {&a.SkI_Code[k][s], &a.SkI_Mult[k][s], a.SkI_Spher[k][s]};
  }
  if (nb == 13) return {&a.Mphas_Code[s], &a.Mphas_Mult[s], a.Mphas[s]};
  // Number 14 is coefficient 0 and number 22 is coefficient 8. The clamp keeps the index inside
  // the twelve coefficients for any other number that gets this far.
  const auto k = static_cast<std::size_t>(std::clamp(nb - 14, 0, 11));
  return {&a.Cbas_Code[k][s], &a.Cbas_Mult[k][s], a.Cbas[k][s]};
}

struct Mag_Bounds {
  float low = 0.0f, high = 0.0f, step = 0.0f;
  int cond = 0;
  void set(int k, float v, int iv) {
    // A lone number fills both limits, and a second one then replaces the upper limit. So 0.2
    // alone gives the range 0.2 to 0.2, and 0.2 0.8 gives 0.2 to 0.8. Positions after the fourth
    // are ignored.
    if (k == 0) low = high = v;
    else if (k == 1) high = v;
    else if (k == 2) step = v;
    else if (k == 3) cond = iv;
  }
};

// Accepts one to four numbers. The arrays have a fifth place so that one number too many shows up
// in n and is refused instead of being dropped unseen. On failure b is left as it was.
bool numbers_only(std::string_view text, Mag_Bounds& b) {
  std::array<float, 5> vals{};
  std::array<int, 5> ivals{};
  int n = 0;
  strings::GETNUM(text, vals, ivals, n);
  if (n < 1 || n > 4 || strings::Strings_Error) return false;
  for (int k = 0; k < n; ++k) b.set(k, vals[static_cast<std::size_t>(k)], ivals[static_cast<std::size_t>(k)]);
  return true;
}

// Positions of the first word opening with each key (words holding "_" do
// not count), as 0-based offsets; npos when absent.
template <std::size_t N>
std::array<std::size_t, N> first_key_words(std::string_view text, const std::array<std::string_view, N>& keys) {
  // The words are compared in upper case, so the keys must be given in upper case too.
  std::array<std::size_t, N> at;
  at.fill(std::string_view::npos);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t b = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (b == i) break;
    const std::string_view w = text.substr(b, i - b);
    // A word with an underscore names one parameter of one atom, and it must not start an
    // operation just because its text opens like a key.
    if (w.find('_') != std::string_view::npos) continue;
    const std::string u = strings::Upper_Case_Copy(w);
    for (std::size_t k = 0; k < N; ++k)
      if (at[k] == std::string_view::npos && u.starts_with(keys[k])) at[k] = b;
  }
  return at;
}

}  // namespace

// Cuts the text at the first appearance of each key, so RXYZ 0 1 IXYZ has starts 0 and 9 and gives
// the pieces RXYZ 0 1 and IXYZ. A repeated key starts no new piece; it stays inside the piece it
// falls in.
void Split_MagCode_Operations(std::string_view text, int& n, std::vector<std::string>& pieces) {
  static constexpr std::array<std::string_view, 4> kKeys = {"RXYZ", "IXYZ", "MXYZ", "MAGD"};
  pieces.clear();
  const auto at = first_key_words(text, kKeys);
  std::vector<std::size_t> starts;
  for (std::size_t p : at)
    if (p != std::string_view::npos) starts.push_back(p);
  // The positions were collected in the order of the keys, not of the text, and the cutting below
  // needs them ascending.
  std::sort(starts.begin(), starts.end());
  // Text in front of the first key becomes a piece of its own, and a text without keys is one
  // piece. Blank text therefore still gives one empty piece, never none.
  if (starts.empty() || !textio::is_blank(text.substr(0, starts.front()))) starts.insert(starts.begin(), 0);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    pieces.emplace_back(textio::trim(text.substr(starts[k], end - starts[k])));
  }
  n = static_cast<int>(pieces.size());
}

// Fixes every field tied to n, so removing the parameter of one field also releases the fields
// made equal to it. With codes 1, 3, 4 and n = 3 the result is 1, 0, 3.
void Delete_Code_MagAtoms(int n, atoms::MAtom_List_Type& m) {
  bool found = false;
  detail::for_each_code(m, [&](int& c, float& mult) {
    if (c == n) {
      c = 0;
      mult = 0.0f;
      found = true;
    }
  });
  detail::for_each_code(m, [&](int& c, float&) {
    if (c > n) --c;
  });
  if (found) detail::remove_parameter(n, &m);
}

// With key 0 the single name nb is addressed; keys 1, 2 and 3 address the real components, the
// imaginary ones, or both. Atom and name numbers are 1-based, and only the atom's current Fourier
// set is touched.
void Set_Code_MagAtoms(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                       atoms::MAtom_List_Type& m) {
  Clear_Error_RefCodes();
  if (na < 1) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of atom no defined");
    return;
  }
  if (na > mag_atom_count(m)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of atom no defined: ", na);
    return;
  }
  auto& a = m.Atom[static_cast<std::size_t>(na - 1)];
  const std::size_t s = fourier_set(a);
  // Code-name numbers of the slots a key addresses.
  struct Slots {
    // Six places are enough: key 3 fills all six, and key 0 adds no group, so its single name goes
    // into an empty list.
    std::array<int, 6> v{};
    std::size_t n = 0;
    void push_back(int x) { v[n++] = x; }
    const int* begin() const { return v.data(); }
    const int* end() const { return v.data() + n; }
  } slots;
  if (key == 1 || key == 3)
    for (int k : {1, 2, 3}) slots.push_back(k);
  if (key == 2 || key == 3)
    for (int k : {4, 5, 6}) slots.push_back(k);

  if (dire == "fix") {
    if (key >= 4) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible information for this type of variable ");
      return;
    }
    if (key == 0) {
      if (nb == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined");
        return;
      }
      if (nb == 23) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined for this type of variable ");
        return;
      }
      if (nb < 1 || nb > 22) return;
      slots.push_back(nb);
    }
    // Each code is read after the previous removal, which renumbers.
    for (int nbk : slots) {
      // The slot is looked up anew for each name. When two components shared a parameter, the
      // first removal has already cleared the second, which then reads 0 and is skipped.
      const int c = *mag_slot(a, nbk, s).code;
      if (c != 0) Delete_Code_MagAtoms(c, m);
    }
    return;
  }
  if (dire != "var") return;
  if (key >= 4 || (key == 0 && nb >= 23)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Option Not defined by this type of variables");
    return;
  }
  if (key == 0) {
    if (nb <= 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined");
      return;
    }
    slots.push_back(nb);
  }
  for (int nbk : slots) {
    const Mag_Slot slot = mag_slot(a, nbk, s);
    // A component already coded, whether varied or tied by EQUAL, keeps its parameter and its
    // bounds, so repeating a VARY does no harm.
    if (*slot.code != 0) continue;
    // Registration comes before the writes, so a refused parameter leaves this slot unchanged.
    // Components accepted earlier in the loop stay varied. After success Refinable_Count is the
    // number of the new parameter, and that becomes the code.
    if (!detail::register_parameter(slot.value, MagAtom_Code_Names[static_cast<std::size_t>(nbk - 1)], a.Lab.trimmed(),
                                    low, high, step, cond, na))
      return;
    *slot.mult = 1.0f;
    *slot.code = Refinable_Count;
  }
}

// Three forms are told apart: blank text addresses all atoms, numbers alone are bounds for all
// atoms, and otherwise each label is handled with the numbers that follow it.
void Read_Code_Line_MagAtoms(int key, std::string_view dire, std::string_view text, atoms::MAtom_List_Type& m) {
  Clear_Error_RefCodes();
  const int na = mag_atom_count(m);
  if (textio::is_blank(text)) {
    for (int i = 1; i <= na; ++i) Set_Code_MagAtoms(key, dire, i, 0, 0.0f, 0.0f, 0.0f, 0, m);
    return;
  }
  std::array<std::string, kMagWords> words;
  const int nw = split_mag(text, words);
  // Marks the words that are not numbers. The marks decide the form of the line, and later where
  // the bounds of one term end.
  std::array<bool, kMagWords> is_term{};
  bool any = false;
  for (int i = 0; i < nw; ++i) {
    float v = 0.0f;
    int iv = 0;
    is_term[static_cast<std::size_t>(i)] = !detail::one_number(words[static_cast<std::size_t>(i)], v, iv);
    any = any || is_term[static_cast<std::size_t>(i)];
  }
  if (!any) {
    Mag_Bounds b;
    if (!numbers_only(text, b)) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Only numbers in ", textio::trim(text));
      return;
    }
    for (int i = 1; i <= na; ++i) Set_Code_MagAtoms(key, dire, i, 0, b.low, b.high, b.step, b.cond, m);
    return;
  }
  for (int i = 0; i < nw; ++i) {
    if (!is_term[static_cast<std::size_t>(i)]) continue;
    const std::string_view term = textio::trim(words[static_cast<std::size_t>(i)]);
    // A plain label leaves nb at 0, which suits a group key. With key 0 the setter refuses it,
    // since neither a group nor a name is then known.
    int nb = 0;
    if (term.find('_') != std::string_view::npos) {
      nb = mag_code_name_number(term);
      if (nb == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", term);
        return;
      }
    }
    const int atom = find_mag_atom(term, m);
    if (atom == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", textio::trim(text));
      return;
    }
    Mag_Bounds b;
    int k = 0;
    // Collects the numbers up to the next term. In a line A_X 0 1 0.1 B_X, the first term gets the
    // limits 0 and 1 and the step 0.1, and the second gets zeros.
    for (int j = i + 1; j < nw && !is_term[static_cast<std::size_t>(j)]; ++j, ++k) {
      float v = 0.0f;
      int iv = 0;
      detail::one_number(words[static_cast<std::size_t>(j)], v, iv);
      b.set(k, v, iv);
    }
    Set_Code_MagAtoms(key, dire, atom, nb, b.low, b.high, b.step, b.cond, m);
    // The next call of the setter would clear the flag, so the error has to be caught here.
    if (RefCodes_Error) return;
  }
}

// Domain nd and part ch are both 1-based, with ch 2 for the chirality partner. The checks on them
// come before the indices are formed.
void Set_Code_MagDomains(int key, std::string_view dire, int nd, int ch, float low, float high, float step, int cond,
                         magnetic::Magnetic_Domain_Type& d) {
  Clear_Error_RefCodes();
  if (nd <= 0 || nd > domains_of(d)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of domains no defined");
    return;
  }
  if (ch < 1 || ch > parts_of(d)) return;
  if (key == 1) return;
  if (key != 4) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined");
    return;
  }
  const auto h = static_cast<std::size_t>(ch - 1), f = static_cast<std::size_t>(nd - 1);
  if (dire == "fix") {
    const int c = d.Pop_Code[h][f];
    if (c != 0) Delete_Code_MagDomain(c, d);
    return;
  }
  // A population that already has a code is left alone, so naming a domain twice in a line
  // registers it once.
  if (dire != "var" || d.Pop_Code[h][f] != 0) return;
  if (!detail::register_parameter(d.Pop[h][f], "", d.Lab[h][f].trimmed(), low, high, step, cond, 0)) return;
  d.Pop_Mult[h][f] = 1.0f;
  d.Pop_Code[h][f] = Refinable_Count;
}

// The outer loops run over the domains, so new parameters are numbered in domain order and not in
// the order of the words. Words that match no label, numbers included, are passed over without an
// error.
void Read_Code_Line_MagDomains(int key, std::string_view dire, std::string_view text,
                               magnetic::Magnetic_Domain_Type& d) {
  Clear_Error_RefCodes();
  std::array<std::string, kMagWords> words;
  const int nw = split_mag(text, words);
  for (int f = 1; f <= domains_of(d); ++f)
    for (int h = 1; h <= parts_of(d); ++h)
      for (int w = 0; w < nw; ++w)
        if (detail::equal_nocase(d.Lab[static_cast<std::size_t>(h - 1)][static_cast<std::size_t>(f - 1)].view(),
                                 words[static_cast<std::size_t>(w)])) {
          // The limits 0 and 1, the step 0.01 and the condition 1 are fixed for populations;
          // numbers in the line do not change them.
          Set_Code_MagDomains(key, dire, f, h, 0.0f, 1.0f, 0.01f, 1, d);
          if (RefCodes_Error) return;
        }
}

// The reference must already have a code, because the terms copy it; an EQUAL line has to come
// after the VARY line that codes its reference.
void Read_Equal_Line_MagAtoms(std::string_view line, atoms::MAtom_List_Type& m) {
  Clear_Error_RefCodes();
  std::array<std::string, kMagWords> words;
  const int nw = split_mag(line, words);
  if (nw < 2) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "EQUAL keyword needs two labels: ", textio::trim(line));
    return;
  }
  const std::string ref(textio::trim(words[0]));
  if (ref.find('_') == std::string::npos) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The name ", ref, " does not fit any known code-name of Tavelox ");
    return;
  }
  const int ref_atom = find_mag_atom(ref, m);
  if (ref_atom == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", textio::trim(line));
    return;
  }
  const int ref_nb = mag_code_name_number(ref);
  if (ref_nb == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for parameter name: ", ref);
    return;
  }
  if (ref_nb >= 23) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible Code-name for parameter name: ", ref);
    return;
  }
  auto& r = m.Atom[static_cast<std::size_t>(ref_atom - 1)];
  const std::size_t s = fourier_set(r);
  // Kept as pointers, not as a copied code, so that a later read through father sees the number
  // after any renumbering.
  const Mag_Slot father = mag_slot(r, ref_nb, s);
  if (*father.code == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "No refinable parameter was selected for ", ref);
    return;
  }
  // The factor for terms without a number. It is copied before the loop and so stays the same for
  // the whole line.
  const float m1 = *father.mult;
  int i = 1;
  while (i < nw) {
    const std::string term(textio::trim(words[static_cast<std::size_t>(i)]));
    ++i;
    if (term.find('_') == std::string::npos) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "No Tavelox code-name was found for ", term);
      return;
    }
    const int at = find_mag_atom(term, m);
    if (at == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", term);
      return;
    }
    const int nb = mag_code_name_number(term);
    if (nb == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", term);
      return;
    }
    float factor = m1;
    float v = 0.0f;
    int iv = 0;
    if (i < nw && detail::one_number(words[static_cast<std::size_t>(i)], v, iv)) {
      factor = v;
      ++i;
    }
    // The later slot is taken in the father's component.
    Mag_Slot slot = mag_slot(m.Atom[static_cast<std::size_t>(at - 1)], nb, s);
    // Comparing addresses also catches the reference written under its other frame name, since
    // both names lead to the same code.
    if (slot.code == father.code) continue;  // the father itself
    if (*slot.code != 0 && *slot.code == *father.code) {
      // Already tied to the father: removing it would remove the father.
      *slot.mult = factor;
      continue;
    }
    // The old parameter of the term goes away before the tie is made. With the father on 6 and the
    // term on 2, the father drops to 5, and the assignment below copies 5 through the pointer.
    if (*slot.code != 0) Delete_Code_MagAtoms(*slot.code, m);
    *slot.mult = factor;
    *slot.code = *father.code;
    // Counts new ties only; the two branches above that continue leave the total alone.
    ++Constraint_Count;
  }
}

// Line numbers are 1-based and both ends are included. An error in a FIX or VARY line ends the
// reading at once, whereas one in an EQUAL line is noted and the reading goes on.
void Read_RefCodes_MagAtoms(const structure_io::File_Lines_Type& lines, int first, int last,
                            atoms::MAtom_List_Type& m, magnetic::Magnetic_Domain_Type* d) {
  Clear_Error_RefCodes();
  if (last < first) return;
  // The attachments are scoped objects, so they are undone on every way out, the early returns
  // included.
  const detail::Scoped_Attach attach_atoms(m);
  std::optional<detail::Scoped_Attach> attach_domains;
  if (d) attach_domains.emplace(*d);
  first = std::max(first, 1);
  // The range is cut to the lines that exist, whichever is smaller of Nlines and the vector.
  last = std::min(last, static_cast<int>(std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)))));
  detail::First_Error first_error;
  // Remembers the key of the latest FIX or VARY operation. An EQUAL line does not say whether it
  // means atoms or domains, so it follows this key, and moving lines about can change its meaning.
  int last_key = 0;
  std::vector<std::string> pieces;
  for (int ln = first; ln <= last; ++ln) {
    std::string line = detail::work_line(lines.Line[static_cast<std::size_t>(ln - 1)]);
    if (line.empty() || line[0] == '!') continue;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) line = std::string(textio::trim_right(line.substr(0, bang)));
    std::string head = strings::Lower_Case_Copy(line.substr(0, std::min<std::size_t>(4, line.size())));
    // Padding lets a short word be compared safely: a bare fix becomes fix with one blank and is
    // still recognised, while a longer word such as fixture is not.
    head.resize(4, ' ');
    const bool fix = head == "fix " || head == "fixe";
    if (fix || head == "vary") {
      strings::Cut_First_Word(line);
      int n = 0;
      Split_MagCode_Operations(line, n, pieces);
      for (std::string& p : pieces) {
        std::string h = strings::Lower_Case_Copy(p.substr(0, std::min<std::size_t>(4, p.size())));
        const int key = h == "rxyz" ? 1 : h == "ixyz" ? 2 : h == "mxyz" ? 3 : h == "magd" ? 4 : 0;
        last_key = key;
        if (key == 4) {
          if (!d) {
            set_error(RefCodes_Error, RefCodes_Error_Text, "No magnetic domains for line ", ln, ": ",
                      textio::trim(line));
          } else {
            Read_Code_Line_MagDomains(key, fix ? "fix" : "var", p, *d);
          }
        } else {
          // The key word is cut for atoms because it would otherwise be looked up as a label. For
          // domains it stays in the piece, where it is compared with the labels like the other
          // words.
          if (key != 0) strings::Cut_First_Word(p);
          Read_Code_Line_MagAtoms(key, fix ? "fix" : "var", textio::trim_right(p), m);
        }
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
      // Domains are chosen only if the last operation was MAGD; before any FIX or VARY the key is
      // 0 and the line goes to the atoms.
      if (last_key == 4) {
        if (d) Read_Equal_Line_MagDomains(line, *d);
        else
          set_error(RefCodes_Error, RefCodes_Error_Text, "No magnetic domains for line ", ln, ": ", textio::trim(line));
      } else {
        Read_Equal_Line_MagAtoms(line, m);
      }
      first_error.note();
    }
  }
  first_error.finish();
}

}  // namespace tavelox::refcodes
