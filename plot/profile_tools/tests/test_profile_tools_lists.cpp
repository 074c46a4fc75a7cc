// Peak files, intensity-comparison lists and pair-distribution files: the
// markers and labels, the scattering variable, empty and short lists, G(R)
// in thousandths, pair files found beside the profile file, names with a
// colon, and the refusal the reader adds (too many pair files).
#include <string>

#include "profile_tools/tests/test_profile_tools_support.h"

namespace plot::profile_tools {
namespace {

struct Loaded {
  Diffraction_Pattern_Type mono;
  PRF_Profile_Type prf;
  bool error = true;
  std::string message;
};

Loaded load(const std::string& path) {
  Loaded l;
  Read_PRF_File(path, l.mono, l.prf, l.error, l.message);
  return l;
}

class MarkerLists : public test::Temp_Folder_Test {};

TEST_F(MarkerLists, PeakFileWithEveryPointAPeak) {
  const Loaded l = load(write("all.prf",
                              "Title: two peaks TEMP: 12\nplnt\n\nnpts: 2\nnpeaks: 2\nh\n"
                              "10.0 5 4 0 1 10.05 1 250.5 0.125 0.5\n"
                              "10.1 6 5 0 2 10.15 1 25 0.25 0.75\n"));
  ASSERT_FALSE(l.error) << l.message;
  EXPECT_EQ(l.mono.Scattering_Variable, "2Theta");
  EXPECT_TRUE(l.mono.Legend_X.blank());
  ASSERT_EQ(l.prf.Nref, 2);
  EXPECT_FLOAT_EQ(l.prf.Refl_Pos[1], 10.15f);
  EXPECT_EQ(l.prf.Refl_Phase[1], 1);
  EXPECT_EQ(l.prf.Refl_Code[1], 0);
  EXPECT_EQ(l.prf.Refl_Label[0].trimmed(), " Intensity:     250.5000  Fwhm:       0.1250  Eta:      0.5000");
  EXPECT_FLOAT_EQ(l.mono.Bgr[1], 2.0f);
  EXPECT_FLOAT_EQ(l.mono.T_Sample, 12.0f);
  EXPECT_EQ(l.mono.Title.trimmed(), " two peaks TEMP: 12");
}

TEST_F(MarkerLists, PeakFileErrorNamesTheDataLine) {
  std::string text = "t\nplnt\n\nnpts: 14\nnpeaks: 0\nh\n";
  for (int i = 1; i <= 14; ++i) text += i == 12 ? "1 2 x 4 5\n" : "1 2 3 4 5\n";
  const Loaded l = load(write("bad.prf", text));
  EXPECT_TRUE(l.error);
  EXPECT_EQ(l.message, "ERROR: Reading numeric line #    12 in PLN file");
}

TEST_F(MarkerLists, EmptyIntensityListIsNoError) {
  const Loaded l = load(write("empty.prf", "t\n Sinthet/lamb       Gobs        Gcal\n"));
  EXPECT_FALSE(l.error) << l.message;
  EXPECT_EQ(l.mono.Npts, 0);
  EXPECT_EQ(l.prf.Nref, 0);
  EXPECT_TRUE(Kind_Is(l.prf, "PRF"));
  EXPECT_TRUE(l.mono.Scattering_Variable.blank());
}

TEST_F(MarkerLists, IntensityListPassesOverBlankLines) {
  // Blank lines between and after the reflections hold none; other text is
  // refused (the message cases of the profile-file tests).
  const Loaded l = load(write("short.prf",
                              "t\n Sin\n  0.1  10  11  1  0.5  1 0 0  0\n\n  0.2  20  19  2  0.5 -1 2 3  0\n"
                              "\n   \n"));
  ASSERT_FALSE(l.error) << l.message;
  ASSERT_EQ(l.mono.Npts, 2);
  ASSERT_EQ(l.prf.Nref, 2);
  EXPECT_EQ(l.prf.Refl_Label[1].trimmed(), " ( -1  2  3) ph: 1");
  EXPECT_FLOAT_EQ(l.mono.Sigma[1], 2.0f);
  EXPECT_TRUE(Kind_Is(l.prf, "MONO"));
  EXPECT_EQ(l.mono.Scattering_Variable, "mono");
  EXPECT_FLOAT_EQ(l.mono.X_Max, 0.2f);
}

TEST_F(MarkerLists, PairDistributionWithoutPairFiles) {
  const Loaded l = load(write("g.prf",
                              "Title: Observed-Calculated PDF(r) for x\n# R  Gobs\nNPOINTS: 4\nLegend_X\nLegend_Y\n"
                              " 1.0 0.001 0.0001 0.002\n 1.5 -0.25 0.001 -0.5\n 2.0 0.5 0.001 0.25\n"));
  ASSERT_FALSE(l.error) << l.message;
  // The fourth point is missing: three points, arrays of four.
  EXPECT_EQ(l.mono.Npts, 3);
  EXPECT_EQ(l.mono.X.size(), 4u);
  EXPECT_EQ(l.prf.Nref, 0);
  EXPECT_EQ(l.prf.Nphases, 1);
  EXPECT_FLOAT_EQ(l.mono.Y[0], 1.0f);
  EXPECT_FLOAT_EQ(l.mono.Ycalc[1], -500.0f);
  EXPECT_FLOAT_EQ(l.mono.Sigma[0], 0.1f);
  EXPECT_FLOAT_EQ(l.mono.Y_Min, -500.0f);
  EXPECT_FLOAT_EQ(l.mono.Y_Max, 500.0f);
  EXPECT_FLOAT_EQ(l.mono.X_Max, 2.0f);
  EXPECT_EQ(l.mono.Scattering_Variable, "Distance");
}

TEST_F(MarkerLists, PairFilesBesideTheProfileFileWhateverTheWorkingFolder) {
  // The fixture's pair files are named relative to its own folder, one with
  // a colon in its name; the test runs in the build folder.
  const Loaded l = load(test::kData + "/py_pdf.prf");
  ASSERT_FALSE(l.error) << l.message;
  ASSERT_EQ(l.prf.Nref, 4);
  EXPECT_EQ(l.prf.Refl_Phase[3], 2);
  EXPECT_EQ(l.prf.Refl_Label[3].trimmed(), " d=  3.1464 K-Cl mult=   6");
  EXPECT_EQ(l.prf.Refl_Code[2], 2);  // kind 2 of the first pair file
}

TEST_F(MarkerLists, AbsolutePairFileAndTheSeventeenthPairsLine) {
  write("one.pairs", "# List\n# Number of different kind of pairs:    1\n# Number of distances\n       1\n"
                     "#\n  O-O  x\n#   Num\n     1   2.5   0.05   4\n");
  const std::string pdf_head = "t\n# R \n";
  const std::string pdf_tail = "NPOINTS: 1\nx\ny\n 1.0 0.1 0.01 0.1\n";
  const Loaded a = load(write("abs.prf", pdf_head + "Pairs file for phase 'O' : " + path("one.pairs") + "\n" + pdf_tail));
  ASSERT_FALSE(a.error) << a.message;
  ASSERT_EQ(a.prf.Nref, 1);
  EXPECT_EQ(a.prf.Refl_Label[0].trimmed(), " d=  2.5000 O-O mult=   4");
  std::string many = pdf_head;
  for (int i = 0; i < 17; ++i) many += "Pairs file for phase 'O' : one.pairs\n";
  const Loaded b = load(write("many.prf", many + pdf_tail));
  EXPECT_TRUE(b.error);
  EXPECT_EQ(b.message, "ERROR: more than 16 pair files in PDF file (line 19 of " + path("many.prf") + ")");
}

}  // namespace
}  // namespace plot::profile_tools
