// Reciprocal-space grid, cut choice and the images of the detector window.
#include "plot/views/detector/detector_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundations/messages.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_window.h"
#include "rawdata/rawdata_geometry.h"

namespace plot::views::detector {

using namespace detail;

namespace {

// Turns the counts of the current numor into the image drawn in the detector window, either
// straight from its frames or through a binned h-k-l grid. Plot_Detector_Contour drives both
// paths: the reciprocal one refreshes the grid if needed, cuts or sums it along the view axis,
// applies the intensity scale and draws. Mapping writes the grid, its three axes and the cut
// counts into the shared Detector_State(), and the image builder reads them back as strides, so
// they must change together. The state kept here holds what outlives one build: the accumulator,
// the number of the mapped numor and the flag that blocks mapping. The button commands change only
// the view, mode and frame numbers, which the next plot reads.
struct Maps_State {
  int mapped_numor = 0;
  bool unoriented = false;
  int unoriented_numor = 0;
  Grid_Accumulator acc;
  std::vector<float> work;
  // Vectors of frame 1 in pixel order; the vector is kept between builds so that its memory is
  // reused.
  std::vector<tavelox::Vec3<float>> z_first;
};
// The state is constructed on the first call and shared by every function here, so a reference
// taken from it sees later changes, including a reset.
Maps_State& maps() {
  static Maps_State m;
  return m;
}

// Current_Numor_Index is 1-based: index 1 is element 0, while 0 or a number past the end gives
// nullptr, which callers must test. The pointer leads into SXTAL_Numors and must not be kept
// across a change of that vector.
const rd::SXTAL_Numor_Type* current_record() {
  const Detector_Window_State& s = Detector_State();
  if (s.Current_Numor_Index < 1 || s.Current_Numor_Index > static_cast<int>(s.SXTAL_Numors.size())) return nullptr;
  return &s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)];
}

// (h, k, l) of pixel (x, y) of frame f.
tavelox::Vec3<float> hkl_of(const tavelox::Mat3<float>& m, int x, int y, int f, const rd::SXTAL_Numor_Type& n) {
  // The geometry call gives the pixel's scattering vector z; the matrix product m z then turns it
  // into Miller indices, so m has to be the inverse of UB.
  tavelox::Vec3<float> z{};
  rd::Scattering_Vector_From_Pixel(x, y, f, n, z);
  return {m[0][0] * z[0] + m[0][1] * z[1] + m[0][2] * z[2], m[1][0] * z[0] + m[1][1] * z[1] + m[1][2] * z[2],
          m[2][0] * z[0] + m[2][1] * z[1] + m[2][2] * z[2]};
}

