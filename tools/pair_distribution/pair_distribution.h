// Pairolin's job: the input file (a tvl file with pattern and phase blocks),
// the atoms of every cell or super-cell and the pair kinds with their weights
// b_j b_k / <b>^2 (Z for X-rays, coherent lengths in 1e-12 cm for neutrons).
// Distances in angstrom, fractional coordinates, U_ij in angstrom^2. Failures
// of the reader go through the structure-file error state (FileFormats_Error);
// the text module keeps its own (PDF_Text_Error). The run listing is a unit
// the caller has opened (Pdf_Out_Unit); console lines go to Console_Unit.
#ifndef TOOLS_PAIR_DISTRIBUTION_PAIR_DISTRIBUTION_H
#define TOOLS_PAIR_DISTRIBUTION_PAIR_DISTRIBUTION_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace tools::pair_distribution {

using tavelox::Mat3;
using tavelox::Vec3;
using tavelox::atoms::Atom_List_Type;
using tavelox::atoms::Atom_Type;
using tavelox::cell::Cell_Type;
using tavelox::structure_io::File_Lines_Type;
using tavelox::symmetry::SpaceGroup_Type;
using tavelox::textio::FixedText;

inline constexpr int Max_Patterns = 10;
inline constexpr int Max_Phases = 20;
inline constexpr int kMaxFormulaSpecies = 20;
// Cell-atom labels: the asymmetric label followed by "_nnn_nnnnnn".
inline constexpr std::size_t kCellLabelSuffix = 11;

// ---------------------------------------------------------------- records

struct PDF_Pattern {
  FixedText<180> Title;
  FixedText<140> Pdf_File;
  FixedText<140> Pdf_Format;
  int Npts = 0;
  int Job_Type = 0;  // 0 X-rays, 1 neutrons
  float Weight = 1.0f;
  std::array<float, 3> Modif{0.95f, 10.0f, 0.0f};
  float Broad = 0.0f;
  float Damp = 0.0f;
  float Qmax = 0.0f;
  float Rmin = 0.0f;
  float Rmax = 0.0f;
  float Dr = 0.0f;
  float G_Min = 0.0f;
  float G_Max = 0.0f;
  float Scale_Factor = 1.0f;
  float G_Abs_Sum = 0.0f;
  std::vector<float> R_Values;
  std::vector<float> G_Obs;
  std::vector<float> G_Calc;
  std::vector<std::vector<float>> G_Partial;  // work array of the calculation
  std::vector<float> Sigma;
  bool Qmax_Cut = false;
  bool Modif_Given = false;
  bool Spare_Flag = false;
};

struct PDF_Phase_Type {
  FixedText<140> Title;
  FixedText<140> Pair_File;
  FixedText<140> Debug_File;
  FixedText<140> Chem_Formula;
  int N_Pairs = 0;
  int Debug_Unit = 6;
  std::array<int, 3> Supercell{1, 1, 1};
  float Concentration = 1.0f;
  float Density = -1.0f;        // g/cm3; negative: not given
  float Number_Density = 0.0f;  // atoms per cubic angstrom
  std::vector<float> Avg_Scatt;  // one per pattern
  float Delta1 = 0.0f;
  float Delta2 = 0.0f;
  float Rcut = 0.0f;
  float Sratio = 1.0f;
  bool Pair_File_Given = false;
  bool Debug = false;
};

struct Phase_Scattering_Type {
  std::vector<FixedText<64>> Pair_Names;  // "label-label"; labels may hold 20 characters each
  std::vector<float> Pair_Weights;
  std::vector<std::vector<int>> Pair_Index;  // [j][k], pair kinds numbered from 1
  std::vector<std::array<float, 6>> Pair_Work;
  std::vector<std::array<float, 2>> Pair_B;
};

