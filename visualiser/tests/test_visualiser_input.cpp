// The visualiser's input file: a table of input files, each with the job
// record it must give or the exact message that ends its load, and the
// mended faults (a failed load keeps the job it had, header lines of a
// reflection file are no records, each list keeps its own count, an unknown
// species is named with its ATOM line), and the structure factors of both
// routes against a direct sum in numpy.
#include <algorithm>
#include <cmath>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_visualiser_support.h"

namespace {

using namespace tavelox::visualiser;
using visualiser_test::Scratch;

struct Input_Case {
  std::string name;
  std::string input;                             // the input file; {dir} stands for the scratch folder
  std::vector<std::pair<std::string, std::string>> files;  // further files of the case
  std::string message;                           // expected error ({input}, {dir} replaced), empty for success
  std::function<void(const Visualiser_Job_Data&)> check;
  friend void PrintTo(const Input_Case& c, std::ostream* os) { *os << c.name; }
};

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

const std::string kHead = "Title Test job\nCell 10.0 11.0 12.0 90 90 90\nSpgr P 1\n";
const std::string kDamaged = "Damaged reflection record: h k l Fo sFo or h k l Fo Fc sFo expected ";

std::vector<Input_Case> input_cases() {
  return {
      {"ThreeCellsOfFour", kHead + "CELL 5 6 7 90 95 90\nCELL 4 4 9 90 90 120\nCELL 3 3 3 90 90 90\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_EQ(j.Num_Cells, 3);
         EXPECT_FLOAT_EQ(j.Cell[0].Cell_Lengths[1], 11.0f);
         EXPECT_FLOAT_EQ(j.Cell[1].Cell_Lengths[2], 7.0f);
         EXPECT_FLOAT_EQ(j.Cell[1].Cell_Angles[1], 95.0f);
         EXPECT_FLOAT_EQ(j.Cell[2].Cell_Angles[2], 120.0f);
         EXPECT_EQ(j.Title, "Test job");
       }},
      {"SecondCellWithFiveNumbers", kHead + "CELL 5 6 7 90 95\n", {},
       "The number of items for defining the Cell Parameters is wrong (file {input}, line 4)", nullptr},
      {"WaveWithOneNumber", kHead + "WAVE 0.7107\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.Wavelength, 0.7107f); }},
      {"WaveWithTwoNumbersRefused", kHead + "WAVE 0.7107 0.71\n", {},
       "Error reading the Wavelength (file {input}, line 4)", nullptr},
      {"WaveOfZeroRefused", kHead + "WAVE 0\n", {}, "Error reading the Wavelength (file {input}, line 4)", nullptr},
      {"LambdaTakesFirstOfTwo", kHead + "LAMBDA 1.2 1.3\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.Wavelength, 1.2f); }},
      // A number that is no wavelength or resolution is refused; text that
      // is no number keeps the default (or, for D_MIN, leaves it to DMIN).
      {"LambdaNegativeRefused", kHead + "LAMBDA -1.2\n", {},
       "Error reading the Wavelength (file {input}, line 4)", nullptr},
      {"LambdaFirstOfTwoZeroRefused", kHead + "LAMBDA 0 1.3\n", {},
       "Error reading the Wavelength (file {input}, line 4)", nullptr},
      {"LambdaTextKeepsDefault", kHead + "LAMBDA copper\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.Wavelength, 1.54056f); }},
      {"DminNegativeRefused", kHead + "D_MIN -2\n", {}, "Error reading the Resolution (file {input}, line 4)",
       nullptr},
      {"DminZeroRefused", kHead + "D_MIN 0\n", {}, "Error reading the Resolution (file {input}, line 4)", nullptr},
      {"DminOtherSpellingZeroRefused", kHead + "! resolution\nDMIN 0\n", {},
       "Error reading the Resolution (file {input}, line 5)", nullptr},
      {"DminTextLeavesItToOtherSpelling", kHead + "D_MIN fine\nDMIN 0.8\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_FLOAT_EQ(j.D_Min, 0.8f);
         EXPECT_FLOAT_EQ(j.Box_Max[0], 1.25f);
       }},
      {"DminTextKeepsDefault", kHead + "D_MIN fine\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.D_Min, 1.0f); }},
      {"DefaultsWithoutKeywords", kHead, {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_FLOAT_EQ(j.Wavelength, 1.54056f);
         EXPECT_FLOAT_EQ(j.D_Min, 1.0f);
         EXPECT_FLOAT_EQ(j.D_Max, 50.0f);
         EXPECT_EQ(j.Num_Cells, 1);
         EXPECT_EQ(j.Diffractometer_Geometry, -1);
         EXPECT_EQ(j.Radiation, "");
       }},
      {"DminHalfGivesBoxOfTwo", kHead + "D_MIN 0.5\nRADIATION NeUtrons\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_FLOAT_EQ(j.Box_Min[0], -2.0f);
         EXPECT_FLOAT_EQ(j.Box_Max[2], 2.0f);
         EXPECT_EQ(j.Radiation, "neutrons");
       }},
      {"HklFileOfFiveColumns", kHead + "HKLFIL {dir}/five.hkl\n",
       {{"five.hkl", "1 0 0 10.5 0.5\n0 2 0 20.0 1.0\n0 0 3 30.0 1.5\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Reflections.NRef, 3);
         ASSERT_EQ(j.Reflections.Ref.size(), 3u);
         const auto& r = j.Reflections.Ref[1];
         EXPECT_EQ(r.H, (tavelox::Vec3<int>{0, 2, 0}));
         EXPECT_FLOAT_EQ(r.Fo, 20.0f);
         EXPECT_FLOAT_EQ(r.SFo, 1.0f);
         EXPECT_FLOAT_EQ(r.Fc, 0.0f);
         EXPECT_NEAR(r.S, 1.0 / 11.0, 1e-6);  // sin(theta)/lambda = 1/(2d), d = 11/2
       }},
      {"HklFileOfSixColumns", kHead + "HKLFIL {dir}/six.hkl\n",
       {{"six.hkl", "1 1 0 10 9 0.5\n-1 0 2 20 18 1.0\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Reflections.NRef, 2);
         const auto& r = j.Reflections.Ref[1];
         EXPECT_EQ(r.H, (tavelox::Vec3<int>{-1, 0, 2}));
         EXPECT_FLOAT_EQ(r.Fo, 20.0f);
         EXPECT_FLOAT_EQ(r.Fc, 18.0f);
         EXPECT_FLOAT_EQ(r.SFo, 1.0f);
       }},
      {"HeaderLineOfReflectionFileSkipped", kHead + "HKLFIL {dir}/head.hkl\n",
       {{"head.hkl", "  h   k   l    Fo   sFo\n1 0 0 10.5 0.5\n\n0 0 2 3.0 0.1\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Reflections.NRef, 2);
         EXPECT_EQ(j.Skipped_Reflection_Lines, 2);
         for (const auto& r : j.Reflections.Ref) EXPECT_GT(r.S, 0.0f);
       }},
      // A line that begins as a record but is none ends the load at its own
      // line of the reflection file; so does a file mixing 5 and 6 columns.
      {"IndicesPastIntAreDamaged", kHead + "HKLFIL {dir}/huge.hkl\n",
       {{"huge.hkl", "1 0 0 10.5 0.5\n1e38 0 0 3.0 0.1\n0 2 0 20 1\n"}}, kDamaged + "(file {dir}/huge.hkl, line 2)",
       nullptr},
      {"IndexPastIntIsDamaged", kHead + "HKLFIL {dir}/huge.hkl\n",
       {{"huge.hkl", "h k l Fo sFo\n1 0 0 10.5 0.5\n0 -2147483648 0 3.0 0.1\n"}},
       kDamaged + "(file {dir}/huge.hkl, line 3)", nullptr},
      {"NaNIndexIsDamaged", kHead + "HKLFIL {dir}/nan.hkl\n", {{"nan.hkl", "1 0 0 10.5 0.5\n0 0 NaN 3.0 0.1\n"}},
       kDamaged + "(file {dir}/nan.hkl, line 2)", nullptr},
      {"FractionalIndexIsDamaged", kHead + "HKLFIL {dir}/frac.hkl\n", {{"frac.hkl", "1 0.5 0 10.5 0.5\n"}},
       kDamaged + "(file {dir}/frac.hkl, line 1)", nullptr},
      {"OverflowingFoIsDamaged", kHead + "HKLFIL {dir}/damaged.hkl\n",
       {{"damaged.hkl", "1 0 0 10 9 1\n2 0 0 1e99999 9 1\n3 0 0 7 7\n"}},
       kDamaged + "(file {dir}/damaged.hkl, line 2)", nullptr},
      {"FourColumnsAreDamaged", kHead + "HKLFIL {dir}/four.hkl\n", {{"four.hkl", "  h k l Fo\n1 0 0 10\n"}},
       kDamaged + "(file {dir}/four.hkl, line 2)", nullptr},
      {"FiveColumnsInSixColumnFile", kHead + "HKLFIL {dir}/mixed.hkl\n",
       {{"mixed.hkl", "1 0 0 10 9 1\n\n3 0 0 7 7\n"}},
       "Reflection records of 6 and 5 columns in one file (file {dir}/mixed.hkl, line 3)", nullptr},
      {"SixColumnsInFiveColumnFile", kHead + "HKLFIL {dir}/mixed.hkl\n",
       {{"mixed.hkl", "h k l Fo sFo\n1 0 0 10 1\n2 0 0 7 6 1\n"}},
       "Reflection records of 5 and 6 columns in one file (file {dir}/mixed.hkl, line 3)", nullptr},
      {"MissingReflectionFile", kHead + "HKLFIL {dir}/none.hkl\n", {},
       "Reflection file not found. Please check it! (file {input}, line 4)", nullptr},
      {"EmptyReflectionFile", kHead + "HKLFIL {dir}/empty.hkl\n", {{"empty.hkl", ""}},
       "No lines could be read for {dir}/empty.hkl (file {input}, line 4)", nullptr},
      {"ObservedReflections", kHead + "REFFIL {dir}/obs.ref\n",
       {{"obs.ref", "0.5 0 0 100\nheader text\n1 1 0 50\n1 2 3\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Num_Observations, 2);
         ASSERT_EQ(j.Obs_Reflections.size(), 2u);
         EXPECT_FLOAT_EQ(j.Obs_Reflections[0].Hkl[0], 0.5f);
         EXPECT_FLOAT_EQ(j.Obs_Reflections[1].Intensity, 50.0f);
       }},
      {"ObservedWithoutValidLines", kHead + "REFFIL {dir}/obs.ref\n", {{"obs.ref", "1 2 3\n"}},
       "No valid reflections information could be read for {dir}/obs.ref (file {input}, line 4)", nullptr},
      {"PlanesFileSetsGeometryFive", kHead + "DIFGEOM 2\nELDFIL {dir}/p.eld\n",
       {{"p.eld", "reciprocal_bases\n0.3 0.2 80 0\n0.1 0.25 70 20\nend_reciprocal_bases\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_TRUE(j.ED_Planes_Loaded);
         EXPECT_EQ(j.Diffractometer_Geometry, 5);
         EXPECT_EQ(ED_Planes().Num_Planes, 2);
         EXPECT_FLOAT_EQ(ED_Planes().Plane[0].U1_Length, 0.1f);
         const std::string& listing = Visualiser_Messages().Listing;
         EXPECT_NE(listing.find(" => List of processed Electron Diffraction reciprocal experimental planes\n"
                                "   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type\n"
                                "       0.1000       0.2500      70.0000      20.0000          P\n"
                                "       0.3000       0.2000      80.0000       0.0000          P\n"),
                   std::string::npos)
             << listing;
       }},
      {"MissingPlanesFile", kHead + "ELDFIL {dir}/none.eld\n", {},
       "Electron diffraction file not found. Please check it! (file {input}, line 4)", nullptr},
      {"AngleFileOfSevenRows", kHead + "DIFGEOM 1\nWAVE 1.0\nANGFIL {dir}/a.ang\n",
       {{"a.ang", "20 10 0 0\n30 15 10 5\n40 20 20 10\n50 25 30 15\n60 30 40 20\n70 35 50 25\n80 40 60 30\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_TRUE(j.Angles_Loaded);
         ASSERT_EQ(j.Num_Angle_Records, 7);
         EXPECT_FLOAT_EQ(j.Angle_Records[6].Gamma, 80.0f);
         EXPECT_FLOAT_EQ(j.Angle_Records[6].Phi, 30.0f);
         EXPECT_FLOAT_EQ(j.Angle_Records[6].Nu, 0.0f);
       }},
      {"AngleRowWithWrongCount", kHead + "DIFGEOM 1\nANGFIL {dir}/a.ang\n", {{"a.ang", "20 10 0 0\n30 15 10\n"}},
       "Error reading the angles for (4C+0D) (file {dir}/a.ang, line 2)", nullptr},
      {"UnknownGeometryWithAngles", kHead + "DIFGEOM 7\nANGFIL {dir}/a.ang\n", {{"a.ang", "1 2 3\n"}},
       "Diffractometer Geometry not known! (file {input}, line 5)", nullptr},
      {"UnknownGeometryWithoutAngles", kHead + "DIFGEOM 7\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_EQ(j.Diffractometer_Geometry, 7); }},
      {"PlanesThenAnglesReadNoAngles", kHead + "ELDFIL {dir}/p.eld\nANGFIL {dir}/a.ang\n",
       {{"p.eld", "reciprocal_bases\n0.3 0.2 80\n"}, {"a.ang", "1 2\n3 4\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_EQ(j.Num_Angle_Records, 2);
         EXPECT_EQ(j.Angle_Records[1], Angle_Record_Type{});
       }},
      // A species without scattering data ends the load at the ATOM line of
      // its first atom, by either route of the structure factors and for
      // neutrons, whose tables go by the element.
      {"UnknownSpeciesOfReflectionFile", kHead + "Atom X1 Fe3+ 0 0 0 0.5 1\nHKLFIL {dir}/five.hkl\n",
       {{"five.hkl", "1 0 0 10.5 0.5\n0 2 0 20.0 1.0\n"}}, "The Species fe3+ was not found (file {input}, line 4)",
       nullptr},
      {"UnknownSpeciesOfGeneratedList", kHead + "Atom X1 Qq 0 0 0 0.5 1\nD_MIN 3\n", {},
       "The Species qq   was not found (file {input}, line 4)", nullptr},
      {"UnknownNeutronSpeciesAfterKnownAtom",
       kHead + "Atom O1 O 0 0 0 0.5 1\n! the unknown one\nAtom X1 Qq 0.5 0 0 0.5 1\nRADIATION neutrons\nD_MIN 3\n",
       {}, "The Fermi Length of Species QQ   was not found (file {input}, line 6)", nullptr},
      {"DistanceWithTwoNumbers", kHead + "DETSAMP 100 200\n", {},
       "Error reading the Distance between Detector and Sample (file {input}, line 4)", nullptr},
      {"GeometryPastAnyInteger", kHead + "DIFGEOM 44444444442\n", {},
       "Error reading the Diffractometer Geometry (file {input}, line 4)", nullptr},
      {"DetectorBlockSingleCountRestores", kHead + "psd_data\nname_inst D19\nnh_nv_pixels 512\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_TRUE(j.Detector.Given);
         EXPECT_EQ(j.Detector.Name, " D19");
         EXPECT_EQ(j.Detector.Geometry.Horiz_Pixels, 640);
         EXPECT_EQ(j.Detector.Geometry.Vert_Pixels, 256);
         EXPECT_FLOAT_EQ(j.Detector.Geometry.Distance, 764.0f);
       }},
      {"DetectorBlockPixelCounts", kHead + "psd_data\nnh_nv_pixels 512 128\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_EQ(j.Detector.Geometry.Horiz_Pixels, 512);
         EXPECT_EQ(j.Detector.Geometry.Vert_Pixels, 128);
         EXPECT_EQ(tavelox::rawdata::Area_Detector().Horiz_Pixels, 512);
       }},
      // The numbers of a line are those before its first word that is no
      // number: a comment or a unit after them is no part of the value, and
      // a line with fewer numbers than needed still gets its message.
      {"WaveWithCommentAfterValue", kHead + "WAVE 0.7107 ! Mo K-alpha\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.Wavelength, 0.7107f); }},
      {"WaveWithUnitAfterValue", kHead + "WAVE 0.7107 Angstrom\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.Wavelength, 0.7107f); }},
      {"WaveWithTwoNumbersBeforeCommentRefused", kHead + "WAVE 0.7107 0.71 ! two\n", {},
       "Error reading the Wavelength (file {input}, line 4)", nullptr},
      {"DminWithCommentAfterValue", kHead + "D_MIN 0.8 ! Angstrom\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_FLOAT_EQ(j.D_Min, 0.8f);
         EXPECT_FLOAT_EQ(j.Box_Max[0], 1.25f);
       }},
      {"DistanceWithUnitAfterValue", kHead + "DETSAMP 100.0 mm\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_FLOAT_EQ(j.Detector_Distance, 100.0f); }},
      {"GeometryWithCommentAfterValue", kHead + "DIFGEOM 2 ! four-circle, area detector\n", {}, "",
       [](const Visualiser_Job_Data& j) { EXPECT_EQ(j.Diffractometer_Geometry, 2); }},
      {"CellsWithCommentAfterValues",
       "Title x\nCell 10 11 12 90 90 90 ! the cell\nSpgr P 1\nCELL 5 6 7 90 95 90 ! second\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_EQ(j.Num_Cells, 2);
         EXPECT_FLOAT_EQ(j.Cell[0].Cell_Lengths[2], 12.0f);
         EXPECT_FLOAT_EQ(j.Cell[1].Cell_Angles[1], 95.0f);
       }},
      {"CellWithFiveNumbersBeforeCommentRefused", kHead + "CELL 5 6 7 90 95 ! no gamma\n", {},
       "The number of items for defining the Cell Parameters is wrong (file {input}, line 4)", nullptr},
      {"ReflectionLinesWithComments", kHead + "HKLFIL {dir}/c.hkl\n",
       {{"c.hkl", "1 0 0 10.5 0.5 ! strong\n0 2 0 20.0 1.0 # weak\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Reflections.NRef, 2);
         EXPECT_EQ(j.Reflections.Ref[1].H, (tavelox::Vec3<int>{0, 2, 0}));
         EXPECT_FLOAT_EQ(j.Reflections.Ref[1].SFo, 1.0f);
       }},
      {"ObservedLinesWithComments", kHead + "REFFIL {dir}/c.ref\n",
       {{"c.ref", "1 0 0 100 ! strong\n0 1 0 50\n0 0 1 25 # weak\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Num_Observations, 3);
         EXPECT_FLOAT_EQ(j.Obs_Reflections[2].Intensity, 25.0f);
       }},
      {"AngleLinesWithComments", kHead + "DIFGEOM 1\nANGFIL {dir}/c.ang\n",
       {{"c.ang", "20 10 0 0 ! first\n30 15 10 5\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         ASSERT_EQ(j.Num_Angle_Records, 2);
         EXPECT_FLOAT_EQ(j.Angle_Records[0].Gamma, 20.0f);
       }},
      // A cell with a Laue class and no space group (as an electron-diffraction
      // job): the group stays blank and LAUE gives the Laue symbol; atoms
      // cannot be read without a group.
      {"LaueWithoutSpaceGroup", "Title laue\nCell 10 10 10 90 90 90\nLAUE m-3m extra\nD_MIN 2\n", {}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_EQ(j.Laue_Symbol, "m-3m");
         EXPECT_TRUE(j.SpG.Laue_Class.trimmed().empty());
         EXPECT_EQ(j.Num_Cells, 1);
         EXPECT_FLOAT_EQ(j.Cell[0].Cell_Lengths[0], 10.0f);
         EXPECT_EQ(j.Atoms.Num_Atoms, 0);
       }},
      {"PlanesJobWithoutSpaceGroup", "Title ED\nCell 10 10 10 90 90 90\nLAUE -1\nELDFIL {dir}/p.eld\n",
       {{"p.eld", "reciprocal_bases\n0.3 0.2 80 0\n"}}, "",
       [](const Visualiser_Job_Data& j) {
         EXPECT_EQ(j.Laue_Symbol, "-1");
         EXPECT_TRUE(j.ED_Planes_Loaded);
         EXPECT_EQ(ED_Planes().Num_Planes, 1);
       }},
      {"AtomsWithoutSpaceGroupRefused", "Title x\nCell 10 10 10 90 90 90\nLAUE m-3m\nAtom Fe1 FE 0 0 0 0.5 1\n",
       {}, "Atoms without a space group: SPGR, GEN or SYMM lines are needed (file {input}, line 4)", nullptr},
  };
}

class VisualiserInputFiles : public ::testing::TestWithParam<Input_Case> {};

TEST_P(VisualiserInputFiles, GivesRecordOrMessage) {
  const Input_Case& c = GetParam();
  Scratch dir;
  const std::string d = dir.path("");
  const std::string folder = d.substr(0, d.size() - 1);
  for (const auto& [name, text] : c.files) dir.write(name, text);
  const std::string input = dir.write("job.tvl", replace_all(c.input, "{dir}", folder));
  auto& job = Visualiser_Job();
  job.Input_File = input;
  Read_Visualiser_Input();
  const auto& errors = Visualiser_Messages().Errors;
  if (c.message.empty()) {
    EXPECT_FALSE(job.Read_Error);
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (c.check) c.check(job);
  } else {
    EXPECT_TRUE(job.Read_Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], replace_all(replace_all(c.message, "{input}", input), "{dir}", folder));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, VisualiserInputFiles, ::testing::ValuesIn(input_cases()),
                         [](const ::testing::TestParamInfo<Input_Case>& i) { return i.param.name; });

// A failing load leaves the job of the last good load (no half-read state).
TEST(VisualiserInput, FailedLoadKeepsPreviousJob) {
  Scratch dir;
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("good.tvl", kHead + "CELL 5 6 7 90 95 90\nWAVE 0.9\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error);
  const Visualiser_Job_Data before = job;
  job.Input_File = dir.write("bad.tvl", "Cell 4 4 4 90 90 90\nSpgr P 1\nWAVE 0.5\nCELL 1 2 3\n");
  Read_Visualiser_Input();
  EXPECT_TRUE(job.Read_Error);
  EXPECT_EQ(job.Num_Cells, before.Num_Cells);
  EXPECT_FLOAT_EQ(job.Wavelength, 0.9f);
  EXPECT_EQ(job.Cell[0], before.Cell[0]);
  EXPECT_EQ(job.Cell[1], before.Cell[1]);
}

// The sanitizers reserve far more address space than a limit leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// D_MIN 0.01 in a 4 A cell asks for five million reflections and some 4 GB
// of tables. Under an address-space limit of 768 MB the load fails with its
// message instead of ending the program on std::bad_alloc (run in a child
// process, whose status tells which).
TEST(VisualiserInput, TooSmallDMinForTheMemoryFailsTheLoad) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit does not hold under the sanitizers";
  Scratch dir;
  const std::string input = dir.write("small_dmin.tvl", "Title refl\nCell 4 4 4 90 90 90\nSpgr P 1\n"
                                                        "ATOM Fe FE 0 0 0 0.5 1\nD_MIN 0.01\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{768L << 20, 768L << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    auto& job = Visualiser_Job();
    job.Input_File = input;
    Read_Visualiser_Input();
    const auto& errors = Visualiser_Messages().Errors;
    const bool refused = job.Read_Error && errors.size() == 1 &&
                         errors[0] == "Not enough memory for the reflections up to D_MIN = 0.01: increase D_MIN";
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the load ended on signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the load did not fail with its message";
}

TEST(VisualiserInput, BlankInputFileFailsSilently) {
  auto& job = Visualiser_Job();
  job.Input_File = "   ";
  Read_Visualiser_Input();
  EXPECT_TRUE(job.Read_Error);
  EXPECT_TRUE(Visualiser_Messages().Errors.empty());
}

TEST(VisualiserInput, BadStructureFileEndsLoadWithItsMessage) {
  Scratch dir;
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("bad.tvl", "Title x\nCell 4 4\nSpgr P 1\n");
  Read_Visualiser_Input();
  EXPECT_TRUE(job.Read_Error);
  ASSERT_EQ(Visualiser_Messages().Errors.size(), 1u);
  EXPECT_NE(Visualiser_Messages().Errors[0].find("bad.tvl"), std::string::npos) << Visualiser_Messages().Errors[0];
}

// One nickel atom at the origin of P1 with B = 0: every reflection's
// neutron structure factor is the Fermi length of Ni, 1.03e-12 cm (Sears,
// Neutron News 3 (1992) 26), so Fc, the squared modulus, is 1.0609.
TEST(VisualiserInput, FiveColumnFileGetsSquaredModulusInFc) {
  Scratch dir;
  dir.write("ni.hkl", "h k l Fo sFo\n1 0 0 1 0.1\n1 1 1 1 0.1\n2 3 1 1 0.1\n");
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("ni.tvl", "Cell 3.5 3.5 3.5 90 90 90\nSpgr P 1\nAtom Ni1 NI 0 0 0 0 1\n"
                                       "RADIATION neutrons\nHKLFIL " + dir.path("ni.hkl") + "\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error) << Visualiser_Messages().Errors.front();
  ASSERT_EQ(job.Reflections.NRef, 3);
  for (const auto& r : job.Reflections.Ref) EXPECT_NEAR(r.Fc, 1.03 * 1.03, 0.01) << r.H[0] << r.H[1] << r.H[2];
}

// With atoms a six-column file is replaced by the reflections with d >= D_MIN
// (sin(theta)/lambda = 1/(2d) <= 1/(2 D_MIN)), with calculated structure factors.
TEST(VisualiserInput, SixColumnFileWithAtomsIsRegenerated) {
  Scratch dir;
  dir.write("six.hkl", "1 0 0 1 2 0.1\n");
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("ni.tvl", "Cell 3.5 3.5 3.5 90 90 90\nSpgr P 1\nAtom Ni1 NI 0 0 0 0 1\n"
                                       "RADIATION neutrons\nD_MIN 2.0\nHKLFIL " + dir.path("six.hkl") + "\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error) << Visualiser_Messages().Errors.front();
  // Nodes of the 3.5 A cube with d = 3.5/|h| >= 2, the origin excluded:
  // 100, 110 and 111 (d 2.02) but not 200 (d 1.75).
  EXPECT_GT(job.Reflections.NRef, 10);
  bool has_111 = false;
  for (int i = 0; i < job.Reflections.NRef; ++i) {
    const auto& r = job.Reflections.Ref[static_cast<std::size_t>(i)];
    EXPECT_LE(r.S, 0.25f + 1e-5f) << r.H[0] << " " << r.H[1] << " " << r.H[2];
    EXPECT_GT(r.Fc, 0.0f);
    has_111 = has_111 || std::abs(r.H[0]) + std::abs(r.H[1]) + std::abs(r.H[2]) == 3;
  }
  EXPECT_TRUE(has_111);
}

// Iron and oxygen in general positions of P 1 21/c 1 with isotropic B,
// neutrons: |F|^2 of a direct sum over the four operators in numpy with the
// Fermi lengths of Sears (Fe 0.945, O 0.5803, 1e-12 cm) and exp(-B s^2).
// The five-column route stores |F|^2 in Fc; the list route (six columns)
// regenerates the list without the absent 0k0 (k odd) and h0l (l odd) and
// stores |F|.
struct Sf_Reference {
  tavelox::Vec3<int> h;
  double f2;
};
const std::vector<Sf_Reference> kFeOP21c = {{{1, 0, 0}, 0.635891},  {{0, 2, 0}, 4.69608},     {{1, 1, 0}, 9.44036},
                                            {{1, 0, 2}, 2.92232},   {{-2, 1, 3}, 0.00737583}, {{3, 2, -1}, 0.27481},
                                            {{0, 3, 1}, 0.86009},   {{2, 2, 2}, 6.98834},     {{-1, 4, 2}, 10.8665},
                                            {{4, 0, -2}, 0.928138}, {{0, 1, 0}, 0.0},         {{1, 0, 1}, 0.0}};
const std::string kFeOP21cJob =
    "Cell 7.1 8.3 9.2 90 103.5 90\nSpgr P 1 21/c 1\nAtom Fe1 FE 0.12 0.23 0.34 0.8 1\n"
    "Atom O1 O 0.41 0.07 0.19 1.3 1\nRADIATION neutrons\n";

TEST(VisualiserInput, StructureFactorsOfBothRoutesMatchDirectSum) {
  Scratch dir;
  std::string hkl;
  for (const auto& r : kFeOP21c)
    hkl += std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) + " " + std::to_string(r.h[2]) + " 1 0.1\n";
  dir.write("five.hkl", hkl);
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("five.tvl", kFeOP21cJob + "HKLFIL " + dir.path("five.hkl") + "\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error) << Visualiser_Messages().Errors.front();
  ASSERT_EQ(job.Reflections.NRef, static_cast<int>(kFeOP21c.size()));
  for (std::size_t i = 0; i < kFeOP21c.size(); ++i) {
    const auto& r = job.Reflections.Ref[i];
    EXPECT_EQ(r.H, kFeOP21c[i].h);
    EXPECT_NEAR(r.Fc, kFeOP21c[i].f2, 2e-4 * kFeOP21c[i].f2 + 1e-5) << r.H[0] << " " << r.H[1] << " " << r.H[2];
  }

  dir.write("six.hkl", "1 0 0 1 2 0.1\n");
  // The smallest d of the references is 1.7536 (4 0 -2, cctbx unit_cell.d).
  job.Input_File = dir.write("six.tvl", kFeOP21cJob + "D_MIN 1.7\nHKLFIL " + dir.path("six.hkl") + "\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error) << Visualiser_Messages().Errors.front();
  const auto end = job.Reflections.Ref.begin() + job.Reflections.NRef;
  for (const auto& ref : kFeOP21c) {
    SCOPED_TRACE(std::to_string(ref.h[0]) + " " + std::to_string(ref.h[1]) + " " + std::to_string(ref.h[2]));
    const auto it = std::find_if(job.Reflections.Ref.begin(), end,
                                 [&](const tavelox::reflections::Reflection_Type& r) { return r.H == ref.h; });
    if (ref.f2 == 0.0) {
      EXPECT_EQ(it, end);
      continue;
    }
    ASSERT_NE(it, end);
    EXPECT_NEAR(it->Fc, std::sqrt(ref.f2), 1e-4 * std::sqrt(ref.f2) + 1e-5);
  }
}

// The load starts from the job before it: a second file without HKLFIL or
// REFFIL must not show the first file's reflections or measured points.
TEST(VisualiserInput, SecondFileWithoutListsHasNone) {
  Scratch dir;
  dir.write("first.hkl", "1 0 0 10 9 1\n0 1 0 20 18 1\n");
  dir.write("obs.ref", "1 0 0 10\n0 1 0 20\n");
  auto& job = Visualiser_Job();
  job.Input_File =
      dir.write("first.tvl", kHead + "HKLFIL " + dir.path("first.hkl") + "\nREFFIL " + dir.path("obs.ref") + "\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error);
  ASSERT_EQ(job.Reflections.NRef, 2);
  ASSERT_EQ(job.Num_Observations, 2);
  job.Input_File = dir.write("second.tvl", "Title second\nCell 7 8 9 90 90 90\nSpgr P m m m\nD_MIN 1.0\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error);
  EXPECT_EQ(job.Title, "second");
  EXPECT_EQ(job.Reflections.NRef, 0);
  EXPECT_TRUE(job.Reflections.Ref.empty());
  EXPECT_EQ(job.Num_Observations, 0);
  EXPECT_TRUE(job.Obs_Reflections.empty());
  EXPECT_TRUE(job.Hkl_File.empty());
  EXPECT_TRUE(job.Obs_File.empty());
}

// A job without a space group after one with a group and atoms: neither the
// group nor the atoms of the first job stay, and a job with a group after it
// has no Laue symbol (LAUE is read only without a group).
TEST(VisualiserInput, JobWithoutGroupKeepsNothingOfJobBefore) {
  Scratch dir;
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("first.tvl", kHead + "Atom O1 O 0 0 0 0.5 1\nLAUE 4/m\nD_MIN 3\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error) << Visualiser_Messages().Errors.front();
  ASSERT_EQ(job.Atoms.Num_Atoms, 1);
  EXPECT_EQ(job.Laue_Symbol, "");
  job.Input_File = dir.write("laue.tvl", "Title laue\nCell 10 10 10 90 90 90\nLAUE m-3m\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error) << Visualiser_Messages().Errors.front();
  EXPECT_EQ(job.Laue_Symbol, "m-3m");
  EXPECT_EQ(job.Atoms.Num_Atoms, 0);
  EXPECT_TRUE(job.Atoms.Atom.empty());
  EXPECT_EQ(job.SpG.Multiplicity, 0);
  EXPECT_TRUE(job.SpG.Laue_Class.trimmed().empty());
  job.Input_File = dir.write("group.tvl", kHead + "LAUE m-3m\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error);
  EXPECT_EQ(job.Laue_Symbol, "");
}

// Both lists keep their own count when a job names REFFIL and ANGFIL.
TEST(VisualiserInput, ObservedAndAngleListsKeepOwnCounts) {
  Scratch dir;
  dir.write("obs.ref", "1 0 0 10\n0 1 0 20\n0 0 1 30\n");
  dir.write("a.ang", "10 0 0\n");
  auto& job = Visualiser_Job();
  job.Input_File = dir.write("job.tvl", kHead + "DIFGEOM 0\nREFFIL " + dir.path("obs.ref") + "\nANGFIL " +
                                            dir.path("a.ang") + "\n");
  Read_Visualiser_Input();
  ASSERT_FALSE(job.Read_Error);
  EXPECT_EQ(job.Num_Observations, 3);
  EXPECT_EQ(job.Obs_Reflections.size(), 3u);
  EXPECT_EQ(job.Num_Angle_Records, 1);
  EXPECT_EQ(job.Angle_Records.size(), 1u);
}

}  // namespace
