// Space groups as the structure readers build them, through the symmetry
// module's Set_SpaceGroup; a group given as its complete operator list is named
// by the symmetry module's identification from operators. No group arithmetic
// here: the symmetry module owns it. Errors: Symmetry_Error.
#include <algorithm>
#include <string>

#include "foundations/core_ascii.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

// The table row a Hermann-Mauguin text names: its key ('P 1 21/C 1', over the
// twelve characters the table keeps, as the builder compares it), its key with
// the setting mark ('P N N N:1', also written 'P n n n :1'), or its key and a
// mark that is the table's Choice or, for an origin choice, the Choice's
// digit: origin choice 2 of the non-standard settings is kept as 'P N C B'
// with the Choice '2cab', and a CIF writes it 'P n c b:2'. Nullptr when the
// table has no such row.
const spgtables::SpaceGroup_Info_Entry_Type* table_row_of_hm(std::string_view text) {
  spgtables::Ensure_SpaceGroup_Table();
  const std::string symbol = upper_ascii(detail::trimmed(text));
  const std::string key(detail::trimmed(std::string_view(symbol).substr(0, std::min<std::size_t>(12, symbol.size()))));
  for (const auto& row : spgtables::SpaceGroup_Info_Table)
    if (upper_ascii(row.HM.trimmed()) == key) return &row;
  const std::size_t colon = symbol.find(':');
  if (colon == std::string::npos) return nullptr;
  const std::string head(detail::trimmed(std::string_view(symbol).substr(0, colon)));
  const std::string choice(detail::trimmed(std::string_view(symbol).substr(colon + 1)));
  if (head.empty() || choice.empty()) return nullptr;
  const bool origin = choice.size() == 1 && is_digit_ascii(choice[0]);
  for (const auto& row : spgtables::SpaceGroup_Info_Table) {
    const std::string row_key = upper_ascii(row.HM.trimmed());
    if (row_key == head + ":" + choice) return &row;
    if (row_key != head) continue;
    const std::string row_choice = upper_ascii(row.Choice.trimmed());
    if (row_choice == choice || (origin && !row_choice.empty() && row_choice[0] == choice[0])) return &row;
  }
  return nullptr;
}

// A text known to be a Hermann-Mauguin symbol (a CIF's H-M item): a table
// setting is built as the builder builds its symbol (a setting mark through
// the row's Hall symbol); any other text only by the Hermann-Mauguin parser.
// Left to the builder's own choice, a symbol the table lacks would be read as
// a Hall symbol: 'C 1 1 2' as a twofold along a.
void build_hermann_mauguin(std::string_view text, SpaceGroup_Type& spg) {
  const spgtables::SpaceGroup_Info_Entry_Type* row = table_row_of_hm(text);
  const bool marked = text.find(':') != std::string_view::npos;
  if (row == nullptr)
    symmetry::Set_SpaceGroup(text, spg, "HMS");
  else if (marked && upper_ascii(row->HM.trimmed()).find(':') == std::string::npos)
    symmetry::Set_SpaceGroup(row->Hall.trimmed(), spg);
  else
    symmetry::Set_SpaceGroup(text, spg);
}

}  // namespace

void Build_SpaceGroup(std::string_view text, SpaceGroup_Type& spg, std::span<const std::string> ops, int count,
                      std::string_view mode) {
  if (mode == "HMS") {
    build_hermann_mauguin(text, spg);
  } else if (mode.empty()) {
    symmetry::Set_SpaceGroup(text, spg);
  } else if (mode == "GEN" || mode == "FIX") {
    symmetry::Set_SpaceGroup(text, spg, ops, count, mode);
  } else {
    symmetry::Set_SpaceGroup(text, spg, mode);
  }
  if (symmetry::Symmetry_Error && mode.empty() && text.find(':') != std::string_view::npos) {
    // 'I 41/a m d :2', as the CIF setting marks are rewritten, is the table's
    // 'I 41/a m d' with choice 2: the group is built from the Hall symbol of
    // that row.
    if (const spgtables::SpaceGroup_Info_Entry_Type* row = table_row_of_hm(text))
      symmetry::Set_SpaceGroup(row->Hall.trimmed(), spg);
  }
  // A complete operator list is not looked up by the builder (a tvl file's
  // SYMM lines): when its operators are those of a table setting, the symmetry
  // module names it. A list that is no table setting keeps the builder's
  // "unknown".
  if (symmetry::Symmetry_Error || spg.Group_Number != 0 || spg.Multiplicity <= 0 ||
      symmetry::Info_Entry_Of_Operators(spg) == 0)
    return;
  symmetry::Get_Hall_From_Operators(spg);
  // The identification gives the table's key ('P 1 21/C 1'); a built group
  // writes its symbol with the lattice letter alone in upper case
  // ('P 1 21/c 1'), as every other path of the builder does.
  auto& hm = spg.HM_Symbol;
  for (std::size_t i = 1; i < hm.size(); ++i) hm[i] = lower_ascii(hm[i]);
}

}  // namespace tavelox::structure_io
