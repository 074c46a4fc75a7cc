// The pattern module's state: the per-pattern statistics and interval
// caches, the per-cycle column tables of the derivative entries and their
// slot storage, the dispatch of the structure factor by phase kind, and the
// double accumulators of the normal equations with their rank-k update.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include <immintrin.h>

#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_frame.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/pattern/pattern_normal.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/scattering_modulated.h"

namespace refine::pattern {

using detail::ix;

namespace detail {

Module_State& State() noexcept {
  static Module_State s;
  return s;
}

bool Run_Stopped() {
  return &job::front_end() == static_cast<job::Front_End*>(&job::recording_front_end()) &&
         job::recording_front_end().stop_requested();
}

float* Slot_Row(int slot) noexcept {
  Module_State& st = State();
  const std::size_t row = static_cast<std::size_t>(slot) * static_cast<std::size_t>(st.Store_Stride);
  return st.Own_Store.data() + st.Store_Offset + row;
}

// The rows of the triangle in pieces of about kTriangleGrain entries each,
// cut where the entries of the rows before reach a multiple of the grain
// (a partition that depends on na alone).
constexpr std::size_t kTriangleGrain = 6144;
// Below this many multiply-adds a block is formed in the calling thread.
constexpr double kParallelWork = kDefault_Parallel_Floor;

void triangle_pieces(std::size_t na, std::vector<std::size_t>& cuts) {
  cuts.clear();
  cuts.push_back(0);
  std::size_t entries = 0;
  for (std::size_t a = 0; a < na; ++a) {
    entries += na - a;
    if (entries >= kTriangleGrain && a + 1 < na) {
      cuts.push_back(a + 1);
      entries = 0;
    }
  }
  cuts.push_back(na);
}

void Set_Parallel_Floor(double multiply_adds) noexcept {
  State().Parallel_Floor = multiply_adds >= 0.0 ? multiply_adds : kParallelWork;
}

void Set_Point_Blocks(bool on) noexcept { State().Point_Blocks = on; }

void Run_Pending_Pieces() { Add_Normal_Block_Pieces(Take_Pending_Pieces()); }

Normal_Block_Pieces Take_Pending_Pieces() noexcept {
  Module_State& st = State();
  const Normal_Block_Pieces pc = st.Pending;
  st.Pending = Normal_Block_Pieces{};
  return pc;
}

void Add_Point_To_Normal_Equations(std::span<const float> d, int np, double w, double residual) {
  Module_State& st = State();
  if (np <= 0) return;
  // Rows staged before come first (their vector terms are in the pieces).
  if (st.Pending.Count > 0) Run_Pending_Pieces();
  const std::size_t n = static_cast<std::size_t>(np);
  if (st.Normal_NP != np || st.Rows.size() != n * kGatherRows) {
    // Not cleared for this size yet: start from zero (pieces pending for
    // the old matrix are dropped with it).
    st.Pending = Normal_Block_Pieces{};
    st.Normal_NP = np;
    st.Matrix.assign(n * n, 0.0);
    st.Vector.assign(n, 0.0);
    st.Rows.assign(n * kGatherRows, 0.0);
    st.Active.assign(n, 0);
    st.Rows_Held = 0;
  }
  if (!(w > 0.0) || !std::isfinite(w) || !std::isfinite(residual)) return;
  const double root = std::sqrt(w);
  double* row = &st.Rows[static_cast<std::size_t>(st.Rows_Held) * n];
  for (std::size_t m = 0; m < n; ++m) {
    const double dm = d[m];
    st.Vector[m] += w * residual * dm;
    row[m] = root * dm;
    st.Active[m] |= static_cast<std::uint8_t>(dm != 0.0);
  }
  if (++st.Rows_Held == kGatherRows) Rank_Update();
}

// The gathered rows u_r (u = sqrt(w) D) into the upper triangle: sum_r u_r u_r^T.
// Parameters without a non-zero entry in the block are left out; every
// entry sums its rows in order from zero before it joins the matrix.
void Rank_Update() {
  Module_State& st = State();
  if (st.Pending.Count > 0) Run_Pending_Pieces();
  const int np = st.Normal_NP;
  const int rows = st.Rows_Held;
  if (rows == 0 || np <= 0) return;
  const std::size_t n = static_cast<std::size_t>(np);
  thread_local std::vector<std::size_t> active;
  thread_local std::vector<double> packed;
  active.clear();
  for (std::size_t m = 0; m < n; ++m)
    if (st.Active[m] != 0) active.push_back(m);
  const std::size_t na = active.size();
  if (na > 0) {
    // The held rows, packed to the active parameters when some are not.
    const double* u_rows = st.Rows.data();
    if (na < n) {
      packed.resize(static_cast<std::size_t>(rows) * na);
      for (int r = 0; r < rows; ++r) {
        const double* u = st.Rows.data() + static_cast<std::size_t>(r) * n;
        double* p = packed.data() + static_cast<std::size_t>(r) * na;
        for (std::size_t a = 0; a < na; ++a) p[a] = u[active[a]];
      }
      u_rows = packed.data();
    }
    // Pointers, not the thread-local vectors themselves, go into the tasks.
    double* matrix = st.Matrix.data();
    const std::size_t* act = active.data();
    auto rows_of_triangle = [&](std::size_t a0, std::size_t a1) {
      Add_Block_Triangle(u_rows, rows, na, a0, a1, act, matrix, n);
    };
    const double work = 0.5 * static_cast<double>(rows) * static_cast<double>(na) * static_cast<double>(na + 1);
    if (work < st.Parallel_Floor || tavelox::maths::Thread_Count() < 2) {
      rows_of_triangle(0, na);
    } else {
      thread_local std::vector<std::size_t> cuts;
      triangle_pieces(na, cuts);
      const std::vector<std::size_t>& c = cuts;
      tavelox::maths::Parallel_For(static_cast<int>(c.size()) - 1,
                                     [&](int t) { rows_of_triangle(c[static_cast<std::size_t>(t)], c[static_cast<std::size_t>(t) + 1]); });
    }
  }
  std::fill(st.Rows.begin(), st.Rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(rows) * n), 0.0);
  std::fill(st.Active.begin(), st.Active.end(), std::uint8_t{0});
  st.Rows_Held = 0;
}

// Rows added in order, their full blocks over the cores: the vector in row
// order; the held block completed row by row; then every full block of
// kGatherRows accepted rows formed as Rank_Update forms it (its rows packed
// to its active parameters, its triangle summed from zero), the pieces of
// the matrix (by parameter rows) owned by one task each and the blocks
// added into each piece in block order; the rows left over held.
void Add_Rows_To_Normal_Equations(const float* rows, std::size_t stride, const double* w, const double* res,
                                  const std::uint8_t* recorded, std::size_t count, int np) {
  Add_Normal_Block_Pieces(Stage_Rows_For_Normal_Equations(rows, stride, w, res, recorded, count, np));
}

Normal_Block_Pieces Stage_Rows_For_Normal_Equations(const float* rows, std::size_t stride, const double* w,
                                                    const double* res, const std::uint8_t* recorded,
                                                    std::size_t count, int np, int matrix_pieces,
                                                    const Window_Acceptance* acceptance) {
  Module_State& st = State();
  if (st.Pending.Count > 0) Run_Pending_Pieces();
  if (np <= 0) return {};
  const std::size_t n = static_cast<std::size_t>(np);
  std::size_t q = 0;
  auto row_of = [&](std::size_t r) { return std::span<const float>(rows + r * stride, n); };
  // The held block first, exactly as row by row (this also sizes the state).
  if (st.Normal_NP != np || st.Rows.size() != n * kGatherRows) {
    for (; q < count && recorded[q] == 0; ++q) {
    }
    if (q == count) return {};
    Add_Point_To_Normal_Equations(row_of(q), np, w[q], res[q]);
    ++q;
  }
  for (; q < count && st.Rows_Held != 0; ++q)
    if (recorded[q] != 0) Add_Point_To_Normal_Equations(row_of(q), np, w[q], res[q]);
  thread_local std::vector<std::size_t> accepted;
  accepted.clear();
  if (acceptance != nullptr) {
    // The tasks' own lists in task order, from point q on.
    for (int t = 0; t < acceptance->Tasks; ++t) {
      const std::uint32_t* const list = acceptance->Accepted + static_cast<std::size_t>(t) * acceptance->Task_Points;
      for (int e = 0; e < acceptance->Task_Accepted[t]; ++e)
        if (list[e] >= q) accepted.push_back(list[e]);
    }
  } else {
    for (; q < count; ++q)
      if (recorded[q] != 0 && w[q] > 0.0 && std::isfinite(w[q]) && std::isfinite(res[q])) accepted.push_back(q);
  }
  if (accepted.empty()) return {};
  const std::size_t G = static_cast<std::size_t>(kGatherRows);
  const std::size_t blocks = accepted.size() / G;
  Normal_Block_Pieces pieces =
      Pack_Normal_Blocks(rows, stride, w, accepted.data(), blocks, n, st.Matrix.data(), Block_Kernel::Best, matrix_pieces,
                         acceptance != nullptr ? acceptance->Root : nullptr);
  // The vector by pieces of parameters after those of the matrix, each
  // entry over the accepted rows in order.
  thread_local std::vector<double> coefficient;
  if (acceptance != nullptr) {
    pieces.Coefficient_Of_Row = acceptance->Coefficient;
  } else {
    coefficient.resize(accepted.size());
    for (std::size_t a = 0; a < accepted.size(); ++a) coefficient[a] = w[accepted[a]] * res[accepted[a]];
    pieces.Coefficient = coefficient.data();
  }
  pieces.Vector = st.Vector.data();
  pieces.Vector_Accepted = accepted.data();
  pieces.Vector_Rows = accepted.size();
  // The matrix's pieces form the vector beside it, on the rows they read
  // anyway; without a full block, pieces of the vector alone.
  pieces.Vector_With_Matrix = pieces.Matrix_Count > 0;
  pieces.Count = pieces.Vector_With_Matrix
                     ? pieces.Matrix_Count
                     : tavelox::maths::Task_Count(n, Normal_Block_Pieces::kVectorPiece);
  // The rows left over are held (their vector terms are in the pieces).
  for (std::size_t k = blocks * G; k < accepted.size(); ++k) {
    const std::size_t r = accepted[k];
    const double root = std::sqrt(w[r]);
    const float* d = rows + r * stride;
    double* row = &st.Rows[static_cast<std::size_t>(st.Rows_Held) * n];
    for (std::size_t m = 0; m < n; ++m) {
      const double dm = d[m];
      row[m] = root * dm;
      st.Active[m] |= static_cast<std::uint8_t>(dm != 0.0);
    }
    ++st.Rows_Held;
  }
  return pieces;
}

}  // namespace detail

