// Internals of the pattern module: the per-slot terms that the reflection
// stage prepares for the point stage, the slot storage of the derivative
// entries, the double accumulators of the normal equations and the small
// accessors of the job's arrays.
#ifndef REFINE_PATTERN_PATTERN_INTERNAL_H
#define REFINE_PATTERN_PATTERN_INTERNAL_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_normal.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "scattering/peaks_axial.h"

namespace refine::pattern::detail {

inline std::size_t ix(int i) noexcept { return static_cast<std::size_t>(i - 1); }

// What the point stage needs of a reflection, formed once per cycle.
struct Slot_Terms {
  bool Active = false;   // the reflection contributes (phase in the pattern, sin^2 theta <= 1)
  int Phase = 0;
  int Function = 0;      // Npr of the phase in the pattern
  float Position = 0.0f; // P_k, corrected
  float Fwhm = 0.0f;     // H_k (REFS(k, 1))
  float Fwhm_Right = 0.0f;
  float Gauss = 0.0f, Lorentz = 0.0f;  // HG, HL (function 7)
  float Eta = 0.0f, Eta_Right = 0.0f;  // shape parameter(s)
  float Amplitude = 0.0f;  // REFS(k, 3) * FF * CORR (the phase scale apart)
  float Refs3 = 0.0f;      // REFS(k, 3): the entries carry FF * CORR themselves
  float Scale = 0.0f;
  float Asym_A = 0.0f, Asym_B = 0.0f;  // coefficients of F_a, F_b (0 when the switch is off)
  bool Asymmetry_On = false;
  float Side_Offset = 0.0f, Side_Plus = 0.0f, Side_Minus = 0.0f;
  float S_L = 0.0f, D_L = 0.0f;
  float Lor_Str = 0.0f;
  job::Pearson_VII_Constants_Type Pearson;
  // Time of flight and energy: the pulse, the widths and the TCH terms.
  float Alpha = 0.0f, Beta = 0.0f, Kappa = 0.0f, Sigma2 = 0.0f, D = 0.0f;
  float Dh_Dg = 1.0f, Dh_Dl = 0.0f, De_Dg = 0.0f, De_Dl = 0.0f;
  bool Lorentzian = false;
  bool Sum_Form = false;  // the axial-divergence pair given as sum and difference
  // A width forced to 1e-10 (its square, or the Lorentzian width, came out
  // negative) is a constant: nothing that enters it moves the peak through it.
  bool Gauss_Forced = false, Right_Forced = false, Lorentz_Forced = false;
};

// The derivatives through the forced widths of a slot set to zero.
inline void Drop_Forced_Widths(const Slot_Terms& sl, std::array<float, kKindCount>& phi) noexcept {
  if (sl.Gauss_Forced) phi[kGauss2] = 0.0f;
  if (sl.Right_Forced) phi[kRight2] = 0.0f;
  if (sl.Lorentz_Forced) phi[kLorentz] = 0.0f;
}

// Adds v (times the item's multiplier) to the column (number, kind) of a slot row.
struct Entry_Writer {
  const Column_Table& t;
  float* row;
  void add(const job::Parameter_Slot& s, Derivative_Kind k, float v) const {
    if (s.Number < 1 || s.Number > t.NP) return;
    const int c = t.Column_Of[static_cast<std::size_t>(s.Number - 1) * kKindCount + k];
    if (c >= 0) row[c] += s.Multiplier * v;
  }
  // The entries F^2 and the corrections left in DERIV (by parameter number).
  void add_intensity(const float* deriv) const {
    for (int m = 0; m < t.NP; ++m) {
      const float d = deriv[m];
      if (d == 0.0f) continue;
      const int c = t.Column_Of[static_cast<std::size_t>(m) * kKindCount + kIntensity];
      if (c >= 0) row[c] += d;
    }
  }
};

// A peak's term per kind: the peak without the scale (peak_unscaled =
// e Omega REFS3) for the scale column, the peak for the intensity columns,
// and the peak times phi[kind] for the others (phi the logarithmic
// derivative of e Omega by the kind's quantity). Every kind's product is
// formed, in vectors, before the two kinds without a phi take their terms.
inline void Slot_Terms_Of(float peak_unscaled, float scale, const std::array<float, kKindCount>& phi,
                          float* __restrict t) noexcept {
  const float bs = peak_unscaled * scale;
  for (int kd = 0; kd < kKindCount; ++kd) t[kd] = bs * phi[static_cast<std::size_t>(kd)];
  t[kScale] = peak_unscaled;
  t[kIntensity] = bs;
}

// The column sums of one peak, entry * the kind's term (a zero term adds
// nothing): the reference form of the point stage's sums, which adds its
// peaks in batches (Flush_Slot_Batch) to the same bits.
// The entry row and the sums never overlap: the column loops are
// element-wise and vectorise without alias checks.
inline void Accumulate_Slot(const Column_Table& t, const float* __restrict row, float peak_unscaled, float scale,
                            const std::array<float, kKindCount>& phi, float* __restrict sums) noexcept {
  float terms[kKindCount];
  Slot_Terms_Of(peak_unscaled, scale, phi, terms);
  for (int kd = 0; kd < kKindCount; ++kd) {
    const float tphi = terms[kd];
    if (tphi == 0.0f) continue;
    const int c0 = t.Kind_Start[static_cast<std::size_t>(kd)], c1 = t.Kind_Start[static_cast<std::size_t>(kd) + 1];
    for (int c = c0; c < c1; ++c) sums[c] += row[c] * tphi;
  }
}

// The column sums of a point's peaks taken in batches: each peak's row and
// its terms per kind (those Accumulate_Slot forms) are held, and a full batch
// (or the point's last) adds them, column by column, in the order the peaks
// came. Every sum takes the same products in the same order as the peaks
// added one by one with Accumulate_Slot, bit for bit; the batch reads and
// writes each sum once for all its peaks, in vectors of the widest
// instruction set the processor has (Best) or of the form asked for (tests
// compare them).
inline constexpr int kSlotBatch = 16;
struct Slot_Batch {
  int Count = 0;
  const float* Rows[kSlotBatch];
  float Terms[kSlotBatch][kKindCount];
};
inline void Batch_Slot(Slot_Batch& b, const float* row, float peak_unscaled, float scale,
                       const std::array<float, kKindCount>& phi) noexcept {
  Slot_Terms_Of(peak_unscaled, scale, phi, b.Terms[b.Count]);
  b.Rows[b.Count++] = row;
}
// The point's derivatives of t's NP parameters from its column sums, as a
// cleared row that takes each column's sum in column order gives them:
// each parameter 0 plus its columns' sums in order, 0 without a column.
void Sums_To_Derivatives(const Column_Table& t, const float* __restrict sums, float* __restrict deriv,
                         Block_Kernel kernel = Block_Kernel::Best) noexcept;
// The entries of dense[0 .. n) that compare unequal to 0 (NaN among them,
// not -0), as (index, value) pairs in index order: out holds them alone.
void Nonzero_Entries(const float* dense, std::size_t n, std::vector<std::pair<int, float>>& out,
                     Block_Kernel kernel = Block_Kernel::Best);
void Flush_Slot_Batch(const Column_Table& t, Slot_Batch& b, float* __restrict sums,
                      Block_Kernel kernel = Block_Kernel::Best) noexcept;
// The column sums of kBlockPoints points over the m rows their peaks take
// (rows in the order of the points' reflections): point b's terms of row j
// (those Slot_Terms_Of or Lane_Terms form, all zero where its peaks do not
// take the row) at terms[(j * kBlockPoints + b) * kKindCount], its sums at
// sums[b]. Every point's sums bit for bit as its own rows' batches give
// them (Flush_Slot_Batch), each row's vectors read once for all the points.
inline constexpr int kBlockPoints = 4;
void Block_Point_Sums(const Column_Table& t, const float* const* rows, const float* terms, int m, float* const* sums,
                      Block_Kernel kernel = Block_Kernel::Best) noexcept;

// The slots' terms of their pseudo-Voigt peaks (function 5) side by side,
// for the point stage to take kPeakLanes consecutive slots in vectors: slot
// s at index s, and the first kPeakLanes slots once more past the last, so
// that a run of slots from any slot reads on without a wrap. Lane is -1
// where the slot holds an active pseudo-Voigt peak, 0 elsewhere. Written by
// the constant-wavelength reflection stage with the slot's terms.
inline constexpr int kPeakLanes = 16;
struct Peak_Lanes {
  int Slots = 0;
  std::vector<float> Position, Fwhm, Eta, Lor_Str, Asym_A, Asym_B, Amplitude, Scale, Refs3;
  std::vector<std::int32_t> Lane, Asymmetry, Gauss_Forced;  // -1 true, 0 false

