// Bond-valence parameter selection: the pair tables of a configuration filled
// from the soft and classical tables and from the user's pair lines, and the
// check that every contact of the neighbour table has parameters. Law
// s = exp((d0 - d)/B0), lengths in angstrom. Errors: BVS_Error / BVS_Error_Text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "bond_valence/bond_valence.h"
#include "bond_valence/bond_valence_internal.h"
#include "crystal/geometry.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_numparse.h"

namespace tavelox::bond_valence {

// Shared state of the module: Set_BV_Table sizes and fills it, Set_BV_Pair_Params overwrites
// single pairs, and the checks, the sums and the listing read it. It fits one configuration at a
// time, so Set_BV_Table has to run again whenever the species change; tables_match is the test for
// that. Indices are 0-based species numbers, cations first and anions after them. A d0 of 0 marks
// a pair without parameters.
BV_Pair_Tables_Type BV_Pair_Tables;

namespace {

constexpr std::size_t kPairWords = 5;
constexpr std::size_t kPairWordLength = 10;

// Writes both halves of the symmetric tables, so a reader may index them as (cation, anion) or
// (anion, cation). The sums rely on this, because the central atom can be either. Indices are
// 0-based and not checked here.
void set_pair(std::size_t i, std::size_t j, float d0, float b0, int ref) noexcept {
  BV_Pair_Tables.BV_d0(i, j) = d0;
  BV_Pair_Tables.BV_d0(j, i) = d0;
  BV_Pair_Tables.BV_B0(i, j) = b0;
  BV_Pair_Tables.BV_B0(j, i) = b0;
  BV_Pair_Tables.Ref_Index(i, j) = ref;
  BV_Pair_Tables.Ref_Index(j, i) = ref;
}

// 1-based number of the species whose label is the first four characters of
// word in capitals; 0 when none.
int species_of_word(const BV_Atom_Config_Type& Conf, std::string_view word) {
  // The length is capped by the word's own size, so a word shorter than four characters is
  // compared as it is.
  const std::string key = strings::Upper_Case_Copy(word.substr(0, std::min<std::size_t>(4, word.size())));
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Conf.N_Species, 0)), Conf.Species.size());
  // The scan is bounded by both N_Species and the length of Species, so a negative or too large
  // N_Species cannot run past the list.
  for (std::size_t j = 0; j < n; ++j)
    if (Conf.Species[j] == key) return static_cast<int>(j) + 1;
  return 0;
}

// A number word of a pair line; false (with the message naming the line) when
// it does not read or is not above 0.
bool pair_number(std::string_view word, std::string_view what, int line_no, std::string_view line, float& value) {
  // On failure value keeps what the caller put there. The finite test is separate because a text
  // can read as a float and still be infinite or not a number.
  const std::optional<float> v = textio::parse_float(word);
  if (!v || !std::isfinite(*v)) {
    set_error(BVS_Error, BVS_Error_Text, " Set_BV_Pair_Params: the ", what, " \"", textio::trim(word),
              "\" of pair line ", line_no, " is not a number: ", textio::trim(line));
    return false;
  }
  if (!(*v > 0.0f)) {
    set_error(BVS_Error, BVS_Error_Text, " Set_BV_Pair_Params: the ", what, " of pair line ", line_no,
              " is not above 0: ", textio::trim(line));
    return false;
  }
  value = *v;
  return true;
}

// True when the shared tables were sized for this number of species. The shapes are compared as
// well as the count, because the later code indexes all three matrices without further checks.
// Only sizes are compared: tables filled for another configuration with equally many species also
// match.
bool tables_match(const BV_Atom_Config_Type& Conf) noexcept {
  const auto n = static_cast<std::size_t>(std::max(Conf.N_Species, 0));
  const BV_Pair_Tables_Type& t = BV_Pair_Tables;
  return t.N_Species == Conf.N_Species && t.BV_d0.rows() == n && t.BV_d0.cols() == n && t.BV_B0.rows() == n &&
         t.BV_B0.cols() == n && t.Ref_Index.rows() == n && t.Ref_Index.cols() == n;
}

}  // namespace

// ------------------------------------------------------------ checks

