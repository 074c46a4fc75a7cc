// Structure-file module: one crystal structure (cell, space group, atoms) read
// from the library's own file (tvl), CIF, SHELX .ins/.res and the phases of a
// control file, from a named file or from lines held in memory; writers of tvl,
// CIF and SHELX files. Line numbers count from 1; every reader resets its outputs
// on entry and reports through FileFormats_Error / FileFormats_Error_Text.
#ifndef TAVELOX_STRUCTURE_IO_STRUCTURE_IO_H
#define TAVELOX_STRUCTURE_IO_STRUCTURE_IO_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io_export.h"
#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

using atoms::Atom_List_Type;
using atoms::Atom_Type;
using cell::Cell_Type;
using symmetry::SpaceGroup_Type;

// ---------------------------------------------------------------------------
// Error state and text files in memory
// ---------------------------------------------------------------------------

inline thread_local bool FileFormats_Error = false;
inline thread_local ErrorText FileFormats_Error_Text;

inline void Clear_Error_FileFormats() noexcept { clear_error(FileFormats_Error, FileFormats_Error_Text); }

// The state the module keeps between calls is its three error states (the
// structure files', the molecules' and the grid and model writers'); this
// clears them all.
inline void Reset_Structure_IO() noexcept {
  Clear_Error_FileFormats();
  Clear_Error_Molecules();
  Clear_Error_Export();
}

inline constexpr std::size_t kFileLineLength = 256;   // the least width of a line held by File_Lines_Type
inline constexpr std::size_t kWorkLineLength = 132;   // the least width of a line as the readers see it
// Lines are read whole (blank-padded to the widths above, never cut); a line
// longer than this is refused, naming the file and the line.
inline constexpr std::size_t kMaxLineLength = 4096;
// Largest file the module takes into memory; a longer one is refused rather
// than exhausting memory on a corrupt or hostile input.
inline constexpr int kMaxFileLines = 2'000'000;

struct File_Lines_Type {
  int Nlines = 0;
  std::vector<std::string> Line;  // Line[i] is line i+1, whole, blank-padded to at least 256 characters
  bool operator==(const File_Lines_Type&) const = default;
};

// Loads every line of the file, each whole and blank-padded to at least 256
// characters. A missing or empty file gives "The file <name> contains
// nothing" and an empty record, a line longer than kMaxLineLength an error
// naming the file and the line (and an empty record). The error state is not
// cleared on success.
void Load_File_Lines(std::string_view File_Name, File_Lines_Type& Flines);

// ---------------------------------------------------------------------------
// Job description (tvl)
// ---------------------------------------------------------------------------

using Range_Pair = std::array<float, 2>;

struct Job_Info_Type {
  textio::FixedText<120> Title;
  int Num_Phases = 0;
  int Num_Patt = 0;
  int Num_Cmd = 0;
  std::vector<textio::FixedText<16>> Pat_Type;
  std::vector<textio::FixedText<128>> Phase_Name;
  std::vector<textio::FixedText<128>> Cmd;
  std::vector<Range_Pair> Range_Stl;
  std::vector<Range_Pair> Range_Q;
  std::vector<Range_Pair> Range_D;
  std::vector<Range_Pair> Range_2Theta;
  std::vector<Range_Pair> Range_Energy;
  std::vector<Range_Pair> Range_TOF;
  std::vector<Range_Pair> Lambda;
  std::vector<float> Ratio;
  std::vector<float> Dtt1;
  std::vector<float> Dtt2;
  bool operator==(const Job_Info_Type&) const = default;
};

// Reads lines n_ini..n_end (1-based). Does not touch the module error state; a
// PATT_ line the free-format scanner cannot read stops the reading with the
// scanner's error code and messages set.
void Read_Tvl_Job(std::span<const std::string> Lines, int N_Ini, int N_End, Job_Info_Type& Job_Info);

// ---------------------------------------------------------------------------
// Library structure-file lines (tvl)
// ---------------------------------------------------------------------------

struct Point_List_Type {
  int Np = 0;
  std::vector<textio::FixedText<12>> Nam;
  std::vector<int> P;
  int D = 3;                   // rows of X per point
  std::vector<float> X;        // D values per point, point k at X[k*D]
  bool operator==(const Point_List_Type&) const = default;
};

void Parse_Tvl_Cell_Line(std::string& Text_Line, std::array<float, 6>& Cell_Values);
void Parse_Tvl_Atom_Line(std::string& Text_Line, Atom_Type& Atom_Rec);
void Parse_Tvl_Aniso_Line(std::string_view Text_Line, Atom_Type& Atom_Rec, std::string_view Kind);
// Atm is (re)filled: no room needs to be given beforehand; its count is the
// number of atoms stored.
void Parse_Tvl_Atoms(std::span<const std::string> Lines, int N_Ini, int N_End, Atom_List_Type& Atm);
// Pnt.D sets the rows taken from X (1..3); the arrays are (re)filled.
void Parse_Tvl_Points(std::span<const std::string> Lines, int N_Ini, int N_End, Point_List_Type& Pnt);
void Parse_Tvl_Cell_Values(std::span<const std::string> Lines, int N_Ini, int N_End,
                           std::array<float, 6>& Cell_Values);
