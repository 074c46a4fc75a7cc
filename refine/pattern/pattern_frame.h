// The one frame of every pattern route. Each route (general, fast and TCH
// constant wavelength, time of flight, energy dispersive) is a peak model
// run by the same two drivers:
//
//   Run_Reflection_Stage<Model>(k, n, ...)   once per reflection and cycle
//     1. open the slot      the column table, the slot terms and entry row
//                           cleared, the reflection decoded (frame)
//     2. indices, metric    h (with the propagation vector), A..F, Q = 1/d^2
//                           (frame)
//     3. position, widths   the peak's place and widths, written into the
//                           job's per-reflection arrays (model: Place)
//     4. intensity          F^2 and the corrections, FF (model:
//                           Structure_Factor and Preferred_Orientation)
//     5. slot terms         what the point stage needs (model: Fill_Slot)
//     6. entries            F^2, corrections and scale (frame), then the
//                           entries of every item the peak depends on
//                           (model: Entries)
//
//   Run_Point_Stage<Peak>(i, n, x)   once per point
//     1. open the point     DERIV and the column sums cleared (frame)
//     2. the peaks          every active reflection that reaches the
//                           point adds its value and, with derivatives,
//                           phi = d ln(peak) by each kind's quantity
//                           (model: the Peak's call operator); their
//                           column sums in batches of kSlotBatch peaks
//                           (frame: Flush_Slot_Batch)
//     3. close the point    the column sums folded into DERIV, the
//                           background and the normal equations (frame)
//
// The models live beside their routes (pattern_cw.cpp, pattern_tof.cpp,
// pattern_energy.cpp, pattern_fast.cpp); a model hides the Peak_Model_Base
// hooks it needs. Nothing in the point loop allocates.
#ifndef REFINE_PATTERN_PATTERN_FRAME_H
#define REFINE_PATTERN_PATTERN_FRAME_H

#include <array>
#include <cstddef>

#include "refine/job/job_data.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/reflections/reflections.h"

namespace refine::pattern::detail {

// ---------------------------------------------------------------------------
// The reflection stage.
// ---------------------------------------------------------------------------
struct Reflection_Frame {
  // Step 1: opens the slot of reflection k of pattern n (the pattern's
  // cycle set-up when another pattern holds the slot storage).
  Reflection_Frame(int k, int n);

  int K = 0, N = 0;
  job::Dynamic_Arrays& Arrays;
  const Column_Table& Table;
  int Slot = 0;          // 0 .. MaxOVERL - 1
  Slot_Terms& Terms;
  Entry_Writer Out;
  std::size_t Row = 0;   // the reflection's index in the per-reflection arrays
  reflections::Decoded_Reflection Code;
  int P = 0;             // the phase
  bool Contributes = false;  // the phase is a phase of the pattern
  bool Want = false;         // derivatives are formed (refined parameters)

  // Step 2: the indices with the propagation vector (when with_vectors),
  // the metric coefficients and Q = h'G*h.
  void Form_Metric(bool with_vectors);
  std::array<float, 3> H{};
  int Vector = 0;
  bool With_Vector = false;
  float A = 0.0f, B = 0.0f, C = 0.0f, D = 0.0f, E = 0.0f, F = 0.0f;
  float Q = 0.0f;

  // Step 4: F^2 times the corrections.
  float I = 0.0f;

