// The job's per-phase and per-atom data areas: the phase items (16 phases),
// the atoms of all phases under one numbering (830 atoms of 64 slots), the
// symmetry-mode tables, the 50 SASH and 50 orbital-model records, the
// special-reflection table and the profile-intensity table. Phase, pattern,
// atom and slot numbers are 1-based where accessors take them; storage is
// 0-based. Texts are blank-padded fixed-length texts of the library's text layer.
#ifndef REFINE_JOB_JOB_PHASES_H
#define REFINE_JOB_JOB_PHASES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace refine::job {

using tavelox::textio::FixedText;

inline constexpr int kAtomSlots = 64;                 // parameter slots of an atom
inline constexpr int kMaxAtomsInJob = 830;            // atoms of all phases together
inline constexpr int kPhaseCount = 16;                // phases of a job
inline constexpr int kPatternCount = 80;              // patterns of a job
inline constexpr int kMaxModelRecords = 50;           // SASH records, and orbital-model records
inline constexpr int kMaxSashHarmonics = 12;          // index triples of a SASH record
inline constexpr int kMaxDependentContributions = 6;  // slots 19..60 of a kind-15 atom
inline constexpr int kMaxModeAmplitudes = 1703;       // 97 + 1703 = 1800, the last phase slot
inline constexpr int kMaxPropagationVectors = 384;    // propagation vectors of a phase
inline constexpr int kDefaultSpRefBase = 97;          // phase slots in front of the special reflections
inline constexpr int kSpecialReflectionMinimum = 200; // reflection dimension of the special-reflection table

// ---------------------------------------------------------------------------
// One atom of Atom_Data. P(k) and C(k), k = 1..64, are P[k-1] and C[k-1].
// ---------------------------------------------------------------------------
struct Atom_Record {
  FixedText<6> Label;
  FixedText<4> Species;
  FixedText<80> Remark;
  std::array<float, kAtomSlots> P{};  // 1-5 X Y Z Biso Occ; 6-12 magnetic; 13-18 betas; 19.. further
  std::array<float, kAtomSlots> C{};  // codes (codewords) of the slots
  int In = 0;   // first and last symmetry operator applied (both 0: all)
  int Fin = 0;
  int N_t = 0;  // form-factor / displacement type
  int Spc = 0;  // the line's integer; the model record of a model atom
  int Mag = 0;  // rigid groups: KIND
  int Vek = 0;  // rigid groups: DEG
  // Magnetic atoms with dependent contributions.
  int Nki = 0;
  std::array<int, kMaxDependentContributions> Dep{};
  std::array<int, kMaxDependentContributions> Dvek{};
  std::array<int, kAtomSlots> N{};  // parameter numbers of the slots (0: not refined)
  std::array<float, kAtomSlots> M{};  // multipliers of the slots (filled with N by decoding C)
};

