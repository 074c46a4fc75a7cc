// tesmo's conversions: the structure importers that make a one-pattern,
// one-phase job from a SHELX-type instruction file (.ins/.res), a CIF file
// or a keyword text ("title", "cell", "spgr", "atom"); the instrumental
// resolution file (.irf) as the editor writes and reads it, with its editor
// dialog 305 (pages 310, 309 and 308); and the "Simple Calculation
// Template" dialog 213 (pages 252 and 259) with the selectors of the
// conversions. Register_Conversions puts the menu commands 40015, 40017,
// 40018 and 40045 into the editor's command table.
//
// Every importer reads the whole file into a structure first and changes
// the job only when that worked: a missing or unreadable file, a file
// without a readable cell, with a group that neither a table symbol names
// nor a table symbol of its Laue class can stand beside as an operator
// list, with an atom line whose numbers do not read
// or with more atoms than the editor holds shows a message and leaves the
// open job as it was. An imported job is a changed job (Save writes it,
// the drop question asks for it).
//
// Single-threaded; the module's state is the template's marks, reset by
// Reset_Conversions (the tests' reset).
#ifndef EDITOR_CONVERSIONS_CONVERSIONS_H
#define EDITOR_CONVERSIONS_CONVERSIONS_H

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"

namespace editor::conversions {

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------
inline constexpr int kResolutionDialog = 305;
inline constexpr int kConstantWavelengthPage = 310;
inline constexpr int kTimeOfFlightPage = 309;
inline constexpr int kTablePage = 308;
inline constexpr int kTemplateDialog = 213;
inline constexpr int kCellPage = 252;
inline constexpr int kAtomsPage = 259;

// The dialogs and pages of this folder (305, 310, 309, 308, 213, 252, 259).
std::vector<platform::ui::DialogResource> Conversion_Dialog_Resources();

// ---------------------------------------------------------------------------
// Structure importers
// ---------------------------------------------------------------------------
struct Imported_Atom {
  std::string Label;    // at most 6 characters
  std::string Species;  // 4 characters, blank-padded
  std::array<float, 3> X{};
  float Biso = 0.0f;
  float Occ = 0.0f;
  int N_t = 0;                 // 2: anisotropic (Beta holds the six betas)
  std::array<float, 6> Beta{};  // beta11 beta22 beta33 beta12 beta13 beta23
};

struct Imported_Structure {
  std::string Title;                      // the job title: "COMM " + the file's title
  std::optional<std::string> Phase_Name;  // nothing: the default name stays
  std::array<float, 6> Cell{};
  std::optional<float> Wavelength;  // Lambda1 = Lambda2 (and ratio 1.0) when given
  std::string Space_Group;          // at most 20 characters
  // Empty: Space_Group (a Hermann-Mauguin symbol) gives the group. Else the
  // group's operators ("x,y,z" first), which the tables do not name (such
  // as a setting at another origin); Space_Group is then a primitive table
  // symbol of the same Laue class for the reflections, and Laue its class
  // number (1..14).
  std::vector<std::string> Operators;
  int Laue = 0;
  std::vector<Imported_Atom> Atoms;
};

// The readers: the structure of a file, or nothing with message set (naming
// the file, and the line where the fault is one). The job is not touched.
std::optional<Imported_Structure> Read_Shelx_Structure(const std::string& path, std::string& message);
std::optional<Imported_Structure> Read_Cif_Structure(const std::string& path, std::string& message);
std::optional<Imported_Structure> Read_Free_Format_Structure(const std::string& path, std::string& message);

// Replaces the job by a new one-pattern, one-phase job holding s (the run
// defaults first) and marks it changed and unsaved.
void Install_Imported_Structure(const Imported_Structure& s);

// The importers of a chosen file: read it, and on success replace the job
// and switch the job's menu items on. False (the message shown in the
// library's error box, the job unchanged) otherwise.
bool Import_Shelx_File(const std::string& path);
bool Import_Cif_File(const std::string& path);
bool Import_Free_Format_File(const std::string& path);

// The SHELX file of a code: code + ".ins", else code + ".res" ("" when
// neither exists). A chosen file is read as chosen.
std::string Shelx_File_Of(const std::string& code);

// ---------------------------------------------------------------------------
// Instrumental resolution file
// ---------------------------------------------------------------------------
inline constexpr int kMaxTablePoints = 60;

// The values of one resolution file as the dialog shows them: each group's
// tick and values, list entries as the dialog numbers them.
struct Resolution_Values {
  std::string Title;
  int Ireso = 0;
  bool Jobt = false;
  int Jobt_Code = 0;  // 1..6: XR, XRC, NEUT, NEUC, TOF, TOFC; 0 none
  // Constant wavelength.
  bool Prof = false;
  int Profile_Entry = 0;  // 1..13 of the profile list; 0 none
  std::array<float, 3> Shapes{};
  bool Wave = false;
  std::array<float, 3> Wavelengths{};  // Lambda1, Lambda2, Ratio
  bool Geom = false;
  int Geometry_Entry = 0;  // 1..6 of the geometry list; 0 none
  float Geometry_Value = 0.0f;
  bool Thrg = false;
  std::array<float, 3> Range{};
  bool Cthm = false;
  float Cthm_Value = 0.0f;
  bool Rkk = false;
  float Rkk_Value = 0.0f;
  bool Asym = false;
  std::array<float, 2> Asymmetry{};
  bool Uvw = false;
  int Uvw_Rows = 0;  // 1 or 2
  std::array<std::array<float, 6>, 2> Uvw_Values{};
  // Table (IRESO 4): point p at Points[p-1] = 2theta, Gaussian and Lorentzian half-widths.
  int Point_Count = 0;
  std::array<std::array<float, 3>, kMaxTablePoints> Points{};
  // Time of flight.
  bool Twoth = false;
  float Twoth_Value = 0.0f;
  bool Tofrg = false;
  std::array<float, 3> Tof_Range{};
  bool D2tof = false;
  std::array<float, 2> D2tof_Values{};  // the second only for IRESO 5
  bool Sigma = false;
  std::array<float, 3> Sigma_Values{};
  bool Gamma = false;
  std::array<float, 3> Gamma_Values{};
  bool D2tot = false;
  std::array<float, 4> D2tot_Values{};
  bool Alfbe = false;
  std::array<float, 4> Alfbe_Values{};
  bool Alfbt = false;
  std::array<float, 4> Alfbt_Values{};
  friend bool operator==(const Resolution_Values&, const Resolution_Values&) = default;
};

// The profile number each profile-list entry stands for (entry 1..13), and
// back (0 for a number no entry has).
int Profile_Number_Of_Entry(int entry) noexcept;
int Profile_Entry_Of_Number(int number) noexcept;

// The lines of the file for v, in order. Nothing, with message set, when
// the JOBT entry belongs to the other page's kind ("JOBT and IRESO are
// incompatibles!").
std::optional<std::vector<std::string>> Resolution_File_Lines(const Resolution_Values& v, std::string& message);
// Writes them to path (a temporary name, then renamed). False with message
// set when nothing was written.
bool Write_Resolution_File(const std::string& path, const Resolution_Values& v, std::string& message);
// Reads path for the kind ireso as the dialog's Load does. Nothing, with
// message set naming the file (and the line), for a missing file, an
// unreadable first line or a keyword line whose values do not read.
std::optional<Resolution_Values> Read_Resolution_Values(const std::string& path, int ireso, std::string& message);

// The IRESO of a title line: the one number after the word holding
// "ireso"; 0 when there is none or there are several.
int Ireso_Of_Title(std::string_view title);
// The IRESO of a resolution file (its name as given, extension included).
// Nothing, with message set naming the file, when it cannot be read.
std::optional<int> Resolution_File_Ireso(const std::string& path, std::string& message);

// The dialog (Templates, "Instrumental Resolution File"): returns at Exit.
void Resolution_File_Editor();

// ---------------------------------------------------------------------------
// Conversions and the calculation template
// ---------------------------------------------------------------------------
// The selectors of the conversions: choose the file, import it, refresh the
// main window. False when the user cancelled or the import failed.
bool Select_Cif_File();
bool Select_Shelx_File();
bool Select_Text_Structure_File();

// The template dialog 213. mode "cif" or "shelx" after a conversion (the
// imported phase is on view at once), empty from the menu.
void Simple_Calculation_Template(std::string_view mode = {});

// Menu commands 40015, 40017, 40018 and 40045 into Command_Actions().
void Register_Conversions();

// Sees every message the dialogs of this folder take (the tests' probes).
std::function<void(int dialog, const platform::ui::Message&)>& Conversion_Message_Observer() noexcept;

// The module's state at program start.
void Reset_Conversions();

}  // namespace editor::conversions

#endif