// The matrix a (row by row) with hkl = a z1 for every pixel of frame f,
// z1 the pixel's vector in frame 1: M R, R the rotation taking frame 1's
// vectors to frame f's, solved from three probe pixels and checked on a
// fourth. False (use the pixels one by one) when the frame is no rotation
// of frame 1 (a q-scan moves the detector) or the probes are degenerate.
bool frame_map(const tavelox::Mat3<float>& m, const rd::SXTAL_Numor_Type& n, int nx, int f,
               const std::vector<tavelox::Vec3<float>>& z1, const std::array<std::size_t, 4>& probe,
               std::array<double, 9>& a) {
  if (n.Scan_Type.trimmed() == "q-scan") return false;
  std::array<std::array<double, 3>, 4> zf{}, zr{};
  for (std::size_t q = 0; q < 4; ++q) {
    const std::size_t p = probe[q];
    if (p >= z1.size()) return false;
    tavelox::Vec3<float> z{};
    // Undoes the pixel order of z1, x fastest: with nx = 4, position 6 is x = 6 % 4 + 1 = 3 and y
    // = 6 / 4 + 1 = 2.
    rd::Scattering_Vector_From_Pixel(static_cast<int>(p % static_cast<std::size_t>(nx)) + 1,
                                     static_cast<int>(p / static_cast<std::size_t>(nx)) + 1, f, n, z);
    for (std::size_t i = 0; i < 3; ++i) zf[q][i] = z[i], zr[q][i] = z1[p][i];
  }
  // R = Zf Zr^-1 with the probes as columns.
  const auto& c0 = zr[0];
  const auto& c1 = zr[1];
  const auto& c2 = zr[2];
  const double det = c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
                     c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
  double scale = 0;
  // A determinant of three vectors grows with the cube of their length, so it is compared with
  // scale cubed and the test does not depend on the units. The negated comparison also refuses a
  // NaN determinant and the case where all probes are zero.
  for (const auto& c : zr) scale = std::max(scale, std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]));
  if (!(std::fabs(det) > 1e-6 * scale * scale * scale)) return false;
  // Rows of Zr^-1 are the cross products of the columns over det.
  std::array<std::array<double, 3>, 3> inv{};
  auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  // The cyclic order matters: row i times column i then gives det, and row i times another column
  // gives 0. Swapping two factors would flip the sign of that row.
  inv[0] = cross(c1, c2), inv[1] = cross(c2, c0), inv[2] = cross(c0, c1);
  std::array<double, 9> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      r[i * 3 + j] = (zf[0][i] * inv[0][j] + zf[1][i] * inv[1][j] + zf[2][i] * inv[2][j]) / det;
  // The fourth probe checks that the frame is that rotation.
  for (std::size_t i = 0; i < 3; ++i) {
    // The first three probes fit by construction, so only the fourth can show that one matrix does
    // not describe the frame. The tolerance is relative to the probe length, like the determinant
    // test.
    const double v = r[i * 3] * zr[3][0] + r[i * 3 + 1] * zr[3][1] + r[i * 3 + 2] * zr[3][2];
    if (std::fabs(v - zf[3][i]) > 1e-5 * scale) return false;
  }
  // Folding m into the rotation here leaves one matrix product per pixel in the binning loop, in
  // place of a geometry call and a product.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      a[i * 3 + j] = m[i][0] * r[j] + m[i][1] * r[3 + j] + m[i][2] * r[6 + j];
  return true;
}

// Number of whole steps in range, rounded to nearest: 2.0 with step 0.5 gives 4. A zero, negative
// or NaN step gives 0, and so does a negative range. The upper cap is applied before the cast,
// because converting a double too large for int is undefined.
int divisions(float range, float step) {
  if (!(step > 0.0f)) return 0;
  const double n = std::round(static_cast<double>(range) / step);
  return n > 2.0e9 ? 2000000000 : static_cast<int>(std::max(n, 0.0));
}

// The neighbour of index c along an axis of n: c + 1 when inside, else c - 1,
// else c itself (an axis of one).
int neighbour(int c, int n) { return c + 1 <= n ? c + 1 : std::max(c - 1, 1); }

