// The peak and background-point files (see shell_peak_files.h).
#include "plot/shell/shell_peak_files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_launch.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_run_common.h"
#include "plot/shell/shell_spectral.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace os = platform::os;
namespace pt = plot::profile_tools;
namespace tx = tavelox::textio;
using files_detail::trim;
using files_detail::trim_right;
using tavelox::messages::Error_Stop_Message;

namespace {

// Writes the peaks found on the first profile, or its background points, as text files for the
// indexing and propagation-vector programs, and offers to start the program concerned. A menu
// command is matched to a layout keyword; the peaks are copied out of the shared search table, the
// layout's dialog asks for its parameters, and a text is built in memory. It reaches the disk in a
// single write once a file name has been agreed. An empty optional means that the user gave up, at
// whatever stage, and ends as the message "Cancelled", which is not shown as an error.
std::string F(float v, int w, int d) { return tx::fmt_f(v, w, d); }

// The reals of dialog 150 as rows of one grid.
constexpr int kDicvolGrid = 1366, kDicvolRows = 13;
// Entry r - 1 belongs to row r of the grid, here and in the defaults below. dicvol_format fetches
// the values by row number and treats row 8, the wavelength, apart, so the order cannot be changed
// in one place alone.
constexpr const char* kDicvolLabels[kDicvolRows] = {"Amax",   "Bmax",   "Cmax",          "BEmin",           "BEmax",
                                                    "VOLmin", "VOLmax", "Wavelength",    "Mol. weight", "Density",
                                                    "Dens. error", "EPS", "FOM"};
// The wavelength's zero is a place holder: dicvol_format puts the value from
// Indexing_Wavelength_Table in its place, both when filling the grid and when a cell is left
// empty.
constexpr float kDicvolDefaults[kDicvolRows] = {25.0f, 25.0f, 25.0f, 90.0f, 125.0f, 0.0f, 2500.0f,
                                                0.0f,  0.0f,  0.0f,  0.0f,  0.03f, 10.0f};
std::string I(long long v, int w) { return tx::fmt_i(v, w); }

// The anode lines of the doublet peak types.
const Tube_Lines& anode(std::string_view name) {
  // A linear search by anode name. A name not in the table falls back to its third entry, so the
  // caller gets a valid reference in either case.
  for (const Tube_Lines& t : kXrayTubeLines)
    if (t.anode == name) return t;
  return kXrayTubeLines[2];
}

// Trimmed copies of what the file headers need from profile 1. With no profile loaded the texts
// stay empty and lambda stays 0.
struct Profile_Texts {
  std::string file, directory, title, variable, instrument;
  float lambda = 0.0f;
};
Profile_Texts profile_one() {
  Profile_Texts p;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Tested before the table is read, because record 1 exists only when at least one profile is
  // loaded.
  if (t.nperfiles < 1) return p;
  p.file = trim(t.Prf(1).Filename.view());
  p.directory = trim(t.Prf(1).Directory.view());
  p.title = trim(t.Mono(1).Title.view());
  p.variable = trim(t.Mono(1).Scattering_Variable.view());
  p.instrument = trim(t.Mono(1).Instrument.view());
  p.lambda = t.Mono(1).Conversion[0];
  return p;
}

// Profile 1's file name without its extension, plus extension (a numor's
// name may hold its folder).
std::string derived_name(const Profile_Texts& p, std::string_view extension) {
  // "sample.dat" with ".dic" becomes "sample.dic"; a name without an extension just gets the new
  // one added. The result is a proposal for the file selector, where the user can still change it.
  const std::size_t d = tavelox::strings::Extension_Point(p.file);
  return (d == std::string::npos ? p.file : p.file.substr(0, d)) + std::string(extension);
}

std::string data_file_line(const Profile_Texts& p) {
  return "! Data file : " + p.directory + Program().Dir_Separator + p.file;
}

// The selector and the overwrite question; the chosen name, nothing when
// the user gave up.
std::optional<std::string> choose(const std::string& preset, const char* filter, const char* title) {
  // Declining to overwrite gives the same empty result as leaving the selector, so callers need a
  // single test for both.
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Save;
  sel.filter = filter;
  sel.title = title;
  sel.initial_name = preset;
  sel.flags = ui::kSelectorChangeDirectory;
  std::string chosen = files_detail::cut_trailing_nuls(ui::WSelectFile(sel).value_or(std::string()));
  if (trim(chosen).empty()) return std::nullopt;
  chosen = trim_right(chosen);
  if (!files_detail::may_overwrite(chosen, "Over Write this file?")) return std::nullopt;
  return chosen;
}

// A real read from a text field; the old value when it does not read.
float real_field(int control, float old) {
  // The whole text has to be a number: "1.54" is taken, while "1.54x" and an empty field keep the
  // old value. Callers pass the value they preset, so an unreadable entry falls back to what the
  // dialog first showed.
  const std::string s = trim(ui::WDialogGetString(control).value_or(std::string()));
  if (s.empty()) return old;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  return end != nullptr && trim(end).empty() ? v : old;
}
// Formatted in a fixed width, then trimmed for a text field: 20 shows as "20.00000". In the
// default ten columns 1500 just fits, as "1500.00000".
std::string real_text(float v, int w = 10, int d = 5) { return trim(F(v, w, d)); }

void close_modal(int dialog) {
  // Takes down the widgets added to the dialog after loading, then the dialog itself. Field values
  // must be read before this call.
  ui::remove_widgets_of(dialog);
  ui::WDialogUnload();
}

// The peak lines of a layout.
struct Peak {
  float position, intensity, background;
};
std::vector<Peak> peak_list() {
  std::vector<Peak> v;
  // The count is held between 0 and the capacity of the mark arrays, so the indices below stay
  // inside them.
  const int n = std::clamp(pt::N_Found_Peaks(), 0, pt::kMaxSearchMarks);
  const auto& t = pt::Found_Peaks();
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    v.push_back({t.Position[i], t.Intensity[i], t.Background[i]});
  }
  return v;
}

