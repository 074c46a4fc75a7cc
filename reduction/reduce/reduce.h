// Data reduction of single-crystal reflection lists (program siftona): the
// .red control file, the reflection files, the sort by two-theta, the
// classification into fundamentals and satellites, the systematic absences,
// the merge of equivalents with its statistics and the .out, .int and .rej
// files. Error state: Reduce_Error / Reduce_Error_Text (the first failure of
// a step, naming the file and line where one is to blame).
#ifndef REDUCTION_REDUCE_REDUCE_H
#define REDUCTION_REDUCE_REDUCE_H

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry.h"

namespace reduction::reduce {

using tavelox::Mat3;
using tavelox::Vec3;

inline thread_local bool Reduce_Error = false;
inline thread_local tavelox::ErrorText Reduce_Error_Text;
inline void Clear_Error_Reduce() noexcept { tavelox::clear_error(Reduce_Error, Reduce_Error_Text); }
void Set_Error_Reduce(std::string_view text);

// The bounds of what a file may bring in.
inline constexpr std::size_t kMaxObservations = 400000;
inline constexpr int kMaxGroupMembers = 255;
inline constexpr std::size_t kMaxLineLength = 132;
inline constexpr std::size_t kMaxFileKVectors = 48;

// The twin law of the "TWIN " block: the domains as read, the final direct
// matrices F_k (indices of an observation in domain k are F_k h) and their
// inverses, the UB matrix (UB.T once the law is listed) and the group whose
// absences the domains obey.
inline constexpr int kMaxTwinDomains = 24;
struct Twin_Law_Type {
  std::string Name;            // at most 80 characters
  int Law_Type = 0;            // 1 to 4
  int N_Domains = 0;
  std::array<Mat3<float>, kMaxTwinDomains> Domain{};      // as read, then F_k
  std::array<Mat3<float>, kMaxTwinDomains> Domain_Inv{};  // inverse of F_k
  std::array<bool, kMaxTwinDomains> Matrix_Given{};       // a "TWIN_mat" line filled domain k
  std::array<Vec3<float>, kMaxTwinDomains> Axis{};        // type 4: Cartesian axis
  std::array<float, kMaxTwinDomains> Angle{};             // type 4: degrees
  std::array<Mat3<float>, kMaxTwinDomains> Rotation{};    // type 4: R(k), gives F_k
  Mat3<float> UB{};
  bool UB_Given = false;
  Mat3<float> T{};
  bool T_Given = false;
  Mat3<float> UB_Inv{};
  std::string Diffractometer;  // at most 6 characters
  std::string Spg_Text;        // at most 20 characters
  bool Spg_Given = false;
  int Spg_Line = 0;  // control-file line of the "TWIN_spg" item
  float Lambda = 0.0f;
  bool Read = false;      // the block was read to its end
  bool Listed = false;    // the final matrices are built
  int First_Line = 0;     // control-file line of the "TWIN " keyword
};

// Reads the twin-law block from lines[pos] on (pos: the line after "TWIN ";
// on return the line after the last one consumed). file and first_line name
// the block in messages. False with Reduce_Error set on an unreadable item,
// a law type outside 1 to 4, more than 24 domains or no law type. A type-4
// domain is given by a "TWIN_rot" line (its turn R about a Cartesian axis of
// the crystal) or by a "TWIN_mat" line (its matrix F_k itself).
bool Read_Twin_Law(std::span<const std::string> lines, std::size_t& pos, std::string_view file, int first_line,
                   Twin_Law_Type& t);
// The listing of the law; completes the record (F_k and inverses, UB.T,
// inverse UB). False with Reduce_Error set for a law that needs a cell and
// has none, the lines written so far in out. Nothing happens for a law not
// read.
bool Write_Twin_Law_Info(Twin_Law_Type& t, const tavelox::cell::Cell_Type* cell, std::vector<std::string>& out);
// Whether the final matrices need the cell: type 3, or type 4 with a domain
// given by its rotation.
bool Twin_Needs_Cell(const Twin_Law_Type& t);

inline constexpr float kTwinAngleTolerance = 0.5f;
// 2theta, theta, chi, phi (degrees) of UB.v at wavelength lambda; false (all
// angles 0) when the vector lies outside the resolution sphere. A vector
// shorter than 1e-5 gives zeros and true.
bool Reciprocal_Vector_Angles(const Mat3<float>& ub, float lambda, const Vec3<float>& v, std::array<float, 4>& angles);

struct Twin_Marks {
  std::array<Vec3<float>, kMaxTwinDomains> Hd{};
  std::array<int, kMaxTwinDomains> Mark{};  // 1 contributes, 0 not, -1 forbidden
  int Outside_Sphere = 0;                   // domains whose vector left the sphere
};
// The domains contributing to an observation h measured at two-theta and
// omega, chi, phi; twin_spg (may be null) gives the absences. A domain whose
// indices are all zero never contributes.
void Twin_Domain_Contributions(const Twin_Law_Type& t, const Vec3<float>& h, float two_theta,
                               const std::array<float, 3>& angles, const tavelox::symmetry::SpaceGroup_Type* twin_spg,
                               Twin_Marks& m);

struct Reduction_Settings {
  std::string Title;        // line 1, whole
  std::string Input_File;   // line 2 from column 7
  std::string Output_Code;  // line 3 from column 7
  std::string Control_File;  // blank in the dialogue
  Vec3<float> K{};
  bool K_Given = false;
  Mat3<float> T{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  bool T_Given = false;
  float Scale = 1.0f;
  bool Scale_Given = false;
  bool Stati = false;
  std::string Spgr;  // at most 20 characters
  int Spgr_Line = 0;  // control-file line of the SPGR keyword, 0 when absent
  float Epsilon = 0.01f;
  bool Epsilon_Given = false;
  bool Friedel = true;
  std::array<float, 6> Cell_Values{};
  tavelox::cell::Cell_Type Cell;
  bool Cell_Given = false;
  float Lambda = 0.0f;
  bool Lambda_Given = false;
  int Hkl_Type = 1;
  float Warn = 0.25f;
  bool Powder = false;
  bool Twin = false;
  bool Domain = false;
  Twin_Law_Type Twin_Law;
};

// Whether a transformation matrix is singular: its determinant below
// kSingularTransformation times the product of its row lengths (rank 2 or
// less, or as good as).
inline constexpr double kSingularTransformation = 1.0e-3;
inline constexpr std::string_view kSingularText = " => Singular transformation matrix: its rows are dependent";
bool Singular_Transformation(const Mat3<float>& t);

// Fills the settings from the lines of a control file (name for messages).
// Returns false with Reduce_Error set (message naming the file and line) on
// a short file, an unreadable value or twin-law block, a singular TRANS
// matrix, a wavelength or EPSIL tolerance that is not positive, or a missing
// or unknown space group.
bool Read_Control_File(std::span<const std::string> lines, std::string_view name, Reduction_Settings& s);
// The SPGR text checked and built; false with Reduce_Error set.
bool Build_Space_Group(const Reduction_Settings& s, tavelox::symmetry::SpaceGroup_Type& spg);

struct Observation {
  int Numor = 0;
  Vec3<float> H{};
  float Intensity = 0.0f;
  float Sigma = 0.0f;
  float Two_Theta = 0.0f;
  std::array<float, 3> Angles{};
  int Line = 0;  // line of the reflection file it came from
  // Kind 7: code, lambda, two-theta of the file, absorption, mean path; the
  // propagation-vector number of the line.
  std::array<float, 5> Extra{};
  int K_Index = 0;
};

struct Observation_Table {
  std::vector<Observation> Obs;
  bool Real_Indices = false;
  float File_Lambda = 0.0f;  // kind 3: the wavelength of the file's third line
  bool File_Lambda_Given = false;
  std::string Last_Line;
  std::string Data_Format;  // the format used for the data lines
  std::vector<std::string> Notes;  // screen lines of the reading (removed reflections)
  // Kind 7: the lines copied into the .int file (header and comments), the
  // file's propagation vectors and whether its code column is an integer.
  std::vector<std::string> Int_Header;
  std::vector<Vec3<float>> K_Vectors;
  bool Code_Is_Integer = false;
  // Kind 7 with a k vector: where the file's vector block (its count line
  // and vector lines) stands in Int_Header, and its length. The .int file
  // holds the run's own block there instead, the one its ivk numbers refer to
  // (after the whole header while no file was read).
  std::size_t K_Block_At = std::string::npos;
  std::size_t K_Block_Lines = 0;
};

// Reads the lines of a reflection file of kind s.Hkl_Type. Returns false with
// Reduce_Error set for a missing cell or wavelength, a bad format, or more
// observations than the table holds; the first unreadable data line ends the
// data as the file kinds define.
bool Read_Reflections(std::span<const std::string> lines, std::string_view name, const Reduction_Settings& s,
                      Observation_Table& table);
// Stable order of ascending two-theta, then the scale factor.
void Sort_And_Scale(Observation_Table& table, float scale);

struct Symmetry_Context {
  tavelox::symmetry::SpaceGroup_Type Spg;
  tavelox::symmetry::Propagation_Group_Type Gk;
  bool K_Given = false;
  bool Friedel = true;
};

enum class Class_Kind { Fundamental, Satellite, Absent, No_Arm };
struct Classification {
  Class_Kind Kind = Class_Kind::Fundamental;
  int Ivk = 0;
  Vec3<int> H{};
};
Classification Classify_Observation(const Vec3<float>& h, const Symmetry_Context& sym);
// Whether an observation with indices hf joins the group of hg (arm ivk_g).
bool Equivalent_Observations(const Vec3<float>& hg, int ivk_g, const Vec3<float>& hf, const Symmetry_Context& sym,
                             Vec3<int>* h_shown = nullptr);

struct Merged_Group {
  int Ini = 0;  // 0-based observation numbers in two-theta order
  int Fin = 0;
  int NEqv = 0;
  int Ivk = 0;
  Vec3<int> H{};
  float Mean = 0.0f;
  float Sigma = 0.0f;
  int Dubious = 0;
};

struct Rejection {
  int Obs = 0;
  std::string Reason;  // blank for an absence
};

struct Merge_Statistics {
  int N_Read = 0;
  int N_Groups = 0;
  int N_Equiv = 0;  // members of groups with two or more
  int N_Absent = 0;
  int N_No_Arm = 0;
  double R_Int = 0.0;
  double R_W = 0.0;
  double Average_Intensity = 0.0;
  double Average_Sigma = 0.0;
};

struct Merge_Result {
  std::vector<Merged_Group> Groups;
  std::vector<Rejection> Rejected;
  std::vector<int> Member_Of;  // per observation: its group (0-based), -1 when free
  std::vector<std::string> Listing;  // the detailed treatment lines
  std::vector<std::string> Notes;    // screen lines (bounded groups)
  Merge_Statistics Stats;
};

// progress, when given, is called with the 1-based number of every
// step-th observation that opens a scan (step = max(100, N / 60)).
Merge_Result Merge_Equivalents(const Observation_Table& table, const Reduction_Settings& s,
                               const Symmetry_Context& sym, const std::function<void(int)>& progress = {});
// The statistics block of the listing and the screen.
std::vector<std::string> Statistics_Lines(const Merge_Statistics& st);

struct Domain_Reflection {
  Vec3<int> H{};
  int Ivk = 0;
  float Intensity = 0.0f;
  float Sigma = 0.0f;
  float R = 0.0f;
  int N = 0;
  int First_Obs = 0;
  int Dubious = 0;
};
struct Domain_Result {
  bool One_Vector = true;
  int Factor = 1;
  std::vector<Domain_Reflection> Reflections;
};
Domain_Result Domain_Average(const Merge_Result& merge, const Observation_Table& table, const Symmetry_Context& sym);

// The .int lines by the case that applies, and the .rej lines.
std::vector<std::string> Int_File_Lines(const Reduction_Settings& s, const Observation_Table& table,
                                        const Merge_Result& merge, const Symmetry_Context& sym);
std::vector<std::string> Rej_File_Lines(const Reduction_Settings& s, const Observation_Table& table,
                                        const Merge_Result& merge);

// The .int lines of a twin law (header, contribution lines and own lines),
// the domain rejections for the .rej file and their totals.
struct Twin_Output {
  std::vector<std::string> Int_Lines;
  std::vector<std::string> Rej_Lines;
  std::vector<std::string> Notes;  // screen lines (vectors outside the sphere)
  int N_Rejected = 0;
  double Rejected_Sum = 0.0;
};
Twin_Output Twin_Int_File_Lines(const Reduction_Settings& s, const Observation_Table& table, const Merge_Result& merge,
                                const tavelox::symmetry::SpaceGroup_Type* twin_spg);
std::vector<std::string> Twin_Statistics_Lines(const Twin_Output& t);

// The program: the command line (argument words, program name excluded) or
// the dialogue on standard input; the exit status (0 when the run finished).
int Run_Siftona(std::span<const std::string> args);

void Reset_Reduce() noexcept;

}  // namespace reduction::reduce

#endif