// Formats like a fixed-width numeric field: text that does not fit is replaced by asterisks, not
// cut, so a wrong number is never shown. Width 8 with 3 decimals gives "   0.250" for 0.25 and
// eight asterisks for -12345.678.
std::string fixed(double v, int width, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, v);
  std::string t(b);
  if (static_cast<int>(t.size()) > width) t.assign(static_cast<std::size_t>(width), '*');
  return t;
}
// Right-aligns v in width characters, so 42 in width 7 gets five leading blanks. The length test
// must come first, since width minus size is unsigned and would wrap for a longer text.
std::string integer(long long v, int width) {
  std::string t = std::to_string(v);
  if (static_cast<int>(t.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
}

// A projection is one image, so there is nothing to step through. Otherwise the buttons are set
// for frame 1, where no previous frame exists; callers set Current_Frame to 1 before this.
void set_frame_buttons(bool projection) {
  if (projection) {
    for (int b : {kFirstFrame, kPreviousFrame, kNextFrame, kLastFrame, kMaximumFrame}) field_state(b, false);
    return;
  }
  field_state(kFirstFrame, true);
  field_state(kPreviousFrame, false);
  for (int b : {kNextFrame, kLastFrame, kMaximumFrame}) field_state(b, true);
}

// An unreadable or out-of-range radio value leaves the present view untouched. A valid one sets
// exactly one of the three flags.
void read_view_radio() {
  Detector_Window_State& s = Detector_State();
  const std::optional<int> v = get_int(kViewRadio);
  if (!v || *v < 1 || *v > 3) return;
  s.View_Along_H = *v == 1;
  s.View_Along_K = *v == 2;
  s.View_Along_L = *v == 3;
}

}  // namespace

std::int64_t Grid_Cell_Count(const std::array<Grid_Axis, 3>& axes) noexcept {
  std::int64_t n = 1;
  for (const Grid_Axis& a : axes) {
    if (a.cells <= 0) return 0;
    n *= a.cells;
    // Up to here n is at most 2^31 and the next factor is below 2^31, so the product stays below
    // 2^62. The value returned early can be a partial product: it proves the grid too large but
    // need not be the exact count.
    if (n > kMaxGridCells * 16) return n;  // far beyond any limit; no overflow
  }
  return n;
}

bool Grid_Accumulator::reset(const std::array<Grid_Axis, 3>& axes) {
  const std::int64_t cells = Grid_Cell_Count(axes);
  // After a refusal all axis lengths are 0, so index() rejects every point and a later add() drops
  // it without touching the emptied arrays.
  if (cells <= 0 || cells > kMaxGridCells) {
    n_ = {};
    sums_.clear();
    hits_.clear();
    return false;
  }
  for (std::size_t a = 0; a < 3; ++a) {
    min_[a] = axes[a].min;
    step_[a] = axes[a].step;
    n_[a] = static_cast<std::size_t>(axes[a].cells);
  }
  // assign sets every cell to zero and reuses the existing memory when it is large enough.
  sums_.assign(static_cast<std::size_t>(cells), 0.0);
  hits_.assign(static_cast<std::size_t>(cells), 0);
  return true;
}

// Divides by the number of points, including those that brought a zero count. As add() cuts each
// count to a whole number, counts of 2.7 and 4.0 in one cell give (2 + 4) / 2 = 3.
void Grid_Accumulator::means(std::vector<float>& grid) const {
  grid.resize(sums_.size());
  for (std::size_t c = 0; c < sums_.size(); ++c)
    grid[c] = hits_[c] != 0 ? static_cast<float>(sums_[c] / static_cast<double>(hits_[c])) : 0.0f;
}

void Fill_Grid_Holes(std::vector<float>& grid, int nh, int nk, int nl, std::vector<float>& work) {
  // An axis of fewer than three cells leaves no inner cell, so the grid stays as it is. The test
  // also keeps negative lengths out of the unsigned strides below.
  if (nh < 3 || nk < 3 || nl < 3) return;
  const std::size_t sh = 1, sk = static_cast<std::size_t>(nh), sl = sk * static_cast<std::size_t>(nk);
  if (grid.size() < sl * static_cast<std::size_t>(nl)) return;
  // Neighbours are read from this copy. Reading them from grid would let a cell filled a moment
  // ago feed the next one, and the result would depend on the loop order.
  work = grid;
  for (int l = 1; l < nl - 1; ++l)
    for (int k = 1; k < nk - 1; ++k)
      for (int h = 1; h < nh - 1; ++h) {
        // With nh = 10 and nk = 20, cell (3, 2, 1) lies at 3 + 10 * 2 + 200 * 1 = 223. The loops
        // skip the outermost layer, so all six neighbours exist.
        const std::size_t c = static_cast<std::size_t>(h) + sk * static_cast<std::size_t>(k) + sl * static_cast<std::size_t>(l);
        // Hits are not consulted here: a cell measured with zero counts is averaged just like one
        // no pixel reached. The negated comparison treats NaN as a hole too.
        if (!(work[c] >= 0.001f)) {
          const double sum = static_cast<double>(work[c - sh]) + work[c + sh] + work[c - sk] + work[c + sk] +
                             work[c - sl] + work[c + sl];
          grid[c] = static_cast<float>(sum / 6.0);
        }
      }
}

// Works in two stages: ranges, steps and cell counts are computed and checked first, and only then
// are the accumulator and the window state written. Any new check that can fail belongs before the
// accumulator's reset, so that a failure leaves the earlier grid, axes and cut counts consistent.
bool Map_Frames_To_Reciprocal_Space() {
  Detector_Window_State& s = Detector_State();
  const rd::SXTAL_Numor_Type* rec = current_record();
  if (rec == nullptr) return false;
  const rd::SXTAL_Numor_Type& n = *rec;
  if (maps().unoriented) {
    error_box("The orientation of numor " + std::to_string(maps().unoriented_numor) +
              " is unknown (its UB matrix was refused): its frames cannot be mapped into reciprocal space");
    return false;
  }
  const rd::Area_Detector_Type& det = rd::Area_Detector();
  const int nx = det.Vert_Pixels;   // along the first pixel index
  const int ny = det.Horiz_Pixels;  // along the second
  const int nf = n.N_Frames;
  if (nx <= 0 || ny <= 0 || nf <= 0) {
    error_box("The numor has no frames or the detector no pixels: no reciprocal-space grid");
    return false;
  }
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;

  std::array<float, 3> lo = n.HKL_Min, hi = n.HKL_Max;
  // The record's limits may come in either order along an axis, so they are sorted before being
  // widened.
  for (std::size_t a = 0; a < 3; ++a) {
    const float a0 = std::min(lo[a], hi[a]), a1 = std::max(lo[a], hi[a]);
    lo[a] = a0;
    hi[a] = a1;
  }
  // Only the detector corners in the first and last frame widen the limits, eight points in all. A
  // pixel that still falls outside the grid is dropped by the accumulator.
  for (int f : {1, nf})
    for (int y : {1, ny})
      for (int x : {1, nx}) {
        const tavelox::Vec3<float> v = hkl_of(m, x, y, f, n);
        for (std::size_t a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], v[a]);
          hi[a] = std::max(hi[a], v[a]);
        }
      }

  // Steps from the centre pixel and its three neighbours.
  const int x0 = std::max(nx / 2, 1), y0 = std::max(ny / 2, 1), f0 = std::max(nf / 2, 1);
  const tavelox::Vec3<float> c0 = hkl_of(m, x0, y0, f0, n);
  std::array<float, 3> step{};
  const std::array<tavelox::Vec3<float>, 3> nb{hkl_of(m, neighbour(x0, nx), y0, f0, n),
                                               hkl_of(m, x0, neighbour(y0, ny), f0, n),
                                               hkl_of(m, x0, y0, neighbour(f0, nf), n)};
  // The step along an index is its largest change for a move of one pixel or one frame: changes in
  // h of 0.002, 0.001 and 0.010 give 0.010. Absolute values make it irrelevant on which side the
  // neighbour lies, and an axis of a single pixel or frame contributes 0.
  for (const tavelox::Vec3<float>& v : nb)
    for (std::size_t a = 0; a < 3; ++a) step[a] = std::max(step[a], std::fabs(v[a] - c0[a]));
  static constexpr const char* kAxis = "hkl";
  // A zero step has to stop here, because the accumulator divides by it.
  for (std::size_t a = 0; a < 3; ++a)
    if (!(step[a] > 0.0f)) {
      error_box(std::string("The reciprocal-space step along ") + kAxis[a] +
                " is zero: the frames cannot be mapped (check the UB matrix and the geometry)");
      return false;
    }
  std::array<float, 3> range{};
  std::array<int, 3> div{};
  for (std::size_t a = 0; a < 3; ++a) {
    range[a] = hi[a] - lo[a];
    div[a] = divisions(range[a], step[a]);
  }
  // Reciprocal-lattice steps in inverse angstrom: the length of each column of UB.
  const tavelox::Mat3<float>& ub = rd::Current_Orient().UB;
  // These values serve the printout only; the grid itself is in reciprocal-lattice units.
  std::array<float, 3> inv{};
  for (std::size_t a = 0; a < 3; ++a)
    inv[a] = step[a] * std::sqrt(ub[0][a] * ub[0][a] + ub[1][a] * ub[1][a] + ub[2][a] * ub[2][a]);
  std::printf("       h-min(r.l.u.) : %14.6f%14.6f%14.6f\n", lo[0], lo[1], lo[2]);
  std::printf("       h-max(r.l.u.) : %14.6f%14.6f%14.6f\n", hi[0], hi[1], hi[2]);
  std::printf("     h-range(r.l.u.) : %14.6f%14.6f%14.6f\n", range[0], range[1], range[2]);
  std::printf("   Initial divisions : %12d%12d%12d\n", div[0], div[1], div[2]);
  std::printf("     h-steps(r.l.u.) : %14.6f%14.6f%14.6f\n", step[0], step[1], step[2]);
  std::printf("   h-steps(1/angstr) : %14.6f%14.6f%14.6f\n", inv[0], inv[1], inv[2]);
  std::fflush(stdout);

  // About as many cells as measured pixels.
  const double cells0 = static_cast<double>(std::max(div[0], 0)) * std::max(div[1], 0) * std::max(div[2], 0);
  // Computed in double, since the product of three int values could overflow.
  const double pixels = static_cast<double>(nf) * ny * nx;
  // Scaling all three steps by the cube root of the ratio brings the cell count near the pixel
  // count. With eight times as many cells as pixels the factor is 2, each axis gets half its
  // divisions and the total falls to an eighth. A ratio below 1 refines the grid instead. A zero
  // count is skipped, as it would make the steps zero; the empty-grid check then refuses it.
  if (cells0 > 0) {
    const float factor = static_cast<float>(std::cbrt(cells0 / pixels));
    for (std::size_t a = 0; a < 3; ++a) {
      step[a] *= factor;
      div[a] = divisions(range[a], step[a]);
    }
  }
  std::array<Grid_Axis, 3> axes{};
  for (std::size_t a = 0; a < 3; ++a) axes[a] = {lo[a], step[a], div[a]};
  const std::int64_t cells = Grid_Cell_Count(axes);
  if (cells <= 0) {
    error_box("The reciprocal-space grid of the numor is empty: the scan covers no range in h, k or l");
    return false;
  }
  if (cells > kMaxGridCells) {
    error_box("The reciprocal-space grid would hold " + std::to_string(cells) + " cells, more than the limit of " +
              std::to_string(kMaxGridCells));
    return false;
  }

  Maps_State& ms = maps();
  // The result can be ignored, because the same cell count was checked above.
  ms.acc.reset(axes);
  // The counts are taken in their stored order, the first (vertical) pixel
  // index fastest; the cursor read-out names the pixel of a count the same way.
  const std::size_t np = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  // Counts has one row per pixel and one column per frame, so the count of pixel p in frame f is
  // at p * cols + f - 1.
  const std::size_t rows = n.Counts.rows(), cols = n.Counts.cols();
  const float* counts = n.Counts.data();
  // The scattering vectors of frame 1, once; a frame whose vectors are a
  // rotation of them (an omega or phi scan) takes them through one matrix.
  std::vector<tavelox::Vec3<float>>& z1 = ms.z_first;
  z1.resize(np);
  {
    // Position p equals (y - 1) * nx + x - 1. The binning loop and frame_map rely on this same
    // order.
    std::size_t p = 0;
    for (int y = 1; y <= ny; ++y)
      for (int x = 1; x <= nx; ++x, ++p) rd::Scattering_Vector_From_Pixel(x, y, 1, n, z1[p]);
  }
  // Three corner pixels determine the matrix and the centre pixel checks it; for nx = 4 and ny = 3
  // the positions are 0, 3, 11 and 6. On a detector one pixel wide two corners coincide, the
  // determinant is 0 and the frame is mapped pixel by pixel.
  const std::array<std::size_t, 4> probe{0, static_cast<std::size_t>(nx - 1), np - 1,
                                         static_cast<std::size_t>(ny / 2) * static_cast<std::size_t>(nx) +
                                             static_cast<std::size_t>(nx / 2)};
  for (int f = 1; f <= nf; ++f) {
    const bool frame_in = static_cast<std::size_t>(f) <= cols;
    std::array<double, 9> a{};
    const bool linear = frame_map(m, n, nx, f, z1, probe, a);
    std::size_t p = 0;
    for (int y = 1; y <= ny; ++y)
      for (int x = 1; x <= nx; ++x, ++p) {
        // Pixels or frames beyond the stored counts are binned with a count of 0. They still add a
        // hit, so they lower the mean of their cell.
        const float c = frame_in && p < rows ? counts[p * cols + static_cast<std::size_t>(f - 1)] : 0.0f;
        if (linear) {
          const tavelox::Vec3<float>& z = z1[p];
          ms.acc.add(static_cast<float>(a[0] * z[0] + a[1] * z[1] + a[2] * z[2]),
                     static_cast<float>(a[3] * z[0] + a[4] * z[1] + a[5] * z[2]),
                     static_cast<float>(a[6] * z[0] + a[7] * z[1] + a[8] * z[2]), c);
        } else {
          const tavelox::Vec3<float> v = hkl_of(m, x, y, f, n);
          ms.acc.add(v[0], v[1], v[2], c);
        }
      }
  }
  // From here on the window state is overwritten, and nothing below returns failure.
  ms.acc.means(s.HKL_Grid);
  Fill_Grid_Holes(s.HKL_Grid, div[0], div[1], div[2], ms.work);
  // Swapping with an empty vector gives the memory back; clear() would keep a block as large as
  // the grid.
  std::vector<float>().swap(ms.work);

  std::array<std::vector<float>*, 3> ax{&s.Axis_H, &s.Axis_K, &s.Axis_L};
  for (std::size_t a = 0; a < 3; ++a) {
    ax[a]->resize(static_cast<std::size_t>(div[a]));
    // Each value is computed from the minimum, not by repeated addition, so rounding errors do not
    // build up along the axis.
    for (int j = 0; j < div[a]; ++j) (*ax[a])[static_cast<std::size_t>(j)] = lo[a] + static_cast<float>(j) * step[a];
  }
  s.Cut_Count_H = div[0];
  s.Cut_Count_K = div[1];
  s.Cut_Count_L = div[2];
  // Recorded only after success, so a failed mapping does not count as done for
  // Refresh_Reciprocal_Grid.
  ms.mapped_numor = n.Numor;
  return true;
}

