// The refinement job's data areas: one job object with the fixed dimensions
// (80 patterns, 16 phases, 830 atoms) and the dynamic arrays sized from the
// dimensions file. Pattern, phase and parameter numbers are 1-based where
// routines take them as arguments; storage is 0-based (number - 1), the
// dynamic arrays column-major with the pattern last. Texts are blank-padded
// fixed-length texts of the library's text layer.
#ifndef REFINE_JOB_JOB_DATA_H
#define REFINE_JOB_JOB_DATA_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "refine/job/job_dimensions_line.h"
#include "refine/job/job_phases.h"
#include "refine/job/job_run_reset.h"
#include "refine/job/job_slots.h"

namespace refine::job {

using tavelox::textio::FixedText;

inline constexpr int kMaxPatterns = 80;
inline constexpr int kMaxPhases = 16;
inline constexpr int kMaxAtoms = 830;
static_assert(kMaxAtoms == kMaxAtomsInJob && kMaxPhases == kPhaseCount && kMaxPatterns == kPatternCount);
inline constexpr int kPhaseSlots = 1800;         // parameter slots per phase and pattern
inline constexpr int kGlobalPatternSlots = 300;  // parameter slots per pattern
inline constexpr int kMaxResolutionRows = 400;
inline constexpr int kSolutionsKept = 10;        // columns of SOLUC
inline constexpr std::size_t kRunErrorLength = 512;

using RunErrorText = FixedText<kRunErrorLength>;

// ---------------------------------------------------------------------------
// The front end's state that the core reads (message unit, system code, the
// run's error state, the run-file opener's own state).
// ---------------------------------------------------------------------------
struct Front_End_State {
  int Message_Unit = 6;  // 6: the main window's text pane (or standard output); else a unit
  FixedText<4> OS_Code;  // "WIND", "LINU", "MACO", "UNIX" (set from the platform at reset)
  char Path_Separator = '/';
  FixedText<512> Suite_Directory;
  FixedText<512> Working_Directory;
  int Sequential_Mode = 0;
  bool Multi_Pattern = false;
  bool Job_Loaded = false;
  bool Run_Done = false;
  bool Save_Calc_Files = false;
  int Processed_File_Count = 0;  // files done by the sequential mode (written in the PARVAL record)
  // A Rpa -3 job has replaced the sequential results file (.seq): the later
  // jobs of the series append to it.
  bool Sequence_File_Started = false;
  // The run's error state.
  bool Run_Error_Flag = false;
  RunErrorText Run_Error_Text;
  // The run-file opener.
  bool Per_Pattern_Naming = false;  // switched on by option 1000, never off
  FixedText<512> Run_File_Name;     // the name last composed
  int Run_File_Unit = 0;
  bool Alternative_Hkl_Tried = false;  // the last option-6 request went past its first name
};

struct Run_File_Names {
  FixedText<512> Control_Code;  // the control file without directory and extension
  FixedText<150> Title;         // the job title, the control file's first line
  std::array<FixedText<512>, kMaxPatterns> Data_File_Names{};
  std::array<FixedText<6>, kMaxPatterns> Data_File_Extensions{};  // with the dot
  std::array<bool, kMaxPatterns> Int{};  // integrated intensities come from the data file
  std::array<FixedText<512>, kMaxPatterns> Resolution_File_Names{};
  FixedText<70> Date_Line;
  std::array<int, 8> Date_Values{};  // year, month, day, minutes from UTC, hour, minute, second, ms
};

struct Run_Sizes {
  int NPATT = 1;
  int MaxPOINT = 70000;
  int MaxREFLX = 20000;
  int MaxPARAM = 500;
  int MaxOVERL = 2024;
  std::array<int, kMaxPatterns> NPTS{};
  std::array<int, kMaxPatterns> Pattern_Flag = [] {
    std::array<int, kMaxPatterns> f{};
    f.fill(1);
    return f;
  }();  // 1 refined, 0 excluded
  std::array<FixedText<512>, kMaxPatterns> Spr_File_Name{};  // profile-intensity file of each pattern
};

struct Run_Control {
  int Nph = 0;  // number of phases
  int Nre = 0;      // entries of the list of parameters with limits
  int Num_Ref = 0;  // reflections used by the global search
  // Codewords and run defaults.
  int Cry = 0;                      // job kind; 3 selects simulated annealing
  bool Aut = false;                 // automatic numbering of codewords
  int Refined_Parameter_Count = 0;  // "!Number of refined parameters"
  int Vmf = 0;
  int NCY = 0;
  float Eps = 0.0f;
  float R_at = 0.0f, R_an = 0.0f, R_pr = 0.0f, R_gl = 0.0f;  // relaxation factors
  int Plot_Pattern = 0;  // pattern of the on-line plot
  int Rpa = 0;           // > 0: the short results file; -1: phase angles without it
  int Seed_Random = 0;   // seed of the end-of-run noise simulations (0: from the clock)
  // Further items of the control file's global, output and search lines.
  int Dum = 0, Ias = 0, Mat = 0, NLI = 0, Sym = 0, Sho = 0;
  bool Opt = false;
  float Global_Chi2 = 1.0e8f;
  int Scale_Switch = 1;
  bool Restraints_Present = false;
  int Integrated_Data_Present = 0;
  bool Any_Magnetic_Domains = false;
  int Total_Ireps = 0;
  // The run's one CONTENT record.
  int Content_N = 0;
  std::array<FixedText<2>, 16> Content_Symbol{};
  std::array<int, 16> Content_Count{};
  std::array<int, 16> Content_Z{};
  // Global search (Cry 2, 3) and single-crystal (Cry 4) lines.
  int Nconfg = 0;  // NCyclM of simulated annealing
  int Nsolu = 0, Nscalef = 0, NAlgor = 0;
  float T_ini = 0.0f, Anneal = 0.0f, Accept = 0.0f;
  int NumTemps = 0, NumThCyc = 0, InitConf = 0;
  std::array<int, 8> Seed_Array{};
  bool Chi2_Cost = false;
  int ISwap = 0, Var_RealImag = 0;
  std::array<int, 12> RealImag_Switch{};
  float SX_Lambda = 0.0f, Polarp = 0.0f, Polarm = 0.0f;
  std::array<std::array<float, 3>, 3> UB_Matrix{};
  bool UB_Given = false;
};

// Linear restraints of the control file's tail (30 sets of at most 10 terms).
inline constexpr int kMaxLinearRestraints = 30;
inline constexpr int kMaxRestraintTerms = 10;
struct Linear_Restraint {
  FixedText<8> Name;
  int N_Coef = 0;
  float Value = 0.0f, Sigma = 0.0f;
  std::array<float, kMaxRestraintTerms> Coef{};
  std::array<int, kMaxRestraintTerms> Par{};
  float Calculated = 0.0f;  // the restrained sum in the current parameters, as the cycle last computed it
};

// One of the three magnetic-domain sets of a run (MAGDOM commands).
inline constexpr int kMaxDomainSets = 3;
inline constexpr int kMaxDomainsPerSet = 24;
struct Magnetic_Domain_Set {
  int N_Dom = 0;
  bool Chir = false, Twin = false, Dom_Trans_Given = false;
  std::array<std::array<std::array<int, 3>, 3>, kMaxDomainsPerSet> Dom_Rot{};
  std::array<std::array<float, 3>, kMaxDomainsPerSet> Dom_Trans{};
  std::array<std::array<float, 2>, kMaxDomainsPerSet> Pop{};
  std::array<std::array<float, 2>, kMaxDomainsPerSet> Pop_Code{};
};

// An additional scattering factor of a pattern.
struct Scattering_Entry {
  FixedText<4> Name;
  float Value1 = 0.0f, Value2 = 0.0f;
  int Kind = 0;
  std::array<float, 60> Coef{};
  std::array<float, 60> Table_X{};
  int Table_N = 0;
};

// Per-pattern items of the control file that the shell and input routines use.
struct Pattern_Control {
  int Job = 0;   // 0 X-rays, 1 neutrons, 2 and 3 their variants, -1 and -3 time of flight
  int Npr = 0;   // profile function of the pattern
  int Res = 0;   // kind of instrumental resolution (0: none)
  int Uni = 0;   // 0 2theta, 1 time of flight, 2 energy, 10 Laue
  int Ilo = 0;   // geometry
  float Lambda1 = 0.0f;
  float Lambda2 = 0.0f;
  std::array<float, 2> Ratio{1.0f, 0.0f};  // intensities of lambda1 and lambda2
  float Thmin = 0.0f;
  float Step = 0.0f;
  float Thmax = 0.0f;
  float Cthm = 0.0f;
  float Rpolarz = 0.0f;
  float PSD = 0.0f;
  // Run defaults.
  int Ioc = 0;
  int Prf = 0;
  int Iabscor = 0;
  float Bkpos = 0.0f;
  float Wdt = 0.0f;
  float Variance_Scale = 0.0f;                  // set by the data-file reader
  std::array<int, 2> Correction_Kinds{};        // kinds of the two functions Cor selects
  std::array<std::array<float, 150>, 2> Correction_Coefficients{};
  // Effective conversion constants (read values plus the instrumental ones).
  float Dtt1_Eff = 0.0f, Dtt2_Eff = 0.0f, Dtt1t_Eff = 0.0f, Dtt2t_Eff = 0.0f;
  int Nsc = 0;  // user-supplied form factors (negative: tables for interpolation)
  int Fou = 0;  // non-zero: phase angles of the reflections are stored
  // Items of the intensity-data reader.
  int INSTR = 0;               // layout of the data file ("Ins")
  int Ste = 0;                 // step-reduction factor ("Ste")
  float TSAMP = 0.0f;          // sample temperature (K)
  int Numor = 0;               // run number of the data
  int Const_Step = 1;          // 1: abscissa Thmin + (i-1)*Step; 0: the one in TXV
  float Cnorm = 1.0f;          // mean of variance/intensity over the points
  float Pattern_Ymax = 0.0f;   // largest observed intensity
  // The intensity-correction function of the pattern's correction file.
  int Cor = 0;                 // 1: a table of points
  int Cor_Count = 0;           // entries of the table or coefficients
  int Cor_Form = 0;            // 1: Cor_Y holds polynomial coefficients, constant first
  std::array<float, 150> Cor_X{};
  std::array<float, 150> Cor_Y{};
  float TOF_2Theta = 0.0f;     // the refinable 2 sin(theta) of a time-of-flight bank
  // Further items of the control file.
  int Nba = 0, Nba_Sign = 1, Nex = 0, Nor = 0, Iwg = 0, Anm = 0;
  int Ipr = 0, Ppl = 0, Ls1 = 0, Ls2 = 0, Ls3 = 0, Hkl = 0, Ana = 0;
  float W_PAT = 1.0f;
  int Lambda2_UVW_Given = 0;
  float AsyLim = 0.0f;
  std::array<float, 2> Absorption{};  // muR, 2nd-muR
  float Sent0 = 0.0f;
  std::array<float, 277> Bkg_Position{};
  std::array<float, 30> Excl_Low{}, Excl_High{};
  std::array<Scattering_Entry, 16> Scatt{};
  std::array<float, 60> Scatt_Pair_A{}, Scatt_Pair_B{};
  int Scatt_Pairs = 0;  // pairs stored by the last coefficient entry
  bool Shift_Form_Flag = false, Background_Refined = false;
  float Excluded_Margin = 0.0f;
  int Xray_Pattern = 0;
  int MORE = 0;
  float TwoThetaBank = 0.0f, Fourier_Window = 0.0f;
  int N_Back_Profiles = 0;
  std::array<FixedText<9>, 10> Back_Profile_Codes{};
  float Plot_Xmin = 0.0f, Plot_Xmax = 0.0f;
  // Laue and single-crystal sets (Uni 10).
  int Laue_Sets = 0, Inc_Spect = 0, Abs_Model = 0, Det_Eff = 0;
  float SinL_Min = 0.0f, SinL_Max = 0.0f, Delta_SinL = 0.0f;
  float Lambda_min = 0.0f, Lambda_max = 0.0f, Lambda_norm = 0.0f;
  FixedText<80> Histogram_File;
  std::array<float, 278> Histogram_Wavelength{};
  bool Multiphase = false;
};

// One refinable slot: value, codeword sign(m) (10 n + |m|), and the
// parameter number n and multiplier m that decoding the codeword fills.
struct Parameter_Slot {
  float Value = 0.0f;
  float Code = 0.0f;
  int Number = 0;
  float Multiplier = 0.0f;
};

// Phase_Parameters: 1800 slots for each phase (16) and pattern (80). Held on
// the heap (37 MB) with a fixed shape, in zeroed pages that the system maps
// only when touched. Each phase-and-pattern block of slots carries a mark
// that its first writable access sets: a block unmarked since the last reset
// is all clear, so reset looks at the marked blocks alone (and writes only
// their slots that are not clear), and a job touches the pages of its own
// phases and patterns alone. A view that reaches the slots by address over
// block boundaries marks every block first (Mark_All). The mark is read
// before it is written, so the threads of a cycle that reach a marked block
// through the writable accessor only read its line.
class Phase_Parameter_Table {
 public:
  Phase_Parameter_Table() : slots_(allocate()) {}
  Phase_Parameter_Table(const Phase_Parameter_Table& o) : slots_(allocate()) { copy_from(o); }
  Phase_Parameter_Table& operator=(const Phase_Parameter_Table& o) noexcept {
    if (this != &o) copy_from(o);
    return *this;
  }
  Phase_Parameter_Table(Phase_Parameter_Table&& o) noexcept : slots_(std::move(o.slots_)) { take_marks(o); }
  Phase_Parameter_Table& operator=(Phase_Parameter_Table&& o) noexcept {
    if (this != &o) {
      slots_ = std::move(o.slots_);
      take_marks(o);
    }
    return *this;
  }
  ~Phase_Parameter_Table() = default;
  // phase 1..16, pattern 1..80, slot 1..1800.
  Parameter_Slot& slot(int phase, int pattern, int s) noexcept {
    const std::size_t b = block(phase, pattern);
    mark(b);
    return slots_[b * kSlots + static_cast<std::size_t>(s - 1)];
  }
  const Parameter_Slot& slot(int phase, int pattern, int s) const noexcept {
    return slots_[block(phase, pattern) * kSlots + static_cast<std::size_t>(s - 1)];
  }
  // Every block may be written: for a view over the whole table by address.
  void Mark_All() noexcept {
    for (std::size_t b = 0; b < kBlocks; ++b) mark(b);
  }
  void reset() noexcept {
    for (std::size_t b = 0; b < kBlocks; ++b) {
      if (marks_[b].load(std::memory_order_relaxed) == 0) continue;
      clear_block(b);
      marks_[b].store(0, std::memory_order_relaxed);
    }
  }

