// Powder reflections of a phase generated from its symmetry: the range of
// sin(theta)/lambda from the pattern, the group that decides the absences,
// the library's unique reflections, the satellites of the propagation
// vectors with their duplicate test (a hash over a grid of the tolerance,
// the same accept and reject as a scan of every stored vector), the window,
// and the rows through the powder set-up. Work buffers are sized once per
// call; nothing is allocated per row.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
namespace tm = tavelox::maths;
using detail::Phase_Setup;

namespace {

constexpr float kPi = 3.14159265f;

// Stored reflection vectors with a hash over cells of side t: two vectors
// within t in every component lie in neighbouring cells.
class Vector_Store {
 public:
  // Must run before add or matches, because head_ is empty until then and bucket() needs its size.
  // The tolerance t is also the cell side. Earlier vectors are dropped, but the memory is kept for
  // reuse.
  void prepare(std::size_t capacity, float t) {
    t_ = t;
    vecs_.clear();
    vecs_.reserve(capacity);
    next_.clear();
    next_.reserve(capacity);
    // The bucket count stays a power of two because bucket() masks with size - 1. It is at least
    // twice the capacity, which keeps the chains short: capacity 500 gives 1024 buckets, capacity
    // 3000 gives 8192.
    std::size_t b = 1024;
    while (b < 2 * capacity) b *= 2;
    head_.assign(b, -1);
  }
  std::size_t size() const noexcept { return vecs_.size(); }
  // Compares with what the vector really holds, which may exceed the capacity asked for, for
  // instance after an earlier and larger phase. It guards against reallocation; the row limit is
  // checked separately in the generator.
  bool full() const noexcept { return vecs_.size() >= vecs_.capacity(); }
  void add(const std::array<float, 3>& v) {
    const std::size_t h = bucket(cell(v));
    vecs_.push_back(v);  // within the reserved capacity: no allocation
    // next_ runs parallel to vecs_: the new vector points to the former head of its bucket and
    // then becomes the head. A chain ends at -1.
    next_.push_back(head_[h]);
    head_[h] = static_cast<int>(vecs_.size() - 1);
  }
  // Some stored T with |S - T| < t in all components (`same`), or with
  // |S + T| < t in all components (`opposite`).
  bool matches(const std::array<float, 3>& s, bool same, bool opposite) const {
    if (same && near(s, 1.0f)) return true;
    // A vector T close to -S lies in the cells around -S, so the negated vector is what gets
    // looked up.
    if (opposite && near({-s[0], -s[1], -s[2]}, -1.0f)) return true;
    return false;
  }

 private:
  using Cell = std::array<std::int64_t, 3>;
  Cell cell(const std::array<float, 3>& v) const {
    // Rounding is downwards, not towards zero, so the cells on both sides of the origin have the
    // same width. With t = 1e-4, 0.00005 falls in cell 0 and -0.00005 in cell -1.
    return {static_cast<std::int64_t>(std::floor(v[0] / t_)), static_cast<std::int64_t>(std::floor(v[1] / t_)),
            static_cast<std::int64_t>(std::floor(v[2] / t_))};
  }
  // Different cells may share a bucket. This costs time but gives no false match, since near()
  // compares the vectors themselves.
  std::size_t bucket(const Cell& c) const {
    std::uint64_t h = static_cast<std::uint64_t>(c[0]) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(c[1]) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(c[2]) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h) & (head_.size() - 1);
  }
  // A stored T with |target - T| < t; sign: +1 compares S with T, -1 S with -T
  // (target = -S), the test written as the scan would write it.
  bool near(const std::array<float, 3>& target, float sign) const {
    const Cell c = cell(target);
    // For sign -1 this turns the target back into S, so that the comparison below can be |S + T|
    // while the cell search runs around -S.
    const std::array<float, 3> s = sign > 0 ? target : std::array<float, 3>{-target[0], -target[1], -target[2]};
    // A difference below t in a component moves the cell index by at most one, so these 27 cells
    // are enough. Bucket collisions can make a vector be compared twice, which does not change a
    // yes or no answer.
    for (std::int64_t a = -1; a <= 1; ++a)
      for (std::int64_t b = -1; b <= 1; ++b)
        for (std::int64_t d = -1; d <= 1; ++d) {
          const Cell k{c[0] + a, c[1] + b, c[2] + d};
          for (int i = head_[bucket(k)]; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
            const auto& T = vecs_[static_cast<std::size_t>(i)];
            bool hit = true;
            for (int m = 0; m < 3 && hit; ++m) {
              const std::size_t mm = static_cast<std::size_t>(m);
              hit = sign > 0 ? std::fabs(s[mm] - T[mm]) < t_ : std::fabs(s[mm] + T[mm]) < t_;
            }
            if (hit) return true;
          }
        }
    return false;
  }
  float t_ = 1e-4f;
  std::vector<std::array<float, 3>> vecs_;
  std::vector<int> next_;
  std::vector<int> head_;
};