std::string wave_line(const Indexing_Wavelengths& w) {
  // A comment line with both wavelengths and their ratio, eight columns each after a blank. The
  // DICVOL and TREOR layouts share it.
  return "! WAVE: " + (" " + F(w.lambda1, 8, 5)) + (" " + F(w.lambda2, 8, 5)) + (" " + F(w.ratio, 8, 5));
}

// ---- The five layouts: the text of the file, or nothing when cancelled.

std::optional<std::string> free_format(const Profile_Texts& p, const std::vector<Peak>& peaks) {
  // Needs no dialog: two header lines from the profile, the column names, then each peak in three
  // columns of width 15.
  std::string out = data_file_line(p) + "\n" + "! Format    : " + p.instrument + "\n" +
                    "! peak_position   peak_intensity    peak_background\n";
  for (const Peak& k : peaks) out += F(k.position, 15, 5) + F(k.intensity, 15, 5) + F(k.background, 15, 5) + "\n";
  return out;
}

std::optional<std::string> propamon_format(const Profile_Texts& p, const std::vector<Peak>& peaks) {
  // The profile's title may carry the lattice and the cell after the marks "SPGR:" and "CELL:".
  // These values preset the dialog when the marks are absent.
  std::string title = p.title.substr(0, 200), group = " P", cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
  const std::size_t sg = title.find("SPGR:");
  const std::size_t ce = title.find("CELL:");
  std::string title_field = title;
  if (sg != std::string::npos) group = title.substr(sg + 5, 80);
  if (ce != std::string::npos) {
    if (sg == std::string::npos) {
      cell = title.substr(ce + 5, 60);
    } else {
      // With the cell first, its text ends where "SPGR:" begins. In "Fe CELL:5 5 6 SPGR:P 4" the
      // marks stand at 3 and 14, so six characters from position 8 give the cell "5 5 6 ", the
      // group is "P 4" and the title keeps "Fe ".
      cell = sg > ce ? title.substr(ce + 5, sg - ce - 5) : std::string();
    }
    title_field = title.substr(0, ce);
  } else if (sg != std::string::npos) {
    title_field = title;
  }
  if (!ui::WDialogLoad(kDialogPropamon)) return std::nullopt;
  ui::WDialogPutString(1565, title_field.substr(0, 80));
  ui::WDialogPutString(1566, group.substr(0, 80));
  ui::WDialogPutString(1567, cell.substr(0, 80));
  // The preset tolerance depends on the scattering variable, since an angle and a time of flight
  // differ greatly in size. For another variable the field is left without a preset.
  if (p.variable == "2theta") ui::WDialogPutString(1568, "  0.300 ");
  if (p.variable == "TOF") ui::WDialogPutString(1568, " 2000.00 ");
  ui::WDialogPutString(1569, "   0.0  0.5    0.0  0.5    0.0  0.5 ");
  ui::WDialogPutString(1570, "      100         100         100 ");
  ui::WDialogPutString(1575, trim(F(p.lambda, 14, 5)));
  ui::WListCreate(kDialogPropamon, 1571, ui::WidgetKind::Radio,
                  {"Short Output", "Long Output", "No output of intermediate calculations"});
  ui::WListSelect(1571, 1);
  if (ui::WDialogShow() != ui::kButtonOk) {
    close_modal(kDialogPropamon);
    return std::nullopt;
  }
  // Reads a field, limits it to 80 characters and drops trailing blanks. Leading blanks stay as
  // typed.
  const auto text = [](int c) { return trim_right(ui::WDialogGetString(c).value_or(std::string()).substr(0, 80)); };
  const std::string t = text(1565), g = text(1566), c = text(1567), tol = text(1568), k = text(1569),
                    div = text(1570), wave = text(1575);
  const int output = ui::WGetValue(1571).value_or(1);
  const bool special = ui::WDialogGetCheckBox(1574).value_or(false);
  close_modal(kDialogPropamon);
  std::string out = "! Input file for PROPAMON\n";
  out += trim_right("! created by Vellumar-2006:" + Peak_File_Date_Text()) + "\n";
  out += data_file_line(p) + "\n";
  out += trim_right("TITLE " + t) + "\n";
  out += trim_right("SPGR    " + g) + "\n";
  out += trim_right("CELL    " + c) + "\n";
  out += std::string(output == 2 ? "LONG-OUTPUT" : output == 3 ? "NO-OUTPUT" : "SHORT-OUTPUT") + "\n";
  if (special) out += "K_COMMENSURATE\n";
  // The same two fields serve both kinds of data, and the keyword tells them apart. A profile that
  // is neither 2theta nor TOF gets no tolerance line.
  if (p.variable == "2theta") out += trim_right("CWTOL " + wave + "  " + tol) + "\n";
  if (p.variable == "TOF") out += trim_right("TOFTOL " + wave + "  " + tol) + "\n";
  out += trim_right("K_RANGE " + k) + "\n";
  out += trim_right("K_DIV   " + div) + "\n";
  out += "! peak_position  peak_intensity  peak_background\n";
  // The list keyword follows the x variable of the plot, not the profile's scattering variable,
  // because it must name the unit of the peak positions. "----" is treated as 2theta.
  const std::string x = trim(views::Xspace_Vars().Xspace.view());
  const char* list = x == "2theta" || x == "----" ? "2THETA_LIST  "
                     : x == "TOF"                 ? "TOF_LIST  "
                     : x == "d-space"             ? "D_LIST  "
                     : x == "q-space"             ? "Q_LIST  "
                     : x == "s-space"             ? "D*_LIST  "
                                                  : nullptr;
  // The count is the number of peak lines that follow. An x variable without a keyword leaves this
  // line out.
  if (list != nullptr) out += std::string(list) + I(static_cast<long long>(peaks.size()), 5) + "\n";
  for (const Peak& q : peaks)
    out += "  " + F(q.position, 12, 5) + "  " + F(q.intensity, 12, 5) + "  " + F(q.background, 12, 5) + "\n";
  return out;
}