using namespace detail;

Pattern_Statistics_Type& Pattern_Statistics(int n) noexcept { return State().Statistics[ix(n)]; }
Interval_Cache& Profile_Sum_CW_Cache(int n) noexcept { return State().Caches[ix(n)]; }
const Column_Table& Pattern_Columns(int n) noexcept { return State().Tables[ix(n)]; }

Background_Flags Pattern_Background_Flags(int n) noexcept {
  const job::Pattern_Control& p = job::Pattern(n);
  Background_Flags f;
  const bool neg = p.Nba_Sign < 0;
  f.Point_List = !neg && p.Nba >= 2;
  f.Transformed_File = !neg && p.Nba == 1;
  f.Analytical = p.Nba == 0 || (neg && (p.Nba == 1 || p.Nba == 3 || p.Nba == 4 || p.Nba == 5)) || f.Point_List;
  return f;
}

namespace {

constexpr std::array<Derivative_Kind, 10> kThetaKinds = {kPosition, kGauss2,  kRight2, kLorentz, kEta,
                                                         kEtaRight, kAsymA,   kAsymB,  kOffset,  kWeightMinus};

// The kinds a phase item of slot s can feed (besides intensity, which every number has).
template <class F>
void phase_slot_kinds(int s, int spref_base, F&& add) {
  auto many = [&](std::initializer_list<Derivative_Kind> ks) {
    for (Derivative_Kind k : ks) add(k);
  };
  if (s == 1) return add(kScale);
  if ((s >= 3 && s <= 5) || (s >= 43 && s <= 45)) return add(kGauss2);
  if (s >= 46 && s <= 48) return add(kRight2);
  if (s >= 6 && s <= 11) {
    for (Derivative_Kind k : kThetaKinds) add(k);
    return;
  }
  if (s == 14 || s == 36) return add(kAsymA);
  if (s == 35 || s == 37) return add(kAsymB);
  if (s == 15 || s == 16 || s == 17 || s == 33) return many({kLorentz, kEta, kWeightPlus, kWeightMinus, kGauss2});
  if (s >= 18 && s <= 32) return many({kGauss2, kRight2, kLorentz});
  if (s == 34) return many({kGauss2, kRight2});
  if ((s >= 38 && s <= 40) || (s >= 64 && s <= 84)) return many({kPosition, kEta, kEtaRight});
  if (s == 41 || s == 42) return many({kSL, kDL, kOffset, kWeightMinus, kGauss2, kRight2});
  if (s == 49 || s == 50) return add(kEtaRight);
  if (s >= 51 && s <= 59) return add(kLorentz);
  if (s >= 95 && s <= 97) return add(kPosition);
  if (s > spref_base) many({kGauss2, kLorentz, kPosition, kEta, kEtaRight});
}

// Time of flight: the quantities a phase item of slot s acts on. Items that
// move d (the cell, the vectors) act on every quantity that depends on d.
constexpr std::array<Derivative_Kind, 6> kDKinds = {kPosition, kGauss2, kLorentz, kAlpha, kBeta, kKappa};
template <class F>
void tof_slot_kinds(int s, int spref_base, F&& add) {
  auto many = [&](std::initializer_list<Derivative_Kind> ks) {
    for (Derivative_Kind k : ks) add(k);
  };
  if (s == 1) return add(kScale);
  if ((s >= 3 && s <= 5) || s == 34) return add(kGauss2);
  if (s >= 6 && s <= 11) {
    for (Derivative_Kind k : kDKinds) add(k);
    return;
  }
  if (s == 14 || s == 36 || s == 60 || s == 62) return add(kAlpha);
  if (s == 35 || s == 61 || s == 63) return add(kBeta);
  if (s == 37) return many({kBeta, kKappa});
  if ((s >= 18 && s <= 33)) return many({kGauss2, kLorentz});
  if ((s >= 46 && s <= 49) || (s >= 51 && s <= 59)) return add(kLorentz);
  if ((s >= 38 && s <= 40) || (s >= 64 && s <= 84)) return add(kPosition);
  if (s > spref_base) many({kGauss2, kLorentz, kPosition});
}

// Energy dispersive: as time of flight for the widths and the position;
// items 15 and 17 act on eta of function 5, 15 and 16 on HL of function 7.
template <class F>
void energy_slot_kinds(int s, int spref_base, F&& add) {
  if (s == 1) return add(kScale);
  if ((s >= 3 && s <= 5) || s == 34) return add(kGauss2);
  if (s >= 6 && s <= 11) {
    for (Derivative_Kind k : {kPosition, kGauss2, kLorentz, kEta}) add(k);
    return;
  }
  if (s == 15) {
    add(kLorentz);
    return add(kEta);
  }
  if (s == 16) return add(kLorentz);
  if (s == 17) return add(kEta);
  if (s >= 18 && s <= 33) {
    add(kGauss2);
    return add(kLorentz);
  }
  if (s >= 51 && s <= 59) return add(kLorentz);
  if ((s >= 38 && s <= 40) || (s >= 64 && s <= 84)) {
    add(kPosition);
    return add(kEta);
  }
  (void)spref_base;
}

}  // namespace