// Buffers kept between calls so that their memory is reused. There is a single shared instance, so
// two generations must not run at the same time.
struct Generation_Work {
  std::vector<tavelox::reflections::Hkl_Entry_Type> records;
  Vector_Store stored;
  tavelox::symmetry::SpaceGroup_Type group;
};
Generation_Work& work() {
  static Generation_Work w;
  return w;
}

std::string laue_symbol(std::string_view laue) {
  static const std::pair<const char*, const char*> table[] = {
      {"-1   ", " -1"},      {"2/m  ", " 2/m"}, {"mmm  ", " m m m"}, {"4/m  ", " 4/m"},       {"4/mmm", " 4/m m m"},
      {"-3   ", " -3"},      {"-3m  ", " -3 m"}, {"6/m  ", " 6/m"},   {"6/mmm", " 6/m m m"}, {"m-3  ", " m -3"},
      {"m-3m ", " m - 3 m"}};
  for (const auto& [k, v] : table)
    if (laue == k) return v;
  return " -1";
}

void too_many(int capacity, bool with_listing) {
  if (with_listing) detail::listing(tio::fmt_i(capacity, 8) + "  Too many reflections");
  job::Write_Screen_Line_Value(" Too many reflections", capacity, 0.0f, 1);
  job::Stop_Warning_Message(" Too many reflections ", 1);
}

