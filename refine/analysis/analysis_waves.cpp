// The IGOR text file written in place of the profile file for Prf 2: data
// waves of the pattern, a tick wave per phase and a bar wave per excluded
// region, then the IGOR commands ("X " lines) that display them as one
// annotated graph. Backslash sequences (\r, \Z09, \Z12, \Z14) are IGOR's own
// escapes and are written as the characters. Phase and region numbers are
// written whole, so phase 10 gets its own wave names.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

namespace {

// Writes one pattern as IGOR text, the waves first and then the commands that refer to them by
// name. Write_Igor_Waves limits its counts to what the job holds, scans the points once to find
// the vertical layout, and sends each record through a writer attached to the profile unit, which
// it closes at the end. The flag below is shared state that changes only the text box of a
// calculated pattern, and the reset registered with the job clears it.
bool randomized_flag = false;

std::string whole(long long v) { return tx::fmt_i(v, 0); }

}  // namespace

// Returned by reference, so the same call reads and sets the flag.
bool& Calculated_Patterns_Randomized() noexcept { return randomized_flag; }
void Reset_Profile_Files() noexcept { randomized_flag = false; }
[[maybe_unused]] const bool kRunResetProfileFiles = job::Register_Run_Reset("analysis.profile_files", &Reset_Profile_Files);

