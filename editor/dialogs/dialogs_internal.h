// What the dialogs' sources share: the signed background kind of a pattern,
// the dialogs' own message loop and the resources shown with a dialog.
#ifndef EDITOR_DIALOGS_DIALOGS_INTERNAL_H
#define EDITOR_DIALOGS_DIALOGS_INTERNAL_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"

namespace editor::dialogs::detail {

// Nba of a pattern with its sign, whether the job holds it signed (the
// editor's form) or as |Nba| with the sign mark (the reader's).
int Signed_Nba(int pattern) noexcept;
void Set_Signed_Nba(int pattern, int nba) noexcept;

enum class Loop_Step { Continue, Close };
// Runs the kit's messages through handle until it closes the dialog; a
// close request closes it as Cancel. Returns the button that closed it.
int Run_Dialog_Loop(int dialog, const std::function<Loop_Step(const platform::ui::Message&)>& handle);

// Installs the editor's resources with the refinement dialogs' and family's;
// edit, when given, may change the copy of dialog's resource in family.
void Install_Family_Resources(std::vector<platform::ui::DialogResource> family, int dialog = 0,
                              const std::function<void(platform::ui::DialogResource&)>& edit = {});

// Sets beside on d's labels and headings numbered 20000 above a widget of d
// (one the program makes, not one of d's fields), so it stands by them.
void Place_Widgets_By_Labels(platform::ui::DialogResource& d);

// Shows dialog (modeless) from a copy of its resource that edit may change
// (title, group captions, initial field values).
bool Show_Dialog(int dialog, const std::function<void(platform::ui::DialogResource&)>& edit = {});
void Close_Dialog(int dialog);

// The help page of a dialog.
void Open_Help_Page(std::string_view page);

// A real written with a display format.
std::string Formatted(double value, std::string_view format);

void Note_Opened(int dialog) noexcept;

// The resources' parts: a control with its number, kind, caption and (a
// text field's) starting text; a dialog with its number, title and controls.
platform::ui::ControlResource control(int number, platform::ui::ControlKind kind, std::string caption,
                                      std::string text = {});
platform::ui::DialogResource dialog(int id, std::string caption, std::vector<platform::ui::ControlResource> controls);

}  // namespace editor::dialogs::detail

#endif
