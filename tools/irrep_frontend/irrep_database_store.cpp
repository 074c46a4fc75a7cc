// The irrep database's store: the constant table of matrix elements, the
// loader of "PIR_data.txt" (free-format groups, each starting on a new line,
// the rest of a group's last line ignored) and the dump "PIR_data2.txt" in the
// same layout. Every count and offset read is checked against the store's
// capacity before anything is written into it.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundations/textio_format.h"
#include "irrep_frontend/irrep_database.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"

namespace tools::irrep_database {

// A matrix element's code is its position here plus one, so code 1 is 0.0, code 4 is 0.5 and code
// 17 is the last entry. Code 0 is left free to mean "no match". The code pool holds these codes
// instead of the numbers, so reordering the entries changes what a code held by a caller decodes
// to.
const std::array<double, kNumConstants> kPirConstants{
    0.0, 1.0, -1.0, 0.5, -0.5, 0.25, -0.25, 0.8660253882408142, -0.8660253882408142, 0.7071067690849304,
    -0.7071067690849304, 0.4330126941204071, -0.4330126941204071, 0.6830127239227295, -0.6830127239227295,
    0.1830127090215683, -0.1830127090215683};

namespace {

// An absolute distance, compared with a strict "less than". The two closest constants, 0.6830 and
// 0.7071, lie about 0.024 apart, so a number can match at most one of them. A rounded 0.86603 is
// accepted for 0.8660253882408142, while 0.87 is not.
constexpr double kCodeTolerance = 0.0001;
constexpr std::string_view kConstantMessage = "Error in pir_data_constant: value of x not found.";

// The one store behind every function here, built on first use. Its vectors stay empty until
// allocate runs, which pir_store tests for.
PIR_Store& store() {
  static PIR_Store s;
  return s;
}

// Serves both as the first sizing and as a full clear, because assign overwrites every element. It
// leaves file_name and the error state alone, so a failed load can clear the data and still report
// its path and message.
void allocate(PIR_Store& s) {
  s.irreps.assign(kMaxIrreps, Irrep_Record{});
  s.k_pool.assign(kKPoolSize, 0);
  s.operator_pool.assign(kOperatorPoolSize, 0);
  s.code_pool.assign(kCodePoolSize, 0);
}

void fail(std::string text) {
  PIR_Error = true;
  PIR_Error_Text = std::move(text);
}

// First code (1..17) within the tolerance of x, 0 when none.
inline int code_of(double x) noexcept {
  for (int c = 0; c < kNumConstants; ++c) {
    // A NaN makes this comparison false for each constant and so ends as "no match".
    if (std::fabs(kPirConstants[static_cast<std::size_t>(c)] - x) < kCodeTolerance) return c + 1;
  }
  return 0;
}

// A cursor over the whole file text with the line it stands on (1-based).
class Reader {
 public:
  // Holds bare pointers into the text, and the tokens it hands out are views of it too, so the
  // text must outlive both.
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  int line() const noexcept { return line_; }
  bool at_end() const noexcept { return p_ >= end_; }

  // Past the end of the current line.
  void skip_line() noexcept {
    while (p_ < end_ && *p_ != '\n') ++p_;
    // A last line without a line break leaves the cursor at the end and the line count unchanged.
    if (p_ < end_) {
      ++p_;
      ++line_;
    }
  }

  // The next value (a quoted text without its quotes), crossing lines;
  // false at the end of the file.
  bool next(std::string_view& token) noexcept {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == ',' || *p_ == '\t' || *p_ == '\r')) ++p_;
      if (p_ >= end_) return false;
      if (*p_ == '\n') {
        ++p_;
        ++line_;
        continue;
      }
      break;
    }
    // Quotes keep blanks and commas inside one token, which the padded symbols and labels need. A
    // missing closing quote ends the token at the line break, which is left in place so that it is
    // still counted.
    if (*p_ == '"' || *p_ == '\'') {
      const char quote = *p_++;
      const char* start = p_;
      while (p_ < end_ && *p_ != quote && *p_ != '\n') ++p_;
      token = std::string_view(start, static_cast<std::size_t>(p_ - start));
      if (p_ < end_ && *p_ == quote) ++p_;
      return true;
    }
    const char* start = p_;
    while (p_ < end_ && *p_ != ' ' && *p_ != ',' && *p_ != '\t' && *p_ != '\r' && *p_ != '\n') ++p_;
    token = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

