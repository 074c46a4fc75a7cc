// The body of the control file: the refined-parameter count, the pattern
// blocks (zero shift, time-of-flight and energy constants, microabsorption,
// background profiles and models with their keywords), the phase loop, and
// the tail: parameter limits, search-method lines, the profile-intensity
// file and the linear restraints.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/maths_state.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_lines.h"
#include "refine/control/control_read.h"
#include "refine/control/control_read_detail.h"

namespace refine::control {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;
using namespace detail;

namespace detail {

namespace {

// Two lines fill six consecutive slots, the values first and then the codes; s = 14 covers slots
// 14 to 19. The codes line is not read when the values line fails.
bool pair_at(int u, int s) {
  return read_line("ffffff", {&job::Global_Slot(u, s).Value, &job::Global_Slot(u, s + 1).Value,
                              &job::Global_Slot(u, s + 2).Value, &job::Global_Slot(u, s + 3).Value,
                              &job::Global_Slot(u, s + 4).Value, &job::Global_Slot(u, s + 5).Value}) &&
         read_line("ffffff", {&job::Global_Slot(u, s).Code, &job::Global_Slot(u, s + 1).Code,
                              &job::Global_Slot(u, s + 2).Code, &job::Global_Slot(u, s + 3).Code,
                              &job::Global_Slot(u, s + 4).Code, &job::Global_Slot(u, s + 5).Code});
}

// An optional pair: absent when the next line begins with "!" (consumed).
bool optional_pair_at(int u, int s) {
  std::string line;
  if (!hand_read(line)) return pair_at(u, s);  // FindFMT reports the end of file
  // The marker line stands for the whole pair: it is used up and the slots stay as they were. Any
  // other line has to be put back, because pair_at reads it again as the values line.
  if (line[0] == '!') return true;
  step_back();
  return pair_at(u, s);
}

}  // namespace

namespace {

// The zero-shift line with its calibration pair and wavelength (the
// effective calibration and the bank angle of time-of-flight and energy
// patterns), and the thermal time-of-flight lines.
bool read_zero_shift_lines(int u) {
  // Reads the lines in file order and derives the effective constants from them. It must run
  // before the other readers of the block, which test the MORE read here.
  job::Pattern_Control& pc = job::Pattern(u);
  const job::Resolution_Tables& rt = job::Resolution(u);
  if (!read_line(
          "ffffffffi",
          {&job::Global_Slot(u, job::global_slot::kZero).Value, &job::Global_Slot(u, job::global_slot::kZero).Code,
           &job::Global_Slot(u, job::global_slot::kSyCos).Value, &job::Global_Slot(u, job::global_slot::kSyCos).Code,
           &job::Global_Slot(u, job::global_slot::kSySin).Value, &job::Global_Slot(u, job::global_slot::kSySin).Code,
           &job::Global_Slot(u, job::global_slot::kLambda).Value, &job::Global_Slot(u, job::global_slot::kLambda).Code,
           &pc.MORE}))
    return false;
  // The keywords are applied after the line is read, since they act on the codes it has just
  // stored. Two names lead to the same slot in the loops below, so either "sycos" or "dtt1"
  // reaches the same code.
  vary_fix(u, "zero", job::Global_Slot(u, job::global_slot::kZero).Code);
  for (const char* k : {"sycos", "dtt1"}) vary_fix(u, k, job::Global_Slot(u, job::global_slot::kSyCos).Code);
  for (const char* k : {"sysin", "dtt2"}) vary_fix(u, k, job::Global_Slot(u, job::global_slot::kSySin).Code);
  if (pc.Uni == 1 || pc.Uni == 2) {
    // The slot holds what the control file gives and the resolution table an instrument part; the
    // effective constant is their sum.
    pc.Dtt1_Eff = job::Global_Slot(u, job::global_slot::kSyCos).Value + rt.Dtt1_i;
    pc.Dtt2_Eff = job::Global_Slot(u, job::global_slot::kSySin).Value + rt.Dtt2_i;
    // For these resolution types the bank angle of the table replaces the one on the line, so this
    // must come before the slot is interpreted.
    if (pc.Res == 1 || pc.Res == 5 || pc.Res == 6)
      job::Global_Slot(u, job::global_slot::kLambda).Value = rt.TwoThetaBank;
    // The slot may hold the bank angle in degrees or 2 sin(theta), which cannot exceed 2; hence
    // the limit. After both branches the slot holds 2 sin(theta) and TwoThetaBank the angle: 90 is
    // stored as 1.4142, while 1.0 stays and gives 60 degrees.
    const float t = job::Global_Slot(u, job::global_slot::kLambda).Value;
    if (t > 2.0f) {
      pc.TwoThetaBank = t;
      job::Global_Slot(u, job::global_slot::kLambda).Value = 2.0f * tavelox::maths::Sin_Deg_sp(t * 0.5f);
    } else {
      // The clamp keeps the arcsine within its domain for values below -2.
      pc.TwoThetaBank = 2.0f * tavelox::maths::ArcSin_Deg_sp(std::clamp(t * 0.5f, -1.0f, 1.0f));
    }
    // The slot now holds a quantity fixed by the bank, so a code given on the line is dropped.
    job::Global_Slot(u, job::global_slot::kLambda).Code = 0.0f;
    // Without a usable Dtt1, an energy pattern of this type gets it from the bank. The division
    // needs the slot already turned into 2 sin(theta): at 60 degrees it is 1.0 and Dtt1 becomes
    // 12.398419. The result also goes back into the slot, and it must be there before the
    // positivity test below.
    if (pc.Uni == 2 && pc.Res == 0 && pc.Dtt1_Eff <= 1e-6f &&
        job::Global_Slot(u, job::global_slot::kLambda).Value >= 0.001f) {
      pc.Dtt1_Eff = 12.398419f / job::Global_Slot(u, job::global_slot::kLambda).Value;
      job::Global_Slot(u, job::global_slot::kSyCos).Value = pc.Dtt1_Eff;
    }
    // A time-of-flight intensity goes with the bank's sin(theta): a bank at
    // 0 degrees (or below) would give every reflection none.
    if (pc.Uni == 1 && !(job::Global_Slot(u, job::global_slot::kLambda).Value > 0.0f)) {
      own_error({text_and_number(" The 2ThetaBank of a time-of-flight pattern must be above zero -> Pattern#", u, 3)});
      return false;
    }
    // Every position is Dtt1 d (+ Dtt2 d^2) or Dtt1 / d: without a positive
    // Dtt1 no reflection would fall in the pattern's range.
    if (!(pc.Dtt1_Eff > 0.0f)) {
      // The test is written as a negation so that a value that is not a number is refused as well.
      own_error({text_and_number(pc.Uni == 1 ? " The Dtt1 of a time-of-flight pattern must be positive -> Pattern#"
                                             : " The Dtt1 of an energy-dispersive pattern must be positive -> Pattern#",
                                 u, 3)});
      return false;
    }
    if (pc.Npr == 10) {
      if (!read_line("fffff", {&job::Global_Slot(u, job::global_slot::kZerot).Value,
                               &job::Global_Slot(u, job::global_slot::kDtt1t).Value,
                               &job::Global_Slot(u, job::global_slot::kDtt2t).Value,
                               &job::Global_Slot(u, job::global_slot::kXCross).Value,
                               &job::Global_Slot(u, job::global_slot::kWCross).Value}))
        return false;
      if (!read_line("fffff", {&job::Global_Slot(u, job::global_slot::kZerot).Code,
                               &job::Global_Slot(u, job::global_slot::kDtt1t).Code,
                               &job::Global_Slot(u, job::global_slot::kDtt2t).Code,
                               &job::Global_Slot(u, job::global_slot::kXCross).Code,
                               &job::Global_Slot(u, job::global_slot::kWCross).Code}))
        return false;
      vary_fix(u, "Zt", job::Global_Slot(u, job::global_slot::kZerot).Code);
      vary_fix(u, "dtt1t", job::Global_Slot(u, job::global_slot::kDtt1t).Code);
      vary_fix(u, "dtt2t", job::Global_Slot(u, job::global_slot::kDtt2t).Code);
      vary_fix(u, "xcross", job::Global_Slot(u, job::global_slot::kXCross).Code);
      vary_fix(u, "width", job::Global_Slot(u, job::global_slot::kWCross).Code);
      // As with Dtt1 and Dtt2, the effective thermal constants add the table's part to the values
      // of the file.
      pc.Dtt1t_Eff = job::Global_Slot(u, job::global_slot::kDtt1t).Value + rt.Dtt1t_i;
      pc.Dtt2t_Eff = job::Global_Slot(u, job::global_slot::kDtt2t).Value + rt.Dtt2t_i;
    }
  }
  return true;
}

// The microabsorption line.
bool read_microabsorption_line(int u) {
  job::Pattern_Control& pc = job::Pattern(u);
  // MORE selects the optional lines: 1 brings this line, 2 the background profiles and 3 both,
  // this one first.
  if (pc.MORE == 1 || pc.MORE == 3) {
    if (!read_line("ffffff", {&job::Global_Slot(u, job::global_slot::kMicroAbsorptionP0).Value,
                              &job::Global_Slot(u, job::global_slot::kMicroAbsorptionP0).Code,
                              &job::Global_Slot(u, job::global_slot::kMicroAbsorptionCp).Value,
                              &job::Global_Slot(u, job::global_slot::kMicroAbsorptionCp).Code,
                              &job::Global_Slot(u, job::global_slot::kMicroAbsorptionTau).Value,
                              &job::Global_Slot(u, job::global_slot::kMicroAbsorptionTau).Code}))
      return false;
    const std::string_view v = vary_line(u), f = fix_line(u);
    // The order of the names must follow the slots, which are addressed as the P0 slot plus k.
    const char* names[3] = {"P0", "Cp", "Tau"};
    for (int k = 0; k < 3; ++k)
      if (has_keyword(v, names[k])) vary(job::Global_Slot(u, job::global_slot::kMicroAbsorptionP0 + k).Code);
    // "Microabs" on the FIX line takes all three at once, the single names one at a time. FIX is
    // handled after VARY, so a parameter named on both ends with the fix.
    if (has_keyword(f, "Microabs"))
      for (int k = 0; k < 3; ++k) fix(job::Global_Slot(u, job::global_slot::kMicroAbsorptionP0 + k).Code);
    for (int k = 0; k < 3; ++k)
      if (has_keyword(f, names[k])) fix(job::Global_Slot(u, job::global_slot::kMicroAbsorptionP0 + k).Code);
  }
  return true;
}

// The background profiles: their scale values and codes, and their codes line.
bool read_background_profiles(int u) {
  job::Pattern_Control& pc = job::Pattern(u);
  // Cleared whatever MORE says, so that a pattern without these lines keeps no codes from before.
  for (auto& c : pc.Back_Profile_Codes) c.clear();
  if (pc.MORE == 2 || pc.MORE == 3) {
    // Ten fields are read into a local array whatever the count, and the first n are copied to the
    // slots. With n = 2, v[0] and v[1] are used and the rest is ignored.
    int n = 0;
    std::array<float, 10> v{};
    if (!read_line("iffffffffff", {&n, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]}))
      return false;
    pc.N_Back_Profiles = n;
    // This has to precede the loops: n indexes the ten-element array and the profile slots.
    if (n > 10 || n < 0) {
      own_error({text_and_number(" Too many profiles contributing to background of pattern# ", u, 3)});
      return false;
    }
    for (int k = 0; k < n; ++k)
      job::Global_Slot(u, job::global_slot::kBackgroundProfilesFirst + k).Value = v[static_cast<std::size_t>(k)];
    if (!read_line("ffffffffff", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]}))
      return false;
    for (int k = 0; k < n; ++k)
      job::Global_Slot(u, job::global_slot::kBackgroundProfilesFirst + k).Code = v[static_cast<std::size_t>(k)];
    if (has_keyword(vary_line(u), "add_back"))
      for (int k = 0; k < n; ++k) vary(job::Global_Slot(u, job::global_slot::kBackgroundProfilesFirst + k).Code);
    if (has_keyword(fix_line(u), "add_back"))
      for (int k = 0; k < n; ++k) fix(job::Global_Slot(u, job::global_slot::kBackgroundProfilesFirst + k).Code);
    std::string line;
    // The codes block is optional and is recognised by the word "Codes" in its heading line. Any
    // other line belongs to what follows and is put back.
    if (hand_read(line)) {
      if (contains(line, "Codes")) {
        list_line(line);
        std::vector<InItem> items;
        for (int k = 0; k < 10; ++k)
          items.emplace_back(std::span<char>(pc.Back_Profile_Codes[static_cast<std::size_t>(k)].data(), 9));
        // One nine-character item remains per profile. With n = 0 the heading is used up but no
        // line is read after it.
        items.resize(static_cast<std::size_t>(n));
        if (n > 0 && !read_line("9999999999", std::span<const InItem>(items))) return false;
      } else {
        step_back();
      }
    }
  }
  return true;
}

