// Broken control files, one fault each, made from the reader fixtures: every
// message of the reader with the number of the line it names, and the counts
// checked against their tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

// Read_Control_File leaves code and symmetry state behind in these two modules, and both are put
// back together here. The cases share one process, so whatever a broken file had set before its
// fault would otherwise reach the next read.
void Reset_Broken_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
// The bool exists for its initialiser: a namespace-scope variable is the way to have the hook
// registered before main runs, without any test calling it.
const bool kBrokenResetRegistered = tavelox::test_support::register_reset(&Reset_Broken_State);

// The tables fill this struct by position, so the order of the fields is part of their meaning.
// Two neighbours, message and marker, are both strings: swapping them would still compile and only
// show as a failing case.
struct Broken_Case {
  // Becomes the gtest parameter name, so it has to be unique across all four tables and hold only
  // letters, digits and underscores. A duplicate stops the whole program at registration, not just
  // its own case.
  std::string name;
  std::string text;                // the whole control file
  // Each listed file gets the same short line of content, so a case can rely on a name existing
  // but not on what the file holds. Leaving a name out is how a case asks for a "does not exist"
  // message.
  std::vector<std::string> files;  // written in the test folder first
  // Compared exactly. The tables use 100 for a fault that the reader words itself, -1 where the
  // text runs out with "End of file", and -2 for the single propagation vector case.
  int code;
  // Matched as a substring, blanks included, so the padding of numbers counts: "outside 1..80:" is
  // followed by five spaces before 81 but six before 0.
  std::string message;  // held by the message lines
  // Turned into a line number by searching the case's own text, so no number is written by hand
  // and a fixture may gain or lose lines. The text has to single out the intended line; several
  // cases add a word such as "kcodes" or "shift codes" for that.
  std::string marker;   // text of the line the report names ("": no line named)
};

// gtest prints a parameter through this operator when a test fails. Without it the output would be
// a dump of the object's bytes rather than the case name.
std::ostream& operator<<(std::ostream& os, const Broken_Case& c) { return os << c.name; }

// The lines of the fixtures that the cases change.
const std::string kGlobal = "   0   5   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0";
// Every field is four characters wide, so "  -2" + kOutput.substr(4) swaps the first field alone:
// the line then starts "  -2   0   1" in place of "   0   0   1".
const std::string kOutput = "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0";
// Equal, character for character, to phase_with(0, 0, 0). That is why a case can search for kPhase
// and put a phase_with line in its place, changing just the fields it names.
const std::string kPhase = "   1   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   0";
// The centring cases swap this line for one starting with "X" and also set Isy to 2 in the phase
// line. Both edits belong together.
const std::string kSymbol = "F m -3 m                 <--Space group symbol";
// The first field is the number of reflection files and the second is Inc_Spect. The range cases
// change one of the two and keep the rest of the line as it is.
const std::string kLaueSets = "   2   3   1   1   0.05   0.80   0.0";
const std::string kLaueVary = "VARY eff_12 flux_20 abs_3 multiphase";
// Besides being edited by the FIX cases, this is the line after which histogram_name_missing cuts
// the file, and so the line its message has to name.
const std::string kLaueFix = "FIX flux_30 abs_12";
// Data files of patterns 1 and 2 of the multi-pattern fixture. A case about a later fault has to
// write both, or the read would end at the missing file before reaching it.
const std::vector<std::string> kMultiFiles{"neutron.dat", "tof.int"};
const std::vector<std::string> kLaueFiles{"set_one.int", "set_two.int"};

// The global line of the single-pattern fixture with field k (1-based) set.
std::string global_with(int k, int v) {
  // Fields 2, 3 and 5 hold the fixture's own non-zero values, so the result differs from kGlobal
  // in field k alone. The vector has 19 entries and k is not checked: it must lie in 1..19.
  std::vector<int> f(19, 0);
  f[1] = 5;
  f[2] = 1;
  f[4] = 1;
  // Set after the defaults, so v also wins when k is 2, 3 or 5.
  f[static_cast<std::size_t>(k - 1)] = v;
  std::string s;
  for (int x : f) {
    std::string n = std::to_string(x);
    // Right-aligns each value in four columns, as the fixture does. For global_with(6, -17) the
    // text "-17" has three characters and gets one blank, giving "   1 -17   0". A value of four
    // or more characters still gets one blank, which keeps the fields apart.
    s += std::string(n.size() < 4 ? 4 - n.size() : 1, ' ') + n;
  }
  return s;
}

