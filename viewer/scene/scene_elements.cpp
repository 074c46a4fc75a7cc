/*
 * Maps a two-character element symbol to a colour and a radius held in one compile-time table.
 * Both public lookups go through the same linear search, so they agree on which symbols are known,
 * and each supplies its own fallback when the search returns null. Nothing is cached or changed
 * between calls, so their order does not matter, and a caller that wants both values pays for two
 * scans.
 */
#include "viewer/scene/scene_elements.h"

#include <array>

namespace zenthrop::viewer {

namespace {

// The table's brace lists fill these members by position, so reordering the floats would still
// compile and put values in the wrong field.
struct Element_Row {
  const char* symbol;
  float red, green, blue, radius;
};

// Hydrogen to radon in order of atomic number; alpha is 1 in every row.
constexpr std::array<Element_Row, 86> kElements{{
    {"H", 0.8f, 0.8f, 0.8f, 0.37f},
    {"He", 0.8f, 0.8f, 0.8f, 0.32f},
    {"Li", 0.8f, 0.2f, 0.45f, 0.9f},
    {"Be", 0.1f, 0.5f, 0.65f, 0.5f},
    {"B", 0.4f, 0.9f, 0.25f, 0.32f},
    {"C", 0.6f, 0.6f, 0.6f, 0.77f},
    {"N", 0.2f, 0.7f, 0.2f, 0.75f},
    {"O", 0.8f, 0.1f, 0.1f, 1.26f},
    {"F", 0.23f, 0.23f, 0.89f, 1.18f},
    {"Ne", 0.5f, 0.5f, 0.5f, 0.38f},
    {"Na", 0.7f, 0.7f, 0.15f, 1.21f},
    {"Mg", 0.7f, 0.0f, 0.74f, 0.86f},
    {"Al", 0.0f, 0.4f, 0.94f, 0.6f},
    {"Si", 0.5f, 0.5f, 0.24f, 1.11f},
    {"P", 0.0f, 0.56f, 0.14f, 1.06f},
    {"S", 0.9f, 0.9f, 0.05f, 1.84f},
    {"Cl", 0.05f, 0.9f, 0.1f, 1.67f},
    {"Ar", 0.5f, 0.5f, 0.5f, 0.71f},
    {"K", 0.1f, 0.7f, 0.23f, 1.52f},
    {"Ca", 0.75f, 0.1f, 0.74f, 1.2f},
    {"Sc", 0.78f, 0.98f, 0.24f, 0.95f},
    {"Ti", 0.28f, 0.38f, 0.48f, 0.74f},
    {"V", 0.68f, 0.22f, 0.11f, 0.81f},
    {"Cr", 0.18f, 0.45f, 0.87f, 0.75f},
    {"Mn", 0.68f, 0.07f, 0.68f, 0.81f},
    {"Fe", 0.62f, 0.31f, 0.01f, 0.75f},
    {"Co", 0.78f, 0.18f, 0.28f, 0.78f},
    {"Ni", 0.28f, 0.68f, 0.81f, 0.7f},
    {"Cu", 0.05f, 0.05f, 0.59f, 0.7f},
    {"Zn", 0.85f, 0.15f, 0.59f, 0.88f},
    {"Ga", 0.05f, 0.15f, 0.49f, 0.69f},
    {"Ge", 0.45f, 0.45f, 0.49f, 1.22f},
    {"As", 0.75f, 0.75f, 0.79f, 1.19f},
    {"Se", 0.95f, 0.15f, 0.59f, 1.98f},
    {"Br", 0.45f, 0.75f, 0.19f, 1.95f},
    {"Kr", 0.95f, 0.65f, 0.89f, 0.88f},
    {"Rb", 0.55f, 0.05f, 0.59f, 1.7f},
    {"Sr", 0.75f, 0.65f, 0.29f, 1.35f},
    {"Y", 0.85f, 0.65f, 0.59f, 1.09f},
    {"Zr", 0.95f, 0.15f, 0.89f, 0.86f},
    {"Nb", 0.15f, 0.35f, 0.59f, 0.82f},
    {"Mo", 0.45f, 0.55f, 0.39f, 0.78f},
    {"Tc", 0.45f, 0.15f, 0.69f, 0.72f},
    {"Ru", 0.35f, 0.95f, 0.19f, 0.76f},
    {"Rh", 0.75f, 0.15f, 0.19f, 0.74f},
    {"Pd", 0.85f, 0.15f, 0.39f, 0.9f},
    {"Ag", 0.95f, 0.15f, 0.79f, 1.08f},
    {"Cd", 0.05f, 0.15f, 0.89f, 1.09f},
    {"In", 0.05f, 0.65f, 0.79f, 0.94f},
    {"Sn", 0.05f, 0.85f, 0.49f, 1.41f},
    {"Sb", 0.25f, 0.85f, 0.79f, 1.38f},
    {"Te", 0.15f, 0.45f, 0.39f, 2.21f},
    {"I", 0.75f, 0.85f, 0.19f, 2.06f},
    {"Xe", 0.05f, 0.45f, 0.59f, 1.08f},
    {"Cs", 0.15f, 0.35f, 0.59f, 1.85f},
    {"Ba", 0.65f, 0.65f, 0.59f, 1.52f},
    {"La", 0.85f, 0.05f, 0.89f, 1.4f},
    {"Ce", 0.95f, 0.05f, 0.29f, 1.3f},
    {"Pr", 0.05f, 0.95f, 0.59f, 1.2f},
    {"Nd", 0.15f, 0.15f, 0.89f, 1.18f},
    {"Pm", 0.45f, 0.45f, 0.59f, 1.17f},
    {"Sm", 0.25f, 0.85f, 0.09f, 1.15f},
    {"Eu", 0.85f, 0.15f, 0.59f, 1.25f},
    {"Gd", 0.15f, 0.75f, 0.19f, 1.13f},
    {"Tb", 0.55f, 0.55f, 0.59f, 1.12f},
    {"Dy", 0.85f, 0.85f, 0.06f, 1.1f},
    {"Ho", 0.35f, 0.45f, 0.59f, 1.1f},
    {"Er", 0.45f, 0.75f, 0.59f, 1.08f},
    {"Tm", 0.75f, 0.15f, 0.09f, 1.07f},
    {"Yb", 0.12f, 0.65f, 0.49f, 1.15f},
    {"Lu", 0.85f, 0.85f, 0.59f, 1.05f},
    {"Hf", 0.95f, 0.35f, 0.69f, 0.85f},
    {"Ta", 0.55f, 0.15f, 0.59f, 0.83f},
    {"W", 0.75f, 0.95f, 0.79f, 0.76f},
    {"Re", 0.55f, 0.45f, 0.59f, 0.72f},
    {"Os", 0.85f, 0.95f, 0.59f, 0.7f},
    {"Ir", 0.05f, 0.05f, 0.59f, 0.76f},
    {"Pt", 0.55f, 0.05f, 0.59f, 0.82f},
    {"Au", 0.55f, 0.45f, 0.59f, 1.0f},
    {"Hg", 0.45f, 0.45f, 0.59f, 1.16f},
    {"Tl", 0.15f, 0.05f, 0.59f, 1.48f},
    {"Pb", 0.05f, 0.75f, 0.59f, 1.33f},
    {"Bi", 0.85f, 0.65f, 0.59f, 1.46f},
    {"Po", 0.35f, 0.35f, 0.59f, 1.08f},
    {"At", 0.15f, 0.65f, 0.89f, 0.76f},
    {"Rn", 0.35f, 0.35f, 0.59f, 1.2f},
}};

// Neon and argon hold this same grey in the table, so the colour alone does not tell a caller that
// the symbol was unknown.
constexpr Colour kFallbackColour{0.5f, 0.5f, 0.5f, 1.0f};
// Gold's row also holds 1.0, so this radius is no sign of a failed lookup either.
constexpr float kFallbackRadius = 1.0f;

// The first row matching the two-character symbol: a one-letter element only
// as capital plus blank, a two-letter one as "Fe" or "FE".
const Element_Row* find_row(std::string_view symbol) noexcept {
  // Must come first, because the loop reads symbol[0] and symbol[1] without a check. An unpadded
  // "H" or an empty view ends here, so callers have to pad one-letter symbols.
  if (symbol.size() != 2) return nullptr;
  // Bound by reference because the row's address is returned: it points into the static table and
  // stays valid, where a copy would leave it dangling.
  for (const Element_Row& row : kElements) {
    const std::string_view s(row.symbol);
    if (s.size() == 1) {
      // Requiring the blank keeps "Cl" from stopping at the C row; the scan goes on to the Cl row.
      // A right-aligned " C" matches nothing.
      if (symbol[0] == s[0] && symbol[1] == ' ') return &row;
    } else if (symbol[0] == s[0] && (symbol[1] == s[1] || symbol[1] == s[1] - 'a' + 'A')) {
      // For the row Fe, 'e' - 'a' + 'A' is 'E', so either case of the second letter arrives here.
      // This relies on lower-case second letters in the table. The first letter is compared as it
      // stands, so "fe" is not found.
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

Colour Element_Color(std::string_view symbol) noexcept {
  const Element_Row* row = find_row(symbol);
  if (row == nullptr) return kFallbackColour;
  return {row->red, row->green, row->blue, 1.0f};
}

float Element_Radius(std::string_view symbol) noexcept {
  const Element_Row* row = find_row(symbol);
  return row == nullptr ? kFallbackRadius : row->radius;
}

}  // namespace zenthrop::viewer