// The generator's range of sin(theta)/lambda and its window.
void generator_limits(Phase_Setup& ps, float& d_min, float& d_max) {
  const int n = ps.n, p = ps.p;
  const job::Pattern_Control& pc = job::Pattern(n);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  auto slot = [&](int s) { return job::Phase_Slot(p, n, s).Value; };
  const float dlim = pp.DLIM;
  const bool has_k = job::Phase(p).Nvk > 0;
  d_min = d_max = 0.0f;
  switch (ps.uni) {
    case 0: {
      const float L1 = pc.Lambda1, L2 = pc.Lambda2;
      // Thmin is 2theta in degrees, so pi / 360 gives theta in radians. Thmin = 10 with L1 = 1.54
      // gives sin(5 degrees) / 1.54 = 0.0566. The floor of 0.001 keeps d_max finite when Thmin is
      // 0.
      ps.s_min = std::max(std::sin(pc.Thmin * kPi / 360.0f) / L1, 0.001f);
      const float th = pc.Thmax * kPi / 720.0f, t = std::tan(th), c = std::cos(th);
      const float h2 = (slot(job::phase_slot::kU) * t + slot(job::phase_slot::kV)) * t + slot(job::phase_slot::kW) +
                       slot(job::phase_slot::kGaussSize) / (c * c);
      // The width polynomial can become negative for some U, V, W; a tiny width then stands in for
      // the square root of a negative number.
      float H = h2 < 1.0e-20f ? 1.0e-10f : std::sqrt(h2);
      if (pp.Npr == 7) {
        float eta = 0.0f, tot = 0.0f;
        profiles::TCH_FWHM_Eta(H, slot(job::phase_slot::kX) * t + slot(job::phase_slot::kY) / c, tot, eta);
        H = tot;
      }
      // E is the margin in degrees beyond Thmax, so that peaks centred outside the pattern can
      // still contribute their tails. H = 0.2 and Wdt = 10 give 4 degrees, or 12 with propagation
      // vectors, before the wavelength adjustments. Profile matching sets it to 0.
      float E = H * pc.Wdt * (has_k ? 6.0f : 2.0f);
      if (L1 < 0.5f) E *= 0.5f;
      if (L1 > 2.5f) E *= 3.0f;
      if (std::abs(job::Phase(p).Jbt) == 2) E = 0.0f;
      // The cap of 1.5620697 rad is theta = 89.5 degrees, the same limit as 2theta = 179 in x_hi.
      // Without it the sine would fall again past 90 degrees and shorten the range.
      ps.s_max = std::sin(std::min(pc.Thmax * kPi / 360.0f + E * kPi / 360.0f, 1.5620697f)) / L1;
      ps.x_hi = std::min(pc.Thmax + E, 179.0f);
      ps.x_lo = pc.Thmin;
      // The s range must cover both wavelengths. A longer L2 reaches smaller s at Thmin, and a
      // shorter one reaches larger s at Thmax: L1 = 1.5 and L2 = 1.2 raise s_max by 1.25.
      if (L2 > L1) ps.s_min *= L1 / L2;
      if (L2 > 0.0f && L2 < L1) ps.s_max *= L1 / L2;
      if (dlim > 0.001f) ps.s_max = std::min(ps.s_max, 0.5f / dlim);
      d_max = 0.5f / ps.s_min;
      d_min = 0.5f / ps.s_max;
      break;
    }
    case 1: {
      float t0 = pc.Thmin;
      // When the first excluded region covers the start of the pattern, the useful range begins at
      // the end of that region.
      if (pc.Nex >= 1 && t0 >= pc.Excl_Low[0] && t0 <= pc.Excl_High[0]) t0 = pc.Excl_High[0];
      d_max = pc.Npr == 10 ? pc.Thmax / pc.Dtt1t_Eff : pc.Thmax / pc.Dtt1_Eff;
      const float d0 = t0 / pc.Dtt1_Eff;
      // The margin below the first d grows in steps with d: d0 = 0.55 becomes 0.47 and d0 = 1.0
      // becomes 0.85. The next line keeps d_min at 0.1 or more.
      float dl = d0 < 0.5f ? d0 - 0.05f : d0 < 0.6f ? d0 - 0.08f : d0 < 0.7f ? d0 - 0.1f : d0 - 0.15f;
      d_min = std::max(dl, 0.1f);
      if (dlim > 0.001f && dlim >= d_min) d_min = dlim;
      ps.s_min = 0.5f / d_max;
      ps.s_max = 0.5f / d_min;
      ps.x_lo = pc.Dtt1_Eff * d_min;
      ps.x_hi = pc.Thmax;
      break;
    }
    case 2: {
      float emax = pc.Thmax;
      // With no excluded region the index is -1 and the test below is skipped. The clamp to 30
      // bounds the index into the exclusion tables.
      const int last = std::clamp(pc.Nex, 0, 30) - 1;
      if (last >= 0 && emax >= pc.Excl_Low[static_cast<std::size_t>(last)] &&
          emax <= pc.Excl_High[static_cast<std::size_t>(last)])
        emax = pc.Excl_Low[static_cast<std::size_t>(last)];
      // The scattering variable is inversely proportional to d here, so the lower end of the
      // pattern gives the largest d and the upper end the smallest.
      d_max = pc.Dtt1_Eff / pc.Thmin;
      d_min = pc.Dtt1_Eff / emax;
      ps.s_min = 0.5f / d_max;
      ps.s_max = 0.5f / d_min;
      if (dlim > 0.001f) {
        ps.s_max = std::min(ps.s_max, 0.5f / dlim);
        d_min = 0.5f / ps.s_max;
      }
      ps.x_lo = pc.Thmin;
      ps.x_hi = pc.Thmax;
      break;
    }
    case 3:
    case 4:
      // For unit 3 the pattern limits are Q = 4 pi s, for unit 4 they are 1/d = 2 s. A limit of 2
      // gives s = 0.159 in the first case and 1.0 in the second.
      ps.s_min = ps.uni == 3 ? pc.Thmin / (4.0f * kPi) : pc.Thmin / 2.0f;
      ps.s_max = ps.uni == 3 ? pc.Thmax / (4.0f * kPi) : pc.Thmax / 2.0f;
      // The d limits of the report come from the s limits.
      d_max = ps.s_min > 0.0f ? 0.5f / ps.s_min : 0.0f;
      d_min = ps.s_max > 0.0f ? 0.5f / ps.s_max : 0.0f;
      ps.x_lo = pc.Thmin;
      ps.x_hi = pc.Thmax;
      break;
    // An s_max of 0 makes Generate_Phase_Reflections set its count to zero.
    default: ps.s_min = ps.s_max = 0.0f, ps.x_lo = ps.x_hi = 0.0f; break;
  }
}

