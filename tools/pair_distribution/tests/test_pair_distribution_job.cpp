// Pairolin's job: the division into pattern and phase blocks and their
// keywords, the phase numbers (concentrations, densities, occupancies), the
// cell atoms against python3-cctbx's expansion, and the pair weights
// b_j b_k / <b>^2 computed by hand from Z and the coherent lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace test_pair_distribution_job {

namespace fs = std::filesystem;
namespace pd = tools::pair_distribution;
namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

// Puts the module-wide state of the job, the units, the reader, the symmetry, the cell and the
// atoms back to its start. Every read works on this shared state, so a test that reads several
// files calls this before each further one; otherwise errors, blocks or atoms of the case before
// could show up in the next.
void reset_all() {
  pd::Reset_PDF_Job();
  tx::Reset_Units();
  sio::Reset_Structure_IO();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::cell::Reset_Cell();
  tavelox::atoms::Reset_Atoms();
}
// The initialiser runs while the program starts, before main, which hooks the reset in without any
// call from a test. Tests such as the one-block case rely on it, since they read at once without
// resetting first; the value itself is not looked at.
const bool kJobReset = tavelox::test_support::register_reset(&reset_all);

// Two different units keep the two outputs apart, so a test can tell whether a message went to the
// listing, the console or both.
constexpr int kListing = 61;
constexpr int kConsole = 62;

const std::string kData = TAVELOX_TEST_DATA;

// Holds copies of what one read left behind, so the texts stay usable after the units are closed.
// The parsed job itself is not in here: tests look at it in PDF_Job_Data, and only until the next
// reset.
struct Read_Result {
  bool ok = false;
  std::string listing;
  std::string console;
  std::string error;
};

// Read_PDF_Input on code (a path without ".tvl") with listing and console captured.
Read_Result read_job(const std::string& code) {
  // The job must know both units, and both captures must be open, before the read; messages are
  // written while the file is being parsed, not at its end.
  pd::PDF_Job_Data.Pdf_Out_Unit = kListing;
  pd::PDF_Job_Data.Console_Unit = kConsole;
  tx::open_unit_capture(kListing);
  tx::open_unit_capture(kConsole);
  Read_Result r;
  pd::Read_PDF_Input(code, "TVL", r.ok);
  // Taken before close_unit below, because the captured text belongs to the open unit.
  r.listing = tx::captured_text(kListing);
  r.console = tx::captured_text(kConsole);
  // Copied into a string of its own, since the error text is shared state that the next read or
  // reset may change.
  r.error = std::string(sio::FileFormats_Error_Text.trimmed());
  tx::close_unit(kListing);
  tx::close_unit(kConsole);
  return r;
}

// A file code in a temporary folder holding text as code.tvl; the folder is
// removed with all it holds when the program ends.
std::string temp_code(const std::string& name, const std::string& text) {
  // Made on the first call and then shared by every test of the program. A name used twice
  // overwrites the earlier file, which the nickel cases do on purpose: each is read before the
  // next is written.
  static const tavelox::test_support::Temp_Folder dir(tavelox::test_support::run_folder_name("pair_distribution_job_"));
  const fs::path code = dir.path() / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The file
  // is therefore complete on disk when read_job opens it.
  std::ofstream(code.string() + ".tvl") << text;
  return code.string();
}

// Four whole lines ending in a newline, so that cases can put keywords before or after them; the
// line numbers in expected warnings count on there being four. The occupancy 0.0208333 is a full
// site as Mult/M: 4 positions out of the 192 of F m -3 m, or 1/48.
const char* const kRockSaltAtoms =
    "Cell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\nAtom Na1 NA 0 0 0 0.5 0.0208333\n"
    "Atom Cl1 CL 0.5 0.5 0.5 0.5 0.0208333\n";

// Covers a file without PATTERN_ or PHASE_ lines: its keywords must fill one pattern and one phase
// together. The 901 points are (10.0 - 1.0) / 0.01 + 1, the 8 cell atoms are 4 Na and 4 Cl, and
// the 3 pairs are Na-Na, Na-Cl and Cl-Cl.
TEST(PairDistributionBlocks, OneBlockFileIsOnePatternAndOnePhase) {
  const Read_Result r = read_job(kData + "/nacl");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& job = pd::PDF_Job_Data;
  EXPECT_EQ(job.Num_Patterns, 1);
  EXPECT_EQ(job.Num_Phases, 1);
  const pd::PDF_Pattern& p = job.Pdf_Patterns[0];
  EXPECT_EQ(p.Title.trimmed(), "Rock salt");                 // one TITLE titles both
  EXPECT_EQ(job.Pdf_Phases[0].Title.trimmed(), "Rock salt");
  EXPECT_EQ(p.Job_Type, 1);                                  // lower-case keyword, the word neutrons
  EXPECT_EQ(p.Npts, 901);                                    // keyword on the last line: 1.0 0.01 10.0
  EXPECT_FLOAT_EQ(p.Rmax, 10.0f);
  EXPECT_NE(r.console.find(" => Neutrons Job ....\n"), std::string::npos);
  EXPECT_NE(r.console.find(" => PDF pattern calculated in range:     1.00  -->    10.00 angstroms\n"), std::string::npos);
  EXPECT_NE(r.listing.find(" => Initial information taken from '" + kData + "/nacl.tvl' file\n"), std::string::npos);
  EXPECT_NE(r.listing.find(" => The number of patterns found in the file:  1\n"), std::string::npos);
  EXPECT_NE(r.console.find(" => The calculated formula is: Na4.000Cl4.000\n"), std::string::npos);
  EXPECT_EQ(job.Cell_Atoms[0].Num_Atoms, 8);
  EXPECT_EQ(job.Pdf_Phases[0].N_Pairs, 3);
  // No DNS: atoms per volume of the cell.
  EXPECT_NEAR(job.Pdf_Phases[0].Number_Density, 8.0 / std::pow(5.6402, 3), 1e-6);
}

