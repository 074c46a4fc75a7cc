// gsiftona's .red reader and writer: a table of forms written, then read back
// by the front end and by siftona's own reader, gives the same settings; the
// reader's rules (keywords anywhere, lower case, twin values cut at "!",
// law type 4) and its messages naming the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reduction/front_end/gsiftona.h"
#include "reduction/reduce/reduce.h"
#include "reduction/reduce/tests/reduce_test_support.h"

namespace test_gsiftona_file {

using gsiftona::Form_Settings;
namespace rr = reduction::reduce;

// Strips blanks only, not tabs, and gives an empty string for empty or all-blank input, so padding
// around a text field of siftona does not count as a difference.
std::string trim(std::string_view v) {
  const std::size_t b = v.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = v.find_last_not_of(' ');
  return std::string(v.substr(b, e - b + 1));
}

// The base that each form of the table starts from. Cell and wavelength are marked as given here,
// so a case that wants one left out has to clear its flag.
Form_Settings plain() {
  Form_Settings f;
  f.Title = "Ho2Ti2O7 at 2 K";
  // The path holds a blank on purpose: a reader that stopped at the first blank would bring back
  // "/data/run".
  f.Input_File = "/data/run 7/hto.hkl";
  // Differs from the code "job" handed to the writer, so the read-back shows which of the two went
  // into the file.
  f.Output_Code = "earlier";
  f.Spgr = "F d -3 m";
  f.Cell = {10.1234f, 10.1234f, 10.1234f, 90.0f, 90.0f, 90.0f};
  f.Cell_Given = true;
  f.Lambda = 0.8405f;
  f.Lambda_Given = true;
  f.Hkl_Type = 3;
  f.Warn = 0.4f;  // never written
  return f;
}

// One row of the round-trip table. The name becomes the suffix of the test name, so googletest
// needs it unique and made of letters, digits or underscores.
struct Form_Case {
  const char* name;
  Form_Settings form;
};
std::ostream& operator<<(std::ostream& os, const Form_Case& c) { return os << c.name; }

// Builds the table for both round-trip tests. The order matters in one place: the layout test
// picks its form by index 1, so new cases belong after that one.
std::vector<Form_Case> form_cases() {
  std::vector<Form_Case> cases;
  cases.push_back({"Plain", plain()});
  Form_Settings all = plain();
  // Only the flag is cleared; Lambda still holds 0.8405. The writer must go by the flag, and the
  // comparisons must skip the value.
  all.Lambda_Given = false;
  all.Trans = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  all.Trans_Given = true;
  all.Friedel = false;
  all.Scale = 1.0f;
  all.Scale_Given = true;
  all.Powder = true;
  all.Epsil = 0.02f;
  all.Epsil_Given = true;
  // These values are exact in binary and fit in four decimals, which is why the vector can be
  // compared with plain equality after a trip through text.
  all.K = {0.5f, 0.0f, 0.25f};
  all.K_Given = true;
  all.Domain = true;
  cases.push_back({"KVectorDomainsAndEveryOption", all});
  Form_Settings t2 = plain();
  t2.Twin = true;
  t2.Twin_Name = "Super-lattice domains";
  t2.Twin_Diffractometer = "D19";
  t2.Twin_Type = 2;
  t2.Twin_Spg = "I m m m";
  t2.Twin_Spg_Given = true;
  // Tells how many leading entries of the per-domain arrays count. Entries beyond it keep their
  // defaults, and the whole arrays are compared after reading back.
  t2.Twin_Domains = 2;
  t2.Twin_Matrix[0] = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  t2.Twin_Matrix[1] = {{{0, 1, 0}, {2, 0, 0}, {0, 0, 1}}};
  t2.Twin_UB = {{{0.12f, 0.03f, -0.02f}, {-0.04f, 0.15f, 0.01f}, {0.02f, -0.01f, 0.11f}}};
  t2.Twin_UB_Given = true;
  t2.Twin_T = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  t2.Twin_T_Given = true;
  cases.push_back({"TwinTypeTwoWithUbAndTransformation", t2});
  Form_Settings t1 = plain();
  t1.Twin = true;
  // Name, diffractometer, space group, UB and transformation all stay at their defaults, so this
  // case shows that a bare law comes back without any of them being marked as given.
  t1.Twin_Type = 1;
  t1.Twin_Domains = 1;
  t1.Twin_Matrix[0] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  cases.push_back({"TwinTypeOneWithoutUbOrGroup", t1});
  Form_Settings t4 = plain();
  t4.Twin = true;
  t4.Twin_Type = 4;
  t4.Twin_Domains = 1;
  t4.Twin_Matrix[0] = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  cases.push_back({"TwinTypeFour", t4});
  Form_Settings t4r = t4;
  t4r.Twin_Domains = 2;
  // The second domain is given by axis and angle instead of a matrix, so Twin_Matrix[1] stays at
  // its default. The flag, axis and angle must sit at the same index, 1, as the domain they
  // describe.
  t4r.Twin_Rotation[1] = true;
  t4r.Twin_Axis[1] = {1.0f, 1.0f, 0.0f};
  t4r.Twin_Angle[1] = 180.0f;
  cases.push_back({"TwinTypeFourWithARotation", t4r});
  return cases;
}

class GsiftonaFileRoundTrip : public ::testing::TestWithParam<Form_Case> {};

// Output_Code and Warn are left out because they are meant to differ after a round trip; the
// caller checks them. Values that pass through rounded decimals get a tolerance, while flags, text
// and small whole-number matrices must match exactly.
void expect_same_form(const Form_Settings& a, const Form_Settings& b) {
  EXPECT_EQ(a.Title, b.Title);
  EXPECT_EQ(a.Input_File, b.Input_File);
  EXPECT_EQ(a.Spgr, b.Spgr);
  EXPECT_EQ(a.Cell_Given, b.Cell_Given);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(a.Cell[i], b.Cell[i], 1e-4f);
  EXPECT_EQ(a.Lambda_Given, b.Lambda_Given);
  // A wavelength that was not given is not in the file, so the form read back holds the default
  // while the one written may still hold a number.
  if (a.Lambda_Given) {
    EXPECT_NEAR(a.Lambda, b.Lambda, 1e-5f);
  }
  EXPECT_EQ(a.Hkl_Type, b.Hkl_Type);
  EXPECT_EQ(a.Trans_Given, b.Trans_Given);
  EXPECT_EQ(a.Trans, b.Trans);
  EXPECT_EQ(a.Friedel, b.Friedel);
  EXPECT_EQ(a.Scale_Given, b.Scale_Given);
  EXPECT_FLOAT_EQ(a.Scale, b.Scale);
  EXPECT_EQ(a.Powder, b.Powder);
  EXPECT_EQ(a.Epsil_Given, b.Epsil_Given);
  EXPECT_FLOAT_EQ(a.Epsil, b.Epsil);
  EXPECT_EQ(a.K_Given, b.K_Given);
  EXPECT_EQ(a.K, b.K);
  EXPECT_EQ(a.Domain, b.Domain);
  EXPECT_EQ(a.Twin, b.Twin);
  EXPECT_EQ(a.Twin_Name, b.Twin_Name);
  EXPECT_EQ(a.Twin_Diffractometer, b.Twin_Diffractometer);
  EXPECT_EQ(a.Twin_Type, b.Twin_Type);
  EXPECT_EQ(a.Twin_Spg, b.Twin_Spg);
  EXPECT_EQ(a.Twin_Spg_Given, b.Twin_Spg_Given);
  EXPECT_EQ(a.Twin_UB_Given, b.Twin_UB_Given);
  // Compared even when no UB was given; both sides must then hold the default matrix.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a.Twin_UB[i][j], b.Twin_UB[i][j], 1e-4f);
  EXPECT_EQ(a.Twin_T_Given, b.Twin_T_Given);
  EXPECT_EQ(a.Twin_T, b.Twin_T);
  EXPECT_EQ(a.Twin_Domains, b.Twin_Domains);
  // Covers the entries past Twin_Domains too, so a reader that wrote into an unused domain would
  // show up here.
  EXPECT_EQ(a.Twin_Matrix, b.Twin_Matrix);
  EXPECT_EQ(a.Twin_Rotation, b.Twin_Rotation);
  EXPECT_EQ(a.Twin_Axis, b.Twin_Axis);
  EXPECT_EQ(a.Twin_Angle, b.Twin_Angle);
}

TEST_P(GsiftonaFileRoundTrip, FrontEndReadsBackTheSameSettings) {
  const Form_Settings& f = GetParam().form;
  const std::vector<std::string> lines = gsiftona::Reduction_File_Lines(f, "job");
  // Starts from defaults, so a setting the writer drops cannot match by accident when the form
  // holds something else.
  Form_Settings back;
  std::string error;
  // Stops the test on failure, since comparing a partly filled form would only bury the reader's
  // message.
  ASSERT_TRUE(gsiftona::Read_Reduction_Lines(lines, back, error)) << error;
  expect_same_form(back, f);
  EXPECT_EQ(back.Output_Code, "job");  // the code of the file saved, not the one read before
  EXPECT_FLOAT_EQ(back.Warn, 0.0f);    // WARN is never written
}

TEST_P(GsiftonaFileRoundTrip, SiftonaReadsTheSameSettings) {
  const Form_Settings& f = GetParam().form;
  const std::vector<std::string> lines = gsiftona::Reduction_File_Lines(f, "job");
  rr::Reduction_Settings s;
  ASSERT_TRUE(rr::Read_Control_File(lines, "job.red", s)) << rr::Reduce_Error_Text.trimmed();
  EXPECT_EQ(s.Title, "TITLE " + f.Title);  // siftona takes line 1 whole
  EXPECT_EQ(s.Input_File, f.Input_File);
  EXPECT_EQ(s.Output_Code, "job");
  // siftona keeps 20 characters of the symbol. "F d -3 m" has 8, so the cut changes nothing for
  // the present forms but keeps the check right for longer ones.
  EXPECT_EQ(s.Spgr, f.Spgr.substr(0, 20));
  // Expected without looking at the form because each case inherits a given cell from plain().
  EXPECT_TRUE(s.Cell_Given);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(s.Cell_Values[i], f.Cell[i], 1e-4f);
  EXPECT_EQ(s.Lambda_Given, f.Lambda_Given);
  if (f.Lambda_Given) {
    EXPECT_NEAR(s.Lambda, f.Lambda, 1e-5f);
  }
  EXPECT_EQ(s.Hkl_Type, f.Hkl_Type);
  EXPECT_EQ(s.T_Given, f.Trans_Given);
  if (f.Trans_Given) {
    EXPECT_EQ(s.T, f.Trans);
  }
  EXPECT_EQ(s.Friedel, f.Friedel);
  EXPECT_EQ(s.Scale_Given, f.Scale_Given);
  if (f.Scale_Given) {
    EXPECT_FLOAT_EQ(s.Scale, f.Scale);
  }
  EXPECT_EQ(s.Powder, f.Powder);
  EXPECT_EQ(s.Epsilon_Given, f.Epsil_Given);
  if (f.Epsil_Given) {
    EXPECT_FLOAT_EQ(s.Epsilon, f.Epsil);
  }
  EXPECT_FLOAT_EQ(s.Warn, 0.25f);  // siftona's default: the front end writes no WARN
  EXPECT_EQ(s.K_Given, f.K_Given);
  if (f.K_Given) {
    EXPECT_EQ(s.K, f.K);
  }
  EXPECT_EQ(s.Domain, f.Domain);
  EXPECT_EQ(s.Twin, f.Twin);
  if (!f.Twin) return;
  const rr::Twin_Law_Type& t = s.Twin_Law;
  EXPECT_TRUE(t.Read);
  EXPECT_EQ(trim(t.Name), f.Twin_Name);
  // siftona holds five characters of the diffractometer name; "D19" fits whole, and an empty name
  // gives an empty cut.
  EXPECT_EQ(trim(t.Diffractometer), f.Twin_Diffractometer.substr(0, 5));
  EXPECT_EQ(t.Law_Type, f.Twin_Type);
  // A type-4 law counts its unrotated first domain before the matrices.
  const std::size_t first = f.Twin_Type == 4 ? 1 : 0;
  // Must stop on a mismatch, because the loop below indexes by this count. For
  // TwinTypeFourWithARotation the form has 2 domains and siftona must report 2 + 1 = 3.
  ASSERT_EQ(t.N_Domains, f.Twin_Domains + static_cast<int>(first));
  for (int d = 0; d < f.Twin_Domains; ++d) {
    const std::size_t k = static_cast<std::size_t>(d);
    // The form's domain k is siftona's domain k + first. In TwinTypeFourWithARotation the matrix
    // at k = 0 lands at 1 and the rotation at k = 1 lands at 2, where Matrix_Given must be false.
    EXPECT_EQ(t.Domain[k + first], f.Twin_Matrix[k]);
    EXPECT_EQ(t.Matrix_Given[k + first], !f.Twin_Rotation[k]);
    EXPECT_EQ(t.Axis[k + first], f.Twin_Axis[k]);
    EXPECT_EQ(t.Angle[k + first], f.Twin_Angle[k]);
  }
  EXPECT_EQ(t.UB_Given, f.Twin_UB_Given);
  if (f.Twin_UB_Given) {
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(t.UB[i][j], f.Twin_UB[i][j], 1e-4f);
    // The UB of the law carries a wavelength of its own, which must be the one of the form, or
    // zero when the form gives none.
    EXPECT_NEAR(t.Lambda, f.Lambda_Given ? f.Lambda : 0.0f, 1e-6f);
  }
  EXPECT_EQ(t.T_Given, f.Twin_T_Given);
  if (f.Twin_T_Given) {
    EXPECT_EQ(t.T, f.Twin_T);
  }
  EXPECT_EQ(t.Spg_Given, f.Twin_Spg_Given);
  EXPECT_EQ(t.Spg_Text, f.Twin_Spg);
}

INSTANTIATE_TEST_SUITE_P(Forms, GsiftonaFileRoundTrip, ::testing::ValuesIn(form_cases()),
                         [](const ::testing::TestParamInfo<Form_Case>& i) { return std::string(i.param.name); });

// Pins the exact text, which the round trips cannot do: they would accept any layout that both
// readers understand. Order of lines, column widths, decimals and trailing blanks after bare
// keywords all count.
TEST(GsiftonaFileLayout, LinesAndNumberLayouts) {
  // Index 1 is KVectorDomainsAndEveryOption. Its wavelength flag is off, so no WAVE line is
  // expected.
  Form_Settings f = form_cases()[1].form;
  const std::vector<std::string> lines = gsiftona::Reduction_File_Lines(f, "job");
  // The two adjacent TRANSF literals join into one line holding the matrix row by row: 0 1 0, then
  // -1 0 0, then 0 0 1. SCALE uses an exponent with the mantissa below one, so 1.0 becomes
  // 0.1000E+01.
  const std::vector<std::string> expected = {
      "TITLE Ho2Ti2O7 at 2 K",
      "INPFIL /data/run 7/hto.hkl",
      "OUTFIL job",
      "CELL    10.123400   10.123400   10.123400     90.0000     90.0000     90.0000",
      "SPGR F d -3 m",
      "HKL_T    3",
      "TRANSF       0.0000      1.0000      0.0000     -1.0000      0.0000      0.0000      0.0000      0.0000"
      "      1.0000",
      "NFRDL ",
      "SCALE   0.1000E+01",
      "POWDER ",
      "EPSIL       0.0200",
      "KVEC       0.5000      0.0000      0.2500",
      "DOMAIN "};
  EXPECT_EQ(lines, expected);
}

// A control file read by siftona as it stands and as the front end writes it
// back: the same kind of reflection file and the same twin law (its listing,
// with the final matrices, line for line). Counts: each TWIN_mat and TWIN_rot
// line adds a domain, and "TWIN_typ 4" starts again after the first.
struct Siftona_Case {
  const char* name;
  const char* text;
  int hkl_type;  // as siftona reads the file
  int domains;   // as siftona counts them, 0 without a twin law
};
std::ostream& operator<<(std::ostream& os, const Siftona_Case& c) { return os << c.name; }

// A macro rather than a constant, because only literals join with the literal that follows. It has
// no HKL_T line, so a case that adds none is read as type 1.
#define RED_HEAD "TITLE case\nINPFIL d.hkl\nOUTFIL orig\nCELL 5 5 7 90 90 90\nSPGR P 4\nWAVE 1.0\n"
// Two counts traced: in TypeFourMatrixBeforeTheType the matrix makes one domain and "TWIN_typ 4"
// sets the count back to 1. In TypeFourAgainOverwritesTheSecondDomain the count runs 1, 2, 3, back
// to 1 at the second "TWIN_typ 4", then 2.
const Siftona_Case kSiftonaCases[] = {
    {"NoHklTypeLineIsFreeFormat", RED_HEAD, 1, 0},
    {"TypeFourRotation", RED_HEAD "TWIN\nTWIN_nam rotation law\nTWIN_typ 4\nTWIN_rot 1 1 0 180\nTWIN_end\n", 1, 2},
    {"TypeFourMatrixBeforeTheType",
     RED_HEAD "HKL_T 3\nTWIN\nTWIN_nam order\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_typ 4\nTWIN_end\n", 3, 1},
    {"TypeFourRotationsAndAMatrix",
     RED_HEAD "TWIN\nTWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_mat 0 1 0 -1 0 0 0 0 1\nTWIN_rot 1 0 0 180\nTWIN_end\n", 1, 4},
    {"TypeFourAgainOverwritesTheSecondDomain",
     RED_HEAD "TWIN\nTWIN_typ 4\nTWIN_rot 1 1 0 180\nTWIN_rot 0 0 1 90\nTWIN_typ 4\nTWIN_rot 1 0 0 180\nTWIN_end\n", 1,
     2},
    {"TypeOneKeepsItsMatrices", RED_HEAD "TWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\n",
     1, 2},
};
#undef RED_HEAD

// Each line must end in a newline: text after the last one is dropped, so "a\nb" gives only "a".
// Empty lines are kept, which keeps line numbers true.
std::vector<std::string> split_lines(std::string text) {
  std::vector<std::string> lines;
  for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
    lines.push_back(text.substr(0, at));
  return lines;
}

// siftona's settings of a file and, with a twin law, its listing.
rr::Reduction_Settings siftona_reads(const std::vector<std::string>& lines, std::vector<std::string>& listing) {
  rr::Reduction_Settings s;
  // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failure the
  // settings come back as far as they were filled.
  EXPECT_TRUE(rr::Read_Control_File(lines, "job.red", s)) << rr::Reduce_Error_Text.trimmed();
  // Without a twin law the listing stays empty, so two files without one compare as equal.
  listing.clear();
  if (s.Twin) {
    EXPECT_TRUE(rr::Write_Twin_Law_Info(s.Twin_Law, &s.Cell, listing)) << rr::Reduce_Error_Text.trimmed();
  }
  return s;
}

class GsiftonaFileSiftona : public ::testing::TestWithParam<Siftona_Case> {};

// siftona reads both the original text and the front end's rewrite of it, and the two results are
// compared with each other; the table fixes only the file type and the number of domains.
TEST_P(GsiftonaFileSiftona, WrittenFileMeansWhatTheOriginalMeans) {
  const Siftona_Case& c = GetParam();
  const std::vector<std::string> original = split_lines(c.text);
  Form_Settings f;
  std::string error;
  ASSERT_TRUE(gsiftona::Read_Reduction_Lines(original, f, error)) << error;
  // Uses the code already on the OUTFIL line of the cases, so the rewrite names the same output as
  // the original.
  const std::vector<std::string> written = gsiftona::Reduction_File_Lines(f, "orig");
  std::vector<std::string> listing_before, listing_after;
  const rr::Reduction_Settings before = siftona_reads(original, listing_before);
  const rr::Reduction_Settings after = siftona_reads(written, listing_after);
  EXPECT_EQ(before.Hkl_Type, c.hkl_type);
  EXPECT_EQ(after.Hkl_Type, c.hkl_type);
  EXPECT_EQ(after.Twin, before.Twin);
  EXPECT_EQ(before.Twin_Law.N_Domains, c.domains);
  EXPECT_EQ(after.Twin_Law.N_Domains, c.domains);
  EXPECT_EQ(after.Twin_Law.Law_Type, before.Twin_Law.Law_Type);
  // The first domain of a type-4 law is the crystal itself, whatever line filled it.
  const int first = before.Twin_Law.Law_Type == 4 ? 1 : 0;
  // With a type-4 law of a single domain the loop does not run at all; such a case rests on the
  // counts and the listings.
  for (int d = first; d < c.domains; ++d) {
    // Adds the domain number, counted from 1, to any failure inside the loop.
    SCOPED_TRACE(d + 1);
    const std::size_t k = static_cast<std::size_t>(d);
    EXPECT_EQ(after.Twin_Law.Matrix_Given[k], before.Twin_Law.Matrix_Given[k]);
    EXPECT_EQ(after.Twin_Law.Axis[k], before.Twin_Law.Axis[k]);
    EXPECT_EQ(after.Twin_Law.Angle[k], before.Twin_Law.Angle[k]);
    EXPECT_EQ(after.Twin_Law.Rotation[k], before.Twin_Law.Rotation[k]);
  }
  // The listings (matrices as read, rotations, final matrices) agree.
  EXPECT_EQ(listing_after, listing_before);
}

INSTANTIATE_TEST_SUITE_P(Files, GsiftonaFileSiftona, ::testing::ValuesIn(kSiftonaCases),
                         [](const ::testing::TestParamInfo<Siftona_Case>& i) { return std::string(i.param.name); });

// A text for the front end's reader and its expected outcome. The error is compared whole, line
// number included, and must be empty when the text is accepted.
struct Reader_Case {
  const char* name;
  const char* text;
  bool ok;
  const char* error;
};
std::ostream& operator<<(std::ostream& os, const Reader_Case& c) { return os << c.name; }

// Line numbers in the messages count from 1. In BadMatrix the "!" leaves "1 0 0", three numbers
// where nine are needed, so the line is refused. In NoTwinEnd the twin block runs to the end of
// the text, which is not an error.
const Reader_Case kReaders[] = {
    {"LowerCaseTitleAnywhere", "spgr P 1\ntitle lower case\n", true, ""},
    {"TypeFourAccepted", "TWIN \nTWIN_typ 4\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n", true, ""},
    {"TypeFiveRefused", "TITLE x\nTWIN \nTWIN_typ 5\n", false, "Illegal TWIN_typ: It should be 1, 2, 3 or 4! (line 3)"},
    {"BadMatrix", "TWIN \nTWIN_typ 1\nTWIN_mat 1 0 0 ! short\n", false,
     "Error reading the TWIN law file, item: TWIN_mat (line 3)"},
    {"BadKVector", "TITLE x\nKVEC 0.5 x 0\n", false, "Error reading the propagation vector! (line 2)"},
    {"BadScale", "SCALE one\n", false, "Error reading the scale factor! (line 1)"},
    {"NoTwinEnd", "TWIN \nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nSPGR P 1\n", true, ""},
};

class GsiftonaFileReader : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(GsiftonaFileReader, AcceptsOrNamesTheLine) {
  const Reader_Case& c = GetParam();
  std::vector<std::string> lines;
  std::string text = c.text;
  for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
    lines.push_back(text.substr(0, at));
  Form_Settings f;
  std::string error;
  // Does not stop on a mismatch, so the message is still compared and shown.
  EXPECT_EQ(gsiftona::Read_Reduction_Lines(lines, f, error), c.ok) << error;
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Files, GsiftonaFileReader, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader_Case>& i) { return std::string(i.param.name); });

