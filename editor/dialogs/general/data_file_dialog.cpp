// The data-file and peak-shape dialog 300 of a pattern: the data file and
// its format, the kind of experiment and the X-ray wavelengths, the
// scattering variable, the calculation range and the peak-shape function.
// The three pages stand as three groups of the one dialog; the radio groups
// and lists are widgets. The job is written only on OK.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/general_internal.h"
#include "editor/editor.h"
#include "foundations/strings_text.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;

namespace {

// Shows one pattern's data file, experiment, wavelengths, range and peak shape, and writes them
// back on OK. Profile_Data_Dialog fills the controls from the job, and its handler keeps dependent
// fields in step while the user edits. Lists and radio groups go through tables that pair a
// position with the job's code. On OK a number that does not parse, or a list with nothing
// selected, leaves the stored value in place. The anode table and the splitting of file names are
// separate functions that need no open dialog.
constexpr int kD = kDataFileDialog;
constexpr int kFile = 1099, kBrowse = 1105;
constexpr int kLambda1 = 1159, kLambda2 = 1160, kRatio = 1161;
constexpr int kThmin = 1165, kThmax = 1166, kStep = 1167, kWdt = 1168, kPsd = 1169;
constexpr int kMinLabel = 1098, kMaxLabel = 1130;

// Position in the group is index + 1, in the order of the captions, for this table and the two
// below. INSTR 5, for example, is item 8. Reordering captions without the table would store other
// codes.
constexpr std::array<int, 16> kInsOfRadio = {1, 6, 2, 3, 7, 8, 0, 5, 12, 9, 4, -4, 11, 10, 13, 14};
constexpr std::array<int, 6> kJobOfRadio = {0, 1, -1, 2, 3, -3};
constexpr std::array<int, 14> kNprOfItem = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10, 13};

// Gives 0 when the code has no item; callers that want a default replace the 0 themselves.
int index_of(const auto& table, int v) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == v) return static_cast<int>(i) + 1;
  return 0;
}

bool exists(const std::string& path) {
  // The error_code overload reports a failed query through ec, which is ignored here, instead of
  // throwing.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  // Blank text has no first character to cut from, so it returns empty here. Otherwise "  ab " has
  // a = 2 and a last position of 3, which gives the length 2. Only spaces are cut, not tabs.
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

}  // namespace

const std::array<Anode_Lines, 7>& Xray_Tube_Anodes() noexcept {
  // Row i is item i + 2 of the anode list, because item 1 is "User Defined": Cu, row 2, is item 4.
  // The list's captions are built from this table, so they follow its order.
  static constexpr std::array<Anode_Lines, 7> t = {{{"Cr", 2.28988, 2.29428},
                                                    {"Fe", 1.93631, 1.94043},
                                                    {"Cu", 1.54059, 1.54431},
                                                    {"Mo", 0.70932, 0.71360},
                                                    {"Ag", 0.55942, 0.56380},
                                                    {"Co", 1.78919, 1.79321},
                                                    {"Ni", 1.65805, 1.66199}}};
  return t;
}

int Anode_Item(double lambda1) noexcept {
  // The tolerance of 1.0e-4 absorbs the rounding of a wavelength kept as float. 1.5406 is 0.00001
  // from Cu and gives item 4; 1.5418 is 0.00121 away and gives item 1, user defined. The lines lie
  // much further apart than the tolerance, so at most one anode matches.
  const auto& t = Xray_Tube_Anodes();
  if (std::fabs(lambda1 - t[6].Kalpha1) <= 1.0e-4) return 8;
  int item = 1;
  for (int a = 0; a < 6; ++a)
    if (std::fabs(lambda1 - t[static_cast<std::size_t>(a)].Kalpha1) <= 1.0e-4) item = a + 2;
  return item;
}

void Split_Data_File_Name(std::string_view text, std::string& code, std::string& extension) {
  const std::string t = trim(text);
  const std::size_t dot = tavelox::strings::Extension_Point(t);
  // The extension is an in-out argument: a name typed without one keeps the caller's value, so the
  // caller has to fill it beforehand.
  if (dot == std::string::npos) {
    code = t;  // the extension keeps its value
    return;
  }
  code = t.substr(0, dot);
  // The point belongs to the extension, and six characters are just enough for ".xrdml".
  extension = trim(t.substr(dot)).substr(0, 6);
}

