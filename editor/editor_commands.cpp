// The commands on the job as a whole: the code from the command line, New,
// Open, Load, Reload, Close, Save, Save As, Print, the question before a
// changed job is dropped, and the check for a change of the control file by
// another program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "foundations/messages.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/os/os_args.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_walk.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"

namespace editor {

namespace os = platform::os;
namespace ui = platform::ui;
namespace msg = tavelox::messages;
namespace job = refine::job;
namespace str = tavelox::strings;

namespace {

constexpr const char* kVmfFilter = "Zenthrop Input File|*.vmf|";
constexpr const char* kVmfTitle = "Zenthrop Files (VMF)";

std::string control_path() { return Editor_State().Control_File_Code + ".vmf"; }

std::string selector_start() {
  const Editor_State_Type& s = Editor_State();
  const std::string_view dir = detail::trim(s.Last_Directory);
  return dir.empty() ? std::string() : std::string(dir) + std::string(1, s.Dir_Separator);
}

// The editor keeps the whole code; the job's own field holds the file's
// name without folder, as the refinement program sees it in its folder.
void set_job_code(const std::string& code) {
  Editor_State().Control_File_Code = code;
  job::Job().Files.Control_Code = Base_Name(code, Editor_State().Dir_Separator);
}

// The working directory moved into a folder while it lives (the reader looks
// for the files the control file names beside it, as the refinement program
// started there does), and back after.
class In_Folder {
 public:
  explicit In_Folder(const std::string& folder) {
    if (folder.empty()) return;
    previous_ = os::current_directory();
    entered_ = !previous_.empty() && os::change_directory(folder);
    failed_ = !entered_;
  }
  ~In_Folder() {
    if (entered_) os::change_directory(previous_);
  }
  In_Folder(const In_Folder&) = delete;
  In_Folder& operator=(const In_Folder&) = delete;
  bool failed() const noexcept { return failed_; }

