// Raw-data files of the second institute's two-axis powder diffractometers
// (".nq1", ".nq4", ".nq1o"): a 12-line header (wavelength, detector
// efficiencies and angular offsets) and one line per step with 2theta and
// the counts of n detectors; each detector becomes one profile, kind "RAW".
// Lines count up to character 575. The file is read twice: once to check
// the header and the steps and count them, once to fill arrays of their
// final size; a step whose angle or counts are no numbers refuses the file.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "profile_tools/readers/profile_tools_readers_internal.h"

namespace plot::profile_tools {

namespace {

constexpr std::size_t kRawLineLength = 575;
constexpr std::string_view kWavelengthKey = "lambda :";

// The first n numbers of a line (fewer when the line holds fewer); read
// stops at the first item that is not a number.
int numbers(std::string_view line, std::span<float> out) {
  const std::string_view one[] = {line};
  detail::Free_Reader r(one, 0);
  int got = 0;
  for (float& v : out) {
    double x = 0.0;
    if (!r.number(x) || std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) break;
    v = static_cast<float>(x);
    ++got;
  }
  return got;
}

bool blank_line(std::string_view l) { return l.find_first_not_of(" \t") == std::string_view::npos; }

// An item of a step line that does not read: its position (0 the angle,
// j the count of detector j) and its text; position -1 when all read.
struct Bad_Item {
  int index = -1;
  std::string_view text;
};

// One step line into out (the angle, then the counts): items are separated
// by blanks, tabs or commas, and a line that ends early leaves the rest of
// out as it is (missing counts). Items past out's size are not read. An
// item that is no number ("2O0" with a letter O, "abc") or is beyond single
// precision refuses the line, and so does a line of separators only.
Bad_Item step_numbers(std::string_view line, std::span<float> out) {
  const auto separator = [](char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '\r'; };
  std::size_t col = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    while (col < line.size() && separator(line[col])) ++col;
    if (col >= line.size()) return k == 0 ? Bad_Item{0, {}} : Bad_Item{};  // ",," has no angle
    const std::size_t b = col;
    while (col < line.size() && !separator(line[col])) ++col;
    const std::string_view item = line.substr(b, col - b);
    const std::optional<double> v = tavelox::textio::parse_double(item);
    if (!v || !std::isfinite(*v) || std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max()))
      return {static_cast<int>(k), item};
    out[k] = static_cast<float>(*v);
  }
  return {};
}

}  // namespace

