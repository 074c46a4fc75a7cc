// KX5 numors frame by frame. A numor stays open between calls in a small
// registry of streams keyed by file name (least recently used closed first
// when the limit is reached). On opening, one pass over the file finds the
// header length, the frame length and the byte offset of every whole frame,
// so a frame is read with one seek and one read into a buffer kept by the
// stream; its F and I blocks are decoded straight from that buffer into the
// record, without allocation per frame or per value. The header is decoded
// with the block layer when the record does not hold this file yet, or when
// the stream had to be opened again.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "rawdata/rawdata.h"
#include "rawdata/rawdata_internal.h"
#include "rawdata/rawdata_sxtal.h"

namespace tavelox::rawdata {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTimeMonitor = "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ";
constexpr std::string_view kFrameCounts = "Problem reading Counts in the Frame: ";
constexpr int kLineWidth = 80;
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Frames indexed of one file at most (a numor of the instrument holds some thousands).
constexpr std::size_t kMaxFrames = std::size_t{1} << 20;

struct Stream {
  std::string name;
  std::ifstream in;
  std::uintmax_t size = 0;
  fs::file_time_type mtime{};
  std::uint64_t last_use = 0;
  int header_lines = 0;
  int lines_per_frame = 0;
  // Byte offset of the start of every whole frame, then of the end of the last one.
  std::vector<std::uint64_t> frame_starts;
  // The frame being decoded and its line index (reused from frame to frame).
  std::string buffer;
  std::vector<std::uint32_t> line_starts;
  std::vector<std::uint32_t> line_lengths;

  int whole_frames() const noexcept { return static_cast<int>(frame_starts.size()) - 1; }
  std::string_view line(int i) const noexcept {  // 1-based within the frame
    const auto k = static_cast<std::size_t>(i - 1);
    return std::string_view(buffer).substr(line_starts[k], line_lengths[k]);
  }
};

struct Registry {
  std::vector<std::unique_ptr<Stream>> open;
  int limit = kDefaultKX5StreamLimit;
  std::uint64_t clock = 0;
  KX5_Stream_Statistics stats;
};

Registry& registry() {
  thread_local Registry r;
  return r;
}

void close_oldest(Registry& r) {
  auto oldest = std::min_element(r.open.begin(), r.open.end(),
                                 [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
  if (oldest == r.open.end()) return;
  r.open.erase(oldest);
  ++r.stats.Closes;
}

bool file_stamp(const std::string& native, std::uintmax_t& size, fs::file_time_type& mtime) {
  std::error_code ec;
  size = fs::file_size(native, ec);
  if (ec) return false;
  mtime = fs::last_write_time(native, ec);
  return !ec;
}

bool is_frame_marker(const char* p, std::size_t n) noexcept {
  if (n < 10) return false;
  for (std::size_t i = 0; i < 10; ++i)
    if (p[i] != 'S') return false;
  return true;
}

// One pass over the file: header lines (before the first S marker), frame
// length (first marker to the next, or to the end) and the offsets of the
// whole frames. False with the message of the frame-line count on a file
// without header or frame.
bool build_index(Stream& s) {
  s.in.clear();
  s.in.seekg(0);
  std::vector<char> chunk(kChunk);
  std::uint64_t base = 0;
  std::int64_t ln = 0;  // lines begun so far
  bool at_line_start = true;
  std::uint64_t line_start = 0;
  std::array<char, 10> prefix{};
  std::size_t prefix_len = 0;
  std::int64_t first_marker = 0;  // line of the first S marker
  std::int64_t frame_len = 0;     // known once the second marker is met
  s.frame_starts.clear();
  auto line_done = [&] {
    if (frame_len != 0 || !is_frame_marker(prefix.data(), prefix_len)) return;
    if (first_marker == 0) {
      first_marker = ln;
      s.frame_starts.push_back(line_start);
    } else {
      frame_len = ln - first_marker;
      s.frame_starts.push_back(line_start);
    }
  };
  while (s.in) {
    s.in.read(chunk.data(), static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(s.in.gcount());
    if (got == 0) break;
    std::size_t pos = 0;
    while (pos < got) {
      if (at_line_start) {
        at_line_start = false;
        ++ln;
        line_start = base + pos;
        prefix_len = 0;
        if (frame_len != 0 && (ln - first_marker) % frame_len == 0) {
          if (s.frame_starts.size() > kMaxFrames) {
            set_error(Numor_Error, Numor_Error_Text, std::string_view(" "), std::string_view(s.name),
                      std::string_view(" holds more frames than a numor may."));
            return false;
          }
          s.frame_starts.push_back(line_start);
        }
      }
      const char* from = chunk.data() + pos;
      const auto* nl = static_cast<const char*>(std::memchr(from, '\n', got - pos));
      const std::size_t upto = nl != nullptr ? static_cast<std::size_t>(nl - from) : got - pos;
      if (frame_len == 0 && prefix_len < prefix.size()) {
        const std::size_t take = std::min(prefix.size() - prefix_len, upto);
        std::memcpy(prefix.data() + prefix_len, from, take);
        prefix_len += take;
      }
      if (nl == nullptr) {
        pos = got;
        break;
      }
      line_done();
      pos += upto + 1;
      at_line_start = true;
    }
    base += got;
  }
  if (!at_line_start) line_done();
  const std::int64_t total = ln;
  const std::int64_t header = first_marker == 0 ? total : first_marker - 1;
  if (frame_len == 0) frame_len = first_marker == 0 ? 1 : total - first_marker + 1;
  if (header == 0) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" "), std::string_view(s.name),
              std::string_view(" has no header."));
    return false;
  }
  if (frame_len == 1) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" "), std::string_view(s.name),
              std::string_view(" has no frame."));
    return false;
  }
  if (header > 1'000'000'000 || frame_len > 1'000'000'000) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" "), std::string_view(s.name),
              std::string_view(" has more lines than a numor may hold."));
    return false;
  }
  const std::int64_t whole = (total - header) / frame_len;
  // The last whole frame ends where the next (partial) frame starts, or at
  // the end of the file.
  const auto uw = static_cast<std::size_t>(whole);
  const std::uint64_t end = s.frame_starts.size() > uw ? s.frame_starts[uw] : base;
  s.frame_starts.resize(uw);
  s.frame_starts.push_back(end);
  s.header_lines = static_cast<int>(header);
  s.lines_per_frame = static_cast<int>(frame_len);
  s.in.clear();
  return true;
}

