// Annealing conditions: the SIM_ANN reader, the validations, the state
// vectors and their listings, the boundary rule and the seed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "foundations/core_intrinsics.h"
#include "foundations/random_continuous.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "optimise/anneal/anneal.h"

namespace tavelox::anneal {

namespace {

// Positions are 1-based as on a card, so first must be at least 1. Columns past the end of a short
// line give an empty view: columns(line, 8, 80) on 20 characters yields the 13 characters from
// column 8 on.
std::string_view columns(std::string_view s, std::size_t first, std::size_t last) {
  // 1-based inclusive columns, cut to the text.
  if (first > s.size()) return {};
  return s.substr(first - 1, std::min(last, s.size()) - (first - 1));
}

std::string right_aligned_name(std::string_view name) {
  // The cut to kStateNameLength comes before the trim, so t can never be longer than the field and
  // the subtraction in the replace below cannot wrap round.
  std::string_view t = textio::trim_right(name.substr(0, std::min<std::size_t>(name.size(), kStateNameLength)));
  std::string out(kStateNameLength, ' ');
  out.replace(kStateNameLength - t.size(), t.size(), t);
  return out;
}

std::string left_name(std::string_view name, std::size_t width) {
  // As an A edit of the left-adjusted name: its first width characters,
  // blank-filled on the right.
  std::string_view t = textio::trim_left(name);
  // Stored names carry their blanks on the left, so they are trimmed there first; otherwise a
  // narrow listing column would show the padding and lose the end of the name.
  return textio::padded(t.substr(0, std::min(width, t.size())), width);
}

// A read of every item with nothing bad and nothing missing.
bool read_all(std::string_view text, std::initializer_list<textio::InItem> items) {
  return textio::read_list(text, items) == 0;
}

}  // namespace

void Reset_Anneal_State() noexcept { Clear_Error_SAnn(); }

// Finds the SIM_ANN line, then takes the keyword lines after it in any order until the text ends
// or a TEMPARM or ALGOR_T line fails to read. Those two are required; other keywords are optional
// and leave the defaults of a fresh SimAnn_Conditions_Type when absent. Lines with an unknown
// keyword are passed over.
void Read_SimAnn_Conditions(const structure_io::File_Lines_Type& lines, SimAnn_Conditions_Type& c) {
  c = SimAnn_Conditions_Type{};
  // Nlines may exceed the number of strings actually held, so the smaller count bounds the
  // indexing.
  const int n = std::min<int>(lines.Nlines, static_cast<int>(lines.Line.size()));
  int start = -1;
  for (int i = 0; i < n; ++i) {
    // The opening line is compared as written and must start with SIM_ANN in capitals, while the
    // keywords below are matched on an upper-cased copy.
    if (lines.Line[i].compare(0, 7, "SIM_ANN") == 0) {
      start = i;
      break;
    }
  }
  if (start < 0) {
    set_error(SAnn_Error, SAnn_Error_Text, " => No Simulated Annealing conditions in input file ");
    return;
  }
  SAnn_Error_Line = 0;
  bool temparm = false, algor = false;
  int failed_line = 0;
  for (int i = start + 1; i < n; ++i) {
    const std::string& raw = lines.Line[i];
    const std::string line = strings::Upper_Case_Copy(columns(raw, 1, 80));
    const std::string_view key = columns(line, 1, 7);
    if (key == "COSTNAM") {
      // The name comes from the raw line, not the upper-cased one, so its case survives. A '!'
      // within the first 80 columns ends it; without one the whole line counts, beyond column 80
      // too.
      std::string_view first80 = columns(raw, 1, 80);
      std::size_t bang = first80.find('!');
      std::string_view name = bang == std::string_view::npos ? textio::trim_right(raw) : first80.substr(0, bang);
      // Drops the seven keyword columns. A line with nothing after them gives a blank name, which
      // the validation later replaces by a default.
      name = name.size() > 7 ? name.substr(7) : std::string_view{};
      name = textio::trim_left(name);
      c.cost_function_name = textio::padded(name.substr(0, std::min<std::size_t>(name.size(), kCostNameLength)),
                                            kCostNameLength);
    } else if (key == "THRESHO") {
      // The value follows the keyword word, however many of its letters are
      // written (THRESHO, THRESHOLD): skip the word, then read a real.
      std::string_view rest = columns(line, 8, 80);
      // Only seven letters were matched, so the rest of a longer keyword is still in front of the
      // number: "THRESHOLD 25.0" leaves "LD 25.0", and k = 2 moves the read on to " 25.0".
      std::size_t k = 0;
      while (k < rest.size() && rest[k] != ' ') ++k;
      float v = 0.0f;
      if (!read_all(rest.substr(k), {&v}) || !std::isfinite(v)) {
        set_error(SAnn_Error, SAnn_Error_Text, " => Unable to read the cost threshold (Error in line ", i + 1,
                  ": THRESHOLD value)");
        // A bad threshold ends the reading at once, whereas a bad TEMPARM or ALGOR_T line leaves
        // the loop and is reported at the end.
        return;
      }
      c.threshold = v;
    } else if (key == "TEMPARM") {
      // Values are read into locals and copied over only after the whole line has been read, so a
      // line that fails halfway changes nothing in c.
      float t = c.T_ini, a = c.anneal;
      int nt = c.num_temps;
      if (!read_all(columns(line, 8, 80), {&t, &a, &nt})) {
        failed_line = i + 1;
        break;
      }
      c.T_ini = t;
      c.anneal = a;
      c.num_temps = nt;
      temparm = true;
    } else if (key == "ALGOR_T") {
      int na = c.nalgor, nc = c.num_conf, nm = c.nm_cycl, nth = c.num_therm;
      float ac = c.accept;
      if (!read_all(columns(line, 8, 80), {&na, &nc, &nm, &nth, &ac})) {
        failed_line = i + 1;
        break;
      }
      c.nalgor = na;
      c.num_conf = nc;
      c.nm_cycl = nm;
      c.num_therm = nth;
      c.accept = ac;
      algor = true;
    } else if (key == "SEEDVAL") {
      int s = 0;
      // An unreadable seed is not an error: it becomes 0, which Set_Random_Seed takes as the
      // request to seed from the clock.
      c.seed = read_all(columns(line, 8, 80), {&s}) ? s : 0;
    } else if (key == "INITCON") {
      std::string_view rest = textio::trim_left(columns(line, 8, 80));
      // Three letters decide: RAN, in any case, keeps the default initconfig, and anything else, a
      // blank field included, sets it to 1, the given configuration.
      if (rest.substr(0, std::min<std::size_t>(3, rest.size())) != "RAN") c.initconfig = 1;
    }
  }
  if (temparm && algor) return;
  // The 1-based number of the line that stopped the loop, or 0 when a required line was simply
  // never met.
  SAnn_Error_Line = failed_line;
  if (!temparm) {
    set_error(SAnn_Error, SAnn_Error_Text,
              " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps "
              "num_therm)");
  } else {
    set_error(SAnn_Error, SAnn_Error_Text,
              " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  "
              "nm_cycl   num_therm)");
  }
}

void Write_SimAnn_Conditions(std::ostream& out, const SimAnn_Conditions_Type& c) {
  out << "\n     ====================================\n"
      << "     =  SIMULATED ANNEALING CONDITIONS  =\n"
      << "     ====================================\n\n"
      << " =>               Cost Function name: " << textio::trim_right(c.cost_function_name) << '\n'
      << " =>              Initial Temperature: " << textio::fmt_f(c.T_ini, 8, 3) << '\n'
      << " =>                 Annealing Factor: " << textio::fmt_f(c.anneal, 8, 3) << '\n'
      << " =>   Maximum number of Temperatures: " << textio::fmt_i(c.num_temps, 4) << '\n'
      << (c.nalgor == 0 || c.nalgor == 1 ? " => Corana's variable step algorithm  \n"
                                         : " => Const. step conventional algorithm \n")
      << " =>  Number of Montecarlo cycles/Temp: " << textio::fmt_i(c.nm_cycl, 4) << '\n'
      << " =>   Number of thermalization cycles: " << textio::fmt_i(c.num_therm, 4) << '\n';
  // The threshold is listed only for several configurations, since the multi-configuration run is
  // what compares average costs with it.
  if (c.num_conf > 1) {
    out << " => Number of paralell configurations: " << textio::fmt_i(c.num_conf, 8) << '\n'
        << " =>   Cost threshold for good configs: " << textio::fmt_f(c.threshold, 8, 3) << '\n';
  } else {
    out << " => Conventional SAnn single configuration \n";
  }
  if (c.seed != 0) {
    out << " =>     Initial Seed selected by user: " << textio::fmt_i(c.seed, 8) << '\n';
  } else {
    out << " => Random Seed selected from system clock \n";
  }
  out << (c.initconfig != 0 ? " =>    Initial configuration as given  \n" : " =>    Initial random configuration \n");
}

namespace {

// Fills the fields that both vector types share. Each input span may be shorter than npar: a
// missing boundary code becomes 0, missing limits 0 and 0, a missing name blanks. The caller must
// have checked npar against kMaxStateParameters, because the indexing here does not.
template <class V>
void fill_common(int npar, std::span<const int> bcond, std::span<const std::array<float, 3>> bounds,
                 std::span<const std::string> names, std::span<const int> codes, V& vs) {
  for (int i = 0; i < npar; ++i) {
    const auto u = static_cast<std::size_t>(i);
    vs.code[u] = 1;
    vs.bcond[u] = u < bcond.size() ? bcond[u] : 0;
    vs.low[u] = u < bounds.size() ? bounds[u][0] : 0.0f;
    vs.high[u] = u < bounds.size() ? bounds[u][1] : 0.0f;
    vs.names[u] = right_aligned_name(u < names.size() ? std::string_view(names[u]) : std::string_view{});
  }
  // Given codes replace the default 1 as far as they reach; with 5 parameters and 3 codes, the
  // last two stay varied.
  if (!codes.empty()) {
    for (int i = 0; i < npar && static_cast<std::size_t>(i) < codes.size(); ++i) vs.code[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(i)];
  }
}

// Checks the upper limit alone; zero or negative counts pass here and are rejected by the
// validation.
bool too_many(int npar) {
  if (npar <= kMaxStateParameters) return false;
  set_error(SAnn_Error, SAnn_Error_Text, " => Too many parameters! Simulated Anneling module limited to ",
            textio::fmt_i(kMaxStateParameters, 4), " parameters");
  return true;
}

}  // namespace

void Set_State_Vector(int npar, std::span<const int> bcond, std::span<const std::array<float, 3>> bounds,
                      std::span<const std::string> names, std::span<const float> values, State_Vector_Type& vs,
                      std::span<const int> codes) {
  // Tested before vs is reset, so a refused call leaves the caller's vector as it was.
  if (too_many(npar)) return;
  vs = State_Vector_Type{};
  vs.code.fill(1);
  for (auto& s : vs.names) s.assign(kStateNameLength, ' ');
  vs.npar = npar;
  fill_common(npar, bcond, bounds, names, codes, vs);
  for (int i = 0; i < npar; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // The third number of a bounds triple is the step, after the low and high limits that
    // fill_common takes.
    vs.step[u] = u < bounds.size() ? bounds[u][2] : 0.0f;
    // The start values go into best_config as well, so the vector has a defined best before a run
    // begins.
    vs.state[u] = vs.best_config[u] = u < values.size() ? values[u] : 0.0f;
  }
}

void Set_MultiState_Vector(int npar, int nconf, std::span<const int> bcond,
                           std::span<const std::array<float, 3>> bounds, std::span<const std::string> names,
                           std::span<const float> values, MultiState_Vector_Type& vs, std::span<const int> codes) {
  if (too_many(npar)) return;
  // nconf indexes the state and step tables below, so it must lie in 1 to kMaxConfigurations
  // before anything is written.
  if (nconf > kMaxConfigurations || nconf < 1) {
    set_error(SAnn_Error, SAnn_Error_Text, " => Wrong number of configurations! Simulated Anneling module limited to ",
              textio::fmt_i(kMaxConfigurations, 4), " configurations");
    return;
  }
  vs = MultiState_Vector_Type{};
  vs.code.fill(1);
  for (auto& s : vs.names) s.assign(kStateNameLength, ' ');
  vs.npar = npar;
  vs.nconf = nconf;
  fill_common(npar, bcond, bounds, names, codes, vs);
  for (int i = 0; i < npar; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const float v = u < values.size() ? values[u] : 0.0f;
    // The multi-configuration run takes its given starting point from best_config, not from state,
    // so this copy is what makes initconfig = 1 work.
    vs.best_config[u] = v;
    for (int j = 0; j < nconf; ++j) {
      vs.state[static_cast<std::size_t>(j)][u] = v;
      // Each configuration gets its own copy of the step, because the run adapts the steps of each
      // one separately.
      vs.step[static_cast<std::size_t>(j)][u] = u < bounds.size() ? bounds[u][2] : 0.0f;
    }
  }
}

namespace {

// Shared by the two validations; nconf is 1 for the single vector.
template <class V>
void validate(SimAnn_Conditions_Type& c, V& vs, int nconf) {
  if (vs.npar <= 0) {
    set_error(SAnn_Error, SAnn_Error_Text,
              " Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
    return;
  }
  if (vs.npar > kMaxStateParameters) {
    set_error(SAnn_Error, SAnn_Error_Text, " => Too many parameters! Simulated Anneling module limited to ",
              textio::fmt_i(kMaxStateParameters, 4), " parameters");
    return;
  }
  if (c.nm_cycl <= 1) {
    set_error(SAnn_Error, SAnn_Error_Text,
              " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL");
    return;
  }
  // Together with nm_cycl > 1 this leaves at least one counted cycle, and the run divides its
  // statistics by that number.
  if (c.num_therm >= c.nm_cycl) {
    set_error(SAnn_Error, SAnn_Error_Text, " Too many thermalization cycles: PROVIDE NUM_THERM < NM_CYCL (",
              c.num_therm, " >= ", c.nm_cycl, ")");
    return;
  }
  if (nconf < 1 || nconf > kMaxConfigurations) {
    set_error(SAnn_Error, SAnn_Error_Text, " Wrong number of configurations: PROVIDE 1 <= NUM_CONF <= ",
              kMaxConfigurations, " (", nconf, ")");
    return;
  }
  // Reached only when the counts are sound; an error left by an earlier call is cleared here, so
  // the flag tells of this validation.
  Clear_Error_SAnn();
  if (c.num_temps <= 0) c.num_temps = 1;
  if (c.num_therm < 0) c.num_therm = 0;
  if (c.initconfig < 0) c.initconfig = 0;
  if (c.nalgor < 0) c.nalgor = 0;
  // The run divides T_ini by this factor before its first temperature, so zero must not get
  // through.
  if (c.anneal <= 0.001f) c.anneal = 0.9f;
  if (c.T_ini <= 0.0f) c.T_ini = 5.0f;
  // accept is a percentage of accepted moves, so the default 0.01 means one move in ten thousand.
  if (c.accept <= 0.0f) c.accept = 0.01f;
  if (textio::is_blank(c.cost_function_name))
    c.cost_function_name = textio::padded("Unnamed Cost_function", kCostNameLength);
  int varied = 0;
  for (int i = 0; i < vs.npar; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (textio::is_blank(vs.names[u])) {
      // The number is formatted three wide and then trimmed, so the first parameter becomes
      // "Par_1", set at the right of its field like the given names.
      vs.names[u] = right_aligned_name("Par_" + std::string(textio::trim_left(textio::fmt_i(i + 1, 3))));
    }
    // A parameter with no room between its limits is fixed whatever code it was given. This also
    // catches limits that were never supplied, as both are then 0.
    if (std::fabs(vs.high[u] - vs.low[u]) < 1.0e-12f) vs.code[u] = 0;
    if (vs.code[u] != 0) ++varied;
  }
  // Checked last, after codes have been zeroed above. The run divides by the number of varied
  // parameters and relies on its being at least 1.
  if (varied == 0) {
    set_error(SAnn_Error, SAnn_Error_Text, " No varied parameter in the vector state: every parameter is fixed");
  }
}

}  // namespace

void Validate_State_Vector(SimAnn_Conditions_Type& c, State_Vector_Type& vs) { validate(c, vs, 1); }

// The number of configurations checked is that of the vector, not num_conf of the conditions.
void Validate_MultiState_Vector(SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs) {
  validate(c, vs, vs.nconf);
}

void Write_State_Vector(std::ostream& out, const State_Vector_Type& vs, std::string_view title) {
  out << "\n     =================================================\n"
      << "     => SIMULATED ANNEALING STATE VECTOR: " << textio::trim_right(title) << '\n'
      << "     =================================================\n\n"
      << "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf\n";
  for (int i = 0; i < vs.npar; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // The field widths follow the header line above, so a changed width needs the header changed
    // too. Names are cut to 8 characters here and to 12 in the multi-state listing.
    out << textio::fmt_i(i + 1, 6) << "   " << left_name(vs.names[u], 8) << textio::fmt_f(vs.state[u], 12, 5)
        << textio::fmt_f(vs.low[u], 12, 5) << textio::fmt_f(vs.high[u], 12, 5) << textio::fmt_i(vs.bcond[u], 7)
        << textio::fmt_f(vs.step[u], 12, 5) << textio::fmt_i(vs.code[u], 7) << textio::fmt_f(vs.best_config[u], 12, 5)
        << '\n';
  }
}

void Write_MultiState_Vector(std::ostream& out, const MultiState_Vector_Type& vs, std::string_view title,
                             bool with_costs) {
  out << "\n     =========================================================\n"
      << "     => SIMULATED ANNEALING MULTI-STATE VECTOR: " << textio::trim_right(title) << '\n'
      << "     =========================================================\n\n"
      << "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf";
  // One heading per configuration stands over two columns of 12, the value and its step, which the
  // row loop writes in the same order.
  for (int j = 0; j < vs.nconf; ++j) out << "      Value&Step Conf#" << textio::fmt_i(j + 1, 2);
  out << '\n';
  for (int i = 0; i < vs.npar; ++i) {
    const auto u = static_cast<std::size_t>(i);
    out << textio::fmt_i(i + 1, 6) << "   " << left_name(vs.names[u], 12) << textio::fmt_f(vs.low[u], 12, 5)
        << textio::fmt_f(vs.high[u], 12, 5) << textio::fmt_i(vs.bcond[u], 6) << textio::fmt_i(vs.code[u], 6)
        << textio::fmt_f(vs.best_config[u], 12, 5);
    for (int j = 0; j < vs.nconf; ++j) {
      const auto v = static_cast<std::size_t>(j);
      out << textio::fmt_f(vs.state[v][u], 12, 5) << textio::fmt_f(vs.step[v][u], 12, 5);
    }
    out << '\n';
  }
  if (with_costs) {
    out << "\n  ==> Cost Function values of the different configurations\n\n";
    for (int j = 0; j < vs.nconf; ++j)
      out << "      Cost#" << textio::fmt_i(j + 1, 2) << ':' << textio::fmt_f(vs.cost[static_cast<std::size_t>(j)], 10, 4);
    out << '\n';
  }
}

// Brings the first n values back between their limits: code 0 clamps to the nearer limit, any
// other code wraps by one range. With limits 0 and 360, a value of 370 becomes 360 when clamped
// and 10 when wrapped. All spans must hold at least n elements. A wrap moves by one turn, so it
// expects values less than one range outside.
void Apply_Boundary_Conditions(int n, std::span<float> v, std::span<const float> low, std::span<const float> high,
                               std::span<const int> bcond) noexcept {
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (bcond[u] == 0) {
      v[u] = std::min(high[u], std::max(low[u], v[u]));
    } else {
      const float range = high[u] - low[u];
      if (range == 0.0f) {  // limits that coincide: no wrap keeps it between them
        v[u] = low[u];
        continue;
      }
      if (v[u] < low[u]) v[u] += range;
      if (v[u] > high[u]) v[u] -= range;
    }
  }
}

// Wraps a trial value into its limits even when the step was longer than the range. With limits 0
// and 360, 370 becomes 10 after one turn; 1000 becomes 640, still outside, and the modulo brings
// it to 280.
float detail::periodic_trial(float v, float low, float high) noexcept {
  const float range = high - low;
  // Limits that coincide hold the parameter where they are; inverted or
  // unset ones give no turn to reduce by.
  if (range == 0.0f) return low;
  // Written as a negated comparison so that a NaN range also returns v unchanged.
  if (!(range > 0.0f)) return v;
  if (v < low) v += range;
  if (v > high) v -= range;
  // The single turn above handles short steps; this reduction is for what is left, and the clamp
  // catches a result that rounding puts just outside a limit.
  if (v < low || v > high) v = std::clamp(low + modulo(v - low, range), low, high);
  return v;
}

// Only the first element of seed is used. A nonzero value gives the same generator state on each
// call, so a run can be repeated; zero or an empty span takes the clock.
void Set_Random_Seed(std::span<const int> seed) noexcept {
  std::int32_t s = seed.empty() ? 0 : seed[0];
  if (s == 0) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    // Two successive groups of 31 bits of the nanosecond count form the two words; the mask keeps
    // both non-negative in a signed 32-bit integer.
    random::RandomSeed rs{static_cast<std::int32_t>(ns & 0x7fffffffU),
                          static_cast<std::int32_t>((ns >> 31) & 0x7fffffffU)};
    random::put_random_seed(rs);
    return;
  }
  // The second word follows from the first by a fixed odd-multiplier mix.
  const auto u = static_cast<std::uint32_t>(s);
  // The product is taken in unsigned arithmetic, where overflow wraps by definition; in signed
  // integers it would be undefined.
  const std::uint32_t second = (u * 2654435761U) ^ 0x5bd1e995U;
  random::put_random_seed({s, static_cast<std::int32_t>(second)});
}

}  // namespace tavelox::anneal
