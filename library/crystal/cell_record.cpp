// The unit-cell record: constructor, Cartesian frames, reciprocal cell, volume
// with its standard deviation and the derivatives of the Cartesian matrix.
// Single precision throughout, angles in degrees; errors in Cell_Error.
// The "C" frame is that of W. R. Busing and H. A. Levy, Acta Cryst. 22 (1967) 457.
#include <cmath>

#include "crystal/cell.h"
#include "crystal/cell_internal.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_eigen3.h"
#include "foundations/small_geometry_vectors.h"

namespace tavelox::cell {

using maths::Cos_Deg_sp;
using maths::Sin_Deg_sp;

namespace {

constexpr double kRad = 0.017453292519943295;

using detail::V4f;

bool frame_is_a(std::optional<std::string_view> frame) noexcept {
  return frame && !frame->empty() && ((*frame)[0] == 'A' || (*frame)[0] == 'a');
}

// Volume radicand 2P + S with the cosines accumulated in the order alpha,
// beta, gamma; negative for an angle triple that cannot close a cell.
float volume_radicand(float c1, float c2, float c3) noexcept {
  const float p = c1 * c2 * c3;
  const float s = 1.0f - c1 * c1 - c2 * c2 - c3 * c3;
  return 2.0f * p + s;
}

// Cosines and sines of three angles, each evaluated once (the record's
// constructor needs every one of them in several of its steps).
struct Trig {
  float c1, c2, c3, s1, s2, s3;
};

// The values of Cos_Deg_sp and Sin_Deg_sp, through the cheaper equal path.
[[gnu::always_inline]] inline Trig trig_of(const Vec3<float>& angles) noexcept {
  const detail::Sin_Cos3 t = detail::sin_cos_deg3(angles);
  return {t.c[0], t.c[1], t.c[2], t.s[0], t.s[1], t.s[2]};
}

[[gnu::always_inline]] inline Mat3<float> cartesian_matrix(const Vec3<float>& lengths, const Trig& t,
                             std::optional<std::string_view> frame) noexcept {
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  const float ca = t.c1, cb = t.c2, cg = t.c3, sa = t.s1, sb = t.s2, sg = t.s3;
  Mat3<float> m{};
  if (frame_is_a(frame)) {
    const float cas = (cg * cb - ca) / (sg * sb);
    const float sas = std::sqrt(1.0f - cas * cas);
    m[0] = {a, b * cg, c * cb};
    m[1] = {0.0f, b * sg, -c * sb * cas};
    m[2] = {0.0f, 0.0f, c * sb * sas};
  } else {
    const float cgs = (ca * cb - cg) / (sa * sb);
    const float sgs = std::sqrt(1.0f - cgs * cgs);
    m[0] = {a * sb * sgs, 0.0f, 0.0f};
    m[1] = {-a * sb * cgs, b * sa, 0.0f};
    m[2] = {a * cb, b * ca, c};
  }
  return m;
}

[[gnu::always_inline]] inline void reciprocal_cell(const Vec3<float>& lengths, const Trig& t, Vec3<float>& recip_lengths, Vec3<float>& recip_angles,
                     float& volume, float& recip_volume) noexcept {
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  const float c1 = t.c1, c2 = t.c2, c3 = t.c3, s1 = t.s1, s2 = t.s2, s3 = t.s3;
  volume = a * b * c * std::sqrt(std::fabs(volume_radicand(c1, c2, c3)));
  // The quotients four to a vector division (each lane rounds as the single
  // division would).
  const V4f lengths_by_volume = V4f{s1 * b * c, s2 * c * a, s3 * a * b, 1.0f} / volume;
  recip_volume = lengths_by_volume[3];
  recip_lengths = {lengths_by_volume[0], lengths_by_volume[1], lengths_by_volume[2]};
  const V4f cosines = V4f{c2 * c3 - c1, c3 * c1 - c2, c1 * c2 - c3, 1.0f} / V4f{s2 * s3, s3 * s1, s1 * s2, 1.0f};
  recip_angles = detail::arccos_deg3(cosines);
}

}  // namespace

void Clear_Error_Cell() noexcept { clear_error(Cell_Error, Cell_Error_Text); }

Mat3<float> Cartesian_Matrix_From_Params(const Vec3<float>& lengths, const Vec3<float>& angles,
                                         std::optional<std::string_view> frame) noexcept {
  return cartesian_matrix(lengths, trig_of(angles), frame);
}

void Reciprocal_Cell_From_Params(const Vec3<float>& lengths, const Vec3<float>& angles, Vec3<float>& recip_lengths,
                                 Vec3<float>& recip_angles, float& volume, float& recip_volume) noexcept {
  reciprocal_cell(lengths, trig_of(angles), recip_lengths, recip_angles, volume, recip_volume);
}

namespace {

// The constructor's steps, compiled once for every processor and once more
// for processors with AVX2 (kWide), where the sines and cosines of three
// angles take one vector of four doubles; the arithmetic is the same.
template <bool kWide>
[[gnu::always_inline]] inline void build_unit_cell(const Vec3<float>& lengths, const Vec3<float>& angles, Cell_Type& cell,
                                                   std::optional<std::string_view> frame,
                                                   const std::optional<Vec3<float>>& length_std,
                                                   const std::optional<Vec3<float>>& angle_std) noexcept {
  Clear_Error_Cell();
  if (length_std && angle_std) {
    cell.Cell_Lengths_Std = *length_std;
    cell.Cell_Angles_Std = *angle_std;
  } else {
    cell.Cell_Lengths_Std = {};
    cell.Cell_Angles_Std = {};
    cell.Cell_Aux = {};
  }
  // The chain from the angles to the reciprocal cosines runs on local values
  // (not through the record's memory).
  const Vec3<float> lens = lengths;
  Vec3<float> ang;
  for (std::size_t i = 0; i < 3; ++i) ang[i] = angles[i] < 1.0e-5f ? 90.0f : angles[i];
  cell.Cell_Lengths = lens;
  cell.Cell_Angles = ang;

#if defined(TAVELOX_CELL_WIDE_TRIG)
  detail::Sin_Cos3 w;
  if constexpr (kWide) w = detail::sin_cos_deg3_wide(ang);
  else w = detail::sin_cos_deg3(ang);
  const Trig t{w.c[0], w.c[1], w.c[2], w.s[0], w.s[1], w.s[2]};
#else
  const Trig t = trig_of(ang);
#endif
  Vec3<float> recip_angles;
  reciprocal_cell(lens, t, cell.Recip_Lengths, recip_angles, cell.Cell_Volume, cell.Recip_Volume);
  cell.Recip_Angles = recip_angles;
  // The volume takes the radicand's absolute value, which hides an angle triple
  // such as (10, 10, 100) that cannot close any cell: it is reported instead of
  // being passed on as a plausible record.
  const bool impossible = volume_radicand(t.c1, t.c2, t.c3) < 0.0f;

  cell.Cr_Orth_cel = cartesian_matrix(cell.Cell_Lengths, t, frame);
  if (frame) {
    cell.Cart_Frame = frame->empty() ? std::string_view(" ") : frame->substr(0, 1);
  } else {
    cell.Cart_Frame = "C";
  }
  // Inverse_3x3_Checked's arithmetic in line (the routine itself runs for a
  // singular matrix, to leave its error state).
  int ier = 0;
  {
    const Mat3<float>& m = cell.Cr_Orth_cel;
    const Mat3<float> adj = small_geometry::detail::adjugate(m);
    const float det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    if (std::fabs(det) >= 1.0e-20f) {
      small_geometry::Clear_Error_Geom();
      const V4f q0 = V4f{adj[0][0], adj[0][1], adj[0][2], adj[1][0]} / det;
      const V4f q1 = V4f{adj[1][1], adj[1][2], adj[2][0], adj[2][1]} / det;
      cell.Orth_Cr_cel[0] = {q0[0], q0[1], q0[2]};
      cell.Orth_Cr_cel[1] = {q0[3], q1[0], q1[1]};
      cell.Orth_Cr_cel[2] = {q1[2], q1[3], adj[2][2] / det};
    } else {
      small_geometry::Inverse_3x3_Checked(m, cell.Orth_Cr_cel, ier);
    }
  }
  if (ier != 0) {
    set_error(Cell_Error, Cell_Error_Text,
              impossible ? " The provided angles cannot set a unit cell!" : " Bad cell parameters");
    return;
  }

  const float a = cell.Cell_Lengths[0], b = cell.Cell_Lengths[1], c = cell.Cell_Lengths[2];
  const float ca = t.c1, cb = t.c2, cg = t.c3;
  cell.GD[0] = {a * a, a * b * cg, a * c * cb};
  cell.GD[1] = {a * b * cg, b * b, b * c * ca};
  cell.GD[2] = {a * c * cb, b * c * ca, c * c};

  const float as = cell.Recip_Lengths[0], bs = cell.Recip_Lengths[1], cs = cell.Recip_Lengths[2];
#if defined(TAVELOX_CELL_WIDE_TRIG)
  Vec3<float> cos_recip;
  if constexpr (kWide) cos_recip = detail::cos_deg3_wide(recip_angles);
  else cos_recip = detail::cos_deg3(recip_angles);
#else
  const Vec3<float> cos_recip = detail::cos_deg3(recip_angles);
#endif
  const float cas = cos_recip[0], cbs = cos_recip[1], cgs = cos_recip[2];
  cell.GR[0] = {as * as, as * bs * cgs, as * cs * cbs};
  cell.GR[1] = {as * bs * cgs, bs * bs, bs * cs * cas};
  cell.GR[2] = {as * cs * cbs, bs * cs * cas, cs * cs};

  if (cell.Cart_Frame.view()[0] == 'C') {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        cell.BL_M[i][j] = cell.Orth_Cr_cel[j][i];
        cell.BL_Minv[i][j] = cell.Cr_Orth_cel[j][i];
      }
    }
  } else {
    const float sbs = detail::sin_deg(cell.Recip_Angles[1]), sgs = detail::sin_deg(cell.Recip_Angles[2]);
    cell.BL_M[0] = {as, bs * cgs, cs * cbs};
    cell.BL_M[1] = {0.0f, bs * sgs, -cs * sbs * ca};
    cell.BL_M[2] = {0.0f, 0.0f, 1.0f / c};
    small_geometry::Inverse_3x3_Checked(cell.BL_M, cell.BL_Minv, ier);
    if (ier != 0) {
      set_error(Cell_Error, Cell_Error_Text,
                impossible ? " The provided angles cannot set a unit cell!" : " Bad cell parameters");
      return;
    }
  }
  if (impossible) set_error(Cell_Error, Cell_Error_Text, " The provided angles cannot set a unit cell!");
}

