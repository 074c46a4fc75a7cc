// The simulated-annealing run (job mode |Cry| = 3): per phase with |Irf| = 4
// the work table, the start configuration and location map, one move per
// parameter and cycle accepted by the Metropolis rule at T_k = T_ini
// Anneal^(k-1), the adaptive steps, the kept solutions, the .anl/.cfg/.snl
// logs and the screen, listing and summary lines; then solution 1 is put
// back and the solution files are written. Costs are in the units of the
// chosen cost (R-factor in % or reduced chi-square); temperatures likewise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "foundations/random_continuous.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/search/search.h"
#include "refine/search/search_anneal.h"
#include "refine/search/search_anneal_internal.h"
#include "refine/search/search_internal.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::search {

namespace tio = tavelox::textio;
using detail::ix;

namespace {

// The run neither opens nor closes these two units; it writes to them through write_unit, which
// tests first whether the unit is open.
constexpr int kListingUnit = 7;
constexpr int kSummaryUnit = 8;

// The members have two lifetimes. The records and non_finite_reported are cleared at the start of
// each run, while the override and the two label flags last until Reset_Annealing. A second run
// without that reset therefore writes its nuclear frames without labels.
struct Run_State {
  Cost_Override override_cost = nullptr;
  std::vector<Annealing_Run_Record> records;
  bool orbit_labels_written = false;   // Write_Atom_Orbits
  bool frame_labels_written = false;   // the .snl nuclear frames
  bool non_finite_reported = false;
};
// The static inside the function is built on first use, so it exists for whichever caller comes
// first, independent of the initialisation order of the sources.
Run_State& run_state() noexcept {
  static Run_State s;
  return s;
}

// A line for a closed unit is dropped silently, so callers need no test of their own.
void write_unit(int unit, const std::string& line) {
  if (tio::unit_is_open(unit)) tio::write_record(unit, line);
}
void write_listing(const std::string& line) {
  write_unit(kListingUnit, line);
  write_unit(kSummaryUnit, line);
}
void screen_and_listing(const std::string& line) {
  job::Write_Screen_Line(line);
  write_listing(line);
}

// Gives the offset that turns an atom's place within its phase into its place in the job's atom
// list: atom j is job::Atom(offset + j). With Nat 5 and 3 in the first two phases, phase 3 has
// offset 8. A negative Nat counts as zero.
int atoms_before(int phase) noexcept {
  int n = 0;
  for (int k = 1; k < phase; ++k) n += std::max(0, job::Phase(k).Nat);
  return n;
}

// Takes a parameter number counted from 1, not a position in the run's vectors. The result has
// eight characters in every case: short names are padded, longer ones cut and numbers outside the
// table give blanks, which keeps the columns below aligned.
std::string name8(int number) {
  const auto& a = job::Job().Arrays;
  if (number < 1 || static_cast<std::size_t>(number) > a.NAMPAR.size()) return std::string(8, ' ');
  std::string s(a.NAMPAR(ix(number)).view());
  s.resize(8, ' ');
  return s;
}

// Blocks of 8 parameters: names, numbers, then one line per value row.
void parameter_blocks(const std::vector<int>& numbers, const std::vector<std::vector<float>>& rows, bool screen,
                      bool listing) {
  const int n = static_cast<int>(numbers.size());
  // Each pass prints up to eight columns, so 20 parameters give blocks of 8, 8 and 4. Each row in
  // rows must hold at least as many values as there are numbers, since both are read with the same
  // index.
  for (int b = 0; b < n; b += 8) {
    std::string names = "  ", nums = "  ";
    std::vector<std::string> vals(rows.size(), "  ");
    for (int i = b; i < std::min(n, b + 8); ++i) {
      const auto iu = static_cast<std::size_t>(i);
      // One blank and the eight-character name make nine characters, the same width as the number
      // and value fields put below it.
      names += " " + name8(numbers[iu]);
      tio::put_i(nums, numbers[iu], 9);
      for (std::size_t r = 0; r < rows.size(); ++r) tio::put_f(vals[r], rows[r][iu], 9, 4);
    }
    auto out = [&](const std::string& l) {
      if (screen) job::Write_Screen_Line(l);
      if (listing) write_listing(l);
    };
    out(names);
    out(nums);
    for (const auto& v : vals) out(v);
  }
}

std::string log_header_names(const std::vector<int>& numbers) {
  std::string s;
  // Two blanks and eight characters match the ten-wide values of log_values. Both functions stop
  // at kLogColumns, so names and values stay paired when there are more parameters than columns.
  for (std::size_t i = 0; i < numbers.size() && i < static_cast<std::size_t>(kLogColumns); ++i)
    s += "  " + name8(numbers[i]);
  return s;
}
std::string log_values(const std::vector<float>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size() && i < static_cast<std::size_t>(kLogColumns); ++i) tio::put_f(s, v[i], 10, 4);
  return s;
}

bool has_domains(int phase) noexcept { return codes::Phase_Areas(phase).Domains.N_Domains >= 1; }

void write_qvb(int phase, int mode) {
  const auto& sv = cycle::Cycle_Services();
  // The service is tested before the file is opened, so without an installed writer simann.qvb is
  // not touched.
  if (!sv.Write_QVB_Files) return;
  if (tio::open_unit(kViewerUnit, "simann.qvb", tio::OpenMode::Write) != 0) return;
  sv.Write_QVB_Files(phase, 0, kViewerUnit, mode);
  tio::close_unit(kViewerUnit);
}

// A line of three blanks, then every image of every atom of the phase
// (3F14.8, 10X, species, two blanks, label); the labels only while
// `labels_written` is false, which it becomes.
void write_orbit_lines(int phase, int off, int unit, bool& labels_written) {
  tio::write_record(unit, "   ");
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  // Decided once, ahead of the atom loop, so that the whole first frame carries labels. Setting
  // the flag inside the loop and testing it there would label the first atom alone.
  const bool labels = !labels_written;
  // Room for eight images per operator and at least 48 in all: 4 operators give 48 places, 12 give
  // 96.
  std::vector<tavelox::Vec3<float>> orbit(std::max<std::size_t>(spg.Ops.size() * 8, 48));
  for (int j = 1; j <= job::Phase(phase).Nat; ++j) {
    const job::Atom_Record& at = job::Atom(off + j);
    int n = 0;
    tavelox::symmetry::Orbit_Of_Point({at.P[job::atom_index::kX], at.P[job::atom_index::kY], at.P[job::atom_index::kZ]},
                                      spg, n, orbit);
    std::string label(16, ' ');
    if (labels) {
      std::string sp(at.Species.view()), lb(at.Label.view());
      sp.resize(4, ' '), lb.resize(6, ' ');
      label = sp + "  " + lb + "    ";
    }
    for (int m = 0; m < n; ++m) {
      std::string line;
      for (std::size_t c = 0; c < 3; ++c) {
        float x = orbit[static_cast<std::size_t>(m)][c];
        // Brings the coordinate into [0, 1): -0.25 becomes 0.75. A tiny negative value such as
        // -1e-9 rounds to exactly 1.0 in float after the floor is taken off, and the next test
        // turns that into 0.
        x -= std::floor(x);
        if (x >= 1.0f) x -= 1.0f;
        tio::put_f(line, x, 14, 8);
      }
      tio::write_record(unit, line + std::string(10, ' ') + label);
    }
  }
  labels_written = true;
}

