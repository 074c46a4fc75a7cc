// The readers of generic data files and of sequential-refinement results.
// Each reads into a fresh state and puts it in place only when the whole
// file was taken, so a failed read leaves the curves already loaded.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "foundations/textio_numparse.h"
#include "plot/views/generic/generic_state.h"

namespace plot::views::generic {

Generic_Graphics_State& Generic_State() {
  static Generic_Graphics_State state;
  return state;
}

void Reset_Generic_Graphics() {
  Generic_Graphics_State& g = Generic_State();
  const int window = g.window;
  g = Generic_Graphics_State{};
  g.window = window;
}

namespace {

Seq_Selection_Dialog g_dialog = nullptr;

// A count read as a number: truncated toward zero as an integer read would,
// -1 for a value that is not finite, held within the int range otherwise.
int count_of(float v) {
  if (!std::isfinite(v)) return -1;
  if (v >= 2.0e9f) return 2000000000;
  if (v <= -2.0e9f) return -2000000000;
  return static_cast<int>(v);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string cut(std::string_view s, std::size_t n) { return std::string(trim(s.substr(0, std::min(n, s.size())))); }

// Words separated by blanks; a word opening with a double quote runs to the
// next one (without the quotes).
std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      const std::size_t e = s.find('"', i + 1);
      const std::size_t end = e == std::string_view::npos ? s.size() : e;
      out.emplace_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t e = i;
      while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != '\r') ++e;
      out.emplace_back(s.substr(i, e - i));
      i = e;
    }
  }
  return out;
}

// Through the library's reader, whatever the program's locale: D exponents
// as Fortran writes them ("1.5D-03") are numbers, hexadecimal texts ("0x10")
// are not.
bool to_real(std::string_view w, float& v) {
  if (w.empty() || w.size() > 60) return false;
  const std::optional<float> f = tavelox::textio::parse_float(w);
  if (!f || !std::isfinite(*f)) return false;
  v = *f;
  return true;
}

// The words of a quantity line of a sequential file: index, name, value and
// deviation. The writer puts the index in six columns and the name
// right-adjusted in the next twenty, so a name of twenty characters meets
// the index without a blank ("     3Occ_ratio_ph12_pat10  1.47 ..."): such a
// line is read by its columns.
std::vector<std::string> seq_line_words(std::string_view whole) {
  std::vector<std::string> w = words_of(whole);
  if (w.size() == 3 && whole.size() > 26 && whole[26] == ' ' && whole[25] != ' ') {
    const std::string index(trim(whole.substr(0, 6))), name(trim(whole.substr(6, 20)));
    const std::vector<std::string> tail = words_of(whole.substr(26));
    if (!index.empty() && !name.empty() && name.find(' ') == std::string::npos && tail.size() == 2)
      w = {index, name, tail[0], tail[1]};
  }
  return w;
}

// Words of numbers: separated by blanks or commas, as the library's number
// reader takes them ("1.0,2.0, 0.5").
std::vector<std::string> number_words_of(std::string_view s) {
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', ' ');
  return words_of(t);
}

// The numbers of a text: all words must be numbers; -1 when one is not.
int numbers_of(std::string_view s, std::vector<float>& out, std::size_t limit = 40) {
  out.clear();
  for (const std::string& w : number_words_of(s)) {
    float v = 0;
    if (!to_real(w, v)) return -1;
    if (out.size() < limit) out.push_back(v);
  }
  return static_cast<int>(out.size());
}

// Keyword search over lines first..last (from 1): lines starting with "!"
// are skipped, the key is found anywhere, case-insensitively. Returns the
// line (0 when absent) and the rest after the word holding the key.
int find_key(std::span<const std::string> lines, int first, int last, std::string_view key, std::string& rest) {
  rest.clear();
  const std::string k = lower(key);
  last = std::min(last, static_cast<int>(lines.size()));
  for (int n = std::max(first, 1); n <= last; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    if (!line.empty() && line[0] == '!') continue;
    const std::string l = lower(line);
    const std::size_t p = l.find(k);
    if (p == std::string::npos) continue;
    std::size_t e = p;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
    rest = std::string(trim(std::string_view(line).substr(e)));
    return n;
  }
  return 0;
}

