// Head of the pattern section and the per-phase lines: the refined
// wavelength, the displacement lines by geometry, the point capacity, the
// phase header with its output-file line, the data-source and model lines
// by Jbt and Irf, the domain listing with chirality, and a golden crystal
// phase head.
#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {
namespace {

using job::Job;
// Plain substring search: a part may match anywhere in the captured text, so a check that needs
// two lines next to each other must carry the newline inside the part.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(Pattern_Head, RefinedWavelengthByItsCode) {
  struct Case {
    float code, value, lambda_after;
    bool line;
  };
  // Value and code are both tested. Code 1.0 with 1.54 replaces the wavelength, code 0.4 leaves it
  // at 1.2 although 1.54 is given, and code 1.0 with 0.005 leaves it too, because the value is too
  // small to take over.
  const Case cases[] = {{0.4f, 1.54f, 1.2f, false}, {1.0f, 1.54f, 1.54f, true}, {1.0f, 0.005f, 1.2f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Reset_Setup_Test_State();
    // Both wavelengths start at 1.2, which no case supplies, so finding 1.2 afterwards shows the
    // global slot was not taken over.
    job::Pattern(1).Lambda1 = job::Pattern(1).Lambda2 = 1.2f;
    job::Global_Slot(1, 9) = {c.value, c.code, 0};
    // The two messages go to different units with different wording, so each unit is captured
    // separately before the one call.
    Captured l(kListingUnit);
    Captured s(kSummaryUnit);
    Write_Pattern_Global_Head(1);
    EXPECT_FLOAT_EQ(job::Pattern(1).Lambda1, c.lambda_after);
    EXPECT_FLOAT_EQ(job::Pattern(1).Lambda2, c.lambda_after);
    EXPECT_EQ(has(s.text(), " => Wavelength is refined"), c.line);
    EXPECT_EQ(has(l.text(), " => Refined Wavelength: "), c.line);
  }
}

// Job 1 and Job 0 get different displacement lines. Each capture lives in its own block, so text
// from one geometry cannot satisfy the check for the next.
TEST(Pattern_Head, DisplacementLinesByGeometryAndLauePatterns) {
  job::Pattern(1).Job = 1;
  {
    Captured l(kListingUnit);
    Write_Pattern_Global_Head(1);
    EXPECT_TRUE(has(l.text(), " => Perpendicular Displacement parameter and code: "));
  }
  job::Pattern(1).Job = 0;
  {
    Captured l(kListingUnit);
    Write_Pattern_Global_Head(1);
    EXPECT_TRUE(has(l.text(), " => Transparency peak-shift parameter and code: "));
    EXPECT_TRUE(has(l.text(), " => Origin of polynomial at 2theta/TOF/E(KeV): "));
  }
  // Job is still 0 here and only Uni changes, so the drop to exactly three lines comes from Uni 10
  // alone.
  job::Pattern(1).Uni = 10;
  Captured l(kListingUnit);
  Write_Pattern_Global_Head(1);
  EXPECT_EQ(l.lines().size(), 3u);
}

TEST(Pattern_Head, PointCapacity) {
  // The limit is inclusive: 100 points against a maximum of 100 pass, 101 fail. The passing call
  // comes before the capture, so the exact comparison below sees only the failing call.
  Job().Sizes.MaxPOINT = 100;
  Job().Sizes.NPTS[0] = 100;
  EXPECT_TRUE(Check_Point_Capacity(1));
  Job().Sizes.NPTS[0] = 101;
  Captured l(kListingUnit);
  EXPECT_FALSE(Check_Point_Capacity(1));
  EXPECT_EQ(l.text(), " => Program can handle only     100 points     101 points were input\n");
  // Besides returning false, the failure leaves a recorded message and a separate, shorter stop
  // text. Both are compared whole, leading blank included.
  EXPECT_EQ(job::test::recorder().texts().back(), " Too many data points NPTS>MaxPOINT!");
  EXPECT_EQ(job::test::recorder().stop_text(), " Too many data points");
}

TEST(Phase_Lines, CrystalPhaseHeadAsListed) {
  make_phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  codes::Phase_Areas(1).Phase_Name_Line = "Iron oxide";
  job::Phase(1).More = 1;
  job::Phase(1).Jvi = -12;
  job::Phase(1).Nat = 2;
  // The phase's function number differs from the pattern's on purpose: the expected text says 7th,
  // so the phase's own value must be the one listed.
  job::Phase_Pattern(1, 1).Npr = 7;
  job::Pattern(1).Npr = 5;
  job::Phase_Pattern(1, 1).Pr3 = 1.0f;
  Captured l(kListingUnit);
  // The three writers append to one captured unit and the expected text is their exact
  // concatenation, so the call order here is part of the test.
  Write_Phase_Header(1);
  ASSERT_TRUE(Write_Phase_Pattern_Lines(1, 1));
  Write_Phase_Counts(1);
  const std::string rule = " " + std::string(80, '-');
  EXPECT_EQ(l.text(), rule + "\n => Phase  No.  1      Iron oxide\n" + rule + "\n" + R"( => Clusters of overlapped reflections is output for phase: 1
 =>-------> Pattern#  1
 => Crystal Structure Refinement
 => The  7th profile function was selected for phase no.  1
 => Preferred orientation vector:   0.0000  0.0000  1.0000
 =>-------> Data for PHASE:  1
 => Number of atoms:    2
 => Number of distance  constraints:    0
 => Number of angle     constraints:    0
)");
}

// A phase whose data kind in a pattern is not the pattern's job names its own.
TEST(Phase_Lines, DataKindOfAPhaseUnlikeItsPattern) {
  // The pattern's job is set to 2 below and no case uses 2, so the line about a different job is
  // due in each round. The search string spans the newline, so the kind must stand directly under
  // that line.
  for (const auto& [jtyp, text] :
       {std::pair{0, "    X-ray diffraction data"}, std::pair{1, "    Neutron diffraction data"},
        std::pair{-1, "    Neutron T.O.F. diffraction data"}, std::pair{4, "    Electron diffraction data"}}) {
    SCOPED_TRACE(jtyp);
    make_phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    job::Pattern(1).Job = 2;
    job::Phase_Pattern(1, 1).Jtyp = jtyp;
    Captured l(kListingUnit);
    ASSERT_TRUE(Write_Phase_Pattern_Lines(1, 1));
    EXPECT_NE(l.text().find(" => Different job for phase:  1\n" + std::string(text) + "\n"), std::string::npos)
        << l.text();
  }
}

TEST(Phase_Lines, ModelLinesByJbtAndIrf) {
  struct Case {
    std::string name;
    int jbt, irf;
    bool int_flag;
    std::vector<std::string> present, absent;
    bool passes;
  };
  // Jbt 3 passes with Irf 2 but stops with Irf 0, after its heading has already been written. The
  // integrated case repeats the Jbt -2 and Irf 2 of the fixed-scale case, so the missing heading
  // there is due to the Int flag alone.
  const Case cases[] = {
      {"PartialStructureFactors", 0, -4, false,
       {" => Integrated intensities or Flipping Ratios as observations for phase:",
        "    Partial Structure Factors, Fp=A+iB, read from file"}, {}, true},
      {"ModulatedSpherical", -15, 0, false,
       {" => Modulated structure description\n => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"},
       {}, true},
      {"FixedScaleProfileMatching", -2, 2, false,
       {" => Profile Matching (fixed scale)", " => Input data if irf=2: F(H)^2"}, {}, true},
      {"VariableScaleWithIrfTwo", 3, 2, false, {" => Profile Matching (variable scale)"}, {}, true},
      {"VariableScaleWithoutIrfTwoStops", 3, 0, false, {" => Profile Matching (variable scale)"}, {}, false},
      {"IntegratedPatternHasNoProfileMatching", -2, 2, true, {}, {" => Profile Matching"}, true},
      {"RigidBodyBanner", 4, 0, false,
       {" => Structural model: Rigid-Body refinement", " ==>  Rigid Body constraints for phase  1"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Setup_Test_State();
    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, c.jbt);
    job::Phase_Pattern(1, 1).Irf = c.irf;
    Job().Files.Int[0] = c.int_flag;
    // Starts at 1 so that the reset to 0 expected for an Irf of 4 or -4 can be seen; only the -4
    // case reaches that check.
    job::Microstructure(1).Str = 1;
    Captured l(kListingUnit);
    EXPECT_EQ(Write_Phase_Pattern_Lines(1, 1), c.passes);
    for (const auto& p : c.present) EXPECT_TRUE(has(l.text(), p)) << p << "\n" << l.text();
    for (const auto& a : c.absent) EXPECT_FALSE(has(l.text(), a)) << a;
    if (std::abs(c.irf) == 4) {
      EXPECT_EQ(job::Microstructure(1).Str, 0);
    }
    // Fixed-scale matching must also switch the convergence check off, a side effect the listing
    // text does not show.
    if (c.name == "FixedScaleProfileMatching") {
      EXPECT_FALSE(State().Convergence_Check);
    }
    if (!c.passes) {
      EXPECT_EQ(job::test::recorder().stop_text(), " Illegal JBT and IRF");
    }
  }
}

TEST(Phase_Lines, DomainsWithChirality) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 1);
  job::Phase(1).MagDom_Set = 1;
  auto& d = Job().Magnetic_Domain_Sets[0];
  d.N_Dom = 2;
  d.Chir = true;
  // Index 1 is the second domain, listed as number 2. The first is left untouched and must still
  // be listed, with zeros. With Chir set, each domain line carries two populations and two codes.
  d.Dom_Rot[1] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  d.Pop[1] = {0.5f, 0.25f};
  d.Pop_Code[1] = {21.0f, 0.0f};
  Captured l(kListingUnit);
  ASSERT_TRUE(Write_Phase_Pattern_Lines(1, 1));
  EXPECT_TRUE(has(l.text(), R"( => Magnetic Domains read for phase: 1
    Chirality domains are included for this phase
      Matrix of Magnetic Domain #: 1 -> Populations:       0.0000      0.0000  Codes:      0.0000      0.0000
                       0   0   0
                       0   0   0
                       0   0   0
      Matrix of Magnetic Domain #: 2 -> Populations:       0.5000      0.2500  Codes:     21.0000      0.0000
                      -1   0   0
                       0  -1   0
                       0   0   1
)")) << l.text();
}

}  // namespace
}  // namespace refine::setup::test