 private:
  static constexpr std::size_t kSlots = kPhaseSlots;
  static constexpr std::size_t kBlocks = static_cast<std::size_t>(kMaxPhases) * kMaxPatterns;
  static constexpr std::size_t kCount = kBlocks * kSlots;
  static_assert(sizeof(Parameter_Slot) == 4 * sizeof(float), "a clear slot is all zero bytes");
  struct Free {
    void operator()(Parameter_Slot* p) const noexcept { std::free(p); }
  };
  static std::unique_ptr<Parameter_Slot[], Free> allocate() {
    void* p = std::calloc(kCount, sizeof(Parameter_Slot));
    if (p == nullptr) throw std::bad_alloc();
    return std::unique_ptr<Parameter_Slot[], Free>(static_cast<Parameter_Slot*>(p));
  }
  static std::size_t block(int phase, int pattern) noexcept {
    return static_cast<std::size_t>(phase - 1) * kMaxPatterns + static_cast<std::size_t>(pattern - 1);
  }
  void mark(std::size_t b) noexcept {
    if (marks_[b].load(std::memory_order_relaxed) == 0) marks_[b].store(1, std::memory_order_relaxed);
  }
  void clear_block(std::size_t b) noexcept {
    static constexpr Parameter_Slot kClear{};
    Parameter_Slot* p = slots_.get() + b * kSlots;
    for (std::size_t i = 0; i < kSlots; ++i)
      if (std::memcmp(&p[i], &kClear, sizeof(Parameter_Slot)) != 0) p[i] = kClear;
  }
  // A block is copied where the source marks it and cleared where only this
  // table does; an unmarked block on both sides is clear on both.
  void copy_from(const Phase_Parameter_Table& o) noexcept {
    for (std::size_t b = 0; b < kBlocks; ++b) {
      if (o.marks_[b].load(std::memory_order_relaxed) != 0) {
        std::memcpy(slots_.get() + b * kSlots, o.slots_.get() + b * kSlots,
                    kSlots * sizeof(Parameter_Slot));
        mark(b);
      } else if (marks_[b].load(std::memory_order_relaxed) != 0) {
        clear_block(b);
        marks_[b].store(0, std::memory_order_relaxed);
      }
    }
  }
  void take_marks(Phase_Parameter_Table& o) noexcept {
    for (std::size_t b = 0; b < kBlocks; ++b) {
      marks_[b].store(o.marks_[b].load(std::memory_order_relaxed), std::memory_order_relaxed);
      o.marks_[b].store(0, std::memory_order_relaxed);
    }
  }
  std::unique_ptr<Parameter_Slot[], Free> slots_;
  std::array<std::atomic<std::uint8_t>, kBlocks> marks_{};
};

// Global_Pattern_Parameters: 300 slots for each pattern (80), pattern-major.
// Reset_Codes clears it as well, with the codeword areas read with it.
class Global_Parameter_Table {
 public:
  Global_Parameter_Table() : slots_(static_cast<std::size_t>(kMaxPatterns) * kGlobalPatternSlots) {}
  // pattern 1..80, slot 1..300.
  Parameter_Slot& slot(int pattern, int s) noexcept { return slots_[offset(pattern, s)]; }
  const Parameter_Slot& slot(int pattern, int s) const noexcept { return slots_[offset(pattern, s)]; }
  void reset() noexcept { std::fill(slots_.begin(), slots_.end(), Parameter_Slot{}); }
  // Every slot of every pattern, pattern-major (for the walks over the areas).
  std::vector<Parameter_Slot>& storage() noexcept { return slots_; }