// The phase line of the single-pattern fixture with Jbt, Isy and More set.
std::string phase_with(int jbt, int isy, int more, int dis = 0) {
  char b[128];
  // The arguments follow the order of the fields on the line, not that of the parameters: dis is
  // the second field, ahead of jbt, although it comes last in the signature. With values of up to
  // three digits the line is 70 characters long, well within the buffer.
  std::snprintf(b, sizeof b, "   1 %3d   0 0.0 0.0 0.0 %3d   0 %3d   0   0         0.000   0   5 %3d", dis, jbt, isy,
                more);
  return b;
}

// Replaces "Silicon\n" in the fixture, so the phase name has to be repeated at the front. Each
// command in lines must end in a newline, or END COMMANDS would be joined to the last one.
std::string commands(const std::string& lines) { return "Silicon\nCOMMANDS\n" + lines + "END COMMANDS\n"; }

// Two Laue patterns in the multi-pattern layout; the second has `sets` files.
std::string two_laue_patterns(int sets) {
  // The first pattern asks for one reflection file and the second for `sets`, so
  // two_laue_patterns(2) gives 2 against 1. Two names are listed at the end whatever `sets` is.
  // The words "second sets line" are there for the marker, since the two patterns' lines are
  // otherwise much alike.
  return "Two Laue patterns\n"
         "NPATT  2   1 1\n"
         "W_PAT  1.0 1.0\n"
         "   1   0   0   0   0   0   0\n"
         "   1   0   0   0   0   0   0   0   0   0  10   0   0   1\n"
         "   1   0   0   0   0   0   0   0   0   0  10   0   0   1\n"
         "d1.int\n"
         "d2.int\n"
         "   0   1   0   0   0   0\n"
         "   0   0   1   0   0   0   1   0   0   0   0\n"
         "   0   0   1   0   0   0   1   0   0   0   0\n"
         "   1   0   0   0   0.05 0.80 0.01\n"
         "set_one.int\n" +
         std::to_string(sets) +
         "   0   0   0   0.05 0.80 0.01   second sets line\n"
         "set_one.int\n"
         "set_two.int\n";
}

// The running number makes each row different, so the marker "  60.0 0.5" fits the last of 60 rows
// and no other. In the scattering cases these rows take the place of the whole fixture table, its
// closing "-100.0 0.0" row included.
std::string numbered_rows(int n, const std::string& tail) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "  " + std::to_string(k) + ".0 0.5" + tail + "\n";
  return s;
}

