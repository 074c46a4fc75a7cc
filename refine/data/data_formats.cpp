// The format readers of instrument exports: UXD (INSTR 9), the bank format
// of INSTR 12, and the XRDML, UDF, CSV and JCP exports of INSTR 13. Each
// fills column n of the point arrays from unit 4 and stops the run, naming
// the file and line, on a malformed header, a truncated file or more points
// than the arrays hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "refine/data/data_detail.h"
#include "refine/data/data_layouts.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_front_end.h"

namespace refine::data {

namespace tio = tavelox::textio;
using job::Job;

namespace detail {

namespace {

const tio::Format& fa() {
  static const tio::Format f = tio::Format::parse("(a)");
  return f;
}
const tio::Format& faa() {
  static const tio::Format f = tio::Format::parse("(a,a)");
  return f;
}

bool stop_with_screen(std::string_view screen) {
  job::Write_Screen_Line(screen);
  return stop_at_line(kInterrupted);
}

// A fixed-column field blank throughout (or past the record's end): no value,
// where a blank numeric field would otherwise read as a made-up zero.
bool blank_field(std::string_view rec, std::size_t pos, std::size_t w) {
  return pos >= rec.size() || rec.substr(pos, w).find_first_not_of(" \t\r") == std::string_view::npos;
}

void warn(std::string_view what) { job::Write_Screen_Line(" Warning!!, " + std::string(what) + " in " + file().name); }

// The next token of text from pos (blank, tab or comma separated); empty at the end.
std::string_view next_token(std::string_view text, std::size_t& pos) {
  const auto sep = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; };
  while (pos < text.size() && sep(text[pos])) ++pos;
  const std::size_t b = pos;
  while (pos < text.size() && !sep(text[pos])) ++pos;
  return text.substr(b, pos - b);
}

}  // namespace

// ---------------------------------------------------------------------------
bool uxd(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  constexpr std::string_view kUxdError = " Error on Socabim UXD Intensity file, check your instr parameter! ";
  static const tio::Format kHead = tio::Format::parse("(/,a,/)");
  tio::write(kListing, kHead,
             {" => Reading intensity in a UXD file, the heading of the file is written below:"});
  bool two_theta = false, cps = false;
  float step_time = 1.0f;  // no _STEPTIME line: counts per second stay as they are
  bool key_had_equals = false;
  // The start angle of a _2THETA line, taken when no _START line gives one;
  // the count of a _STEPCOUNT line, compared with the points read.
  bool have_start = false, have_two_theta = false;
  float two_theta_start = 0.0f;
  int step_count = 0;
  for (;;) {
    if (f.next() != 0) return stop_at_line(kUxdError);
    const std::string_view l = f.record;
    if (const std::size_t p = l.find("TSAMP"); p != std::string_view::npos) {
      float t = 0.0f;
      r.p.TSAMP = read_free(after(l, p, 5), t) == 0 ? t : 0.0f;
    }
    tio::write(kListing, faa(), {"    ", tio::trim_right(l)});
    const auto start_block = [&](bool tt, bool c) {
      two_theta = tt;
      cps = c;
      key_had_equals = l.find('=') != std::string_view::npos;
    };
    if (starts(l, "_COUNTS")) { start_block(false, false); break; }
    if (starts(l, "_CPS")) { start_block(false, false); break; }
    if (starts(l, "_2THETACOUNTS")) { start_block(true, false); break; }
    if (starts(l, "_2THETACPS")) { start_block(true, true); break; }
    const std::size_t eq = l.find('=');
    const std::string_view value = tio::trim(eq == std::string_view::npos ? l : l.substr(eq + 1));
    const bool is_start = starts(l, "_START");
    const bool is_theta = (starts(l, "2THETA") && l.size() > 6 && l[6] == ' ') || is_start;
    const bool is_two_theta = starts(l, "_2THETA") && l.size() > 7 && (l[7] == '=' || l[7] == ' ');
    const bool is_size = starts(l, "_STEPSIZE"), is_time = starts(l, "_STEPTIME"), is_count = starts(l, "_STEPCOUNT");
    if (!(is_theta || is_two_theta || is_size || is_time || is_count) || value.empty()) continue;
    if (is_count) {
      int c = 0;
      if (read_free_int(value, c) != 0) return stop_at_line(kUxdError);
      r.npts = c;
      if (!check_limit(c)) return false;
      step_count = c;
      continue;
    }
    float v = 0.0f;
    if (read_free(value, v) != 0) return stop_at_line(kUxdError);
    if (is_two_theta) {
      have_two_theta = true;
      two_theta_start = v;
    } else if (is_theta) {
      r.p.Thmin = v;
      have_start = have_start || is_start;
    } else if (is_size) {
      r.p.Step = v;
    } else {
      step_time = v;
    }
  }
  if (!have_start && have_two_theta) r.p.Thmin = two_theta_start;
  // The abscissae rise by the step.
  if (!(r.p.Step > 0.0f)) return stop_at_line(" => No step above zero before the data of a UXD file ");
  // The line after a mode line with "=" is passed over when it holds a
  // heading; a line whose first field is a number is already the first data
  // line, read again below so that none of its counts is lost.
  if (key_had_equals) {
    if (f.next() != 0) return stop_at_line(kUxdError);
    const std::string_view t = tio::trim(f.record);
    std::array<float, 1> v{};
    if (!t.empty() && read_free(t.substr(0, t.find_first_of(" \t;,")), v) == 0) f.back();
  }
  // Data lines are read whole: a line cut at a fixed width could end inside
  // a number and give a value the file does not hold.
  if (f.next(0) != 0) return stop_at_line(kUxdError);
  char sep = 0;
  for (char c : {'\t', ';', ','})
    if (f.record.find(c) != std::string::npos) {
      sep = c;
      break;
    }
  const auto s = sep != 0 ? static_cast<int>(std::count(f.record.begin(), f.record.end(), sep)) : 0;
  f.back();
  int k = 0;
  const auto store = [&](float v) {
    if (k < r.mp) r.y[static_cast<std::size_t>(k)] = v;
    ++k;
  };
  // A line that does not read ends the data; when data lines follow it in
  // the same block, the data were cut short and the line is at fault. The
  // first such line is kept for the stop of a block where no line reads.
  int first_bad_line = 0;
  std::string first_bad;
  const auto cut_short = [&]() {
    const int bad_line = f.line;
    const std::string bad = f.record;
    if (first_bad_line == 0) {
      first_bad_line = bad_line;
      first_bad = bad;
    }
    for (;;) {
      if (f.next(0) != 0) return false;
      const std::string_view t = tio::trim_left(f.record);
      if (!t.empty() && t[0] == '_') return false;
      // The free-format read takes no ';': "1.3;5" is tried as its first
      // field, as the data loop reads it.
      const std::string_view lead = sep != 0 ? t.substr(0, t.find(sep)) : t;
      std::array<float, 1> v{};
      if (tio::is_blank(lead) || read_free(lead, v) != 0) continue;
      f.line = bad_line;
      f.record = bad;
      return !stop_at_line(" => Unreadable data line in a UXD file ");
    }
  };
  bool data_cut = false;
  for (;;) {
    if (f.next(0) != 0) break;
    std::string_view l = f.record;
    if (sep != 0) {
      float v = 0.0f;
      if (two_theta) {
        const std::size_t p = l.find(sep);
        if (p == std::string_view::npos || read_free(l.substr(0, p), v) != 0) {
          data_cut = cut_short();
          break;
        }
        l = tio::trim_right(l.substr(p + 1));
      }
      // Every intensity before a separator, also for two columns without
      // an angle ("2,3" or "2;3" under _COUNTS): the free-format read of the
      // rest would take "2,3" as its first value only and "2;3" not at all.
      for (int t = 0; t < s; ++t) {
        const std::size_t p = l.find(sep);
        if (p == std::string_view::npos) break;
        if (read_free(l.substr(0, p), v) != 0) break;
        store(v);
        l = l.substr(p + 1);
      }
      if (read_free(l, v) != 0) {
        data_cut = cut_short();
        break;
      }
      store(v);
    } else {
      const int m = Count_Line_Fields(l) - (two_theta ? 1 : 0);
      const std::size_t need = static_cast<std::size_t>(std::max(0, m)) + (two_theta ? 1u : 0u);
      if (need == 0) continue;
      if (need > r.yc.size()) {  // one line of more values than the column holds: the limit stops below
        k += m;
        continue;
      }
      // The whole line is read first (into YC, the scratch column cleared
      // at the end): a line that does not read ends the data and adds nothing.
      if (read_free(l, r.yc.first(need)) != 0) {
        data_cut = cut_short();
        break;
      }
      for (std::size_t j = two_theta ? 1 : 0; j < need; ++j) store(r.yc[j]);
    }
  }
  std::fill(r.yc.begin(), r.yc.end(), 0.0f);
  if (data_cut) return false;
  if (!check_limit(k)) return false;
  if (k < 1) {
    if (first_bad_line != 0) {
      f.line = first_bad_line;
      f.record = first_bad;
    }
    return stop_at_line(kUxdError);
  }
  if (step_count > 0 && k != step_count) {
    static const tio::Format kCount = tio::Format::parse("(a,i0,a,i0)");
    warn(tio::write(kCount, {"_STEPCOUNT gives ", step_count, " points, the data hold ", k}));
  }
  if (!check_grid(r.p.Thmin, r.p.Step, k)) return false;
  r.npts = k;
  r.p.Thmax = r.p.Thmin + static_cast<float>(k - 1) * r.p.Step;
  const auto np = static_cast<std::size_t>(k);
  if (cps)
    for (std::size_t i = 0; i < np; ++i) r.y[i] *= step_time;
  for (std::size_t i = 0; i < np; ++i) r.var[i] = r.y[i];
  for (float& v : r.var)
    if (v <= 1.0e-5f) v = 1.0f;
  return true;
}

// ---------------------------------------------------------------------------
namespace {
struct Bank_Items {
  std::string BINTYP, DATTYP;
  std::array<float, 4> COEFFS{};
};
Bank_Items& bank() {
  static Bank_Items b;
  return b;
}
}  // namespace

void reset_bank_items() { bank() = Bank_Items{}; }

namespace {

// Reads `count` points of `per_line` groups of the widths into the arrays
// (and the line of each into lines, as far as it reaches); returns the points
// read (a failing record is moved back over).
// Set by read_bank_records when a record holds text past its groups, or a
// field that does not read on a line that is no BANK line (the record is then
// the current line of the file).
bool g_text_past_record = false;
bool g_unreadable_record = false;

int read_bank_records(Job_Data_Refs& r, int count, int per_line, std::span<const std::size_t> widths,
                      std::span<const int> decimals, int kind, std::span<int> lines = {}) {
  Data_File& f = file();
  std::size_t group = 0;
  for (std::size_t w : widths) group += w;
  const std::size_t width = group * static_cast<std::size_t>(per_line);
  g_text_past_record = false;
  g_unreadable_record = false;
  int k = 0;
  while (k < count) {
    if (f.next(0) != 0) return k;
    if (f.record.size() > width &&
        std::string_view(f.record).substr(width).find_first_not_of(" \t\r") != std::string_view::npos) {
      g_text_past_record = true;
      return k;
    }
    for (int j = 0; j < per_line && k < count; ++j) {
      std::size_t at = static_cast<std::size_t>(j) * group;
      // A group that is blank throughout (or past the record's end) holds no
      // point: the bank's data end there, and no zero point is made up.
      const std::string_view g = at < f.record.size() ? std::string_view(f.record).substr(at, group) : std::string_view();
      if (g.find_first_not_of(" \t\r") == std::string_view::npos) return k;
      std::array<float, 3> v{};
      int c = 0;
      bool bad = false;
      for (std::size_t q = 0; q < widths.size() && !bad; ++q) {
        if (kind == 0 && q == 0) bad = field_int(f.record, at, widths[q], c) != 0;
        else bad = field_real(f.record, at, widths[q], decimals[q], v[q]) != 0;
        at += widths[q];
      }
      if (bad) {
        // A BANK line ends the bank early and starts the next one; any other
        // record that does not read is damaged data inside the bank.
        if (tio::trim_left(f.record).starts_with("BANK"))
          f.back();
        else
          g_unreadable_record = true;
        return k;
      }
      const auto p = static_cast<std::size_t>(k++);
      if (p < lines.size()) lines[p] = f.line;
      switch (kind) {
        case 0: r.iww[p] = c, r.y[p] = v[1]; break;  // STD: counter, counts
        case 1: r.y[p] = v[0]; break;                // STD, time of flight
        case 2: r.y[p] = v[0], r.var[p] = v[1]; break;
        default: r.txv[p] = v[0], r.y[p] = v[1], r.var[p] = v[2]; break;
      }
    }
  }
  return k;
}

// The window of the resolution file's TOFRG entry. The integer weights and
// the tags (one per point) move with the points; the rows the window frees
// get the weight 1 of rows no layout sets.
void tof_window(Job_Data_Refs& r, int n, std::span<int> tags) {
  const job::Resolution_Tables& res = job::Resolution(n);
  if (!(res.Tof_Range_Low > 1.0f && res.Tof_Range_High > 1.0f)) return;
  int kept = 0;
  for (int i = 0; i < r.npts; ++i) {
    const auto q = static_cast<std::size_t>(i);
    if (r.txv[q] < res.Tof_Range_Low) continue;
    if (r.txv[q] > res.Tof_Range_High) break;
    const auto to = static_cast<std::size_t>(kept++);
    r.txv[to] = r.txv[q], r.y[to] = r.y[q], r.var[to] = r.var[q], r.iww[to] = r.iww[q];
    if (q < tags.size()) tags[to] = tags[q];
  }
  for (auto q = static_cast<std::size_t>(kept); q < static_cast<std::size_t>(r.npts); ++q) r.iww[q] = 1;
  r.npts = kept;
  if (kept > 0) {
    r.p.Thmin = r.txv[0];
    r.p.Thmax = r.txv[static_cast<std::size_t>(kept - 1)];
  }
}

// The bank's deviations, as read into var for its first `count` points (a
// RALF bank passes the points that keep a bin): those not positive among
// positive ones are the points left out, tagged with their line (0 for the
// others). Without any positive deviation nothing is left out.
std::size_t tag_left_out(const Job_Data_Refs& r, std::size_t count, std::span<int> tags) {
  std::size_t left = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (!(r.var[i] > 0.0f)) ++left;
  if (left == count) left = 0;
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (left == 0 || i >= count || r.var[i] > 0.0f) tags[i] = 0;
  return left;
}

// The note of the points left out that the window kept.
void note_tagged(std::span<const int> tags, int npts) {
  int count = 0, first = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(npts, 0)) && i < tags.size(); ++i)
    if (tags[i] != 0) {
      if (count++ == 0) first = tags[i];
    }
  note_left_out_points(count, first);
}
}  // namespace