// The stream of a file, opened (and indexed) when needed. opened tells whether
// this call opened it. Nullptr with the error set when it cannot be opened.
Stream* acquire(const std::string& name, bool& opened) {
  Registry& r = registry();
  opened = false;
  const std::string native = Native_Path(name);
  std::uintmax_t size = 0;
  fs::file_time_type mtime{};
  const bool stamped = file_stamp(native, size, mtime);
  for (auto it = r.open.begin(); it != r.open.end(); ++it) {
    Stream& s = **it;
    if (s.name != name) continue;
    if (stamped && s.size == size && s.mtime == mtime) {
      s.last_use = ++r.clock;
      return &s;
    }
    r.open.erase(it);  // the file changed on disk: index it again
    break;
  }
  auto s = std::make_unique<Stream>();
  s->name = name;
  s->in.open(native, std::ios::binary);
  if (!stamped || !s->in) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The file "), std::string_view(name),
              std::string_view(" could not be opened for reading."));
    return nullptr;
  }
  s->size = size;
  s->mtime = mtime;
  ++r.stats.Opens;
  if (!build_index(*s)) return nullptr;
  while (std::ssize(r.open) >= std::max(r.limit, 1)) close_oldest(r);
  s->last_use = ++r.clock;
  r.open.push_back(std::move(s));
  opened = true;
  return r.open.back().get();
}

// The w columns from column a (1-based) of a line; shorter where the line is.
std::string_view columns(std::string_view line, int a, int w) noexcept {
  const auto first = static_cast<std::size_t>(a - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(w));
}

