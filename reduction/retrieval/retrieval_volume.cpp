// Reciprocal-space volume of single-crystal area-detector numors: every pixel
// of every frame to (h, k, l) = UB^-1 q, averaged on a box grid that the user
// chooses on the console, holes inside the box filled with the mean of their
// six neighbours, written as "Z_hkl_<first>_<last>.bin". The pixel's
// laboratory vector depends on the detector alone for omega and phi scans, so
// it is computed once per numor and each frame only rotates it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"
#include "reduction/retrieval/retrieval.h"
#include "reduction/retrieval/retrieval_internal.h"

namespace reduction::retrieval {

namespace textio = tavelox::textio;
namespace rawdata = tavelox::rawdata;
using tavelox::nint;

namespace {

using M3f = Mat3<float>;
using V3f = Vec3<float>;

// Matrix times column vector, the first index of m being the row; the column-wise build of rot in
// Bin_HKL_Volume relies on that layout.
V3f mul(const M3f& m, const V3f& v) noexcept {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

M3f mul(const M3f& a, const M3f& b) noexcept {
  M3f c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        c[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] +=
            a[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * b[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
  return c;
}

// The angles of frame f (1-based) as the pixel conversion takes them.
struct Frame_Angles {
  float phi, chi, omega, gdet;
};

// Starts from the header angles of the numor and replaces the scanned one by its value at the
// frame. Row index 3 of Per_Frame_Values serves omega and phi scans alike, so the scan name
// decides which field takes it. Other scan names keep the header angles.
Frame_Angles frame_angles(const rawdata::SXTAL_Numor_Type& r, int f) {
  Frame_Angles a{r.Angles[0], r.Angles[1], r.Angles[2], r.Angles[3]};
  const auto& pf = r.Per_Frame_Values;
  const auto value = [&](std::size_t row, float fallback) {
    // Frame 1 reads column 0. A table without that row or column, or a frame below 1, gives the
    // header angle instead of a read outside the table.
    return (f >= 1 && row < pf.rows() && static_cast<std::size_t>(f - 1) < pf.cols()) ? pf(row, static_cast<std::size_t>(f - 1))
                                                                                       : fallback;
  };
  const std::string_view scan = r.Scan_Type.trimmed();
  if (scan == "omega") {
    a.omega = value(3, a.omega);
  } else if (scan == "phi") {
    a.phi = value(3, a.phi);
  }
  return a;
}

int frames_of(const rawdata::SXTAL_Numor_Type& r) {
  // The lesser of the declared frames and the columns of Counts, so loops up to it stay inside the
  // table: 50 declared with 40 columns give 40. A negative declaration gives 0.
  return std::max(0, std::min<int>(r.N_Frames, static_cast<int>(r.Counts.cols())));
}

std::string fixed3(const V3f& v, int w, int d) {
  return textio::fmt_f(v[0], w, d) + "," + textio::fmt_f(v[1], w, d) + "," + textio::fmt_f(v[2], w, d);
}

// One answer line; false at the end of the input or for an empty answer.
bool answer(std::string_view prompt, std::string& line) {
  textio::write_text(textio::kStdOut, prompt);
  line.clear();
  if (textio::read_record(textio::kStdIn, line) != 0) return false;
  return !textio::is_blank(line);
}

void end_of_dialogue() {
  textio::write_record(textio::kStdOut, "");
  textio::write_record(textio::kStdOut, " => End of input: the intensity volume is not built");
}

}  // namespace

// Sums truncated counts and hits per voxel, divides, and hands the averages to Fill_HKL_Holes. The
// result has h running fastest, then k, then l. Divisions below 1 or a detector without pixels
// return an empty volume. The two limits must differ on each axis, as the steps are divisors.
void Bin_HKL_Volume(std::span<const rawdata::SXTAL_Numor_Type> numors, int n, const HKL_Volume_Request& request,
                    std::vector<float>& volume) {
  const int nh = request.Divisions[0], nk = request.Divisions[1], nl = request.Divisions[2];
  volume.clear();
  if (nh < 1 || nk < 1 || nl < 1) return;
  const std::size_t total = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nk) * static_cast<std::size_t>(nl);
  // Sum and count of a voxel side by side: one cache line serves both.
  std::vector<std::array<float, 2>> VW(total, {0.0f, 0.0f});
  // With limits -1 and 1 and 4 divisions the step is 0.5, and voxel i is centred at U_Min + i *
  // step. So z = -0.6 gives y = 0.8 and voxel 1, z = -0.8 gives y = 0.4 and is left out, and z =
  // 1.1 gives y = 4.2 and voxel 4.
  const V3f step{(request.U_Max[0] - request.U_Min[0]) / static_cast<float>(nh),
                 (request.U_Max[1] - request.U_Min[1]) / static_cast<float>(nk),
                 (request.U_Max[2] - request.U_Min[2]) / static_cast<float>(nl)};
  const M3f ub_inv = rawdata::Current_Orient().UB_Inv;
  const int Nh = rawdata::Area_Detector().Horiz_Pixels, Nv = rawdata::Area_Detector().Vert_Pixels;
  if (Nh < 1 || Nv < 1) return;
  const std::size_t pixels = static_cast<std::size_t>(Nh) * static_cast<std::size_t>(Nv);
  std::vector<V3f> lab(pixels);
  // i = NINT(y) is at least 1 exactly when y >= 0.5; there, below 2^22,
  // y + 0.5 is exact enough that its truncation is NINT(y) (no libm call).
  const auto index = [](float y) {
    return y < 4194304.0f ? static_cast<std::size_t>(y + 0.5f) : static_cast<std::size_t>(nint(y));
  };
  const auto bin = [&](const V3f& z, float count) {
    const float y1 = (z[0] - request.U_Min[0]) / step[0];
    const float y2 = (z[1] - request.U_Min[1]) / step[1];
    const float y3 = (z[2] - request.U_Min[2]) / step[2];
    // Tested before index, whose cast to an unsigned type needs a positive value. The negated form
    // also turns away a NaN, for which the comparisons are false.
    if (!(y1 >= 0.5f && y2 >= 0.5f && y3 >= 0.5f)) return;
    const std::size_t i1 = index(y1), i2 = index(y2), i3 = index(y3);
    if (i1 > static_cast<std::size_t>(nh) || i2 > static_cast<std::size_t>(nk) || i3 > static_cast<std::size_t>(nl)) return;
    // The three indices count from 1. On a grid of 4 by 4 by 4, voxel (2, 3, 1) is element (0 * 4
    // + 2) * 4 + 1 = 9.
    auto& cell = VW[((i3 - 1) * static_cast<std::size_t>(nk) + (i2 - 1)) * static_cast<std::size_t>(nh) + (i1 - 1)];
    cell[0] += count;
    cell[1] += 1.0f;
  };
  n = std::min(n, static_cast<int>(numors.size()));
  for (int j = 0; j < n; ++j) {
    const auto& r = numors[static_cast<std::size_t>(j)];
    const int nf = frames_of(r);
    // Counts has a row per pixel and a column per frame. With fewer rows than detector pixels the
    // loops below would read past its end, so such a numor is passed over.
    if (nf < 1 || r.Counts.rows() < pixels) continue;
    const std::string_view scan = r.Scan_Type.trimmed();
    const bool fixed_detector = scan != "q-scan";
    if (fixed_detector) {
      // The laboratory vectors of the pixels at the numor's detector angle.
      rawdata::SXTAL_Numor_Type at_rest;
      // The detector angle alone is copied, so the sample angles keep the values of a new numor
      // and the rotation is left to the frame loop. The table is refilled per numor, as the
      // detector angle may differ. The vertical index iv runs fastest, as in the rows of Counts,
      // so that one index p serves both.
      at_rest.Angles[3] = r.Angles[3];
      for (int ih = 1; ih <= Nh; ++ih)
        for (int iv = 1; iv <= Nv; ++iv)
          rawdata::Scattering_Vector_From_Pixel(iv, ih, 1, at_rest,
                                                lab[static_cast<std::size_t>(ih - 1) * static_cast<std::size_t>(Nv) +
                                                    static_cast<std::size_t>(iv - 1)]);
    }
    for (int f = 1; f <= nf; ++f) {
      const auto uf = static_cast<std::size_t>(f - 1);
      if (fixed_detector) {
        const Frame_Angles a = frame_angles(r, f);
        // Column c of rot is the image of unit vector c under Lab_To_Phi_Frame. A rotation is
        // linear, so three calls per frame replace one per pixel.
        M3f rot{};
        for (int c = 0; c < 3; ++c) {
          V3f e{0.0f, 0.0f, 0.0f}, w{};
          e[static_cast<std::size_t>(c)] = 1.0f;
          rawdata::Lab_To_Phi_Frame(e, a.omega, a.chi, a.phi, w);
          for (int r3 = 0; r3 < 3; ++r3) rot[static_cast<std::size_t>(r3)][static_cast<std::size_t>(c)] = w[static_cast<std::size_t>(r3)];
        }
        const M3f m = mul(ub_inv, rot);
        for (std::size_t p = 0; p < pixels; ++p) bin(mul(m, lab[p]), std::trunc(r.Counts(p, uf)));
      } else {
        V3f s{};
        for (int ih = 1; ih <= Nh; ++ih)
          for (int iv = 1; iv <= Nv; ++iv) {
            const std::size_t p = static_cast<std::size_t>(ih - 1) * static_cast<std::size_t>(Nv) + static_cast<std::size_t>(iv - 1);
            // Given the numor itself and the frame, this returns the vector with the sample
            // rotation in it, so UB_Inv alone leads to (h, k, l).
            rawdata::Scattering_Vector_From_Pixel(iv, ih, f, r, s);
            bin(mul(ub_inv, s), std::trunc(r.Counts(p, uf)));
          }
      }
    }
  }
  // Voxels without a hit stay at zero, which avoids a division by zero and marks them as holes for
  // Fill_HKL_Holes.
  volume.assign(total, 0.0f);
  bool crowded = false;
  for (std::size_t i = 0; i < total; ++i) {
    if (VW[i][1] != 0.0f) volume[i] = VW[i][0] / VW[i][1];
    crowded = crowded || VW[i][1] >= 8388608.0f;
  }
  // Single-precision sums and counts stop growing near 2^24 hits: say so
  // rather than give such averages silently.
  if (crowded)
    textio::write_record(textio::kStdOut, " => Warning! Some voxels hold more than 8 million pixels: their averages "
                                          "are approximate, use more divisions");
  Fill_HKL_Holes(volume, request.Divisions);
}

// Changes interior voxels alone, since one on a face lacks a neighbour. With fewer than 3
// divisions on an axis there is no interior, and V stays as it is; the same holds when its size
// does not match the divisions.
void Fill_HKL_Holes(std::vector<float>& V, const std::array<int, 3>& divisions) {
  const int nh = divisions[0], nk = divisions[1], nl = divisions[2];
  if (nh < 3 || nk < 3 || nl < 3) return;
  if (V.size() != static_cast<std::size_t>(nh) * static_cast<std::size_t>(nk) * static_cast<std::size_t>(nl)) return;
  // Neighbours are read from this copy, so a hole just filled does not feed the next one and the
  // loop order has no effect on the result.
  const std::vector<float> W = V;  // the unfilled averages
  const std::size_t sh = 1, sk = static_cast<std::size_t>(nh), sl = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nk);
  for (int i3 = 2; i3 <= nl - 1; ++i3)
    for (int i2 = 2; i2 <= nk - 1; ++i2)
      for (int i1 = 2; i1 <= nh - 1; ++i1) {
        const std::size_t at = static_cast<std::size_t>(i3 - 1) * sl + static_cast<std::size_t>(i2 - 1) * sk +
                               static_cast<std::size_t>(i1 - 1);
        // A voxel hit by zero counts alone also averages 0 and is replaced. Empty neighbours enter
        // as 0 and the divisor stays 6: neighbours 6, 6, 3, 3, 0, 0 give 18 / 6 = 3.
        if (W[at] < 0.001f)
          V[at] = (W[at - sh] + W[at + sh] + W[at - sk] + W[at + sk] + W[at - sl] + W[at + sl]) / 6.0f;
      }
}

// The limit covers the finished volume at 4 bytes a voxel; the array VW of Bin_HKL_Volume needs
// two floats per voxel on top of it.
bool HKL_Divisions_Fit(const std::array<int, 3>& d) {
  if (d[0] < 1 || d[1] < 1 || d[2] < 1) return false;
  // Voxels against the limit step by step, so no product overflows.
  constexpr long long cap = kMaxVolumeBytes / 4;
  long long voxels = d[0];
  // With 100000 divisions on each axis the second factor already gives 10^10, beyond the limit,
  // and the loop stops before the third.
  for (int x = 1; x < 3 && voxels <= cap; ++x) voxels *= d[static_cast<std::size_t>(x)];
  return voxels <= cap;
}

// The title padded to 80 characters, five floats and three integers come ahead of the voxels: 80 +
// 5 * 4 + 3 * 4 = 112 bytes, the constant in the reserve call.
bool Write_HKL_Volume(std::string_view file_name, const std::array<float, 6>& recip, const std::array<int, 3>& divisions,
                      std::span<const float> volume) {
  detail::Binary_File f;
  f.reserve(112 + 4 * volume.size());
  f.put_text(textio::padded("Z_HKL Binary File", 80));
  for (int i = 0; i < 3; ++i) f.put_float(100.0f * recip[static_cast<std::size_t>(i)]);
  f.put_float(recip[3]);
  f.put_float(recip[4]);
  for (int d : divisions) f.put_int(d);
  for (float v : volume) f.put_float(v);
  return f.write(file_name);
}

// Finds the range the numors cover, asks for a box inside it and for the divisions, then bins and
// writes. True means the file is written; no numor, an ended input, unreadable divisions or a
// failed write give false.
bool Build_HKL_Volume(std::span<const rawdata::SXTAL_Numor_Type> numors, int n) {
  n = std::min(n, static_cast<int>(numors.size()));
  if (n < 1) {
    textio::write_record(textio::kStdOut, " => No numor to build the intensity volume from!");
    return false;
  }
  const M3f ub = rawdata::Current_Orient().UB;
  const M3f ub_inv = rawdata::Current_Orient().UB_Inv;
  std::array<float, 6> direct{}, recip{};
  rawdata::Cell_From_UB(ub, std::nullopt, &direct, &recip);
  std::string cell = " => Cell parameters: ";
  for (int i = 0; i < 3; ++i) cell += textio::fmt_f(direct[static_cast<std::size_t>(i)], 10, 4);
  for (int i = 3; i < 6; ++i) cell += textio::fmt_f(direct[static_cast<std::size_t>(i)], 8, 2);
  textio::write_record(textio::kStdOut, cell);

  // From the recorded limits of the first numor the range is widened by the four detector corners
  // at the first and last frame, eight points per numor.
  V3f hmin{numors[0].HKL_Min[0], numors[0].HKL_Min[1], numors[0].HKL_Min[2]};
  V3f hmax{numors[0].HKL_Max[0], numors[0].HKL_Max[1], numors[0].HKL_Max[2]};
  const int Nh = rawdata::Area_Detector().Horiz_Pixels, Nv = rawdata::Area_Detector().Vert_Pixels;
  for (int j = 0; j < n; ++j) {
    const auto& r = numors[static_cast<std::size_t>(j)];
    const int last = std::max(frames_of(r), 1);
    for (int iv : {1, Nv})
      for (int ih : {1, Nh})
        for (int f : {1, last}) {
          V3f s{};
          rawdata::Scattering_Vector_From_Pixel(iv, ih, f, r, s);
          const V3f z = mul(ub_inv, s);
          for (int x = 0; x < 3; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            hmin[ux] = std::min(hmin[ux], z[ux]);
            hmax[ux] = std::max(hmax[ux], z[ux]);
          }
        }
  }
  // The answers go into the shared request and stay there after the return, even limits that are
  // refused below.
  HKL_Volume_Request& req = HKL_Request;
  std::string line;
  for (;;) {
    textio::write_record(textio::kStdOut, "");
    textio::write_record(textio::kStdOut, " => HKL range, hmin=(" + fixed3(hmin, 8, 3) + ")   hmax=(" + fixed3(hmax, 8, 3) + ")");
    if (!answer(" => Enter (h,k,l)min: ", line)) return end_of_dialogue(), false;
    // Read into a copy: when the line cannot be read, the limits already in the request stand and
    // go on to the checks.
    V3f u = req.U_Min;
    if (textio::read_list(line, {&u[0], &u[1], &u[2]}) == 0) req.U_Min = u;
    if (!answer(" => Enter (h,k,l)max: ", line)) return end_of_dialogue(), false;
    u = req.U_Max;
    if (textio::read_list(line, {&u[0], &u[1], &u[2]}) == 0) req.U_Max = u;
    bool outside = false, order = false;
    for (std::size_t x = 0; x < 3; ++x) {
      outside = outside || req.U_Min[x] < hmin[x] || req.U_Min[x] > hmax[x] || req.U_Max[x] < hmin[x] || req.U_Max[x] > hmax[x];
      // Equal limits are refused too, as they would make a step of zero, by which Bin_HKL_Volume
      // divides.
      order = order || req.U_Min[x] >= req.U_Max[x];
    }
    if (outside) {
      textio::write_record(textio::kStdOut, " => Warning! given hmin,hmax out of range!");
      continue;
    }
    if (order) {
      textio::write_record(textio::kStdOut, " => Warning! All hmin components have to be lower than hmax components!");
      continue;
    }
    break;
  }
  for (;;) {
    if (!answer(" => Enter the number of divisions for h,k and l: ", line)) return end_of_dialogue(), false;
    std::array<int, 3> d{};
    // Divisions that cannot be read end the build, whereas readable but unfit ones are asked for
    // again.
    if (textio::read_list(line, {&d[0], &d[1], &d[2]}) != 0) {
      textio::write_record(textio::kStdOut, " => Error reading the number of divisions: " + std::string(textio::trim(line)));
      return false;
    }
    if (d[0] < 1 || d[1] < 1 || d[2] < 1) {
      textio::write_record(textio::kStdOut, " => Warning! The number of divisions has to be positive!");
      continue;
    }
    if (!HKL_Divisions_Fit(d)) {
      textio::write_record(textio::kStdOut, " => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ...");
      continue;
    }
    req.Divisions = d;
    break;
  }
  // The same steps as in Bin_HKL_Volume, here for display. A step of 0.5 r.l.u. on a reciprocal
  // axis of 0.2 prints as 0.1 per angstrom.
  const V3f step{(req.U_Max[0] - req.U_Min[0]) / static_cast<float>(req.Divisions[0]),
                 (req.U_Max[1] - req.U_Min[1]) / static_cast<float>(req.Divisions[1]),
                 (req.U_Max[2] - req.U_Min[2]) / static_cast<float>(req.Divisions[2])};
  textio::write_record(textio::kStdOut, "    Number of divisions : " + textio::write_list({req.Divisions[0], req.Divisions[1], req.Divisions[2]}));
  textio::write_record(textio::kStdOut, "        h-steps(r.l.u.) : " + textio::write_list({step[0], step[1], step[2]}));
  textio::write_record(textio::kStdOut, "      h-steps(1/angstr) : " +
                                            textio::write_list({step[0] * recip[0], step[1] * recip[1], step[2] * recip[2]}));
  std::vector<float> volume;
  Bin_HKL_Volume(numors, n, req, volume);
  const std::string name = "Z_hkl_" + detail::six_digits(numors[0].Numor) + "_" +
                           detail::six_digits(numors[static_cast<std::size_t>(n - 1)].Numor) + ".bin";
  if (!Write_HKL_Volume(name, recip, req.Divisions, volume)) {
    textio::write_record(textio::kStdOut, " => Message Error:  Error writing the file: " + name);
    return false;
  }
  textio::write_record(textio::kStdOut, " => Intensity volume written in file: " + name);
  return true;
}

}  // namespace reduction::retrieval