void snl_header(int pattern, int phase) {
  const auto& jd = job::Job();
  const job::Phase_Control& pc = job::Phase(phase);
  tio::write_record(kSnlUnit, "   Zenthrop Simulated Annealing for: " + std::string(jd.Files.Title.trimmed()));
  // The product is formed in 64 bits and capped to fit the four-character field: 200 temperatures
  // of 100 cycles would be 20000 frames and are written as 9999.
  tio::write_record(kSnlUnit, "NFRAMES " + tio::fmt_i(std::min<long long>(
                                               static_cast<long long>(jd.Control.NumTemps) * jd.Control.Nconfg, 9999),
                                           4));
  std::string cell = "CELL ";
  const auto& c = codes::Phase_Areas(phase).Cell;
  for (std::size_t i = 0; i < 3; ++i) tio::put_f(cell, c.Cell_Lengths[i], 12, 7);
  for (std::size_t i = 0; i < 3; ++i) tio::put_f(cell, c.Cell_Angles[i], 12, 7);
  tio::write_record(kSnlUnit, cell);
  tio::write_record(kSnlUnit, "LATT " + std::string(codes::Phase_Areas(phase).Space_Group.Lattice_Type.view()));
  const int jbt = pc.Jbt;
  if (jbt == 0 || jbt == 4) {
    tio::write_record(kSnlUnit, "Crystal Structure ");
  } else if (std::abs(jbt) == 1 || std::abs(jbt) == 5) {
    tio::write_record(kSnlUnit, "Magnetic Structure ");
    const bool user0 = std::abs(jbt) == 5 && job::Phase_Pattern(phase, pattern).Irf == 0;
    // With Nvk_Negative set to 'Y' half of the vectors are counted, so Nvk = 4 gives 2.
    int nv = pc.Nvk_Negative == 'Y' ? pc.Nvk / 2 : pc.Nvk;
    if (user0) ++nv;
    tio::write_record(kSnlUnit, "VECK " + tio::fmt_i(nv, 3));
    auto vec_line = [&](int num, int v) {
      std::string l = "Vk_" + tio::fmt_i(num, 1) + " ";
      for (std::size_t i = 0; i < 3; ++i) tio::put_f(l, codes::Vector(phase, v).K[i].Value, 9, 5);
      tio::write_record(kSnlUnit, l);
    };
    if (user0) {
      tio::write_record(kSnlUnit, "Vk_1    0.00000  0.00000  0.00000");
      vec_line(2, 1);
    } else {
      for (int v = 1; v <= std::min(nv, codes::kMaxVectors); ++v) vec_line(v, v);
    }
  }
}

// What stays fixed while a phase is searched. Its atoms are off + 1 to off + nat; its reflection
// rows are first to last, of which the search cost uses start to last, and obs is the observed sum
// that goes with that cost. The run's vectors are indexed by position i from 0 to N - 1, and
// numbers[i] gives the parameter number needed for the limits, names and solutions.
struct Phase_Run {
  int p = 0, k = 0, off = 0, nat = 0, N = 0, first = 0, last = 0, start = 0;
  double obs = 0.0;
  std::vector<int> numbers;
};

// The single way to a cost during the moves. The job data must already hold the configuration to
// be judged, because no parameter values are passed. Both counters advance before the call, so an
// override sees 1 on its first evaluation; current is the cost held before the move and is used by
// the override alone.
float evaluate(const Phase_Run& pr, int& evaluations, float current) {
  auto& jd = job::Job();
  ++jd.Cycle.Cycle_Number;
  ++evaluations;
  if (run_state().override_cost != nullptr) return run_state().override_cost(pr.p, pr.k, evaluations, current);
  float c = 0.0f;
  Annealing_Cost(pr.p, pr.k, pr.off, pr.last, pr.start, pr.obs, c);
  return c;
}

// Several places may carry the same number through their codes; the value of the first one met in
// the walk stands for the parameter. A number that no place carries gives 0.
float value_of_number(const Phase_Run& pr, int n) {
  float v = 0.0f;
  bool found = false;
  detail::walk_items(pr.p, pr.k, pr.off, pr.nat, true, [&](float& x, int num, float) {
    if (!found && num == n) v = x, found = true;
  });
  return v;
}

// Writes values into the job data: the first place of a number takes the value
// and every further place moves by its multiplier times the first's change.
void write_configuration(const Phase_Run& pr, const std::vector<float>& x) {
  auto& a = job::Job().Arrays;
  detail::clear_iana();
  // Holds, per parameter, how far its first place moved. It can be filled during the same walk
  // because the first place is by definition met before the places that follow it.
  std::vector<float> change(static_cast<std::size_t>(pr.N), 0.0f);
  auto index_of = [&](int n) {
    for (int i = 0; i < pr.N; ++i)
      if (pr.numbers[static_cast<std::size_t>(i)] == n) return i;
    return -1;
  };
  detail::walk_items(pr.p, pr.k, pr.off, pr.nat, true, [&](float& v, int n, float mult) {
    const int i = index_of(n);
    // Places whose number is not in the run's list keep their value.
    if (i < 0 || static_cast<std::size_t>(n) > a.IANA.size()) return;
    const auto iu = static_cast<std::size_t>(i);
    // IANA marks the numbers already met, which is why it is cleared before the walk. Suppose the
    // first place goes from 0.20 to 0.25: the change is 0.05, and a later place at 0.80 with
    // multiplier -1 goes to 0.75. The change must be taken before v is overwritten.
    if (a.IANA(ix(n)) == 0) {
      change[iu] = x[iu] - v;
      v = x[iu];
      a.IANA(ix(n)) = 1;
    } else {
      v += mult * change[iu];
    }
  });
}

// The job's settings and data the run needs: reflections and parameters of
// the pattern, more cycles than thermalising cycles, a positive start
// temperature and factor, a cost for every phase kind and observed
// intensities, and limits that make a range (lower at most upper) for every
// parameter. False after the stop box.
bool annealing_job_valid(int p, int nph, int N) {
  auto& jd = job::Job();
  auto& a = jd.Arrays;
  const auto& ctl = jd.Control;
  if (p < 1 || p > std::min(jd.Sizes.NPATT, job::kMaxPatterns) || !a.ICOD.allocated() || !a.ILI.allocated() ||
      !a.IANA.allocated()) {
    job::Stop_Warning_Message(" => Simulated annealing: no reflections or parameters for pattern " + std::to_string(p),
                              1);
    return false;
  }
  // The statistics divide by the number of sampled cycles, Nconfg - NumThCyc, so at least one must
  // remain.
  if (ctl.Nconfg <= ctl.NumThCyc) {
    job::Stop_Warning_Message(" => Simulated annealing: NCyclM (" + std::to_string(ctl.Nconfg) +
                                  ") must exceed NumThCyc (" + std::to_string(ctl.NumThCyc) + ")",
                              1);
    return false;
  }
  // The negated comparisons also catch values that are not numbers, since every ordered comparison
  // with NaN is false. Infinity passes them and needs the separate tests.
  if (!(ctl.T_ini > 0.0f) || !(ctl.Anneal > 0.0f) || !std::isfinite(ctl.T_ini) || !std::isfinite(ctl.Anneal)) {
    job::Stop_Warning_Message(" => Simulated annealing: T_ini and Anneal must be positive", 1);
    return false;
  }
  // The moves clamp to and fold into [lower, upper]: swapped limits (or
  // limits that are no numbers) give no range.
  for (int i = 0; i < N; ++i) {
    const int num = a.ILI(static_cast<std::size_t>(i));
    if (num < 1 || static_cast<std::size_t>(num) > a.VLIM1.size() || static_cast<std::size_t>(num) > a.VLIM2.size())
      continue;
    const float lo = a.VLIM1(ix(num)), hi = a.VLIM2(ix(num));
    // Written as a negation so that a NaN limit fails too. Equal limits pass and simply hold the
    // parameter at that value.
    if (!(lo <= hi)) {
      job::Stop_Warning_Message(
          " => Simulated annealing: the lower limit of parameter " + std::to_string(num) + " is above its upper limit",
          1);
      return false;
    }
  }
  for (int k = 1; k <= nph; ++k) {
    if (std::abs(job::Phase_Pattern(k, p).Irf) != 4) continue;
    if (!detail::Annealing_Kind_Supported(job::Phase(k).Jbt)) {
      job::Stop_Warning_Message(" => Simulated annealing: phase " + std::to_string(k) + " of kind Jbt = " +
                                    std::to_string(job::Phase(k).Jbt) + " has no annealing cost",
                                1);
      return false;
    }
    const int nr = reflections::Nrefl_Int(k, p);
    const int first = reflections::Integrated_Block_Offset(k, p) + 1;
    const int ipr = job::Pattern(p).Ipr;
    const bool profile = ipr == -1 || ipr == -2;
    // The observed sum divides the cost, or belongs to it, in one of two forms: profile patterns
    // (Ipr -1 or -2) use the profile's own sum, the others the sum over the phase's rows. Only the
    // form in use is tested.
    if (!profile && detail::observed_sum(p, k, first, first + nr - 1) <= 0.0) {
      job::Stop_Warning_Message(" => Simulated annealing: no observed intensity for phase " + std::to_string(k), 1);
      return false;
    }
    if (profile && jd.Phase_Areas.Profile_Intensity.Sum_Yobs <= 0.0f) {
      job::Stop_Warning_Message(
          " => Simulated annealing: no observed profile intensity for phase " + std::to_string(k), 1);
      return false;
    }
  }
  return true;
}

