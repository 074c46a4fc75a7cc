// The profile dialog 200 opened and cancelled on a maximal job (7 patterns,
// 16 phases, every one of the 1800 slots of each phase and pattern coded):
// the fill paints its code cells with their states counted through one
// histogram of the job's codes, never a scan of the job per cell.
#include <benchmark/benchmark.h>

#include <random>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace dlg = editor::dialogs;

void make_maximal_job() {
  static bool made = false;
  if (made) return;
  made = true;
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = 7;
  j.Control.Nph = 16;
  std::mt19937 rng(86);
  std::uniform_int_distribution<int> number(1, 5000);
  auto code = [&] { return dlg::Compose_Refinement_Code(number(rng), 1.0f); };
  job::Pattern(1).Nor = 3;
  job::Phase_Pattern(1, 1).Npr = 11;
  job::Phase_Pattern(1, 1).naxes = 5;
  job::Pattern(1).Lambda2_UVW_Given = 1;
  for (int p = 1; p <= 7; ++p) {
    for (int k = 1; k <= 16; ++k)
      for (int s = 1; s <= job::kPhaseSlots; ++s) job::Phase_Slot(k, p, s) = {0.5f, code()};
    for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(p, s).Code = code();
  }
}

void BM_OpenProfileDialogOnMaximalJob(benchmark::State& state) {
  static ui::HeadlessBackend headless;
  ui::set_backend(headless);
  make_maximal_job();
  for (auto _ : state) {
    state.PauseTiming();
    headless.clear_transcript();
    headless.push_event(ui::Message::push_button(dlg::kProfileDialog, ui::kButtonCancel));
    state.ResumeTiming();
    dlg::Profile_Parameters_Dialog(1, 1);
  }
}
BENCHMARK(BM_OpenProfileDialogOnMaximalJob)->Unit(benchmark::kMillisecond);

}  // namespace
