// The sequential mode of the windowed program: one control file refined
// against a numbered series of data files (template + number + extension),
// its options from the command line or from dialog 101, the job messages in
// the log named after the control file, one summary line per job in the
// window and the numbered copies of each job's result files. The starting
// control file is saved as "_init_save" on both paths; file numbers are
// written in their own digit count (0 as one digit) or zero-padded to the
// width the naming probe found, a wider number taking the digits it needs.
#include <algorithm>
#include <string>

#include "foundations/core_version.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"
#include "refine/setup/setup_run.h"
#include "refine/windowed/windowed.h"

namespace refine::windowed {

namespace tio = tavelox::textio;
namespace ui = platform::ui;

namespace {

// Gives back an owning string, so a caller can assign the result over the very string it was cut
// from, as parse_command does with rest.
std::string left(std::string_view s) { return std::string(tio::trim(s)); }

// Writes straight to the log unit whatever Message_Unit says, so it may be called only after
// open_log has returned true.
void log_line(std::string_view text) { tio::write_record(kLogUnit, text); }

// Must run before the first job, while the control file still holds its starting values. A missing
// file is no error: nothing is copied and the sequence goes on.
void save_initial_control_file(const std::string& code) {
  const std::string vmf = code + ".vmf";
  if (platform::os::file_exists(vmf)) platform::os::copy_file(vmf, code + "_init_save.vmf");
}

// The one form in which both sources of options, command line and dialog, reach the common steps
// of Run_Sequential_Mode. First may be greater than Last; the series then runs downwards.
struct Parsed {
  std::string Code, Template, Extension;
  long long First = 0, Last = 0;
};

// The command line's options; false when it lacks a code, a template and
// two numbers in 0..99999999 (the names must fit their fields).
bool parse_command(const std::string& command, Parsed& p) {
  // The line is eaten from the front: each part that is read leaves rest, and the next part starts
  // where it ended. "lab run_.xye 1 25" gives Code "lab", Template "run_", Extension ".xye", First
  // 1 and Last 25.
  Windowed_State_Type& s = Windowed_State();
  std::string rest = left(command);
  std::string w1, w2;
  if (!job::Next_Word(rest, p.Code) || !job::Next_Word(rest, p.Template)) return false;
  if (!job::Next_Word(rest, w1) || !job::Next_Word(rest, w2) || !job::Read_Whole_Integer(w1, p.First) ||
      !job::Read_Whole_Integer(w2, p.Last))
    return false;
  // The upper bound also keeps the later casts of these numbers to int in range.
  if (p.First < 0 || p.First > 99999999 || p.Last < 0 || p.Last > 99999999) return false;
  // The template is measured with its extension still attached, so the whole word has to fit
  // kTemplateLength.
  if (p.Code.size() > kPathLength || p.Template.size() > kTemplateLength) return false;
  const std::size_t dot = Extension_Dot(p.Template);
  if (dot != std::string::npos) {
    // The extension is taken with its dot, and before the template is cut, since the cut discards
    // it.
    p.Extension = p.Template.substr(dot);
    p.Template.resize(dot);
  } else {
    p.Extension = ".dat";
  }
  if (p.Extension.size() > kExtensionLength) return false;
  // "-temp" and the temperature file, anywhere after the numbers.
  const std::size_t t = rest.find("-temp");
  // Everything after the word belongs to the file name, blanks included, so the save letters and
  // the start count must stand before it: "yyn -temp my temps.dat" gives the file "my temps.dat"
  // and leaves "yyn " to be read as options.
  if (t != std::string::npos) {
    setup::Run_State().Temperature_File = left(rest.substr(t + 5));
    setup::Run_State().Temperature_File_Given = true;
    rest.resize(t);
  }
  // Each option takes one character, with or without blanks between them; y or Y means yes, any
  // other character no, and a line that has run out leaves the remaining options off. A start
  // count is therefore reached only after a letter for every option: a digit standing earlier is
  // used up as a no.
  for (bool& option : s.Save_Options) {
    rest = left(rest);
    option = !rest.empty() && (rest[0] == 'y' || rest[0] == 'Y');
    if (!rest.empty()) rest.erase(0, 1);
  }
  rest = left(rest);
  auto& fe = job::Job().Front_End;
  fe.Processed_File_Count = 0;
  std::string word;
  long long start = 0;
  // The optional start count. A word that is absent, not a whole number or out of range leaves the
  // count at 0 and does not make the command line invalid.
  if (job::Next_Word(rest, word) && job::Read_Whole_Integer(word, start) && start >= 0 && start <= 99999999)
    fe.Processed_File_Count = static_cast<int>(start);
  return true;
}

// False when the log cannot be written (its lines would be lost).
bool open_log(const std::string& code) {
  Windowed_State_Type& s = Windowed_State();
  const std::string name = code + ".log";
  // A second sequence with the same code goes on in the open log. Without this test the deletion
  // below would take away the lines of the earlier one.
  if (s.Log_Name == name && tio::unit_is_open(kLogUnit)) return true;
  tio::close_unit(kLogUnit);
  // A new log of this run starts empty; its lines reach the file as written.
  platform::os::delete_file(name);
  // Append mode begins with an empty file here only because the old one has just been deleted.
  if (tio::open_unit(kLogUnit, name, tio::OpenMode::Append) != 0) return false;
  // Set only once the unit is open, so that the reuse test above compares against the file the
  // unit really holds.
  s.Log_Name = name;
  return true;
}

// Which result files exist depends on the job, so an absent source is passed over quietly.
void copy_if_present(const std::string& source, const std::string& target) {
  if (platform::os::file_exists(source)) platform::os::copy_file(source, target);
}

}  // namespace

void Select_Integer_Format(int n, std::string& format, int* digits) { job::Digit_Count_Format(n, format, digits); }

// An empty result means either that the dialog could not be loaded or that the user left it
// without OK; the caller treats both as a cancelled run. The fields come back as entered:
// trimming, default extension and length checks are the caller's work.
std::optional<Sequential_Options> Sequential_Options_Dialog() {
  if (!ui::WDialogLoad(kSequentialDialog)) return std::nullopt;
  ui::WDialogPutString(kFieldControlCode, "");
  ui::WDialogPutString(kFieldDataCode, "");
  ui::WDialogPutString(kFieldExtension, "");
  ui::WDialogPutInteger(kFieldFirst, 0);
  ui::WDialogPutInteger(kFieldLast, 0);
  for (int box : kSaveOptionBoxes) ui::WDialogPutCheckBox(box, false);
  // Browse fills in the code and shows the dialog again; OK returns the fields; any other button
  // cancels. Both ways out unload the dialog.
  for (;;) {
    const int button = ui::WDialogShow();
    if (button == kButtonBrowse) {
      ui::FileSelector sel;
      sel.filter = "Starting VMF File (*.vmf)|*.vmf|";
      sel.title = "Select VMF file";
      sel.flags = ui::kSelectorChangeDirectory;
      // A dismissed selector leaves the code field as it was.
      if (const std::optional<std::string> chosen = ui::WSelectFile(sel)) {
        std::string c = *chosen;
        const std::size_t dot = Extension_Dot(c);
        // The code is kept without its extension because ".vmf", ".log" and other endings are
        // appended to it later.
        if (dot != std::string::npos) c.resize(dot);
        ui::WDialogPutString(kFieldControlCode, c);
      }
      continue;
    }
    if (button != ui::kButtonOk) {
      ui::WDialogUnload();
      return std::nullopt;
    }
    Sequential_Options o;
    o.Code = ui::WDialogGetString(kFieldControlCode).value_or("");
    o.Template = ui::WDialogGetString(kFieldDataCode).value_or("");
    o.Extension = ui::WDialogGetString(kFieldExtension).value_or("");
    o.First = ui::WDialogGetInteger(kFieldFirst).value_or(0);
    o.Last = ui::WDialogGetInteger(kFieldLast).value_or(0);
    for (std::size_t i = 0; i < kSaveOptionBoxes.size(); ++i)
      o.Save[i] = ui::WDialogGetCheckBox(kSaveOptionBoxes[i]).value_or(false);
    // Unloaded only after the last field has been read.
    ui::WDialogUnload();
    return o;
  }
}

// A blank command brings up the dialog, any other text is parsed. Message_Unit is switched along
// the way: to the pane around lines meant for the window, to the log around each job. Control_Code
// stays empty until the options are accepted, so a refused or cancelled start leaves no code from
// an earlier run.
void Run_Sequential_Mode(std::string command) {
  Windowed_State_Type& s = Windowed_State();
  auto& j = job::Job();
  auto& fe = j.Front_End;
  // 1.
  j.Files.Control_Code = "";
  j.Files.Data_File_Extensions[0] = "";
  fe.Processed_File_Count = 0;
  fe.Message_Unit = kPaneUnit;
  const std::string cmd(tio::trim(command));
  Parsed p;
  if (!cmd.empty()) {
    // 2.
    if (!parse_command(cmd, p)) {
      Write_Screen_Line("  ==> Error in command line! cmd_line=" + cmd);
      Stop_Warning_Message("Zenthrop stopped!", 1);
      return;
    }
    save_initial_control_file(p.Code);
  } else {
    // 3.
    const std::optional<Sequential_Options> o = Sequential_Options_Dialog();
    if (!o.has_value()) {
      Write_Screen_Line("  Sequential run of Zenthrop cancelled! ");
      return;
    }
    p.Code = std::string(tio::trim(o->Code));
    // An overlong template from the dialog is cut to its field, while an overlong code or
    // extension ends the run below.
    p.Template = std::string(tio::trim(o->Template)).substr(0, kTemplateLength);
    p.Extension = std::string(tio::trim(o->Extension));
    p.First = o->First;
    p.Last = o->Last;
    s.Save_Options = o->Save;
    // In this mode the data files are not looked up: the naming probe takes width 0 at once and
    // the job loop skips no number.
    if (p.Template.find("multi_pattern") != std::string::npos) fe.Multi_Pattern = true;
    // The default has to come before the dot is added in step 4, which would otherwise turn an
    // empty extension into a bare ".".
    if (p.Extension.empty()) p.Extension = ".dat";
    if (p.Code.size() > kPathLength || p.Extension.size() > kExtensionLength) {
      Error_Message_Box("! The control-file code or the extension is too long !");
      return;
    }
    if (!p.Code.empty()) save_initial_control_file(p.Code);
  }
  // 4.
  if (p.Code.empty()) return;
  // Matters for the dialog, where "xye" may be typed for ".xye".
  if (p.Extension[0] != '.') p.Extension.insert(0, ".");
  // The added dot can make an extension of full length one character too long; its last character
  // is then dropped.
  if (p.Extension.size() > kExtensionLength) p.Extension.resize(kExtensionLength);
  j.Files.Control_Code = p.Code;
  j.Files.Data_File_Extensions[0] = p.Extension;
  // 5.
  const long long step = p.Last < p.First ? -1 : 1;
  // The jobs' messages go to the log only: without it nothing is run.
  if (!open_log(p.Code)) {
    Error_Message_Box("! Error opening the " + p.Code + ".log file !");
    return;
  }
  fe.Message_Unit = kLogUnit;
  const std::string five(5, ' ');
  log_line("");
  log_line("");
  log_line(five + "   **********************************************************");
  log_line(five + "   " + tavelox::program_banner_line(kProgramName));
  log_line(five + "   **********************************************************");
  log_line(five + "      Rietveld, Profile Matching & Integrated Intensity");
  log_line(five + "           Refinement of X-ray and/or Neutron Data");
  log_line(five + "        (Multi_Pattern: Windows-version - Sequential mode)");
  log_line("");
  log_line("                     L O G   F I L E");
  log_line("");
  log_line("");
  log_line(" => Analysis of data files of code: " + p.Template);
  log_line("    between  numbers " + tio::fmt_i(p.First, 4) + " and " + tio::fmt_i(p.Last, 4));
  log_line(" => The code of the starting *.vmf file is:" + p.Code);
  fe.Message_Unit = kPaneUnit;
  // 6.
  for (const std::string& line :
       {std::string(" "), std::string("        **********************************************************"),
        "        " + tavelox::program_banner_line(kProgramName),
        std::string("        **********************************************************"),
        std::string("                       M U L T I -- P A T T E R N                "),
        std::string("            Rietveld, Profile Matching & Integrated Intensity"),
        std::string("                 Refinement of X-ray and/or Neutron Data"),
        std::string("                           Sequential Mode  "), std::string(" ")})
    Write_Screen_Line(line);
  // 7. The naming probe.
  const auto b = static_cast<int>(std::min(p.First, p.Last));
  // The probe uses the smaller end of the range, where padding shows best: for 12 down to 8 it
  // looks for 8, and finding "08" gives width 2, which also writes 12 correctly.
  std::string probe = p.Template + job::Numbered_Text(b, 0);
  // Keeps the unpadded name for the error text, since probe is overwritten by the padded trials.
  j.Files.Data_File_Names[0] = probe;
  int width = -1;
  if (fe.Multi_Pattern || platform::os::file_exists(probe + p.Extension)) {
    width = 0;
  } else {
    const int digits = static_cast<int>(job::Numbered_Text(b, 0).size());
    // Widths run from 8 down to one more than the number's own digits, because a smaller width
    // would repeat the name already tried. For 7 these are 00000007 to 07, and the widest name
    // found wins.
    for (int w = 8; w > digits; --w) {
      probe = p.Template + job::Numbered_Text(b, w);
      if (platform::os::file_exists(probe + p.Extension)) {
        width = w;
        break;
      }
    }
  }
  // Only the file of the smaller end has to exist for the run to start; gaps further on are
  // handled in the job loop.
  if (width < 0) {
    Write_Screen_Line("  Command line: " + cmd);
    Write_Screen_Line("  Initial file name: " + std::string(j.Files.Data_File_Names[0].trimmed()) + p.Extension);
    Error_Message_Box("Abnormal end... Illegal format of data files' names!: " + probe);
    return;
  }
  s.Number_Width = width;
  // 8.
  const std::string dashes = "    ----------------------------------------------------------------------------";
  Write_Screen_Line("    ");
  Write_Screen_Line(dashes);
  Write_Screen_Line("    -- Running " + tavelox::program_version_text(kProgramName) + " in sequential mode ... ");
  Write_Screen_Line(dashes);
  Write_Screen_Line("    ");
  if (!cmd.empty()) {
    Write_Screen_Line("  Command line: " + cmd);
    Write_Screen_Line("    ");
  }
  // 9. The calculated-pattern files only when this sequence asks for them.
  fe.Message_Unit = kLogUnit;
  fe.Save_Calc_Files = s.Save_Options[4];
  // 10.
  const long long count = (p.Last + step - p.First) / step;
  // Both ends are included: 3 to 7 gives (7+1-3)/1 = 5 jobs, 7 to 3 gives (3-1-7)/-1 = 5, and
  // equal ends give 1.
  for (long long i = 0; i < count; ++i) {
    const auto n = static_cast<int>(p.First + i * step);
    const std::string data = p.Template + job::Numbered_Text(n, width);
    j.Files.Data_File_Names[0] = data;
    // A number without a file is skipped without being counted or reported.
    if (!fe.Multi_Pattern && !platform::os::file_exists(data + p.Extension)) continue;
    fe.Message_Unit = kLogUnit;
    Windowed_Job_Driver()(0, std::nullopt);
    // A stop leaves at once, before the job is counted, summarised or its files copied, and
    // without the closing lines.
    if (s.Stopped) return;
    // Raised before it is shown, so with a start count of 7 the first multi-pattern line reads 8.
    ++fe.Processed_File_Count;
    fe.Message_Unit = kPaneUnit;
    const float chi2 = cycle::Pattern_Statistics(1).All.Chi2;
    std::string line(5, ' ');
    if (fe.Multi_Pattern) {
      line += " ## Zenthrop processing sequential multi_pattern file number: ";
      tio::put_i(line, fe.Processed_File_Count, 3);
      job::Place_At_Column(line, 72, ": Chi2 = ");
    } else {
      line += " ## Zenthrop processing " + std::string(j.Files.Data_File_Names[0].trimmed()) + p.Extension;
      job::Place_At_Column(line, 60, ": Chi2 = ");
    }
    line += tio::fmt_g(chi2, 12, 3);
    Write_Screen_Line(line);
    fe.Message_Unit = kLogUnit;
    platform::os::delete_file(p.Code + ".out");
    platform::os::delete_file(p.Code + ".sum");
    const auto& o = s.Save_Options;
    // The first four save options choose the copies. They must be made before the next job, which
    // runs under the same control code.
    for (const auto& [source, target] : job::Step_File_Copies(p.Code, {o[0], o[1], o[2], o[3]}))
      copy_if_present(source, target);
    log_line(std::string(80, '-'));
  }
  // 11.
  fe.Message_Unit = kPaneUnit;
  if (fe.Processed_File_Count != 0) {
    Write_Screen_Line_Value(" Number of processed files: ", fe.Processed_File_Count, 0.0f, 1);
    Write_Screen_Line(" => Normal end...Details in " + p.Code + ".log file");
  } else {
    Write_Screen_Line(" WARNING!: No file processed! Check the input code for data files! ");
  }
}

}  // namespace refine::windowed
