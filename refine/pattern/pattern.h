// The constant-wavelength powder pattern of a least-squares cycle: the
// reflections that reach each point (KR), the background of a pattern and of
// a point, the reflection stage (widths, position, F^2 and corrections with
// their derivative entries) and the point stage (the peaks summed into YC
// with the derivatives of the point), and the common point tail that adds
// the background derivatives and the point to the normal equations.
// Positions and widths in degrees 2theta, lambda in angstroms; pattern,
// phase, point and reflection numbers are 1-based. Fatal conditions stop the
// run through the front end's stop box (Stop_Warning_Message); the routines
// return at once after a stop so that a recording front end sees nothing
// after it.
//
// Derivatives are formed in two stages. The reflection stage writes, per
// refined parameter and per profile quantity the parameter acts on (its
// "kind": intensity, squared Gaussian width, position, eta, ...), the
// reflection's intensity times the derivative of that quantity, multiplier
// included, into the reflection's overlap slot. The point stage multiplies
// each entry by the peak and by the logarithmic derivative of e*Omega for its
// kind, and folds the columns back into DERIV by parameter number. A
// parameter shared by items of several kinds has one column per kind, so
// each item gets its own factor. The column table is built once per cycle
// and pattern by Prepare_Pattern_Cycle.
//
// The cycle driver's calls, in order: before the first cycle
// Check_Phase_Kinds_CW for every pattern on this route; per cycle
// Clear_Normal_Equations, then for every profile pattern
// Compute_Pattern_Background (background-here patterns),
// Order_Point_Reflections (first cycle, or every cycle with Ias = 1),
// Prepare_Pattern_Cycle, and the point loop (Point_First_Reflection and
// Point_Last_Reflection of Pattern_Statistics set, Reflection_Terms_CW for
// every newly reached reflection in increasing order, Profile_Sum_CW);
// Flush_Normal_Equations after the last profile pattern, before RJAC is
// mirrored and solved. The other routes take the same calls with their own
// pair of stages, chosen per pattern by Choose_Pattern_Route (Uni and the
// optimisation selector) and checked before the first cycle by their own
// Check_Phase_Kinds_<route>: Reflection_Terms_TOF/Profile_Sum_TOF,
// Reflection_Terms_Energy/Profile_Sum_Energy, Reflection_Terms_CW_Opt/
// Profile_Sum_CW_Opt, Reflection_Terms_CW_TCH/Profile_Sum_CW_TCH; the point
// loop of any pair is Calc_Pattern_Points. Every pair is one frame
// (pattern_frame.h: the reflection stage and the point stage step by step)
// run with the route's peak model. The structure-factor routines read the cycle's
// Derivative_Switch and Cycle_Number (bumped once per cycle). The
// per-reflection results stay in the job's arrays: REFS (1 H, 2 2theta,
// 4 d), HALFG, HALFL, GAM, FF (F^2 before corrections) and CORR.
#ifndef REFINE_PATTERN_PATTERN_H
#define REFINE_PATTERN_PATTERN_H

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::pattern {

inline constexpr int kListingUnit = 7;

// ---------------------------------------------------------------------------
// Per-pattern bookkeeping of the cycle (the point counters and the range of
// the point being calculated; the agreement sums belong to the agreement
// routines).
// ---------------------------------------------------------------------------
struct Pattern_Statistics_Type {
  int Points_Refined = 0;
  int Points_With_Reflections = 0;
  int Point_First_Reflection = 0;
  int Point_Last_Reflection = 0;
};
Pattern_Statistics_Type& Pattern_Statistics(int n) noexcept;

// The three background switches of a pattern (from Nba and its sign).
struct Background_Flags {
  bool Analytical = false;   // the derivatives of step 1 of the tail apply (the background-here flag)
  bool Point_List = false;   // Nba >= 2 given positive: refined heights, linear interpolation
  bool Transformed_File = false;  // Nba 1 given positive
};
Background_Flags Pattern_Background_Flags(int n) noexcept;

// The interval cache of a point-list background: the last point seen and
// the current interval, both 1 at the start of the run.
struct Interval_Cache {
  int Last_Point = 1;
  int Interval = 1;
};
// The cache of the general constant-wavelength profile sum for pattern n.
Interval_Cache& Profile_Sum_CW_Cache(int n) noexcept;

// ---------------------------------------------------------------------------
// Reflections contributing to each point (KR).
// ---------------------------------------------------------------------------
// Windows of Wdt FWHM around every reflection (position-ordered list of all
// phases), the excluded regions, the overlap, reflection, asymmetry and
// preferred-orientation checks. A point past which a live overlap slot would
// be reused also stops the run.
void Order_Point_Reflections(int p, int n);

// ---------------------------------------------------------------------------
// Background.
// ---------------------------------------------------------------------------
// The background under point i of pattern n: BK(i, n), or for the
// transformed file background a*BK(x') + b interpolated at x' = (1 + c) x + d.
// A one-point pattern, or a free-abscissa point at Thmin, gives the stored value.
float Get_Point_Background(int i, int n) noexcept;

// BK(1..points, p) of a pattern whose background the program computes
// (interpolated points, polynomial with inverse powers and Debye-like terms,
// cosine and Chebyshev series, additional profiles), clipped to
// [0, largest observed intensity] when |Job| <= 1.
void Compute_Pattern_Background(int p);

// ---------------------------------------------------------------------------
// Constant-wavelength reflection and point stages.
// ---------------------------------------------------------------------------
// The derivative kinds: which profile quantity a column acts on.
enum Derivative_Kind : std::uint8_t {
  kScale,      // the phase scale (entry I)
  kIntensity,  // F^2 and the corrections (entry dI)
  kGauss2,     // HG^2 (left half for function 11)
  kRight2,     // HR^2 (function 11)
  kLorentz,    // HL (function 7)
  kPosition,   // the corrected peak position
  kEta,        // eta (left half), or M of function 6
  kEtaRight,   // eta of the right half (function 11)
  kWeightPlus, kWeightMinus, kOffset,  // the side peaks of function 4
  kAsymA, kAsymB,  // the coefficients of F_a and F_b in the asymmetry term
  kSL, kDL,        // axial divergence (functions 7, 12)
  kAlpha, kBeta, kKappa,  // the pulse of a time-of-flight peak (rise, decay, Maxwellian kappa)
  kKindCount
};

// The per-cycle table of pattern n from (parameter number, kind) to its
// column, columns grouped by kind. Built from the job's parameter numbers by
// Prepare_Pattern_Cycle.
struct Column_Table {
  int NP = 0;
  int Columns = 0;
  std::vector<int> Column_Of;       // (number - 1) * kKindCount + kind -> column, -1 none
  std::vector<int> Column_Param;    // column -> parameter number - 1
  // The same map from the parameters' side, for the point's sums to reach
  // the parameters' derivatives in column order: parameter -> its first
  // column (-1 none), and the (parameter, column) pairs of every later
  // column of a parameter, columns ascending.
  std::vector<int> Param_First_Column;
  std::vector<std::pair<int, int>> Param_Later_Columns;
  std::array<int, kKindCount + 1> Kind_Start{};  // columns of kind k: [Kind_Start[k], Kind_Start[k+1])
  // column -> kind, zeros past the last column to a whole number of
  // kColumnKindChunk (Set_Column_Kinds from Kind_Start).
  static constexpr int kColumnKindChunk = 16;
  std::vector<std::uint8_t> Column_Kind;
  // chunk of kColumnKindChunk columns -> the kind of all its columns, -1
  // where they are of several kinds.
  std::vector<std::int8_t> Chunk_Kind;
  // The chunks in groups that the vector column sums take in one pass over
  // a batch's rows: a run of Run_Count whole chunks of one kind from
  // Run_First (none where Run_Count is 0), beside up to kGroupMore other
  // chunks (of several kinds, of short runs, the last partial one), whose
  // terms are picked lane by lane. Every chunk is in one group.
  static constexpr int kGroupRun = 8, kGroupMore = 4;
  struct Chunk_Group {
    int Run_First = 0, Run_Count = 0, Run_Kind = 0, More_Count = 0;
    std::array<int, kGroupMore> More{};
  };
  std::vector<Chunk_Group> Groups;
  // The same for AVX2, in units of kUnitColumns columns (its vectors): unit
  // -> the kind of all its columns, -1 where they are of several kinds, and
  // the groups of units one pass takes (a run of up to kUnitRun whole units
  // of one kind beside up to kUnitMore other units: eleven sums held in
  // registers, the other units shared out so that none is left to a pass of
  // its own, whose single chain of sums would wait on each addition).
  static constexpr int kUnitColumns = 8, kUnitRun = 8, kUnitMore = 3;
  std::vector<std::int8_t> Unit_Kind;
  std::vector<Chunk_Group> Unit_Groups;
  // unit -> the first of eight consecutive kinds that hold the kinds of all
  // its columns (at most kKindCount - 8, so that the eight terms from it lie
  // within a peak's terms), -1 where they span more than eight: such a unit
  // takes its terms from one vector of them.
  std::vector<std::int8_t> Unit_Base;
};
// Column_Kind, Chunk_Kind, Groups, Unit_Kind, Unit_Groups and Unit_Base of t
// from its Kind_Start and Columns.
void Set_Column_Kinds(Column_Table& t);
// Param_First_Column and Param_Later_Columns of t from its NP, Columns and
// Column_Param.
void Set_Parameter_Columns(Column_Table& t);
const Column_Table& Pattern_Columns(int n) noexcept;

// The per-cycle set-up of pattern n: the column table and the slot storage
// (slot-major: the columns of a slot are contiguous, each slot's row on
// whole cache lines). Must run before the reflections of the pattern in
// each cycle once the codewords are decoded.
void Prepare_Pattern_Cycle(int n);

// The entries of reflection k's slot as formed by the last reflection stage
// (Columns values, slot-major).
std::span<const float> Slot_Entries(int k, int n) noexcept;

// Refuses, before the first cycle, a phase of pattern n whose kind (Jbt) has
// no structure-factor routine on this route: a stop naming the phase and the
// pattern. True when every contributing phase can be calculated.
bool Check_Phase_Kinds_CW(int n);
// The kinds with a structure-factor routine in Structure_Factor_Squared
// (0, 4 and +-1, 2, 3, 5, 6, 10, 15), and the check of one route by name.
bool Phase_Kind_Has_Structure_Factor(int jbt) noexcept;
bool Check_Phase_Kinds(int n, std::string_view route);

// The squared structure factor of reflection k of pattern n for phase p by
// its kind (the one place where each structure-factor routine is called).
// False (and F2 = 0) for a kind without a routine.
bool Structure_Factor_Squared(int n, int k, int p, const std::array<float, 3>& h, float s2, float& f2);

// The reflection stage of reflection k of pattern n (general route).
void Reflection_Terms_CW(int k, int n, bool& negative_gauss, bool& negative_lorentz);

// The point stage of point i of pattern n at abscissa x (TXV(i, n)).
void Profile_Sum_CW(int i, int n, float x);

// The profile functions of a closed form with no set-up beyond the shape
// tables (0 to 3, 5 and 6): evaluated with the peak state given
// (profiles::Profile_Function_Value), they read nothing else of the job.
bool Profile_Function_Is_Local(int fn) noexcept;

// Whether profile function fn belongs to the route of uni (0 constant
// wavelength, 1 time of flight, 2 energy), whose point stage then takes its
// peak state from the thread's work.
bool Route_Has_Profile_Function(int uni, int fn) noexcept;

// The point tail: background derivatives, YC(i, n) = yb and, for a refined
// pattern, the weighted point in the normal equations.
void Point_Background_And_Normal_Equations(int i, int n, float t, float yb, Interval_Cache& cache);

// ---------------------------------------------------------------------------
// The point loop of a pattern on any route: for every point not in an
// excluded region (KR = MaxREFLX) the range of reflections into
// Pattern_Statistics, the counters, the reflection stage of every newly
// reached reflection in increasing order and the point stage; a point
// without reflections reaches the point stage only with an analytical
// background. Returns at once after a stop.
// ---------------------------------------------------------------------------
using Reflection_Stage = void (*)(int k, int n, bool& negative_gauss, bool& negative_lorentz);
using Point_Stage = void (*)(int i, int n, float x);
void Calc_Pattern_Points(int n, Reflection_Stage reflection_stage, Point_Stage point_stage, bool& negative_gauss,
                         bool& negative_lorentz);

// ---------------------------------------------------------------------------
// Time of flight (Uni 1; positions in microseconds; functions 7, 9, 10, 13).
// REFS 1 H, 2 the position (functions 7, 9, 13 without Zero, Zero_i and
// Dtt2 d^2; function 10 whole), 4 d, 5 alpha, 6 beta; HALFG sigma^2, HALFL
// gamma, GAM eta. The cycle's calls are those of the general route with
// these stages (or Calc_Pattern_Points_TOF for the point loop).
// ---------------------------------------------------------------------------
void Reflection_Terms_TOF(int k, int n, bool& negative_gauss, bool& negative_lorentz);
void Profile_Sum_TOF(int i, int n, float x);
void Calc_Pattern_Points_TOF(int n, bool& negative_gauss, bool& negative_lorentz);
// Refuses (a stop naming phase and pattern) a contributing phase whose kind
// or profile function has no branch on the time-of-flight route.
bool Check_Phase_Kinds_TOF(int n);

// ---------------------------------------------------------------------------
// Energy dispersive (Uni 2; positions in keV; functions 5, 7 and the other
// symmetric constant-wavelength shapes 0 to 3). REFS 1 H, 2 Delta + E0,
// 4 d; HALFG H_G, HALFL H_L and GAM eta (function 7); TANN(slot) E0.
// ---------------------------------------------------------------------------
void Reflection_Terms_Energy(int k, int n, bool& negative_gauss, bool& negative_lorentz);
void Profile_Sum_Energy(int i, int n, float x);
void Calc_Pattern_Points_Energy(int n, bool& negative_gauss, bool& negative_lorentz);
bool Check_Phase_Kinds_Energy(int n);
// The logarithmic derivatives of a Thompson-Cox-Hastings peak by HG^2, HL
// and eta of reflection k (slot terms of the last reflection stage) from the
// kernel derivatives in Current_Profile_Values and the profile value omega:
// phi[kGauss2], phi[kLorentz], phi[kPosition] and, with the asymmetry on,
// phi[kSL], phi[kDL]. False when omega <= 1e-10 (no derivative).
bool Distribute_TCH_Derivatives(int k, float omega, const job::Current_Profile_Values_Type& cp,
                                std::array<float, kKindCount>& phi);

// ---------------------------------------------------------------------------
// The fast constant-wavelength route (optimisation selector 1 or 5): phases
// of kind 0, +-2, +-3 with functions 5, 7 or 12 and no microstructure, shift,
// vectors or special reflections. The TCH route (selector 10 or more):
// every phase with function 7, any kind but the symmetry modes.
// ---------------------------------------------------------------------------
// |F|^2 m^2 of a crystal phase with Gaussian form factors (f', f''),
// isotropic and anisotropic temperature factors; ASFA, BSFA and FHASEN as
// Nuclear_SF_Crystal; the derivatives by x, y, z, Biso, Occ and the betas
// (thermal type 2 or more), times the items' multipliers, into DERIV.
void Nuclear_SF_Crystal_Opt(int n, int k, int p, int nsym, int nat, int offset, int cen,
                            const std::array<float, 3>& h, float s2, float& f2);
void Reflection_Terms_CW_Opt(int k, int n, bool& negative_gauss, bool& negative_lorentz);
void Profile_Sum_CW_Opt(int i, int n, float x);
// The value of the fast route's peak of reflection k at x (functions 5, 7,
// 12 with the asymmetry correction), without derivatives; 0 when the peak
// does not reach x.
float Profile_Value_CW_Opt(int k, int n, float x);
bool Check_Phase_Kinds_CW_Opt(int n);
void Reflection_Terms_CW_TCH(int k, int n, bool& negative_gauss, bool& negative_lorentz);
void Profile_Sum_CW_TCH(int i, int n, float x);
bool Check_Phase_Kinds_CW_TCH(int n);

// The route of pattern n for the cycle driver, by Uni and the optimisation
// selector: a pattern whose phases cannot take the fast or TCH route (an
// hkl shift, a microstructure model, another function or kind) takes the
// general one, with one listing line.
enum class Pattern_Route : std::uint8_t { General, Fast, Tch, Time_Of_Flight, Energy };
Pattern_Route Choose_Pattern_Route(int n, int selector);

// Refuses a profile function without a branch on a route, naming phase and pattern.
bool Check_Profile_Functions(int n, std::string_view route, std::initializer_list<int> functions);

// ---------------------------------------------------------------------------
// Normal equations. The tail adds w r D to a double copy of VX and gathers
// about 64 weighted rows into one rank-k update of the upper triangle in
// double; Flush_Normal_Equations adds both into VX and RJAC (row <= column)
// once per cycle, after the last profile pattern and before the routines
// that add to RJAC themselves read it.
// ---------------------------------------------------------------------------
inline constexpr int kGatherRows = 64;
void Clear_Normal_Equations();
void Flush_Normal_Equations();
// The same, with tasks 0 .. tasks - 1 of `task` in the loop of the matrix
// pieces still pending, after them (in any order, on any thread). The
// tasks must neither read nor write the normal equations.
void Flush_Normal_Equations(int tasks, const std::function<void(int)>& task);

// Module state back to the start of a run.
void Reset_Pattern();

}  // namespace refine::pattern

#endif