  const job::Parameter_Slot& item(int s) const { return job::Phase_Slot(P, N, s); }
  float value(int s) const { return job::Phase_Slot(P, N, s).Value; }
};

// Step 2 of reflection row (decoded as code, of phase p) in pattern n: the
// indices with the propagation vector, the metric coefficients and Q.
struct Reflection_Metric {
  std::array<float, 3> H{};
  int Vector = 0;
  bool With_Vector = false;
  float A = 0.0f, B = 0.0f, C = 0.0f, D = 0.0f, E = 0.0f, F = 0.0f;
  float Q = 0.0f;
};
Reflection_Metric Metric_Of_Reflection(std::size_t row, const reflections::Decoded_Reflection& code, int p, int n,
                                       bool with_vectors);

// The hooks a peak model may leave as they are.
struct Peak_Model_Base {
  // Step 2: whether propagation vectors shift the indices.
  bool Vectors() const { return true; }
  // Step 4: F^2 into f.I; false (FF = 0) for a kind without a routine.
  bool Structure_Factor(Reflection_Frame& f) const;
};

// Steps 1 to 6 of the reflection stage with the model's parts.
template <class Model>
void Run_Reflection_Stage(int k, int n, bool& negative_gauss, bool& negative_lorentz, Model& model) {
  Reflection_Frame f(k, n);
  if (!f.Contributes) return;
  f.Form_Metric(model.Vectors());
  if (!model.Place(f, negative_gauss, negative_lorentz)) return;
  if (!model.Structure_Factor(f)) {
    f.Arrays.FF(f.Row) = 0.0f;
    return;
  }
  f.Arrays.FF(f.Row) = f.I;
  model.Preferred_Orientation(f);
  if (Run_Stopped()) return;
  model.Fill_Slot(f);
  if (!f.Want) return;
  f.Out.add_intensity(f.Arrays.DERIV.data());
  f.Out.add(f.item(job::phase_slot::kScale), kScale, f.I);
  model.Entries(f);
}

// ---------------------------------------------------------------------------
// The point stage.
// ---------------------------------------------------------------------------
// What a peak gives at a point.
enum class Peak_Result : unsigned char {
  None,         // the peak does not reach the point
  Value,        // its value only (no derivatives, or none at this point)
  Derivatives,  // its value, phi and the peak without the scale
};

struct Point_Frame {
  // Step 1: opens point x of pattern n.
  Point_Frame(int n, float x);
  // The same with the point's column sums at sums (Table.Columns of them,
  // cleared here) where the frame takes derivatives.
  Point_Frame(int n, float x, float* sums);
  // Step 3: closes point i with the peaks' sum y.
  void Close(int i, float y);

  int N = 0;
  float X = 0.0f;
  Module_State& St;
  const Column_Table& Table;
  const job::Pattern_Control& Control;
  Point_Work* Work = nullptr;  // the thread's own work when points run over the cores
  float* Deriv = nullptr;
  float* Sums = nullptr;
  bool Want = false;
  float Wdt2 = 0.0f;  // the squared window, in FWHM
  int First = 0, Last = 0;
};

// Steps 1 to 3 of the point stage with the model's peak: Peak(frame) is
// formed once per point, peak(k, slot, terms, y, phi, value) once per
// active reflection of the point.
template <class Peak>
void Run_Point_Stage(int i, int n, float x) {
  Point_Frame f(n, x);
  const Peak peak(f);
  // The loop's values held apart from the frame: the peaks write through
  // pointers the compiler cannot tell from it.
  const int first = f.First, last = f.Last;
  const Slot_Terms* slots = f.St.Slots.data();
  const Column_Table& table = f.Table;
  float* sums = f.Sums;
  float y = 0.0f;
  std::array<float, kKindCount> phi{};
  Slot_Batch batch;
  batch.Count = 0;
  if (first <= 0) {
    f.Close(i, y);
    return;
  }
  // The slots of k = first .. last in turn (Slot_Of(k), Slot_Row(slot)).
  const int overlap = job::Job().Sizes.MaxOVERL;
  const float* const row0 = Slot_Row(0);
  const auto stride = static_cast<std::size_t>(f.St.Store_Stride);
  for (int k = first, slot = Slot_Of(first); k <= last; ++k, slot = slot + 1 == overlap ? 0 : slot + 1) {
    const Slot_Terms& sl = slots[static_cast<std::size_t>(slot)];
    if (!sl.Active) continue;
    float value = 0.0f;
    if (peak(k, slot, sl, y, phi, value) == Peak_Result::Derivatives) {
      Batch_Slot(batch, row0 + static_cast<std::size_t>(slot) * stride, value, sl.Scale, phi);
      if (batch.Count == kSlotBatch) Flush_Slot_Batch(table, batch, sums);
    }
  }
  if (batch.Count > 0) Flush_Slot_Batch(table, batch, sums);
  f.Close(i, y);
}

// The general constant-wavelength peak (CW_Peak_At), the point model of the
// TCH route and of the fast route's functions 7 and 12 (the general route
// has its own, CW_General_Peak beside it in pattern_cw.cpp).
struct CW_Peak {
  explicit CW_Peak(const Point_Frame& f) : N(f.N), X(f.X), Want(f.Want), Wdt2(f.Wdt2) {}
  Peak_Result operator()(int, int slot, const Slot_Terms&, float& y, std::array<float, kKindCount>& phi,
                         float& value) const {
    return static_cast<Peak_Result>(CW_Peak_At(N, slot, X, Want, Wdt2, y, phi, value));
  }
  int N;
  float X;
  bool Want;
  float Wdt2;
};

}  // namespace refine::pattern::detail

#endif