// Faults in the lines ahead of the phases. Range cases use the first value past a limit, as with
// -17 against a maximum of 16, or 0 and 81 around 1..80. Where a name is missing because the text
// was cut, the expected line is the one the cut was made after, the last one there was to read.
// Cuts that end in the plain "End of file" message carry no marker.
std::vector<Broken_Case> top_cases() {
  // Names no data file that the read insists on, so the cases built on it leave the file list
  // empty.
  const std::string x = fixture("xray_single.vmf");
  return {
      {"npatt_unreadable",
       replaced(x, "!Job Npr", "NPATT  x\nW_PAT 1.0\n!Job Npr"),
       {},
       100,
       "Error reading the number of patterns on the NPATT line",
       "NPATT  x"},
      {"end_in_leading_comments", cut_after(x, "! Current global Chi2"), {}, -1, "End of file", ""},
      {"end_at_w_pat", "Title\nNPATT  1  1\n", {}, -1, "End of file", ""},
      {"end_in_data_file_names", cut_after(fixture("neutron_tof_multi.vmf"), "WGHT"), {}, -1, "End of file", ""},
      {"data_file_missing",
       fixture("neutron_tof_multi.vmf"),
       {"tof.int"},
       100,
       "The data file: neutron.dat does not exist! -> Pattern#  1",
       "neutron.dat"},
      {"nsc_minus_17",
       replaced(x, kGlobal, global_with(6, -17)),
       {},
       100,
       "Too many additional scattering factors (maximum 16) in pattern   1",
       global_with(6, -17)},
      {"resolution_name_missing",
       cut_after(replaced(x, kGlobal, global_with(12, 1)), global_with(12, 1)),
       {},
       100,
       "Error reading the name of resolution file of pattern   1",
       global_with(12, 1)},
      {"resolution_file_missing",
       replaced(x, kGlobal, global_with(12, 1) + "\nmissing.irf"),
       {},
       100,
       "The IRF file: missing.irf does not exist! -> Pattern#  1",
       "missing.irf"},
      {"spr_name_missing",
       cut_after(replaced(x, kOutput, "  -2" + kOutput.substr(4)), "  -2" + kOutput.substr(4)),
       {},
       100,
       "Error reading the name of *.spr file of pattern   1",
       "  -2" + kOutput.substr(4)},
      {"scattering_pairs_60",
       replaced(replaced(fixture("neutron_tof_multi.vmf"), "   1   7  -3   0  -1", "   1   7  -3   0   1"),
                "   0.0   1.0\n   0.5   0.8\n   1.0   0.6\n  -100.0 0.0\n", numbered_rows(60, " 0.0")),
       kMultiFiles, 100, "Too many scattering factor entries", "  60.0 0.5 0.0"},
      {"scattering_table_60_rows",
       replaced(fixture("neutron_tof_multi.vmf"), "   0.0   1.0\n   0.5   0.8\n   1.0   0.6\n  -100.0 0.0\n",
                numbered_rows(60, "")),
       kMultiFiles, 100, "Too many scattering factor entries", "  60.0 0.5"},
      // Every reflection's position is Dtt1 d + Dtt2 d^2.
      {"tof_dtt1_zero",
       replaced(fixture("neutron_tof_multi.vmf"), "  -3.0000     31.0  6000.0", "  -3.0000     31.0     0.0"),
       kMultiFiles, 100, "The Dtt1 of a time-of-flight pattern must be positive -> Pattern#  2", "31.0     0.0"},
      {"tof_dtt1_negative",
       replaced(fixture("neutron_tof_multi.vmf"), "  -3.0000     31.0  6000.0", "  -3.0000     31.0 -6000.0"),
       kMultiFiles, 100, "The Dtt1 of a time-of-flight pattern must be positive -> Pattern#  2", "31.0 -6000.0"},
      {"tof_bank_at_zero",
       replaced(fixture("neutron_tof_multi.vmf"), "  -3.0000     31.0  6000.0    0.0   -2.0    0.0  150.0",
                "  -3.0000     31.0  6000.0    0.0   -2.0    0.0    0.0"),
       kMultiFiles, 100, "The 2ThetaBank of a time-of-flight pattern must be above zero -> Pattern#  2",
       "-2.0    0.0    0.0"},
      {"fourier_window_negative",
       replaced(
           replaced(x, kGlobal, global_with(4, -2)),
           "   100.00     1.0     0.0     0.0     0.0     0.0\n    31.00     0.0     0.0     0.0     0.0     0.0\n",
           "  -60.0\n"),
       {},
       100,
       "The window of the Fourier-filtered background must not be negative -> Pattern#  1",
       "  -60.0"},
      {"plot_pattern_81",
       replaced(x, "   10.000      130.000       1", "   10.000      130.000      81"),
       {},
       100,
       "The pattern to plot is outside 1..80:     81",
       "130.000      81"},
      // The atom line of the fixture without its occupancy and the rest.
      {"atom_line_without_occupancy",
       replaced(x, "Si     SI     0.12500  0.12500  0.12500  0.50000   1.00000   0   0   0   0",
                "Si     SI     0.12500  0.12500  0.12500  0.50000"),
       {},
       100,
       "Missing values on the line of atom Si: 6 of its 11 fields",
       "Si     SI"},
      {"plot_pattern_0",
       replaced(x, "   10.000      130.000       1", "   10.000      130.000       0"),
       {},
       100,
       "The pattern to plot is outside 1..80:      0",
       "130.000       0"},
  };
}

