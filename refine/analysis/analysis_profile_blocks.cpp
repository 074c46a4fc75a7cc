// The block layout of the profile file (Prf 1, and the simulated anomalous
// differences): whole arrays in blocks of fixed-width numbers, its second
// line beginning "3111". One writer serves both; they differ in the first
// line, the intensities, the per-phase counts and the five reals.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

namespace {

// Holds what the two callers settle for themselves; block_layout reads the range, step, codes,
// positions and excluded regions from the job by n. first_line and the two spans are only views,
// so the storage behind them must outlive the block_layout call.
struct Block_Spec {
  std::string_view first_line;
  int n = 1;
  float zero_shift = 0.0f;
  std::array<float, 5> reals{};
  int nph = 0;
  // Both are indexed by phase - 1, and only the first nph entries are read. nvk also bounds the
  // calls of codes::Vector, so it is clamped to kMaxVectors by whoever fills it.
  std::array<int, job::kMaxPhases> nref{}, nvk{};
  int nrefl = 0;  // rows written, already capped by the arrays
  // Serves only as a switch for the vector lines and the IHKL block; the number of vector lines
  // comes from nvk.
  int nvktot = 0;
  std::span<const float> observed, calculated;  // npts each
  float scale = 1.0f;
  int decimals = 3;
};

// A block of values, `per` a line; an empty list gives one empty line.
template <class Emit, class Put>
void put_block(std::string& line, Emit& emit, std::size_t count, std::size_t per, Put&& put) {
  line.clear();
  if (count == 0) {
    emit(line);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    put(line, i);
    // A line goes out when it is full or holds the last value: 10 values at 8 a line give lines of
    // 8 and 2, while 16 give exactly two, with no empty line after them.
    if ((i + 1) % per == 0 || i + 1 == count) {
      emit(line);
      line.clear();
    }
  }
}

// Produces the lines in file order through one reused string. emit receives that very buffer,
// which is cleared for the next line, so it must write or copy the text before it returns.
template <class Emit>
void block_layout(const Block_Spec& b, Emit&& emit) {
  const int n = b.n;
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = job::Job().Arrays;
  std::string line;
  line.reserve(256);
  line.assign(b.first_line);
  emit(line);
  line = "3111   1.0000";
  tx::put_f(line, b.zero_shift, 9, 4);
  emit(line);
  line.clear();
  tx::put_f(line, pc.Thmax, 8, 3);
  tx::put_f(line, pc.Thmin, 8, 3);
  tx::put_f(line, pc.Step, 8, 5);
  tx::put_i(line, 8, 8);
  tx::put_i(line, pc.Uni, 8);
  emit(line);
  // The shorter span sets the count, which keeps v[i] in range for both blocks and makes the count
  // in the header agree with the values that follow.
  const std::size_t npts = std::min(b.observed.size(), b.calculated.size());
  line.clear();
  tx::put_i(line, b.nph, 3);
  tx::put_i(line, static_cast<long long>(npts), 7);
  for (float v : b.reals) tx::put_f(line, v, 10, 5);
  emit(line);
  // Phases go eight a line, their reflection counts first and then their vector counts: 10 phases
  // give one line for 1 to 8 and one for 9 and 10. The max with 1 lets the loop run once without
  // phases, leaving an empty line in that place.
  for (int from = 1; from <= std::max(b.nph, 1); from += 8) {
    const int to = std::min(b.nph, from + 7);
    line.clear();
    for (int ph = from; ph <= to; ++ph) tx::put_i(line, b.nref[static_cast<std::size_t>(ph - 1)], 5);
    for (int ph = from; ph <= to; ++ph) tx::put_i(line, b.nvk[static_cast<std::size_t>(ph - 1)], 5);
    emit(line);
    if (b.nph == 0) break;
  }
  auto intensities = [&](std::span<const float> v) {
    put_block(line, emit, npts, 8, [&](std::string& l, std::size_t i) {
      tx::put_f(l, v[i] * b.scale, 7, b.decimals);
      l += ' ';
    });
  };
  intensities(b.observed);
  intensities(b.calculated);
  const auto col = static_cast<std::size_t>(n - 1);
  const auto nr = static_cast<std::size_t>(std::max(b.nrefl, 0));
  // IREFS and REFS are read here without a bounds check, so nrefl must already have passed through
  // pattern_reflection_rows.
  put_block(line, emit, nr, 8, [&](std::string& l, std::size_t i) { tx::put_i(l, a.IREFS(i, col), 10); });
  // Index 1 is 0-based: this is the item that the column layout reads as refs(r, 2, n) and starts
  // its positions from.
  put_block(line, emit, nr, 10, [&](std::string& l, std::size_t i) { tx::put_f(l, a.REFS(i, 1, col), 8, 3); });
  // The clamped number is both written and used for the loop, so the count always matches the
  // lines below it: a Nex of 35 gives 30 and thirty lines, a negative one gives 0 and none.
  const int nex = std::clamp(pc.Nex, 0, 30);
  line.clear();
  tx::put_i(line, nex, 8);
  emit(line);
  for (int e = 0; e < nex; ++e) {
    line.clear();
    tx::put_f(line, pc.Excl_Low[static_cast<std::size_t>(e)], 8, 2);
    tx::put_f(line, pc.Excl_High[static_cast<std::size_t>(e)], 8, 2);
    emit(line);
  }
  if (b.nvktot > 0) {
    for (int ph = 1; ph <= b.nph; ++ph) {
      for (int v = 1; v <= b.nvk[static_cast<std::size_t>(ph - 1)]; ++v) {
        line.clear();
        for (const auto& c : codes::Vector(ph, v).K) tx::put_f(line, c.Value, 10, 5);
        emit(line);
      }
    }
    put_block(line, emit, nr, 24, [&](std::string& l, std::size_t i) { tx::put_i(l, ihkl(static_cast<int>(i), n), 3); });
  }
}

// The points of a pattern lie together, the first index running fastest: with an extent of 5000,
// pattern 3 starts at element 10000. npts must not exceed that extent; pattern_points sees to
// this. Without points the array is not touched.
std::span<const float> column(const job::Dynamic_Array<float>& arr, int n, int npts) {
  if (npts <= 0) return {};
  return std::span<const float>(arr.data() + static_cast<std::size_t>(n - 1) * arr.extent(0),
                                static_cast<std::size_t>(npts));
}

// v keeps to F7.d: the writer multiplies each value by the scale exactly as
// here, so the extremes decide.
bool fits_f7(float v, int d) { return tx::fmt_f(v, 7, d).find('*') == std::string::npos; }

}  // namespace