std::string at_line(std::string_view file, int line, std::string_view text) {
  return std::string(text) + " (" + std::string(file) + ", line " + std::to_string(line) + ")";
}
// The same with the reason after the line: a line wanted beyond the last
// one is named as it is, with where the file ends, never as the last line.
std::string at_line(std::string_view file, int line, std::string_view text, std::string_view why) {
  return std::string(text) + " (" + std::string(file) + ", line " + std::to_string(line) + ": " + std::string(why) +
         ")";
}
std::string past_end(std::string_view file, int line, int nl, std::string_view text) {
  return at_line(file, line, text, "the file ends at line " + std::to_string(nl));
}
std::string in_file(std::string_view file, std::string_view text) {
  return std::string(text) + " (" + std::string(file) + ")";
}

bool read_lines(std::string_view name, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in{std::string(name), std::ios::binary};
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines.push_back(std::move(line));
  return true;
}

std::vector<std::string> cut_lines(std::span<const std::string> lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& l : lines) {
    std::string s = l.substr(0, std::min(l.size(), kLineLength));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    out.push_back(std::move(s));
  }
  return out;
}

void allocate(Generic_Graphics_State& g, int rows, int columns) {
  g.Rows = rows;
  const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  g.Curve_X.assign(n, 0.0f);
  g.Curve_Y.assign(n, 0.0f);
  g.Curve_Sigma.assign(n, 0.0f);
}

}  // namespace

std::string Generic_File_Extension(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < base) return {};
  return lower(trim(name.substr(dot, 4)));
}

int Read_Generic_Data_File(std::string_view file_name, std::string& message) {
  std::vector<std::string> lines;
  if (!read_lines(file_name, lines) || lines.empty()) {
    message = in_file(file_name, "No lines could be read");
    return 1;
  }
  const int status = Read_Generic_Data_Lines(lines, file_name, message);
  if (status == 0) Generic_State().Data_File_Name = std::string(file_name);
  return status;
}