// The group whose conditions decide which reflections exist; false after a
// symbol that builds no group (the run has been stopped).
bool choose_group(int n, int p, tavelox::symmetry::SpaceGroup_Type& g, bool& lattice_only) {
  job::Phase_Control& ph = job::Phase(p);
  lattice_only = false;
  const int jbt = std::abs(ph.Jbt);
  if (ph.Isy != 0) {
    if (jbt == 1 || jbt == 5 || jbt == 10) {
      const std::string sym(ph.Spg_Symbol.trimmed());
      // The new symbol is written back into the phase, so later readers of Spg_Symbol see it as
      // well. "C 1" and "C -1" have the same centring absences. The symbol is read again below
      // because of this change.
      for (const char* l : {"P", "A", "B", "C", "I", "F", "R"})
        if (sym == std::string(l) + " 1") ph.Spg_Symbol = std::string(l) + " -1";
    }
    const std::string sym(ph.Spg_Symbol.trimmed());
    tavelox::symmetry::Set_SpaceGroup(sym, g);
    if (g.Group_Number == 0 || g.Ops.empty()) {
      job::Stop_Warning_Message(" Space Group Symbol " + sym + " is illegal: reflections cannot be generated!", 1);
      return false;
    }
  } else if ((jbt == 10 || jbt == 15) && ph.Mag_Label != 0) {
    // The group is built from the centring letter and the Laue class alone, so it has no glide
    // planes or screw axes whose absences could remove magnetic reflections.
    const auto& pg = codes::Phase_Areas(p).Space_Group;
    // The centring letter (the library's lattice symbol leads with the crystal family).
    std::string letter(pg.Lattice_Type.trimmed());
    if (letter.empty()) letter = std::string(pg.HM_Symbol.trimmed()).substr(0, 1);
    const std::string sym = letter + laue_symbol(pg.Laue_Class.view());
    tavelox::symmetry::Set_SpaceGroup(sym, g);
    // The table spells m-3m as "m - 3 m"; our symbol reader wants "-3" joined.
    if (g.Group_Number == 0 || g.Ops.empty()) {
      std::string joined = sym;
      // Drops the blank after the minus sign: "F m - 3 m" becomes "F m -3 m".
      if (const std::size_t k = joined.find("- 3"); k != std::string::npos) joined.erase(k + 1, 1);
      tavelox::symmetry::Set_SpaceGroup(joined, g);
    }
    if (g.Group_Number == 0 || g.Ops.empty()) {
      job::Stop_Warning_Message(" Space Group Symbol " + sym + " is illegal: reflections cannot be generated!", 1);
      return false;
    }
    lattice_only = true;
  } else {
    g = codes::Phase_Areas(p).Space_Group;
  }
  (void)n;
  return true;
}

}  // namespace

