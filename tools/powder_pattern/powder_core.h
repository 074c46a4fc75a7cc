// Headless core of the powder-pattern calculator `supercell`: the job record
// with its defaults and dialog rules, the job file (tvl keywords, writer and
// SrTiO3 template), and the summation of Thompson-Cox-Hastings pseudo-Voigt
// peaks on a regular 2theta grid with the pattern file. Angles in degrees,
// lengths in Angstrom. Failures come back as a message for the shell's
// error box; no routine here opens a window.
#ifndef TAVELOX_TOOLS_POWDER_PATTERN_POWDER_CORE_H
#define TAVELOX_TOOLS_POWDER_PATTERN_POWDER_CORE_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/textio_fixed_text.h"
#include "patterns/patterns.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::powder_pattern {

// ---------------------------------------------------------------------------
// Job record
// ---------------------------------------------------------------------------

struct Powder_Conditions_Type {
  textio::FixedText<140> Title;
  int Job = 0;  // 0 X-rays, 1 neutrons
  float Lambda = 0.0f;
  float U = 0.0f;
  float V = 0.0f;
  float W = 0.0f;
  float X = 0.0f;
  float Ls = 0.0f;
  float Gs = 0.0f;
  float Thmin = 0.0f;
  float Thmax = 0.0f;
  float Step = 0.0f;
  float Scale = 0.0f;
  float Bkg = 0.0f;
  float Smax = 0.0f;
};

// The most cells a supercell takes in one direction (the dialog's N1, N2, N3
// columns run from 1 to this).
inline constexpr int kMaxSupercellCells = 200;

// The program's one job: conditions, names, crystal and supercell options.
struct Powder_Job {
  Powder_Conditions_Type PPC;
  textio::FixedText<80> File_Name;
  textio::FixedText<80> Code;
  textio::FixedText<80> Data_File;
  textio::FixedText<255> Work_Dir;
  textio::FixedText<40> Spg_Symbol;
  cell::Cell_Type Cell;
  symmetry::SpaceGroup_Type Spg;
  atoms::Atom_List_Type Atoms;
  bool Supercell = false;
  std::array<int, 3> N{1, 1, 1};
  float Box_Side = 0.0f;  // "RandomB"
  bool Save_Atoms = false;
  bool Reflist = false;
  int Status = 0;
};

// Defaults of the conditions; blanks the four names. Supercell values and
// flags are left alone.
void Set_Default_Conditions(Powder_Job& job);

// sin(min((Thmax + 10)/2, 90) degrees) / Lambda.
float Smax_For_Range(float thmax, float lambda) noexcept;

// The data file name of the dialog rule: blank gives code + "_powpat";
// ".dat" is appended when it occurs nowhere in the name.
std::string Data_File_Name(std::string_view typed, std::string_view code);

// ---------------------------------------------------------------------------
// Job file
// ---------------------------------------------------------------------------

// The lines Write_Job_File writes, in order.
std::vector<std::string> Job_File_Lines(const Powder_Job& job);
// The lines of the SrTiO3 template with the current conditions.
std::vector<std::string> Job_Template_Lines(const Powder_Conditions_Type& ppc, std::string_view data_file);

// True when Step > 0 and Thmax > Thmin: the only ranges that give a pattern
// (the window search of the summation needs rising 2theta values).
bool Pattern_Range_Rises(float thmin, float step, float thmax) noexcept;

// Applies the program's own keywords of a tvl job file (the structure part
// is the library reader's). The scan ends at the first Atom line. Values are
// read as free fields after the keyword; a value that cannot be read takes
// the keyword's default (SUPCEL then changes nothing). Smax is recomputed.
// Values that are read but give no job, a Pattern range that does not rise
// or SupCel sizes outside 1 to kMaxSupercellCells, are taken as written, and
// the first such line gives false and a message naming job.File_Name and
// the line.
bool Apply_Job_Keywords(std::span<const std::string> lines, Powder_Job& job, std::string& message);
bool Apply_Job_Keywords(std::span<const std::string> lines, Powder_Job& job);

// Reads the job file named by job.File_Name (".tvl" or ".cif"; a bare name
// tries name.cif, then name.tvl). On failure, a refused keyword line too,
// returns false with the message for the error box and sets job.Status = 1.
bool Read_Job_File(Powder_Job& job, std::string& message);

// Writes lines to path through a temporary file renamed over it. Returns
// false with a message naming the file when it cannot.
bool Write_Text_File(const std::string& path, std::span<const std::string> lines, std::string& message);

// ---------------------------------------------------------------------------
// Profile summation and pattern file
// ---------------------------------------------------------------------------

// int((Thmax - Thmin)/Step + 1.02).
int Powder_Point_Count(const Powder_Conditions_Type& ppc) noexcept;

// Builds the calculated pattern (no background) from the reflections' Mult,
// S and Fc: TCH pseudo-Voigt peaks with Caglioti and size widths, windows of
// 25 to 90 FWHM, Lorentz factor 0.5/(cos theta sin^2 theta), no polarisation
// factor. Refuses, before touching the pattern, a range that does not rise
// or has no points and a reflection whose Gaussian width squared is
// negative; returns false with the message. Reflections at S = 0 carry no
// Lorentz factor and are skipped.
bool Sum_Powder_Profile(patterns::Diffraction_Pattern_Type& pat, const reflections::Reflection_List_Type& refl,
                        const Powder_Conditions_Type& ppc, std::string& message);

// The pattern file lines: "!" + title, Thmin Step Thmax (3f10.4), then the
// intensities plus Bkg, eight per line (8f16.4).
std::vector<std::string> Pattern_File_Lines(const patterns::Diffraction_Pattern_Type& pat, float bkg);

// Size terms of the widths, (180/pi) Lambda / size in degrees.
float Size_Broadening(float lambda, float size) noexcept;

// True when the Lorentzian and Gaussian sizes of c are positive and give
// finite size widths; otherwise false with the message. A size of zero
// spreads every peak to nothing: a flat pattern of the background, shown as
// if calculated.
bool Sizes_Give_Finite_Widths(const Powder_Conditions_Type& c, std::string& message);

}  // namespace tavelox::powder_pattern

#endif  // TAVELOX_TOOLS_POWDER_PATTERN_POWDER_CORE_H
