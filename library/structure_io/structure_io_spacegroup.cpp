// Space groups as the structure readers build them, through the symmetry
// module's Set_SpaceGroup; a group given as its complete operator list is named
// by the symmetry module's identification from operators. No group arithmetic
// here: the symmetry module owns it. Errors: Symmetry_Error.
#include <string>

#include "foundations/core_ascii.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

void Build_SpaceGroup(std::string_view text, SpaceGroup_Type& spg, std::span<const std::string> ops, int count,
                      std::string_view mode) {
  if (mode.empty())
    symmetry::Set_SpaceGroup(text, spg);
  else if (mode == "GEN" || mode == "FIX")
    symmetry::Set_SpaceGroup(text, spg, ops, count, mode);
  else
    symmetry::Set_SpaceGroup(text, spg, mode);
  const std::size_t colon = text.find(':');
  if (symmetry::Symmetry_Error && mode.empty() && colon != std::string_view::npos) {
    // 'I 41/a m d :2', as the CIF setting marks are rewritten, is the table's
    // 'I 41/a m d' with choice 2: the group is built from the Hall symbol of
    // that row.
    spgtables::Ensure_SpaceGroup_Table();
    const std::string head = upper_ascii(detail::trimmed(text.substr(0, colon)));
    const std::string choice = upper_ascii(detail::trimmed(text.substr(colon + 1)));
    for (const auto& row : spgtables::SpaceGroup_Info_Table) {
      const std::string key = upper_ascii(row.HM.trimmed());
      if ((key == head && upper_ascii(row.Choice.trimmed()) == choice) || key == head + ":" + choice) {
        symmetry::Set_SpaceGroup(row.Hall.trimmed(), spg);
        break;
      }
    }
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
