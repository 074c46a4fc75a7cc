// Opening the constraints dialog 129 on a maximal job (7 patterns, 16
// phases, 830 atoms, every code refined: about 285,000 codewords, one in
// ten sharing its number with the next, so some 29,000 relations) and
// closing it at once; the build of the relations alone beside it.
#include <benchmark/benchmark.h>

#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace dlg = editor::dialogs;

int g_relations = 0;

void make_maximal_job() {
  static bool made = false;
  if (made) return;
  made = true;
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = 7;
  j.Control.Nph = 16;
  for (int k = 1; k <= 16; ++k) job::Phase(k).Nat = k <= 14 ? 52 : 51;  // 830 atoms
  int next = 0, codes = 0;
  // Every tenth code shares the number of the one before it.
  auto code = [&] {
    ++codes;
    if (codes % 10 != 0) ++next;
    return dlg::Compose_Refinement_Code(next, 1.0f);
  };
  for (int p = 1; p <= 7; ++p) {
    for (int k = 1; k <= 16; ++k)
      for (int s = 1; s <= job::kPhaseSlots; ++s) job::Phase_Slot(k, p, s).Code = code();
    for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(p, s).Code = code();
  }
  for (int a = 1; a <= 830; ++a)
    for (float& c : job::Atom(a).C) c = code();
  j.Control.Refined_Parameter_Count = next;
  g_relations = codes / 10;
}

void BM_OpenConstraintsDialog(benchmark::State& state) {
  make_maximal_job();
  dlg::Register_Constraint_Dialogs();
  auto& headless = dynamic_cast<ui::HeadlessBackend&>(ui::backend());
  for (auto _ : state) {
    state.PauseTiming();
    headless.clear_transcript();
    headless.push_event(ui::Message::push_button(dlg::kConstraintsDialog, ui::kButtonCancel));
    state.ResumeTiming();
    dlg::Constraints_Dialog();
  }
  state.counters["relations"] = g_relations;
}
BENCHMARK(BM_OpenConstraintsDialog)->Unit(benchmark::kMillisecond);

void BM_BuildAllRelations(benchmark::State& state) {
  make_maximal_job();
  for (auto _ : state) {
    dlg::Build_All_Constraint_Relations();
    dlg::Free_Refined_Name_Lists();
  }
}
BENCHMARK(BM_BuildAllRelations)->Unit(benchmark::kMillisecond);

}  // namespace
