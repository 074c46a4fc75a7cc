// The cost-function options: "opti", "coor", "dmax", "tol", "radi", "wave"
// and "damin" lines, weight normalisation, bond-valence set-up, and the two
// listing reports.
#include <cstddef>
#include <iostream>
#include <string>

#include "crystal/geometry.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "optimise/cost/cost.h"
#include "optimise/cost/cost_internal.h"

namespace tavelox::cost {

namespace {

// Largest distance cutoff of the neighbour search, in angstroms.
constexpr float kMaxDistanceCutoff = 12.0f;


// The slots in the order the "opti" line is searched.
struct Opti_Key {
  const char* key;
  int slot;
};
// The order matters: "bvs_coulomb" must come after "bond-valence", whose absence sets weight 5 to
// zero. In the other order that zero would wipe out the weight 5 set by "bvs_coulomb".
constexpr Opti_Key kOpti_Keys[] = {{"f2obs-f2cal", 0},    {"fobs-fcal", 1},       {"fofc-powder", 7},
                                   {"dis-restr", 2},      {"ang-restr", 3},       {"tor-restr", 4},
                                   {"bond-valence", 5},   {"bvs_coulomb", 6},     {"coordination", 8},
                                   {"anti_bump", 9},      {"powder_profile", 10}, {"powder_wprofile", 11}};

// Gives the form in which keywords are compared: lower case, no leading blanks, at most 132
// characters. Text beyond that length is not seen by the option lines.
std::string test_text(std::string_view line) {
  std::string t = strings::Lower_Case_Copy(line);
  const std::size_t first = t.find_first_not_of(' ');
  t = first == std::string::npos ? std::string() : t.substr(first);
  if (t.size() > 132) t.resize(132);
  return t;
}

// Columns count from 1, and a column past the end gives an empty view instead of the exception
// substr would throw.
std::string_view from_column(std::string_view t, std::size_t column) {
  return column - 1 < t.size() ? t.substr(column - 1) : std::string_view();
}

std::size_t find_key(std::string_view t, std::string_view key) { return t.find(key); }

// Goes through all the keys for one "opti" line and switches off the ones it does not find. A
// second "opti" line therefore replaces the choice of the first instead of adding to it.
void select_costs(std::string_view t, bool coordination_present, const atoms::Atom_List_Type& atoms) {
  auto& s = Cost_Settings;
  for (const auto& k : kOpti_Keys) {
    const std::size_t pos = find_key(t, k.key);
    const std::size_t slot = static_cast<std::size_t>(k.slot);
    if (pos == std::string_view::npos) {
      // An absent "bvs_coulomb" leaves weight 5 to "bond-valence".
      s.Cost_Active[slot] = 0;
      s.Cost_Weight[slot] = 0.0f;
      continue;
    }
    // The weight is looked for straight after the key; if no number can be read there, the weight
    // is 1.
    const std::string_view rest = t.substr(pos + std::string_view(k.key).size());
    if (k.slot == 6) {
      float w5 = 1.0f, w6 = 1.0f;
      // The two weights are accepted as a pair, so if either fails to read both return to 1.
      if (textio::read_list(rest, {&w5, &w6}) != 0) w5 = w6 = 1.0f;
      s.Cost_Active[6] = 1;
      // Slot 6 carries the bond-valence weight too, while Cost_Active[5] is not touched here. The
      // two listing reports allow for this by printing two lines for slot 6.
      s.Cost_Weight[5] = w5;
      s.Cost_Weight[6] = w6;
      continue;
    }
    if (k.slot == 8) {
      // The coordination cost needs expected values, so the "coor" line has to stand before the
      // "opti" line; otherwise the key is ignored.
      if (!coordination_present) {
        s.Cost_Active[8] = 0;
        s.Cost_Weight[8] = 0.0f;
        continue;
      }
      double sum = 0.0;
      for (int i = 0; i < atoms.Num_Atoms && i < static_cast<int>(atoms.Atom.size()); ++i) {
        sum += atoms.Atom[static_cast<std::size_t>(i)].Var_Free[3];
      }
      // Scales to percent of the summed expected coordination: atoms with 4 and 6 sum to 10 and
      // give a factor of 10. A sum of zero gives 0 instead of a division by zero.
      s.Coordination_Norm = sum > 0.0 ? static_cast<float>(100.0 / sum) : 0.0f;
    }
    float w = 1.0f;
    if (textio::read_list(rest, {&w}) != 0) w = 1.0f;
    s.Cost_Active[slot] = 1;
    s.Cost_Weight[slot] = w;
  }
}

// The caller returns after this, so settings read up to then stay in place and Cost_Error has to
// be checked before they are used.
void set_error(std::string text) {
  Cost_Settings.Cost_Error = true;
  Cost_Settings.Cost_Error_Text = std::move(text);
}

}  // namespace

// Reads the anti-bump relations, then the option lines in file order, then normalises the weights
// and prepares the bond-valence data. The atoms must already be loaded, because "coor" writes into
// them and the set-up copies them.
void Readn_Set_CostFunctPar(const structure_io::File_Lines_Type& lines, atoms::Atom_List_Type& atoms,
                            const symmetry::SpaceGroup_Type& spg) {
  auto& s = Cost_Settings;
  s.Cost_Error = false;
  s.Cost_Error_Text.clear();
  // Activity, weights and cutoff start afresh on each call. Radiation, Wavelength and Tolerance
  // keep their earlier values unless a line sets them, but an old Tolerance is not used while
  // Tolerance_Given is false.
  s.Cost_Active.fill(0);
  s.Cost_Weight.fill(0.0f);
  s.Max_Distance = 3.2f;
  s.Tolerance_Given = false;
  const int nl = std::min(lines.Nlines, static_cast<int>(lines.Line.size()));
  const int na = std::min(atoms.Num_Atoms, static_cast<int>(atoms.Atom.size()));

  // Anti-bump relations.
  auto& ab = Anti_Bump_Relations;
  // A first pass counts the lines so that the four parallel arrays can be sized once.
  int count = 0;
  for (int i = 0; i < nl; ++i) {
    if (test_text(lines.Line[static_cast<std::size_t>(i)]).starts_with("damin ")) ++count;
  }
  ab = {};
  if (count >= 1) {
    ab.Anti_Bump_Species1.assign(static_cast<std::size_t>(count), "  ");
    ab.Anti_Bump_Species2.assign(static_cast<std::size_t>(count), "  ");
    ab.Anti_Bump_Dmin.assign(static_cast<std::size_t>(count), 0.0f);
    ab.Anti_Bump_Power.assign(static_cast<std::size_t>(count), 0);
    int filled = 0;
    for (int i = 0; i < nl; ++i) {
      const std::string& line = lines.Line[static_cast<std::size_t>(i)];
      if (!test_text(line).starts_with("damin ")) continue;
      // Taken from the original line and not from the lower-cased text, so the species keep their
      // case.
      std::string_view raw = from_column(line, 7);
      if (raw.size() > 250) raw = raw.substr(0, 250);
      std::string s1(2, ' '), s2(2, ' ');
      float dmin = 0.0f;
      int power = 0;
      // An unreadable relation is skipped and the next one takes its place. With three lines, one
      // of them bad, the arrays have three places and Num_Anti_Bump is 2, so loops must use that
      // count and not the array size.
      if (textio::read_list(raw, {&s1, &s2, &dmin, &power}) != 0) continue;
      const auto k = static_cast<std::size_t>(filled++);
      ab.Anti_Bump_Species1[k] = textio::padded(s1, 2);
      ab.Anti_Bump_Species2[k] = textio::padded(s2, 2);
      ab.Anti_Bump_Dmin[k] = dmin;
      ab.Anti_Bump_Power[k] = power;
    }
    if (filled < count) std::cout << " => Warning: some anti-bump relations are badly written! \n";
    ab.Num_Anti_Bump = filled;
  }

  // Option lines.
  bool coordination_present = false;
  for (int i = 0; i < nl; ++i) {
    std::string t = test_text(lines.Line[static_cast<std::size_t>(i)]);
    if (t.find_first_not_of(' ') == std::string::npos || t[0] == '!' || t[0] == '#') continue;
    // Cuts a trailing comment, so that a key or number written after "!" has no effect.
    if (const std::size_t bang = t.find('!'); bang != std::string::npos) t.resize(bang);
    // Four characters decide, so longer spellings such as "coordination" match too, while "tol"
    // needs the blank after it.
    const std::string_view key = std::string_view(t).substr(0, 4);
    if (key == "coor") {
      std::vector<float> values(static_cast<std::size_t>(na), 0.0f);
      std::vector<textio::InItem> items;
      // The items hold pointers into values, which is why values has its full size before this
      // loop and must not be resized.
      for (auto& v : values) items.push_back(&v);
      const bool ok = na > 0 && textio::read_list(from_column(t, 13), std::span<const textio::InItem>(items)) == 0;
      // All or nothing: unless a value for each atom can be read, the expected coordination of all
      // of them becomes 0.
      for (int j = 0; j < na; ++j) atoms.Atom[static_cast<std::size_t>(j)].Var_Free[3] = ok ? values[static_cast<std::size_t>(j)] : 0.0f;
      if (ok) coordination_present = true;
    } else if (key == "opti") {
      select_costs(t, coordination_present, atoms);
    } else if (key == "dmax") {
      float v = 0.0f;
      if (textio::read_list(from_column(t, 5), {&v}) == 0) {
        // The neighbour search of the bond-valence and coordination costs
        // visits every image within the cutoff: a cutoff of tens of angstroms
        // is no bond and would take hours per evaluation.
        if (!(v > 0.0f && v <= kMaxDistanceCutoff)) {
          set_error(" Fatal Error: dmax " + std::string(textio::trim(textio::fmt_f(v, 12, 3))) + " (line " +
                    std::to_string(i + 1) + ") is outside (0, " + std::to_string(static_cast<int>(kMaxDistanceCutoff)) +
                    "] angstroms");
          return;
        }
        s.Max_Distance = v;
      }
    } else if (key == "tol ") {
      float v = 0.0f;
      if (textio::read_list(from_column(t, 5), {&v}) == 0) {
        s.Tolerance = v;
        s.Tolerance_Given = true;
      }
    } else if (key == "radi") {
      // The part words are searched for anywhere in the line. When a line holds both, the later
      // test wins and the radiation is "ELE"; with neither, it stays as it was.
      if (t.find("xra") != std::string::npos || t.find("x-ra") != std::string::npos) s.Radiation = "XRA";
      if (t.find("elect") != std::string::npos) s.Radiation = "ELE";
    } else if (key == "wave") {
      float v = 0.0f;
      if (textio::read_list(from_column(t, 5), {&v}) == 0) s.Wavelength = v;
    }
  }

  // Normalisation. A job that minimises nothing has no weights to normalise
  // and nothing to anneal: refused.
  double sum = 0.0;
  // Sums the weights of all slots, including weight 5 when it was set through "bvs_coulomb" with
  // slot 5 inactive.
  for (float w : s.Cost_Weight) sum += w;
  bool any = false;
  for (int a : s.Cost_Active) any = any || a != 0;
  if (!any || sum <= 0.0) {
    set_error(" Fatal Error: no cost function selected! => an \"opti\" line must select at least one cost");
    return;
  }
  // Makes the weights add up to 1, so that just their ratios matter: 1 and 3 become 0.25 and 0.75.
  for (float& w : s.Cost_Weight) w = static_cast<float>(w / sum);

  // Bond-valence set-up.
  const bool bv = s.Cost_Active[5] != 0 || s.Cost_Active[6] != 0;
  // The anti-bump and coordination costs also work from this configuration, so it is prepared for
  // them even when no bond-valence cost is active.
  if (bv || s.Cost_Active[9] != 0 || s.Cost_Active[8] != 0) {
    if (na <= 0) {
      set_error(" Fatal Error: 0 atoms! => Atom-list must be allocated before calling Readn_Set_CostFunctPars");
      return;
    }
    bond_valence::Init_Atom_Conf_List(atoms, Bond_Valence_Config);
    for (int j = 0; j < na && j < static_cast<int>(Bond_Valence_Config.Atom.size()); ++j) {
      // Copied after the option lines so that the configuration carries the expected coordination
      // from "coor", which Write_Final_Costs later reads back. The copy also has to come before
      // the species are worked out.
      Bond_Valence_Config.Atom[static_cast<std::size_t>(j)] = atoms.Atom[static_cast<std::size_t>(j)];
    }
    // Clears an error left by earlier work, which the test below would otherwise take for a
    // failure of this call.
    bond_valence::Clear_Error_BVS();
    if (s.Tolerance_Given) {
      bond_valence::Species_On_Conf_List(Bond_Valence_Config, spg.Multiplicity, s.Tolerance);
    } else {
      bond_valence::Species_On_Conf_List(Bond_Valence_Config, spg.Multiplicity);
    }
    if (bond_valence::BVS_Error) {
      set_error(std::string(bond_valence::BVS_Error_Text.trimmed()));
      return;
    }
    // Uses the final Max_Distance, so it must stay after the "dmax" line has been handled.
    geometry::Allocate_Coordination_Info(na, spg.Multiplicity, s.Max_Distance, s.Max_Coordination);
    if (bv) {
      bond_valence::Set_BV_Table(Bond_Valence_Config);
      if (bond_valence::BVS_Error) {
        set_error(std::string(bond_valence::BVS_Error_Text.trimmed()));
        return;
      }
    }
  }
}

namespace {

// Indexed by slot number, not by the order of the "opti" keys, so a new cost needs its text at its
// own slot.
constexpr const char* kText[kNum_Cost_Slots] = {
    "  => Cost(F2obs-F2cal): Optimization of C0=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ",
    "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight: ",
    "  => Cost(dis-restr): Optimization of C2=Sum{w(dobs-dcal)^2}, w=1/var(d),with weight: ",
    "  => Cost(Ang-restr): Optimization of C3=Sum{w(Ang_obs-Ang_cal)^2}, w=1/var(Ang),with weight: ",
    "  => Cost(Tor-restr): Optimization of C4=Sum{w(Tor_obs-Tor_cal)^2}, w=1/var(Tor),with weight: ",
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight: ",
    "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight: ",
    "  => Cost(FoFc-Powder): Optimization of C7=Sum|Gobs-Sum(Fcal)|/Sum|Gobs|, with weight: ",
    "  => Cost(Coordination): Optimization of C8=Sum|Coord-Efcn|/Sum|Coord|, with weight: ",
    "  => Cost(Anti_Bump): Optimization of C9=Sum{(dmin/d)**power}, with weight: ",
    "  => Cost(Powder_Profile): Optimization of C10=Sum{|yiobs-yicalc|/|yiobs|}, with weight: ",
    "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with weight: "};
// Printed for weight 5 when slot 6 is active, in place of the text of slot 5.
constexpr const char* kText6_First =
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}}, with weight: ";
constexpr const char* kText11_Final =
    "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight: ";

