// The merge against cctbx on noisy synthetic data of a random structure in
// P 21/c, C 2/c and R -3: the absences, the merged means, the numbers of
// observations per reflection, the multiplicities and R-internal (references
// from scripts/reduce/make_merge_references.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "reduction/reduce/reduce.h"
#include "reduction/reduce/tests/reduce_test_support.h"

namespace test_reduce_references {

using namespace reduction::reduce;
namespace fs = std::filesystem;

// Runs the reduction chain on stored data and holds every result against a reference file. The
// .ref lines, told apart by their first word, fill both the settings and the expected values; then
// Read_Reflections, Sort_And_Scale, Build_Space_Group and Merge_Equivalents run in that order,
// each on what the earlier ones left. Rejections are compared as a multiset of indices, groups
// through a map keyed by one representative per reflection. A file that cannot be opened gives no
// lines here, which the test catches for the .ref file with its first ASSERT.
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> l;
  std::ifstream in(p);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

struct Merged_Ref {
  double mean = 0;
  int redundancy = 0;
  int multiplicity = 0;
};

class ReduceAgainstCctbx : public ::testing::TestWithParam<const char*> {};

TEST_P(ReduceAgainstCctbx, SameAbsencesMeansAndCounts) {
  const fs::path dir(TAVELOX_TEST_DATA);
  const std::string name = GetParam();
  const std::vector<std::string> ref = lines_of(dir / ("merge_" + name + ".ref"));
  ASSERT_FALSE(ref.empty());
  Reduction_Settings s;
  s.Hkl_Type = 1;
  // A multiset, because an absent reflection measured twice must be rejected twice.
  std::multiset<std::array<int, 3>> absent_ref;
  std::vector<std::pair<Vec3<int>, Merged_Ref>> merged_ref;
  double rint_ref = -1;
  for (const std::string& l : ref) {
    std::istringstream in(l);
    std::string key;
    in >> key;
    if (key == "cell") {
      for (float& v : s.Cell_Values) in >> v;
      tavelox::cell::Set_Unit_Cell({s.Cell_Values[0], s.Cell_Values[1], s.Cell_Values[2]},
                                   {s.Cell_Values[3], s.Cell_Values[4], s.Cell_Values[5]}, s.Cell);
      s.Cell_Given = true;
    } else if (key == "wave") {
      in >> s.Lambda;
      s.Lambda_Given = true;
    } else if (key == "spgr") {
      std::getline(in, s.Spgr);
      // Reading the key leaves the blank after it in the stream; this drops it from the front of
      // the symbol.
      s.Spgr = s.Spgr.substr(1);
    } else if (key == "absent") {
      std::array<int, 3> h{};
      in >> h[0] >> h[1] >> h[2];
      absent_ref.insert(h);
    } else if (key == "merged") {
      Vec3<int> h{};
      Merged_Ref m;
      in >> h[0] >> h[1] >> h[2] >> m.mean >> m.redundancy >> m.multiplicity;
      merged_ref.emplace_back(h, m);
    } else if (key == "rint") {
      in >> rint_ref;
    }
  }
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  // The cell has to be known by now, as the reading is refused without it.
  ASSERT_TRUE(Read_Reflections(lines_of(dir / ("merge_" + name + ".hkl")), "x", s, t));
  Sort_And_Scale(t, 1.0f);
  Symmetry_Context sym;
  ASSERT_TRUE(Build_Space_Group(s, sym.Spg)) << Reduce_Error_Text.trimmed();
  const Merge_Result m = Merge_Equivalents(t, s, sym);

  std::multiset<std::array<int, 3>> absent;
  for (const Rejection& r : m.Rejected) {
    const Vec3<float>& h = t.Obs[static_cast<std::size_t>(r.Obs)].H;
    absent.insert({static_cast<int>(h[0]), static_cast<int>(h[1]), static_cast<int>(h[2])});
  }
  EXPECT_EQ(absent, absent_ref);

  // Both sides keyed by this library's asymmetric-unit representative.
  auto key = [&](const Vec3<int>& h) { return tavelox::reflections::Hkl_Equiv_In_Asym_Unit(h, sym.Spg); };
  std::map<Vec3<int>, Merged_Ref> ours;
  for (const Merged_Group& g : m.Groups) {
    Merged_Ref& r = ours[key(g.H)];
    // The map creates a new entry with redundancy 0, so any other value means that an earlier
    // group already had this key and equivalents were not fully merged.
    EXPECT_EQ(r.redundancy, 0) << "two groups of one reflection: " << g.H[0] << " " << g.H[1] << " " << g.H[2];
    r.mean = g.Mean;
    r.redundancy = g.NEqv;
    r.multiplicity = tavelox::reflections::Reflection_Multiplicity(g.H, sym.Spg, true);
  }
  // With equal counts, finding each reference below also shows that no group of ours is left over.
  ASSERT_EQ(ours.size(), merged_ref.size());
  for (const auto& [h, r] : merged_ref) {
    SCOPED_TRACE(::testing::Message() << name << ": " << h[0] << " " << h[1] << " " << h[2]);
    const auto it = ours.find(key(h));
    ASSERT_NE(it, ours.end());
    // Relative above 1 and absolute below: a mean of 2000 may differ by 0.02, a mean of 0.5 by
    // 0.00001.
    EXPECT_NEAR(it->second.mean, r.mean, 1e-5 * std::max(1.0, r.mean));
    EXPECT_EQ(it->second.redundancy, r.redundancy);
    EXPECT_EQ(it->second.multiplicity, r.multiplicity);
  }
  EXPECT_NEAR(m.Stats.R_Int, rint_ref, 1e-3);
}

// Each value names its pair of files, such as merge_p21c.ref and merge_p21c.hkl, and is also the
// test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Groups, ReduceAgainstCctbx, ::testing::Values("p21c", "c2c", "r3"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace test_reduce_references