void Prepare_Pattern_Cycle(int n) {
  Module_State& st = State();
  job::Job_Data& j = job::Job();
  const int np = std::clamp(j.Control.Refined_Parameter_Count, 0, std::max(j.Sizes.MaxPARAM, 0));
  Column_Table& t = st.Tables[ix(n)];
  t.NP = np;
  std::vector<std::uint8_t> mark(static_cast<std::size_t>(np) * kKindCount, 0);
  auto use = [&](int number, Derivative_Kind k) {
    if (number >= 1 && number <= np) mark[ix(number) * kKindCount + k] = 1;
  };
  for (int m = 1; m <= np; ++m) use(m, kIntensity);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int uni = job::Pattern(n).Uni;
  for (int p = 1; p <= nph; ++p) {
    const int base = job::Phase(p).SpRef_Base;
    codes::For_Each_Phase_Slot_Item(p, n, [&](const codes::Refinable_Item& item) {
      const int number = item.Stored_Number();
      if (number <= 0) return;
      const int s = item.Address.Slot;
      auto mark_kind = [&](Derivative_Kind k) { use(number, k); };
      if (uni == 1) tof_slot_kinds(s, base, mark_kind);
      else if (uni == 2) energy_slot_kinds(s, base, mark_kind);
      else phase_slot_kinds(s, base, mark_kind);
    });
    codes::For_Each_Vector_Item(p, [&](const codes::Refinable_Item& item) {
      const int number = item.Stored_Number();
      if (uni == 1) {
        for (Derivative_Kind k : kDKinds) use(number, k);
      } else if (uni == 2) {
        for (Derivative_Kind k : {kPosition, kGauss2, kLorentz, kEta}) use(number, k);
      } else {
        for (Derivative_Kind k : kThetaKinds) use(number, k);
      }
    });
  }
  if (uni == 1) {
    // Zero, Dtt1, Dtt2, Ztherm, Dtt1t, Dtt2t, Xcross, Wcross: the position,
    // and through the cross-over fraction the decay constants of function 10.
    for (int s = job::global_slot::kZero; s <= job::global_slot::kWCross; ++s)
      for (Derivative_Kind k : {kPosition, kAlpha, kBeta}) use(job::Global_Slot(n, s).Number, k);
    use(job::Global_Slot(n, job::global_slot::kDtt1).Number, kGauss2);  // the layer width
  } else if (uni == 2) {
    for (int s : {job::global_slot::kZero, job::global_slot::kStE1, job::global_slot::kStE2})
      use(job::Global_Slot(n, s).Number, kPosition);
    for (Derivative_Kind k : {kGauss2, kLorentz, kEta}) use(job::Global_Slot(n, job::global_slot::kStE1).Number, k);
  } else {
    for (int s : {job::global_slot::kZero, job::global_slot::kSyCos, job::global_slot::kSySin})
      use(job::Global_Slot(n, s).Number, kPosition);
    for (Derivative_Kind k : kThetaKinds) use(job::Global_Slot(n, job::global_slot::kLambda).Number, k);
  }
  // Columns grouped by kind, parameters ascending within a kind.
  t.Column_Of.assign(mark.size(), -1);
  t.Column_Param.clear();
  int c = 0;
  for (int k = 0; k < kKindCount; ++k) {
    t.Kind_Start[static_cast<std::size_t>(k)] = c;
    for (int m = 0; m < np; ++m)
      if (mark[static_cast<std::size_t>(m) * kKindCount + static_cast<std::size_t>(k)] != 0) {
        t.Column_Of[static_cast<std::size_t>(m) * kKindCount + static_cast<std::size_t>(k)] = c++;
        t.Column_Param.push_back(m);
      }
  }
  t.Kind_Start[kKindCount] = c;
  t.Columns = c;
  Set_Parameter_Columns(t);
  Set_Column_Kinds(t);
  // Slot storage of the module's own, rows of whole 64-byte lines, the first
  // on a line (where that is depends on the allocation, so the job's DERSTO,
  // whose contents are the job's, is not used: it keeps its zeros). Neither
  // cleared nor taken again from cycle to cycle: a slot's row is cleared as
  // its reflection opens, and nothing reads past a row's columns.
  constexpr int kLine = 16;  // floats
  constexpr std::size_t kLineBytes = kLine * sizeof(float);
  const int stride = (c + kLine - 1) / kLine * kLine;
  const std::size_t rows = static_cast<std::size_t>(std::max(j.Sizes.MaxOVERL, 0)) * static_cast<std::size_t>(stride);
  st.Store_Pattern = n;
  st.Store_Columns = c;
  st.Store_Stride = stride;
  if (st.Own_Store.size() < rows + kLine) st.Own_Store.resize(rows + kLine);
  const auto misalign = reinterpret_cast<std::uintptr_t>(st.Own_Store.data()) % kLineBytes;
  st.Store_Offset = misalign == 0 ? 0 : (kLineBytes - misalign) / sizeof(float);
  st.Slots.assign(static_cast<std::size_t>(std::max(j.Sizes.MaxOVERL, 1)), Slot_Terms{});
  st.Lanes.Resize(std::max(j.Sizes.MaxOVERL, 1));
  st.Column_Sums.assign(static_cast<std::size_t>(std::max(c, 1)), 0.0f);
}

void Set_Parameter_Columns(Column_Table& t) {
  t.Param_First_Column.assign(static_cast<std::size_t>(std::max(t.NP, 0)), -1);
  t.Param_Later_Columns.clear();
  const int columns = std::min(t.Columns, static_cast<int>(t.Column_Param.size()));
  for (int col = 0; col < columns; ++col) {
    const int m = t.Column_Param[static_cast<std::size_t>(col)];
    if (m < 0 || m >= t.NP) continue;
    int& first = t.Param_First_Column[static_cast<std::size_t>(m)];
    if (first < 0)
      first = col;
    else
      t.Param_Later_Columns.emplace_back(m, col);
  }
}

namespace {

// kinds[q]: the kind of every column of chunk q (chunk columns each), -1
// where they are of several kinds; whole chunks have no lanes past the last
// of the table's columns.
std::vector<std::int8_t> chunk_kinds(const Column_Table& t, int chunk) {
  const int columns = std::max(t.Columns, 0);
  std::vector<std::int8_t> kinds(static_cast<std::size_t>((columns + chunk - 1) / chunk), 0);
  for (std::size_t q = 0; q < kinds.size(); ++q) {
    const std::size_t c0 = q * static_cast<std::size_t>(chunk);
    const std::size_t c1 = std::min(c0 + static_cast<std::size_t>(chunk), static_cast<std::size_t>(columns));
    const std::uint8_t k = t.Column_Kind[c0];
    bool one = true;
    for (std::size_t c = c0; c < c1; ++c) one = one && t.Column_Kind[c] == k;
    kinds[q] = one ? static_cast<std::int8_t>(k) : std::int8_t{-1};
  }
  return kinds;
}

// Runs of at least three whole chunks of one kind (at most run_max each);
// every other chunk shared out beside them (at most more_max to a group),
// the rest in groups of their own.
std::vector<Column_Table::Chunk_Group> chunk_groups(const std::vector<std::int8_t>& kinds, int whole, int run_max,
                                                    int more_max) {
  using Group = Column_Table::Chunk_Group;
  std::vector<Group> groups;
  std::vector<int> others;
  const int chunks = static_cast<int>(kinds.size());
  for (int q = 0; q < chunks;) {
    const int kind = kinds[static_cast<std::size_t>(q)];
    int e = q + 1;
    if (kind >= 0 && q < whole)
      while (e < whole && e - q < run_max && kinds[static_cast<std::size_t>(e)] == kind) ++e;
    if (kind >= 0 && q < whole && e - q >= 3) {
      Group g;
      g.Run_First = q;
      g.Run_Count = e - q;
      g.Run_Kind = kind;
      groups.push_back(g);
    } else {
      for (int u = q; u < e; ++u) others.push_back(u);
    }
    q = e;
  }
  std::size_t next = 0;
  const std::size_t runs = groups.size();
  if (runs > 0) {
    const std::size_t share =
        std::min<std::size_t>((others.size() + runs - 1) / runs, static_cast<std::size_t>(more_max));
    for (Group& g : groups)
      while (g.More_Count < static_cast<int>(share) && next < others.size())
        g.More[static_cast<std::size_t>(g.More_Count++)] = others[next++];
  }
  while (next < others.size()) {
    Group g;
    while (g.More_Count < more_max && next < others.size())
      g.More[static_cast<std::size_t>(g.More_Count++)] = others[next++];
    groups.push_back(g);
  }
  return groups;
}

}  // namespace

