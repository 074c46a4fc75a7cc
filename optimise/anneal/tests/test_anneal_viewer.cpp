// The viewer and VESTA files: the command split and its limits, the viewer
// file of the configuration handed over, the VESTA settings taken from the
// commands, and links planted at temporary names beside the written files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundations/core_version.h"
#include "optimise/anneal/anneal_viewer.h"
#include "optimise/anneal/tests/test_anneal_support.h"
#include "optimise/refcodes/refcodes.h"

namespace tavelox::anneal::test {
namespace {

// The initialiser runs register_reset before the test bodies. It is needed here because a test
// below sets Refinable_Count and Param_Value, which live in the refcodes module and outlast the
// fixture object.
inline const bool kRefCodesResetRegistered = test_support::register_reset(&refcodes::Reset_RefCodes);

class AnnealViewerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps simultaneous runs of the program apart, and the test name keeps the
    // tests of one run apart, so tests can reuse plain file names such as job.qvb.
    dir_ = std::filesystem::temp_directory_path() /
           ("anneal_viewer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // This also runs after a failed ASSERT, which leaves only the test body. remove_all deletes a
  // symbolic link itself and does not follow it.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // A file that cannot be opened gives an empty vector, so callers check the size before indexing.
  // The newline that ends the last line adds no element, so an empty string in the result is a
  // real empty line.
  static std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::filesystem::path dir_;
};

struct Split_Case {
  const char* name;
  std::string text;
  // Largest number of commands kept; what lies beyond it is counted in dropped. Twelve commands
  // with max 10 give ten entries and dropped 2.
  int max;
  std::vector<std::string> expected;
  int dropped;
};
// GoogleTest finds this overload through the argument's namespace and shows the case name in its
// messages instead of the raw bytes.
void PrintTo(const Split_Case& c, std::ostream* os) { *os << c.name; }

// Blank text still yields one empty command, not an empty list. In cut_to_thirty the first 30
// characters end after "more"; the lost characters do not count as dropped, which stays 0.
const Split_Case kSplit_Cases[] = {
    {"no_separator", "conn Si O 0 2.0", 10, {"conn Si O 0 2.0"}, 0},
    {"blank_text", "", 10, {""}, 0},
    {"two_commands", "conn Si O 0 2.0;poly Si", 10, {"conn Si O 0 2.0", "poly Si"}, 0},
    {"cut_to_thirty", "conn Si O 0 2.0 and a lot more words here", 10, {"conn Si O 0 2.0 and a lot more"}, 0},
    {"eleventh_dropped", "a;b;c;d;e;f;g;h;i;j;k;l", 10, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 2},
};

class AnnealViewerSplit : public ::testing::TestWithParam<Split_Case> {};

TEST_P(AnnealViewerSplit, Commands) {
  const Split_Case& sc = GetParam();
  // No case expects -1, so a call that leaves the count unwritten fails the second check.
  int dropped = -1;
  EXPECT_EQ(Split_Viewer_Commands(sc.text, sc.max, &dropped), sc.expected);
  EXPECT_EQ(dropped, sc.dropped);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, AnnealViewerSplit, ::testing::ValuesIn(kSplit_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(AnnealViewerFiles, QvbShowsTheConfigurationHandedOver) {
  cell::Cell_Type cell;
  cell.Cell_Lengths = {5.0f, 6.0f, 7.5f};
  cell.Cell_Angles = {90.0f, 100.5f, 90.0f};
  symmetry::SpaceGroup_Type spg;
  spg.HM_Symbol = "P 1 21/c 1";
  atoms::Atom_List_Type list;
  list.Num_Atoms = 1;
  list.Atom.resize(1);
  list.Atom[0].Lab = "Si1";
  list.Atom[0].Sfac_Symb = "Si";
  list.Atom[0].X = {0.1f, 0.2f, 0.3f};
  // Code 1 ties x to the first parameter, best[0], with multiplier 1. Codes of 0 leave y and z at
  // the 0.2 and 0.3 stored in the atom.
  list.Atom[0].X_Code = {1, 0, 0};
  list.Atom[0].X_Mult = {1.0f, 0.0f, 0.0f};
  list.Atom[0].Atm_Info = "info";
  // The vectors must be allocated before Param_Value[0] is written below.
  refcodes::Allocate_Refinable_Vectors(1);
  refcodes::Refinable_Count = 1;
  refcodes::Param_Value[0] = 0.9f;  // a rejected trial left behind
  const std::string qvb = path("job.qvb");
  std::vector<float> best(80, 0.0f);
  // Three different values compete for x: 0.1 in the atom, 0.9 in Param_Value and 0.375 here. The
  // expected Atom line shows which one was written.
  best[0] = 0.375f;
  ASSERT_TRUE(Write_QVB(qvb + "  conn Si O 0 2.0;poly Si", best, cell, spg, list));
  const auto lines = lines_of(qvb);
  // The comparison is exact, trailing blanks included: "info" plus 36 blanks fills a field of 40
  // characters. The version text comes from the program, so a new version does not break the test.
  const std::vector<std::string> expected = {
      "TITLE  QVB-file generated with Write_QVB by " + program_version_text("Thermant"),
      "SPACEG P 1 21/c 1",
      "CELL      5.00000     6.00000     7.50000  90.000 100.500  90.000",
      "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ",
      "Atom Si1                 Si       0.37500     0.20000     0.30000    info" + std::string(36, ' '),
      "conn Si O 0 2.0",
      "poly Si",
      "!",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(std::filesystem::exists(qvb + ".tmp"));
}

TEST_F(AnnealViewerFiles, QvbWithoutCommandsEndsWithEmptyLine) {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type list;
  const std::string qvb = path("empty.qvb");
  // Only blanks follow the name, so the command text is blank and gives the single empty command
  // of the blank_text case, written as an empty line before the closing "!".
  ASSERT_TRUE(Write_QVB(qvb + "  ", {}, cell, spg, list));
  const auto lines = lines_of(qvb);
  // Without this check, size() - 2 would wrap round to a huge index for a shorter file.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "!");
}

TEST_F(AnnealViewerFiles, QvbNameEndsAtItsOwnExtensionNotAFoldersName) {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type list;
  // The folder name itself contains ".qvb". Cutting at the first match would give the name
  // views.qvb beside the folder, which is checked for below.
  const std::string folder = path("views.qvbs");
  std::filesystem::create_directory(folder);
  const std::string qvb = folder + "/job.qvb";
  ASSERT_TRUE(Write_QVB(qvb + "  conn Si O 0 2.0", {}, cell, spg, list));
  const auto lines = lines_of(qvb);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "conn Si O 0 2.0");
  EXPECT_FALSE(std::filesystem::exists(path("views.qvb")));
  // No name with the extension: nothing written.
  EXPECT_FALSE(Write_QVB(folder + "/job  conn Si O 0 2.0", {}, cell, spg, list));
}

TEST_F(AnnealViewerFiles, VestaBondsPolyhedraAndBox) {
  const std::string code = path("job");
  const std::string cif_name = textio::padded("CIF file generated by Thermant", 80);
  // Each command feeds a different section: conn the line under SBOND, poly the flag after POLYS,
  // box the line under BOUND.
  ASSERT_TRUE(Write_Vesta_File(code, "conn Si O 0 2.0;poly Si;box -0.5 1.5 -0.5 1.5 0 1", cif_name, 4));
  const auto lines = lines_of(code + ".vesta");
  // The structure file appears only as a name in the text; the test never creates it.
  const std::vector<std::string> expected = {
      "#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE", "  file generated by Thermant", " ",
      "IMPORT_STRUCTURE", code + "_gen.cif", " ", " ", "BOUND", " -0.5 1.5 -0.5 1.5 0 1", "  0   0   0   0  0",
      "SBOND", "  1  Si O 0 2.0  0  1  1  0  1", "  0 0 0 0", " ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1",
      "SECTS  96  0", "POLYS  1"};
  EXPECT_EQ(lines, expected);
}

TEST_F(AnnealViewerFiles, VestaWithoutCommandsTakesDefaults) {
  const std::string code = path("plain");
  ASSERT_TRUE(Write_Vesta_File(code, "", textio::padded("CIF file generated by Thermant", 80), 4));
  const auto lines = lines_of(code + ".vesta");
  // One line fewer than the 23 of the test above, because no conn command means no bond line under
  // SBOND. The check also makes the fixed indices below valid.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[12], "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  EXPECT_EQ(lines[14], "SBOND");
  EXPECT_EQ(lines[15], "  0 0 0 0");
  EXPECT_EQ(lines.back(), "POLYS  0");
}

// Links someone planted beside a file, to a file elsewhere, at the name the
// file's temporary once had (".tmp") or at the first name a temporary is
// given now (".tmp" and the process number): the file they name keeps its
// contents, the links stay as they were, and the file itself is written.
TEST_F(AnnealViewerFiles, LinksAtTemporaryNamesAreNotFollowed) {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type list;
  const std::string cif_name = textio::padded("CIF file generated by Thermant", 80);
  // The log has no writer of its own to call, so a short annealing run produces it; the base name
  // "run" becomes run.anl.
  const auto anneal_log = [](const std::string& folder) {
    SimAnn_Conditions_Type c;
    c.T_ini = 1.0f;
    c.anneal = 0.8f;
    c.num_temps = 4;
    c.nm_cycl = 10;
    c.seed = 17;
    c.accept = 1.0e-6f;
    c.cost_function_name = textio::padded("Square", 60);
    State_Vector_Type vs = box_vector(1, -1.0f, 1.0f);
    auto square = [](std::span<const float> x) { return x[0] * x[0]; };
    std::ostringstream listing;
    ::testing::internal::CaptureStdout();
    Simanneal_Gen(square, c, vs, listing, folder + "/run");
    ::testing::internal::GetCapturedStdout();
    return !SAnn_Error;
  };
  struct Writer {
    const char* name;
    const char* file;  // written in the case's own folder
    // Returns true on success. std::function lets lambdas with different captures share one table;
    // they refer to locals of this test and must not outlive it.
    std::function<bool(const std::string& folder)> write;
    std::string first_line;
  };
  const Writer writers[] = {
      {"qvb", "job.qvb",
       [&](const std::string& folder) { return Write_QVB(folder + "/job.qvb  poly Si", {}, cell, spg, list); },
       "TITLE  QVB-file generated with Write_QVB by " + program_version_text("Thermant")},
      {"vesta", "job.vesta",
       [&](const std::string& folder) { return Write_Vesta_File(folder + "/job", "", cif_name, 4); },
       "#VESTA_FORMAT_VERSION 3.1.9"},
      {"log", "run.anl", anneal_log, "! Simulated Anneling Run with cost function: Square"},
  };
  namespace fs = std::filesystem;
  // The writers run in this same process, so this is the number they would use too.
  const std::string pid = std::to_string(::getpid());
  for (const Writer& w : writers) {
    for (const std::string& suffix : {std::string(".tmp"), ".tmp" + pid}) {
      SCOPED_TRACE(std::string(w.name) + " with a link at " + suffix);
      // A fresh folder for each writer and suffix, so the directory listing at the end sees one
      // round only.
      const std::string folder = path(std::string(w.name) + suffix);
      fs::create_directory(folder);
      const std::string file = folder + "/" + w.file;
      const std::string planted = file + suffix;
      // Lies outside the round's folder, so it does not show up in that listing.
      const std::string victim = path(std::string("victim_") + w.name + suffix);
      { std::ofstream(victim) << "someone else's file\n"; }
      // The link must be in place before the writer runs. For process 1234 the two rounds of the
      // first writer plant job.qvb.tmp and job.qvb.tmp1234.
      fs::create_symlink(victim, planted);
      ASSERT_TRUE(w.write(folder));
      // Renaming the planted link onto the final name would leave a link here, and reading through
      // it could still show the right first line.
      EXPECT_FALSE(fs::is_symlink(file));
      const auto lines = lines_of(file);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], w.first_line);
      EXPECT_EQ(lines_of(victim), std::vector<std::string>{"someone else's file"});
      ASSERT_TRUE(fs::is_symlink(planted));
      EXPECT_EQ(fs::read_symlink(planted), fs::path(victim));
      // Nothing else is left beside the file.
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
      // Directory order is unspecified, so the names are sorted. The file name is a prefix of the
      // link name and therefore comes first.
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{w.file, std::string(w.file) + suffix}));
    }
  }
}

}  // namespace
}  // namespace tavelox::anneal::test
