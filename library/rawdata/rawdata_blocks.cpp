// Numor lines and blocks: the file read once into memory with a line index,
// the marker count and block table, and the R/A/S/F/I/J/V block readers.
// Fixed fields are decoded straight from the line views, without allocation;
// a block whose header declares more than its lines hold is a fault reported
// with file, block and line, never a read past the block.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "foundations/textio_numparse.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_internal.h"

namespace tavelox::rawdata {

namespace {

constexpr std::string_view kKindLetters = "RASFIJV";
constexpr int kLineWidth = 80;

// Columns a..b (1-based, inclusive) of a line; shorter where the line is.
std::string_view columns(std::string_view line, int a, int b) noexcept {
  const auto first = static_cast<std::size_t>(a - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(b - a + 1));
}

void bad_block(int kind) {
  set_error(Numor_Error, Numor_Error_Text, std::string_view(" A bad Block "), kKindLetters[static_cast<std::size_t>(kind)],
            std::string_view("-Type has been found"));
}

}  // namespace

namespace detail {

int marker_kind(std::string_view line) noexcept {
  if (line.size() < 10) return -1;
  const char c = line[0];
  const std::size_t k = kKindLetters.find(c);
  if (k == std::string_view::npos) return -1;
  for (std::size_t i = 1; i < 10; ++i)
    if (line[i] != c) return -1;
  return static_cast<int>(k);
}

void block_fault(const Numor_Lines& lines, int kind, int line, std::string_view what) {
  Numor_Block_Fault = true;
  set_error(Numor_Error, Numor_Error_Text, what, std::string_view(" in block "),
            kKindLetters[static_cast<std::size_t>(kind)], std::string_view(" at line "), line,
            std::string_view(" of "), std::string_view(lines.file_name()));
}

}  // namespace detail

// ---- Lines

Numor_Lines::Numor_Lines(std::string text, std::string file_name)
    : text_(std::move(text)), file_name_(std::move(file_name)) {
  const std::size_t n = text_.size();
  const auto newlines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
  starts_.reserve(newlines + 1);
  lengths_.reserve(newlines + 1);
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t nl = text_.find('\n', pos);
    std::size_t end = nl == std::string::npos ? n : nl;
    std::size_t len = end - pos;
    if (len > 0 && text_[end - 1] == '\r') --len;
    starts_.push_back(static_cast<std::uint32_t>(pos));
    lengths_.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(len, kLineWidth)));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
}

std::string_view Numor_Lines::line(int i) const noexcept {
  if (i < 1 || i > size()) return {};
  const auto k = static_cast<std::size_t>(i - 1);
  return std::string_view(text_).substr(starts_[k], lengths_[k]);
}

bool Read_Numor_Lines(std::string_view file_name, Numor_Lines& lines) {
  lines = Numor_Lines();
  std::ifstream in(Native_Path(file_name), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxNumorFileBytes) return false;
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) return false;
  lines = Numor_Lines(std::move(text), std::string(file_name));
  return lines.size() > 0;
}

// ---- Fields