// A limits line whose number no code of the searched phases carries is drawn
// and listed, but moves nothing (" 99 ... Z_Fe1" for a parameter 3): the
// screen and the listing say so before the run.
void warn_uncarried_numbers(int p, int nph, int N) {
  // Indexed by limits line, not by parameter number. It gathers over all searched phases, because
  // a parameter carried by one phase alone is still a valid one.
  std::vector<bool> carried(static_cast<std::size_t>(N), false);
  for (int k = 1; k <= nph; ++k) {
    if (std::abs(job::Phase_Pattern(k, p).Irf) != 4) continue;
    Location_Map map;
    Locate_Refined_Parameters(p, k, std::max(0, job::Phase(k).Nat), atoms_before(k), N, map);
    for (std::size_t i = 0; i < map.Count.size() && i < carried.size(); ++i)
      if (map.Count[i] != 0) carried[i] = true;
  }
  const auto& a = job::Job().Arrays;
  for (int i = 0; i < N; ++i) {
    const int num = a.ILI(static_cast<std::size_t>(i));
    // A line with number 0 is passed over without a warning.
    if (carried[static_cast<std::size_t>(i)] || num == 0) continue;
    screen_and_listing(" => Warning! Limits line " + std::to_string(i + 1) + ": no code carries parameter " +
                       std::to_string(num) + " (" + std::string(tio::trim(name8(num))) +
                       "); its value moves nothing in the search");
  }
}

// Takes the position in the run's vectors and looks up the number itself; handing it a parameter
// number would read the limits of another parameter.
float lower_limit(const Phase_Run& pr, int i) {
  return job::Job().Arrays.VLIM1(ix(pr.numbers[static_cast<std::size_t>(i)]));
}
float upper_limit(const Phase_Run& pr, int i) {
  return job::Job().Arrays.VLIM2(ix(pr.numbers[static_cast<std::size_t>(i)]));
}

// The steps of the parameters and the start configuration: the current
// values (InitConf 1), or values drawn uniform in their limits, the domain
// populations of a phase with domains drawn to sum to one; a drawn start is
// put into the job.
void start_configuration(const Phase_Run& pr, std::vector<float>& x, std::vector<float>& d) {
  auto& a = job::Job().Arrays;
  const auto& ctl = job::Job().Control;
  const int N = pr.N, k = pr.k;
  auto lo_of = [&](int i) { return lower_limit(pr, i); };
  auto hi_of = [&](int i) { return upper_limit(pr, i); };
  for (int i = 0; i < N; ++i) {
    const auto iu = static_cast<std::size_t>(i);
    const bool flagged = a.VX(iu) > 0.01f;
    // The first step is the whole range of the parameter when NAlgor is 0 and the parameter is not
    // flagged by VX; in the other cases it is the step given in DVX.
    d[iu] = (ctl.NAlgor != 0 || flagged) ? a.DVX(iu) : hi_of(i) - lo_of(i);
  }
  // The current values are already in the job data, so this branch only reads them and writes
  // nothing back.
  if (ctl.InitConf == 1) {
    for (int i = 0; i < N; ++i) x[static_cast<std::size_t>(i)] = value_of_number(pr, pr.numbers[static_cast<std::size_t>(i)]);
  } else {
    for (int i = 0; i < N; ++i) x[static_cast<std::size_t>(i)] = value_of_number(pr, pr.numbers[static_cast<std::size_t>(i)]);
    std::vector<bool> set(x.size(), false);
    if (has_domains(k)) {
      std::vector<int> flagged;
      for (int i = 0; i < N; ++i)
        if (a.VX(static_cast<std::size_t>(i)) > 0.01f) flagged.push_back(i);
      if (!flagged.empty()) {
        std::vector<double> u;
        double sum = 0.0;
        for (int i : flagged) {
          u.push_back(tavelox::random::uniform_deviate() * (hi_of(i) - lo_of(i)) + lo_of(i));
          sum += u.back();
        }
        const int last_flag = flagged.back();
        // One more draw than there are flagged parameters, made in the limits of the last flagged
        // one. It stands for the population that has no parameter of its own and is fixed by the
        // sum.
        u.push_back(tavelox::random::uniform_deviate() * (hi_of(last_flag) - lo_of(last_flag)) + lo_of(last_flag));
        sum += u.back();
        if (sum > 0.0) {
          for (std::size_t m = 0; m < flagged.size(); ++m) {
            // Dividing by the sum makes the populations add to one. Draws of 0.6 and 0.6 for two
            // flagged parameters and 0.3 for the remainder sum to 1.5 and give 0.4, 0.4 and 0.2.
            // The scaling can take a value outside its own limits.
            x[static_cast<std::size_t>(flagged[m])] = static_cast<float>(u[m] / sum);
            set[static_cast<std::size_t>(flagged[m])] = true;
          }
          auto& dom = codes::Phase_Areas(k).Domains;
          const int nd = std::clamp(dom.N_Domains, 1, codes::kMaxDomains);
          // The remainder goes straight into the last domain, in the second slot when the phase
          // has chirality. It is not in x, so write_configuration does not set it through this
          // list.
          dom.Pop[ix(nd)][dom.Chirality ? 1 : 0].Value = static_cast<float>(u.back() / sum);
        }
      }
    }
    // Every other parameter (flagged ones of a phase without domains too)
    // starts uniform in its limits.
    for (int i = 0; i < N; ++i) {
      const auto iu = static_cast<std::size_t>(i);
      if (set[iu]) continue;
      x[iu] = tavelox::random::uniform_deviate() * (hi_of(i) - lo_of(i)) + lo_of(i);
    }
    // The draws exist only in x until this call; the first cost would otherwise be that of the old
    // structure.
    write_configuration(pr, x);
  }
}