using Unit_Cell_Builder = void (*)(const Vec3<float>&, const Vec3<float>&, Cell_Type&, std::optional<std::string_view>,
                                   const std::optional<Vec3<float>>&, const std::optional<Vec3<float>>&) noexcept;

void build_unit_cell_portable(const Vec3<float>& lengths, const Vec3<float>& angles, Cell_Type& cell,
                              std::optional<std::string_view> frame, const std::optional<Vec3<float>>& length_std,
                              const std::optional<Vec3<float>>& angle_std) noexcept {
  build_unit_cell<false>(lengths, angles, cell, frame, length_std, angle_std);
}

#if defined(TAVELOX_CELL_WIDE_TRIG)
[[gnu::target("avx2")]] void build_unit_cell_avx2(const Vec3<float>& lengths, const Vec3<float>& angles,
                                                  Cell_Type& cell, std::optional<std::string_view> frame,
                                                  const std::optional<Vec3<float>>& length_std,
                                                  const std::optional<Vec3<float>>& angle_std) noexcept {
  build_unit_cell<true>(lengths, angles, cell, frame, length_std, angle_std);
}
#endif

Unit_Cell_Builder fastest_builder() noexcept {
#if defined(TAVELOX_CELL_WIDE_TRIG)
  if (__builtin_cpu_supports("avx2")) return build_unit_cell_avx2;
#endif
  return build_unit_cell_portable;
}

}  // namespace

