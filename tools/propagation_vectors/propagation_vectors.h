// propamon: the propagation vector k that indexes a list of satellite peaks
// as |H - k|* over the parents H of a lattice. Reciprocal lengths d* in 1/A,
// 2theta in degrees, TOF in microseconds, single precision as the listing
// prints it. Failures are console lines with " => " and a non-zero status of
// Run_Propamon; nothing of the listing (.kup) is written before the input has
// been read without error.
#ifndef TOOLS_PROPAGATION_VECTORS_PROPAGATION_VECTORS_H
#define TOOLS_PROPAGATION_VECTORS_PROPAGATION_VECTORS_H

#include <array>
#include <span>
#include <string>
#include <vector>

namespace tools::propagation_vectors {

inline constexpr int kMaxObservations = 80;
inline constexpr int kMaxPositions = 50000;
inline constexpr int kMaxSolutions = 6000;
inline constexpr int kMaxCandidates = 24;
inline constexpr int kSpecialVectors = 90;
// Smallest 1 - cos^2 a - cos^2 b - cos^2 g + 2 cos a cos b cos g of a cell
// (the reader refuses less, the search keeps it as a guard).
inline constexpr double kMinVolumeFactor = 1.0e-10;

enum class Output_Level { Long, Short, None };
enum class List_Kind { None, Two_Theta, Dstar, Q, D, Tof };

struct Search_Settings {
  std::string Title;
  int Lattice = 1;  // 1 P, 2 R, 3 F, 4 I, 5 C, 6 A, 7 B
  int Harmonic = 0;
  int NSOL = 10;
  bool Commensurate = false;
  Output_Level Level = Output_Level::Short;
  bool Constant_Wavelength = true;
  float Lambda = 1.0f;
  float Dtt1 = 0.0f;
  float Tolerance = 0.3f;
  std::array<float, 6> Cell{};
  bool Cell_Given = false;
  std::array<float, 6> K_Range{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  std::array<int, 3> K_Div{200, 200, 200};
  List_Kind Kind = List_Kind::None;
  int N_Obs = 0;
  std::array<float, kMaxObservations> Value{};
  std::array<float, kMaxObservations> Dstar{};
  std::array<float, kMaxObservations> X{};
  std::array<float, kMaxObservations> Delta{};
  float R_Exp = 0.0f;
  float R_Lim = 0.0f;
};

// The listing, kept in memory until the run is over.
struct Listing {
  std::vector<std::string> Lines;
  void add(std::string line) { Lines.push_back(std::move(line)); }
};

// Input and output names from the arguments after the program name (none:
// asked on the console).
void Get_Names(std::span<const std::string> args, std::string& input, std::string& output);

// Reads the .sat file into the settings and writes the head of the listing.
// 0 without error, 1 after a message on the console.
int Read_Sat_File(const std::string& name, Search_Settings& s, Listing& listing);

// The special vectors of the search, in their order.
const std::array<std::array<float, 3>, kSpecialVectors>& Special_K_Vectors() noexcept;

// A start entry holds no vector: any accepted vector takes its place, and it
// is never listed.
struct Best_Entry {
  std::array<float, 3> K{};
  float R = 30.0f;
  bool Start = true;
};

struct Search_Result {
  bool Ok = true;                     // false: the search was refused (message written)
  int Tested = 0;
  int Accepted = 0;
  int Specials_Tested = 0;            // special vectors that passed the lattice rule
  std::array<int, 3> Hkl_Max{};
  int N_Parents = 0;
  std::vector<Best_Entry> Best;       // NSOL entries, increasing R
  int Probable_Special = -1;          // 0-based special vector, -1 none
  float Probable_R = 0.0f;
};

// The search over the special vectors and the grid; lines to the console
// and the listing.
Search_Result Search_K_Vectors(const Search_Settings& s, Listing& listing);

// The whole program; args without the program name. 0 on success.
int Run_Propamon(std::span<const std::string> args);

}  // namespace tools::propagation_vectors

#endif