// The rule is passed in by the caller and must be as long as the title, here 34 and 37 characters.
void heading(std::ostream& out, const std::string& rule, const char* title) {
  out << '\n' << rule << '\n' << title << '\n' << rule << "\n\n";
}

}  // namespace

// Shows the normalised weights, so it belongs after Readn_Set_CostFunctPar has succeeded.
void Write_CostFunctPar(std::ostream& out) {
  const auto& s = Cost_Settings;
  heading(out, std::string(34, '='), "= Cost functions to be minimized =");
  for (int i = 0; i < kNum_Cost_Slots; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (s.Cost_Active[k] == 0) continue;
    if (i == 6) {
      out << kText6_First << textio::fmt_f(s.Cost_Weight[5], 8, 4) << '\n';
      out << kText[6] << textio::fmt_f(s.Cost_Weight[6], 8, 4) << '\n';
    } else {
      out << kText[k] << textio::fmt_f(s.Cost_Weight[k], 8, 4) << '\n';
    }
  }
}

// Reports the values the last evaluation left in Cost_Value, and takes the calculated
// coordinations from Bond_Valence_Config.
void Write_Final_Costs(std::ostream& out) {
  const auto& s = Cost_Settings;
  heading(out, std::string(37, '='), "= Final Cost of minimized functions =");
  auto line = [&](const char* text, std::size_t k) {
    out << text << textio::fmt_f(s.Cost_Weight[k], 8, 4) << "  Final Cost: " << textio::fmt_f(s.Cost_Value[k], 12, 4)
        << '\n';
  };
  for (int i = 0; i < kNum_Cost_Slots; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (s.Cost_Active[k] == 0) continue;
    if (i == 6) {
      line(kText6_First, 5);
      line(kText[6], 6);
    } else {
      line(i == 11 ? kText11_Final : kText[k], k);
    }
    if (i >= 8) out << '\n';
    if (i == 8) {
      const auto& conf = Bond_Valence_Config;
      for (int j = 0; j < conf.Natoms && j < static_cast<int>(conf.Atom.size()); ++j) {
        const auto& a = conf.Atom[static_cast<std::size_t>(j)];
        // Atoms with no expected coordination are left out. Var_Free[3] holds the expected value
        // and Var_Free[2] the calculated one.
        if (a.Var_Free[3] < 0.001f) continue;
        out << "  Obs-Calc Coordination for Atom " << textio::fmt_a(a.Lab.str(), 20) << textio::fmt_f(a.Var_Free[3], 8, 4)
            << textio::fmt_f(a.Var_Free[2], 8, 4) << '\n';
      }
    }
  }
}

}  // namespace tavelox::cost
