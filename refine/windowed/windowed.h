// The windowed refinement program wzt2k: its main routine (start-up, the
// directory file, the window fraction, the command line, the menu and the
// message loop with the zoom of the plot window), the windowed bodies of the
// refinement core's front end (message lines in the text pane or the
// sequence's log, the stop/warning and error boxes, the run clock, dates,
// stop and finish requests, blank answers and the on-line plot), the run
// start with the choice of the input files, and the sequential mode with
// its options dialog. Windows, menus, dialogs, file selectors, pictures and
// started programs go through the platform layer only, so tests drive all
// of it with the headless backend; the program installs the wxWidgets one.
//
// Every stop goes through platform::os::stop_program (status 1 for a stop
// through the stop/warning box). Tests replace the stop handler; the
// routines here return as soon as a stop has been asked for.
#ifndef REFINE_WINDOWED_WINDOWED_H
#define REFINE_WINDOWED_WINDOWED_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"
#include "refine/job/job_front_end.h"

namespace refine::windowed {

// Resources and commands of the program.
inline constexpr int kMainMenu = 30001;
inline constexpr int kSequentialDialog = 101;
inline constexpr int kCommandLoad = 40001;
inline constexpr int kCommandRun = 40003;
inline constexpr int kCommandExit = 40004;
inline constexpr int kCommandSequential = 40005;
inline constexpr int kCommandNormal = 40006;
inline constexpr int kCommandEdit = 40007;
// Controls of the sequential options dialog.
inline constexpr int kFieldControlCode = 1007;
inline constexpr int kButtonBrowse = 1002;
inline constexpr int kFieldDataCode = 1009;
inline constexpr int kFieldExtension = 1011;
inline constexpr int kFieldFirst = 1014;
inline constexpr int kFieldLast = 1015;
inline constexpr std::array<int, 5> kSaveOptionBoxes{1017, 1018, 1019, 1020, 1001};

// Message units: the text pane and the sequence's log.
inline constexpr int kPaneUnit = 6;
using job::kLogUnit;

// Lengths of the texts the shell keeps.
inline constexpr std::size_t kPathLength = 512;
inline constexpr std::size_t kTemplateLength = 256;
using job::kExtensionLength;
inline constexpr std::size_t kStatusLength = 120;

inline constexpr std::string_view kWindowTitle = "Zenthrop Program";
// The program's name, as its banners and listings give it.
inline constexpr std::string_view kProgramName = "wzt2k";
inline constexpr std::string_view kStopBoxTitle = "Stop/Warning Box";
inline constexpr std::string_view kErrorBoxTitle = "Error Message";

// The program's menu 30001 and dialog 101.
platform::ui::ResourceTable Windowed_Resources();

// ---------------------------------------------------------------------------
// The shell's own state (the job's front-end state holds the message unit,
// the system code, the directories, the mode flags and the file count; the
// run files hold the file codes).
// ---------------------------------------------------------------------------
struct Windowed_State_Type {
  std::string OS_Tag = "WIND";   // "WIND" or "UNIX"
  std::string OS_Name = "WIN";   // "WIN", "LIN" or "MAC"
  std::string Directory_File;    // the directory file's path
  std::string Dimensions_File;
  float Window_Fraction = 0.7f;
  std::string Sequential_Command;
  bool Directory_File_Usable = false;  // it may be written (at Run, Exit and before a stop)
  int Text_Pane = 0;
  int Plot_Window = 0;
  // The on-line plot.
  bool Plot_Started = false;
  int Plot_Bitmap = 0;
  std::string Plot_Status_Text;
  float Plot_Xmin = 0.0f, Plot_Xmax = 0.0f, Plot_Ymin = 0.0f, Plot_Ymax = 0.0f, Plot_Offset = 0.0f;
  int Plot_Cycle = 0;  // the cycle number of the last drawing during a run
  // The zoom rectangle (window pixels) while button 1 is held.
  bool Zooming = false;
  int Zoom_X0 = 0, Zoom_Y0 = 0, Zoom_X1 = 0, Zoom_Y1 = 0;
  // The sequential mode.
  std::array<bool, 5> Save_Options{};
  int Number_Width = 0;
  std::string Log_Name;  // the log open on unit 34 ("" when none)
  // The run clock: seconds of the monotonic clock at the start of the job.
  double Clock_Start = 0.0;
  std::string Elapsed_Time_Text;  // the last line the clock wrote
  // The stop asked for (tests observe it; a real stop ends the process).
  bool Stopped = false;
  int Exit_Status = 0;
  bool Program_Ended = false;  // Exit chosen or the window closed
};
Windowed_State_Type& Windowed_State() noexcept;

// The job driver the shell runs (the core's Run_Job unless a test installs
// a recording one): (first argument, optional second argument).
using Job_Driver = std::function<void(int start_mode, std::optional<int> plot_request)>;
Job_Driver& Windowed_Job_Driver() noexcept;

// The monotonic clock of the run clock, in seconds (tests install a fixed one).
using Monotonic_Clock = std::function<double()>;
Monotonic_Clock& Windowed_Clock() noexcept;

// Called once when the message loop is entered, after the start-up
// (tests under a real toolkit look at the window there).
std::function<void()>& Message_Loop_Entry_Hook() noexcept;

// ---------------------------------------------------------------------------
// The windowed bodies of the front end.
// ---------------------------------------------------------------------------
class Windowed_Front_End final : public job::Front_End {
 public:
  void write_screen_line(std::string_view text) override;
  void write_screen_line_value(std::string_view text, int iv, float rv, int kind) override;
  void stop_warning_message(std::string_view text, int flag) override;
  void stop_program() override;
  void read_answer_line(std::string& answer) override;
  void write_cpu_time(int mode) override;
  void date_time_strings(std::string& date, std::string& time) override;
  void check_stop_request(int& cycle) override;
  void update_online_plot(int n) override;
  std::string_view program_name() const override { return kProgramName; }
};
Windowed_Front_End& windowed_front_end() noexcept;

// The message writer and the boxes (through the installed front end for the
// first three; the windowed bodies as above).
void Write_Screen_Line(std::string_view text);
void Write_Screen_Line_Value(std::string_view text, int iv, float rv, int kind);
void Stop_Warning_Message(std::string_view text, int flag);
// The error box: title "Error Message" unless one is given (80 characters kept).
void Error_Message_Box(std::string_view text, std::optional<std::string_view> title = std::nullopt);

// The request file of the stop and finish requests.
std::string Request_File_Name();

// ---------------------------------------------------------------------------
// The main routine, the run start, the input files.
// ---------------------------------------------------------------------------
// The program: the arguments kept by platform::os::set_arguments; returns
// when the window is closed or Exit is chosen (or after a stop with a test's
// stop handler).
void Main_Program();

// The directory file's two lines (working directory, control code), written
// to a temporary file and renamed; false when it could not be written.
bool Write_Directory_File();

// Cuts a path after its last separator: name and directory (with the separator).
void Split_Path(std::string_view path, std::string& name, std::string& directory);
// The position of the last dot of the path's file name (a dot in its
// directory does not count); npos when the name has none.
std::size_t Extension_Dot(std::string_view path) noexcept;
// The data file of Control_Code by the candidate extensions, else the file
// selector; false when the selector was cancelled.
bool Search_Data_File();
// The Load choice of the control file (and its data file); true when cancelled.
bool Select_Input_Files();
// One job (normal mode) or the sequence (sequential mode).
void Start_Run();

// One menu command as the message loop dispatches it.
void Dispatch_Command(int command);

// ---------------------------------------------------------------------------
// The sequential mode.
// ---------------------------------------------------------------------------
// Its options from the dialog (nothing when cancelled).
struct Sequential_Options {
  std::string Code, Template, Extension;
  int First = 0, Last = 0;
  std::array<bool, 5> Save{};
};
std::optional<Sequential_Options> Sequential_Options_Dialog();
// The whole sequence over the command line (blank: the dialog).
void Run_Sequential_Mode(std::string command);
// "(a,iK)" with K the digit count of n (1..8), "(a,i9)" and 9 for n <= 0 and
// above 99999999; digits receives K.
void Select_Integer_Format(int n, std::string& format, int* digits = nullptr);

// ---------------------------------------------------------------------------
// The on-line plot.
// ---------------------------------------------------------------------------
// The pattern to plot (the control file's, pattern 1 when outside 1..NPATT).
int Plot_Pattern_Number() noexcept;
void Update_Online_Plot(int k);
void Set_Plot_Limits();
void Set_Plot_Area();
// redraw: drawn from the window after a run (no background added).
void Draw_Online_Plot(bool redraw = false);
// Window pixels of the plot window to plot units (the last drawing's frame).
std::pair<double, double> Plot_Window_To_Units(int px, int py);

// Installs the windowed front end, the services of the core's upper stages
// (as the console program does), the resources and the windowed job driver.
void Install_Windowed_Program();

// The module as at program start.
void Reset_Windowed();

}  // namespace refine::windowed

#endif
