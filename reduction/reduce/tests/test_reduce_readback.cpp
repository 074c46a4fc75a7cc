// The .int files of a reduction read back by the refinement program's
// integrated-intensity reader: the same indices, intensities and sigmas.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "crystal/reflections.h"
#include "reduction/reduce/reduce.h"
#include "reduction/reduce/tests/reduce_test_support.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"

namespace test_reduce_readback {

using namespace reduction::reduce;
namespace rr = refine::reflections;

using Row = std::tuple<int, int, int, long, long>;  // h k l, value and sigma in 1e-3

// Merges a few observations, writes the result of Int_File_Lines to job1.int and lets
// Read_Integrated_Intensities load that file into the arrays the fixture gives access to. Both
// sides are then turned into sets of Row, so the order of the reflections does not count, and
// rounding to thousandths absorbs float noise. The tolerance and the reader's phase settings are
// state outside the tests, so they are set before the merge and before the reading.
class ReduceReadBack : public rr::test::Int_Test {};

TEST_F(ReduceReadBack, PlainCaseGivesTheMergedGroups) {
  tavelox::maths::Set_Tolerance(0.01f);
  Reduction_Settings s;
  s.Title = "TITLE read back";
  s.Lambda = 1.5f;
  Symmetry_Context sym;
  tavelox::symmetry::Set_SpaceGroup("P 21 21 21", sym.Spg);
  Observation_Table t;
  auto o = [](float h, float k, float l, float i, float sg, float tth) {
    Observation x;
    x.H = {h, k, l};
    x.Intensity = i;
    x.Sigma = sg;
    x.Two_Theta = tth;
    return x;
  };
  // 1 1 0 and -1 1 0 are mates in P 21 21 21, so four observations give three groups. They are
  // listed in rising 2 theta; Sort_And_Scale is not called here.
  t.Obs = {o(1, 1, 0, 100, 10, 10.0f), o(-1, 1, 0, 140, 10, 10.1f), o(1, 2, 3, 55.5f, 4.5f, 20.0f),
           o(2, 0, 1, 12.25f, 1.5f, 30.0f)};
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 3u);
  {
    // The inner block closes the stream, so the text is written out before the reader opens the
    // file.
    std::ofstream f("job1.int");
    for (const std::string& l : Int_File_Lines(s, t, m, sym)) f << l << "\n";
  }
  rr::Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  const int n = rr::Nrefl_Int(1, 1);
  ASSERT_EQ(n, 3);
  std::set<Row> read, ours;
  // The reader's reflections are taken from index 200 downwards: three of them are at 200, 199 and
  // 198.
  for (int r = 200; r > 200 - n; --r) {
    const auto h = hkl(r);
    read.emplace(h[0], h[1], h[2], std::lround(arrays().FOBS(ri(r)) * 1000.0f),
                 std::lround(arrays().SIGM(ri(r)) * 1000.0f));
  }
  for (const Merged_Group& g : m.Groups) {
    // The expected indices are the asymmetric-unit equivalent of the group's observation at Ini,
    // not its indices as measured.
    const Vec3<int> h = tavelox::reflections::Hkl_Equiv_In_Asym_Unit(
        {static_cast<int>(t.Obs[static_cast<std::size_t>(g.Ini)].H[0]),
         static_cast<int>(t.Obs[static_cast<std::size_t>(g.Ini)].H[1]),
         static_cast<int>(t.Obs[static_cast<std::size_t>(g.Ini)].H[2])},
        sym.Spg);
    ours.emplace(h[0], h[1], h[2], std::lround(g.Mean * 1000.0f), std::lround(g.Sigma * 1000.0f));
  }
  EXPECT_EQ(read, ours);
}

TEST_F(ReduceReadBack, StarCaseGivesTheMergedGroups) {
  tavelox::maths::Set_Tolerance(0.01f);
  Reduction_Settings s;
  s.Title = "TITLE read back k";
  s.Lambda = 1.5f;
  s.K_Given = true;
  s.K = {0.5f, 0.0f, 0.0f};
  Symmetry_Context sym;
  sym.K_Given = true;
  tavelox::symmetry::Set_SpaceGroup("P 21 21 21", sym.Spg);
  tavelox::symmetry::Group_And_Star_Of_K(s.K, sym.Spg, sym.Gk);
  // -k differs from k = (0.5 0 0) by the lattice vector 1 0 0, so the star has a single arm.
  ASSERT_EQ(sym.Gk.Num_Arms, 1);
  Observation_Table t;
  auto o = [](float h, float k, float l, float i, float sg, float tth) {
    Observation x;
    x.H = {h, k, l};
    x.Intensity = i;
    x.Sigma = sg;
    x.Two_Theta = tth;
    return x;
  };
  // 1.5 0 0 is 1 0 0 plus k and merges with its mate -1.5 0 0; 1 1 0 carries no k and forms the
  // second group.
  t.Obs = {o(1.5f, 0, 0, 100, 10, 10.0f), o(-1.5f, 0, 0, 140, 10, 10.1f), o(1, 1, 0, 55.5f, 4.5f, 20.0f)};
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 2u);
  {
    std::ofstream f("job1.int");
    for (const std::string& l : Int_File_Lines(s, t, m, sym)) f << l << "\n";
  }
  // Must precede the reading and agree with the one arm found above.
  refine::job::Phase(1).Nvk = 1;
  rr::Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  const int n = rr::Nrefl_Int(1, 1);
  ASSERT_EQ(n, 2);
  std::set<Row> read, ours;
  for (int r = 200; r > 200 - n; --r) {
    const auto h = hkl(r);
    read.emplace(h[0], h[1], h[2], std::lround(arrays().FOBS(ri(r)) * 1000.0f),
                 std::lround(arrays().SIGM(ri(r)) * 1000.0f));
  }
  // Here the group's own H is compared, without the mapping to the asymmetric unit of the plain
  // case.
  for (const Merged_Group& g : m.Groups)
    ours.emplace(g.H[0], g.H[1], g.H[2], std::lround(g.Mean * 1000.0f), std::lround(g.Sigma * 1000.0f));
  EXPECT_EQ(read, ours);
}

}  // namespace test_reduce_readback