 private:
  const char* p_;
  const char* end_;
  int line_ = 1;
};

// from_chars takes no leading plus sign, hence the strip. The whole token must be used up, so
// "12a", "1.5", an empty token and a number too large for int are all refused.
inline bool to_int(std::string_view t, int& v) noexcept {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

inline bool to_real(std::string_view t, double& v) noexcept {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return true;
  int i = 0;  // "1." and the like are not all accepted by from_chars; integers are
  if (to_int(t, i)) {
    v = i;
    return true;
  }
  return false;
}

// Cuts or pads with blanks to exactly n characters: "P1" with n = 10 becomes "P1" and eight
// blanks.
std::string fixed_text(std::string_view t, std::size_t n) {
  std::string s(t.substr(0, n));
  s.resize(n, ' ');
  return s;
}

// The loader proper; false with the message set. Works on a cleared store.
class Loader {
 public:
  Loader(PIR_Store& s, std::string_view text, std::string path) : s_(s), in_(text), path_(std::move(path)) {}

  bool run() {
    // The three title lines, matching the three that pir_data_write puts out.
    for (int i = 0; i < 3; ++i) in_.skip_line();
    for (;;) {
      std::array<std::string_view, 9> h;
      std::array<int, 9> v{};
      int got = 0;
      int header_line = 0;
      while (got < 9 && in_.next(h[static_cast<std::size_t>(got)])) {
        // Taken only after the first token is read, since the reader may have crossed blank lines
        // to reach it.
        if (got == 0) header_line = in_.line();
        // A header that does not read as numbers ends the table, as the file's end does.
        if (got != 2 && got != 3 && !to_int(h[static_cast<std::size_t>(got)], v[static_cast<std::size_t>(got)]))
          return true;
        ++got;
      }
      // The file ended between records, which is the normal end. Some but not all of the nine
      // values is an error instead.
      if (got == 0) return true;
      if (got < 9) return error("Error in pir_data_read: truncated record header", header_line);
      in_.skip_line();
      if (!record(v, h[2], h[3], header_line)) return false;
    }
  }

 private:
  // Always returns false, so that a caller can report and leave in one statement.
  bool error(std::string_view what, int line) {
    fail(std::string(what) + " (file " + path_ + ", line " + std::to_string(line) + ")");
    return false;
  }

  // count integers into a signed-byte pool; the group then ends its line.
  bool read_bytes(std::int8_t* dst, int count, std::string_view what) {
    const int first_line = in_.line();
    std::string_view t;
    for (int i = 0; i < count; ++i) {
      if (!in_.next(t)) return error(std::string("Error in pir_data_read: end of file inside the ") + std::string(what), first_line);
      int v = 0;
      if (!to_int(t, v)) return error(std::string("Error in pir_data_read: unreadable integer in the ") + std::string(what), in_.line());
      // Checked before the narrowing cast, which would otherwise turn 200 into -56.
      if (v < -128 || v > 127) return error(std::string("Error in pir_data_read: value outside -128..127 in the ") + std::string(what), in_.line());
      dst[i] = static_cast<std::int8_t>(v);
    }
    // Runs for a count of 0 as well, so a record without k vectors still takes up one line.
    // pir_data_write puts out an empty line for it.
    in_.skip_line();
    return true;
  }

  // Checks the header's counts and the free space of all three pools before it touches the record
  // or a pool. The groups then follow in file order: k vectors, then for each operator its 16
  // integers, its phase translations if the k vectors are not fixed, and its matrix.
  bool record(const std::array<int, 9>& v, std::string_view symbol, std::string_view label, int line) {
    record_line_ = line;
    const int number = v[0], dimension = v[4], k_count = v[7], op_count = v[8];
    if (number < 1 || number > kMaxIrreps) return error("Error in pir_data_read: irrep number outside 1..10294", line);
    if (op_count < 0 || op_count > kMaxOperators) return error("Error in pir_data_read: more than 48 operators", line);
    // This limit also keeps dimension * dimension, used below as an int, small.
    if (dimension < 0 || dimension > kMaxDimension) return error("Error in pir_data_read: dimension outside 0..48", line);
    if (op_count > 0 && dimension < 1) return error("Error in pir_data_read: operators of an irrep of dimension 0", line);
    if (k_count < 0) return error("Error in pir_data_read: negative k count", line);
    const auto k_need = static_cast<std::size_t>(k_count) * 16;
    const auto ops_need = static_cast<std::size_t>(op_count) * 16;
    const auto codes_need = static_cast<std::size_t>(op_count) * static_cast<std::size_t>(dimension * dimension);
    // Compared with the space left, not by adding to the offset. The offset never passes the pool
    // size, so the subtraction cannot wrap.
    if (k_need > kKPoolSize - k_offset_) return error("Error in pir_data_read: k pool full", line);
    if (ops_need > kOperatorPoolSize - op_offset_) return error("Error in pir_data_read: operator pool full", line);
    if (codes_need > kCodePoolSize - code_offset_) return error("Error in pir_data_read: matrix pool full", line);

    // A number that occurs twice lands in the same record and overwrites its header, while the
    // pool offsets still move on.
    Irrep_Record& r = s_.irreps[static_cast<std::size_t>(number - 1)];
    r.space_group_number = v[1];
    r.space_group_symbol = fixed_text(symbol, 10);
    r.irrep_label = fixed_text(label, 8);
    r.dimension = dimension;
    r.type_code = v[5];
    r.star_arms = v[6];
    r.k_count = k_count;
    r.operator_count = op_count;
    // No position for an irrep without k vectors, so that a dumped empty record reads back as absent.
    r.k_position = k_count > 0 ? static_cast<int>(k_offset_) + 1 : 0;
    if (!read_bytes(s_.k_pool.data() + k_offset_, 16 * k_count, "k vectors")) return false;
    r.k_fixed = true;
    // Only the first k vector's sixteen values are tested, and one nonzero entry among the nine is
    // enough to clear the flag. Without k vectors the flag stays true and nothing is read from the
    // pool, where the offset may already stand at the end.
    if (k_count > 0) {
      for (int i : {4, 5, 6, 8, 9, 10, 12, 13, 14}) {
        if (s_.k_pool[k_offset_ + static_cast<std::size_t>(i)] != 0) r.k_fixed = false;
      }
    }
    // Moved on only now, because the test above still reads at the old offset.
    k_offset_ += k_need;

    const int n2 = dimension * dimension;
    std::string_view t;
    for (int m = 0; m < op_count; ++m) {
      Irrep_Operator_Slot& slot = r.operators[static_cast<std::size_t>(m)];
      // Positions are 1-based: the first operator loaded gets 1, the second 17.
      slot.operator_position = static_cast<int>(op_offset_) + 1;
      // Remembered because read_bytes has already left the line when the denominator is tested.
      const int op_line = in_.line();
      if (!read_bytes(s_.operator_pool.data() + op_offset_, 16, "operators")) return false;
      if (s_.operator_pool[op_offset_ + 15] == 0) return error("Error in pir_data_read: operator with denominator 0", op_line);
      op_offset_ += 16;
      if (!r.k_fixed) {
        for (int i = 0; i < 4; ++i) {
          if (!in_.next(t)) return error("Error in pir_data_read: end of file inside the phase translations of the record", record_line_);
          int& p = slot.phase_translation[static_cast<std::size_t>(i)];
          if (!to_int(t, p)) return error("Error in pir_data_read: unreadable integer in the phase translations", in_.line());
          // Bounded like the operators, so that sums of translations cannot overflow.
          if (p < -128 || p > 127)
            return error("Error in pir_data_read: value outside -128..127 in the phase translations", in_.line());
        }
        in_.skip_line();
      }
      // Also 1-based. If the first matrix loaded has dimension 3, it takes positions 1 to 9 and
      // the next one starts at 10.
      slot.matrix_position = static_cast<int>(code_offset_) + 1;
      std::uint8_t* dst = s_.code_pool.data() + code_offset_;
      for (int e = 0; e < n2; ++e) {
        if (!in_.next(t)) return error("Error in pir_data_read: end of file inside a matrix of the record", record_line_);
        double x = 0.0;
        if (!to_real(t, x)) return error("Error in pir_data_read: unreadable matrix element", in_.line());
        const int c = code_of(x);
        if (c == 0) return error(kConstantMessage, in_.line());
        dst[e] = static_cast<std::uint8_t>(c);
      }
      in_.skip_line();
      code_offset_ += static_cast<std::size_t>(n2);
    }
    return true;
  }

  PIR_Store& s_;
  Reader in_;
  std::string path_;
  // The three offsets are 0-based, point at the next free element and run on across records.
  std::size_t k_offset_ = 0;
  std::size_t op_offset_ = 0;
  std::size_t code_offset_ = 0;
  // Header line of the current record, named when the file ends inside its matrices or phase
  // translations.
  int record_line_ = 0;
};

// Breaks the line after per_line values and after the last one, never twice: 48 values at 24 per
// line give two lines. An empty span gives no line at all.
void append_ints(std::string& out, std::span<const int> values, int width, std::size_t per_line) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    tavelox::textio::put_i(out, values[i], width);
    if ((i + 1) % per_line == 0 || i + 1 == values.size()) out += '\n';
  }
}

}  // namespace