void Set_Unit_Cell(const Vec3<float>& lengths, const Vec3<float>& angles, Cell_Type& cell,
                   std::optional<std::string_view> frame, const std::optional<Vec3<float>>& length_std,
                   const std::optional<Vec3<float>>& angle_std) noexcept {
  static const Unit_Cell_Builder fastest = fastest_builder();
  (detail::Portable_Unit_Cell ? build_unit_cell_portable : fastest)(lengths, angles, cell, frame, length_std,
                                                                    angle_std);
}

namespace detail {

bool acos_lanes_match_library() noexcept {
  // Each range of the formula, its ends and both signs: 16384 steps across
  // -1..1 and the floats next to +-1/2, +-1 and 2^-26 (a C library with
  // another arc cosine differs at thousands of them).
  const auto same = [](V4f x) {
    V4i ok;
    const V4f a = acos_lanes(x, ok);
    for (std::size_t i = 0; i < 4; ++i)
      if (ok[i] != 0 && std::bit_cast<int>(a[i]) != std::bit_cast<int>(std::acos(x[i]))) return false;
    return true;
  };
  for (int k = 0; k < 16384; k += 4) {
    V4f x;
    for (int i = 0; i < 4; ++i) x[i] = -1.0f + static_cast<float>(2 * (k + i) + 1) / 16384.0f;
    if (!same(x)) return false;
  }
  for (const float e : {0.5f, 1.0f, 1.4901161e-8f}) {
    V4f x = {std::nextafter(e, 0.0f), std::nextafter(e, 2.0f), -std::nextafter(e, 0.0f), -std::nextafter(e, 2.0f)};
    if (!same(x)) return false;
  }
  return true;
}

// The steps of Set_Unit_Cell for the default frame up to GD, with the same
// arithmetic: the determinant is Inverse_3x3_Checked's, and that routine
// itself runs when the matrix is singular, so that it leaves its error state
// as the constructor would; otherwise that state is cleared, as there.
bool unit_cell_metric(const Vec3<float>& lengths, const Vec3<float>& angles, Mat3<float>& gd) noexcept {
  Clear_Error_Cell();
  Vec3<float> ang{};
  for (int i = 0; i < 3; ++i) ang[i] = angles[i] < 1.0e-5f ? 90.0f : angles[i];
  const Trig t = trig_of(ang);
  const float radicand = volume_radicand(t.c1, t.c2, t.c3);
  const bool impossible = radicand < 0.0f;
  // With the radicand above 1e-3 every sine exceeds 0.03 in size, as does the
  // sine of the reciprocal angle in the matrix, so that with lengths in
  // 1e-3..1e10 the determinant a sb sgs . b sa c is finite and far above
  // 1e-20 whatever its rounding: the matrix is not singular.
  auto length_ok = [](float x) { return x >= 1.0e-3f && x <= 1.0e10f; };
  const bool regular = radicand > 1.0e-3f && length_ok(lengths[0]) && length_ok(lengths[1]) && length_ok(lengths[2]);
  bool singular = false;
  if (!regular) {
    const Mat3<float> m = cartesian_matrix(lengths, t, std::nullopt);
    const Mat3<float> adj = small_geometry::detail::adjugate(m);
    const float det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    singular = !(std::fabs(det) >= 1.0e-20f);
    if (singular) {
      Mat3<float> inverse{};
      int ier = 0;
      small_geometry::Inverse_3x3_Checked(m, inverse, ier);
    }
  }
  if (singular) {
    set_error(Cell_Error, Cell_Error_Text,
              impossible ? " The provided angles cannot set a unit cell!" : " Bad cell parameters");
    return false;
  }
  small_geometry::Clear_Error_Geom();
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  const float ca = t.c1, cb = t.c2, cg = t.c3;
  gd[0] = {a * a, a * b * cg, a * c * cb};
  gd[1] = {a * b * cg, b * b, b * c * ca};
  gd[2] = {a * c * cb, b * c * ca, c * c};
  if (impossible) {
    set_error(Cell_Error, Cell_Error_Text, " The provided angles cannot set a unit cell!");
    return false;
  }
  return true;
}

}  // namespace detail