// An integer field as the block layer reads it (blanks ignored, optional sign).
inline bool int_field(std::string_view field, int& out) noexcept {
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
    if (c < '0' || c > '9') return false;
    digit_seen = true;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return false;
  out = static_cast<int>(value);
  return true;
}

// The frame's lines as the block layer sees them: 80 columns, CR dropped.
void index_lines(Stream& s) {
  s.line_starts.clear();
  s.line_lengths.clear();
  const std::string& t = s.buffer;
  const std::size_t n = t.size();
  std::size_t pos = 0;
  while (pos < n) {
    const auto* nl = static_cast<const char*>(std::memchr(t.data() + pos, '\n', n - pos));
    const std::size_t end = nl != nullptr ? static_cast<std::size_t>(nl - t.data()) : n;
    std::size_t len = end - pos;
    if (len > 0 && t[end - 1] == '\r') --len;
    s.line_starts.push_back(static_cast<std::uint32_t>(pos));
    s.line_lengths.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(len, kLineWidth)));
    if (nl == nullptr) break;
    pos = end + 1;
  }
}

struct Block_Span {
  int start = 0;  // marker line within the frame, 0 when absent
  int end = 0;
  int n = 0;      // values declared
  int first = 0;  // first value line
};

// The first F and the first I block of the frame: each ends before the next
// marker of any kind, or at the frame's last line.
void locate_frame_blocks(const Stream& s, Block_Span& f, Block_Span& i) {
  f = {};
  i = {};
  const int n = static_cast<int>(s.line_starts.size());
  Block_Span* open = nullptr;
  for (int l = 1; l <= n; ++l) {
    const int k = detail::marker_kind(s.line(l));
    if (k < 0) continue;
    if (open != nullptr) open->end = l - 1;
    open = nullptr;
    if (k == kBlockF && f.start == 0) {
      f.start = l;
      open = &f;
    } else if (k == kBlockI && i.start == 0) {
      i.start = l;
      open = &i;
    }
  }
  if (open != nullptr) open->end = n;
}

void frame_fault(const Stream& s, int frame, int local_line, char kind, std::string_view what) {
  const std::int64_t file_line =
      static_cast<std::int64_t>(s.header_lines) + static_cast<std::int64_t>(frame - 1) * s.lines_per_frame + local_line;
  set_error(Numor_Error, Numor_Error_Text, what, std::string_view(" in block "), kind, std::string_view(" of frame "),
            frame, std::string_view(" at line "), static_cast<long long>(file_line), std::string_view(" of "),
            std::string_view(s.name));
}

// The header line of a block: declared values, text lines, first value line;
// k values of width w per line. False on a fault (message set).
bool block_header(const Stream& s, int frame, char kind, int k, Block_Span& b) {
  b.n = 0;
  if (b.start == 0 || b.end < b.start + 1) return true;
  const std::string_view h = s.line(b.start + 1);
  int n = 0;
  int t = 0;
  for (int f = 0; f < 10; ++f) {
    int v = 0;
    if (!int_field(columns(h, f * 8 + 1, 8), v)) {
      frame_fault(s, frame, b.start + 1, kind, " Malformed header field");
      return false;
    }
    if (f == 0) n = v;
    if (f == 1) t = v;
  }
  if (t < 0 || (t > 0 && t > b.end - b.start - 1)) {
    frame_fault(s, frame, b.start + 1, kind, " Text lines past the block's end");
    return false;
  }
  if (n < 1) return true;
  b.first = b.start + t + 2;
  const std::int64_t value_lines = std::max(0, b.end - b.first + 1);
  if (n > kMaxBlockValues || n > value_lines * k) {
    frame_fault(s, frame, b.start + 1, kind, " More values declared than the block holds");
    return false;
  }
  b.n = n;
  return true;
}

std::string_view trimmed(std::string_view s) { return textio::trim_right(s); }

