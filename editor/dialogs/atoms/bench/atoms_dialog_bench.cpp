// The atoms dialog 174 opened and cancelled on a maximal job (7 patterns,
// 16 phases, 830 atoms, every code refined): phase 1 holds 500 atoms with
// the 14 form-factor parameters, so the fill paints 500 x 19 = 9500 code
// cells, their states counted through one histogram of the job's codes.
#include <benchmark/benchmark.h>

#include <random>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace dlg = editor::dialogs;

constexpr int kPhaseOneAtoms = 500;

void make_maximal_job() {
  static bool made = false;
  if (made) return;
  made = true;
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = 7;
  j.Control.Nph = 16;
  std::mt19937 rng(85);
  std::uniform_int_distribution<int> number(1, 5000);
  auto code = [&] { return dlg::Compose_Refinement_Code(number(rng), 1.0f); };
  job::Phase(1).Nat = kPhaseOneAtoms;
  for (int k = 2; k <= 16; ++k) job::Phase(k).Nat = 22;  // 15 x 22 = 330 more: 830 in all
  for (int a = 1; a <= job::kMaxAtoms; ++a) {
    job::Atom_Record& r = job::Atom(a);
    r.Label = "C" + std::to_string(a % 1000);
    r.Species = "C";
    r.N_t = a <= kPhaseOneAtoms ? 4 : 0;
    for (float& c : r.C) c = code();
  }
  for (int p = 1; p <= 7; ++p) {
    for (int k = 1; k <= 16; ++k)
      for (int s = 1; s <= job::kPhaseSlots; ++s) job::Phase_Slot(k, p, s).Code = code();
    for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(p, s).Code = code();
  }
}

void BM_OpenAtomsDialogOnMaximalJob(benchmark::State& state) {
  make_maximal_job();
  auto& headless = dynamic_cast<ui::HeadlessBackend&>(ui::backend());
  for (auto _ : state) {
    state.PauseTiming();
    headless.clear_transcript();
    headless.push_event(ui::Message::push_button(dlg::kAtomsDialog, ui::kButtonCancel));
    state.ResumeTiming();
    dlg::Atoms_Dialog(1);
  }
  state.SetItemsProcessed(state.iterations() * kPhaseOneAtoms * 19);
}
BENCHMARK(BM_OpenAtomsDialogOnMaximalJob)->Unit(benchmark::kMillisecond);

}  // namespace