// Faults of the Laue input. Both sides of a range are tried: 0 and 1000 files around 1..999, and
// -1 and 261 around 0..260 for Inc_Spect. The two histogram cases first change Inc_Spect from 3 to
// 2, since it is with that value that the reader asks for a histogram file name.
std::vector<Broken_Case> laue_cases() {
  const std::string l = fixture("laue_sets.vmf");
  return {
      {"laue_sets_0", replaced(l, kLaueSets, "   0   3   1   1   0.05   0.80   0.0"), kLaueFiles, 100,
       "The number of Laue reflection files must be at least 1 -> Pattern#  1", "   0   3   1   1"},
      {"laue_sets_1000", replaced(l, kLaueSets, "1000   3   1   1   0.05   0.80   0.0"), kLaueFiles, 100,
       "Too many Laue reflection files (maximum 999) -> Pattern#  1", "1000   3   1   1"},
      {"inc_spect_261", replaced(l, kLaueSets, "   2 261   1   1   0.05   0.80   0.0"), kLaueFiles, 100,
       "Inc_Spect outside 0..260 -> Pattern#  1", "   2 261"},
      {"inc_spect_minus_1", replaced(l, kLaueSets, "   2  -1   1   1   0.05   0.80   0.0"), kLaueFiles, 100,
       "Inc_Spect outside 0..260 -> Pattern#  1", "   2  -1"},
      {"later_laue_pattern_with_more_sets", two_laue_patterns(2), {"d1.int", "d2.int", "set_one.int", "set_two.int"},
       100, "More Laue reflection files than in the first Laue pattern -> Pattern#  2", "second sets line"},
      {"laue_file_missing", l, {"set_one.int"}, 100,
       "The LAUE reflection file: set_two.int does not exist! -> Pattern#  1", "set_two.int"},
      {"laue_names_end", cut_after(l, "   set_one.int"), {"set_one.int"}, 100,
       "Error reading the names of Laue reflections files of pattern   1", "   set_one.int"},
      {"histogram_file_missing",
       replaced(replaced(l, kLaueSets, "   2   2   1   1   0.05   0.80   0.0"),
                "   0.8   1.0   0.0\n   1.2   2.0  71.0\n   2.6   3.0   0.0\n", "W_HISTOGRAM  flux.his\n"),
       kLaueFiles, 100, "The F(L) histogram file: flux.his does not exist! -> Pattern#  1", "W_HISTOGRAM"},
      {"histogram_name_missing", cut_after(replaced(l, kLaueSets, "   2   2   1   1   0.05   0.80   0.0"), kLaueFix),
       kLaueFiles, 100, "Error reading the name of Flux vs. wavelength histogram file of pattern   1", kLaueFix},
      {"vary_abs_13", replaced(l, kLaueVary, "VARY abs_13"), kLaueFiles, 100,
       "The count of VARY abs_ is above 12 -> Pattern#  1", "VARY abs_13"},
      {"fix_flux_0", replaced(l, kLaueFix, "FIX flux_0"), kLaueFiles, 100,
       "The count of FIX flux_ must be at least 1 -> Pattern#  1", "FIX flux_0"},
      {"fix_abs_minus_2", replaced(l, kLaueFix, "FIX abs_-2"), kLaueFiles, 100,
       "The count of FIX abs_ must be at least 1 -> Pattern#  1", "FIX abs_-2"},
  };
}