// The coefficient lines of the background model.
bool read_background_model(int u) {
  job::Pattern_Control& pc = job::Pattern(u);
  // The sign is kept apart from the model number, so Nba = 4 with Nba_Sign = -1 selects case -4.
  const int nba = pc.Nba * pc.Nba_Sign;
  switch (nba) {
    case 0:
      if (!pair_at(u, 14)) return false;
      break;
    case -1: {
      // The two pairs fill slots 14 to 19 and 26 to 31; slots 20 to 25 are left alone.
      if (!pair_at(u, 14) || !pair_at(u, 26)) return false;
      std::array<float*, 6> vals{}, codes{};
      for (int k = 0; k < 6; ++k) {
        vals[static_cast<std::size_t>(k)] = &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 18) + k).Value;
        codes[static_cast<std::size_t>(k)] = &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 18) + k).Code;
      }
      if (!read_line("ffffff", {vals[0], vals[1], vals[2], vals[3], vals[4], vals[5]})) return false;
      // A value below 1e-5, negative ones included, is replaced by 1. This happens between the two
      // lines, so the codes that follow are not affected.
      for (float* x : vals)
        if (*x < 1e-5f) *x = 1.0f;
      if (!read_line("ffffff", {codes[0], codes[1], codes[2], codes[3], codes[4], codes[5]})) return false;
      break;
    }
    case -2:
      if (!read_line("f", {&pc.Fourier_Window})) return false;
      // A negative window would leave points unfiltered or wrap the ends.
      if (!(pc.Fourier_Window >= 0.0f)) {
        own_error(
            {text_and_number(" The window of the Fourier-filtered background must not be negative -> Pattern#", u, 3)});
        return false;
      }
      break;
    case -3:
      if (!pair_at(u, 14) || !pair_at(u, 20)) return false;
      break;
    case -4:
      // Two pairs are required, slots 14 to 25. The third, 26 to 31, can be replaced by a "!"
      // line.
      if (!pair_at(u, 14) || !pair_at(u, 20) || !optional_pair_at(u, 26)) return false;
      break;
    case -5:
      // The two optional pairs are decided separately, each by its own line: a "!" in place of
      // slots 26 to 31 still leaves slots 32 to 37 to be looked for.
      if (!pair_at(u, 14) || !pair_at(u, 20) || !optional_pair_at(u, 26) || !optional_pair_at(u, 32)) return false;
      break;
    case 1:
      // Defaults go in before the read because a line that ends early leaves the missing items
      // untouched. A lone scale value thus gives three zeros after it.
      job::Global_Slot(u, job::global_slot::kBackgroundFirst).Value = 1.0f;
      for (int s = job::global_slot::kBackgroundFirst + 1; s <= job::global_slot::kBackgroundFirst + 3; ++s)
        job::Global_Slot(u, s).Value = 0.0f;
      for (int s = job::global_slot::kBackgroundFirst; s <= job::global_slot::kBackgroundFirst + 3; ++s)
        job::Global_Slot(u, s).Code = 0.0f;
      if (!read_line("ffff", {&job::Global_Slot(u, job::global_slot::kBackgroundFirst).Value,
                              &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 1)).Value,
                              &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 2)).Value,
                              &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 3)).Value}))
        return false;
      if (!read_line("ffff", {&job::Global_Slot(u, job::global_slot::kBackgroundFirst).Code,
                              &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 1)).Code,
                              &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 2)).Code,
                              &job::Global_Slot(u, (job::global_slot::kBackgroundFirst + 3)).Code}))
        return false;
      // A scale that is zero, tiny or negative is taken as 1.
      if (job::Global_Slot(u, job::global_slot::kBackgroundFirst).Value < 1e-10f)
        job::Global_Slot(u, job::global_slot::kBackgroundFirst).Value = 1.0f;
      break;
    default:
      break;
  }
  return true;
}