int Mapped_Numor() noexcept { return maps().mapped_numor; }

void Set_Orientation_Unknown(bool unknown, int numor) noexcept {
  maps().unoriented = unknown;
  maps().unoriented_numor = unknown ? numor : 0;
}

bool Orientation_Unknown() noexcept { return maps().unoriented; }
int Orientation_Unknown_Numor() noexcept { return maps().unoriented_numor; }

// Does nothing outside reciprocal space or without a current record. The comparison goes by numor
// number alone, so a rebuild for the same number needs a direct call of the mapping. After a
// failure the mapped number is unchanged, and the next refresh of an unmapped numor tries again.
void Refresh_Reciprocal_Grid() {
  const Detector_Window_State& s = Detector_State();
  const rd::SXTAL_Numor_Type* rec = current_record();
  if (!s.Reciprocal_Space || rec == nullptr) return;
  if (rec->Numor != maps().mapped_numor || s.HKL_Grid.empty()) Map_Frames_To_Reciprocal_Space();
}

int View_Cut_Count() noexcept {
  const Detector_Window_State& s = Detector_State();
  // L is tested before K, and H is the fallback when neither flag is set. The title and the image
  // builder use the same precedence, which must stay equal for them to describe the same cut.
  return s.View_Along_L ? s.Cut_Count_L : s.View_Along_K ? s.Cut_Count_K : s.Cut_Count_H;
}