 private:
  std::string previous_;
  bool entered_ = false;
  bool failed_ = false;
};

// Nba as the editor works with it: signed as in the file.
void sign_background_counts() {
  job::Job_Data& j = job::Job();
  for (int p = 1; p <= j.Sizes.NPATT && p <= job::kMaxPatterns; ++p) {
    job::Pattern_Control& pc = job::Pattern(p);
    if (pc.Nba_Sign == -1 && pc.Nba > 0) pc.Nba = -pc.Nba;
  }
}

// The reader's failure (or the run-file opener's) as one text; "" when the
// control file was read whole and fits the editor.
std::string read_control_file(const std::string& path) {
  job::Job_Data& j = job::Job();
  // Until the read ends well the job areas hold a half-read job (a stop
  // inside the reader never writes it).
  Editor_State().Load_Failed = true;
  refine::codes::Set_Run_Defaults();
  // The reader appends the form-factor model records of the file to those
  // already held: a second load starts from none, as the first did.
  job::Model_Records& models = j.Phase_Areas.Models;
  models.Sash_Count = 0;
  models.Orbital_Count = 0;
  for (auto& r : models.Sash) r = job::Sash_Model_Record{};
  for (auto& r : models.Orbital) r = job::Orbital_Model_Record{};
  job::Clear_Run_Error();
  set_job_code(Editor_State().Control_File_Code);
  j.Files.Data_File_Names[0] = "";
  str::FindFMT_Error_Code = 0;
  str::FindFMT_Messages = {};
  const std::string folder = Folder_Of(Editor_State().Control_File_Code, Editor_State().Dir_Separator);
  const In_Folder there(folder);
  if (there.failed()) return "The folder " + folder + " of " + path + " cannot be entered";
  job::Open_Run_File(1, 1, 1);
  if (j.Front_End.Run_Error_Flag) {
    tavelox::textio::close_unit(job::kControlUnit);
    return std::string(detail::trim(std::string(j.Front_End.Run_Error_Text.view())));
  }
  refine::control::Read_Control_File();
  tavelox::textio::close_unit(job::kControlUnit);
  if (j.Front_End.Run_Error_Flag) return std::string(detail::trim(std::string(j.Front_End.Run_Error_Text.view())));
  if (str::FindFMT_Error_Code != 0) {
    std::string text = "Error reading the VMF file: " + path;
    const auto& m = str::FindFMT_Messages;
    for (int k = 0; k < m.count; ++k) text += "\n" + std::string(m.line[static_cast<std::size_t>(k)].trimmed());
    return text;
  }
  // The single-pattern form names no data file: the run opens the first of
  // code.dat, code.uxd, ... that exists beside the control file. The file the
  // editor writes may carry the NPATT header, whose reader looks a name without
  // extension up as .dat or .int only, so the extension found is kept.
  if (j.Reader.Single_Pattern_Layout && j.Sizes.NPATT == 1 && j.Files.Data_File_Extensions[0].blank()) {
    job::Open_Run_File(5, 1, 1);
    tavelox::textio::close_unit(job::kDataUnit);
    if (j.Front_End.Run_Error_Flag) {
      job::Clear_Run_Error();
      j.Files.Data_File_Extensions[0].clear();
    }
  }
  if (j.Sizes.NPATT > kEditorMaxPatterns)
    return "The job of " + path + " has " + std::to_string(j.Sizes.NPATT) + " patterns: the editor holds at most " +
           std::to_string(kEditorMaxPatterns);
  int atoms = 0;
  for (int p = 1; p <= j.Control.Nph && p <= kEditorMaxPhases; ++p) atoms += job::Phase(p).Nat;
  if (atoms > kEditorMaxAtoms)
    return "The job of " + path + " has " + std::to_string(atoms) + " atoms: the editor holds at most " +
           std::to_string(kEditorMaxAtoms);
  return {};
}

// The items that carry a codeword, with it, in the walk's order.
using Coded_Items = std::vector<std::pair<refine::codes::Item_Address, float>>;

Coded_Items coded_items() {
  Coded_Items v;
  refine::codes::For_Each_Refinable_Item([&v](const refine::codes::Refinable_Item& item) {
    if (item.Stored_Code() != 0.0f) v.emplace_back(item.Address, item.Stored_Code());
  });
  return v;
}

// A control file that refines nothing (Aut 0 and 0 refined parameters, a
// calculation with codewords kept in it, e.g. "51.00000" on a chiral item):
// its codewords as the load left them. The editor numbers codewords itself
// (Aut on), but while they are still these the file is written back as it
// refined nothing, or a calculation would come back as a refinement.
struct Unrefined_Load {
  bool Held = false;
  Coded_Items Codes;
};

Unrefined_Load& unrefined_load() {
  static Unrefined_Load u;
  return u;
}

void reset_unrefined_load() { unrefined_load() = {}; }

[[maybe_unused]] const bool kRunReset = job::Register_Run_Reset("editor.unrefined_load", &reset_unrefined_load);

// The job read whole: the editor's form of it.
void take_read_job() {
  sign_background_counts();
  refine::codes::Codewords_To_Parameters();
  job::Job_Data& j = job::Job();
  reset_unrefined_load();
  if (!j.Control.Aut && j.Control.Refined_Parameter_Count == 0) unrefined_load() = {true, coded_items()};
  j.Control.Aut = true;
}

// Why the job cannot be written at all ("" when it can).
std::string unwritable_job() {
  if (Editor_State().Load_Failed)
    return "The control file " + control_path() + " was not read whole: the job is not written";
  // The refinement's reader takes Nph 0 as one phase and stops on the
  // missing phase block.
  if (job::Job().Control.Nph < 1) return "The job has no phase: a control file needs at least one; nothing is saved";
  return {};
}

// The writer takes the job as the refinement's set-up leaves it: rigid-group
// angles (DEG 1 or more) in radians, which it turns back into degrees in
// place, and coordinates along a layer axis as fractions, which it multiplies
// by the cell length. The editor holds the reader's form (degrees, angstroms,
// as the file gives them), so for the writing the angles go to radians and
// the layer axes are switched off; Restore puts the job back exactly.
class Run_Form_For_Writer {
 public:
  Run_Form_For_Writer() {
    job::Job_Data& j = job::Job();
    constexpr double kRadians = 0.017453292519943295;
    int before = 0;
    for (int g = 1; g <= j.Control.Nph && g <= job::kMaxPhases; ++g) {
      job::Phase_Control& pc = job::Phase(g);
      const int nat = std::clamp(pc.Nat, 0, std::max(0, job::kMaxAtoms - before));
      layer_axes_.push_back(pc.Layer_Axis);
      pc.Layer_Axis = 0;
      if (std::abs(pc.Jbt) == 4) {
        for (int i = before + 1; i <= before + nat; ++i)
          refine::control::For_Rigid_Group_Angles(job::Atom(i), [this](float& v) {
            angles_.push_back({&v, v});
            v = static_cast<float>(static_cast<double>(v) * kRadians);
          });
      }
      before += nat;
    }
  }
  ~Run_Form_For_Writer() { Restore(); }
  Run_Form_For_Writer(const Run_Form_For_Writer&) = delete;
  Run_Form_For_Writer& operator=(const Run_Form_For_Writer&) = delete;
  void Restore() {
    for (std::size_t g = 0; g < layer_axes_.size(); ++g)
      job::Phase(static_cast<int>(g) + 1).Layer_Axis = layer_axes_[g];
    for (const auto& [field, degrees] : angles_) *field = degrees;
    layer_axes_.clear();
    angles_.clear();
  }