bool gsas(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  Bank_Items& b = bank();
  if (!Reader_State().Data_File_Kept_Open || f.line == 0) {
    static const tio::Format kH = tio::Format::parse("(/,a)");
    tio::write(kListing, kH, {" => Heading of GSAS file:"});
    bool found = false;
    for (int k = 0; k < 7 && !found; ++k) {
      if (f.next() != 0) break;
      tio::write(kListing, faa(), {"    ", f.record});
      found = starts(f.record, "BANK");
    }
    if (!found) return stop_at_line(" => Error in the input GSAS-file: BANK not found!");
  } else if (f.next() != 0) {
    return stop_at_line(" => Error in the input GSAS-file: BANK not found!");
  }
  const std::string line = f.record;
  // The BANK line's items lie within its 80 columns: an item past them would
  // be dropped (and a number cut at the column would read as another).
  if (line.size() > 80 && std::string_view(line).substr(80).find_first_not_of(" \t") != std::string_view::npos)
    return stop_at_line(" => Error in the input GSAS-file: text past column 80 of the BANK line");
  std::vector<std::string_view> items;
  {
    const std::string_view rest = cols(line, 5, 80);
    std::size_t pos = 0;
    for (std::string_view t = next_token(rest, pos); !t.empty(); t = next_token(rest, pos)) items.push_back(t);
  }
  static const tio::Format kI = tio::Format::parse("(a,i2)");
  tio::write(kListing, kI, {" => Number of items read in BANK line: ", static_cast<int>(items.size())});
  if (items.size() < 2) return stop_at_line(" => Error in the input GSAS-file: BANK line of fewer than two items");
  std::array<int, 3> ints{};
  for (std::size_t k = 0; k < 3 && k < items.size(); ++k) {
    const auto v = tio::parse_int(items[k]);
    if (!v) return stop_at_line(" => Error in the input GSAS-file: unreadable BANK item");
    ints[k] = *v;
  }
  b.BINTYP = items.size() >= 4 ? std::string(items[3].substr(0, 8)) : std::string();
  for (std::size_t k = 0; k < 4; ++k) {
    if (items.size() < 5 + k) break;
    const auto v = tio::parse_float(items[4 + k]);
    if (!v || !std::isfinite(*v)) return stop_at_line(" => Error in the input GSAS-file: unreadable BANK item");
    b.COEFFS[k] = *v;
  }
  b.DATTYP = items.size() >= 9 ? std::string(items[8].substr(0, 8)) : std::string("STD");
  static const tio::Format k3 = tio::Format::parse("(a,3i5)");
  static const tio::Format k4 = tio::Format::parse("(a,4f14.3)");
  tio::write(kListing, k3, {" -> IBANK,NCHAN,NREC: ", ints[0], ints[1], ints[2]});
  tio::write(kListing, faa(), {" -> BINTYP          : ", b.BINTYP});
  tio::write(kListing, k4, {" -> COEFFS          : ", b.COEFFS[0], b.COEFFS[1], b.COEFFS[2], b.COEFFS[3]});
  tio::write(kListing, faa(), {" -> DATTYP          : ", b.DATTYP});
  // The abscissae of a CONST bank rise by its step.
  constexpr std::string_view kBankStep = " => Error in the input GSAS-file: a CONST bank of step zero or below";
  const int nchan = ints[1];
  if (nchan < 1) return stop_at_line(" => Error in the input GSAS-file: no points in the BANK line");
  if (!check_limit(nchan)) return false;
  r.npts = nchan;
  const float div = r.p.Job >= 0 ? 100.0f : 1.0f;
  const auto np = static_cast<std::size_t>(nchan);
  const auto short_read = [&](int got) {
    if (g_text_past_record)
      return stop_at_line(" => Error in the input GSAS-file: text past column 80 of a data record");
    if (g_unreadable_record) return stop_at_line(" => Error in the input GSAS-file: unreadable data record");
    if (got >= nchan) return true;
    warn("a bank ended before its points");
    if (got < 1) return stop_at_line(" => Error in the input GSAS-file: a bank without data");
    r.npts = got;
    return true;
  };
  if (b.DATTYP == "STD") {
    r.p.Const_Step = 1;
    if (b.BINTYP != "CONST") return stop_at_line(" => Only BINTYP=CONST is allowed for standard data");
    r.p.Thmin = b.COEFFS[0] / div;
    r.p.Step = b.COEFFS[1] / div;
    if (!(r.p.Step > 0.0f)) return stop_at_line(kBankStep);
    if (!check_grid(r.p.Thmin, r.p.Step, nchan)) return false;
    r.p.Thmax = r.p.Thmin + static_cast<float>(nchan - 1) * r.p.Step;
    int got = 0;
    if (r.p.Job >= 0) {
      static constexpr std::array<std::size_t, 2> w{2, 6};
      static constexpr std::array<int, 2> d{0, 0};
      got = read_bank_records(r, nchan, 10, w, d, 0);
    } else {
      static constexpr std::array<std::size_t, 1> w{8};
      static constexpr std::array<int, 1> d{0};
      got = read_bank_records(r, nchan, 10, w, d, 1);
      std::fill(r.iww.begin(), r.iww.end(), 1);
    }
    if (!short_read(got)) return false;
    r.p.Thmax = r.p.Thmin + static_cast<float>(r.npts - 1) * r.p.Step;  // a bank cut short ends at its last point
    for (std::size_t i = 0; i < static_cast<std::size_t>(r.npts); ++i) {
      if (r.y[i] <= 1.0e-5f) r.y[i] = 1.0f;
      if (r.iww[i] == 0) r.iww[i] = 1;
      r.var[i] = r.y[i] / static_cast<float>(r.iww[i]);
      r.txv[i] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
    }
    r.p.Cnorm = 1.0f;
    return true;
  }
  double sum = 0.0;
  // The line of each point left out (0 for the others), moved by the window.
  std::vector<int> tags(np, 0);
  if (b.DATTYP == "ESD") {
    if (b.BINTYP != "CONST") return stop_at_line(" => Only BINTYP=CONST is allowed for ESD data");
    r.p.Const_Step = 1;
    r.p.Thmin = b.COEFFS[0] / div;
    r.p.Step = b.COEFFS[1] / div;
    if (!(r.p.Step > 0.0f)) return stop_at_line(kBankStep);
    if (!check_grid(r.p.Thmin, r.p.Step, nchan)) return false;
    r.p.Thmax = r.p.Thmin + static_cast<float>(nchan - 1) * r.p.Step;
    static constexpr std::array<std::size_t, 2> w{8, 8};
    static constexpr std::array<int, 2> d{0, 0};
    if (!short_read(read_bank_records(r, nchan, 5, w, d, 2, tags))) return false;
    r.p.Thmax = r.p.Thmin + static_cast<float>(r.npts - 1) * r.p.Step;
    const std::size_t left = tag_left_out(r, static_cast<std::size_t>(r.npts), tags);
    for (std::size_t i = 0; i < static_cast<std::size_t>(r.npts); ++i) {
      r.txv[i] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
      if (tags[i] != 0) {
        leave_out_point(r, i);
        continue;
      }
      r.var[i] = given_variance(r.var[i] * r.var[i]);
      sum += r.var[i] / std::max(r.y[i], 0.001f);
    }
    r.p.Cnorm = static_cast<float>(sum / static_cast<double>(static_cast<std::size_t>(r.npts) - left));
  } else if (b.DATTYP == "ALT") {
    static constexpr std::array<std::size_t, 3> w{8, 7, 5};
    static constexpr std::array<int, 3> d{0, 4, 2};
    if (b.BINTYP == "RALF") {
      r.p.Const_Step = 0;
      tio::write(kListing, fa(), {" => Input Data for format RALF are internally modified"});
      static const tio::Format kA2 = tio::Format::parse("(a,/,a)");
      tio::write(kListing, kA2, {" => The format of the triplets TOF,Y,Sigma is read as",
                                 "                FMT = 4(F8.0,F7.4,F5.4)"});
      tio::write(kListing, fa(), {"    The input TOF is divided by 32 and then "});
      tio::write(kListing, fa(), {"    Intensities and Standard deviations are trasformed as:"});
      tio::write(kListing, kA2, {"          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))",
                                 "          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))"});
      if (!short_read(read_bank_records(r, nchan, 4, w, d, 3, tags))) return false;
      const int got = r.npts;
      if (got < 2) return stop_at_line(" => Error in the input GSAS-file: a RALF bank of one point");
      // The last point keeps no bin, so its deviation does not count.
      const std::size_t left = tag_left_out(r, static_cast<std::size_t>(got - 1), tags);
      for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) r.txv[i] /= 32.0f;
      for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(got); ++i) {
        const float dlt = r.txv[i + 1] - r.txv[i];
        if (!(dlt > 0.0f)) return stop_file(" => Times of flight do not rise in a RALF bank ");
        r.y[i] = 1000.0f * r.y[i] / dlt;
        if (tags[i] != 0) {
          leave_out_point(r, i);
          continue;
        }
        const float sv = 1000.0f * r.var[i] / dlt;
        r.var[i] = given_variance(sv * sv);
        sum += r.var[i] / std::max(r.y[i], 0.001f);
      }
      // Over all the points read (the dropped last one too) less those left out.
      r.p.Cnorm = static_cast<float>(sum / static_cast<double>(static_cast<std::size_t>(got) - left));
      r.npts = got - 1;
      r.p.Thmin = b.COEFFS[0] / 32.0f;
      r.p.Step = b.COEFFS[1] / 32.0f;
      r.p.Thmax = r.txv[static_cast<std::size_t>(got - 2)];
    } else if (b.BINTYP == "CONST") {
      r.p.Const_Step = 1;
      if (!short_read(read_bank_records(r, nchan, 4, w, d, 3, tags))) return false;
      const std::size_t left = tag_left_out(r, static_cast<std::size_t>(r.npts), tags);
      for (std::size_t i = 0; i < static_cast<std::size_t>(r.npts); ++i) {
        r.txv[i] /= 32.0f;
        if (tags[i] != 0) {
          leave_out_point(r, i);
          continue;
        }
        r.var[i] = given_variance(r.var[i] * r.var[i]);
        sum += r.var[i] / std::max(r.y[i], 0.001f);
      }
      r.p.Cnorm = static_cast<float>(sum / static_cast<double>(static_cast<std::size_t>(r.npts) - left));
      r.p.Thmin = b.COEFFS[0];
      r.p.Step = b.COEFFS[1];
      r.p.Thmax = r.txv[static_cast<std::size_t>(r.npts - 1)];
      // The points are placed by the BANK line's start and step: the times
      // of the data must lie on that grid (to a hundredth of a step).
      if (!(r.p.Step > 0.0f)) return stop_file(kBankStep);
      for (std::size_t i = 1; i < static_cast<std::size_t>(r.npts); ++i)
        if (!(r.txv[i] > r.txv[i - 1]))
          return stop_file(" => Error in the input GSAS-file: ALT times of flight do not rise");
      for (std::size_t i = 0; i < static_cast<std::size_t>(r.npts); ++i)
        if (!(std::fabs(r.txv[i] - (r.p.Thmin + static_cast<float>(i) * r.p.Step)) <=
              0.01f * r.p.Step + 1.0e-6f * std::fabs(r.txv[i])))
          return stop_file(" => Error in the input GSAS-file: ALT data off the CONST grid of the BANK line");
    } else {
      return stop_at_line(" => Only BINTYP=RALF or CONST is allowed for ALT data");
    }
  } else {
    return stop_at_line(" => Error in the input GSAS-file: unknown data type " + b.DATTYP);
  }
  (void)np;
  tof_window(r, n, tags);
  if (r.npts < 1) return stop_file(" => No point of the bank lies in the time-of-flight window ");
  note_tagged(tags, r.npts);
  return true;
}