std::optional<std::string> dicvol_format(const Profile_Texts& p, const std::vector<Peak>& peaks, std::string& name) {
  // The wavelengths come from the peak type of the automatic search, or from the profile itself
  // when the type is not one of the known doublets.
  const Indexing_Wavelengths w = Indexing_Wavelength_Table(pt::Auto_Search_Settings().Peak_Type, p.lambda);
  if (!ui::WDialogLoad(kDialogDicvol)) return std::nullopt;
  ui::WDialogPutString(1386, p.title);
  ui::WDialogPutInteger(1384, static_cast<int>(peaks.size()));
  ui::WListCreate(kDialogDicvol, 1020, ui::WidgetKind::Radio,
                  {"Theta Bragg", "2-theta angle", "d-spacing", "Q specified"});
  ui::WListSelect(1020, 2);
  // The thirteen reals in one grid (rows for fields 1366..1378).
  std::vector<ui::GridColumn> columns(1);
  columns[0] = {ui::CellKind::Real, "Value", "(f12.5)", {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogDicvol, kDicvolGrid, columns, kDicvolRows, kDicvolRows);
  for (int r = 1; r <= kDicvolRows; ++r) {
    ui::WGridLabelRow(kDicvolGrid, r, kDicvolLabels[r - 1]);
    // Row 8 shows the wavelength found above; the others show their fixed defaults.
    ui::WGridPutCellReal(kDicvolGrid, 1, r, r == 8 ? w.dialog : kDicvolDefaults[r - 1], "(f12.5)");
  }
  ui::WDialogPutInteger(1379, 0);
  if (ui::WDialogShow() != ui::kButtonOk) {
    close_modal(kDialogDicvol);
    return std::nullopt;
  }
  const std::string title = trim(ui::WDialogGetString(1386).value_or(std::string())).substr(0, 30);
  const int n0 = ui::WDialogGetInteger(1384).value_or(static_cast<int>(peaks.size()));
  const int spacing = ui::WGetValue(1020).value_or(2);
  // Check boxes become 1 or 0 as the file needs them; a box that gives no answer counts as not
  // ticked.
  const auto box = [](int c) { return ui::WDialogGetCheckBox(c).value_or(false) ? 1 : 0; };
  const int jc = box(1360), jt = box(1361), jh = box(1362), jo = box(1363), jm = box(1364), jtr = box(1365);
  const auto cell = [&w](int row) {
    const std::optional<double> v = ui::WGridGetCellReal(kDicvolGrid, 1, row);
    // An empty cell falls back to the value the row was first shown with, so clearing a cell
    // restores its default and does not write a zero.
    return v && *v != ui::kUndefinedReal ? static_cast<float>(*v) : row == 8 ? w.dialog : kDicvolDefaults[row - 1];
  };
  const float amax = cell(1), bmax = cell(2), cmax = cell(3), bemin = cell(4), bemax = cell(5);
  const float volmin = cell(6), volmax = cell(7), wave = cell(8), mol = cell(9), dens = cell(10);
  const float delden = cell(11), eps = cell(12), fom = cell(13);
  const int nimp = ui::WDialogGetInteger(1379).value_or(0);
  const int zs = box(1380), zr = box(1381), d06 = box(1593);
  // Everything has been read from the dialog by now, so it can be closed before the file selector
  // opens.
  close_modal(kDialogDicvol);
  const std::optional<std::string> chosen =
      choose(derived_name(p, ".dic"), "DicVol06 data file (*.dic)|*.dic;*.dic04;*.dic06|", "DicVol06 Data File");
  if (!chosen) return std::nullopt;
  name = *chosen;
  // The number of lines to use cannot exceed the peaks at hand: with 20 peaks, an entry of 25 is
  // written as 20.
  const int n = std::min(static_cast<int>(peaks.size()), n0);
  std::string out = "# Input file for WDICVOL06\n";
  out += trim("# created by Vellumar-2006:" + Peak_File_Date_Text()) + "\n";
  out += "! DATA FILE: " + p.file + "\n";
  out += "! INSTRM: " + p.instrument + "\n";
  out += wave_line(w) + "\n";
  out += " " + title + "\n";
  // Each integer takes four columns. Twenty lines in 2-theta with the first four crystal systems
  // ticked give "  20   2   1   1   1   1   0   0".
  for (int v : {n, spacing, jc, jt, jh, jo, jm, jtr}) out += " " + I(v, 3);
  out += std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR\n";
  // The volume limits stand before the beta limits here, unlike in the grid. The defaults give "
  // 25.0  25.0  25.0      0.0   2500.0  90.0 125.0".
  out += F(amax, 6, 1) + F(bmax, 6, 1) + F(cmax, 6, 1) + F(volmin, 9, 1) + F(volmax, 9, 1) + F(bemin, 6, 1) +
         F(bemax, 6, 1) + std::string(6, ' ') + "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n";
  out += " " + F(wave, 8, 5) + " " + F(mol, 8, 3) + " " + F(dens, 8, 3) + " " + F(delden, 8, 3) + std::string(18, ' ') +
         "! WAVE,POIMOL,DENS,DELDEN\n";
  out += " " + F(eps, 8, 3) + " " + F(fom, 8, 3) + I(nimp, 4) + I(zs, 4) + I(zr, 4) + I(d06, 4) + I(2, 4) +
         std::string(16, ' ') + "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, DICVOL06_OPTION, ISUP\n";
  for (const Peak& q : peaks) out += F(q.position, 14, 5) + F(q.intensity, 16, 3) + F(q.background, 16, 3) + "\n";
  return out;
}

std::optional<std::string> ito_format(const Profile_Texts& p, const std::vector<Peak>& peaks, std::string& name) {
  const Indexing_Wavelengths w = Indexing_Wavelength_Table(pt::Auto_Search_Settings().Peak_Type, p.lambda);
  if (!ui::WDialogLoad(kDialogIto)) return std::nullopt;
  ui::WDialogPutString(1594, p.title);
  ui::WDialogPutString(1598, real_text(w.dialog));
  ui::WDialogPutString(1602, real_text(0.0f));
  if (ui::WDialogShow() != ui::kButtonOk) {
    close_modal(kDialogIto);
    return std::nullopt;
  }
  std::string title = trim(ui::WDialogGetString(1594).value_or(std::string())).substr(0, 30);
  // The title is the file's first line, so a blank one is replaced to keep that line from being
  // empty.
  if (trim(title).empty()) title = "ITO input parameters";
  const float lambda = real_field(1598, w.dialog), zero = real_field(1602, 0.0f);
  close_modal(kDialogIto);
  const std::optional<std::string> chosen = choose(derived_name(p, ".ito"), "Ito 15 data file (*.ito)|*.ito|", "Ito15 Data File");
  if (!chosen) return std::nullopt;
  name = *chosen;
  std::string out = title + "\n";
  // A wavelength below 0.001 counts as not given, and a single "9" then stands in place of the
  // parameter line.
  if (lambda < 0.001f) {
    out += "9\n";
  } else {
    // The fields are joined by width, without separators, so each width matters to the ones after
    // it. With 1.54059 the line starts "00 4 0 0 0 3.00 4.50   1.54059"; the wavelength is the one
    // field here taken from the dialog.
    out += I(0, 1) + "0" + " " + I(4, 1) + I(0, 2) + I(0, 2) + I(0, 2) + F(3.0f, 5, 2) + F(4.5f, 5, 2) +
           F(lambda, 10, 5) + I(0, 2) + I(0, 1) + I(0, 1) + I(3, 2) + I(6, 2) + I(6, 2) + I(6, 2) + I(0, 2) + "\n";
  }
  out += F(zero, 10, 5) + F(4.0f, 10, 5) + F(14.0f, 10, 5) + F(0.0f, 10, 5) + "\n";
  // This layout takes positions alone; intensities and backgrounds are not written.
  for (const Peak& q : peaks) out += F(q.position, 10, 5) + "\n";
  out += "0.0 \nEND\n";
  return out;
}

std::optional<std::string> treor_format(const Profile_Texts& p, const std::vector<Peak>& peaks, std::string& name) {
  const Indexing_Wavelengths w = Indexing_Wavelength_Table(pt::Auto_Search_Settings().Peak_Type, p.lambda);
  if (!ui::WDialogLoad(kDialogTreor)) return std::nullopt;
  ui::WDialogPutString(1603, p.title);
  ui::WListCreate(kDialogTreor, 1604, ui::WidgetKind::Radio,
                  {"Theta Bragg (\xBA)", "2Theta angle (\xBA)", "d- spacing (A)"});
  ui::WListSelect(1604, 2);
  ui::WDialogPutString(1607, real_text(20.0f));
  ui::WDialogPutString(1608, real_text(1500.0f));
  ui::WDialogPutString(1609, real_text(125.0f));
  ui::WDialogPutString(1611, real_text(w.dialog));
  ui::WDialogPutString(1610, real_text(0.0f));
  ui::WDialogPutString(1613, real_text(10.0f));
  if (ui::WDialogShow() != ui::kButtonOk) {
    close_modal(kDialogTreor);
    return std::nullopt;
  }
  std::string title = trim(ui::WDialogGetString(1603).value_or(std::string())).substr(0, 30);
  if (trim(title).empty()) title = "Treor input parameters";
  // The radio list counts from 1, but the file's CHOICE starts at 2 for theta. The preselected
  // second entry, 2theta, is therefore written as CHOICE=3.
  const int choice = ui::WGetValue(1604).value_or(2) + 1;
  float cem = real_field(1607, 20.0f);
  const float vol = real_field(1608, 1500.0f), beta = real_field(1609, 125.0f), wave = real_field(1611, w.dialog);
  const float fom = real_field(1613, 10.0f);
  (void)real_field(1610, 0.0f);
  close_modal(kDialogTreor);
  const std::optional<std::string> chosen =
      choose(derived_name(p, ".inp"), "Treor90 data file (*.inp)|*.inp|", "Treor90 Data File");
  if (!chosen) return std::nullopt;
  name = *chosen;
  // A zero or negative cell edge, or one up to 0.001, goes back to 20, because CEM is written in
  // every case.
  if (cem <= 0.001f) cem = 20.0f;
  std::string out = "! DATA FILE: " + p.file + "\n";
  out += "! INSTRM: " + p.instrument + "\n";
  out += wave_line(w) + "\n";
  out += title + "\n";
  for (const Peak& q : peaks)
    out += "  " + F(q.position, 12, 5) + "  " + F(q.intensity, 12, 5) + "  " + F(q.background, 12, 5) + "\n";
  // A line with a single blank parts the peak list from the keywords.
  out += " \n";
  out += "  CHOICE=" + I(choice, 1) + ",\n";
  out += "  WAVE=" + F(wave, 8, 5) + ",\n";
  // Left out when beta is zero or negative, so entering 0 removes the keyword; 125 is written as
  // "MONO=125.00". MERIT is handled in the same manner, with 0.001 as its limit.
  if (beta > 0.0f) out += "  MONO=" + F(beta, 6, 2) + ",\n";
  out += "  VOL=" + F(vol, 7, 0) + ",\n";
  out += "  CEM=" + F(cem, 5, 0) + ",\n";
  if (fom > 0.001f) out += "  MERIT=" + F(fom, 5, 0) + ",\n";
  out += "  END*\n";
  return out;
}

}  // namespace

