// gmorvane, the windowed front end of the console irreducible-representation
// program morvane: the input record, dialog 101 with its k-vector and atom
// grids, the .smb keyword file (reader and writer, with the FULL_GROUP_IR
// block of the database of physically irreducible representations) and the
// commands, over the shared front-end skeleton.
#ifndef TOOLS_IRREP_FRONTEND_GMORVANE_H
#define TOOLS_IRREP_FRONTEND_GMORVANE_H

#include <array>
#include <string>
#include <vector>

#include "foundations/core_matrix.h"
#include "platform/ui/ui_backend.h"
#include "tools/frontend_common/frontend_common.h"

namespace gmorvane {

inline constexpr int kMaxAtoms = 10;

struct Irrep_Atom {
  std::string label;  // 4 characters at most
  tavelox::Vec3<float> x{};
  friend bool operator==(const Irrep_Atom&, const Irrep_Atom&) = default;
};

struct Irrep_Input_Type {
  std::string Title;
  std::string Space_Group;
  tavelox::Vec3<float> K_Vector{};
  std::string Zone_Label = "  ";
  int Polar = 1;  // 1 polar vector, 0 axial
  bool Full_Irreps = false;
  int Atoms_In_Cell = 0;
  int Sublattices = 0;
  std::vector<Irrep_Atom> Atoms;  // at most kMaxAtoms
};

Irrep_Input_Type& Input() noexcept;
// The database of physically irreducible representations is in memory.
bool& Database_Loaded() noexcept;
void Reset_Gmorvane();

inline constexpr int kDialog = 101;
inline constexpr int kCodeField = 1002;
inline constexpr int kTitleField = 1004;
inline constexpr int kSpaceGroupField = 1006;
inline constexpr int kKVectorGrid = 1007;
inline constexpr int kZoneField = 1012;
inline constexpr int kAtomGrid = 1013;
inline constexpr int kVectorKind = 1015;  // radio group: polar, axial
inline constexpr int kAtomsInCellCheck = 1017;
inline constexpr int kAtomCount = 1020;
inline constexpr int kWorkingDirectoryField = 1022;
inline constexpr int kBrowseButton = 1023;
inline constexpr int kFullIrrepsCheck = 1025;
inline constexpr int kSublatticesCheck = 1026;
inline constexpr int kHelpButton = 9;

inline constexpr int kRun = 40002, kHelp = 40003, kExit = 40004, kNew = 40005, kOpen = 40006, kMvrFiles = 40007,
                     kSave = 40008, kSaveAs = 40009, kZtFiles = 40010, kFileExit = 40011, kViewCalc = 40012,
                     kEditInput = 40102;

const frontend::Skeleton& Skeleton();

void Set_Input_Defaults();
void Load_Input_File();
// Reads the lines of an .smb file into the record; messages name the file
// and line of a line it refuses.
void Read_Smb_Input(const std::vector<std::string>& lines, const std::string& file);
void Put_Input_In_Dialog();
void Get_Input_From_Dialog();
void Resize_Atom_Grid(int field);
// The lines of the .smb file; false when the database failed (nothing to write).
bool Smb_Input_Lines(std::vector<std::string>& lines);
bool Write_Smb_Input();
void Select_Input_File();
void Save_Input_As();

void Get_Input_Argument(const std::vector<std::string>& arguments);
void Open_Gmorvane_Window();
bool Handle_Message(const platform::ui::Message& m);
int Gmorvane_Main(const std::vector<std::string>& arguments);

}  // namespace gmorvane

#endif
