// The input-file frame of the stacking-fault program: the line store, the
// eight section headers, the title and the free-format helpers every
// section reader shares. Errors go to Laminex_Input_Error / _Text.
#include <cmath>
#include <fstream>
#include <string>

#include "foundations/textio_numparse.h"
#include "laminex/input/laminex_input.h"
#include "laminex/input/laminex_sections_internal.h"
#include "platform/os/os_files.h"

namespace laminex {

namespace detail {

// Returning false lets a reader write "return fail(...)" and set the flag and the text in one
// step. The text is cut to its first 120 characters, and a later failure replaces an earlier text.
bool fail(std::string_view text) {
  Laminex_Input_Error = true;
  Laminex_Input_Error_Text = std::string(text.substr(0, 120));
  return false;
}

std::string left_adjust(std::string_view s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

std::string trim(std::string_view s) {
  std::string t = left_adjust(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Blanks, commas and tabs separate alike and runs of them count as one, so "1,,2" gives two
// tokens, not an empty one between them. An empty or all-blank line gives no tokens.
std::vector<std::string> free_tokens(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has unspecified contents, so cur is emptied by hand before the next
      // token is gathered.
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Values are gathered in v and copied out at the end, so out keeps its old contents on failure.
// Tokens beyond out.size() are ignored: "1 2 3 note" fills a span of three. WAVELENGTH depends on
// both when it tries three numbers, then two, then one.
bool read_reals(std::string_view s, std::span<float> out) {
  const auto t = free_tokens(s);
  if (t.size() < out.size()) return false;
  std::vector<float> v(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto x = tavelox::textio::parse_float(t[i]);
    if (!x) return false;
    v[i] = *x;
  }
  std::copy(v.begin(), v.end(), out.begin());
  return true;
}

bool read_ints(std::string_view s, std::span<int> out) {
  const auto t = free_tokens(s);
  if (t.size() < out.size()) return false;
  std::vector<int> v(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto x = tavelox::textio::parse_int(t[i]);
    if (!x) return false;
    v[i] = *x;
  }
  std::copy(v.begin(), v.end(), out.begin());
  return true;
}

Walk::Walk(int first_line, int last_line) : next(first_line), last(last_line) {}

// Moves to the next line that is neither blank nor a comment ("!" or "{"). Line numbers count from
// 1, so a walk starting at 0 yields nothing. next is already past the returned line, which is why
// codes_line then gives the line below the keyword.
bool Walk::advance() {
  const auto& lines = Laminex_State().lines;
  const int n = std::min(last, static_cast<int>(lines.size()));
  while (next >= 1 && next <= n) {
    line_no = next++;
    raw = left_adjust(lines[static_cast<std::size_t>(line_no - 1)]);
    text = upper(raw);
    if (text.empty() || text[0] == '!' || text[0] == '{') continue;
    // The keyword ends at the first blank, not at a tab or comma. upper changes letters one for
    // one, so position b found in text also fits raw, whose case file names and atom names need.
    const auto b = text.find(' ');
    keyword = text.substr(0, std::min<std::size_t>(b == std::string::npos ? text.size() : b, 25));
    rest = b == std::string::npos ? std::string() : left_adjust(std::string_view(text).substr(b + 1));
    raw_rest = b == std::string::npos ? std::string() : left_adjust(std::string_view(raw).substr(b + 1));
    return true;
  }
  return false;
}

// Takes the very next line, even a blank or a comment. The limit is the end of the line store, not
// last, so a loop that must stay inside its section tests next against last itself.
bool Walk::codes_line(std::string& line) {
  const auto& lines = Laminex_State().lines;
  if (next < 1 || next > static_cast<int>(lines.size())) return false;
  line = left_adjust(lines[static_cast<std::size_t>(next - 1)]);
  line_no = next++;
  return true;
}

// The codes stay unchanged when the line is too short or unreadable, but the line is still
// consumed, so line_no then names the codes line in the error text.
bool Walk::read_codes(std::span<Refine_Code* const> codes) {
  std::string line;
  if (!codes_line(line)) return false;
  std::vector<float> v(codes.size());
  if (!read_reals(line, v)) return false;
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i]->code = v[i];
  return true;
}

std::string line_suffix(int line_no) { return " (line " + std::to_string(line_no) + ")"; }

}  // namespace detail

std::string Input_Error_Report(std::string_view file_name) {
  return " => ERROR in " + detail::trim(file_name) + ": " + detail::trim(Laminex_Input_Error_Text);
}

// Counts up to the first blank, not to the last printed character: "AB CD" gives 2 and a leading
// blank gives 0.
int Text_Length(std::string_view text) {
  const auto b = text.find(' ');
  if (b != std::string_view::npos) return static_cast<int>(b);
  return static_cast<int>(text.size());
}

// Heads are sought in file order, each from the line after the one before. The first head not
// found ends the search and leaves it and the later ones at 0, which the readers take as absent.
void Find_Sections() {
  static constexpr std::array<std::string_view, 8> kHeads = {"TITLE",      "INSTRUMENTAL", "STRUCTURAL",
                                                             "LAYER",      "STACKING",     "TRANSITIONS",
                                                             "CALCULATION", "EXPERIMENTAL"};
  Input_State& st = Laminex_State();
  st.headers.fill(0);
  int from = 1;
  for (std::size_t h = 0; h < kHeads.size(); ++h) {
    int found = 0;
    for (int l = from; l <= static_cast<int>(st.lines.size()); ++l) {
      const std::string cmp = detail::upper(detail::left_adjust(st.lines[static_cast<std::size_t>(l - 1)]));
      if (cmp.starts_with(kHeads[h])) {
        found = l;
        break;
      }
    }
    if (found == 0) return;
    st.headers[h] = found;
    from = found + 1;
  }
}

namespace {

// Each meaningful line replaces the title before it, so the last one ahead of INSTRUMENTAL stays.
// Without that head, last is -1 and the loop does not run.
void read_title() {
  Input_State& st = Laminex_State();
  const int first = st.headers[0] + 1;
  const int last = st.headers[1] - 1;
  if (st.headers[0] == 0) return;
  for (int l = first; l <= last && l <= static_cast<int>(st.lines.size()); ++l) {
    const std::string t = detail::left_adjust(st.lines[static_cast<std::size_t>(l - 1)]);
    if (t.empty() || t[0] == '!' || t[0] == '{') continue;
    std::string title = t;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    st.job.title = title;
  }
}

bool load_lines(std::string_view file_name) {
  std::string name = detail::trim(file_name);
  if (!platform::os::file_exists(name)) return detail::fail("ERROR :  The file " + name + " doesn't exist");
  std::ifstream in(name, std::ios::binary);
  if (!in) return detail::fail("ERROR :  The file " + name + " cannot be read");
  Input_State& st = Laminex_State();
  st.lines.clear();
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode leaves the carriage return of a CRLF line in place; it would otherwise cling to
    // the last token.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLength) line.resize(kLineLength);
    st.lines.push_back(line);
  }
  if (st.lines.empty()) return detail::fail("ERROR :  The file " + name + " contains nothing");
  return true;
}

}  // namespace

bool Read_Input_File(std::string_view file_name) {
  Input_State& st = Laminex_State();
  Reset_Job_Record();
  st.lsq_state = tavelox::lsq::LSQ_Parameter_Vector_Type{};
  if (!load_lines(file_name)) return false;
  Find_Sections();
  read_title();
  // The order matters: STRUCTURAL sets the number of layer types that LAYER and STACKING check
  // against, LAYER sets n_layer_lines for TRANSITIONS, and CALCULATION sets run_mode, which
  // decides below whether EXPERIMENTAL is read.
  bool (*const readers[])() = {Read_Instrumental_Section, Read_Structural_Section, Read_Layer_Section,
                               Read_Stacking_Section,     Read_Transitions_Section, Read_Calculation_Section};
  for (auto* r : readers) {
    if (!r()) {
      Laminex_Console(" => " + detail::trim(Laminex_Input_Error_Text));
      return false;
    }
  }
  if (st.calc.run_mode != 0 && !Read_Experimental_Section()) {
    Laminex_Console(" => " + detail::trim(Laminex_Input_Error_Text));
    return false;
  }
  // A code c names the parameter trunc(|c|/10) with the multiplier left
  // over; past 327670 (or not a number) it names no parameter the tables
  // hold, and the multiplier left over was the code itself: a code of -1e38
  // on a stacking vector's z moved it by 1e38 times each shift.
  for (const Refine_Code* rc : All_Codes(st.job))
    if (!(std::fabs(rc->code) < 327670.0f))
      return detail::fail("ERROR: a refinement code names no parameter (codes must be numbers below 327670)");
  const int n0 = Decode_Refinement_Codes();
  const int n = Number_Bare_Codes(n0);
  // The limit is tested before the entries are built and before the loop below writes lsq_state at
  // index p - 1.
  if (n > kMaxRefined) {
    return detail::fail("ERROR: more than 300 refined parameters");
  }
  Build_Refined_Entries(n);
  // Build_Refined_Entries returns nothing, so a failure in it can be seen here just through the
  // error flag.
  if (Laminex_Input_Error) return false;
  st.job.n_refined = st.refinement.n_entries;
  if (st.calc.run_mode == 4) {
    if (st.refinement.n_entries == 0) Laminex_Console(" => WARNING: No parameters are being refined!");
    st.calc.lsq.n_free = n;
    for (int p = 1; p <= n; ++p) {
      st.lsq_state.values[static_cast<std::size_t>(p - 1)] = st.refinement.param_value[static_cast<std::size_t>(p - 1)];
      st.lsq_state.codes[static_cast<std::size_t>(p - 1)] = 1;
    }
    st.lsq_state.n_par = n;
  }
  return true;
}

}  // namespace laminex