// Each case must fail with exactly the given text, and ok and the reader's error flag must agree.
// The last check shows that a file that does not exist is reported as one containing nothing, with
// the extension added to its name.
TEST(PairDistributionBlocks, LimitsAndRadiationStopTheReading) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  std::string many_phases, many_patterns;
  // Each block repeats a complete, readable structure, so the number of blocks is the only ground
  // for refusal.
  for (int i = 1; i <= 21; ++i) many_phases += "PHASE_" + std::to_string(i) + "\n" + kRockSaltAtoms;
  for (int i = 1; i <= 11; ++i) many_patterns += "PATTERN_" + std::to_string(i) + "\n";
  const std::vector<Case> cases = {
      {"phases21", many_phases, " => Too many phases in this file"},
      {"patterns11", many_patterns + "PHASE_1\n" + kRockSaltAtoms, " => Too many patterns in this file"},
      {"electrons", "", "Don't understand the radiation type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_all();
    // An empty text marks a case whose file lies in the data folder; the others are written to the
    // temporary folder first.
    const std::string code = c.text.empty() ? kData + "/electrons" : temp_code(c.name, c.text);
    const Read_Result r = read_job(code);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(sio::FileFormats_Error);
    EXPECT_EQ(r.error, c.error);
  }
  reset_all();
  const Read_Result missing = read_job(kData + "/no_such_file");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "The file " + kData + "/no_such_file.tvl contains nothing");
}

// Reads two patterns and three phases and checks that each keyword lands in the block it was
// written in. Values that cannot be read do not stop the job: the defaults are taken and a warning
// names the line and the file.
TEST(PairDistributionBlocks, PatternAndPhaseKeywords) {
  const Read_Result r = read_job(kData + "/three_phases");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& job = pd::PDF_Job_Data;
  ASSERT_EQ(job.Num_Patterns, 2);
  ASSERT_EQ(job.Num_Phases, 3);
  const pd::PDF_Pattern& x = job.Pdf_Patterns[0];
  const pd::PDF_Pattern& n = job.Pdf_Patterns[1];
  EXPECT_EQ(x.Title.trimmed(), "X-ray pattern");
  EXPECT_EQ(x.Job_Type, 0);
  EXPECT_EQ(n.Job_Type, 1);
  // PDF_RANGE with two values: every value takes its fallback, with a warning.
  EXPECT_FLOAT_EQ(x.Rmin, 0.1f);
  // With the fallbacks the grid has (20.0 - 0.1) / 0.01 + 1 = 1991 points, the count checked
  // below.
  EXPECT_FLOAT_EQ(x.Dr, 0.01f);
  EXPECT_FLOAT_EQ(x.Rmax, 20.0f);
  EXPECT_EQ(x.Npts, 1991);
  const std::string file = kData + "/three_phases.tvl";
  const std::string range_warning = " => Warning! The values of PDF_RANGE on line 5 of file " + file +
                                    " cannot be read: defaults 0.1 0.01 20.0 taken\n";
  // The same warning has to reach both outputs, so it is looked for in each.
  EXPECT_NE(r.listing.find(range_warning), std::string::npos) << r.listing;
  EXPECT_NE(r.console.find(range_warning), std::string::npos);
  const std::string dns_warning = " => Warning! The values of DNS on line 15 of file " + file + " cannot be read: default -1.0 taken\n";
  EXPECT_NE(r.console.find(dns_warning), std::string::npos) << r.console;
  EXPECT_TRUE(n.Qmax_Cut);
  // Just above 3, where the cut is on; the qmax3 case further down shows that exactly 3 leaves it
  // off.
  EXPECT_FLOAT_EQ(n.Qmax, 3.01f);
  EXPECT_FLOAT_EQ(job.Rmax_All, 20.0f);
  // Weights 2 and 2, concentrations 0.3, 0.9 and 0.8 normalised.
  EXPECT_FLOAT_EQ(x.Weight, 0.5f);
  EXPECT_FLOAT_EQ(n.Weight, 0.5f);
  // The three concentrations add up to 0.3 + 0.9 + 0.8 = 2.0, so they are stored as 0.15, 0.45 and
  // 0.40.
  EXPECT_NEAR(job.Pdf_Phases[0].Concentration, 0.3 / 2.0, 1e-6);
  EXPECT_NEAR(job.Pdf_Phases[1].Concentration, 0.9 / 2.0, 1e-6);
  EXPECT_NEAR(job.Pdf_Phases[2].Concentration, 0.8 / 2.0, 1e-6);
  // The listing shows the concentrations as they were entered, 0.30 and 0.90, and not the
  // normalised values stored in the phases.
  EXPECT_NE(r.listing.find(" => Concentration of the phase 'Iron' is  0.30\n"), std::string::npos);
  EXPECT_NE(r.listing.find(" => Concentration of the phase 'Rock salt' is  0.90\n"), std::string::npos);
  EXPECT_NE(r.listing.find(" ==============> Phase  3 :\n"), std::string::npos);
  // BROAD in pattern 2 without RCUT: Rcut is the largest Rmax.
  EXPECT_FLOAT_EQ(job.Pdf_Phases[0].Rcut, 20.0f);
  // DNS unreadable: atoms per cell volume (bcc iron, two atoms).
  EXPECT_NEAR(job.Pdf_Phases[0].Number_Density, 2.0 / std::pow(2.8665, 3), 1e-6);
  // DNS 2.165 g/cm3 of NaCl: rho * 0.60221 / mean atomic weight (22.98977 and 35.453).
  EXPECT_NEAR(job.Pdf_Phases[1].Number_Density, 2.165 * 0.60221 / ((22.98977 + 35.453) / 2.0), 2e-5);
  // P63mc is acentric.
  EXPECT_NE(r.console.find("\n    Warning! The space group is acentric, don't forget to fix one of the coordinates\n"),
            std::string::npos);
  EXPECT_NE(r.console.find(" => The formula you've entered is: ZnO\n"), std::string::npos);
}