 private:
  static std::size_t offset(int pattern, int s) noexcept {
    return static_cast<std::size_t>(pattern - 1) * kGlobalPatternSlots + static_cast<std::size_t>(s - 1);
  }
  std::vector<Parameter_Slot> slots_;
};

// The instrumental resolution of one pattern, as read from its resolution file.
struct Resolution_Row {
  float X = 0.0f;      // 2theta or energy; d-spacing in time-of-flight lists
  float A = 0.0f;      // Gaussian half-width; sigma^2 in time-of-flight lists
  float B = 0.0f;      // Lorentzian half-width; gamma in time-of-flight lists
  float S_L = 0.0f;
  float D_L = 0.0f;
  float Alpha = 0.0f;
  float Beta = 0.0f;
  float Shift = 0.0f;
};

struct Resolution_Tables {
  FixedText<132> Title;
  std::array<std::array<float, 6>, 2> Rows{};  // U, V, W, X, Y, Z for lambda1 and lambda2
  float Zero_i = 0.0f, Dtt1_i = 0.0f, Dtt2_i = 0.0f, TwoThetaBank = 0.0f;
  float Zerot_i = 0.0f, Dtt1t_i = 0.0f, Dtt2t_i = 0.0f, xcross_i = 0.0f, wcross_i = 0.0f;
  float Sig2_i = 0.0f, Sig1_i = 0.0f, Sig0_i = 0.0f;
  float Gamma2_i = 0.0f, Gamma1_i = 0.0f, Gamma0_i = 0.0f;
  float Alpha0_i = 0.0f, Beta0_i = 0.0f, Alpha1_i = 0.0f, Beta1_i = 0.0f;
  float Alpha0t_i = 0.0f, Beta0t_i = 0.0f, Alpha1t_i = 0.0f, Beta1t_i = 0.0f;
  float Tof_Range_Low = 0.0f, Tof_Range_High = 0.0f;
  int Row_Count = 0;
  std::array<Resolution_Row, kMaxResolutionRows> Table{};
  // The nine flags, cleared at each read of the pattern's section.
  bool Lambda_Given_By_IRF = false;     // wavelengths
  bool Rpolarz_Given_By_IRF = false;    // polarisation
  bool Range_Given_By_IRF = false;      // range
  bool Cthm_Given_By_IRF = false;       // monochromator
  bool Geometry_Given_By_IRF = false;   // geometry
  bool Asymmetry_Given_By_IRF = false;  // asymmetry ("ASYM")
  bool Alpha_Beta_From_List = false;    // alpha/beta table
  bool Sig_Gam_From_List = false;       // sigma/gamma table
  bool Shift_From_List = false;         // shift table
};

// The state of the control-file reader that the shell routines read.
struct Control_File_Reader_State {
  int Listing_Unit = 0;  // the debug listing (0: none)
  int Unit = 1;          // the control file
  // The line buffers shared by the readers of the control file (512 characters each).
  std::string Line = std::string(512, ' ');
  std::string Type_String = std::string(512, ' ');
  std::string Format = std::string(512, ' ');
  // Set by the top-level reader, searched by the block readers.
  bool Listing_Switch = false;
  bool Single_Pattern_Layout = true;
  std::array<FixedText<512>, 80> Vary_Line{}, Fix_Line{};
  std::array<bool, 80> Vary_Given{}, Fix_Given{};
  // The control-file line numbers of the stored VARY and FIX lines, for the
  // messages of their keywords.
  std::array<int, 80> Vary_Line_Number{}, Fix_Line_Number{};
  // The Laue reflection files: Laue_Files_Per_Pattern names per pattern, created
  // with the first Uni-10 pattern of the job.
  int Laue_Files_Per_Pattern = 0;
  std::vector<FixedText<80>> Laue_Files;
};

// ---------------------------------------------------------------------------
// Peak shapes, microstructure and scattering factors: the state of the peak
// being evaluated, the per-phase shape tables, the numerical profiles, the
// broadening models of each phase and the species table of each pattern.
// ---------------------------------------------------------------------------
struct Current_Profile_Values_Type {
  int Phase = 0;
  bool Asymmetry_On = false;
  bool Asymmetry_Sum_Form = false;
  float Delta = 0.0f;
  float Fwhm = 0.0f;        // function 11: the left half
  float Fwhm_Right = 0.0f;  // function 11: the right half
  float Shape_Slope = 0.0f;
  // Function 5: the unit Gaussian and Lorentzian of the last value
  // (exp(-4 ln2 x) and 1/(1 + 4x)), for its derivative by eta.
  float Gauss_Part = 0.0f, Lorentz_Part = 0.0f;
  float Side_Weight_Plus = 0.0f, Side_Weight_Minus = 0.0f, Side_Offset = 0.0f;
  float S_L = 0.0f, D_L = 0.0f;
  float Point_Position = 0.0f, Peak_Position = 0.0f;
  float Dvalue_Dposition = 0.0f, Dvalue_Dfwhm = 0.0f, Dvalue_Deta = 0.0f, Dvalue_Ds_l = 0.0f, Dvalue_Dd_l = 0.0f;
  float Tof_Alpha = 0.0f, Tof_Beta = 0.0f, Tof_Fwhm = 0.0f, Tof_Eta = 0.0f, Tof_Temperature = 0.0f,
        Tof_Lambda_Factor = 0.0f;
};

struct Pearson_VII_Constants_Type {
  float Root = 0.0f, Root_Slope = 0.0f, Position_Slope = 0.0f, M_Width = 0.0f, Norm_Slope = 0.0f, Width = 0.0f,
        Norm = 0.0f;
};

// Shape_Parameter, Shape_Parameter_Right and Pearson_VII_Constants of a phase in a pattern.
struct Phase_Shape_Tables {
  float Shape_Parameter = 0.0f;
  float Shape_Parameter_Right = 0.0f;
  Pearson_VII_Constants_Type Pearson_VII_Constants;
};

inline constexpr int kMaxNumericalTables = 25;
inline constexpr int kMaxNumericalAbscissae = 150;
struct Numerical_Profile_Tables_Type {
  int N_T = 0;
  std::array<float, kMaxNumericalTables> T{};  // reference values, ascending
  int N_X = 0;
  std::array<float, kMaxNumericalAbscissae> X{};  // reduced abscissae delta/H, ascending
  std::array<std::array<float, kMaxNumericalTables>, kMaxNumericalAbscissae> P{};  // P[j-1][k-1]
};

// A direction of the phase: reciprocal-lattice components and its squared reciprocal length.
struct Phase_Direction {
  std::array<float, 3> V{};
  float Q = 0.0f;
};

inline constexpr int kMaxSizeConditions = 9;
inline constexpr int kMaxShiftConditions = 10;
struct Size_Condition {
  std::array<int, 3> Signs{};     // s1, s2, s3
  std::array<float, 5> Values{};  // q1, q2, q3, n4, n5
};
struct Shift_Condition {
  std::array<int, 5> N{};  // n1 .. n5
};

// The broadening and shift models of a phase and the cell of each pattern.
struct Phase_Microstructure {
  int Str = 0;
  int Strain_Model = 0;  // "Strain-Model"
  int Size_Model = 0;    // "Size-Model"
  int ModS = 0;
  Phase_Direction Strain_Direction;  // u, special strain model 7
  Phase_Direction Size_Direction;    // w, platelets and needles
  Phase_Direction Shift_Direction;   // s, uniaxial shift
  int Size_Condition_Offset = 0;
  std::array<Size_Condition, kMaxSizeConditions> Size_Condition_List{};
  int Shift_Condition_Offset = 0;
  std::array<Shift_Condition, kMaxShiftConditions> Shift_Condition_List{};
  std::array<std::array<float, 6>, kMaxPatterns> Phase_Cell_Table{};  // a, b, c, alpha, beta, gamma per pattern
  int Object_Atom_Count = 0;
  std::array<int, kMaxPatterns> Irf{};                  // per pattern
  std::array<int, kMaxPatterns> Intensity_Data_Type{};  // data-type item of the integrated-intensity file
};

inline constexpr int kMaxSpecies = 16;
inline constexpr int kSpeciesRecordLength = 60;
// Atom_Species of an object atom whose label names no species of the tables.
inline constexpr int kObjectWithoutSpecies = -(kMaxSpecies + 1);

struct Species_Table_Type {
  int Species_Count = 0;
  std::array<FixedText<4>, kMaxSpecies> Species_Name{};
  std::array<std::array<float, kSpeciesRecordLength>, kMaxSpecies> Species_Record{};
  std::array<float, kMaxSpecies> Species_F_Prime{};
  std::array<float, kMaxSpecies> Species_F_Double_Prime{};
  std::array<std::array<float, kSpeciesRecordLength>, kMaxSpecies> Species_Abscissa{};
  std::array<int, kMaxSpecies> Species_Table_Points{};
  std::array<int, kMaxSpecies> Magnetic_Ion_Index{};  // <j0> row of a magnetic species (per pattern)
  std::array<int, kMaxAtoms> Atom_Species{};
  std::array<int, kMaxAtoms> Atom_Magnetic_Species{};
  // The tabulated points of the coefficient fit (abscissa s and value f).
  std::array<float, kSpeciesRecordLength> FF_Fit_Abscissa{};
  std::array<float, kSpeciesRecordLength> FF_Fit_Values{};
};

struct Profile_Areas {
  Current_Profile_Values_Type Current_Profile_Values;
  std::array<Phase_Shape_Tables, static_cast<std::size_t>(kMaxPhases) * kMaxPatterns> Shape_Tables{};
  Numerical_Profile_Tables_Type Numerical_Profile_Tables;
  std::array<Phase_Microstructure, kMaxPhases> Microstructure{};
  std::array<Species_Table_Type, kMaxPatterns> Species_Table{};
};

// ---------------------------------------------------------------------------
// Dynamic arrays. Column-major, 0-based: element (i, j, k) of extents
// (n0, n1, n2) is data()[i + n0*(j + n1*k)]. `allocated` is separate from the
// size because an array of extent 0 is allocated all the same.
// ---------------------------------------------------------------------------
template <class T>
class Dynamic_Array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the arrays hold plain records, copied and released as bytes");

