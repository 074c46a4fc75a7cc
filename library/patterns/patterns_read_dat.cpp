// The default constant-step reader: comment lines ("!" or "#") with legends,
// scattering variable, sample temperature and title; at most seven title
// lines; the range line "first step last [title]" or a "BANK" line; then the
// intensities in free format. Variances are |Y| (counting statistics; a
// negative count from a background-subtracted file must not give a negative
// variance).
#include <array>
#include <cmath>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_words.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

constexpr std::size_t kDatLineLength = 180;
constexpr std::string_view kRangeError = " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !";

void apply_tsamp(std::string_view line, Diffraction_Pattern_Type& pat) {
  const std::size_t p = line.find("TSAMP");
  if (p == std::string_view::npos) return;
  float t = 0.0f;
  pat.T_Sample = detail::first_number(line.substr(p + 5), t) ? t : 0.0f;
}

void apply_comment(std::string_view line, Diffraction_Pattern_Type& pat, bool& title_set) {
  if (const std::size_t p = line.find("Legend_X"); p != std::string_view::npos)
    pat.Legend_X = detail::after_separator(line, p, 8);
  if (const std::size_t p = line.find("Legend_Y"); p != std::string_view::npos)
    pat.Legend_Y = detail::after_separator(line, p, 8);
  if (const std::size_t p = line.find("Scattering variable:"); p != std::string_view::npos)
    pat.Scattering_Variable = detail::rest_after(line, p, 20);
  apply_tsamp(line, pat);
  if (const std::size_t p = line.find("TITLE"); p != std::string_view::npos) {
    const std::size_t from = p + 6;
    pat.Title = from < line.size() ? textio::trim_right(line.substr(from)) : std::string_view{};
    title_set = true;
  }
}

// "BANK" form: bank number and Npts in columns 5-41, first x and step in 47-90.
bool read_bank_line(std::string_view line, Diffraction_Pattern_Type& pat) {
  const auto cols = [&](std::size_t a, std::size_t b) {
    return a > line.size() ? std::string_view{} : line.substr(a - 1, b - a + 1);
  };
  std::string part(cols(5, 41));
  detail::Line_Reader tmp(0);
  tmp.rec = part;
  detail::Free_Numbers nums(tmp);
  nums.start_on_current();
  int bank = 0;
  int npts = 0;
  if (nums.next_int(bank, true) != 0 || nums.next_int(npts, true) != 0) return false;
  tmp.rec = std::string(cols(47, 90));
  nums.start_on_current();
  float x0 = 0.0f;
  float step = 0.0f;
  if (nums.next_float(x0, true) != 0 || nums.next_float(step, true) != 0) return false;
  pat.Npts = npts;
  pat.X_Min = x0;
  pat.Step = step;
  pat.X_Max = x0 + static_cast<float>(npts - 1) * step;
  return true;
}

// Three-number form; false when the first three words are not three numbers.
bool read_three_numbers(std::string_view line, Diffraction_Pattern_Type& pat, bool& step_zero) {
  std::array<std::string, 10> words;
  for (auto& w : words) w.assign(20, ' ');
  int count = 0;
  strings::Split_Words(line, words, count);
  if (count < 3) return false;
  std::string joined;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) joined += ' ';
    joined += textio::trim(words[static_cast<std::size_t>(k)]);
  }
  std::array<float, 3> v{};
  std::array<int, 3> iv{};
  int n = 0;
  strings::GETNUM(joined, v, iv, n);
  if (strings::Strings_Error || n != 3) {
    strings::Clear_Error_Strings();
    return false;
  }
  if (v[1] <= 1.0e-6f) {
    step_zero = true;
    return true;
  }
  pat.X_Min = v[0];
  pat.Step = v[1];
  pat.X_Max = v[2];
  // Halves away from zero: (last - first)/step of 99.5 gives 101 points.
  const float count_f = (v[2] - v[0]) / v[1] + 1.0f;
  pat.Npts = std::abs(count_f) > static_cast<float>(kMaxPatternPoints) ? kMaxPatternPoints + 1 : nint(count_f);
  // Title text after the third word, from the second character after it.
  std::size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    while (p < line.size() && line[p] == ' ') ++p;
    while (p < line.size() && line[p] != ' ') ++p;
  }
  if (p + 1 < line.size() && !textio::is_blank(line.substr(p + 1))) pat.Title = textio::trim_right(line.substr(p + 1));
  return true;
}

}  // namespace

void Read_Pattern_Dat(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  pat.Scattering_Variable = "2theta";
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = pat.Monitor = 0.0f;
  pat.X_Min = pat.X_Max = pat.Step = 0.0f;
  bool title_set = false;
  int title_lines = 0;
  detail::Line_Reader r(unit);
  std::string line;
  for (;;) {
    if (r.next(kDatLineLength) != 0) {
      r.fail(" End of file *.dat");
      return;
    }
    line.assign(textio::trim_left(r.rec));
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
      apply_comment(line, pat, title_set);
      continue;
    }
    if (line.compare(0, 4, "BANK") == 0) {
      if (!read_bank_line(line, pat)) {
        r.fail(kRangeError);
        return;
      }
      // A zero step would put every point at the first x.
      if (pat.Step <= 1.0e-6f) {
        r.fail(detail::kZeroStep);
        return;
      }
      break;
    }
    bool step_zero = false;
    if (read_three_numbers(line, pat, step_zero)) {
      if (step_zero) {
        r.fail(detail::kZeroStep);
        return;
      }
      break;
    }
    apply_tsamp(line, pat);
    if (!title_set) {
      pat.Title = line;
      title_set = true;
    }
    if (++title_lines > 7) {
      r.fail(" Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
      return;
    }
  }
  if (pat.Npts <= 10 || pat.X_Min > pat.X_Max || pat.Step > pat.X_Max) {
    r.fail(kRangeError);
    return;
  }
  if (!detail::points_within_limit(r, pat.Npts)) return;
  Allocate_Diffraction_Pattern(pat);
  detail::Free_Numbers nums(r);
  nums.start_new_record();
  for (std::size_t i = 0; i < pat.Y.size(); ++i) {
    if (nums.next_float(pat.Y[i]) != 0) {
      r.fail(" Error in Intensity file, Number of intensities values is wrong!!");
      return;
    }
  }
  for (std::size_t i = 0; i < pat.Y.size(); ++i) pat.Sigma[i] = std::abs(pat.Y[i]);
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
  if (pat.Scattering_Variable == "2theta" && pat.X_Max > 180.0f) pat.Scattering_Variable = "TOF";
}

}  // namespace tavelox::patterns