namespace detail {

// Everything the later loops index without checking is tested here, in an order where each test
// makes the next one possible: the atom count before the atom loop, the species count before the
// tables. It reads the pair tables, so it can pass only after Set_BV_Table; species_set_up is the
// smaller test used before they exist.
bool configuration_ok(const BV_Atom_Config_Type& Conf, std::string_view routine) {
  if (Conf.Natoms < 0 || static_cast<std::size_t>(Conf.Natoms) > Conf.Atom.size()) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the configuration holds ",
              static_cast<long long>(Conf.Atom.size()), " atom records for Natoms = ", Conf.Natoms);
    return false;
  }
  // Species numbers up to N_Cations are cations and the rest anions, so the two counts must add up
  // exactly; otherwise an anion would be taken for a cation when the pairs are formed.
  if (Conf.N_Cations < 0 || Conf.N_Anions < 0 || Conf.N_Species != Conf.N_Cations + Conf.N_Anions ||
      Conf.Species.size() < static_cast<std::size_t>(Conf.N_Species) ||
      Conf.Radius.size() < static_cast<std::size_t>(Conf.N_Species)) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine,
              ": the species of the configuration are not set up (Species_On_Conf_List)");
    return false;
  }
  if (!tables_match(Conf)) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the pair tables hold ", BV_Pair_Tables.N_Species,
              " species, the configuration ", Conf.N_Species, ": call Set_BV_Table for it");
    return false;
  }
  for (int i = 0; i < Conf.Natoms; ++i) {
    const atoms::Atom_Type& a = Conf.Atom[static_cast<std::size_t>(i)];
    // Ind_Aux[0] is the 1-based species number of the atom. Callers subtract 1 and index the radii
    // and the pair tables with it, so a 0 would wrap to a huge unsigned index.
    const int s = a.Ind_Aux[0];
    if (s < 1 || s > Conf.N_Species) {
      set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the atom ", a.Lab.trimmed(), " has species number ", s,
                " outside 1..", Conf.N_Species);
      return false;
    }
  }
  return true;
}

// Precondition of Set_BV_Table. It leaves out the pair tables, which that routine is about to
// build, and the radii and atoms, which it does not use.
bool species_set_up(const BV_Atom_Config_Type& Conf, std::string_view routine) {
  if (Conf.N_Species <= 0) {
    set_error(BVS_Error, BVS_Error_Text, " The number of different species is zero, tables cannot be set");
    return false;
  }
  if (Conf.N_Cations < 0 || Conf.N_Anions < 0 || Conf.N_Species != Conf.N_Cations + Conf.N_Anions ||
      Conf.Species.size() < static_cast<std::size_t>(Conf.N_Species)) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine,
              ": the species of the configuration are not set up (Species_On_Conf_List)");
    return false;
  }
  return true;
}

// Run after configuration_ok: Natoms is converted to unsigned here and must already be known not
// to be negative. With no atoms the table is not looked at.
bool neighbour_table_ok(const BV_Atom_Config_Type& Conf, std::string_view routine) {
  const geometry::Coordination_Info_Type& ci = geometry::Coordination_Info;
  const auto natoms = static_cast<std::size_t>(Conf.Natoms);
  if (natoms == 0) return true;
  if (ci.Neighbour_Count.size() < natoms || ci.Neighbour_Atom.rows() < natoms ||
      ci.Neighbour_Distance.rows() < natoms || ci.Neighbour_Distance_Std.rows() < natoms) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the neighbour table holds ",
              static_cast<long long>(ci.Neighbour_Count.size()), " atoms, the configuration ", Conf.Natoms);
    return false;
  }
  // A row is read from all three matrices with the same column index, so the narrowest one limits
  // the neighbour count.
  const std::size_t width = std::min({ci.Neighbour_Atom.cols(), ci.Neighbour_Distance.cols(),
                                      ci.Neighbour_Distance_Std.cols()});
  for (std::size_t i = 0; i < natoms; ++i) {
    const int count = ci.Neighbour_Count[i];
    if (count < 0 || static_cast<std::size_t>(count) > width) {
      set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the neighbour count ", count, " of atom ",
                Conf.Atom[i].Lab.trimmed(), " is outside the neighbour table");
      return false;
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(count); ++j) {
      // Neighbour atoms are stored 0-based, unlike species numbers; the message adds 1 to give the
      // number a user counts with.
      const int k = ci.Neighbour_Atom(i, j);
      if (k < 0 || k >= Conf.Natoms) {
        set_error(BVS_Error, BVS_Error_Text, " ", routine, ": neighbour ", static_cast<long long>(j + 1),
                  " of atom ", Conf.Atom[i].Lab.trimmed(), " is atom ", k + 1, ", outside the configuration");
        return false;
      }
    }
  }
  return true;
}