void Parse_Tvl_Wave(std::span<const std::string> Lines, int N_Ini, int N_End, float& Lambda1, float& Lambda2,
                    float& Wave_Ratio);
void Parse_Tvl_Rngsl(std::span<const std::string> Lines, int N_Ini, int N_End, float& Stl_Min, float& Stl_Max);
void Parse_Tvl_Spgr(std::span<const std::string> Lines, int N_Ini, int N_End, std::string& Spg_Text,
                    bool Subgroup = false);
void Parse_Tvl_Trans(std::span<const std::string> Lines, int N_Ini, int N_End, Mat3<float>& Matrix,
                     Vec3<float>& Origin);

// ---------------------------------------------------------------------------
// Library structure-file reader and writer (tvl)
// ---------------------------------------------------------------------------

inline constexpr int kMaxPhases = 20;
inline constexpr int kMaxSymmLines = 192;

void Read_Tvl_Cell(std::span<const std::string> Lines, int N_Ini, int N_End, Cell_Type& Cell,
                   std::optional<std::string_view> Cart_Frame = std::nullopt);
void Read_Tvl_Structure(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                        Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame = std::nullopt,
                        std::optional<int> Iphase = std::nullopt, Job_Info_Type* Job_Info = nullptr);

// Writers to an open unit; a failed write sets the module error state.
void Write_TVL(int Lun, const Cell_Type& Cell, const SpaceGroup_Type& Spg, const Atom_List_Type& Atm,
               std::optional<std::string_view> Title = std::nullopt);
void Write_TVL_Atoms(const Atom_List_Type& Atm, int Lun = 6, const Cell_Type* Cell = nullptr);

// Molecules of phase Iphase (MOLE/MOLEX blocks, each optionally placed by an
// XYZ_FRAME line) into Molcrys, whose cell the caller has filled. A block that
// cannot be read ends the reading: N_Mol counts the molecules before it and
// the molecule error is copied into the module error state with its line.
void Read_Tvl_Molecules(std::span<const std::string> Lines, int N, Molecular_Crystal_Type& Molcrys,
                        std::optional<int> Iphase = std::nullopt);
// Header, free atoms and one MOLEX block per molecule, readable by the above.
void Write_TVL_Molecular(int Lun, const Molecular_Crystal_Type& Molcrys,
                         std::optional<std::string_view> Title = std::nullopt);
void Write_TVL_Molecular_Atoms(const Molecular_Crystal_Type& Molcrys, int Lun = 6);
void Write_TVL_Free_Atoms(const Molecular_Crystal_Type& Molcrys, int Lun = 6);

// ---------------------------------------------------------------------------
// CIF items and reader
// ---------------------------------------------------------------------------

inline constexpr int kMaxCifOps = 192;

// The six cell items (1 A and 90 degrees where an item is missing or '?'). A
// value that is no number, a length <= 0 or an angle outside (0, 180) sets the
// error state naming the item and its line.
void Parse_Cif_Cell(std::span<const std::string> Lines, int& Pos, int N, std::array<float, 6>& Cell_Par,
                    std::array<float, 6>* Cell_Std = nullptr);
void Parse_Cif_Chem_Name(std::span<const std::string> Lines, int& Pos, int N, std::string& Chem_Name);
void Parse_Cif_Formula_Sum(std::span<const std::string> Lines, int& Pos, int N, int& N_Elem,
                           std::span<std::string> Elem_Symbols, std::span<float> Elem_Counts = {});
void Parse_Cif_Hall(std::span<const std::string> Lines, int& Pos, int N, std::string& Hall_Text);
void Parse_Cif_HM(std::span<const std::string> Lines, int& Pos, int N, std::string& HM_Text);
void Parse_Cif_Wavelength(std::span<const std::string> Lines, int& Pos, int N, float& Wavelength);
// Op_Texts bounds what is stored: operators beyond its size are counted in
// N_Ops only up to its size and set the module error state.
void Parse_Cif_SymOps(std::span<const std::string> Lines, int& Pos, int N, int& N_Ops,
                      std::span<std::string> Op_Texts);
void Parse_Cif_Title(std::span<const std::string> Lines, int& Pos, int N, std::string& Title);
void Parse_Cif_Z(std::span<const std::string> Lines, int& Pos, int N, int& Formula_Units);

void Parse_Cif_Atoms(std::span<const std::string> Lines, int& Pos, int N, int& N_Atoms, Atom_List_Type& Atm);
void Read_Cif_Structure(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                        Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame = std::nullopt,
                        std::optional<int> Iphase = std::nullopt);

