// The main routine of the windowed program: the system and its directories,
// the window fraction of the dimensions file, the last working directory of
// the directory file, the main window with its menu, text pane and plot
// window, the command line (a control file with an optional data file, or a
// sequential command line), and the message loop with the menu commands and
// the zoom of the plot window. The directory file is written to a temporary
// name and renamed, at Run, at Exit and before a stop ends the program; it
// is never emptied.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/textio_fixed_text.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os.h"
#include "platform/os/os_args.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/results/results_final.h"
#include "refine/search/search.h"
#include "refine/search/search_assembly.h"
#include "refine/windowed/windowed.h"

namespace refine::windowed {

namespace tio = tavelox::textio;
namespace ui = platform::ui;

namespace {

// The separator is read from the job state on each call, because Main_Program sets it at start-up
// and a copy taken earlier could be stale.
char separator() noexcept { return job::Job().Front_End.Path_Separator; }

// Gives a directory text to which a file name can be appended directly. A blank input stays empty,
// so the name that follows is then relative and not placed at the root. A closing '/' is accepted
// whatever the platform's separator is.
std::string with_separator(std::string dir) {
  dir = std::string(tio::trim(dir));
  if (!dir.empty() && dir.back() != separator() && dir.back() != '/') dir += separator();
  return dir;
}

// The text between the first and the last double quote, when there is one.
// A name that exists as it stands, or with the given extension, is kept
// whole: the tool bar hands a code over as one argument, quotes and all
// (it's "best" would otherwise become best).
std::string strip_quotes(const std::string& a, std::string_view extension) {
  const std::size_t q1 = a.find('"');
  if (q1 != std::string::npos &&
      (platform::os::file_exists(a) || platform::os::file_exists(a + std::string(extension))))
    return a;
  if (q1 == std::string::npos) return a;
  const std::size_t q2 = a.rfind('"');
  // With a single quote mark there is no quoted text, so the result is empty; "my run" within two
  // marks gives my run.
  if (q2 == q1) return std::string();
  return a.substr(q1 + 1, q2 - q1 - 1);
}

// A leading slash of either kind or a letter with a colon counts as absolute, on each system
// alike. An empty path is relative.
bool absolute_path(std::string_view p) noexcept {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() > 1 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])) != 0;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first integer of a line read free-format (a Windows line end, "2\r",
// ends it as a blank does).
bool first_integer(const std::string& line, long long& v) {
  // "2 0 1" and "2,0" both give 2. A word with trailing characters such as "2x", an empty line or
  // an overflowing number is refused; v may have been written by then, so it is valid only when
  // the result is true.
  std::string w(tio::trim(line));
  const std::size_t end = w.find_first_of(" ,\t\r");
  if (end != std::string::npos) w.resize(end);
  if (w.empty()) return false;
  errno = 0;
  char* stop = nullptr;
  v = std::strtoll(w.c_str(), &stop, 10);
  return errno == 0 && stop != nullptr && *stop == '\0';
}

void read_window_fraction() {
  Windowed_State_Type& s = Windowed_State();
  // The default is set first, so each early return below leaves 0.7 in force.
  s.Window_Fraction = 0.7f;
  if (!platform::os::file_exists(s.Dimensions_File)) return;
  std::ifstream in(s.Dimensions_File, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // The first line that contains "shorten" decides: whether its value is taken or refused, later
    // lines are not looked at.
    if (line.find("shorten") == std::string::npos) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string rest(tio::trim(line.substr(eq + 1)));
    const std::size_t end = rest.find_first_of(" ,\t\r");
    if (end != std::string::npos) rest.resize(end);
    char* stop = nullptr;
    errno = 0;
    const float f = std::strtof(rest.c_str(), &stop);
    // A fraction that is not a number, or that would give no window or one
    // larger than the screen, is not taken.
    if (rest.empty() || errno != 0 || stop == nullptr || *stop != '\0' || !(f >= 0.05f && f <= 1.0f)) return;
    s.Window_Fraction = f;
    return;
  }
}

void set_mode_menu(int mode) {
  // The job's mode flag and the two check marks change together here, so exactly one of the menu
  // entries is checked. Code that changes the mode should go through this routine.
  job::Job().Front_End.Sequential_Mode = mode;
  ui::WMenuSetState(kCommandSequential, ui::MenuState::Checked, mode == 1);
  ui::WMenuSetState(kCommandNormal, ui::MenuState::Checked, mode != 1);
}

// A control file (and data file) from the command line.
void command_line_job() {
  Windowed_State_Type& s = Windowed_State();
  auto& j = job::Job();
  auto& fe = j.Front_End;
  std::string path = strip_quotes(platform::os::argument(1), ".vmf");
  // A relative name is completed with the working directory, which Main_Program has set to the
  // current directory with its closing separator, so plain concatenation is enough.
  if (!absolute_path(path)) path = std::string(fe.Working_Directory.trimmed()) + path;
  std::string name, dir;
  Split_Path(path, name, dir);
  if (name.size() > kPathLength || dir.size() > kPathLength) {
    Error_Message_Box("! The name of the control file is too long: " + path + " !");
    return;
  }
  fe.Working_Directory = dir;
  // The control code is kept without its directory, and the files below are opened by bare name.
  // The process must therefore stand in the control file's directory before the first of them is
  // opened.
  if (!dir.empty()) platform::os::change_directory(dir);
  const std::size_t dot = name.rfind('.');
  // Only the control file's own extension is cut: "lab6.vmf" becomes "lab6", while "run.2" keeps
  // its dot and is later opened as "run.2.vmf".
  if (dot != std::string::npos) {
    const std::string e = name.substr(dot + 1, 3);
    if (e == "vmf" || e == "VMF" || e == "Vmf" || e == "VMf") name.resize(dot);
  }
  j.Files.Control_Code = name;
  fe.Multi_Pattern = false;
  const std::string vmf = name + ".vmf";
  std::ifstream in(vmf, std::ios::binary);
  if (!in) {
    Error_Message_Box("! Error opening the " + vmf + " file !");
  } else {
    std::string line;
    // Only the head of the control file is scanned, to decide whether a data file has to be found
    // at all. An NPATT line settles it at once, and so does a job kind of 2 or 3, of either sign,
    // on the line after "!Job".
    for (int k = 0; k < 10 && std::getline(in, line); ++k) {
      if (line.find("NPATT") != std::string::npos) {
        fe.Multi_Pattern = true;
        break;
      }
      if (line.find("!Job") != std::string::npos) {
        std::string next;
        if (!std::getline(in, next)) break;
        // The value line was read inside the loop, so it is counted here against the limit of ten
        // lines.
        ++k;
        long long kind = 0;
        if (first_integer(next, kind) && (std::llabs(kind) == 2 || std::llabs(kind) == 3)) {
          j.Files.Data_File_Names[0] = name;
          fe.Multi_Pattern = true;
          break;
        }
      }
    }
  }
  if (!fe.Multi_Pattern) {
    bool found = false;
    if (platform::os::argument_count() >= 2) {
      const std::string data(tio::trim(strip_quotes(platform::os::argument(2), ".dat")));
      // The split looks for a dot in the file name only: "set.1/lab.xye" gives "set.1/lab" and
      // ".xye", while "set.1/lab" has no extension and receives ".dat".
      const std::size_t d = Extension_Dot(data);
      std::string dname = data, dext = ".dat";
      if (d != std::string::npos) {
        dname = data.substr(0, d);
        dext = data.substr(d);
      }
      if (dext.size() > kExtensionLength || dname.size() > kPathLength) {
        Error_Message_Box("! The data-file name cannot be taken: " + data + " !");
      } else {
        j.Files.Data_File_Names[0] = dname;
        j.Files.Data_File_Extensions[0] = dext;
        // A file with the extension ".int" also counts as found, although the stored extension
        // remains the one given or ".dat".
        found = platform::os::file_exists(dname + dext) || platform::os::file_exists(dname + ".int");
      }
    }
    if (!found) Search_Data_File();
  }
  // The mode must be set before the start, since Start_Run runs either one job or the sequence
  // according to it.
  set_mode_menu(0);
  (void)s;
  Start_Run();
  // Until this flag is set, plot_messages() holds back the mouse, expose and resize handling of
  // the plot window.
  fe.Job_Loaded = true;
}

void sequential_command_line() {
  Windowed_State_Type& s = Windowed_State();
  auto& fe = job::Job().Front_End;
  std::string cmd;
  // Argument 1 is the word that chose this mode, so the command begins with argument 2. The
  // arguments are joined by one blank each: seq lab 1 5 gives "lab 1 5". With nothing after the
  // first word the command is blank and Run_Sequential_Mode asks through its dialog.
  for (int k = 2; k <= platform::os::argument_count(); ++k) {
    if (!cmd.empty()) cmd += ' ';
    cmd += platform::os::argument(k);
  }
  s.Sequential_Command = std::string(tio::trim(cmd));
  set_mode_menu(1);
  fe.Multi_Pattern = s.Sequential_Command.find("multi_pattern") != std::string::npos;
  Run_Sequential_Mode(s.Sequential_Command);
  fe.Job_Loaded = true;
}

// ---------------------------------------------------------------------------
// The zoom rectangle, drawn in exclusive-or on the plot window.
// ---------------------------------------------------------------------------
void xor_rectangle() {
  // Drawing the same rectangle twice in exclusive-or restores the pixels beneath it, so this one
  // routine both draws and erases. It works from the stored corners, which is why callers must
  // erase before they change a corner and draw again afterwards.
  const Windowed_State_Type& s = Windowed_State();
  const ui::WindowSize w = ui::window_size(s.Plot_Window);
  // The units below run from 0 to width - 1 and height - 1, so a window of one pixel would give an
  // axis of no length.
  if (w.width < 2 || w.height < 2) return;
  namespace gfx = platform::gfx;
  gfx::IGrSelect(gfx::kTargetWindow, s.Plot_Window);
  gfx::IGrArea(0, 0, 1, 1);
  // Units are the window's pixels, rows downwards.
  gfx::IGrUnits(0, w.height - 1, w.width - 1, 0);
  gfx::IGrColourN(gfx::kRed);
  gfx::IGrFillPattern(gfx::FillStyle::Outline);
  gfx::IGrPlotMode(gfx::DrawMode::Xor);
  gfx::IGrRectangle(s.Zoom_X0, s.Zoom_Y0, s.Zoom_X1, s.Zoom_Y1);
  // The draw mode is put back, otherwise later drawing would be combined with the pixels already
  // there.
  gfx::IGrPlotMode(gfx::DrawMode::Normal);
  gfx::present();
}

bool plot_messages() {
  // A job must have been loaded as well as the window opened, since without a job there is no plot
  // to zoom or restore.
  const Windowed_State_Type& s = Windowed_State();
  return s.Plot_Window >= 1 && job::Job().Front_End.Job_Loaded;
}

void finish_zoom(int x, int y) {
  Windowed_State_Type& s = Windowed_State();
  // This comes before anything else changes: the stored second corner is where the rectangle was
  // last drawn, which may differ from the release point x, y.
  xor_rectangle();  // erased
  s.Zooming = false;
  ui::set_mouse_tracking(s.Plot_Window, false);
  const ui::WindowSize w = ui::window_size(s.Plot_Window);
  if (w.width < 1 || w.height < 1) return;
  const double dx = std::abs(static_cast<double>(x - s.Zoom_X0)) / w.width;
  const double dy = std::abs(static_cast<double>(y - s.Zoom_Y0)) / w.height;
  // A drag of at most a thousandth of the window in both directions is taken as a click and leaves
  // the limits alone. In a window 1000 pixels wide, one pixel is exactly 0.001 and still counts as
  // no movement.
  if (dx <= 0.001 && dy <= 0.001) return;
  // Both corners are converted before any limit is stored, because the conversion belongs to the
  // frame of the last drawing.
  const auto [x1, y1] = Plot_Window_To_Units(s.Zoom_X0, s.Zoom_Y0);
  const auto [x2, y2] = Plot_Window_To_Units(x, y);
  // A drag straight along one axis passes the test above but would give limits with no extent, so
  // it is dropped here.
  if (x1 == x2 || y1 == y2) return;
  // The corners are sorted because the drag may go in any direction and window rows count
  // downwards while plot values need not.
  s.Plot_Xmin = static_cast<float>(std::min(x1, x2));
  s.Plot_Xmax = static_cast<float>(std::max(x1, x2));
  s.Plot_Ymin = static_cast<float>(std::min(y1, y2));
  s.Plot_Ymax = static_cast<float>(std::max(y1, y2));
  // The offset is 8 per cent of the new height: limits of 0 and 1000 give 80.
  s.Plot_Offset = 0.08f * (s.Plot_Ymax - s.Plot_Ymin);
  Set_Plot_Area();
  Draw_Online_Plot(true);
}

void dispatch(const ui::Message& m) {
  Windowed_State_Type& s = Windowed_State();
  switch (m.type) {
    case ui::MessageType::MenuSelect:
      Dispatch_Command(m.value);
      break;
    case ui::MessageType::MouseButtonDown:
      if (!plot_messages() || m.window != s.Plot_Window) break;
      if (m.value == 1 && s.Plot_Started) {
        s.Zooming = true;
        // Both corners start on the pressed point, so the first rectangle has no extent. It is
        // drawn all the same, because the first move begins by erasing what is there.
        s.Zoom_X0 = s.Zoom_X1 = m.x;
        s.Zoom_Y0 = s.Zoom_Y1 = m.y;
        ui::set_mouse_tracking(s.Plot_Window, true);
        xor_rectangle();
      } else if (m.value == 3 && s.Plot_Started) {
        Set_Plot_Limits();
        Set_Plot_Area();
        Draw_Online_Plot(true);
      }
      break;
    case ui::MessageType::MouseMove:
      if (!s.Zooming || !job::Job().Front_End.Job_Loaded) break;
      // Erase at the old corner, move the corner, draw at the new one; any other order would leave
      // traces on the plot.
      xor_rectangle();
      s.Zoom_X1 = m.x;
      s.Zoom_Y1 = m.y;
      xor_rectangle();
      break;
    case ui::MessageType::MouseButtonUp:
      // A release counts only if the press began a zoom, so one whose button went down elsewhere
      // is ignored.
      if (!plot_messages() || m.value != 1 || !s.Zooming) break;
      finish_zoom(m.x, m.y);
      break;
    case ui::MessageType::Expose:
      // An uncovered window is refilled from the kept bitmap, without drawing the plot anew.
      if (plot_messages() && s.Plot_Bitmap > 0) platform::gfx::WBitmapPut(s.Plot_Bitmap, s.Plot_Window);
      break;
    case ui::MessageType::Resize:
      // A new window size needs a new area and a full drawing; the current limits, zoomed or not,
      // are kept.
      if (plot_messages() && s.Plot_Started) {
        Set_Plot_Area();
        Draw_Online_Plot(true);
      }
      break;
    case ui::MessageType::CloseRequest:
      // Closing the window takes the same path as Exit, so the directory file is written in both
      // cases.
      Dispatch_Command(kCommandExit);
      break;
    case ui::MessageType::None:
      break;
  }
}

}  // namespace