// Sizes the store on first use, so callers can index blank records before any load.
const PIR_Store& pir_store() {
  PIR_Store& s = store();
  if (s.irreps.empty()) allocate(s);
  return s;
}

void Clear_Error_PIR() noexcept {
  PIR_Error = false;
  PIR_Error_Text.clear();
}

void reset_block_state();  // irrep_database_block.cpp

void Reset_PIR_Database() {
  allocate(store());
  store().file_name.clear();
  Clear_Error_PIR();
  reset_block_state();
}

std::optional<std::string> pir_data_installation_directory() {
  auto dir = platform::os::get_env("ZENTHROP");
  if (!dir || dir->empty()) return std::nullopt;
  // Needed because pir_data_read joins folder and file name by plain concatenation. The emptiness
  // test above makes back() valid.
  if (dir->back() != platform::os::path_separator()) *dir += platform::os::path_separator();
  return dir;
}

// The store is cleared before the file is looked for, so every failure leaves it blank, with
// file_name set to the path tried. Without a folder the name is relative to the current directory.
bool pir_data_read(std::optional<std::string_view> dir) {
  Clear_Error_PIR();
  PIR_Store& s = store();
  allocate(s);
  std::string path;
  if (dir) {
    std::string_view d = *dir;
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    path = std::string(d);
  }
  path += "PIR_data.txt";
  s.file_name = path;
  std::error_code ec;
  // The error_code overloads report a failure through ec instead of throwing. An empty result
  // falls back to the plain path in the messages.
  const std::string full = std::filesystem::absolute(path, ec).string();
  if (!std::filesystem::is_regular_file(path, ec)) {
    fail("\"PIR_data.txt\" not found: " + (full.empty() ? path : full));
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  std::string text;
  if (f) text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (!f.is_open() || f.bad()) {
    fail("\"PIR_data.txt\" unreadable: " + (full.empty() ? path : full));
    return false;
  }
  Loader loader(s, text, full.empty() ? path : full);
  if (!loader.run()) {
    // Drops the records read before the error. The message stays, since allocate does not touch
    // it.
    allocate(s);
    return false;
  }
  return true;
}

// Mode 1 turns a code into its number, any other mode a number into its code: code 8 gives
// 0.8660253882408142 and back. On failure the output argument keeps its value.
bool pir_data_constant(int mode, std::int8_t& code, double& x) {
  if (mode == 1) {
    if (code < 1 || code > kNumConstants) {
      fail(std::string(kConstantMessage));
      return false;
    }
    x = kPirConstants[static_cast<std::size_t>(code - 1)];
    return true;
  }
  const int c = code_of(x);
  if (c == 0) {
    fail(std::string(kConstantMessage));
    return false;
  }
  code = static_cast<std::int8_t>(c);
  return true;
}

// Joins the elements into one text, each with a blank in front, then cuts it at blanks into lines
// of at most 80 characters.
std::vector<std::string> pir_data_matrix_lines(std::span<const double> elements) {
  std::string text;
  text.reserve(elements.size() * 11);
  for (const double x : elements) {
    if (std::fabs(x) < kCodeTolerance) {
      text += " 0";
    } else if (std::fabs(x - 1.0) < kCodeTolerance) {
      text += " 1";
    } else if (std::fabs(x + 1.0) < kCodeTolerance) {
      text += " -1";
    } else {
      const std::string f = tavelox::textio::fmt_f(x, 10, 5);
      text += ' ';
      text += f.substr(f.find_first_not_of(' ') == std::string::npos ? f.size() : f.find_first_not_of(' '));
    }
  }
  std::vector<std::string> lines;
  const std::size_t L = text.size();
  // No elements means no lines; a single element already gives two characters.
  if (L <= 1) return lines;
  // 1-based positions as the layout is described; position L + 1 is the blank after the text.
  auto blank_at = [&](std::size_t p) { return p > L || text[p - 1] == ' '; };
  std::size_t s = 1, e = std::min<std::size_t>(L, 80);
  while (s < L) {
    // Starts one past the limit, since a blank there lets the line use all 80 characters. For 48
    // zeros the text has 96 characters: position 81 is blank, so the lines get 80 and 16.
    std::size_t p = e + 1;
    while (p > s && !blank_at(p)) --p;
    if (p <= s) p = e + 1;  // no blank after the first character: cut at the limit
    lines.emplace_back(text.substr(s - 1, p - s));
    s = p;
    e = std::min(p + 79, L);
  }
  return lines;
}

// Writes all numbers from 1 to kMaxIrreps, including those never loaded, in the order and line
// grouping that Loader reads.
bool pir_data_write(std::string_view path) {
  Clear_Error_PIR();
  const PIR_Store& s = pir_store();
  std::string out;
  out.reserve(1 << 20);
  out += "Physically Irreducible Representations of the 230 Crystallographic Space Groups\n";
  out += "2011 Version\n";
  out += "Tables of physically irreducible representations by their authors (2011)\n";
  std::vector<double> decoded;
  std::array<int, 16> v16{};
  for (int n = 1; n <= kMaxIrreps; ++n) {
    const Irrep_Record& r = s.irreps[static_cast<std::size_t>(n - 1)];
    using tavelox::textio::put_i;
    put_i(out, n, 5);
    put_i(out, r.space_group_number, 4);
    out += " \"" + fixed_text(r.space_group_symbol, 10) + "\" \"" + fixed_text(r.irrep_label, 8) + "\"";
    for (int x : {r.dimension, r.type_code, r.star_arms, r.k_count, r.operator_count}) put_i(out, x, 3);
    out += '\n';
    // Stands in for the k vectors; without it the loader would skip the following line instead.
    if (r.k_count == 0) {
      out += '\n';
    } else {
      std::vector<int> k(static_cast<std::size_t>(16 * r.k_count));
      for (std::size_t i = 0; i < k.size(); ++i) k[i] = s.k_pool[static_cast<std::size_t>(r.k_position - 1) + i];
      append_ints(out, k, 3, 24);
    }
    const auto n2 = static_cast<std::size_t>(r.dimension * r.dimension);
    decoded.resize(n2);
    for (int m = 0; m < r.operator_count; ++m) {
      const Irrep_Operator_Slot& slot = r.operators[static_cast<std::size_t>(m)];
      for (std::size_t i = 0; i < 16; ++i) v16[i] = s.operator_pool[static_cast<std::size_t>(slot.operator_position - 1) + i];
      append_ints(out, v16, 4, 20);
      // Must follow the same condition as the loader, or the values after it would be read as the
      // wrong group.
      if (!r.k_fixed) append_ints(out, slot.phase_translation, 3, 4);
      for (std::size_t i = 0; i < n2; ++i) {
        const int c = s.code_pool[static_cast<std::size_t>(slot.matrix_position - 1) + i];
        // A code outside the table, such as the 0 of a cleared pool, is written as 0.0.
        decoded[i] = (c >= 1 && c <= kNumConstants) ? kPirConstants[static_cast<std::size_t>(c - 1)] : 0.0;
      }
      for (const std::string& line : pir_data_matrix_lines(decoded)) {
        out += line;
        out += '\n';
      }
    }
  }
  if (!platform::os::write_file_whole(path, out)) {
    fail("Error in pir_data_write: cannot write " + std::string(path));
    return false;
  }
  return true;
}

}  // namespace tools::irrep_database