// ---------------------------------------------------------------------------
bool xrdml(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  constexpr std::string_view kEnd = "</xrdMeasurement>", kInt = "<intensities unit=\"counts\">",
                             kIntEnd = "</intensities>", kPos = "<positions axis=\"2Theta\" unit=\"deg\">",
                             kStart = "<startPosition>", kStartEnd = "</startPosition>", kEndP = "<endPosition>",
                             kEndPEnd = "</endPosition>";
  constexpr std::string_view kE = " Error reading a profile XRDML-DATA file: ";
  int scans = 0;
  while (f.next(0) == 0) {
    if (f.record.find(kEnd) != std::string::npos) break;
    if (f.record.find(kInt) != std::string::npos) ++scans;
  }
  tio::rewind_unit(kData);
  f.line = 0;
  const auto seek = [&](std::string_view tag) {
    while (f.next(0) == 0)
      if (f.record.find(tag) != std::string::npos) return true;
    return false;
  };
  const auto between = [](std::string_view l, std::string_view a, std::string_view b, float& v) {
    const std::size_t p = l.find(a);
    const std::size_t q = l.find(b, p + a.size());
    if (p == std::string_view::npos) return false;
    const std::string_view t = l.substr(p + a.size(), q == std::string_view::npos ? std::string_view::npos : q - p - a.size());
    return read_free(t, v) == 0;
  };
  if (!seek(kPos)) return stop_with_screen(std::string(kE) + "end of file while trying to read Wavelength");
  if (!seek(kStart)) return stop_with_screen(std::string(kE) + "<startPosition> string not found!");
  float lo = 0, hi = 0;
  if (!between(f.record, kStart, kStartEnd, lo)) return stop_with_screen(std::string(kE) + "unreadable <startPosition>");
  if (!seek(kEndP)) return stop_with_screen(std::string(kE) + "<endPosition> string not found!");
  if (!between(f.record, kEndP, kEndPEnd, hi)) return stop_with_screen(std::string(kE) + "unreadable <endPosition>");
  if (!(hi > lo)) return stop_with_screen(std::string(kE) + "<endPosition> not above <startPosition>");
  r.p.Thmin = lo;
  r.p.Thmax = hi;
  int points = -1;
  bool want_range = false;
  int range_parts = 0;
  for (int s = 0; s < scans;) {
    if (f.next(0) != 0)
      return stop_with_screen(std::string(kE) + "<intensities unit=\"counts\"> string not found!");
    const std::string_view l = f.record;
    if (s > 0 && l.find(kPos) != std::string_view::npos) {
      want_range = true;
      range_parts = 0;
      continue;
    }
    if (want_range && l.find(kStart) != std::string_view::npos) {
      float v = 0;
      if (!between(l, kStart, kStartEnd, v) || v != lo)
        return stop_with_screen(std::string(kE) + "a scan of another range than the first");
      if (++range_parts == 2) want_range = false;
      continue;
    }
    if (want_range && l.find(kEndP) != std::string_view::npos) {
      float v = 0;
      if (!between(l, kEndP, kEndPEnd, v) || v != hi)
        return stop_with_screen(std::string(kE) + "a scan of another range than the first");
      if (++range_parts == 2) want_range = false;
      continue;
    }
    const std::size_t p = l.find(kInt);
    if (p == std::string_view::npos) continue;
    std::string_view text = l.substr(p + kInt.size());
    // A file cut inside the scan's line holds part of its values: read as a
    // scan, they would spread over the whole range with a made-up step.
    const std::size_t q = text.find(kIntEnd);
    if (q == std::string_view::npos)
      return stop_with_screen(std::string(kE) + "</intensities> string not found on the line of a scan!");
    text = text.substr(0, q);
    text = tio::trim_left(text);
    if (s == 0) {
      points = Count_Line_Fields(text);
      if (tio::is_blank(text)) return stop_with_screen(std::string(kE) + "error reading the intensities");
      if (points < 2) return stop_with_screen(std::string(kE) + "a scan of one value has no step");
      if (!check_limit(points)) return false;
      std::fill_n(r.y.begin(), points, 0.0f);
    }
    std::size_t pos = 0;
    int k = 0;
    for (std::string_view t = next_token(text, pos); !t.empty(); t = next_token(text, pos)) {
      const auto v = tio::parse_float(t);
      if (!v || !std::isfinite(*v)) return stop_with_screen(std::string(kE) + "error reading the intensities");
      if (k >= points) return stop_with_screen(std::string(kE) + "a scan of another count than the first");
      r.y[static_cast<std::size_t>(k++)] += *v;
    }
    if (k != points) return stop_with_screen(std::string(kE) + "a scan of another count than the first");
    ++s;
  }
  if (points < 0) return stop_with_screen(std::string(kE) + "<intensities unit=\"counts\"> string not found!");
  r.npts = points;
  r.p.Step = (hi - lo) / static_cast<float>(points - 1);
  if (!check_grid(lo, r.p.Step, points)) return false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
    r.var[i] = counting_variance(r.y[i]);
    r.txv[i] = lo + static_cast<float>(i) * r.p.Step;
  }
  return true;
}

