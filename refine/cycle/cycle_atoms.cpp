// The phase and atom results of a cycle: the phase header and reflection
// counts, the atom items with their listing factors (a coordinate along the
// layer axis listed in angstroms), the displacement groups, the betas or the
// rigid-body description, the form-factor items with the guard against wild
// shifts and the moment they give, and the distance and angle restraints.
#include <cmath>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_results_detail.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"

namespace refine::cycle::detail {

namespace {

using Items = std::vector<tx::OutItem>;
// Degrees per radian. The larger constant gives thousandths of a degree, so that an angle's sigma
// can be printed as an integer behind a value with three decimals.
constexpr double kDeg = 57.29577951308232;
constexpr double kDeg1000 = 57295.77951308232;

// Shift and sigma of the 64 items of one atom.
struct Atom_Work {
  // An item number n is kept at index n - 1. Both arrays start at zero, so an item that no block
  // updates is listed with zero shift and sigma.
  std::array<float, job::kAtomSlots> d{}, s{};
};

// The context handed to the blocks of one phase. It keeps a reference to the switches, so it must
// not outlive them. The factors f stay at 1 except on a layer axis, where f holds the cell length.
struct Phase_Ctx {
  int k;
  const Results_Switches& sw;
  int nat = 0;  // atoms of the phase, bounded by the atom table
  std::array<float, 3> f{1.0f, 1.0f, 1.0f};
  // Each of the three writers is gated by its own switch. The item list is built before the gate
  // is tested, so expressions in the arguments are evaluated even when nothing is written.
  void o(std::string_view lay, const Items& it) const {
    if (sw.out) put(kOut, lay, it);
  }
  void m(std::string_view lay, const Items& it) const {
    if (sw.final_call) put(kSum, lay, it);
  }
  void r(std::string_view lay, const Items& it) const {
    if (sw.rpa) put(kRpa, lay, it);
  }
};

// The sign of Jbt does not matter here: -1 counts as magnetic just as 1 does, while 10 or 15
// counts only with a nonzero MagMat. The result sets how many items atoms_block updates and
// whether N_t is examined for anisotropy.
bool magnetic(const job::Phase_Control& pc) {
  const int j = std::abs(pc.Jbt);
  return j == 1 || j == 5 || ((j == 10 || j == 15) && pc.MagMat != 0);
}

// Turns a sigma into a count of units in the last printed decimal, for the bracketed form. With
// factor 1e5 a sigma of 0.000125 becomes 12.5 before trunc_int, and it is printed next to a value
// with five decimals.
long long scaled(float sigma, double factor) { return trunc_int(sigma * static_cast<float>(factor)); }

// Applies the cycle's shift to one item, numbered from 1, and keeps the shift and sigma in w for
// the listing rows. A second call for the same item in one cycle would shift it again, so the item
// ranges of the blocks matter.
void update(job::Atom_Record& a, int item, float R, Atom_Work& w, int& n_out, Recorded_Flags& recorded) {
  const auto i = static_cast<std::size_t>(item - 1);
  const Item_Update u = Update_Refined_Item(a.P[i], a.N[i], a.M[i], R, n_out, recorded);
  w.d[i] = u.Shift;
  w.s[i] = u.Sigma;
}

// Must run before the atom rows, since it writes their column titles. Without atoms the titles are
// left out, but the phase name, reflection counts and kRpa records are still written under their
// own switches.
void header(const Phase_Ctx& c, bool with_atoms) {
  const auto& pc = job::Phase(c.k);
  const auto& j = job::Job();
  // An owned copy of the name. The views placed in the item lists below point into it, so it has
  // to live until the last put of this function.
  const std::string name(codes::Phase_Areas(c.k).Phase_Name_Line.view());
  c.o("(' ',87('-'),/,A,I2,A,A70,/,' ',87('-'))", {" => Phase ", c.k, " Name: ", std::string_view(name)});
  if (with_atoms) {
    if (pc.Jbt == 4)
      c.o("(A,/,/,A,/,A,/)", {" => New parameters, shifts, and standard deviations",
                              std::string_view(" Atom        x1     dx1     sx1       y2     dy2     sy2       "
                                               "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5"),
                              "          Thet7     dP7     sT7     Phi8     dP8     sP8"});
    else
      c.o("(A,/,/,A,/)", {" => New parameters, shifts, and standard deviations",
                          std::string_view(" Atom        x       dx      sx       y       dy      sy       "
                                           "z       dz      sz       B       dB      sB"
                                           "      occ.    docc.   socc.")});
  }
  if (c.sw.final_call) {
    Items it;
    // The layout reads each dash as a separate A1 item, so exactly 78 must be pushed here and
    // again after the symbol. A different number would move the later items onto the wrong fields.
    for (int i = 0; i < 78; ++i) it.push_back(std::string_view("-"));
    it.push_back(std::string_view(" => Phase No. "));
    it.push_back(c.k);
    it.push_back(std::string_view(name));
    it.push_back(pc.Spg_Symbol.view());
    for (int i = 0; i < 78; ++i) it.push_back(std::string_view("-"));
    put(kSum, "(/,78A1,/,A,I2,1X,A40,A20,/,78A1,/)", it);
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      const auto& pp = job::Phase_Pattern(c.k, n);
      // Patterns are numbered from 1 while the flag array starts at 0. A pattern is reported only
      // if its flag is 1 and this phase contributes to it.
      if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(n - 1)] != 1 || pp.Contribution != 1) continue;
      const int count = std::abs(pp.Irf) == 4 ? pp.Nrefl_Int : pp.Nrefl;
      const auto& p = job::Pattern(n);
      // Two wavelengths count as different only beyond 1e-6, which absorbs float rounding. For
      // 1.5406 and 1.5444 the count is followed by "/2"; the printed count itself is not halved.
      const std::string_view mark = std::fabs(p.Lambda1 - p.Lambda2) > 1.0e-6f ? "/2" : "  ";
      put(kSum, "(A,I3,A,I6,A,/)", {" =>  No. of reflections for pattern#: ", n, ":", count, mark});
    }
  }
  c.r("(A,I1,1X,A30)", {"PHAS", c.k, std::string_view(name)});
  c.r("(A,A20)", {"SPGR ", pc.Spg_Symbol.view()});
  c.r("(A,I4)", {"NATM ", pc.Nat});
  c.r("(A,4I4)", {"COND ", pc.Jbt, pc.Atom_Data_Level, pc.Str, pc.Furth});
  // These titles go straight to kSum without the gated writer m, so the final-call test has to be
  // made here.
  if (with_atoms && c.sw.final_call) {
    if (pc.Jbt == 4) {
      put(kSum, "(/,A,/)", {"   ==> ATOM PARAMETERS (Rigid Body description) :"});
      line(kSum, "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult");
      line(kSum, "            Thet7   sT7    Phi8   sP8");
    } else {
      put(kSum, "(/,A,/)", {" ==> ATOM PARAMETERS:"});
      line(kSum, "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult");
    }
  }
}

