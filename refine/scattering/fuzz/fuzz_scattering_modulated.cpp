// libFuzzer harness of the mode and modulated structure factors over job
// data as a user's control file may leave them: the bytes choose the
// propagation vectors (any value, a component without fraction included),
// the waves of every atom (counts past six, vector and set numbers past
// their lists), the deformation-matrix entries (past the rotation table),
// species numbers, operator ranges and counts past the group, the mode
// table (mode numbers past N_amp, a vector count past the table) and
// parameter numbers past DERIV. Every input must end in a value or a
// reported stop, never in a crash or an access past a list.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"

namespace {

namespace job = refine::job;
namespace sc = refine::scattering;

constexpr int kAtoms = 6;
constexpr int kDeriv = 24;

struct Bytes {
  const std::uint8_t* p;
  std::size_t n, i = 0;
  int next() { return i < n ? p[i++] : 0; }
  int range(int lo, int hi) { return lo + next() % (hi - lo + 1); }
  float real(float scale) { return scale * static_cast<float>(static_cast<std::int8_t>(next())) / 32.0f; }
};

void set_up_once() {
  job::Reset_Job();
  refine::codes::Reset_Codes();
  auto& jd = job::Job();
  tavelox::symmetry::Set_SpaceGroup("P 21 21 21", refine::codes::Phase_Areas(1).Space_Group);
  auto& t = job::Species_Table(1);
  t.Species_Record[0] = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f};
  t.Species_Record[0][10] = 26.0f;
  jd.Arrays.ASFA.assign({4, 1, 1}, 0, 0.0f);
  jd.Arrays.BSFA.assign({4, 1, 1}, 0, 0.0f);
  jd.Arrays.FHASEN.assign({4, 1, 1}, 0, 0.0f);
  jd.Arrays.DERIV.assign({kDeriv, 1, 1}, 0, 0.0f);
  jd.Phase_Areas.Vector_Modes.create(8, 1);
  jd.Cycle.Derivative_Switch = true;
  job::Microstructure(1).Phase_Cell_Table[0] = {5.1f, 6.2f, 7.3f, 90.0f, 90.0f, 90.0f};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    set_up_once();
    return true;
  }();
  (void)once;
  job::Reset_Front_End();
  Bytes b{data, size};
  auto& jd = job::Job();
  auto& pc = job::Phase(1);
  pc.Nat = kAtoms;
  pc.Nvk = b.range(0, 30);
  pc.Nvk_Negative = (b.next() & 1) != 0 ? 'Y' : 'N';
  for (int v = 1; v <= refine::codes::kMaxVectors; ++v)
    for (std::size_t c = 0; c < 3; ++c) {
      const int kind = b.next() % 8;
      // Fractions, integers, and now and then a value that fits no supercell.
      refine::codes::Vector(1, v).K[c].Value = kind == 0 ? 300.5f : kind < 4 ? static_cast<float>(kind) / static_cast<float>(b.range(1, 6)) : b.real(1.0f);
    }
  auto& sd = jd.Phase_Areas.Symmetry[0];
  sd.Ops.assign(static_cast<std::size_t>(b.range(0, 6)), job::Operator_Entry{});
  for (auto& e : sd.Ops)
    for (std::size_t m = 0; m < e.Dep_Rot_Index.size(); ++m) {
      e.Dep_Rot_Index[m] = b.range(-40, 40);
      e.Dep_Phase[m] = b.real(0.5f);
    }
  auto& t = job::Species_Table(1);
  for (int i = 1; i <= kAtoms; ++i) {
    auto& a = job::Atom(i);
    a.Label = (b.next() & 1) != 0 ? "O1" : "O11";
    a.Species = "O";
    t.Atom_Species[static_cast<std::size_t>(i - 1)] = (b.next() % 4 == 0) ? b.range(-20, 20) : 1;
    for (std::size_t q = 0; q < 64; ++q) {
      a.P[q] = q == 4 ? 1.0f : b.real(0.2f);
      a.N[q] = (b.next() % 3 == 0) ? b.range(-2, kDeriv + 4) : 0;
      a.M[q] = 1.0f;
    }
    a.P[3] = std::fabs(a.P[3]);
    for (std::size_t q = 12; q < 18; ++q) a.P[q] = std::fabs(a.P[q]) * 0.01f;
    a.N_t = b.range(0, 3);
    a.Nki = b.range(-1, 8);
    a.In = b.range(-1, 5);
    a.Fin = b.range(-1, 5);
    for (std::size_t j = 0; j < a.Dep.size(); ++j) {
      a.Dep[j] = b.range(-2, 10);
      a.Dvek[j] = b.range(-2, 30);
    }
  }
  // Mode table: vector counts past the table, mode numbers past N_amp.
  auto& table = jd.Phase_Areas.Vector_Modes;
  pc.N_vector_modes = b.range(0, 12);
  pc.N_amp = b.range(0, 5);
  for (int r = 1; r <= table.Rows; ++r) {
    auto& v = table.at(r, 1);
    v.Nm = b.range(-1, 7);
    v.Atm = (b.next() & 1) != 0 ? "O1" : "O11";
    v.Coeff = b.real(1.0f), v.Vx = b.real(0.1f), v.Vy = b.real(0.1f), v.Vz = b.real(0.1f);
  }
  for (int m = 1; m <= 5; ++m) {
    auto& s = jd.Phase_Parameters.slot(1, 1, job::kDefaultSpRefBase + m);
    s.Value = b.real(1.0f);
    s.Number = b.range(-1, kDeriv + 4);
    s.Multiplier = 1.0f;
  }
  const int nsym = b.range(-1, 8), cen = b.range(0, 3), nat = b.range(-1, kAtoms + 2);
  const std::array<float, 3> h = {b.real(8.0f), b.real(8.0f), b.real(8.0f)};
  const float s2 = std::fabs(b.real(1.0f)) + 0.001f;
  job::Microstructure(1).Irf[0] = b.range(-4, 4);
  ++jd.Cycle.Cycle_Number;
  float y = 0.0f;
  sc::Nuclear_SF_Modulated(1, 1, 1, nsym, nat, 0, cen, h, s2, y);
  sc::Nuclear_SF_Symmetry_Modes(1, 1, 1, nsym, nat, 0, cen, h, s2, y);
  const auto n = sc::Supercell_Size();
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) std::abort();
  return 0;
}