// The current structure after a cycle's moves: the viewer file (Ls2 4 or
// 5) or the frames of the multi-frame file (Ls2 6).
void write_cycle_frames(const Phase_Run& pr, int ls2) {
  const int k = pr.k;
  const int jbt = job::Phase(k).Jbt;
  // The phase kind selects the writer. Kinds 0 and 4 are written as nuclear, 1 and 5 of either
  // sign with mode -1 and 10 with mode -10, while kind 6 opens the viewer file here and uses its
  // own routine.
  if (ls2 == 4 || ls2 == 5) {
    if (jbt == 0 || jbt == 4) write_qvb(k, 0);
    else if (std::abs(jbt) == 1 || std::abs(jbt) == 5) write_qvb(k, -1);
    else if (std::abs(jbt) == 10) write_qvb(k, -10);
    else if (std::abs(jbt) == 6 && tio::open_unit(kViewerUnit, "simann.qvb", tio::OpenMode::Write) == 0) {
      Write_Current_Structure_View(k, kViewerUnit);
      tio::close_unit(kViewerUnit);
    }
  } else if (ls2 == 6 && tio::unit_is_open(kSnlUnit)) {
    if (jbt == 0 || jbt == 4) write_orbit_lines(k, pr.off, kSnlUnit, run_state().frame_labels_written);
    else if (std::abs(jbt) == 1 || std::abs(jbt) == 5 || std::abs(jbt) == 10)
      Write_Magnetic_Frame(k, pr.off, kSnlUnit);
  }
}

// The observed and calculated profile of the best configuration on the
// listing (profile-intensity patterns, Ipr -1 or -2).
void write_best_profile(int p) {
  const auto& jd = job::Job();
  const int ipr = job::Pattern(p).Ipr;
  if ((ipr == -1 || ipr == -2) && tio::unit_is_open(kListingUnit)) {
    write_unit(kListingUnit, " ");
    write_unit(kListingUnit, " ");
    write_unit(kListingUnit, std::string(92, '-'));
    write_unit(kListingUnit,
               "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
    write_unit(kListingUnit, std::string(92, '-'));
    write_unit(kListingUnit, " ");
    write_unit(kListingUnit, " ");
    const auto& list = jd.Phase_Areas.Profile_Intensity;
    // Npoi_Used is held to the stored points, so a count that is negative or too large cannot lead
    // the loop out of the list.
    const int npts = std::clamp(list.Npoi_Used, 0, static_cast<int>(list.Points.size()));
    for (int i = 0; i < npts; ++i) {
      const auto& pt = list.Points[static_cast<std::size_t>(i)];
      std::string l;
      // The columns are the abscissa, the observed and calculated values with the background
      // added, and the background. A point with Yobs 120 on a background of 30 is listed as 150.
      for (float v : {pt.X_Value, pt.Yobs + pt.Backg, pt.Ycal + pt.Backg, pt.Backg}) tio::put_f(l, v, 14, 5);
      write_unit(kListingUnit, l);
    }
  }
}

// The sums of one temperature's accepted moves.
struct Temperature_Sums {
  // The counts and sums take accepted moves of the sampled cycles only. last_de is different:
  // every parameter move sets it, accepted or not, as the stand-by for a temperature without an
  // accepted move.
  int nacc = 0, nswitch = 0;
  double sum_cost = 0.0, sum_abs = 0.0, sum_de = 0.0, sum_de2 = 0.0;
  float last_de = 0.0f;
};

// The statistics of one temperature: the acceptance, the mean cost, step,
// |dR| and heat capacity, the mean values and sigmas of the parameters (into
// VALX and SVALX), on the screen, the listing and the .anl log; the
// selector switches stop below 5 % accepted. pacc and mean_step for the
// stop tests.
void report_temperature(const Phase_Run& pr, int NT, float T, float E, double M, int Ns, Temperature_Sums ts,
                        bool& switching, const std::vector<float>& x, const std::vector<float>& S1,
                        const std::vector<float>& S2, const std::vector<float>& d, const std::string& label,
                        int configurations, Annealing_Run_Record& rec, double& pacc, float& mean_step) {
  auto& a = job::Job().Arrays;
  const int N = pr.N;
  pacc = 100.0 * ts.nacc / M;
  // Once cleared, the flag is not set again: the caller holds it across temperatures and phases,
  // so selector moves end for the rest of the run.
  if (switching && 100.0 * ts.nswitch / M < 5.0) switching = false;
  int nn = ts.nacc;
  rec.Accepted += ts.nacc;
  // With nothing accepted the means would divide by zero. The last cost change and the current
  // cost then act as a single sample, so the printed means stay defined and Cp comes out as 0. ts
  // is a copy, so the caller's sums are unchanged.
  if (nn == 0) {
    nn = 1;
    ts.sum_abs = std::fabs(ts.last_de), ts.sum_de = ts.last_de, ts.sum_de2 = static_cast<double>(ts.last_de) * ts.last_de;
    ts.sum_cost = E;
  }
  const float mean_cost = static_cast<float>(ts.sum_cost / nn);
  const float mean_abs = static_cast<float>(ts.sum_abs / nn);
  const double md = ts.sum_de / nn;
  // The heat capacity is the variance of the accepted cost changes over T squared. Changes of -1
  // and 1 have mean 0 and mean square 1, which at T = 2 gives 0.25.
  const float cp = static_cast<float>((ts.sum_de2 / nn - md * md) / (static_cast<double>(T) * T));
  std::vector<float> mean(x.size()), sd(x.size());
  double step = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    mean[i] = S1[i] / static_cast<float>(Ns);
    // The mean of squares less the squared mean can fall slightly below zero by rounding when a
    // parameter hardly moves; the absolute value keeps the square root real.
    sd[i] = std::sqrt(std::fabs(S2[i] / static_cast<float>(Ns) - mean[i] * mean[i]));
    const int num = pr.numbers[i];
    if (num >= 0 && static_cast<std::size_t>(num) < a.VALX.size()) a.VALX(static_cast<std::size_t>(num)) = mean[i];
    if (num >= 0 && static_cast<std::size_t>(num) < a.SVALX.size()) a.SVALX(static_cast<std::size_t>(num)) = sd[i];
    step += d[i];
  }
  mean_step = N > 0 ? static_cast<float>(step / N) : 0.0f;
  {
    std::string l1 = " => NT:" + tio::fmt_i(NT, 4) + " Temp:" + tio::fmt_f(T, 8, 4) +
                     " (%Acc):" + tio::fmt_f(static_cast<float>(pacc), 8, 4) + "  <Step>:" +
                     tio::fmt_f(mean_step, 8, 4) + "  " + label + ":" + tio::fmt_f(mean_cost, 8, 4);
    std::string l2 = "   Abs|R-F|:" + tio::fmt_f(mean_abs, 10, 4) + "     Cp:" + tio::fmt_g(cp, 14, 5) +
                     "     Num-RF-Evaluations: " + tio::fmt_i(configurations, 10);
    screen_and_listing(l1);
    screen_and_listing(l2);
    write_listing(" ");
    write_listing(" => Average value of parameters, sigmas and steps:");
    parameter_blocks(pr.numbers, {mean, sd, d}, true, true);
    std::string anl = tio::fmt_i(NT, 4);
    for (float v : {T, mean_cost, static_cast<float>(pacc), mean_step, cp}) tio::put_f(anl, v, 10, 4);
    write_unit(kAnlUnit, anl + log_values(mean));
  }
  ++rec.Temperatures;
}