// Updates the leading items of each atom and then, if atoms are listed, writes its rows. The
// values printed are therefore those after the shift.
void atoms_block(Phase_Ctx& c, int first, bool with_atoms, std::vector<Atom_Work>& work, int& n_out,
                 Recorded_Flags& recorded) {
  const auto& pc = job::Phase(c.k);
  const float R = job::Job().Control.R_at;
  // In a magnetic phase items 6 to 8 are not updated by this block. Other phases include them, and
  // items 7 and 8 are the angles listed below when Jbt is 4.
  const int K = magnetic(pc) ? 5 : 8;
  for (int ia = 0; ia < c.nat; ++ia) {
    auto& a = job::Atom(first + ia);
    auto& w = work[static_cast<std::size_t>(ia)];
    for (int item = 1; item <= K; ++item) update(a, item, R, w, n_out, recorded);
    // The test comes after the updates on purpose of order: a phase without an atom listing still
    // has its items shifted.
    if (!with_atoms) continue;
    const auto sg = [&](int item) { return Listed_Sigma(w.s[static_cast<std::size_t>(item - 1)]); };
    const auto P = [&](int item) { return a.P[static_cast<std::size_t>(item - 1)]; };
    const auto D = [&](int item) { return w.d[static_cast<std::size_t>(item - 1)]; };
    // The coordinates in this record are written as stored, without the layer-axis factor. Only
    // the listing and the summary are scaled.
    c.r("(A,A,5F10.5,2I3,I5)", {"ATOM ", a.Label.view(), P(1), P(2), P(3), P(4), P(5), a.In, a.Fin, a.Spc});
    c.r("(A,5F10.5)", {"SIGM     ", sg(1), sg(2), sg(3), sg(4), sg(5)});
    Items t{a.Label.view()};
    for (int x = 1; x <= 3; ++x) {
      // Value, shift and sigma take the same factor, so they stay in one unit. With layer axis 3
      // and a length of 10, a z of 0.25 with sigma 0.001 is listed as 2.5 with 0.01.
      const float f = c.f[static_cast<std::size_t>(x - 1)];
      t.push_back(P(x) * f);
      t.push_back(D(x) * f);
      t.push_back(sg(x) * f);
    }
    for (int x = 4; x <= 5; ++x) {
      t.push_back(P(x));
      t.push_back(D(x));
      t.push_back(sg(x));
    }
    c.o("(1X,A,2X,5(3F8.5,1X))", t);
    if (pc.Jbt == 4) {
      // With Vek below 1, items 7 and 8 are printed as stored. Otherwise they are held in radians
      // and converted to degrees, value, shift and sigma alike.
      if (a.Vek < 1) {
        c.o("(1X,8X,2(3F8.5,1X))", {P(7), D(7), w.s[6], P(8), D(8), w.s[7]});
      } else {
        const auto g = [](float v) { return static_cast<double>(v) * kDeg; };
        c.o("(1X,8X,2(3F8.3,1X))", {g(P(7)), g(D(7)), g(w.s[6]), g(P(8)), g(D(8)), g(w.s[7])});
      }
    }
    // The multiplicities run through the atoms of all phases from index 0, whereas first is
    // numbered from 1, hence the subtraction.
    const int mult = setup::State().Site_Multiplicity[static_cast<std::size_t>(first + ia - 1)];
    // Each sigma factor must match the decimals of its value: 1e5 for the coordinates in F8.5 and
    // 1e3 for items 4 and 5 in F6.3. Changing a layout means changing the factor with it.
    c.m("(1X,A,1X,3(F8.5,'(',I4,') '),2(F6.3,'(',I3,') '),I4)",
        {a.Label.view(), P(1) * c.f[0], scaled(sg(1) * c.f[0], 1.0e5), P(2) * c.f[1], scaled(sg(2) * c.f[1], 1.0e5),
         P(3) * c.f[2], scaled(sg(3) * c.f[2], 1.0e5), P(4), scaled(sg(4), 1.0e3), P(5), scaled(sg(5), 1.0e3), mult});
    if (pc.Jbt == 4) {
      if (a.Vek < 1)
        c.m("(A,2(F8.5,A,I4,A))", {"        ", P(7), "(", scaled(w.s[6], 1.0e5), ") ", P(8), "(", scaled(w.s[7], 1.0e5), ") "});
      else
        c.m("(A,2(F8.3,A,I4,A))", {"        ", static_cast<double>(P(7)) * kDeg, "(", scaled(w.s[6], kDeg1000), ") ",
                                   static_cast<double>(P(8)) * kDeg, "(", scaled(w.s[7], kDeg1000), ") "});
    }
  }
}