void Set_Column_Kinds(Column_Table& t) {
  const int chunk = Column_Table::kColumnKindChunk;
  const int columns = std::max(t.Columns, 0);
  t.Column_Kind.assign(static_cast<std::size_t>((columns + chunk - 1) / chunk * chunk), 0);
  for (int k = 0; k < kKindCount; ++k)
    for (int c = std::max(t.Kind_Start[static_cast<std::size_t>(k)], 0);
         c < std::min(t.Kind_Start[static_cast<std::size_t>(k) + 1], columns); ++c)
      t.Column_Kind[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(k);
  t.Chunk_Kind = chunk_kinds(t, chunk);
  t.Groups = chunk_groups(t.Chunk_Kind, columns / chunk, Column_Table::kGroupRun, Column_Table::kGroupMore);
  constexpr int unit = Column_Table::kUnitColumns;
  static_assert(Column_Table::kColumnKindChunk % unit == 0 && Column_Table::kUnitMore <= Column_Table::kGroupMore);
  t.Unit_Kind = chunk_kinds(t, unit);
  t.Unit_Groups = chunk_groups(t.Unit_Kind, columns / unit, Column_Table::kUnitRun, Column_Table::kUnitMore);
  static_assert(kKindCount >= unit && kKindCount - unit <= 127);
  t.Unit_Base.assign(t.Unit_Kind.size(), -1);
  for (std::size_t q = 0; q < t.Unit_Base.size(); ++q) {
    const std::size_t c0 = q * unit, c1 = std::min(c0 + unit, static_cast<std::size_t>(columns));
    int low = kKindCount, high = 0;
    for (std::size_t c = c0; c < c1; ++c) {
      low = std::min<int>(low, t.Column_Kind[c]);
      high = std::max<int>(high, t.Column_Kind[c]);
    }
    const int base = std::min(low, kKindCount - unit);
    if (c0 < c1 && high - base < unit) t.Unit_Base[q] = static_cast<std::int8_t>(base);
  }
}

std::span<const float> Slot_Entries(int k, int n) noexcept {
  Module_State& st = State();
  if (st.Store_Pattern != n || st.Store_Columns == 0) return {};
  return {Slot_Row(Slot_Of(k)), static_cast<std::size_t>(st.Store_Columns)};
}

// ---------------------------------------------------------------------------
// Structure factor by phase kind.
// ---------------------------------------------------------------------------
namespace {

int atoms_before(int p) {
  int o = 0;
  for (int q = 1; q < p; ++q) o += job::Phase(q).Nat;
  return o;
}

// The magnetic part of reflection k for phase p. A phase refined with two
// chirality domains takes I(+)(1 - w) + I(-)w, w the population of the
// chirality domain; the derivatives of both domains are weighted alike and
// w gets I(-) - I(+). False when no magnetic routine applies.
// deriv is where the magnetic routines add the derivatives: DERIV on the
// job's thread, the row of the worker's Magnetic_SF_Sink_Scope on a worker.
bool magnetic_part(int n, int k, int p, const std::array<float, 3>& h, float s2, float& imag, std::span<float> deriv) {
  imag = 0.0f;
  const codes::Magnetic_Domain_Record& dom = codes::Phase_Areas(p).Domains;
  const bool two = dom.Chirality && std::abs(job::Phase(p).Jbt) != 5;
  if (!two) return scattering::Magnetic_SF_Of_Phase(n, k, p, h, s2, imag);
  const std::size_t np = deriv.size();
  thread_local std::vector<float> before, plus;
  float* d = deriv.data();
  before.assign(d, d + np);
  float ip = 0.0f, im = 0.0f;
  if (!scattering::Magnetic_SF_Of_Phase(n, k, p, h, s2, ip)) {
    std::copy(before.begin(), before.end(), d);
    return false;
  }
  plus.resize(np);
  for (std::size_t m = 0; m < np; ++m) plus[m] = d[m] - before[m];
  std::copy(before.begin(), before.end(), d);
  scattering::Magnetic_SF_Options chiral;
  chiral.Chirality_Flag = true;
  scattering::Magnetic_SF_Of_Phase(n, k, p, h, s2, im, chiral);
  const codes::Domain_Population& pop = dom.Pop[0][1];
  const float w = pop.Value;
  for (std::size_t m = 0; m < np; ++m) {
    const float minus = d[m] - before[m];
    d[m] = before[m] + (1.0f - w) * plus[m] + w * minus;
  }
  const int number = static_cast<int>(pop.Number);
  if (job::Job().Cycle.Derivative_Switch && number >= 1 && static_cast<std::size_t>(number) <= np)
    d[number - 1] += pop.Multiplier * (im - ip);
  imag = (1.0f - w) * ip + w * im;
  return true;
}

std::span<float> job_deriv() {
  job::Dynamic_Arrays& a = job::Job().Arrays;
  if (!a.DERIV.allocated()) return {};
  return {a.DERIV.data(), a.DERIV.size()};
}

// The entry of reflection k computed ahead, if any.
Module_State::Ahead_Structure_Factor* ahead_entry(int n, int k) {
  Module_State& st = State();
  if (st.Ahead_Pattern != n || k < st.Ahead_First ||
      static_cast<std::size_t>(k - st.Ahead_First) >= st.Ahead.size())
    return nullptr;
  Module_State::Ahead_Structure_Factor& e = st.Ahead[static_cast<std::size_t>(k - st.Ahead_First)];
  return e.Ready ? &e : nullptr;
}

// F^2 of the nuclear part, the derivatives and the crystal parts of an entry.
float take_entry(int n, int k, Module_State::Ahead_Structure_Factor& e) {
  // DERIV holds zeros here: adding the non-zero entries leaves the bits the
  // sums leave.
  float* d = job::Job().Arrays.DERIV.data();
  for (const auto& [m, v] : e.Deriv) d[m] += v;
  if (e.Kind != scattering::Ahead_Kind::None || e.Rigid) scattering::Store_Crystal_Parts(n, k, e.Parts);
  e.Ready = false;
  return e.F2;
}

}  // namespace

bool detail::Take_Structure_Factor_Ahead(int n, int k, float& f2) {
  Module_State::Ahead_Structure_Factor* e = ahead_entry(n, k);
  if (e == nullptr || e->Magnetic) return false;
  f2 = take_entry(n, k, *e);
  return true;
}

bool detail::Take_Magnetic_Ahead(int n, int k, float& fn, float& imag) {
  Module_State::Ahead_Structure_Factor* e = ahead_entry(n, k);
  if (e == nullptr || !e->Magnetic) return false;
  fn = take_entry(n, k, *e);
  scattering::Store_Magnetic_Parts(e->Magnetic_Parts);
  imag = e->Magnetic_Intensity;
  return true;
}

bool Phase_Kind_Has_Structure_Factor(int jbt) noexcept {
  switch (jbt) {
    case 0: case 4:
    case 1: case -1: case 2: case -2: case 3: case -3: case 5: case -5: case 6: case -6:
    case 10: case -10: case 15: case -15:
      return true;
    default:
      return false;
  }
}

bool Structure_Factor_Squared(int n, int k, int p, const std::array<float, 3>& h, float s2, float& f2) {
  const job::Phase_Control& ph = job::Phase(p);
  f2 = 0.0f;
  switch (ph.Jbt) {
    case 0:
      if (Take_Structure_Factor_Ahead(n, k, f2)) return true;
      scattering::Nuclear_SF_Crystal(n, k, p, ph.Nsym, ph.Nat, atoms_before(p), ph.Cen, h, s2, f2);
      return true;
    case 4:
      if (Take_Structure_Factor_Ahead(n, k, f2)) return true;
      reflections::Nuclear_SF_Rigid_Body(n, k, p, ph.Nsym, ph.Nat, atoms_before(p), ph.Cen, h, s2, f2);
      return true;
    case 2: case -2: case 3: case -3:
      f2 = job::Job().Arrays.FF(RI(k, n));
      return true;
    case 6: case -6:
      if (Take_Structure_Factor_Ahead(n, k, f2)) return true;
      scattering::Nuclear_SF_Symmetry_Modes(n, k, p, ph.Nsym, ph.Nat, atoms_before(p), ph.Cen, h, s2, f2);
      return true;
    case 1: case -1: case 5: case -5: {
      float fn = 0.0f, imag = 0.0f;
      if (!Take_Magnetic_Ahead(n, k, fn, imag)) magnetic_part(n, k, p, h, s2, imag, job_deriv());
      f2 = imag;
      return true;
    }
    case 10: case -10: {
      // A satellite has the magnetic part alone; a main reflection adds the
      // magnetic part of a phase with magnetic matrices and no vectors.
      float fn = 0.0f, imag = 0.0f;
      if (!Take_Magnetic_Ahead(n, k, fn, imag)) {
        const int iv = job::Job().Arrays.IHKL(RI(k, n));
        if (iv == 0) scattering::Nuclear_SF_Crystal(n, k, p, ph.Nsym, ph.Nat, atoms_before(p), ph.Cen, h, s2, fn);
        magnetic_part(n, k, p, h, s2, imag, job_deriv());
      }
      job::Store_Reflection_Magnetic(k, n, imag);
      f2 = fn + imag;
      return true;
    }
    case 15: case -15: {
      float fn = 0.0f, imag = 0.0f;
      if (!Take_Magnetic_Ahead(n, k, fn, imag)) {
        if (!Take_Structure_Factor_Ahead(n, k, fn))
          scattering::Nuclear_SF_Modulated(n, k, p, ph.Nsym, ph.Nat, atoms_before(p), ph.Cen, h, s2, fn);
        magnetic_part(n, k, p, h, s2, imag, job_deriv());
      }
      job::Store_Reflection_Magnetic(k, n, imag);
      f2 = fn + imag;
      return true;
    }
    default:
      return false;
  }
}

bool Check_Phase_Kinds(int n, std::string_view route) {
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int p = 1; p <= nph; ++p) {
    const int jbt = job::Phase(p).Jbt;
    if (Phase_Kind_Has_Structure_Factor(jbt)) continue;
    namespace t = tavelox::textio;
    const std::string line = " => Phase " + t::fmt_i(p, 0) + " of pattern " + t::fmt_i(n, 0) +
                             ": no structure factor for phase kind Jbt = " + t::fmt_i(jbt, 0) + " on the " +
                             std::string(route) + " route";
    t::write_record(kListingUnit, line);
    job::Write_Screen_Line(line);
    job::Stop_Warning_Message(" Phase kind (Jbt) " + t::fmt_i(jbt, 0) + " of phase " + t::fmt_i(p, 0) +
                                  " not available for pattern " + t::fmt_i(n, 0),
                              1);
    return false;
  }
  return true;
}