struct Multiple_Cell_Transformation_Type {
  // M(j, i) is M[j-1][i-1].
  std::array<std::array<float, 3>, 3> M{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  std::array<float, 3> T{};
};

// ---------------------------------------------------------------------------
// Per-phase items.
// ---------------------------------------------------------------------------
struct Phase_Control {
  int Nat = 0;         // atoms of the phase
  int Jbt = 0;         // atom kind
  int Jdi = 0;
  int Isy = 0;
  int Hel = 0;
  int Nvk = 0;         // propagation vectors (stored non-negative)
  char Nvk_Negative = 'N';  // 'Y' when Nvk was read negative
  // True once the opposite vectors of a negative Nvk are in the list (Nvk
  // doubled): the writer halves Nvk only then, and they are added only once.
  bool Minus_K_Added = false;
  int Furth = 0;
  int Layer_Axis = 0;  // 0 none; 1, 2, 3 for LAYER_A, LAYER_B, LAYER_C
  Multiple_Cell_Transformation_Type Multiple_Cell_Transformation;
  int SpRef_Base = kDefaultSpRefBase;
  // Symmetry modes.
  int N_vector_modes = 0;
  int N_amp = 0;
  float Max_Amplitude = 0.0f;
  bool Max_Amplitude_Given = false;
  // One flag per amplitude (entry k-1 for amplitude k).
  std::array<int, kMaxModeAmplitudes> Mode_Amplitude_Flags{};
  std::array<FixedText<14>, kMaxModeAmplitudes> Mode_Amplitude_Names{};
  // Indexed by propagation-vector number v = 0..384 (0: the fundamental reflections).
  std::array<int, kMaxPropagationVectors + 1> Magnetic_Vector_Flags{};
  std::array<int, kMaxPropagationVectors + 1> Nuclear_Vector_Flags{};
  // (lower, upper) of a, b, c, alpha, beta, gamma, filled by the run set-up.
  std::array<std::array<float, 2>, 6> Cell_Limits{};
  // Codewords and constraints.
  int Laue = 0;               // Laue class number 1..14
  bool Phase_Excluded = false;
  int Atom_Data_Level = 0;    // 0..3
  bool Structure_Fixed = false;
  float Max_dst = 0.0f;       // "Max_dst(dist)"
  // Further items of the phase header, symmetry block and profile lines.
  int Dis = 0, Ang = 0, Mom = 0, Str = 0, More = 0;
  float ATZ = 0.0f;
  int Jvi = 0, Sol = 0, Mom_More = 0, Ter = 0, N_Domains = 0;
  std::array<int, 3> NN_Grid{};
  int Layer_Order = 0;
  bool Mag_Merge = false, Eff_Moment = false, Save_Mag_Strf = false, Content_Given = false;
  int MagDom_Set = 0;
  float Max_ang = 0.0f, Tolerance = 0.0f;
  FixedText<3> Bvs_Request;
  int N_cations = 0, N_anions = 0;
  std::array<FixedText<4>, 16> Cation_Names{}, Anion_Names{};
  FixedText<20> Spg_Symbol;
  int Symbol_Kind = 0, Mag_Label = 0;
  int Nsym = 0, Cen = 1, MagMat = 0, DepMat = 0, N_Bas = 0;
  int N_Centring = 1;
  std::array<std::array<float, 4>, 48> Centring_Vectors{};
  std::array<int, 12> Ci_Real_Imag{};
  float Sym_Factor = 1.0f;
  int Sym_Factor2 = 1;
  bool Fixed_Operator_List = false;
  int Ext_Model = 0;
  FixedText<80> Cell_Info;
  std::array<FixedText<14>, 200> Form_Factor_Names{};
  bool K_Not_Minus_K = false;
  int N_Species = 0;
  bool Cell_Constraints_Done = false;
  int N_Size_Conditions_All = 0;
  int itypd = 0, ipow = 0;  // single-crystal calculation (phase 1)
  // The orientation matrix UB of the phase's integrated-intensity data.
  std::array<std::array<float, 3>, 3> UB_Matrix{};
  bool UB_Read = false;
  int N_Sym_Lines = 0;
};

// The per-operator symmetry tables of a phase (operators 1..384, matrices 1..8),
// and the soft constraints of the phase (at most 500 of each kind).
inline constexpr int kMaxOperators = 384;
inline constexpr int kMaxOperatorMatrices = 8;
inline constexpr int kMaxSoftConstraints = 500;
struct Operator_Entry {
  int Rot_Index = 0;
  std::array<float, 3> Trans{};
  int Time_Rev = 1;
  std::array<int, kMaxOperatorMatrices> Mag_Rot_Index{};
  std::array<float, kMaxOperatorMatrices> Mag_Phase{};
  std::array<int, kMaxOperatorMatrices> Dep_Rot_Index{};
  std::array<float, kMaxOperatorMatrices> Dep_Phase{};
};
struct Distance_Restraint {
  FixedText<4> At1, At2;
  int ITnum = 0;
  std::array<float, 3> T{};
  float DIST = 0.0f, SIGMA = 0.0f;
  std::array<int, 2> Atoms{};
};
struct Angle_Restraint {
  FixedText<4> At1, At2, At3;
  int ITnum = 0, ITnum2 = 0;
  std::array<float, 3> T1{}, T2{};
  float ANGLE = 0.0f, SIGMA = 0.0f;
  std::array<int, 3> Atoms{};
};
struct Moment_Restraint {
  FixedText<2> Species;
  float Value = 0.0f, Sigma = 0.0f;
};
struct Phase_Symmetry_Data {
  std::vector<Operator_Entry> Ops;  // entry O-1 for operator O (grown on demand)
  std::vector<std::string> Sym_Lines;
  std::vector<Distance_Restraint> Distances;
  std::vector<Angle_Restraint> Angles;
  std::vector<Moment_Restraint> Moments;
};

// Per-phase, per-pattern items.
struct Phase_Pattern_Control {
  int Nsp_Ref = 0;  // special reflections of the phase in the pattern
  int Contribution = 0;  // 1: the phase contributes to the pattern
  int Jtyp = 0;
  float DLIM = 0.0f;     // DLIM_Table: lower d-spacing limit (angstroms)
  float R_Bragg = 0.0f;  // Bragg R-factor of the phase in the pattern, as last computed
  // Further items of the phase's control and profile lines.
  int Irf = 0, Npr = 0, Ph_Shift = 0, Num_ScaleFact = 0, naxes = 0, N_Int_steps = 0;
  float Pr1 = 0.0f, Pr2 = 0.0f, Pr3 = 0.0f, Brind = 0.0f, Rmua = 0.0f, Rmub = 0.0f, Rmuc = 0.0f;
  std::array<float, 20> PO_Axes{};
  FixedText<512> File_HKL;
  // Rows of the phase in the pattern's reflection table: powder rows from the
  // top of the column, integrated-intensity rows from its end.
  int Nrefl = 0, Nrefl_Int = 0;
  // Integrated-intensity data of the phase in the pattern: the .int header
  // (the control file's polarisations as defaults) and the observation sums.
  float Lambda = 0.0f, Polarp = 0.0f, Polarm = 0.0f;
  int Itypdata = 0, iPow = 0, NSF_Read = 0;
  int Nobs_Int = 0, Nobs_Int_Fund = 0, Nobs_Int_Sat = 0;
  float SumF2_Obs = 0.0f, SumF2_Obs_Fund = 0.0f, SumF2_Obs_Sat = 0.0f;
  float SumF2w_Obs = 0.0f, SumF2w_Obs_Fund = 0.0f, SumF2w_Obs_Sat = 0.0f;
  float SumF_Obs = 0.0f, SumF_Obs_Fund = 0.0f, SumF_Obs_Sat = 0.0f;
  float SumR_Obs = 0.0f, SumRw_Obs = 0.0f, Mean_Variance_Int = 0.0f, Chi2_Intens = 0.0f;
};

// ---------------------------------------------------------------------------
// Symmetry modes: polarisation vector j of phase n is record (j, n) of a
// table of N_vector_modes(1) rows and Nph columns, created with phase 1.
// ---------------------------------------------------------------------------
struct Vector_Mode_Record {
  int Nm = 0;
  FixedText<6> Atm;
  FixedText<12> Irrep;
  float Coeff = 0.0f;
  float Vx = 0.0f;
  float Vy = 0.0f;
  float Vz = 0.0f;
};

struct Vector_Mode_Table {
  bool allocated = false;
  int Rows = 0;
  int Columns = 0;
  std::vector<Vector_Mode_Record> Records;  // column-major: (j, n) at (j-1) + Rows*(n-1)