// Faults inside the phases and in what follows them: restraints, limits and shift conditions. The
// line reported is not necessarily the line edited. In file_hkl_missing the edit is a FILE_HKL
// command, but the file is opened while the space group is checked, so the symbol line is the one
// expected. Nested replaced calls work from the inside out, and each outer search text must still
// be present after the inner edit.
std::vector<Broken_Case> phase_cases() {
  const std::string x = fixture("xray_single.vmf");
  // Cases on this text pass kMultiFiles, as the phases are reached only once both data files have
  // been found.
  const std::string m = fixture("neutron_tof_multi.vmf");
  // Used for the swapped limits, because it has a clamped and a periodic parameter to swap. The
  // spr_file_missing case takes the same fixture unchanged: its fault is just that four_points.spr
  // is not written.
  const std::string sa = fixture("annealing.vmf");
  return {
      {"phase_name_end",
       cut_after(x, "!---------------"),
       {},
       100,
       "Error reading the phase name in VMF file. Phase:   1",
       "!---------------"},
      {"commands_without_end",
       cut_after(replaced(x, "Silicon\n", "Silicon\nCOMMANDS\nMAG_MERGE\n"), "MAG_MERGE"),
       {},
       100,
       "Error reading the command lines of Phase:   1",
       "MAG_MERGE"},
      {"nn_grid_unreadable",
       replaced(x, "Silicon\n", commands("NN_GRID x y z\n")),
       {},
       100,
       "Error reading the grid for density map in phase number:   1",
       "NN_GRID"},
      {"layer_order_unreadable",
       replaced(x, "Silicon\n", commands("LAYER_B q\n")),
       {},
       100,
       "Error reading the order of the supercell in layered structure. Phase:   1",
       "LAYER_B"},
      {"domain_population_unreadable",
       replaced(x, "Silicon\n", commands("MAGDOM u,v,w : q\n")),
       {},
       100,
       "Error reading population of magnetic domains. Phase:   1",
       "MAGDOM"},
      {"domain_line_without_colon",
       replaced(x, "Silicon\n", commands("MAGDOM x,y,z 0.5 0.0\n")),
       {},
       100,
       "Error reading population of magnetic domains. Phase:   1",
       "MAGDOM"},
      // An operator of no inverse (a field lost) or one that does not read.
      {"domain_operator_singular",
       replaced(x, "Silicon\n", commands("MAGDOM u,v,v,+1 : 0.5 0.0\n")),
       {},
       100,
       "Error reading the operator of a magnetic domain. Phase:   1",
       "MAGDOM"},
      {"domain_operator_unreadable",
       replaced(x, "Silicon\n", commands("MAGDOM u,q,w,+1 : 0.5 0.0\n")),
       {},
       100,
       "Error reading the operator of a magnetic domain. Phase:   1",
       "MAGDOM"},
      {"domain_translation_operator_unreadable",
       replaced(x, "Silicon\n", commands("MAGDOMT x,q,z : 0.5 0.0\n")),
       {},
       100,
       "Error reading the operator of a magnetic domain. Phase:   1",
       "MAGDOMT"},
      {"domain_translation_population",
       replaced(x, "Silicon\n", commands("MAGDOMT x+1/2,y,z : 0.5 q\n")),
       {},
       100,
       "Error reading population of magnetic domains. Phase:   1",
       "MAGDOMT"},
      {"file_hkl_pattern_2",
       replaced(x, "Silicon\n", commands("FILE_HKL 2 refl.hkl\n")),
       {},
       100,
       "FILE_HKL names a pattern outside 1..NPATT:   2 in phase   1",
       "FILE_HKL"},
      {"file_hkl_missing",
       replaced(replaced(x, "Silicon\n", commands("FILE_HKL 1 refl.hkl\n")), kPhase, phase_with(3, 0, 0)),
       {},
       100,
       "=> Error opening the file refl.hkl when checking space group",
       "F m -3 m"},
      {"intensities_without_atoms",
       replaced(replaced(x, kGlobal, global_with(1, 2)), kPhase, phase_with(2, 0, 0)),
       {},
       100,
       "ERROR: You are trying to perform a calculation of intensities without atoms for phase  1",
       phase_with(2, 0, 0)},
      {"intensities_without_atoms_multi",
       replaced(replaced(m, "   1   7  -3", "   2   7  -3"), "   2   1   0   0   0", "   2   1   0   2   0"),
       kMultiFiles, 100,
       "ERROR: You are trying to perform a calculation of intensities without atoms for phase  1 and pattern # 1",
       "   0   7   0   1   0"},
      {"ions_17",
       replaced(x, kPhase,
                phase_with(0, 0, 1) + "\n   0   3   0   0   0   0   1.0 0.0 0.0 0.0   0   0   0   0\n  2.5  0.0  BVS\n"
                                      "  17   1   5.0"),
       {},
       100,
       "Too many ions (at most 16 cations and 16 anions) for bond-valence sums of phase  1",
       "  17   1   5.0"},
      {"space_group_line_end",
       cut_after(x, kPhase),
       {},
       100,
       "Error reading the space group symbol of phase  1",
       kPhase},
      {"centring_48",
       replaced(replaced(x, kPhase, phase_with(0, 2, 0)), kSymbol, "X 48    <--Space group symbol"),
       {},
       100,
       "More than 47 lattice centring (anti)translations in phase  1",
       "X 48"},
      {"centring_count_unreadable",
       replaced(replaced(x, kPhase, phase_with(0, 2, 0)), kSymbol, "X abc   <--Space group symbol"),
       {},
       100,
       "Error reading the number of lattice centring (anti)translations of phase  1",
       "X abc"},
      {"polarisation_vectors_20001",
       replaced(replaced(x, kPhase, "   1   0   0 0.0 0.0 0.0   6   0   0   0   0         0.000   0   5   0"),
                "    41.00      0.00\n", "    41.00      0.00\nV_MODES 20001\n1 Si GM1+ 0 0 1 1\n"),
       {},
       100,
       "Too many polarisation vectors (maximum 20000):  20001",
       "V_MODES 20001"},
      {"centring_count_negative",
       replaced(replaced(x, kPhase, phase_with(0, 2, 0)), kSymbol, "X -1    <--Space group symbol"),
       {},
       100,
       "Error reading the number of lattice centring (anti)translations of phase  1",
       "X -1"},
      {"soft_distances_501",
       replaced(x, kPhase, phase_with(0, 0, 0, 501)),
       {},
       100,
       "Too many soft constraints (maximum 500) in phase  1",
       phase_with(0, 0, 0, 501)},
      {"soft_distances_501_multi", replaced(m, "   2   1   0   0   0", "   2 501   0   0   0"), kMultiFiles, 100,
       "Too many soft constraints (maximum 500) in phase  1", "   2 501   0"},
      {"soft_label_unmatched", replaced(m, "Mn1  O1    1", "Mn1  O9    1"), kMultiFiles, 100,
       "The soft-constraint label O9 names no atom of phase  1", "Mn1  O9"},
      {"limit_parameter_0",
       replaced(m, "    5   0.0   1.0   -0.1   0    Scale", "    0   0.0   1.0   -0.1   0    Scale"), kMultiFiles, 100,
       "Limits given for a parameter out of range (1..MaxPARAM):      0", "Scale"},
      {"limit_parameter_501",
       replaced(m, "    5   0.0   1.0   -0.1   0    Scale", "  501   0.0   1.0   -0.1   0    Scale"), kMultiFiles, 100,
       "Limits given for a parameter out of range (1..MaxPARAM):    501", "Scale"},
      // Swapped limits, on a clamped parameter (boundary 0) and on a periodic one.
      {"limits_swapped_clamped",
       replaced(sa, "   12   0.0   1.0  -0.2   0    Y_Si", "   12   1.0   0.0  -0.2   0    Y_Si"),
       {},
       100,
       "Lower limit above the upper limit for parameter     12 (Y_Si)",
       "Y_Si"},
      {"limits_swapped_periodic",
       replaced(sa, "    5   0.0   1.0   0.1   1    X_Si", "    5   0.5  -0.5   0.1   1    X_Si"),
       {},
       100,
       "Lower limit above the upper limit for parameter      5 (X_Si)",
       "X_Si"},
      {"restraint_coefficients_11", replaced(m, "Rest1    2", "Rest1   11"), kMultiFiles, 100,
       "Too many coefficients (maximum 10) in linear restraint#  1", "Rest1"},
      {"restraint_line_unreadable", replaced(m, "   1.0   3   -1.0   4", "   1.0   3   x   4"), kMultiFiles, 100,
       "Error reading the  1 linear restraints#", "   1.0   3   x   4"},
      {"special_reflections_past_slot_1800",
       replaced(replaced(m, "   0   7   0   1   0", "   0   7   0 341   0"),
                "   1   0   0   0   0.01  0.0  0.02  0.0  0.03  0.0  0.04  0.0  0.05  0.0\n",
                [] {
                  // The phase line of this case is changed to announce 341 reflections, so the
                  // same number of rows has to follow. They are built in a lambda called on the
                  // spot, which lets the loop sit inside the table entry.
                  std::string rows;
                  // The first 340 rows are identical, and only the last starts with 9. That gives
                  // the marker "   9   0   0   0" a single line to find; with a 1 there it would
                  // fit the first row and the expected line number would be wrong.
                  for (int r = 1; r <= 341; ++r)
                    rows += (r == 341 ? "   9" : "   1") + std::string("   0   0   0   0.01  0.0  0.02  0.0\n");
                  return rows;
                }()),
       kMultiFiles, 100, "Too many special reflections: the items of reflection #    341 of phase  1",
       "   9   0   0   0"},
      {"spr_file_missing",
       fixture("annealing.vmf"),
       {},
       100,
       "Error reading the profile intensity file: four_points.spr",
       ""},
      {"shift_conditions_11",
       replaced(
           replaced(x, kPhase, phase_with(0, 0, 1) + "\n   0   0   0   1   0   0   1.0 0.0 0.0 0.0   0   0   0   0"),
           "     0.00     0.00    61.00\n",
           "     0.00     0.00    61.00\n  0.01 0.02 0.03  -11\n  0.0 0.0 0.0   shift codes\n"),
       {},
       100,
       "Too many shift conditions!",
       "shift codes"},
  };
}

