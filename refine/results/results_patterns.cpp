// Pattern files of a finished job: the background, difference and X-Y
// difference-plus-background file (.bac), the simulated pattern with Poisson
// counts (.sim), and the rescaling of the calculated pattern by the monitor
// column of a data file of layout Ins = -11. The .bac file is read back as a
// background by the run set-up, so its fixed fields are kept exactly.
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/random_discrete.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern.h"
#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

// Opens the run file; when it cannot be opened, the job stops with why (an
// error the run had already is not this file's).
bool open_failed(int option, int n) {
  // The result reads as a question: true means the message is already out and the caller must
  // leave without writing.
  if (job::Open_Run_File_Keeping_Error(option, n, 1)) return false;
  job::Stop_Warning_Message(job::Job().Front_End.Run_Error_Text.trimmed(), 1);
  return true;
}

// Ten integers of width 8 (or eight of width 10) a record.
void write_counts(int unit, std::span<const int> v, int per_record, int width) {
  std::string rec;
  for (std::size_t i = 0; i < v.size(); ++i) {
    tavelox::textio::put_i(rec, v[i], width);
    // A record goes out when it is full or the values end, so 23 values at ten a record give 10,
    // 10 and 3; an empty list writes nothing.
    if ((i + 1) % static_cast<std::size_t>(per_record) == 0 || i + 1 == v.size()) {
      line(unit, rec);
      rec.clear();
    }
  }
}

}  // namespace

// Ppl chooses the content: 4 gives difference plus background with sigmas, 3 the difference, any
// other value the background. z is taken off every abscissa written, header limits included. False
// means that the run file could not be opened.
bool Write_Background_File(int n, float z) {
  auto& jb = job::Job();
  const auto& p = job::Pattern(n);
  const auto& a = jb.Arrays;
  if (open_failed(-12, n)) return false;
  const int np = point_count(n);
  const std::string_view data_code = jb.Files.Data_File_Names[static_cast<std::size_t>(n - 1)].view();
  const std::string_view ctrl_code = jb.Files.Control_Code.view();
  // YC is held without the background, so both come off Y for a difference: Y 120, background 20
  // and YC 70 give 30. The Ppl 4 branch takes off YC alone and writes 50 there.
  const auto value = [&](int i) {
    const float b = pattern::Get_Point_Background(i, n);
    return p.Ppl == 3 ? col(a.Y, i, n) - b - col(a.YC, i, n) : b;
  };
  if (p.Ppl == 4) {
    line(kBacUnit, "XYDATA");
    put(kBacUnit, "(A,A)", {"Zero-corrected difference pattern + background of:", ctrl_code});
    put(kBacUnit, "(A,F14.6)", {"INTER   1.0  1.0  0", p.Step});
    put(kBacUnit, "(A,F12.4)", {"TEMP  ", p.TSAMP});
    line(kBacUnit, "2Theta/TOF/E(KeV)     Intensity         Sigma");
    line(kBacUnit, std::string(45, '-'));
    std::string rec;
    for (int i = 1; i <= np; ++i) {
      rec.clear();
      tavelox::textio::put_f(rec, col(a.TXV, i, n) - z, 17, 4);
      tavelox::textio::put_f(rec, col(a.Y, i, n) - col(a.YC, i, n), 14, 2);
      // The absolute value keeps a negative variance from turning sigma into NaN.
      tavelox::textio::put_f(rec, std::sqrt(std::fabs(col(a.VAR, i, n))), 14, 2);
      line(kBacUnit, rec);
    }
  } else {
    const bool diff = p.Ppl == 3;
    // With a constant step the header's start, step and end stand for the positions, and the
    // values follow as rounded integers; otherwise each record carries its own position.
    if (p.Const_Step == 1) {
      put(kBacUnit, "(3F16.6,A,A)",
          {p.Thmin - z, p.Step, p.Thmax - z, diff ? "  Difference of: " : "  Background of: ", diff ? ctrl_code : data_code});
      std::vector<int> v(static_cast<std::size_t>(np));
      for (int i = 1; i <= np; ++i) v[static_cast<std::size_t>(i - 1)] = tavelox::nint(value(i));
      write_counts(kBacUnit, v, 10, 8);
    } else {
      put(kBacUnit, "(A,A)", {diff ? "!  Difference pattern for : " : "!  Background of: ", diff ? ctrl_code : data_code});
      std::string rec;
      for (int i = 1; i <= np; ++i) {
        rec.clear();
        tavelox::textio::put_f(rec, col(a.TXV, i, n) - z, 14, 4);
        tavelox::textio::put_f(rec, value(i), 14, 4);
        line(kBacUnit, rec);
      }
    }
  }
  job::Close_Result_Unit(kBacUnit);
  return true;
}

// The noise replaces Y in place: each value is the mean of one Poisson draw, and the count drawn
// goes to both array and file, so the two agree. A second call would draw from counts that are
// already noisy.
bool Write_Simulated_Pattern(int n) {
  auto& jb = job::Job();
  const auto& p = job::Pattern(n);
  auto& a = jb.Arrays;
  if (open_failed(14, n)) return false;
  // The run's seed when it gives one (reproducible noise), else the clock.
  const std::array<std::int32_t, 1> seed{jb.Control.Seed_Random};
  // Seeding must precede the first draw; the points are then drawn in index order, so a given seed
  // and the same Y repeat the same counts.
  job::Init_Random_Seed(seed);
  const int np = point_count(n);
  std::vector<int> counts(static_cast<std::size_t>(np));
  for (int i = 1; i <= np; ++i) {
    int k = 0;
    tavelox::random::Poisson_Deviate(col(a.Y, i, n), k);
    col(a.Y, i, n) = static_cast<float>(k);
    counts[static_cast<std::size_t>(i - 1)] = k;
  }
  // The profile files written after this one say the pattern holds noise.
  analysis::Calculated_Patterns_Randomized() = true;
  std::string_view title = jb.Files.Title.trimmed();
  if (title.substr(0, 4) == "COMM") title.remove_prefix(4);
  put(kSimUnit, "(3F16.6,2X,A)", {p.Thmin, p.Step, p.Thmax, title});
  write_counts(kSimUnit, counts, 8, 10);
  job::Close_Result_Unit(kSimUnit);
  return true;
}

