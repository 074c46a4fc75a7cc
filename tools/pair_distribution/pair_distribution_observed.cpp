// Observed pair distribution functions: the G(r) file with its header closed
// by a "start data" line (two columns, or four with the sigmas in the last),
// the plain two- or three-column file, and the general reader of a table of
// numbers in columns. Files are read whole into memory first, so no count
// read from a header can send a loop past the lines or the arrays; every
// short file, bad line and missing file is said on the console.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;

void console(std::string_view line) { tx::write_record(PDF_Job_Data.Console_Unit, line); }

// A warning as the readers write it: an empty line, the text from column 3,
// an empty line.
void warning(std::string_view text) {
  console("");
  console("  " + std::string(text));
  console("");
}

// Every line of a file (a CR before the line end dropped); false when it
// cannot be opened.
bool load_lines(std::string_view name, std::vector<std::string>& lines) {
  // Cleared before the file is opened, so a failed call leaves an empty list and not the lines of
  // an earlier file.
  lines.clear();
  std::ifstream in{std::string(tx::trim(name))};
  if (!in) return false;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The moved-from string can be used again, because getline empties it before reading the next
    // line.
    lines.push_back(std::move(l));
  }
  return true;
}

// Columns beyond n are ignored by the readers: 132 for the PDF files and 100 for the table of
// columns.
std::string cut(const std::string& line, std::size_t n) { return line.size() > n ? line.substr(0, n) : line; }

// Up to n reals of a line in free format; the number read.
int read_reals(std::string_view line, std::span<float> out) {
  // The list reader succeeds only if it fills all its items, so shorter lists are tried in turn.
  // "1.0 2.0" with room for three fails at k = 3 and returns 2 at k = 2; the third element of out
  // is not touched.
  for (std::size_t k = out.size(); k > 0; --k) {
    std::vector<float> v(k, 0.0f);
    std::vector<tx::InItem> items;
    items.reserve(k);
    // The items point into v, which therefore must not change its size before the read.
    for (float& x : v) items.emplace_back(&x);
    if (tx::read_list(line, std::span<const tx::InItem>(items)) == 0) {
      bool finite = true;
      for (float x : v) finite = finite && std::isfinite(x);
      // A value that is not finite rejects the whole line; a shorter list is not tried.
      if (!finite) return 0;
      std::copy(v.begin(), v.end(), out.begin());
      return static_cast<int>(k);
    }
  }
  return 0;
}

void set_extremes(PDF_Pattern& p) {
  // The starting values are reversed so that the first point replaces both. With no points they
  // stay, and G_Min greater than G_Max then marks an empty pattern.
  p.G_Min = std::numeric_limits<float>::max();
  p.G_Max = -std::numeric_limits<float>::max();
  p.G_Abs_Sum = 0.0f;
  for (float g : p.G_Obs) {
    p.G_Min = std::min(p.G_Min, g);
    p.G_Max = std::max(p.G_Max, g);
    p.G_Abs_Sum += std::fabs(g);
  }
}

// Replaces the points of the pattern. The three lists must have the same length, since the count
// is taken from r alone; empty lists clear the arrays.
void store_points(PDF_Pattern& p, const std::vector<float>& r, const std::vector<float>& g,
                  const std::vector<float>& s) {
  const int n = static_cast<int>(r.size());
  p.Npts = n;
  if (n < 1) {
    p.R_Values.clear();
    p.G_Obs.clear();
    p.Sigma.clear();
    p.G_Calc.clear();
  } else {
    Allocate_PDF_Pattern(p, n);
    std::copy(r.begin(), r.end(), p.R_Values.begin());
    std::copy(g.begin(), g.end(), p.G_Obs.begin());
    std::copy(s.begin(), s.end(), p.Sigma.begin());
  }
  // Runs last because it works on the G_Obs just stored.
  set_extremes(p);
}

}  // namespace

