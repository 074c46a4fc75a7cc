// The intensity-data reader: the data file's opening and keeping, the choice
// of layout by INSTR, the common completion (step reduction, the largest
// intensity, the cleared calculated profile, the abscissa after the last
// point) and the helpers every layout shares.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "refine/data/data_detail.h"
#include "refine/data/data_layouts.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::data {

namespace tio = tavelox::textio;
using job::Job;

// The state is one function-local static, built at the first call. Reset_Pattern_Reader assigns
// over it in place, so a reference taken earlier stays valid.
Pattern_Reader_State& Reader_State() noexcept {
  static Pattern_Reader_State s;
  return s;
}

namespace detail {

Data_File& file() noexcept {
  static Data_File f;
  return f;
}

// A nonzero status goes back unchanged and leaves the line count alone, so line counts the records
// actually read. A width of 0 keeps the whole record; otherwise text past that width is cut off
// and lost to later checks.
int Data_File::next(std::size_t width) {
  const int st = tio::read_record(kData, record);
  if (st != 0) return st;
  ++line;
  if (width > 0 && record.size() > width) record.resize(width);
  return 0;
}

// The count steps back only when the unit did, so line keeps matching the file position. The text
// in record stays as it was until the next call of next().
void Data_File::back() {
  if (tio::backspace_unit(kData) == 0 && line > 0) --line;
}

// Columns lie one after the other in storage and n counts from 1: with 100 rows, column 2 starts
// at element 100. An unallocated array or an n out of range gives an empty span, which callers can
// test.
std::span<float> column(job::Dynamic_Array<float>& a, int n) noexcept {
  const std::size_t rows = a.extent(0);
  if (!a.allocated() || n < 1 || static_cast<std::size_t>(n) > a.extent(1)) return {};
  return {a.data() + rows * static_cast<std::size_t>(n - 1), rows};
}

std::span<int> column(job::Dynamic_Array<int>& a, int n) noexcept {
  const std::size_t rows = a.extent(0);
  if (!a.allocated() || n < 1 || static_cast<std::size_t>(n) > a.extent(1)) return {};
  return {a.data() + rows * static_cast<std::size_t>(n - 1), rows};
}

int max_point() noexcept {
  // The columns as allocated bound every store, whatever MaxPOINT says now.
  const job::Dynamic_Array<float>& y = Job().Arrays.Y;
  const int rows = static_cast<int>(std::min<std::size_t>(y.extent(0), Job().Arrays.IWW.extent(0)));
  return std::max(0, std::min(Job().Sizes.MaxPOINT, rows));
}

void listing(std::string_view line) { tio::write_record(kListing, line); }

namespace {
void stop(std::string_view text) {
  job::Set_Run_Error(text);
  job::Stop_Warning_Message(text, 1);
}
}  // namespace

// The return value is false so that a reader can report and leave in one statement, "return
// stop_at_line(...)". File name and line number go to the screen before the stop message.
bool stop_at_line(std::string_view text) {
  static const tio::Format kWhere = tio::Format::parse("(a,a,a,i0)");
  job::Write_Screen_Line(tio::write(kWhere, {" => Data file ", file().name, ", line ", file().line}));
  stop(text);
  return false;
}

// A count of zero or less writes nothing, so a caller need not test it first. The note goes to
// both the screen and the listing and does not stop the job.
void note_left_out_points(int count, int first_line) {
  if (count <= 0) return;
  static const tio::Format kNote = tio::Format::parse("(a,i0,a,i0,a,a)");
  const std::string text = tio::write(kNote, {" => ", count, " points with sigma <= 0 get weight 0 (the first at line ",
                                              first_line, ") in data file ", file().name});
  job::Write_Screen_Line(text);
  tio::write_record(job::kListingUnit, text);
}

bool stop_file(std::string_view text) {
  job::Write_Screen_Line(" => Data file " + file().name);
  stop(text);
  return false;
}

bool stop_findfmt() {
  namespace ts = tavelox::strings;
  job::Write_Screen_Line(" Error reading a profile DATA file:");
  job::Write_Screen_Line(" => Data file " + file().name);
  for (int k = 0; k < ts::FindFMT_Messages.count && k < ts::kFindFMTMessageLines; ++k)
    job::Write_Screen_Line(ts::FindFMT_Messages.line[static_cast<std::size_t>(k)].trimmed());
  stop(kInterrupted);
  return false;
}

// A count equal to the limit passes. The test uses max_point(), which also respects the allocated
// rows, and not MaxPOINT alone.
bool check_limit(int count) {
  const int mp = Job().Sizes.MaxPOINT;
  if (count <= max_point()) return true;
  static const tio::Format kListed = tio::Format::parse("(a,i5,a,/,22x,i5,a)");
  static const tio::Format kScreen = tio::Format::parse("(a,i5,a,i5,a)");
  tio::write(kListing, kListed, {" => Program can handle", mp, " points, ", count, " points were input"});
  job::Write_Screen_Line(tio::write(kScreen, {" => Program can handle", mp, " points, ", count, " points were input"}));
  return stop_file(" Too many points ");
}

// Walks the abscissae lo + i*step in single precision and stops the job if one is not finite or
// does not rise. For lo 100000 and step 0.001 neighbouring floats are about 0.008 apart, so the
// second point rounds back to 100000 and the grid is refused. With a count below 2 only lo and
// step are tested.
bool check_grid(float lo, float step, int count) {
  constexpr std::string_view kBeyond = " => Abscissae beyond single precision in a data file ";
  if (!std::isfinite(lo) || !std::isfinite(step)) return stop_at_line(kBeyond);
  float prev = lo;
  for (int i = 1; i < count; ++i) {
    // Each abscissa is computed from lo and not by adding step to the last one, so rounding errors
    // do not pile up along the grid.
    const float x = lo + static_cast<float>(i) * step;
    if (!std::isfinite(x)) return stop_at_line(kBeyond);
    if (!(x > prev))
      return stop_at_line(" => Step below the single-precision resolution of the abscissae in a data file ");
    prev = x;
  }
  return true;
}

void write_datt(int n) {
  if (Job().Control.Rpa <= 0) return;
  static const tio::Format kDatt = tio::Format::parse("(a,i8,i4,f12.2)");
  const job::Pattern_Control& p = job::Pattern(n);
  tio::write(kParameters, kDatt, {"DATT ", p.Numor, Reader_State().Bank_Number, p.TSAMP});
}

namespace {
// The carriage return counts as a separator, so a line ending in CR LF does not spoil its last
// number.
bool separator(char c) noexcept { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Reads the values of text from position pos on into out[k...]; returns the
// status and advances k and pos. A "r*c" token gives r copies of c.
int scan_values(std::string_view text, std::size_t& pos, std::span<float> out, std::size_t& k, bool& slash) {
  // Status 0 means that out is full or a slash was met, -1 that the text ran out first, and
  // kIoBadData that a token is no finite number. Runs of separators count as one, so "1,,2" gives
  // two values with no null item between them.
  const std::size_t n = text.size();
  while (k < out.size()) {
    while (pos < n && separator(text[pos])) ++pos;
    if (pos >= n) return -1;
    // A slash ends the input early: the remaining items keep the values they came with, and the
    // caller sees a success.
    if (text[pos] == '/') {
      slash = true;
      return 0;
    }
    std::size_t e = pos;
    while (e < n && !separator(text[e]) && text[e] != '/') ++e;
    std::string_view tok = text.substr(pos, e - pos);
    pos = e;
    std::size_t repeat = 1;
    // "3*0.5" stores 0.5 three times. The count before the star must be a whole number of at least
    // 1.
    if (const std::size_t star = tok.find('*'); star != std::string_view::npos) {
      const auto r = tio::parse_int(tok.substr(0, star));
      if (!r || *r < 1) return tio::kIoBadData;
      repeat = static_cast<std::size_t>(*r);
      tok = tok.substr(star + 1);
      if (tok.empty()) {  // r null values: the items keep their values
        k = std::min(out.size(), k + repeat);
        continue;
      }
    }
    const auto v = tio::parse_float(tok);
    if (!v || !std::isfinite(*v)) return tio::kIoBadData;
    // Copies beyond the end of out are dropped: "5*1" with two items left stores two.
    for (std::size_t r = 0; r < repeat && k < out.size(); ++r) out[k++] = *v;
  }
  return 0;
}
}  // namespace

// Values ahead of a bad token are already stored when the error returns. The count in used tells
// how far it got and includes items skipped by a null repeat such as "2*".
int read_free(std::string_view text, std::span<float> out, std::size_t* used) {
  std::size_t pos = 0, k = 0;
  bool slash = false;
  const int st = scan_values(text, pos, out, k, slash);
  if (used != nullptr) *used = k;
  return st;
}

int read_free(std::string_view text, float& a) {
  // Starting from the caller's value lets a slash or a null item keep it. The copy back happens
  // only on status 0, so a failed read leaves a unchanged; the two forms below work the same way.
  std::array<float, 1> v{a};
  const int st = read_free(text, v);
  if (st == 0) a = v[0];
  return st;
}

int read_free(std::string_view text, float& a, float& b) {
  std::array<float, 2> v{a, b};
  const int st = read_free(text, v);
  if (st == 0) a = v[0], b = v[1];
  return st;
}

int read_free(std::string_view text, float& a, float& b, float& c) {
  std::array<float, 3> v{a, b, c};
  const int st = read_free(text, v);
  if (st == 0) a = v[0], b = v[1], c = v[2];
  return st;
}

int read_free_int(std::string_view text, int& a) {
  int t = a;
  const int st = tio::read_list(text, {&t});
  if (st == 0) a = t;
  return st;
}

int read_free_records(std::span<float> out) { return read_free_records(out, {}); }

// Reads as many records as it takes to fill out, since values may be spread freely over lines.
// Each item that has a place in lines gets the number of the record it came from, so a later
// message can point there.
int read_free_records(std::span<float> out, std::span<int> lines) {
  Data_File& f = file();
  std::size_t k = 0;
  while (k < out.size()) {
    const int st = f.next(0);
    if (st != 0) return st;
    std::size_t pos = 0;
    bool slash = false;
    const std::size_t from = k;
    const int s = scan_values(f.record, pos, out, k, slash);
    for (std::size_t j = from; j < k && j < lines.size(); ++j) lines[j] = f.line;
    // Only a positive status is an error here. The -1 of scan_values means that this record is
    // used up, and the loop goes on to the next one.
    if (s > 0) return s;
    if (slash) return 0;
  }
  return 0;
}

// Columns count from 1 and both ends belong to the result: columns 2 to 4 of "ABCDEF" are "BCD".
// An end past the text is clipped, and a start past it gives an empty view.
std::string_view cols(std::string_view s, std::size_t a, std::size_t b) noexcept {
  if (a < 1 || a > s.size() || b < a) return {};
  return s.substr(a - 1, std::min(b, s.size()) - (a - 1));
}

std::string_view after(std::string_view s, std::size_t p, std::size_t len) noexcept {
  if (p + len >= s.size()) return {};
  return s.substr(p + len);
}

// Blanks, tabs and a carriage return past the width are harmless; other text there stops the job.
// The record must not have been cut to the same width by next(), or there is nothing left to find.
bool within_width(std::string_view rec, std::size_t width) {
  if (rec.size() <= width || rec.substr(width).find_first_not_of(" \t\r") == std::string_view::npos) return true;
  return stop_at_line(" => Text past column " + std::to_string(width) + " of a data line ");
}

// Here pos counts from 0. Blanks and tabs inside the field are dropped, so "1 2" reads as 12, and
// a blank field or one past the record's end gives 0. On an error v keeps its old value.
int field_real(std::string_view rec, std::size_t pos, std::size_t w, int d, float& v) {
  std::array<char, 64> buf{};
  std::size_t m = 0;
  for (std::size_t i = pos; i < pos + w && i < rec.size(); ++i)
    if (rec[i] != ' ' && rec[i] != '\t' && m < buf.size()) buf[m++] = rec[i];
  if (m == 0) {
    v = 0.0f;
    return 0;
  }
  float t = 0.0f;
  const int st = tio::detail::read_real(std::string_view(buf.data(), m), d, 0, t);
  if (st != 0) return st;
  if (!std::isfinite(t)) return tio::kIoBadData;  // NaN and infinities are no data
  v = t;
  return 0;
}

// Like field_real, a blank field gives 0 and blanks within the digits are dropped. The bounds
// passed on are those of a 32-bit int, so the cast of t cannot overflow.
int field_int(std::string_view rec, std::size_t pos, std::size_t w, int& v) {
  std::array<char, 32> buf{};
  std::size_t m = 0;
  for (std::size_t i = pos; i < pos + w && i < rec.size(); ++i)
    if (rec[i] != ' ' && m < buf.size()) buf[m++] = rec[i];
  if (m == 0) {
    v = 0;
    return 0;
  }
  long long t = 0;
  const int st = tio::detail::read_integer(std::string_view(buf.data(), m), -2147483647LL - 1, 2147483647LL, t);
  if (st == 0) v = static_cast<int>(t);
  return st;
}

// A point count from a range and a step, as int(span/step + add), or -1 when
// the step is not above zero (the abscissae must rise) or the count is no
// finite number of points.
int count_from_range(float lo, float step, float hi, float add) noexcept {
  // The negated comparison also refuses a NaN step. From 10 to 20 by 0.5 with add 1 the count is
  // 21, both ends included. The cast truncates, so a quotient of 19.9 gives 20 with add 1 but 21
  // with add 1.5.
  if (!(step > 0.0f) || !std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step)) return -1;
  const float q = (hi - lo) / step + add;
  // The ceiling of 2.0e9 lies below the largest int, so the cast that follows is defined.
  if (!std::isfinite(q) || q < 0.0f || q > 2.0e9f) return -1;
  return static_cast<int>(q);
}

// Intensities up to 1.0e-5, negative ones included, get variance 1, so that no zero or negative
// variance comes out of them.
float counting_variance(float y) noexcept { return y <= 1.0e-5f ? 1.0f : y; }

}  // namespace detail