// ---------------------------------------------------------------------------
namespace {
// The value text of a header line: from column `from` to two characters
// before the last non-blank one (which drops a trailing ",/").
std::string_view udf_value(std::string_view l, std::size_t from) {
  const std::size_t last = tio::len_trim(l);
  if (last < 2 || from > last - 2) return {};
  return cols(l, from, last - 2);
}
}  // namespace

bool udf(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  static const tio::Format kH = tio::Format::parse("(/,a)");
  tio::write(kListing, kH, {" => Reading a profile DATA file in format: PANalytical-UDF"});
  r.p.Const_Step = 1;
  static const tio::Format kF5 = tio::Format::parse("(a,f10.5)");
  static const tio::Format k2F = tio::Format::parse("(a,2f10.5)");
  static const tio::Format kF6 = tio::Format::parse("(a,f10.6)");
  static const tio::Format kI5 = tio::Format::parse("(a,i5)");
  constexpr std::string_view kBad = " => Unreadable value in a UDF header line ";
  for (;;) {
    if (f.next() != 0) return stop_with_screen(" Error reading a profile UDF-DATA file: end of file!");
    const std::string_view l = f.record;
    float v = 0.0f;
    if (starts(l, "SampleIdent,")) {
      tio::write(kListing, faa(),
                 {" -> Sample Identification: ", tio::trim_right(cols(l, 13, std::string_view::npos))});
    } else if (starts(l, "LabdaAlpha1,") || starts(l, "LabdaAlpha2,")) {
      // The wavelengths and the ratio are only listed: one that does not
      // read is passed over, without a line.
      if (read_free(udf_value(l, 23), v) == 0)
        tio::write(kListing, kF5, {l[10] == '1' ? " -> K-Alpha1 wavelength: " : " -> K-Alpha2 wavelength: ", v});
    } else if (starts(l, "RatioAlpha21,")) {
      if (read_free(udf_value(l, 14), v) == 0) tio::write(kListing, kF5, {" -> Ratio K-Alpha2/K-Alpha1: ", v});
    } else if (starts(l, "DataAngleRange,")) {
      const std::string_view t = udf_value(l, 16);
      const std::size_t c = t.find(',');
      float a = 0, b = 0;
      if (c == std::string_view::npos || read_free(t.substr(0, c), a) != 0 || read_free(t.substr(c + 1), b) != 0)
        return stop_at_line(kBad);
      r.p.Thmin = a, r.p.Thmax = b;
      tio::write(kListing, k2F, {" -> Data angle range: ", a, b});
    } else if (starts(l, "ScanStepSize,")) {
      if (read_free(udf_value(l, 14), v) != 0) return stop_at_line(kBad);
      r.p.Step = v;
      tio::write(kListing, kF6, {" -> Scan step size: ", v});
      const int c = count_from_range(r.p.Thmin, v, r.p.Thmax, 1.2f);
      if (c < 1) return stop_at_line(kBad);
      r.npts = c;
      tio::write(kListing, kI5, {" -> No. of points: ", c});
    } else if (starts(l, "RawScan")) {
      break;
    }
  }
  const int cnt = r.npts;
  if (cnt < 1) return stop_at_line(" => No step size before the data of a UDF file ");
  if (!check_limit(cnt) || !check_grid(r.p.Thmin, r.p.Step, cnt)) return false;
  // Eight counts a record, 7(F8.0,1X),F8.0; the last record holds the rest.
  int k = 0;
  while (k < cnt) {
    if (f.next(0) != 0) return stop_with_screen(" Error reading a profile UDF-DATA file: end of file!");
    // Eight fields and their commas fill 72 columns; the '/' that closes the
    // data may follow them.
    {
      std::string_view rec = tio::trim_right(f.record);
      if (!rec.empty() && rec.back() == '/') rec.remove_suffix(1);
      if (!within_width(rec, 72)) return false;
    }
    for (int j = 0; j < 8 && k < cnt; ++j, ++k) {
      if (blank_field(f.record, 9 * static_cast<std::size_t>(j), 8))
        return stop_at_line(" => Fewer counts than points in a UDF data record ");
      if (field_real(f.record, 9 * static_cast<std::size_t>(j), 8, 0, r.y[static_cast<std::size_t>(k)]) != 0)
        return stop_at_line(" => Unreadable counts in a UDF data record ");
    }
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(cnt); ++i) {
    r.var[i] = counting_variance(r.y[i]);
    r.txv[i] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
  }
  return true;
}