// ymax proposes the decimals, then both extremes must fit at that precision. A ymax of 500
// proposes 3, but a lowest value of -250 would need the 8 characters of -250.000, so the decimals
// fall to 0.
Block_Layout_Format Block_Layout_Format_For(float ymax, float lowest, float highest) {
  Block_Layout_Format f;
  if (ymax < 100.0f) f.Decimals = 4;
  else if (ymax < 1000.0f) f.Decimals = 3;
  else if (ymax < 10000.0f) f.Decimals = 2;
  else if (ymax < 100000.0f) f.Decimals = 1;
  else f.Decimals = 0;
  if (fits_f7(lowest, f.Decimals) && fits_f7(highest, f.Decimals)) return f;
  // Without decimals, the scale drops by powers of ten until both extremes fit: 2500000. takes 8
  // characters, so one division is needed to reach 250000. in 7. The lower bound on Scale ends the
  // loop even for a value that never fits.
  f.Decimals = 0;
  while (!(fits_f7(lowest * f.Scale, 0) && fits_f7(highest * f.Scale, 0)) && f.Scale > 1.0e-30f) f.Scale /= 10.0f;
  return f;
}

void Write_Prf_File(int n, int nvktot, int nrefl, float zero_shift, float ymax) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  const int npts = pattern_points(n);
  Block_Spec b;
  // This string needs a name of its own: b.first_line only views it, and a temporary would be gone
  // before block_layout runs.
  const std::string first = profile_title_line(n);
  b.first_line = first;
  b.n = n;
  b.zero_shift = zero_shift;
  // With Uni 0 the reals end in the SyCos and SySin values. Otherwise Zero_i is added to the zero
  // and the two effective Dtt values take the last places.
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  if (pc.Uni == 0)
    b.reals = {pc.Lambda1, pc.Lambda2, zero, job::Global_Slot(n, job::global_slot::kSyCos).Value,
               job::Global_Slot(n, job::global_slot::kSySin).Value};
  else
    b.reals = {pc.Lambda1, pc.Lambda2, zero + job::Resolution(n).Zero_i, pc.Dtt1_Eff, pc.Dtt2_Eff};
  b.nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int ph = 1; ph <= b.nph; ++ph) {
    b.nref[static_cast<std::size_t>(ph - 1)] = std::max(0, job::Phase_Pattern(ph, n).Nrefl);
    b.nvk[static_cast<std::size_t>(ph - 1)] = std::clamp(job::Phase(ph).Nvk, 0, codes::kMaxVectors);
  }
  b.nrefl = pattern_reflection_rows(n, nrefl);
  b.nvktot = nvktot;
  b.observed = column(j.Arrays.Y, n, npts);
  b.calculated = column(j.Arrays.YC, n, npts);
  // Starting from 0 keeps zero inside the range, so lo is never positive and hi never negative;
  // without points the format follows from ymax alone.
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    lo = std::min({lo, b.observed[k], b.calculated[k]});
    hi = std::max({hi, b.observed[k], b.calculated[k]});
  }
  const Block_Layout_Format f = Block_Layout_Format_For(ymax, lo, hi);
  b.scale = f.Scale;
  b.decimals = f.Decimals;
  if (f.Scale != 1.0f && tx::unit_is_open(job::kListingUnit)) {
    // Repeated float division leaves the scale slightly off a true power of ten, so the exponent
    // is rounded, not truncated: about 0.01 gives 2.
    const int k = static_cast<int>(std::lround(-std::log10(static_cast<double>(f.Scale))));
    tx::write_record(job::kListingUnit, " => Profile file of pattern " + tx::fmt_i(n, 0) +
                                            ": intensities multiplied by 10**(-" + tx::fmt_i(k, 0) +
                                            ") to fit their F7.0 fields");
  }
  Record_Writer out;
  // The unit belongs to the caller and stays open after finish(). If it is not open, the lines are
  // dropped and finish() reports the failure.
  out.attach(job::kProfileUnit);
  block_layout(b, [&](const std::string& l) { out.put(l); });
  out.finish();
}

}  // namespace refine::analysis

