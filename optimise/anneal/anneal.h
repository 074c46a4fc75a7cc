// Simulated annealing of the optimisation program: the annealing conditions
// read from the job, the state vectors that are annealed (one configuration,
// or up to 30 side by side), the boundary rule, the seed of the program's one
// uniform generator, single-configuration annealing with Corana's variable
// steps, multi-configuration annealing and the random-direction local
// optimisation.
//
// Every move draws from foundations' uniform source (uniform_deviate), which
// is the program's single generator: Set_Random_Seed with a non-zero seed
// makes a run repeat exactly; seed 0 starts it from the clock.
#ifndef TAVELOX_OPTIMISE_ANNEAL_H
#define TAVELOX_OPTIMISE_ANNEAL_H

#include <array>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundations/core_error_state.h"
#include "structure_io/structure_io.h"

namespace tavelox::anneal {

inline constexpr int kMaxStateParameters = 80;
inline constexpr int kMaxConfigurations = 30;
inline constexpr int kStateNameLength = 15;
inline constexpr int kCostNameLength = 60;

// Module error state: the reader and the filling routines set it on failure
// and leave it alone on success; the validations set it or clear it.
inline thread_local bool SAnn_Error = false;
inline thread_local ErrorText SAnn_Error_Text;
// The file line (from 1) of the conditions line that failed to read; 0 when
// the failure stands on no line (a line missing).
inline thread_local int SAnn_Error_Line = 0;
inline void Clear_Error_SAnn() noexcept {
  clear_error(SAnn_Error, SAnn_Error_Text);
  SAnn_Error_Line = 0;
}
// The module as at program start (error state cleared).
void Reset_Anneal_State() noexcept;

struct SimAnn_Conditions_Type {
  float T_ini = 5.0f;
  float anneal = 0.9f;
  float accept = 0.01f;
  float threshold = 0.0f;
  int initconfig = 0;
  int nalgor = 0;
  int nm_cycl = 0;
  int num_temps = 1;
  int num_therm = 0;
  int num_conf = 1;
  std::string cost_function_name = textio::padded(" Unnamed Cost Function", kCostNameLength);
  int seed = 0;
};

struct State_Vector_Type {
  int npar = 0;
  std::array<int, kMaxStateParameters> code{};
  std::array<int, kMaxStateParameters> bcond{};
  std::array<float, kMaxStateParameters> state{};
  std::array<float, kMaxStateParameters> step{};
  std::array<float, kMaxStateParameters> low{};
  std::array<float, kMaxStateParameters> high{};
  std::array<float, kMaxStateParameters> best_config{};
  float cost = 0.0f;
  std::array<std::string, kMaxStateParameters> names;  // 15 characters each
};

struct MultiState_Vector_Type {
  int npar = 0;
  int nconf = 0;
  std::array<int, kMaxStateParameters> code{};
  std::array<int, kMaxStateParameters> bcond{};
  // state[j][i]: parameter i of configuration j (0-based both).
  std::array<std::array<float, kMaxStateParameters>, kMaxConfigurations> state{};
  std::array<std::array<float, kMaxStateParameters>, kMaxConfigurations> step{};
  std::array<float, kMaxConfigurations> cost{};
  std::array<float, kMaxStateParameters> low{};
  std::array<float, kMaxStateParameters> high{};
  std::array<float, kMaxStateParameters> best_config{};
  std::array<float, kMaxStateParameters> sigma{};
  std::array<std::string, kMaxStateParameters> names;
};

// A non-owning reference to the cost routine: anything callable as
// float(std::span<const float>) or void(std::span<const float>, float&).
// It holds two pointers; calling it allocates nothing. The referenced
// callable must outlive the reference.
class Cost_Ref {
 public:
  using Routine = void (*)(std::span<const float>, float&);
  using Function = float (*)(std::span<const float>);
  Cost_Ref(Routine r) noexcept : call_(&call_routine) { target_.routine = r; }     // NOLINT
  Cost_Ref(Function f) noexcept : call_(&call_function) { target_.function = f; }  // NOLINT
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Cost_Ref> && !std::is_pointer_v<std::remove_cvref_t<F>>)
  Cost_Ref(F& f) noexcept  // NOLINT: implicit by design
      : call_(&call_object<F>) {
    target_.object = const_cast<void*>(static_cast<const void*>(&f));
  }
  float operator()(std::span<const float> x) const { return call_(target_, x); }