bool Check_Phase_Kinds_CW(int n) { return Check_Phase_Kinds(n, "constant-wavelength"); }

bool Check_Profile_Functions(int n, std::string_view route, std::initializer_list<int> functions) {
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int p = 1; p <= nph; ++p) {
    if (job::Phase_Pattern(p, n).Contribution == 0) continue;
    const int fn = job::Phase_Pattern(p, n).Npr;
    if (std::find(functions.begin(), functions.end(), fn) != functions.end()) continue;
    namespace t = tavelox::textio;
    const std::string line = " => Phase " + t::fmt_i(p, 0) + " of pattern " + t::fmt_i(n, 0) +
                             ": profile function " + t::fmt_i(fn, 0) + " has no branch on the " + std::string(route) +
                             " route";
    t::write_record(kListingUnit, line);
    job::Write_Screen_Line(line);
    job::Stop_Warning_Message(" Profile function " + t::fmt_i(fn, 0) + " of phase " + t::fmt_i(p, 0) +
                                  " not available for pattern " + t::fmt_i(n, 0),
                              1);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The point loop of one pattern.
// ---------------------------------------------------------------------------
namespace {

// The calling thread's point work (set by the tasks of the threaded point
// loop, null otherwise).
Point_Work*& point_work_of_thread() noexcept {
  thread_local Point_Work* work = nullptr;
  return work;
}

// Whether the points of pattern n run over the cores: every route's point
// stage takes its peak state from the thread's work, so the points do when
// every phase of the pattern has a profile function of the route (any other
// stops the run from the point stage, which only the plain loop may do).
constexpr int kCW_Functions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12};
constexpr int kTOF_Functions[] = {7, 9, 10, 13};
constexpr int kEnergy_Functions[] = {0, 1, 2, 3, 5, 7};

}  // namespace

bool Route_Has_Profile_Function(int uni, int fn) noexcept {
  std::span<const int> functions;
  switch (uni) {
    case 0: functions = kCW_Functions; break;
    case 1: functions = kTOF_Functions; break;
    case 2: functions = kEnergy_Functions; break;
    default: return false;
  }
  return std::find(functions.begin(), functions.end(), fn) != functions.end();
}

namespace {

bool points_over_cores(int n, Point_Stage point_stage) {
  int uni = 0;
  if (point_stage == &Profile_Sum_CW || point_stage == &Profile_Sum_CW_Opt || point_stage == &Profile_Sum_CW_TCH)
    uni = 0;
  else if (point_stage == &Profile_Sum_TOF)
    uni = 1;
  else if (point_stage == &Profile_Sum_Energy)
    uni = 2;
  else
    return false;
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int p = 1; p <= nph; ++p) {
    if (job::Phase_Pattern(p, n).Contribution == 0) continue;
    if (!Route_Has_Profile_Function(uni, job::Phase_Pattern(p, n).Npr)) return false;
  }
  return true;
}

// Points per window at most, and per task: fixed, so that the pieces and
// the order in which their rows join the normal equations do not depend on
// the number of threads.
constexpr std::size_t kWindowPoints = 2048;
constexpr std::size_t kTaskPoints = 32;

// The structure factors (with their derivatives) of reflections k0..k1 of
// pattern n computed ahead in tasks over the cores, for the reflection stage
// to take in order: reflections of the pattern's phases whose sum can run on
// any thread (Structure_Factor_Ahead_Kind; fast: the fast route's crystal
// sum, with the indices taken without propagation vectors as that route's
// reflection stage takes them).
constexpr int kTaskReflections = 8;

// The tasks of the structure factors ahead (none: nothing to compute), the
// phases' questions asked here; once the tasks have run,
// publish_structure_factors_ahead lets the reflection stage take them.
struct Ahead_Tasks {
  int Count = 0;
  std::function<void(int)> Task;
};

Ahead_Tasks structure_factor_tasks(int n, int k0, int k1, bool fast) {
  Module_State& st = State();
  st.Ahead_Pattern = 0;
  if (k1 < k0) return {};
  job::Job_Data& j = job::Job();
  const std::size_t deriv_size = j.Arrays.DERIV.allocated() ? j.Arrays.DERIV.size() : 0;
  // What each phase can take ahead, asked once per window on this thread
  // (the questions prepare what the sums read): the kind of its nuclear sum
  // and whether its magnetic part goes too (|Jbt| 1, 5, 10 and 15; then the
  // nuclear part of a reflection that has one must go as well, so that the
  // derivatives add up in the job thread's order).
  struct Phase_Plan {
    bool Asked = false, Magnetic = false, Rigid = false;
    scattering::Ahead_Kind Nuclear = scattering::Ahead_Kind::None;
  };
  std::array<Phase_Plan, job::kMaxPhases + 1> plans{};
  const std::size_t count = static_cast<std::size_t>(k1 - k0 + 1);
  if (st.Ahead.size() < count) st.Ahead.resize(count);
  // A new array holds 0, which no window's generation is.
  if (st.Ahead_Done.size() < count) st.Ahead_Done = std::vector<std::atomic<std::uint32_t>>(count);
  if (++st.Ahead_Generation == 0) st.Ahead_Generation = 1;
  bool any = false;
  for (std::size_t q = 0; q < count; ++q) {
    Module_State::Ahead_Structure_Factor& e = st.Ahead[q];
    e.Ready = false;
    e.Kind = scattering::Ahead_Kind::None;
    e.Magnetic = false;
    e.Rigid = false;
    const int k = k0 + static_cast<int>(q);
    const int p = reflections::Decode_Reflection_Code(j.Arrays.IREFS(RI(k, n))).Phase;
    if (p < 1 || p > job::kMaxPhases || job::Phase_Pattern(p, n).Contribution == 0) continue;
    const job::Phase_Control& ph = job::Phase(p);
    const int jbt = std::abs(ph.Jbt);
    Phase_Plan& plan = plans[static_cast<std::size_t>(p)];
    if (!plan.Asked) {
      const int offset = Atom_Offset_Of(p);
      if (ph.Jbt == 4)
        // The rigid-body sum: the once-per-cycle set-up runs here.
        plan.Rigid = !fast && reflections::Nuclear_SF_Rigid_Body_Ahead_Ready(n, p, ph.Nsym, ph.Nat, atoms_before(p));
      else if (jbt == 10)
        plan.Nuclear = scattering::Nuclear_SF_Crystal_Ahead_Ready(n, p, ph.Nsym, ph.Nat, offset)
                           ? scattering::Ahead_Kind::Crystal
                           : scattering::Ahead_Kind::None;
      else
        plan.Nuclear = scattering::Structure_Factor_Ahead_Kind(n, p, ph.Nsym, ph.Nat, offset, fast && ph.Jbt == 0);
      plan.Magnetic = (jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15) && scattering::Magnetic_SF_Ahead_Ready(n, p);
      plan.Asked = true;
    }
    if (plan.Rigid) {
      e.Rigid = true;
    } else if (plan.Magnetic) {
      // The nuclear part: none (|Jbt| 1 and 5, satellites of |Jbt| 10), else the
      // phase's sum, which must be one that goes ahead.
      const bool nuclear = jbt == 15 || (jbt == 10 && j.Arrays.IHKL(RI(k, n)) == 0);
      if (nuclear && plan.Nuclear == scattering::Ahead_Kind::None) continue;
      e.Kind = nuclear ? plan.Nuclear : scattering::Ahead_Kind::None;
      e.Magnetic = true;
    } else {
      if (jbt == 10 || plan.Nuclear == scattering::Ahead_Kind::None) continue;
      e.Kind = plan.Nuclear;
    }
    e.Ready = true;  // to be computed
    any = true;
  }
  if (!any) return {};
  Module_State::Ahead_Structure_Factor* const out = st.Ahead.data();
  std::atomic<std::uint32_t>* const done = st.Ahead_Done.data();
  const std::uint32_t generation = st.Ahead_Generation;
  const int tasks = tavelox::maths::Task_Count(count, kTaskReflections);
  return {tasks, [n, k0, fast, count, deriv_size, out, done, generation](int t) {
    const job::Dynamic_Arrays& arrays = job::Job().Arrays;
    thread_local std::vector<float> dense;
    if (dense.size() < deriv_size) dense.resize(deriv_size);
    const std::size_t q0 = static_cast<std::size_t>(t) * kTaskReflections;
    const std::size_t q1 = std::min(count, q0 + kTaskReflections);
    for (std::size_t q = q0; q < q1; done[q++].store(generation, std::memory_order_release)) {
      Module_State::Ahead_Structure_Factor& e = out[q];
      if (!e.Ready) continue;
      const int k = k0 + static_cast<int>(q);
      const std::size_t row = RI(k, n);
      const reflections::Decoded_Reflection code = reflections::Decode_Reflection_Code(arrays.IREFS(row));
      const int p = code.Phase;
      const job::Phase_Control& ph = job::Phase(p);
      const Reflection_Metric m = Metric_Of_Reflection(row, code, p, n, !fast);
      std::fill(dense.begin(), dense.begin() + static_cast<std::ptrdiff_t>(deriv_size), 0.0f);
      const std::span<float> row_deriv(dense.data(), deriv_size);
      e.F2 = 0.0f;
      e.Parts = scattering::Crystal_Stored_Parts{};
      if (e.Rigid) {
        // False when the phase's set-up was not the one made ready: the
        // job's thread sums the reflection itself.
        if (!reflections::Nuclear_SF_Rigid_Body_Ahead(n, k, p, ph.Nsym, ph.Nat, atoms_before(p), ph.Cen, m.H,
                                                      m.Q / 4.0f, e.F2, row_deriv, e.Parts)) {
          e.Ready = false;
          continue;
        }
      } else if (e.Kind != scattering::Ahead_Kind::None)
        scattering::Structure_Factor_Ahead(e.Kind, n, k, p, ph.Nsym, ph.Nat, Atom_Offset_Of(p), ph.Cen, m.H,
                                           m.Q / 4.0f, e.F2, row_deriv, e.Parts);
      if (e.Magnetic) {
        // After the nuclear part, into the same row, as on the job's thread.
        const scattering::Magnetic_SF_Sink_Scope sink(row_deriv, e.Magnetic_Parts);
        magnetic_part(n, k, p, m.H, m.Q / 4.0f, e.Magnetic_Intensity, row_deriv);
      }
      Nonzero_Entries(dense.data(), deriv_size, e.Deriv);
    }
  }};
}

