// The smaller services of gdensmap's main window: printing input files and
// listings, the about box, the title screen and the remembered working
// folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "densmap/densmap.h"
#include "densmap/program/gdensmap_program.h"
#include "densmap/program/program_internal.h"
#include "densmap/window/densmap_window.h"
#include "foundations/core_version.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"

namespace densmap::program {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace w = densmap::window;
using densmap::detail::trim;

namespace {

// An unset HOME gives an empty text, which the functions below take as having no place for the
// remembered folder. The null test comes first because a std::string must not be built from a null
// pointer.
std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) : std::string();
}

// A text as a PostScript string: ( ) and \ escaped, other bytes outside
// 32..126 in octal.
std::string ps_string(std::string_view text) {
  std::string out = "(";
  for (char ch : text) {
    // Where char is signed, a byte from 128 up would be negative and print as far more than three
    // octal digits. Through the cast, byte 233 comes out as \351.
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '(' || ch == ')' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c > 126) {
      char oct[8];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      out += oct;
    } else {
      out += ch;
    }
  }
  return out + ")";
}

}  // namespace

// Builds the whole document in memory for Print_Files. The 64 lines of a page stand 12 points
// apart from 800 down, so the last baseline is 800 - 63 * 12 = 44. A larger step or more lines per
// page must keep that value above zero, or the bottom lines leave the sheet.
std::string Text_PostScript(const std::vector<std::string>& lines, std::string_view title) {
  constexpr int kLinesPerPage = 64, kTop = 800, kLeft = 40, kStep = 12;
  // Rounds up: 64 lines make one page and 65 make two. An empty listing would give none, so it is
  // raised to one blank page, and the %%Pages count agrees with the loop below.
  const int pages = std::max(1, static_cast<int>((lines.size() + kLinesPerPage - 1) / kLinesPerPage));
  std::string ps = "%!PS-Adobe-3.0\n%%Title: ";
  // The title sits in a comment line of the PostScript header, where a line feed would end the
  // comment and turn the rest into program text. Control and non-ASCII bytes therefore become
  // question marks.
  for (char c : title) ps += (c >= 32 && c < 127) ? c : '?';
  ps += "\n%%Pages: " + std::to_string(pages) + "\n%%DocumentMedia: A4 595 842 0 () ()\n%%EndComments\n";
  for (int page = 0; page < pages; ++page) {
    ps += "%%Page: " + std::to_string(page + 1) + " " + std::to_string(page + 1) + "\n";
    ps += "/Courier findfont 10 scalefont setfont\n";
    for (int k = 0; k < kLinesPerPage; ++k) {
      const auto n = static_cast<std::size_t>(page * kLinesPerPage + k);
      if (n >= lines.size()) break;
      std::string text;
      for (char ch : lines[n]) {
        // A tab runs to the next multiple of 8, counted in the text already expanded: after 3
        // characters it adds 5 blanks, after 8 it adds 8.
        if (ch == '\t') text.append(8 - text.size() % 8, ' ');
        else if (ch != '\r') text.push_back(ch);
      }
      ps += std::to_string(kLeft) + " " + std::to_string(kTop - k * kStep) + " moveto " + ps_string(text) + " show\n";
    }
    ps += "showpage\n";
  }
  return ps + "%%EOF\n";
}

// Reads the chosen file whole before any folder is made, so an unreadable file leaves nothing on
// disk. A cancelled or blank choice ends without a message.
void Print_Files() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Open;
  s.filter = "Fourier files|*.inp;*.out;*.fout|";
  s.title = "Print Fourier Files";
  s.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  if (!chosen || trim(*chosen).empty()) return;
  const std::string file = trim(*chosen);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    detail::error_box("The file " + file + " cannot be read: nothing is printed");
    return;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // In a folder of this run that no one else can have prepared: a
  // foreseeable name in the shared temporary folder could be another user's
  // link to a file of ours.
  const std::string folder = platform::os::make_run_temporary_folder("gdensmap_print");
  if (folder.empty()) {
    detail::error_box("Cannot make a folder for the PostScript file in " + platform::os::temporary_folder());
    return;
  }
  const std::string ps_path = folder + "/" + detail::file_part(densmap::Job_Code_Of(file)) + ".ps";
  const gfx::PrintOutcome out =
      gfx::print_postscript(trim(w::Program_State().Print_Command), ps_path, Text_PostScript(lines, file));
  if (out.printed) {
    // The folder is removed only once printing has succeeded; after a failure the PostScript file
    // is not cleared away. The error code form keeps a failed removal from throwing, and its
    // result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    detail::info_box("Printed: " + file);
  } else {
    detail::error_box(out.message);
  }
}