bool Write_Directory_File() {
  const Windowed_State_Type& s = Windowed_State();
  const auto& j = job::Job();
  if (s.Directory_File.empty()) return false;
  std::ostringstream text;
  // The start-up reads back only the first line, the working directory.
  text << j.Front_End.Working_Directory.trimmed() << '\n' << j.Files.Control_Code.trimmed() << '\n';
  return platform::os::write_file_whole(s.Directory_File, text.str());
}

void Dispatch_Command(int command) {
  Windowed_State_Type& s = Windowed_State();
  auto& fe = job::Job().Front_End;
  switch (command) {
    case kCommandLoad:
      if (fe.Sequential_Mode == 0) {
        // Select_Input_Files returns true when the choice was cancelled, and then nothing is
        // started and the loaded flag stays as it was.
        if (!Select_Input_Files()) {
          Start_Run();
          fe.Job_Loaded = true;
        }
      } else {
        // The old command is cleared so that the sequence asks for its options in the dialog and
        // does not repeat the command line of an earlier start.
        s.Sequential_Command.clear();
        Run_Sequential_Mode(s.Sequential_Command);
        fe.Job_Loaded = true;
      }
      break;
    case kCommandEdit:
      if (fe.Job_Loaded) {
        const std::string vmf = std::string(job::Job().Files.Control_Code.trimmed()) + ".vmf";
        const platform::os::StartResult r = platform::os::start_program({"tesmo", vmf});
        if (!r.started) Error_Message_Box("! The control-file editor tesmo could not be started for " + vmf + " !");
      }
      break;
    case kCommandSequential:
      set_mode_menu(1);
      break;
    case kCommandNormal:
      set_mode_menu(0);
      break;
    case kCommandRun:
      // The directory file is written before the run, so the present directory and control code
      // are on disk however the run ends.
      if (s.Directory_File_Usable) Write_Directory_File();
      Start_Run();
      break;
    case kCommandExit:
      if (s.Directory_File_Usable) Write_Directory_File();
      ui::WindowClose();
      // This flag ends the loop of Main_Program once the current message has been handled.
      s.Program_Ended = true;
      break;
    default:
      break;
  }
}