  // Room for the given slots, every lane off.
  void Resize(int slots);
  // Slot s from its terms (nothing for a slot past the room).
  void Set(int s, const Slot_Terms& sl) noexcept;
};

// What the lanes give at a point: bit l of Reach set where peak l reaches
// it (of those set in Lanes), Add its value with the scale (the point's sum takes it), and with
// derivatives the batch terms Slot_Terms_Of forms from its phi: Zero the
// peak times a zero phi (every kind a pseudo-Voigt leaves at zero), then
// the kinds it moves, Peak (the scale's) and Scaled (the intensity's).
struct Peak_Lane_Values {
  std::uint32_t Lanes = 0, Reach = 0;
  alignas(64) float Add[kPeakLanes];
  alignas(64) float Zero[kPeakLanes];
  alignas(64) float Gauss2[kPeakLanes];
  alignas(64) float Position[kPeakLanes];
  alignas(64) float Eta[kPeakLanes];
  alignas(64) float Asym_A[kPeakLanes];
  alignas(64) float Asym_B[kPeakLanes];
  alignas(64) float Peak[kPeakLanes];
  alignas(64) float Scaled[kPeakLanes];
};

// The peaks of the count <= kPeakLanes slots of p from index start (lane j
// the slot at start + j) at abscissa x (wdt2 the squared window in FWHM;
// want: with derivatives), each lane with the operations of the general
// route's pseudo-Voigt peak in the same order, so that every value has its
// bits; the exponentials with the library's bits (maths_exp.h). Lanes of
// out says which lanes hold pseudo-Voigt peaks, Reach which of them reach x.
void Pseudo_Voigt_Lanes(const Peak_Lanes& p, int start, int count, float x, float wdt2, bool want,
                        Peak_Lane_Values& out, Block_Kernel kernel = Block_Kernel::Best) noexcept;
// Row t of a batch (kKindCount terms) from lane l of v.
inline void Lane_Terms(const Peak_Lane_Values& v, int l, float* __restrict t) noexcept {
  const float z = v.Zero[l];
  for (int kd = 0; kd < kKindCount; ++kd) t[kd] = z;
  t[kScale] = v.Peak[l];
  t[kIntensity] = v.Scaled[l];
  t[kGauss2] = v.Gauss2[l];
  t[kPosition] = v.Position[l];
  t[kEta] = v.Eta[l];
  t[kAsymA] = v.Asym_A[l];
  t[kAsymB] = v.Asym_B[l];
}

// One peak of the general constant-wavelength point stage at abscissa x for
// the reflection in slot: adds its value (with the scale) to y; 0 when the
// peak does not reach the point, 1 when it adds no derivative, 2 when phi
// (d ln(e Omega) by each kind's quantity) and peak (e Omega REFS3, without
// the scale) are formed. Writes Current_Profile_Values and Shape_Parameter
// (those of the thread's work when points run over the cores).
int CW_Peak_At(int n, int slot, float x, bool want, float wdt2, float& y, std::array<float, kKindCount>& phi,
               float& peak);

// A thread's table of a block of points' peaks (Profile_Sum_CW_Block): by
// reflection from the block's lowest, its slot row, the points that take it
// (bit b for point b) and each point's terms.
struct Point_Block_Table {
  std::vector<const float*> Rows;
  std::vector<std::uint8_t> Taken;
  std::vector<float> Terms, Sums;
};

// The work of one thread in the point stage when points run over the cores:
// the derivative row and column sums of the point, the background's interval
// cache, the peak state the profile functions would take from the job and
// the axial-divergence kernel's set-ups (each cleared when a task starts, so
// that a task's results do not depend on the tasks before it), the point's
// reflection range, and where the point's row of the normal equations goes
// (the rows are added afterwards in point order).
struct Point_Work {
  std::vector<float> Deriv, Sums;
  Point_Block_Table Block;  // the points of a block, where the route takes them so
  Interval_Cache Cache;
  job::Current_Profile_Values_Type Profile;
  job::Phase_Shape_Tables Shape;
  std::unique_ptr<tavelox::peaks::Axial_Peak_Cache> Axial;
  int First = 0, Last = 0;
  float* Row_Out = nullptr;
  double Weight = 0.0, Residual = 0.0;
  bool Recorded = false;
};
// The work of the calling thread (null outside the threaded point loop).
Point_Work* Current_Point_Work() noexcept;

// The reflection stage of the general route and its lean forms: Fast (the
// fast route: no microstructure, special reflections, vectors, GGI, layer
// term or phase zero, and Nuclear_SF_Crystal_Opt for crystal phases with the
// given atom offset), Tch (no phase zero items).
struct CW_Variant {
  bool Fast = false;
  bool Tch = false;
};

// The atoms of the phases before p.
inline int Atom_Offset_Of(int p) noexcept {
  int o = 0;
  for (int q = 1; q < p; ++q) o += job::Phase(q).Nat;
  return o;
}
void Reflection_Terms_CW_Variant(int k, int n, bool& negative_gauss, bool& negative_lorentz, const CW_Variant& variant);

// True after a stop of the run through the recording front end.
bool Run_Stopped();

// A point of a window: its index, its reflection range (0, 0 for none)
// and whether its point stage runs.
struct Window_Point {
  int I = 0, First = 0, Last = 0;
  float X = 0.0f;
};

// Where a block's point stages leave each point's results: its row of
// derivatives (Row_Length apart), whether it gave one, its weight and
// residual.
struct Point_Block_Out {
  float* Rows = nullptr;
  std::size_t Row_Length = 0;
  std::uint8_t* Recorded = nullptr;
  double* Weight = nullptr;
  double* Residual = nullptr;
};
// True where the general route's point stages of pattern n, on a thread of
// the point loop, go kBlockPoints points at a time: its pseudo-Voigt peaks
// in lanes, with derivatives, on a processor with AVX2 and without AVX-512
// (whose own column sums take a point at a time).
bool CW_Point_Blocks(int n);
// The point stages of the count <= kBlockPoints points (in order), as
// Profile_Sum_CW gives them one by one, with their column sums in one pass
// over the rows they take (Block_Point_Sums); each point closed in turn.
void Profile_Sum_CW_Block(const Window_Point* points, int count, int n, Point_Block_Out& out);

// An allocator whose resize leaves new elements of trivial types unset.
// The rows of a window that anything reads are written whole by their
// point stages first, so that their pages are first touched by the tasks
// over the cores instead of being cleared on the job's thread.
template <class T>
struct Unset_Allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unset_Allocator<U>;
  };
  Unset_Allocator() noexcept = default;
  template <class U>
  Unset_Allocator(const Unset_Allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// The buffers of the threaded point loop's window: its points, each
// point's row of derivatives, weight, residual and whether it gave a row,
// each task's background cache at its end, and the lowest first reflection
// of its points (0 for none).
struct Window_Buffers {
  std::vector<Window_Point> Points;
  int Lowest = 0;
  // A row of np derivatives per point; only the rows of recorded points
  // are written, and only those are read.
  std::vector<float, Unset_Allocator<float>> Rows;
  std::vector<double> Weight, Residual;
  std::vector<std::uint8_t> Recorded;
  std::vector<Interval_Cache> Task_Cache;
  // What each point task finds of its own points for the normal equations
  // (Window_Acceptance): the points it accepts, in order from its first
  // point's place in Accepted, their count, and each accepted point's root
  // of its weight and w * residual by point.
  std::vector<std::uint32_t> Accepted;
  std::vector<int> Task_Accepted;
  std::vector<double> Root, Coefficient;
};

// The work (multiply-adds) from which a block of the normal matrix goes
// over the cores.
inline constexpr double kDefault_Parallel_Floor = 262144.0;

struct Module_State {
  std::array<Pattern_Statistics_Type, job::kMaxPatterns> Statistics{};
  std::array<Interval_Cache, job::kMaxPatterns> Caches{};
  std::array<Column_Table, job::kMaxPatterns> Tables{};
  // The pattern whose column layout the slot storage holds.
  int Store_Pattern = 0;
  int Store_Columns = 0;
  // A slot's row starts on a 64-byte line, Store_Stride floats (the
  // columns rounded up to 16) after the one before, Store_Offset floats
  // past the storage's start: the column sums read whole lines.
  int Store_Stride = 0;
  std::size_t Store_Offset = 0;
  std::vector<float, Unset_Allocator<float>> Own_Store;  // the slots' rows (each cleared as its reflection opens)
  std::vector<Slot_Terms> Slots;
  Peak_Lanes Lanes;  // the slots' pseudo-Voigt terms side by side
  // Points whose computed background was clipped to 0 in this cycle (their
  // background has no derivative by the coefficients), per pattern.
  std::array<std::vector<std::uint8_t>, job::kMaxPatterns> Clipped{};
  // Point-stage work: per-column sums and per-kind factors.
  std::vector<float> Column_Sums;
  // Normal equations in double.
  int Normal_NP = 0;
  std::vector<double> Matrix;   // NP x NP, (row, column) at row * NP + column, row <= column used
  std::vector<double> Vector;
  std::vector<double> Rows;     // kGatherRows rows, point-major: (row, param) at row * NP + param
  std::vector<std::uint8_t> Active;  // the parameter has a non-zero entry among the held rows
  int Rows_Held = 0;
  // Structure factors of a window's reflections computed ahead over the
  // cores (general and fast constant-wavelength routes): the kind of the
  // nuclear sum (None: no nuclear part, or the rigid-body sum when Rigid), F^2 of the nuclear part, the
  // magnetic part when the phase's is summed ahead too (its intensity and
  // Mhv), the non-zero derivatives of both as the job's thread would leave
  // them in DERIV (parameter index, value) and the stored parts, used once
  // by the reflection stage.
  struct Ahead_Structure_Factor {
    bool Ready = false;
    scattering::Ahead_Kind Kind = scattering::Ahead_Kind::None;
    bool Rigid = false;  // the rigid-body sum (Kind None)
    float F2 = 0.0f;
    scattering::Crystal_Stored_Parts Parts;
    bool Magnetic = false;
    float Magnetic_Intensity = 0.0f;
    scattering::Magnetic_Stored_Parts Magnetic_Parts;
    std::vector<std::pair<int, float>> Deriv;
  };
  std::vector<Ahead_Structure_Factor> Ahead;
  int Ahead_Pattern = 0, Ahead_First = 0;
  // Entry q done (computed, or nothing to compute) when Ahead_Done[q] holds
  // this window's Ahead_Generation: the reflection stage takes the entries
  // one by one as they come, while the later ones are still computed.
  std::vector<std::atomic<std::uint32_t>> Ahead_Done;
  std::uint32_t Ahead_Generation = 0;
  // The pieces (of the matrix and the vector) of the last rows staged by
  // the point loop over the cores (Stage_Rows_For_Normal_Equations): they
  // run beside the next window's point stages, and before the next
  // pattern's windows, any other addition to the normal equations or
  // their flush (Run_Pending_Pieces).
  Normal_Block_Pieces Pending;
  // Two windows: one whose points run while the next one's reflections
  // are staged.
  std::array<Window_Buffers, 2> Windows;
  // The next window's points, collected while the loop before it runs.
  std::vector<Window_Point> Next_Points;
  double Parallel_Floor = kDefault_Parallel_Floor;
  // Whether the general route's point stages may go kBlockPoints points at
  // a time (CW_Point_Blocks; tests compare both ways).
  bool Point_Blocks = true;
  // Patterns whose time-of-flight pulse could not be formed in this run
  // (reported once).
  std::array<bool, job::kMaxPatterns> Pulse_Reported{};
};
Module_State& State() noexcept;

// The structure factor of reflection k of pattern n computed ahead over the
// cores, taken once: F^2 into f2, its derivatives added to DERIV (cleared by
// the reflection frame) and its stored parts written, as the sum on the
// job's thread leaves them. False (nothing written) when there is none or
// when the entry holds a magnetic part too (Take_Magnetic_Ahead takes those).
bool Take_Structure_Factor_Ahead(int n, int k, float& f2);
// The same for an entry with its magnetic part: the nuclear F^2 (0 without
// a nuclear part) into fn, the magnetic intensity into imag, the
// derivatives of both added to DERIV, the crystal parts and Mhv written.
bool Take_Magnetic_Ahead(int n, int k, float& fn, float& imag);

// The slot storage of the current pattern (MaxOVERL rows of Store_Columns,
// Store_Stride apart).
float* Slot_Row(int slot) noexcept;
// Slot index 0..MaxOVERL-1 of reflection k (the slot (k mod MaxOVERL) + 1).
inline int Slot_Of(int k) noexcept { return k % job::Job().Sizes.MaxOVERL; }

// Per-reflection arrays.
inline std::size_t RI(int k, int n) noexcept {
  return static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(job::Job().Sizes.MaxREFLX) * ix(n);
}
inline float& REFS(int k, int item, int n) noexcept {
  return job::Job().Arrays.REFS(ix(k), ix(item), ix(n));
}
inline float& TXV(int i, int n) noexcept { return job::Job().Arrays.TXV(ix(i), ix(n)); }
inline float& BK(int i, int n) noexcept { return job::Job().Arrays.BK(ix(i), ix(n)); }

// Adds one weighted derivative row (w >= 0) and the residual to the normal equations.
void Add_Point_To_Normal_Equations(std::span<const float> d, int np, double w, double residual);
// count rows (row q at rows + q * stride, np derivatives; weight, residual,
// and whether the point gave a row at all) added as Add_Point_To_Normal_Equations
// would add them one by one, bit for bit; the full blocks go over the cores.
void Add_Rows_To_Normal_Equations(const float* rows, std::size_t stride, const double* w, const double* res,
                                  const std::uint8_t* recorded, std::size_t count, int np);
// The same but for the full blocks' additions to the matrix, returned as
// pieces for the caller to run (Add_Normal_Block_Piece), every piece before
// the next rows are added or staged and before the matrix is read;
// matrix_pieces as Pack_Normal_Blocks takes it.
// The rows' acceptance found beside them, task by task (Window_Buffers):
// task t's accepted rows at Accepted[t * Task_Points ..], Task_Accepted[t]
// of them; Root and Coefficient by row.
struct Window_Acceptance {
  const std::uint32_t* Accepted = nullptr;
  const int* Task_Accepted = nullptr;
  int Tasks = 0;
  std::size_t Task_Points = 0;
  const double* Root = nullptr;
  const double* Coefficient = nullptr;
};
Normal_Block_Pieces Stage_Rows_For_Normal_Equations(const float* rows, std::size_t stride, const double* w,
                                                    const double* res, const std::uint8_t* recorded,
                                                    std::size_t count, int np, int matrix_pieces = 0,
                                                    const Window_Acceptance* acceptance = nullptr);
// The pending matrix pieces run now (over the cores), or taken to run
// in a loop of the caller's (every piece before the loop is joined).
void Run_Pending_Pieces();
Normal_Block_Pieces Take_Pending_Pieces() noexcept;
// The gathered rows into the upper triangle of the double matrix. A block
// of enough work is formed over the cores, its triangle cut into pieces by
// rows; every entry takes its rows in the same order whatever the pieces,
// so the matrix is the same bit for bit for any thread count.
void Rank_Update();
// The work (multiply-adds) from which a block goes over the cores; a
// negative value restores the default (tests set 0 to take the threaded
// path on small jobs).
void Set_Parallel_Floor(double multiply_adds) noexcept;
// Whether the general route's point stages may go in blocks of points
// (on by default and after a reset).
void Set_Point_Blocks(bool on) noexcept;

}  // namespace refine::pattern::detail

#endif
