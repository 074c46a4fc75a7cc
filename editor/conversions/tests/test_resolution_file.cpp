// The resolution file as the editor writes it: each kind (IRESO -1 to 6),
// each geometry and each profile entry read by the refinement program's
// reader into the values the dialog held, read back by the editor into the
// same values, and written again unchanged; the title rule, the lines of
// the small cases, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/conversions/conversions.h"
#include "editor/conversions/tests/test_conversions_support.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"

namespace editor::conversions::test {
namespace {

namespace job = refine::job;

// Checks the resolution file by sending the dialog's values out and back. Small builders fill a
// Resolution_Values, Write_Resolution_File puts it on disk, and read_as_refinement_program loads
// it into the job's global state, where expect_refinement_program_reads compares it field by
// field. The editor's own reader then rebuilds the values, and a second write has to give the same
// text. That job state is shared by the cases and outlives them, so it is reset before a file is
// read. The plain tests further down pin exact lines, titles and messages instead.
class Resolution_File_Test : public Conversions_Test {};

// The dialog's values of a constant-wavelength file with every group ticked.
Resolution_Values constant_wavelength(int ireso, int jobt, int profile, int geometry) {
  Resolution_Values v;
  v.Title = "Constant wavelength instrument";
  v.Ireso = ireso;
  v.Jobt = true;
  v.Jobt_Code = jobt;
  v.Prof = true;
  v.Profile_Entry = profile;
  // Shapes stay zero for an entry that maps to profile number 7, in step with
  // expect_refinement_program_reads, which skips the shapes for that number.
  v.Shapes = Profile_Number_Of_Entry(profile) == 7 ? std::array<float, 3>{} : std::array<float, 3>{0.5f, 0.0125f, -0.25f};
  v.Wave = true;
  v.Wavelengths = {1.5406f, 1.5444f, 0.5f};
  v.Geom = true;
  v.Geometry_Entry = geometry;
  // Only entries 3, 4 and 6 carry a value. The others stay at 0 because the value read back is
  // compared exactly with this one.
  v.Geometry_Value = (geometry == 3 || geometry == 4 || geometry == 6) ? 0.9125f : 0.0f;
  v.Thrg = true;
  v.Range = {10.0f, 0.05f, 120.0f};
  v.Cthm = true;
  v.Cthm_Value = 0.7998f;
  v.Rkk = true;
  v.Rkk_Value = 0.25f;
  v.Asym = true;
  v.Asymmetry = {0.0215f, 0.0175f};
  v.Uvw = true;
  v.Uvw_Rows = 2;
  v.Uvw_Values = {{{0.01234f, -0.02345f, 0.03456f, 0.04567f, 0.00012f, 0.5f}, {0.1f, -0.2f, 0.3f, 0.4f, 0.5f, 0.6f}}};
  return v;
}

Resolution_Values time_of_flight(int ireso, int jobt) {
  Resolution_Values v;
  v.Title = "Time-of-flight bank";
  v.Ireso = ireso;
  v.Jobt = true;
  v.Jobt_Code = jobt;
  v.Twoth = true;
  v.Twoth_Value = 145.25f;
  v.Tofrg = true;
  v.Tof_Range = {1000.0f, 2.5f, 19000.0f};
  v.D2tof = true;
  // The second coefficient is nonzero for kind 5 only. For kind 6 the reader is expected to leave
  // Dtt2_i at 0, so a value here could not come back.
  v.D2tof_Values = {6215.5f, ireso == 5 ? -1.25f : 0.0f};
  v.Sigma = true;
  v.Sigma_Values = {12.5f, 33.25f, 0.5f};
  v.Gamma = true;
  v.Gamma_Values = {0.0f, 2.125f, 0.0625f};
  v.D2tot = true;
  v.D2tot_Values = {6200.0f, -1.5f, 0.375f, 4.0f};
  v.Alfbe = true;
  v.Alfbe_Values = {0.0f, 0.03125f, 0.5f, 0.0125f};
  v.Alfbt = true;
  v.Alfbt_Values = {1.0f, 0.0625f, 2.0f, 0.025f};
  return v;
}

// The float nearest a decimal of three places (as a file holds it).
float decimal(double v) {
  char buf[32];
  // Going through text gives the same float a reader gets from the printed digits. For p = 2 in
  // table(), 0.05 + 0.002 prints as "0.052" and is parsed from that, so an error in the last bit
  // of the sum cannot spoil the comparison.
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return std::strtof(buf, nullptr);
}

// A file of U V W rows alone.
Resolution_Values uvw_rows(const char* title, int ireso, const std::array<std::array<float, 6>, 2>& rows, int count) {
  // Fields not named keep their defaults, so no other group is ticked. Both rows are always passed
  // in, and count says how many of them go into the file.
  return Resolution_Values{.Title = title, .Ireso = ireso, .Uvw = true, .Uvw_Rows = count, .Uvw_Values = rows};
}

// Half-width table of n points, 2.5 degrees apart: p = 2 gives 15.0, 0.052 and 0.125. The index is
// not checked, so n must stay within the size of Points; the largest used here is 60.
Resolution_Values table(int n) {
  Resolution_Values v;
  v.Title = "Table of half-widths";
  v.Ireso = 4;
  v.Point_Count = n;
  for (int p = 0; p < n; ++p)
    v.Points[static_cast<std::size_t>(p)] = {10.0f + 2.5f * static_cast<float>(p),
                                             decimal(0.05 + 0.001 * p), 0.125f};
  return v;
}

// Reads path through the refinement program's reader as pattern 1 of kind ireso.
void read_as_refinement_program(const std::string& path, int ireso) {
  // An error flag left by an earlier case would fail the first assertion of
  // expect_refinement_program_reads, so the reader and the error are cleared before each read.
  job::Reset_Resolution_Reader();
  job::Clear_Run_Error();
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Control.Nph = 1;
  // File names count from 0 while Pattern() and Resolution() count from 1, so index 0 here belongs
  // to pattern 1.
  j.Files.Resolution_File_Names[0] = path;
  job::Pattern_Control& pc = job::Pattern(1);
  // Starting from default values means that what is found after the read came from this file and
  // not from the case before. Res and Uni must be set after this line, or it would wipe them.
  pc = job::Pattern_Control{};
  pc.Res = ireso;
  pc.Uni = (ireso == 5 || ireso == 6) ? 1 : 0;
  job::Resolution(1) = job::Resolution_Tables{};
  job::Read_Resolution_File(1);
}

// Compares the global job state with v; call it straight after read_as_refinement_program. The
// ASSERT macros return from this helper only, so the calling test goes on after a fatal failure
// here.
void expect_refinement_program_reads(const Resolution_Values& v) {
  const job::Job_Data& j = job::Job();
  ASSERT_FALSE(j.Front_End.Run_Error_Flag) << j.Front_End.Run_Error_Text.view();
  const job::Pattern_Control& pc = job::Pattern(1);
  const job::Resolution_Tables& r = job::Resolution(1);
  // Kind 4 holds nothing but the table, so the checks of the other groups are skipped.
  if (v.Ireso == 4) {
    ASSERT_EQ(r.Row_Count, v.Point_Count);
    for (int p = 0; p < v.Point_Count; ++p) {
      const auto& pt = v.Points[static_cast<std::size_t>(p)];
      EXPECT_FLOAT_EQ(r.Table[static_cast<std::size_t>(p)].X, pt[0]);
      EXPECT_FLOAT_EQ(r.Table[static_cast<std::size_t>(p)].A, pt[1]);
      EXPECT_FLOAT_EQ(r.Table[static_cast<std::size_t>(p)].B, pt[2]);
    }
    return;
  }
  if (v.Ireso == 5 || v.Ireso == 6) {
    // Code 5 is expected as job -1 and code 6 as job -3.
    EXPECT_EQ(pc.Job, v.Jobt_Code == 5 ? -1 : -3);
    EXPECT_FLOAT_EQ(r.TwoThetaBank, v.Twoth_Value);
    EXPECT_FLOAT_EQ(pc.Thmin, v.Tof_Range[0]);
    EXPECT_FLOAT_EQ(pc.Step, v.Tof_Range[1]);
    EXPECT_FLOAT_EQ(pc.Thmax, v.Tof_Range[2]);
    EXPECT_FLOAT_EQ(r.Dtt1_i, v.D2tof_Values[0]);
    EXPECT_FLOAT_EQ(r.Dtt2_i, v.Ireso == 5 ? v.D2tof_Values[1] : 0.0f);
    if (v.Ireso == 6) {
      EXPECT_EQ(pc.Npr, 10) << "the d-spacing profile";
    }
    // The dialog holds these highest order first: 12.5, 33.25, 0.5 are Sig2, Sig1, Sig0. The
    // comparison is exact, so the printed digits have to parse back to the very same floats.
    EXPECT_EQ((std::array<float, 3>{r.Sig2_i, r.Sig1_i, r.Sig0_i}), v.Sigma_Values);
    EXPECT_EQ((std::array<float, 3>{r.Gamma2_i, r.Gamma1_i, r.Gamma0_i}), v.Gamma_Values);
    EXPECT_EQ((std::array<float, 4>{r.Dtt1t_i, r.Dtt2t_i, r.xcross_i, r.wcross_i}), v.D2tot_Values);
    // Here the order is alpha and beta in pairs, index 0 before index 1, and not both alphas
    // first.
    EXPECT_EQ((std::array<float, 4>{r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i}), v.Alfbe_Values);
    EXPECT_EQ((std::array<float, 4>{r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i}), v.Alfbt_Values);
    return;
  }
  // Constant wavelength: the job kind, the profile, wavelengths, geometry,
  // range, monochromator, polarisation, asymmetry and the U V W rows.
  static constexpr std::array<int, 5> kJobOfCode = {0, 0, 2, 1, 3};
  // Codes start at 1, so element 0 of the table is only a filler. Codes 3 and 4, the neutron jobs,
  // become 1 and 3.
  EXPECT_EQ(pc.Job, kJobOfCode[static_cast<std::size_t>(v.Jobt_Code)]);
  const int npr = Profile_Number_Of_Entry(v.Profile_Entry);
  EXPECT_EQ(pc.Npr, npr);
  if (npr != 7) {
    // The three shapes land in phase slots, unlike the wavelengths and ranges, which go into the
    // pattern control.
    EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, job::phase_slot::kShape1).Value, v.Shapes[0]);
    EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, job::phase_slot::kX).Value, v.Shapes[1]);
    EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, job::phase_slot::kY).Value, v.Shapes[2]);
  }
  EXPECT_FLOAT_EQ(pc.Lambda1, v.Wavelengths[0]);
  EXPECT_FLOAT_EQ(pc.Lambda2, v.Wavelengths[1]);
  // The third number of the wavelength group is not a wavelength: it arrives as Ratio[1].
  EXPECT_FLOAT_EQ(pc.Ratio[1], v.Wavelengths[2]);
  // Indexed by geometry entry, with element 0 as a filler. The order of the entries differs from
  // that of the codes: entry 2 gives -2, entry 3 gives 3 and entry 4 gives 1.
  static constexpr std::array<int, 7> kIloOfEntry = {0, 0, -2, 3, 1, 2, 4};
  EXPECT_EQ(pc.Ilo, kIloOfEntry[static_cast<std::size_t>(v.Geometry_Entry)]);
  if (v.Geometry_Entry == 4 || v.Geometry_Entry == 6) {
    EXPECT_FLOAT_EQ(pc.PSD, v.Geometry_Value);
  }
  EXPECT_FLOAT_EQ(pc.Thmin, v.Range[0]);
  EXPECT_FLOAT_EQ(pc.Step, v.Range[1]);
  EXPECT_FLOAT_EQ(pc.Thmax, v.Range[2]);
  // Neutron jobs have no monochromator correction: the reader clears it.
  EXPECT_FLOAT_EQ(pc.Cthm, (v.Jobt_Code == 3 || v.Jobt_Code == 4) ? 0.0f : v.Cthm_Value);
  EXPECT_FLOAT_EQ(pc.Rpolarz, v.Rkk_Value) << "RKK follows GEOM and wins";
  EXPECT_FLOAT_EQ(r.Table[0].S_L, v.Asymmetry[0]);
  EXPECT_FLOAT_EQ(r.Table[0].D_L, v.Asymmetry[1]);
  EXPECT_EQ(r.Rows[0], v.Uvw_Values[0]);
  EXPECT_EQ(r.Rows[1], v.Uvw_Values[1]);
}