// ---------------------------------------------------------------------------
bool csv(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  static const tio::Format kH = tio::Format::parse("(/,a)");
  tio::write(kListing, kH, {" => Reading a profile DATA file in format: Philips_Xcelerator (csv)"});
  r.p.Const_Step = 0;
  static const tio::Format kF5 = tio::Format::parse("(a,f10.5)");
  static const tio::Format k2F = tio::Format::parse("(a,2f10.5)");
  static const tio::Format kF6 = tio::Format::parse("(a,f10.6)");
  static const tio::Format kI5 = tio::Format::parse("(a,i5)");
  constexpr std::string_view kBad = " => Unreadable value in a CSV header line ";
  int stated = -1;
  for (;;) {
    if (f.next() != 0) return stop_with_screen(" Error reading a profile CSV-DATA file: end of file!");
    const std::string_view l = f.record;
    const auto value = [&](std::size_t from) { return tio::trim_right(cols(l, from, std::string_view::npos)); };
    float v = 0.0f;
    if (starts(l, "Title 1")) {
      tio::write(kListing, faa(), {" -> Title of data file: ", tio::trim_right(cols(l, 8, std::string_view::npos))});
    } else if (starts(l, "K-Alpha1 wavelength") || starts(l, "K-Alpha2 wavelength")) {
      // Listed only: a value that does not read (a "Cu") is passed over.
      if (read_free(value(21), v) == 0)
        tio::write(kListing, kF5, {l[7] == '1' ? " -> K-Alpha1 wavelength: " : " -> K-Alpha2 wavelength: ", v});
    } else if (starts(l, "Ratio K-Alpha2/K-Alpha1")) {
      if (read_free(value(25), v) == 0) tio::write(kListing, kF5, {" -> Ratio K-Alpha2/K-Alpha1: ", v});
    } else if (starts(l, "Data angle range")) {
      float a = 0, b = 0;
      if (read_free(value(18), a, b) != 0) return stop_at_line(kBad);
      r.p.Thmin = a, r.p.Thmax = b;
      tio::write(kListing, k2F, {" -> Data angle range: ", a, b});
    } else if (starts(l, "Scan step size")) {
      if (read_free(value(16), v) != 0) return stop_at_line(kBad);
      r.p.Step = v;
      tio::write(kListing, kF6, {" -> Scan step size: ", v});
    } else if (starts(l, "No. of points")) {
      int c = 0;
      if (read_free_int(value(15), c) != 0 || c < 0) return stop_at_line(kBad);
      stated = c;
      r.npts = c;
      tio::write(kListing, kI5, {" -> No. of points: ", c});
    } else if (starts(l, "[Scan points]")) {
      break;
    }
  }
  if (stated < 0) stated = r.npts;
  if (!check_limit(stated)) return false;
  if (f.next() != 0) {
    warn("no data lines");
    return stop_file(" => No data lines in a CSV file ");
  }
  int k = 0;
  while (k < stated) {
    if (f.next(0) != 0) {
      warn("fewer data lines than points stated");
      break;
    }
    const std::string_view l = f.record;
    const std::size_t c = l.find(',');
    float x = 0, y = 0;
    const bool ok = c != std::string_view::npos ? read_free(l.substr(0, c), x) == 0 && read_free(l.substr(c + 1), y) == 0
                                                : read_free(l, x, y) == 0;
    if (!ok) {
      // The end of the data, unless data lines follow: then the line is at fault.
      const int bad_line = f.line;
      const std::string bad = f.record;
      while (f.next(0) == 0) {
        std::array<float, 1> v{};
        const std::string_view t = std::string_view(f.record).substr(0, f.record.find(','));
        if (tio::is_blank(t) || read_free(t, v) != 0) continue;
        f.line = bad_line;
        f.record = bad;
        return stop_at_line(" => Unreadable data line in a CSV file ");
      }
      break;
    }
    if (k > 0 && !(x > r.txv[static_cast<std::size_t>(k - 1)])) return stop_at_line(" => CSV abscissae do not rise ");
    const auto q = static_cast<std::size_t>(k++);
    r.txv[q] = x, r.y[q] = y;
    r.var[q] = counting_variance(y);
  }
  if (k < 1) return stop_at_line(" => No readable data line in a CSV file ");
  r.npts = k;
  return true;
}

