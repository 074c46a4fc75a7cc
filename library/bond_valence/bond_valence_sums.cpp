// Bond-valence sums: per atom the contacts of the neighbour table with their
// valences, coordination, average distance and distortion, predicted distance,
// the valence-sum and equal-valence deviations, and the four global
// instability indices; the listing on the caller's unit and the summary file.
// 32-bit arithmetic as the layouts were designed for, the distortion in double
// (a difference of nearly equal numbers in single precision went negative).
// Brown, Acta Cryst. B48, 553 (1992) for the indices; errors: BVS_Error.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "bond_valence/bond_valence.h"
#include "bond_valence/bond_valence_internal.h"
#include "crystal/geometry.h"
#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace tavelox::bond_valence {

namespace {

using textio::put_a;
using textio::put_f;
using textio::put_i;

const std::string kHyphens = "    " + std::string(67, '-');

// Same order as the array gii in Calc_BVS; texts, units and values are matched by position only.
const char* const kIndexTexts[4] = {
    " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =",
    " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =",
    " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =",
    " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=",
};
const char* const kIndexUnits[4] = {" /100", " /100", " %", " /100"};

// A deviation in units of 10^-digits, rounded; held within int so that a
// huge value prints as asterisks instead of overflowing.
long long in_units(float sigma, float scale) noexcept {
  // Gives the standard deviation in units of the last printed digit: 0.0123 with scale 1.0e4
  // becomes 123 and is shown in brackets after a distance with four decimals. A value that is not
  // finite is shown as 0.
  const double v = static_cast<double>(sigma) * static_cast<double>(scale);
  if (!std::isfinite(v)) return 0;
  return static_cast<long long>(nint(std::clamp(v, -2.0e9, 2.0e9)));
}

// The listing and the summary file. A write that fails on the summary file
// marks it failed; the listing's status was checked before anything was written.
struct Output {
  int listing = 0;
  int summary = -1;  // -1: no summary file
  bool summary_failed = false;
  std::string line;

