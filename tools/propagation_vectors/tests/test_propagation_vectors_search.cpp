// propamon's reader and search in process: satellite lists made with numpy
// (scripts/propagation_vectors/make_satellites.py) give back their k, the
// special vectors a lattice tests, the parent bounds, the grid, and the
// refusals of the reader that name the file's line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/propagation_vectors/propagation_vectors.h"

namespace test_propagation_vectors_search {

namespace pv = tools::propagation_vectors;
namespace tx = tavelox::textio;
namespace fs = std::filesystem;

const bool kUnitsReset = tavelox::test_support::register_reset(&tx::Reset_Units);
const std::string kData = TAVELOX_TEST_DATA;

struct Read_Result {
  int status = 0;
  pv::Search_Settings settings;
  pv::Listing listing;
  std::string console;
};

Read_Result read_sat(const std::string& path) {
  Read_Result r;
  tx::open_unit_capture(tx::kStdOut);
  r.status = pv::Read_Sat_File(path, r.settings, r.listing);
  r.console = tx::captured_text(tx::kStdOut);
  tx::close_unit(tx::kStdOut);
  return r;
}

// In a folder of the run, removed with all it holds when the program ends.
std::string write_sat(const std::string& name, const std::string& text) {
  static const tavelox::test_support::Temp_Folder run(
      tavelox::test_support::run_folder_name("propagation_vectors_search_"));
  const fs::path p = run.path() / (name + ".sat");
  std::ofstream(p) << text;
  return p.string();
}

pv::Search_Result search(const pv::Search_Settings& s, pv::Listing& listing, std::string* console = nullptr) {
  tx::open_unit_capture(tx::kStdOut);
  pv::Search_Result r = pv::Search_K_Vectors(s, listing);
  if (console != nullptr) *console = tx::captured_text(tx::kStdOut);
  tx::close_unit(tx::kStdOut);
  return r;
}

bool has_line(const pv::Listing& l, const std::string& text) {
  for (const std::string& x : l.Lines)
    if (x == text) return true;
  return false;
}

// k2 equals k or -k up to a lattice vector allowed by the centring.
bool equivalent(const std::array<float, 3>& k, const std::array<float, 3>& k2, int lattice) {
  for (int sign : {1, -1}) {
    std::array<double, 3> d{};
    bool integral = true;
    for (int i = 0; i < 3; ++i) {
      d[i] = double(k2[i]) - sign * double(k[i]);
      integral = integral && std::fabs(d[i] - std::round(d[i])) < 2e-4;
    }
    if (!integral) continue;
    const long h = std::lround(d[0]), kk = std::lround(d[1]), l = std::lround(d[2]);
    // Reciprocal lattice of the centred cell: 2 R (obverse), 3 F, 4 I, 5 C.
    if (lattice == 2 && (-h + kk + l) % 3 != 0) continue;
    if (lattice == 3 && ((h + kk) % 2 != 0 || (kk + l) % 2 != 0)) continue;
    if (lattice == 4 && (h + kk + l) % 2 != 0) continue;
    if (lattice == 5 && (h + kk) % 2 != 0) continue;
    return true;
  }
  return false;
}

TEST(PropagationVectorsSearch, FindsTheVectorOfNumpySatellites) {
  struct Case {
    std::string file;
    std::array<float, 3> k;
    int lattice;
  };
  const std::vector<Case> cases = {
      {"cubic", {0.2f, 0.3f, 0.1f}, 1},
      {"hexagonal", {1.0f / 3, 1.0f / 3, 0.0f}, 1},
      {"monoclinic", {0.2f, 0.0f, 0.4f}, 1},
      {"icentred", {0.3f, 0.3f, 0.0f}, 4},
      // Q list in F m m m, TOF list in R -3 m (hexagonal axes), Q list in C m c m.
      {"fcentred", {0.1f, 0.2f, 0.3f}, 3},
      {"rcentred", {0.1f, 0.2f, 0.3f}, 2},
      {"ccentred", {0.0f, 0.3f, 0.2f}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Read_Result in = read_sat(kData + "/" + c.file + ".sat");
    ASSERT_EQ(in.status, 0) << in.console;
    EXPECT_EQ(in.settings.Lattice, c.lattice);
    for (int i = 1; i < in.settings.N_Obs; ++i) EXPECT_LT(in.settings.Dstar[i - 1], in.settings.Dstar[i]);
    const pv::Search_Result r = search(in.settings, in.listing);
    ASSERT_TRUE(r.Ok);
    ASSERT_GT(r.Accepted, 0);
    EXPECT_LT(r.Best[0].R, 0.01f);
    bool found = false;
    for (const pv::Best_Entry& e : r.Best)
      if (e.R <= r.Best[0].R + 1e-4f && equivalent(c.k, e.K, c.lattice)) found = true;
    EXPECT_TRUE(found) << "head " << r.Best[0].K[0] << " " << r.Best[0].K[1] << " " << r.Best[0].K[2];
  }
}

TEST(PropagationVectorsSearch, TestsTheSpecialVectorsOfItsLattice) {
  Read_Result in = read_sat(kData + "/hexagonal.sat");
  ASSERT_EQ(in.status, 0);
  for (const auto& [lattice, count] : std::vector<std::pair<int, int>>{{1, 76}, {3, 90}, {4, 90}, {5, 90}}) {
    SCOPED_TRACE(lattice);
    pv::Search_Settings s = in.settings;
    s.Lattice = lattice;
    pv::Listing l;
    EXPECT_EQ(search(s, l).Specials_Tested, count);
  }
  EXPECT_EQ(pv::Special_K_Vectors()[40], (std::array<float, 3>{0.33333f, 0.66667f, 0.0f}));
  EXPECT_EQ(pv::Special_K_Vectors()[89], (std::array<float, 3>{0.5f, 0.33333f, 0.33333f}));
}

TEST(PropagationVectorsSearch, ParentBoundsReachEveryNodeWithinTheLargestSatellite) {
  // Hexagonal a = 6, c = 4: the node (2,-1,0) lies at d* = sqrt(3) a* = 1/3,
  // which needs |h| = 2 at k = 0. A position |H - s|* within the tolerance
  // delta = sqrt(4 - d*^2) 0.05 pi/360 = 0.00086046 of d* has
  // |h| <= (d* + delta) a + |sx| = 2.00517 + |sx| (c: 1.33678 + |sz|), so
  // the bound on each axis is the truncation of that with the largest
  // shift: 0.5 (the special vectors of P), 1.5 (those of a centred lattice),
  // or |n| times the grid's range with a harmonic order n (n = 1 without).
  struct Case {
    std::string name, options;
    std::array<int, 3> bounds;
    int parents;
  };
  const std::vector<Case> cases = {
      {"primitive_special_vectors", "K_COMMENSURATE\n", {2, 2, 1}, 5 * 5 * 3},
      // h + k + l even in 7 x 7 x 5: 123 nodes.
      {"centred_special_vectors", "SPGR I\nK_COMMENSURATE\n", {3, 3, 2}, 123},
      {"grid_over_0_1", "K_DIV 1 1 1\n", {3, 3, 2}, 7 * 7 * 5},
      // 3 * 0.9 = 2.7 along a*: trunc(4.705).
      {"third_harmonic_along_a", "HARMONIC 3\nK_RANGE 0 0.9 0 0 0 0\nK_DIV 9 0 0\n", {4, 2, 1}, 9 * 5 * 3},
      // |-2| * |-1| = 2 along c*: trunc(3.337).
      {"negative_harmonic_along_c", "HARMONIC -2\nK_RANGE 0 0 0 0 -1 0.5\nK_DIV 0 0 3\n", {2, 2, 3}, 5 * 5 * 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_sat("bounds_" + c.name, "CELL 6 6 4 90 90 120\nCWTOL 1.0 0.05\n" + c.options +
                                                               "D*_LIST 1\n0.3333340\n");  // just above 1/3
    Read_Result in = read_sat(path);
    ASSERT_EQ(in.status, 0) << in.console;
    pv::Listing l;
    const pv::Search_Result r = search(in.settings, l);
    EXPECT_EQ(r.Hkl_Max, c.bounds);
    EXPECT_EQ(r.N_Parents, c.parents);
  }
}

TEST(PropagationVectorsSearch, HarmonicSatellitesBeyondTheFirstParentsAreIndexed) {
  // harmonic_edge.sat: k = (0.9, 0, 0) in I 5 5 7 with HARMONIC 3; the
  // satellite 0.501597 is |(5,-1,0) - 3k|*, h = 5 where d*max a is 2.9.
  // numpy 1.24.2 (the closest |H - k|* or |H - 3k|* of each satellite over
  // the parents |h|, |k|, |l| <= 8) gives R = 0.000924 for this k.
  Read_Result in = read_sat(kData + "/harmonic_edge.sat");
  ASSERT_EQ(in.status, 0) << in.console;
  const pv::Search_Result r = search(in.settings, in.listing);
  ASSERT_TRUE(r.Ok);
  ASSERT_GT(r.Accepted, 0);
  EXPECT_NEAR(r.Best[0].K[0], 0.9f, 1e-5f);
  EXPECT_EQ(r.Best[0].K[1], 0.0f);
  EXPECT_EQ(r.Best[0].K[2], 0.0f);
  EXPECT_NEAR(r.Best[0].R, 0.000924f, 1e-4f);  // single precision against numpy's double
  EXPECT_GE(r.Hkl_Max[0], 5);
}

TEST(PropagationVectorsSearch, ASatelliteFarBeyondTheLatticeFillsTheTableAtOnce) {
  // d* = 1e30 asks for bounds past the range of int: they are held to the
  // table's size, which the first h fills (a plain conversion was undefined,
  // and the loops went on over every h and k once the table was full).
  // (A wavelength of 1e-30 keeps 1e30 below 2/lambda.)
  const std::string path = write_sat("far",
                                     "CELL 6 6 4 90 90 120\nCWTOL 1e-30 0.05\nK_COMMENSURATE\nD*_LIST 2\n"
                                     "0.2\n1e30\n");
  Read_Result in = read_sat(path);
  ASSERT_EQ(in.status, 0) << in.console;
  pv::Listing l;
  std::string console;
  const pv::Search_Result r = search(in.settings, l, &console);
  EXPECT_EQ(r.Hkl_Max, (std::array<int, 3>{50000, 50000, 50000}));
  EXPECT_EQ(r.N_Parents, 50000);
  EXPECT_NE(console.find(" => Warning: only the first 50000 parent reflections (h from -50000) are used"),
            std::string::npos)
      << console;
}

TEST(PropagationVectorsSearch, CommensurateOnlyWithoutAMatchWritesNoList) {
  Read_Result in = read_sat(kData + "/cubic.sat");
  ASSERT_EQ(in.status, 0);
  in.settings.Commensurate = true;
  std::string console;
  const pv::Search_Result r = search(in.settings, in.listing, &console);
  EXPECT_EQ(r.Tested, 0);
  EXPECT_TRUE(has_line(in.listing, " => No solutions found! for commensurate special k-vectors"));
  EXPECT_TRUE(has_line(in.listing,
                       "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!"));
  for (const std::string& x : in.listing.Lines) EXPECT_EQ(x.find("List of the best"), std::string::npos);
  EXPECT_EQ(console.find("grid"), std::string::npos);
}

TEST(PropagationVectorsSearch, AnAxisWithoutRangeHasOnePoint) {
  Read_Result in = read_sat(kData + "/monoclinic.sat");
  ASSERT_EQ(in.status, 0);
  const pv::Search_Result r = search(in.settings, in.listing);
  EXPECT_TRUE(has_line(in.listing, " =>  Total number of points in the grid :         121"));
  EXPECT_TRUE(has_line(in.listing, "     J from    0 to        0  for (Kymin, Kymax) = (  0.0000  0.0000)"));
  for (const pv::Best_Entry& e : r.Best) {
    if (e.R < 29) {
      EXPECT_EQ(e.K[1], 0.0f);
    }
  }
}

TEST(PropagationVectorsSearch, AGridPastTheCountersIsRefused) {
  // 10^8 divisions on each axis: 10^24 points, past the search's counters
  // (and past long long, whose product overflowed); the grid is refused at
  // once, the special vectors' results stay.
  std::string text;
  {
    std::ifstream in(kData + "/monoclinic.sat");
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  text.replace(text.find("K_RANGE 0 1 0 0 0 1\nK_DIV 10 200 10"), 35,
               "K_RANGE 0 1 0 1 0 1\nK_DIV 99999999 99999999 99999999");
  Read_Result in = read_sat(write_sat("huge_grid", text));
  ASSERT_EQ(in.status, 0) << in.console;
  std::string console;
  search(in.settings, in.listing, &console);
  const std::string refusal =
      " => The grid of k-vectors has more points than the search can count (2147483647): give fewer divisions in K_DIV";
  EXPECT_TRUE(has_line(in.listing, refusal));
  EXPECT_NE(console.find(refusal), std::string::npos) << console;
  EXPECT_EQ(console.find("Total number of points in the grid"), std::string::npos);
}

TEST(PropagationVectorsSearch, NamesFollowTheLastDotOfTheFileName) {
  struct Case {
    std::string arg, input, output;
  };
  for (const Case& c : std::vector<Case>{{"run.a.sat", "run.a.sat", "run.a.kup"},
                                         {"run", "run.sat", "run.kup"},
                                         {"../data/run", "../data/run.sat", "../data/run.kup"},
                                         {"./x.dat", "./x.dat", "./x.kup"}}) {
    SCOPED_TRACE(c.arg);
    std::string in, out;
    pv::Get_Names(std::vector<std::string>{c.arg}, in, out);
    EXPECT_EQ(in, c.input);
    EXPECT_EQ(out, c.output);
  }
}

TEST(PropagationVectorsSearch, ReaderConvertsAndDefaults) {
  const std::string path = write_sat("convert",
                                     "TITLE two angles\nSPGR X 1\nNSOL many\nCWTOL 1.5\nCELL 5 5 5 90 90 90\n"
                                     "2THETA_LIST 2\n60.0\n30.0\n");
  const Read_Result r = read_sat(path);
  ASSERT_EQ(r.status, 0) << r.console;
  const pv::Search_Settings& s = r.settings;
  EXPECT_EQ(s.Title, "TWO ANGLES");
  EXPECT_EQ(s.Lattice, 1);
  EXPECT_EQ(s.NSOL, 10);
  EXPECT_FLOAT_EQ(s.Lambda, 1.5f);
  EXPECT_FLOAT_EQ(s.Tolerance, 0.3f);
  // Reversed: 30 then 60 degrees; d* = 2 sin(theta) / lambda.
  EXPECT_FLOAT_EQ(s.X[0], 30.0f);
  EXPECT_NEAR(s.Dstar[0], 2 * std::sin(15 * M_PI / 180) / 1.5, 1e-6);
  EXPECT_NEAR(s.Dstar[1], 2 * 0.5 / 1.5, 1e-6);
  EXPECT_NEAR(s.Delta[1], 0.3 * M_PI / 180 * std::cos(30 * M_PI / 180) / 1.5, 1e-7);
  const double rexp = 100 * (s.Delta[0] / s.Dstar[0] + s.Delta[1] / s.Dstar[1]);
  EXPECT_NEAR(s.R_Exp, rexp, 1e-4);
  EXPECT_FLOAT_EQ(s.R_Lim, 2 * s.R_Exp);

  // Time of flight: d* = dtt1 / TOF, tolerance dtt1 * tol / TOF^2.
  const Read_Result t = read_sat(write_sat("tof", "CELL 5 5 5 90 90 90\nTOFTOL 5000 20\nTOF_LIST 2\n5000\n2500\n"));
  ASSERT_EQ(t.status, 0) << t.console;
  EXPECT_FLOAT_EQ(t.settings.Dstar[0], 1.0f);
  EXPECT_FLOAT_EQ(t.settings.Dstar[1], 2.0f);
  EXPECT_FLOAT_EQ(t.settings.Delta[1], 20.0f * 5000 / (2500.0f * 2500.0f));
  EXPECT_TRUE(has_line(t.listing, " => TOF tolerance (micro-seconds):     20.0000"));
}

TEST(PropagationVectorsSearch, ReaderRefusesBadFilesNamingTheLine) {
  std::string many = "CELL 5 5 5 90 90 90\nD*_LIST 81\n";
  for (int i = 0; i < 81; ++i) many += "0.1\n";
  struct Case {
    std::string name, text, message;
  };
  const std::vector<Case> cases = {
      {"nocell", "CELLS 5 5 5 90 90 90\nD*_LIST 1\n0.2\n", " => No unit cell parameters have been provided!\n"},
      {"nolist", "CELL 5 5 5 90 90 90\n", " => No list of satellite peak positions has been provided!\n"},
      {"badcell", "CELL 5 5 x\n", " => Error reading the cell parameters\n => Line 1 of "},
      {"many", many, " => A list holds 1 to 80 observations; this one gives 81\n => Line 2 of "},
      {"short", "CELL 5 5 5 90 90 90\nD_LIST 3\n2.0\n1.0\n",
       " => The list announces 3 observations but the file ends before them\n => Line 2 of "},
      {"badvalue", "CELL 5 5 5 90 90 90\nQ_LIST 2\n1.0\nabc\n",
       " => Error reading observation 2 of Q_LIST: a positive number is needed\n => Line 4 of "},
      {"infinite", "CELL 5 5 5 90 90 90\nD*_LIST 2\n0.2\nInf\n",
       " => Error reading observation 2 of D*_LIST: a positive number is needed\n => Line 4 of "},
      {"backscattering", "CELL 5 5 5 90 90 90\nCWTOL 1.5 0.05\n2THETA_LIST 2\n 20.0\n 190.0\n",
       " => Error reading observation 2 of 2THETA_LIST: a 2theta below 180 degrees is needed\n => Line 5 of "},
      {"tof", "CELL 5 5 5 90 90 90\nTOF_LIST 1\n3000\n",
       " => Time-of-flight values need a TOFTOL line with a positive dtt1 (TOF = dtt1 * d) in "},
      {"gamma270", "TITLE t\nCELL 4.1 4.1 11.3 90 90 270\nD*_LIST 1\n0.2\n",
       " => The cell angles alpha, beta, gamma must lie between 0 and 180 degrees\n => Line 2 of "},
      {"alpha0", "CELL 5 5 5 0 90 90\nD*_LIST 1\n0.2\n",
       " => The cell angles alpha, beta, gamma must lie between 0 and 180 degrees\n => Line 1 of "},
      {"length0", "CELL 0 4.5 4.5 90 90 90\nD*_LIST 1\n0.2\n",
       " => The cell lengths a, b, c must be positive\n => Line 1 of "},
      // 1 - 3 cos^2 + 2 cos^3 is -2.549 at 150 degrees and 0 at 120 (a flat cell).
      {"angles150", "CELL 4.5 4.5 4.5 150 150 150\nD*_LIST 1\n0.2\n",
       " => The cell parameters give no cell: the angles close no parallelepiped\n => Line 1 of "},
      {"angles120", "CELL 4.5 4.5 4.5 120 120 120\nD*_LIST 1\n0.2\n",
       " => The cell parameters give no cell: the angles close no parallelepiped\n => Line 1 of "},
      {"cw_tolerance", "CELL 5 5 5 90 90 90\nCWTOL 1.5 -0.05\nD*_LIST 1\n0.2\n",
       " => The tolerance of the CWTOL line must be positive\n => Line 2 of "},
      {"tof_tolerance", "CELL 5 5 5 90 90 90\nTOFTOL 5000 0\nTOF_LIST 1\n3000\n",
       " => The tolerance of the TOFTOL line must be positive\n => Line 2 of "},
      // 2/lambda = 1.3333 at lambda = 1.5; d* = 2/lambda itself is 2theta = 180.
      {"dstar_beyond", "CELL 4.5 4.5 4.5 90 90 90\nCWTOL 1.5 0.05\nD*_LIST 3\n 0.1111\n 0.5\n 1.5\n",
       " => Observation 3 of D*_LIST lies at or beyond d* = 2/lambda =    1.3333 (2theta of 180 degrees or more)\n"
       " => Line 6 of "},
      {"dstar_at_limit", "CELL 4.5 4.5 4.5 90 90 90\nD*_LIST 1\n2.0\n",
       " => Observation 1 of D*_LIST lies at or beyond d* = 2/lambda =    2.0000 (2theta of 180 degrees or more)\n"
       " => Line 3 of "},
      {"q_beyond", "CELL 4.5 4.5 4.5 90 90 90\nCWTOL 1.5 0.05\nQ_LIST 2\n 8.4\n 1.0\n",
       " => Observation 1 of Q_LIST lies at or beyond d* = 2/lambda =    1.3333 (2theta of 180 degrees or more)\n"
       " => Line 4 of "},
      // The wavelength comes after the list: d = 0.7 is below lambda/2 = 0.75.
      {"d_below", "CELL 4.5 4.5 4.5 90 90 90\nD_LIST 2\n 2.0\n 0.7\nCWTOL 1.5 0.05\n",
       " => Observation 2 of D_LIST lies at or beyond d* = 2/lambda =    1.3333 (2theta of 180 degrees or more)\n"
       " => Line 4 of "},
      {"nsol", "NSOL 7000\n", " => NSOL must lie in 1..6000: the best list holds at most 6000 solutions\n"},
      {"empty", "", " => The file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read_Result r = read_sat(write_sat(c.name, c.text));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console.find(c.message), 0u) << r.console;
    EXPECT_TRUE(r.listing.Lines.empty());
  }
  // Just below 2/lambda, and any d* under time of flight, are read.
  EXPECT_EQ(read_sat(write_sat("dstar_below", "CELL 4.5 4.5 4.5 90 90 90\nD*_LIST 1\n1.99\n")).status, 0);
  EXPECT_EQ(read_sat(write_sat("dstar_tof", "CELL 4.5 4.5 4.5 90 90 90\nTOFTOL 5000 20\nD*_LIST 1\n3.0\n")).status, 0);
  const Read_Result missing = read_sat("/nonexistent/x.sat");
  EXPECT_EQ(missing.console, " => Warning! ... File: /nonexistent/x.sat, not found! \n");
}

}  // namespace test_propagation_vectors_search

namespace test_propagation_vectors_search {

// The satellite lines of the listing: parent, order and calculated d*.
struct Satellite_Line {
  std::array<int, 3> hkl{};
  int order = 0;
  double dcalc = 0, dobs = 0;
};
std::vector<Satellite_Line> satellite_lines(const pv::Listing& l) {
  std::vector<Satellite_Line> out;
  bool in = false;
  for (const std::string& x : l.Lines) {
    if (x.starts_with("     ----")) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (x.empty()) break;
    Satellite_Line s;
    std::istringstream r(x);
    r >> s.hkl[0] >> s.hkl[1] >> s.hkl[2] >> s.order >> s.dcalc >> s.dobs;
    out.push_back(s);
  }
  return out;
}

TEST(PropagationVectorsSearch, ListsTheClosestCandidateOfTheHead) {
  // a, b, c = 10, 10.5, 11: |100|*, |010|* and |001|* all lie within the
  // tolerance of 0.094; the closest is |010|*, the last one found |100|*.
  Read_Result in = read_sat(write_sat("closest",
                                      "CELL 10 10.5 11 90 90 90\nCWTOL 1.0 0.6\nK_COMMENSURATE\nD*_LIST 1\n0.094\n"));
  ASSERT_EQ(in.status, 0) << in.console;
  const pv::Search_Result r = search(in.settings, in.listing);
  ASSERT_GT(r.Accepted, 0);
  const auto& k = r.Best[0].K;
  // Brute force over the same parents: the closest |H - k|*.
  double best = 1e9;
  for (int h = -r.Hkl_Max[0]; h <= r.Hkl_Max[0]; ++h)
    for (int kk = -r.Hkl_Max[1]; kk <= r.Hkl_Max[1]; ++kk)
      for (int l = -r.Hkl_Max[2]; l <= r.Hkl_Max[2]; ++l) {
        const double x = (h - double(k[0])) / 10.0, y = (kk - double(k[1])) / 10.5, z = (l - double(k[2])) / 11.0;
        best = std::min(best, std::fabs(std::sqrt(x * x + y * y + z * z) - 0.094));
      }
  const auto lines = satellite_lines(in.listing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(std::fabs(lines[0].dcalc - 0.094), best, 1e-4);
}

TEST(PropagationVectorsSearch, HarmonicPositionsAreSearchedAndBounded) {
  // Cubic a = 5, k = (0.2, 0, 0): satellites of H - k and of H - 2k.
  std::string text = "CELL 5 5 5 90 90 90\nCWTOL 1.0 0.02\nHARMONIC 2\nK_RANGE 0 1 0 1 0 1\nK_DIV 10 10 10\n";
  std::vector<double> d;
  for (const auto& h : std::vector<std::array<double, 3>>{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {2, 1, 0}})
    for (double m : {1.0, 2.0})
      d.push_back(std::sqrt((h[0] - 0.2 * m) * (h[0] - 0.2 * m) + h[1] * h[1] + h[2] * h[2]) / 5.0);
  std::sort(d.begin(), d.end());
  text += "D*_LIST " + std::to_string(d.size()) + "\n";
  for (double v : d) text += std::to_string(v) + "\n";
  Read_Result in = read_sat(write_sat("harmonic", text));
  ASSERT_EQ(in.status, 0) << in.console;
  const pv::Search_Result r = search(in.settings, in.listing);
  ASSERT_TRUE(r.Ok);
  ASSERT_GT(r.Accepted, 0);
  EXPECT_LT(r.Best[0].R, 0.01f);
  bool order2 = false;
  for (const Satellite_Line& s : satellite_lines(in.listing)) order2 = order2 || s.order == 2;
  EXPECT_TRUE(order2);
  EXPECT_TRUE(has_line(in.listing, "     and its harmonic of order  2, kn = (" +
                                       std::string(tx::fmt_f(2 * r.Best[0].K[0], 8, 4)) +
                                       tx::fmt_f(2 * r.Best[0].K[1], 8, 4) + tx::fmt_f(2 * r.Best[0].K[2], 8, 4) + ") "));

  // Twice the parents of a large d* pass the 50000 positions: refused.
  Read_Result big = read_sat(write_sat("harmonic_big", "CELL 30 30 30 90 90 90\nHARMONIC 1\nD*_LIST 1\n1.0\n"));
  ASSERT_EQ(big.status, 0);
  std::string console;
  const pv::Search_Result rb = search(big.settings, big.listing, &console);
  EXPECT_FALSE(rb.Ok);
  EXPECT_NE(console.find(" => With a harmonic order the 100000 positions pass the 50000 the search holds"),
            std::string::npos)
      << console;
  // (d* + delta) a + 1 = 1.004534 * 30 + 1: the bound is trunc(31.136).
  EXPECT_NE(console.find(" => Warning: only the first 50000 parent reflections (h from -31) are used"),
            std::string::npos);
}

TEST(PropagationVectorsSearch, AcceptedVectorsOfAnyRAreListed) {
  // a = 3 and one satellite at d* = 0.029699 with a tolerance of 1.531
  // degrees: R_exp = 89.96, so R_lim = 179.9. The special vectors (1/8,0,0),
  // (0,1/8,0) and (0,0,1/8) are accepted through the parent (0,0,0) at
  // |k|* = 1/24, with R = 100 (1/24 - 0.029699) / 0.029699 = 40.29653, above
  // the R of 30 of the start entries; nothing else lies within reach.
  Read_Result in = read_sat(write_sat("r_above_30",
                                      "TITLE wide\nSPGR P\nCELL 3 3 3 90 90 90\nCWTOL 1.0 1.531\n"
                                      "K_COMMENSURATE\nD*_LIST 1\n 0.029699\n"));
  ASSERT_EQ(in.status, 0) << in.console;
  std::string console;
  const pv::Search_Result r = search(in.settings, in.listing, &console);
  ASSERT_EQ(r.Accepted, 3);
  const double expected_r = 100 * (1.0 / 24 - 0.029699) / 0.029699;
  const std::vector<std::array<float, 3>> order = {{0.125f, 0, 0}, {0, 0.125f, 0}, {0, 0, 0.125f}};
  for (std::size_t e = 0; e < order.size(); ++e) {
    SCOPED_TRACE(e);
    EXPECT_FALSE(r.Best[e].Start);
    EXPECT_EQ(r.Best[e].K, order[e]);  // equal R: the later special vector goes below
    EXPECT_NEAR(r.Best[e].R, expected_r, 1e-3);
  }
  EXPECT_TRUE(r.Best[3].Start);
  std::vector<std::string> listed;
  for (std::size_t at = 0; at < in.listing.Lines.size(); ++at)
    if (in.listing.Lines[at] == "       Kx          Ky          Kz         R-factor ")
      for (std::size_t j = at + 1; j < in.listing.Lines.size() && !in.listing.Lines[j].empty(); ++j)
        listed.push_back(in.listing.Lines[j].substr(0, 36));
  EXPECT_EQ(listed,
            (std::vector<std::string>{"    0.125000    0.000000    0.000000", "    0.000000    0.125000    0.000000",
                                      "    0.000000    0.000000    0.125000"}));
  EXPECT_NE(console.find("\n    0.000000    0.000000    0.125000     40.29"), std::string::npos) << console;
  const auto lines = satellite_lines(in.listing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].hkl, (std::array<int, 3>{0, 0, 0}));
  EXPECT_NEAR(lines[0].dcalc, 1.0 / 24, 1e-4);
  EXPECT_TRUE(has_line(in.listing, " =>  Best R-factor: 40.2965 %  for propagation vector: "));
  EXPECT_TRUE(has_line(in.listing, "                                   k  = (  0.1250  0.0000  0.0000) "));
}

}  // namespace test_propagation_vectors_search