void Write_Igor_Waves(int n, int nrefl, int nph, int npts) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = j.Arrays;
  npts = std::clamp(npts, 0, pattern_points(n));
  nph = std::clamp(nph, 0, job::kMaxPhases);
  const int nr = pattern_reflection_rows(n, nrefl);
  // Size and sign of Job are read separately: -1 is observed time-of-flight data, 3 a calculated
  // pattern in 2theta, -3 a calculated one in time of flight.
  const bool observed = std::abs(pc.Job) <= 1;
  const bool tof = pc.Job < 0;
  const std::string xname = tof ? "TOF" : "TwoTheta";
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;

  std::string date, time;
  job::Date_Time_Strings(date, time);
  // Padding to ten characters keeps the substr calls below in range, since a start past the end
  // would throw. A date laid out as YYYYMMDD becomes DD/MM/YYYY, and a time of 090541.123 becomes
  // 09:05:41.1.
  date.resize(10, ' ');
  time.resize(10, ' ');
  const std::string day = date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4);
  const std::string clock = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 4);

  // Working values over the points of the range.
  float ym = 0.0f, dm = -99999.0f;
  for (int i = 0; i < npts; ++i) {
    const float x = at(a.TXV, i, n);
    // Points outside Thmin to Thmax do not affect the layout, although they are still written to
    // the data wave.
    if (x < pc.Thmin || x > pc.Thmax) continue;
    ym = std::max(ym, at(a.YC, i, n));
    if (observed) {
      ym = std::max(ym, at(a.Y, i, n));
      dm = std::max(dm, at(a.Y, i, n) - at(a.YC, i, n));
    }
  }
  // The rows below the zero line: g is the tick height, q the gap between phases. For ym = 3000
  // and two phases, g = 100 and q = 25; the ticks span 0 to -100 and -125 to -225, and bar is
  // -225, the foot of the last row.
  const long long g = trunc_field(ym / 30.0f);
  const long long q = g / 4;
  const long long bar = -(nph * g + (nph - 1) * q);
  // Puts the highest difference one gap below the last tick row. With dm = 80 and the numbers
  // above the offset is -330, so that point lands at -250. Without observed data dm keeps its
  // start value and the offset is not used.
  const long long diff_offset = -trunc_field(dm + static_cast<float>(nph * (g + q)));

  std::string phase_text;
  for (int p = 1; p <= nph; ++p) {
    if (p > 1) phase_text += "\\r";
    phase_text += std::string(tx::trim_right(codes::Phase_Areas(p).Phase_Name_Line.view())).substr(0, 30);
  }
  // Eight names of 30 characters with seven two-character breaks make 254, so the joined text
  // needs its own limit.
  if (phase_text.size() > 240) phase_text.resize(240);

  Record_Writer out;
  out.attach(job::kProfileUnit);
  auto put = [&](std::string_view s) { out.put(s); };
  put("IGOR");
  if (observed)
    put(tof ? "WAVES     TOF,       Iobs,   Icalc,  Diff" : "WAVES     TwoTheta,       Iobs,   Icalc,  Diff");
  else
    put(tof ? "WAVES     TOF,       Icalc" : "WAVES     TwoTheta,       Icalc");
  put("BEGIN");
  for (int i = 0; i < npts; ++i) {
    std::string& l = out.line();
    tx::put_f(l, at(a.TXV, i, n), 12, 3);
    if (observed) {
      tx::put_f(l, at(a.Y, i, n), 12, 2);
      tx::put_f(l, at(a.YC, i, n), 12, 2);
      tx::put_f(l, at(a.Y, i, n) - at(a.YC, i, n), 12, 2);
    } else {
      tx::put_f(l, at(a.YC, i, n), 12, 2);
    }
    out.put();
  }
  put("END");
  for (int p = 1; p <= nph; ++p) {
    put("WAVES     Phase" + whole(p) + ", tik" + whole(p));
    put("BEGIN");
    for (int r = 0; r < nr; ++r) {
      if (code_phase(irefs(r, n)) != p) continue;
      std::string& l = out.line();
      tx::put_f(l, refs(r, 2, n) + zero, 12, 3);
      l += ' ';
      // The ticks are drawn as sticks to zero (mode 1), so a value of -g gives a stick from 0 down
      // to -g.
      tx::put_i(l, -g, 10);
      out.put();
    }
    put("END");
  }
  const int nex = std::clamp(pc.Nex, 0, 30);
  for (int r = 1; r <= nex; ++r) {
    const auto k = static_cast<std::size_t>(r - 1);
    put("WAVES Excrg" + whole(r) + ", excl" + whole(r));
    put("BEGIN");
    // The region is clipped to the pattern's range: 5 to 12 with Thmin = 10 gives 10 and 12. Both
    // ends carry the same depth, and the fill to zero (mode 7) turns the two points into a
    // rectangle.
    for (float x : {std::max(pc.Thmin, pc.Excl_Low[k]), std::min(pc.Thmax, pc.Excl_High[k])}) {
      std::string& l = out.line();
      tx::put_f(l, x, 12, 2);
      l += ' ';
      tx::put_i(l, bar, 10);
      out.put();
    }
    put("END");
  }
  put("X Silent 1");
  put("X DefaultFont Times");
  if (observed) {
    put("X Display Iobs, Icalc, Diff vs " + xname);
    put("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    // The data wave may reach beyond Thmin and Thmax, so the axis is set explicitly.
    put("X SetAxis bottom " + tx::fmt_f(pc.Thmin, 8, 2) + ", " + tx::fmt_f(pc.Thmax, 8, 2));
    put("X Modify lsize(Iobs)=2");
    put("X Modify offset(Diff)={0," + tx::fmt_i(diff_offset, 7) + "}");
  } else {
    put("X Display Icalc vs " + xname);
  }
  put("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  put("X Modify mirror(left)=2, mirror(bottom)=2");
  put("X Modify gfSize=12");
  for (int r = 1; r <= nex; ++r) {
    const std::string e = whole(r);
    put("X Append excl" + e + " vs Excrg" + e);
    put("X Modify mode(excl" + e + ")=7, hbFill(excl" + e + ")=4");
    put("X Modify rgb(excl" + e + ")=(6421,62320,64794)");
  }
  for (int p = 1; p <= nph; ++p) {
    put("X Append tik" + whole(p) + " vs Phase" + whole(p));
    put("X Modify mode(tik" + whole(p) + ")=1");
  }
  // Phase 1 stays at the zero line; each later phase moves down by a further g + q, the spacing
  // that bar and the difference offset count on.
  for (int p = 2; p <= nph; ++p)
    put("X Modify offset(tik" + whole(p) + ")={0," + tx::fmt_i(-(p - 1) * (g + q), 6) + "}");
  const std::string code(j.Files.Control_Code.trimmed());
  std::string box = "X TextBox /F=2/S=3/A=RT \"";
  if (observed) {
    // Chi2 comes from the stored statistics of the pattern, so they must be up to date before this
    // call.
    box += "Files: " + code + "\\rDate of fit: \\Z09 " + day + "/ " + clock + "\\Z12\\r" + phase_text +
           "\\rChi2 = " + tx::fmt_f(Pattern_Statistics(n).Chi2, 7, 2);
  } else if (Calculated_Patterns_Randomized()) {
    box += "File:" + code + "\\rPattern calculation: \\Z09 " + day + "/ " + clock +
           "\\Z12\\rRandomized with Poisson noise\\r" + phase_text;
  } else {
    box += "File:" + code + "   \\rPattern calculation: \\Z09 " + day + "/ " + clock + "\\Z12\\r" + phase_text;
  }
  box += '"';
  put(box);
  put("X Label left \"\\Z14Intensity\"");
  put(tof ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\"" : "X Label bottom \"\\Z142-Theta (in degrees)\"");
  put("X TileWindows/O=1/C");
  put("X ShowInfo");
  put("X | Title of data set: " + title_without_comm());
  put("X | Date of run: " + day + " / " + clock);
  put("X Beep");
  put("X Beep");
  bool good = out.ok();
  // The writer's state is taken before closing, and a failed close counts as a failure too, since
  // buffered text may only reach the disk then.
  if (tx::unit_is_open(job::kProfileUnit) && tx::close_unit(job::kProfileUnit) != 0) good = false;
  if (!good) report_file_failure(out.name().empty() ? std::string("(IGOR waves file)") : out.name());
}

}  // namespace refine::analysis