// Handles the groups of seven items that start at item 19: three real components, then three
// imaginary components and a phase. It does nothing unless Jbt is 15 or -15 and DepMat is nonzero.
void displacement_block(const Phase_Ctx& c, int first, std::vector<Atom_Work>& work, int& n_out,
                        Recorded_Flags& recorded) {
  const auto& pc = job::Phase(c.k);
  if (std::abs(pc.Jbt) != 15 || pc.DepMat == 0) return;
  const float R = job::Job().Control.R_at;
  c.o("(/,/,A,/,/,A)", {" => Atomic Displacement parameters, shifts, and standard deviations",
                        " Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    sDz         DPhas  dDPhas sDPhas"});
  c.m("(/,A,/,/,A,/)", {" ==> Atomic Displacement parameters:",
                        "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas"});
  for (int ia = 0; ia < c.nat; ++ia) {
    auto& a = job::Atom(first + ia);
    auto& w = work[static_cast<std::size_t>(ia)];
    // The group count of the atom is held between zero and the maximum, so a negative count gives
    // no rows.
    const int groups = std::clamp(a.Nki, 0, job::kMaxDependentContributions);
    for (int g = 1; g <= groups; ++g) {
      // Group 1 covers items 19 to 25, group 2 items 26 to 32, and so on. Group 6 ends at 60, and
      // a group 7 would need items 61 to 67 of the 64.
      const int b = 19 + 7 * (g - 1);
      for (int item = b; item <= b + 6 && item <= job::kAtomSlots; ++item) update(a, item, R, w, n_out, recorded);
      // A group that runs past the last slot has its existing items updated but is not listed,
      // because the row builders below would read beyond the arrays.
      if (b + 6 > job::kAtomSlots) continue;
      const auto tri = [&](Items& it, int item) {
        const auto i = static_cast<std::size_t>(item - 1);
        it.push_back(a.P[i]);
        it.push_back(w.d[i]);
        it.push_back(Listed_Sigma(w.s[i]));
      };
      const auto sc = [&](Items& it, int item) {
        const auto i = static_cast<std::size_t>(item - 1);
        it.push_back(a.P[i]);
        it.push_back(scaled(Listed_Sigma(w.s[i]), 1.0e5));
      };
      Items re, im, sre, sim;
      for (int q = 0; q < 3; ++q) {
        tri(re, b + q);
        sc(sre, b + q);
      }
      for (int q = 3; q < 7; ++q) {
        tri(im, b + q);
        sc(sim, b + q);
      }
      im.push_back(std::string_view("  <-- imaginary component+phase"));
      sim.push_back(std::string_view(" <-- imaginary components"));
      // Only the first group carries the atom label; later groups get blanks. The prefix is
      // inserted last, yet must stand first because each layout begins with a text field.
      if (g == 1) {
        re.insert(re.begin(), a.Label.view());
        c.o("(1X,A,2X,3(3F8.5,1X))", re);
        im.insert(im.begin(), std::string_view("    "));
        c.o("(1X,A,2X,4(3F8.5,1X),A)", im);
      } else {
        re.insert(re.begin(), std::string_view("         "));
        c.o("(A,3(3F8.5,1X))", re);
        im.insert(im.begin(), std::string_view("         "));
        c.o("(A,4(3F8.5,1X),A)", im);
      }
      sre.insert(sre.begin(), g == 1 ? a.Label.view() : std::string_view("      "));
      c.m("(1X,A,2X,3(F8.5,'(',I4,') '))", sre);
      sim.insert(sim.begin(), g == 1 ? std::string_view("      ") : std::string_view("    "));
      c.m("(1X,A,2X,4(F8.5,'(',I4,') '),A)", sim);
    }
  }
}

