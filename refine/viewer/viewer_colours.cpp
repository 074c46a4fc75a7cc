// The colour table and display texts of the structure-viewer files.
#include "refine/viewer/viewer_colours.h"

#include <algorithm>

#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"

namespace refine::viewer {
namespace {

namespace tx = tavelox::textio;

// Trailing text is brought to this length before any search, so instruction records run to its
// last column, blanks included.
constexpr std::size_t kTrailingLength = 80;
constexpr std::size_t kDisplayLength = 132;

// Changes characters one for one, so a position found in the upper-case copy is valid in the
// original text.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = tavelox::upper_ascii(c);
  return u;
}

// Cuts a longer text as well as filling a shorter one; the result has exactly n characters.
std::string padded(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

}  // namespace

// Rows count from 1, and a row outside the table gives an empty text.
std::string Colour_Fractions_Text(int row) {
  if (row < 1 || row > kViewerColourCount) return {};
  const Viewer_Colour& c = kViewerColours[static_cast<std::size_t>(row - 1)];
  std::string out;
  tx::put_f(out, c.Red, 5, 2);
  tx::put_f(out, c.Green, 5, 2);
  tx::put_f(out, c.Blue, 5, 2);
  tx::put_f(out, 1.0f, 5, 2);
  return out;
}

// Table order decides, not place in the text: "RED GOLD" gives GOLD, row 19, at position 4. Test
// the returned row for success, since position 0 is also a valid match.
int Find_Colour(std::string_view text, std::size_t& position) noexcept {
  for (int row = kViewerColourCount; row >= 1; --row) {
    const std::size_t p = text.find(kViewerColours[static_cast<std::size_t>(row - 1)].Name);
    if (p != std::string_view::npos) {
      position = p;
      return row;
    }
  }
  position = 0;
  return 0;
}

std::string Replace_Colour(std::string_view text) {
  std::size_t p = 0;
  const int row = Find_Colour(text, p);
  if (row == 0) return std::string(text);
  // Whatever follows the colour name is dropped, and the blank before the name stays.
  return std::string(text.substr(0, p)) + Colour_Fractions_Text(row);
}

std::string Atom_Display_Text(std::string_view trailing, Display_Terminators terminators) {
  const std::string t = padded(trailing, kTrailingLength);
  const std::string u = upper(t);
  const std::size_t hash = u.find('#');
  const std::size_t first = hash == std::string::npos ? 0 : hash + 1;
  std::size_t end = t.size();
  std::size_t p = std::string::npos;
  // Keyword order decides, not position: with both BOND and CONN present the text ends at BOND,
  // even when CONN stands earlier. A disabled keyword is not searched for.
  if (terminators.Bond && (p = u.find("BOND")) != std::string::npos) {
    end = p;
  } else if (terminators.Conn && (p = u.find("CONN")) != std::string::npos) {
    end = p;
  } else if (terminators.Poly && (p = u.find("POLY")) != std::string::npos) {
    end = p;
  }
  // The test also guards the unsigned subtraction, which would wrap when the keyword stands before
  // the "#".
  std::string d = end > first ? t.substr(first, end - first) : std::string();
  const std::string du = upper(d);
  if (du.find("COLOR") != std::string::npos) {
    std::size_t at = 0;
    const int row = Find_Colour(du, at);
    // The position comes from the upper-case copy, but the cut is made in d, so the kept part
    // retains its case: "Color red" becomes "Color " and the four numbers.
    if (row != 0) d = d.substr(0, at) + Colour_Fractions_Text(row);
  }
  return padded(d, kDisplayLength);
}

std::vector<std::string> Atom_Instruction_Records(std::string_view trailing) {
  std::vector<std::string> out;
  const std::string t = padded(trailing, kTrailingLength);
  if (tx::trim_right(t).empty()) return out;
  const std::string u = upper(t);
  for (const char* key : {"BOND", "CONN", "POLY"}) {
    const std::size_t p = u.find(key);
    // A record is not cut at the next keyword, so a BOND record also carries a CONN instruction
    // that follows it.
    if (p != std::string::npos) out.push_back(t.substr(p));
  }
  return out;
}

}  // namespace refine::viewer
