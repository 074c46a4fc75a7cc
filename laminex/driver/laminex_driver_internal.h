// Helpers shared by the driver, refinement and result-file sources.
#ifndef LAMINEX_DRIVER_INTERNAL_H
#define LAMINEX_DRIVER_INTERNAL_H

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace laminex::detail {

// One record written by a Fortran-style format.
inline std::string F(std::string_view format_text, std::initializer_list<tavelox::textio::OutItem> items) {
  return tavelox::textio::write(format_text, items);
}

// Cuts blanks, tabs and carriage returns at both ends; a string of nothing else comes back empty,
// since e stops at b.
inline std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// Leading blanks are kept and, unlike in Trim, a tab at the end stops the cut.
inline std::string Right_Trim(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(0, e));
}

// Free-format words: separated by blanks, tabs or commas.
inline std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      // Only non-empty words are stored, so "1,,2" gives two words and an empty field leaves no
      // trace. The clear brings the moved-from string back to a known state.
      if (!cur.empty()) w.push_back(std::move(cur)), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(std::move(cur));
  return w;
}

// Takes the whole word or fails with v untouched. A Fortran exponent is accepted: "1.5D3" becomes
// "1.5e3" and gives 1500.
inline bool Parse_Real(const std::string& w, double& v) {
  if (w.empty()) return false;
  std::string t = w;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  errno = 0;
  const double r = std::strtod(t.c_str(), &end);
  // An end short of the word rejects "12abc"; strtod itself reads "inf" and "nan", so isfinite has
  // to turn them away.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(r)) return false;
  v = r;
  return true;
}

inline bool Parse_Int(const std::string& w, int& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long r = std::strtol(w.c_str(), &end, 10);
  // long can be wider than int, so the range is checked before the cast. "3.0" fails because
  // strtol stops at the point.
  if (end != w.c_str() + w.size() || errno == ERANGE || r < -2147483647L || r > 2147483647L) return false;
  v = static_cast<int>(r);
  return true;
}

// Writes a record to a unit, or to the console when unit is 6.
void Put(int unit, std::string_view line);

}  // namespace laminex::detail

#endif
