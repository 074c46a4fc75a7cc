// The run of the stacking-fault program: banner, input name, the copy of an
// updated input file, the job, the set-up, the run modes with their .dat
// files, the stacked-crystal files, the end message and the processor time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "foundations/core_version.h"
#include "foundations/random_continuous.h"
#include "foundations/random_discrete.h"
#include "foundations/textio_list_directed.h"
#include "laminex/driver/laminex_driver.h"
#include "laminex/driver/laminex_driver_internal.h"
#include "patterns/lsq/lsq.h"
#include "platform/os/os_files.h"

namespace laminex {

namespace tx = tavelox::textio;
using detail::F;
using detail::Right_Trim;
using detail::Trim;

namespace detail {
// Takes a job from the command line to its exit code. Run_Laminex reads the input, settles the
// output names and opens the listing; run_job does the set-up and the chosen mode; end_of_job
// closes the listing and words the end message. They share the per-thread Driver_State, which
// holds names, patterns and the start time, and which Reset_Driver returns to its initial values.
// Put sends standard output to the console and drops lines for units that are not open, so reports
// can be written without testing for a listing first.
void Put(int unit, std::string_view line) {
  if (unit == tx::kStdOut)
    Laminex_Console(line);
  else if (unit > 0 && tx::unit_is_open(unit))
    tx::write_record(unit, line);
}
}  // namespace detail

// One state per thread, created at first use. The reference stays good for the life of the thread,
// but another thread gets a different object.
Driver_State& Driver() {
  static thread_local Driver_State state;
  return state;
}

void Reset_Driver() {
  // Open units are closed before the state is replaced, so that no file of the former job stays
  // attached to a unit number.
  for (int u : {kListingUnit, kDatUnit, kPrfUnit, kQvbUnit, kVestaUnit})
    if (tx::unit_is_open(u)) tx::close_unit(u);
  // The object is assigned in place, so references already obtained from Driver() see the reset
  // state.
  Driver() = Driver_State{};
  Reset_Laminex();
  Reset_Stacking();
  Reset_Job_Record();
  tavelox::patterns::Reset_Patterns();
  tavelox::lsq::Reset_LSQ();
  tavelox::random::Reset_Random_State();
}

namespace {

double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// An odd space goes to the right: 4 characters in a width of 7 get 1 space before and 2 after.
// Text as wide as the field or wider is returned uncut.
std::string centred(std::string_view text, std::size_t width) {
  std::string t(text);
  if (t.size() >= width) return t;
  const std::size_t before = (width - t.size()) / 2;
  return std::string(before, ' ') + t + std::string(width - t.size() - before, ' ');
}

// The banner's identity line: the program's name and the suite's version.
std::string identity_line() { return centred("_______ " + tavelox::program_version_text("LAMINEX") + " _______", 55); }

bool ends_with(std::string_view s, std::string_view tail) {
  // The length test must come first: with a shorter string the unsigned subtraction would wrap
  // round and substr would throw.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

void Write_Banner(int unit) {
  const std::string under = " " + std::string(54, '_');
  const std::string blank(55, ' ');
  const std::vector<std::string> lines = {
      under,
      blank,
      identity_line(),
      under,
      under,
      blank,
      "          A program for simulating and                 ",
      "          refining faulted layered structures          ",
      blank,
      "          Stacking calculation:                        ",
      "            recursive and explicit layer sequences     ",
      blank,
      "          Refinement:                                  ",
      "            Levenberg-Marquardt least squares against  ",
      "            an observed powder pattern                 ",
      "          Part of the " + std::string(tavelox::kSuiteName) + " crystallography suite",
      "                                                       ",
      blank,
      centred("[version: " + std::string(tavelox::kSuiteVersion) + "]", 55),
      under};
  for (std::string l : lines) {
    // Brings each line to exactly 55 characters; a longer one, for instance with a long suite
    // name, is cut.
    l.resize(55, ' ');
    detail::Put(unit, l);
  }
  detail::Put(unit, "");
  detail::Put(unit, "");
}

void Finish_Run() {
  Laminex_Console("");
  Laminex_Console(" => Press <Enter> to finish ...");
  // Pushes the prompt out before the program waits for input.
  std::fflush(stdout);
  std::string line;
  tx::read_record(tx::kStdIn, line);  // the end of the input counts as Enter
}

// Keeps the directory and removes the extension: "runs/a.b/dia.flts" gives "runs/a.b/dia". A dot
// in a directory name, or one that starts the file name, is not taken for an extension, so
// "a.b/dia" stays whole.
std::string Driver_File_Code(std::string_view input_name) {
  std::string name = Right_Trim(input_name);
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  std::string code = dot != std::string::npos && dot > base ? name.substr(0, dot) : name;
  // The 9 is the length of "_new.flts". Dropping the whole tail gives "dia_new.flts" and
  // "dia.flts" the same code, so their results share one base name.
  if (ends_with(name, "_new.flts")) code = name.substr(0, name.size() - 9);
  return code;
}

// Returns true when there is nothing to copy. Otherwise "dia_new.flts" is written over "dia.flts",
// byte for byte because the input is read in binary mode.
bool Copy_Updated_Input(const std::string& input_name, const std::string& code) {
  if (!ends_with(input_name, "_new.flts")) return true;
  std::ifstream in(input_name, std::ios::binary);
  if (!in) {
    Laminex_Console(" => ERROR: the updated input file " + input_name + " cannot be opened");
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  const std::string target = code + ".flts";
  if (!platform::os::write_file_whole(target, all.str())) {
    Laminex_Console(" => ERROR: the copy " + target + " of the updated input file cannot be written");
    return false;
  }
  return true;
}

// When files are not replaced, results take the code cut from the listing's name and so stay
// together with it: a listing x7.out goes with x7.dat and x7.prf. Run_Laminex must have settled
// the listing name first.
std::string Result_Name(std::string_view extension) {
  const Driver_State& dr = Driver();
  if (Laminex_State().calc.replace_files) {
    std::string name;
    bool on = true;
    Make_Output_Name(dr.file_code + ".", name, extension, &on);
    return name;
  }
  return dr.outcode + std::string(extension);
}

// Gives ln(y) + 20. Values that are zero, negative or not finite have no usable logarithm and take
// the smallest positive one instead: 0, 1 and e become 20, 20 and 21.
void Streak_Logarithms(std::span<const double> spectrum, std::span<float> out) {
  double smallest = std::numeric_limits<double>::infinity();
  for (double y : spectrum)
    if (y > 0.0 && std::isfinite(y)) smallest = std::min(smallest, y);
  if (!std::isfinite(smallest)) smallest = 1.0;  // nothing positive: ln 1
  const std::size_t n = std::min(spectrum.size(), out.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double y = spectrum[i] > 0.0 && std::isfinite(spectrum[i]) ? spectrum[i] : smallest;
    // The offset keeps the result positive for intensities above e^-20, about 2e-9.
    out[i] = static_cast<float>(std::log(y) + 20.0);
  }
}

namespace {

bool open_result(int unit, const std::string& name) {
  if (tx::open_unit(unit, name, tx::OpenMode::Write) != 0) {
    Laminex_Console(" => ERROR: the file " + name + " cannot be written");
    return false;
  }
  return true;
}

// The result of closing decides here, since a file counts as complete only once it has been closed
// without error.
bool close_result(int unit, const std::string& name) {
  if (tx::close_unit(unit) != 0) {
    Laminex_Console(" => ERROR: the file " + name + " could not be completed");
    return false;
  }
  return true;
}

// Writes eight values to a record and the rest in a shorter last one: 20 values make records of 8,
// 8 and 4. An empty span writes nothing. The edit descriptor comes without its parentheses, which
// are added here.
void put_values(int unit, std::span<const float> v, std::string_view edit) {
  std::string line;
  int in_line = 0;
  for (float x : v) {
    line += F(std::string("(") + std::string(edit) + ")", {x});
    if (++in_line == 8) {
      tx::write_record(unit, line);
      line.clear();
      in_line = 0;
    }
  }
  if (in_line > 0) tx::write_record(unit, line);
}

}  // namespace

// Simulates counted data: each point is a Poisson deviate around the scaled intensity plus a flat
// background. The numbers repeat from run to run because Run_Laminex sets the seed; an extra
// random draw before this point would change them.
bool Write_Powder_Dat(const std::string& name) {
  Driver_State& dr = Driver();
  const Input_State& st = Laminex_State();
  const Calculation_Settings& c = st.calc;
  const int n = Spectrum_Points();
  dr.Simulated_Pattern.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  const std::vector<double>& B = Stacking_State().Broadened_Spectrum;
  for (int i = 0; i < n; ++i) {
    // The mean count: background 50, scale 2 and intensity 100 give 250.
    const float m = static_cast<float>(st.job.bckg_level + st.job.scale_factor * B[static_cast<std::size_t>(i)]);
    int k = 0;
    tavelox::random::Poisson_Deviate(m, k);
    dr.Simulated_Pattern[static_cast<std::size_t>(i)] = static_cast<float>(k);
  }
  if (!open_result(kDatUnit, name)) return false;
  tx::write_list(kDatUnit, {"!", name});
  tx::write_record(kDatUnit, F("(3f12.4)", {c.th2_min_deg, c.step_deg, c.th2_max_deg}));
  put_values(kDatUnit, dr.Simulated_Pattern, "f12.2");
  return close_result(kDatUnit, name);
}

// Writes logarithms without noise, unlike the powder file. The header carries h and k, followed by
// the start, step and end of l.
bool Write_Streak_Dat(const std::string& name) {
  Driver_State& dr = Driver();
  const Calculation_Settings& c = Laminex_State().calc;
  // A point count given in the settings takes precedence over the one derived from the streak, and
  // both are held to kMaxSpectrum.
  const int n = std::min(c.n_points > 0 ? c.n_points : Streak_Points(), kMaxSpectrum);
  const Stacking_Calc& st = Stacking_State();
  // The unbroadened curve is kept in Powder_Spectrum, so the choice of array is the choice between
  // raw and broadened intensities.
  const std::vector<double>& S = c.unbroadened ? st.Powder_Spectrum : st.Broadened_Spectrum;
  dr.Simulated_Pattern.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  Streak_Logarithms(std::span<const double>(S.data(), static_cast<std::size_t>(std::max(n, 0))), dr.Simulated_Pattern);
  if (!open_result(kDatUnit, name)) return false;
  tx::write_list(kDatUnit, {"!", name, "h = ", c.h_streak, "k = ", c.k_streak});
  tx::write_record(kDatUnit, F("(i3,f10.4,i3)", {c.l0_streak, c.dl_streak, c.l1_streak}));
  put_values(kDatUnit, dr.Simulated_Pattern, "f12.5");
  // The streak file is complete here; it is closed at once so that a later
  // failure cannot leave it under its temporary name.
  return close_result(kDatUnit, name);
}

namespace {

// Ends the job; false when it did not end normally, also when the listing
// could not be completed (the end message then says so).
bool end_of_job(bool normal) {
  Driver_State& dr = Driver();
  // The time is in minutes and is then split: 125 seconds give 2.0833, printed as 2 minutes and 5
  // seconds.
  const float t = static_cast<float>((processor_seconds() - dr.start_time) / 60.0);
  const int minutes = static_cast<int>(t);
  const float seconds = (t - static_cast<float>(minutes)) * 60.0f;
  const std::string cpu = F("(a,i4,a,f8.4,a)", {" => Total CPU-time: ", minutes, " minutes and ", seconds, " seconds"});
  // Has to be written before the listing is closed, because Put drops lines for a closed unit.
  detail::Put(kListingUnit, cpu);
  if (tx::unit_is_open(kListingUnit) && !close_result(kListingUnit, dr.output_name)) normal = false;
  Laminex_Console(normal ? " => LAMINEX ended normally...." : " => LAMINEX was terminated abnormally!");
  Laminex_Console(cpu);
  Finish_Run();
  return normal;
}

void list_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) detail::Put(kListingUnit, line);
}

// The run after the listing is open; false for an abnormal end.
bool run_job(bool reader_ok) {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Laminex_Console(" => Structure input file read in");
  // The job is copied to the calculation even when the reader failed; the return for that case
  // follows.
  Copy_Job_To_Calculation(st.job);
  if (!reader_ok) return false;
  bool success = Read_Scattering_Factors();
  // Must follow the reading of the input, whose refined entries it examines, and precede Run_LMA,
  // whose evaluations rely on the switches.
  Set_Recompute_Switches();
  if (st.calc.run_mode != 0) {
    Read_Observed_Data();
    // Background patterns are read only after an observed pattern: their table is laid out with
    // its number of points.
    if (st.job.n_bgr_patterns >= 1 && dr.pattern_read && !Read_Background_Patterns()) return false;
  }
  // Tested only now, so messages about the observed data still appear when the scattering factors
  // have failed.
  if (!success) return false;
  if (!GET_G()) return false;
  if (st.random_sequence && !GETLAY()) return false;
  Reciprocal_Metric();
  Set_Transition_Scale();
  // Kept from before OPTIMZ because the code is read again afterwards as a result; -1 in the job
  // is what makes the symmetry message appear.
  const int code_in_job = st.data.Point_Group_Code;
  // The intensities of the symmetry evaluation take the positions in units
  // of 2 pi; the listing and the overlap check read the fractions.
  std::vector<std::array<double, 3>> fractions = st.data.atom_pos;
  Scale_Atom_Positions();
  bool ok = true;
  OPTIMZ(ok);
  if (code_in_job == -1 && ok) {
    std::string sym = st.data.Point_Group_Symbol;
    sym.resize(12, ' ');
    Laminex_Console(" => Diffraction point symmetry is " + sym);
    // The tolerance is printed as its reciprocal, 0.001 as one part in 1000, and the test for a
    // positive value guards the division.
    if (st.data.Point_Group_Code != 1 && st.data.Symmetry_Tolerance > 0.0) {
      const double inv = 1.0 / st.data.Symmetry_Tolerance;
      Laminex_Console("    to within a tolerance of one part in " + F("(i6)", {static_cast<int>(std::lround(inv))}));
    }
  }
  if (!ok) return false;
  std::vector<std::array<double, 3>> scaled = st.data.atom_pos;
  // The positions are put back to fractions for the listing and the overlap check only. The scaled
  // ones must return before any intensity is calculated, or the phases would lack the factor of 2
  // pi.
  st.data.atom_pos = fractions;
  const Stacking_Calc& sc = Stacking_State();
  list_lines(DUMP_Text(dr.input_name, std::span<const double>(sc.Layer_Existence.data(),
                                                              static_cast<std::size_t>(st.data.layer_type_count))));
  Check_Atom_Overlap();
  st.data.atom_pos = scaled;
  // Mode 0 simulates and mode 4 refines. Another mode only prints a message, and the run then goes
  // on to the stacked-crystal file.
  if (st.calc.run_mode == 0) {
    Laminex_Console(" => Start simulation");
    switch (st.calc.calc_kind) {
      case 1: {
        Laminex_Console(" => Calculating intensity along a streak");
        bool sok = true;
        Calculate_Streak(sok);
        if (!sok) {
          Laminex_Console(" => The streak could not be calculated: no .dat file is written");
          return false;
        }
        if (!Write_Streak_Dat(Result_Name(".dat"))) return false;
        break;
      }
      case 3: {
        Laminex_Console(" => Calculating powder diffraction pattern");
        bool gok = true;
        GOSPEC(gok);
        if (!gok) {
          Laminex_Console(" => The powder pattern could not be calculated: no .dat file is written");
          return false;
        }
        // Write_Powder_Dat takes its intensities from Broadened_Spectrum, so a pattern without a
        // peak shape is not written.
        if (st.data.peak_shape_kind == 0) {
          Laminex_Console(" => The powder pattern has no instrumental broadening: no .dat file is written");
          return false;
        }
        if (!Write_Powder_Dat(Result_Name(".dat"))) return false;
        break;
      }
      case 4: {
        bool aok = true;
        Calculate_SADP(dr.input_name, dr.outcode, aok);  // it adds ".sadp" itself
        if (!aok) return false;
        break;
      }
      default: Laminex_Console(" => Unknown function type."); break;
    }
  } else if (st.calc.run_mode == 4) {
    if (!Run_LMA()) return false;
  } else {
    Laminex_Console(" => Problems reading mode ");
  }
  if (st.calc.req_qvb) {
    const std::string name = Result_Name(".qvb");
    if (!open_result(kQvbUnit, name)) return false;
    const bool wok = Write_Stacked_Crystal(kQvbUnit);
    // The close comes first in the test, so the unit is closed even when writing the crystal
    // failed.
    if (!close_result(kQvbUnit, name) || !wok) return false;
  }
  // A refinement without an observed pattern has fitted nothing: the run
  // goes on to its files, but it did not end normally.
  return st.calc.run_mode != 4 || dr.pattern_read;
}

}  // namespace

// args[0] is not used and args[1] names the input; without it the name is asked for. Returns 0
// only when end_of_job reports a normal end, and 1 otherwise. Each way out passes through
// Finish_Run, so a run without a terminal needs input that ends or supplies a line.
int Run_Laminex(const std::vector<std::string>& args) {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  // The noise of a simulated pattern starts from the same state every run.
  tavelox::random::put_random_seed({20150, 1001});
  dr.sfc_name = Scattering_File_Name();
  st.data.sfc_file_name = dr.sfc_name;
  if (args.size() >= 2) dr.input_name = args[1];
  Write_Banner(tx::kStdOut);
  if (args.size() < 2) {
    tx::write_text(tx::kStdOut, " => Enter the complete name of the structure input file: ");
    std::string line;
    tx::read_record(tx::kStdIn, line);
    dr.input_name = Trim(line);
  }
  dr.start_time = processor_seconds();
  if (!platform::os::file_exists(dr.sfc_name)) {
    Laminex_Console(" => ERROR: the scattering-factor file " + dr.sfc_name + " doesn't exist");
    Finish_Run();
    return 1;
  }
  dr.file_code = Driver_File_Code(dr.input_name);
  // Read before the listing is named, because the input decides whether existing files are
  // replaced.
  const bool reader_ok = Read_Input_File(dr.input_name);
  bool replace = st.calc.replace_files;
  std::string listing;
  // The code ends with "." so that a "." inside it is not taken for the
  // start of an extension.
  if (!Make_Output_Name(dr.file_code + ".", listing, ".out", replace ? &replace : nullptr)) {
    Laminex_Console(" => ERROR: no free name for the listing of " + dr.file_code);
    Finish_Run();
    return 1;
  }
  dr.output_name = listing;
  if (!st.calc.replace_files) {
    // The last ".out" is the extension; searching from the front could stop at one inside the
    // path, as in "a.out/dia.out".
    const std::size_t p = listing.rfind(".out");
    dr.outcode = p == std::string::npos ? std::string() : listing.substr(0, p);
  }
  if (!open_result(kListingUnit, listing)) {
    Finish_Run();
    return 1;
  }
  Write_Banner(kListingUnit);
  // Handled after the listing is open but before the input is copied, so a faulty updated input
  // does not overwrite the plain one.
  if (Laminex_Input_Error) {
    Laminex_Console(Input_Error_Report(dr.input_name));
    tx::close_unit(kListingUnit);
    Finish_Run();
    return 1;
  }
  // An updated input file that reads as a complete job replaces the plain one.
  if (reader_ok && !Copy_Updated_Input(dr.input_name, dr.file_code)) {
    end_of_job(false);
    return 1;
  }
  return end_of_job(run_job(reader_ok)) ? 0 : 1;
}

}  // namespace laminex
