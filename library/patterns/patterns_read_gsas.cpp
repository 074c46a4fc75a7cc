// GSAS raw files (one bank per call: STD, ESD and ALT records, CONST and RALF
// binning) and multi-bank time-of-flight profiles (every bank into its own
// record). Data records are fixed fields; a file cut inside them is an error
// at its line, never a pattern padded with zeros.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

using detail::Free_Numbers;
using detail::Line_Reader;

constexpr std::size_t kGsasLine = 80;
constexpr std::string_view kGsasData = " Error in the input GSAS-file: unreadable data record";

bool starts_bank(std::string_view s) { return s.substr(0, 4) == "BANK"; }

// Blank-separated words of a text, at most words.size().
std::size_t split_blank(std::string_view s, std::array<std::string_view, 12>& words) {
  std::size_t n = 0;
  std::size_t p = 0;
  while (n < words.size()) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p >= s.size()) break;
    const std::size_t b = p;
    while (p < s.size() && s[p] != ' ' && s[p] != '\t') ++p;
    words[n++] = s.substr(b, p - b);
  }
  return n;
}

struct Bank_Header {
  int bank = 0;
  int npts = 0;
  std::string bintyp;
  float start = 0.0f;
  float step = 0.0f;
  std::string type = "STD";
};

// Words 1..9 of a header (columns 5-80); the bank number, the number of
// points, the binning type, start and step are needed, the rest optional.
bool parse_header(std::string_view rec, Bank_Header& h) {
  std::array<std::string_view, 12> w{};
  const std::size_t n = split_blank(rec.size() > 4 ? rec.substr(4) : std::string_view{}, w);
  if (n < 1) return false;
  const auto bank = textio::parse_int(w[0]);
  if (!bank) return false;
  h.bank = *bank;
  if (n < 6) return n >= 1;
  const auto npts = textio::parse_int(w[1]);
  const auto start = detail::finite_float(w[4]);
  const auto step = detail::finite_float(w[5]);
  if (!npts || !start || !step) return false;
  h.npts = *npts;
  h.bintyp.assign(w[3].substr(0, 8));
  h.start = *start;
  h.step = *step;
  h.type = n >= 9 ? std::string(w[8].substr(0, 8)) : std::string("STD");
  return true;
}

// Reads `count` points of `per_line` groups a record, each group of the
// field widths given, into the target arrays (nullptr: read and dropped).
template <std::size_t G>
bool read_groups(Line_Reader& r, std::size_t count, std::size_t per_line, const std::array<std::size_t, G>& widths,
                 const std::array<float*, G>& targets) {
  std::size_t i = 0;
  while (i < count) {
    if (r.next(kGsasLine) != 0) return false;
    std::size_t col = 0;
    for (std::size_t k = 0; k < per_line && i < count; ++k, ++i) {
      for (std::size_t g = 0; g < G; ++g) {
        float v = 0.0f;
        // A field wholly past the record's end would read as blank, zero: a
        // record cut short holds no more points.
        if (col >= r.rec.size()) return false;
        if (!detail::fixed_real(r.rec, col, widths[g], 0, v)) return false;
        if (targets[g] != nullptr) targets[g][i] = v;
        col += widths[g];
      }
    }
  }
  return true;
}

}  // namespace

