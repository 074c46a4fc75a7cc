// Single-crystal reflections of a phase generated from its symmetry down to
// the phase's d limit (pattern 1): the unique reflections of the Laue class,
// the satellites of the propagation vectors with a duplicate test under the
// group's rotations, the geometric factor 1 - v3^2/|v|^2 of v = UB S, then
// the list ordered by angle and mirrored into the phase's block at the end
// of the column. The duplicate test hashes the stored vectors on a grid and
// looks up every rotated image of a candidate, confirming each hit with
// Equivalent_Hkl_R, so it accepts and rejects exactly as a scan would.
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
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_internal.h"
#include "spacegroups/symmetry_build.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
namespace tr = tavelox::reflections;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTolerance = 2.0e-4f;  // that of Equivalent_Hkl_R
// More than twice the tolerance, so the interval of an image component plus or minus kTolerance
// touches at most two cells. For 0.3331 it runs from 0.3329 to 0.3333, cells 665 and 666, and a
// lookup visits at most 2 x 2 x 2 buckets per rotation.
constexpr float kCell = 5.0e-4f;       // grid side, above the tolerance

// Stored vectors hashed on a grid, with the distinct rotations of the group.
class Orbit_Store {
 public:
  // Must run before add or equivalent, since bucket needs a non-empty head_. Only the address of g
  // is kept, so the group has to outlive the lookups and stay unchanged during them.
  void prepare(std::size_t capacity, const tavelox::symmetry::SpaceGroup_Type& g) {
    group_ = &g;
    rotations_.clear();
    const int n = std::clamp(g.Multiplicity, 0, static_cast<int>(g.Ops.size()));
    for (int i = 0; i < n; ++i) {
      const auto& R = g.Ops[static_cast<std::size_t>(i)].Rot;
      // Operations that differ only in their translation share a Rot, and a second copy would only
      // repeat the same lookups.
      if (std::find(rotations_.begin(), rotations_.end(), R) == rotations_.end()) rotations_.push_back(R);
    }
    vecs_.clear();
    vecs_.reserve(capacity);
    next_.clear();
    next_.reserve(capacity);
    // The bucket count stays a power of two because bucket() masks with size - 1. It is at least
    // twice the capacity: 5000 vectors give 16384 buckets.
    std::size_t b = 1024;
    while (b < 2 * capacity) b *= 2;
    head_.assign(b, -1);
  }
  std::size_t size() const noexcept { return vecs_.size(); }
  void add(const std::array<float, 3>& v) {
    const std::size_t h = bucket(cell_of(v[0]), cell_of(v[1]), cell_of(v[2]));
    vecs_.push_back(v);
    // Chains are linked by index: the new vector points to the former head of its bucket, and -1
    // ends the chain. The old head must be saved here before the next line replaces it.
    next_.push_back(head_[h]);
    head_[h] = static_cast<int>(vecs_.size() - 1);
  }
  // A stored vector equivalent to s under the group (Equivalent_Hkl_R(s, T)).
  bool equivalent(const std::array<float, 3>& s) const {
    for (const auto& R : rotations_) {
      const tavelox::Vec3<float> im = tr::Hkl_Times_Matrix_R(s, R);
      std::array<std::int64_t, 3> lo{}, hi{};
      for (std::size_t c = 0; c < 3; ++c) {
        lo[c] = cell_of(im[c] - kTolerance);
        hi[c] = cell_of(im[c] + kTolerance);
      }
      for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
          for (std::int64_t z = lo[2]; z <= hi[2]; ++z)
            for (int i = head_[bucket(x, y, z)]; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
              const auto& T = vecs_[static_cast<std::size_t>(i)];
              // A bucket can also hold vectors from unrelated cells with the same hash, so the
              // components are compared first, and the call that goes through the group is made
              // only for a real match.
              if (std::fabs(T[0] - im[0]) <= kTolerance && std::fabs(T[1] - im[1]) <= kTolerance &&
                  std::fabs(T[2] - im[2]) <= kTolerance && tr::Equivalent_Hkl_R(s, T, *group_))
                return true;
            }
    }
    return false;
  }