namespace refine::analysis::detail {

// Gives the same layout as lines in memory, for curves supplied by the caller. Unlike
// Write_Prf_File it keeps scale 1 and 3 decimals without testing the fit, and uses the SyCos and
// SySin reals whatever Uni is. bp.n must be a valid pattern number.
std::vector<std::string> Block_Layout_Lines(const Block_Profile& bp) {
  auto& j = job::Job();
  const int n = bp.n;
  const job::Pattern_Control& pc = job::Pattern(n);
  Block_Spec b;
  b.first_line = bp.first_line;
  b.n = n;
  b.zero_shift = job::Global_Slot(n, job::global_slot::kZero).Value;
  b.reals = {pc.Lambda1, pc.Lambda2, job::Global_Slot(n, job::global_slot::kZero).Value,
             job::Global_Slot(n, job::global_slot::kSyCos).Value, job::Global_Slot(n, job::global_slot::kSySin).Value};
  b.nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  // Summed in a wider type because several int counts together could overflow; the sum is cut to
  // the largest int before the array cap is applied.
  long long nrefl = 0;
  for (int ph = 1; ph <= b.nph; ++ph) {
    const auto k = static_cast<std::size_t>(ph - 1);
    // The reflections of the phases that take part in some pattern in use.
    b.nref[k] = job::Phase(ph).Phase_Excluded ? 0 : std::max(0, job::Phase_Pattern(ph, n).Nrefl);
    b.nvk[k] = std::clamp(job::Phase(ph).Nvk, 0, codes::kMaxVectors);
    nrefl += b.nref[k];
    b.nvktot += b.nvk[k];
  }
  b.nrefl = pattern_reflection_rows(n, static_cast<int>(std::min<long long>(nrefl, 2147483647LL)));
  b.observed = bp.observed;
  b.calculated = bp.calculated;
  b.scale = 1.0f;
  b.decimals = 3;
  std::vector<std::string> out;
  // push_back stores a copy, which is needed because the next line overwrites the buffer.
  block_layout(b, [&](const std::string& l) { out.push_back(l); });
  return out;
}

}  // namespace refine::analysis::detail