// The steps adapted to the acceptance of each parameter (40 % to 60 %
// kept), each at most its range; a flagged step stays the user's.
void adapt_steps(const Phase_Run& pr, const std::vector<int>& acc, int Ns, const std::vector<float>& c,
                 std::vector<float>& d) {
  auto& a = job::Job().Arrays;
  const std::vector<float>& x = d;  // one entry per parameter
  auto lo_of = [&](int i) { return lower_limit(pr, i); };
  auto hi_of = [&](int i) { return upper_limit(pr, i); };
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (a.VX(i) > 0.01f) continue;  // a flagged step stays the user's
    const float r = static_cast<float>(acc[i]) / static_cast<float>(Ns);
    // With c = 2, an acceptance of 0.8 multiplies the step by 1 + 2 * 0.2 / 0.4 = 2, and one of
    // 0.2 divides it by 2. The extremes 1 and 0 give a factor of 3 either way, and the two
    // formulas join at 1 at the edges of the kept band.
    if (r > 0.6f) d[i] *= 1.0f + c[i] * (r - 0.6f) / 0.4f;
    if (r < 0.4f) d[i] /= 1.0f + c[i] * (0.4f - r) / 0.4f;
    // A step is never allowed to grow past the width of the limits, because a larger one reaches
    // no further value.
    d[i] = std::min(d[i], hi_of(static_cast<int>(i)) - lo_of(static_cast<int>(i)));
  }
}

// The domain populations of phase k scaled to sum to one.
void normalise_domain_populations(int k) {
  auto& dom = codes::Phase_Areas(k).Domains;
  const int nd = std::clamp(dom.N_Domains, 0, codes::kMaxDomains);
  double s = 0.0;
  for (int dd = 0; dd < nd; ++dd) s += dom.Pop[static_cast<std::size_t>(dd)][0].Value + dom.Pop[static_cast<std::size_t>(dd)][1].Value;
  // Populations that sum to zero or less are left as they are, since they cannot be scaled to one.
  if (s > 0.0)
    for (int dd = 0; dd < nd; ++dd)
      for (auto& pp : dom.Pop[static_cast<std::size_t>(dd)]) pp.Value = static_cast<float>(pp.Value / s);
}

// The end of a phase: the best solution into the job, its final cost (the
// phase's R_Bragg), the run record, and the best configurations on the
// screen and the listing.
void finish_phase(const Phase_Run& pr, float Ebest, int evaluations, Annealing_Run_Record& rec, const std::string& label,
                  int nref, std::size_t nx) {
  auto& jd = job::Job();
  auto& a = jd.Arrays;
  Run_State& rs = run_state();
  const auto& ctl = jd.Control;
  const int p = pr.p, k = pr.k;
  const int ipr = job::Pattern(p).Ipr;
  const int nsolu = std::clamp(ctl.Nsolu, 0, kSolutionsKept);
  // Must come before the cost below: the job data still holds the last accepted configuration,
  // which need not be the best one.
  Apply_Best_Solution(p, k, pr.off, pr.nat);
  // The final cost runs over all rows of the phase, from pr.first, and needs the observed sum of
  // all of them. It can therefore differ from Ebest, which was found on the rows from pr.start
  // when Num_Ref limits the search.
  double all_obs = job::Phase_Pattern(k, p).SumF2_Obs > 0.0f ? job::Phase_Pattern(k, p).SumF2_Obs
                                                              : detail::observed_sum(p, k, pr.first, pr.last);
  if (ipr == -1 || ipr == -2) all_obs = pr.obs;
  float final_cost = 0.0f;
  ++jd.Cycle.Cycle_Number;
  ++evaluations;
  if (rs.override_cost != nullptr)
    final_cost = rs.override_cost(p, k, evaluations, Ebest);
  else
    Annealing_Cost(p, k, pr.off, pr.last, pr.first, all_obs, final_cost);
  job::Phase_Pattern(k, p).R_Bragg = final_cost;
  rec.Evaluations = evaluations;
  rec.Best_Cost = Ebest;
  rec.Final_Cost = final_cost;
  rs.records.push_back(rec);
  // Best-configuration listing.
  const std::string head = "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:";
  job::Write_Screen_Line(std::string(64, ' '));
  job::Write_Screen_Line_Value(head, k, 0.0f, 1);
  write_listing(" ");
  write_listing("     " + head + tio::fmt_i(k, 3));
  write_listing(" ");
  const std::string refs = " -> Configuration parameters (" + tio::fmt_i(nref, 6) + " reflections):";
  screen_and_listing(refs);
  write_listing(" ");
  const std::string tl(tio::trim(label));
  // Nsolu may ask for more solutions than the search stored, so the smaller count ends the list.
  for (int s = 1; s <= std::min(nsolu, Filled_Solutions()); ++s) {
    const std::string sol = " Sol#:" + tio::fmt_i(s, 2) + " " + tl + ": " +
                            tio::fmt_f(Solutions().Best_Solution_Costs[ix(s)], 8, 3) + " :: ";
    job::Write_Screen_Line("   ");
    job::Write_Screen_Line(sol);
    write_listing(" ");
    write_listing(sol);
    std::vector<float> v(nx);
    // SOLUC is addressed by parameter number and solution, both counted from 1; a number outside
    // its first extent is printed as 0.
    for (std::size_t i = 0; i < nx; ++i) {
      const int num = pr.numbers[i];
      v[i] = a.SOLUC.allocated() && num >= 1 && static_cast<std::size_t>(num) <= a.SOLUC.extent(0)
                 ? a.SOLUC(ix(num), ix(s))
                 : 0.0f;
    }
    parameter_blocks(pr.numbers, {v}, true, true);
  }
  if (job::Phase(k).Jbt < 0) scattering::Write_Moment_Components(p, k, pr.off);
}

// One phase's search: the work vectors and the counts its steps share.
class Phase_Search {
 public:
  // Fixes the identity of the phase and its list of numbers. The reflection range, the observed
  // sum and the work vectors are still empty after this: Set_Up must succeed before Temperatures,
  // and Finish comes last.
  Phase_Search(int p, int k, int N, Run_State& rs) : rs_(rs) {
    const auto& a = job::Job().Arrays;
    pr.p = p, pr.k = k, pr.off = atoms_before(k), pr.nat = std::max(0, job::Phase(k).Nat), pr.N = N;
    pr.numbers.resize(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) pr.numbers[static_cast<std::size_t>(i)] = a.ILI(static_cast<std::size_t>(i));
    rec.Phase = k;
    label = Cost_Label(p, k);
  }

  // The headers, the reflections and tables, the start configuration; false
  // when the tables cannot be formed (the stop box has been shown).
  bool Set_Up(int ls2);
  // The temperatures down to a stop test; the selector switches stop (for
  // the later phases too) when too few of them are accepted.
  void Temperatures(int ls2, bool& switching);
  // The phase's closing lines and record.
  void Finish() { finish_phase(pr, Ebest, evaluations, rec, label, nref, x.size()); }

  Annealing_Run_Record rec;

 private:
  // The Metropolis test of a cost change at the current temperature.
  bool metropolis(float de) const {
    // This test has to come first. A NaN fails both comparisons below in ways that do not reject
    // it reliably.
    if (!std::isfinite(de)) return false;
    if (de <= 0.0f) return true;
    const float ratio = de / T;
    // A rise of 2 at T = 5 is accepted with probability exp(-0.4), about 0.67. Above the cutoff
    // the probability is set to 0, and as a deviate is never below 0 the move is then refused.
    const float pr_acc = ratio > kMetropolisCutoff ? 0.0f : std::exp(-ratio);
    return !(tavelox::random::uniform_deviate() >= pr_acc);
  }
  void keep_if_best();
  void parameter_moves(int cycle, Temperature_Sums& ts);
  void after_moves(int NT, int cycle, int ls2);
  void switch_moves(int cycle, Temperature_Sums& ts);

  Run_State& rs_;
  Phase_Run pr;
  std::string label;
  std::vector<float> x, d, c, S1, S2;
  std::vector<int> acc;
  Location_Map map;
  // configurations starts at 1 for the start configuration and counts the trial moves after it;
  // evaluations counts calls for a cost, including the first and the final one.
  int evaluations = 0, configurations = 1, nref = 0;
  float E = 0.0f, Ebest = 0.0f, T = 0.0f;
};