  void create(int rows, int columns) {
    Rows = rows > 0 ? rows : 0;
    Columns = columns > 0 ? columns : 0;
    Records.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), Vector_Mode_Record{});
    allocated = true;
  }
  void release() noexcept {
    std::vector<Vector_Mode_Record>().swap(Records);
    Rows = Columns = 0;
    allocated = false;
  }
  // j 1..Rows, n 1..Columns.
  Vector_Mode_Record& at(int j, int n) noexcept {
    return Records[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(Rows) * static_cast<std::size_t>(n - 1)];
  }
};

// ---------------------------------------------------------------------------
// Form-factor model records, numbered in the order of their atoms in the file.
// ---------------------------------------------------------------------------
struct Sash_Model_Record {
  FixedText<4> Model_Type;  // "ylmp" or "klj"
  int H = 0;                // harmonics
  std::array<std::array<int, 3>, kMaxSashHarmonics> Indices{};
  std::array<float, 9> Matrix{};  // storage order, first index fastest
};

struct Orbital_Model_Record {
  bool Explicit_Frame = false;
  FixedText<80> Frame_Text;
  std::array<int, 6> Integers{};
  float Angle = 0.0f;
  std::array<float, 3> Axis{};
};

struct Model_Records {
  int Sash_Count = 0;
  int Orbital_Count = 0;
  std::array<Sash_Model_Record, kMaxModelRecords> Sash{};
  std::array<Orbital_Model_Record, kMaxModelRecords> Orbital{};
};

