// Internals shared by the sources of the reflections module: the listing
// writer, the phase's cell and group, and the per-phase-and-pattern set-up
// of a powder row (limits, position, widths) used by the generator and the
// reflection-file reader alike.
#ifndef REFINE_REFLECTIONS_REFLECTIONS_INTERNAL_H
#define REFINE_REFLECTIONS_REFLECTIONS_INTERNAL_H

#include <array>
#include <string_view>

#include "refine/reflections/reflections.h"

namespace refine::reflections::detail {

void listing(std::string_view text);

// Items of a phase in a pattern that stay fixed while its rows are built.
struct Phase_Setup {
  int n = 0, p = 0;
  int uni = 0;
  int waves = 1;                  // wavelength components
  std::array<float, 2> lambda{};  // lambda of components 1 and 2
  float s_max = 0.0f, s_min = 0.0f;
  float x_lo = 0.0f, x_hi = 0.0f;  // the window of the scattering variable
  float density = 0.0f;            // D of the start intensities
  float zero = 0.0f;
  int offset = 0;                  // rows of phases 1..p-1
  int sp_offset = 0;               // 5 (Nsp_Ref of phases 1..p-1)
  bool generator = false;          // instrumental zeros in the npr-10 position
  float layer_term = 0.0f;         // the layer term of the last row (reset per call)
  float density_term = 0.0f;       // K of the last row (start intensities)
};

// Q and S patterns have an intensity factor only with Ilo = -1: false (and
// the run stopped, naming the pattern) otherwise.
bool pattern_unit_has_intensity_factor(int n);

// The reader's limits (s_max and the window) and the fixed items.
void reader_limits(Phase_Setup& ps);
void fixed_items(Phase_Setup& ps);
// The dlim narrowing of the window with its listing lines; `reading` picks
// the reader's texts.
void narrow_window_by_dlim(Phase_Setup& ps, bool reading);

// The position of component w of the reflection vector S (s = sin(theta)/lambda).
struct Row_Position {
  bool ok = false;        // a 2theta component with sin^2(theta) outside [1e-10, 1) has none
  float x = 0.0f;         // position without zero and displacement
  float place = 0.0f;     // P = z + T + x
  float d = 0.0f;
  float sin2 = 0.0f, sinth = 0.0f, costh = 0.0f, tanth = 0.0f, tan2 = 0.0f;
  float we = 1.0f, wt = 0.0f;  // epithermal and thermal weights (time of flight, npr 10)
  float shift = 0.0f;          // the hkl-dependent shift
};
Row_Position row_position(Phase_Setup& ps, const std::array<float, 3>& S, float s, int w, int row);

// Fills row `row` (codes, special marks, instrumental, strain, size, layer
// terms, widths, REFS items): f is returned for the caller's own use (without
// the layer multiplier); multiplier M of the generator multiplies REFS item 3.
float setup_row(Phase_Setup& ps, int row, const Row_Position& pos, const std::array<float, 3>& S, float s,
                const std::array<int, 3>& H, int kv, int mult, int w, float multiplier);

// The preferred-orientation correction of the row (CORR) at set-up.
void setup_correction(Phase_Setup& ps, int row, const std::array<float, 3>& S, float s, const Row_Position& pos,
                      int w);
// The start FF of a profile-matching phase from the observed pattern.
// with_ratio: the factor R of the second component (the reader's rows).
float start_intensity(Phase_Setup& ps, int row, const Row_Position& pos, float f, int mult, int w, bool with_ratio);

// |Lambda2| >= 0.001 and |Lambda2 - Lambda1| >= 1e-6.
int wave_count(int n) noexcept;

}  // namespace refine::reflections::detail

#endif
