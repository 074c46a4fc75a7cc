// Refinement codes of magnetic atoms and domains: clearing, the removal of a
// population parameter, EQUAL of domain populations and the vector written
// back into the Fourier components, phases, coefficients and populations.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

int parts_of(const magnetic::Magnetic_Domain_Type& d) { return d.Chirality ? 2 : 1; }
int domains_of(const magnetic::Magnetic_Domain_Type& d) { return std::clamp(d.Num_Domains, 0, magnetic::kMax_Domains); }

// The Fourier set an atom's codes address (N_Fourier, 1-based), 0 when none.
std::size_t fourier_set(const atoms::MAtom_Type& a) {
  return static_cast<std::size_t>(std::clamp(a.N_Fourier, 1, atoms::kMax_Fourier_Sets) - 1);
}

}  // namespace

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

void Init_Refinement_Codes(magnetic::Magnetic_Domain_Type& d) {
  for (int i = 0; i < domains_of(d); ++i)
    for (int j = 0; j < 2; ++j) {
      d.Pop_Code[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 0;
      d.Pop_Mult[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 0.0f;
    }
}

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
      if (c > n) --c;
    }
  if (found) Delete_Refinable_Parameter(n);
}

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
    const std::size_t p = term.find('d');
    const std::string_view key = term.substr(0, std::min(term.size(), p + 8));
    for (int i = 0; i < domains_of(d); ++i)
      for (int j = 0; j < parts_of(d); ++j)
        if (detail::equal_nocase(d.Lab[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)].view(), key)) {
          at = {j, i};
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
    float factor = m1;
    float v = 0.0f;
    int iv = 0;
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
    if (t == r || (code != 0 && code == ref_code)) {
      if (t != r) d.Pop_Mult[static_cast<std::size_t>(t.first)][static_cast<std::size_t>(t.second)] = factor;
      continue;
    }
    if (code != 0) Delete_Code_MagDomain(code, d);
    d.Pop_Mult[static_cast<std::size_t>(t.first)][static_cast<std::size_t>(t.second)] = factor;
    code = r.first >= 0 ? d.Pop_Code[static_cast<std::size_t>(r.first)][static_cast<std::size_t>(r.second)] : 0;
    ++Constraint_Count;
  }
}

void Update_MagAtoms_From_Vector(atoms::MAtom_List_Type& m, std::optional<std::string_view> mode,
                                 const magnetic::Magnetic_Symmetry_Type& symmetry, magnetic::Magnetic_Domain_Type* d) {
  Clear_Error_RefCodes();
  char letter = 's';
  if (mode) {
    const std::string_view t = textio::trim_left(*mode);
    letter = t.empty() ? ' ' : t[0];
  }
  const bool values = letter == 'v' || letter == 'V';
  const bool shifts = letter == 's' || letter == 'S';
  const int count = std::min(Refinable_Count, Max_Refinable);
  const bool spherical = symmetry.Coeff_Frame == "Spherical_Frame";
  // false: a code beyond the store. Fourier components change nothing in
  // another mode, not even their deviation; the rest write the deviation.
  auto one = [&](float& field, float& sd, float mult, int c, bool fourier) {
    if (c == 0) return true;
    if (c < 0) return true;
    if (c > count) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Number of Refinable parameters is wrong");
      return false;
    }
    const auto k = static_cast<std::size_t>(c - 1);
    const double md = mult;
    if (values) field = static_cast<float>(md * Param_Value[k]);
    else if (shifts) field = static_cast<float>(field + md * Param_Shift[k]);
    else if (fourier) return true;
    sd = static_cast<float>(std::fabs(md) * Param_Std[k]);
    return true;
  };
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
  if (!d) return;
  // The populations have no deviation field of their own in the domain record.
  float unused_sd = 0.0f;
  for (int i = 0; i < domains_of(*d); ++i)
    for (int j = 0; j < parts_of(*d); ++j) {
      const auto uj = static_cast<std::size_t>(j), ui = static_cast<std::size_t>(i);
      if (!one(d->Pop[uj][ui], unused_sd, d->Pop_Mult[uj][ui], d->Pop_Code[uj][ui], false)) return;
    }
}

}  // namespace tavelox::refcodes
