// Energy-landscape parameter selection: the Morse parameters of every
// cation-anion pair of a configuration, copied from the energy-landscape table
// (oxides), derived from the soft bond-valence table and the ion species
// table, or read from the user's pair lines. 32-bit reals, lengths in
// angstrom, energies in eV; Adams & Prasada Rao, Phys. Status Solidi A 208,
// 1746 (2011) for the derivation. Errors: BVS_Error / BVS_Error_Text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "bond_valence/bond_valence.h"
#include "bond_valence/bond_valence_internal.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_numparse.h"

namespace tavelox::bond_valence {

// Fills symmetric species-by-species tables of Morse parameters, held in one module-wide object
// that both public routines write. Set_BVEL_Table sizes and zeroes the tables, fills the
// cation-anion cells from one of two internal sources, then passes the optional user lines to
// Set_BVEL_Pair_Params, which overwrites single pairs. That routine can also be called alone, once
// the tables have the configuration's size. Lookups return 1-based numbers with 0 for "not found",
// while table cells are 0-based. An error return can leave the tables partly filled, so BVS_Error
// must be checked before they are used.
BVEL_Pair_Tables_Type BVEL_Pair_Tables;

namespace {

// Two labels and six numbers make eight words; a ninth is accepted and ignored.
constexpr std::size_t kPairWords = 9;
constexpr std::size_t kPairWordLength = 12;
constexpr int kPairNumbers = 6;

struct PairValues {
  float nc = 0.0f, r0 = 0.0f, rcut = 0.0f, d0 = 0.0f, rmin = 0.0f, alpha = 0.0f;
  // User pair lines store 0 here, the same value an unfilled cell holds.
  int ref = 0;
};

// Writes both (i, j) and (j, i), so a reader may look a pair up in either order. The 0-based
// indices are not checked here; callers must have sized the tables first.
void set_pair(std::size_t i, std::size_t j, const PairValues& v) noexcept {
  BVEL_Pair_Tables_Type& t = BVEL_Pair_Tables;
  for (const auto& [a, b] : {std::pair{i, j}, std::pair{j, i}}) {
    t.Nc(a, b) = v.nc;
    t.R0(a, b) = v.r0;
    t.Rcut(a, b) = v.rcut;
    t.D0(a, b) = v.d0;
    t.Rmin(a, b) = v.rmin;
    t.Alpha(a, b) = v.alpha;
    t.Ref_Index(a, b) = v.ref;
  }
}

// Compares dimensions and the species count, not labels. A negative N_Species is clamped first so
// that the cast cannot wrap to a huge size.
bool tables_match(const BV_Atom_Config_Type& Conf) noexcept {
  const auto n = static_cast<std::size_t>(std::max(Conf.N_Species, 0));
  const BVEL_Pair_Tables_Type& t = BVEL_Pair_Tables;
  for (const Matrix<float>* m : {&t.Nc, &t.R0, &t.Rcut, &t.D0, &t.Rmin, &t.Alpha})
    if (m->rows() != n || m->cols() != n) return false;
  return t.N_Species == Conf.N_Species && t.Ref_Index.rows() == n && t.Ref_Index.cols() == n;
}

// 1-based number of the species whose label is the first four characters of
// word in capitals; 0 when none.
int species_of_word(const BV_Atom_Config_Type& Conf, std::string_view word) {
  // Configuration labels hold four characters, so a longer word is cut: "nh4+1" is searched as
  // "NH4+".
  const std::string key = strings::Upper_Case_Copy(word.substr(0, std::min<std::size_t>(4, word.size())));
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Conf.N_Species, 0)), Conf.Species.size());
  int found = 0;
  for (std::size_t j = 0; j < n; ++j)
    if (Conf.Species[j] == key) found = static_cast<int>(j) + 1;
  return found;
}