// The back_ keywords of the VARY and FIX lines of the models with coefficients.
bool background_keywords(int u) {
  const job::Pattern_Control& pc = job::Pattern(u);
  const int nba = pc.Nba * pc.Nba_Sign;
  // The models left out, 1 and -2, have no run of coefficients starting at slot 14 for the count
  // to refer to.
  if (nba == 0 || nba == -1 || nba == -3 || nba == -4 || nba == -5) {
    int n = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const std::string_view l = pass == 0 ? vary_line(u) : fix_line(u);
      if (!keyword_count(l, "back_", n) || n <= 0) continue;
      // The count starts at slot 14, so 6 reaches slot 19 and the largest accepted, 287, reaches
      // slot 300. Testing it first keeps the loop below within those slots.
      if (n > 287) {
        const auto& r = job::Job().Reader;
        const auto q = static_cast<std::size_t>(u - 1);
        // The reader has moved well past the VARY and FIX lines by now, so the error names the
        // line number kept for the keyword line instead of the current one.
        own_error_at(pass == 0 ? r.Vary_Line_Number[q] : r.Fix_Line_Number[q],
                     {text_and_number(" The count of back_ is beyond the 287 background slots -> Pattern#", u, 3)});
        return false;
      }
      for (int s = 14; s <= 13 + n; ++s)
        pass == 0 ? vary(job::Global_Slot(u, s).Code) : fix(job::Global_Slot(u, s).Code);
    }
  }
  return true;
}

}  // namespace