  void put(std::string_view text) { textio::write_record(listing, text); }
  void flush_listing() {
    textio::write_record(listing, line);
    line.clear();
  }
  void put_summary(std::string_view text) {
    // After the first failure nothing more is sent to the summary; the listing goes on, and
    // Calc_BVS reports the failure once at its end.
    if (summary < 0 || summary_failed) return;
    if (textio::write_record(summary, text) != 0) summary_failed = true;
  }
};

// The contacts of atom i (0-based), with their lines on the listing when out
// is given, and the atom's results. The configuration and the neighbour
// table have been checked.
BV_Atom_Sums_Type atom_sums(const BV_Atom_Config_Type& Conf, std::size_t i, Output* out) {
  const geometry::Coordination_Info_Type& ci = geometry::Coordination_Info;
  const BV_Pair_Tables_Type& pt = BV_Pair_Tables;
  const float cutoff = 1.0f + detail::tolerance_fraction(Conf.Tol);
  const atoms::Atom_Type& ai = Conf.Atom[i];
  const auto a = static_cast<std::size_t>(ai.Ind_Aux[0] - 1);
  const float q = ai.Charge;
  const int sign_i = detail::charge_sign(q);
  const auto count = static_cast<std::size_t>(ci.Neighbour_Count[i]);
  // A contact is a neighbour of different charge sign within the enlarged radius sum, the same
  // rule as in bv_contact_pairs_ok. The species index b is set only once the signs differ, so it
  // may be used only when the result is true. Both passes call this, which keeps them on the same
  // set.
  const auto contact = [&](std::size_t j, std::size_t& b) {
    const atoms::Atom_Type& ak = Conf.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(i, j))];
    if (detail::charge_sign(ak.Charge) == sign_i) return false;
    b = static_cast<std::size_t>(ak.Ind_Aux[0] - 1);
    return ci.Neighbour_Distance(i, j) <= (Conf.Radius[a] + Conf.Radius[b]) * cutoff;
  };

  BV_Atom_Sums_Type r;
  float sum_d = 0.0f, sum_sd2 = 0.0f, sum_v = 0.0f, sum_sv2 = 0.0f;
  std::size_t b_last = a;
  for (std::size_t j = 0; j < count; ++j) {
    std::size_t b = 0;
    if (!contact(j, b)) continue;
    const atoms::Atom_Type& ak = Conf.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(i, j))];
    const float d = ci.Neighbour_Distance(i, j);
    const float sd = ci.Neighbour_Distance_Std(i, j);
    const float occ_k = ak.Var_Free[0];
    // N counts every contact as one, N_Eff weights it with the occupancy of the neighbour: six
    // half-occupied neighbours give N = 6 and N_Eff = 3.
    ++r.N;
    r.N_Eff += occ_k;
    sum_d += d;
    sum_sd2 += sd * sd;
    b_last = b;
    const float b0 = pt.BV_B0(a, b);
    // With d0 = 1.967, B0 = 0.37 and d = 2.337 the exponent is -1 and s is 0.368. B0 divides here,
    // which is why the pairs in contact are checked for B0 above 0 before Calc_BVS gets this far.
    const float s = std::exp((pt.BV_d0(a, b) - d) / b0);
    const float v = occ_k * s;
    // Error propagation through the exponential: the derivative of s with respect to d has the
    // size s / B0. In the example above an error of 0.0037 in d gives 0.0037 in s. Only the
    // distance error enters, not that of the parameters or the occupancy.
    const float sv = occ_k * s * sd / b0;
    sum_v += v;
    sum_sv2 += sv * sv;
    if (out == nullptr) continue;
    std::string& l = out->line;
    l = " (";
    put_a(l, ai.Lab.view(), 4);
    l += ")-(";
    put_a(l, ak.Lab.view(), 4);
    l += ") :";
    put_f(l, d, 8, 4);
    l += "(";
    put_i(l, in_units(sd, 1.0e4f), 4);
    l += ")  ";
    put_f(l, v, 6, 3);
    l += "(";
    put_i(l, in_units(sv, 1.0e3f), 3);
    l += ")";
    out->flush_listing();
  }
  // Leaves before the divisions by N. The caller recognises a non-coordinated atom by N = 0.
  if (r.N == 0) return r;

  const auto fn = static_cast<float>(r.N);
  r.D_Aver = sum_d / fn;
  // Error of a mean of independent distances: the root of the summed squares over N. Six distances
  // with 0.006 each give 0.0024.
  r.D_Aver_Std = std::sqrt(sum_sd2) / fn;
  // Spreads of the distances and of the valences about their means, summed in
  // double: never negative, and 0 for a regular polyhedron (the single-precision
  // <x^2> - <x>^2 gave -0.02 and 1e-4 there).
  const float v_aver = sum_v / fn;
  double spread = 0.0;
  double v_spread = 0.0;
  for (std::size_t j = 0; j < count; ++j) {
    std::size_t b = 0;
    if (!contact(j, b)) continue;
    const double e = static_cast<double>(ci.Neighbour_Distance(i, j)) - static_cast<double>(r.D_Aver);
    spread += e * e;
    const atoms::Atom_Type& ak = Conf.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(i, j))];
    const double s = static_cast<double>(ak.Var_Free[0]) *
                     std::exp((static_cast<double>(pt.BV_d0(a, b)) - static_cast<double>(ci.Neighbour_Distance(i, j))) /
                              static_cast<double>(pt.BV_B0(a, b)));
    v_spread += (s - v_aver) * (s - v_aver);
  }
  const double mean = static_cast<double>(r.D_Aver);
  // Mean squared relative deviation from the average distance, times 10^4. Distances of 1.9 and
  // 2.1 have mean 2.0 and spread 0.02, so the result is 10^4 * 0.02 / (2 * 4) = 25.
  r.Distortion =
      static_cast<float>(mean > 0.0 ? 1.0e4 * spread / (static_cast<double>(r.N) * mean * mean) : 0.0);
  r.BVS = sum_v;
  r.BVS_Std = std::sqrt(sum_sv2);
  const float abs_q = std::fabs(q);
  // Valence each bond would carry if all were equal: charge 2 over N_Eff = 6 gives 0.333. It stays
  // 0 when the neighbours have no occupancy.
  r.Single = r.N_Eff > 0.0f ? abs_q / r.N_Eff : 0.0f;
  // The bond-valence law solved for d. With d0 = 1.967, B0 = 0.37 and S = 0.333 this is 1.967 +
  // 0.37 * 1.099 = 2.374. The parameters are those of the last contact, so the value has a meaning
  // only when all contacts are of one species, as the notes in the listing say. The logarithm
  // needs S above 0.
  r.Predicted = r.Single > 0.0f ? pt.BV_d0(a, b_last) - pt.BV_B0(a, b_last) * std::log(r.Single) : 0.0f;
  // The sum is compared with the size of the charge, so anions and cations are treated alike. R1
  // keeps its sign: positive means too much valence. Dev is its size in percent: a sum of 2.1 for
  // charge -2 gives R1 = 0.1 and Dev = 5.
  r.R1 = sum_v - abs_q;
  r.Dev = abs_q > 0.0f ? 100.0f * std::fabs(r.R1 / q) : 0.0f;
  // Root mean square of the occupancy-weighted valences about their mean, divided by the count N
  // and not by N_Eff.
  r.R2 = static_cast<float>(std::sqrt(v_spread / static_cast<double>(r.N)));
  return r;
}

