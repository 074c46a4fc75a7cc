// The codeword module's data areas beside the job object: the global pattern
// slots, per phase the propagation vectors, the magnetic-domain record, the
// space group, the cell record with its filled mark and the command texts,
// and the module state shared by the constraint routines (the working cell
// and metric of the cell constraints, Maximum_Lcode). Phase, pattern, vector
// and slot numbers are 1-based in the accessors.
#ifndef REFINE_CODES_CODES_AREAS_H
#define REFINE_CODES_CODES_AREAS_H

#include <array>
#include <cstddef>
#include <vector>

#include "crystal/cell.h"
#include "foundations/textio_fixed_text.h"
#include "refine/job/job_data.h"
#include "spacegroups/symmetry_record.h"

namespace refine::codes {

using job::Parameter_Slot;
using tavelox::textio::FixedText;

inline constexpr int kMaxVectors = 24;        // propagation vectors of a phase
inline constexpr int kMaxDomains = 24;        // magnetic domains of a phase
inline constexpr int kMaxCommandLines = 20;   // lines of a phase's command block
inline constexpr int kPhaseNameLineLength = 164;
inline constexpr int kCommandLineLength = 132;
// The absorption block of a Laue pattern, beside its global slots: 1..4 the
// exponential A, B, C, D (the pseudo-spherical model: 1..6), 5..22 the
// Chebychev coefficients of the horizontal variable and 23..40 those of the
// vertical variable (the control file carries the first 12 of each).
inline constexpr int kLaueAbsorptionSlots = 40;
inline constexpr int kLaueHorizontalFirst = 5;
inline constexpr int kLaueVerticalFirst = 23;

// One propagation vector: kx, ky, kz with their codewords and numbers.
struct Propagation_Vector {
  std::array<Parameter_Slot, 3> K{};
};

// A domain population: the number is held as a real, as the record keeps it.
struct Domain_Population {
  float Value = 0.0f;
  float Code = 0.0f;    // the codeword
  float Number = 0.0f;  // parameter number and multiplier, filled by decoding
  float Multiplier = 0.0f;
};

struct Magnetic_Domain_Record {
  int N_Domains = 0;
  bool Chirality = false;
  // Pop[d-1][0] the population of domain d (Pop_MagD_), [1] its chirality
  // population (Pop_Chir_MagD_).
  std::array<std::array<Domain_Population, 2>, kMaxDomains> Pop{};
};

struct Phase_Codes_Areas {
  std::array<Propagation_Vector, kMaxVectors + 1> Vectors{};  // index 0: the null vector
  Magnetic_Domain_Record Domains;
  FixedText<kPhaseNameLineLength> Phase_Name_Line;
  std::array<FixedText<kCommandLineLength>, kMaxCommandLines> Phase_Command_Lines{};
  int Command_Line_Count = 0;
  tavelox::symmetry::SpaceGroup_Type Space_Group;  // Phase_Space_Groups
  tavelox::cell::Cell_Type Cell;                   // Phase_Cells
  bool Cell_Filled = false;
};

struct Codes_Areas {
  std::array<Phase_Codes_Areas, job::kMaxPhases> Phases{};
  // Global_Pattern_Parameters live in refine/job (job::Global_Parameters).
  // Laue absorption blocks: 40 slots per pattern, pattern-major.
  std::vector<Parameter_Slot> Laue_Absorption =
      std::vector<Parameter_Slot>(static_cast<std::size_t>(job::kMaxPatterns) * kLaueAbsorptionSlots);
  // The working cell a, b, c, alpha, beta, gamma and the working metric
  // A..F that the cell constraints exchange with the control-file reader.
  std::array<float, 6> Working_Cell{};
  std::array<float, 6> Working_Metric{};
  // The highest parameter number in use while the constraints complete the codewords.
  int Maximum_Lcode = 0;
};

Codes_Areas& Areas() noexcept;

inline Phase_Codes_Areas& Phase_Areas(int phase) noexcept {
  return Areas().Phases[static_cast<std::size_t>(phase - 1)];
}
inline Parameter_Slot& Laue_Absorption_Slot(int pattern, int slot) noexcept {
  return Areas().Laue_Absorption[static_cast<std::size_t>(pattern - 1) * kLaueAbsorptionSlots +
                                 static_cast<std::size_t>(slot - 1)];
}
inline Propagation_Vector& Vector(int phase, int v) noexcept {
  return Phase_Areas(phase).Vectors[static_cast<std::size_t>(v)];
}

// Everything back to its state at program start.
void Reset_Codes();

// The control-file line each number was read from, noted by the reader at
// each line it reads (cleared when it starts a file), so that a codeword the
// translation refuses is reported with the line that gave it. 0: no line
// gave the number (a code set by a command, a job built otherwise).
void Note_Read_Line(const float* item, int line);
void Clear_Read_Lines();
int Read_Line_Of(const float* item);

}  // namespace refine::codes

#endif