void Accept_View_Command() {
  Detector_Window_State& s = Detector_State();
  // The radio must be read before the cut count, which depends on the view flags it sets.
  read_view_radio();
  s.Frames_Shown = View_Cut_Count();
  // Back to the first cut, since the old number may lie beyond the end of the new axis.
  s.Current_Frame = 1;
  put_int(kDisplayFrame, 1);
  put_int(kFramesField, s.Frames_Shown);
  set_frame_buttons(s.Projection_Mode);
}

void Projection_Command() {
  Detector_Window_State& s = Detector_State();
  s.Projection_Mode = !s.Projection_Mode;
  // Takes over a view chosen in the radio but not yet accepted, so the projection and the cut
  // count below follow the selection on screen.
  if (s.Reciprocal_Space) read_view_radio();
  s.Current_Frame = 1;
  if (s.Projection_Mode) {
    s.Frames_Shown = 1;
    put_int(kDisplayFrame, 1);
    put_int(kFramesField, 1);
    for (int b : {kFirstFrame, kPreviousFrame, kNextFrame, kLastFrame}) field_state(b, false);
    return;
  }
  const rd::SXTAL_Numor_Type* rec = current_record();
  // Leaving the projection restores the real count: cuts along the view axis in reciprocal space,
  // frames of the record otherwise, or 0 without a record.
  s.Frames_Shown = s.Reciprocal_Space ? View_Cut_Count() : rec != nullptr ? rec->N_Frames : 0;
  put_int(kDisplayFrame, 1);
  put_int(kFramesField, s.Frames_Shown);
  set_frame_buttons(false);
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

std::string Detector_Contour_Title() {
  const Detector_Window_State& s = Detector_State();
  if (!s.Reciprocal_Space) {
    if (s.Projection_Mode) return "2D contour plot of projection for all frames";
    const rd::SXTAL_Numor_Type* rec = current_record();
    return "2D contour plot, Numor: " + integer(rec != nullptr ? rec->Numor : 0, 7) + "  Frame: " +
           integer(s.Current_Frame, 3);
  }
  const char axis = s.View_Along_L ? 'L' : s.View_Along_K ? 'K' : 'H';
  if (s.Projection_Mode) return std::string("Reciprocal Space contour plot projection along ") + axis + ":";
  const std::vector<float>& a = s.View_Along_L ? s.Axis_L : s.View_Along_K ? s.Axis_K : s.Axis_H;
  const std::size_t i = static_cast<std::size_t>(s.Current_Frame - 1);
  // For frame 0 the unsigned index above wraps to a huge number; both tests keep it from being
  // used and the title then shows 0.
  const double v = s.Current_Frame >= 1 && i < a.size() ? a[i] : 0.0;
  return std::string("Reciprocal Space contour plot cut at q") + axis + ":" + fixed(v, 8, 3);
}

// Natural logarithm or square root, in place; any other scale value leaves the image linear.
// Values below 1 become 0 on the logarithmic scale, so no negative pixels arise: 100 becomes about
// 4.605, and 0.5 becomes 0. NaN also ends as 0 on both scales.
void Apply_Intensity_Scale(std::span<float> image, int scale) noexcept {
  if (scale == 1) {
    for (float& v : image) v = v >= 1.0f ? std::log(v) : 0.0f;
  } else if (scale == 2) {
    for (float& v : image) v = v > 0.0f ? std::sqrt(v) : 0.0f;
  }
}

// Adds to image without clearing it, which lets the caller sum frames. Outside powder records the
// frame is transposed: with nx = 3 and ny = 2, count 3 belongs to column 3 / 2 = 1 and row 3 % 2 =
// 1, so it goes to image[1 * 3 + 1] = image[4]. Here nx counts horizontal pixels, whereas in the
// mapping nx is the vertical count.
void Add_Frame_To_Image(const rd::SXTAL_Numor_Type& record, int frame, int nx, int ny,
                        std::span<float> image) noexcept {
  const std::size_t w = static_cast<std::size_t>(std::max(nx, 0));
  const std::size_t h = static_cast<std::size_t>(std::max(ny, 0));
  const std::size_t rows = record.Counts.rows(), cols = record.Counts.cols();
  if (frame < 1 || static_cast<std::size_t>(frame) > cols || image.size() < w * h) return;
  // Points at the frame's first count; the next pixel of the same frame lies cols floats further
  // on.
  const float* c = record.Counts.data() + static_cast<std::size_t>(frame - 1);
  // Only the counts the record holds: a smaller record leaves the rest.
  const std::size_t np = std::min(w * h, rows);
  if (Is_Powder_Record(record)) {
    for (std::size_t p = 0; p < np; ++p) image[p] += c[p * cols];
    return;
  }
  // Count p is pixel (ih, iv) = (p / h, p mod h), 0-based: the frame is
  // stored column by column and the image is filled row by row.
  for (std::size_t p = 0; p < np; ++p) image[(p % h) * w + p / h] += c[p * cols];
}

void Accumulate_Detector_Image() {
  Detector_Window_State& s = Detector_State();
  const std::size_t w = static_cast<std::size_t>(std::max(s.Detector_NX, 0));
  const std::size_t h = static_cast<std::size_t>(std::max(s.Detector_NY, 0));
  s.Detector_Image.assign(w * h, 0.0f);
  const rd::SXTAL_Numor_Type* rec = current_record();
  if (rec != nullptr) {
    // One loop serves both modes: a projection runs over 1 to N_Frames, a single frame over
    // itself. A current frame of 0 gives an empty range and a blank image.
    const int f1 = s.Projection_Mode ? 1 : s.Current_Frame;
    const int f2 = s.Projection_Mode ? rec->N_Frames : s.Current_Frame;
    for (int f = std::max(f1, 1); f <= f2; ++f)
      Add_Frame_To_Image(*rec, f, s.Detector_NX, s.Detector_NY, s.Detector_Image);
  }
  // The scale must follow the summing, because the logarithm or root of a sum is not the sum of
  // logarithms or roots.
  Apply_Intensity_Scale(s.Detector_Image, s.Intensity_Scale);
}

void Build_Reciprocal_Image() {
  Detector_Window_State& s = Detector_State();
  const std::size_t nh = static_cast<std::size_t>(std::max(s.Cut_Count_H, 0));
  const std::size_t nk = static_cast<std::size_t>(std::max(s.Cut_Count_K, 0));
  const std::size_t nl = static_cast<std::size_t>(std::max(s.Cut_Count_L, 0));
  // Cut counts, axes and grid are stored separately, so their sizes are compared before the
  // unchecked indexing below.
  const bool grid_ok = s.HKL_Grid.size() >= nh * nk * nl && s.Axis_H.size() >= nh && s.Axis_K.size() >= nk &&
                       s.Axis_L.size() >= nl;
  // (x axis, y axis, view axis) as strides in the grid and counts.
  std::size_t sx = 1, sy = nh, sv = nh * nk, ncol = nh, nrow = nk, nv = nl;
  const std::vector<float>*ax = &s.Axis_H, *ay = &s.Axis_K;
  // View along K: x stays H and y becomes L. With nh = 10 and nk = 20, cell h = 3, k = 5, l = 2 is
  // read at 3 * 1 + 2 * 200 + 5 * 10 = 453.
  if (!s.View_Along_L && s.View_Along_K) {
    sy = nh * nk, sv = nh, nrow = nl, nv = nk, ay = &s.Axis_L;
  } else if (!s.View_Along_L) {
    // View along H: K runs along x and L along y, and neighbouring cuts are adjacent in memory.
    sx = nh, sy = nh * nk, sv = 1, ncol = nk, nrow = nl, nv = nh, ax = &s.Axis_K, ay = &s.Axis_L;
  }
  // Zero columns and rows give an empty image and keep the loops and the axis copies below from
  // reading anything.
  if (!grid_ok) ncol = nrow = 0;
  s.Detector_Image.assign(ncol * nrow, 0.0f);
  const std::size_t v1 = s.Projection_Mode ? 0 : static_cast<std::size_t>(std::max(s.Current_Frame - 1, 0));
  // A frame number past the last cut makes the range empty, so the image stays zero.
  const std::size_t v2 = s.Projection_Mode ? nv : std::min(v1 + 1, nv);
  for (std::size_t v = v1; v < v2; ++v)
    for (std::size_t y = 0; y < nrow; ++y)
      for (std::size_t x = 0; x < ncol; ++x) s.Detector_Image[y * ncol + x] += s.HKL_Grid[x * sx + y * sy + v * sv];
  s.Pixel_X.assign(ax->begin(), ax->begin() + static_cast<std::ptrdiff_t>(ncol));
  s.Pixel_Y.assign(ay->begin(), ay->begin() + static_cast<std::ptrdiff_t>(nrow));
  s.Pixels_Per_Frame = static_cast<int>(ncol * nrow);
  // An empty axis has no front or back element, hence the fallback to 0.
  s.Image_Xmin = ncol > 0 ? s.Pixel_X.front() : 0.0f;
  s.Image_Xmax = ncol > 0 ? s.Pixel_X.back() : 0.0f;
  s.Image_Ymin = nrow > 0 ? s.Pixel_Y.front() : 0.0f;
  s.Image_Ymax = nrow > 0 ? s.Pixel_Y.back() : 0.0f;
  Apply_Intensity_Scale(s.Detector_Image, s.Intensity_Scale);
}

void Plot_Detector_Contour() {
  Detector_Window_State& s = Detector_State();
  if (!s.Numors_Loaded || current_record() == nullptr) return;  // nothing read: the title screen stays
  s.Contour_Title = Detector_Contour_Title();
  if (s.Reciprocal_Space) {
    Refresh_Reciprocal_Grid();
    // The title is made again because the refresh may have replaced the axis from which it takes
    // the value of the cut.
    s.Contour_Title = Detector_Contour_Title();
    Build_Reciprocal_Image();
  } else {
    Accumulate_Detector_Image();
  }
  Draw_Detector_Image(s.Image_Xmin, s.Image_Xmax, s.Image_Ymin, s.Image_Ymax);
  s.Image_Shown = true;
}

// Replacing the whole state frees the accumulator arrays, sets the mapped number to 0 and clears
// the unknown-orientation flag. The grid and axes in Detector_State() are not touched here.
void Reset_Detector_Maps() { maps() = Maps_State{}; }

}  // namespace plot::views::detector