struct PDF_Job_Data_Type {
  int Pdf_Out_Unit = 1;
  int Console_Unit = tavelox::textio::kStdOut;
  File_Lines_Type Input_Lines;
  int Num_Patterns = 0;
  int Num_Phases = 0;
  std::array<int, Max_Patterns + 1> Pattern_Block_Lines{};
  std::array<int, Max_Phases + 1> Phase_Block_Lines{};
  std::vector<PDF_Pattern> Pdf_Patterns;
  std::vector<PDF_Phase_Type> Pdf_Phases;
  std::vector<Cell_Type> Phase_Cells;
  std::vector<SpaceGroup_Type> Phase_SpaceGroups;
  std::vector<Atom_List_Type> Phase_Atoms;
  std::vector<Atom_List_Type> Cell_Atoms;
  std::vector<int> Cell_Atom_Operators;
  // Whole labels of the last cell atoms generated (the records' labels hold
  // 20 characters) and the asymmetric atom (0-based) of each.
  std::vector<std::string> Last_Cell_Labels;
  std::vector<int> Last_Cell_Generators;
  // The same per phase, kept by the reader.
  std::vector<std::vector<std::string>> Cell_Atom_Labels;
  std::vector<std::vector<int>> Cell_Atom_Generators;
  std::vector<std::vector<Phase_Scattering_Type>> Phase_Scattering;  // [pattern][phase]
  std::array<std::string, Max_Phases + 1> Restr_Files{};
  std::array<bool, Max_Phases + 1> Restr_Given{};
  std::vector<File_Lines_Type> Restr_Lines;
  float Rmax_All = 0.0f;
  bool Supercell_Print = false;
};

// The job of the run; the single-phase work records of the later stages.
inline PDF_Job_Data_Type PDF_Job_Data;
inline PDF_Pattern Work_Pattern;
inline Phase_Scattering_Type Work_Scattering;
inline PDF_Phase_Type Work_Phase;
inline Atom_List_Type Work_Cell_Atoms;
inline Atom_List_Type Work_Asym_Atoms;
inline Cell_Type Work_Cell;

// Everything as at program start: the job, the work records, the pair
// histogram and translations, the output unit, the processor clock and the
// text module's error state.
void Reset_PDF_Job();

// Makes G_Obs, G_Calc, R_Values and Sigma of Npts zeros (npts < 0: the
// stored Npts). Below 1 point: a console line and nothing allocated.
void Allocate_PDF_Pattern(PDF_Pattern& pattern, int npts = -1);

// ------------------------------------------------------------ text module

inline thread_local bool PDF_Text_Error = false;
inline thread_local tavelox::ErrorText PDF_Text_Error_Text;
inline void Clear_Error_PDF_Text() noexcept { tavelox::clear_error(PDF_Text_Error, PDF_Text_Error_Text); }

// Texts are fixed-length buffers: a std::string's size() is its length and
// every routine keeps it.
void Collapse_Blanks(std::string& text);
void Remove_Blanks_And_Controls(std::string& text);
void Keep_Letters_Only(std::string& text);
void Remove_Escapes(std::string& text);
std::string Lower_Case_Unquoted(std::string_view text);
std::string Upper_Case_Unquoted(std::string_view text);
void Remove_Substring(std::string& text, std::string_view pattern);
void Remove_All_Substrings(std::string& text, std::string_view pattern);
void Shift_Text(std::string& text, int n);
void Insert_Text(std::string& text, std::string_view insertion, int position);
bool Is_Letter(char c) noexcept;
bool Is_Digit(char c) noexcept;
void Cut_First_Token(std::string& line, std::string_view delimiters, std::string& word, char* delimiter_met = nullptr);
// Words beyond words.size() are counted but not stored.
void Split_Delimited_Words(std::string_view line, std::string_view delimiters, std::span<std::string> words,
                           int& count);
// Position 1-based; a failure writes its line to the console unit and leaves
// matching unchanged.
void Find_Matching_Delimiter(std::string_view text, int position, int& matching,
                             int console_unit = tavelox::textio::kStdOut);
// The element loop over a formula without brackets; formula keeps what was not
// parsed (blank unless the arrays filled up). Blanks separate entries.
void Parse_Formula_Elements(std::string& formula, std::span<std::string> symbols, std::span<float> counts,
                            int& entries);
// A formula with nested (), [] or {} groups and multipliers: one entry per
// element symbol met, in order (a symbol repeated gives separate entries).
// Symbols are checked against the element table; an unknown symbol, an
// unbalanced bracket, a count that is no number or too many entries set
// PDF_Text_Error and leave every output as it was.
void Parse_Chemical_Formula(std::string_view formula, std::span<std::string> symbols, std::span<float> counts,
                            int* entries = nullptr, int* distinct = nullptr);

