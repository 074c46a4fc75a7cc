// The colour table and the display texts of the structure-viewer files: the
// 19 named colours with their red, green and blue fractions, the colour of a
// text ("COLOR RED" becomes COLOR and the four numbers 1.00 0.00 0.00 1.00),
// the display text of an atom from the trailing text of its control-file
// line (after "#", up to its BOND, CONN or POLY instruction), and those
// instruction records. Texts are 1-based in the comments; no error state.
#ifndef REFINE_VIEWER_VIEWER_COLOURS_H
#define REFINE_VIEWER_VIEWER_COLOURS_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace refine::viewer {

struct Viewer_Colour {
  const char* Name;  // upper case, at most 9 characters
  float Red, Green, Blue;
};
inline constexpr int kViewerColourCount = 19;
inline constexpr std::array<Viewer_Colour, kViewerColourCount> kViewerColours = {{
    {"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},   {"YELLOW", 1.00f, 1.00f, 0.00f},
    {"RED", 1.00f, 0.00f, 0.00f},      {"GREEN", 0.00f, 1.00f, 0.00f},   {"BLUE", 0.00f, 0.00f, 1.00f},
    {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},  {"CYAN", 0.00f, 1.00f, 1.00f},
    {"BROWN", 0.54f, 0.27f, 0.07f},    {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
    {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},  {"PINK", 1.00f, 0.75f, 0.79f},
    {"DEEPPINK", 1.00f, 0.08f, 0.57f}, {"MAGENTA", 1.00f, 0.00f, 1.00f}, {"PURPLE", 0.63f, 0.12f, 0.94f},
    {"GOLD", 1.00f, 0.84f, 0.00f},
}};

// Red, green, blue of row (1..19) and 1.0, as 4F5.2 (" 1.00 0.08 0.57 1.00").
std::string Colour_Fractions_Text(int row);

// The first row found in text searching from row 19 down to row 1 (so
// DEEPPINK before PINK, DARKGREEN and SEAGREEN before GREEN), compared as
// written (the names are upper case); 0 when none. position: 0-based start.
int Find_Colour(std::string_view text, std::size_t& position) noexcept;

// The text from the colour name found in it to its end replaced by the
// colour's fractions and 1.0; unchanged without a colour name.
std::string Replace_Colour(std::string_view text);

// Which keywords end the display text of an atom.
struct Display_Terminators {
  bool Bond = true, Conn = true, Poly = true;
};

// The display text of an atom from its trailing text T (80 characters):
// after the first "#" (from the start when there is none) up to the
// character before the first terminator in the order BOND, CONN, POLY that
// the upper-case T holds (empty when it stands before the "#"); then, when
// the upper-case display text holds COLOR, the colour name found in the
// upper-case text (rows 19 to 1) is replaced from its position to the end by
// the colour's fractions and 1.0. Blank-padded to 132 characters.
std::string Atom_Display_Text(std::string_view trailing, Display_Terminators terminators = {});

// The BOND, CONN and POLY records of an atom, in that order: for each
// keyword in the upper-case trailing text, the text from it to its 80th
// character, as stored (not trimmed). None for a blank text.
std::vector<std::string> Atom_Instruction_Records(std::string_view trailing);

}  // namespace refine::viewer

#endif
