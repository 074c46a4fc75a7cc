// Thermant: the console program that optimises a crystal structure by
// simulated annealing against the combined cost functions of its job file.
// One run reads CODE.tvl (structure, cost options, refinement codes,
// restraints, annealing conditions and the job keywords below), anneals one
// configuration or several side by side, and writes the listing CODE.out,
// CODE_sol.tvl (or CODE_solNN.tvl), CODE_gen.cif, CODE.vesta, CODE.prf with
// a profile cost and CODE.qvb with a QVB_CMD line.
//
// Console input is standard input (unit 5) and console output standard
// output (unit 6); the listing is unit 1. Every output file is written
// under a temporary name and renamed when complete.
#ifndef TAVELOX_OPTIMISE_PROGRAM_THERMANT_H
#define TAVELOX_OPTIMISE_PROGRAM_THERMANT_H

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tavelox::thermant {

inline constexpr int kListingUnit = 1;

// The job keywords searched through the lines of the job file.
inline constexpr std::array<std::string_view, 8> Job_Keywords = {
    "RESTR_FILE", "BVS_RESTR", "QVB_CMD", "LOCAL_OPT", "HKL-OBS", "MIN-DSPACING", "PROFILE-OBS", "WEIGHT"};

// The file code of a command-line argument or a typed answer: the text
// before ".tvl" (lower case only), trailing blanks removed.
std::string File_Code_From(std::string_view text);

// The value of a keyword line as the run takes it (the line as written,
// left-adjusted, from the 1-based column, up to its first "!", blanks
// around removed). Empty when the line does not open with the keyword.
std::string Keyword_Value(std::string_view line, std::string_view keyword, int column);

// The banner lines shown on the console and at the head of the listing.
std::span<const std::string> Banner_Lines();

// The whole run; args[0] is the program name, args[1] the file code when
// given. Returns the exit status: 0 after "Normal End" (or a blank file
// code), 1 when the run ends on an error.
int Optimisation_Main(std::span<const std::string> args);

// Every module datum the run uses back to its start value (tests and
// benchmarks that run the program in-process call it between runs).
void Reset_Thermant();

}  // namespace tavelox::thermant

#endif
