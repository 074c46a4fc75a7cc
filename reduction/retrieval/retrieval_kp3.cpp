// Vertical integration of the KP3 detector bank: 128 tubes 1.25 degrees
// apart, 128 cells each, moved through a few frames. The frames of the active
// numors are normalised to one monitor and corrected by the efficiencies into
// an image (cell x common two-theta grid, written as "kp3.bin"), then a band
// of cells is added along the Debye-Scherrer cones: a cell at elevation e
// seen at in-plane angle x lies on the cone of cos(2theta) = cos(e) cos(x).
// Single precision throughout, as the image and the pattern are.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "reduction/retrieval/retrieval.h"
#include "reduction/retrieval/retrieval_internal.h"

namespace reduction::retrieval {

namespace textio = tavelox::textio;
namespace rawdata = tavelox::rawdata;
namespace patterns = tavelox::patterns;
using tavelox::nint;

namespace {

constexpr int kCells = kKP3Cells;
constexpr int kDets = kKP3Detectors;
constexpr int kFrameValues = kCells * kDets;
constexpr float kDetectorSpacing = 1.25f;
constexpr float kMaxSpan = 1.25f;
constexpr float kInterpolationStep = 0.1f;

// The run's tables: efficiency E(cell, detector), active cells M, the
// detectors' angle offsets and whether a calibration filled them
// ([d * 128 + c]). The offsets are kept with E and M: a later call of the
// run without a calibration record uses the same calibration throughout,
// not the kept efficiencies with every detector at the bank angle.
struct KP3_Tables {
  std::vector<float> E = std::vector<float>(kFrameValues, 1.0f);
  std::vector<unsigned char> M = std::vector<unsigned char>(kFrameValues, 1);
  std::vector<float> offsets = std::vector<float>(kDets, 0.0f);
  bool calibrated = false;
};
thread_local KP3_Tables tables;

void fail(std::string_view text) { tavelox::set_error(rawdata::Numor_Error, rawdata::Numor_Error_Text, text); }

float monitor_of(const rawdata::Powder_Numor_Type& r, int k) { return r.Per_Frame_Values(1, static_cast<std::size_t>(k)); }
float angle_of(const rawdata::Powder_Numor_Type& r, int k) { return r.Per_Frame_Values(3, static_cast<std::size_t>(k)); }

// Frames of a numor that the record really holds.
int frames_of(const rawdata::Powder_Numor_Type& r) {
  const int f = std::min<int>(r.N_Frames, static_cast<int>(std::min(r.Counts.cols(), r.Per_Frame_Values.cols())));
  return std::max(f, 0);
}

bool shape_ok(const rawdata::Powder_Numor_Type& r) {
  return r.Per_Frame_Values.rows() >= 4 && static_cast<int>(r.Counts.rows()) >= kFrameValues && frames_of(r) >= 1;
}

}  // namespace

namespace detail {
void reset_kp3_tables() { tables = KP3_Tables{}; }
}  // namespace detail

void Reset_KP3_Tables() { detail::reset_kp3_tables(); }

std::array<int, 2> KP3_Band(std::optional<float> percent) {
  int h = nint(0.64f * percent.value_or(100.0f));
  h = std::clamp(h, 1, 64);
  return {65 - h, 64 + h};
}

bool Write_KP3_Calibration_Image(const rawdata::Calibration_Type& cal, std::string_view file_name) {
  if (cal.Num_Cells != kCells || cal.Num_Det != kDets || cal.Efficiency.rows() != kCells ||
      cal.Efficiency.cols() != kDets || cal.Active.rows() != kCells || cal.Active.cols() != kDets) {
    fail(" The KP3 calibration does not hold 128 cells of 128 detectors");
    return false;
  }
  detail::Binary_File f;
  f.reserve(8 + 4 * kFrameValues);
  f.put_int(kCells);
  f.put_int(kDets);
  for (int d = 0; d < kDets; ++d)
    for (int c = 0; c < kCells; ++c) {
      const auto uc = static_cast<std::size_t>(c), ud = static_cast<std::size_t>(d);
      f.put_int(cal.Active(uc, ud) != 0 ? nint(1000.0f * cal.Efficiency(uc, ud)) : 0);
    }
  if (!f.write(file_name)) {
    tavelox::set_error(rawdata::Numor_Error, rawdata::Numor_Error_Text, std::string_view(" Error writing the file: "),
                       file_name);
    return false;
  }
  return true;
}

void Integrate_KP3_Detector(std::span<const rawdata::Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                            const std::vector<bool>& excluded, patterns::Diffraction_Pattern_Type& pattern,
                            std::optional<float> norm, std::optional<float> percent,
                            const rawdata::Calibration_Type* calibration) {
  pattern = {};
  const double start = detail::cpu_seconds();
  rawdata::Clear_Error_Numor();
  n = std::min(n, static_cast<int>(numors.size()));
  if (n < 1) return fail(" Number of Numors in the List is zero!");
  const int n_act = std::min(n, static_cast<int>(active.size()));
  if (std::count(active.begin(), active.begin() + n_act, true) == 0)
    return fail(" Number of active Numors in the List was zero!");
  if (calibration != nullptr) {
    const auto& cal = *calibration;
    if (cal.Efficiency.rows() != kCells || cal.Efficiency.cols() != kDets || cal.Active.rows() != kCells ||
        cal.Active.cols() != kDets || cal.Det_Position.size() < static_cast<std::size_t>(kDets))
      return fail(" The KP3 calibration does not hold 128 cells of 128 detectors");
    for (int d = 0; d < kDets; ++d)
      for (int c = 0; c < kCells; ++c) {
        const auto uc = static_cast<std::size_t>(c), ud = static_cast<std::size_t>(d);
        tables.E[ud * kCells + uc] = cal.Efficiency(uc, ud);
        tables.M[ud * kCells + uc] = cal.Active(uc, ud) != 0 ? 1 : 0;
      }
    for (int d = 0; d < kDets; ++d)
      tables.offsets[static_cast<std::size_t>(d)] = cal.Det_Position[static_cast<std::size_t>(d)];
    tables.calibrated = true;
  }
  float m0 = norm.value_or(1.0f);
  std::vector<int> act;  // list indices of the active numors
  for (int i = 0; i < n_act; ++i) {
    if (!active[static_cast<std::size_t>(i)]) continue;
    const auto& r = numors[static_cast<std::size_t>(i)];
    if (!shape_ok(r)) return fail(" A KP3 numor without 16384 cells per frame and its frame table was given!");
    const int nf = frames_of(r);
    for (int k = 0; k < nf; ++k)
      if (!(monitor_of(r, k) > 0.0f) && !(monitor_of(r, k) < 0.0f))
        return fail(" A frame of a KP3 numor has a zero monitor: the frames cannot be normalised!");
    if (act.empty() && !norm) m0 = monitor_of(r, 0);
    float span = 0.0f;
    for (int k = 0; k + 1 < nf; ++k) span += std::abs(angle_of(r, k + 1) - angle_of(r, k));
    if (span > kMaxSpan) return fail(" The number of frames and step for each frame are incompatible with this routine!");
    act.push_back(i);
  }
  const int J = static_cast<int>(act.size());
  int F = 0;
  for (int i : act) F = std::max(F, frames_of(numors[static_cast<std::size_t>(i)]));
  const std::size_t uF = static_cast<std::size_t>(F);
  // A(k, c, d, j) at ((j * 128 + d) * 128 + c) * F + k; B(k, d, j) at (j * 128 + d) * F + k.
  std::vector<float> A(static_cast<std::size_t>(J) * kFrameValues * uF, 0.0f);
  std::vector<float> B(static_cast<std::size_t>(J) * kDets * uF, 0.0f);
  const auto a_at = [&](int k, int c, int d, int j) -> float& {
    return A[((static_cast<std::size_t>(j) * kDets + static_cast<std::size_t>(d)) * kCells + static_cast<std::size_t>(c)) * uF +
             static_cast<std::size_t>(k)];
  };
  const auto b_at = [&](int k, int d, int j) -> float& {
    return B[(static_cast<std::size_t>(j) * kDets + static_cast<std::size_t>(d)) * uF + static_cast<std::size_t>(k)];
  };
  float tthmax = -1.0e30f;
  for (int j = 0; j < J; ++j) {
    const auto& r = numors[static_cast<std::size_t>(act[static_cast<std::size_t>(j)])];
    const int nf = frames_of(r);
    for (int k = 0; k < nf; ++k) {
      const float f = m0 / monitor_of(r, k);
      const auto uk = static_cast<std::size_t>(k);
      for (int p = 0; p < 64; ++p) {
        const int d1 = 2 * p, d2 = 2 * p + 1;  // detectors 2p-1 and 2p, 0-based
        for (int m = 0; m < kCells; ++m) {
          const float e1 = tables.E[static_cast<std::size_t>(d1) * kCells + static_cast<std::size_t>(m)];
          const float v1 = r.Counts(static_cast<std::size_t>(256 * p + m), uk);
          a_at(k, m, d1, j) = e1 != 0.0f ? v1 * f / e1 : 0.0f;
          // The second tube of a pair is stored from its top cell down.
          const int c2 = kCells - 1 - m;
          const float e2 = tables.E[static_cast<std::size_t>(d2) * kCells + static_cast<std::size_t>(c2)];
          const float v2 = r.Counts(static_cast<std::size_t>(256 * p + 128 + m), uk);
          a_at(k, c2, d2, j) = e2 != 0.0f ? v2 * f / e2 : 0.0f;
        }
      }
      const float a = angle_of(r, k);
      if (!tables.calibrated) {
        b_at(k, kDets - 1, j) = a;
        for (int d = kDets - 2; d >= 0; --d) b_at(k, d, j) = b_at(k, d + 1, j) - kDetectorSpacing;
      } else {
        for (int d = 0; d < kDets; ++d) b_at(k, d, j) = a + tables.offsets[static_cast<std::size_t>(d)];
      }
      for (int d = 0; d < kDets; ++d) tthmax = std::max(tthmax, b_at(k, d, j));
    }
  }
  const int P = kCells * F;
  const int istep = nint(1000.0f * tthmax / static_cast<float>(P - 1));
  if (P < 2 || istep <= 0)
    return fail(" The two-theta grid of the KP3 numors has no positive step (largest angle at or below zero)!");
  const float step = static_cast<float>(istep) * 0.001f;
  const std::size_t uP = static_cast<std::size_t>(P);
  std::vector<float> X(uP), C(uP * kCells, 0.0f), D(uP * kCells, 0.0f);  // C(c, i) at i * 128 + c
  std::vector<int> K(uP, 0);
  for (int i = 0; i < P; ++i) X[static_cast<std::size_t>(i)] = static_cast<float>(50 + i * istep) * 0.001f;
  // The grid point and the interpolation of a sample depend on the numor,
  // detector and frame only: found once, then used for every cell (the
  // additions into each C(c, i) keep their order over numor, detector, frame).
  std::vector<int> grid_of(uF), prev_of(uF);
  std::vector<float> delta_of(uF);
  for (int j = 0; j < J; ++j) {
    const int nf = frames_of(numors[static_cast<std::size_t>(act[static_cast<std::size_t>(j)])]);
    for (int d = 0; d < kDets; ++d) {
      if (static_cast<std::size_t>(d) < excluded.size() && excluded[static_cast<std::size_t>(d)]) continue;
      for (int k = 0; k < nf; ++k) {
        const float t = b_at(k, d, j);
        const auto uk = static_cast<std::size_t>(k);
        grid_of[uk] = tavelox::maths::Bisect_Table(X, t) - 1;
        prev_of[uk] = std::max(k - 1, 0);
        delta_of[uk] = t - b_at(prev_of[uk], d, j);
      }
      for (int c = 0; c < kCells; ++c) {
        if (tables.M[static_cast<std::size_t>(d) * kCells + static_cast<std::size_t>(c)] == 0) continue;
        for (int k = 0; k < nf; ++k) {
          const auto uk = static_cast<std::size_t>(k);
          const int i = grid_of[uk];
          const int kp = prev_of[uk];
          const float delta = delta_of[uk];
          float& cell = C[static_cast<std::size_t>(i) * kCells + static_cast<std::size_t>(c)];
          if (std::abs(delta) <= kInterpolationStep) {
            cell += a_at(k, c, d, j);
          } else {
            // A coarse step between frames: the intensity at the grid point
            // interpolated between the previous frame and this one.
            const float ap = a_at(kp, c, d, j);
            cell += ap + (X[static_cast<std::size_t>(i)] - b_at(kp, d, j)) / delta * (a_at(k, c, d, j) - ap);
          }
          ++K[static_cast<std::size_t>(i)];
        }
      }
    }
  }
  const float ncells = static_cast<float>(std::count(tables.M.begin(), tables.M.end(), 1));
  for (std::size_t i = 0; i < uP; ++i) {
    const float g = ncells / static_cast<float>(std::max(K[i], 1));
    for (std::size_t c = 0; c < kCells; ++c) {
      float& v = C[i * kCells + c];
      v *= g;
      D[i * kCells + c] = v * g;
    }
  }
  detail::Binary_File image;
  image.reserve(8 + 4 * uP * kCells);
  image.put_int(kCells);
  image.put_int(P);
  for (float v : C) image.put_int(nint(v));
  if (!image.write("kp3.bin")) return fail(" Error writing the image file: kp3.bin");

  patterns::Allocate_Diffraction_Pattern(pattern, P);
  const auto& first = numors[0];
  pattern.Monitor = first.Per_Frame_Values.rows() > 1 && first.Per_Frame_Values.cols() > 0 ? monitor_of(first, 0) : 0.0f;
  pattern.Kind = "neutron";
  pattern.Scattering_Variable = "2theta";
  pattern.Instrument = "KP3";
  pattern.Npts = P - 1;
  pattern.Title = first.Title.trimmed();
  pattern.X_Min = 0.05f;
  pattern.X_Max = tthmax;
  pattern.Step = step;
  pattern.T_Sample = first.Temp_Sample;
  pattern.T_Setting = first.Temp_Setpoint;
  pattern.Conversion[0] = first.Wave;
  pattern.Sigma_Is_Variance = true;
  std::copy(X.begin(), X.end(), pattern.X.begin());

  const std::array<int, 2> band = KP3_Band(percent);
  std::array<float, kCells> Q{};
  for (int c = 0; c < kCells; ++c)
    Q[static_cast<std::size_t>(c)] = std::cos(std::atan2(-150.0f + static_cast<float>(c) * (300.0f / 127.0f), 1500.0f));
  textio::write_record(textio::kStdOut, " => Vertical Integration between cells: " + textio::fmt_i(band[0], 4) +
                                            textio::fmt_i(band[1], 4));
  for (int i = 0; i < P - 1; ++i) {
    const float cx = tavelox::maths::Cos_Deg_sp(X[static_cast<std::size_t>(i)]);
    for (int c = band[0] - 1; c < band[1]; ++c) {
      const float a = tavelox::maths::ArcCos_Deg_sp(Q[static_cast<std::size_t>(c)] * cx);
      const int np = nint((a - 0.05f) / step);  // 0-based point
      if (np < 0 || np > P - 2) continue;
      const auto un = static_cast<std::size_t>(np);
      pattern.Y[un] += C[static_cast<std::size_t>(i) * kCells + static_cast<std::size_t>(c)];
      pattern.Sigma[un] += D[static_cast<std::size_t>(i) * kCells + static_cast<std::size_t>(c)];
      pattern.N_Contrib[un] += 1;
    }
  }
  for (int np = 0; np < P - 1; ++np) {
    const auto un = static_cast<std::size_t>(np);
    const float w = 1.0f / static_cast<float>(std::max(pattern.N_Contrib[un], 1));
    pattern.Y[un] *= w;
    pattern.Sigma[un] *= w * w;
  }
  pattern.Y_Set = true;
  pattern.Sigma_Set = true;
  textio::write_record(textio::kStdOut, " => CPU-time for calculating and writing image and diff-pat: " +
                                            textio::fmt_f(detail::cpu_seconds() - start, 8, 2) + " seconds");
}

}  // namespace reduction::retrieval