void Read_NBZ_Raw_Data(std::string_view File_Name, int n, int& nperfiles, bool& Error, std::string& Message) {
  using namespace detail;
  Error = true;
  const std::string_view name = tx::trim_right(File_Name);
  auto fail = [&](std::string_view text) { Put_Message(Message, text); };
  if (n < 1 || n > kMaxProfiles) {
    fail("ERROR: number of detectors outside 1..2000 for " + std::string(name));
    return;
  }
  Text_File file;
  switch (Load_Text_File(name, kRawLineLength, file)) {
    case Open_Status::Missing:
      fail("ERROR 00: File not found");
      return;
    case Open_Status::Unreadable:
      fail("Error open file");
      return;
    case Open_Status::Ok:
      break;
  }
  const Name_Parts parts = Split_Name(name);
  const auto& lines = file.lines;
  const auto has = [&](std::size_t line) { return lines.size() >= line; };
  const auto nd = static_cast<std::size_t>(n);
  if (!has(1)) return fail("ERROR: Reading line #1");
  if (!has(2)) return fail("ERROR: Reading line #2: wavelength");
  // The wavelength is the number after its own key, wherever the line puts
  // it (a date with colons may stand before it); a line without the key
  // ("lambda: 2.52") gives the number after its first colon. The text of
  // line 2 never refuses the file: without a number the wavelength is 0.
  float wavelength = 0.0f;
  {
    const std::size_t k = lines[1].find(kWavelengthKey);
    const std::size_t colon = lines[1].find(':');
    std::optional<double> v;
    if (k != std::string_view::npos)
      v = First_Number(lines[1].substr(k + kWavelengthKey.size()));
    else if (colon != std::string_view::npos)
      v = First_Number(lines[1].substr(colon + 1));
    if (v) wavelength = static_cast<float>(*v);
  }
  if (!has(4)) return fail("ERROR: Reading line #4:");
  std::vector<float> eff(nd, 1.0f), shift(nd, 0.0f), counts(nd, 0.0f);
  if (numbers(lines[3], eff) != n) std::fill(eff.begin(), eff.end(), 1.0f);
  for (float& e : eff)
    if (e <= 0.0f) e = 1.0f;
  if (!Correct_Raw_Efficiency()) std::fill(eff.begin(), eff.end(), 1.0f);
  if (!has(5)) return fail("ERROR: Reading line #5: detectors shift");
  if (numbers(lines[4], shift) < n) {
    // Offsets the line does not give are 0.
    const int got = numbers(lines[4], shift);
    std::fill(shift.begin() + got, shift.end(), 0.0f);
  }
  static constexpr std::string_view kHeader[] = {
      "ERROR: Reading line #6: alpha1 divergency", "ERROR: Reading line #7: monitor value",
      "ERROR: Reading line #8: omega",             "ERROR: Reading line #9: sample temperature",
      "ERROR: Reading line #10: sample owner",     "ERROR: Reading line #12: descriptors",
      "ERROR: Reading line #12: descriptors"};
  for (std::size_t line = 6; line <= 12; ++line)
    if (!has(line)) return fail(kHeader[line - 6]);
  // Steps: every non-blank line after the header. A step whose angle or
  // counts do not read refuses the file (a count read as 0, or a point at
  // 2theta -shift, would pass for a measurement).
  std::size_t m = 0;
  std::vector<float> values(nd + 1, 0.0f);
  for (std::size_t l = 12; l < lines.size(); ++l) {
    if (blank_line(lines[l])) continue;
    ++m;
    if (const Bad_Item bad = step_numbers(lines[l], values); bad.index >= 0) {
      std::string what = "no angle";
      if (!bad.text.empty()) {
        const std::string item = "\"" + std::string(bad.text.substr(0, 20)) + "\" is not a number";
        what = bad.index == 0 ? "the angle " + item
                              : "the count of detector " + tavelox::textio::fmt_i(bad.index, 0) + " " + item;
      }
      return fail("ERROR: Reading line #" + tavelox::textio::fmt_i(static_cast<long long>(l) + 1, 0) + ": " + what +
                  " (file " + std::string(name) + ")");
    }
  }
  Profile_Table_Type& t = Profile_Table();
  if (nperfiles < 0 || nperfiles + n > kMaxProfiles) return fail("The maximum number of profiles has been attained!");
  // New slots nperfiles + 1 .. nperfiles + n.
  for (int j = 1; j <= n; ++j) {
    Diffraction_Pattern_Type& mono = t.Mono(nperfiles + j);
    PRF_Profile_Type& prf = t.Prf(nperfiles + j);
    Clear_Mono_Profile(mono);
    Clear_PRF_Profile(prf);
    mono.Title = "Detector No. " + tavelox::textio::fmt_i(j, 6) + " of " + parts.filename;
    mono.Scattering_Variable = "2theta";
    mono.Npts = static_cast<int>(m);
    mono.X.assign(m, 0.0f);
    mono.Y.assign(m, 0.0f);
    mono.X_Allocated = mono.Y_Allocated = true;
    mono.Conversion[0] = mono.Conversion[1] = wavelength;
    prf.Filename = parts.filename;
    prf.Directory = parts.directory.empty() ? std::string(" ") : parts.directory;
    prf.Kind = "RAW";
  }
  // Each step: the angle, then the counts (missing ones 0); a further
  // number on the line is not kept.
  std::size_t i = 0;
  for (std::size_t l = 12; l < lines.size(); ++l) {
    if (blank_line(lines[l])) continue;
    std::fill(values.begin(), values.end(), 0.0f);
    step_numbers(lines[l], values);
    for (std::size_t j = 0; j < nd; ++j) {
      Diffraction_Pattern_Type& mono = t.Mono(nperfiles + static_cast<int>(j) + 1);
      mono.X[i] = values[0] - shift[j];
      mono.Y[i] = values[j + 1] / eff[j];
    }
    ++i;
  }
  constexpr float kHuge = std::numeric_limits<float>::max();
  for (int j = 1; j <= n; ++j) {
    Diffraction_Pattern_Type& mono = t.Mono(nperfiles + j);
    mono.X_Min = mono.Y_Min = kHuge;
    mono.X_Max = mono.Y_Max = -kHuge;
    for (std::size_t q = 0; q < m; ++q) {
      mono.X_Min = std::min(mono.X_Min, mono.X[q]);
      mono.X_Max = std::max(mono.X_Max, mono.X[q]);
      mono.Y_Min = std::min(mono.Y_Min, mono.Y[q]);
      mono.Y_Max = std::max(mono.Y_Max, mono.Y[q]);
    }
  }
  nperfiles += n;
  Error = false;
}

}  // namespace plot::profile_tools