// Fills FF of rows that already exist with structure factors calculated from the atoms, for
// profile matching phases that have atoms. Other phases return at once and keep their FF.
void Start_Matching_Intensities(int p, int n) {
  const job::Phase_Control& ph = job::Phase(p);
  const int irf = job::Phase_Pattern(p, n).Irf;
  if (std::abs(ph.Jbt) != 2 || ph.Nat == 0 || (irf != 0 && irf != -1)) return;
  int atoms_before = 0;
  // The atoms of all phases lie one after another, so this phase starts after the sum of the
  // earlier Nat.
  for (int q = 1; q < p; ++q) atoms_before += job::Phase(q).Nat;
  const auto& cell = codes::Phase_Areas(p).Cell;
  auto& a = job::Job().Arrays;
  const int first = Phase_Block_Offset(p, n);
  for (int row = first + 1; row <= first + Nrefl(p, n); ++row) {
    const std::size_t ri = Row_Index(row, n);
    const Decoded_Reflection code = Decode_Reflection_Code(a.IREFS(ri));
    // The scattering vector is rebuilt from the packed indices and the vector number in IHKL. H =
    // (1, 0, 0) with k = (0.5, 0, 0) gives (1.5, 0, 0); a number outside the phase's vectors
    // leaves the integer indices.
    std::array<float, 3> S = {static_cast<float>(code.H[0]), static_cast<float>(code.H[1]),
                              static_cast<float>(code.H[2])};
    const int kv = a.IHKL(ri);
    if (kv >= 1 && kv <= std::min(ph.Nvk, codes::kMaxVectors))
      for (std::size_t c = 0; c < 3; ++c) S[c] += codes::Vector(p, kv).K[c].Value;
    const float s = tavelox::reflections::SinTheta_Over_Lambda_R(S, cell);
    float f2 = 0.0f;
    scattering::Nuclear_SF_Crystal(n, row, p, ph.Nsym, ph.Nat, atoms_before, ph.Cen, S, s * s, f2);
    a.FF(ri) = f2;
  }
}