// Phase 2 is rock salt doubled along a. The cell atoms come one whole cell after the other, so
// atom k + 8 is atom k moved by one cell, and both the positions and the label suffixes must say
// so.
TEST(PairDistributionBlocks, SupercellListsEveryAtomTwice) {
  const Read_Result r = read_job(kData + "/three_phases");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& job = pd::PDF_Job_Data;
  EXPECT_EQ(job.Pdf_Phases[1].Supercell, (std::array<int, 3>{2, 1, 1}));
  EXPECT_FLOAT_EQ(job.Phase_Cells[1].Cell_Lengths[0], 2.0f * 5.6402f);
  const pd::Atom_List_Type& cell = job.Cell_Atoms[1];
  ASSERT_EQ(cell.Num_Atoms, 16);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const auto& a = cell.Atom[static_cast<std::size_t>(k)];
    const auto& b = cell.Atom[static_cast<std::size_t>(k + 8)];
    // Positions are fractions of the doubled cell, so a shift by one original cell is 1/2 along a
    // and nothing along b.
    EXPECT_NEAR(b.X[0], a.X[0] + 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(b.X[1], a.X[1]);
    // Atoms of a single cell lie in [-0.5, 0.5); dividing by 2 for the super-cell leaves [-0.25,
    // 0.25) for the first copy.
    EXPECT_TRUE(a.X[0] >= -0.25f && a.X[0] < 0.25f);
    EXPECT_EQ(a.Mult, 1);
    // The last 7 characters are an underscore and two digits for each axis, giving the cell the
    // atom was moved to: _000000 for the first cell, _010000 for the next one along a.
    EXPECT_EQ(job.Cell_Atom_Labels[1][static_cast<std::size_t>(k)].substr(
                  job.Cell_Atom_Labels[1][static_cast<std::size_t>(k)].size() - 7),
              "_000000");
    EXPECT_EQ(job.Cell_Atom_Labels[1][static_cast<std::size_t>(k + 8)].substr(
                  job.Cell_Atom_Labels[1][static_cast<std::size_t>(k + 8)].size() - 7),
              "_010000");
  }
  // The asymmetric atoms in super-cell fractions, standing for both cells.
  const pd::Atom_List_Type& asym = job.Phase_Atoms[1];
  // Cl at x = 0.5 of the original cell is at 0.5 / 2 = 0.25 of the doubled one.
  EXPECT_FLOAT_EQ(asym.Atom[1].X[0], 0.25f);
  // Four positions in each of two cells, hence 8.
  EXPECT_EQ(asym.Atom[0].Mult, 8);
  EXPECT_EQ(asym.Atom[1].Mult, 8);
  // Answer Y: the list of the super-cell is on the listing from this phase on.
  EXPECT_NE(r.listing.find(" => List of atom positions in the generated super-cell:"), std::string::npos);
  EXPECT_NE(r.listing.find("    Atom Na1_001_000000      NA        0.000000    0.000000    0.000000    0.500000     1.00000"),
            std::string::npos)
      << r.listing;
  EXPECT_NE(r.console.find(" => The generated atoms will be written in output file\n"), std::string::npos);
}