bool read_bytes(Stream& s, std::uint64_t from, std::uint64_t to, std::string& out) {
  out.resize(static_cast<std::size_t>(to - from));
  s.in.clear();
  s.in.seekg(static_cast<std::streamoff>(from));
  s.in.read(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<std::size_t>(s.in.gcount()) == out.size();
}

bool read_kx5_header(Stream& s, SXTAL_Numor_Type& numor) {
  Init_SXTAL_Numor(numor);
  ++registry().stats.Header_Reads;
  const std::uint64_t bytes = s.frame_starts.front();
  std::string text;
  if (bytes > static_cast<std::uint64_t>(kMaxNumorFileBytes) || !read_bytes(s, 0, bytes, text)) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The header of "), std::string_view(s.name),
              std::string_view(" could not be read."));
    return false;
  }
  const Numor_Lines lines(std::move(text), s.name);
  Count_Numor_Blocks(lines, lines.size());
  Locate_Numor_Blocks(lines, lines.size());
  std::string a;
  detail::read_a(lines, 1, a);
  if (Numor_Block_Fault) return false;
  if (std::string_view(a).substr(0, 4).find("KX5") == std::string_view::npos) {
    set_error(Numor_Error, Numor_Error_Text, "This numor does not match with KX5 Format");
    return false;
  }
  if (!detail::read_sxtal_header(lines, numor, "", "")) return false;
  numor.Filename = s.name;
  numor.Header_Lines = s.header_lines;
  numor.Lines_Per_Frame = s.lines_per_frame;
  return true;
}

// Frame f into column k of the record. False with the error set.
bool read_kx5_frame(Stream& s, SXTAL_Numor_Type& numor, int f, std::size_t k) {
  if (f > s.whole_frames()) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Frame "), f, std::string_view(" of "),
              std::string_view(s.name), std::string_view(" lies past the end of the file, which holds "),
              s.whole_frames(), std::string_view(" whole frames."));
    return false;
  }
  const auto uf = static_cast<std::size_t>(f - 1);
  if (s.frame_starts[uf + 1] - s.frame_starts[uf] > static_cast<std::uint64_t>(kMaxNumorFileBytes)) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Frame "), f, std::string_view(" of "),
              std::string_view(s.name), std::string_view(" is longer than a numor may be."));
    return false;
  }
  if (!read_bytes(s, s.frame_starts[uf], s.frame_starts[uf + 1], s.buffer)) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Frame "), f, std::string_view(" of "),
              std::string_view(s.name), std::string_view(" could not be read."));
    return false;
  }
  Registry& r = registry();
  ++r.stats.Frame_Reads;
  r.stats.Bytes_Read += static_cast<std::int64_t>(s.buffer.size());
  index_lines(s);
  Block_Span fb;
  Block_Span ib;
  locate_frame_blocks(s, fb, ib);

  if (!block_header(s, f, 'F', 5, fb)) return false;
  const int m = fb.n;
  if (m <= 0 || m != numor.N_Angles + 3) {
    set_error(Numor_Error, Numor_Error_Text, kTimeMonitor, f, std::string_view(", Numor:"),
              std::string_view(detail::numor_digits(numor.Numor)));
    return false;
  }
  auto& p = numor.Per_Frame_Values;
  int v = 0;
  for (int l = fb.first; l <= fb.end && v < m; ++l) {
    const std::string_view line = s.line(l);
    for (int c = 0; c < 5 && v < m; ++c) {
      const auto x = Numor_Real_Field(columns(line, c * 16 + 1, 16));
      if (!x) {
        frame_fault(s, f, l, 'F', " Malformed value field");
        return false;
      }
      p(static_cast<std::size_t>(v), k) = (v == 1 || v == 2) ? *x : *x * 0.001f;
      ++v;
    }
  }

  if (!block_header(s, f, 'I', 10, ib)) return false;
  if (ib.n != numor.N_Data) {
    set_error(Numor_Error, Numor_Error_Text, kFrameCounts, f);
    return false;
  }
  // A numor of no pixels has an empty matrix with no storage: its frames
  // carry an empty I block and nothing is stored.
  const int want = ib.n;
  if (want <= 0) return true;
  const std::size_t cols = numor.Counts.cols();
  float* out = numor.Counts.data() + k;
  int n = 0;
  for (int l = ib.first; l <= ib.end && n < want; ++l) {
    const std::string_view line = s.line(l);
    for (int c = 0; c < 10 && n < want; ++c) {
      int x = 0;
      if (!int_field(columns(line, c * 8 + 1, 8), x)) {
        frame_fault(s, f, l, 'I', " Malformed value field");
        return false;
      }
      out[static_cast<std::size_t>(n) * cols] = static_cast<float>(x);
      ++n;
    }
  }
  return true;
}

}  // namespace

