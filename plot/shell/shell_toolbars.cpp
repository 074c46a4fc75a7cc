// The main window's tool-bar row and five-part status bar over the kit's
// widgets; the button pictures are drawn with the graphics layer.
#include "plot/shell/shell_toolbars.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/views_temp_files.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr int kBar30101[] = {40014, 40044, 0,     40122, 0,     40104, 40117, 40129, 40134, 40142, 40135, 40016,
                             40108, 40112, 40161, 40155, 0,     40188, 0,     40140, 40128, 40132, 40107, 0,
                             40130, 0,     40019, 0,     40005};
constexpr int kBar30102[] = {40014, 40044, 0,     40122, 0,     40095, 40099, 0,     40096, 40097, 0,
                             40138, 40139, 0,     40110, 0,     40104, 40117, 40129, 40134, 40142, 40135,
                             40016, 40108, 40112, 40161, 40155, 0,     40188, 0,     40140, 40128, 40132,
                             40107, 0,     40130, 0,     40019, 0,     40005};
constexpr int kBar30103[] = {40014, 40044, 0,     40122, 0,     40027, 40031, 40028, 40125, 40022, 0,
                             40110, 0,     40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108, 40153,
                             40161, 40155, 0,     40188, 0,     40143, 40128, 40132, 40107, 0,     40130,
                             0,     40019, 0,     40005};
// Besides filling the fourth position, this sequence is how Shown_Toolbars recognises that bar at
// the end of the row, so its order counts in both places.
constexpr int kBar30104[] = {40133, 40106, 40109, 40116, 0, 40118, 40119, 0, 40136, 40137, 0, 40113, 40105, 0, 40021};

struct Tip {
  int command;
  const char* text;
};
// A command may be missing here, as 40112, 40113 and 40140 are; its button then has an empty tip
// and a numeric label.
constexpr Tip kTips[] = {
    {40005, "Exit Program"},
    {40014, "Open Data File"},
    {40016, "Select a PRF file"},
    {40019, "Reset program"},
    {40021, "Focus option"},
    {40022, "OpenGL 3D model"},
    {40027, "Graphic 2D"},
    {40028, "Graphic 3D"},
    {40031, "Graphic 2D contour"},
    {40044, "Save Plot to File"},
    {40095, "Profile fitting enabled"},
    {40096, "Peak detection enabled"},
    {40097, "Peak detection disabled"},
    {40099, "Profile fitting disabled"},
    {40104, "Edit a VMF file"},
    {40105, "Shift all profiles graphically"},
    {40106, "Left"},
    {40107, "Text editor"},
    {40108, "Run Zenthrop Studio"},
    {40109, "Right"},
    {40110, "Set a excluded region"},
    {40116, "Right"},
    {40117, "Launch VMF editor"},
    {40118, "Go Up"},
    {40119, "Go Down"},
    {40122, "Print Plot"},
    {40125, "Graphic 3D Surface"},
    {40128, "Open a console window"},
    {40129, "Run Kestrav"},
    {40130, "Go Vellumar-2006 home page"},
    {40132, "Windows explorer"},
    {40133, "All left"},
    {40134, "Run Gdensmap"},
    {40135, "Run Zenthrop"},
    {40136, "Contract graph"},
    {40137, "Expand graph"},
    {40138, "Background detection enabled"},
    {40139, "Background detection disabled"},
    {40142, "Run  Morvane"},
    {40143, "Run Crystallographic Calculator"},
    {40153, "View CIF file"},
    {40155, "View result of sequential refinements"},
    {40161, "Run Zenthrop sequential refinement"},
    {40188, "Run DicVol"},
};

// A button's picture: a tile in the colour of its group with a short label
// (the initials of its tip, or the last two digits of a command without one).
std::string label_of(int command) {
  // Takes the first letters of the first two words: "Open Data File" gives "OD" and "Left" gives
  // "L". Repeated spaces do no harm, as "Run  Morvane" gives "RM". Command 40113 has no tip and
  // gives "13".
  const std::string_view tip = Toolbar_Tip(command);
  std::string s;
  bool start = true;
  for (char ch : tip) {
    if (ch == ' ') {
      start = true;
    } else if (start && s.size() < 2) {
      s += ch;
      start = false;
    } else {
      start = false;
    }
  }
  if (s.empty()) s = std::to_string(command % 100);
  return s;
}

gfx::Colour tile_of(int command) {
  // Commands outside the three groups, such as those for files and other programs, get the grey
  // tile.
  switch (command) {
    case 40133: case 40106: case 40109: case 40116: case 40118: case 40119: case 40136: case 40137: case 40113:
    case 40105: case 40021:
      return gfx::rgb(200, 220, 255);  // view navigation
    case 40095: case 40099: case 40096: case 40097: case 40138: case 40139: case 40110:
      return gfx::rgb(255, 230, 190);  // calculation tools
    case 40027: case 40028: case 40031: case 40125: case 40022:
      return gfx::rgb(210, 250, 210);  // graph kinds
    default: return gfx::rgb(235, 235, 235);
  }
}

std::string picture_folder() { return views::Program_Temp_Folder("vellumar-tools"); }

}  // namespace

std::span<const int> Toolbar_Commands(int tool_bar) noexcept {
  // The spans point into the constant tables above, so they stay valid for the whole run.
  // Separators are included, and callers must skip the zeros.
  switch (tool_bar) {
    case 30101: return kBar30101;
    case 30102: return kBar30102;
    case 30103: return kBar30103;
    case 30104: return kBar30104;
    default: return {};
  }
}

