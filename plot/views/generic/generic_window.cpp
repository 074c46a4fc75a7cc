// The generic-graphics window: its loop, commands, printing and export.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <unistd.h>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/generic/generic_window.h"

namespace plot::views::generic {

namespace gfx = platform::gfx;
namespace ui = platform::ui;

namespace {

Generic_Window_Hooks g_hooks;
int g_picture = 0;
// The size the last resize message gave (0: ask the window).
ui::WindowSize g_size{};

void error_box(std::string_view text) { tavelox::messages::Error_Stop_Message(text); }

int read_by_extension(const std::string& name, bool first_load) {
  const std::string ext = Generic_File_Extension(name);
  std::string message;
  int status = 1;
  if (ext == ".gdf") {
    status = Read_Generic_Data_File(name, message);
  } else if (ext == ".seq") {
    status = Read_Sequential_File(name, first_load, message);
  } else {
    error_box("Incompatible format for Graphics representation!");
    return 1;
  }
  if (status != 0 && !message.empty()) error_box(message);
  if (status == 0) Generic_State().Data_File_Name = name;
  return status;
}

void free_file_tables() {
  Generic_Graphics_State& g = Generic_State();
  g.File_Lines.clear();
  g.Seq_Blocks.clear();
  g.Seq_Names.clear();
  g.Seq_Selection.clear();
}

}  // namespace

std::string Generic_Window_Title() {
  return "Generic Graphics on Vellumar " + std::string(tavelox::kSuiteVersion);
}

namespace {
ui::MenuItem entry(int command, std::string text, std::string status) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.status = std::move(status);
  return m;
}
}  // namespace

ui::MenuResource Generic_Menu() {
  ui::MenuResource m;
  m.id = kGenericMenu;
  ui::MenuItem file = entry(0, "File", "");
  file.items.push_back(entry(kCmdOpen, "Open ...", "Open a generic graphics file"));
  file.items.push_back(entry(kCmdReload, "Reload", "Reload Information for plots"));
  file.items.push_back(entry(kCmdClose, "Close", "Close a generic graphics file"));
  file.items.push_back(entry(kCmdPrint, "Print", "Print the plot"));
  ui::MenuItem exp = entry(0, "Export Graphics as...", "");
  exp.items.push_back(entry(kCmdExportPs, "PostScript File (.ps)", "Save plot as postscript format"));
  exp.items.push_back(entry(kCmdExportSvg, "SVG File (.svg)", "Save plot as SVG format"));
  exp.items.push_back(entry(kCmdExportPng, "PNG Picture (.png)", "Save plot as PNG picture"));
  file.items.push_back(exp);
  file.items.push_back(ui::MenuItem{});
  file.items.push_back(entry(kCmdExit, "Exit", "Exit from generic graphics mode"));
  ui::MenuItem options = entry(0, "Options", "");
  options.items.push_back(entry(kCmdPreferences, "Preferences", ""));
  m.items = {file, options};
  return m;
}

void Set_Generic_Window_Hooks(const Generic_Window_Hooks& hooks) noexcept { g_hooks = hooks; }

std::string Generic_Export_Name(std::string_view chosen, std::string_view ext) {
  std::string name(chosen);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= base && dot > base) name.resize(dot);
  return name + "." + std::string(ext);
}

void Generic_Redraw() {
  Generic_Graphics_State& g = Generic_State();
  if (g.window <= 0) return;
  ui::WindowSize size = g_size.width > 0 && g_size.height > 0 ? g_size : ui::window_size(g.window);
  if (size.width <= 0 || size.height <= 0) size = {1000, 600};
  if (g_picture != 0) gfx::WBitmapDestroy(g_picture);
  g_picture = gfx::WBitmapCreate(size.width, size.height);
  gfx::IGrSelect(gfx::kTargetPicture, g_picture);
  if (g.N_Plots < 1) Draw_Generic_Title_Screen();
  else if (!Draw_Generic_Graph()) return;  // an unknown kind leaves the window as it was
  gfx::WBitmapPut(g_picture, g.window, 0, 0);
}

int Open_Generic_File() {
  ui::FileSelector fs;
  fs.mode = ui::SelectorMode::Open;
  fs.title = "Generic Data Files";
  fs.filter = "Generic Data Files|*.gdf;*.seq|";
  std::error_code ec;
  fs.initial_name = (std::filesystem::current_path(ec) / ".gdf").string();
  const std::optional<std::string> chosen = ui::WSelectFile(fs);
  if (!chosen || chosen->empty()) return 1;
  Generic_State().Data_File_Name = *chosen;
  return read_by_extension(*chosen, true);
}