// ---------------------------------------------------------------------------
bool jcp(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  static const tio::Format kH = tio::Format::parse("(/,a)");
  tio::write(kListing, kH, {" => Reading a profile DATA file in format: PANalytical-JCP"});
  r.p.Const_Step = 0;
  static const tio::Format kF5 = tio::Format::parse("(a,f10.5)");
  static const tio::Format kF6 = tio::Format::parse("(a,f10.6)");
  static const tio::Format kI5 = tio::Format::parse("(a,i5)");
  constexpr std::string_view kBad = " => Unreadable value in a JCP label line ";
  bool have_data = false;
  for (;;) {
    if (f.next() != 0) return stop_with_screen(" Error reading a profile JCP-DATA file: end of file!");
    const std::string_view l = f.record;
    const auto value = [&](std::size_t from) { return tio::trim_right(cols(l, from, std::string_view::npos)); };
    float v = 0.0f;
    if (starts(l, "## END=")) break;
    if (starts(l, "## TITLE=")) {
      tio::write(kListing, faa(), {" -> Title: ", tio::trim_right(cols(l, 10, std::string_view::npos))});
    } else if (starts(l, "##$WAVELENGTH ALPHA1=") || starts(l, "##$WAVELENGTH ALPHA2=")) {
      // Listed only: a value that does not read is passed over.
      if (read_free(value(22), v) == 0)
        tio::write(kListing, kF5, {l[19] == '1' ? " -> K-Alpha1 wavelength: " : " -> K-Alpha2 wavelength: ", v});
    } else if (starts(l, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      if (read_free(value(34), v) == 0) tio::write(kListing, kF5, {" -> Ratio K-Alpha2/K-Alpha1: ", v});
    } else if (starts(l, "## FIRSTX=")) {
      if (read_free(value(11), v) != 0) return stop_at_line(kBad);
      r.p.Thmin = v;
      tio::write(kListing, kF5, {" -> Initial angle: ", v});
    } else if (starts(l, "## LASTX= ")) {
      if (read_free(value(11), v) != 0) return stop_at_line(kBad);
      r.p.Thmax = v;
      tio::write(kListing, kF5, {" -> Final   angle: ", v});
    } else if (starts(l, "## DELTAX=")) {
      if (read_free(value(11), v) != 0) return stop_at_line(kBad);
      r.p.Step = v;
      tio::write(kListing, kF6, {" -> Scan step size: ", v});
    } else if (starts(l, "## NPOINTS=")) {
      int c = 0;
      if (read_free_int(value(12), c) != 0 || c < 1) return stop_at_line(kBad);
      // The count sizes the data block: it is held to the arrays where it is
      // read, and once the block is read a count that differs from it is a
      // fault (the block's values would be taken for other points).
      if (!check_limit(c)) return false;
      if (have_data && c != r.npts)
        return stop_at_line(" => Number of points after the data of a JCP file differs from the points read ");
      r.npts = c;
      tio::write(kListing, kI5, {" -> No. of points: ", c});
    } else if (starts(l, "## XYDATA= X++<Y..Y>")) {
      const int cnt = r.npts;
      if (cnt < 1) return stop_at_line(" => No number of points before the data of a JCP file ");
      if (!check_limit(cnt)) return false;
      // One angle and five intensities a record, F9.3,1X,5F11.3; every value up
      // to the stated count is kept.
      for (int first = 0; first < cnt; first += 5) {
        if (f.next(0) != 0) return stop_with_screen(" Error reading a profile JCP-DATA file: end of file!");
        if (!within_width(f.record, 65)) return false;
        float x = 0.0f;
        if (field_real(f.record, 0, 9, 3, x) != 0) return stop_at_line(" => Unreadable data record of a JCP file ");
        for (int j = 0; j < 5 && first + j < cnt; ++j) {
          const auto q = static_cast<std::size_t>(first + j);
          if (blank_field(f.record, 10 + 11 * static_cast<std::size_t>(j), 11))
            return stop_at_line(" => Fewer values than points in a JCP data record ");
          if (field_real(f.record, 10 + 11 * static_cast<std::size_t>(j), 11, 3, r.y[q]) != 0)
            return stop_at_line(" => Unreadable data record of a JCP file ");
          r.txv[q] = x + static_cast<float>(j) * r.p.Step;
          if (!std::isfinite(r.txv[q])) return stop_at_line(" => Abscissae beyond single precision in a data file ");
          if (q > 0 && !(r.txv[q] > r.txv[q - 1])) return stop_at_line(" => JCP abscissae do not rise ");
        }
      }
      have_data = true;
    }
  }
  if (!have_data) return stop_file(" => No data block in a JCP file ");
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.npts); ++i) r.var[i] = counting_variance(r.y[i]);
  return true;
}

}  // namespace detail

void Read_UXD_File(int n) { detail::uxd(n); }
void Read_GSAS_File(int n) { detail::gsas(n); }
void Read_XRDML_File(int n) { detail::xrdml(n); }
void Read_UDF_File(int n) { detail::udf(n); }
void Read_CSV_File(int n) { detail::csv(n); }
void Read_JCP_File(int n) { detail::jcp(n); }

}  // namespace refine::data