int Read_Generic_Data_Lines(std::span<const std::string> in_lines, std::string_view file, std::string& message) {
  message.clear();
  Generic_Graphics_State g = Generic_State();
  g.File_Lines = cut_lines(in_lines);
  const std::vector<std::string>& lines = g.File_Lines;
  const int nl = static_cast<int>(lines.size());
  if (nl == 0) {
    message = in_file(file, "No lines could be read");
    return 1;
  }
  std::string rest;
  std::vector<float> nums;
  find_key(lines, 1, nl, "TITLE", rest);
  g.Plot_Title = cut(rest, kLineLength);
  int line = find_key(lines, 1, nl, "N_PLOTS", rest);
  if (line == 0 || numbers_of(rest, nums) != 1) {
    message = line == 0 ? in_file(file, "Error reading the number of Plots!")
                        : at_line(file, line, "Error reading the number of Plots!");
    return 1;
  }
  const int n_plots = count_of(nums[0]);
  if (n_plots < 1) {
    message = at_line(file, line, "Number of plots to draw is zero!");
    return 1;
  }
  find_key(lines, 1, nl, "LEGEND_X", rest);
  g.Legend_X = cut(rest, kLineLength);
  find_key(lines, 1, nl, "LEGEND_Y", rest);
  g.Legend_Y = cut(rest, kLineLength);
  if (find_key(lines, 1, nl, "PLOT_TYPE", rest) != 0 && !rest.empty()) g.Plot_Type = lower(rest.substr(0, 5));
  // Curve blocks: at most 40; a closing line before an opening one, or more
  // than 40 blocks, is refused.
  std::array<Seq_Block, kMaxCurves> blocks{};
  int nb = 0;
  bool open = false;
  for (int n = 1; n <= nl; ++n) {
    const std::string_view t = trim(lines[static_cast<std::size_t>(n - 1)]);
    if (t.substr(0, 2) == "{/") {
      if (nb == kMaxCurves) {
        message = at_line(file, n, "More than 40 curve blocks");
        return 1;
      }
      blocks[static_cast<std::size_t>(nb++)].first = n;
      open = true;
    } else if (t.substr(0, 2) == "/}") {
      if (nb == 0) {
        message = at_line(file, n, "Curve block closed before it was opened");
        return 1;
      }
      if (open) blocks[static_cast<std::size_t>(nb - 1)].last = n;
      open = false;
    }
  }
  int well_formed = 0;
  for (const Seq_Block& b : blocks) {
    if (b.first == 0 && b.last == 0) break;
    if (b.first < b.last) ++well_formed;
  }
  if (well_formed != n_plots || n_plots > kMaxCurves) {
    message = in_file(file, "Plot information incompatible with the number of curves!");
    return 1;
  }
  // Each block's point count is looked for once, between its brace lines; the
  // rows are sized from those very counts (a count found on a brace line had
  // sized the rows while the block read another, longer count).
  std::array<int, kMaxCurves> count_line{};
  std::array<int, kMaxCurves> block_count{};
  int longest = 0, longest_block = 0;
  for (int j = 0; j < n_plots; ++j) {
    const Seq_Block& b = blocks[static_cast<std::size_t>(j)];
    const std::size_t jj = static_cast<std::size_t>(j);
    count_line[jj] = find_key(lines, b.first + 1, b.last - 1, "N_POINTS", rest);
    block_count[jj] = -1;
    if (count_line[jj] != 0 && numbers_of(rest, nums) == 1 && nums[0] >= 0.0f) block_count[jj] = count_of(nums[0]);
    if (block_count[jj] > longest) {
      longest = block_count[jj];
      longest_block = j;
    }
  }
  if (longest <= 0) {
    message = in_file(file, "Error reading the maximum points for curves!");
    return 1;
  }
  // A pie shows the first curve's slices only, so only its count is bound by
  // the 40 labels.
  const bool pie = g.Plot_Type == "piech";
  if (pie && block_count[0] > kMaxCurves) {
    message = at_line(file, count_line[0], "A pie chart has at most 40 slices");
    return 1;
  }
  if (longest > nl) {
    message = at_line(file, count_line[static_cast<std::size_t>(longest_block)], "Error reading data!",
                      "the points run past the end of the file at line " + std::to_string(nl));
    return 1;
  }
  allocate(g, longest, n_plots);
  g.N_Plots = n_plots;
  g.N_Points.fill(0);
  for (int j = 0; j < n_plots; ++j) {
    const Seq_Block& b = blocks[static_cast<std::size_t>(j)];
    const int f = b.first, l = b.last;
    // The labels of a pie are the first curve's slice labels: the later
    // curves (not drawn) write neither their legends nor their labels.
    const bool labels = !pie || j == 0;
    if (labels) {
      const std::string_view t = trim(lines[static_cast<std::size_t>(f - 1)]);
      const std::size_t sp = t.find_first_of(" \t");  // "{/<TAB>Sample A" as "{/ Sample A"
      g.Legend_Text[static_cast<std::size_t>(j)] = sp == std::string_view::npos ? std::string() : cut(trim(t.substr(sp)), 40);
    }
    const int k = count_line[static_cast<std::size_t>(j)];
    const int np = block_count[static_cast<std::size_t>(j)];
    if (np < 0) {
      message = at_line(file, k == 0 ? f : k, "Error in the number of points for this data set");
      return 1;
    }
    g.N_Points[static_cast<std::size_t>(j)] = np;
    for (int i = 0; i < np; ++i) {
      const int n = k + 1 + i;
      if (n > nl) {
        message = past_end(file, n, nl, "Error reading data!");
        return 1;
      }
      const std::string& text = lines[static_cast<std::size_t>(n - 1)];
      const std::size_t at = static_cast<std::size_t>(j * g.Rows + i);
      if (pie) {
        const std::vector<std::string> items = words_of(text);
        float xv = 0, yv = 0;
        if (items.size() < 2 || !to_real(items[0], xv) || !to_real(items[1], yv)) {
          message = at_line(file, n, "Error reading data!");
          return 1;
        }
        g.Curve_X[at] = xv;
        g.Curve_Y[at] = yv;
        if (labels)
          g.Legend_Text[static_cast<std::size_t>(i)] = items.size() > 2 ? items[2].substr(0, 40) : std::string();
      } else {
        // Leading numbers of the line (at most 40); the first word must be one.
        const std::vector<std::string> items = number_words_of(text);
        float v[3] = {0, 0, 0};
        int count = 0;
        bool damaged = false;
        for (const std::string& w : items) {
          float f1 = 0;
          if (!to_real(w, f1)) {
            // A word among x, y and sigma that is no number ("1O0.5") is a
            // damaged point, not the end of the numbers; a comment may follow.
            damaged = count < 3 && !w.starts_with('!');
            break;
          }
          if (count < 3) v[count] = f1;
          if (++count == 40) break;
        }
        if (count == 0 || damaged) {
          message = at_line(file, n, "Error reading data!");
          return 1;
        }
        g.Curve_X[at] = v[0];
        g.Curve_Y[at] = v[1];
        g.Curve_Sigma[at] = v[2];
      }
    }
    for (int n = f + 1; n <= l - 1; ++n) {
      const std::string w = lower(cut(trim(lines[static_cast<std::size_t>(n - 1)]), 7));
      const std::size_t jj = static_cast<std::size_t>(j);
      if (w == "marker") g.Show_Marker[jj] = true;
      if (w == "scatter") g.Show_Marker[jj] = g.Scatter_Only[jj] = true;
      if (w == "errbar") g.Show_Errbar[jj] = true;
      if (w == "legend") g.Show_Legend[jj] = true;
    }
  }
  g.Seq_Blocks.clear();
  g.Seq_Names.clear();
  g.Seq_Selection.clear();
  Generic_State() = std::move(g);
  return 0;
}