ui::DialogResource About_Box_Resource() {
  ui::DialogResource r;
  r.id = kAboutDialog;
  r.caption = "Gdensmap Program";
  auto add = [&r](int number, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = number;
    c.kind = kind;
    c.caption = std::move(caption);
    r.controls.push_back(c);
  };
  add(1032, ui::ControlKind::Label, "Gdensmap Program");
  add(1034, ui::ControlKind::Label, "A graphical tool for Fourier Maps");
  add(1033, ui::ControlKind::Label, "Version " + std::string(tavelox::kSuiteName) + " " + std::string(tavelox::kSuiteVersion));
  add(ui::kButtonOk, ui::ControlKind::PushButton, "OK");
  return r;
}

void Show_About_Box() {
  // The id must be the one About_Box_Resource puts in its resource. When loading fails there is
  // nothing to show or to unload.
  if (!ui::WDialogLoad(kAboutDialog)) return;
  ui::WDialogShow();
  ui::WDialogUnload();
}

void Draw_Title_Screen(gfx::Raster& raster) {
  raster.fill(gfx::kWhite);
  gfx::Canvas c(raster);
  c.set_area({0, 0, 1, 1});
  // Units from 0 to 1 let the positions and character sizes below be given as fractions, without
  // the pixel size of the raster.
  c.set_units({0, 0, 1, 1});
  c.set_colour(gfx::kBlue);
  c.set_char_size(0.035f, 0.07f);
  c.text(0.5, 0.6, "Gdensmap Program " + std::string(tavelox::kSuiteVersion), gfx::Align::Centre);
  c.set_char_size(0.018f, 0.035f);
  c.text(0.5, 0.5, "A graphical tool for Fourier Maps", gfx::Align::Centre);
  c.text(0.5, 0.45, "(X-ray & Neutron Data)", gfx::Align::Centre);
}

std::string Working_Directory_File_Path() {
  const std::string home = home_folder();
  return home.empty() ? std::string() : home + "/.gdensmap_dir";
}

// Mode w or W saves the current folder; any other mode reads a remembered folder and enters it.
// True means that the saving or the change of folder succeeded.
bool Working_Directory_File(char mode) {
  const std::string home = home_folder();
  if (home.empty()) return false;
  std::error_code ec;
  if (mode == 'w' || mode == 'W') {
    const std::string here = std::filesystem::current_path(ec).string();
    if (ec) return false;
    if (!platform::os::write_file_whole(Working_Directory_File_Path(), here + "\n")) {
      w::Show_Error("Writing the working-directory file: " + Working_Directory_File_Path());
      return false;
    }
    return true;
  }
  // The tool bar's settings come first: their "LastD...=" line.
  auto change_to = [&ec](const std::string& folder) {
    // An empty name is refused before the call, so ec holds the outcome of a real attempt whenever
    // it is tested here.
    if (folder.empty()) return false;
    std::filesystem::current_path(folder, ec);
    return !ec;
  };
  std::ifstream tools(home + "/.zts/tzt.set");
  if (tools) {
    for (std::string line; std::getline(tools, line);) {
      if (line.find("LastD") == std::string::npos) continue;
      const std::size_t eq = line.find('=');
      const std::string folder = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
      if (!folder.empty()) return change_to(folder);
    }
    // Once the tool bar's file can be opened it decides alone: without a usable folder line in it
    // the answer is false, and .gdensmap_dir is not tried.
    return false;
  }
  std::ifstream in(Working_Directory_File_Path());
  std::string line;
  if (in && std::getline(in, line)) return change_to(trim(line));
  return false;
}

}  // namespace densmap::program
