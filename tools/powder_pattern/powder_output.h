// The whole calculation of `supercell` and its output files: structure,
// profile summation, the pattern file (named by the data file name) and the
// report (code + ".powder"). Nothing is written when a step is refused.
#ifndef TAVELOX_TOOLS_POWDER_PATTERN_POWDER_OUTPUT_H
#define TAVELOX_TOOLS_POWDER_PATTERN_POWDER_OUTPUT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patterns/patterns.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_supercell.h"

namespace tavelox::powder_pattern {

// The lines of the report; appends "; X-RAYS: " or "; NEUTRONS: " to the
// job's title as the program always has.
std::vector<std::string> Powder_Report_Lines(Powder_Job& job, const Powder_Calculation& calc);

// Structure, summation, pattern file and report. On failure returns false
// with the message for the error box and sets job.Status = 1.
bool Calculate_Powder_Pattern(Powder_Job& job, Powder_Calculation& calc, patterns::Diffraction_Pattern_Type& pat,
                              std::string& message, std::optional<std::uint64_t> seed = std::nullopt);

}  // namespace tavelox::powder_pattern

#endif  // TAVELOX_TOOLS_POWDER_PATTERN_POWDER_OUTPUT_H