struct Kind_Case {
  // Used as the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  Resolution_Values values;
};
// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << c.name; }

// Builds 45 cases: 16 for kinds and jobs, 6 geometries, 13 profiles, 4 time-of-flight, 5 tables
// and 1 for typed decimals. Kind -1 is named "M1" because a minus sign is not allowed in a test
// name.
std::vector<Kind_Case> kind_cases() {
  std::vector<Kind_Case> out;
  // Every kind, with the job kinds of its page.
  for (int ireso : {-1, 1, 2, 3})
    for (int jobt = 1; jobt <= 4; ++jobt)
      out.push_back({"Ireso" + std::string(ireso < 0 ? "M1" : std::to_string(ireso)) + "_Jobt" + std::to_string(jobt),
                     constant_wavelength(ireso, jobt, 7, 1)});
  // Every geometry and every profile entry.
  for (int g = 1; g <= 6; ++g)
    out.push_back({"Geometry" + std::to_string(g), constant_wavelength(1, 1, 7, g)});
  for (int e = 1; e <= 13; ++e)
    out.push_back({"Profile" + std::to_string(e), constant_wavelength(2, 2, e, 3)});
  for (int ireso : {5, 6})
    for (int jobt : {5, 6})
      out.push_back({"Ireso" + std::to_string(ireso) + "_Jobt" + std::to_string(jobt), time_of_flight(ireso, jobt)});
  for (int n : {1, 2, 3, 59, 60}) out.push_back({"Table" + std::to_string(n), table(n)});
  // Wavelengths and a step typed with five or six decimals keep them.
  Resolution_Values typed = constant_wavelength(1, 1, 7, 1);
  // With four decimals 1.54056 would come back as 1.5406, and the step 0.00125 below would be
  // changed too, so the exact comparison fails if the writer drops digits.
  typed.Wavelengths = {1.54056f, 1.544390f, 0.5f};
  typed.Range = {5.0f, 0.00125f, 120.0f};
  out.push_back({"TypedDecimals", typed});
  return out;
}