double angle_out(float v, int kind, bool theta) {
  // Chi always in degrees; theta and phi by the coordinate kind.
  const bool deg = kind == 0 || kind == 3 || (kind == 2 && theta);
  // Kinds 0 and 3 convert both angles, kind 2 converts theta only, and other kinds convert
  // neither. For kind 2, a theta of 0.5 prints as 28.648 while a phi of 0.5 stays 0.5.
  return deg ? static_cast<double>(v) * kDeg : static_cast<double>(v);
}

// Items 13 to 18 are betas in ordinary phases, but with Jbt 4 items 9 to 15 describe the rigid
// body. The damping factor is R_an here, not the R_at used by the atom and displacement blocks.
void betas_block(const Phase_Ctx& c, int first, std::vector<Atom_Work>& work, int& n_out, Recorded_Flags& recorded) {
  const auto& pc = job::Phase(c.k);
  const float R = job::Job().Control.R_an;
  if (pc.Jbt == 4) {
    c.o("(/,A,/,A,/,A,/)", {std::string_view(" Atom        r9       dr9       sr9     the10      dt10      st10     phi11      dP11      sP11"),
                            std::string_view("           Xo12      dX12      sX12      Yo13      dY13      sY13      Zo14      dZ14      sZ14"),
                            "          Chi15      dC15      sC15"});
    c.m("(/,A,/,/,A,/,A,/)", {" =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):",
                              " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
                              "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15"});
  } else {
    c.o("(/,A,/,A)", {std::string_view(" Atom         B11      DB11      SB11       B22      DB22      SB22       B33      DB33      SB33"),
                      std::string_view("              B12      DB12      SB12       B13      DB13      SB13       B23      DB23      SB23")});
    c.m("(/,A,/,/,A,/,A,/)", {" =>   Anisotropic Betas*1E04", " Name        B11     B22     B33     B12     B13     B23  ",
                              "            sB11    sB22    sB33    sB12    sB13    sB23  "});
  }
  for (int ia = 0; ia < c.nat; ++ia) {
    auto& a = job::Atom(first + ia);
    auto& w = work[static_cast<std::size_t>(ia)];
    const auto P = [&](int item) { return a.P[static_cast<std::size_t>(item - 1)]; };
    const auto D = [&](int item) { return w.d[static_cast<std::size_t>(item - 1)]; };
    const auto G = [&](int item) { return w.s[static_cast<std::size_t>(item - 1)]; };
    if (pc.Jbt == 4) {
      // A free anisotropic atom's betas are items 13 to 18; those after 15
      // are left to the form-factor block when the atom has a model.
      const int last = a.N_t >= 2 && a.N_t < 4 ? 18 : 15;
      // With N_t of 2 or 3 the update runs to 18. From 4 upwards it stops at 15 and
      // form_factor_block goes on from 16; that block skips smaller N_t in these phases, so the
      // two ranges never overlap.
      for (int item = 9; item <= last; ++item) update(a, item, R, w, n_out, recorded);
      const int kind = a.Mag;
      // Chi is converted here regardless of the kind, which governs only items 10 and 11.
      const double chi = static_cast<double>(P(15)) * kDeg, dchi = static_cast<double>(D(15)) * kDeg,
                   schi = static_cast<double>(G(15)) * kDeg;
      if (a.Vek < 1) {
        Items t{a.Label.view()};
        for (int item = 9; item <= 14; ++item) {
          t.push_back(P(item));
          t.push_back(D(item));
          t.push_back(G(item));
        }
        t.push_back(chi);
        t.push_back(dchi);
        t.push_back(schi);
        c.o("(1X,A,9F10.6,/,7X,9F10.6,/,7X,9F10.6,/,7X,9F10.6)", t);
        c.m("(1X,A,6(1X,F9.5),/,7X,8(1X,F9.5))",
            {a.Label.view(), P(9), P(10), P(11), P(12) * c.f[0], P(13) * c.f[1], P(14) * c.f[2], chi, G(9), G(10),
             G(11), G(12) * c.f[0], G(13) * c.f[1], G(14) * c.f[2], schi});
      } else {
        // The last argument picks value (0), shift (1) or sigma (2). All three go through the same
        // conversion, so an angle and its error always share a unit.
        const auto ang = [&](int item, bool theta, int which) {
          const float v = which == 0 ? P(item) : which == 1 ? D(item) : G(item);
          return angle_out(v, kind, theta);
        };
        c.o("(1X,A,3F10.6,6F10.3,/,7X,9F10.6,/,7X,3F10.3,6F10.6,/,7X,9F10.6)",
            {a.Label.view(), P(9), D(9), G(9), ang(10, true, 0), ang(10, true, 1), ang(10, true, 2), ang(11, false, 0),
             ang(11, false, 1), ang(11, false, 2), P(12) * c.f[0], D(12) * c.f[0], G(12) * c.f[0], P(13) * c.f[1],
             D(13) * c.f[1], G(13) * c.f[1], P(14) * c.f[2], D(14) * c.f[2], G(14) * c.f[2], chi, dchi, schi});
        c.m("(1X,A,2(1X,F9.5),4(1X,F9.3),/,7X,6(1X,F9.5),2(1X,F9.3))",
            {a.Label.view(), P(9), G(9), ang(10, true, 0), ang(10, true, 2), ang(11, false, 0), ang(11, false, 2),
             P(12) * c.f[0], G(12) * c.f[0], P(13) * c.f[1], G(13) * c.f[1], P(14) * c.f[2], G(14) * c.f[2], chi, schi});
      }
    } else {
      for (int item = 13; item <= 18; ++item) update(a, item, R, w, n_out, recorded);
      Items t{a.Label.view()};
      Items s{a.Label.view()};
      // The listing takes value, shift and sigma together, while the summary takes six values and
      // then six sigmas. The summary is scaled by 1e4, so a beta of 0.00123 prints as 12.3.
      for (int item = 13; item <= 18; ++item) {
        t.push_back(P(item));
        t.push_back(D(item));
        t.push_back(G(item));
        s.push_back(P(item) * 1.0e4f);
      }
      for (int item = 13; item <= 18; ++item) s.push_back(G(item) * 1.0e4f);
      c.o("(1X,A,9F10.6,/,7X,9F10.6)", t);
      c.m("(1X,A,1X,6F8.1,/,8X,6F8.1)", s);
      // Write_Thermal_Ellipsoids of the final writing: its eigen-analysis of
      // the atom's tensor goes to the listing at the final call.
      if (c.sw.final_call && state().Thermal_Ellipsoids != nullptr) {
        // The tensor is passed in the order 11, 22, 33, 12, 13, 23, on the same 1e4 scale as the
        // summary, and holds the values after this cycle's shift.
        std::array<float, 6> b{};
        for (int item = 13; item <= 18; ++item) b[static_cast<std::size_t>(item - 13)] = P(item) * 1.0e4f;
        state().Thermal_Ellipsoids(c.k, b);
      }
    }
  }
}