 private:
  std::vector<int> layer_axes_;
  std::vector<std::pair<float*, float>> angles_;
};

void empty_job() {
  job::Job_Data& j = job::Job();
  refine::codes::Set_Run_Defaults();
  j.Files.Data_File_Names[0] = "";
  j.Sizes.NPATT = 0;
  j.Control.Nph = 0;
  j.Control.Vmf = 1;
  j.Control.Aut = true;
  reset_unrefined_load();
}

}  // namespace

std::string Code_Of_Path(std::string_view path, char separator) {
  const std::size_t slash = path.rfind(separator);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string Base_Name(std::string_view path, char separator) {
  const std::size_t slash = path.rfind(separator);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Folder_Of(std::string_view path, char separator) {
  const std::size_t slash = path.rfind(separator);
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return std::string(1, separator);
  return std::string(path.substr(0, slash));
}

File_Stamp Stamp_Of(const std::string& path) {
  File_Stamp st;
  const auto size = os::file_size(path);
  const auto time = os::file_time(path);
  if (!size || !time) return st;
  st.Values[0] = static_cast<std::int64_t>(*size);
  st.Seconds = *time;
  const std::time_t t = static_cast<std::time_t>(*time);
  std::tm local{};
  if (::localtime_r(&t, &local) != nullptr) {
    st.Values[1] = local.tm_year + 1900;
    st.Values[2] = local.tm_mon + 1;
    st.Values[3] = local.tm_mday;
    st.Values[4] = local.tm_hour;
    st.Values[5] = local.tm_min;
    st.Values[6] = local.tm_sec;
  }
  return st;
}

void Job_Code_From_Command_Line() {
  set_job_code({});
  if (os::argument_count() < 1) return;
  const std::string arg(detail::trim(os::argument(1)));
  if (arg.empty()) return;
  set_job_code(Code_Of_Path(arg, Editor_State().Dir_Separator));
}

void Load_Job() {
  Editor_State_Type& s = Editor_State();
  s.Saved_Flag = false;
  s.New_Job_Flag = false;
  s.Control_File_Stamp = {};
  if (detail::trim(s.Control_File_Code).empty()) return;
  const std::string path = control_path();
  if (!os::file_exists(path)) {
    msg::Error_Stop_Message("The required input file wasn't found: " + path);
    set_job_code({});
    return;
  }
  s.Control_File_Stamp = Stamp_Of(path);
  const std::string problem = read_control_file(path);
  if (!problem.empty()) {
    s.Load_Failed = true;
    s.Changed_Flag = false;
    // The job areas hold the half-read file, not the job shown before: its
    // dialogs are closed to it and the status bar names the file that failed.
    Set_Main_Buttons_State(false);
    Refresh_Main_Window();
    msg::Error_Stop_Message(problem);
    return;
  }
  s.Load_Failed = false;
  s.Changed_Flag = false;
  take_read_job();
  Set_Main_Buttons_State(true);
  Set_Job_Menu_State(true);
  Update_Viewer_Menu();
  Refresh_Main_Window();
  Show_Job_Picture();
}

void Reload_Job() {
  Editor_State_Type& s = Editor_State();
  s.Saved_Flag = false;
  if (detail::trim(s.Control_File_Code).empty()) return;
  const std::string problem = read_control_file(control_path());
  s.Changed_Flag = false;
  const bool was_failed = s.Load_Failed;
  s.Load_Failed = !problem.empty();
  if (s.Load_Failed) {
    // Quiet, but the dialogs are closed to the half-read job as after Load.
    Set_Main_Buttons_State(false);
    return;
  }
  take_read_job();
  // A file mended since a failed load opens the dialogs again.
  if (was_failed) Set_Main_Buttons_State(true);
  Set_Job_Menu_State(true);
  Update_Viewer_Menu();
  Refresh_Main_Window();
}

void New_Job() {
  if (!Confirm_Drop_Job()) return;
  Editor_State_Type& s = Editor_State();
  s.Saved_Flag = false;
  s.New_Job_Flag = true;
  s.Load_Failed = false;
  set_job_code({});
  if (!job::Job().Arrays.VALX.allocated()) {
    job::Read_Dimensions_File();
    job::Allocate_Dynamic_Arrays();
  }
  empty_job();
  job::Job_Data& j = job::Job();
  j.Files.Title = "COMM ";
  j.Reader.Single_Pattern_Layout = true;
  s.Changed_Flag = true;
  Set_Main_Buttons_State(true);
  Set_Job_Menu_State(true);
  Refresh_Main_Window();
  Show_Builtin_Picture();
}

void Open_Job() {
  Editor_State_Type& s = Editor_State();
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = kVmfFilter;
  sel.title = kVmfTitle;
  sel.initial_name = selector_start() + "*.vmf";
  sel.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen || detail::trim(*chosen).empty()) return;
  if (!Confirm_Drop_Job()) return;
  s.Last_Directory = Folder_Of(*chosen, s.Dir_Separator);
  set_job_code(Code_Of_Path(*chosen, s.Dir_Separator));
  Load_Job();
}

void Close_Job() {
  if (!Confirm_Drop_Job()) return;
  Editor_State_Type& s = Editor_State();
  s.Saved_Flag = false;
  s.Changed_Flag = false;
  s.Load_Failed = false;
  set_job_code({});
  empty_job();
  Set_Main_Buttons_State(false);
  Set_Job_Menu_State(false);
  Refresh_Main_Window();
  Show_Builtin_Picture();
}

bool Write_Job_File(const std::string& path, std::string& text) {
  job::Job_Data& j = job::Job();
  if (std::string why = unwritable_job(); !why.empty()) {
    text = std::move(why);
    return false;
  }
  // The reader's form for the writer (it puts the signs back), restored after.
  // The writer signs Ratio and muR in the job too: kept unsigned here, or a
  // second Save of the same reading would flip them again (-0.5 then 0.5).
  struct Signed_Items {
    int nba = 0;
    float ratio = 0.0f, mur = 0.0f;
  };
  std::vector<Signed_Items> signed_items;
  const int patterns = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  for (int p = 1; p <= patterns; ++p) {
    job::Pattern_Control& pc = job::Pattern(p);
    signed_items.push_back({pc.Nba, pc.Ratio[1], pc.Absorption[0]});
    if (pc.Nba_Sign == -1) pc.Nba = std::abs(pc.Nba);
  }
  str::FindFMT_Error_Code = 0;
  str::FindFMT_Messages = {};
  // Codewords untouched since a load that refined nothing: set up and
  // written as the file gave them, Aut 0 and no refined parameter. A job
  // built since (an import, a template) is not that file.
  const bool unrefined =
      unrefined_load().Held && !Editor_State().New_Job_Flag && coded_items() == unrefined_load().Codes;
  if (unrefined) {
    j.Control.Aut = false;
    j.Control.Refined_Parameter_Count = 0;
  }
  refine::codes::Symmetry_Constraints_Atoms();
  refine::codes::Codewords_To_Parameters();
  std::string why;
  Run_Form_For_Writer run_form;
  const std::optional<std::string> file = refine::control::Control_File_Text(why);
  run_form.Restore();
  if (unrefined) j.Control.Aut = true;
  for (int p = 1; p <= patterns; ++p) {
    job::Pattern_Control& pc = job::Pattern(p);
    const Signed_Items& kept = signed_items[static_cast<std::size_t>(p - 1)];
    pc.Nba = kept.nba;
    pc.Ratio[1] = kept.ratio;
    pc.Absorption[0] = kept.mur;
  }
  if (!file) {
    text = "The job cannot be written to " + path + ": " + why;
    return false;
  }
  if (!os::write_file_whole(path, *file)) {
    text = "The file " + path + " cannot be written";
    return false;
  }
  return true;
}

bool Save_Job() {
  Editor_State_Type& s = Editor_State();
  const std::string previous_code = s.Control_File_Code;
  // Refused before a name is asked for.
  if (const std::string why = unwritable_job(); !why.empty()) {
    msg::Error_Stop_Message(why);
    return false;
  }
  if (detail::trim(s.Control_File_Code).empty()) {
    ui::FileSelector sel;
    sel.mode = ui::SelectorMode::Save;
    sel.filter = kVmfFilter;
    sel.title = kVmfTitle;
    sel.initial_name = selector_start();
    const std::optional<std::string> chosen = ui::WSelectFile(sel);
    if (!chosen || detail::trim(*chosen).empty()) return false;
    set_job_code(Code_Of_Path(*chosen, s.Dir_Separator));
  }
  std::string text;
  if (!Write_Job_File(control_path(), text)) {
    msg::Error_Stop_Message(text);
    // A name that could not be written is not kept: the next Save asks again.
    set_job_code(previous_code);
    return false;
  }
  s.Saved_Flag = true;
  s.Changed_Flag = false;
  s.Control_File_Stamp = Stamp_Of(control_path());
  Refresh_Main_Window();
  return true;
}

void Save_Job_As() {
  Editor_State_Type& s = Editor_State();
  if (const std::string why = unwritable_job(); !why.empty()) {
    msg::Error_Stop_Message(why);
    return;
  }
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Save;
  sel.filter = kVmfFilter;
  sel.title = kVmfTitle;
  sel.initial_name = selector_start();
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  // A cancelled selector writes nothing.
  if (!chosen || detail::trim(*chosen).empty()) return;
  const std::string previous_code = s.Control_File_Code;
  const std::string previous_directory = s.Last_Directory;
  s.Last_Directory = Folder_Of(*chosen, s.Dir_Separator);
  set_job_code(Code_Of_Path(*chosen, s.Dir_Separator));
  std::string text;
  if (!Write_Job_File(control_path(), text)) {
    msg::Error_Stop_Message(text);
    // The job stays with the file it had: nothing was written under the new name.
    s.Last_Directory = previous_directory;
    set_job_code(previous_code);
  } else {
    s.Changed_Flag = false;
    s.Control_File_Stamp = Stamp_Of(control_path());
  }
  Refresh_Main_Window();
}

bool Confirm_Drop_Job(bool can_keep) {
  Editor_State_Type& s = Editor_State();
  if (!s.Changed_Flag || s.Load_Failed) return true;
  const std::string name = detail::trim(s.Control_File_Code).empty() ? std::string("The new job") : "The job " + control_path();
  // Two yes/no questions: the kit's boxes offer no third button.
  const int save = msg::Question_Box(name + " was changed since it was loaded or saved.\nSave the changes?");
  if (save == ui::kAnswerYes) return Save_Job();
  if (!can_keep) return true;
  return msg::Question_Box("Drop the changes of " + (name == "The new job" ? std::string("the new job") : control_path()) +
                           "?\n(No keeps the job open.)") == ui::kAnswerYes;
}

std::string Text_File_PostScript(const std::vector<std::string>& lines, std::string_view title) {
  constexpr int kLinesPerPage = 64;
  constexpr int kTop = 800, kLeft = 40, kStep = 12;
  const int pages = std::max(1, static_cast<int>((lines.size() + kLinesPerPage - 1) / kLinesPerPage));
  std::string ps = "%!PS-Adobe-3.0\n%%Title: ";
  for (char c : title) ps += (c >= 32 && c < 127) ? c : '?';
  ps += "\n%%Pages: " + std::to_string(pages) + "\n%%DocumentMedia: A4 595 842 0 () ()\n%%EndComments\n";
  ps += "/Courier findfont 10 scalefont setfont\n";
  for (int page = 0; page < pages; ++page) {
    ps += "%%Page: " + std::to_string(page + 1) + " " + std::to_string(page + 1) + "\n";
    ps += "/Courier findfont 10 scalefont setfont\n";
    for (int k = 0; k < kLinesPerPage; ++k) {
      const std::size_t n = static_cast<std::size_t>(page * kLinesPerPage + k);
      if (n >= lines.size()) break;
      std::string text;
      for (char ch : lines[n]) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t') {
          text.append(8 - text.size() % 8, ' ');
        } else {
          text.push_back(ch);
        }
      }
      std::string esc;
      for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
          esc += '\\';
          esc += ch;
        } else if (c < 32 || c > 126) {
          char oct[5];
          std::snprintf(oct, sizeof oct, "\\%03o", c);
          esc += oct;
        } else {
          esc += ch;
        }
      }
      ps += std::to_string(kLeft) + " " + std::to_string(kTop - k * kStep) + " moveto (" + esc + ") show\n";
    }
    ps += "showpage\n";
  }
  ps += "%%EOF\n";
  return ps;
}