class Resolution_Kinds : public Resolution_File_Test, public ::testing::WithParamInterface<Kind_Case> {};

TEST_P(Resolution_Kinds, WrittenReadAndWrittenAgain) {
  const Resolution_Values& v = GetParam().values;
  std::string message;
  ASSERT_TRUE(Write_Resolution_File("kind.irf", v, message)) << message;
  const std::string first = editor::test::read_file("kind.irf");
  // The refinement program's reader takes the dialog's values.
  read_as_refinement_program("kind.irf", v.Ireso);
  {
    // Adds the whole written file to any failure reported inside this block.
    SCOPED_TRACE(first);
    expect_refinement_program_reads(v);
  }
  // The title carries the kind.
  std::optional<int> ireso = Resolution_File_Ireso("kind.irf", message);
  ASSERT_TRUE(ireso) << message;
  EXPECT_EQ(*ireso, v.Ireso);
  // The editor's own reader gives the values back, and they write the same file.
  const std::optional<Resolution_Values> back = Read_Resolution_Values("kind.irf", v.Ireso, message);
  ASSERT_TRUE(back) << message;
  Resolution_Values expected = v;
  // Writing appends the kind to the title, so "Table of half-widths" comes back as "Table of
  // half-widths ireso    4". The expected title is therefore taken from the file.
  expected.Title = editor::test::split_lines(first)[0];
  EXPECT_TRUE(*back == expected) << first;
  // The whole-value check above only says that something differs; these three name the field.
  EXPECT_EQ(back->Profile_Entry, v.Profile_Entry);
  EXPECT_EQ(back->Geometry_Entry, v.Geometry_Entry);
  EXPECT_EQ(back->Geometry_Value, v.Geometry_Value);
  ASSERT_TRUE(Write_Resolution_File("again.irf", *back, message)) << message;
  // The title now names its kind already, so the second write must not append it again.
  EXPECT_EQ(editor::test::read_file("again.irf"), first);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Resolution_Kinds, ::testing::ValuesIn(kind_cases()),
                         [](const ::testing::TestParamInfo<Kind_Case>& i) { return i.param.name; });

