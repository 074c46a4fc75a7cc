// The console density-map program fourier: one job record (Density_Map_Job)
// filled by the input-file reader, the reflection and atoms readers and the
// synthesis, then written out as a listing, a peak list, a binary map and
// grid files. Fractions of the cell, angstrom, degrees; sin(theta)/lambda in
// 1/A. Every step clears and sets Job_Error and writes its own message.
#ifndef DENSMAP_DENSMAP_H
#define DENSMAP_DENSMAP_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "spacegroups/symmetry.h"

namespace densmap {

using tavelox::Vec3;

// Units of the job's files (textio units).
inline constexpr int kInputUnit = 41;
inline constexpr int kListingUnit = 42;
inline constexpr int kReflectionUnit = 43;
inline constexpr int kAtomsUnit = 44;
inline constexpr int kPeaksUnit = 45;
inline constexpr int kMemUnit = 46;

inline constexpr int kMaxReflections = 100000;
inline constexpr int kMaxAtoms = 800;
inline constexpr int kMaxGridAxis = 1 << 20;
// Largest map: 4 bytes a point for the density and 8 for the work grid.
inline constexpr std::int64_t kMaxGridPoints = std::int64_t{1} << 27;
inline constexpr std::size_t kLineWidth = 80;

struct Density_Map_Job_Type {
  std::string Map_Title;        // 80 characters at most
  std::string Version_Line;     // 32 characters
  std::string Program_Version;  // 5 characters
  std::string Input_File, Output_File, Reflection_File, Atoms_File, Peaks_File, Binary_File, MEM_File;
  std::string Job_Code, Job_Code_2;
  int Title_Given = 0, Cell_Given = 0, Spgr_Given = 0, Grid_Given = 0, Atoms_Given = 0, Fourier_Given = 0,
      Transform_Given = 0, Refl_Limits_Given = 0, Scan_Given = 0, Binary_Output = 0, Form_Given = 0;
  // Which end of the sin(theta)/lambda window the input gave.
  bool S_Min_Given = false, S_Max_Given = false;
  int Input_Files_State = 0;
  int List_Mode = 0;
  int Col_H = 0, Col_K = 0, Col_L = 0, Col_Fo = 0, Col_Fc = 0, Col_Sigma = 0, Col_Phase = 0, Col_A = 0, Col_B = 0;
  tavelox::cell::Cell_Type Cell;
  std::string Spg_Symbol;
  tavelox::symmetry::SpaceGroup_Type Space_Group;
  tavelox::atoms::Atom_List_Type Atoms;
  int Fourier_Type = 1;
  bool Sflist_Flag = false, Mem_Flag = false, Msf_Flag = false;
  tavelox::Mat3<float> U_Matrix{};
  float S_Min = 0.0f, S_Max = 0.0f, Sigma_Cut = 0.0f;
  Vec3<int> Map_Grid{};
  float F000 = 0.0f, Scale = 1.0f;
  int Peak_Count = 0;
  float Dist_Min = 1.0f, Dist_Max = 2.5f, Dist_Extra = 0.0f;
  bool Job_Error = false;

  int Refl_Count = 0;
  std::array<Vec3<int>, 2> Index_Limits{};  // [0] lowest, [1] highest of h, k, l
  std::vector<tavelox::reflections::Reflection_Type> Refl;

  std::vector<float> Density;  // nx*ny*nz, i fastest
  float Map_Min = 0.0f, Map_Max = 0.0f, Map_Mean = 0.0f, Map_Sigma = 0.0f;
  std::array<float, 6> Map_Limits{};  // x start, x end, y start, y end, z start, z end
  Vec3<float> Map_Steps{};
  int Refl_Used = 0;
  std::int64_t Coef_Stored = 0;
  bool Map_Done = false;  // a map was computed or read in full

  std::vector<std::array<float, 5>> Peaks;  // x, y, z, occupancy factor, density
  int Peaks_Found = 0;
  float Cpu_Start = 0.0f, Cpu_End = 0.0f;
  std::string Short_Title;
};

// The job of the running program (one per thread, so tests run side by side).
Density_Map_Job_Type& Density_Map_Job();
// Back to the program-start state; also closes the job's units.
void Reset_Densmap();

// The job code of a file name: its directory part and its last component up
// to the first dot ("run.2.inp" -> "run", "a.b/x.inp" -> "a.b/x"). Shared by
// the console and the windowed program.
std::string Job_Code_Of(std::string_view file_name);

// Input file (densmap_input.cpp).
void Init_Density_Map_Job();
void Read_Density_Map_Input();

// Reflection and atoms files (densmap_files.cpp).
void Read_Reflections_And_Atoms();
void Choose_Grid();

// Synthesis (densmap_synthesis.cpp).
int Wrap_Index(int i, int n) noexcept;
void Calc_Fourier_Coefficients();
void Calc_Fourier_Map();
void Read_MEM_Density();
// The 15-character name of a map type (1..7; blank otherwise).
std::string Fourier_Type_Name(int type);

// Peaks (densmap_peaks.cpp).
void Search_And_Write_Peaks();
void Write_Peak_Table(std::optional<int> unit = std::nullopt);

// Listing (densmap_listing.cpp).
void Write_Map_Listing(std::optional<int> unit = std::nullopt);
void Write_FFT_Info(std::optional<int> unit = std::nullopt);

// Binary map (densmap_binary.cpp): the bytes of the file, and the writer.
std::vector<std::uint8_t> Density_Map_Binary_Bytes();
void Write_Density_Map_Binary();

// Driver (densmap_main.cpp). Fourier_Main returns the exit status: 0 when
// the listing ends "Fourier Program finished OK", else 1.
void Read_Command_Line();
void Open_Job_Files();
void Write_Banner(std::optional<int> unit = std::nullopt);
void Write_End_Of_Run(std::optional<int> unit = std::nullopt);
void Close_Job_Files();
void Free_Map_Arrays();
void Write_Grid_Files();
int Fourier_Main();

namespace detail {
// The job's message routes: on the listing once it is open, else on standard output.
void job_error(std::string_view message);
void job_info(std::string_view message);
// " => In file NAME, line N" after a reader's message.
void job_where(std::string_view file, long long line);
int listing_unit();
std::string trim(std::string_view s);
// Puts text into line from 1-based column col (the line is padded with blanks).
void put_at(std::string& line, int col, std::string_view text);
std::string lower(std::string_view s);
// Blank-separated words, a double-quoted text as one word without its quotes.
std::vector<std::string> words_of(std::string_view s);
// The group the peaks are searched with: the Patterson group for maps of
// types 4 and 5, else the job's own.
tavelox::symmetry::SpaceGroup_Type Peak_Search_Group(const Density_Map_Job_Type& job);
}  // namespace detail

}  // namespace densmap

#endif