bool Export_Generic_Graphics(std::string_view kind, std::string& message) {
  message.clear();
  int device = 0;
  if (kind == "ps") device = gfx::kHardCopyPostScript;
  else if (kind == "svg") device = gfx::kHardCopySvg;
  else if (kind == "png") device = gfx::kHardCopyBitmap;
  else {
    message = "Export as " + std::string(kind) + " is not offered";
    return false;
  }
  ui::FileSelector fs;
  fs.mode = ui::SelectorMode::Save;
  fs.title = "Export Graphics Files";
  fs.filter = "Graphic Plot File|*.ps;*.svg;*.png|";
  const std::optional<std::string> chosen = ui::WSelectFile(fs);
  if (!chosen || chosen->find_first_not_of(' ') == std::string::npos) return false;
  const std::string name = Generic_Export_Name(*chosen, kind);
  // Written under a temporary name beside the file, then renamed.
  const std::string temp = name + ".tmp" + std::to_string(::getpid()) + "." + std::string(kind);
  Generic_Graphics_State& g = Generic_State();
  if (g_picture == 0 || gfx::picture_raster(g_picture) == nullptr) {
    g_picture = gfx::WBitmapCreate(1000, 600);
  }
  gfx::IGrSelect(gfx::kTargetPicture, g_picture);
  if (!gfx::IGrHardCopySelect(device)) {
    message = "The output kind " + std::string(kind) + " cannot be written";
    return false;
  }
  gfx::IGrHardCopyFileName(temp);
  if (!gfx::IGrHardCopy("")) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  if (g.N_Plots < 1) Draw_Generic_Title_Screen();
  else Draw_Generic_Graph();
  if (!gfx::IGrHardCopy("S")) {
    message = gfx::last_hard_copy().message.empty() ? "Unable to write " + name : gfx::last_hard_copy().message;
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, name, ec);
  if (ec) {
    message = "Unable to write " + name + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

void Generic_Graphics_Command(int command, int& status) {
  status = 0;
  Generic_Graphics_State& g = Generic_State();
  std::string message;
  switch (command) {
    case kCmdExportPs:
    case kCmdExportSvg:
    case kCmdExportPng:
      if (!Export_Generic_Graphics(command == kCmdExportPs ? "ps" : command == kCmdExportSvg ? "svg" : "png", message) &&
          !message.empty())
        error_box(message);
      break;
    case kCmdReload:
      if (g.Data_File_Name.empty()) {
        status = Open_Generic_File();
      } else {
        status = read_by_extension(g.Data_File_Name, false);
      }
      if (status == 0) Generic_Redraw();
      break;
    case kCmdOpen:
      status = Open_Generic_File();
      if (status == 0) Generic_Redraw();
      break;
    case kCmdPrint:
      if (gfx::IGrHardCopySelect(gfx::kHardCopyPrinter) && gfx::IGrHardCopy("")) {
        if (g.N_Plots < 1) Draw_Generic_Title_Screen();
        else Draw_Generic_Graph();
        if (!gfx::IGrHardCopy("S")) error_box(gfx::last_hard_copy().message);
      } else {
        error_box(gfx::last_hard_copy().message.empty() ? "The plot could not be printed" : gfx::last_hard_copy().message);
      }
      break;
    case kCmdClose:
      free_file_tables();
      Reset_Generic_Graphics();
      Generic_Redraw();
      break;
    case kCmdExit:
      free_file_tables();
      status = -1;
      break;
    case kCmdPreferences:
      if (g_hooks.preferences != nullptr) g_hooks.preferences();
      if (g.window > 0) ui::WindowSelect(g.window);
      break;
    default:
      break;
  }
}

void Generic_Graphics_Main(std::optional<bool> open_now) {
  Reset_Generic_Graphics();
  Generic_Graphics_State& g = Generic_State();
  auto& b = ui::backend();
  g.window = b.open_child_window(Generic_Window_Title(), 1000);
  g_size = {1000, 600};
  b.set_menu(Generic_Menu());
  if (!open_now) {
    Generic_Redraw();
  } else if (*open_now) {
    if (Open_Generic_File() == 0) Generic_Redraw();
  }
  bool running = true;
  while (running) {
    const ui::Message m = ui::wait_message();
    switch (m.type) {
      case ui::MessageType::MenuSelect: {
        int status = 0;
        Generic_Graphics_Command(m.value, status);
        if (status == -1) running = false;
        break;
      }
      case ui::MessageType::Resize:
        if (m.window == g.window) {
          g_size = {m.width, m.height};
          Generic_Redraw();
        }
        break;
      case ui::MessageType::Expose:
        if (m.window == g.window) Generic_Redraw();
        break;
      case ui::MessageType::CloseRequest:
        if (m.window == g.window || m.window == ui::kMainWindow) running = false;
        break;
      default:
        break;
    }
  }
  b.close_child_window(g.window);
  if (g_picture != 0) gfx::WBitmapDestroy(g_picture);
  g_picture = 0;
  g_size = {};
  g.window = 0;
  ui::WindowSelect(ui::kMainWindow);
  if (g_hooks.leave != nullptr) g_hooks.leave();
}

}  // namespace plot::views::generic