void Set_Seq_Selection_Dialog(Seq_Selection_Dialog dialog) noexcept { g_dialog = dialog; }

bool Seq_Set_Y(Generic_Graphics_State& g, int k, bool on, std::string& message) {
  message.clear();
  if (k < 0 || k >= static_cast<int>(g.Seq_Selection.size())) return false;
  Seq_Flags& f = g.Seq_Selection[static_cast<std::size_t>(k)];
  if (on && f.y == 0) {
    int ticked = 0;
    for (const Seq_Flags& s : g.Seq_Selection) ticked += s.y != 0;
    if (ticked >= kMaxCurves) {
      message = "Maximum number of curves attained!";
      return false;
    }
  }
  f.y = on ? 1 : 0;
  return true;
}

void Seq_Set_X(Generic_Graphics_State& g, int k, bool on) {
  for (Seq_Flags& s : g.Seq_Selection) s.x = 0;
  if (k >= 0 && k < static_cast<int>(g.Seq_Selection.size())) g.Seq_Selection[static_cast<std::size_t>(k)].x = on ? 1 : 0;
}

int Read_Sequential_File(std::string_view file_name, bool first_load, std::string& message) {
  std::vector<std::string> lines;
  if (!read_lines(file_name, lines) || lines.empty()) {
    message = in_file(file_name, "No lines could be read");
    return 1;
  }
  const int status = Read_Sequential_Lines(lines, first_load, file_name, message);
  if (status == 0) Generic_State().Data_File_Name = std::string(file_name);
  return status;
}

namespace {

// The GLOBAL_CHI_2 line of block b (from 1), or its first line + the offset
// the first block has (5 when that has none either).
int chi2_line(const Generic_Graphics_State& g, std::size_t b, int offset) {
  std::string rest;
  const Seq_Block& blk = g.Seq_Blocks[b];
  const int l = find_key(g.File_Lines, blk.first, blk.last, "GLOBAL_CHI_2", rest);
  return l != 0 ? l : blk.first + offset;
}

// The PARVAL line of block b (0 when it has none): its first pair is the
// temperature of the first pattern. Past 25 patterns the pairs go on over
// more lines, so the line before the chi-square line need not be it.
int parval_line(const Generic_Graphics_State& g, std::size_t b) {
  const Seq_Block& blk = g.Seq_Blocks[b];
  const int last = std::min(blk.last, static_cast<int>(g.File_Lines.size()));
  for (int n = std::max(blk.first, 1); n <= last; ++n)
    if (lower(trim(g.File_Lines[static_cast<std::size_t>(n - 1)]).substr(0, 6)) == "parval") return n;
  return 0;
}

}  // namespace

