// The profile of a pattern in the run listing (pages of 240 points, four
// points a line running down the columns) and the calculated-pattern file
// (.calc) that the pattern reader loads again: the free-format layout with
// Thmin, Step, Thmax for a constant step, the XYDATA layout otherwise.
#include <algorithm>
#include <string>

#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

namespace {

// The two constants belong together: the page loop prints exactly four columns of kPageLines
// points, so kPagePoints has to stay 4 * 60 = 240, or points would be skipped or printed twice
// between pages.
constexpr int kPagePoints = 240;
constexpr int kPageLines = 60;

// Each label is 32 characters wide, the width of one point from put_point (1 + 7 + 8 + 8 + 8), so
// the four headings keep step with the four columns. A new label has to keep that width.
const char* listing_label(int uni) noexcept {
  switch (uni) {
    case 1: return "T.O.F.   YOBS    YCALC VARIANCE ";
    case 2: return "Energy   YOBS    YCALC VARIANCE ";
    case 3: return "Q(1/A)   YOBS    YCALC VARIANCE ";
    case 4: return "S(1/A)   YOBS    YCALC VARIANCE ";
    default: return "2THETA   YOBS    YCALC VARIANCE ";
  }
}

}  // namespace

void Write_Four_Column_Profile(int n) {
  if (n < 1 || n > job::kMaxPatterns) return;
  const auto& a = job::Job().Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const int N = pattern_points(n);
  // VAR may be unallocated or smaller than the pattern needs. Its variances then print as 0
  // instead of being read out of range.
  const bool var_held = a.VAR.allocated() && a.VAR.extent(0) >= static_cast<std::size_t>(N) &&
                        a.VAR.extent(1) >= static_cast<std::size_t>(n);
  const int xdec = pc.Uni == 1 || pc.Uni == 2 ? 0 : 3;
  std::string header = "1 ";
  for (int k = 0; k < 4; ++k) header += listing_label(pc.Uni);

  Record_Writer out;
  out.attach(job::kListingUnit);
  // Point p (0-based) appended to the line.
  auto put_point = [&](std::string& l, int p) {
    l += ' ';
    tx::put_f(l, at(a.TXV, p, n), 7, xdec);
    tx::put_f(l, at(a.Y, p, n), 8, 0);
    tx::put_f(l, at(a.YC, p, n), 8, 0);
    tx::put_f(l, var_held ? at(a.VAR, p, n) : 0.0f, 8, 0);
  };
  // Only whole pages are counted here and the rest follows below: 500 points give two pages and R
  // = 20.
  const int pages = N / kPagePoints;
  out.put(header);
  if (pages == 0) out.put(" ");
  for (int page = 0; page < pages; ++page) {
    const int p0 = page * kPagePoints;
    for (int i = 0; i < kPageLines; ++i) {
      std::string& l = out.line();
      // Consecutive points run down a column, so neighbours on a line are 60 apart: the first line
      // of the second page holds the 0-based points 240, 300, 360 and 420.
      for (int c = 0; c < 4; ++c) put_point(l, p0 + c * kPageLines + i);
      out.put();
    }
    out.put("");
  }
  const int R = N - kPagePoints * pages;
  if (R > 0) {
    const int p0 = pages * kPagePoints;
    // c columns are full and r points are left for one more. With R = 130, c = 2 and r = 10: the
    // first 10 lines carry three points and the other 50 carry two.
    const int c = R / kPageLines, r = R - kPageLines * c;
    out.put("");
    out.put(header);
    for (int i = 0; i < kPageLines; ++i) {
      std::string& l = out.line();
      const int columns = i < r ? c + 1 : c;
      for (int col = 0; col < columns; ++col) put_point(l, p0 + col * kPageLines + i);
      out.put();
    }
  }
  out.finish();
}