void write_opening(Output& out, bool user_lines) {
  out.put("");
  out.put("  ------------------------------------------------");
  out.put("  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
  out.put("  ------------------------------------------------");
  out.put("");
  out.put(" Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
  out.put(user_lines ? "   (read from external conditions)" : "   (data read from internal table)");
  out.put("");
}

// Lists every cation with every anion from the pair tables, whether or not the two are in contact,
// so a pair without parameters shows up with d0 = 0.
void write_pairs(Output& out, const BV_Atom_Config_Type& Conf) {
  const BV_Pair_Tables_Type& t = BV_Pair_Tables;
  for (int c = 1; c <= Conf.N_Cations; ++c) {
    const auto ic = static_cast<std::size_t>(c - 1);
    for (int a = Conf.N_Cations + 1; a <= Conf.N_Species; ++a) {
      const auto ia = static_cast<std::size_t>(a - 1);
      int ref = t.Ref_Index(ic, ia);
      // The reference number indexes a fixed list, so one outside it is replaced by entry 0, the
      // number that pairs set by the user carry.
      if (ref < 0 || ref >= kBV_References) ref = 0;
      std::string& l = out.line;
      l = "   Type";
      put_i(l, c, 3);
      l += ": ";
      put_a(l, Conf.Species[ic].view(), 4);
      l += " with type";
      put_i(l, a, 3);
      l += ": ";
      put_a(l, Conf.Species[ia].view(), 4);
      l += " d0=";
      put_f(l, t.BV_d0(ic, ia), 6, 3);
      l += "    B0=";
      put_f(l, t.BV_B0(ic, ia), 6, 3);
      l += "   => Reference: ";
      l += textio::trim_right(BV_Reference_List[static_cast<std::size_t>(ref)]);
      out.flush_listing();
      l = "   Cation (Eff. radius): ";
      put_a(l, Conf.Species[ic].view(), 4);
      l += "(";
      put_f(l, Conf.Radius[ic], 6, 3);
      l += ")   ";
      l += "   Anion  (Eff. radius): ";
      put_a(l, Conf.Species[ia].view(), 4);
      l += "(";
      put_f(l, Conf.Radius[ia], 6, 3);
      l += ")";
      out.flush_listing();
      out.put("");
    }
  }
}

void write_notes(Output& out) {
  out.put("");
  out.put(" => Lines concerning predicted average distances and single");
  out.put("    bond-valence values, as well as the deviations from the");
  out.put("    Equal Valence Rule,  apply only to those central atoms");
  out.put("    having N coordination-atoms of the same chemical species. ");
  out.put("    (The term 'single bond-valence' refers to the valence value");
  out.put("    of a single bond for a regular polyhedron, so S=Valence/N)");
  out.put("");
  out.put("");
  out.put(" => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).");
  out.put("    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying ");
  out.put("    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the ");
  out.put("    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0");
  out.put("");
}

}  // namespace

// Order of work: checks, pair lines, contact check, then the opening and the pairs on the listing,
// one block per atom, and the indices at the end. Until the contact check has passed nothing is
// written and no summary file is created. Changes made by the pair lines stay in the shared tables
// after the call.
void Calc_BVS(const BV_Atom_Config_Type& Conf, int Listing_Unit, std::optional<int> N_Pair_Lines,
              std::span<const std::string> Pair_Lines, std::optional<std::string_view> File_Code) {
  Clear_Error_BVS();
  if (!detail::configuration_ok(Conf, "Calc_BVS") || !detail::neighbour_table_ok(Conf, "Calc_BVS")) return;
  // Unit 5 is refused even when open, since by Fortran convention it is standard input.
  if (Listing_Unit == 5 || !textio::unit_is_open(Listing_Unit)) {
    set_error(BVS_Error, BVS_Error_Text, " Calc_BVS: the listing unit ", Listing_Unit, " is not open for writing");
    return;
  }

  // The pair lines change only the tables, so they are applied before the
  // first line is written: a contact without parameters then stops the call
  // before anything misleading is printed. An error of the lines themselves
  // stays set and the listing goes on with the tables as they stand.
  if (N_Pair_Lines) Set_BV_Pair_Params(Conf, *N_Pair_Lines, Pair_Lines);
  // The state is copied because bv_contact_pairs_ok may put its own message over that of the pair
  // lines.
  const bool lines_failed = BVS_Error;
  const ErrorText lines_text = BVS_Error_Text;
  const bool pairs_ok = bv_contact_pairs_ok(Conf);
  if (lines_failed) {  // the bad line is the cause worth naming
    BVS_Error = true;
    BVS_Error_Text = lines_text;
  }
  if (!pairs_ok) return;

  Output out;
  out.listing = Listing_Unit;
  out.line.reserve(160);
  write_opening(out, N_Pair_Lines.has_value());
  write_pairs(out, Conf);

  // Summary file, recreated by every call.
  std::string name;
  if (File_Code) {
    // Trailing blanks of the code are dropped so they do not end up inside the name.
    name = std::string(textio::trim_right(*File_Code)) + "_sum.bvs";
  } else {
    name = "summary.bvs";
  }
  const int sunit = strings::Get_Free_Logical_Unit();
  // Without a summary file the listing is still produced in full; only the flag is set, and the
  // error follows at the end.
  if (sunit < 1 || textio::open_unit(sunit, name, textio::OpenMode::Write) != 0) {
    out.summary_failed = true;
  } else {
    out.summary = sunit;
  }
  out.put_summary("  Subroutine Calc_BVS (KMW-NBZ, version: March-2005)");
  if (File_Code) {
    out.put_summary("  Title: Summary of Bond-Valence calculations for file: " +
                    std::string(textio::trim_right(*File_Code)) + ".tvl");
  } else {
    out.put_summary("  Title: Summary of Bond-Valence calculations ");
  }
  out.put_summary("   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");

  // Running sums for the four indices: a0 takes the squared deviation of each listed atom once, a1
  // to a3 weight theirs with m.
  float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
  std::string row;
  row.reserve(80);
  for (std::size_t i = 0; i < static_cast<std::size_t>(Conf.Natoms); ++i) {
    const atoms::Atom_Type& ai = Conf.Atom[i];
    const float q = ai.Charge;
    const float occ_i = ai.Var_Free[0];
    // Multiplicity times occupancy, the number of such atoms in the unit cell: a site of
    // multiplicity 8 that is half occupied counts as 4.
    const float m = static_cast<float>(ai.Mult) * occ_i;

    out.put("");
    out.put("");
    out.put(kHyphens);
    std::string& l = out.line;
    l = " => Bond-valence and coordination of atom: ";
    put_a(l, ai.Lab.view(), 4);
    l += " occupancy: ";
    put_f(l, occ_i, 6, 3);
    l += "(";
    put_i(l, in_units(ai.Var_Free[1], 1.0e3f), 3);
    l += ")";
    out.flush_listing();
    out.put(kHyphens);
    out.put("");

    // Called between the heading and the results because it prints the contact lines itself,
    // through the same buffer that l refers to.
    const BV_Atom_Sums_Type r = atom_sums(Conf, i, &out);
    if (r.N == 0) {
      out.put("  => Warning!! atom: " + ai.Lab.str() + " is non-coordinated");
      out.put("     Increase the tolerance factor for ionic radii");
      // Such an atom adds nothing to the sums and gets no summary row, but it still counts in
      // Natoms, the divisor of the first index.
      continue;
    }
    const float r1 = r.R1;
    const float dev = r.Dev;
    a0 += r1 * r1;
    a1 += std::fabs(r1) * m;
    // dev is already a percentage, so a2 carries the factor 100 that the other sums get only at
    // the end.
    a2 += dev * m;
    a3 += r1 * r1 * m;

    out.put("");
    l = " Coordination number: ";
    put_i(l, r.N, 5);
    l += "      Eff.Coor. number: ";
    put_f(l, r.N_Eff, 5, 2);
    l += "  for atom: ";
    put_a(l, ai.Lab.view(), 4);
    out.flush_listing();
    l = " Average distance  :";
    put_f(l, r.D_Aver, 8, 4);
    l += "(";
    put_i(l, in_units(r.D_Aver_Std, 1.0e4f), 4);
    l += ")  Distortion:  ";
    put_f(l, r.Distortion, 8, 3);
    l += " xE-04";
    out.flush_listing();
    l = " Predicted distance:";
    put_f(l, r.Predicted, 8, 4);
    l += "        Single bond-valence S=";
    put_f(l, r.Single, 6, 3);
    out.flush_listing();
    l = "                                      Valence: ";
    put_f(l, q, 8, 3);
    out.flush_listing();
    l = "                                         Sums: ";
    put_f(l, r.BVS, 8, 3);
    l += "(";
    put_i(l, in_units(r.BVS_Std, 1.0e3f), 3);
    l += ")";
    out.flush_listing();
    l = " Deviation from the Valence Sum Rule (r1,%dev):";
    put_f(l, r1, 8, 3);
    put_f(l, dev, 8, 3);
    out.flush_listing();
    out.put(" {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ");
    l = " Deviation from the Equal Valence Rule    (r2):";
    put_f(l, r.R2, 8, 3);
    out.flush_listing();
    out.put(" {r2=<sij-<sij>>rms}");

    // Built in a string of its own, since out.line serves the listing.
    row = "    ";
    put_a(row, ai.Lab.view(), 4);
    row += "    ";
    put_f(row, r.N_Eff, 6, 2);
    put_f(row, r.D_Aver, 8, 4);
    row += "(";
    put_i(row, in_units(r.D_Aver_Std, 1.0e4f), 4);
    row += ")";
    put_f(row, r.Distortion, 14, 3);
    put_f(row, q, 12, 3);
    put_f(row, r.BVS, 12, 3);
    row += "(";
    put_i(row, in_units(r.BVS_Std, 1.0e3f), 3);
    row += ")";
    out.put_summary(row);
  }

  const float natoms = static_cast<float>(Conf.Natoms);
  const float ucell = Conf.N_Atoms_UCell;
  // An index whose divisor is not above 0 is printed as 0 instead of dividing by it.
  float gii[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Two atoms with deviations 0.1 and -0.1 give a0 = 0.02 and an index of 100 * sqrt(0.02 / 2) =
  // 10.
  if (natoms > 0.0f) gii[0] = 100.0f * std::sqrt(a0 / natoms);
  if (ucell > 0.0f) {
    gii[1] = 100.0f * a1 / ucell;
    gii[2] = a2 / ucell;
    gii[3] = 100.0f * std::sqrt(a3 / ucell);
  }

  write_notes(out);
  for (int g = 0; g < 4; ++g) {
    std::string& l = out.line;
    l = kIndexTexts[g];
    put_f(l, gii[g], 7, 2);
    l += kIndexUnits[g];
    // Uses put and not flush_listing, because the same text is still needed for the summary; the
    // buffer is emptied afterwards.
    out.put(l);
    out.put_summary(l);
    l.clear();
  }

  // A close can fail although every write succeeded, so its status counts as well. It is tried
  // even after a failed write, so that the unit is given back.
  if (out.summary >= 0 && textio::close_unit(out.summary) != 0) out.summary_failed = true;
  // An error of the pair lines that is still set keeps its place, as it concerns the results
  // themselves.
  if (out.summary_failed && !BVS_Error)
    set_error(BVS_Error, BVS_Error_Text, " Calc_BVS: the summary file cannot be written: ", name);
}

// Result for one atom, numbered from 1, without any output. BVS_Error is not cleared here, so a
// caller that tests it has to clear it first. The returned record alone does not show an error,
// because a non-coordinated atom also comes back with an untouched record.
BV_Atom_Sums_Type bv_atom_sums(const BV_Atom_Config_Type& Conf, int Atom) {
  if (!detail::configuration_ok(Conf, "bv_atom_sums") || !detail::neighbour_table_ok(Conf, "bv_atom_sums"))
    return {};
  if (Atom < 1 || Atom > Conf.Natoms) {
    set_error(BVS_Error, BVS_Error_Text, " bv_atom_sums: atom ", Atom, " is outside 1..", Conf.Natoms);
    return {};
  }
  return atom_sums(Conf, static_cast<std::size_t>(Atom - 1), nullptr);
}

}  // namespace tavelox::bond_valence