Indexing_Wavelengths Indexing_Wavelength_Table(int peak_type, float profile_lambda) {
  // A doublet carries both K-alpha lines with the ratio 0.5, and proposes K-alpha1 in the dialogs.
  // Any other peak type uses the profile's wavelength for both lines with the ratio 1.
  const auto doublet = [](const Tube_Lines& t) { return Indexing_Wavelengths{t.k_alpha1, t.k_alpha2, 0.5f, t.k_alpha1}; };
  switch (peak_type) {
    case 2: return doublet(anode("Cu"));
    case 3: return doublet(anode("Mo"));
    case 4: return doublet(anode("Co"));
    default: return {profile_lambda, profile_lambda, 1.0f, profile_lambda};
  }
}

std::string Peak_File_Date_Text() {
  const os::LocalTime t = os::local_time();
  // Numbers are padded with blanks, not zeros: day 5 of month 3 starts as " 5/ 3/". The closing
  // blank is dropped by the callers, which trim the finished line.
  return I(t.day, 2) + "/" + I(t.month, 2) + "/" + I(t.year, 4) + " at " + I(t.hour, 2) + ":" + I(t.minute, 2) + ":" +
         I(t.second, 2) + " ";
}

void Save_Peaks_File(std::string_view keyword, bool& error, std::string& message, std::string* file_name) {
  // The error stays set until the file has been written, so each early return reports a failure
  // without having to say so. On success the message holds the file's name instead of a reason.
  error = true;
  if (file_name != nullptr) file_name->clear();
  const std::vector<Peak> peaks = peak_list();
  if (peaks.empty()) {
    message = "No peaks has been selected";
    return;
  }
  const Profile_Texts p = profile_one();
  std::string name;
  std::optional<std::string> text;
  const char* failure = "Unable to write peaks data file!";
  if (keyword == "FreeFormat") {
    // The name is asked for first here, as this layout has no dialog of its own.
    const std::optional<std::string> chosen = choose("peak.aps", "Peaks data file (*.*)|*.*|", "Save Peaks Data File");
    if (chosen) {
      name = *chosen;
      text = free_format(p, peaks);
    }
  } else if (keyword == "propamonFormat") {
    failure = "Unable to write Satellites data file!";
    text = propamon_format(p, peaks);
    if (text) {
      const std::optional<std::string> chosen =
          choose("propamon.sat", "propamon data file (*.sat)|*.sat|", "Save Satellites Data File");
      if (chosen) {
        name = *chosen;
      } else {
        // Dropping the finished text turns a refused file name into the common "Cancelled" ending
        // below. The three layouts after this one ask for the name themselves and hand it back
        // through their last argument.
        text.reset();
      }
    }
  } else if (keyword == "DicvolFormat") {
    text = dicvol_format(p, peaks, name);
  } else if (keyword == "ItoFormat") {
    text = ito_format(p, peaks, name);
  } else if (keyword == "TreorFormat") {
    text = treor_format(p, peaks, name);
  } else {
    message = "File format unknow!";
    return;
  }
  // Comes before the write, because without a text there may be no name either.
  if (!text) {
    message = "Cancelled";
    return;
  }
  if (!os::write_file_whole(name, *text)) {
    message = failure;
    return;
  }
  error = false;
  message = trim(name);
  if (file_name != nullptr) *file_name = message;
}