// Phase 2 of the magnetic fixture (Shubnikov operators), and the same phase
// with operators and matrices (Isy 1) or displacement matrices (Jbt 15).
const std::string kShubnikovPhase = "   0   0   0 0.0 0.0 0.0   1   0   2   0   0   0.0  -1   5   0";
// Differs from kShubnikovPhase in the Isy field alone, 1 in place of 2. The magmat_9 case needs
// this switch as well as the raised count in "   2   1   2   9", because the matrix count matters
// only for a phase of this form.
const std::string kMatrixPhase = "   0   0   0 0.0 0.0 0.0   1   0   1   0   0   0.0  -1   5   0";
// Differs from kMatrixPhase in Jbt alone. Its case also adds a fifth number to the operator count
// line, giving "   2   1   2   9   1".
const std::string kDisplacementPhase = "   0   0   0 0.0 0.0 0.0  15   0   1   0   0   0.0  -1   5   0";

// Faults of the symmetry blocks, all made from one fixture with several phases, so the phase
// number in a message shows which block was hit. The short-list cases drop the last number of a
// row: BASR keeps five values of "1 0 0  0 1 0" where six are asked for. For single_k_not_minus_k
// the phase line goes from -1 to 1, and "kcodes" is added because the vector lines are bare
// numbers.
std::vector<Broken_Case> symmetry_cases() {
  const std::string g = fixture("magnetic_phases.vmf");
  return {
      {"irreps_12", replaced(g, "   1   1   1  -1   2", "   1   1   1 -10   2"), {}, 100,
       "Too many irreducible representations. Phase:   3", "   1   1   1 -10   2"},
      {"magmat_9", replaced(replaced(g, kShubnikovPhase, kMatrixPhase), "   2   1   2   1\n", "   2   1   2   9\n"), {},
       100, "Too many magnetic rotation matrices in phase  2", "   2   1   2   9"},
      {"depmat_9",
       replaced(replaced(g, kShubnikovPhase, kDisplacementPhase), "   2   1   2   1\n", "   2   1   2   9   1\n"), {},
       100, "Too many atomic shifts rotation matrices in phase  2", "   2   1   2   9   1"},
      {"basis_functions_13", replaced(g, "   1   1   1  -1   2", "   1   1   1  -1  13"), {}, 100,
       "Too many basis functions (maximum 12) in phase  3", "   1   1   1  -1  13"},
      {"nsym_385", replaced(g, "   2   1   2   1\n", " 385   1   2   1\n"), {}, 100,
       "Too many symmetry operators (maximum 384) in phase  2", " 385   1   2   1"},
      {"shubnikov_five_words", replaced(g, "SHUB x,y,z,+1", "SHUB x,y,z +1 a b"), {}, 100,
       "Error in Shubnikov operator: SHUB x,y,z +1 a b, for phase:  2", "SHUB x,y,z +1 a b"},
      {"shubnikov_one_word", replaced(g, "SHUB x,y,z,+1", "SHUB    "), {}, 100,
       "Error in Shubnikov operator: SHUB, for phase:  2", "SHUB    "},
      {"shubnikov_time_inversion", replaced(g, "SHUB x,y,z,+1", "SHUB x,y,z,q"), {}, 100,
       "Error Reading the time inversion part of the operator:", "SHUB x,y,z,q"},
      {"basr_short", replaced(g, "BASR  1 0 0  0 1 0", "BASR  1 0 0  0 1"), {}, 100,
       "Error Reading BASR! ...less Basis Functions than asked. Phase:  3", "BASR"},
      {"basi_short", replaced(g, "BASI  0 0 0  1 1 1", "BASI  0 0 0  1 1"), {}, 100,
       "Error Reading BASI! ...less Basis Functions than asked. Phase:  3", "BASI"},
      {"time_reversal_zero", replaced(g, "  1 -1\n", "  +1  0\n"), {}, 100,
       "Error Reading time reversal symbols! ...please provide +1 or -1 for the first  2 symmetry operators", "+1  0"},
      {"end_in_operator_block", cut_after(g, "! a comment inside the block"), {}, -1, "End of file", ""},
      {"single_k_not_minus_k",
       replaced(replaced(g, "   0   0   0 0.0 0.0 0.0   1   0   2   0   0   0.0  -1   5   0",
                         "   0   0   0 0.0 0.0 0.0   1   0   2   0   0   0.0   1   5   0"),
                "  0.0 0.0 0.333333\n  0.0 0.0 0.0\n", "  0.0 0.0 0.333333\n  0.0 0.0 0.0  kcodes\n"),
       {}, -2, "K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!", "kcodes"},
  };
}