bool read_pattern_block(int u) {
  // The order is that of the file, and the first failure stops the chain with its error code set.
  // The keywords come last: they read no line, and they change codes that the background lines
  // would otherwise overwrite.
  return read_zero_shift_lines(u) && read_microabsorption_line(u) && read_background_profiles(u) &&
         read_background_model(u) && background_keywords(u);
}

// Runs after all phases, as its lines end the file. Each part is read when its count or search
// type asks for it, and a false return leaves FindFMT_Error_Code non-zero.
bool read_tail() {
  job::Job_Data& j = job::Job();
  job::Run_Control& c = j.Control;
  auto& a = j.Arrays;
  const int maxpar = j.Sizes.MaxPARAM;
  if (c.Nre != 0) {
    // Nre becomes a loop bound and an index into ILI, so a negative count and an array not
    // allocated or too short are refused here.
    if (c.Nre < 0 || c.Nre > maxpar || !a.ILI.allocated() || a.ILI.size() < static_cast<std::size_t>(c.Nre)) {
      own_error({text_and_number(" Too many parameters with limits: Nre =", c.Nre, 6) +
                 text_and_number(", MaxPARAM =", maxpar, 6)});
      return false;
    }
    if (c.Refined_Parameter_Count > 0) {
      // The marks and limits of the refined parameters are cleared, so that those without a limits
      // line do not keep earlier ones. The smaller bound keeps the loop inside the array.
      const int n = std::min(c.Refined_Parameter_Count, static_cast<int>(a.NUMPAR.size()));
      for (int i = 0; i < n; ++i) {
        a.NUMPAR(static_cast<std::size_t>(i)) = 0;
        a.VLIM1(static_cast<std::size_t>(i)) = 0.0f;
        a.VLIM2(static_cast<std::size_t>(i)) = 0.0f;
      }
    }
    for (int i = 1; i <= c.Nre; ++i) {
      int p = 0, jp = 0;
      float lo = 0, hi = 0, step = 0;
      std::string name(8, ' ');
      if (!read_line("ifffi8", {&p, &lo, &hi, &step, &jp, &name})) return false;
      if (p < 1 || p > maxpar || static_cast<std::size_t>(p) > a.VLIM1.size()) {
        own_error({text_and_number(" Limits given for a parameter out of range (1..MaxPARAM): ", p, 6)});
        return false;
      }
      // "   3      1.0000      0.0000 ..." (the limits swapped) leaves the
      // search no range to draw from nor to fold a periodic value into.
      if (lo > hi) {
        own_error({text_and_number(" Lower limit above the upper limit for parameter ", p, 6) + " (" +
                   std::string(tio::trim(name)) + ")"});
        return false;
      }
      // Two numberings are in use: q follows the order of the lines and pp the parameter number.
      // If the second line names parameter 5, ILI(1) is 5 and its limits go to VLIM1(4) and
      // VLIM2(4). A parameter named twice keeps the limits of its later line but has two entries
      // in ILI.
      const auto q = static_cast<std::size_t>(i - 1);
      const auto pp = static_cast<std::size_t>(p - 1);
      a.ILI(q) = p;
      a.VLIM1(pp) = lo;
      a.VLIM2(pp) = hi;
      a.DVX(q) = step;
      a.JPOUT(q) = jp;
      a.NAMPAR(pp) = name;
      a.NUMPAR(pp) = 1;
      // The sign of the step is a switch: -0.5 stores a step of 0.5 and sets VX to 1.
      if (step < 0.0f) {
        a.DVX(q) = -step;
        a.VX(q) = 1.0f;
      }
    }
  }
  // Gives the highest parameter number with limits, not how many there are: limits for 2 and 7
  // give 7. Without limits it is 0.
  auto highest_limit = [&] {
    int m = 0;
    for (int i = 0; i < c.Nre; ++i) m = std::max(m, a.ILI(static_cast<std::size_t>(i)));
    return m;
  };
  // The search runs by |Cry| (-2 the grid search, -3 the annealing on the
  // same lines), so its lines are read for either sign.
  const int search = std::abs(c.Cry);
  if (search == 2) {
    c.Refined_Parameter_Count = highest_limit();
    if (!read_line("iiii", {&c.Nconfg, &c.Nsolu, &c.Num_Ref, &c.Nscalef})) return false;
  } else if (search == 3) {
    c.Refined_Parameter_Count = highest_limit();
    int seed = 0;
    if (!read_line("fffiiii", {&c.T_ini, &c.Anneal, &c.Accept, &c.NumTemps, &c.NumThCyc, &c.InitConf, &seed}))
      return false;
    // The search checks these again before it starts; here the job stops
    // with the line named.
    if (!(c.T_ini > 0.0f) || !(c.Anneal > 0.0f) || !std::isfinite(c.T_ini) || !std::isfinite(c.Anneal)) {
      own_error({" => Simulated annealing: T_ini and Anneal must be positive"});
      return false;
    }
    // Every element of the seed array gets the one number of the line.
    c.Seed_Array.fill(seed);
    // A negative Accept selects the Chi2 cost: -0.01 sets the flag and leaves 0.01. The flag must
    // be taken before the sign is removed.
    c.Chi2_Cost = c.Accept < 0.0f;
    if (c.Chi2_Cost) c.Accept = -c.Accept;
    if (!read_line("iiiii", {&c.Nconfg, &c.Nsolu, &c.Num_Ref, &c.Nscalef, &c.NAlgor})) return false;
    // Each temperature averages its cycles past the first NumThCyc: at least
    // one must remain.
    if (c.Nconfg <= c.NumThCyc) {
      own_error({" => Simulated annealing: NCyclM (" + std::to_string(c.Nconfg) + ") must exceed NumThCyc (" +
                 std::to_string(c.NumThCyc) + ")"});
      return false;
    }
    if (!read_line("iiiii", {&c.ISwap, &c.Var_RealImag})) return false;
    if (c.Var_RealImag != 0 && job::Phase(1).Isy == -2) {
      std::vector<InItem> items;
      for (auto& v : c.RealImag_Switch) items.emplace_back(&v);
      // The clamp fits the twelve types of the line. A negative Var_RealImag leaves no items, yet
      // the line is still read.
      items.resize(static_cast<std::size_t>(std::clamp(c.Var_RealImag, 0, 12)));
      if (!read_line("iiiiiiiiiiii", std::span<const InItem>(items))) return false;
    }
    const int ipr = j.Patterns[0].Ipr;
    if (ipr == -1 || ipr == -2) {
      // The file reader returns nothing, so its outcome is taken from the error code. It has to
      // follow the line with Num_Ref, because a zero there is replaced by the file's reflection
      // count.
      Read_Profile_Intensity_File(1);
      if (str::FindFMT_Error_Code != 0) return false;
    }
  } else if (c.Cry == 4) {
    int ub = 0;
    if (!read_line("fiiffi", {&c.SX_Lambda, &job::Phase(1).itypd, &job::Phase(1).ipow, &c.Polarp, &c.Polarm, &ub}))
      return false;
    if (ub != 0) {
      for (auto& row : c.UB_Matrix)
        if (!read_line("fff", {&row[0], &row[1], &row[2]})) return false;
      // Set after all three rows have been read; a failed row returns before it.
      c.UB_Given = true;
    }
  }
  if (c.NLI >= 1) {
    if (c.NLI > job::kMaxLinearRestraints) {
      own_error({text_and_number(" Too many linear restraints (maximum 30): NLI =", c.NLI, 6)});
      return false;
    }
    // Replaces the messages left by the scanner with those of the restraints and the line number,
    // and turns the code into 100.
    auto restraint_error = [&] {
      str::FindFMT_Error_Code = 100;
      str::FindFMT_Messages = {};
      str::append_findfmt_message(text_and_number(" Error reading the", c.NLI, 3) + " linear restraints# ");
      str::append_findfmt_message(text_and_number(" => Please check your input file at line: ", str::FindFMT_Line_Count) +
                                  " !");
    };
    for (int i = 1; i <= c.NLI; ++i) {
      job::Linear_Restraint& r = j.Linear_Restraints[static_cast<std::size_t>(i - 1)];
      if (!read_line("8iff", {std::span<char>(r.Name.data(), 8), &r.N_Coef, &r.Value, &r.Sigma})) {
        restraint_error();
        return false;
      }
      // Checked before the loop, where N_Coef indexes the coefficient and parameter arrays.
      if (r.N_Coef > job::kMaxRestraintTerms || r.N_Coef < 0) {
        own_error({text_and_number(" Too many coefficients (maximum 10) in linear restraint#", i, 3)});
        return false;
      }
      // Coefficient and parameter number alternate, so N_Coef = 2 makes four items. A restraint
      // with no coefficients still has its line read.
      std::vector<InItem> items;
      for (int k = 0; k < r.N_Coef; ++k) {
        items.emplace_back(&r.Coef[static_cast<std::size_t>(k)]);
        items.emplace_back(&r.Par[static_cast<std::size_t>(k)]);
      }
      if (!read_line("fifififififififififi", std::span<const InItem>(items))) {
        restraint_error();
        return false;
      }
    }
  }
  return true;
}

}  // namespace detail