void missing_pair_error(const BV_Atom_Config_Type& Conf, int a, int b) {
  // Takes the 0-based species in either order and names the cation first. With two cations, a = 2
  // and b = 0 give cation 0 and anion 2.
  const int cation = a < Conf.N_Cations ? a : b;
  const int anion = a < Conf.N_Cations ? b : a;
  set_error(BVS_Error, BVS_Error_Text, " Bond-Valence parameters not found for pair: ",
            Conf.Species[static_cast<std::size_t>(cation)].trimmed(), "-",
            Conf.Species[static_cast<std::size_t>(anion)].view());
}

}  // namespace detail

// ------------------------------------------------------------ selection

void Set_BV_Table(const BV_Atom_Config_Type& Conf, std::optional<int> N_Pair_Lines,
                  std::span<const std::string> Pair_Lines, bool Soft_Parameters) {
  if (!detail::species_set_up(Conf, "Set_BV_Table")) return;
  const auto n = static_cast<std::size_t>(Conf.N_Species);
  // Every cell is reset before anything is looked up, so no value of an earlier configuration
  // survives. A pair that gets no parameters below keeps d0 = 0, which bv_contact_pairs_ok
  // recognises.
  BV_Pair_Tables.N_Species = Conf.N_Species;
  BV_Pair_Tables.BV_d0.assign(n, n, 0.0f);
  BV_Pair_Tables.BV_B0.assign(n, n, kBV_B0_Default);
  BV_Pair_Tables.Ref_Index.assign(n, n, 0);

  // The tables must be filled before the look-ups below, since a search in an empty table returns
  // 0 as if the label were unknown.
  Fill_BV_Param_Table();
  if (Soft_Parameters) Set_Soft_BV_Table();

  const auto ncat = static_cast<std::size_t>(Conf.N_Cations);
  for (std::size_t i = 0; i < ncat; ++i) {
    const std::string_view label = Conf.Species[i].view();
    // Both indices are 1-based with 0 for not found; ks is also 0 when soft parameters were not
    // asked for, which sends every pair to the classical table.
    const int ks = Soft_Parameters ? soft_bv_index(label) : 0;
    const int kc = bv_param_index(label);
    if (ks == 0 && kc == 0) {
      if (N_Pair_Lines) continue;  // the pair lines, applied below, may name it
      set_error(BVS_Error, BVS_Error_Text, " Cation not found on the internal list: ", label);
      return;
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(Conf.N_Anions); ++k) {
      const std::size_t a = ncat + k;
      // The position in the anion list is also the column of that anion in both parameter tables,
      // so one look-up serves the soft and the classical cell.
      const int p = bv_anion_position(Conf.Species[a].view());
      if (p == 0) {
        set_error(BVS_Error, BVS_Error_Text, " Anion not found on the internal list: ", Conf.Species[a].view());
        return;
      }
      const auto col = static_cast<std::size_t>(p - 1);
      // A soft cell without parameters falls back to the classical cell, so a
      // pair the soft compilation leaves out is not lost.
      if (ks != 0) {
        const Soft_BV_Type& s = Soft_BV_Table[static_cast<std::size_t>(ks - 1)];
        if (s.R0[col] > 0.0f && s.B0[col] > 0.0f) {
          set_pair(i, a, s.R0[col], s.B0[col], s.Reference[col]);
          continue;
        }
      }
      if (kc != 0) {
        const BV_Param_Entry_Type& c = BV_Param_Table[static_cast<std::size_t>(kc - 1)];
        set_pair(i, a, c.R0[col], c.B0[col], c.Reference[col]);
      }
    }
  }

  // Applied once, after every table cell, so that a line names the pair's
  // final values whatever the species order.
  if (N_Pair_Lines) {
    Set_BV_Pair_Params(Conf, *N_Pair_Lines, Pair_Lines);
    if (BVS_Error) return;
  }

  // The selected numbers have been copied into the pair tables, so the parameter tables are
  // released. A caller that had filled them itself finds them empty afterwards.
  Free_BV_Param_Table();
  if (Soft_Parameters) Free_SoftBV_Param_Table();
}

