// gkestrav, the windowed front end of the console bond-valence program
// kestrav: the input record, its dialog 101 with the atom, parameter and
// viewer-command grids, the tvl keyword file (reader and writer), the CIF
// import, and the program's commands over the shared front-end skeleton.
#ifndef TOOLS_BOND_VALENCE_FRONTEND_GKESTRAV_H
#define TOOLS_BOND_VALENCE_FRONTEND_GKESTRAV_H

#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "tools/frontend_common/frontend_common.h"

namespace gkestrav {

struct Bond_Valence_Input_Type {
  std::string Title;
  std::string Space_Group;
  std::string Cell_Text;
  std::vector<std::string> Atom_Strings;
  int Distances = 0;
  int Restraints = 0;
  std::string Restraints_Text;
  std::string Restraints_File;
  std::string Dmax_Text;
  std::string Tolerance_Text;
  int Map_Kind = 3;    // 1 bond-valence map, 2 energy landscape, 3 no map
  std::string Map_Text;
  int Soft_Bvs = 0;
  int Map_Output = 1;  // 1 none, 2 x,y,z,Energy, 3 gdensmap
  std::vector<std::string> Bv_Params;
  std::vector<std::string> Viewer_Commands;
  std::vector<std::string> File_Lines;
};

Bond_Valence_Input_Type& Input() noexcept;
void Reset_Gkestrav();

// Control numbers of dialog 101.
inline constexpr int kDialog = 101;
inline constexpr int kCodeField = 1002;
inline constexpr int kTitleField = 1004;
inline constexpr int kSpaceGroupField = 1006;
inline constexpr int kDistancesCheck = 1009;
inline constexpr int kRestraintsCheck = 1011;
inline constexpr int kCellField = 1012;
inline constexpr int kAtomGrid = 1013;
inline constexpr int kDmaxField = 1014;
inline constexpr int kParameterGrid = 1015;
inline constexpr int kToleranceField = 1016;
inline constexpr int kAtomCount = 1020;
inline constexpr int kWorkingDirectoryField = 1022;
inline constexpr int kBrowseButton = 1023;
inline constexpr int kParameterCount = 1025;
inline constexpr int kMapText = 1029;
inline constexpr int kMapKind = 1031;    // radio group: BV map, BVEL map, no map
inline constexpr int kCommandGrid = 1033;
inline constexpr int kCommandCount = 1035;
inline constexpr int kSoftBvsCheck = 1036;
inline constexpr int kMapOutput = 1037;  // radio group: none, x,y,z,E, gdensmap
inline constexpr int kRestraintsText = 1040;
inline constexpr int kRestraintsFile = 1041;
inline constexpr int kHelpButton = 9;

// The commands.
inline constexpr int kRun = 40002, kHelp = 40003, kExit = 40004, kNew = 40005, kOpen = 40006, kBvsFiles = 40007,
                     kSave = 40008, kSaveAs = 40009, kRestraintsView = 40010, kFileExit = 40011, kViewCalc = 40012,
                     kImportCif = 40013, kSummary = 40014, kRunVesta = 40015, kEditInput = 40102;

const frontend::Skeleton& Skeleton();

void Set_Input_Defaults();
// Reads Base_Name.tvl into the record and the dialog.
void Load_Input_File();
// false (after the message) when the file cannot be taken.
bool Read_Bvs_Input();
void Put_Input_In_Dialog();
void Get_Input_From_Dialog();
void Resize_Input_Grids(int field);
// The record as its tvl text, and written to code.tvl (temporary name, renamed).
std::vector<std::string> Bvs_Input_Lines();
bool Write_Bvs_Input();
void Import_Cif_Input();
void Select_Input_File();
void Save_Input_As();
void Select_Working_Directory();

// Start-up with the command line, the window, the loop; the exit status.
void Get_Input_Argument(const std::vector<std::string>& arguments);
bool Handle_Message(const platform::ui::Message& m);
int Gkestrav_Main(const std::vector<std::string>& arguments);
// Opens the window and puts the record in the dialog (tests start here).
void Open_Gkestrav_Window();

}  // namespace gkestrav

#endif
