// What the conversions' sources share: the template's marks, and showing,
// filling and running the dialogs of this folder (shown modeless, each with
// its own loop on the kit's messages).
#ifndef EDITOR_CONVERSIONS_CONVERSIONS_INTERNAL_H
#define EDITOR_CONVERSIONS_CONVERSIONS_INTERNAL_H

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui_backend.h"

namespace editor::conversions::detail {

struct Template_State {
  bool Phase_Imported = false;  // pages 252 and 259 show phase 1 of the job
  bool Magnetic = false;        // the "Magnetic Phase" box of page 252
};
Template_State& Template_Marks() noexcept;

// Installs the editor's resources with this folder's and shows the dialogs
// modeless, in order.
void Show_Dialogs(std::initializer_list<int> dialogs);
// Closes them and removes their widgets.
void Close_Dialogs(std::initializer_list<int> dialogs);

enum class Step { Continue, Close };
// Hands every message to handle until it closes; a close request closes.
void Run_Loop(int dialog, const std::function<Step(const platform::ui::Message&)>& handle);

// A widget (when one has the number) or a control of a shown dialog greyed
// or enabled.
void Enable(int dialog, int control, bool on);
void Put_Text(int dialog, int control, std::string_view text);
std::string Get_Text(int dialog, int control);
bool Get_Box(int dialog, int control);
void Put_Box(int dialog, int control, bool on);
std::optional<int> Get_Integer(int dialog, int control);
void Put_Integer(int dialog, int control, int value);
// A real of a text field; nothing for a blank or malformed one.
std::optional<float> Get_Real(int dialog, int control);
// A real written with a display format such as "(f10.4)".
std::string Formatted(double value, std::string_view format);

}  // namespace editor::conversions::detail

#endif