// The soft derivation of one pair; false with the pair's message when the
// soft cell or the species constants give no finite, positive parameters.
bool soft_pair(const BV_Atom_Config_Type& Conf, std::size_t c, std::size_t x, const Soft_BV_Type& soft,
               const BV_Species_Entry_Type& cation, std::size_t col, PairValues& v) {
  // The caller must have found the anion in the species table already: a result of 0 would turn
  // into a huge index here.
  const BV_Species_Entry_Type& anion =
      BV_Species_Table[static_cast<std::size_t>(Find_BV_Species(Conf.Species[x].view()) - 1)];
  const float r0 = soft.R0[col];
  const float b = soft.B0[col];
  float nc = soft.Nc[col];
  const auto missing = [&] {
    set_error(BVS_Error, BVS_Error_Text, " Bond-Valence parameters not found for pair: ", Conf.Species[c].trimmed(),
              "-", BV_Anion_List[col]);
    return false;
  };
  // An empty table cell, with R0 and B0 both 0, ends here.
  if (r0 + b < 1.0e-5f) return missing();
  // nc divides inside the logarithm below, so a missing coordination number is replaced by 6.
  if (nc < 0.1f) nc = 6.0f;
  // The anion's valence enters as its magnitude: the table stores it with
  // its sign, which would make the well depth negative (or NaN under the root).
  const int va = cation.Oxid_State;
  const int vavx = va * std::abs(anion.Oxid_State);
  const int nanx = cation.Quantum_Number * anion.Quantum_Number;
  // Guards the divisions, roots and logarithm below. Written as !(b > 0) so that a NaN is rejected
  // too.
  if (!(b > 0.0f) || va <= 0 || vavx <= 0 || nanx <= 0) return missing();
  const float sa = cation.Softness;
  const float sx = anion.Softness;
  // With va = 1, nc = 6, r0 = 1.2, b = 0.5 and equal softness, this gives 1.102 + 0.5 * 1.792 =
  // 2.00. While va is below nc the logarithm is negative and lengthens rmin.
  const float rmin = (0.9185f + 0.2285f * std::abs(sa - sx)) * r0 - b * std::log(static_cast<float>(va) / nc);
  if (!(rmin > 0.0f) || !std::isfinite(rmin)) return missing();
  const float root_n = std::sqrt(static_cast<float>(nanx));
  float d0 = 0.0f;
  // The two forms scale differently with the valence product. Continuing the example with vavx = 2
  // and nanx = 6, this branch gives about 1.47 eV and the other about 0.74; at vavx = 8 they
  // agree.
  if (cation.Ion_Class >= 2) {
    d0 = std::sqrt(2.0f) * 14.4f * b * b * std::sqrt(static_cast<float>(vavx)) / (root_n * rmin);
  } else {
    d0 = 14.4f * b * b * static_cast<float>(vavx) / (root_n * 2.0f * rmin);
  }
  v = {nc, r0, soft.Rcut[col], d0, rmin, 1.0f / b, soft.Reference[col]};
  return true;
}

}  // namespace

void Set_BVEL_Table(const BV_Atom_Config_Type& Conf, std::optional<int> N_Pair_Lines,
                    std::span<const std::string> Pair_Lines, bool Soft_Parameters) {
  if (!detail::species_set_up(Conf, "Set_BVEL_Table")) return;
  const auto n = static_cast<std::size_t>(Conf.N_Species);
  BVEL_Pair_Tables_Type& t = BVEL_Pair_Tables;
  t.N_Species = Conf.N_Species;
  // Zeroing discards values from an earlier configuration; cells of like-charged species stay 0 in
  // the source pass.
  for (Matrix<float>* m : {&t.Nc, &t.R0, &t.Rcut, &t.D0, &t.Rmin, &t.Alpha}) m->assign(n, n, 0.0f);
  t.Ref_Index.assign(n, n, 0);

  if (Soft_Parameters) {
    Fill_BV_Species_Table();
    Set_Soft_BV_Table();
  } else {
    Fill_BVEL_Param_Table();
  }

  // Cations come first in the species list: with two cations and one anion, c runs over 0 and 1
  // and x is 2.
  const auto ncat = static_cast<std::size_t>(Conf.N_Cations);
  for (std::size_t c = 0; c < ncat; ++c) {
    const std::string_view label = Conf.Species[c].view();
    const int ks = Soft_Parameters ? soft_bv_index(label) : 0;
    const int kc = Soft_Parameters ? Find_BV_Species(label) : 0;
    const int kt = Soft_Parameters ? 0 : bvel_param_index(label);
    if ((Soft_Parameters && (ks == 0 || kc == 0)) || (!Soft_Parameters && kt == 0)) {
      // The cation's cells stay 0 unless a pair line fills them.
      if (N_Pair_Lines) continue;  // the pair lines, applied below, may name it
      set_error(BVS_Error, BVS_Error_Text, " Cation not found on the internal list: ", label);
      return;
    }
    for (std::size_t x = ncat; x < n; ++x) {
      const std::string_view anion = Conf.Species[x].view();
      PairValues v;
      if (!Soft_Parameters) {
        // Labels are blank-padded to four characters, hence the trailing blank. Unlike an unknown
        // cation, another anion is an error even when pair lines are given.
        if (anion != "O-2 ") {
          set_error(BVS_Error, BVS_Error_Text, " Anion not found on the internal list: ", anion);
          return;
        }
        const BVEL_Param_Entry_Type& e = BVEL_Param_Table[static_cast<std::size_t>(kt - 1)];
        v = {e.Nc, e.R0, e.Rcut, e.D0, e.Rmin, e.Alpha, e.Reference};
      } else {
        const int k = bv_anion_position(anion);
        // Both lookups must succeed: k selects the column, and soft_pair indexes the species table
        // without checking again.
        if (k == 0 || Find_BV_Species(anion) == 0) {
          set_error(BVS_Error, BVS_Error_Text, " Anion not found on the internal list: ", anion);
          return;
        }
        if (!soft_pair(Conf, c, x, Soft_BV_Table[static_cast<std::size_t>(ks - 1)],
                       BV_Species_Table[static_cast<std::size_t>(kc - 1)], static_cast<std::size_t>(k - 1), v))
          return;
      }
      set_pair(c, x, v);
    }
  }

  // Applied once, after the source pass, so that a line names the pair's
  // final values whatever the species order.
  if (N_Pair_Lines) {
    Set_BVEL_Pair_Params(Conf, *N_Pair_Lines, Pair_Lines);
    if (BVS_Error) return;
  }

  // The pair tables hold copies of the values, so the source lists are no longer needed.
  if (Soft_Parameters) {
    Free_SoftBV_Param_Table();
    Free_BV_Species_Table();
  } else {
    Free_BVEL_Param_Table();
  }
}

