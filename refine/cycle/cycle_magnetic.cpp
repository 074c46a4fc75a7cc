// Magnetic results of a cycle: domain populations, the magnetic items of
// the atoms by description (user parameters, basis coefficients, components,
// modulus and angles, helices) with their listings, the moment magnitude and
// components with standard deviations propagated from the covariance block
// of the refined items, and the statistics of the moment restraints.
#include "refine/cycle/cycle_magnetic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/job/job_front_end.h"

namespace refine::cycle {
namespace {

using detail::kOut;
using detail::kRpa;
using detail::kSum;
using detail::put;
using Items = std::vector<tavelox::textio::OutItem>;

// Radians per degree. The angles of atoms and cells are stored in degrees and are multiplied by
// this before any sine or cosine.
constexpr double kDeg = 0.017453292519943295;

// The ways an atom's magnetic items can be read. The choice is made once per phase and fixes the
// headings, the number of items shifted and the row layouts; only Components and Spherical go on
// to compute a moment.
enum class Description { User, Basis, Components, Spherical, Helical };

struct Atom_Shifts {
  std::array<float, 16> d{}, s{};  // shift and sigma of items 1..15 (index = item)
};

// Truncation is toward zero, so the sign survives: 370 becomes 10 and -370 becomes -10. The result
// lies strictly between -360 and 360 and is not forced to be positive.
float mod360(float v) noexcept { return v - 360.0f * std::trunc(v / 360.0f); }
// Keeps the sign in the same way: 1.25 gives 0.25 and -1.25 gives -0.25.
float frac(float v) noexcept { return v - std::trunc(v); }

// The integer part of s f for the fixed-width listings; a value past the
// integer range (the field overflows to asterisks anyway) is held at its bound.
int integer_part(double v) noexcept {
  // Written as a negated range test so that NaN also enters this branch; it then takes the
  // negative bound, as NaN > 0 is false. Converting such a value to int directly would be
  // undefined.
  if (!(v > -2.0e9 && v < 2.0e9)) return v > 0 ? 2000000000 : -2000000000;
  return static_cast<int>(v);
}
// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int nearest(double v) noexcept { return integer_part(v < 0 ? v - 0.5 : v + 0.5); }

// The shift rule of the magnetic items: the reduction `reduce` is applied to
// the new value before it is recorded.
template <class Reduce>
Item_Update shift_item(float& value, int p, float m, float R, int& n_out, Recorded_Flags& recorded, Reduce reduce) {
  Item_Update u;
  if (p == 0) {
    // An item that is not refined is still reduced, so angles read in outside the range are
    // wrapped too. Its shift and sigma stay zero and nothing is recorded.
    reduce(value);
    return u;
  }
  // The sigma is the root of the parameter's diagonal element scaled by the size of the
  // multiplier: an element of 0.0009 with m = 2 gives 0.06. The shift keeps the sign of the
  // multiplier, so tied items with opposite signs move in opposite ways.
  u.Sigma = std::fabs(m * std::sqrt(std::fabs(detail::rjac(p, p))));
  u.Shift = R * m * detail::vx(p);
  const auto& c = job::Job().Control;
  // Box limits are consulted only when the run has some and p is one of the refined parameters;
  // otherwise the full shift is added.
  if (c.Nre != 0 && p <= detail::refined_count())
    Apply_Shift_With_Limits(value, u.Shift, m, p, n_out);
  else
    value += u.Shift;
  // Reducing before recording keeps the stored parameter equal to the atom's value. An angle of
  // 355 shifted by 10 is recorded as 5, while its shift is still reported as 10.
  reduce(value);
  if (m > 0.0f && !recorded.recorded(p) && recorded.mark(p)) detail::record_parameter(p, value, u.Sigma, u.Shift);
  return u;
}

// Shifts the domain populations of the phase with the factor R_pr, then closes their sum to one
// and lists them. Phases without a domain set return untouched.
void domains(int phase, int& n_out, bool out, bool fin, Recorded_Flags& recorded) {
  const auto& pc = job::Phase(phase);
  auto& dom = codes::Phase_Areas(phase).Domains;
  if (pc.MagDom_Set == 0 || dom.N_Domains <= 0) return;
  const int N = std::min(dom.N_Domains, codes::kMaxDomains);
  const float R = job::Job().Control.R_pr;
  std::array<std::array<Item_Update, 2>, codes::kMaxDomains> u{};
  // Both columns are shifted whether or not chirality is in use; only the closure and the listing
  // tell the two cases apart.
  for (int i = 0; i < N; ++i)
    for (std::size_t j = 0; j < 2; ++j) {
      auto& p = dom.Pop[static_cast<std::size_t>(i)][j];
      u[static_cast<std::size_t>(i)][j] =
          shift_item(p.Value, integer_part(p.Number), p.Multiplier, R, n_out, recorded, [](float&) {});
    }
  auto pop = [&](int i, std::size_t j) -> float& { return dom.Pop[static_cast<std::size_t>(i)][j].Value; };
  // The last population is not independent: whatever it held is replaced by one minus the others.
  // With three domains at 0.3 and 0.5 the third becomes 0.2. Its shift and sigma columns remain
  // those of its own item and are not derived from the others.
  if (!dom.Chirality) {
    float s = 0.0f;
    for (int i = 0; i < N - 1; ++i) s += pop(i, 0);
    pop(N - 1, 0) = 1.0f - s;
  } else {
    // With chirality the sum runs over both columns, and only the last entry of the second column
    // is dependent. For two domains, 0.3 and 0.3 in the first column and 0.25 in the second leave
    // 0.15.
    float s = 0.0f;
    for (int i = 0; i < N; ++i) s += pop(i, 0);
    for (int i = 0; i < N - 1; ++i) s += pop(i, 1);
    pop(N - 1, 1) = 1.0f - s;
  }
  // Defined after the closure and called last, so it prints the closed populations. The second
  // column appears only with chirality.
  auto listing = [&](int unit, bool with_shift) {
    put(unit, "(/,/,A,/)",
        {with_shift ? " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): "
                    : " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): "});
    for (int i = 0; i < N; ++i)
      for (std::size_t j = 0; j < (dom.Chirality ? 2u : 1u); ++j) {
        const auto& q = u[static_cast<std::size_t>(i)][j];
        const char* head = j == 0 ? "      Domain #" : " Chir-Domain #";
        if (with_shift)
          put(unit, "(A,I2,A,3F12.5)", {head, i + 1, " Pop:", pop(i, j), q.Shift, q.Sigma});
        else
          put(unit, "(A,I2,A,2F12.5)", {head, i + 1, " Pop:", pop(i, j), q.Sigma});
      }
    detail::line(unit, " ");
  };
  if (out) listing(kOut, true);
  if (fin) listing(kSum, false);
}

// Writes the column titles for the chosen description before the atom loop adds its rows. The
// titles follow the item order of those rows, so the two have to be changed together.
void headings(Description d, int phase, bool out, bool fin) {
  switch (d) {
    case Description::User:
      if (out)
        put(kOut, "(/,5(A,/))",
            {" =>   User-defined Magnetic Parameters :",
             " Atom          P6       dP6       sp6        P7       dP7       sp7        P8       dP8       sp8",
             "               P9       dP9       sp9       P10      dP10      sP10       P11      dP11      sP11",
             "              P12      dP12      sP12       P13      dP13      sP13       P14      dP14      sP14",
             "              P15      dP15      sP15"});
      if (fin)
        put(kSum, "(/,A,/,/,4(A,/))",
            {" ==>  User-defined Magnetic Parameters",
             " Name       P6       P7        P8        P9       P10       P11",
             "           sP6      sP7       sP8       sP9      sP10      sP11",
             "           P12      P13       P14       P15                    ",
             "          sP12     sP13      sP14      sP15     "});
      return;
    case Description::Basis:
      if (out)
        put(kOut, "(/,5(A,/))",
            {" =>   Coefficients of basis vectors, shifts, and standard deviations:",
             " Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3",
             "             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6",
             "             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9",
             "          MPhas     dMPhas   sMPhas"});
      if (fin) {
        const auto& pc = job::Phase(phase);
        put(kSum, "(/,/,A,/)", {" ==>  COEFFICIENTS OF BASIS VECTORS: "});
        put(kSum, "(A)", {"  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients"});
        // Each coefficient adds five items, matching one (A,I1,A,I1,A) group of the layout. The
        // clamp to 12 bounds the index into Ci_Real_Imag.
        Items it;
        for (int k = 1; k <= std::clamp(pc.N_Bas, 0, 12); ++k) {
          it.emplace_back("  C");
          it.emplace_back(k);
          it.emplace_back(":");
          it.emplace_back(pc.Ci_Real_Imag[static_cast<std::size_t>(k - 1)]);
          it.emplace_back("  ");
        }
        put(kSum, "(6X,9(A,I1,A,I1,A))", it);
        detail::line(kSum, " ");
      }
      return;
    case Description::Components:
      if (out)
        put(kOut, "(2(/,/,A))",
            {" => Magnetic moment parameters, shifts, and standard deviations",
             " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas "
             "dMPhas sMPhas"});
      if (fin)
        put(kSum, "(/,A,/,/,A,/)",
            {" ==> MAGNETIC MOMENT PARAMETERS:",
             "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas"});
      return;
    case Description::Helical:
      // For helices the summary titles also depend on the listing switch. The atom loop puts the
      // same condition on its helical summary rows, so titles and rows appear together.
      if (!out) return;
      put(kOut, "(/,/,A,/,A,/,A)",
          {" => Magnetic moment parameters, shifts, and standard deviations",
           "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi",
           "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas"});
      if (fin)
        put(kSum, "(/,/,A,/,A,/,A)",
            {" => Magnetic moment parameters and standard deviations",
             "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
             "             sMr       sMi      sChi      sPhi    sTheta     sPhas"});
      return;
    case Description::Spherical:
      if (!out) return;
      put(kOut, "(/,/,A,/,/,A)",
          {" => Magnetic moment parameters, shifts, and standard deviations",
           " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas "
           "sMPhas "});
      if (fin)
        put(kSum, "(/,A,/,/,A,/,A,/)",
            {" ==> MAGNETIC MOMENT PARAMETERS:",
             "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
             "          Mx      sMx      My      sMy      Mz      sMz"});
      return;
  }
}

// cos alpha, cos beta, cos gamma of the phase in the first refined pattern
// it contributes to (pattern 1 when there is none).
std::array<float, 3> cell_cosines(int phase) {
  const auto& j = job::Job();
  int pattern = 1;
  for (int n = 1; n <= std::clamp(j.Sizes.NPATT, 1, job::kMaxPatterns); ++n)
    if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(n - 1)] == 1 && job::Phase_Pattern(phase, n).Contribution == 1) {
      pattern = n;
      break;
    }
  const auto& c = job::Microstructure(phase).Phase_Cell_Table[static_cast<std::size_t>(pattern - 1)];
  // A first element that is not positive marks a table entry without a usable cell, and the angles
  // then come from the phase's own cell. In both sources they are degrees: 90 gives a cosine of
  // practically 0 and 120 gives -0.5.
  if (c[0] <= 0.0f) {
    const auto& cell = codes::Phase_Areas(phase).Cell;
    return {static_cast<float>(std::cos(cell.Cell_Angles[0] * kDeg)),
            static_cast<float>(std::cos(cell.Cell_Angles[1] * kDeg)),
            static_cast<float>(std::cos(cell.Cell_Angles[2] * kDeg))};
  }
  return {static_cast<float>(std::cos(c[3] * kDeg)), static_cast<float>(std::cos(c[4] * kDeg)),
          static_cast<float>(std::cos(c[5] * kDeg))};
}