// Lines are applied in order, so a later line for the same pair wins. An error stops at the bad
// line and leaves the earlier ones in force. A count of 0 or less does nothing and is no error.
void Set_BV_Pair_Params(const BV_Atom_Config_Type& Conf, int N_Pair_Lines, std::span<const std::string> Pair_Lines) {
  if (N_Pair_Lines <= 0) return;
  if (static_cast<std::size_t>(N_Pair_Lines) > Pair_Lines.size()) {
    set_error(BVS_Error, BVS_Error_Text, " Set_BV_Pair_Params: N_Pair_Lines is ", N_Pair_Lines, " but ",
              static_cast<long long>(Pair_Lines.size()), " pair lines are given");
    return;
  }
  if (Conf.N_Species <= 0 || !tables_match(Conf) || Conf.Species.size() < static_cast<std::size_t>(Conf.N_Species)) {
    set_error(BVS_Error, BVS_Error_Text,
              " Set_BV_Pair_Params: the pair tables are not set up for this configuration (Set_BV_Table)");
    return;
  }
  std::array<std::string, kPairWords> words;
  for (int n = 1; n <= N_Pair_Lines; ++n) {
    const std::string& line = Pair_Lines[static_cast<std::size_t>(n - 1)];
    // The words are blanked for every line, so a short line cannot inherit d0 or B0 text from the
    // one before.
    for (auto& w : words) w.assign(kPairWordLength, ' ');
    int count = 0;
    strings::Split_Words(line, words, count);
    count = std::min(count, static_cast<int>(kPairWords));
    if (count <= 0) continue;
    if (count < 3) {
      set_error(BVS_Error, BVS_Error_Text, "Cation-Anion D0,b parameters must be provided");
      return;
    }
    const int i = species_of_word(Conf, words[0]);
    const int j = species_of_word(Conf, words[1]);
    if (i == 0 || j == 0) {
      set_error(BVS_Error, BVS_Error_Text, "The given Cation or Anion cannot be found in the atom list");
      return;
    }
    // Cations have the lower numbers, so sorting lets the user give the pair in either order. With
    // two cations and one anion, a line naming the anion first gives i = 3, j = 1 and sets cell
    // (0, 2). If even the lower number lies above N_Cations, both words are anions.
    const int lo = std::min(i, j);
    const int hi = std::max(i, j);
    if (lo > Conf.N_Cations) {
      set_error(BVS_Error, BVS_Error_Text, "One of the given cations is not found in the atom list");
      return;
    }
    float d0 = 0.0f;
    // B0 is optional: a line of three words keeps the default. Reference 0 is stored below because
    // the values come from the user and not from a table.
    float b0 = kBV_B0_Default;
    if (!pair_number(words[2], "d0", n, line, d0)) return;
    if (count >= 4 && !pair_number(words[3], "B0", n, line, b0)) return;
    set_pair(static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(hi - 1), d0, b0, 0);
  }
}

// Tests only the pairs that really occur as contacts, so a configuration may hold pairs without
// parameters as long as those ions never come within the cutoff.
bool bv_contact_pairs_ok(const BV_Atom_Config_Type& Conf) {
  if (!detail::configuration_ok(Conf, "bv_contact_pairs_ok") ||
      !detail::neighbour_table_ok(Conf, "bv_contact_pairs_ok"))
    return false;
  const geometry::Coordination_Info_Type& ci = geometry::Coordination_Info;
  const float c = 1.0f + detail::tolerance_fraction(Conf.Tol);
  for (std::size_t i = 0; i < static_cast<std::size_t>(Conf.Natoms); ++i) {
    const atoms::Atom_Type& ai = Conf.Atom[i];
    const auto a = static_cast<std::size_t>(ai.Ind_Aux[0] - 1);
    const int si = detail::charge_sign(ai.Charge);
    for (std::size_t j = 0; j < static_cast<std::size_t>(ci.Neighbour_Count[i]); ++j) {
      const atoms::Atom_Type& ak = Conf.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(i, j))];
      // Ions of the same charge sign form no bond and need no parameters.
      if (detail::charge_sign(ak.Charge) == si) continue;
      const auto b = static_cast<std::size_t>(ak.Ind_Aux[0] - 1);
      // The cutoff is the sum of the radii enlarged by the tolerance: radii 1.0 and 1.4 with a
      // fraction of 0.2 give 2.4 * 1.2 = 2.88. The contact test in atom_sums has to stay the same
      // as this one, or a pair not checked here would enter the sums.
      if (ci.Neighbour_Distance(i, j) > (Conf.Radius[a] + Conf.Radius[b]) * c) continue;
      // Written as a negated comparison so that a value that is not a number counts as missing
      // too.
      if (!(BV_Pair_Tables.BV_d0(a, b) > 0.0f) || !(BV_Pair_Tables.BV_B0(a, b) > 0.0f)) {
        detail::missing_pair_error(Conf, static_cast<int>(a), static_cast<int>(b));
        return false;
      }
    }
  }
  return true;
}

}  // namespace tavelox::bond_valence