// Runs after betas_block and shares its work array: the shifts and sigmas printed here for the
// items already updated there are the ones that block stored.
void form_factor_block(const Phase_Ctx& c, int first, std::vector<Atom_Work>& work, int& n_out,
                       Recorded_Flags& recorded) {
  const auto& pc = job::Phase(c.k);
  const float R = job::Job().Control.R_an;
  c.o("(/,1X,A,/)", {"=>", "Form-Factor Parameters and ADPs:"});
  c.o("(/,1X,A)", {"Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4.."});
  c.o("(/,1X,A,/)", {"Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23"});
  c.m("(/,1X,A,A,/)", {"=>", "Form-Factor Parameters and ADPs:"});
  for (const char* h : {"Atom        f1        f2        f3        f4        f5        f6        f7",
                        "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                        "            f8        f9       f10       f11       f12       f13       f14",
                        "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                        "         bet11     bet22     bet33     bet12     bet13     bet23          ",
                        "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23          "}) {
    std::string t(h);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    c.m("(A)", {std::string_view(t)});
  }
  for (int ia = 0; ia < c.nat; ++ia) {
    auto& a = job::Atom(first + ia);
    // In a rigid-body phase an atom with N_t below 4 is neither updated nor listed here.
    if (pc.Jbt == 4 && a.N_t < 4) continue;
    auto& w = work[static_cast<std::size_t>(ia)];
    // The block of betas, which runs before this one at these levels, has
    // shifted items 13 to 18 (13 to 15 in a rigid-body phase): each item
    // takes its shift once.
    const int first_item = pc.Jbt == 4 ? 16 : 19;
    for (int item = first_item; item <= job::kAtomSlots; ++item) {
      const auto i = static_cast<std::size_t>(item - 1);
      const int p = a.N[i];
      // A zero code leaves the value alone and clears shift and sigma, and skips the lookup vx(p),
      // which is meant for a nonzero code.
      if (p == 0) {
        w.d[i] = w.s[i] = 0.0f;
        continue;
      }
      // Worked out beforehand only to test its size; update does the actual change. With R 0.5,
      // multiplier 1 and vx(p) 30 the shift is 15 and is refused, while vx(p) 10 gives 5 and is
      // applied.
      const float shift = R * a.M[i] * vx(p);
      if (std::fabs(shift) > 10.0f) {
        // A wild shift keeps the value of this cycle (its sd is unreliable).
        w.d[i] = w.s[i] = 0.0f;
        job::Write_Screen_Line(" Warning! A form-factor parameter is undergoing a crazy variation!");
        job::Write_Screen_Line(" Program is fixing such parameter to its previous value! ");
        // Written directly to kOut, so the warning appears even when the listing switch is off. It
        // is repeated for each item refused.
        put(kOut, "(/,A,/,A)",
            {" ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
             "       Program is fixing such parameter to its previous value (s.d. unreliable)"});
        continue;
      }
      update(a, item, R, w, n_out, recorded);
    }
    const auto P = [&](int item) { return a.P[static_cast<std::size_t>(item - 1)]; };
    const auto D = [&](int item) { return w.d[static_cast<std::size_t>(item - 1)]; };
    const auto G = [&](int item) { return w.s[static_cast<std::size_t>(item - 1)]; };
    Items t{a.Label.view()};
    for (int item = 13; item <= 32; ++item) {
      t.push_back(P(item));
      t.push_back(D(item));
      t.push_back(G(item));
    }
    c.o("(1X,A,6F12.6,/,6(7X,6F12.6,/))", t);
    // Values and sigmas alternate in rows of seven: items 19 to 25, their sigmas, items 26 to 32,
    // their sigmas. This order has to agree with the titles above.
    Items s{a.Label.view()};
    for (int item = 19; item <= 25; ++item) s.push_back(P(item));
    for (int item = 19; item <= 25; ++item) s.push_back(G(item));
    for (int item = 26; item <= 32; ++item) s.push_back(P(item));
    for (int item = 26; item <= 32; ++item) s.push_back(G(item));
    c.m("(1X,A,7(1X,F9.5),/,3(7X,7(1X,F9.5),/))", s);
    const std::string key(a.Species.view());
    const bool moment_key = key == "DIPO" || key == "DISP" || key == "HXAP" || key == "QUAD" || key == "MULT";
    // Item 19 alone gives the moment unless the key is MULT, where item 21 is added. The sigmas
    // are added linearly, not in quadrature: 2.0 and 0.5 with sigmas 0.03 and 0.04 give 2.5 +/-
    // 0.07.
    float M = P(19), sM = G(19);
    if (key == "MULT") {
      M = P(19) + P(21);
      sM = G(19) + G(21);
      Items e, f;
      // Items 33 to 50 are listed only for MULT. The update loop above covers all slots whatever
      // the key.
      for (int item = 33; item <= 50; ++item) {
        e.push_back(P(item));
        e.push_back(D(item));
        e.push_back(G(item));
      }
      for (int item = 33; item <= 50; ++item) f.push_back(P(item));
      for (int item = 33; item <= 50; ++item) f.push_back(G(item));
      c.o("(9(5X,6F12.6,/))", e);
      c.m("(4(5X,7(1X,F9.5),/),2(5X,4(1X,F9.5),/))", f);
    }
    // Atoms with N_t equal to 5 get their betas in rows of their own, built from items 13 to 18.
    if (a.N_t == 5) {
      Items b{a.Label.view()}, bs{a.Label.view()};
      for (int item = 13; item <= 18; ++item) {
        b.push_back(P(item));
        b.push_back(D(item));
        b.push_back(G(item));
        bs.push_back(P(item));
      }
      for (int item = 13; item <= 18; ++item) bs.push_back(G(item));
      c.o("(1X,A,6F12.6,/,6(7X,6F12.6,/))", b);
      c.m("(1X,A,6(1X,F9.5),/,3(5X,6(1X,F9.5),/))", bs);
    }
    if (moment_key) {
      const Items mm{"Magnetic Moment: ", M, " (+/- ", sM, ") Bohr magnetons"};
      c.o("(8X,A,F10.4,A,F10.4,A,/)", mm);
      c.m("(8X,A,F10.4,A,F10.4,A,/)", mm);
    }
  }
}

