// Writes refine/names/tests/data/names/sweep_names.tsv: the names that the
// builders give over the sweep of refine/names/tests/test_names_sweep.h. Run once
// with the builders of the commit before the slot catalogue (the names must
// stay the same):
//   git show cc3228c:refine/names/names_builders.cpp > /tmp/old_builders.cpp
//   g++ -std=c++20 -O1 -I. -Ilibrary -Ibuild/generated scripts/job/names_reference.cpp \
//       /tmp/old_builders.cpp <refine_job, refine_codes and their libraries> -o /tmp/names_reference
//   /tmp/names_reference > refine/names/tests/data/names/sweep_names.tsv
#include <cstdio>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/names/tests/test_names_sweep.h"

int main() {
  refine::job::Reset_Job();
  refine::codes::Reset_Codes();
  std::printf("area\tconfig\tslot\tname\n");
  refine::names::sweep::Sweep_Names([](const refine::names::sweep::Name_Line& l) {
    std::printf("%s\t%s\t%d\t%s\n", l.Area.c_str(), l.Config.c_str(), l.Slot, l.Name.c_str());
  });
  return 0;
}