void Generate_Phase_Reflections(int n, int capacity, int p) {
  job::Job_Data& j = job::Job();
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases || !j.Arrays.IREFS.allocated()) return;
  capacity = std::min(capacity, j.Sizes.MaxREFLX);
  const job::Phase_Control& ph = job::Phase(p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  if (!detail::pattern_unit_has_intensity_factor(n)) return;
  Phase_Setup ps;
  ps.n = n;
  ps.p = p;
  ps.generator = true;
  detail::fixed_items(ps);
  float d_min = 0.0f, d_max = 0.0f;
  generator_limits(ps, d_min, d_max);
  Generation_Work& w = work();
  bool lattice_only = false;
  if (!choose_group(n, p, w.group, lattice_only)) return;
  const auto& cell = codes::Phase_Areas(p).Cell;
  // The buffer grows when needed and does not shrink, so it may be longer than this call's
  // capacity. The span passed to the library is therefore cut to the capacity.
  if (w.records.size() < static_cast<std::size_t>(std::max(capacity, 0)))
    w.records.resize(static_cast<std::size_t>(std::max(capacity, 0)));
  int N = 0;
  // Time-of-flight generation starts at s = 0, and the same lower limit is used again when each
  // vector is tested further down.
  const float lo = ps.uni == 1 ? 0.0f : ps.s_min;
  tavelox::reflections::Generate_Unique_Hkl_S_Range(
      cell, w.group, true, lo, ps.s_max, N,
      std::span<tavelox::reflections::Hkl_Entry_Type>(w.records.data(), static_cast<std::size_t>(std::max(capacity, 0))));
  if (ps.s_max <= 0.0f) N = 0;
  // Report.
  detail::listing("");
  detail::listing(" => Laue symmetry " + std::string(w.group.Laue_Class.view()) +
                  " will be used to generate HKL for pattern# " + tio::fmt_i(n, 3));
  if (lattice_only) detail::listing(" => Only Lattice reflection conditions are considered (magnetic phase)");
  auto inv = [](float d) { return d > 0.0f ? 1.0f / d : 0.0f; };
  detail::listing(" => Reflections generated between S(1/d)min:" + tio::fmt_f(inv(d_max), 8, 4) +
                  " A-1 and S(1/d)max:" + tio::fmt_f(inv(d_min), 8, 4) + " A-1");
  detail::listing(" =>                                    dmax:" + tio::fmt_f(d_max, 8, 4) +
                  " A   and      dmin:" + tio::fmt_f(d_min, 8, 4) + " A");
  detail::listing(" => The number of reflections generated is: " + tio::fmt_i(N, 6));
  detail::listing(" => The max. scatt. variable (gen.ref.) is: " + tio::fmt_f(ps.x_hi, 14, 4));
  if (ph.Isy != 0) {
    if (pp.Irf == 0) {
      detail::listing(" => A new file with relevant HKLs for the present model will be written");
      detail::listing("    because isym/=0");
      detail::listing("");
    } else if (pp.Irf < 0) {
      detail::listing(" => (hkl) progenitors generated from space group symbol");
      detail::listing("     a file with hkl-satellites relevant to the present model");
      detail::listing("     will be written");
      detail::listing("");
    }
  }
  detail::narrow_window_by_dlim(ps, false);

  // Enumeration.
  const int nvk = std::min(ph.Nvk, codes::kMaxVectors);
  const bool has_k = nvk > 0;
  const bool eff = ph.Nvk_Negative == 'Y' && ph.Eff_Moment;
  // This tolerance drives the duplicate test, and through prepare it also sets the cell size of
  // the hash.
  const float tol = eff ? 1.0e-5f : 1.0e-4f;
  const float M = eff ? static_cast<float>(ph.Nvk) : 1.0f;
  // Counts the fundamental reflection as well: in the loops below jj = 1 is H itself and jj >= 2
  // is H plus vector jj - 1.
  const int K = nvk + 1;
  if (has_k) w.stored.prepare(static_cast<std::size_t>(std::max(capacity, 1)), tol);
  std::array<std::array<float, 3>, codes::kMaxVectors + 1> kv{};
  for (int m = 1; m <= nvk; ++m)
    for (int c = 0; c < 3; ++c)
      kv[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)] = codes::Vector(p, m).K[static_cast<std::size_t>(c)].Value;
  auto k_null = [&](int m) {
    const auto& k = kv[static_cast<std::size_t>(m)];
    return std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) < 1.0e-5f;
  };
  const bool profile_matching = std::abs(ph.Jbt) == 2;
  int atoms_before = 0;
  for (int q = 1; q < p; ++q) atoms_before += job::Phase(q).Nat;
  const int o = ps.offset;
  int count = 0;
  bool stopped = false;
  const int axis = ph.Layer_Axis, order = ph.Layer_Order;

  // The rows of one accepted vector S.
  auto store = [&](const std::array<float, 3>& S, float s, const std::array<int, 3>& H, int slot, int mult,
                   bool origin) {
    // Leaves a margin of two rows before the limit: with capacity 1000 it stops once 999 rows are
    // in use. Satellites of the origin skip this test, but the check of each row in the loop
    // applies to them too.
    if (!origin && o + count > capacity - 2) {
      too_many(capacity, true);
      stopped = true;
      return;
    }
    for (int wv = 1; wv <= ps.waves && !stopped; ++wv) {
      const int row = o + count + 1;
      if (row > capacity) {
        too_many(capacity, true);
        stopped = true;
        return;
      }
      const detail::Row_Position pos = detail::row_position(ps, S, s, wv, row);
      if (!pos.ok) continue;
      const bool inside = pos.place >= ps.x_lo && pos.place <= ps.x_hi;
      // With propagation vectors, rows outside the window are kept and stored for the duplicate
      // test; without them they are dropped.
      if (!inside && !has_k) continue;
      if (has_k) {
        if (w.stored.full()) {
          job::Write_Screen_Line_Value(" Too many reflections", capacity, 0.0f, 1);
          job::Stop_Warning_Message(" Too many reflections ", 1);
          stopped = true;
          return;
        }
        // Runs once for each row, so a vector with two wavelengths is stored twice. That does not
        // change the result of matches, but it does use up two places.
        w.stored.add(S);
      }
      ++count;
      Current_Reflection() = {S, H, slot};
      const float f = detail::setup_row(ps, row, pos, S, s, H, slot, mult, wv, M);
      auto& a = j.Arrays;
      a.CORR(Row_Index(row, n)) = 1.0f;
      if (profile_matching) {
        if (ph.Nat == 0) {
          detail::setup_correction(ps, row, S, s, pos, wv);
          a.FF(Row_Index(row, n)) = detail::start_intensity(ps, row, pos, f, mult, wv, false);
        } else {
          float f2 = 0.0f;
          scattering::Nuclear_SF_Crystal(n, row, p, ph.Nsym, ph.Nat, atoms_before, ph.Cen, S, s * s, f2);
          a.FF(Row_Index(row, n)) = f2;
        }
      }
    }
  };

  bool origin_done = false;
  for (int i = 0; i < N && !stopped; ++i) {
    const auto& rec = w.records[static_cast<std::size_t>(i)];
    const std::array<int, 3> H{rec.H[0], rec.H[1], rec.H[2]};
    if (std::abs(H[0]) > 127 || std::abs(H[1]) > 127 || std::abs(H[2]) > 127) continue;
    // Only reflections along the layer axis are affected. With axis 3 and order 2, (0, 0, 3) is
    // dropped while (0, 0, 4) and (1, 0, 3) stay.
    if (axis >= 1 && axis <= 3 && order > 0) {
      const std::size_t ax = static_cast<std::size_t>(axis - 1);
      if (H[(ax + 1) % 3] == 0 && H[(ax + 2) % 3] == 0 && H[ax] % order != 0) continue;
    }
    // The satellites of 000 are the vectors k themselves. They go in once, ahead of the other
    // reflections, so that later vectors are compared with them. An empty list of generated
    // reflections yields none of them.
    if (has_k && !origin_done) {
      origin_done = true;
      for (int m = 1; m <= nvk && !stopped; ++m) {
        if (k_null(m)) continue;
        const auto& S = kv[static_cast<std::size_t>(m)];
        const float s = tavelox::reflections::SinTheta_Over_Lambda_R(S, cell);
        store(S, s, {0, 0, 0}, m, ph.Nvk_Negative == 'Y' ? 1 : 2, true);
      }
    }
    for (int sign : {1, -1}) {
      if (sign < 0 && !(has_k && K >= 2)) break;
      // Irf = -1 leaves out the fundamental reflections. The pass for -H starts at the satellites
      // too, since -H itself would be the Friedel mate of a reflection already handled.
      const int j0 = sign > 0 ? (pp.Irf == -1 ? 2 : 1) : 2;
      for (int jj = j0; jj <= K && !stopped; ++jj) {
        if (jj >= 2 && k_null(jj - 1)) continue;
        std::array<float, 3> S{};
        for (int c = 0; c < 3; ++c) {
          const std::size_t cc = static_cast<std::size_t>(c);
          S[cc] = static_cast<float>(sign * H[cc]) + (jj >= 2 ? kv[static_cast<std::size_t>(jj - 1)][cc] : 0.0f);
        }
        // With k = (0.5, 0, 0), H = (1, 0, 0) gives S = (-0.5, 0, 0) in the -H pass. If (0.5, 0,
        // 0) was stored from the origin, S is its opposite and is dropped. In the eff case equal
        // vectors are not compared, just opposite ones.
        if (has_k && w.stored.size() > 0 && w.stored.matches(S, !eff, true)) continue;
        const float s = tavelox::reflections::SinTheta_Over_Lambda_R(S, cell);
        if (s > ps.s_max || s < (ps.uni == 1 ? 0.0f : ps.s_min)) continue;
        // The indices are passed with their sign so that H plus the vector of the slot gives S
        // again when the row is decoded.
        store(S, s, {sign * H[0], sign * H[1], sign * H[2]}, jj - 1, rec.Mult, false);
      }
    }
  }
  // The count is written before the sort is called, and after a stop it still covers the rows set
  // up so far.
  Nrefl(p, n) = count;
  if (pp.DLIM > 0.001f)
    detail::listing(" => The effective number of generated reflections is: " + tio::fmt_i(count, 8));
  Sort_Pattern_Reflections(n, capacity, p);
}

}  // namespace refine::reflections