 private:
  // Floor keeps the cells equally wide across zero: -0.0002 falls in cell -1 and 0.0002 in cell 0.
  static std::int64_t cell_of(float x) { return static_cast<std::int64_t>(std::floor(x / kCell)); }
  std::size_t bucket(std::int64_t x, std::int64_t y, std::int64_t z) const {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h) & (head_.size() - 1);
  }
  const tavelox::symmetry::SpaceGroup_Type* group_ = nullptr;
  std::vector<tavelox::Mat3<int>> rotations_;
  std::vector<std::array<float, 3>> vecs_;
  std::vector<int> next_;
  std::vector<int> head_;
};

struct Dmin_Work {
  std::vector<tr::Hkl_Entry_Type> records;
  Orbit_Store stored;
  tavelox::symmetry::SpaceGroup_Type group;
};
// The one instance is shared by all calls, so its vectors keep their storage between generations,
// and two generations must not run at the same time.
Dmin_Work& work() {
  static Dmin_Work w;
  return w;
}

void too_many(int capacity) {
  job::Write_Screen_Line_Value(" Too many reflections", capacity, 0.0f, 1);
  job::Stop_Warning_Message(" Too many reflections ", 1);
}

}  // namespace

// Fills the working rows of phase p, sorts them and copies them to the end of the table. A null ub
// is allowed and leaves GAM at 1. The phases before p must already have their counts, because both
// blocks are placed from them.
void Generate_Reflections_Dmin(int capacity, int p, const std::array<std::array<float, 3>, 3>* ub) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  constexpr int n = 1;
  if (p < 1 || p > job::kMaxPhases) return;
  if (!a.IREFS.allocated()) {
    job::Stop_Warning_Message(" => The reflections of phase " + std::to_string(p) +
                                  " cannot be generated: no reflection table",
                              1);
    return;
  }
  capacity = std::min(capacity, j.Sizes.MaxREFLX);
  job::Phase_Control& ph = job::Phase(p);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& cell = codes::Phase_Areas(p).Cell;
  // The wavelength of the phase's data; the single-crystal line's, or the pattern's, when none was read.
  float lambda = pp.Lambda > 0.0f ? pp.Lambda : (j.Control.SX_Lambda > 0.0f ? j.Control.SX_Lambda : pc.Lambda1);
  // Written as a negation so that a NaN wavelength is refused too.
  if (!(lambda > 0.0f)) {
    job::Stop_Warning_Message(" => No wavelength for generating the reflections of phase " + std::to_string(p), 1);
    return;
  }
  // 1. Range.
  float s_min = std::max(std::sin(pc.Thmin * kPi / 360.0f) / lambda, 0.001f);
  // Thmax is a 2theta angle in degrees, hence pi/360 for theta in radians. With 120 degrees and
  // 1.5 A, s_max = 0.866/1.5 = 0.577 and d_min = 0.5/0.577 = 0.866 A.
  float s_max = std::sin(pc.Thmax * kPi / 360.0f) / lambda;
  float d_max = 0.5f / s_min;
  float d_min = s_max > 0.0f ? 0.5f / s_max : 0.0f;
  if (pp.DLIM > 0.001f) {
    detail::listing(" => Generation of reflections limited by user to d > dmin: " + tio::fmt_f(pp.DLIM, 14, 6) +
                    " Angstroms");
    // The user's limit can only narrow the range: with s_max = 0.577, DLIM = 1.0 lowers it to 0.5,
    // while DLIM = 0.8 (0.625) changes nothing. d_min is then taken again from the result.
    s_max = std::min(s_max, 0.5f / pp.DLIM);
    d_min = 0.5f / s_max;
  }
  // 2. Symmetry.
  Dmin_Work& w = work();
  if (ph.Isy != 0) {
    w.group = {};
    tavelox::symmetry::Set_SpaceGroup(ph.Spg_Symbol.trimmed(), w.group);
  } else {
    w.group = codes::Phase_Areas(p).Space_Group;
  }
  detail::listing("");
  detail::listing(" => Laue symmetry " + std::string(w.group.Laue_Class.view()) +
                  " will be used to generate HKL for pattern# " + tio::fmt_i(1, 3));
  // 3. Unique reflections.
  const std::size_t cap = static_cast<std::size_t>(std::max(capacity, 1));
  // The buffer only grows and may be longer than cap after an earlier call, so the span passed
  // below is cut to cap.
  if (w.records.size() < cap) w.records.resize(cap);
  int N = 0;
  if (s_max > s_min)
    tr::Generate_Unique_Hkl_S_Range(cell, w.group, true, s_min, s_max, N,
                                    std::span<tr::Hkl_Entry_Type>(w.records.data(), cap));
  auto inv = [](float d) { return d > 0.0f ? 1.0f / d : 0.0f; };
  detail::listing(" => Reflections generated between S(1/d)min:" + tio::fmt_f(inv(d_max), 8, 4) +
                  " A-1 and S(1/d)max:" + tio::fmt_f(inv(d_min), 8, 4) + " A-1");
  detail::listing(" =>                                    dmax:" + tio::fmt_f(d_max, 8, 4) +
                  " A   and      dmin:" + tio::fmt_f(d_min, 8, 4) + " A");
  detail::listing(" => The number of primary reflections generated is: " + tio::fmt_i(N, 6));
  detail::listing(" => The maximum sinTheta/Lambda (gen.ref.) is: " + tio::fmt_f(s_max, 10, 4));
  detail::listing(" => The wavelength used for getting limits is: " + tio::fmt_f(lambda, 10, 4));

  // 4. Enumeration. Working rows after the rows of the earlier phases; the
  // mirrored block above the blocks of the earlier phases at the end.
  const int o = Phase_Block_Offset(p, n);
  // Rows already taken at the end of the table by the mirrored blocks of the earlier phases.
  int t0 = 0;
  for (int q = 1; q < p; ++q) t0 += std::max(0, Nrefl_Int(q, n));
  // Keeps the working block and its mirror apart. With MaxREFLX = 100, o = 10 and t0 = 20, room is
  // 34: working rows reach at most 44 and the mirror starts at 47 or above.
  const int room = (j.Sizes.MaxREFLX - t0 - o) / 2 - 1;  // rows that fit twice, as the single phase of 20000 gets 9999
  const int nvk = std::clamp(ph.Nvk, 0, codes::kMaxVectors);
  const bool has_k = nvk > 0;
  std::array<std::array<float, 3>, codes::kMaxVectors + 1> kv{};
  for (int m = 1; m <= nvk; ++m)
    for (std::size_t c = 0; c < 3; ++c) kv[static_cast<std::size_t>(m)][c] = codes::Vector(p, m).K[c].Value;
  // A null vector would put its satellites on top of the fundamental reflections. It is skipped,
  // but the other vectors keep their numbers.
  auto k_null = [&](int m) {
    const auto& k = kv[static_cast<std::size_t>(m)];
    return std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) < 1.0e-5f;
  };
  if (has_k) w.stored.prepare(static_cast<std::size_t>(std::max(room, 1)) + 1, w.group);
  int count = 0;
  bool stopped = false;
  // Appends one row. S holds the real indices, H the integer part, and slot the number of the
  // propagation vector, 0 for a fundamental reflection.
  auto store = [&](const std::array<float, 3>& S, float s, const std::array<int, 3>& H, int slot, int mult) {
    if (count >= room || o + count + 1 > capacity) {
      too_many(j.Sizes.MaxREFLX);
      // Returning leaves only the lambda, so the loops outside test this flag.
      stopped = true;
      return;
    }
    ++count;
    if (has_k) w.stored.add(S);
    const int row = o + count;
    const std::size_t ri = Row_Index(row, n);
    a.IREFS(ri) = Reflection_Code(p, 1, H[0], H[1], H[2]);
    a.MLT(ri) = mult;
    a.IHKL(ri) = slot;
    REFS(row, 4, n) = s;
    // Peak position as 2theta in degrees, the key of the later sort: s = 0.25 with lambda = 2
    // gives 2 x 30 = 60.
    REFS(row, 2, n) = 2.0f * tavelox::maths::ArcSin_Deg_sp(s * lambda);
    float gam = 1.0f;
    if (ub != nullptr) {
      std::array<float, 3> v{};
      for (std::size_t r = 0; r < 3; ++r) v[r] = (*ub)[r][0] * S[0] + (*ub)[r][1] * S[1] + (*ub)[r][2] * S[2];
      const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      // This is the squared sine of the angle between v and the third axis: v = (3, 0, 4) gives 1
      // - 16/25 = 0.36. A zero v has no direction and gets 1.
      gam = q > 0.0f ? 1.0f - v[2] * v[2] / q : 1.0f;
    }
    a.GAM(ri) = gam;
  };
  bool origin_done = false;
  for (int i = 0; i < N && !stopped; ++i) {
    const auto& rec = w.records[static_cast<std::size_t>(i)];
    const std::array<int, 3> H{rec.H[0], rec.H[1], rec.H[2]};
    if (std::abs(H[0]) > 127 || std::abs(H[1]) > 127 || std::abs(H[2]) > 127) continue;
    // The satellites of the origin, H = 0 plus each vector, go in once, ahead of all other rows,
    // so that later candidates are compared with them.
    if (has_k && !origin_done) {
      origin_done = true;
      for (int m = 1; m <= nvk && !stopped; ++m) {
        if (k_null(m)) continue;
        const auto& S = kv[static_cast<std::size_t>(m)];
        store(S, tr::SinTheta_Over_Lambda_R(S, cell), {0, 0, 0}, m, ph.Nvk_Negative == 'Y' ? 1 : 2);
      }
    }
    const bool zero_index = H[0] == 0 || H[1] == 0 || H[2] == 0;
    for (int sign : {1, -1}) {
      // The -H pass adds satellites only and starts at jj = 2. For H = (1, 0, 2) and k = (0, 0,
      // 0.25), the first pass tries (1, 0, 2) and (1, 0, 2.25), the second (-1, 0, -1.75).
      if (sign < 0 && !(has_k && zero_index)) break;
      for (int jj = sign > 0 ? 1 : 2; jj <= nvk + 1 && !stopped; ++jj) {
        if (jj >= 2 && k_null(jj - 1)) continue;
        std::array<float, 3> S{};
        for (std::size_t c = 0; c < 3; ++c)
          S[c] = static_cast<float>(sign * H[c]) + (jj >= 2 ? kv[static_cast<std::size_t>(jj - 1)][c] : 0.0f);
        if (has_k && w.stored.size() > 0 && w.stored.equivalent(S)) continue;
        const float s = tr::SinTheta_Over_Lambda_R(S, cell);
        // Adding k changes s, so the range that H met has to be tested again for the satellite.
        if (s > s_max || s < s_min) continue;
        // With Irf = -1 the fundamental reflections are left out and only satellites are stored.
        if (jj == 1 && pp.Irf == -1) continue;
        store(S, s, {sign * H[0], sign * H[1], sign * H[2]}, jj - 1, rec.Mult);
      }
    }
  }
  if (stopped) return;

  // 5. End.
  Nrefl(p, n) = count;
  Sort_Pattern_Reflections(n, j.Sizes.MaxREFLX, p);
  const int top = j.Sizes.MaxREFLX - t0;
  for (int i = 1; i <= count; ++i) {
    // The order is reversed, with the smallest angle on the highest row: for top = 100 and count =
    // 3, rows o+1 to o+3 go to 100, 99 and 98. As room keeps the blocks apart, no source row is
    // overwritten before it is read.
    const int from = o + i, to = top + 1 - i;
    const std::size_t rf = Row_Index(from, n), rt = Row_Index(to, n);
    a.IREFS(rt) = a.IREFS(rf);
    for (int item = 1; item <= 4; ++item) REFS(to, item, n) = REFS(from, item, n);
    a.IHKL(rt) = a.IHKL(rf);
    a.GAM(rt) = a.GAM(rf);
    a.MLT(rt) = a.MLT(rf);
    a.ICOD(rt) = 1;
    a.SIGM(rt) = 0.1f;
  }
  detail::listing(" => The final number of reflections is: " + tio::fmt_i(count, 6));
  // From here Integrated_Block_Offset finds the mirrored block, and later phases place theirs
  // below it.
  Nrefl_Int(p, n) = count;
  pp.Nobs_Int = count;
  pp.SumF2_Obs = pp.SumF_Obs = pp.SumF2w_Obs = 1.0f;
}

}  // namespace refine::reflections