// What the reflection stage of k writes first fetched for writing (its
// slot's row and terms, last read by the point stages on the workers), and
// its structure factor computed ahead (when done) for reading, while the
// job's thread stages the reflection before it.
[[gnu::target("prfchw")]] void fetch_reflection(int k) noexcept {
  const Module_State& st = State();
  const int slot = Slot_Of(k);
  const char* const row = reinterpret_cast<const char*>(Slot_Row(slot));
  const std::size_t bytes = static_cast<std::size_t>(std::max(st.Store_Columns, 0)) * sizeof(float);
  for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(row + b, 1, 3);
  __builtin_prefetch(&st.Slots[static_cast<std::size_t>(slot)], 1, 3);
  if (st.Ahead_Pattern == 0 || k < st.Ahead_First) return;
  const auto q = static_cast<std::size_t>(k - st.Ahead_First);
  if (q >= st.Ahead.size() || q >= st.Ahead_Done.size() ||
      st.Ahead_Done[q].load(std::memory_order_acquire) != st.Ahead_Generation)
    return;
  const std::vector<std::pair<int, float>>& d = st.Ahead[q].Deriv;
  const char* const from = reinterpret_cast<const char*>(d.data());
  for (std::size_t b = 0; b < d.size() * sizeof(d[0]); b += 64) __builtin_prefetch(from + b, 0, 3);
}

void publish_structure_factors_ahead(int n, int k0) {
  Module_State& st = State();
  st.Ahead_First = k0;
  st.Ahead_Pattern = n;
}

// Until the entry of reflection k (published) is done, taking meanwhile the
// loop's tasks of entries no thread has taken yet (later ones: the entries
// go out in order); false when a task of the loop has thrown (no more
// entries will come).
bool wait_for_structure_factor_ahead(int k, tavelox::maths::Parallel_Loop& loop) {
  const Module_State& st = State();
  const std::atomic<std::uint32_t>& done = st.Ahead_Done[static_cast<std::size_t>(k - st.Ahead_First)];
  const std::uint32_t generation = st.Ahead_Generation;
  for (int spins = 0; done.load(std::memory_order_acquire) != generation; ++spins) {
    if (loop.Failed()) return false;
    if (loop.Run_First_Task()) continue;
    if (spins < 4096)
      _mm_pause();
    else
      std::this_thread::yield();
  }
  return true;
}