void Set_BVEL_Pair_Params(const BV_Atom_Config_Type& Conf, int N_Pair_Lines, std::span<const std::string> Pair_Lines) {
  if (N_Pair_Lines <= 0) return;
  if (static_cast<std::size_t>(N_Pair_Lines) > Pair_Lines.size()) {
    set_error(BVS_Error, BVS_Error_Text, " Set_BVEL_Pair_Params: N_Pair_Lines is ", N_Pair_Lines, " but ",
              static_cast<long long>(Pair_Lines.size()), " pair lines are given");
    return;
  }
  std::array<std::string, kPairWords> words;
  for (int line_no = 1; line_no <= N_Pair_Lines; ++line_no) {
    const std::string& line = Pair_Lines[static_cast<std::size_t>(line_no - 1)];
    // Clears the words left by the previous line.
    for (auto& w : words) w.assign(kPairWordLength, ' ');
    int count = 0;
    strings::Split_Words(line, words, count);
    count = std::min(count, static_cast<int>(kPairWords));
    // A blank line is skipped but still counts towards N_Pair_Lines.
    if (count <= 0) continue;
    if (count < 8) {
      set_error(BVS_Error, BVS_Error_Text, "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided");
      return;
    }
    if (Conf.N_Species < 1) {
      set_error(BVS_Error, BVS_Error_Text, "The given Cation or Anion cannot be found in the atom list");
      return;
    }
    // set_pair does not check its indices, so the tables must match before anything is written.
    if (!tables_match(Conf)) {
      set_error(BVS_Error, BVS_Error_Text,
                " Set_BVEL_Pair_Params: the pair tables are not set up for this configuration (Set_BVEL_Table)");
      return;
    }
    const int i1 = species_of_word(Conf, words[0]);
    const int i2 = species_of_word(Conf, words[1]);
    if (i1 == 0 || i2 == 0) {
      set_error(BVS_Error, BVS_Error_Text, "The given Cation or Anion cannot be found in the atom list");
      return;
    }
    // Cations have the lower numbers, so sorting puts the cation first whichever label the line
    // starts with: "O-2 FE+3" with species 3 and 1 gives lo = 1, hi = 3.
    const int lo = std::min(i1, i2);
    const int hi = std::max(i1, i2);
    // Both labels are anions when even the lower number lies past the cations.
    if (lo > Conf.N_Cations) {
      set_error(BVS_Error, BVS_Error_Text, "One of the given cations is not found in the atom list");
      return;
    }
    // All six numbers are parsed before the pair is stored, so a bad word leaves that pair
    // unchanged; earlier lines stay applied.
    std::array<float, kPairNumbers> number{};
    for (int k = 0; k < kPairNumbers; ++k) {
      const std::string_view word = textio::trim(words[static_cast<std::size_t>(2 + k)]);
      const std::optional<float> v = textio::parse_float(word);
      if (!v || !std::isfinite(*v)) {
        // The message counts words from 1, so k = 0 is word 3, after the two labels.
        set_error(BVS_Error, BVS_Error_Text, " Set_BVEL_Pair_Params: word ", 3 + k, " \"", word, "\" of pair line ",
                  line_no, " is not a number: ", textio::trim(line));
        return;
      }
      number[static_cast<std::size_t>(k)] = *v;
    }
    // The order on the line is Nc, R0, Rcut, D0, Rmin, alpha. If a pair is named twice, the later
    // line wins.
    set_pair(static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(hi - 1),
             {number[0], number[1], number[2], number[3], number[4], number[5], 0});
  }
}

}  // namespace tavelox::bond_valence
