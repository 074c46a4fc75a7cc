// Record writer, names, counts and the first line shared by the profile and
// plot files. Failures go to the run's error state (Set_Run_Error) with the
// file's name and one screen line; the writer keeps going with the next file.
#include "refine/analysis/analysis_profile_common.h"

#include <algorithm>
#include <array>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"

namespace refine::analysis::detail {

namespace tx = tavelox::textio;

void report_file_failure(std::string_view path) {
  const std::string text = " => Error writing file: " + std::string(path);
  // The profile file's writer tells of a refused write, and its close
  // fails after it: the file is named once.
  const job::Front_End_State& fe = job::Job().Front_End;
  // The flag is tested as well as the text, so a message left behind with the flag down does not
  // silence a new failure. If another error has replaced the text meanwhile, the file is reported
  // again.
  if (fe.Run_Error_Flag && tx::trim_right(fe.Run_Error_Text.view()) == text) return;
  job::Set_Run_Error(text);
  job::Write_Screen_Line(text);
}

// Closes an own file that finish() has not closed, without reporting a failure. finish() sets
// unit_ to 0, so nothing is closed twice, and an attached unit is left to its owner.
Record_Writer::~Record_Writer() {
  if (own_ && unit_ != 0) tx::close_unit(unit_);
}

bool Record_Writer::open(const std::string& path) {
  // Stored before anything can fail, so that finish() can name the file; open itself only returns
  // false and reports nothing.
  name_ = path;
  own_ = true;
  int unit = 0;
  // Takes the first unit not in use; unit stays 0 when all are taken, which counts as a failed
  // open.
  for (int u = 60; u <= tx::kMaxUnit; ++u) {
    if (!tx::unit_is_open(u)) {
      unit = u;
      break;
    }
  }
  if (unit == 0 || tx::open_unit(unit, path, tx::OpenMode::Write) != 0) {
    unit_ = 0;
    status_ = tx::kIoOpenFailed;
    return false;
  }
  unit_ = unit;
  status_ = 0;
  return true;
}

void Record_Writer::attach(int unit) {
  own_ = false;
  // A unit that is not open becomes 0: put() then does nothing and finish() returns false.
  unit_ = tx::unit_is_open(unit) ? unit : 0;
  name_ = tx::unit_name(unit);
  status_ = unit_ != 0 ? 0 : tx::kIoNotOpen;
}

void Record_Writer::put(std::string_view record) noexcept {
  // The first failure sticks in status_, so callers can go on putting records unchecked and look
  // at the result of finish() alone.
  if (status_ != 0 || unit_ == 0) return;
  status_ = tx::write_record(unit_, record);
}

// The result of the close counts too, since an own file gets its final name only then. Call it
// once for an own file: unit_ is 0 afterwards, and a second call would count as a failure.
bool Record_Writer::finish() {
  bool good = status_ == 0 && unit_ != 0;
  if (own_ && unit_ != 0) {
    if (tx::close_unit(unit_) != 0) good = false;
    unit_ = 0;
  }
  if (!good && !reported_) {
    reported_ = true;
    report_file_failure(name_.empty() ? std::string("(profile file)") : name_);
  }
  return good;
}

bool in_excluded_region(const job::Pattern_Control& pc, float x) noexcept {
  const int nex = std::clamp(pc.Nex, 0, 30);
  for (int e = 0; e < nex; ++e) {
    const auto k = static_cast<std::size_t>(e);
    // Both bounds belong to the region: with 10 to 12 excluded, x = 12 is excluded too.
    if (pc.Excl_Low[k] <= x && x <= pc.Excl_High[k]) return true;
  }
  return false;
}

// An invalid pattern or a negative count gives 0, so loops over the points simply do not run.
int pattern_points(int n) noexcept {
  if (n < 1 || n > job::kMaxPatterns) return 0;
  const auto& j = job::Job();
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  return std::max(0, std::min(npts, held_points(n, npts)));
}

// REFS must have four items per reflection because refs(r, 4, n) is read without a check. The
// smaller row count wins: an nrefl of 500 with 300 rows in IREFS and 400 in REFS gives 300.
int pattern_reflection_rows(int n, int nrefl) noexcept {
  const auto& a = job::Job().Arrays;
  const auto col = static_cast<std::size_t>(n);
  if (nrefl <= 0 || n < 1 || !a.IREFS.allocated() || !a.REFS.allocated() || a.IREFS.extent(1) < col ||
      a.REFS.extent(1) < 4 || a.REFS.extent(2) < col)
    return 0;
  const auto rows = std::min(a.IREFS.extent(0), a.REFS.extent(0));
  return static_cast<int>(std::min(static_cast<std::size_t>(nrefl), rows));
}

int ihkl(int j, int n) noexcept {
  const auto& a = job::Job().Arrays.IHKL;
  // j is 0-based and n 1-based, hence >= against the one extent and > against the other.
  if (!a.allocated() || j < 0 || n < 1 || static_cast<std::size_t>(j) >= a.extent(0) ||
      static_cast<std::size_t>(n) > a.extent(1))
    return 0;
  return a(static_cast<std::size_t>(j), static_cast<std::size_t>(n - 1));
}

std::string profile_title_line(int n) {
  // The cell of phase 1 as refined in pattern n (pattern 1's when n holds none).
  const auto& table = job::Microstructure(1).Phase_Cell_Table;
  // A copy, so that falling back to the first entry does not alter the stored table.
  std::array<float, 6> cell = table[static_cast<std::size_t>(std::clamp(n, 1, job::kMaxPatterns) - 1)];
  if (std::all_of(cell.begin(), cell.end(), [](float v) { return v == 0.0f; })) cell = table[0];
  std::string cell_text = "  CELL: ";
  for (int i = 0; i < 3; ++i) tx::put_f(cell_text, cell[static_cast<std::size_t>(i)], 10, 5);
  for (int i = 3; i < 6; ++i) tx::put_f(cell_text, cell[static_cast<std::size_t>(i)], 10, 4);
  cell_text += "   SPGR: ";
  cell_text += job::Phase(1).Spg_Symbol.view();
  cell_text += "   TEMP:  ";
  // The temperature is that of pattern 1 whatever n is, unlike the cell.
  tx::put_f(cell_text, job::Pattern(1).TSAMP, 8, 2);
  std::string line = title_without_comm();
  line += "  ";
  line += tx::trim_right(cell_text);
  line.erase(tx::trim_right(line).size());
  return line;
}

// Code "job" with n = 2 and ".prf" gives "job_2.prf" in a job of several patterns and "job.prf" in
// a job of one.
std::string pattern_file_name(std::string_view code, int n, std::string_view ext) {
  std::string name(tx::trim_right(code));
  if (job::Job().Sizes.NPATT > 1) {
    name += '_';
    name += tx::fmt_i(n, 0);
  }
  name += ext;
  return name;
}

}  // namespace refine::analysis::detail

namespace refine::analysis {

// Gathers the counts and extremes that the profile writers take as arguments. An excluded phase
// adds no reflections to nrefl, yet its vectors still count in nvktot. An invalid n returns the
// starting values.
Profile_Output_Values Profile_Output_Inputs(int n) noexcept {
  Profile_Output_Values v;
  if (n < 1 || n > job::kMaxPatterns) return v;
  const auto& j = job::Job();
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int ph = 1; ph <= nph; ++ph) {
    if (!job::Phase(ph).Phase_Excluded) v.nrefl += std::max(0, job::Phase_Pattern(ph, n).Nrefl);
    v.nvktot += std::clamp(job::Phase(ph).Nvk, 0, codes::kMaxVectors);
  }
  const auto& a = j.Arrays;
  const int npts = detail::pattern_points(n);
  for (int i = 0; i < npts; ++i) {
    // ymax covers the observed and calculated curves, ymin the background alone.
    // Background_At_Point counts points from 1, hence i + 1.
    v.ymax = std::max({v.ymax, detail::at(a.Y, i, n), detail::at(a.YC, i, n)});
    v.ymin = std::min(v.ymin, Background_At_Point(i + 1, n));
  }
  return v;
}

}  // namespace refine::analysis
