// Generator table of the 230 space-group types and its look-up by number or
// short Hermann-Mauguin symbol. Sets SpgTables_Error / SpgTables_Error_Text.
// Reference: International Tables for Crystallography, Volume A.
#include <algorithm>
#include <optional>

#include "foundations/core_ascii.h"
#include "foundations/textio_numparse.h"
#include "foundations/strings_text.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/spgtables_data.h"

namespace tavelox::spgtables {

namespace {

constexpr std::size_t kSymbolWidth = 10;
constexpr std::size_t kTextStart = 11;  // 0-based position 11 is character 12
constexpr std::size_t kTextWidth = 109;
constexpr std::string_view kLookupError = " Error in the symbol or number of the space group";

struct GeneratorState {
  bool filled = false;
  std::array<Generator_Entry, kGeneratorEntries> table{};
};

GeneratorState& generator_state() noexcept {
  static GeneratorState state;
  return state;
}

// Writes all 230 entries: the symbol padded to ten positions, ":", the text.
void Set_Generator_Table() {
  GeneratorState& st = generator_state();
  for (std::size_t i = 0; i < st.table.size(); ++i) {
    const detail::GeneratorRow& row = detail::kGeneratorRows[i];
    std::string entry = textio::padded(row.symbol, kSymbolWidth);
    entry += ':';
    entry += row.text;
    st.table[i] = entry;
  }
  st.filled = true;
}

// The first value of a free-format read of one integer: the text up to the
// first blank, comma or slash after leading blanks ("r*c" gives c). Nothing
// for a blank text, a null value or a value that is not an integer.
std::optional<int> first_integer(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find_first_of(" ,/", start);
  std::string_view value = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  const std::size_t star = value.find('*');
  if (star != std::string_view::npos) {
    if (!textio::parse_int(value.substr(0, star))) return std::nullopt;
    value = value.substr(star + 1);
  }
  if (value.empty()) return std::nullopt;
  return textio::parse_int(value);
}

void fill_if_needed() {
  if (!generator_state().filled) Set_Generator_Table();
}

void copy_text(const Generator_Entry& entry, std::string& generators) {
  const std::string_view text = entry.view().substr(kTextStart, kTextWidth);
  if (generators.empty()) {
    generators.assign(text);
  } else {
    textio::assign_padded(generators, text);
  }
}

// Symbol positions 1-10 upper-cased, cut or blank-padded to the symbol's
// length, compared over that length.
bool symbol_matches(const Generator_Entry& entry, std::string_view upper_symbol) {
  for (std::size_t i = 0; i < upper_symbol.size(); ++i) {
    const char c = i < kSymbolWidth ? upper_ascii(entry[i]) : ' ';
    if (c != upper_symbol[i]) return false;
  }
  return true;
}

}  // namespace

const std::array<Generator_Entry, kGeneratorEntries>& SpaceGroup_Generator_Table() noexcept {
  return generator_state().table;
}

void Get_Generators_From_Table(std::string_view symbol, std::string& generators) {
  SpgTables_Error = false;
  fill_if_needed();
  const auto& table = generator_state().table;

  if (const std::optional<int> n = first_integer(symbol)) {
    if (*n >= 1 && *n <= kGeneratorEntries) {
      copy_text(table[static_cast<std::size_t>(*n - 1)], generators);
      return;
    }
  } else if (!symbol.empty()) {
    // An empty symbol would compare equal with every entry over zero
    // characters; like a blank one it names no group.
    const std::string upper = strings::Upper_Case_Copy(symbol);
    for (const Generator_Entry& entry : table) {
      if (symbol_matches(entry, upper)) {
        copy_text(entry, generators);
        return;
      }
    }
  }
  set_error(SpgTables_Error, SpgTables_Error_Text, kLookupError);
}

}  // namespace tavelox::spgtables
