// libFuzzer harness of the magnetic structure factors over job data as a
// control file may leave them: the bytes choose the phase's columns (Jbt,
// Isy, Hel, Cen, Nvk and its augmentation, MagMat and N_Bas past their
// tables), operator counts past the group, magnetic-matrix codes past the
// rotation table, time-reversal signs, atoms with Mag, Vek and species
// numbers past their lists, parameter numbers past DERIV, basis tables
// present or not, vector indices, reflection numbers, S2 (zero and negative
// included) and the domain arguments. Every input must end in a value,
// never in a crash or an access past a list.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "spacegroups/symmetry_build.h"

namespace {

namespace job = refine::job;
namespace sc = refine::scattering;

constexpr int kAtoms = 5;
// DERIV gets 30 entries, while atom items below draw parameter numbers from -2 to 34, so 31 to 34
// lie beyond it and -2 to 0 lie below its first.
constexpr int kDeriv = 30;
constexpr int kRefl = 6;

struct Bytes {
  const std::uint8_t* p;
  std::size_t n, i = 0;
  // Once the bytes run out this returns 0 for good, so an input of any length gives a complete
  // job: range then yields lo and real yields 0.
  int next() { return i < n ? p[i++] : 0; }
  // Takes one byte, so a span above 256 values could not be covered. With range(-40, 40), byte 200
  // gives 200 % 81 = 38 and so -2.
  int range(int lo, int hi) { return lo + next() % (hi - lo + 1); }
  // The byte is read as signed, giving -4 to 3.96875 times scale: byte 64 with scale 0.5 gives
  // 1.0, byte 200 (-56) gives -0.875.
  float real(float scale) { return scale * static_cast<float>(static_cast<std::int8_t>(next())) / 32.0f; }
};

void set_up_once() {
  job::Reset_Job();
  refine::codes::Reset_Codes();
  auto& jd = job::Job();
  tavelox::symmetry::Set_SpaceGroup("P 2/m", refine::codes::Phase_Areas(1).Space_Group);
  auto& t = job::Species_Table(1);
  t.Species_Record[0] = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
  t.Species_Table_Points[1] = 3;
  t.Species_Abscissa[1] = {0.0f, 500.0f, 1000.0f};
  t.Species_Record[1] = {1.0f, 0.6f, 0.2f};
  jd.Arrays.Mhv.assign({3, kRefl, 1}, 0, job::Complex_SP{});
  jd.Arrays.IHKL.assign({kRefl, 1, 1}, 0, 0);
  jd.Arrays.DERIV.assign({kDeriv, 1, 1}, 0, 0.0f);
  jd.Arrays.VAR.assign({kRefl * kAtoms, 2, 1}, 0, 0.5f);
  job::Microstructure(1).Phase_Cell_Table[0] = {5.1f, 6.2f, 7.3f, 90.0f, 101.0f, 90.0f};
  job::Microstructure(1).Phase_Cell_Table[1] = {5.2f, 6.1f, 7.4f, 90.0f, 99.0f, 90.0f};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs on the first input only, so the arrays allocated there are shared
  // by all later inputs of the process.
  static const bool once = [] {
    set_up_once();
    return true;
  }();
  (void)once;
  job::Reset_Front_End();
  sc::Clear_Moments_Prepared();
  Bytes b{data, size};
  auto& jd = job::Job();
  auto& pc = job::Phase(1);
  constexpr int kJbt[] = {1, -1, 5, -5, 10, -10, 15, -15, 0, 2};
  // The bounds 0 to 9 match the ten entries of kJbt; a longer list needs a wider range here.
  pc.Jbt = kJbt[b.range(0, 9)];
  pc.Isy = b.range(-2, 2);
  pc.Hel = b.range(0, 2);
  pc.Cen = b.range(0, 3);
  pc.Nvk = b.range(0, 30);
  pc.Nvk_Negative = (b.next() & 1) != 0 ? 'Y' : 'N';
  pc.MagMat = b.range(-10, 10);
  pc.N_Bas = b.range(-2, 14);
  for (auto& ci : pc.Ci_Real_Imag) ci = b.range(0, 2);
  pc.Nat = b.range(0, kAtoms);
  pc.Nsym = b.range(0, 6);
  pc.Sym_Factor = static_cast<float>(b.range(1, 4));
  pc.Sym_Factor2 = b.range(1, 16);
  jd.Patterns[0].Nsc = b.range(-3, 2);
  jd.Cycle.Derivative_Switch = (b.next() & 1) != 0;
  for (int v = 1; v <= refine::codes::kMaxVectors; ++v)
    for (std::size_t c = 0; c < 3; ++c) refine::codes::Vector(1, v).K[c].Value = b.real(0.5f);
  auto& sd = jd.Phase_Areas.Symmetry[0];
  // The operator list's length is drawn independently of pc.Nsym and of the nsym passed to each
  // call, so the three may disagree.
  sd.Ops.assign(static_cast<std::size_t>(b.range(0, 10)), job::Operator_Entry{});
  for (auto& e : sd.Ops) {
    e.Time_Rev = (b.next() & 1) != 0 ? 1 : -1;
    for (std::size_t m = 0; m < e.Mag_Rot_Index.size(); ++m) {
      e.Mag_Rot_Index[m] = b.range(-40, 40);
      e.Mag_Phase[m] = b.real(0.5f);
    }
  }
  // One value in four empties the basis tables, as does an exhausted input. Otherwise they are
  // filled only when empty, which saves rebuilding these large constant tables for each input.
  if ((b.next() & 3) == 0) {
    jd.Phase_Areas.Bas_Real.clear();
    jd.Phase_Areas.Bas_Imag.clear();
  } else if (jd.Phase_Areas.Bas_Real.empty()) {
    jd.Phase_Areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0.5f, -0.25f, 1.0f});
    jd.Phase_Areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0.1f, 0.0f, -0.3f});
  }
  auto& t = job::Species_Table(1);
  for (int i = 1; i <= kAtoms; ++i) {
    auto& a = job::Atom(i);
    a.Label = (b.next() & 1) != 0 ? "Fe1" : "Fe2";
    t.Atom_Magnetic_Species[static_cast<std::size_t>(i - 1)] = b.range(-20, 20);
    for (std::size_t q = 0; q < 18; ++q) {
      // Index 4 is the occupancy, held at 1 so that it cannot cancel an atom's contribution; it
      // uses up no byte.
      a.P[q] = q == 4 ? 1.0f : b.real(q < 5 ? 0.5f : 3.0f);
      a.N[q] = (b.next() % 3 == 0) ? b.range(-2, kDeriv + 4) : 0;
      a.M[q] = (b.next() & 1) != 0 ? 1.0f : -0.5f;
    }
    // A non-negative Biso keeps exp(-Biso s2) at or below 1 for positive s2. The six betas are
    // likewise made non-negative and small, at most 12 * 0.01 = 0.12.
    a.P[3] = std::fabs(a.P[3]);
    for (std::size_t q = 12; q < 18; ++q) a.P[q] = std::fabs(a.P[q]) * 0.01f;
    a.N_t = b.range(0, 3);
    a.Mag = b.range(-2, 10);
    a.Vek = b.range(-30, 30);
  }
  for (int r = 0; r < kRefl; ++r) jd.Arrays.IHKL(static_cast<std::size_t>(r), 0) = b.range(-3, 30);
  sc::Magnetic_SF_Options o;
  o.Chirality_Flag = (b.next() & 1) != 0;
  if ((b.next() & 1) != 0) {
    std::array<std::array<int, 3>, 3> P{};
    // Entries are -1, 0 or 1 with no condition on the determinant, so singular matrices occur too.
    for (auto& row : P)
      for (int& x : row) x = b.range(-1, 1);
    o.Transform = P;
    // Braced initialisers are evaluated left to right, so the three draws take their bytes in a
    // fixed order and a saved input replays identically.
    if ((b.next() & 1) != 0) o.Origin_Shift = std::array<float, 3>{b.real(0.5f), b.real(0.5f), b.real(0.5f)};
    if ((b.next() & 1) != 0) o.Transform_Mode = (b.next() & 1) != 0 ? 'T' : 'M';
  }
  if ((b.next() & 1) != 0) o.Kvec_Index = b.range(-3, 30);
  // The four calls share one set of job data, so a later call also meets whatever state an earlier
  // one left behind.
  for (int call = 0; call < 4; ++call) {
    // The arrays made in set_up_once have room for one pattern, so pattern 2 tests the bounds of
    // the pattern index.
    const int pattern = b.range(1, 2);
    const int refl = b.range(-1, kRefl + 1);
    const std::array<float, 3> H{b.real(4.0f), b.real(4.0f), b.real(4.0f)};
    const int kind = b.next() % 5;
    // Kind 0 gives zero, kind 1 gives -0.01, and the other three give 0.001 to 0.201; only those
    // draw a further byte.
    const float s2 = kind == 0 ? 0.0f : kind == 1 ? -0.01f : 0.001f + std::fabs(b.real(0.05f));
    const int nsym = b.range(-1, 8), nat = b.range(-1, kAtoms), cen = b.range(0, 3);
    float I = 0.0f;
    // The sums are called whatever Jbt holds, so each can meet a phase set up for another kind.
    // Remainder 6 takes the default.
    switch (b.next() % 7) {
      case 0: sc::Magnetic_SF_Moments(pattern, refl, 1, nsym, nat, 0, cen, H, s2, I, o); break;
      case 1: sc::Magnetic_SF_Moments_SA(pattern, b.range(-2, kRefl + 2), refl, 1, nsym, nat, 0, cen, H, s2, I, o); break;
      case 2: sc::Magnetic_SF_Helical(pattern, refl, 1, nsym, nat, 0, cen, H, s2, I, o); break;
      case 3: sc::Magnetic_SF_Basis(pattern, refl, 1, nsym, nat, 0, cen, H, s2, I, o); break;
      case 4: sc::Magnetic_SF_Basis_SA(pattern, b.range(-2, kRefl + 2), refl, 1, nsym, nat, 0, cen, H, s2, I, o); break;
      case 5: sc::Magnetic_SF_User(pattern, refl, 1, nsym, nat, 0, cen, {b.range(-5, 5), 0, 1}, H, s2, I, o.Kvec_Index); break;
      default: sc::Magnetic_SF_Of_Phase(pattern, refl, 1, H, s2, I, o); break;
    }
    (void)sc::Check_Magnetic_Atoms(1, nat, 0);
  }
  return 0;
}