bool Phase_Search::Set_Up(int ls2) {
  auto& jd = job::Job();
  const auto& ctl = jd.Control;
  const int p = pr.p, k = pr.k, N = pr.N;
  // Headers.
  const std::string names = log_header_names(pr.numbers);
  std::string title(codes::Phase_Areas(k).Phase_Name_Line.view());
  title.resize(30, ' ');
  tio::write_record(kAnlUnit, "! " + title);
  tio::write_record(kAnlUnit, "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   " + names);
  tio::write_record(kCfgUnit, "! NT    Temp   R-optimum" + names);
  if (ls2 == 6) snl_header(p, k);
  // Reflections and the work table.
  const int nr = reflections::Nrefl_Int(k, p);
  pr.first = reflections::Integrated_Block_Offset(k, p) + 1;
  pr.last = pr.first + nr - 1;
  // The tables cover all rows of the phase, not just those searched, as the final cost needs every
  // row.
  if (!Form_Factor_Tables(p, k, pr.off, pr.last, pr.first, detail::Phase_Metric(p, k))) return false;
  nref = ctl.Num_Ref;
  if (nref <= 0 || nref > nr) nref = nr;  // for this phase; the job's Num_Ref is kept
  // The search uses the end of the block. With rows 1 to 200 and nref = 50, start is 151. A
  // Num_Ref that is zero, negative or above the row count means all rows, and start is then first.
  pr.start = std::max(pr.first, pr.last - nref + 1);
  pr.obs = detail::observed_sum(p, k, pr.start, pr.last);
  const int ipr = job::Pattern(p).Ipr;
  if (ipr == -1 || ipr == -2) pr.obs = jd.Phase_Areas.Profile_Intensity.Sum_Yobs;
  // Solutions of an earlier phase must not compete with this one's. The start configuration is
  // stored as the first entry below, so a solution exists even if no move improves on it.
  Clear_Solution_Store();
  // Steps and the start configuration.
  const auto size = static_cast<std::size_t>(N);
  // The value 2 in c sets how strongly adapt_steps reacts; nothing in the search changes it later.
  x.assign(size, 0.0f), d.assign(size, 0.0f), c.assign(size, 2.0f), S1.assign(size, 0.0f), S2.assign(size, 0.0f);
  acc.assign(size, 0);
  start_configuration(pr, x, d);
  Locate_Refined_Parameters(p, k, pr.nat, pr.off, N, map);
  E = evaluate(pr, evaluations, 0.0f);
  Ebest = E;
  Store_Solution(p, 1, 1, k, pr.off, pr.nat, E, 0);
  job::Write_Screen_Line(" ");
  screen_and_listing(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****");
  job::Write_Screen_Line(" ");
  screen_and_listing(" => Initial configuration cost: " + tio::fmt_f(E, 8, 2));
  screen_and_listing(" => Initial configuration state vector: ");
  parameter_blocks(pr.numbers, {x}, true, true);
  return true;
}

void Phase_Search::Temperatures(int ls2, bool& switching) {
  auto& jd = job::Job();
  const auto& ctl = jd.Control;
  const int p = pr.p, k = pr.k, N = pr.N;
  // One factor is taken out beforehand because the loop multiplies at its top. With T_ini = 10 and
  // Anneal = 0.9 the temperatures are 10, 9, 8.1 and so on.
  T = ctl.T_ini / ctl.Anneal;
  const int Ns = ctl.Nconfg - ctl.NumThCyc;
  // The number of sampled parameter moves, used to turn counts into percentages. max keeps it
  // above zero for a run without parameters.
  const double M = static_cast<double>(Ns) * std::max(N, 1);
  for (int NT = 1; NT <= ctl.NumTemps; ++NT) {
    T *= ctl.Anneal;
    Temperature_Sums ts;
    // The statistics belong to one temperature and restart here. The configuration, its cost and
    // the steps carry over, so each temperature continues where the previous one ended.
    std::fill(S1.begin(), S1.end(), 0.0f);
    std::fill(S2.begin(), S2.end(), 0.0f);
    std::fill(acc.begin(), acc.end(), 0);
    for (int cycle = 1; cycle <= ctl.Nconfg; ++cycle) {
      parameter_moves(cycle, ts);
      after_moves(NT, cycle, ls2);
      if (switching) switch_moves(cycle, ts);
    }
    // Statistics of the temperature.
    double pacc = 0.0;
    float mean_step = 0.0f;
    report_temperature(pr, NT, T, E, M, Ns, ts, switching, x, S1, S2, d, label, configurations, rec, pacc, mean_step);
    // Evaluated afresh with the plot argument set, because the last evaluation may have been that
    // of a rejected move.
    if (ls2 == 4) {
      float plotted = 0.0f;
      ++jd.Cycle.Cycle_Number;
      Annealing_Cost(p, k, pr.off, pr.last, pr.start, pr.obs, plotted, true);
      job::Update_Online_Plot(NT);
    }
    // Stop tests and steps.
    if (pacc <= ctl.Accept) break;
    if (ctl.NAlgor == 0 || ctl.NAlgor == 1) {
      if (mean_step < ctl.Accept) break;
      adapt_steps(pr, acc, Ns, c, d);
    }
    if (has_domains(k)) normalise_domain_populations(k);
  }
}

// An accepted configuration below the best so far into the solution store.
void Phase_Search::keep_if_best() {
  // The comparison is strict, so a later configuration of equal cost does not replace the earlier
  // one.
  if (E < Ebest) {
    Ebest = E;
    Store_Solution(pr.p, 1, configurations, pr.k, pr.off, pr.nat, E, 0);
  }
}

// One move of every refined parameter within its limits (wrapped for the
// periodic ones), kept by the Metropolis test or undone.
void Phase_Search::parameter_moves(int cycle, Temperature_Sums& ts) {
  const auto& ctl = job::Job().Control;
  const auto& a = job::Job().Arrays;
  const int p = pr.p, k = pr.k, N = pr.N;
  int overflow = N;
  for (int i = 0; i < N; ++i) {
    const auto iu = static_cast<std::size_t>(i);
    const float u = tavelox::random::uniform_deviate();
    // Maps a deviate from [0, 1) to a shift between -d and d: u = 0.75 with d = 0.2 moves the
    // value by 0.1.
    float xt = x[iu] + (2.0f * u - 1.0f) * d[iu];
    const float lo = lower_limit(pr, i), hi = upper_limit(pr, i);
    if (a.JPOUT(iu) != 0) {
      const float range = hi - lo;
      // One turn is enough for a step up to the range: in limits 0 to 1, -0.1 becomes 0.9.
      if (xt < lo) xt += range;
      if (xt > hi) xt -= range;
      // A step wider than the range (a user's step, a start outside the limits) is taken by whole turns.
      if (xt < lo || xt > hi)
        xt = range > 0.0f ? std::clamp(lo + (xt - lo) - range * std::floor((xt - lo) / range), lo, hi)
                          : std::clamp(xt, lo, hi);
    } else {
      xt = std::clamp(xt, lo, hi);
    }
    float delta = xt - x[iu];
    const int before = overflow;
    // The trial is made in the job data itself, which is what evaluate reads, so a refused move
    // has to be undone there as well.
    Apply_Configuration_Shift(p, k, i, overflow, map, delta);
    const int advanced = overflow - before;
    ++configurations;
    const float Et = evaluate(pr, evaluations, E);
    const float de = Et - E;
    ts.last_de = de;
    bool accept = delta != 0.0f || map.Count[iu] >= 0 ? metropolis(de) : false;
    if (!std::isfinite(Et)) {
      accept = false;
      ++rec.Rejected_Non_Finite;
      if (!rs_.non_finite_reported) {
        job::Write_Screen_Line(" => Simulated annealing: a configuration gave no finite cost; such moves are rejected");
        rs_.non_finite_reported = true;
      }
    }
    if (accept) {
      E = Et;
      x[iu] += delta;
      keep_if_best();
      // Moves of the thermalising cycles change the configuration and may set a new best, but they
      // stay out of the acceptance and the means.
      if (cycle > ctl.NumThCyc) {
        ++acc[iu], ++ts.nacc;
        ts.sum_cost += Et, ts.sum_abs += std::fabs(de), ts.sum_de += de, ts.sum_de2 += static_cast<double>(de) * de;
      }
    } else {
      // The counter is taken back to its value before the trial so that the reverse shift starts
      // from the same place as the forward one. x and E were not changed, so they need no repair.
      overflow -= advanced;
      float back = -delta;
      Apply_Configuration_Shift(p, k, i, overflow, map, back);
    }
    // Counts attempts, accepted or not, whereas acc and nacc count the accepted ones.
    if (cycle > ctl.NumThCyc) ++rec.Sampled;
  }
}

// After the cycle's moves: the configuration line, the frames, the sums of
// the sampled values.
void Phase_Search::after_moves(int NT, int cycle, int ls2) {
  if (tio::unit_is_open(kCfgUnit)) {
    std::string line = tio::fmt_i(NT, 4);
    tio::put_f(line, T, 10, 4);
    tio::put_f(line, E, 10, 4);
    tio::write_record(kCfgUnit, line + log_values(x));
  }
  write_cycle_frames(pr, ls2);
  // One sample per cycle, taken after all moves. A parameter whose move was refused adds its old
  // value again, as Metropolis sampling requires for correct means.
  if (cycle > job::Job().Control.NumThCyc)
    for (std::size_t i = 0; i < x.size(); ++i) S1[i] += x[i], S2[i] += x[i] * x[i];
}

// Switch moves of the real/imaginary selectors.
void Phase_Search::switch_moves(int cycle, Temperature_Sums& ts) {
  const auto& ctl = job::Job().Control;
  auto& ci = job::Phase(pr.k).Ci_Real_Imag;
  for (int s = 0; s < std::min(ctl.Var_RealImag, 12); ++s) {
    // Selectors are numbered 1 to 12; a number outside that range is taken to the nearest end.
    const int sel = std::clamp(ctl.RealImag_Switch[static_cast<std::size_t>(s)], 1, 12);
    int& v = ci[ix(sel)];
    const int old = v;
    // The draw ignores the present value, so a move may propose the value already set. v is a
    // reference into the phase, which makes the trial visible to evaluate and lets the rejection
    // simply write old back.
    v = tavelox::random::uniform_deviate() < 0.5f ? 0 : 1;
    ++configurations;
    const float Et = evaluate(pr, evaluations, E);
    const float de = Et - E;
    if (std::isfinite(Et) && metropolis(de)) {
      E = Et;
      keep_if_best();
      if (cycle > ctl.NumThCyc) {
        ++ts.nswitch, ++ts.nacc;
        ts.sum_cost += Et, ts.sum_abs += std::fabs(de), ts.sum_de += de, ts.sum_de2 += static_cast<double>(de) * de;
      }
    } else {
      v = old;
    }
  }
}

}  // namespace