// Counts the places where a blank is followed by a non-blank, plus one: "1.0  2.0 3" gives 3. Only
// blanks separate, so "1,2" is one field, and an empty text also returns 1.
int Count_Line_Fields(std::string_view text) noexcept {
  const std::string_view t = tio::trim_right(tio::trim_left(text));
  int count = 1;
  if (t.size() < 2) return count;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i] != ' ' && t[i - 1] == ' ') ++count;
  return count;
}

// The unit is closed first; with it closed, the next Read_Pattern_Data opens its file afresh,
// whatever was kept before.
void Reset_Pattern_Reader() {
  if (tio::unit_is_open(detail::kData)) tio::close_unit(detail::kData);
  Reader_State() = Pattern_Reader_State{};
  detail::file() = detail::Data_File{};
  detail::reset_tof_state();
  detail::reset_bank_items();
}

namespace {

using namespace detail;

// Name plus extension identifies the file of pattern n, counted from 1. Equal keys for
// neighbouring patterns are what keeps the file open between them.
std::string data_key(int n) {
  const job::Run_File_Names& f = Job().Files;
  const auto i = static_cast<std::size_t>(n - 1);
  return std::string(f.Data_File_Names[i].trimmed()) + std::string(f.Data_File_Extensions[i].trimmed());
}

void close_data_file() {
  if (tio::unit_is_open(kData)) tio::close_unit(kData);
  Reader_State().Data_File_Kept_Open = false;
}

// INSTR 13: the layout from the data file's extension.
bool by_extension(int n) {
  const std::string_view ext = Job().Files.Data_File_Extensions[static_cast<std::size_t>(n - 1)].view();
  static const tio::Format kA = tio::Format::parse("(a)");
  tio::write(kListing, kA, {"      Data from PANalytical formats"});
  tio::write(kListing, kA, {std::string("      Extension:  ") + std::string(ext)});
  // Only the spellings listed are recognised, apart from trailing padding; another mix of cases
  // ends in the stop below.
  const auto any = [&](std::initializer_list<std::string_view> forms) {
    return std::any_of(forms.begin(), forms.end(), [&](std::string_view f) { return tio::equal_padded(ext, f); });
  };
  if (any({".csv", ".CSV", ".Csv", ".CSv"})) return csv(n);
  if (any({".udf", ".UDF", ".Udf", ".UDf"})) return udf(n);
  if (any({".jcp", ".JCP", ".Jcp", ".JCp"})) return jcp(n);
  if (any({".XRDML", ".xrdml", ".Xrdml", ".XRdml", ".XRDml", ".XRDMl", ".xrdML"})) return xrdml(n);
  // Reading nothing would leave a pattern of zeros to refine.
  return stop_file(" => Unknown extension of a PANalytical data file: " + std::string(tio::trim_right(ext)));
}

bool read_layout(int n) {
  switch (job::Pattern(n).INSTR) {
    case 0: return free_format(n);
    case 1: return counters_1(n);
    case 2: return cells_400(n);
    case 3: return numor_3(n);
    case 4: return sigma_lines_4(n);
    case -4: return multi_set(n);
    case 5: return monitor_5(n);
    case 6: return counters_6(n);
    case 7: return triplets_7(n);
    case 8: return blocks_8(n);
    case 9:
      // For this layout the abscissae are filled in here, from Thmin and Step: with 5 and 0.02 the
      // third point lies at 5.04.
      if (!uxd(n)) return false;
      {
        const job::Pattern_Control& p = job::Pattern(n);
        std::span<float> x = column(Job().Arrays.TXV, n);
        for (int i = 0; i < Job().Sizes.NPTS[static_cast<std::size_t>(n - 1)]; ++i)
          x[static_cast<std::size_t>(i)] = p.Thmin + static_cast<float>(i) * p.Step;
      }
      return true;
    case 10: return xy_sigma(n);
    case 11:
    case -11: return counting_times(n);
    case 12: return gsas(n);
    case 13: return by_extension(n);
    case 14:
    case -14: return tof_banks(n);
    default: return stop_file(" Invalid INSTR parameter ");
  }
}

// Runs last, on points already checked. It decides the fate of the file, thins the points and sets
// the values derived from them.
void complete(int n) {
  Job_Data_Refs r(n);
  // The file stays open for the next pattern when it names the same file.
  const int npatt = std::min(Job().Sizes.NPATT, job::kMaxPatterns);
  // The order of the tests matters: data_key(n + 1) is evaluated only when a pattern n + 1 exists.
  // Only the directly following pattern is compared, so patterns sharing a file must be neighbours
  // to read on from it.
  if (npatt <= 1 || n >= npatt || data_key(n + 1) != data_key(n)) {
    close_data_file();
  } else {
    Reader_State().Data_File_Kept_Open = true;
  }
  job::Pattern_Control& p = job::Pattern(n);
  int& npts = r.npts;
  // Keeps the first point and every Ste-th after it. Ten points with Ste 3 become three, the old
  // points 1, 4 and 7; a step of 0.02 becomes 0.06 and Thmax is Thmin + 0.12.
  if (p.Ste > 1) {
    const int ste = p.Ste;
    npts /= ste;
    p.Step = static_cast<float>(ste) * p.Step;
    p.Thmax = p.Thmin + static_cast<float>(npts - 1) * p.Step;
    // Copying in place works because the source index is larger than the target, so a point is
    // read before it is overwritten.
    for (int i = 2; i <= npts; ++i) {
      const auto to = static_cast<std::size_t>(i - 1), from = static_cast<std::size_t>((i - 1) * ste);
      r.y[to] = r.y[from];
      r.var[to] = r.var[from];
      r.iww[to] = r.iww[from];
      r.txv[to] = r.txv[from];
    }
  }
  float ymax = r.y.empty() ? 0.0f : r.y[0];
  for (float v : r.y) ymax = std::max(ymax, v);
  p.Pattern_Ymax = ymax;
  std::fill(r.yc.begin(), r.yc.end(), 0.0f);
  // The extra abscissa continues the last step: 10.02 and 10.04 give 10.06. It needs two points to
  // have a step and a free row after the last point, so a full column goes without.
  if (npts >= 2 && static_cast<std::size_t>(npts) < r.txv.size()) {
    const auto last = static_cast<std::size_t>(npts - 1);
    r.txv[last + 1] = 2.0f * r.txv[last] - r.txv[last - 1];
  }
}

}  // namespace