// Only reports: it changes no atom. Observed values come from the symmetry areas and calculated
// ones from the restraint statistics, paired by index.
void restraints_block(const Phase_Ctx& c) {
  const auto& pc = job::Phase(c.k);
  const auto& sym = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(c.k - 1)];
  const auto& st = Phase_Restraint_Statistics(c.k);
  const auto& run = Run_Statistics();
  const auto both = [&](std::string_view lay, const Items& it) {
    c.o(lay, it);
    c.m(lay, it);
  };
  const auto sums = [&](const Restraint_Kind_Statistics& k, const char* title, const char* wsum, const char* sm,
                        const char* s2, const char* rms) {
    // The count times the mean restores the sum, which is then weighted by chi-squared. With 4
    // restraints, a mean of 1.5 and a chi-squared of 2, SM is 12; against a residual sum of 600
    // the ratio is 0.02.
    const float SM = static_cast<float>(k.N) * run.Cycle_Chi2 * k.Mean;
    both("(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)",
         {title, wsum, k.N, " =", k.Mean, " SM/S2 =", safe_div(SM, run.Cycle_Residual_Sum), sm, SM, s2,
          run.Cycle_Residual_Sum});
    both("(A,I3,A,F10.4)", {rms, k.N, "}=", k.Rms});
  };
  if (pc.Dis > 0) {
    both("(/,A,/)", {" => Distance  restraints:      Dobs     Dcalc  diff/sigma"});
    // The declared number of restraints is capped by the entries held, so a count of 5 with 3
    // stored entries prints 3 rows.
    const int n = std::min(pc.Dis, static_cast<int>(sym.Distances.size()));
    for (int i = 0; i < n; ++i) {
      const auto& d = sym.Distances[static_cast<std::size_t>(i)];
      // A restraint with no calculated value yet is shown with 0, so its last column is then the
      // observed distance over sigma. The difference is observed minus calculated: a positive
      // value means the calculated distance is too short.
      const float calc = static_cast<std::size_t>(i) < st.Distance_Calc.size() ? st.Distance_Calc[static_cast<std::size_t>(i)] : 0.0f;
      both("(A,A,A,A,A,2F10.5,F12.5)",
           {"    (", d.At1.view(), " - ", d.At2.view(), "):       ", d.DIST, calc, safe_div(d.DIST - calc, d.SIGMA)});
    }
    sums(st.Kind[0], " => Restraints(dist):", "         Sum{W(Dobs-Dcal)**2}/", "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =",
         "    S2=      Sum{w(yobs-ycal)**2} =", "   Rms=Sqrt{Sum[Dobs-Dcal]**2/");
  }
  if (pc.Ang > 0) {
    both("(/,A,/)", {" => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    "});
    const int n = std::min(pc.Ang, static_cast<int>(sym.Angles.size()));
    for (int i = 0; i < n; ++i) {
      // Angles follow the same rules as distances, with three atom labels per row and the
      // statistics of kind 1 instead of kind 0.
      const auto& d = sym.Angles[static_cast<std::size_t>(i)];
      const float calc = static_cast<std::size_t>(i) < st.Angle_Calc.size() ? st.Angle_Calc[static_cast<std::size_t>(i)] : 0.0f;
      both("(3(A,A),A,2F10.2,F12.5)", {"    (", d.At1.view(), " - ", d.At2.view(), " - ", d.At3.view(), "):", d.ANGLE,
                                       calc, safe_div(d.ANGLE - calc, d.SIGMA)});
    }
    sums(st.Kind[1], " => Restraints(Angles):", "         Sum{W(Angobs-Angcal)**2}/",
         "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2}     =",
         "   Rms=Sqrt{Sum[Angobs-Angcal]**2/");
  }
}

}  // namespace