// All four labels are 16 characters wide, so the report lines keep their columns; finish_phase
// trims the blanks. The order of the tests matters: the chi-square setting comes before the data
// type, and that before the profile case.
std::string Cost_Label(int pattern, int phase) {
  const auto& jd = job::Job();
  if (jd.Control.Chi2_Cost) return "<Chi-squared>   ";
  if (phase >= 1 && phase <= job::kMaxPhases && job::Phase_Pattern(phase, pattern).Itypdata == 2)
    return "<R-factor(Flip)>";
  const int ipr = job::Pattern(pattern).Ipr;
  if (ipr == -1 || ipr == -2) return "<Rp-Factor(y)>  ";
  return "<R-factor(F2)>  ";
}

// A null pointer returns the run to the built-in cost. The setting outlasts a run and is dropped
// by Reset_Annealing.
void Set_Cost_Override(Cost_Override f) noexcept { run_state().override_cost = f; }
// The reference is to the live list, which the next run clears; a caller that needs the records
// longer must copy them.
const std::vector<Annealing_Run_Record>& Last_Annealing_Run() noexcept { return run_state().records; }

void Simulated_Annealing_Run(int pattern, int n) {
  auto& jd = job::Job();
  auto& a = jd.Arrays;
  const int p = pattern;
  Run_State& rs = run_state();
  rs.records.clear();
  rs.non_finite_reported = false;
  detail::Reset_Cost_Warnings();
  const auto& ctl = jd.Control;
  const int nph = std::clamp(ctl.Nph, 0, job::kMaxPhases);
  // n is held to the size of the parameter list, which lets the later loops index ILI without a
  // further test.
  const int N = a.ILI.allocated() ? std::clamp(n, 0, static_cast<int>(a.ILI.size())) : 0;
  // Comes before the seeding, the files and the change of Derivative_Switch, so a refused job
  // leaves nothing to restore.
  if (!annealing_job_valid(p, nph, N)) return;
  warn_uncarried_numbers(p, nph, N);
  // Seeds: the eight words, or the seed itself when the words are not set.
  std::array<std::int32_t, 8> seed = ctl.Seed_Array;
  // The single seed is used only if all eight words are zero; one non-zero word is enough to keep
  // the array as given.
  if (std::all_of(seed.begin(), seed.end(), [](int v) { return v == 0; })) seed.fill(ctl.Seed_Random);
  job::Init_Random_Seed(std::span<const std::int32_t>(seed.data(), seed.size()));
  const bool derivative_switch = jd.Cycle.Derivative_Switch;
  // Switched off for the whole run. The old value is put back on both ways out below, and a new
  // return after this line must do the same.
  jd.Cycle.Derivative_Switch = false;
  jd.Cycle.Cycle_Number = 0;
  const std::string code(jd.Files.Control_Code.trimmed());
  const int ls2 = job::Pattern(p).Ls2;
  tio::open_unit(kAnlUnit, code + ".anl", tio::OpenMode::Write);
  tio::open_unit(kCfgUnit, code + ".cfg", tio::OpenMode::Write);
  tio::write_record(kAnlUnit, "! Simulated Anneling Run from Zenthrop 2000");
  tio::write_record(kCfgUnit, "! Simulated Anneling Run from Zenthrop 2000");
  if (ls2 == 6) {
    tio::open_unit(kSnlUnit, code + ".snl", tio::OpenMode::Write);
    Start_Magnetic_Frames();
  }
  // Held outside the phase loop so that a phase which stops the selector moves stops them for the
  // following phases too.
  bool switching = ctl.Var_RealImag > 0;
  bool stopped = false;
  for (int k = 1; k <= nph; ++k) {
    if (std::abs(job::Phase_Pattern(k, p).Irf) != 4) continue;
    Phase_Search search(p, k, N, rs);
    if (!search.Set_Up(ls2)) {
      stopped = true;  // the stop box has been shown; nothing more is written
      break;
    }
    search.Temperatures(ls2, switching);
    search.Finish();
  }
  tio::close_unit(kCfgUnit);
  tio::close_unit(kAnlUnit);
  if (tio::unit_is_open(kSnlUnit)) tio::close_unit(kSnlUnit);
  // The units are closed above for both outcomes; only the solution files and the profile are left
  // out after a failed set-up.
  if (stopped) {
    jd.Cycle.Derivative_Switch = derivative_switch;
    return;
  }
  Write_Solution_Phase_Blocks(p);
  write_best_profile(p);
  jd.Cycle.Derivative_Switch = derivative_switch;
}

