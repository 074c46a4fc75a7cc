// Plot-file pairs of output codes 4, 5 and 6: code[_n].pl1 with one record
// per point and code[_n].pl2 with one record per reflection (corrected
// position and a marker level by phase, decoded from the packed code). Code
// 4 writes free-format records (one blank and G14.6 per value) and zeroes
// the excluded points in its own copy; codes 5 and 6 write fixed columns,
// integers and reals. Both files are closed when written.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

namespace {

// The position of reflection r drawn in the plot: a 2theta position with the
// zero and the two systematic shifts; a time of flight and an energy by the
// rules of the profile file (there the second and third global parameters are
// the conversion constants Dtt1 and Dtt2, no shifts of a 2theta).
float corrected_position(int n, int r) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  const float P = refs(r, 2, n), d = refs(r, 4, n);
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  if (pc.Uni == 1) return pc.Npr == 10 ? P : P + pc.Dtt2_Eff * d * d + zero + job::Resolution(n).Zero_i;
  if (pc.Uni == 2) return d != 0.0f ? P + pc.Dtt2_Eff / (d * d) : P;
  const float rad = P / kProfileDegrees;
  const float c = geometry_flag(pc) ? std::cos(rad) : std::cos(rad / 2.0f);
  return P + zero + job::Global_Slot(n, job::global_slot::kSyCos).Value * c +
         job::Global_Slot(n, job::global_slot::kSySin).Value * std::sin(rad);
}

struct Pair {
  Record_Writer pl1, pl2;
  bool open(int n) {
    const std::string code(job::Job().Files.Control_Code.trimmed());
    const bool a = pl1.open(pattern_file_name(code, n, ".pl1"));
    const bool b = pl2.open(pattern_file_name(code, n, ".pl2"));
    return a && b;
  }
  void finish() {
    pl1.finish();
    pl2.finish();
  }
};

struct Span_Input {
  int N = 0;
  int nr = 0;
};

Span_Input sizes(int n, int nref) noexcept { return {pattern_points(n), pattern_reflection_rows(n, nref)}; }

void put_value(std::string& l, float v) {
  l += ' ';
  tx::put_g(l, v, 14, 6);
}

// The points (1-based, first and last) of the excluded region [lower,
// upper]: on a constant step the nearest points to the limits, else the
// points whose abscissae lie within the limits, those on a limit included,
// as the refinement and the profile file exclude them.
std::pair<int, int> region_points(int n, int N, float lower, float upper) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = job::Job().Arrays;
  if (N <= 0) return {1, 0};
  if (pc.Const_Step != 0 && pc.Step != 0.0f) {
    const auto nearest = [&](float x) {
      return static_cast<int>(
          std::clamp<long long>(trunc_field((x - at(a.TXV, 0, n)) / pc.Step + 1.5f), -2000000000LL, 2000000000LL));
    };
    return {std::max(1, nearest(lower)), std::min(N, nearest(upper))};
  }
  const std::span<const float> txv(a.TXV.data() + static_cast<std::size_t>(n - 1) * a.TXV.extent(0),
                                   static_cast<std::size_t>(N));
  return tavelox::maths::Table_Range_Within(txv, lower, upper);
}

long long tenths(float v) noexcept { return trunc_field(10.0f * v); }

}  // namespace