// ------------------------------------------------------------ the reader

// Reads code + ".tvl" into PDF_Job_Data: pattern blocks, phase blocks, cell
// atoms, formulas, densities; the listing (Pdf_Out_Unit) must be open. ok
// false: the reason is in FileFormats_Error_Text. Occupancies of the file are
// site occupancies (1 for a full site); each becomes Occ * Mult / M, so no
// atom's order or occupancy sets the scale of the others. A keyword whose
// values cannot all be read takes its fallbacks with a warning naming the
// file, the line and the keyword. With SUPCEL the asymmetric atoms end in
// super-cell fractions with Mult times s1 s2 s3, as the cell atoms are.
void Read_PDF_Input(std::string_view code, std::string_view mode, bool& ok);

// The formula of the cell from the atoms' occupancies (fractions of the
// general position) times the general multiplicity: "Fe4.000O6.000".
std::string Formula_From_Atoms(const Atom_List_Type& atoms, int multiplicity);

// Every atom of the cell, repeated over the phase's super-cell, with labels
// label_kkk_t1t2t3, occupancies per site, U' = R U R^T; writes
// PDF_Job_Data.Cell_Atom_Operators. The asymmetric atoms' positions are taken
// in the fractions of the small cell.
void Generate_Cell_Atoms(const Atom_List_Type& asym, const SpaceGroup_Type& spg, const PDF_Phase_Type& phase,
                         Atom_List_Type& cell_atoms);

// The super-cell step alone for cell atoms given as parallel arrays.
struct Supercell_Input {
  std::span<const std::string> labels;
  std::span<const std::string> chem_symbols;
  std::span<const std::string> sfac_symbols;
  std::span<const std::string> th_types;
  std::span<const float> occupancies;
  std::span<const Vec3<float>> positions;
  std::span<const float> biso;
  std::span<const std::array<float, 6>> u_values;
  std::span<const int> operators;
};
void Build_Supercell_Atoms(const Supercell_Input& input, int n, const PDF_Phase_Type& phase, Atom_List_Type& atoms);

// The asymmetric atom (0-based) whose label generated a cell-atom label; -1
// when none (the label lacks the suffix or no atom has that label).
int Generator_Of_Cell_Atom(std::string_view cell_label, const Atom_List_Type& asym);

// Pair kinds and weights of every phase for every pattern. ok false (with
// FileFormats_Error set) for a radiation kind that is neither 0 nor 1 or a
// phase whose mean scattering power is 0.
void Set_PDF_Scattering(bool& ok);

// ------------------------------------------------------- the calculation

// The processor clock of the run in seconds; tests fix it. nullptr: the
// process's own CPU time.
using CPU_Clock = double (*)();
void Set_CPU_Clock(CPU_Clock clock) noexcept;
double CPU_Seconds();

// The unit in which a time is reported: n = NINT(time); n < 60 seconds,
// 60 <= n <= 3600 minutes, beyond hours. unit has 8 characters.
void Set_Time_Units(float time, float& factor, std::string& unit);

// Z (kind 0) or the coherent length (kind 1) of the element of a label; any
// other kind writes the radiation message and ends the run (status 1).
float Scattering_Weight(int kind, std::string_view label);

// The lattice translations of the last calculation, sorted by length with
// ties in the order they were generated, the origin first.
inline std::vector<Vec3<int>> Lattice_Translations;
inline int Num_Translations = 0;

struct Pair_Kind_Type {
  int Num_Dist = 0;
  int Kind = 0;
  std::vector<int> Mult_Sum;
  std::vector<long long> Codes;
  std::vector<float> Rij;
  std::vector<float> Fwhm;
};

struct Pairs_PDF_Type {
  int N_Kinds = 0;
  std::vector<long long> Pair_Codes;
  std::vector<Pair_Kind_Type> Kinds;
};
inline Pairs_PDF_Type Pairs_PDF;

// Largest atom number, translation number and kind (or multiplicity sum) a
// pair code holds: fields of 10, 10, 20 and 14 bits.
inline constexpr int kMaxCodeAtoms = 1023;
inline constexpr int kMaxCodeTranslations = (1 << 20) - 1;
inline constexpr int kMaxCodeKind = (1 << 14) - 1;