std::string_view Toolbar_Tip(int command) noexcept {
  // The returned view refers to a string literal, so it can be kept without a copy.
  for (const Tip& t : kTips)
    if (t.command == command) return t.text;
  return {};
}

std::string Toolbar_Picture(int command) {
  const std::string folder = picture_folder();
  const std::string path = folder + "/tool16_" + std::to_string(command) + ".png";
  // Drawn once per run: a file left by another version is not trusted.
  static std::set<int> drawn;
  // Both conditions are needed: a picture drawn in this run whose file has since been deleted is
  // drawn again.
  if (drawn.count(command) != 0 && platform::os::file_exists(path)) return path;
  if (!views::Make_Program_Temp_Folder(folder)) return {};
  gfx::Raster r(16, 16, tile_of(command));
  gfx::Canvas c(r);
  // Units 0 to 15 span the 16 pixels, so the rectangle runs along the outermost pixels and 7.5 is
  // the middle of the tile.
  c.set_units({0.0, 0.0, 15.0, 15.0});
  c.set_colour(gfx::rgb(90, 90, 90));
  c.rectangle(0.0, 0.0, 15.0, 15.0);
  c.set_colour(gfx::kBlack);
  const std::string label = label_of(command);
  // Two characters are set narrower than one so that both fit inside the border.
  c.set_char_size(label.size() > 1 ? 0.36f : 0.5f, 0.5f);
  c.text(7.5, 4.0, label, gfx::Align::Centre);
  if (!gfx::write_png(r, path)) return {};
  // Noted only after a successful write, so a failed picture is tried again at the next call.
  drawn.insert(command);
  return path;
}

bool Show_Toolbars(int first, int fourth, std::string& message) {
  message.clear();
  // The comparison uses what the widget holds, not what Shell() remembers, so a row removed
  // elsewhere is noticed and made again.
  const Toolbar_Positions now = Shown_Toolbars();
  if (now.first == first && now.fourth == fourth) return true;
  // The old row goes before the new one is ready. If a picture or the new widget then fails, the
  // window is left without the old row and message says why.
  if (now.first != 0) ui::remove_widget(now.first);
  if (first == 0 && fourth == 0) return true;
  std::vector<ui::ToolButton> buttons;
  for (int bar : {first, fourth}) {
    for (int command : Toolbar_Commands(bar)) {
      if (command == 0) continue;  // the kit's bar keeps no separators
      const std::string picture = Toolbar_Picture(command);
      if (picture.empty()) {
        message = "Unable to write the tool-bar picture of " + std::to_string(command);
        return false;
      }
      buttons.push_back({command, picture, std::string(Toolbar_Tip(command))});
    }
  }
  // One widget carries both bars under the first bar's number. Positions 30102 and 30104 give
  // widget 30102 with 29 + 11 = 40 buttons.
  const int id = first != 0 ? first : fourth;
  if (!ui::WToolBarCreate(id, 16, std::move(buttons))) {
    message = ui::Ui_Error_Text();
    return false;
  }
  return true;
}

Toolbar_Positions Shown_Toolbars() {
  for (int id : {30101, 30102, 30103, 30104}) {
    const ui::Widget* w = ui::find_widget(id);
    if (w == nullptr || w->kind != ui::WidgetKind::ToolBar) continue;
    Toolbar_Positions p;
    // Widget 30104 exists on its own only when the first position is empty.
    p.first = id == 30104 ? 0 : id;
    std::vector<int> tail;
    for (int command : kBar30104)
      if (command != 0) tail.push_back(command);
    if (id == 30104) {
      p.fourth = 30104;
    } else if (w->buttons.size() >= tail.size()) {
      // Assumes the fourth bar is there and drops it at any mismatch in the last 11 buttons. A
      // plain 30101 row has 22 buttons, enough to compare, but ends with 40005 where 30104 ends
      // with 40021, so the fourth position reads 0.
      p.fourth = 30104;
      for (std::size_t i = 0; i < tail.size(); ++i)
        if (w->buttons[w->buttons.size() - tail.size() + i].command != tail[i]) p.fourth = 0;
    }
    return p;
  }
  return {};
}

bool Put_Status_Text(int part, std::string_view text) {
  // The bar is made here when it is missing, so callers need no set-up step; false means that the
  // bar could not be made or the kit did not take the text.
  const ui::Widget* w = ui::find_widget(kMainStatusBar);
  if (w == nullptr || w->kind != ui::WidgetKind::StatusBar) {
    // Part 1 carries the tools' prompts; 2..4 read-outs; 5 the graph kind:
    // 45, 15, 15 and 15 % of the width and the rest.
    if (!ui::WStatusBarCreate(kMainStatusBar, {-45, -15, -15, -15, -10})) return false;
  }
  return ui::WStatusBarPutText(kMainStatusBar, part, text);
}

std::string Status_Text(int part) {
  const ui::Widget* w = ui::find_widget(kMainStatusBar);
  // Parts count from 1 while part_texts counts from 0, hence the subtraction below. This differs
  // from Shell().Status_Parts, which is indexed by the part number itself.
  if (w == nullptr || part < 1 || part > static_cast<int>(w->part_texts.size())) return {};
  return w->part_texts[static_cast<std::size_t>(part - 1)];
}

}  // namespace plot::shell