// Runs small files, each with a keyword in an unusual form: no value, too few values, a limiting
// value, lower case, or a place before any block. All of them must still be read with ok set,
// since the worst outcome here is a warning and a default.
TEST(PairDistributionBlocks, KeywordEdgeCases) {
  const std::string salt = kRockSaltAtoms;
  struct Case {
    std::string name;
    std::string text;
    // A plain function pointer is enough because the lambdas capture nothing. They look at the
    // global job as well as at the result, so a check has to run before the next case resets it.
    void (*check)(const Read_Result&);
  };
  // In the mixedcase entry the keyword is found in lower case while the file name after it keeps
  // its capitals, so a change that upper-cases the whole line would fail here.
  const std::vector<Case> cases = {
      {"qmax3", "QMAX 3\n" + salt,
       [](const Read_Result&) {
         // The value 3 is stored, but it does not switch the cut on.
         EXPECT_FALSE(pd::PDF_Job_Data.Pdf_Patterns[0].Qmax_Cut);
         EXPECT_FLOAT_EQ(pd::PDF_Job_Data.Pdf_Patterns[0].Qmax, 3.0f);
       }},
      {"getfile", "PDFGETFILE\nPDFFORMAT\n" + salt,
       [](const Read_Result& r) {
         // Both keywords stand without a value here and take their default names.
         EXPECT_EQ(pd::PDF_Job_Data.Pdf_Patterns[0].Pdf_File.trimmed(), "pdf_pattern.dat");
         EXPECT_EQ(pd::PDF_Job_Data.Pdf_Patterns[0].Pdf_Format.trimmed(), "four_columns");
         EXPECT_NE(r.listing.find(" => Observed PDF patterns are taken from 'pdf_pattern.dat' file\n"),
                   std::string::npos);
         EXPECT_NE(r.listing.find(" => PDF pattern format is 'four_columns'\n"), std::string::npos);
       }},
      {"mixedcase", "pdfgetfile My_Data.GR\n" + salt,
       [](const Read_Result&) { EXPECT_EQ(pd::PDF_Job_Data.Pdf_Patterns[0].Pdf_File.trimmed(), "My_Data.GR"); }},
      {"range", "PDF_RANGE 1.0, 0.01, 10.0\nMODIF 1 2\n" + salt,
       [](const Read_Result&) {
         const pd::PDF_Pattern& p = pd::PDF_Job_Data.Pdf_Patterns[0];
         // Commas separate values just as blanks do: (10.0 - 1.0) / 0.01 + 1 = 901 points.
         EXPECT_EQ(p.Npts, 901);
         EXPECT_TRUE(p.Modif_Given);
         // MODIF has only two of its three values, so the whole set falls back to the defaults;
         // neither the 1 nor the 2 that was given is kept.
         EXPECT_EQ(p.Modif, (std::array<float, 3>{0.95f, 10.0f, 0.0f}));
       }},
      {"dnszero", salt + "DNS 0\nDELTAS 0.5 0.1\nPAIRFILE\nSUPCEL 2 2 2\n",
       [](const Read_Result& r) {
         const pd::PDF_Phase_Type& ph = pd::PDF_Job_Data.Pdf_Phases[0];
         // Zero is a readable value and is kept. It does not lead to atoms per cell volume, as a
         // missing or unreadable DNS does.
         EXPECT_FLOAT_EQ(ph.Number_Density, 0.0f);
         EXPECT_FLOAT_EQ(ph.Delta2, 0.1f);
         EXPECT_FLOAT_EQ(ph.Rcut, 0.0f);  // no pattern range: the largest Rmax is 0
         EXPECT_EQ(ph.Pair_File.trimmed(), "pdf_pairs.dat");
         EXPECT_TRUE(ph.Pair_File_Given);
         EXPECT_EQ(ph.Supercell, (std::array<int, 3>{1, 1, 1}));  // no answer word: line ignored
         EXPECT_NE(r.console.find(" => Warning! The values of SUPCEL on line 8"), std::string::npos);
       }},
      {"biso", "Cell 5 5 5 90 90 90\nSpgr P 1\nAtom Na1 NA 0 0 0 0.0 1.0\nAtom Na2 NA 0.5 0 0 0.0011 1.0\n",
       [](const Read_Result& r) {
         // A Biso of 0.0 is replaced by 0.1, while 0.0011 for the second atom is small but
         // positive and must stay, without a warning.
         EXPECT_FLOAT_EQ(pd::PDF_Job_Data.Phase_Atoms[0].Atom[0].Biso, 0.1f);
         EXPECT_FLOAT_EQ(pd::PDF_Job_Data.Phase_Atoms[0].Atom[1].Biso, 0.0011f);
         EXPECT_NE(r.console.find(" => Warning! Atom Na1 has a zero or negative Biso -> changed to Biso=0.1\n"),
                   std::string::npos);
         EXPECT_EQ(r.console.find("Atom Na2 has a zero"), std::string::npos);
         EXPECT_EQ(pd::PDF_Job_Data.Phase_Atoms[0].Atom[0].Utype, "u_ij");
       }},
      {"beforeblocks", "TITLE Nobody's\nPATTERN_1\nTITLE Pattern one\nPHASE_1\n" + salt,
       [](const Read_Result&) {
         // The title that precedes the first block belongs to no block, so it must not appear in
         // the pattern or the phase.
         EXPECT_EQ(pd::PDF_Job_Data.Pdf_Patterns[0].Title.trimmed(), "Pattern one");
         // A file with block lines does not share titles; only a file without them gives one title
         // to both.
         EXPECT_TRUE(pd::PDF_Job_Data.Pdf_Phases[0].Title.blank());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_all();
    const Read_Result r = read_job(temp_code(c.name, c.text));
    ASSERT_TRUE(r.ok) << r.error;
    c.check(r);
  }
}

// Structures that can be parsed in part but not used must end the read with an error. First comes
// a formula with three species against two in the atom list, then cases that must name the phase
// and the file.
TEST(PairDistributionPhase, SpeciesMismatchAndStructureErrors) {
  const Read_Result r = read_job(kData + "/mismatch");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "Error: There is a discrepancy in the number of different chemical species.       I've found  3 in "
            "chemical formula and  2 on the list in the tvl file.");
  struct Case {
    std::string name;
    std::string text;
    std::string error_start;
  };
  // By the scaling rule, occupancies of -1.0 and 1.0 add up to zero, and -0.5 and 1.0 become 1 and
  // -2, a sum of -1. The last case asks for 200 x 200 x 200 cells of 8 atoms, 64 million in all.
  const std::vector<Case> cases = {
      {"nogroup", "Cell 5 5 5 90 90 90\nSpgr Q 9 9\nAtom Na1 NA 0 0 0 0.5 1.0\n", "Phase 1 of file "},
      {"noatoms", "Cell 5 5 5 90 90 90\nSpgr P 1\n", "Phase 1 of file "},
      {"zeroocc", "Cell 5 5 5 90 90 90\nSpgr P 1\nAtom Na1 NA 0 0 0 0.5 -1.0\nAtom Na2 NA 0.5 0 0 0.5 1.0\n",
       "Phase 1 of file "},
      // The occupancies are scaled to make the first atom fill its site.
      {"negativefirst", "Cell 5 5 5 90 90 90\nSpgr P 1\nAtom Na1 NA 0 0 0 0.5 -0.5\nAtom Na2 NA 0.5 0 0 0.5 1.0\n",
       "Phase 1 of file "},
      {"zeroformula", "Cell 5 5 5 90 90 90\nSpgr P 1\nAtom Na1 NA 0 0 0 0.5 1.0\nCHEM_FORM Na0\n", "Phase 1 of file "},
      {"badformula", "Cell 5 5 5 90 90 90\nSpgr P 1\nAtom Na1 NA 0 0 0 0.5 1.0\nCHEM_FORM Na(2\n", "Phase 1 of file "},
      {"hugesupercell", std::string(kRockSaltAtoms) + "SUPCEL 200 200 200 N\n", "Phase 1 of file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_all();
    const Read_Result e = read_job(temp_code(c.name, c.text));
    EXPECT_FALSE(e.ok);
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix; the rest of the message holds a path that differs from run to run.
    EXPECT_EQ(e.error.rfind(c.error_start, 0), 0u) << e.error;
  }
}

// Every pair of asymmetric atoms is a kind of its own, and a pair code holds
// 16383 kinds: 180 atoms (16290 kinds) are read, 181 (16471) refused before
// the tables of n by n kinds are made. A damaged file repeating one atom line
// 30,000 times asked those tables for gigabytes.
TEST(PairDistributionPhase, MorePairKindsThanACodeHoldsRefused) {
  // Builds a P 1 cell with the atoms spaced 0.005 apart along a. Even the last of 181 lies at
  // 0.900, inside the cell, so no two coincide and only the number of kinds, n (n + 1) / 2, can
  // decide the outcome.
  const auto job = [](int atoms) {
    std::string text = "Cell 30 30 30 90 90 90\nSpgr P 1\n";
    for (int k = 0; k < atoms; ++k)
      text += "Atom Na" + std::to_string(k + 1) + " NA " + std::to_string(0.005 * k) + " 0 0 0.5 1.0\n";
    return text;
  };
  reset_all();
  const Read_Result fits = read_job(temp_code("kinds180", job(180)));
  EXPECT_TRUE(fits.ok) << fits.error;
  reset_all();
  const Read_Result over = read_job(temp_code("kinds181", job(181)));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error.rfind("Phase 1 of file ", 0), 0u) << over.error;
  // The message must give both the atoms and the kinds, 181 x 182 / 2 = 16471.
  EXPECT_NE(over.error.find(": 181 atoms make 16471 pair kinds (at most 16383)"), std::string::npos) << over.error;
}

// The occupancies are those of the library's structure files, Mult/M for a
// full site (1/48, 1/48 and 3/48 for SrTiO3 in Pm-3m, as the shipped powder
// template writes them), scaled so that the first atom fills its site. The
// expected counts are the sites of Pm-3m times the site fractions; the number
// density is the occupied sites over a^3.
TEST(PairDistributionPhase, OccupanciesAreFractionsMultOverM) {
  const std::string head = "Cell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n";
  // Takes the element symbol from the label by dropping its last character, Sr1 to Sr, so labels
  // here need a one-digit number. With an empty occ the line ends after Biso, which is how an
  // occupancy is left out.
  const auto atom = [](const std::string& label, const std::string& x, const std::string& occ) {
    return "Atom " + label + " " + label.substr(0, label.size() - 1) + " " + x + " 0.5 " + occ + "\n";
  };
  // In P m -3 m these sites hold 1, 1 and 3 atoms, so full occupancies are 1/48, 1/48 and 3/48.
  const std::string sr = "0.5 0.5 0.5", ti = "0 0 0", o = "0.5 0 0";
  struct Case {
    std::string name;
    std::string atoms;
    std::string formula;
    double sr_fraction;  // of the Sr site; Ti and O are full
  };
  // Wherever Sr is half occupied, a full atom stands first. With the half Sr on top, the scaling
  // would take it for full and double the others. In another_scale Ti sets the factor 1/48, which
  // turns 1.0, 0.5 and 3.0 into 1/48, 0.5/48 and 3/48.
  const std::vector<Case> cases = {
      {"full_sites", atom("Sr1", sr, "0.0208333") + atom("Ti1", ti, "0.0208333") + atom("O1", o, "0.0625"),
       "Sr1.000Ti1.000O3.000", 1.0},
      {"left_out", atom("Sr1", sr, "") + atom("Ti1", ti, "") + atom("O1", o, ""), "Sr1.000Ti1.000O3.000", 1.0},
      {"half_sr_second", atom("Ti1", ti, "0.0208333") + atom("Sr1", sr, "0.0104167") + atom("O1", o, "0.0625"),
       "Ti1.000Sr0.500O3.000", 0.5},
      {"half_sr_last", atom("O1", o, "0.0625") + atom("Ti1", ti, "0.0208333") + atom("Sr1", sr, "0.0104167"),
       "O3.000Ti1.000Sr0.500", 0.5},
      // Mult/M times 48: one factor on every occupancy changes nothing.
      {"another_scale", atom("Ti1", ti, "1.0") + atom("Sr1", sr, "0.5") + atom("O1", o, "3.0"), "Ti1.000Sr0.500O3.000",
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_all();
    const Read_Result r = read_job(temp_code(c.name, head + c.atoms));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(pd::PDF_Job_Data.Pdf_Phases[0].Chem_Formula.trimmed(), c.formula);
    std::map<std::string, float> occ;
    // Looked up by label because the order of the atoms changes from case to case.
    for (const auto& a : pd::PDF_Job_Data.Phase_Atoms[0].Atom) occ[std::string(a.Lab.trimmed())] = a.Occ;
    // The asymmetric atoms keep Mult/M, whereas the cell atoms checked below carry the plain site
    // fraction, 0.5 and not 0.5/48 for a half-filled Sr.
    EXPECT_NEAR(occ["Sr1"], c.sr_fraction / 48.0, 1e-6);
    EXPECT_NEAR(occ["Ti1"], 1.0 / 48.0, 1e-6);
    EXPECT_NEAR(occ["O1"], 3.0 / 48.0, 1e-6);
    // Every cell atom carries the fraction of its site.
    for (const auto& a : pd::PDF_Job_Data.Cell_Atoms[0].Atom)
      EXPECT_NEAR(a.Occ, a.Chem_Symb == "Sr" ? c.sr_fraction : 1.0, 1e-5) << a.Lab.trimmed();
    // A partly filled site still counts as one cell atom; only the formula and the density feel
    // the fraction.
    EXPECT_EQ(pd::PDF_Job_Data.Cell_Atoms[0].Num_Atoms, 5);
    // One Ti and three O make the 4.0, so half-filled Sr gives 4.5 atoms in 59.319 cubic
    // angstroms.
    EXPECT_NEAR(pd::PDF_Job_Data.Pdf_Phases[0].Number_Density, (4.0 + c.sr_fraction) / (3.9 * 3.9 * 3.9), 1e-6);
  }
}

// An atom without an occupancy, or with 0, fills its site: the fcc metal of
// the example gives four atoms a cell whichever way it is written.
TEST(PairDistributionPhase, OccupancyLeftOutIsAFullSite) {
  const std::string head = "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n";
  for (const std::string atom :
       {"Atom Ni1 NI 0 0 0 0.5 0.0208333\n", "Atom Ni1 NI 0 0 0 0.5\n", "Atom Ni1 NI 0 0 0 0.5 0.0\n"}) {
    SCOPED_TRACE(atom);
    reset_all();
    const Read_Result r = read_job(temp_code("nickel", head + atom));
    ASSERT_TRUE(r.ok) << r.error;
    // The site has 4 of the 192 positions, so the stored value is 4/192 = 1/48 even where the file
    // gives 0.0 or nothing.
    EXPECT_NEAR(pd::PDF_Job_Data.Phase_Atoms[0].Atom[0].Occ, 1.0f / 48.0f, 1e-7);
    EXPECT_EQ(pd::PDF_Job_Data.Pdf_Phases[0].Chem_Formula.trimmed(), "Ni4.000");
    EXPECT_EQ(pd::PDF_Job_Data.Cell_Atoms[0].Num_Atoms, 4);
  }
}

// ------------------------------------------------------------ cell atoms

struct Reference_Atom {
  std::string label;
  std::array<double, 3> x;
};

// Groups the reference rows by cell name. A row is the name, the label of the generating atom and
// three fractions, split at white space, so neither name nor label may contain a blank. A file
// that cannot be opened gives an empty map, which the caller has to catch.
std::map<std::string, std::vector<Reference_Atom>> reference_cells() {
  std::map<std::string, std::vector<Reference_Atom>> out;
  std::ifstream in(kData + "/cell_atoms_reference.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    Reference_Atom a;
    s >> name >> a.label >> a.x[0] >> a.x[1] >> a.x[2];
    out[name].push_back(a);
  }
  return out;
}

// Distance in cell fractions, not angstroms, between two positions that may differ by whole cells.
double frac_distance(const std::array<double, 3>& a, const pd::Vec3<float>& b) {
  double d2 = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    double d = a[c] - static_cast<double>(b[c]);
    // Removes the nearest whole number of cells on each axis: 0.98 against -0.02 differs by 1.0,
    // which becomes 0. Without this, positions folded into different ranges would not match.
    d -= std::round(d);
    d2 += d * d;
  }
  return std::sqrt(d2);
}

TEST(PairDistributionCells, OrbitsEqualTheExpansionOfCctbx) {
  const auto reference = reference_cells();
  // Guards the loop below, which would pass without checking anything if the reference file were
  // missing.
  ASSERT_EQ(reference.size(), 10u);
  for (const auto& [name, atoms] : reference) {
    SCOPED_TRACE(name);
    reset_all();
    const Read_Result r = read_job(kData + "/cells_" + name);
    ASSERT_TRUE(r.ok) << r.error;
    const pd::Atom_List_Type& cell = pd::PDF_Job_Data.Cell_Atoms[0];
    // The equal counts, together with exactly one match for each reference position, leave no room
    // for extra cell atoms.
    ASSERT_EQ(cell.Num_Atoms, static_cast<int>(atoms.size()));
    // Every reference position is one cell atom of the same generator, and
    // every cell atom lies in [-0.5, 0.5).
    for (const Reference_Atom& ref : atoms) {
      int found = 0;
      for (std::size_t k = 0; k < cell.Atom.size(); ++k) {
        if (frac_distance(ref.x, cell.Atom[k].X) > 1e-4) continue;
        ++found;
        // The generator is an index from 0 into the asymmetric atoms, and its label must be the
        // one the reference names.
        const int g = pd::PDF_Job_Data.Cell_Atom_Generators[0][k];
        EXPECT_EQ(pd::PDF_Job_Data.Phase_Atoms[0].Atom[static_cast<std::size_t>(g)].Lab.trimmed(), ref.label);
      }
      // None found means a lost image; two mean that images of a special position were not merged.
      EXPECT_EQ(found, 1) << ref.label << " at " << ref.x[0] << " " << ref.x[1] << " " << ref.x[2];
    }
    for (const auto& a : cell.Atom)
      for (float v : a.X) EXPECT_TRUE(v >= -0.5f && v < 0.5f) << a.Lab.trimmed() << " " << v;
  }
}

// Calls the generator of cell atoms directly, without a file, to follow one atom through the 16
// operators of the group and then to trace its labels back to it.
TEST(PairDistributionCells, RotatedDisplacementsAndLongLabels) {
  // One atom of P4/mmm with its U given; the images made by an operator that
  // swaps x and y carry U11 <-> U22 and U13 <-> +-U23 (U' = R U R^T).
  pd::Atom_List_Type asym;
  // The list has to be sized first, because the reference on the next line points into it.
  tavelox::atoms::Allocate_Atom_List(1, asym);
  pd::Atom_Type& a = asym.Atom[0];
  a.Lab = "A_very_long_label_20";  // 20 characters, the most a record holds
  a.Chem_Symb = "Fe";
  // Three unequal coordinates off every symmetry element, so no images fall together and all 16
  // remain.
  a.X = {0.1f, 0.2f, 0.3f};
  a.Mult = 16;
  a.Occ = 1.0f;
  a.ThType = "aniso";
  a.Utype = "u_ij";
  // In the order 11, 22, 33, 12, 13, 23. All six values differ, so any component that ends up in
  // the wrong place shows.
  a.U = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  pd::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("P 4/m m m", spg);
  ASSERT_FALSE(tavelox::symmetry::Symmetry_Error);
  pd::PDF_Phase_Type phase;
  pd::Atom_List_Type cell;
  pd::Generate_Cell_Atoms(asym, spg, phase, cell);
  ASSERT_EQ(cell.Num_Atoms, 16);
  int swaps = 0;
  for (std::size_t k = 0; k < cell.Atom.size(); ++k) {
    // Operators are numbered from 1, the vector from 0.
    const auto& r = spg.Ops[static_cast<std::size_t>(pd::PDF_Job_Data.Cell_Atom_Operators[k] - 1)].Rot;
    // Keeps only the operators that take x, y to y, x; both signs of z pass.
    if (!(r[0][0] == 0 && r[0][1] == 1 && r[1][0] == 1 && r[1][1] == 0)) continue;
    ++swaps;
    const auto& u = cell.Atom[k].U;
    // The sign of z in the operator. It enters the 13 and 23 terms once, so they change sign with
    // it, and the 33 term twice, so that one does not.
    const float s = static_cast<float>(r[2][2]);
    EXPECT_FLOAT_EQ(u[0], 0.02f);
    EXPECT_FLOAT_EQ(u[1], 0.01f);
    EXPECT_FLOAT_EQ(u[2], 0.03f);
    EXPECT_FLOAT_EQ(u[3], 0.004f);
    EXPECT_FLOAT_EQ(u[4], s * 0.006f);
    EXPECT_FLOAT_EQ(u[5], s * 0.005f);
    EXPECT_FLOAT_EQ(cell.Atom[k].Occ, 1.0f);
  }
  EXPECT_EQ(swaps, 2);  // y,x,z and y,x,-z
  // Whole labels: the 20 characters and the 11 of the suffix.
  const auto& labels = pd::PDF_Job_Data.Last_Cell_Labels;
  ASSERT_EQ(labels.size(), 16u);
  EXPECT_EQ(labels[1], "A_very_long_label_20_002_000000");
  // The suffix is cut off and the rest matched to an asymmetric label, giving its index from 0. A
  // label without a suffix, or with an unknown name in front, gives -1.
  for (const std::string& l : labels) EXPECT_EQ(pd::Generator_Of_Cell_Atom(l, asym), 0) << l;
  EXPECT_EQ(pd::Generator_Of_Cell_Atom("A_very_long_label_20", asym), -1);
  EXPECT_EQ(pd::Generator_Of_Cell_Atom("Other_001_000000", asym), -1);
}

// Hands the atoms over as parallel arrays, one entry per atom in each, and checks the copies made
// for a 2 x 1 x 1 super-cell.
TEST(PairDistributionCells, BuildSupercellFromArrays) {
  const std::vector<std::string> labels{"O1"}, chem{"O"}, sfac{"O"}, th{"isotr"};
  const std::vector<float> occ{1.0f}, biso{0.5f};
  const std::vector<pd::Vec3<float>> pos{{0.5f, 0.25f, 0.25f}};
  const std::vector<std::array<float, 6>> u{{}};
  const std::vector<int> ops{3};
  pd::PDF_Phase_Type phase;
  phase.Supercell = {2, 1, 1};
  pd::Atom_List_Type out;
  pd::Build_Supercell_Atoms({labels, chem, sfac, th, occ, pos, biso, u, ops}, 1, phase, out);
  ASSERT_EQ(out.Num_Atoms, 2);
  EXPECT_EQ(out.Atom[0].Lab.trimmed(), "O1_000000");
  EXPECT_EQ(out.Atom[1].Lab.trimmed(), "O1_010000");
  // x is (0.5 + 0) / 2 = 0.25 in the first cell and (0.5 + 1) / 2 = 0.75 in the second.
  EXPECT_FLOAT_EQ(out.Atom[0].X[0], 0.25f);
  EXPECT_FLOAT_EQ(out.Atom[1].X[0], 0.75f);
  EXPECT_EQ(out.Atom[1].Mult, 1);
  // Each copy keeps the operator number of the atom it was made from, so the list stays parallel
  // to the atoms.
  EXPECT_EQ(pd::PDF_Job_Data.Cell_Atom_Operators, (std::vector<int>{3, 3}));
  // A factor of zero means no cells at all; the two atoms left in the list by the call above must
  // be gone.
  phase.Supercell = {0, 1, 1};
  pd::Build_Supercell_Atoms({labels, chem, sfac, th, occ, pos, biso, u, ops}, 1, phase, out);
  EXPECT_EQ(out.Num_Atoms, 0);
}

TEST(PairDistributionCells, AllocatePattern) {
  tx::open_unit_capture(kConsole);
  pd::PDF_Job_Data.Console_Unit = kConsole;
  pd::PDF_Pattern p;
  p.G_Obs = {7.0f};
  pd::Allocate_PDF_Pattern(p, 0);
  // A size of zero is refused with a message and leaves the arrays as they were; a valid size then
  // replaces the old contents with zeros.
  EXPECT_EQ(p.G_Obs, std::vector<float>{7.0f});
  EXPECT_EQ(tx::captured_text(kConsole), "    Attempt to allocate PDF_Pattern with 0-dimension \n");
  pd::Allocate_PDF_Pattern(p, 3);
  for (const auto* v : {&p.G_Obs, &p.G_Calc, &p.R_Values, &p.Sigma}) EXPECT_EQ(*v, std::vector<float>(3, 0.0f));
  tx::close_unit(kConsole);
}

// ------------------------------------------------------------ pair weights

TEST(PairDistributionScattering, PairKindsAndWeights) {
  // NaCl in one X-ray and one neutron pattern: weights b_j b_k / <b>^2 with
  // Z = 11 and 17, and the coherent lengths 0.363 and 0.9577 (1e-12 cm;
  // 3.63 and 9.577 fm in the published neutron tables).
  const std::string code = temp_code("nacl_two", std::string("PATTERN_1\nRADIATION X\nPATTERN_2\nRADIATION N\nPHASE_1\n") +
                                                    kRockSaltAtoms);
  const Read_Result r = read_job(code);
  ASSERT_TRUE(r.ok) << r.error;
  bool ok = false;
  pd::Set_PDF_Scattering(ok);
  ASSERT_TRUE(ok);
  // Indexed by pattern first and then by phase, so the same phase has its own weights for each
  // radiation.
  const auto& sx = pd::PDF_Job_Data.Phase_Scattering[0][0];
  const auto& sn = pd::PDF_Job_Data.Phase_Scattering[1][0];
  ASSERT_EQ(sx.Pair_Names.size(), 3u);
  EXPECT_EQ(sx.Pair_Names[0].trimmed(), "Na1-Na1");
  EXPECT_EQ(sx.Pair_Names[1].trimmed(), "Na1-Cl1");
  EXPECT_EQ(sx.Pair_Names[2].trimmed(), "Cl1-Cl1");
  // Kinds are numbered from 1 and the table is symmetric: Na-Cl and Cl-Na are both kind 2.
  EXPECT_EQ(sx.Pair_Index, (std::vector<std::vector<int>>{{1, 2}, {2, 3}}));
  const double zx = 14.0;  // (11 + 17) / 2
  // The three weights are about 0.617, 0.954 and 1.474. Counting the unlike kind twice they
  // average to 1, as weights divided by the squared mean must for equal numbers of both atoms.
  EXPECT_NEAR(sx.Pair_Weights[0], 121.0 / (zx * zx), 1e-5);
  EXPECT_NEAR(sx.Pair_Weights[1], 187.0 / (zx * zx), 1e-5);
  EXPECT_NEAR(sx.Pair_Weights[2], 289.0 / (zx * zx), 1e-5);
  const double bna = 0.363, bcl = 0.9577, bn = (bna + bcl) / 2.0;
  EXPECT_NEAR(sn.Pair_Weights[0], bna * bna / (bn * bn), 2e-3);
  EXPECT_NEAR(sn.Pair_Weights[1], bna * bcl / (bn * bn), 2e-3);
  EXPECT_NEAR(sn.Pair_Weights[2], bcl * bcl / (bn * bn), 2e-3);
  EXPECT_NE(sx.Pair_Weights[0], sn.Pair_Weights[0]);
  EXPECT_EQ(sx.Pair_Work.size(), 3u);

  // One element: every X-ray weight is 1.
  reset_all();
  const Read_Result fe = read_job(temp_code("iron",
                                            "Cell 2.8665 2.8665 2.8665 90 90 90\nSpgr I m -3 m\n"
                                            "Atom Fe1 FE 0 0 0 0.3 0.0208333\nAtom Fe2 FE 0.5 0 0 0.3 0.0625\n"));
  ASSERT_TRUE(fe.ok) << fe.error;
  pd::Set_PDF_Scattering(ok);
  ASSERT_TRUE(ok);
  for (float w : pd::PDF_Job_Data.Phase_Scattering[0][0].Pair_Weights) EXPECT_FLOAT_EQ(w, 1.0f);
}

TEST(PairDistributionScattering, CoherentLengthsAgreeWithCctbx) {
  std::ifstream in(kData + "/neutron_lengths.tsv");
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string symbol;
    double fm = 0.0;
    s >> symbol >> fm;
    SCOPED_TRACE(symbol);
    // The table is in 1e-12 cm and the reference in fm, hence the factor 10: 0.363 becomes 3.63.
    EXPECT_NEAR(10.0 * tavelox::chemtables::Lookup_Fermi_Length(symbol), fm, 0.02);
    ++rows;
  }
  // Makes a missing or shortened reference file fail, where the loop alone would pass with no
  // rows.
  EXPECT_EQ(rows, 15);
}

// The listing of the three-phase job, checked by hand against the layouts
// (the library's cell, group and atom reports are as those modules write
// them); the fixture folder is written DATA.
TEST(PairDistributionBlocks, ListingOfThreePhases) {
  // Compares the whole listing with a stored text, so a change to any layout, including that of
  // the library's own reports, shows up here and needs the stored file brought up to date.
  const Read_Result r = read_job(kData + "/three_phases");
  ASSERT_TRUE(r.ok) << r.error;
  std::string listing = r.listing;
  // The folder differs between machines, so each occurrence is replaced by the fixed word used in
  // the stored file.
  for (std::size_t p = listing.find(kData); p != std::string::npos; p = listing.find(kData, p))
    listing.replace(p, kData.size(), "DATA");
  // Opened in binary so that line ends are compared exactly as they are stored.
  std::ifstream in(kData + "/three_phases_pdf.out", std::ios::binary);
  std::ostringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(listing, golden.str());
}

}  // namespace test_pair_distribution_job