// ---------------------------------------------------------------------------
// CIF writers
// ---------------------------------------------------------------------------

void Write_Cif_Form(std::string_view File_Name, int Code, std::string_view Block_Name, const Cell_Type& Cell,
                    const SpaceGroup_Type& Spg, const Atom_List_Type& Atm);
void Write_Cif_Pattern_Block(std::string_view File_Name, int Block_Id);

// ---------------------------------------------------------------------------
// SHELX reader and writer
// ---------------------------------------------------------------------------

inline constexpr int kMaxShxTypes = 15;
inline constexpr int kMaxShxFvar = 10;

void Parse_Shx_Title(std::span<const std::string> Lines, int& Pos, int N, std::string& Title);
void Parse_Shx_Cell(std::span<const std::string> Lines, int& Pos, int N, std::array<float, 6>& Cell_Par,
                    std::array<float, 6>* Cell_Std = nullptr, float* Wavelength = nullptr,
                    int* Formula_Units = nullptr);
void Parse_Shx_Latt(std::span<const std::string> Lines, int& Pos, int N, int& Latt);
// Texts beyond the size of Symm_Texts are dropped with the module error set.
void Parse_Shx_Symm(std::span<const std::string> Lines, int& Pos, int N, int& N_Symm,
                    std::span<std::string> Symm_Texts);
void Parse_Shx_Sfac_Unit(std::span<const std::string> Lines, int& Pos, int N, int& N_Types,
                         std::span<std::string> Types, std::span<float> Units = {});
void Parse_Shx_Fvar(std::span<const std::string> Lines, int& Pos, int N, int& N_Fvar, std::span<float> Fvar);
void Parse_Shx_Atoms(std::span<const std::string> Lines, int Pos, int N, int N_Fvar, std::span<const float> Fvar,
                     std::span<const std::string> Types, const Cell_Type& Cell, Atom_List_Type& Atm);
void Read_Shx_Structure(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                        Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame = std::nullopt);

void Write_Shx_File(std::string_view File_Name, int Job_Code, std::string_view Title, float Wavelength,
                    int Formula_Units, const Cell_Type& Cell, const SpaceGroup_Type& Spg, const Atom_List_Type& Atm);

// ---------------------------------------------------------------------------
// Control-file phases and dispatch
// ---------------------------------------------------------------------------

void Read_Vmf_Phase(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                    Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame = std::nullopt,
                    std::optional<int> Iphase = std::nullopt);

// Phase tables: Phase_Names and Phase_Lines are resized to the phases found;
// Phase_Lines[k] = {first line, last line} of phase k+1.
void Count_Vmf_Phases(std::string_view File_Name, int& Nphase, std::vector<std::string>& Phase_Names,
                      std::vector<std::array<int, 2>>& Phase_Lines);
void Count_Cif_Blocks(std::string_view File_Name, int& Nphase, std::vector<std::string>& Phase_Names,
                      std::vector<std::array<int, 2>>& Phase_Lines);
void Count_File_Phases(std::string_view File_Name, int& Nphase, std::vector<std::string>& Phase_Names,
                       std::vector<std::array<int, 2>>& Phase_Lines);

void Read_Structure_File(std::string_view File_Name, Cell_Type& Cell, SpaceGroup_Type& Spg, Atom_List_Type& Atm,
                         std::optional<std::string_view> Mode = std::nullopt, std::optional<int> Iphase = std::nullopt,
                         Job_Info_Type* Job_Info = nullptr, File_Lines_Type* Flines = nullptr,
                         std::optional<std::string_view> Cart_Frame = std::nullopt);
// The same for a molecular crystal: cell, space group and free atoms of any
// format, and for the library's own format its molecules too.
void Read_Structure_File_Mol(std::string_view File_Name, Molecular_Crystal_Type& Molcrys,
                             std::optional<std::string_view> Mode = std::nullopt,
                             std::optional<int> Iphase = std::nullopt, Job_Info_Type* Job_Info = nullptr,
                             File_Lines_Type* Flines = nullptr,
                             std::optional<std::string_view> Cart_Frame = std::nullopt);

// ---------------------------------------------------------------------------
// Space groups as the readers build them (Set_SpaceGroup of the symmetry
// module): a number, a Hermann-Mauguin or a Hall symbol (mode empty, the
// builder tells them apart), a symbol in one of the builder's modes ("HAL" for
// a text known to be a Hall symbol), generators (mode "GEN") or a complete
// operator list (mode "FIX", named by the symmetry module's identification when
// it is one of the table settings). Failures go to the symmetry module's error
// state.
// ---------------------------------------------------------------------------
void Build_SpaceGroup(std::string_view text, SpaceGroup_Type& spg, std::span<const std::string> ops = {},
                      int count = 0, std::string_view mode = "");

}  // namespace tavelox::structure_io

#endif