// The covariance of items a, b of the atom: m_a m_b RJAC(p_a, p_b), 0 when
// either is not refined.
float covariance(const job::Atom_Record& a, int ia, int ib) {
  // Items count from 1 and the arrays from 0. For ia equal to ib the result is the item's sigma
  // squared. Two items tied to one parameter get the product of their multipliers times the same
  // diagonal element, so the tie enters the propagated sigmas as full correlation.
  const int pa = a.N[static_cast<std::size_t>(ia - 1)], pb = a.N[static_cast<std::size_t>(ib - 1)];
  if (pa == 0 || pb == 0) return 0.0f;
  return a.M[static_cast<std::size_t>(ia - 1)] * a.M[static_cast<std::size_t>(ib - 1)] * detail::rjac(pa, pb);
}

// Step 3: the positions a symmetry-mode phase lends. The first earlier
// phase k with |Jbt| = 6 whose name holds "magph" and k ("magph3 ",
// "magph12") gives its atoms' positions plus their mode displacements with
// the current amplitudes; this phase's atoms of the same labels take them.
void linked_positions(int phase, int nat, int atoms_before) {
  const auto& j = job::Job();
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  bool any = false;
  for (int q = 1; q <= nph; ++q) any = any || std::abs(job::Phase(q).Jbt) == 6;
  if (!any) return;
  int lend = 0, lend_offset = 0, offset = 0;
  // offset counts the atoms of the phases already passed and is saved before the current phase's
  // own are added. If phase 1 has 4 atoms and phase 2 lends 6, lend_offset is 4 and the lending
  // atoms are numbers 5..10.
  for (int k = 1; k < phase && lend == 0; ++k) {
    const auto& pk = job::Phase(k);
    if (std::abs(pk.Jbt) == 6) {
      // The space after a one-digit number is part of the tag. Without it "magph1" would also be
      // found inside "magph12", and the wrong phase would lend its positions.
      const std::string tag = "magph" + std::to_string(k) + (k < 10 ? " " : "");
      if (codes::Phase_Areas(k).Phase_Name_Line.view().find(tag) != std::string_view::npos)
        lend = k, lend_offset = offset;
    }
    offset += std::max(pk.Nat, 0);
  }
  if (lend == 0) return;
  const auto& pk = job::Phase(lend);
  const auto& table = j.Phase_Areas.Vector_Modes;
  // Without an allocated table, or with no column for this phase, there are zero rows and the
  // plain atom positions are lent.
  const int rows = table.allocated && lend <= table.Columns ? std::clamp(pk.N_vector_modes, 0, table.Rows) : 0;
  const int namp = std::clamp(pk.N_amp, 0, job::kMaxModeAmplitudes);
  // The label is a view into the lending atom, not a copy. That holds because the list lives only
  // inside this call and the loop that uses it writes coordinates, not labels.
  struct Lent {
    std::string_view label;
    std::array<float, 3> x{};
  };
  std::vector<Lent> list;
  const int last = std::min(lend_offset + std::max(pk.Nat, 0), job::kMaxAtoms);
  for (int g = lend_offset + 1; g <= last; ++g) {
    const auto& a = job::Atom(g);
    Lent l{a.Label.view(), {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]}};
    for (int r = 1; r <= rows; ++r) {
      // The table is stored by columns, one per phase. With Rows = 100, row 3 of phase 2 is
      // element 2 + 100 = 102.
      const auto& v = table.Records[static_cast<std::size_t>(r - 1) +
                                    static_cast<std::size_t>(table.Rows) * static_cast<std::size_t>(lend - 1)];
      // A row counts only for the atom it names and only if its amplitude number is in 1..namp,
      // which also keeps the parameter slot read below within the amplitudes. Rows that pass add
      // up, so several modes can displace one atom.
      if (v.Atm.view() != a.Label.view() || v.Nm < 1 || v.Nm > namp) continue;
      const float amp = j.Phase_Parameters.slot(lend, 1, job::kDefaultSpRefBase + v.Nm).Value;
      l.x[0] += v.Coeff * v.Vx * amp;
      l.x[1] += v.Coeff * v.Vy * amp;
      l.x[2] += v.Coeff * v.Vz * amp;
    }
    list.push_back(l);
  }
  // The receiving atoms are the nat ones after atoms_before, both held within the atom table. The
  // first lent entry with the same label wins, and an atom without a match keeps its position.
  const int mine = std::min(std::clamp(atoms_before, 0, job::kMaxAtoms) + std::max(nat, 0), job::kMaxAtoms);
  for (int g = std::clamp(atoms_before, 0, job::kMaxAtoms) + 1; g <= mine; ++g) {
    auto& a = job::Atom(g);
    for (const Lent& l : list)
      if (l.label == a.Label.view()) {
        a.P[job::atom_index::kX] = l.x[0], a.P[job::atom_index::kY] = l.x[1], a.P[job::atom_index::kZ] = l.x[2];
        break;
      }
  }
}

}  // namespace