// The point loop by windows: the reflection stage of every reflection the
// window's points reach (in increasing order, as the plain loop), the point
// stages of the window in tasks over the cores (each thread with its own
// derivative row, sums, peak state and background cache), then the rows
// added to the normal equations in point order. A window ends where its
// reflections would no longer fit the slot ring (MaxOVERL) together. The
// point stages of a window run on the workers while the job's thread stages
// the next window's reflections, whose slots are held clear of those the
// running window reads (the two windows' reflections fit the ring together;
// a window that cannot start so waits for the one before). The reflection
// stage and the point stage share nothing else, so every result is the same
// as window after window, for any thread count.
void calc_points_over_cores(int n, Reflection_Stage reflection_stage, Point_Stage point_stage, bool& negative_gauss,
                            bool& negative_lorentz) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  Module_State& st = State();
  const int maxr = j.Sizes.MaxREFLX;
  const int ring = std::max(j.Sizes.MaxOVERL, 1);
  const int npts = std::clamp(j.Sizes.NPTS[ix(n)], 0, std::max(j.Sizes.MaxPOINT, 0));
  const int np = std::clamp(j.Control.Refined_Parameter_Count, 0, std::max(j.Sizes.MaxPARAM, 0));
  const Background_Flags flags = Pattern_Background_Flags(n);
  Pattern_Statistics_Type& ps = Pattern_Statistics(n);
  // The reflection stages that take the structure factors computed ahead
  // over the cores: the general route's, and those of the TCH, time-of-
  // flight and energy routes, whose structure factors are the general
  // route's (indices with the propagation vectors), and the fast route's
  // own.
  const bool general = (point_stage == &Profile_Sum_CW && reflection_stage == &Reflection_Terms_CW) ||
                       (point_stage == &Profile_Sum_CW_TCH && reflection_stage == &Reflection_Terms_CW_TCH) ||
                       (point_stage == &Profile_Sum_TOF && reflection_stage == &Reflection_Terms_TOF) ||
                       (point_stage == &Profile_Sum_Energy && reflection_stage == &Reflection_Terms_Energy);
  const bool fast = point_stage == &Profile_Sum_CW_Opt && reflection_stage == &Reflection_Terms_CW_Opt;
  // The pieces pending from the pattern before read the rows of the window
  // buffers that this pattern's windows write.
  if (st.Pending.Count > 0) Run_Pending_Pieces();
  const auto row_len = static_cast<std::size_t>(std::max(np, 1));
  // The point stages of a staged window's points, one task per kTaskPoints.
  auto point_tasks = [&](Window_Buffers& b) {
    const std::size_t count = b.Points.size();
    if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
    if (b.Rows.size() < count * row_len) b.Rows.resize(count * row_len);
    b.Weight.resize(count);
    b.Residual.resize(count);
    b.Recorded.assign(count, 0);
    b.Accepted.resize(count);
    b.Root.resize(count);
    b.Coefficient.resize(count);
    const int tasks = tavelox::maths::Task_Count(count, kTaskPoints);
    b.Task_Cache.assign(static_cast<std::size_t>(tasks), Interval_Cache{});
    b.Task_Accepted.assign(static_cast<std::size_t>(tasks), 0);
    const std::size_t columns = static_cast<std::size_t>(std::max(st.Store_Columns, 1));
    Window_Buffers* const bp = &b;
    return std::pair<int, std::function<void(int)>>(tasks, [bp, count, row_len, columns, point_stage, n](int t) {
      Window_Buffers& wb = *bp;
      thread_local Point_Work work;
      if (work.Deriv.size() < row_len) work.Deriv.resize(row_len);
      if (work.Sums.size() < columns) work.Sums.resize(columns);
      work.Cache = Interval_Cache{};
      work.Profile = job::Current_Profile_Values_Type{};
      work.Shape = job::Phase_Shape_Tables{};
      if (!work.Axial) work.Axial = std::make_unique<tavelox::peaks::Axial_Peak_Cache>();
      work.Axial->Clear();
      Point_Work* const w = &work;
      point_work_of_thread() = w;
      const std::size_t p0 = static_cast<std::size_t>(t) * kTaskPoints, p1 = std::min(count, p0 + kTaskPoints);
      // The general route's points kBlockPoints at a time, where it can.
      const bool blocks = point_stage == &Profile_Sum_CW && CW_Point_Blocks(n);
      for (std::size_t q = p0; blocks && q < p1; q += kBlockPoints) {
        Point_Block_Out out{wb.Rows.data() + q * row_len, row_len, wb.Recorded.data() + q, wb.Weight.data() + q,
                            wb.Residual.data() + q};
        Profile_Sum_CW_Block(wb.Points.data() + q, static_cast<int>(std::min<std::size_t>(kBlockPoints, p1 - q)), n,
                             out);
      }
      for (std::size_t q = p0; !blocks && q < p1; ++q) {
        const Window_Point& pt = wb.Points[q];
        w->First = pt.First;
        w->Last = pt.Last;
        w->Row_Out = wb.Rows.data() + q * row_len;
        w->Recorded = false;
        point_stage(pt.I, n, pt.X);
        wb.Recorded[q] = w->Recorded ? 1 : 0;
        wb.Weight[q] = w->Weight;
        wb.Residual[q] = w->Residual;
      }
      // The task's points the normal equations take, as the staging of the
      // rows would find them, with their roots and coefficients.
      int accepted = 0;
      for (std::size_t q = p0; q < p1; ++q) {
        const double wq = wb.Weight[q], rq = wb.Residual[q];
        if (wb.Recorded[q] == 0 || !(wq > 0.0) || !std::isfinite(wq) || !std::isfinite(rq)) continue;
        wb.Accepted[p0 + static_cast<std::size_t>(accepted++)] = static_cast<std::uint32_t>(q);
        wb.Root[q] = std::sqrt(wq);
        wb.Coefficient[q] = wq * rq;
      }
      wb.Task_Accepted[static_cast<std::size_t>(t)] = accepted;
      wb.Task_Cache[static_cast<std::size_t>(t)] = w->Cache;
      point_work_of_thread() = nullptr;
    });
  };
  const bool overlap = tavelox::maths::Thread_Count() > 1;
  // A staged window's loop: the pieces of the matrix and vector pending
  // from the window before first, the largest tasks, then its point
  // stages from the window's last task back to its first (points further
  // up a pattern lie under more reflections and cost more, so that the
  // cheaper tasks end the loop); the pieces write nothing the point
  // stages read, and each point stage writes only its own point's terms.
  auto window_loop = [&](Window_Buffers& b) {
    auto [tasks, task] = point_tasks(b);
    const Normal_Block_Pieces pc = Take_Pending_Pieces();
    const int last = pc.Count + tasks - 1;
    return std::pair<int, std::function<void(int)>>(pc.Count + tasks, [pc, last, task = std::move(task)](int t) {
      if (t < pc.Count)
        Add_Normal_Block_Piece(pc, t);
      else
        task(last - t);
    });
  };
  // A staged window's rows into the normal equations (its loop joined).
  // With more than one thread, the rows' matrix pieces are left pending
  // for the next loop. When that loop has the next window's point stages
  // too, half as many pieces as threads: each piece packs the rows from its
  // first parameter on, so that fewer pieces pack less, and the point
  // stages fill the other threads; the last window's pieces run alone, one
  // a thread.
  auto add_rows = [&](Window_Buffers& b, bool alongside) {
    const int pieces = alongside ? (tavelox::maths::Thread_Count() + 1) / 2 : 0;
    const Window_Acceptance acceptance{b.Accepted.data(), b.Task_Accepted.data(),
                                       static_cast<int>(b.Task_Accepted.size()), kTaskPoints, b.Root.data(),
                                       b.Coefficient.data()};
    st.Pending = Stage_Rows_For_Normal_Equations(b.Rows.data(), row_len, b.Weight.data(), b.Residual.data(),
                                                 b.Recorded.data(), b.Points.size(), np, pieces, &acceptance);
    st.Caches[ix(n)] = b.Task_Cache.back();
    if (!overlap) Run_Pending_Pieces();
  };
  // The staged window whose point stages have not run yet.
  Window_Buffers* staged = nullptr;
  auto run_staged = [&] {
    if (staged == nullptr) return;
    auto [tasks, task] = window_loop(*staged);
    tavelox::maths::Parallel_For(tasks, task);
    add_rows(*staged, false);
    staged = nullptr;
  };
  int next = 1;
  int i = 1;
  int turn = 0;
  // A window's points from point i on, into points: up to kWindowPoints,
  // and no more than the slots' ring holds beside the reflections staged
  // before them (up to next - 1) and those of the window staged before
  // (held: the window has to wait for that window's points).
  struct Collected {
    int Lo = 0, Hi = 0;
    bool Held = false;
  };
  auto collect = [&](std::vector<Window_Point>& points, const Window_Buffers* before, int staged_to) {
    points.clear();
    points.reserve(kWindowPoints);
    Collected w;
    for (; i <= npts && points.size() < kWindowPoints; ++i) {
      const int c = a.KR(ix(i), ix(n));
      if (c == maxr) continue;
      const int first = maxr > 0 ? c % maxr : 0, last = maxr > 0 ? (c / maxr) % maxr : 0;
      const bool peaks = first != 0 && last != 0;
      if (peaks) {
        const int nlo = w.Lo == 0 ? first : std::min(w.Lo, first), nhi = std::max(w.Hi, last);
        if (!points.empty() && std::max(nhi, staged_to) - nlo + 1 > ring) break;
        if (before != nullptr && before->Lowest > 0 && nhi - before->Lowest + 1 > ring) {
          w.Held = true;
          break;
        }
        w.Lo = nlo;
        w.Hi = nhi;
      }
      ps.Point_First_Reflection = first;
      ps.Point_Last_Reflection = last;
      ++ps.Points_Refined;
      if (peaks) ++ps.Points_With_Reflections;
      if (peaks || flags.Analytical) points.push_back({i, peaks ? first : 0, peaks ? last : 0, TXV(i, n)});
    }
    return w;
  };
  // The next window collected ahead (while a loop ran), to be taken.
  std::optional<Collected> ahead_window;
  for (;;) {
    Window_Buffers& buf = st.Windows[static_cast<std::size_t>(turn)];
    Collected w;
    if (ahead_window) {
      w = *ahead_window;
      ahead_window.reset();
      buf.Points.swap(st.Next_Points);
    } else {
      w = collect(buf.Points, staged, next - 1);
    }
    const int lo = w.Lo, hi = w.Hi;
    const bool held = w.Held;
    buf.Lowest = lo;
    if (buf.Points.empty() && hi < next) {
      // Nothing to stage: the window before runs alone, then the loop
      // goes on (or ends with the points).
      run_staged();
      if (Run_Stopped() || !held) return;
      continue;
    }
    Ahead_Tasks ahead;
    if ((general || fast) && hi >= next) {
      // (A rigid-body set-up asked for there may have stopped the run.)
      ahead = structure_factor_tasks(n, next, hi, fast);
      if (Run_Stopped()) {
        st.Ahead_Pattern = 0;
        run_staged();
        return;
      }
    }
    {
      // The staged window's points over the cores while this window's
      // reflections are staged here: the window's structure factors ahead
      // are that loop's first tasks, which the reflection stages wait for
      // (with no window staged, a loop of their own).
      std::optional<tavelox::maths::Parallel_Loop> running;
      bool waiting = false;
      if (staged != nullptr) {
        auto [tasks, task] = window_loop(*staged);
        const int first = ahead.Count;
        running.emplace(
            first + tasks,
            [first, sf = std::move(ahead.Task), task = std::move(task)](int t) {
              if (t < first)
                sf(t);
              else
                task(t - first);
            },
            first);
        // On the pool, the workers take the entries first and the stages
        // below take each as it comes; run in order, they all come first.
        // A task that threw ends the loop here.
        waiting = first > 0 && running->Started();
        if (!waiting && !running->Finish_First()) running->Join();
      } else if (ahead.Count > 0) {
        tavelox::maths::Parallel_For(ahead.Count, ahead.Task);
      }
      if (ahead.Count > 0) publish_structure_factors_ahead(n, next);
      bool stopped = false;
      for (int k = next; k <= hi && !stopped; ++k) {
        if (waiting && !wait_for_structure_factor_ahead(k, *running)) {
          st.Ahead_Pattern = 0;
          running->Join();  // throws the task's exception
        }
        if (k < hi) fetch_reflection(k + 1);
        reflection_stage(k, n, negative_gauss, negative_lorentz);
        stopped = Run_Stopped();
      }
      st.Ahead_Pattern = 0;
      if (running) {
        // While the workers end the loop, the window after this one is
        // collected as the next turn would collect it (this window staged
        // before it, its reflections staged up to hi): the collection reads
        // the point codes alone, which no task writes.
        if (!stopped && !Run_Stopped())
          ahead_window = collect(st.Next_Points, buf.Points.empty() ? nullptr : &buf, std::max(next, hi + 1) - 1);
        running->Join();
        add_rows(*staged, true);
        staged = nullptr;
      }
      if (stopped || Run_Stopped()) return;
    }
    next = std::max(next, hi + 1);
    if (!buf.Points.empty()) {
      staged = &buf;
      turn = 1 - turn;
      // On one thread the points follow their own reflections at once,
      // while the slot rows are still in the cache.
      if (!overlap) {
        run_staged();
        if (Run_Stopped()) return;
      }
    }
  }
}

}  // namespace