// Makes one calculation of the structure factors with the present parameters, through the same
// tables and row function as the search, and leaves them in FF. No parameter is moved.
void Simulate_SX_Intensities(int pattern) {
  auto& jd = job::Job();
  auto& a = jd.Arrays;
  const int p = pattern;
  if (p < 1 || p > std::min(jd.Sizes.NPATT, job::kMaxPatterns) || !a.FF.allocated() || !a.CORR.allocated()) return;
  const bool derivative_switch = jd.Cycle.Derivative_Switch;
  jd.Cycle.Derivative_Switch = false;
  // Remembers the state of the flag so that the closing blank line appears only if this call
  // raised the warning.
  const bool extinction_warned_before = reflections::Extinction_Warning_Flag();
  // The magnetic-domain records of the first cycle (the integrated-intensity
  // dispatch writes them, with the same values, on the open domain file).
  const bool domain_records = cycle::Cycle_Driver().Cycle_Counter == 1 && job::Pattern(p).Hkl == 10 &&
                              tio::unit_is_open(integrated::kDomainUnit);
  for (int k = 1; k <= std::clamp(jd.Control.Nph, 0, job::kMaxPhases); ++k) {
    // Phases with |Irf| = 4 are taken in any mode; with Cry = 4 every phase is.
    if (std::abs(job::Phase_Pattern(k, p).Irf) != 4 && jd.Control.Cry != 4) continue;
    const int nr = reflections::Nrefl_Int(k, p);
    if (nr <= 0) continue;
    const int first = reflections::Integrated_Block_Offset(k, p) + 1, last = first + nr - 1;
    const int off = atoms_before(k), nat = std::max(0, job::Phase(k).Nat);
    const std::array<float, 6> metric = detail::Phase_Metric(p, k);
    // A failure ends the loop rather than the function, so the lines after it still restore
    // Derivative_Switch.
    if (!Form_Factor_Tables(p, k, off, last, first, metric)) break;
    // Cleared once per phase, ahead of its rows, so that nothing prepared for the previous phase
    // is taken as valid for this one.
    detail::Clear_Evaluation_Flags();
    ++jd.Cycle.Cycle_Number;
    const bool flipping = std::abs(job::Phase(k).Jbt) == 10 && job::Phase_Pattern(k, p).Itypdata == 2;
    for (int r = last; r >= first; --r) {
      const detail::Row_Indices ri = detail::Indices_Of_Row(p, k, r, metric);
      const std::size_t at = reflections::Row_Index(r, p);
      // Must be stored before the extinction correction below, which reads it.
      a.FF(at) = detail::Annealing_Structure_Factor(p, last, r, k, nat, off, ri);
      if (flipping) {
        // Flipping data take no extinction factor here, so the correction is set to one.
        a.CORR(at) = 1.0f;
      } else {
        // Again now that FF holds this calculation (the extinction models read it).
        const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
        reflections::Extinction_Correction(p, r, k, ri.h, ri.s2, pp.Jtyp == -1 ? reflections::REFS(r, 5, p) : pp.Lambda);
      }
      const int set = job::Phase(k).MagDom_Set;
      if (domain_records && set >= 1 && set <= job::kMaxDomainSets &&
          jd.Magnetic_Domain_Sets[ix(set)].N_Dom >= 1) {
        float again = 0.0f;
        const float ff = a.FF(at);
        integrated::Structure_Factor_Dispatch(p, r, k, job::Phase(k).Nsym, nat, off, job::Phase(k).Cen, ri.ih, ri.h,
                                              ri.s2, again, 1);
        // The dispatch is called for its records on the domain file. Its result in again is not
        // used, and FF gets back the value found above whatever the call left there.
        a.FF(at) = ff;
      }
    }
  }
  if (reflections::Extinction_Warning_Flag() && !extinction_warned_before) job::Write_Screen_Line(" ");
  jd.Cycle.Derivative_Switch = derivative_switch;
}

// ---------------------------------------------------------------------------
// Orbit listing and parameter bookkeeping.
// ---------------------------------------------------------------------------
void Write_Atom_Orbits(int phase, int atom_offset, int unit) {
  // Uses a flag of its own, apart from that of the annealing frames, so labels written in one
  // output do not suppress them in the other.
  write_orbit_lines(phase, atom_offset, unit, run_state().orbit_labels_written);
}

// Copies the present value of each numbered parameter into DVX, at the place of its number. The
// first place met in the walk decides, and IANA keeps later places with the same number from
// overwriting it. Entries whose number does not occur in the phase keep their old content.
void Snapshot_Phase_Parameters(int pattern, int phase, int atom_offset, int atom_count) {
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < a.IANA.size(); ++i) a.IANA(i) = 0;
  detail::walk_items(pattern, phase, atom_offset, atom_count, true, [&](float& v, int n, float) {
    if (static_cast<std::size_t>(n) > a.IANA.size() || static_cast<std::size_t>(n) > a.DVX.size()) return;
    if (a.IANA(ix(n)) != 0) return;
    a.IANA(ix(n)) = 1;
    a.DVX(ix(n)) = v;
  });
}

// Moves one parameter and all places tied to it. DERIV keeps the old value of the first place and
// SHF its change: setting 0.30 where 0.20 stood gives a shift of 0.10, and a tied place with
// multiplier 0.5 rises by 0.05. The IANA flags are cleared even when the number is then refused.
void Set_Configuration_Parameter(int pattern, int phase, int atom_offset, int atom_count, int number, float value) {
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < a.IANA.size(); ++i) a.IANA(i) = 0;
  if (number < 1 || static_cast<std::size_t>(number) > a.IANA.size() ||
      static_cast<std::size_t>(number) > a.SHF.size() || static_cast<std::size_t>(number) > a.DERIV.size())
    return;
  detail::walk_items(pattern, phase, atom_offset, atom_count, true, [&](float& v, int n, float mult) {
    if (n != number) return;
    if (a.IANA(ix(n)) == 0) {
      a.DERIV(ix(n)) = v;
      a.SHF(ix(n)) = value - v;
      a.IANA(ix(n)) = 1;
      v = value;
    } else {
      // SHF was set when the first place was met earlier in this same walk, so it holds the
      // current change and not one left from a previous call.
      v += mult * a.SHF(ix(n));
    }
  });
}

// Connects the cycle driver to this code through its service table, so the driver can start both
// calculations without naming these functions.
void Install_Annealing_Services() noexcept {
  auto& sv = cycle::Cycle_Services();
  sv.Simulated_Annealing_Run = [](int pattern, int n) { Simulated_Annealing_Run(pattern, n); };
  sv.Simulate_SX_Intensities = [](int pattern) { Simulate_SX_Intensities(pattern); };
}

// Returns the cost module and the whole run state to their initial content, including the override
// and the label flags that a new run leaves alone.
void Reset_Annealing() noexcept {
  Reset_Annealing_Cost();
  Run_State& s = run_state();
  s.override_cost = nullptr;
  s.records.clear();
  s.orbit_labels_written = false;
  s.frame_labels_written = false;
  s.non_finite_reported = false;
}
// The registration happens while the program's static objects are initialised; the constant exists
// only to give that call a place and its value is not read.
[[maybe_unused]] const bool kRunResetAnnealing = job::Register_Run_Reset("search.annealing", &Reset_Annealing);

}  // namespace refine::search