void Cell_Volume_Sigma(const Vec3<float>& lengths, const Vec3<float>& angles, const Vec3<float>& length_std,
                       const Vec3<float>& angle_std, float& volume, float& volume_std) noexcept {
  volume = 0.0f;
  volume_std = 0.0f;
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  const float ca = Cos_Deg_sp(angles[0]), cb = Cos_Deg_sp(angles[1]), cg = Cos_Deg_sp(angles[2]);
  const float q = std::sqrt((-cb + 2.0f * ca * cg) * cb + (1.0f - ca * ca - cg * cg));
  volume = a * b * c * q;
  const float sl = std::fabs(length_std[0]) + std::fabs(length_std[1]) + std::fabs(length_std[2]);
  const float sang = std::fabs(angle_std[0]) + std::fabs(angle_std[1]) + std::fabs(angle_std[2]);
  if (sl < 1.0e-5f && sang < 1.0e-5f) return;

  const float ta = length_std[0] * b * c * q;
  const float tb = length_std[1] * a * c * q;
  const float tc = length_std[2] * a * b * q;
  const float sa = Sin_Deg_sp(angles[0]), sb = Sin_Deg_sp(angles[1]), sg = Sin_Deg_sp(angles[2]);
  const double tal = static_cast<double>((ca - cb * cg) * angle_std[0] * a * b * c * (sa / q)) * kRad;
  const double tbe = static_cast<double>((cb - ca * cg) * angle_std[1] * a * b * c * (sb / q)) * kRad;
  const double tga = static_cast<double>((cg - ca * cb) * angle_std[2] * a * b * c * (sg / q)) * kRad;
  const float lsum = ta * ta + tb * tb + tc * tc;
  const double total = static_cast<double>(lsum) + tal * tal + tbe * tbe + tga * tga;
  volume_std = std::sqrt(static_cast<float>(total));
}

