// vellumar's mouse tools on the headless kit: 10^3 mouse moves over a
// "multi" graph of 200 profiles of 3000 points whose first is a .prf with
// 2*10^4 reflections, hovering over the tick rows (read-out, tick search,
// box drawn when the found set changes) and dragging a rubber band (read-out
// and the band erased and drawn in exclusive-or on every move); and deleting
// profile 1 of 2000 profiles of 10^4 points with the flags following.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_operations.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace sh = plot::shell;
namespace views = plot::views;

// Mouse messages are handed directly to the shell's handler, ihand_winroot, on a graph that Scene
// prepares, and a third benchmark deletes a profile from a long table. The widgets, dialogs,
// graphics, profile table, plot and shell state are global, so each benchmark installs its
// headless backend and then resets them before it fills in its own profiles. Transcripts are
// cleared as the mouse benchmarks go, which stops the record of drawing calls from growing with
// the iterations.
void reset_all() {
  ui::Reset_Widgets();
  ui::Reset_Services();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
  platform::gfx::Reset_Graphics();
  pt::Reset_Profile_Table();
  views::Reset_Plot_State();
  sh::Reset_Preferences();
  sh::Reset_Shell_State();
  sh::Reset_Program_State();
}

// Fills an existing slot with n points from x = 10 to just under 110; for n = 3000 the last is
// about 109.97. The limits are set by hand along with the data: 100 plus or minus 50 bounds the
// sine curve, shifted by offset.
void fill(int slot, int n, float offset) {
  auto& m = pt::Profile_Table().Mono(slot);
  m.Npts = n;
  m.X.resize(static_cast<std::size_t>(n));
  m.Y.resize(static_cast<std::size_t>(n));
  m.X_Allocated = m.Y_Allocated = m.Y_Set = true;
  for (int k = 0; k < n; ++k) {
    const float x = 10.0f + 100.0f * static_cast<float>(k) / static_cast<float>(n);
    m.X[static_cast<std::size_t>(k)] = x;
    m.Y[static_cast<std::size_t>(k)] = offset + 100.0f + 50.0f * std::sin(x);
  }
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = offset + 50.0f;
  m.Y_Max = offset + 150.0f;
  pt::Profile_Table().Prf(slot).Kind = "XYDATA";
  pt::Profile_Table().Prf(slot).Filename = "p" + std::to_string(slot) + ".dat";
}

// The member order matters: the kit must exist before the scope that installs it, and the scope is
// destroyed first. The constructor body then runs with the backend already in place, as the resets
// and the window need.
struct Scene {
  ui::HeadlessBackend kit;
  ui::ScopedBackend scope{kit};
  Scene() {
    reset_all();
    sh::Install_Program_Resources();
    sh::Program().Window = sh::Open_Plot_Window(1200, 800);
    for (int i = 1; i <= 200; ++i) fill(pt::Append_Profile_Slot(), 3000, 0.0f);
    auto& prf = pt::Profile_Table().Prf(1);
    // Slot 1 was filled as plain XYDATA like the others; here it is turned into a PRF and given
    // reflections, keeping its points.
    prf.Kind = "PRF";
    prf.Nphases = 2;
    const std::size_t nref = 20000;
    prf.Nref = static_cast<int>(nref);
    // The reflection arrays run in parallel, one element per reflection, so they must all have
    // nref elements.
    prf.Refl_Pos.resize(nref);
    prf.Refl_Phase.resize(nref);
    prf.Refl_Label.resize(nref);
    prf.Refl_Code.assign(nref, 0);
    prf.Refl_Kindex.assign(nref, 0);
    for (std::size_t k = 0; k < nref; ++k) {
      // Two phases of ticks interleaved in file order.
      prf.Refl_Phase[k] = k % 2 == 0 ? 1 : 2;
      // k / 2 is an integer division, so reflections come in pairs, one per phase: k = 0 and 1 lie
      // at 10.000 and 10.003, k = 2 and 3 at 10.010 and 10.013.
      prf.Refl_Pos[k] = 10.0f + 100.0f * static_cast<float>(k / 2) / static_cast<float>(nref / 2) + static_cast<float>(k % 2) * 0.003f;
      prf.Refl_Label[k] = "(" + std::to_string(k) + ")";
    }
    sh::Shell().Prf_Loaded = true;
    views::Plot_ReMake();
    views::Plot().Show_Ticks = true;
    sh::Preferences().Live_Reflections = true;
    kit.clear_transcript();
  }
};