// Entry point for one phase. The caller passes the number of atoms in the phases before it; n_out
// and recorded are handed through every update, so they accumulate over the blocks.
void Phase_Atom_Results(int k, int atoms_before, const Results_Switches& sw, int& n_out, Recorded_Flags& recorded) {
  const auto& pc = job::Phase(k);
  Phase_Ctx c{k, sw};
  const auto& len = codes::Phase_Areas(k).Cell.Cell_Lengths;
  if (pc.Layer_Axis >= 1 && pc.Layer_Axis <= 3)
    c.f[static_cast<std::size_t>(pc.Layer_Axis - 1)] = len[static_cast<std::size_t>(pc.Layer_Axis - 1)];
  // Phases with Jbt 2 or 3, of either sign, get no atom listing. They still pass through
  // atoms_block and the restraints, but skip the displacement, beta and form-factor blocks.
  const bool with_atoms = std::abs(pc.Jbt) != 2 && std::abs(pc.Jbt) != 3;
  header(c, with_atoms);
  // Limits the phase to the room left in the atom table. With room for 3 more atoms, a Nat of 5
  // gives 3; if the earlier phases already fill the table, the result is 0 and the atom loops do
  // nothing.
  const int nat = std::clamp(pc.Nat, 0, std::max(0, job::kMaxAtoms - atoms_before));
  c.nat = nat;
  std::vector<Atom_Work> work(static_cast<std::size_t>(nat));
  // The atoms of the phase follow those of the phases before it.
  atoms_block(c, atoms_before + 1, with_atoms, work, n_out, recorded);
  if (with_atoms) {
    displacement_block(c, atoms_before + 1, work, n_out, recorded);
    // One atom with N_t 3 in a magnetic phase sets the shared flag, which makes betas_block run
    // below whatever the level. This function does not clear it, so it also counts for phases
    // handled afterwards.
    if (magnetic(pc))
      for (int ia = 0; ia < nat; ++ia)
        if (job::Atom(atoms_before + 1 + ia).N_t == 3) state().Magnetic_Anisotropic_Met = true;
    const int level = pc.Atom_Data_Level;
    if (level == 1 || level == 3 || level == 4 || state().Magnetic_Anisotropic_Met)
      betas_block(c, atoms_before + 1, work, n_out, recorded);
    // Must follow betas_block: these levels always run both, and this block starts its updates
    // after the items the other has already shifted.
    if (level == 3 || level == 4) form_factor_block(c, atoms_before + 1, work, n_out, recorded);
  }
  restraints_block(c);
}

}  // namespace refine::cycle::detail