// ---- Registry

const KX5_Stream_Statistics& KX5_Streams() noexcept { return registry().stats; }

int KX5_Open_Streams() noexcept { return static_cast<int>(registry().open.size()); }

bool KX5_Stream_Is_Open(std::string_view file_name) noexcept {
  const std::string_view name = trimmed(file_name);
  for (const auto& s : registry().open)
    if (s->name == name) return true;
  return false;
}

void Set_KX5_Stream_Limit(int limit) {
  Registry& r = registry();
  r.limit = std::max(limit, 1);
  while (std::ssize(r.open) > r.limit) close_oldest(r);
}

int KX5_Stream_Limit() noexcept { return registry().limit; }

void Reset_KX5_Streams() {
  Registry& r = registry();
  r.open.clear();
  r.limit = kDefaultKX5StreamLimit;
  r.clock = 0;
  r.stats = {};
}

// ---- Reader

void Read_SXTAL_Numor_KX5(std::string_view file_name, SXTAL_Numor_Type& numor,
                          std::optional<std::span<const int>> frames) {
  Clear_Error_Numor();
  const std::string name(trimmed(file_name));
  std::error_code ec;
  if (name.empty() || !fs::is_regular_file(Native_Path(name), ec)) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The file "), std::string_view(name),
              std::string_view(" does not exist."));
    return;
  }
  bool opened = false;
  Stream* s = acquire(name, opened);
  if (s == nullptr) return;
  if (opened || numor.Filename.trimmed() != name) {
    if (!read_kx5_header(*s, numor)) {
      numor.Filename.clear();  // a later call reads the header again
      return;
    }
  }
  if (Numor_Header_Only) return;

  numor.Selected_Frames.clear();
  if (frames) {
    for (const int v : *frames)
      if (v >= 1 && v <= numor.N_Frames) numor.Selected_Frames.push_back(v);
    if (numor.Selected_Frames.empty()) {
      set_error(Numor_Error, Numor_Error_Text, " Invalid frames selection.");
      return;
    }
  } else {
    // A count past the file's frames selects one frame past them, which is
    // then reported, rather than a list the file cannot fill.
    const int n = std::min(numor.N_Frames, s->whole_frames() + 1);
    for (int v = 1; v <= n; ++v) numor.Selected_Frames.push_back(v);
  }
  const auto n_sel = static_cast<std::int64_t>(numor.Selected_Frames.size());
  const std::int64_t rows = std::max(numor.N_Angles + 3, 0);
  const std::int64_t pixels = std::max(numor.N_Data, 0);
  if (rows > kMaxPerFrameRows || pixels > static_cast<std::int64_t>(s->lines_per_frame) * 10 ||
      pixels * n_sel > kMaxNumorCells || rows * n_sel > kMaxNumorCells) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The header of "), std::string_view(name),
              std::string_view(" declares "), static_cast<long long>(pixels), std::string_view(" pixels and "),
              numor.N_Angles, std::string_view(" angles a frame, more than its frames of "), s->lines_per_frame,
              std::string_view(" lines hold for "), static_cast<long long>(n_sel), std::string_view(" frames."));
    numor.Counts = {};
    numor.Per_Frame_Values = {};
    return;
  }
  numor.Counts.assign(static_cast<std::size_t>(pixels), static_cast<std::size_t>(n_sel), 0.0f);
  numor.Per_Frame_Values.assign(static_cast<std::size_t>(rows), static_cast<std::size_t>(n_sel), 0.0f);
  for (std::size_t k = 0; k < numor.Selected_Frames.size(); ++k)
    if (!read_kx5_frame(*s, numor, numor.Selected_Frames[k], k)) return;
}

}  // namespace tavelox::rawdata
