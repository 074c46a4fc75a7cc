// The peak-fitting input file (.pik) in its two layouts, constant wavelength
// (header line holding "Ang_init") and time of flight: the reader into the
// fit data, the mark tables and the fit conditions, its line reader, the two
// writers from the fit state after a run, and the naming of written files.
// Failures set Peak_Fit_Error with the reader's message followed by the file
// name and the line number.
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_PIK_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_PIK_H

#include <string>
#include <string_view>

namespace plot::profile_tools {

// The units the reader and the writers use.
inline constexpr int kPikUnit = 21;

// Reads lines from the unit until one whose first non-blank character is
// not "!"; returns it left-adjusted and cut at 150 characters. False at the
// end of the file or on a read error. line counts the records read.
bool Read_Next_Pik_Line(int unit, std::string& line, int& line_number);

// Reads the file into the fit data. Error is set true on failure (the
// message in Peak_Fit_Error_Text; the fit data, the fit conditions and the
// background points as they were before the call) and left alone on
// success. Refused: more than 120 background points, more than 300 peaks,
// negative counts, a peak outside the fit range (as widened to the
// background points). On success the background line is noted (below).
void Load_PIK_File(std::string_view file_name, bool& error);

// The background line of a .pik file, noted by Load_PIK_File and again by
// a fit run on that line (with the ends and heights the run leaves). While
// the mark table holds the noted line, Is_Pik_Background_Line is true: a
// line of fewer than 3 points is then the file's own, which the set-ups
// keep, and not one of the search, which they complete from the found
// peaks. Forget_Pik_Background_Line drops the note (Reset_Peak_Fit_Runs
// calls it).
void Note_Pik_Background_Line();
bool Is_Pik_Background_Line();
void Forget_Pik_Background_Line();

// The base of a data file name: up to the last "." of its file name (when
// there is one after column 1), otherwise the whole name without trailing
// blanks.
std::string Pik_Base_Name(std::string_view data_file_name);
// base-AAAA-BBBB.pik from the range of the fit data (factor 10, or 1 when
// the last background point lies beyond 180); a scaled limit outside
// 0..9999 is written with as many digits as it needs.
std::string CW_Pik_File_Name(std::string_view data_file_name);
// base.pik, else the first of base_01.pik .. base_99.pik that does not
// exist; "" when all of them do.
std::string TOF_Pik_File_Name(std::string_view data_file_name);

// Write the layouts from the fit data, the conditions, the background points
// and the fit state as a run leaves them; the peak lines are the used peaks
// of the parameter vector, and line 3 counts them. False (Peak_Fit_Error
// set) when the file cannot be written. written_name receives the name.
bool Write_PIK_File_CW(float chi2, std::string_view data_file_name, std::string_view title,
                       std::string* written_name = nullptr);
bool Write_PIK_File_TOF(float chi2, std::string_view data_file_name, std::string_view title,
                        std::string* written_name = nullptr);

}  // namespace plot::profile_tools

#endif
