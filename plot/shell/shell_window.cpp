// The plotting program's main window: kit window, split, bars and the
// connection of the plot state to the picture child.
#include "plot/shell/shell_window.h"

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_state.h"

namespace plot::shell {

namespace ui = platform::ui;

std::string Main_Window_Title() { return "Vellumar-2006 Version: 0.50-2012"; }

Plot_Window Open_Plot_Window(int width, int height) {
  Plot_Window w;
  const Preferences_Type& p = Preferences();
  ui::MainWindowSpec spec;
  spec.title = Main_Window_Title();
  spec.width = width > 0 ? width : p.Main_Width;
  spec.height = height > 0 ? height : p.Main_Height;
  spec.flags = 39;
  // The menu is the program's resource; a window without one still opens.
  spec.menu = ui::find_menu(kMainMenu, "Open_Plot_Window") != nullptr ? kMainMenu : 0;
  ui::Clear_Ui_Error();
  w.main = ui::WindowOpen(spec);
  // A thin pane on top for the drawing's messages, the plot below it.
  const ui::SplitWindows s = ui::WindowSplit({ui::SplitOrientation::Stacked, 0.06f});
  w.pane = s.pane;
  w.picture = s.child;
  ui::WEditFile(w.pane);
  if (!Put_Status_Text(5, "none")) w.error = ui::Ui_Error_Text();
  std::string message;
  if (!Show_Toolbars(kToolbarNone, 0, message) && w.error.empty()) w.error = message;
  Shell().Toolbar_First = kToolbarNone;
  Shell().Toolbar_Fourth = 0;
  views::Plot_State& ps = views::Plot();
  ps.Window = w.picture;
  const ui::WindowSize size = ui::window_size(w.picture);
  if (size.width > 0 && size.height > 0) {
    ps.Pixel_Width = size.width;
    ps.Pixel_Height = size.height;
  }
  views::Plot_Title_Screen();
  return w;
}

void Show_Plot_Messages(const Plot_Window& w) {
  views::Plot_State& ps = views::Plot();
  if (ps.Messages.empty() || w.pane <= 0) return;
  ui::WindowSelect(w.pane);
  for (const std::string& m : ps.Messages) ui::append_text(m + "\r\n");
  ps.Messages.clear();
  ui::WindowSelect(w.picture);
}

}  // namespace plot::shell
