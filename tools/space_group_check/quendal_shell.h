// The fields of quendal's dialog 102 as the shell and the Browse action put
// and get them: texts and formatted reals in the dialog's model, the two
// drop-down lists as widgets, and the enabled state of the fields that only
// one data kind uses (kept by the program: the dialog model has none).
#ifndef TOOLS_SPACE_GROUP_CHECK_QUENDAL_SHELL_H
#define TOOLS_SPACE_GROUP_CHECK_QUENDAL_SHELL_H

#include <optional>
#include <string>
#include <string_view>

namespace quendal {

void Put_Text(int field, std::string_view text);
std::string Get_Text(int field);
// A real written with a display format "(f12.4)"; a value too wide for an F
// format is written as wide as it needs, so that the field reads back.
void Put_Real(int field, float value, std::string_view format);
// The real of a field; nothing (the input-error state set) when it does not read.
std::optional<float> Get_Real(int field);
void Select_Entry(int list, int entry);
int Selected_Entry(int list);
// The single-crystal fields (1026, 1027) against the powder ones (1009, 1010,
// 1011, 1015).
void Set_Powder_Field_States(bool powder);
bool Field_Enabled(int field);
// Shows the dialog's current values on screen (the dialog is shown again).
void Refresh_Dialog();
// The input-error state of the real fields: read and cleared.
bool Take_Input_Error();

}  // namespace quendal

#endif
