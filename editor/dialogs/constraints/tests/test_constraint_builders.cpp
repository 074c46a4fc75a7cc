// The relation builders on random jobs: the use counts of the histogram
// equal those of the plain scan, and the members that one pass over the
// codes gives every relation equal those of a scan for each relation.
#include <random>

#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace codes = refine::codes;

// Codes with numbers 0..top and multipliers of a few kinds, on every kind
// of parameter of a job of two patterns and three phases.
void random_job(std::mt19937& rng, int top) {
  Make_Job(2, 3, 4);
  std::uniform_int_distribution<int> number(0, top);
  std::uniform_int_distribution<int> which(0, 3);
  const std::array<float, 4> mult = {1.0f, 0.5f, -2.5f, 2.0f};
  auto code = [&] {
    if (which(rng) == 0) return 0.0f;  // many fixed
    return Make_Codeword(number(rng), mult[static_cast<std::size_t>(which(rng))]);
  };
  for (int p = 1; p <= 2; ++p) {
    for (int s = 1; s <= 40; ++s) job::Global_Slot(p, s).Code = code();
    for (int k = 1; k <= 3; ++k)
      for (int s = 1; s <= 30; ++s) job::Phase_Slot(k, p, s).Code = code();
  }
  for (int a = 1; a <= 12; ++a)
    for (int s = 0; s < 12; ++s) job::Atom(a).C[static_cast<std::size_t>(s)] = code();
  for (int k = 1; k <= 3; ++k) {
    job::Phase(k).Nvk = 2;
    for (int v = 1; v <= 2; ++v)
      for (auto& c : codes::Vector(k, v).K) c.Code = code();
  }
  job::Job().Control.Refined_Parameter_Count = top;
}

TEST_F(Dialog_Test, ConstraintHistogramEqualsScanOnRandomJobs) {
  std::mt19937 rng(20261228);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    random_job(rng, 5 + round * 3);
    std::vector<int> scanned;
    for (int n = 0; n <= 70; ++n) scanned.push_back(Scan_Code_Uses(n));
    const Code_Use_Histogram h;
    for (int n = 1; n <= 70; ++n) ASSERT_EQ(h.uses(n), scanned[static_cast<std::size_t>(n)]) << n;
  }
}

TEST_F(Dialog_Test, ConstraintMembersOfOnePassEqualScanPerRelation) {
  std::mt19937 rng(7);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    random_job(rng, 10 + round * 5);
    for (const Constraint_Page& p : kConstraintPages) {
      SCOPED_TRACE(std::string(p.caption));
      Build_Constraint_Relations(p.list_tag);
      const Constraint_Tab_State& tab = Constraint_State().Tabs[static_cast<std::size_t>(*Constraint_Page_Index(p.page))];
      for (const Constraint_Relation_Type& r : tab.Relations) {
        Constraint_Relation_Type alone;
        alone.Identifier = r.Identifier;
        // The number of the relation: that of the first code of the kind whose
        // head label it is cannot be read back from a blank name; scan all.
        bool matched = false;
        for (int n = 1; n <= 70 && !matched; ++n) {
          Build_Relation_Members(p.list_tag, alone, n);
          matched = alone.Member_Count == r.Member_Count && alone.Member_Labels == r.Member_Labels &&
                    alone.Member_Identifiers == r.Member_Identifiers;
        }
        EXPECT_TRUE(matched) << r.Head_Label;
      }
    }
  }
}

}  // namespace
}  // namespace editor::dialogs::test