// ---------------------------------------------------------------------------
// Special reflections: h, k, l, nvk per reflection j of phase n in pattern p.
// ---------------------------------------------------------------------------
struct Special_Reflection_Table {
  bool allocated = false;
  int Reflections = 0;
  int Phases = 0;
  int Patterns = 0;
  std::vector<std::array<int, 4>> Entries;  // (j, n, p), j fastest

  std::size_t bytes() const noexcept { return Entries.size() * 16; }
  // j 1..Reflections, n 1..Phases, p 1..Patterns.
  std::array<int, 4>& at(int j, int n, int p) noexcept {
    return Entries[static_cast<std::size_t>(j - 1) +
                   static_cast<std::size_t>(Reflections) *
                       (static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(Phases) * static_cast<std::size_t>(p - 1))];
  }
  void release() noexcept {
    std::vector<std::array<int, 4>>().swap(Entries);
    Reflections = Phases = Patterns = 0;
    allocated = false;
  }
};

// ---------------------------------------------------------------------------
// The profile-intensity table of the global search (one per job).
// ---------------------------------------------------------------------------
struct Profile_Point_Type {
  float Yobs = 0.0f;
  float Ycal = 0.0f;
  float Backg = 0.0f;
  float Sigma2 = 0.0f;
  float X_Value = 0.0f;
  int N_Contrib = 0;       // NRef2 - NRef1 + 1 (may be 0 or negative)
  int Ref_Index_Low = 0;   // MaxREFLX - NRef2 + 1, at least 1
  int Ref_Index_High = 0;  // MaxREFLX - NRef1 + 1, at least 1
  std::vector<float> Contrib;
};

struct Profile_Intensity_Data {
  int Npoi = 0;       // points announced by the file
  int Npoi_Used = 0;  // points taken
  int Neff = 0;       // reflections announced by the file
  float Sum_Yobs = 0.0f;
  float Mean_Sigma2 = 0.0f;
  std::vector<Profile_Point_Type> Points;
};

// ---------------------------------------------------------------------------
// All of the above, one member of the job object.
// ---------------------------------------------------------------------------
struct Phase_Data {
  std::array<Phase_Control, kPhaseCount> Phases{};
  std::array<Phase_Pattern_Control, static_cast<std::size_t>(kPhaseCount) * kPatternCount> Phase_Patterns{};
  std::array<Atom_Record, kMaxAtomsInJob> Atom_Data{};
  Vector_Mode_Table Vector_Modes;
  Model_Records Models;
  Special_Reflection_Table Special_Reflection_Indices;
  Profile_Intensity_Data Profile_Intensity;
  bool Symmetry_Modes_Used = false;
  std::array<Phase_Symmetry_Data, kPhaseCount> Symmetry{};
  // Basis functions of the run: (function 1..12, representation 1..9, operator 1..384), 3 reals each.
  std::vector<std::array<float, 3>> Bas_Real, Bas_Imag;
};

// Everything back to its state at program start; member by member, as the
// areas are too large for a temporary on the stack.
void Reset_Phase_Data(Phase_Data& d);

// Nvk as a control file gives it: negative for +-k vectors, of which the list
// holds the opposites as well once the set-up added them (the control-file
// writer and the search's solution files write it alike).
inline int Written_Nvk(const Phase_Control& pc) {
  if (pc.Nvk_Negative != 'Y') return pc.Nvk;
  return pc.Minus_K_Added ? -(pc.Nvk / 2) : -pc.Nvk;
}

}  // namespace refine::job

#endif