// codes(e) = a(e) + b(e) 2^10 + c(e) 2^20 + d(e) 2^40, each from its low bits.
void Pack_Pair_Codes(std::span<long long> codes, std::span<const int> a, std::span<const int> b,
                     std::span<const int> c, std::span<const int> d);

// The accepted pairs of a calculation in the order the loops find them:
// kind, distance, multiplicity of the asymmetric atom, asymmetric and cell
// atom numbers and translation number (1-based), FWHM.
struct PDF_Pair_List {
  std::vector<int> Kind, Mult, Asym, Cell, Translation;
  std::vector<float> Distance, Fwhm;
  void reserve(std::size_t n);
  void add(int kind, float distance, int mult, int asym, int cell, float fwhm, int translation);
  std::size_t size() const noexcept { return Distance.size(); }
};

// The pairs sorted by distance (ties in the order found), Pairs_PDF.Pair_Codes
// of every pair and, when pair_file_given, the histogram of n_kinds kinds:
// groups of one kind within NINT(5000 dr) units of 1e-4 A of their first pair.
// ok false (message set) for a group whose multiplicity sum is beyond its
// code field.
void Build_Pairs_Histogram(const PDF_Pair_List& pairs, int n_kinds, float dr, bool pair_file_given, bool& ok);

// The range of the first pattern as the program takes it: Rmax below 1.01
// becomes 20, Rmin at least 0.1, Dr below 0.005 becomes 0.01; returns the
// number of points NINT((Rmax - Rmin)/Dr) + 1 and, when it is at least 1,
// allocates the pattern with its R values.
int Set_PDF_Range(PDF_Pattern& pattern);

// G(r) of phase `phase` (1-based) for pattern `pattern` (1-based) into
// record.G_Calc, the sorted pairs' codes and, when the phase names a pairs
// file, the histogram Pairs_PDF. Writes its two CPU lines to the console
// unit. ok false (the reason in FileFormats_Error_Text, nothing computed)
// for a phase whose atom lists cannot be coded (1024 atoms or more) or
// that has no atoms.
void Compute_Phase_PDF(int pattern, int phase, PDF_Pattern& record, bool& ok);

// ---------------------------------------------------------- the writers

// Each writes to a temporary name and renames it; false (nothing left behind)
// when the file cannot be written.
bool Write_Pairs_List(int pattern, int phase, const Pairs_PDF_Type& pairs, std::string_view file = {});
bool Write_Calculated_PDF(const PDF_Pattern* record, std::string_view file = {});
bool Write_PDF_Profile(const PDF_Pattern& record, std::string_view file);

// ----------------------------------------------------- observed G(r) files

// G(r) of the file named by pattern.Pdf_File: a header closed by a line
// holding "start data" (two columns r, G), or by "#### start data" after its
// first character (four columns r, G, -, sigma); without such a line, two
// columns from the start. Keeps r_from <= r <= r_to. A missing file, or
// fewer data lines than the header promises, is said on the console; ok
// false only when the file cannot be read.
void Read_PDF_File(PDF_Pattern& pattern, float r_from, float r_to, bool& ok);
// Three (r, G, sigma) or two (r, G) columns after "!" or "#" comment lines;
// ok false for a missing file or fewer than 30 lines after the first data line.
void Read_PDF_Columns(PDF_Pattern& pattern, bool& ok);

// A table of numbers: rows[r][c].
struct Column_Table {
  std::vector<std::vector<float>> rows;
};
// The rows of a text file after its header and blank lines; dims (rows,
// columns). A missing file gives ok false with its message (no stop).
void Read_Column_File(std::string_view file, Column_Table& data, std::string_view separator,
                      std::string_view comment, std::array<int, 2>& dims, bool* ok = nullptr);

// ------------------------------------------- single-phase update of G(r)

// Points of the last peak evaluated by Gauss_Array or Update_PDF.
inline int Last_Gauss_Size = 0;

// Unit-area Gaussians of FWHM h at offsets x.
std::vector<float> Gauss_Array(std::span<const float> x, float h);
void Gauss_Array_Alloc(std::span<const float> x, float h, std::vector<float>& g);
// Pair_Work of every pair kind: GD N (U_i + U_j) N GD of its two atoms.
void Set_Pair_Displacement_Tensors(const Atom_List_Type& atoms, const Cell_Type& cell,
                                   Phase_Scattering_Type& scattering);
