// The run-file opener: every file of a run by option number, with its name
// (from the control-file code, the data-file names and the phase number), its
// logical unit, its opening mode and its fallback names. Failures set the
// run's error state (Run_Error_Flag, Run_Error_Text of the job's front-end
// state) and leave the unit closed; the caller closes the units it opened.
#ifndef REFINE_JOB_JOB_RUN_FILES_H
#define REFINE_JOB_JOB_RUN_FILES_H

#include <string>
#include <string_view>

namespace refine::job {

// Units of the run files.
inline constexpr int kControlUnit = 1;
inline constexpr int kParameterUnit = 2;   // ".rpa"
inline constexpr int kSymmetryUnit = 3;    // ".sym"
inline constexpr int kDataUnit = 4;
inline constexpr int kListingUnit = 7;     // ".out"
inline constexpr int kSummaryUnit = 8;     // ".sum"
inline constexpr int kBackgroundUnit = 12;
inline constexpr int kResolutionUnit = 13;
inline constexpr int kReflectionUnit = 15;
inline constexpr int kProfileUnit = 17;
inline constexpr int kNewControlUnit = 19;
inline constexpr int kCorrectionUnit = 25;

// Per-pattern naming on (option 1000).
inline constexpr int kOptionPerPatternNaming = 1000;

// option: -12 to 26 or 1000; pattern d: 0 to 80; q: the phase 1 to 16, or
// for option 11 a selector (-2 or below: the phase -q is named).
// The units' directions: "read and write" files open for the direction
// their callers use: the control file (1, -1) and reflection files (6) for
// reading, the background file of option -12 and the Fourier file (7) for
// writing (a written file replaces the old one when its unit is closed).
void Open_Run_File(int option, int d, int q);
// Open_Run_File for a writer that tells of its own failure to open: true
// when the file opened, its failure otherwise the run's error. An error
// the run had already (a result file refused before this one) stays the
// run's error when this file opens, so that the job still fails with it.
bool Open_Run_File_Keeping_Error(int option, int d, int q);

// " => Error opening file: " + Run_File_Name + " Unit:" + the unit (I2) into
// the run's error text, and the flag set.
void Open_File_Error(int unit);

// The pattern suffix of the per-pattern file names ("_1", "_12", "_123"; ""
// when per-pattern naming is off or d < 1).
std::string Pattern_Suffix(int d);

// The listing and summary of option 2 are written under the staging names
// below and take their own names only when Close_Run_Listing finds them kept:
// a job that stops while its input is read leaves the files of an earlier
// run as they were. Option 2 clears the mark; the job driver sets it once
// the control file and the data have been read.
inline constexpr std::string_view kRunListingStaging = ".part";
void Keep_Run_Listing(bool keep);
// Closes units 7 and 8 and renames their files onto the .out and .sum when
// kept, else deletes them, and then drops what the run's other units were
// still writing (their earlier files stay); then forgets them (a second
// call does nothing). False when a kept listing or summary could not be
// written in full (a full disk): its earlier file stays, and the screen line
// " => Error writing file: NAME" and the run's error say so.
bool Close_Run_Listing();

// A result file the job could not write: the screen line text (" => Error
// writing file: NAME" or the writer's own) and, for the first since the
// last take, the message the job fails with once the final writing has
// written everything else (Take_Result_File_Failure gives it and clears
// it; "" when every file was written). Note_Result_File_Failure says
// nothing while text is already the run's error (told by its writer).
void Note_Result_File_Failure(std::string_view text);
std::string Take_Result_File_Failure();
// Closes a unit a result file was written on; false (the file noted as
// above, its earlier file kept) when it could not take its name.
bool Close_Result_Unit(int unit);

// Closes every unit of the opener (the job's data areas are reset apart); a
// listing not yet kept is dropped.
void Reset_Run_Files();

}  // namespace refine::job

#endif