bool Write_Calc_Pattern(int n, float Imax) {
  if (n < 1 || n > job::kMaxPatterns) return false;
  auto& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = j.Arrays;
  const int N = pattern_points(n);
  const std::string data_code(j.Files.Data_File_Names[static_cast<std::size_t>(n - 1)].trimmed());
  const std::string name = data_code + ".calc";
  Record_Writer out;
  if (!out.open(name)) {
    job::Write_Screen_Line(" => The calculated-pattern file cannot be created: " + name);
    return false;
  }
  const std::string title(j.Files.Title.trimmed());
  if (pc.Const_Step != 0) {
    out.put("! Calculated Pattern for " + data_code);
    out.put("! TITLE: " + title);
    std::string& l = out.line();
    tx::put_f(l, pc.Thmin, 15, 6);
    tx::put_f(l, pc.Step, 15, 6);
    tx::put_f(l, pc.Thmax, 15, 6);
    l += "   TSAMP ";
    tx::put_f(l, pc.TSAMP, 10, 3);
    out.put();
    int i1 = 1, i2 = N;
    // The limits become 1-based point numbers. The extra 0.05 keeps rounding from losing a point:
    // with x1 = 10, Step = 0.02 and Thmin = 10.04, a quotient of 1.9999 still gives trunc(3.0499)
    // = 3. A zero step keeps the whole range and avoids the division.
    if (pc.Step != 0.0f && N > 0) {
      const float x1 = at(a.TXV, 0, n);
      i1 = static_cast<int>(trunc_field((pc.Thmin - x1) / pc.Step + 1.05f));
      i2 = static_cast<int>(trunc_field((pc.Thmax - x1) / pc.Step + 1.05f));
    }
    // Only the points the arrays hold.
    i1 = std::max(i1, 1);
    i2 = std::min(i2, N);
    // Decimals are given up as Imax grows so that the value still fits seven characters: 2500 is
    // written as 2500.00. From 100000 on the field is nine wide without decimals.
    int w = 9, d = 0;
    if (Imax < 100.0f) w = 7, d = 4;
    else if (Imax < 1000.0f) w = 7, d = 3;
    else if (Imax < 10000.0f) w = 7, d = 2;
    else if (Imax < 100000.0f) w = 7, d = 1;
    if (i2 < i1) {
      out.put("");
    } else {
      std::string& v = out.line();
      for (int i = i1; i <= i2; ++i) {
        // A value can fill its whole field, so this blank is what keeps neighbours apart for a
        // free-format reader.
        if (!v.empty()) v += ' ';
        tx::put_f(v, at(a.YC, i - 1, n), w, d);
        // A line ends after eight values or at the last point: 20 points give lines of 8, 8 and 4.
        if ((i - i1 + 1) % 8 == 0 || i == i2) {
          out.put();
          v.clear();
        }
      }
    }
  } else {
    out.put("XYDATA");
    out.put("! Calculated pattern for data  file: " + data_code);
    out.put("! Calculated pattern using VMF file: " + std::string(j.Files.Control_Code.trimmed()));
    out.put("! Step size is not constant");
    out.put("! TITLE: " + title);
    out.put("TEMP  " + tx::fmt_f(pc.TSAMP, 10, 3));
    if (N > 0) {
      // The points of one pattern are contiguous in TXV, so pattern n starts n - 1 whole columns
      // into the storage.
      const auto txv = std::span<const float>(a.TXV.data() + static_cast<std::size_t>(n - 1) * a.TXV.extent(0),
                                              static_cast<std::size_t>(N));
      const int i1 = tavelox::maths::Bisect_Table_N(txv, N, pc.Thmin);
      const int i2 = tavelox::maths::Bisect_Table_N(txv, N, pc.Thmax);
      // The clamping keeps the loop inside the stored points whatever the search returns for
      // limits beyond the table.
      for (int i = std::max(i1, 1); i <= std::min(i2, N); ++i) {
        std::string& l = out.line();
        tx::put_f(l, at(a.TXV, i - 1, n), 14, 4);
        tx::put_f(l, at(a.YC, i - 1, n), 14, 4);
        out.put();
      }
    }
  }
  return out.finish();
}

}  // namespace refine::analysis