TEST(GsiftonaFileItems, CommentsNamesAndBlocksWithoutEnd) {
  // The block opened by "TWIN " is never closed, so the final SPGR line falls inside it. The two
  // blanks before "Named law" must not become part of the name.
  const std::vector<std::string> lines = {"title lower case title", "TWIN ", "twin_nam skipped",
                                          "TWIN_nam  Named law", "TWIN_typ 1 ! the kind",
                                          "TWIN_spg P 21 ! only the symbol", "TWIN_mac D19 ! the machine",
                                          "TWIN_mat 1 0 0 0 1 0 0 0 1", "SPGR P 21"};
  Form_Settings f;
  std::string error;
  ASSERT_TRUE(gsiftona::Read_Reduction_Lines(lines, f, error)) << error;
  EXPECT_EQ(f.Title, "lower case title");
  EXPECT_EQ(f.Twin_Name, "Named law");
  EXPECT_EQ(f.Twin_Spg, "P 21");
  EXPECT_EQ(f.Twin_Diffractometer, "D19");
  EXPECT_EQ(f.Twin_Type, 1);
  EXPECT_EQ(f.Twin_Domains, 1);
  EXPECT_TRUE(f.Spgr.empty());  // taken inside the open twin block and skipped
  // siftona keeps the comment of TWIN_spg as part of the text.
  std::vector<std::string> red = {"t", "INPFIL x", "OUTFIL y", "TWIN ", "TWIN_typ 1",
                                  "TWIN_spg P 21 ! only the symbol", "TWIN_end"};
  rr::Reduction_Settings s;
  ASSERT_TRUE(rr::Read_Control_File(red, "job.red", s));
  // The text is cut to 20 characters, which ends it in the middle of "symbol". The front end's
  // reader gives "P 21" for the same line.
  EXPECT_EQ(s.Twin_Law.Spg_Text, "P 21 ! only the symb");
}

}  // namespace test_gsiftona_file