// Runs while gtest registers the tests, before any test has its temporary folder, so the table
// functions must not depend on that folder or on state set up by a test. A new table has to be
// added to the list here to be run.
std::vector<Broken_Case> all_cases() {
  std::vector<Broken_Case> all;
  // The four functions have the same signature, so the braces form a list of function pointers.
  // Each returned vector lives until its inner loop ends, which makes it fine to move the cases,
  // with their whole file texts, out of it.
  for (auto f : {&top_cases, &laue_cases, &phase_cases, &symmetry_cases})
    for (auto& c : f()) all.push_back(std::move(c));
  return all;
}

class Broken_Control_Files : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Broken_Case> {};

// One run per table row: put the listed files in the folder, hand over the control text, read it,
// then compare code, message and line. Each check prints the joined messages on failure, since
// they show which other fault the reader met first.
TEST_P(Broken_Control_Files, EndTheReadWithTheirMessageAndLine) {
  const Broken_Case& c = GetParam();
  // Has to come before the read, which looks for the named files while it goes through the control
  // text.
  for (const std::string& f : c.files) write_file(f, "data\n");
  job::Job().Files.Control_Code = "job";
  control_text(c.text);
  Read_Control_File();
  // The code is tested apart from the text, so a message that appears while the read ends with
  // another code still fails.
  EXPECT_EQ(error_code(), c.code) << joined_messages();
  EXPECT_NE(joined_messages().find(c.message), std::string::npos) << joined_messages();
  if (!c.marker.empty()) {
    // The number comes from c.text, the edited text the reader was given, not from the fixture.
    // Lines added or removed by the case are therefore counted.
    EXPECT_NE(joined_messages().find(check_line(line_of(c.text, c.marker))), std::string::npos) << joined_messages();
  }
}