void Read_Pattern_GSAS(int unit, Diffraction_Pattern_Type& pat, std::optional<std::string_view> bank_text) {
  Clear_Error_DiffPatt();
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = pat.Monitor = 0.0f;
  const bool tof = bank_text.has_value();
  int wanted = 1;
  if (tof) {
    const std::string_view b = textio::trim(*bank_text);
    if (b.size() > 3) {
      const auto v = textio::parse_int(b.substr(3));
      if (v) wanted = *v;
    }
  }
  const float divisor = tof ? 1.0f : 100.0f;
  Line_Reader r(unit);

  bool found = false;
  for (int k = 1; k <= 7; ++k) {
    if (r.next(kGsasLine) != 0) break;
    if (k == 1) pat.Title = r.rec;
    if (starts_bank(r.rec)) {
      found = true;
      break;
    }
  }
  if (!found) {
    r.fail(" => Error in the input GSAS-file: BANK not found!");
    return;
  }
  Bank_Header h;
  for (;;) {
    if (!parse_header(r.rec, h)) {
      r.fail(" => Error in the input GSAS-file: unreadable BANK line!");
      return;
    }
    if (h.bank == wanted) break;
    bool next = false;
    while (r.next(kGsasLine) == 0) {
      if (starts_bank(r.rec)) {
        next = true;
        break;
      }
    }
    if (!next) {
      r.fail(std::string(" Error in Intensity file, BANK number: ") + textio::fmt_i(wanted, 2) + " not found!");
      return;
    }
  }
  h = Bank_Header{};
  if (!parse_header(r.rec, h) || h.bintyp.empty()) {
    r.fail(" => Error in the input GSAS-file: unreadable BANK line!");
    return;
  }
  pat.Npts = h.npts;
  if (h.npts <= 0) {
    r.fail(" Error in Intensity file, check your instr parameter!");
    return;
  }
  if (!detail::points_within_limit(r, h.npts)) return;
  Allocate_Diffraction_Pattern(pat);
  const auto n = static_cast<std::size_t>(pat.Npts);
  const bool std_type = h.type == "STD";
  const bool esd_type = h.type == "ESD";
  const bool alt_type = h.type == "ALT";

  if (std_type || esd_type) {
    if (std_type) pat.Constant_Step = true;
    if (h.bintyp != "CONST") {
      r.fail(" => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    pat.Constant_Step = true;
    pat.X_Min = h.start / divisor;
    pat.Step = h.step / divisor;
    pat.X_Max = pat.X_Min + static_cast<float>(pat.Npts - 1) * pat.Step;
    // X is built from the step: a zero step would put every point at the start.
    if (pat.Step <= 1.0e-6f) {
      r.fail(detail::kZeroStep);
      return;
    }
    bool ok = true;
    if (esd_type) {
      ok = read_groups<2>(r, n, 5, {8, 8}, {pat.Y.data(), pat.Sigma.data()});
      if (ok)
        for (std::size_t i = 0; i < n; ++i) pat.Sigma[i] *= pat.Sigma[i];
    } else {
      std::vector<float> counts(n, 1.0f);
      if (tof) {
        ok = read_groups<1>(r, n, 10, {8}, {pat.Y.data()});
      } else {
        ok = read_groups<2>(r, n, 10, {2, 6}, {counts.data(), pat.Y.data()});
      }
      if (ok)
        for (std::size_t i = 0; i < n; ++i) {
          // The intensity is the mean of that many counts.
          const float c = counts[i] == 0.0f ? 1.0f : std::abs(counts[i]);
          pat.Sigma[i] = std::abs(pat.Y[i]) / c;
        }
    }
    if (!ok) {
      r.fail(kGsasData);
      return;
    }
    detail::set_constant_step_x(pat);
  } else if (alt_type) {
    const bool ralf = h.bintyp == "RALF";
    if (!ralf && h.bintyp != "CONST") {
      r.fail(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
      detail::set_y_range_or_empty(pat);
      return;
    }
    if (!read_groups<3>(r, n, 4, {8, 7, 5}, {pat.X.data(), pat.Y.data(), pat.Sigma.data()})) {
      r.fail(kGsasData);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) pat.X[i] /= 32.0f;
    pat.X_Min = h.start / 32.0f;
    pat.Step = h.step / 32.0f;
    if (ralf) {
      pat.Constant_Step = false;
      if (n < 2) {
        r.fail(detail::kNoPoints);
        return;
      }
      for (std::size_t i = 0; i + 1 < n; ++i) {
        const float d = pat.X[i + 1] - pat.X[i];
        // A bin of no width holds no intensity per unit of x.
        if (!(d > 0.0f)) {
          r.fail(" Error in the input GSAS-file: RALF positions not increasing");
          return;
        }
        pat.Y[i] = pat.Y[i] * 1000.0f / d;
        const float s = pat.Sigma[i] * 1000.0f / d;
        pat.Sigma[i] = s * s;
      }
      pat.Npts -= 1;
      detail::shrink_arrays(pat);
    } else {
      pat.Constant_Step = true;
      for (std::size_t i = 0; i < n; ++i) pat.Sigma[i] *= pat.Sigma[i];
    }
    pat.X_Max = pat.X[static_cast<std::size_t>(pat.Npts - 1)];
  } else {
    r.fail(std::string(" Error in the input GSAS-file: unknown data type ") + h.type);
    return;
  }
  detail::set_y_range_or_empty(pat);
}

namespace {

constexpr std::size_t kIsisCount = 120;
constexpr std::size_t kIsisData = 132;
constexpr std::string_view kIsisRead = " Error reading an ISIS profile DATA file";

bool isis_bank_line(std::string_view rec) { return starts_bank(textio::trim_left(rec)); }

}  // namespace

namespace {

// One bank's points, from the line after its "BANK" line to the end of the
// bank; at_bank_line tells whether the bank ended on the next "BANK" line.
bool read_isis_bank(Line_Reader& r, Diffraction_Pattern_Type& pat, float factor, bool histogram,
                    bool& at_bank_line) {
  Free_Numbers nums(r);
  const std::size_t capacity = pat.Y.size();
  std::size_t i = 0;
  double step_sum = 0.0;
  double variance_sum = 0.0;
  at_bank_line = false;
  for (;;) {
    if (r.next(kIsisData) != 0) break;
    if (isis_bank_line(r.rec)) {
      at_bank_line = true;
      break;
    }
    if (!r.rec.empty() && (r.rec[0] == '!' || r.rec[0] == '#')) continue;
    if (histogram && textio::is_blank(r.rec)) break;
    float x = 0.0f;
    float y = 0.0f;
    float s = 0.0f;
    nums.start_on_current();
    if (nums.next_float(x, true) != 0 || nums.next_float(y, true) != 0 || nums.next_float(s, true) != 0) {
      r.fail(kIsisRead);
      return false;
    }
    if (std::abs(x) < 0.1f && y < 0.1f && s < 0.1f) break;
    if (i >= capacity) break;  // the counting pass bounds the points
    pat.X[i] = x;
    pat.Y[i] = factor * y;
    const float v = (factor * s) * (factor * s);
    variance_sum += static_cast<double>(v);
    pat.Sigma[i] = v < 0.1f ? factor : v;
    if (i >= 1) step_sum += static_cast<double>(pat.X[i] - pat.X[i - 1]);
    ++i;
  }
  std::size_t npts = i;
  if (histogram) {
    // Counts per bin become counts per unit of x; the last x is the upper
    // edge of the last bin, not a point.
    if (npts < 2) {
      r.fail(" Error in Intensity file, a RALF bank needs two points at least!");
      return false;
    }
    for (std::size_t j = 0; j + 1 < npts; ++j) {
      const float d = pat.X[j + 1] - pat.X[j];
      if (!(d > 0.0f)) {
        r.fail(" Error in Intensity file, RALF bins not increasing in x!");
        return false;
      }
      pat.Y[j] /= d;
      pat.Sigma[j] /= d * d;
    }
    npts -= 1;
  }
  if (npts == 0) {
    r.fail(" Error in Intensity file, a bank without points!");
    return false;
  }
  pat.Npts = static_cast<int>(npts);
  pat.X_Min = pat.X[0];
  pat.Step = npts > 1 ? static_cast<float>(step_sum / static_cast<double>(npts - 1)) : 0.0f;
  pat.X_Max = pat.X[npts - 1];
  if (variance_sum < 0.1)
    for (std::size_t j = 0; j < npts; ++j) pat.Sigma[j] = std::abs(pat.Y[j]);
  detail::shrink_arrays(pat);
  detail::set_y_range(pat);
  return true;
}

// Header: the title, the intensity factor and the histogram flag of the
// first "BANK" line.
bool read_isis_header(Line_Reader& r, Diffraction_Pattern_Type& first, float& factor, bool& histogram) {
  for (;;) {
    if (r.next(kIsisCount) != 0) {
      r.fail(kIsisRead);
      return false;
    }
    if (r.line == 1) first.Title = r.rec;
    if (isis_bank_line(r.rec)) {
      histogram = r.rec.find("RALF") != std::string::npos;
      return true;
    }
    if (const std::size_t p = r.rec.find("fac_y"); p != std::string::npos) {
      float f = 0.0f;
      if (detail::first_number(std::string_view(r.rec).substr(p + 5), f)) factor = f;
    }
  }
}

}  // namespace

void Read_Pattern_ISIS(int unit, std::span<Diffraction_Pattern_Type> pats, int& count) {
  Clear_Error_DiffPatt();
  float factor = 1000.0f;
  bool histogram = false;
  Line_Reader r(unit);

  // Counting pass: the banks and the lines of each, which bound its points.
  std::vector<int> lines;
  std::vector<int> bank_at;
  while (r.next(kIsisCount) == 0) {
    if (isis_bank_line(r.rec)) {
      lines.push_back(0);
      bank_at.push_back(r.line);
    } else if (!lines.empty()) {
      ++lines.back();
    }
  }
  const int banks = static_cast<int>(lines.size());
  if (banks == 0) {
    r.fail(" Error in Intensity file, no BANK line found!");
    return;
  }
  r.rewind();
  // Every check comes before the first record is touched.
  if (count < 1 || count < banks) {
    r.line = bank_at[static_cast<std::size_t>(std::clamp(count, 0, banks - 1))];
    r.fail(" Error in Intensity file, wrong number of patterns !");
    return;
  }
  for (int b = 0; b < banks; ++b) {
    const int c = lines[static_cast<std::size_t>(b)];
    if (c <= 0 || !detail::points_within_limit(r, c)) {
      r.line = bank_at[static_cast<std::size_t>(b)];
      if (c <= 0) r.fail(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
      if (!DiffPatt_Error) r.fail(detail::kTooManyPoints);
      return;
    }
  }
  count = banks;
  for (auto& p : pats) {
    p.Constant_Step = false;
    p.T_Sample = p.T_Setting = p.Spare_Value = p.Monitor = 0.0f;
  }
  for (int b = 0; b < banks; ++b)
    Allocate_Diffraction_Pattern(pats[static_cast<std::size_t>(b)], lines[static_cast<std::size_t>(b)]);

  if (!read_isis_header(r, pats[0], factor, histogram)) return;
  bool at_bank_line = true;
  for (int b = 0; b < banks; ++b) {
    if (!at_bank_line) {
      // The bank before ended early: its next "BANK" line starts this one.
      for (;;) {
        if (r.next(kIsisData) != 0) {
          r.fail(kIsisRead);
          return;
        }
        if (isis_bank_line(r.rec)) break;
      }
    }
    Diffraction_Pattern_Type& pat = pats[static_cast<std::size_t>(b)];
    pat.Title = pats[0].Title;
    if (!read_isis_bank(r, pat, factor, histogram, at_bank_line)) return;
  }
}

}  // namespace tavelox::patterns