Point_Work* detail::Current_Point_Work() noexcept { return point_work_of_thread(); }

void Calc_Pattern_Points(int n, Reflection_Stage reflection_stage, Point_Stage point_stage, bool& negative_gauss,
                         bool& negative_lorentz) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || !a.KR.allocated() || !a.TXV.allocated()) return;
  const int maxr = j.Sizes.MaxREFLX;
  const int npts = std::clamp(j.Sizes.NPTS[ix(n)], 0, std::max(j.Sizes.MaxPOINT, 0));
  if (points_over_cores(n, point_stage))
    return calc_points_over_cores(n, reflection_stage, point_stage, negative_gauss, negative_lorentz);
  const Background_Flags flags = Pattern_Background_Flags(n);
  Pattern_Statistics_Type& ps = Pattern_Statistics(n);
  int next = 1;
  for (int i = 1; i <= npts; ++i) {
    const int c = a.KR(ix(i), ix(n));
    if (c == maxr) continue;
    const int first = maxr > 0 ? c % maxr : 0, last = maxr > 0 ? (c / maxr) % maxr : 0;
    ps.Point_First_Reflection = first;
    ps.Point_Last_Reflection = last;
    ++ps.Points_Refined;
    const float x = TXV(i, n);
    if (first != 0 && last != 0) {
      ++ps.Points_With_Reflections;
      for (int k = next; k <= last; ++k) {
        reflection_stage(k, n, negative_gauss, negative_lorentz);
        if (Run_Stopped()) return;
      }
      next = std::max(next, last + 1);
      point_stage(i, n, x);
    } else if (flags.Analytical) {
      point_stage(i, n, x);
    }
    if (Run_Stopped()) return;
  }
}

// ---------------------------------------------------------------------------
// Normal equations.
// ---------------------------------------------------------------------------
namespace {

// v as `size` zeros: in place over the cores when it has that size already
// (each cycle's matrix and rows after the first's).
void clear_over_cores(std::vector<double>& v, std::size_t size) {
  constexpr std::size_t kTaskValues = 8192;
  if (v.size() != size || size < 4 * kTaskValues) return v.assign(size, 0.0);
  double* const d = v.data();
  tavelox::maths::Parallel_For(tavelox::maths::Task_Count(size, kTaskValues), [d, size](int t) {
    const std::size_t b = static_cast<std::size_t>(t) * kTaskValues;
    std::fill(d + b, d + std::min(size, b + kTaskValues), 0.0);
  });
}

}  // namespace

void Clear_Normal_Equations() {
  Module_State& st = State();
  st.Pending = Normal_Block_Pieces{};
  const int np = std::clamp(job::Job().Control.Refined_Parameter_Count, 0, std::max(job::Job().Sizes.MaxPARAM, 0));
  st.Normal_NP = np;
  const std::size_t n = static_cast<std::size_t>(np);
  clear_over_cores(st.Matrix, n * n);
  st.Vector.assign(n, 0.0);
  clear_over_cores(st.Rows, n * kGatherRows);
  st.Active.assign(n, 0);
  st.Rows_Held = 0;
}

void Flush_Normal_Equations(int tasks, const std::function<void(int)>& task) {
  // The pieces come before the rows still held, as Rank_Update takes them.
  const Normal_Block_Pieces pc = Take_Pending_Pieces();
  tavelox::maths::Parallel_For(pc.Count + std::max(tasks, 0), [&pc, &task](int t) {
    if (t < pc.Count)
      Add_Normal_Block_Piece(pc, t);
    else
      task(t - pc.Count);
  });
  Flush_Normal_Equations();
}

void Flush_Normal_Equations() {
  Module_State& st = State();
  detail::Rank_Update();
  job::Job_Data& j = job::Job();
  const int np = st.Normal_NP;
  const std::size_t n = static_cast<std::size_t>(std::max(np, 0));
  if (np > 0 && j.Arrays.RJAC.allocated() && j.Arrays.VX.allocated() && st.Matrix.size() >= n * n) {
    for (std::size_t r = 0; r < std::min(n, j.Arrays.VX.size()); ++r) j.Arrays.VX(r) += static_cast<float>(st.Vector[r]);
    // The upper triangle (all the accumulation writes) into the job's
    // column-major matrix and cleared, in tiles of kTile rows by kTile
    // columns (each column's part of a tile in sequence, the rows' parts
    // from the first level of cache), a task per kTile columns over the
    // cores: the sums come from the caches of every thread. Each entry
    // takes its one addition.
    constexpr std::size_t kTile = 16;
    const std::size_t lda = j.Arrays.RJAC.extent(0);
    const std::size_t m = std::min({n, lda, j.Arrays.RJAC.extent(1)});
    float* const rjac = j.Arrays.RJAC.data();
    double* const sums = st.Matrix.data();
    const auto columns = [=](int t) {
      const std::size_t c0 = static_cast<std::size_t>(t) * kTile, c1 = std::min(m, c0 + kTile);
      for (std::size_t r0 = 0; r0 < c1; r0 += kTile) {
        const std::size_t r1 = std::min(r0 + kTile, c1);
        for (std::size_t c = std::max(c0, r0); c < c1; ++c) {
          float* const col = rjac + lda * c;
          for (std::size_t r = r0; r < std::min(r1, c + 1); ++r) {
            col[r] += static_cast<float>(sums[r * n + c]);
            sums[r * n + c] = 0.0;
          }
        }
      }
    };
    const int tasks = tavelox::maths::Task_Count(m, kTile);
    if (m >= 4 * kTile)
      tavelox::maths::Parallel_For(tasks, columns);
    else
      for (int t = 0; t < tasks; ++t) columns(t);
    // What the tiles did not reach (a matrix larger than the job's).
    if (m < n) std::fill(st.Matrix.begin(), st.Matrix.end(), 0.0);
  } else {
    std::fill(st.Matrix.begin(), st.Matrix.end(), 0.0);
  }
  std::fill(st.Vector.begin(), st.Vector.end(), 0.0);
}

void Reset_Pattern() {
  Module_State& st = State();
  st.Pending = Normal_Block_Pieces{};
  st.Statistics = {};
  st.Caches = {};
  for (auto& c : st.Clipped) std::vector<std::uint8_t>().swap(c);
  for (Column_Table& t : st.Tables) t = Column_Table{};
  st.Store_Pattern = 0;
  st.Store_Columns = 0;
  st.Store_Stride = 0;
  st.Store_Offset = 0;
  decltype(st.Own_Store)().swap(st.Own_Store);
  std::vector<Slot_Terms>().swap(st.Slots);
  st.Lanes = Peak_Lanes{};
  std::vector<float>().swap(st.Column_Sums);
  st.Normal_NP = 0;
  std::vector<double>().swap(st.Matrix);
  std::vector<double>().swap(st.Vector);
  std::vector<double>().swap(st.Rows);
  std::vector<std::uint8_t>().swap(st.Active);
  st.Rows_Held = 0;
  st.Windows = {};
  st.Parallel_Floor = kParallelWork;
  st.Point_Blocks = true;
  std::vector<Module_State::Ahead_Structure_Factor>().swap(st.Ahead);
  // The done marks and their generation go together: a mark kept from
  // before a reset must not match a generation counted again from 0.
  std::vector<std::atomic<std::uint32_t>>().swap(st.Ahead_Done);
  st.Ahead_Generation = 0;
  std::vector<Window_Point>().swap(st.Next_Points);
  st.Ahead_Pattern = 0;
  st.Ahead_First = 0;
  st.Pulse_Reported = {};
}
[[maybe_unused]] const bool kRunResetPattern = job::Register_Run_Reset("pattern.state", &Reset_Pattern);

}  // namespace refine::pattern