// All tables go into a single instantiation, and the lambda names each test after its case, so one
// row can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Table, Broken_Control_Files, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Broken_Case>& i) { return i.param.name; });

// A calculated pattern (Job 2 or 3, -2 or -3 for time of flight) reads no
// data file, so the multi-pattern form, which the run writes of every job,
// names one that need not exist: the file reads again without it. A pattern
// of measured data still needs its own.
struct Calculated_Case {
  std::string name;
  // Stands in for the first seven fields of the job line. Only the first field differs from the
  // fixture's "   1   7  -3   0  -1   0   3"; the rest is repeated so that the line keeps its
  // layout.
  const char* job1;  // the job line of pattern 1
  const char* job2;  // and of pattern 2
  // True expects a read without error and without any missing-file message; false expects the
  // message about tof.int of pattern 2.
  bool reads;
};
std::string PrintToString(const Calculated_Case& c) { return c.name; }

class Calculated_Patterns : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Calculated_Case> {};

// No data file is written here, so neutron.dat and tof.int are both absent and only the job
// numbers decide whether that matters.
TEST_P(Calculated_Patterns, NeedNoDataFile) {
  const Calculated_Case& c = GetParam();
  std::string text = fixture("neutron_tof_multi.vmf");
  text = replaced(text, "   1   7  -3   0  -1   0   3", c.job1);
  // In the measured case job2 equals the text it replaces, so pattern 2 keeps its job of -1.
  text = replaced(text, "  -1  10   5   0   0   0   0", c.job2);
  job::Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File();
  // A clean read is checked twice over: the error code must be 0, and no message may speak of a
  // missing file, in case one were issued without setting the code.
  if (c.reads) {
    EXPECT_EQ(error_code(), 0) << joined_messages();
    EXPECT_EQ(joined_messages().find("does not exist"), std::string::npos) << joined_messages();
  } else {
    // Pattern 1 has job 3 in this case, so the absent neutron.dat must not stop the read. Finding
    // tof.int and Pattern#  2 in the message shows that the reader got past the first pattern and
    // judged each by its own job.
    EXPECT_NE(joined_messages().find("The data file: tof.int does not exist! -> Pattern#  2"), std::string::npos)
        << joined_messages();
  }
}

// The first two rows change both patterns, to 3 and -3 and then to 2 and -2. The third changes
// pattern 1 alone, which separates "no pattern needs a file" from "this pattern needs none".
const Calculated_Case kCalculated[] = {
    {"NeutronAndTofCalculated", "   3   7  -3   0  -1   0   3", "  -3  10   5   0   0   0   0", true},
    {"XrayAndTofCalculated", "   2   7  -3   0  -1   0   3", "  -2  10   5   0   0   0   0", true},
    {"MeasuredTofStillNeedsItsFile", "   3   7  -3   0  -1   0   3", "  -1  10   5   0   0   0   0", false},
};

INSTANTIATE_TEST_SUITE_P(Table, Calculated_Patterns, ::testing::ValuesIn(kCalculated),
                         [](const ::testing::TestParamInfo<Calculated_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace refine::control::test