void Save_Background_Points(bool& error, std::string& message) {
  error = true;
  // Limited like the peak count in peak_list, so the loop below stays inside the arrays.
  const int n = std::clamp(pt::N_Background_Points(), 0, pt::kMaxSearchMarks);
  if (n < 1) {
    message = "No background points has been selected";
    return;
  }
  // The name is settled before any text is built, and nothing is written if the user declines.
  const std::optional<std::string> chosen =
      choose("background.bgr", "Background points data file (*.bgr)|*.bgr|", "Save Background Points Data File");
  if (!chosen) {
    message = "Cancelled";
    return;
  }
  const Profile_Texts p = profile_one();
  std::string out = data_file_line(p) + "\n" + "! Format    : " + p.instrument + "\n" + "! Position      Background_value\n";
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    out += F(pt::Background_Points().Position[i], 15, 5) + F(pt::Background_Points().Intensity[i], 15, 5) + "\n";
  }
  if (!os::write_file_whole(*chosen, out)) {
    message = "Unable to write background points data file!";
    return;
  }
  error = false;
  message = trim(*chosen);
}

// The result tells whether the command belongs here, not whether it succeeded: a failed or
// cancelled save still returns true, since the command has been dealt with.
bool Peak_File_Command(int command) {
  struct Row {
    int command;
    const char* keyword;
    const char* question;
    const char* title;
  };
  // A row without a question, the free format, ends once its file is saved. The others offer to
  // run the program their file is meant for.
  static constexpr Row rows[] = {
      {40010, "FreeFormat", nullptr, nullptr},
      {40098, "DicvolFormat", "Do you want to run DICVOL06?", "Running DICVOL06"},
      {40160, "ItoFormat", "Do you want to run ITO15?", "Running ITO15"},
      {40177, "propamonFormat", "Do you want to run Propamon?", "Running Propamon"},
      {40191, "TreorFormat", "Do you want to run TREOR90?", "Running TREOR90"},
  };
  const auto report = [](bool error, const std::string& message) {
    // Giving up is the user's own choice and passes in silence; other failures are shown.
    if (error && trim(message) != "Cancelled") Error_Stop_Message(message);
  };
  if (command == 40002) {
    bool error = true;
    std::string message;
    Save_Background_Points(error, message);
    report(error, message);
    return true;
  }
  for (const Row& r : rows) {
    if (r.command != command) continue;
    bool error = true;
    std::string message, file;
    Save_Peaks_File(r.keyword, error, message, &file);
    if (error) {
      report(error, message);
      return true;
    }
    if (r.question == nullptr) return true;
    if (ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, 2, r.question, r.title) != ui::kAnswerYes) return true;
    if (command == 40160) {
      // The program reads the fixed name: replaced only after the question.
      if (file != "ito_inp.dat" && !files_detail::may_overwrite("ito_inp.dat", r.title)) return true;
      if (file != "ito_inp.dat" && !os::copy_file(file, "ito_inp.dat")) {
        Error_Stop_Message("Unable to copy " + file + " to ito_inp.dat");
        return true;
      }
    }
    // Launched with the name that was really written, which may differ from the one proposed.
    Start_Or_Report(Peak_File_Launch(command, file));
    return true;
  }
  return false;
}