void Read_Control_File_Body() {
  job::Job_Data& j = job::Job();
  job::Run_Control& c = j.Control;
  // The caller learns of a failure from this code alone, so it starts at zero and is tested after
  // each step that returns nothing.
  str::FindFMT_Error_Code = 0;
  if (!read_line("i", {&c.Refined_Parameter_Count})) return;
  // One pattern is enough to cancel the refinement: Job values such as 2, -2 or -4 set the count
  // to zero, while -1, 0, 1 and 4 leave it.
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    const int jb = job::Pattern(n).Job;
    if (std::abs(jb) > 1 && jb != 4) c.Refined_Parameter_Count = 0;
  }
  // Nre is cleared as well, so the tail looks for no limits lines in this mode.
  if (c.Cry == 4) c.Refined_Parameter_Count = c.Nre = 0;
  // More refined parameters than the run's arrays hold can only be a
  // damaged count: refused here, where its line is known (the hole test
  // would otherwise report every number up to it as missing).
  if (c.Refined_Parameter_Count > j.Sizes.MaxPARAM) {
    own_error({text_and_number(" Too many refined parameters:", c.Refined_Parameter_Count, 12) +
               text_and_number(", MaxPARAM =", j.Sizes.MaxPARAM, 6)});
    return;
  }
  if (c.Cry == 0) {
    for (int u = 1; u <= j.Sizes.NPATT; ++u) {
      // A pattern marked here has no such block in this part of the file, and the next pattern's
      // block is read instead.
      if (j.Files.Int[static_cast<std::size_t>(u - 1)]) continue;
      if (!read_pattern_block(u)) return;
    }
  }
  // Reset once before the loop and not inside it, so that one phase does not erase what an earlier
  // one has set.
  c.Restraints_Present = false;
  c.Integrated_Data_Present = 0;
  for (int t = 1; t <= c.Nph; ++t) {
    job::Phase(t).N_Species = 0;
    int n = 0;
    Read_Phase_Header(t, n);
    if (str::FindFMT_Error_Code != 0) return;
    // The header must be read first, since the test uses the phase's Jbt and Nat. The atom block
    // is skipped for Jbt 3 or -3, and for 2 or -2 when there are no atoms.
    const int jbt = std::abs(job::Phase(t).Jbt);
    if (!(jbt == 3 || (jbt == 2 && job::Phase(t).Nat == 0))) {
      Read_Atom_Block(t, n);
      if (str::FindFMT_Error_Code != 0) return;
    }
    Read_Phase_Profile_Lines(t);
    if (str::FindFMT_Error_Code != 0) return;
    Read_Soft_Constraints(t);
    if (str::FindFMT_Error_Code != 0) return;
  }
  // The result can be dropped because a failure is already in FindFMT_Error_Code.
  read_tail();
}

}  // namespace refine::control