int Read_Sequential_Lines(std::span<const std::string> in_lines, bool first_load, std::string_view file,
                          std::string& message) {
  message.clear();
  Generic_Graphics_State g = Generic_State();
  if (in_lines.empty()) {
    message = in_file(file, "No lines could be read");
    return 1;
  }
  std::string rest;
  std::vector<float> nums;
  if (first_load || g.Seq_Names.empty()) {
    g.File_Lines = cut_lines(in_lines);
    const std::vector<std::string>& lines = g.File_Lines;
    const int nl = static_cast<int>(lines.size());
    g.Seq_Blocks.clear();
    for (int n = 1; n <= nl; ++n)
      if (lower(trim(lines[static_cast<std::size_t>(n - 1)]).substr(0, 7)) == "new_ref") {
        if (!g.Seq_Blocks.empty()) g.Seq_Blocks.back().last = n - 1;
        g.Seq_Blocks.push_back({n, nl});
      }
    if (g.Seq_Blocks.empty()) {
      message = in_file(file, "No Sequential Blocks was found!");
      return 1;
    }
    const Seq_Block b1 = g.Seq_Blocks.front();
    if (g.Plot_Title.empty() && find_key(lines, b1.first, b1.last, "NEW_REFINEMENT", rest) != 0)
      g.Plot_Title = cut(rest, kLineLength);
    const struct {
      const char* key;
      const char* text;
    } counts[] = {{"NUMPAR", "Error reading the number of Parameters!"},
                  {"N_PATT", "Error reading the number of Patterns!"},
                  {"NPHASE", "Error reading the number of Phases!"}};
    int values[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
      const int l = find_key(lines, b1.first, b1.last, counts[c].key, rest);
      if (l == 0 || numbers_of(rest, nums) != 1 || !(nums[0] >= 0.0f) || nums[0] > 100000) {
        message = l == 0 ? in_file(file, counts[c].text) : at_line(file, l, counts[c].text);
        return 1;
      }
      values[c] = count_of(nums[0]);
    }
    const int numpar = values[0], nphase = values[2];
    g.Seq_Nphase = nphase;
    int chi = find_key(lines, b1.first, b1.last, "GLOBAL_CHI_2", rest);
    if (chi == 0) chi = b1.first;
    g.Seq_Names.assign(static_cast<std::size_t>(numpar) + 5, std::string());
    g.Seq_Names[0] = "Temperature";
    g.Seq_Names[1] = "Global Chi**2";
    for (int k = 0; k < 3 + numpar; ++k) {
      const int l = k < 3 ? chi + 1 + k : chi + 3 * nphase + 1 + (k - 3);
      const char* text = k < 3 ? "Error reading the Phase Parameters!" : "Error reading the Plot Parameters!";
      if (l > nl) {
        message = past_end(file, l, nl, text);
        return 1;
      }
      const std::vector<std::string> w = seq_line_words(lines[static_cast<std::size_t>(l - 1)]);
      if (w.size() != 4) {
        message = at_line(file, l, text);
        return 1;
      }
      std::string name = k < 3 ? w[1].substr(0, w[1].find(':')) : w[1];
      g.Seq_Names[static_cast<std::size_t>(k) + 2] = name.substr(0, kSeqNameLength);
    }
    g.Seq_Selection.assign(g.Seq_Names.size(), Seq_Flags{});
    g.Seq_Selection[0].x = 1;
  }
  if (g_dialog != nullptr && !g_dialog(g)) {
    message.clear();
    return 1;
  }
  // The x quantity: the first ticked one; none is refused.
  int xq = -1;
  for (std::size_t k = 0; k < g.Seq_Selection.size(); ++k)
    if (g.Seq_Selection[k].x != 0) {
      xq = static_cast<int>(k);
      break;
    }
  if (xq < 0) {
    message = in_file(file, "No quantity chosen for the x axis");
    return 1;
  }
  int ny = 0;
  for (const Seq_Flags& s : g.Seq_Selection) ny += s.y != 0;
  if (ny > kMaxCurves) {
    message = in_file(file, "Maximum number of curves attained!");
    return 1;
  }
  const int nblocks = static_cast<int>(g.Seq_Blocks.size());
  const int nl = static_cast<int>(g.File_Lines.size());
  // Values: each block's own GLOBAL_CHI_2 line, as the names were found.
  int offset1 = 5;
  {
    const Seq_Block& b1 = g.Seq_Blocks.front();
    const int chi1 = find_key(g.File_Lines, b1.first, b1.last, "GLOBAL_CHI_2", rest);
    if (chi1 != 0) offset1 = chi1 - b1.first;
  }
  auto value = [&](std::size_t b, int k, float& v, float& s) -> int {
    const int chi = chi2_line(g, b, offset1);
    const int parval = k == 0 ? parval_line(g, b) : 0;
    const int l = k == 0   ? (parval != 0 ? parval : chi - 1)
                  : k == 1 ? chi
                  : k < 5  ? chi + (k - 1)
                           : chi + 3 * g.Seq_Nphase + (k - 4);
    v = s = 0;
    if (l < 1) return 1;
    if (l > nl) return l;
    const std::vector<std::string> w = seq_line_words(g.File_Lines[static_cast<std::size_t>(l - 1)]);
    const std::size_t vw = k == 1 ? 1 : 2;
    if (w.size() <= vw || !to_real(w[vw], v)) return l;
    if (k >= 2 && (w.size() < 4 || !to_real(w[3], s))) return l;
    return 0;
  };
  // The line value() could not read; one past the end (a block cut short)
  // is named with where the file ends.
  auto value_error = [&](int bad) {
    const char* text = "A value of the chosen quantity could not be read";
    return bad > nl ? past_end(file, bad, nl, text) : at_line(file, bad, text);
  };
  allocate(g, nblocks, ny);
  g.N_Plots = ny;
  g.N_Points.fill(0);
  for (int j = 0; j < std::min(ny, kMaxCurves); ++j) g.N_Points[static_cast<std::size_t>(j)] = nblocks;
  std::vector<float> xs(static_cast<std::size_t>(nblocks), 0.0f);
  for (int b = 0; b < nblocks; ++b) {
    float s = 0;
    if (const int bad = value(static_cast<std::size_t>(b), xq, xs[static_cast<std::size_t>(b)], s); bad != 0) {
      message = value_error(bad);
      return 1;
    }
  }
  for (int j = 0; j < ny; ++j) std::copy(xs.begin(), xs.end(), g.Curve_X.begin() + static_cast<std::ptrdiff_t>(j) * nblocks);
  g.Show_Legend.fill(false);
  g.Show_Marker.fill(false);
  g.Show_Errbar.fill(false);
  int c = 0;
  for (std::size_t k = 0; k < g.Seq_Selection.size(); ++k) {
    const Seq_Flags& f = g.Seq_Selection[k];
    if (f.y == 0) continue;
    const std::size_t cc = static_cast<std::size_t>(c);
    g.Show_Legend[cc] = f.legend == 1;
    g.Show_Marker[cc] = f.marker == 1;
    g.Show_Errbar[cc] = f.errbar == 1;
    g.Legend_Text[cc] = g.Seq_Names[k].substr(0, 40);
    for (int b = 0; b < nblocks; ++b) {
      float v = 0, s = 0;
      if (const int bad = value(static_cast<std::size_t>(b), static_cast<int>(k), v, s); bad != 0) {
        message = value_error(bad);
        return 1;
      }
      const std::size_t at = cc * static_cast<std::size_t>(nblocks) + static_cast<std::size_t>(b);
      g.Curve_Y[at] = v;
      g.Curve_Sigma[at] = s;
    }
    ++c;
  }
  Generic_State() = std::move(g);
  return 0;
}

}  // namespace plot::views::generic