 private:
  union Target {
    void* object;
    Routine routine;
    Function function;
  };
  static float call_routine(const Target& t, std::span<const float> x) {
    float c = 0.0f;
    t.routine(x, c);
    return c;
  }
  static float call_function(const Target& t, std::span<const float> x) { return t.function(x); }
  template <class F>
  static float call_object(const Target& t, std::span<const float> x) {
    F& f = *static_cast<F*>(t.object);
    if constexpr (std::is_invocable_r_v<float, F&, std::span<const float>>) {
      return f(x);
    } else {
      float c = 0.0f;
      f(x, c);
      return c;
    }
  }
  Target target_{};
  float (*call_)(const Target&, std::span<const float>);
};

// Called at each new best configuration (the program writes its viewer
// file there); the span holds the 80 slots of the best configuration.
using New_Best_Hook = std::function<void(std::span<const float>, float)>;

// ----- conditions -----
void Read_SimAnn_Conditions(const structure_io::File_Lines_Type& lines, SimAnn_Conditions_Type& c);
void Write_SimAnn_Conditions(std::ostream& out, const SimAnn_Conditions_Type& c);

// ----- state vectors -----
// bounds[i] = {lower, upper, step}; names of any length (the first 15
// characters are kept, right-aligned); codes optional (empty span: all 1).
void Set_State_Vector(int npar, std::span<const int> bcond, std::span<const std::array<float, 3>> bounds,
                      std::span<const std::string> names, std::span<const float> values, State_Vector_Type& vs,
                      std::span<const int> codes = {});
void Set_MultiState_Vector(int npar, int nconf, std::span<const int> bcond,
                           std::span<const std::array<float, 3>> bounds, std::span<const std::string> names,
                           std::span<const float> values, MultiState_Vector_Type& vs,
                           std::span<const int> codes = {});
void Validate_State_Vector(SimAnn_Conditions_Type& c, State_Vector_Type& vs);
void Validate_MultiState_Vector(SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs);
void Write_State_Vector(std::ostream& out, const State_Vector_Type& vs, std::string_view title);
void Write_MultiState_Vector(std::ostream& out, const MultiState_Vector_Type& vs, std::string_view title,
                             bool with_costs = false);

// ----- shared operations -----
void Apply_Boundary_Conditions(int n, std::span<float> v, std::span<const float> low, std::span<const float> high,
                               std::span<const int> bcond) noexcept;
// seed[0] = 0: from the clock; otherwise a fixed, repeatable sequence.
void Set_Random_Seed(std::span<const int> seed) noexcept;

namespace detail {
// The trial move of a periodic parameter: below low one range up, then above
// high one range down; a trial still outside (a step wider than the range,
// kept by the given-step algorithms) is reduced into [low, high] by whole
// turns, so that no trial leaves the limits.
float periodic_trial(float v, float low, float high) noexcept;
// Creates the annealing log base.anl (base without its trailing blanks) with
// its two heading lines: the cost function and the names of the first 26 of
// the npar parameters. The log is written complete or not at all.
void create_log(std::string_view base, std::string_view cost_function_name,
                const std::array<std::string, kMaxStateParameters>& names, int npar);
}  // namespace detail

// ----- local optimisation -----
// x holds at least n slots (the cost routine receives all of x's slots, the
// first n varied); on return x is the best point found and cost its cost.
// Returns the number of counted cost evaluations.
int Local_Optimize(Cost_Ref cost_routine, int n, std::span<float> x, float& cost, std::span<const float> low,
                   std::span<const float> high, std::span<const int> bcond);

// ----- single-configuration annealing -----
// log_name empty: no annealing log; hook empty: nothing called at a new best.
void Simanneal_Gen(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, State_Vector_Type& vs, std::ostream& listing,
                   std::string_view log_name = {}, const New_Best_Hook& hook = {});

// ----- multi-configuration annealing -----
// The plain form retires settled configurations; the LocalOpt form
// optimises them locally first, and also every configuration whose average
// cost falls below the threshold.
void SimAnneal_MultiConf(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                         std::ostream& listing, std::string_view log_name = {}, const New_Best_Hook& hook = {});
void SimAnneal_MultiConf_LocalOpt(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                                  std::ostream& listing, std::string_view log_name = {},
                                  const New_Best_Hook& hook = {});

}  // namespace tavelox::anneal

#endif