void BM_HoverOverTicks(benchmark::State& state) {
  Scene s;
  const views::Plot_State& ps = views::Plot();
  const int w = ps.Window;
  // The tick rows' pixel row.
  const float y = ps.PRF_Base + 0.5f * (ps.Tick_High[1] + ps.Tick_Low[2]);
  const double frame_h = ps.Pixel_Height - 1;
  const sh::Graphics_Point g = sh::Plot_To_Graphics(50.0f, y);
  // Graphics y runs upwards on a scale of 800 and pixel rows run downwards, hence the subtraction.
  // With a pixel height of 800, g.y = 400 gives 799 - 399.5 = 399.5, rounded to row 400.
  const int py = static_cast<int>(std::lround(frame_h - g.y * frame_h / 800.0));
  for (auto _ : state) {
    // Steps of 37 modulo 820 keep x within 190 to 1009. As 37 and 820 have no common factor, 820
    // moves visit each column once before any repeats, and neighbouring moves land far apart, so
    // the reflections under the pointer keep changing.
    for (int k = 0; k < 1000; ++k) sh::ihand_winroot(ui::Message::move(w, 190 + (k * 37) % 820, py));
    s.kit.clear_transcript();
  }
  state.counters["moves_per_s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HoverOverTicks)->Unit(benchmark::kMillisecond);

void BM_DragRubberBand(benchmark::State& state) {
  Scene s;
  const int w = views::Plot().Window;
  for (auto _ : state) {
    sh::ihand_winroot(ui::Message::press(w, 1, 300, 300));
    // The pointer sweeps x from 300 to 899 and y from 300 to 599, both wrapping round, so the band
    // grows and also collapses suddenly.
    for (int k = 0; k < 1000; ++k) sh::ihand_winroot(ui::Message::move(w, 300 + (k % 600), 300 + (k % 300)));
    // Erase the band without zooming: the band's end back over its start.
    sh::ihand_winroot(ui::Message::move(w, 300, 300));
    state.PauseTiming();
    sh::ihand_winroot(ui::Message::release(w, 1, 300, 300));
    s.kit.clear_transcript();
    state.ResumeTiming();
  }
  // 1001 counts the thousand moves of the drag and the one that takes the band back to its start.
  state.counters["moves_per_s"] = benchmark::Counter(1001.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragRubberBand)->Unit(benchmark::kMillisecond);

void BM_DeleteFirstOf2000(benchmark::State& state) {
  ui::HeadlessBackend kit;
  ui::ScopedBackend scope{kit};
  reset_all();
  for (int i = 1; i <= 2000; ++i) fill(pt::Append_Profile_Slot(), 10000, static_cast<float>(i));
  // The flags count from 0 and the slots from 1, so flags[0] marks profile 1. Deleting the first
  // profile is the case with the most profiles behind it, 1999.
  std::vector<int> flags(2000, 0);
  flags[0] = 1;
  for (auto _ : state) {
    sh::Delete_Flagged_Profiles(flags);
    state.PauseTiming();
    // A new profile is appended off the clock to bring the table back to 2000, so that each pass
    // deletes from a table of the same length.
    fill(pt::Append_Profile_Slot(), 10000, 0.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteFirstOf2000)->Unit(benchmark::kMillisecond);

}  // namespace