std::vector<ui::DialogResource> Peak_File_Dialog_Resources() {
  const auto text = run_common::text_field;
  const auto integer = [](int n, const char* caption, int lo, int hi) { return run_common::integer_field(n, caption, lo, hi); };
  const auto check = run_common::check_box;
  const auto button = run_common::push_button;
  const ui::ControlResource ok = button(ui::kButtonOk, "OK"), cancel = button(ui::kButtonCancel, "Cancel");
  // The grid of reals and the radio lists are absent from these resources, because the layout
  // functions create them after loading. A control number changed here must also be changed in the
  // function that reads it, since the two are tied by the bare number.
  ui::DialogResource dicvol{kDialogDicvol,
                            "Input parameters for DICVOL",
                            {text(1386, "Title"), integer(1384, "# of lines used", 0, 300), check(1360, "Cubic", true),
                             check(1361, "Tetragonal", true), check(1362, "Hexagonal", true),
                             check(1363, "Orthorhombic", true), check(1364, "Monoclinic", false),
                             check(1365, "Triclinic", false),
                             integer(1379, "Impurity lines", 0, 300),
                             check(1380, "A priori search of zero shift", false),
                             check(1381, "Zero shift refinement", true), check(1593, "DicVOL06 option", false), ok,
                             cancel}};
  ui::DialogResource propamon{kDialogPropamon,
                              "Input parameters for PROPAMON",
                              {text(1565, "Title"), text(1566, "Lattice Type"), text(1567, "Cell Parameters"),
                               text(1568, "Tolerance (TOF/2theta)"), text(1569, "K range (kxmin,kxmax, ...)"),
                               text(1570, "Number of Points (Na* Nb* Nc*)"), text(1575, "Wavelength (CW) / Dtt1(TOF)"),
                               check(1574, "Search only special k-vectors", false), ok, cancel}};
  // This dialog and the one for TREOR use text fields for their numbers, which is why real_field
  // has to check what was typed.
  ui::DialogResource ito{kDialogIto,
                         "Input parameters for ITO",
                         {text(1594, "Title"), text(1598, "Wavelength (A):"), text(1602, "zero shift:"), ok, cancel}};
  ui::DialogResource treor{kDialogTreor,
                           "Input paramaters for TREOR",
                           {text(1603, "Title"), text(1607, "Cell edge max (A):"), text(1608, "Vol_max (A**3):"),
                            text(1609, "Beta_max (\xBA):"), text(1611, "Wavelength (A):"), text(1610, "Zero shift:"),
                            text(1613, "F.O.M.:"), ok, cancel}};
  return {dicvol, propamon, ito, treor};
}

}  // namespace plot::shell