// The steps depend on each other: the separator is needed for the directories, these for the
// dimensions file and its window fraction, and that for the window. The window and its text pane
// must be open before a job from the command line runs, as its messages go there.
void Main_Program() {
  Windowed_State_Type& s = Windowed_State();
  auto& j = job::Job();
  auto& fe = j.Front_End;
  // 1.
  fe.Message_Unit = kPaneUnit;
  s.Sequential_Command.clear();
  for (auto& e : j.Files.Data_File_Extensions) e = "";
  // 2.
  const std::string_view code = platform::os::os_code();
  if (code == "WIND") {
    s.OS_Tag = "WIND";
    s.OS_Name = "WIN";
  } else if (code == "LINU") {
    s.OS_Tag = "UNIX";
    s.OS_Name = "LIN";
  } else {
    s.OS_Tag = "UNIX";
    s.OS_Name = "MAC";
  }
  fe.Path_Separator = platform::os::path_separator();
  // 3, 4.
  const std::string suite = with_separator(platform::os::get_env(s.OS_Tag == "WIND" ? "ZENTHROP" : "HOME").value_or(""));
  fe.Suite_Directory = suite;
  s.Directory_File = suite + (s.OS_Tag == "WIND" ? "zenthrop.dir" : ".zenthrop_dir");
  s.Dimensions_File = suite + "zenthrop.dim";
  // 5.
  read_window_fraction();
  // 6.
  const int nargs = platform::os::argument_count();
  // With arguments the program works where it was called, and the remembered directory is not
  // read. The directory file still counts as writable, so the run's directory is remembered for a
  // later start without arguments.
  if (nargs >= 1) {
    fe.Working_Directory = with_separator(platform::os::current_directory());
    s.Directory_File_Usable = true;
  } else {
    fe.Working_Directory = "";
    if (platform::os::file_exists(s.Directory_File)) {
      std::ifstream in(s.Directory_File, std::ios::binary);
      std::string line;
      if (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line longer than the 512 characters of a path is not taken; the working directory then
        // stays blank and the directory is not changed below.
        if (line.size() <= kPathLength) fe.Working_Directory = with_separator(line);
      }
      s.Directory_File_Usable = true;
    } else {
      // On a first start the file is created at once, and the result decides whether Run, Exit and
      // a stop will try to write it.
      s.Directory_File_Usable = platform::os::create_file_if_missing(s.Directory_File);
    }
  }
  // 7.
  if (!fe.Working_Directory.blank()) platform::os::change_directory(fe.Working_Directory.trimmed());
  // 8.
  const int sw = ui::message_backend().screen_info(ui::kScreenWidth);
  const int sh = ui::message_backend().screen_info(ui::kScreenHeight);
  // Rounding matters because 0.7 is not exact as a float: on a screen 1920 wide the product lies
  // just below 1344, and cutting it off would give 1343.
  const int width = static_cast<int>(std::lround(static_cast<double>(s.Window_Fraction) * sw));
  const int height = static_cast<int>(std::lround(static_cast<double>(s.Window_Fraction) * sh));
  ui::WindowOpen({std::string(kWindowTitle), width, height, kMainMenu, 7});
  // The plot gets the larger share: it is read at a glance, the messages
  // are scrolled anyway (the sash moves either way).
  const ui::SplitWindows split = ui::WindowSplit({ui::SplitOrientation::SideBySide, 0.45f});
  s.Text_Pane = split.pane;
  s.Plot_Window = split.child;
  ui::WEditFile(s.Text_Pane);
  ui::WindowSelect(s.Text_Pane);
  // 9.
  j.Files.Data_File_Names[0] = "";
  j.Files.Data_File_Extensions[0] = "";
  // 10.
  if (nargs >= 1) {
    // Only the first three letters count, in either case: "SEQ" and "cycle" both start the
    // sequence. A control file whose given name begins with these letters is therefore taken as
    // the sequential keyword.
    const std::string a1 = lower(platform::os::argument(1).substr(0, 3));
    if (a1 == "seq" || a1 == "cyc") {
      sequential_command_line();
    } else {
      command_line_job();
    }
  }
  // A stop during the command line's job comes back here when the stop handler returns; the window
  // is closed by then, so the loop must not be entered.
  if (s.Stopped) return;
  // 11.
  if (Message_Loop_Entry_Hook()) Message_Loop_Entry_Hook()();
  while (!s.Program_Ended && !s.Stopped) dispatch(ui::wait_message());
}

void Install_Windowed_Program() {
  search::Install_Refinement_Core();
  job::set_front_end(windowed_front_end());
  ui::set_resources(Windowed_Resources());
  // The driver is set again here, so a recording driver has to be installed after this call.
  Windowed_Job_Driver() = [](int start_mode, std::optional<int> plot) { cycle::Run_Job(start_mode, plot); };
}

void Reset_Windowed() {
  // The state is assigned in place, so references obtained from Windowed_State() stay valid. Only
  // the record is cleared: window and bitmap numbers return to 0 without anything being closed
  // here.
  Windowed_State() = Windowed_State_Type{};
  Windowed_Job_Driver() = [](int start_mode, std::optional<int> plot) { cycle::Run_Job(start_mode, plot); };
  Windowed_Clock() = [] {
    using namespace std::chrono;
    // The steady clock does not follow changes of the system time, so elapsed times cannot jump or
    // become negative.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  // An empty hook is a valid state; Main_Program tests it before the call.
  Message_Loop_Entry_Hook() = nullptr;
  job::Reset_Front_End();
}

}  // namespace refine::windowed