// Adds to Work_Pattern.G_Calc a peak for every distance i of every kind k:
// distances[k][i], widths[k][i], multiplicities[k][i], weights[k], counts[k].
void Calc_All_Gaussians(const std::vector<std::vector<float>>& distances,
                        const std::vector<std::vector<float>>& widths, std::span<const float> weights,
                        const std::vector<std::vector<int>>& multiplicities, std::span<const int> counts);
// G_Calc of the work records rebuilt from the pair codes of Pairs_PDF (one
// pair per distance group) at the current positions and tensors. Codes that
// name no atom or translation of the work records are left out.
void Update_PDF();
// The work records from phase `phase` and pattern `pattern` of the job
// (1-based), with the pair displacement tensors: what Update_PDF reads.
void Set_Work_Records(int pattern, int phase);

// The observed G(r) of Work_Pattern from Q and F(Q) (columns 1 and 2 of
// data): (2/pi) sum D_i sin(Q_i r) M(Q_i, r), D_i = Q_i dQ F_i. The sum is
// streamed per r point; the _Mat form builds the matrices. false (message
// on the console, G_Obs unchanged) for fewer than two rows, or a last Q of
// 0 with the modification function.
bool Fourier_Transform_Data(const Column_Table& data);
bool Fourier_Transform_Data_Mat(const Column_Table& data);
std::vector<std::vector<float>> Outer_Product(std::span<const float> a, std::span<const float> b);

// --------------------------------------------- numbers and pair codes

// Status: 0 read; 3 an exponent letter without a final digit; 15 beyond the
// type; -1 no value; 1 not a number. A failed read leaves value 0.
void Text_To_Real_dp(std::string_view text, double& value, int& status);
void Text_To_Real_sp(std::string_view text, float& value, int& status);
void Text_To_Integer_i8(std::string_view text, long long& value, int& status);
void Text_To_Integer_i4(std::string_view text, int& value, int& status);
// The value written with an edit descriptor ("F10.4", "I5", "ES12.4"),
// left-adjusted.
void Value_To_Text_dp(double value, std::string& text, std::string_view descriptor);
void Value_To_Text_sp(float value, std::string& text, std::string_view descriptor);
void Value_To_Text_i8(long long value, std::string& text, std::string_view descriptor);
void Value_To_Text_i4(int value, std::string& text, std::string_view descriptor);
void Trim_Trailing_Zeros(std::string& number);
void Write_Name_Value_dp(int unit, std::string_view name, double value, std::string_view descriptor);
void Write_Name_Value_sp(int unit, std::string_view name, float value, std::string_view descriptor);
void Write_Name_Value_i8(int unit, std::string_view name, long long value, std::string_view descriptor);
void Write_Name_Value_i4(int unit, std::string_view name, int value, std::string_view descriptor);
// The next line that is not blank or a "!" comment, cut before a later "!".
void Read_Next_Data_Line(int unit, std::string& line, int& status);
// The four fields of a code (atom, atom, translation, kind or multiplicity);
// status 15 and zeros for a code with bits beyond bit 53 or negative.
std::array<int, 4> Unpack_Pair_Code(long long code, int* status = nullptr);
std::vector<std::array<int, 4>> Unpack_Pair_Codes(std::span<const long long> codes, int* status = nullptr);

// ------------------------------------------------ updated input file

inline int New_Input_Unit = 2;
// The job back in the input file's keywords on New_Input_Unit (the caller
// opens and closes it): the pattern blocks, the phase blocks with their
// structures, and the other input lines in the fit block.
void Write_Updated_Input();
// The same into a file (written under a temporary name and renamed); false
// when it cannot be written.
bool Write_Updated_Input_File(std::string_view name);

// ------------------------------------------------------------ the program

// Pairolin from its arguments (program name excluded) to its status: 0 for a
// finished run, 1 for an aborted one. Console lines go to Console_Unit, the
// answers come from standard input.
int Run_Pairolin(std::span<const std::string> args);

// The file code of a command-line argument: cut before its last full stop
// when that stop lies in the file name (dir.old/sample stays whole).
std::string Code_From_Argument(std::string_view argument);

}  // namespace tools::pair_distribution

#endif