TEST_F(Resolution_File_Test, TitleCarriesTheKindUnlessItNamesOne) {
  struct Case {
    std::string title;
    int ireso;
    std::string first_line;
    int read_back;
  };
  // The search for the word is case-sensitive: "IRESO 5" still gets the suffix. A title that names
  // a kind is left alone even when it disagrees with Ireso, so 5 is read back where 2 was set. Two
  // numbers after the word read back as 0, and a blank title leaves the suffix with no leading
  // space.
  const std::vector<Case> cases = {
      {"  Plain title  ", 3, "Plain title ireso    3", 3},
      {"Given ireso 5 in the title", 2, "Given ireso 5 in the title", 5},
      {"Capitals IRESO 5 only", 1, "Capitals IRESO 5 only ireso    1", 1},
      {"Two numbers ireso 1 2", 1, "Two numbers ireso 1 2", 0},
      {"Zero kind", 0, "Zero kind ireso    0", 0},
      {"   ", 2, "ireso    2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Resolution_Values v;
    v.Title = c.title;
    v.Ireso = c.ireso;
    std::string message;
    const auto lines = Resolution_File_Lines(v, message);
    ASSERT_TRUE(lines);
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ((*lines)[0], c.first_line);
    EXPECT_EQ(Ireso_Of_Title((*lines)[0]), c.read_back);
    if (c.ireso == 0) {
      EXPECT_EQ(lines->size(), 1u) << "kind 0: the title alone";
    }
  }
}

TEST_F(Resolution_File_Test, SmallCasesWriteTheirLines) {
  Resolution_Values uvw = uvw_rows("u", 1, {{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}}, 2);
  std::string message;
  EXPECT_EQ(*Resolution_File_Lines(uvw, message),
            (std::vector<std::string>{
                "u ireso    1", "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst",
                "     1.00000     2.00000     3.00000     4.00000     5.00000     6.00000",
                "     7.00000     8.00000     9.00000    10.00000    11.00000    12.00000"}));
  // The second row is still in Uvw_Values but is no longer written, since Uvw_Rows decides. Kind
  // -1 also changes the column heading.
  uvw.Uvw_Rows = 1;
  uvw.Ireso = -1;
  EXPECT_EQ(*Resolution_File_Lines(uvw, message),
            (std::vector<std::string>{"u ireso   -1",
                                      "!    U-inst      V-inst      W-inst      Eta-inst   X-inst",
                                      "     1.00000     2.00000     3.00000     4.00000     5.00000     6.00000"}));
  Resolution_Values t = table(3);
  t.Title = "t";
  EXPECT_EQ(*Resolution_File_Lines(t, message),
            (std::vector<std::string>{"t ireso    4", "!   Points", "!     2-Theta     Gaussian-HW   Lorentzian-HW",
                                      "   3",
                                      "        10.0000       0.050000       0.125000",
                                      "        12.5000       0.051000       0.125000",
                                      "        15.0000       0.052000       0.125000"}));
  Resolution_Values g;
  g.Title = "g";
  g.Ireso = 2;
  g.Geom = true;
  g.Geometry_Entry = 4;
  g.Geometry_Value = 0.5f;
  g.Prof = true;
  // The entry is a position in the dialog's list, not the profile number: entry 7 is written as
  // PROF 5, just as geometry entry 4 is written as PSD.
  g.Profile_Entry = 7;
  g.Shapes = {0.25f, 0.0f, 1.0f};
  EXPECT_EQ(*Resolution_File_Lines(g, message),
            (std::vector<std::string>{"g ireso    2", "!      Profile      Shape_1     Shape_2     Shape_3",
                                      "PROF      5         0.2500      0.0000      1.0000", "!   Geometry Type",
                                      "GEOM PSD       0.5000"}));
}

// Values that fill their fields (F12.5 of 200150 and of -10000 take all
// twelve places) or pass them are still written apart, so the row reads
// back whole and writes the same file again; values that fit keep their
// fields as they are.
TEST_F(Resolution_File_Test, ValuesFillingTheirFieldsStayApart) {
  Resolution_Values v = uvw_rows("wide", 3, {{{0.023f, 200150.0f, -10000.0f, 1234567.0f, -0.002f, 0.004f}, {}}}, 1);
  v.Wave = true;
  v.Wavelengths = {1.5406f, 1234567.0f, 0.5f};
  std::string message;
  const auto lines = Resolution_File_Lines(v, message);
  ASSERT_TRUE(lines) << message;
  // At a fixed width of twelve, 200150.00000 would run straight into 0.02300 before it. A blank is
  // put between them, and the thirteen places of 1234567.00000 are kept whole.
  EXPECT_EQ(lines->back(), "     0.02300 200150.00000 -10000.00000 1234567.00000    -0.00200     0.00400");
  // Index 2 because the title and the group's comment line come first.
  EXPECT_EQ((*lines)[2], "WAVE       1.5406 1234567.0000      0.5000");
  ASSERT_TRUE(Write_Resolution_File("wide.irf", v, message)) << message;
  const std::optional<Resolution_Values> back = Read_Resolution_Values("wide.irf", v.Ireso, message);
  ASSERT_TRUE(back) << message;
  EXPECT_TRUE(back->Uvw);
  EXPECT_EQ(back->Uvw_Rows, 1);
  EXPECT_EQ(back->Uvw_Values[0], v.Uvw_Values[0]);
  EXPECT_EQ(back->Wavelengths, v.Wavelengths);
  ASSERT_TRUE(Write_Resolution_File("again.irf", *back, message)) << message;
  EXPECT_EQ(editor::test::read_file("again.irf"), editor::test::read_file("wide.irf"));
}

TEST_F(Resolution_File_Test, TickedGroupsWithoutAnEntryWriteNoLoneComment) {
  Resolution_Values v;
  v.Title = "t";
  v.Ireso = 1;
  v.Jobt = true;  // no entry chosen
  v.Geom = true;  // no entry chosen
  std::string message;
  EXPECT_EQ(*Resolution_File_Lines(v, message), (std::vector<std::string>{"t ireso    1"}));
}

TEST_F(Resolution_File_Test, JobKindOfTheOtherPageIsRefusedAndNothingWritten) {
  editor::test::write_file("kept.irf", "kept\n");
  struct Case {
    int ireso, jobt;
  };
  // Kinds below 5 pair with codes 1 to 4, kinds 5 and 6 with codes 5 and 6; each pair here crosses
  // over.
  for (const Case& c : std::vector<Case>{{1, 5}, {-1, 6}, {3, 5}, {5, 1}, {6, 4}}) {
    SCOPED_TRACE(std::to_string(c.ireso) + "/" + std::to_string(c.jobt));
    // Starts from a set of values that fits the kind and then changes the job code alone, so the
    // refusal can come from nothing else.
    Resolution_Values v = c.ireso >= 5 ? time_of_flight(c.ireso, 5) : constant_wavelength(c.ireso, 1, 1, 1);
    v.Jobt_Code = c.jobt;
    std::string message;
    EXPECT_FALSE(Write_Resolution_File("kept.irf", v, message));
    EXPECT_EQ(message, "JOBT and IRESO are incompatibles!");
    // The refusal has to come before the file is opened for writing, or the old contents would be
    // lost.
    EXPECT_EQ(editor::test::read_file("kept.irf"), "kept\n");
  }
}

TEST_F(Resolution_File_Test, MissingAndMalformedFilesNameTheFileAndLine) {
  editor::test::write_file("bad.irf", "bad ireso 1\n! comment\nWAVE 1.5 abc 0.5\n");
  editor::test::write_file("short.irf", "short ireso 4\n   3\n 10 0.1 0.2\n");
  editor::test::write_file("empty.irf", "");
  struct Case {
    std::string file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"none.irf", "The Instrumental Resolution File none.irf cannot be read"},
      {"bad.irf", "Error reading IRF File! bad.irf, line 3: three numbers expected in \"WAVE 1.5 abc 0.5\""},
      {"short.irf", "Error reading IRF File! short.irf, line 2: 3 points stated, 1 given"},
      {"empty.irf", "Error reading IRF File! empty.irf, line 1: no title line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string message;
    // Kind 1 is passed for every file, yet short.irf is read as a table: the kind in its title
    // takes effect over the argument.
    EXPECT_FALSE(Read_Resolution_Values(c.file, 1, message));
    EXPECT_EQ(message, c.message);
  }
  std::string message;
  EXPECT_FALSE(Resolution_File_Ireso("none.irf", message));
  EXPECT_EQ(message, "The Instrumental Resolution File none.irf cannot be read");
}

}  // namespace
}  // namespace editor::conversions::test