float Volume_Std_Of_Cell(const Cell_Type& cell) noexcept {
  const Vec3<float>& sl = cell.Cell_Lengths_Std;
  const Vec3<float>& sa = cell.Cell_Angles_Std;
  const float sum_l = std::fabs(sl[0]) + std::fabs(sl[1]) + std::fabs(sl[2]);
  const float sum_a = std::fabs(sa[0]) + std::fabs(sa[1]) + std::fabs(sa[2]);
  if (sum_l < 1.0e-5f && sum_a < 1.0e-5f) return 0.0f;
  const Vec3<float>& len = cell.Cell_Lengths;
  const Vec3<float>& ang = cell.Cell_Angles;
  float g =
      (sl[0] / len[0]) * (sl[0] / len[0]) + (sl[1] / len[1]) * (sl[1] / len[1]) + (sl[2] / len[2]) * (sl[2] / len[2]);
  if (sum_a > 1.0e-5f) {
    const float ca = Cos_Deg_sp(ang[0]), cb = Cos_Deg_sp(ang[1]), cg = Cos_Deg_sp(ang[2]);
    const double q2 = static_cast<double>((-cb + 2.0f * ca * cg) * cb + (1.0f - ca * ca - cg * cg));
    const std::array<float, 3> gt = {ca - cb * cg, cb - ca * cg, cg - ca * cb};
    for (int i = 0; i < 3; ++i) {
      const double s = static_cast<double>(sa[i]) * kRad;
      const auto f = static_cast<float>(s * s / (q2 * q2));
      const float sn = Sin_Deg_sp(ang[i]);
      g += f * (sn * sn) * (gt[i] * gt[i]);
    }
  }
  return std::sqrt(g) * cell.Cell_Volume;
}

void Cartesian_Matrix_Derivatives(const Cell_Type& cell, Cell_Derivatives_Type& derivs,
                                  std::optional<std::string_view> frame) noexcept {
  derivs = {};
  auto& d = derivs.Der;
  const float a = cell.Cell_Lengths[0], b = cell.Cell_Lengths[1], c = cell.Cell_Lengths[2];
  const Vec3<float>& ang = cell.Cell_Angles;
  const float ca = Cos_Deg_sp(ang[0]), cb = Cos_Deg_sp(ang[1]), cg = Cos_Deg_sp(ang[2]);
  const float sa = Sin_Deg_sp(ang[0]), sb = Sin_Deg_sp(ang[1]), sg = Sin_Deg_sp(ang[2]);
  if (frame_is_a(frame)) {
    const float g = (ca - cb * cg) / sg;
    const float t = std::sqrt(sb * sb - g * g);
    const float gp = (cb - ca * cg) / (sg * sg);
    d[0][0][0] = 1.0f;
    d[1][0][1] = cg;
    d[1][1][1] = sg;
    d[2][0][2] = cb;
    d[2][1][2] = g;
    d[2][2][2] = t;
    d[3][1][2] = -c * sa / sg;
    d[3][2][2] = c * g * sa / (t * sg);
    d[4][0][2] = -c * sb;
    d[4][1][2] = c * sb * cg / sg;
    d[4][2][2] = c * (sb * cb - g * sb * cg / sg) / t;
    d[5][0][1] = -b * sg;
    d[5][1][1] = b * cg;
    d[5][1][2] = c * gp;
    d[5][2][2] = -c * g * gp / t;
  } else {
    const float h = (cg - ca * cb) / sa;
    const float t = std::sqrt(sb * sb - h * h);
    const float hp = (cb - ca * cg) / (sa * sa);
    d[0][0][0] = t;
    d[0][1][0] = h;
    d[0][2][0] = cb;
    d[1][1][1] = sa;
    d[1][2][1] = ca;
    d[2][2][2] = 1.0f;
    d[3][0][0] = -a * h * hp / t;
    d[3][1][0] = a * hp;
    d[3][1][1] = b * ca;
    d[3][2][1] = -b * sa;
    d[4][0][0] = a * (sb * cb - h * ca * sb / sa) / t;
    d[4][1][0] = a * ca * sb / sa;
    d[4][2][0] = -a * sb;
    d[5][0][0] = a * h * sg / (t * sa);
    d[5][1][0] = -a * sg / sa;
  }
}

}  // namespace tavelox::cell