void Profile_Data_Dialog(int& p) {
  detail::Note_Opened(kD);
  if (p < 1 || p > job::Job().Sizes.NPATT) return;
  job::Job_Data& j = job::Job();
  job::Pattern_Control& pc = job::Pattern(p);
  const Editor_State_Type& es = Editor_State();
  const int cry = j.Control.Cry;
  const std::string code = trim(es.Control_File_Code);
  std::string ext;
  // Takes the first of the three that exists beside the control file, so .dat wins over .csv. If
  // none exists, ext stays empty.
  for (const char* e : {".dat", ".csv", ".xrdml"})
    if (exists(code + e)) {
      ext = e;
      break;
    }
  ui::WListCreate(kD, kFormatRadio, ui::WidgetKind::Radio, Data_Format_Captions());
  ui::WListCreate(kD, kJobRadio, ui::WidgetKind::Radio,
                  {"X-Ray", "Neutron - CW (Nuclear and Magnetic)", "Neutron - T.O.F (Nuclear and Magnetic)",
                   "Pattern Calculation (X-Ray)", "Pattern Calculation (Neutron - CW)",
                   "Pattern Calculation (Neutron - T.O.F.)"});
  std::vector<std::string> anodes = {"User Defined"};
  for (const Anode_Lines& a : Xray_Tube_Anodes()) anodes.emplace_back(a.Name);
  ui::WListCreate(kD, kAnodeList, ui::WidgetKind::List, anodes);
  ui::WListCreate(kD, kVariableRadio, ui::WidgetKind::Radio, {"2Theta", "T.O.F. (microseconds)", "Energy (keV)"});
  ui::WListCreate(kD, kPeakShapeList, ui::WidgetKind::List, Peak_Shape_Texts());
  ui::WListCreate(kD, kShapeFileRadio, ui::WidgetKind::Radio, {"Codefil.SHP", "Global.SHP"});
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD, [&](ui::DialogResource& r) {
    r.caption = "Profile Data Information: Pattern " + std::string(1, static_cast<char>('0' + std::clamp(p, 0, 9)));
  });

  auto put = [&](int control, double v, std::string_view format) {
    general::Put_Text(kD, control, detail::Formatted(v, format));
  };
  auto enable = [&](int control, bool on) { general::Enable(kD, control, on); };
  auto wavelengths = [&](bool on) {
    for (int c : {kLambda1, kLambda2, kRatio, kAnodeList}) enable(c, on);
  };
  auto show_stored_wavelengths = [&] {
    put(kLambda1, pc.Lambda1, "(f9.6)");
    put(kLambda2, pc.Lambda2, "(f9.6)");
    // The ratio is shown without its sign, and OK stores it without one too.
    put(kRatio, std::fabs(pc.Ratio[1]), "(f8.4)");
  };
  // Renames the limits of the range to suit the scattering variable; uni is 0, 1 or 2, one less
  // than the radio item. The PSD field belongs to 2Theta alone.
  auto variable = [&](int uni) {
    static constexpr std::array<const char*, 3> mins = {"Theta_min:", "TOF_min:", "E_min:"};
    static constexpr std::array<const char*, 3> maxs = {"Theta_max:", "TOF_max:", "E_max:"};
    const std::size_t u = static_cast<std::size_t>(std::clamp(uni, 0, 2));
    general::Put_Text(kD, kMinLabel, mins[u]);
    general::Put_Text(kD, kMaxLabel, maxs[u]);
    enable(kPsd, uni == 0);
  };

  // Page 304.
  general::Put_Text(kD, kFile, j.Reader.Single_Pattern_Layout
                                   ? code + trim(ext)
                                   : trim(j.Files.Data_File_Names[static_cast<std::size_t>(p - 1)].view()) +
                                         trim(j.Files.Data_File_Extensions[static_cast<std::size_t>(p - 1)].view()));
  const int ins_radio = index_of(kInsOfRadio, pc.INSTR);
  // An INSTR without an item shows as item 7, whose code is 0, and OK then stores that 0.
  ui::WListSelect(kFormatRadio, ins_radio != 0 ? ins_radio : 7);
  // Page 303.
  ui::WListSelect(kJobRadio, std::max(index_of(kJobOfRadio, pc.Job), 1));
  if (cry == 0 && pc.Uni == 0) {
    show_stored_wavelengths();
    ui::WListSelect(kAnodeList, Anode_Item(pc.Lambda1));
  } else {
    // The wavelength fields stay empty as well as disabled here; they are filled only for 2Theta
    // data with cry 0.
    wavelengths(false);
  }
  // Page 109.
  if (pc.Uni == 0) {
    ui::WListSelect(kVariableRadio, 1);
    put(kPsd, pc.PSD, "(f8.3)");
  } else if (pc.Uni == 1 || pc.Uni == 2) {
    ui::WListSelect(kVariableRadio, pc.Uni + 1);
  }
  variable(pc.Uni);
  put(kThmin, pc.Thmin, "(f11.4)");
  put(kThmax, pc.Thmax, "(f11.4)");
  put(kStep, pc.Step, "(f11.4)");
  if (cry == 0)
    put(kWdt, pc.Wdt, "(f8.4)");
  else {
    enable(kWdt, false);
    put(kWdt, 0.0, "(f8.4)");
  }
  enable(kShapeFileRadio, false);
  ui::WListSelect(kPeakShapeList, index_of(kNprOfItem, pc.Npr));
  if (pc.Npr == 8) {
    enable(kShapeFileRadio, true);
    // The choice is preset from the disk: item 1 when the control file's code has a .shp file,
    // item 2 otherwise.
    ui::WListSelect(kShapeFileRadio, exists(code + ".shp") ? 1 : 2);
  }

  // Limits apply to what the user typed, not to the fallback. A PSD of 400 is stored as 360, while
  // text that is not a number returns the fallback as it is.
  auto real = [&](int control, double lo, double hi, float fallback) {
    const std::optional<double> v = general::Parse_Real(general::Get_Text(kD, control).value_or(""));
    return v ? static_cast<float>(std::clamp(*v, lo, hi)) : fallback;
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kAnodeList) {
        const int item = ui::WGetValue(kAnodeList).value_or(1);
        // Picking an anode overwrites both wavelengths and sets the ratio to 0.5; item 4 reads row
        // 2, Cu. Item 1 brings back the job's values, not those typed before.
        if (item >= 2 && item <= 8) {
          const Anode_Lines& a = Xray_Tube_Anodes()[static_cast<std::size_t>(item - 2)];
          put(kLambda1, a.Kalpha1, "(f9.6)");
          put(kLambda2, a.Kalpha2, "(f9.6)");
          put(kRatio, 0.5, "(f8.4)");
        } else if (item == 1) {
          show_stored_wavelengths();
        }
      } else if (m.current == kVariableRadio) {
        const int uni = ui::WGetValue(kVariableRadio).value_or(1) - 1;
        variable(uni);
        wavelengths(uni == 0 && cry == 0);
      } else if (m.current == kPeakShapeList) {
        // Item 5 is Npr 8, the one shape for which the choice of shape file is open.
        enable(kShapeFileRadio, ui::WGetValue(kPeakShapeList).value_or(0) == 5);
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kBrowse: {
        ui::FileSelector f;
        f.mode = ui::SelectorMode::Open;
        f.filter = "Name of Profile Data|*.dat;*.csv;*.xrdml|";
        f.title = "Zenthrop Input Files";
        f.initial_name = es.Last_Directory;
        if (std::optional<std::string> chosen = ui::WSelectFile(f)) {
          // A chosen name without an extension gets the one found on opening, which may be empty.
          // A cancelled selector leaves the field alone.
          if (!tavelox::strings::Has_Extension(*chosen)) *chosen += trim(ext);
          general::Put_Text(kD, kFile, *chosen);
        }
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_patdatafile.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        const std::size_t i = static_cast<std::size_t>(p - 1);
        // Both start from the stored parts because Split_Data_File_Name leaves the extension
        // untouched when the text has none. With ".dat" stored, typing "run2" gives "run2" and
        // ".dat".
        std::string file_code = std::string(j.Files.Data_File_Names[i].trimmed());
        std::string file_ext = std::string(j.Files.Data_File_Extensions[i].trimmed());
        Split_Data_File_Name(general::Get_Text(kD, kFile).value_or("").substr(0, 255), file_code, file_ext);
        j.Files.Data_File_Names[i] = file_code;
        j.Files.Data_File_Extensions[i] = file_ext;
        const int fr = ui::WGetValue(kFormatRadio).value_or(0);
        if (fr >= 1 && fr <= 16) pc.INSTR = kInsOfRadio[static_cast<std::size_t>(fr - 1)];
        const int jr = ui::WGetValue(kJobRadio).value_or(0);
        if (jr >= 1 && jr <= 6) pc.Job = kJobOfRadio[static_cast<std::size_t>(jr - 1)];
        if (cry == 0 && pc.Uni == 0) {
          pc.Lambda1 = real(kLambda1, 0.0, 50.0, pc.Lambda1);
          pc.Lambda2 = real(kLambda2, 0.0, 50.0, pc.Lambda2);
          pc.Ratio[1] = real(kRatio, 0.0, 10.0, std::fabs(pc.Ratio[1]));
        }
        const double top = pc.Uni == 0 ? 360.0 : 1.0e16;
        const int vr = ui::WGetValue(kVariableRadio).value_or(0);
        if (vr >= 1 && vr <= 3) {
          pc.Uni = vr - 1;
          if (pc.Uni == 0) pc.PSD = real(kPsd, 0.0, 360.0, pc.PSD);
        }
        pc.Thmin = real(kThmin, 0.0, top, pc.Thmin);
        pc.Thmax = real(kThmax, 0.0, top, pc.Thmax);
        pc.Step = real(kStep, 0.0, top, pc.Step);
        // With cry other than 0 the field was disabled and showed 0, and 0 is what gets stored.
        pc.Wdt = cry == 0 ? real(kWdt, 0.0, top, pc.Wdt) : 0.0f;
        const int nr = ui::WGetValue(kPeakShapeList).value_or(0);
        if (nr >= 1 && nr <= 14) pc.Npr = kNprOfItem[static_cast<std::size_t>(nr - 1)];
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
}

}  // namespace editor::dialogs
