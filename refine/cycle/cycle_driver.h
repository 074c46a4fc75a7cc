// The road of one refinement job and its least-squares cycles: the job
// driver (files, banner, control file, set-up, engine by Cry, final writing),
// the cycle driver (backgrounds, the pattern routes point by point, the
// integrated-intensity sets, chi2 and the agreement sums, divergence,
// restraints, solution, covariance, shift damping, the end of the cycle,
// convergence), and the installable services of the stages above this one.
// Patterns, phases and parameters are numbered from 1. Every stop goes
// through Stop_Job, which finishes units 7, 8 and 2 before the stop box; a
// recording front end does not end the process, so each routine returns at
// once after a stop. A value that is not finite (chi2, a diagonal element, a
// pivot, a shift) is divergence, never convergence.
#ifndef REFINE_CYCLE_CYCLE_DRIVER_H
#define REFINE_CYCLE_CYCLE_DRIVER_H

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace refine::cycle {

// ---------------------------------------------------------------------------
// The orderly stop: units 7, 8 and 2 finished and closed, then the stop box
// with its flag set. True when the run is stopped (after this or earlier).
// ---------------------------------------------------------------------------
void Stop_Job(std::string_view text);
bool Job_Stopped() noexcept;

// ---------------------------------------------------------------------------
// Pattern routes: a reflection stage and a point stage per kind of pattern,
// with the check made before the first cycle. The general constant-wavelength
// pair, the fast and TCH pairs, time of flight and energy are installed from
// the start (the pattern module's); a program may replace or clear them.
// ---------------------------------------------------------------------------
enum class Pattern_Route : int { None, CW_General, CW_Fast, CW_TCH, TOF, Energy };
inline constexpr int kRouteCount = 6;
using Route_Check_Function = bool (*)(int pattern);
using Reflection_Terms_Function = void (*)(int k, int pattern, bool& negative_gauss, bool& negative_lorentz);
using Profile_Sum_Function = void (*)(int i, int pattern, float x);
struct Route_Functions {
  Route_Check_Function Check = nullptr;  // before the first cycle; false after a stop
  Reflection_Terms_Function Terms = nullptr;
  Profile_Sum_Function Sum = nullptr;
};
// The route of pattern n: Uni 1 time of flight, 2 energy, 0 by the
// optimisation selector (1 or 5 fast, 10 and above TCH, else general; the
// pattern module sends a pattern whose phases cannot take the fast or TCH
// route to the general one); any other Uni calculates nothing here. The
// driver decides it once per job, before the first cycle.
Pattern_Route Choose_Pattern_Route(int n);
// The routines' names, as a stop for a route that is not installed gives them.
std::string_view Pattern_Route_Name(Pattern_Route r) noexcept;

// ---------------------------------------------------------------------------
// Services of the stages above the cycle, installed by the program. A job
// mode or a call whose service is empty stops the run naming the routine.
// ---------------------------------------------------------------------------
struct Cycle_Services_Type {
  std::array<Route_Functions, kRouteCount> Routes{};
  std::function<void(int n)> Final_Calculations_Output;
  std::function<void(int phase, int atoms_before, int unit, int mode)> Write_QVB_Files;
  std::function<void(int pattern, int nre)> Simulated_Annealing_Run;
  std::function<void(int pattern)> Monte_Carlo_Search;
  // (pattern, phase, mode, cycle); the single-crystal list is the one of
  // Set_SX_Reflection_List.
  std::function<void(int pattern, int phase, int mode, int cycle)> Laue_Reflection_List;
  std::function<void(int pattern, int n)> Laue_Intensities_Calc, Laue_Intensities_Calc_Domains;
  std::function<void(int pattern, int n)> Integrated_Intensities_Calc, Integrated_Intensities_Calc_Domains;
  std::function<void(int pattern, std::string& text)> Simulate_Flipping_Ratios;
  std::function<void(int pattern)> Simulate_SX_Intensities;
  // True when the integrated data of the pattern are flipping ratios (empty:
  // single-crystal intensities).
  std::function<bool(int pattern)> Flipping_Ratio_Data;
  // The intensity chi2 of a phase in an integrated-intensity pattern, left
  // by the reflection-list routines (pattern, phase).
  std::function<float(int pattern, int phase)> Phase_Intensity_Chi2;
};
Cycle_Services_Type& Cycle_Services() noexcept;

// ---------------------------------------------------------------------------
// The drivers.
// ---------------------------------------------------------------------------
// One job: start_mode 1 opens the control file by its alternative route;
// plot_request goes on to the control-file reader as given (absent: none).
void Run_Job(int start_mode, std::optional<int> plot_request = std::nullopt);

// The cycles of one job with n refined parameters; abnormal_end becomes 1
// on a singular diagonal or an unrecoverable divergence.
void Refinement_Cycles(int& abnormal_end, int n);

// What the last Refinement_Cycles call did, for its callers and tests.
enum class Cycles_End { Not_Run, No_Cycles, Converged, Cycles_Done, Finish_Request, Calculation_Only,
                        Singular_Diagonal, Divergence, Stopped };
struct Cycle_Driver_State {
  int Cycle_Counter = 0;      // the cycle being run (NCY + 1 after a finish request)
  int Convergence_Marker = 0; // 123 once converged
  Cycles_End End = Cycles_End::Not_Run;
  bool Negative_Width = false;
  bool Final_Writing_Skipped = false;
  std::vector<float> Previous_Shifts;
  float Divergence_Reference = 1.0e38f;
  float Previous_Chi2 = 1.0e38f;
  int Chi2_Denominator_Reports = 0;  // patterns whose chi2 denominator was not positive (reported once each)
  std::array<bool, 80> Denominator_Reported{};
};
const Cycle_Driver_State& Cycle_Driver() noexcept;

// The chi2 of the cycle (E): the integrated-intensity sets and the agreement
// sums of every profile pattern, Cycle_Residual_Sum with it; n refined
// parameters, the convergence marker handed to Calc_Scor.
float Cycle_Chi2_Of_Patterns(int n, int cycle, int marker);

// ---------------------------------------------------------------------------
// Agreement sums of a pattern (its profile R-factors, deviance,
// Durbin-Watson statistic) and, at the last cycle or with final_code 123,
// the serial-correlation factor Scor (Berar & Lelann, J. Appl. Cryst. 24
// (1991) 1; Pawley et al.). The weight of a point is the one its scheme
// (Iwg) gives the normal equations.
// ---------------------------------------------------------------------------
void Calc_Scor(int n, int cycle, int final_code);
// The point terms of pattern n's agreement sums as tasks to run ahead
// (in any order, on any thread, all of them before the next Calc_Scor of
// the pattern, which then takes them): the count of tasks.
int Agreement_Term_Tasks(int n);
void Agreement_Term_Task(int n, int task);
// The weight that the point tail gives point i of pattern n (W_PAT apart).
double Point_Weight(int i, int n) noexcept;
// Scor of pattern n as the last pass that computed it left it (0 at start).
float Scor(int n) noexcept;

// Back to the state at program start (services: the general route only).
void Reset_Cycle_Driver();
// The driver's state of the last job (cycle counter, convergence, shifts,
// Scor, the routes decided) cleared; the services stay.
void Reset_Cycle_Driver_Run();

}  // namespace refine::cycle

#endif
