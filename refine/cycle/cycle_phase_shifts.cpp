// Shifts of the phase parameters of one phase in one pattern: the 1800
// slots (box limits, or the physical bounds of X, Y, the anisotropic-strain
// mixing and the time-of-flight widths), the clipping of mode amplitudes,
// the bounds of scale factors, extinction, absorption and preferred
// orientation, the propagation vectors, the cell with its volume, and the
// consistency of the multi-axial March-Dollase fractions. A parameter that
// leaves its range is reset and its multiplier halved for the rest of the
// run; the warning goes to the screen and the listing whatever the switches.
#include <cmath>
#include <string>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_phase_listing.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"

namespace refine::cycle {

using namespace detail;

namespace {

// The 24 scale-factor slots of a phase with Irf +-4, factor i at entry i-1.
constexpr std::array<int, 24> kScaleSlots = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                             26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

void warn(const std::string& text) {
  job::Write_Screen_Line(text);
  line(kOut, text);
}

// Binds one phase and pattern so that the steps below name a parameter by its slot number alone.
// Slots count from 1, so the Work arrays are indexed with s - 1. The reference from at() reaches
// the stored parameter itself, so a value written through it stays for later cycles.
struct Slot_Context {
  int k, n;
  job::Parameter_Slot& at(int s) const { return job::Phase_Slot(k, n, s); }
  void halve(int s) const { codes::Set_Multiplier(at(s), 0.5f * at(s).Multiplier); }
};

// Runs from shift_slots once the shift has been added, and tests one slot against the physical
// range that holds for the current profile, radiation and resolution settings. A slot whose range
// does not apply in this pattern passes through unchanged.
void slot_bounds(const Slot_Context& c, int s, Phase_Shift_Work& w) {
  const auto& pp = job::Phase_Pattern(c.k, c.n);
  const auto& pat = job::Pattern(c.n);
  auto& v = c.at(s).Value;
  // Besides resetting the value, this replaces the slot's sigma, so the caller has to compute the
  // sigma first and record the parameter afterwards. The shift is left as computed.
  const auto fix = [&](float value, float sigma, const char* text) {
    v = value;
    w.Slot_Sigma[static_cast<std::size_t>(s - 1)] = sigma;
    c.halve(s);
    job::Write_Screen_Line(text);
    line(kOut, text);
  };
  if (pp.Npr == 7 || pp.Npr == 4) {
    if (s == 15 && v < 0.0f) fix(0.0001f, 1.0f, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
    if (s == 33 && v < 0.0f)
      fix(0.00001f, 1.0f, " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2");
    if (s == 16 && v < 0.0f) fix(0.0001f, 1.0f, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2");
  }
  if (pat.Uni == 1) {
    // The shift is already in v, so subtracting it gives back the value before this cycle: v =
    // -0.2 after a shift of -0.5 returns to 0.3.
    const float previous = v - w.Slot_Shift[static_cast<std::size_t>(s - 1)];
    if (s == 47 && v < 0.0f && pat.Res == 0)
      fix(previous, 0.0f, " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2");
    if (s == 4 && v < 0.0f && pat.Res == 0)
      fix(previous, 0.0f, " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2");
    if (s == 41 && v < 0.0f && pat.Iabscor == 4)
      fix(0.0001f, 1.0f, " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
  }
}

// Turns the solution vector into new slot values. Several slots may carry the same parameter
// number h; each takes its own multiplier times the common shift, while the parameter is recorded
// once, from the first slot that has a positive multiplier.
void shift_slots(const Slot_Context& c, int& n_out, Recorded_Flags& recorded, Phase_Shift_Work& w) {
  const auto& ctl = job::Job().Control;
  const int nref = refined_count();
  codes::For_Each_Phase_Slot_Item(c.k, c.n, [&](const codes::Refinable_Item& item) {
    const int s = item.Address.Slot;
    const auto i = static_cast<std::size_t>(s - 1);
    const int h = item.Stored_Number();
    if (h == 0) {
      w.Slot_Sigma[i] = 0.0f;
      w.Slot_Shift[i] = 0.0f;
      return;
    }
    // Taken by value before any bound acts, so a multiplier halved below changes the shift of the
    // next cycle and not the one being applied.
    const float m = item.Stored_Multiplier();
    // The outer absolute value keeps sigma positive for a negative multiplier: a diagonal term of
    // 0.04 with m = -0.5 gives 0.2 * 0.5 = 0.1.
    w.Slot_Sigma[i] = std::fabs(std::sqrt(std::fabs(rjac(h, h))) * m);
    w.Slot_Shift[i] = ctl.R_pr * m * vx(h);
    // The two kinds of bound exclude each other: a parameter numbered up to nref goes through its
    // box limits when Nre is set, and the others get the plain shift followed by the physical
    // bounds.
    if (ctl.Nre != 0 && h <= nref) {
      Apply_Shift_With_Limits(item.Value(), w.Slot_Shift[i], m, h, n_out);
    } else {
      item.Value() += w.Slot_Shift[i];
      slot_bounds(c, s, w);
    }
    // The multiplier as it stands after the bounds (a bound halves it).
    if (!recorded.recorded(h) && item.Stored_Multiplier() > 0.0f && recorded.mark(h))
      record_parameter(h, item.Value(), w.Slot_Sigma[i], w.Slot_Shift[i]);
  });
}

// Tests the values as they stand after the shifts, whether or not the parameter is refined. Only
// values outside the range are touched, so a scale factor of exactly zero is kept.
void scale_bounds(const Slot_Context& c) {
  const auto& pp = job::Phase_Pattern(c.k, c.n);
  const auto& pat = job::Pattern(c.n);
  const std::string program_fix = " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts";
  const std::string scale_out = " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2";
  if (std::abs(pp.Irf) == 4) {
    for (std::size_t f = 0; f < kScaleSlots.size(); ++f) {
      const int s = kScaleSlots[f];
      if (c.at(s).Value >= 0.0f) continue;
      c.at(s).Value = 1.0e-10f;
      c.halve(s);
      // The message gives the position in the table, not the slot: a negative value in slot 20 is
      // reported as factor 7.
      job::Write_Screen_Line_Value(" WARNING, Negative Scale factor number:", static_cast<int>(f + 1), 0.0f, 1);
      job::Write_Screen_Line(program_fix);
      line(kOut, scale_out);
    }
    // Slot 12 holds a scale factor in this case but the March-Dollase parameter in the tests
    // below, so the two readings must not be mixed.
    return;
  }
  if (c.at(1).Value < 0.0f) {
    c.at(1).Value = 1.0e-10f;
    c.halve(1);
    job::Write_Screen_Line_Value(" WARNING, Negative Scale factor for phase:", c.k, 0.0f, 1);
    job::Write_Screen_Line(program_fix);
    line(kOut, scale_out);
  }
  if (pat.Uni == 1) {
    if (c.at(17).Value < 0.0f) {
      c.at(17).Value = 0.0001f;
      c.halve(17);
      job::Write_Screen_Line_Value(" WARNING, Negative Extinction for phase:", c.k, 0.0f, 1);
      job::Write_Screen_Line(" Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
      line(kOut, " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
    }
    // Slot 41 may have been reset by slot_bounds already. It then holds 0.0001 and passes here, so
    // its multiplier is not halved twice in one cycle. This test still catches a value that came
    // through the box limits.
    if (pat.Iabscor == 4 && c.at(41).Value < 0.0f) {
      c.at(41).Value = 0.0001f;
      c.halve(41);
      job::Write_Screen_Line(" WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
      line(kOut, " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
    }
  }
  if (c.at(13).Value < 0.0f) {
    c.at(13).Value = 0.0f;
    c.halve(13);
    warn(" WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2");
  }
  if (c.at(13).Value > 1.0f) {
    c.at(13).Value = 1.0f;
    c.halve(13);
    warn(" WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2");
  }
  // A March-Dollase parameter of 1.0 means no preferred orientation, so the reset returns to the
  // neutral value.
  if (pat.Nor == 1 && c.at(12).Value < 0.0f) {
    c.at(12).Value = 1.0f;
    c.halve(12);
    warn(" WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2");
  }
}

// Same scheme as shift_slots for the three components of each propagation vector. Components have
// no physical bounds and may turn negative; only box limits hold them.
void shift_vectors(const Slot_Context& c, int& n_out, Recorded_Flags& recorded, Phase_Shift_Work& w) {
  const auto& ctl = job::Job().Control;
  const int nref = refined_count();
  const int nvk = std::min(job::Phase(c.k).Nvk, kMaxVectorsListed);
  for (int v = 1; v <= nvk; ++v)
    for (std::size_t q = 0; q < 3; ++q) {
      auto& K = codes::Vector(c.k, v).K[q];
      auto& sg = w.K_Sigma[static_cast<std::size_t>(v - 1)][q];
      auto& sh = w.K_Shift[static_cast<std::size_t>(v - 1)][q];
      const int h = K.Number;
      if (h == 0) {
        sg = sh = 0.0f;
        continue;
      }
      sg = std::sqrt(std::fabs(rjac(h, h)));
      sh = ctl.R_pr * K.Multiplier * vx(h);
      if (ctl.Nre != 0 && h <= nref)
        Apply_Shift_With_Limits(K.Value, sh, K.Multiplier, h, n_out);
      else
        K.Value += sh;
      if (!recorded.recorded(h) && K.Multiplier > 0.0f && recorded.mark(h)) record_parameter(h, K.Value, sg, sh);
    }
}

// Derives cell lengths and angles from the metric coefficients in slots 6 to 11, so it must follow
// shift_slots. It then refreshes what depends on the cell: the stored table, the volume and the
// Cartesian matrices.
void shift_cell(const Slot_Context& c, Phase_Shift_Work& w) {
  Matrix6 W{};
  Cell6 cell{};
  Cell_Param_Covariance(c.n, W, cell, c.k);
  auto& stored = job::Microstructure(c.k).Phase_Cell_Table[static_cast<std::size_t>(c.n - 1)];
  // A cell none of whose coefficients is refined keeps the values it was
  // given: rebuilt from its single-precision metric every cycle, a fixed
  // beta of 100 came back as 100.000008, then 100.000015 from the control
  // file written with it. Angles within 2e-5 of 90 or 120 are those, fixed
  // or refined.
  bool refined = false;
  for (int s = 6; s <= 11; ++s) refined = refined || c.at(s).Number != 0;
  if (!refined)
    for (std::size_t i = 0; i < 6; ++i) cell[i] = stored[i];
  for (std::size_t i = 3; i < 6; ++i)
    if (std::fabs(cell[i] - 90.0f) < 2.0e-5f) cell[i] = 90.0f;
  for (std::size_t i = 3; i < 6; ++i)
    if (std::fabs(cell[i] - 120.0f) < 2.0e-5f) cell[i] = 120.0f;
  for (std::size_t i = 0; i < 6; ++i) {
    w.Cell[i] = cell[i];
    w.Cell_Sigma[i] = W[i][i];
    // Slots 6 to 11 now report the change of the cell parameter itself instead of that of the
    // metric coefficient. The difference has to be taken before the stored value is overwritten:
    // 5.430 going to 5.432 gives 0.002.
    w.Slot_Shift[5 + i] = cell[i] - stored[i];
    stored[i] = cell[i];
  }
  const int laue = job::Phase(c.k).Laue;
  const bool hexagonal = laue >= 8 && laue <= 12;
  for (int s = 6; s <= 11; ++s) {
    // For these Laue classes only a (slot 6) and c (slot 8) are passed on to the parameter arrays.
    if (hexagonal && s != 6 && s != 8) continue;
    const int p = c.at(s).Number;
    if (p == 0) continue;
    auto& a = job::Job().Arrays;
    const auto P = static_cast<std::size_t>(p);
    // The parameter arrays receive the cell value in place of the coefficient. Where slots share a
    // number, the last one visited stays: with slots 6, 7 and 8 all on one number, that is c.
    if (P < a.VALX.size()) a.VALX(P) = cell[static_cast<std::size_t>(s - 6)];
    if (P < a.SVALX.size()) a.SVALX(P) = w.Cell_Sigma[static_cast<std::size_t>(s - 6)];
  }
  const float ca = tavelox::maths::Cos_Deg_sp(stored[3]), cb = tavelox::maths::Cos_Deg_sp(stored[4]),
              cg = tavelox::maths::Cos_Deg_sp(stored[5]);
  // General triclinic volume, taken from the updated cell. With a = b = 4, c = 5 and gamma = 120
  // the root is 0.866 and V is about 69.28.
  const float V = stored[0] * stored[1] * stored[2] *
                  safe_sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  // The third entry is the variance of slot 1, which relies on the sigma left by shift_slots.
  Phase_Volume_Data(c.k, c.n) = {V, Cell_Volume_Variance(c.n, c.k), w.Slot_Sigma[0] * w.Slot_Sigma[0]};
  auto& rec = codes::Phase_Areas(c.k).Cell;
  tavelox::cell::Set_Unit_Cell({stored[0], stored[1], stored[2]}, {stored[3], stored[4], stored[5]}, rec, "A");
  rec.Cell_Lengths_Std = {w.Cell_Sigma[0], w.Cell_Sigma[1], w.Cell_Sigma[2]};
  rec.Cell_Angles_Std = hexagonal ? tavelox::Vec3<float>{0.0f, 0.0f, 0.0f}
                                  : tavelox::Vec3<float>{w.Cell_Sigma[3], w.Cell_Sigma[4], w.Cell_Sigma[5]};
  // The structure-factor routines read the phase's copies of the Cartesian matrices.
  auto& st = setup::State();
  const auto K = static_cast<std::size_t>(c.k - 1);
  st.Cr_Orth_Copy[K] = rec.Cr_Orth_cel;
  // The indices are swapped on purpose of layout: this copy holds the transpose of Orth_Cr_cel.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t q = 0; q < 3; ++q) job::Job().Cycle.Phase_Recip_Cart_Matrix[K][i][q] = rec.Orth_Cr_cel[q][i];
}

}  // namespace

namespace detail {

// Needs the shifts of the same phase and pattern still in Work, since it undoes them to step back.
// At most five axes are handled.
void March_Dollase_Consistency(int k, int n) {
  auto& w = state().Work;
  const int N = std::min(job::Phase_Pattern(k, n).naxes, 5);
  const Slot_Context c{k, n};
  for (int j = 1; j <= N; ++j) {
    auto& copy = w.MD_Copies[static_cast<std::size_t>(j - 1)];
    // Each axis owns two neighbouring slots, the March-Dollase parameter and its fraction: 85 and
    // 86 for the first axis, 93 and 94 for the fifth.
    const int sr = 83 + 2 * j, sf = 84 + 2 * j;
    copy = {c.at(sr).Value, w.Slot_Sigma[static_cast<std::size_t>(sr - 1)], c.at(sf).Value,
            w.Slot_Sigma[static_cast<std::size_t>(sf - 1)]};
    // The accepted range is 0 to 3 inclusive. A value of 3.2 reached by a shift of 0.4 goes back
    // to 2.8.
    if (c.at(sr).Value < 0.0f || c.at(sr).Value > 3.0f) {
      c.at(sr).Value -= w.Slot_Shift[static_cast<std::size_t>(sr - 1)];
      c.halve(sr);
      warn(" WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2");
    }
    if (copy[2] < 0.0f || copy[2] > 1.0f) {
      c.at(sf).Value = copy[2] - w.Slot_Shift[static_cast<std::size_t>(sf - 1)];
      c.halve(sf);
      warn(" WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2");
    }
  }
  // No axes: nothing to keep consistent.
  if (N < 1) return;
  float S = 0.0f;
  for (int j = 1; j < N; ++j) S += w.MD_Copies[static_cast<std::size_t>(j - 1)][2];
  // The last fraction is never free: it takes what the others leave, so that the sum is 1.
  // Fractions 0.5 and 0.3 on three axes give 0.2, and a single axis gets 1.
  c.at(84 + 2 * N).Value = 1.0f - S;
  w.MD_Copies[static_cast<std::size_t>(N - 1)][2] = 1.0f - S;
  // Fractions of 0.7 and 0.6 would leave -0.3 for a third axis; all three then become 1/3, which
  // restores the sum.
  if (1.0f - S < 0.0f) {
    warn(" WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes");
    for (int j = 1; j <= N; ++j) c.at(84 + 2 * j).Value = 1.0f / static_cast<float>(N);
  }
}

}  // namespace detail

void Apply_Phase_Shifts(int pattern, int phase, int& n_out, bool list_out, bool list_sum, Recorded_Flags& recorded) {
  auto& w = state().Work;
  // Work is shared with the listing functions and March_Dollase_Consistency, so it is cleared for
  // each phase and pattern to keep sigmas and shifts of the previous call out.
  w = {};
  const Slot_Context c{phase, pattern};
  shift_slots(c, n_out, recorded, w);
  const auto& pc = job::Phase(phase);
  if (pattern == 1 && pc.Furth > 0 && pc.Max_Amplitude_Given) {
    // Further parameters start at slot 98. The sign of Max_Amplitude is ignored: with -2 given,
    // 2.7 becomes 2 and -3.1 becomes -2. The multiplier is not halved here.
    for (int f = 1; f <= pc.Furth && 97 + f <= kPhaseSlots; ++f) {
      auto& v = c.at(97 + f).Value;
      const float cap = std::fabs(pc.Max_Amplitude);
      if (v > cap) v = cap;
      if (v < -cap) v = -cap;
    }
  }
  const Listing_Switches sw{phase, pattern, list_out, list_sum, list_sum && job::Job().Control.Rpa > 0};
  if (pattern == 1 && pc.Furth > 0) List_Further_Parameters(sw);
  // The header is listed before the remaining bounds are tested, so their warnings follow it in
  // the run listing.
  List_Pattern_Header(sw);
  scale_bounds(c);
  shift_vectors(c, n_out, recorded, w);
  shift_cell(c, w);
  // Comes last because it lists the cell and vectors just updated and runs the March-Dollase
  // consistency on the shifts held in Work.
  List_Phase_Parameters(sw);
}

}  // namespace refine::cycle