void Write_Pl_Files_Prf4(int n, int nref, float Imin, float Imax) {
  if (n < 1 || n > job::kMaxPatterns || !(Imax > Imin)) return;
  const auto& a = job::Job().Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto [N, nr] = sizes(n, nref);
  std::vector<float> yo(static_cast<std::size_t>(N)), yc(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    yo[static_cast<std::size_t>(i)] = at(a.Y, i, n);
    yc[static_cast<std::size_t>(i)] = at(a.YC, i, n);
  }
  const int nex = std::clamp(pc.Nex, 0, 30);
  for (int e = 0; e < nex; ++e) {
    const auto k = static_cast<std::size_t>(e);
    const auto [lo, hi] = region_points(n, N, pc.Excl_Low[k], pc.Excl_High[k]);
    for (int i = lo; i <= hi; ++i) yo[static_cast<std::size_t>(i - 1)] = yc[static_cast<std::size_t>(i - 1)] = 0.0f;
  }
  Pair files;
  files.open(n);
  for (int i = 0; i < N; ++i) {
    const float x = at(a.TXV, i, n);
    const auto k = static_cast<std::size_t>(i);
    std::string& l = files.pl1.line();
    for (float v : {x, yo[k], yc[k], yo[k] - yc[k]}) put_value(l, v);
    files.pl1.put();
    // A zero record just outside each excluded region closes its gap.
    for (int e = 0; e < nex; ++e) {
      const auto r = static_cast<std::size_t>(e);
      float edge = 0.0f;
      if (tenths(pc.Excl_Low[r] - pc.Step) == tenths(x)) edge = pc.Excl_Low[r] - pc.Step;
      else if (tenths(pc.Excl_High[r]) == tenths(x)) edge = pc.Excl_High[r] + pc.Step;
      else continue;
      std::string& z = files.pl1.line();
      for (float v : {edge, 0.0f, 0.0f, 0.0f}) put_value(z, v);
      files.pl1.put();
    }
  }
  for (int r = 0; r < nr; ++r) {
    const float P = refs(r, 2, n);
    bool inside = false;
    for (int e = 0; e < nex && !inside; ++e) {
      const auto k = static_cast<std::size_t>(e);
      inside = tenths(pc.Excl_Low[k]) < tenths(P) && tenths(P) < tenths(pc.Excl_High[k]);
    }
    if (inside) continue;
    std::string& l = files.pl2.line();
    const float level = 10.0f - static_cast<float>(code_phase(irefs(r, n)));
    for (float v : {corrected_position(n, r), level, 0.8f}) put_value(l, v);
    files.pl2.put();
  }
  files.finish();
}

namespace {

// Codes 5 and 6 share their reflection records; only the marker differs.
template <class Marker>
void write_pl2_hkl(Record_Writer& out, int n, int nr, Marker&& marker) {
  for (int r = 0; r < nr; ++r) {
    const Decoded_Code c = decode_code(irefs(r, n));
    std::string& l = out.line();
    tx::put_f(l, corrected_position(n, r), 14, 4);
    tx::put_i(l, marker(c.phase), 8);
    l += " (";
    tx::put_i(l, c.h, 3);
    tx::put_i(l, c.k, 3);
    tx::put_i(l, c.l, 3);
    l += ") ";
    tx::put_i(l, ihkl(r, n), 3);
    out.put();
  }
}

}  // namespace

void Write_Pl_Files_Prf5(int n, int nref, float Imin, float Imax) {
  if (n < 1 || n > job::kMaxPatterns) return;
  const auto& a = job::Job().Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto [N, nr] = sizes(n, nref);
  const long long A = trunc_field(Imin / 4.0f), B = trunc_field(Imax / 4.0f), C = trunc_field(Imax / 16.0f);
  Pair files;
  files.open(n);
  for (int i = 0; i < N; ++i) {
    const float x = at(a.TXV, i, n), yo = at(a.Y, i, n), yc = at(a.YC, i, n);
    const long long d = in_excluded_region(pc, x) ? 0 : trunc_field(yo - yc);
    std::string& l = files.pl1.line();
    tx::put_f(l, x, 14, 4);
    for (long long v : {trunc_field(yo), trunc_field(yc), d - B, trunc_field(Background_At_Point(i + 1, n)) - A}) {
      l += ' ';
      tx::put_i(l, v, 8);
    }
    files.pl1.put();
  }
  write_pl2_hkl(files.pl2, n, nr, [&](int phase) { return C - phase * C; });
  files.finish();
}

void Write_Pl_Files_Prf6(int n, int nref, float Imin, float Imax) {
  if (n < 1 || n > job::kMaxPatterns) return;
  const auto& a = job::Job().Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto [N, nr] = sizes(n, nref);
  Pair files;
  files.open(n);
  for (int i = 0; i < N; ++i) {
    const float x = at(a.TXV, i, n), yo = at(a.Y, i, n), yc = at(a.YC, i, n);
    const float d = in_excluded_region(pc, x) ? 0.0f : yo - yc;
    std::string& l = files.pl1.line();
    for (float v : {x, yo, yc, d - Imax / 4.0f, Background_At_Point(i + 1, n) - Imin / 4.0f}) tx::put_f(l, v, 14, 4);
    files.pl1.put();
  }
  write_pl2_hkl(files.pl2, n, nr,
                [&](int phase) { return trunc_field((Imax / 16.0f) * (1.0f - static_cast<float>(phase))); });
  files.finish();
}

}  // namespace refine::analysis