// Keeps the points with r_from <= r <= r_to, and needs r in ascending order because it stops at
// the first point beyond r_to. ok only tells that the file was opened: it can be true with no
// points stored.
void Read_PDF_File(PDF_Pattern& pattern, float r_from, float r_to, bool& ok) {
  ok = false;
  const std::string name(pattern.Pdf_File.trimmed());
  std::vector<std::string> lines;
  if (!load_lines(name, lines)) {
    console(" => The observed PDF file '" + name + "' cannot be read");
    return;
  }
  const int n = static_cast<int>(lines.size());
  int m = n, first = 0;
  bool four = false, header_end = false;
  for (int h = 1; h <= n; ++h) {
    const std::string line = cut(lines[static_cast<std::size_t>(h - 1)], 132);
    if (line.find("start data") == std::string::npos) continue;
    m = n - h - 4;
    // The comparison starts at the second character, so one more character must stand before the
    // four "#" of the marker.
    if (line.size() > 1 && line.compare(1, 15, "#### start data") == 0) {
      m -= 2;
      four = true;
    }
    // h counts from 1, so the same number used as an index from 0 points to the line after the
    // marker.
    first = h;
    header_end = true;
    break;
  }
  if (!header_end) {
    console("");
    console("    Warning: There is no end in the header!!!");
    console("    Will try to read 2 colomns format from file beginning!!!");
    m = n;
  }
  // A marker close to the end of the file makes m negative, which reserve would take as a huge
  // unsigned size.
  m = std::max(m, 0);
  std::vector<float> r, g, s, all_g;
  all_g.reserve(static_cast<std::size_t>(m));
  int counted = 0;
  int line_no = first;
  for (; line_no < n && counted < m; ++line_no) {
    const std::string line = cut(lines[static_cast<std::size_t>(line_no)], 132);
    // Comment lines are passed over without being counted towards m.
    if (!line.empty() && line[0] == '#') continue;
    std::array<float, 4> v{};
    const int want = four ? 4 : 2;
    // The first line with too few numbers ends the data; the points before it are kept.
    if (read_reals(line, std::span<float>(v.data(), static_cast<std::size_t>(want))) < want) break;
    ++counted;
    // Stored before the range test, so the sigmas made up below rest on the extremes of the lines
    // read and not only on the points kept.
    all_g.push_back(v[1]);
    // Leaving by a break does not advance line_no, which so stays below n: a stop at r_to is not
    // reported as a short file.
    if (v[0] > r_to) break;
    if (v[0] < r_from) continue;
    r.push_back(v[0]);
    g.push_back(v[1]);
    s.push_back(four ? v[3] : 0.0f);
  }
  if (counted < m && line_no >= n)
    console(" => Only " + std::to_string(counted) + " of the " + std::to_string(m) + " data lines announced in '" +
            name + "' were read");
  if (!four) {
    // The entries the header promised but the file lacked count as zeros.
    float gmin = 0.0f, gmax = 0.0f;
    if (!all_g.empty()) {
      gmin = *std::min_element(all_g.begin(), all_g.end());
      gmax = *std::max_element(all_g.begin(), all_g.end());
    }
    if (static_cast<int>(all_g.size()) < m) {
      gmin = std::min(gmin, 0.0f);
      gmax = std::max(gmax, 0.0f);
    }
    // The base lies 1 percent of the span below the minimum, so the lowest point still gets a
    // positive sigma if the values differ. For G from -2 to 8 the base is -2.1, and the sigmas run
    // from 0.005 to 0.505.
    const float base = gmin - 0.01f * (gmax - gmin);
    for (std::size_t k = 0; k < g.size(); ++k) s[k] = 0.05f * (g[k] - base);
  }
  store_points(pattern, r, g, s);
  ok = true;
}

// Unlike Read_PDF_File it takes no range of r and keeps every point up to the first line it cannot
// read. Without a third column the sigmas come from a square root and not from a fixed fraction.
void Read_PDF_Columns(PDF_Pattern& pattern, bool& ok) {
  ok = false;
  const std::string name(pattern.Pdf_File.trimmed());
  std::vector<std::string> lines;
  if (!load_lines(name, lines)) {
    console(" => The observed PDF file '" + name + "' cannot be read");
    return;
  }
  const int n = static_cast<int>(lines.size());
  console(" => Numer of lines read in the file '" + name + "' :" + tx::fmt_i(n, 6));
  int i = 0;
  while (i < n && (lines[static_cast<std::size_t>(i)].starts_with('!') || lines[static_cast<std::size_t>(i)].starts_with('#')))
    ++i;
  // At least 31 lines must remain after the leading comments: n = 40 with i = 9 just passes. A
  // shorter file empties the pattern and leaves ok false.
  if (i >= n || n - (i + 1) < 30) {
    store_points(pattern, {}, {}, {});
    return;
  }
  std::array<float, 3> v{};
  // The first data line decides between two and three columns for the whole file. The values in v
  // serve this test only; the loop reads the line again.
  const bool three = read_reals(cut(lines[static_cast<std::size_t>(i)], 132), v) == 3;
  std::vector<float> r, g, s;
  for (int k = i; k < n; ++k) {
    std::array<float, 3> w{};
    const int want = three ? 3 : 2;
    // A later line with fewer columns than the first, or a comment among the data, ends the
    // reading without an error.
    if (read_reals(cut(lines[static_cast<std::size_t>(k)], 132), std::span<float>(w.data(), static_cast<std::size_t>(want))) < want)
      break;
    r.push_back(w[0]);
    g.push_back(w[1]);
    s.push_back(w[2]);
  }
  if (!three && !g.empty()) {
    const float gmin = *std::min_element(g.begin(), g.end());
    const float gmax = *std::max_element(g.begin(), g.end());
    const float base = gmin - 0.01f * (gmax - gmin);
    // For G from -2 to 8 the base is -2.1, so the sigmas run from about 0.32 to 3.18. The maximum
    // keeps a rounding error from reaching the root as a negative number.
    for (std::size_t k = 0; k < g.size(); ++k) s[k] = std::sqrt(std::max(0.0f, g[k] - base));
  }
  store_points(pattern, r, g, s);
  ok = true;
}