// All pairs are read and checked before VAR, Y or YC is touched, so a false return leaves the
// pattern as it was. A true return with no usable pairs changes nothing either.
bool Rescale_From_Data_Text(int n, std::string text, std::string_view name) {
  namespace tx = tavelox::textio;
  constexpr int kUnit = job::kDataUnit;
  if (tx::open_unit_text(kUnit, std::move(text)) != 0) return false;
  const auto fail = [&](int rec, std::string_view what) {
    tx::close_unit(kUnit);
    job::Write_Screen_Line(" => " + std::string(what) + " in the data file " + std::string(name) + " at line " +
                           std::to_string(rec) + ": calculated pattern not rescaled");
    return false;
  };
  std::string record;
  for (int r = 1; r <= 4; ++r)
    if (tx::read_record(kUnit, record) != 0) return fail(r, "End of data");
  if (tx::read_record(kUnit, record) != 0) return fail(5, "End of data");
  float start = 0.0f, step = 0.0f, end = 0.0f;
  if (tx::read_list(record, {&start, &step, &end}) != 0) return fail(5, "Unreadable start, step and end");
  // Adding 1.5 before truncation rounds the number of steps and counts the first point: 10 to 11
  // in steps of 0.25 gives 4 + 1.5 = 5.5, so 5 pairs. A zero step gives infinity or NaN, which the
  // next test catches.
  const double md = static_cast<double>((end - start) / step) + 1.5;
  if (!std::isfinite(md) || md < 1.0) return true;  // no pairs: YC unchanged
  // At most the pattern's points are taken.
  const int npts = point_count(n);
  // The minimum is taken in double because a tiny step can give a count too large for an int.
  const int m = static_cast<int>(std::min(md, static_cast<double>(npts)));
  if (m < 1) return true;
  std::vector<float> w(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(m));
  static const tx::Format pair_format = tx::Format::parse("(5(F6.0,F10.0))");
  int k = 0, rec = 5;
  while (k < m) {
    ++rec;
    if (tx::read_record(kUnit, record) != 0) return fail(rec, "End of data");
    // The last record may be short: 12 pairs are taken as 5, 5 and 2, and no more fields are asked
    // for than that.
    const int in_rec = std::min(5, m - k);
    std::array<float, 10> v{};
    std::array<tx::InItem, 10> items{};
    for (int q = 0; q < 2 * in_rec; ++q) items[static_cast<std::size_t>(q)] = &v[static_cast<std::size_t>(q)];
    if (tx::read(pair_format, record, std::span<const tx::InItem>(items.data(), static_cast<std::size_t>(2 * in_rec))) != 0)
      return fail(rec, "Unreadable pair");
    for (int q = 0; q < in_rec; ++q) {
      w[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(2 * q)];
      y[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(2 * q + 1)];
      ++k;
    }
  }
  tx::close_unit(kUnit);
  double mean = 0.0;
  for (float x : w) mean += x;
  mean /= m;
  if (!(std::fabs(mean) > 0.0) || !std::isfinite(mean))
    return fail(rec, "Monitor values of mean zero");
  auto& a = job::Job().Arrays;
  for (int i = 1; i <= m; ++i) {
    col(a.VAR, i, n) = w[static_cast<std::size_t>(i - 1)];
    col(a.Y, i, n) = y[static_cast<std::size_t>(i - 1)];
    // Dividing by the mean keeps the average factor at one: monitors 90, 100 and 110 turn a YC of
    // 50 into 45, 50 and 55. Points past m keep their values.
    col(a.YC, i, n) = static_cast<float>(col(a.YC, i, n) * w[static_cast<std::size_t>(i - 1)] / mean);
  }
  return true;
}

// The unit must be closed before the text is handed on, because the text reader opens the same
// one. A file that ends early is no error here; the text reader reports it, and its line numbers
// match the file's because the copy starts at the first record.
bool Rescale_From_Data_File(int n) {
  const std::string name =
      std::string(job::Job().Files.Data_File_Names[static_cast<std::size_t>(n - 1)].trimmed()) + ".dat";
  std::string text;
  {
    namespace tx = tavelox::textio;
    constexpr int kUnit = job::kDataUnit;
    if (tx::open_unit(kUnit, name, tx::OpenMode::Read) != 0) {
      job::Write_Screen_Line(" => The data file " + name + " cannot be opened: calculated pattern not rescaled");
      return false;
    }
    std::string record;
    // Only the records the rescaling can use: the header and m/5 of pairs.
    const int limit = 5 + point_count(n) / 5 + 2;
    for (int r = 0; r < limit && tx::read_record(kUnit, record) == 0; ++r) {
      text += record;
      text += '\n';
    }
    tx::close_unit(kUnit);
  }
  return Rescale_From_Data_Text(n, std::move(text), name);
}

}  // namespace refine::results
