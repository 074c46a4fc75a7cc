// Pairolin's main routine run in process with its console captured, its
// answers on standard input and the processor clock fixed: the shipped nickel
// example against golden files checked by hand, the file codes, the output
// names, two phases, an acute cell, and the runs that stop (no code, no
// file, a bad file, no points, no cell, a tiny cell, a file not written).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/pair_distribution/pair_distribution.h"
#include "tools/pair_distribution/tests/test_pair_distribution_support.h"

namespace test_pair_distribution_program {

namespace fs = std::filesystem;
namespace pd = tools::pair_distribution;
namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

void reset_all() { test_pair_distribution::reset_job_and_library(); }
const bool kProgramReset = tavelox::test_support::register_reset(&reset_all);

constexpr int kConsole = 62;
const std::string kData = TAVELOX_TEST_DATA;
const std::string kExamples = TAVELOX_SOURCE_DIR "/examples/pdf";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Run_Result {
  int status = -1;
  std::string console;
};

// Run_Pairolin with args and the given answers on standard input.
Run_Result run(const std::vector<std::string>& args, const std::string& answers = "\n") {
  reset_all();
  pd::PDF_Job_Data.Console_Unit = kConsole;
  tx::open_unit_capture(kConsole);
  tx::open_unit_text(tx::kStdIn, answers);
  Run_Result r;
  r.status = pd::Run_Pairolin(args);
  r.console = tx::captured_text(kConsole);
  tx::close_unit(kConsole);
  return r;
}

// A fresh folder for the run's files, in a folder of the test program's run
// removed with all it holds when the program ends.
fs::path folder(const std::string& name) {
  static const tavelox::test_support::Temp_Folder run(tavelox::test_support::run_folder_name("pairolin_"));
  const fs::path dir = run.path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(PairolinRun, NickelExampleEqualsItsGoldenFiles) {
  const fs::path dir = folder("ni");
  fs::copy_file(kExamples + "/ni.tvl", dir / "ni.tvl");
  const Run_Result r = run({(dir / "ni").string()});
  ASSERT_EQ(r.status, 0) << r.console;
  // Texts with the run's folder written as DIR.
  const auto masked = [&](std::string text) {
    for (std::size_t p; (p = text.find(dir.string())) != std::string::npos;) text.replace(p, dir.string().size(), "DIR");
    return text;
  };
  EXPECT_EQ(masked(r.console), read_file(kData + "/golden_ni/console.txt"));
  for (const char* f : {"ni_pairs.lst", "ni.xys", "ni.prf", "ni_pdf.out"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(masked(read_file(dir / f)), read_file(kData + "/golden_ni/" + f));
  }
}

TEST(PairolinNames, FileCodesFromArguments) {
  struct Case {
    const char* argument;
    const char* code;
  };
  for (const Case& c : {Case{"dir.old/sample.tvl", "dir.old/sample"}, Case{"dir.old/sample", "dir.old/sample"},
                        Case{"sample.tvl", "sample"}, Case{"my.set.tvl", "my.set"}, Case{"sample", "sample"},
                        Case{"..\\data.v2\\ni", "..\\data.v2\\ni"}}) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(pd::Code_From_Argument(c.argument), c.code);
  }
}

TEST(PairolinNames, CalculatedPdfWithoutANameIsTheObservedFileWithGrDat) {
  struct Case {
    const char* observed;  // the pattern's observed file
    const char* written;   // the calculated G(r) file
  };
  // A point of a folder ("obs.d") is no extension of the file in it.
  const Case cases[] = {
      {"obs.d/run", "obs.d/run_gr.dat"},
      {"obs.d/run.dat", "obs.d/run_gr.dat"},
      {"plain/run", "plain/run_gr.dat"},
      {"plain/run.dat", "plain/run_gr.dat"},
  };
  const fs::path dir = folder("calculated");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.observed);
    fs::create_directories((dir / c.observed).parent_path());
    reset_all();
    pd::PDF_Pattern pattern;
    pattern.Pdf_File = (dir / c.observed).string();
    ASSERT_TRUE(pd::Write_Calculated_PDF(&pattern));
    EXPECT_EQ(read_file(dir / c.written).substr(0, 7), "XYDATA\n");
    fs::remove_all((dir / c.observed).parent_path());
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(PairolinNames, TheProfileFileTakesItsExtensionFromTheFileNameAlone) {
  const fs::path dir = folder("profile");
  fs::create_directory(dir / "runs.prf_old");
  for (const char* name : {"runs.prf_old/ni", "runs.prf_old/ni.prf"}) {
    SCOPED_TRACE(name);
    reset_all();
    pd::PDF_Pattern pattern;
    ASSERT_TRUE(pd::Write_PDF_Profile(pattern, (dir / name).string()));
    EXPECT_TRUE(fs::exists(dir / "runs.prf_old/ni.prf"));
    fs::remove(dir / "runs.prf_old/ni.prf");
    EXPECT_TRUE(fs::is_empty(dir / "runs.prf_old"));
  }
}

TEST(PairolinNames, NewCodeWritesTheFilesOfTheCode) {
  const fs::path dir = folder("new");
  fs::copy_file(kExamples + "/ni.tvl", dir / "sample_new.tvl");
  const Run_Result r = run({(dir / "sample_new").string()});
  ASSERT_EQ(r.status, 0) << r.console;
  for (const char* f : {"sample_pdf.out", "sample_pairs.lst", "sample.xys", "sample.prf"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "sample_new.xys"));
  // A "_new" in a folder's name is no marker of the code.
  fs::create_directory(dir / "set_new");
  fs::copy_file(kExamples + "/ni.tvl", dir / "set_new" / "ni.tvl");
  const Run_Result in_folder = run({(dir / "set_new" / "ni").string()});
  ASSERT_EQ(in_folder.status, 0) << in_folder.console;
  for (const char* f : {"ni_pdf.out", "ni_pairs.lst", "ni.xys", "ni.prf"})
    EXPECT_TRUE(fs::exists(dir / "set_new" / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "set_pdf.out"));
}

TEST(PairolinNames, TypedCodeIsTakenAsTyped) {
  const fs::path dir = folder("typed");
  fs::copy_file(kExamples + "/ni.tvl", dir / "ni.tvl");
  // A typed full stop is kept: ni.tvl names ni.tvl.tvl, which is missing.
  const Run_Result missing = run({}, (dir / "ni.tvl").string() + "\n\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.console.find(" => Code of the file xx.tvl (give xx): "), std::string::npos);
  EXPECT_NE(missing.console.find(" =>  File: " + (dir / "ni.tvl.tvl").string() + " doesn't exist!\n"), std::string::npos);
  const Run_Result typed = run({}, (dir / "ni").string() + "\n\n");
  EXPECT_EQ(typed.status, 0) << typed.console;
  EXPECT_TRUE(fs::exists(dir / "ni.xys"));
}

TEST(PairolinRun, TwoPhasesComputeTheFirstAndListBothPairFiles) {
  const fs::path dir = folder("two");
  std::ofstream(dir / "two.tvl") << "PATTERN_1 1.0\nTITLE two\nRADIATION X-rays\nPDF_RANGE 1.0 0.01 8.0\n"
                                    "PHASE_1 0.5\nTITLE Nickel\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                                    "Atom Ni1 NI 0 0 0 0.5 1.0\n"
                                    "PHASE_2 0.5\nTITLE Salt\nCell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\n"
                                    "Atom Na1 NA 0 0 0 0.5 1.0\nAtom Cl1 CL 0.5 0.5 0.5 0.5 1.0\nPAIRFILE salt_pairs.lst\n";
  const Run_Result r = run({(dir / "two").string()});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string prf = read_file(dir / "two.prf");
  EXPECT_NE(prf.find("Pairs file for phase 'Nickel' : " + (dir / "two_pairs.lst").string() + "\n"), std::string::npos);
  EXPECT_NE(prf.find("Pairs file for phase 'Salt' : salt_pairs.lst\n"), std::string::npos);
  // Only phase 1 is calculated: its pairs file lists Ni1-Ni1 alone.
  const std::string pairs = read_file(dir / "two_pairs.lst");
  EXPECT_NE(pairs.find("Ni1-Ni1"), std::string::npos);
  EXPECT_EQ(pairs.find("Na1"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "salt_pairs.lst"));
}

struct Stop_Case {
  const char* name;
  std::vector<std::string> args;  // "DIR" stands for the run's folder
  const char* file;               // written as DIR/bad.tvl when not null
  const char* message;
  bool listing;                   // the listing is left
};

std::ostream& operator<<(std::ostream& o, const Stop_Case& c) { return o << c.name; }

class PairolinStops : public ::testing::TestWithParam<Stop_Case> {};

TEST_P(PairolinStops, EndWithTheMessageStatusOneAndNoResultFiles) {
  const Stop_Case& c = GetParam();
  const fs::path dir = folder(c.name);
  if (c.file != nullptr) std::ofstream(dir / "bad.tvl") << c.file;
  std::vector<std::string> args;
  for (std::string a : c.args) {
    if (const std::size_t p = a.find("DIR"); p != std::string::npos) a.replace(p, 3, dir.string());
    args.push_back(a);
  }
  const Run_Result r = run(args, "\n\n");
  EXPECT_EQ(r.status, 1);
  std::string console = r.console;
  for (std::size_t p; (p = console.find(dir.string())) != std::string::npos;) console.replace(p, dir.string().size(), "DIR");
  EXPECT_NE(console.find(c.message), std::string::npos) << console;
  EXPECT_NE(console.find(" => Pairolin aborted! \n\n => Press <enter> to finish \n"), std::string::npos) << console;
  for (const char* f : {"bad.xys", "bad.prf", "bad_pairs.lst"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
  EXPECT_EQ(fs::exists(dir / "bad_pdf.out"), c.listing);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PairolinStops,
    ::testing::Values(
        Stop_Case{"no_code", {}, nullptr, "\n => No input file provided!\n", false},
        Stop_Case{"missing_file", {"DIR/none"}, nullptr, "\n =>  File: DIR/none.tvl doesn't exist!\n", false},
        Stop_Case{"malformed_file",
                  {"DIR/bad"},
                  "TITLE bad\nradiation xrays\nCell 3.5 3.5 3.5 90 90 90\nSpgr F m -3 m\nAtom Ni1 NI 0 0 0 0.5 1.0\n"
                  "Atom Ni2 NI 0.5 0.5\nPDF_RANGE 0.1 0.01 10.0\n",
                  "Error reading Coordinates of atom:Ni2 (line 6)",
                  true},
        Stop_Case{"no_points",
                  {"DIR/bad"},
                  "TITLE bad\nradiation xrays\nCell 3.5 3.5 3.5 90 90 90\nSpgr F m -3 m\nAtom Ni1 NI 0 0 0 0.5 1.0\n"
                  "PDF_RANGE 9.0 0.01 5.0\n",
                  " =>  No point to calculate: Rmin 9.0000 Rmax 5.0000 Dr 0.0100\n",
                  true},
        // Six numbers the structure reader takes that make no cell.
        Stop_Case{"zero_cell",
                  {"DIR/bad"},
                  "TITLE bad\nCell 0 0 0 90 90 90\nSpgr F m -3 m\nAtom Ni1 NI 0 0 0 0.5 1.0\n",
                  " => Phase 1 of file DIR/bad.tvl:  Bad Cell Parameters... (line 2)",
                  true},
        Stop_Case{"negative_length",
                  {"DIR/bad"},
                  "TITLE bad\nCell -3.5 3.5 3.5 90 90 90\nSpgr F m -3 m\nAtom Ni1 NI 0 0 0 0.5 1.0\n",
                  " => Phase 1 of file DIR/bad.tvl:  Bad Cell Parameters... (line 2)",
                  true},
        // The reader's text carries its own " => ": said once.
        Stop_Case{"phases21",
                  {"DIR/bad"},
                  "PHASE_1\nPHASE_2\nPHASE_3\nPHASE_4\nPHASE_5\nPHASE_6\nPHASE_7\nPHASE_8\nPHASE_9\nPHASE_10\n"
                  "PHASE_11\nPHASE_12\nPHASE_13\nPHASE_14\nPHASE_15\nPHASE_16\nPHASE_17\nPHASE_18\nPHASE_19\n"
                  "PHASE_20\nPHASE_21\n",
                  "\n => Too many phases in this file\n",
                  true},
        Stop_Case{"endless_range",
                  {"DIR/bad"},
                  "TITLE bad\nCell 3.5 3.5 3.5 90 90 90\nSpgr F m -3 m\nAtom Ni1 NI 0 0 0 0.5 1.0\n"
                  "PDF_RANGE 0.1 0.01 1e30\n",
                  " =>  No point to calculate: Rmin 0.1000 Rmax ",
                  true}),
    [](const ::testing::TestParamInfo<Stop_Case>& p) { return std::string(p.param.name); });

// A cell of 0.15 A (a typing slip) asks for some 1.5 million translations:
// refused before they are listed, and none is kept.
TEST(PairolinRun, TinyCellIsRefusedWithoutListingItsTranslations) {
  const fs::path dir = folder("tiny");
  std::ofstream(dir / "tiny.tvl") << "TITLE tiny\nCell 0.15 0.15 0.15 90 90 90\nSpgr P 1\n"
                                     "Atom Ni1 NI 0 0 0 0.5 1.0\nPDF_RANGE 1.0 0.01 10.0\n";
  const Run_Result r = run({(dir / "tiny").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Phase 1 needs more than 1048575 lattice translations"), std::string::npos) << r.console;
  EXPECT_LE(pd::Lattice_Translations.size(), static_cast<std::size_t>(pd::kMaxCodeTranslations));
  EXPECT_FALSE(fs::exists(dir / "tiny.xys"));
}

// A cell a million angstroms long on a (a slip of a few zeros): its
// translations reach a million angstroms, most of its box of some 10^12
// translations lies beyond them, and it was walked one by one for hours;
// each row of the box now starts and ends where the ball does.
TEST(PairolinRun, LongCellIsRefusedAtOnce) {
  const fs::path dir = folder("long");
  std::ofstream(dir / "long.tvl") << "TITLE long\nCell 1000000 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                                     "Atom Ni1 NI 0 0 0 0.5 1.0\nPDF_RANGE 0.1 0.01 20.0\n";
  const auto from = std::chrono::steady_clock::now();
  const Run_Result r = run({(dir / "long").string()});
  EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(20));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Phase 1 needs more than 1048575 lattice translations"), std::string::npos) << r.console;
  EXPECT_FALSE(fs::exists(dir / "long.xys"));
}

// One atom on a lattice: G(r) belongs to the lattice, not to the cell chosen
// for it. The rhombohedral cell of 30 degrees and the cell a, b - a, c - b of
// the same lattice (3, 1.552914, 1.552914, 120, 90, 105; unimodular, worked
// out by hand) give the same curve, also near Rmax where the translations of
// the acute cell reach far beyond Rmax / a cells along its axes.
TEST(PairolinRun, AcuteCellGivesTheCurveOfItsReducedCell) {
  const fs::path dir = folder("acute");
  const std::string tail = "Spgr P 1\nAtom Ni1 NI 0 0 0 0.5 1.0\nPDF_RANGE 1.0 0.01 20.0\n";
  std::ofstream(dir / "acute.tvl") << "TITLE acute\nCell 3 3 3 30 30 30\n" << tail;
  std::ofstream(dir / "reduced.tvl") << "TITLE reduced\nCell 3 1.552914 1.552914 120 90 105\n" << tail;
  const auto curve = [&](const std::string& code) {
    const Run_Result r = run({(dir / code).string()});
    EXPECT_EQ(r.status, 0) << r.console;
    std::vector<float> g;
    std::istringstream in(read_file(dir / (code + ".prf")));
    for (std::string l; std::getline(in, l);) {
      std::istringstream f(l);
      float x = 0, obs = 0, sig = 0, calc = 0;
      if (f >> x >> obs >> sig >> calc) g.push_back(calc);
    }
    return g;
  };
  const std::vector<float> acute = curve("acute");
  const std::vector<float> reduced = curve("reduced");
  ASSERT_EQ(acute.size(), 1901u);
  ASSERT_EQ(reduced.size(), acute.size());
  for (std::size_t i = 0; i < acute.size(); ++i)
    ASSERT_NEAR(acute[i], reduced[i], 2e-3) << "r = " << 1.0 + 0.01 * static_cast<double>(i);
}

// A result file that cannot be written is named, and so is the listing; no
// staged file is left beside them.
TEST(PairolinRun, AResultFileThatCannotBeWrittenIsNamed) {
  for (const char* blocked : {"w_pairs.lst", "w.xys", "w.prf", "w_pdf.out"}) {
    SCOPED_TRACE(blocked);
    const fs::path dir = folder(std::string("blocked_") + blocked);
    fs::copy_file(kExamples + "/ni.tvl", dir / "w.tvl");
    fs::create_directory(dir / blocked);  // a folder in the file's place
    const Run_Result r = run({(dir / "w").string()});
    EXPECT_EQ(r.status, 1);
    const std::string what = std::string(blocked) == "w_pdf.out" ? " =>  The listing " : " =>  The result file ";
    EXPECT_NE(r.console.find(what + (dir / blocked).string() + " could not be written\n"), std::string::npos)
        << r.console;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// A Qmax beyond the highest frequency of the r grid (pi / Dr) cuts nothing:
// the curve is the one without QMAX.
TEST(PairolinRun, QmaxBeyondTheGridLeavesTheCurve) {
  const fs::path dir = folder("qmax");
  const std::string head = "TITLE qmax\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni1 NI 0 0 0 0.5 1.0\n";
  std::ofstream(dir / "plain.tvl") << head;
  std::ofstream(dir / "huge.tvl") << head << "QMAX 1e30\n";
  for (const char* code : {"plain", "huge"}) {
    const Run_Result r = run({(dir / code).string()});
    EXPECT_EQ(r.status, 0) << code << r.console;
  }
  // The transform there and back rounds in single precision.
  const auto curve = [&](const char* name) {
    std::vector<float> g;
    std::istringstream in(read_file(dir / name));
    for (std::string l; std::getline(in, l);) {
      std::istringstream f(l);
      float r = 0, v = 0;
      if (f >> r >> v) g.push_back(v);
    }
    return g;
  };
  const std::vector<float> plain = curve("plain.xys"), huge = curve("huge.xys");
  ASSERT_EQ(plain.size(), 1991u);
  ASSERT_EQ(huge.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(huge[i], plain[i], 1e-4) << i;
}

}  // namespace test_pair_distribution_program