// Completes the cycle for one phase: domain populations, choice of description, headings, borrowed
// positions, then for each magnetic atom its shifts, any dependent imaginary part and its
// listings, and last the moment restraints. The atoms handled are the nat following atoms_before.
// A phase number out of range returns at once.
void Magnetic_Cycle_Results(int nat, int phase, int atoms_before, int& n_out, int spherical, bool list_out,
                            bool final_call, Recorded_Flags& recorded) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  const auto& j = job::Job();
  const auto& pc = job::Phase(phase);
  const bool out = list_out, fin = final_call, rpa = final_call && j.Control.Rpa > 0;
  const float R = j.Control.R_at;
  domains(phase, n_out, out, fin, recorded);
  const int ajbt = std::abs(pc.Jbt);
  // The order of the tests matters. An absolute Jbt of 5 wins over everything else, the basis
  // description needs spherical to be 0, and Hel is looked at only when spherical is 1. What
  // matches none of them is treated as components.
  Description d = Description::Components;
  if (ajbt == 5)
    d = Description::User;
  else if (spherical == 0 && pc.Isy == -2 && ajbt == 1)
    d = Description::Basis;
  else if (spherical == 1)
    d = pc.Hel == 2 ? Description::Helical : Description::Spherical;
  // The basis and user descriptions use items up to 15. The others end at 12, the phase, so their
  // items 13..15 are neither shifted nor listed here.
  const int K = d == Description::User || d == Description::Basis ? 15 : 12;
  headings(d, phase, out, fin);
  const auto& cell = codes::Phase_Areas(phase).Cell;
  const std::array<float, 3> L{cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  const auto cosines = cell_cosines(phase);
  linked_positions(phase, nat, atoms_before);
  const int first = std::clamp(atoms_before, 0, job::kMaxAtoms);
  const int last = std::min(first + std::max(nat, 0), job::kMaxAtoms);
  for (int g = first + 1; g <= last; ++g) {
    auto& a = job::Atom(g);
    // Atoms with N_t 0 or 2 are passed over completely: none of their items is shifted, reduced or
    // listed here.
    if (a.N_t == 0 || a.N_t == 2) continue;
    // Step 4.1: the vector of the atom and its flag. A negative Vek takes
    // its own vector in a plain list, the opposite one in an augmented list.
    int imag_switch = 0;
    if (a.Vek != 0) {
      const long long vek = a.Vek;
      // In an augmented list the opposites follow in the second half, so with Nvk = 4 a Vek of -1
      // gives 2 + 1 = 3; in a plain list it gives 1. The wider type keeps the negation from
      // overflowing.
      const long long v = vek > 0 ? vek : (pc.Nvk_Negative == 'Y' ? pc.Nvk / 2 - vek : -vek);
      if (v >= 0 && v <= job::kMaxPropagationVectors && pc.Magnetic_Vector_Flags[static_cast<std::size_t>(v)] == 1)
        imag_switch = 1;
    }
    // An imaginary part is listed only if Mom_More is 2 and the atom's vector is not flagged; a
    // flagged vector suppresses it.
    const bool imaginary = imag_switch == 0 && pc.Mom_More == 2;
    // Step 4.2: shifts with the reductions.
    Atom_Shifts w;
    for (int item = 6; item <= K; ++item) {
      const auto i = static_cast<std::size_t>(item - 1);
      // Passed to shift_item, so these rules act on the shifted value before it is recorded. Which
      // items are angles depends on the description, hence the tests on item numbers.
      auto reduce = [&](float& v) {
        if (pc.Hel == 2) {
          // A helical moment closer to zero than 0.0001 is set to plus 0.0001, so -0.00005 changes
          // sign. The early return keeps the rules for the other descriptions away from helices.
          if ((item == 6 || item == 7) && std::fabs(v) < 1e-4f) v = 1e-4f;
          if (item >= 8 && item <= 10) v = mod360(v);
          return;
        }
        // Items 6 and 9 are the two moduli and 12 is the phase as a fraction, so none of them may
        // be wrapped at 360. That leaves the angles 7, 8, 10 and 11.
        if (spherical == 1 && item > 6 && item != 9 && item != 12) v = mod360(v);
        if (pc.Jbt == 5) {
          if (item == 7 || item > 8) v = mod360(v);
        }
      };
      const Item_Update u = shift_item(a.P[i], a.N[i], a.M[i], R, n_out, recorded, reduce);
      w.d[static_cast<std::size_t>(item)] = u.Shift;
      w.s[static_cast<std::size_t>(item)] = u.Sigma;
      // Holds this element away from zero when Jbt is negative; a small negative value also
      // becomes plus 0.001. The angle derivatives in components below scale with the modulus and
      // would vanish with it.
      if (pc.Hel != 2 && pc.Jbt < 0 && std::fabs(a.P[job::atom_index::kRx]) < 0.001f)
        a.P[job::atom_index::kRx] = 0.001f;
    }
    // The phase is a fraction of a full turn, so whole turns are dropped: 1.2 becomes 0.2. Helices
    // and Jbt 5 are left out because their item 12 has its own treatment in reduce.
    if (pc.Hel != 2 && pc.Jbt != 5) a.P[job::atom_index::kMagneticPhase] = frac(a.P[job::atom_index::kMagneticPhase]);
    // P reads the atom itself, so it sees values completed further down, while D and S read the
    // shifts and sigmas saved in w. All three take 1-based item numbers.
    auto P = [&](int item) { return a.P[static_cast<std::size_t>(item - 1)]; };
    auto D = [&](int item) { return w.d[static_cast<std::size_t>(item)]; };
    auto S = [&](int item) { return w.s[static_cast<std::size_t>(item)]; };
    auto vds = [&](Items& it, std::initializer_list<int> items) {
      for (int item : items) {
        it.emplace_back(P(item));
        it.emplace_back(D(item));
        it.emplace_back(S(item));
      }
    };
    const std::string_view label = a.Label.view();
    // Step 4.3: the listings of the three descriptions without moments.
    if (d == Description::User || d == Description::Helical) {
      const std::vector<int> items = d == Description::User ? std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}
                                                            : std::vector<int>{6, 7, 8, 9, 10, 12};
      if (out) {
        Items it{label};
        for (int item : items) it.emplace_back(P(item)), it.emplace_back(D(item)), it.emplace_back(S(item));
        put(kOut, "(1X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", it);
      }
      if (fin) {
        Items it{label};
        if (d == Description::User) {
          // The summary puts each row of values above its row of sigmas, so items 6..11 go in
          // twice before 12..15 begin. The listing instead keeps value, shift and sigma together.
          for (int item = 6; item <= 11; ++item) it.emplace_back(P(item));
          for (int item = 6; item <= 11; ++item) it.emplace_back(S(item));
          for (int item = 12; item <= 15; ++item) it.emplace_back(P(item));
          for (int item = 12; item <= 15; ++item) it.emplace_back(S(item));
          put(kSum, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4),/,9X,4(1X,F9.4),/,9X,4(1X,F9.4))", it);
        } else if (out) {
          for (int item : items) it.emplace_back(P(item));
          for (int item : items) it.emplace_back(S(item));
          put(kSum, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4))", it);
        }
      }
      continue;
    }
    if (d == Description::Basis) {
      if (out) {
        Items it{label};
        // Coefficients C1..C6 are items 6..11 and C7..C9 are items 13..15. Item 12, the phase,
        // lies between them in storage but is printed last, as the heading has it.
        vds(it, {6, 7, 8, 9, 10, 11, 13, 14, 15, 12});
        put(kOut, "(3X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", it);
      }
      if (fin) {
        Items it{label};
        const int cols[9] = {6, 7, 8, 9, 10, 11, 13, 14, 15};
        for (int k = 0; k < 9; ++k) {
          it.emplace_back("C");
          it.emplace_back(k + 1);
          it.emplace_back("=");
          it.emplace_back(P(cols[k]));
          it.emplace_back("(");
          // The sigma is printed in units of the last decimal of the value: with four decimals,
          // 0.0123 appears as 123 in the parentheses.
          it.emplace_back(nearest(10000.0 * S(cols[k])));
          it.emplace_back(")");
        }
        it.emplace_back("Phase/2pi=");
        it.emplace_back(P(12));
        it.emplace_back("(");
        it.emplace_back(nearest(10000.0 * S(12)));
        it.emplace_back(")");
        put(kSum,
            "(3X,A,3(1X,A,I1,A,F9.4,A,I4,A),/,9X,3(1X,A,I1,A,F9.4,A,I4,A),/,9X,3(1X,A,I1,A,F9.4,A,I4,A),/,10X,A,F9.4,A,"
            "I4,A)",
            it);
      }
      continue;
    }
    // Step 4.4: completion of the imaginary part (Hel = 1).
    const float ca = cosines[0], cb = cosines[1], cg = cosines[2];
    // With Hel = 1 the imaginary vector is made perpendicular to the real one by computing one of
    // its items from the others. This precedes the magnitudes and listings, which then use the
    // completed vector.
    if (pc.Hel == 1 && pc.Isy != -2) {
      if (pc.Jbt == 1 && a.N[job::atom_index::kRz] != 0) {
        // The scalar product of both vectors in the oblique cell is set to zero and solved for the
        // imaginary z component; den is its factor. With right angles, (1, 2, 2) and (2, 1, z)
        // give z = -(2 + 2) / 2 = -2. If den is zero no solution exists and the old value stays.
        const float den = P(6) * cb + P(8) + P(7) * ca;
        if (den != 0.0f)
          a.P[job::atom_index::kIz] =
              -(P(6) * P(9) + P(7) * P(10) + (P(6) * P(10) + P(7) * P(9)) * cg + (P(9) * cb + P(10) * ca) * P(8)) / den;
      } else if (pc.Jbt == -1 && a.N[job::atom_index::kRy] != 0) {
        if (std::fabs(P(8) - P(11)) <= 90.0f) {
          // Two directions are perpendicular when the cosine of their phi difference is minus the
          // product of the cotangents of their thetas. Thetas of 60 and 60 give -1/3, so the
          // imaginary phi lies 109.47 degrees beyond the real one. The clamp keeps acos defined:
          // 30 and 30 give -3, which is held at -1, or 180 degrees.
          const double x = -1.0 / std::tan(P(8) * kDeg) / std::tan(P(11) * kDeg);
          a.P[job::atom_index::kIy] = P(7) + static_cast<float>(std::acos(std::clamp(x, -1.0, 1.0)) / kDeg);
        } else {
          // For thetas more than 90 degrees apart, both vectors take the same phi and the
          // imaginary theta is put 90 degrees beyond the real one, which makes them perpendicular
          // directly.
          a.P[job::atom_index::kIy] = P(7);
          a.P[job::atom_index::kIz] = P(8) + 90.0f;
        }
      }
    }
    const auto& O = cell.Cr_Orth_cel;
    if (d == Description::Components) {
      // Step 4.5: the magnitude and its sigma from the covariance block.
      auto part = [&](int i0, bool real_part, float& M, float& sM) {
        // The items are components along the cell axes in moment units. Dividing by the axis
        // lengths makes them fractional, as the matrix to orthogonal axes expects, and the length
        // is then the ordinary root of the sum of squares.
        const std::array<float, 3> f{P(i0) / L[0], P(i0 + 1) / L[1], P(i0 + 2) / L[2]};
        double c2 = 0.0;
        for (std::size_t r = 0; r < 3; ++r) {
          const double x = O[r][0] * f[0] + O[r][1] * f[1] + O[r][2] * f[2];
          c2 += x * x;
        }
        M = static_cast<float>(std::sqrt(c2));
        sM = 0.0f;
        // An imaginary part of zero length is a normal case and returns zero for both results
        // before any propagation.
        if (!real_part && c2 < 1e-24) {
          M = 0.0f;
          return;
        }
        const std::array<float, 3> m{P(i0), P(i0 + 1), P(i0 + 2)};
        // These are half the derivatives of the squared magnitude, which equal M times the
        // derivatives of M. That is why the root of var is divided by M below. With right angles,
        // (3, 4, 0) and independent variances of 0.01 give var = 0.25 and sM = 0.5 / 5 = 0.1.
        const std::array<float, 3> gv{m[0] + m[1] * cg + m[2] * cb, m[1] + m[0] * cg + m[2] * ca,
                                      m[2] + m[0] * cb + m[1] * ca};
        double var = 0.0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l)
            var += static_cast<double>(gv[static_cast<std::size_t>(k)]) * gv[static_cast<std::size_t>(l)] *
                   covariance(a, i0 + k, i0 + l);
        // The covariance block can yield a negative sum; its size is used then so that the root
        // exists. The screen message is given for the real part only.
        if (var < 0.0) {
          if (real_part) job::Write_Screen_Line(" Something is going wrong in magnetic moment!");
          var = -var;
        }
        // A moment of zero length has no direction to carry a deviation: 0.
        sM = M > 0.0f ? static_cast<float>(std::sqrt(var) / M) : 0.0f;
        // A large sigma of the real moment is cut to 0.9999, which still fits the four digits of
        // its field in the summary after scaling by 10000.
        if (real_part && sM > 0.9f) sM = 0.9999f;
      };
      float M = 0, sM = 0;
      part(6, true, M, sM);
      if (out) {
        Items it{label};
        vds(it, {6, 7, 8});
        it.emplace_back(M), it.emplace_back(sM);
        vds(it, {12});
        put(kOut, "(1X,A,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)", it);
      }
      // Scales a sigma to the last printed decimal, 1000 for three decimals and 10000 for four,
      // and truncates it, so 0.0237 is shown as 23. The basis listing rounds instead.
      auto ipart = [](float s, double f) { return integer_part(static_cast<double>(s) * f); };
      if (fin)
        put(kSum, "(1X,A,1X,3(F7.3,'(',I3,')',1X),2X,2(F7.4,'(',I4,')',3X))",
            {label, P(6), ipart(S(6), 1000), P(7), ipart(S(7), 1000), P(8), ipart(S(8), 1000), M, ipart(sM, 10000),
             P(12), ipart(S(12), 10000)});
      if (rpa) {
        put(kRpa, "(A,A,5F10.5)", {"MOMR ", label, P(6), P(7), P(8), M, P(12)});
        put(kRpa, "(A,5F10.5)", {"SIGM     ", S(6), S(7), S(8), sM, S(12)});
      }
      if (imaginary) {
        // Repeats the calculation for items 9..11. The phase belongs to the whole atom, so the
        // listing shows it again here, while the summary and parameter records give it only with
        // the real part.
        float Mi = 0, sMi = 0;
        part(9, false, Mi, sMi);
        if (out) {
          Items it;
          vds(it, {9, 10, 11});
          it.emplace_back(Mi), it.emplace_back(sMi);
          vds(it, {12});
          it.emplace_back("-> Imaginary components");
          put(kOut, "(9X,3(3F7.3,1X),2(F8.4,1X),3F7.4,A)", it);
        }
        if (fin)
          put(kSum, "(6X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',A)",
              {P(9), ipart(S(9), 1000), P(10), ipart(S(10), 1000), P(11), ipart(S(11), 1000), Mi, ipart(sMi, 10000),
               "-> Imag. components"});
        if (rpa) {
          put(kRpa, "(A,A,4F10.5)", {"MOMI ", label, P(9), P(10), P(11), Mi});
          put(kRpa, "(A,4F10.5)", {"SIGM     ", S(9), S(10), S(11), sMi});
        }
      }
    } else {
      // Step 4.6: modulus and angles, with the components along the cell axes.
      const auto& Oc = cell.Orth_Cr_cel;
      // Turns modulus, phi and theta, starting at item i0, into components along the cell axes and
      // carries their covariances over to those components. It is used with 6 for the real and 9
      // for the imaginary vector.
      auto components = [&](int i0, std::array<float, 3>& M, std::array<float, 3>& sM) {
        const double mom = P(i0), ph = P(i0 + 1) * kDeg, th = P(i0 + 2) * kDeg;
        const std::array<double, 3> e{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
        // Derivatives of the moment vector by phi and theta. They carry the factor kDeg because
        // the covariances refer to angles in degrees; without it the angular share of the sigmas
        // would be about 57 times too large.
        const std::array<double, 3> dph{-std::sin(th) * std::sin(ph) * kDeg * mom,
                                        std::sin(th) * std::cos(ph) * kDeg * mom, 0.0};
        const std::array<double, 3> dth{std::cos(th) * std::cos(ph) * kDeg * mom,
                                        std::cos(th) * std::sin(ph) * kDeg * mom, -std::sin(th) * kDeg * mom};
        for (std::size_t k = 0; k < 3; ++k) {
          // Goes from orthogonal axes to fractional coordinates and multiplies by the axis length,
          // giving moment units again. It is linear, so the same step serves the direction and its
          // derivatives.
          auto along = [&](const std::array<double, 3>& u) {
            return L[k] * (Oc[k][0] * u[0] + Oc[k][1] * u[1] + Oc[k][2] * u[2]);
          };
          M[k] = static_cast<float>(mom * along(e));
          // dM/dMom by the unit direction (no division by the modulus).
          const std::array<double, 3> J{along(e), along(dph), along(dth)};
          double var = 0.0;
          for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s)
              var += J[static_cast<std::size_t>(r)] * J[static_cast<std::size_t>(s)] * covariance(a, i0 + r, i0 + s);
          // The double sum includes the cross terms between modulus and angles. Its absolute value
          // is taken, so a slightly negative variance does not end as NaN.
          sM[k] = static_cast<float>(std::sqrt(std::fabs(var)));
        }
      };
      std::array<float, 3> M{}, sM{};
      components(6, M, sM);
      if (out) {
        Items it{label};
        vds(it, {6, 7, 8, 12});
        put(kOut, "(1X,A,2X,3(3F8.3,1X),3F7.4)", it);
      }
      if (fin) {
        // The summary gets two rows per atom, first modulus, angles and phase and then, under a
        // blank label, the components worked out from them.
        put(kSum, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X),2X,F7.4,'(',I4,')')",
            {label, P(6), S(6), P(7), S(7), P(8), S(8), P(12), integer_part(static_cast<double>(S(12)) * 10000)});
        put(kSum, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X))", {"    ", M[0], sM[0], M[1], sM[1], M[2], sM[2]});
      }
      if (rpa) {
        put(kRpa, "(A,A,4F10.5)", {"SPHR ", label, P(6), P(7), P(8), P(12)});
        put(kRpa, "(A,4F10.5)", {"SIGM     ", S(6), S(7), S(8), S(12)});
      }
      if (imaginary) {
        if (out) {
          Items it;
          vds(it, {9, 10, 11});
          it.emplace_back("-> Imaginary components");
          put(kOut, "(9X,3(3F8.3,1X),A)", it);
        }
        if (fin)
          put(kSum, "(8X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components')", {P(9), S(9), P(10), S(10), P(11), S(11)});
        if (rpa) {
          put(kRpa, "(A,A,3F10.5)", {"SPHI ", label, P(9), P(10), P(11)});
          put(kRpa, "(A,3F10.5)", {"SIGM     ", S(9), S(10), S(11)});
        }
        std::array<float, 3> Mi{}, sMi{};
        components(9, Mi, sMi);
        if (fin)
          put(kSum, "(6X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components',/)",
              {Mi[0], sMi[0], Mi[1], sMi[1], Mi[2], sMi[2]});
      }
    }
  }
  // Step 5: the moment restraints of the phase.
  const auto& rs = Phase_Restraint_Statistics(phase).Kind[2];
  if (pc.Mom != 0) {
    const float chi2 = Run_Statistics().Cycle_Chi2, s2 = Run_Statistics().Cycle_Residual_Sum;
    // The restraint mean is a sum divided by the number of restraints, so multiplying by N
    // restores the sum and Chi2 puts it on the scale of the profile residual. With N = 4, a mean
    // of 0.5 and Chi2 = 2, SM is 4; against a residual sum of 100 the ratio is 0.04. A residual
    // sum of zero gives a ratio of 0.
    const float SM = static_cast<float>(rs.N) * chi2 * rs.Mean;
    const float ratio = s2 != 0.0f ? SM / s2 : 0.0f;
    // The same two records go to the listing and the summary, each under its own switch.
    for (int unit : {kOut, kSum}) {
      if ((unit == kOut && !out) || (unit == kSum && !fin)) continue;
      put(unit, "(/,A,/,A,I2,A,E12.3,4X,A,F12.5,/,A,E12.3,/,A,E12.3)",
          {" => Restraints(mag):", "         Sum{W(Mobs-Mcal)**2}/", rs.N, " =", rs.Mean, " SM/S2 =", ratio,
           "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", SM, "    S2=     Sum{w(yobs-ycal)**2} =", s2});
      put(unit, "(A,I2,A,F10.4)", {"   Rms=Sqrt{Sum[Mobs-Mcal]**2/", rs.N, "}=", rs.Rms});
    }
  }
}

}  // namespace refine::cycle
