// The global parameters of a pattern after a cycle: their shifts, the
// microabsorption and background-transformation guards, the refined
// wavelength, the effective calibration constants of time-of-flight and
// energy patterns, and their listing (Laue patterns with their own blocks).
#include <cmath>
#include <string>
#include <vector>

#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_results_detail.h"
#include "refine/job/job_front_end.h"

namespace refine::cycle::detail {

namespace {

using Items = std::vector<tx::OutItem>;

// Carries one pattern's number, the three output switches and the shift and sigma each of its
// slots got in this cycle. Slot numbers are 1-based, so slot k sits at d[k - 1] and s[k - 1]; a
// slot the update loop does not visit keeps zeros there.
struct Globals {
  int n;
  bool out, sum, rpa;
  std::array<float, job::kGlobalPatternSlots> d{}, s{};
  // Gives a writable reference into the job's data even from a const Globals. Values are therefore
  // read live: when a guard changes a slot, each later listing shows the changed value.
  job::Parameter_Slot& at(int k) const { return job::Global_Slot(n, k); }
  float v(int k) const { return at(k).Value; }
  float dd(int k) const { return d[static_cast<std::size_t>(k - 1)]; }
  float ss(int k) const { return s[static_cast<std::size_t>(k - 1)]; }
  bool refined(int k) const { return at(k).Number != 0; }
  void o(std::string_view lay, const Items& it) const {
    if (out) put(kOut, lay, it);
  }
  void m(std::string_view lay, const Items& it) const {
    if (sum) put(kSum, lay, it);
  }
  void r(std::string_view lay, const Items& it) const {
    if (rpa) put(kRpa, lay, it);
  }
  // Pushes value, shift and sigma slot by slot over the inclusive range a..b, so 10..12 gives nine
  // items, which fill a layout such as 3(1X,3F12.5,/). pairs does the same without the shift, for
  // the summary and parameter records.
  void triples(Items& it, int a, int b) const {
    for (int k = a; k <= b; ++k) {
      it.push_back(v(k));
      it.push_back(dd(k));
      it.push_back(ss(k));
    }
  }
  void pairs(Items& it, int a, int b) const {
    for (int k = a; k <= b; ++k) {
      it.push_back(v(k));
      it.push_back(ss(k));
    }
  }
  void values(Items& it, int a, int b) const {
    for (int k = a; k <= b; ++k) it.push_back(v(k));
  }
  void sigmas(Items& it, int a, int b) const {
    for (int k = a; k <= b; ++k) it.push_back(ss(k));
  }
};

// Lists twelve consecutive slots as two blocks of six, each with a row of values, shifts and
// sigmas. With first = 17 the blocks are slots 17..22 and 23..28, and with first = 29 they end at
// slot 40, just below the incident-spectrum slots.
void value_shift_sigma_rows(const Globals& g, int first) {
  for (int row = 0; row < 2; ++row) {
    const int a = first + 6 * row;
    Items v{std::string_view(" Values: ")}, d{std::string_view(" Shifts: ")}, s{std::string_view(" Sigmas: ")};
    for (int k = a; k < a + 6; ++k) {
      v.push_back(g.v(k));
      d.push_back(g.dd(k));
      s.push_back(g.ss(k));
    }
    g.o("(/,A,6F12.5)", v);
    g.o("(A,6F12.5)", d);
    g.o("(A,6F12.5)", s);
  }
}

// Only lists; it changes no slot. Slot numbers mean something else here than in other patterns:
// 1..12 serve the detector efficiency, 13..40 the absorption and 41..100 the incident spectrum.
void laue_pattern(const Globals& g) {
  const auto& p = job::Pattern(g.n);
  const auto both = [&](std::string_view lay, const Items& it) {
    g.o(lay, it);
    g.m(lay, it);
  };
  if (p.Abs_Model == 0 && p.Inc_Spect == 0 && p.Det_Eff == 0) {
    both("(A)", {std::string_view(" => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS")});
    return;
  }
  both("(A,/)", {std::string_view(" => Global parameters of Laue pattern")});
  // Inc_Spect is both a selector and a count. The value 1 means Chebychev coefficients, and all
  // sixty slots are listed; a value above 2 is itself the number of histogram points.
  if (p.Inc_Spect == 1) {
    both("(A)", {std::string_view(" => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ")});
    Items t, s;
    g.triples(t, 41, 100);
    g.pairs(s, 41, 100);
    g.o("(1(1X,3F12.5,/))", t);
    g.m("(1(1X,2F12.5,/))", s);
  } else if (p.Inc_Spect > 2) {
    // The cap keeps 40 + i within slot 100 and the wavelength index below 60. With Inc_Spect = 25,
    // slots 41..65 are listed beside wavelength elements 0..24.
    const int npt = std::min(p.Inc_Spect, 60);
    both("(A)", {std::string_view(" =>  Histogram coefficients for interpolating the incident spectrum ")});
    both("(A)", {std::string_view("    Wavelength       Flux          Shift          Sigma ")});
    for (int i = 1; i <= npt; ++i) {
      const float wl = p.Histogram_Wavelength[static_cast<std::size_t>(i - 1)];
      g.o("(4F15.5)", {wl, g.v(40 + i), g.dd(40 + i), g.ss(40 + i)});
      g.m("(3F15.5,/)", {wl, g.v(40 + i), g.ss(40 + i)});
    }
  }
  if (p.Abs_Model == 1) {
    g.o("(A)", {std::string_view(" => Coefficients for modelling the absorption correction")});
    g.o("(A)", {std::string_view(" ->  A, B, C, D coefficients (exponential) ")});
    Items e;
    g.values(e, 13, 16);
    g.o("(4F12.5)", e);
    g.o("(A)", {std::string_view(" -> Absorption Chebychev coefficients for horizontal variable ")});
    value_shift_sigma_rows(g, 17);
    g.o("(A)", {std::string_view(" -> Absorption Chebychev coefficients for vertical variable ")});
    value_shift_sigma_rows(g, 29);
    g.o("(A)", {std::string_view(" ")});
  } else if (p.Abs_Model == 2) {
    g.o("(A)", {std::string_view(" ")});
    g.o("(A)", {std::string_view(" -> Absorption Coefficients for pseudo-spherical correction ")});
    Items v{std::string_view(" Values: ")}, d{std::string_view(" Shifts: ")}, s{std::string_view(" Sigmas: ")};
    for (int k = 13; k <= 18; ++k) {
      v.push_back(g.v(k));
      d.push_back(g.dd(k));
      s.push_back(g.ss(k));
    }
    g.o("(A,6F12.5)", v);
    g.o("(A,6F12.5)", d);
    g.o("(A,6F12.5)", s);
  }
  if (p.Det_Eff == 1) {
    g.o("(A)", {std::string_view(" ")});
    g.o("(A)", {std::string_view(" -> Detector Efficiency correction coefficients ")});
    if (p.Job == 0 || p.Job == 2)
      g.o("(A)", {std::string_view("    The First coefficient is the synchrotron polarisation: rho ")});
    value_shift_sigma_rows(g, 1);
  }
}

// Runs after the shifts are applied and before the summary and parameter records are written, so
// those two show the guarded values. P0 must not exceed 1, and slots 10..12 are checked for
// negative values.
void microabsorption(Globals& g) {
  // Subtracts the shift recorded for the slot and halves its multiplier. Since a shift is R * m *
  // vx(p), the same solution then moves this item half as far. For example, a value of 1.05
  // reached by a shift of 0.08 returns to 0.97, and a multiplier of 1 becomes 0.5.
  const auto restore = [&](int k) {
    g.at(k).Value -= g.dd(k);
    codes::Set_Multiplier(g.at(k), 0.5f * g.at(k).Multiplier);
  };
  if (g.v(10) > 1.0f) {
    restore(10);
    job::Write_Screen_Line(" Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
    // Uses put directly instead of g.o, so the warning reaches the listing even when the listing
    // switch of this cycle is off.
    put(kOut, "(/,A,/,A)",
        {" ----> Warning! Microabsorption parameter P0 >1 !", "       Program is fixing P0 to previous value (s.d. unreliable)"});
  }
  for (int k = 10; k <= 12; ++k) {
    if (g.v(k) >= 0.0f) continue;
    restore(k);
    job::Write_Screen_Line(" Warning! Some microabsorption parameter < 0");
    job::Write_Screen_Line(" Program is fixing such parameters to previous values! ");
    put(kOut, "(/,A,/,A)",
        {" ----> Warning! Some microabsorption parameter is negative!",
         "    Program is fixing such parameters to previous values (s.d. unreliables)"});
    break;
  }
  // The value column is read after the guards, while the shift and sigma columns still hold what
  // the cycle computed.
  Items t{std::string_view(" => Microabsorption parameters ==> ")};
  g.triples(t, 10, 12);
  g.o("(/,A,/,3(1X,3F12.5,/))", t);
}

// Picks the background model from Nba and its sign, then lists the slots that model uses, starting
// at slot 14. It needs a writable Globals because the file-background branch can replace sigmas. A
// model with no branch here lists nothing.
void background(Globals& g) {
  const auto& p = job::Pattern(g.n);
  const int nb = p.Nba;
  const bool neg = p.Nba_Sign < 0;
  // Nba holds the size and Nba_Sign the sign, so Nba = 4 with a negative sign is model -4, the
  // cosine series. Interpolated points are a positive count from 2 or a negative one from 6;
  // smaller sizes select the functional models below.
  const int model = neg ? -nb : nb;
  const bool points = (!neg && nb >= 2) || (neg && nb >= 6);
  if (points) {
    // Point i lies in slot 13 + i, so 20 points occupy 14..33. The cap at 290 keeps the range
    // clear of slot 291, where the coefficients of the user-given profiles begin.
    const int last = std::min(13 + nb, 290);
    Items t{std::string_view(" => Background Parameters (linear interpolation)  ==>")}, s = t;
    g.triples(t, 14, last);
    g.pairs(s, 14, last);
    g.o("(A,/,1(5X,3G15.6))", t);
    g.m("(A,/,1(29X,2G15.6))", s);
    return;
  }
  // Writes a keyed record of values and a SIGM record of the matching sigmas under it. Callers
  // pass at most six slots, which fills one line of the layout.
  const auto back_sigm = [&](const char* key, int a, int b) {
    Items v{std::string_view(key)}, s{std::string_view("SIGM ")};
    g.values(v, a, b);
    g.sigmas(s, a, b);
    g.r("(A,6G12.4)", v);
    g.r("(A,6G12.4)", s);
  };
  // These three models share the polynomial in slots 14..19. Model -3 continues it in 20..25, and
  // model -1 adds the Debye terms in 26..37.
  if (model == 0 || model == -1 || model == -3) {
    Items t{std::string_view(" => Background Polynomial Parameters ==>")}, s = t;
    g.triples(t, 14, 19);
    g.pairs(s, 14, 19);
    g.o("(A,/,1(5X,3G12.5))", t);
    if (model == -3) {
      Items t2;
      g.triples(t2, 20, 25);
      g.o("(5X,3G12.5)", t2);
    }
    g.m("(A,/,1(29X,2G12.5))", s);
    if (model == -3) {
      Items s2;
      g.pairs(s2, 20, 25);
      g.m("(29X,2G12.5)", s2);
    }
    g.m("(A)", {std::string_view(" ")});
    back_sigm("BACK ", 14, 19);
    if (model == -3) {
      Items b{std::string_view("BACK ")}, s3{std::string_view("SIGM ")};
      g.pairs(b, 20, 25);
      g.pairs(s3, 20, 25);
      g.r("(A,12G12.4)", b);
      g.r("(A,12G12.4)", s3);
    }
    if (model == -1) {
      Items t3{std::string_view(" => Background Debye-Parameters ==>"),
               std::string_view("     Bc       DBc       SBc           d       Dd        Sd")};
      Items s4{std::string_view(" => Background Debye-Parameters ==>"),
               std::string_view("      Bc        SBc            d       Sd")};
      // Each Debye term is split over two blocks six slots apart, so term 1 is slots 26 and 32 and
      // term 6 is slots 31 and 37. Interleaving them here puts both halves of a term on one line,
      // under the Bc and d headings.
      for (int i = 1; i <= 6; ++i) {
        g.triples(t3, 25 + i, 25 + i);
        g.triples(t3, 31 + i, 31 + i);
        g.pairs(s4, 25 + i, 25 + i);
        g.pairs(s4, 31 + i, 31 + i);
      }
      g.o("(/,A,/,/,A,/,/,1(3F10.4,2X,3F10.4))", t3);
      g.m("(/,A,/,/,A,/,/,1(2F10.4,2X,2F10.4))", s4);
      g.m("(A)", {std::string_view(" ")});
      back_sigm("BACQ ", 26, 31);
      back_sigm("BACD ", 32, 37);
    }
  } else if (model == -4 || model == -5) {
    const bool cos = model == -4;
    // The cosine series spans 18 coefficients, slots 14..31, and the Chebychev series 24, slots
    // 14..37.
    const int last = cos ? 31 : 37;
    Items t{std::string_view(cos ? " =>  Cosine Fourier Background Parameters ==>"
                                 : " =>  Chebychev Polynomials Background Parameters ==>")};
    Items s{std::string_view(cos ? " => Cosine Fourier Background Parameters ==>"
                                 : " => Chebychev Polynomials Background Parameters ==>")};
    g.triples(t, 14, last);
    g.pairs(s, 14, last);
    g.o("(A,/,1(5X,3G12.5))", t);
    g.m("(A,/,1(29X,2G12.5))", s);
    g.m("(A)", {std::string_view(" ")});
    back_sigm("BACK ", 14, 19);
    back_sigm("BACK ", 20, 25);
  } else if (model == 1) {
    // Transformation of a file background: wild c or d go back to 0.
    if (g.refined(16) && std::fabs(g.v(16)) > 0.1f) {
      // Slot 16 has its sigma at index 15. The 0.9999 replaces the computed sigma in all the
      // output below, so a refined value of 0.25 is listed as 0 with sigma 0.9999; the shift
      // column is left as it was.
      g.at(16).Value = 0.0f;
      g.s[15] = 0.9999f;
    }
    if (g.refined(17) && std::fabs(g.v(17)) > 3.0f) {
      g.at(17).Value = 0.0f;
      g.s[16] = 0.9999f;
    }
    Items t{std::string_view(" => Background transforming coefficients ==>")};
    g.triples(t, 14, 17);
    g.o("(/,A,/,1(10X,3F16.6))", t);
    Items s{std::string_view(" => Background transforming coefficients  ==>"),
            std::string_view("         a/Sa          b/Sb          c/Sc          d/Sd ")};
    // All four values go first and then all four sigmas, because the layout prints them as two
    // rows under the a/Sa to d/Sd heading. pairs would mix them.
    g.values(s, 14, 17);
    g.sigmas(s, 14, 17);
    g.m("(/,A,/,/,A,/,/,4(F14.5),/,4(F14.5))", s);
    g.m("(A)", {std::string_view(" ")});
    back_sigm("BACT ", 14, 17);
  }
}

void user_profiles(const Globals& g) {
  const auto& p = job::Pattern(g.n);
  if (p.MORE != 2 && p.MORE != 3) return;
  // Holds the count to ten coefficients, slots 291..300. With no profile the item lists contain
  // just the heading.
  const int m = std::clamp(p.N_Back_Profiles, 0, 10);
  const std::string_view h = " => Additional background coefficients (linear combination of user-given profiles)";
  Items t{h}, s{h};
  for (int k = 291; k < 291 + m; ++k) {
    g.triples(t, k, k);
    g.pairs(s, k, k);
  }
  g.o("(A,/,1(5X,3F15.6))", t);
  g.m("(A,/,1(29X,2F15.6))", s);
}

// Slots 2 and 3 change meaning with Uni: time-of-flight constants for 1, energy constants for 2
// and angular shift parameters otherwise. For the first two kinds the pattern's effective
// constants are also renewed here.
void calibration(const Globals& g) {
  auto& p = job::Pattern(g.n);
  const auto& r = job::Resolution(g.n);
  if (p.Uni == 1) {
    g.o("(/,A,3F10.2)", {" => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):", g.v(2), g.dd(2), g.ss(2)});
    g.o("(A,3F10.2)", {" => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):", g.v(3), g.dd(3), g.ss(3)});
    g.m("(/,A,2F10.2)", {" => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):", g.v(2), g.ss(2)});
    g.m("(A,2F10.2)", {" => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):", g.v(3), g.ss(3)});
    // The slot holds a correction to the starting constant, and the sum is rebuilt from both on
    // each call instead of being accumulated. A starting value of 7000 with 1.5 in slot 2 gives
    // 7001.5.
    p.Dtt1_Eff = g.v(2) + r.Dtt1_i;
    p.Dtt2_Eff = g.v(3) + r.Dtt2_i;
    // Slots 4..8 are listed for this profile, but only 5 and 6 feed effective constants, the two
    // thermal ones.
    if (p.Npr == 10) {
      const char* texts[5] = {" => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
                              " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
                              " => T.O.F.- Width of cross-over in  dsp :"};
      for (int i = 0; i < 5; ++i) {
        g.o("(A,3F10.4)", {texts[i], g.v(4 + i), g.dd(4 + i), g.ss(4 + i)});
        g.m("(A,2F10.4)", {texts[i], g.v(4 + i), g.ss(4 + i)});
      }
      p.Dtt1t_Eff = g.v(5) + r.Dtt1t_i;
      p.Dtt2t_Eff = g.v(6) + r.Dtt2t_i;
    }
  } else if (p.Uni == 2) {
    g.o("(/,A,3F12.5)", {" => Energy-StE1 (       Eo=StE1*s       ):", g.v(2), g.dd(2), g.ss(2)});
    g.o("(A,3F12.5)", {" => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):", g.v(3), g.dd(3), g.ss(3)});
    g.m("(/,A,2F12.5)", {" => Energy-StE1 (       Eo=StE1*s       ):", g.v(2), g.ss(2)});
    g.m("(A,2F12.5)", {" => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):", g.v(3), g.ss(3)});
    p.Dtt1_Eff = g.v(2) + r.Dtt1_i;
    p.Dtt2_Eff = g.v(3) + r.Dtt2_i;
  } else {
    const char* c = p.Shift_Form_Flag ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
    g.o("(/,A,3F8.4)", {c, g.v(2), g.dd(2), g.ss(2)});
    g.o("(A,3F8.4)", {" => Sin(2theta)-shift parameter : ", g.v(3), g.dd(3), g.ss(3)});
    g.m("(A,2F8.4)", {c, g.v(2), g.ss(2)});
    g.m("(A,2F8.4)", {" => Sin(2theta)-shift parameter : ", g.v(3), g.ss(3)});
  }
}

}  // namespace

// First moves every refined global slot of the pattern, then derives what depends on the new
// values and lists them. The shifts must come first, because the wavelength, the guards and the
// calibration constants all read the moved slots. n_out and recorded are the caller's, so limit
// stops and parameter records carry on through this call.
void Global_Pattern_Results(int n, const Results_Switches& sw, int& n_out, Recorded_Flags& recorded) {
  Globals g{n, sw.out, sw.final_call, sw.rpa};
  const float R = job::Job().Control.R_gl;
  // The pattern's global slots, not its Laue-absorption slots.
  codes::For_Each_Pattern_Slot_Item(n, [&](const codes::Refinable_Item& item) {
    if (item.Address.Kind != codes::Item_Kind::Global_Slot) return;
    const Item_Update u = Update_Refined_Item(item.Value(), item.Stored_Number(), item.Stored_Multiplier(), R, n_out,
                                              recorded);
    const auto k = static_cast<std::size_t>(item.Address.Slot - 1);
    g.d[k] = u.Shift;
    g.s[k] = u.Sigma;
  });
  g.o("(/,A,I3,/)", {" ==> GLOBAL PARAMETERS FOR PATTERN#", n});
  g.m("(/,A,I3,/)", {" ==> GLOBAL PARAMETERS FOR PATTERN#", n});
  auto& p = job::Pattern(n);
  // This test must precede the use of slots 9 and 13. In a Laue pattern they hold detector and
  // absorption coefficients, which would otherwise be copied into the wavelength and the ratio.
  if (p.Uni == 10) {
    laue_pattern(g);
    return;
  }
  // One refined wavelength replaces both stored ones. A zero or negative result is not copied, so
  // the pattern keeps its former wavelengths; the ratio below follows the same rule.
  if (g.refined(9) && g.v(9) > 0.0f) p.Lambda1 = p.Lambda2 = g.v(9);
  if (g.refined(13) && g.v(13) > 0.0f) p.Ratio[1] = g.v(13);
  g.o("(/,' => Zero-point: ',3F10.4)", {g.v(1), g.dd(1), g.ss(1)});
  if (g.refined(9)) g.o("(A,3F10.6)", {" => Refined wavelength: ", g.v(9), g.dd(9), g.ss(9)});
  if (g.refined(13)) g.o("(A,3F10.6)", {" => Refined ratio(Lamba2/Lambda1): ", g.v(13), g.dd(13), g.ss(13)});
  const bool micro = p.MORE == 1 || p.MORE == 3;
  if (micro) microabsorption(g);
  g.m("(/,' => Zero-point: ',2F10.4)", {g.v(1), g.ss(1)});
  if (g.refined(9)) g.m("(A,2F10.6)", {" => Refined wavelength: ", g.v(9), g.ss(9)});
  if (g.refined(13)) g.m("(A,2F10.6)", {" => Refined ratio(Lamba2/Lambda1): ", g.v(13), g.ss(13)});
  if (micro) {
    Items s{std::string_view(" => Microabsorption parameters ==> ")};
    g.pairs(s, 10, 12);
    g.m("(/,A,/,3(29X,2F12.5,/))", s);
  }
  g.r("(A,2F10.5)", {"ZERO ", g.v(1), g.ss(1)});
  if (g.refined(9)) g.r("(A,2F10.5)", {"LAMB ", g.v(9), g.ss(9)});
  if (micro) {
    Items s{std::string_view("MICR ")};
    g.pairs(s, 10, 12);
    g.r("(A,6F10.5)", s);
  }
  // The background comes after the zero-point, wavelength and microabsorption records and keeps
  // its own guard ahead of its own listing, so no file receives a coefficient before it was
  // checked.
  background(g);
  user_profiles(g);
  calibration(g);
  Write_Reliability_Factors(n, sw.out, sw.final_call, sw.cycle, sw.labels);
}

}  // namespace refine::cycle::detail