// The members for unallocated columns come out empty, which Read_Pattern_Data tests before a
// layout runs. The index n counts from 1 and must be valid already, since NPTS is indexed without
// a check.
Job_Data_Refs::Job_Data_Refs(int n)
    : txv(column(Job().Arrays.TXV, n)),
      y(column(Job().Arrays.Y, n)),
      var(column(Job().Arrays.VAR, n)),
      yc(column(Job().Arrays.YC, n)),
      bk(column(Job().Arrays.BK, n)),
      iww(column(Job().Arrays.IWW, n)),
      npts(Job().Sizes.NPTS[static_cast<std::size_t>(n - 1)]),
      p(job::Pattern(n)),
      mp(max_point()) {}

// The zero in iww replaces the 1 that Read_Pattern_Data gives each point before the layout runs.
// The point stays in the list, so the abscissae keep their sequence; k counts from 0.
void detail::leave_out_point(Job_Data_Refs& r, std::size_t k) noexcept {
  r.var[k] = kLeftOutVariance;
  r.iww[k] = 0;
}

// Opens the file or reads on in the one kept open, lets the layout fill the columns, checks the
// points and then completes the pattern. After the number check, each failure closes the file
// before returning, so the next call cannot continue from a half-read one.
void Read_Pattern_Data(int n) {
  if (n < 1 || n > job::kMaxPatterns) {
    detail::stop_file(" Invalid pattern number ");
    return;
  }
  job::Pattern_Control& p = job::Pattern(n);
  p.Const_Step = 1;
  p.Cnorm = 1.0f;
  Pattern_Reader_State& st = Reader_State();
  Data_File& f = file();
  // Both the flag and the unit are tested, because the unit may have been closed while the flag
  // still stands. When reading on, the file name and line count carry over, so messages keep true
  // line numbers.
  if (!st.Data_File_Kept_Open || !tio::unit_is_open(kData)) {
    st.Data_File_Kept_Open = false;
    f = Data_File{};
    tavelox::strings::FindFMT_Start();
    // An error left from before would otherwise be taken for a failure of this opening by the test
    // below.
    job::Clear_Run_Error();
    job::Open_Run_File(5, n, 0);
    if (Job().Front_End.Run_Error_Flag || !tio::unit_is_open(kData)) {
      job::Stop_Warning_Message(Job().Front_End.Run_Error_Text.trimmed(), 1);
      close_data_file();
      return;
    }
    f.name = tio::unit_name(kData);
    if (f.name.empty()) f.name = std::string(Job().Front_End.Run_File_Name.trimmed());
  }
  static const tio::Format kHead = tio::Format::parse("(/,a,/)");
  tio::write(kListing, kHead, {" => Reading Intensity data  =>>"});
  Job_Data_Refs r(n);
  if (r.y.empty() || r.txv.empty() || r.iww.empty() || r.var.empty()) {
    detail::stop_file(" => The point arrays are not allocated ");
    close_data_file();
    return;
  }
  // This must come before the layout runs: filling afterwards would give weight again to the
  // points left out.
  std::fill(r.iww.begin(), r.iww.end(), 1);
  if (!read_layout(n)) {
    close_data_file();
    return;
  }
  // A pattern needs points, also after the step reduction (Ste) keeps every
  // Ste-th: one point read with Ste 2 left none, and the job went on with an
  // empty pattern.
  {
    const int npts = r.npts;
    // A Ste of 0 or less counts as 1, which also keeps the division below from dividing by zero.
    const int ste = std::max(p.Ste, 1);
    if (npts / ste < 1) {
      detail::stop_file(npts < 1 ? std::string(" => No data point has been read")
                                 : " => " + std::to_string(npts) + " data points are fewer than the step reduction " +
                                       std::to_string(ste) + " keeps");
      close_data_file();
      return;
    }
  }
  // What every layout promises of its points, held once more for all: finite
  // abscissae, intensities and variances (a value squared or scaled past
  // single precision is no datum) and abscissae that rise.
  for (int i = 0; i < r.npts; ++i) {
    // The check covers the points as read, before thinning, so the number in the message counts
    // points of the file's data from 1. Two equal abscissae are refused as well as falling ones.
    const auto k = static_cast<std::size_t>(i);
    const char* fault = nullptr;
    if (!std::isfinite(r.txv[k]) || !std::isfinite(r.y[k]) || !std::isfinite(r.var[k]))
      fault = " => A value beyond single precision in the data file, point ";
    else if (i > 0 && !(r.txv[k] > r.txv[k - 1]))
      fault = " => The abscissae of the data file do not rise at point ";
    // The abscissa after the last point (set below) bounds the last step.
    if (fault == nullptr && i == r.npts - 1 && i > 0 && !std::isfinite(2.0f * r.txv[k] - r.txv[k - 1]))
      fault = " => A value beyond single precision in the data file, point ";
    if (fault != nullptr) {
      detail::stop_file(fault + std::to_string(i + 1));
      close_data_file();
      return;
    }
  }
  if (p.INSTR == 0) write_datt(n);
  // Thinning must wait until here, since the checks above have to see all the points and the test
  // on npts / ste has made sure that at least one remains.
  complete(n);
}

}  // namespace refine::data