std::optional<int> Numor_Int_Field(std::string_view field) noexcept {
  long long value = 0;
  bool negative = false;
  bool sign_seen = false;
  bool digit_seen = false;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digit_seen = true;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<float> Numor_Real_Field(std::string_view field) noexcept {
  std::array<char, 48> buf{};
  std::size_t n = 0;
  bool has_point = false;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (n + 1 >= buf.size()) return std::nullopt;
    if (c == '.') has_point = true;
    buf[n++] = c;
  }
  if (n == 0) return 0.0f;
  std::string_view text(buf.data(), n);
  if (has_point) {
    const auto v = textio::parse_double(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return static_cast<float>(*v);
  }
  // No decimal point: the mantissa's last eight digits are decimals; an
  // exponent (E, D, or a sign after the digits) scales it further.
  std::size_t e = text.find_first_of("EeDdQq");
  std::size_t mantissa_end = e;
  if (e == std::string_view::npos) {
    const std::size_t s = text.find_first_of("+-", 1);
    e = s;
    mantissa_end = s;
  } else {
    ++e;
  }
  const auto mantissa = textio::parse_int64(text.substr(0, mantissa_end));
  if (!mantissa) return std::nullopt;
  int exponent = 0;
  if (e != std::string_view::npos) {
    const auto x = textio::parse_int(text.substr(e));
    if (!x || *x > 400 || *x < -400) return std::nullopt;
    exponent = *x;
  }
  const double v = static_cast<double>(*mantissa) * std::pow(10.0, exponent - 8);
  if (!std::isfinite(v)) return std::nullopt;
  return static_cast<float>(v);
}

// ---- Counting and locating

int Numor_Block_Table_Type::Start(int kind, int occurrence) const noexcept {
  if (kind < 0 || kind > 6 || occurrence < 1 || occurrence > M) return 0;
  return Bounds[static_cast<std::size_t>((kind * M + occurrence - 1) * 2)];
}

int Numor_Block_Table_Type::End(int kind, int occurrence) const noexcept {
  if (kind < 0 || kind > 6 || occurrence < 1 || occurrence > M) return 0;
  return Bounds[static_cast<std::size_t>((kind * M + occurrence - 1) * 2 + 1)];
}

void Count_Numor_Blocks(const Numor_Lines& lines, int n_lines) {
  Numor_Block_Counts.fill(0);
  const int n = std::min(n_lines, lines.size());
  for (int i = 1; i <= n; ++i) {
    const int k = detail::marker_kind(lines.line(i));
    if (k >= 0) ++Numor_Block_Counts[static_cast<std::size_t>(k)];
  }
}

// Every marker closes the block open before it, whatever its kind, so one
// block is open at a time and one pass over the lines builds the table.
void Locate_Numor_Blocks(const Numor_Lines& lines, int n_lines) {
  Numor_Block_Table = {};
  const int m = *std::max_element(Numor_Block_Counts.begin(), Numor_Block_Counts.end());
  if (m == 0) return;
  Numor_Block_Table.M = m;
  Numor_Block_Table.Bounds.assign(static_cast<std::size_t>(7 * m * 2), 0);
  std::array<int, 7> next{};
  const int n = std::min(n_lines, lines.size());
  int* open_end = nullptr;
  for (int i = 1; i <= n; ++i) {
    const int k = detail::marker_kind(lines.line(i));
    if (k < 0) continue;
    if (open_end != nullptr) *open_end = i - 1;
    open_end = nullptr;
    auto& occ = next[static_cast<std::size_t>(k)];
    if (occ >= Numor_Block_Counts[static_cast<std::size_t>(k)]) continue;  // the lines changed since counting
    const auto base = static_cast<std::size_t>((k * m + occ) * 2);
    Numor_Block_Table.Bounds[base] = i;
    open_end = &Numor_Block_Table.Bounds[base + 1];
    ++occ;
  }
  if (open_end != nullptr) *open_end = n;
}

// ---- Block readers

namespace {

// Steps 1 and 2 common to the readers: the state of the last block cleared,
// then the marker checked. False when the start line is not the kind's marker.
bool begin_block(const Numor_Lines& lines, int kind, int start) {
  Numor_Error = false;
  Numor_Block_Fault = false;
  N_Block_Text_Lines = 0;
  Block_Text_Lines.clear();
  if (start < 1 || detail::marker_kind(lines.line(start)) != kind) {
    bad_block(kind);
    return false;
  }
  return true;
}

// The ten 8-column fields of the header line (all 0 when the block has no
// header line). False on a malformed field.
bool read_header(const Numor_Lines& lines, int kind, int start, int end, std::array<int, 10>& fields) {
  fields.fill(0);
  if (end < start + 1) return true;
  const std::string_view h = lines.line(start + 1);
  for (int f = 0; f < 10; ++f) {
    const auto v = Numor_Int_Field(columns(h, f * 8 + 1, f * 8 + 8));
    if (!v) {
      detail::block_fault(lines, kind, start + 1, " Malformed header field");
      return false;
    }
    fields[static_cast<std::size_t>(f)] = *v;
  }
  return true;
}

void copy_text_lines(const Numor_Lines& lines, int start, int t) {
  Block_Text_Lines.resize(static_cast<std::size_t>(t));
  for (int j = 1; j <= t; ++j) Block_Text_Lines[static_cast<std::size_t>(j - 1)] = textio::padded(lines.line(start + 1 + j), 80);
}

// Text lines of an R, A or S block, checked against End as those readers do.
// False when a line is missing (message set).
bool text_lines_checked(const Numor_Lines& lines, int start, int end, int t, std::string_view missing) {
  if (t <= 0) return true;
  // A count past the block keeps only the lines there are (never a vector
  // sized by a corrupt header).
  const int have = std::clamp(end - start - 1, 0, t);
  copy_text_lines(lines, start, have);
  N_Block_Text_Lines = have;
  if (have < t) {
    set_error(Numor_Error, Numor_Error_Text, missing);
    return false;
  }
  return true;
}

// The values of an F, I or J block: k fields of width w per line.
template <typename T, typename Parse>
void read_values(const Numor_Lines& lines, int kind, int start, int end, int k, int w, std::vector<T>& values,
                 int& count, Parse parse) {
  count = 0;
  values.clear();
  std::array<int, 10> h{};
  if (!read_header(lines, kind, start, end, h)) return;
  const int n = h[0];
  const int t = h[1];
  if (t < 0 || (t > 0 && t > end - start - 1)) {
    detail::block_fault(lines, kind, start + 1, " Text lines past the block's end");
    return;
  }
  N_Block_Text_Lines = t;
  copy_text_lines(lines, start, t);
  if (n < 1) return;
  const int first = start + t + 2;
  const std::int64_t value_lines = std::max(0, end - first + 1);
  if (n > kMaxBlockValues || n > value_lines * k) {
    detail::block_fault(lines, kind, start + 1, " More values declared than the block holds");
    return;
  }
  values.assign(static_cast<std::size_t>(n), T{});
  count = n;
  std::size_t p = 0;
  const auto un = static_cast<std::size_t>(n);
  for (int l = first; l <= end && p < un; ++l) {
    const std::string_view line = lines.line(l);
    for (int f = 0; f < k && p < un; ++f) {
      const auto v = parse(columns(line, f * w + 1, f * w + w));
      if (!v) {
        detail::block_fault(lines, kind, l, " Malformed value field");
        values.clear();
        count = 0;
        return;
      }
      values[p++] = *v;
    }
  }
}

}  // namespace

void Read_R_Block(const Numor_Lines& lines, int start, int end, int& numor_number, int& third_value) {
  numor_number = 0;
  third_value = 0;
  if (!begin_block(lines, kBlockR, start)) return;
  std::array<int, 10> h{};
  if (!read_header(lines, kBlockR, start, end, h)) return;
  numor_number = h[0];
  third_value = h[2];
  text_lines_checked(lines, start, end, h[1], "  Impossible to read a line for this block!");
}

void Read_A_Block(const Numor_Lines& lines, int start, int end, int& n_chars, std::string& text) {
  n_chars = 0;
  std::fill(text.begin(), text.end(), ' ');
  if (!begin_block(lines, kBlockA, start)) return;
  std::array<int, 10> h{};
  if (!read_header(lines, kBlockA, start, end, h)) return;
  n_chars = h[0];
  const int t = h[1];
  text_lines_checked(lines, start, end, t, " Impossible to read a line for this block!");
  if (n_chars < 1) return;
  const std::int64_t data_lines = (static_cast<std::int64_t>(n_chars) + 79) / 80;
  const std::int64_t first = static_cast<std::int64_t>(start) + std::max(t, 0) + 2;
  if (first + data_lines - 1 > end) {
    detail::block_fault(lines, kBlockA, start + 1, " More characters declared than the block holds");
    return;
  }
  const std::size_t cap = text.size();
  std::size_t used = 0;  // text[used..] is blank
  for (std::int64_t i = 0; i < data_lines && used < cap; ++i) {
    while (used > 0 && text[used - 1] == ' ') --used;
    const std::string_view line = lines.line(static_cast<int>(first + i));
    for (std::size_t c = 0; c < 80 && used < cap; ++c) text[used++] = c < line.size() ? line[c] : ' ';
    if (used < cap) text[used++] = '\n';
  }
}

void Read_S_Block(const Numor_Lines& lines, int start, int end, int& s1, int& s2, int& s3, int& s4, int& s6) {
  s1 = s2 = s3 = s4 = s6 = 0;
  if (!begin_block(lines, kBlockS, start)) return;
  std::array<int, 10> h{};
  if (!read_header(lines, kBlockS, start, end, h)) return;
  s1 = h[0];
  s2 = h[1];
  s3 = h[2];
  s4 = h[3];
  s6 = h[5];
  text_lines_checked(lines, start, end, h[4], " Impossible to read a line for this block!");
}

void Read_F_Block(const Numor_Lines& lines, int start, int end) {
  N_Block_Real_Values = 0;
  Block_Real_Values.clear();
  if (!begin_block(lines, kBlockF, start)) return;
  read_values(lines, kBlockF, start, end, 5, 16, Block_Real_Values, N_Block_Real_Values, &Numor_Real_Field);
}

void Read_I_Block(const Numor_Lines& lines, int start, int end) {
  N_Block_Int_Values = 0;
  Block_Int_Values.clear();
  if (!begin_block(lines, kBlockI, start)) return;
  read_values(lines, kBlockI, start, end, 10, 8, Block_Int_Values, N_Block_Int_Values, &Numor_Int_Field);
}

void Read_J_Block(const Numor_Lines& lines, int start, int end) {
  N_Block_Int_Values = 0;
  Block_Int_Values.clear();
  if (!begin_block(lines, kBlockJ, start)) return;
  read_values(lines, kBlockJ, start, end, 8, 10, Block_Int_Values, N_Block_Int_Values, &Numor_Int_Field);
}

void Read_V_Block(const Numor_Lines& lines, int start, int end) {
  if (!begin_block(lines, kBlockV, start)) return;
  const int t = std::max(0, std::min(end, lines.size()) - start);
  N_Block_Text_Lines = t;
  copy_text_lines(lines, start - 1, t);
}

}  // namespace tavelox::rawdata