void Print_Job_File() {
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Zenthrop Files|*.vmf;*.out|";
  sel.title = "Print Zenthrop Files";
  sel.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen || detail::trim(*chosen).empty()) return;
  const auto lines = detail::read_lines(*chosen);
  if (!lines) {
    msg::Error_Stop_Message("The file " + *chosen + " cannot be read: nothing is printed");
    return;
  }
  const std::string folder = detail::private_folder();
  if (folder.empty()) {
    msg::Error_Stop_Message("No temporary folder can be made: " + *chosen + " is not printed");
    return;
  }
  const std::string ps_path = folder + "/" + Base_Name(*chosen) + ".ps";
  const platform::gfx::PrintOutcome out =
      platform::gfx::print_postscript(Editor_State().Print_Command, ps_path, Text_File_PostScript(*lines, *chosen));
  if (!out.printed) msg::Error_Stop_Message(out.message);
}

void Check_External_Change() {
  Editor_State_Type& s = Editor_State();
  if (detail::trim(s.Control_File_Code).empty()) return;
  const File_Stamp now = Stamp_Of(control_path());
  if (now.Values[0] <= 0 || !s.Control_File_Stamp.seen()) return;
  // Any change of size or time asks, an older copy put in place too.
  if (now.Values[0] == s.Control_File_Stamp.Values[0] && now.Seconds == s.Control_File_Stamp.Seconds) return;
  s.Control_File_Stamp = now;
  const int answer = msg::Question_Box("The VMF File was modified by external program\nRe-load VMF File?");
  if (answer == ui::kAnswerYes) Load_Job();
}

}  // namespace editor
