// The dimensions file zenthrop.dim of the refinement program: its four array
// limits by line number and the window fraction of its first "shorten" line
// from the fifth on, read and rewritten in place.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundations/messages.h"
#include "toolbar/toolbar.h"

namespace tavelox::toolbar {

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

std::optional<double> real_number(std::string_view t) {
  std::size_t b = t.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::nullopt;
  std::size_t e = t.find_first_of(" \t,!", b);
  const std::string word(t.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

const std::vector<std::string>& Default_Dimension_Lines() {
  static const std::vector<std::string> lines{
      "MaxPOINT  = 50000     ! Maximum number of data points per pattern",
      "MaxREFLX  = 20000     ! Maximum number of reflections",
      "MaxPARAM  =   300     ! Maximum number of free parameters",
      "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point",
      "shorten   =  0.7      ! Control the size of the window corresponding to the wzt2k program",
  };
  return lines;
}

// As the refinement reads it.
std::optional<long long> Read_Limit(std::string_view line) {
  const std::optional<int> v = refine::job::Dimension_Line_Value(line);
  if (!v) return std::nullopt;
  return *v;
}

Dimensions_File Read_Dimensions(std::string_view path) {
  std::vector<std::string> lines;
  std::ifstream in{std::string(path)};
  if (in) {
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  return Parse_Dimension_Lines(std::move(lines));
}

Dimensions_File Parse_Dimension_Lines(std::vector<std::string> lines) {
  Dimensions_File f;
  f.lines = std::move(lines);
  for (std::string& l : f.lines) l = rtrim(l);
  if (f.lines.size() < 4) {
    f.lines = Default_Dimension_Lines();
    return f;
  }
  // A line the refinement cannot read gives the standard it then runs with.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<long long> v = Read_Limit(f.lines[i]);
    f.values.limits[i] = v ? *v : kRefinementStandardLimits[i];
  }
  for (std::size_t i = 4; i < f.lines.size(); ++i) {
    if (f.lines[i].find("shorten") == std::string::npos) continue;
    const std::size_t p = f.lines[i].find('=');
    const std::optional<double> v =
        p == std::string::npos ? std::nullopt : real_number(std::string_view(f.lines[i]).substr(p + 1));
    f.values.shorten = v ? *v : 0.7;
    break;
  }
  return f;
}

std::vector<std::string> Rewrite_Dimensions(const std::vector<std::string>& lines, const Dimensions& d, bool* refused) {
  if (refused != nullptr) *refused = false;
  std::vector<std::string> out = lines;
  for (std::size_t i = 0; i < 4 && i < out.size(); ++i) {
    std::string& line = out[i];
    const std::size_t p = line.find('=');
    const std::size_t q = line.find('!');
    if (p == std::string::npos || q == std::string::npos || q <= p) continue;
    char number[32];
    std::snprintf(number, sizeof number, "%7lld", d.limits[i]);
    const std::string value = number;
    const std::string head = line.substr(0, p + 1);
    if (q == p + 1) {
      // "=!": no room at all; the value goes in between, a blank before "!".
      line = head + value + " " + line.substr(q);
    } else {
      const std::size_t field = q - p - 2;  // the characters after "=" up to two before "!"
      std::string text = value;
      if (text.size() < field) text.append(field - text.size(), ' ');
      // The place before "!" is the field's blank; in "=5000!" it holds the
      // old value's last digit, which must not join the new number.
      const char before = line[q - 1];
      line = head + text + (before == ' ' || before == '\t' ? line.substr(q - 1) : " " + line.substr(q));
    }
    // The refinement reads only the line's first 80 characters: a value that
    // widens a long line ("<72-character key> =5! a" set to 60000) would push
    // its "!" beyond them. The value then goes next to the "=", with a blank
    // before the "!" if there is room, and a line that cannot hold it at all
    // is refused, the file kept as it was.
    const std::string digits = value.substr(value.find_first_not_of(' '));
    for (const std::string& closer : {head + digits + " " + lines[i].substr(q), head + digits + lines[i].substr(q)}) {
      if (line.find('!') < kDimensionLineWidth) break;
      line = closer;
    }
    if (line.find('!') >= kDimensionLineWidth) {
      std::string key = rtrim(head.substr(0, p));
      key.erase(0, key.find_first_not_of(" \t"));
      messages::Error_Stop_Message("The value " + digits + " does not fit line " + std::to_string(i + 1) + " (" + key +
                                   ") of zenthrop.dim within the 80 characters the refinement reads: no value is "
                                   "written");
      if (refused != nullptr) *refused = true;
      return lines;
    }
    line = rtrim(line);
  }
  if (out.size() > 4) {
    for (std::size_t i = 4; i < out.size(); ++i) {
      std::string& line = out[i];
      if (line.find("shorten") == std::string::npos) continue;
      const std::size_t p = line.find('=');
      if (p == std::string::npos) break;
      char number[32];
      std::snprintf(number, sizeof number, "%6.3f", d.shorten);
      std::string text = number;
      if (text.size() > 6) text = "******";
      const std::size_t q = line.find('!', p);
      if (q != std::string::npos && q <= p + 8) {
        // The seven places would reach the comment: the value goes before its "!".
        line = line.substr(0, p + 1) + " " + text + " " + line.substr(q);
      } else {
        if (line.size() < p + 9) line.append(p + 9 - line.size(), ' ');
        // The old value may start right after "=" ("shorten=0.65") or run
        // past the seven places: what of it is left outside them is blanked,
        // so none of its digits joins the new value.
        const bool runs_on = line[p + 8] != ' ' && line[p + 8] != '\t';
        if (line[p + 1] != ' ' && line[p + 1] != '\t') line[p + 1] = ' ';
        line.replace(p + 2, 7, text + " ");
        for (std::size_t k = p + 9; runs_on && k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '!';
             ++k)
          line[k] = ' ';
      }
      line = rtrim(line);
      break;
    }
  }
  for (std::string& l : out) l = rtrim(l);
  return out;
}

}  // namespace tavelox::toolbar