 public:
  Dynamic_Array() noexcept = default;
  Dynamic_Array(const Dynamic_Array& o) : data_(o.size_ > 0 ? take(o.size_) : Storage(nullptr)) { copy_fields(o); }
  Dynamic_Array& operator=(const Dynamic_Array& o) {
    if (this != &o) {
      Storage fresh(o.size_ > 0 ? take(o.size_) : Storage(nullptr));
      data_ = std::move(fresh);
      copy_fields(o);
    }
    return *this;
  }
  Dynamic_Array(Dynamic_Array&& o) noexcept
      : data_(std::move(o.data_)), size_(o.size_), ext_(o.ext_), bytes_(o.bytes_), allocated_(o.allocated_) {
    o.forget();
  }
  Dynamic_Array& operator=(Dynamic_Array&& o) noexcept {
    if (this != &o) {
      data_ = std::move(o.data_);
      size_ = o.size_;
      ext_ = o.ext_;
      bytes_ = o.bytes_;
      allocated_ = o.allocated_;
      o.forget();
    }
    return *this;
  }
  ~Dynamic_Array() = default;

  bool allocated() const noexcept { return allocated_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t extent(int d) const noexcept { return ext_[static_cast<std::size_t>(d)]; }
  // Bytes counted for the memory total: the element size of the record as
  // the job counts it, times the number of elements.
  std::int64_t bytes() const noexcept { return bytes_; }
  T* data() noexcept { return data_.get(); }
  const T* data() const noexcept { return data_.get(); }
  std::span<T> span() noexcept { return {data_.get(), size_}; }
  std::span<const T> span() const noexcept { return {data_.get(), size_}; }

  T& operator()(std::size_t i) noexcept { return data_[i]; }
  const T& operator()(std::size_t i) const noexcept { return data_[i]; }
  T& operator()(std::size_t i, std::size_t j) noexcept { return data_[i + ext_[0] * j]; }
  const T& operator()(std::size_t i, std::size_t j) const noexcept { return data_[i + ext_[0] * j]; }
  T& operator()(std::size_t i, std::size_t j, std::size_t k) noexcept { return data_[i + ext_[0] * (j + ext_[1] * k)]; }
  const T& operator()(std::size_t i, std::size_t j, std::size_t k) const noexcept {
    return data_[i + ext_[0] * (j + ext_[1] * k)];
  }

  // Used by the allocation routines only. Every element becomes `value`; an
  // all-zero value takes zeroed memory, whose pages the system maps only
  // when the job first touches them (the arrays are sized for the largest
  // job, a job uses the front of them). The old contents stay until the new
  // memory is held (std::bad_alloc, std::length_error leave them).
  void assign(std::array<std::size_t, 3> extents, std::int64_t bytes, const T& value) {
    std::size_t n = 1;
    for (const std::size_t e : extents)
      if (__builtin_mul_overflow(n, e, &n)) throw std::length_error("Dynamic_Array");
    Storage fresh;
    if (n > 0) {
      if (all_zero_bytes(value)) {
        fresh = take_zeroed(n);
      } else {
        fresh = take(n);
        std::uninitialized_fill_n(fresh.get(), n, value);
      }
    }
    data_ = std::move(fresh);
    size_ = n;
    ext_ = extents;
    bytes_ = bytes;
    allocated_ = true;
  }
  void release() noexcept {
    data_.reset();
    forget();
  }

 private:
  struct Free {
    void operator()(T* p) const noexcept { std::free(p); }
  };
  using Storage = std::unique_ptr<T[], Free>;
  static bool all_zero_bytes(const T& v) noexcept {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (const unsigned char b : bytes)
      if (b != 0) return false;
    return true;
  }
  static Storage take(std::size_t n) {
    std::size_t total = 0;
    if (__builtin_mul_overflow(n, sizeof(T), &total)) throw std::length_error("Dynamic_Array");
    void* p = std::malloc(total);
    if (p == nullptr) throw std::bad_alloc();
    return Storage(static_cast<T*>(p));
  }
  static Storage take_zeroed(std::size_t n) {
    std::size_t total = 0;
    if (__builtin_mul_overflow(n, sizeof(T), &total)) throw std::length_error("Dynamic_Array");
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return Storage(static_cast<T*>(p));
  }
  void copy_fields(const Dynamic_Array& o) noexcept {
    if (o.size_ > 0) std::memcpy(static_cast<void*>(data_.get()), o.data_.get(), o.size_ * sizeof(T));
    size_ = o.size_;
    ext_ = o.ext_;
    bytes_ = o.bytes_;
    allocated_ = o.allocated_;
  }
  void forget() noexcept {
    size_ = 0;
    ext_ = {0, 0, 0};
    bytes_ = 0;
    allocated_ = false;
  }

  Storage data_;
  std::size_t size_ = 0;
  std::array<std::size_t, 3> ext_{0, 0, 0};
  std::int64_t bytes_ = 0;
  bool allocated_ = false;
};

// The control file's WGHT item of a pattern.
struct Weight_Record {
  bool Refine = false;
  std::array<float, 6> Values{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3333333f};
};

// Extra single-crystal information of a reflection (60 bytes); its fields
// belong to the integrated-intensity code.
struct Extra_SX_Info {
  std::array<float, 15> Values{};
};

struct Complex_SP {
  float Re = 0.0f;
  float Im = 0.0f;
};

// A logical of the dynamic arrays (4 bytes, as the memory total counts it).
using Logical = std::int32_t;

struct Dynamic_Arrays {
  Dynamic_Array<FixedText<20>> NAMPAR;
  Dynamic_Array<int> ILI, NUMPAR, JPOUT, IANA;
  Dynamic_Array<float> SHF, VLIM1, VLIM2;
  Dynamic_Array<Logical> VL_Ch;
  Dynamic_Array<float> DERIV, VX, DVX;
  Dynamic_Array<float> VALX, SVALX;  // element 0 is the Fortran element 0
  Dynamic_Array<float> RJAC;
  Dynamic_Array<float> TANN, TANN2, HSS;
  Dynamic_Array<float> DERSTO, SOLUC;
  Dynamic_Array<Logical> SPEC_REF;
  Dynamic_Array<int> IREFS;
  Dynamic_Array<Extra_SX_Info> extraSXinfo;
  Dynamic_Array<Weight_Record> WGHT;
  Dynamic_Array<int> MLT, ICOD, IHKL;
  Dynamic_Array<char> Code_ph;
  Dynamic_Array<float> FF, FHASEN, HALFL, HALFG, GAM, GGI, CCI, ALFI, BETI, SL_I, DL_I;
  Dynamic_Array<float> ASFA, BSFA, FOBS, SIGM, CORR;
  Dynamic_Array<float> REFS;
  Dynamic_Array<Complex_SP> Mhv;
  Dynamic_Array<float> TXV, Y, VAR, YC, BK;
  Dynamic_Array<int> KR, IWW;
};

// Visits every dynamic array in the order in which they are released, with
// the name the release messages give it.
template <class F>
void for_each_dynamic_array(Dynamic_Arrays& a, F&& f) {
  f("NAMPAR", a.NAMPAR);
  f("ILI", a.ILI);
  f("NUMPAR", a.NUMPAR);
  f("JPOUT", a.JPOUT);
  f("IANA", a.IANA);
  f("SHF", a.SHF);
  f("VLM1", a.VLIM1);
  f("VLM2", a.VLIM2);
  f("VL_ch", a.VL_Ch);
  f("DERIV", a.DERIV);
  f("VX", a.VX);
  f("DVX", a.DVX);
  f("VALX", a.VALX);
  f("SVALX", a.SVALX);
  f("RJAC", a.RJAC);
  f("TANN", a.TANN);
  f("TANN2", a.TANN2);
  f("HSS", a.HSS);
  f("DERSTO", a.DERSTO);
  f("SOLUC", a.SOLUC);
  f("spec_ref", a.SPEC_REF);
  f("IREFS", a.IREFS);
  f("extraSXinfo", a.extraSXinfo);
  f("MLT", a.MLT);
  f("ICOD", a.ICOD);
  f("IHKL", a.IHKL);
  f("code_ph", a.Code_ph);
  f("FF", a.FF);
  f("PHASEN", a.FHASEN);
  f("HALFL", a.HALFL);
  f("HALFG", a.HALFG);
  f("GAM", a.GAM);
  f("GGI", a.GGI);
  f("CCI", a.CCI);
  f("ALFI", a.ALFI);
  f("BETI", a.BETI);
  f("SL_I", a.SL_I);
  f("DL_I", a.DL_I);
  f("ASFA", a.ASFA);
  f("BSFA", a.BSFA);
  f("FOBS", a.FOBS);
  f("SIGM", a.SIGM);
  f("CORR", a.CORR);
  f("REFS", a.REFS);
  f("Mhv", a.Mhv);
  f("TXV", a.TXV);
  f("Y", a.Y);
  f("VAR", a.VAR);
  f("YC", a.YC);
  f("BK", a.BK);
  f("KR", a.KR);
  f("IWW", a.IWW);
  f("WGHT", a.WGHT);
}

// ---------------------------------------------------------------------------
// The least-squares cycle's state that the structure-factor routines read:
// the derivative switch, the cycle number (object orientations are rebuilt
// when it changes), per phase the flag that no atom item is refined and the
// reciprocal Cartesian matrix (u = M h, row i of M by the indices h).
// DERIV itself is one of the dynamic arrays.
// ---------------------------------------------------------------------------
struct Least_Squares_Cycle_State {
  bool Derivative_Switch = false;
  int Cycle_Number = 0;
  std::array<bool, kMaxPhases> No_Refined_Atoms_Flag{};
  std::array<std::array<std::array<float, 3>, 3>, kMaxPhases> Phase_Recip_Cart_Matrix{};
};

// ---------------------------------------------------------------------------
// The job object.
// ---------------------------------------------------------------------------
struct Job_Data {
  Front_End_State Front_End;
  Run_File_Names Files;
  Run_Sizes Sizes;
  Run_Control Control;
  Control_File_Reader_State Reader;
  std::array<Pattern_Control, kMaxPatterns> Patterns{};
  std::array<Resolution_Tables, kMaxPatterns> Resolution{};
  Phase_Parameter_Table Phase_Parameters;
  Global_Parameter_Table Global_Parameters;
  Phase_Data Phase_Areas;  // phases, atoms, models, modes, special reflections, profile intensities
  Dynamic_Arrays Arrays;
  Profile_Areas Profiles;  // peak shapes, microstructure, species tables
  std::array<Linear_Restraint, kMaxLinearRestraints> Linear_Restraints{};
  std::array<Magnetic_Domain_Set, kMaxDomainSets> Magnetic_Domain_Sets{};
  // Bytes held by the dynamic arrays and the other allocation sites of the
  // refinement program (64 bits: the job may hold more than 2 GiB).
  std::int64_t Allocated_Memory = 0;
  // A cap on Allocated_Memory: an allocation that would pass it fails as one
  // that finds no memory (nothing: no cap).
  std::optional<std::int64_t> Allocation_Limit;
  Least_Squares_Cycle_State Cycle;
  // Reflection_Magnetic_Store: the magnetic part of F^2 of each reflection of
  // each pattern (phases of kind +-10 and +-15), MaxREFLX x NPATT, kept apart
  // from the background BK; written by the reflection stages, read by the
  // final writing. Sized at its first store (it is not one of the 53 arrays).
  Dynamic_Array<float> Reflection_Magnetic_Store;
};

// The program's one job (inline: the hot loops reach it through the
// per-pattern and per-phase accessors on every point).
inline Job_Data& Job() noexcept {
  static Job_Data job;
  return job;
}

// The one accessor of the parameter slots, named by the catalogue
// (job_slots.h): slot s of phase (1..16) in pattern (1..80), and global slot
// s of pattern (1..80).
inline Global_Parameter_Table& Global_Parameters() noexcept { return Job().Global_Parameters; }
inline Parameter_Slot& Phase_Slot(int phase, int pattern, int s) noexcept {
  return Job().Phase_Parameters.slot(phase, pattern, s);
}
inline Parameter_Slot& Global_Slot(int pattern, int s) noexcept { return Global_Parameters().slot(pattern, s); }

// Pattern n (1..80) of the fixed per-pattern areas.
inline Pattern_Control& Pattern(int n) noexcept { return Job().Patterns[static_cast<std::size_t>(n - 1)]; }
inline Resolution_Tables& Resolution(int n) noexcept { return Job().Resolution[static_cast<std::size_t>(n - 1)]; }
// Phase n (1..16), phase n in pattern p (1..80), atom g (1..830) of Atom_Data.
inline Phase_Control& Phase(int n) noexcept { return Job().Phase_Areas.Phases[static_cast<std::size_t>(n - 1)]; }
inline Phase_Pattern_Control& Phase_Pattern(int n, int p) noexcept {
  return Job().Phase_Areas.Phase_Patterns[static_cast<std::size_t>(n - 1) +
                                          static_cast<std::size_t>(kMaxPhases) * static_cast<std::size_t>(p - 1)];
}
inline Atom_Record& Atom(int g) noexcept { return Job().Phase_Areas.Atom_Data[static_cast<std::size_t>(g - 1)]; }
// The peak being evaluated; phase n (1..16) in pattern p (1..80) of the shape
// tables; the broadening models of phase n; the species table of pattern p.
inline Current_Profile_Values_Type& Current_Profile() noexcept { return Job().Profiles.Current_Profile_Values; }
inline Phase_Shape_Tables& Shape_Tables(int n, int p) noexcept {
  return Job().Profiles.Shape_Tables[static_cast<std::size_t>(n - 1) +
                                     static_cast<std::size_t>(kMaxPhases) * static_cast<std::size_t>(p - 1)];
}
inline Phase_Microstructure& Microstructure(int n) noexcept {
  return Job().Profiles.Microstructure[static_cast<std::size_t>(n - 1)];
}
inline Species_Table_Type& Species_Table(int p) noexcept {
  return Job().Profiles.Species_Table[static_cast<std::size_t>(p - 1)];
}

// Stores the magnetic part of F^2 of reflection k (1..MaxREFLX) of pattern n
// (1..NPATT), sizing the store at its first use or when the sizes changed;
// indices outside are ignored. The value stored for (k, n), 0 when none.
void Store_Reflection_Magnetic(int k, int n, float value);
float Reflection_Magnetic(int k, int n) noexcept;

// The run's error state.
void Set_Run_Error(std::string_view text) noexcept;
void Clear_Run_Error() noexcept;

// Every data area back to its state at program start: dynamic arrays
// released, memory total 0, texts blank, the system code from the platform.
// Between two jobs of one program the driver uses Reset_Run instead, whose
// job part (Reset_Job_Run) keeps what the front end has set.
void Reset_Job();

}  // namespace refine::job

#endif
