// The instrumental resolution file (.irf) of a pattern: its section read into
// the job's Resolution_Tables (rows, tables of up to 400 rows, time-of-flight
// coefficients and look-up lists) and a few pattern and phase items, and its
// report in the run listing (unit 7). Failures set the run's error state with
// a text naming the file and the line; the caller stops the job.
#ifndef REFINE_JOB_JOB_RESOLUTION_H
#define REFINE_JOB_JOB_RESOLUTION_H

#include <optional>
#include <string_view>

namespace refine::job {

// Reads the section of pattern n (1..80) from its resolution file (opened
// through the run-file opener, option 13). Two consecutive patterns that both
// have a resolution kind and name the same file read consecutive sections of
// it; the file is closed otherwise.
void Read_Resolution_File(int n);

// The number of words of text separated by sep (a blank when absent).
int Count_Line_Words(std::string_view text, std::optional<char> sep = std::nullopt);

// Writes the report of pattern n's resolution to the run listing (unit 7);
// clears the time-of-flight coefficients that look-up lists replace.
void Write_Resolution_Report(int n);

// Closes a resolution file kept open between patterns.
void Reset_Resolution_Reader();

}  // namespace refine::job

#endif