// Two passes: the first sorts the lines into comments, empty lines and rows, the second reads the
// rows into a table with as many columns as the first row. dims returns rows, then columns. ok may
// be null, and it is true once there is at least one row, even if some fields were taken as 0.
void Read_Column_File(std::string_view file, Column_Table& data, std::string_view separator,
                      std::string_view comment, std::array<int, 2>& dims, bool* ok) {
  data.rows.clear();
  dims = {0, 0};
  if (ok != nullptr) *ok = false;
  // Only the first character of the separator counts, and likewise of the comment text below.
  const char sep = separator.empty() ? ' ' : separator[0];
  std::string comments = "_;!#";
  if (!comment.empty()) comments += comment[0];
  const std::string name(tx::trim(file));
  std::vector<std::string> lines;
  if (!load_lines(name, lines)) {
    warning("Warning: the file '" + name + "' cannot be opened !!!");
    return;
  }
  // First pass: classes of the lines.
  int l = 0, c = 0, e = 0, e1 = 0, e2 = 0;
  for (const std::string& raw : lines) {
    std::string line = tx::padded(cut(raw, 100), 100);
    Remove_Blanks_And_Controls(line);
    const std::string_view view = tx::trim_right(line);
    ++l;
    if (view.empty()) {
      ++e;
      if (comments.size() > 4 && comments[4] == ' ') ++c;
      // As long as comments and empty lines make up all lines so far, no row has been met: the
      // empty line belongs to the head (e1). Later ones go to e2.
      if (c + e == l) ++e1;
      if (c + e < l) ++e2;
    } else if (comments.find(view[0]) != std::string::npos || Is_Letter(view[0])) {
      // A first visible character that is a letter also makes a line a comment, so column titles
      // need no mark.
      ++c;
    }
    if (l > 10000) warning("Warning: the file seems to have over " + tx::fmt_i(10000, 5) + " lines !!!");
  }
  if (e != e1 + e2) warning("Warning: mismatch with the number of lines !!!");
  // With 2 comment lines, an empty line, 5 rows and a last empty line, l = 9 gives 5 rows and skip
  // = 3. This needs the comments ahead of the first row and the rows without gaps.
  const int rows = l - c - e1 - e2;
  const int skip = c + e1;
  const auto line_at = [&](int k) {
    std::string t = k < static_cast<int>(lines.size()) ? tx::padded(cut(lines[static_cast<std::size_t>(k)], 100), 100)
                                                        : std::string(100, ' ');
    // Runs of blanks become one, so columns aligned with several blanks still count as separated
    // once.
    Collapse_Blanks(t);
    return t;
  };
  // Columns of the first row: separators before its last non-blank character.
  int columns = 1;
  if (rows >= 1) {
    std::string t = line_at(skip);
    for (;;) {
      const std::size_t p = t.find(sep);
      const std::size_t last = tx::trim_right(t).size();
      // A separator at the end opens no new column: "1,2," has two. The length is taken again each
      // time because t gets shorter.
      if (p == std::string::npos || p + 1 >= last) break;
      ++columns;
      t = t.substr(p + 1);
    }
  }
  dims = {std::max(rows, 0), columns};
  data.rows.assign(static_cast<std::size_t>(std::max(rows, 0)), std::vector<float>(static_cast<std::size_t>(columns), 0.0f));
  for (int row = 0; row < rows; ++row) {
    std::string t = line_at(skip + row);
    for (int col = 0; col < columns; ++col) {
      float v = 0.0f;
      if (tx::read_list(t, {&v}) != 0 || !std::isfinite(v)) {
        warning("Warning: line " + std::to_string(skip + row + 1) + " of '" + name + "', field " +
                std::to_string(col + 1) + " is not a number: 0 taken");
        v = 0.0f;
      }
      data.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = v;
      const std::size_t p = t.find(sep);
      const std::size_t last = tx::trim_right(t).size();
      // Drops the field just read, so that the next pass finds its number at the start of the
      // text.
      if (p != std::string::npos && p + 1 < last) t = t.substr(p + 1);
    }
  }
  if (rows >= 1) {
    console(" => Finished reading the file '" + name + "'");
    if (ok != nullptr) *ok = true;
  } else {
    warning("Warning: didn''t read everything!!!");
  }
}

}  // namespace tools::pair_distribution
