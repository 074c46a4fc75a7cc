// The measured patterns of a job: Read_Pattern_Data reads pattern n from its
// data file (unit 4, opened through the run-file opener and kept open while
// the next pattern names the same file) in the layout of the pattern's INSTR,
// into column n of TXV, Y, VAR and IWW, and sets NPTS, Thmin, Step, Thmax,
// Const_Step, Cnorm, TSAMP and Numor. Listing lines go to unit 7, the DATT
// line to unit 2. Every fault of a file is reported with the file and line
// through the job's front end and stops the run (Stop_Warning_Message with
// flag 1, Run_Error_Flag and Run_Error_Text set); nothing is stored past
// MaxPOINT.
#ifndef REFINE_DATA_DATA_PATTERNS_H
#define REFINE_DATA_DATA_PATTERNS_H

#include <string_view>

namespace refine::data {

// The reader's state kept from one pattern to the next (one for the run).
struct Pattern_Reader_State {
  bool Data_File_Kept_Open = false;
  float fac_y = 1.0f;  // intensity multiplier of the last X,Y,Sigma or time-of-flight file
  float fac_x = 1.0f;  // abscissa multiplier of the last X,Y,Sigma file
  int Bank_Number = 0;
  bool RALF_Mode = false;  // a RALF-binned time-of-flight bank was met; never cleared in a run
};

Pattern_Reader_State& Reader_State() noexcept;

// Reads pattern n (1..NPATT). After a stop the data file is closed.
void Read_Pattern_Data(int n);

// The format readers, entered from Read_Pattern_Data with unit 4 open.
void Read_UXD_File(int n);
void Read_GSAS_File(int n);
void Read_XRDML_File(int n);
void Read_UDF_File(int n);
void Read_CSV_File(int n);
void Read_JCP_File(int n);

// Fields of a text separated by blanks (not tabs), after its leading blanks:
// 1 for a blank text or a text of one character.
int Count_Line_Fields(std::string_view text) noexcept;
inline void Count_Line_Fields(std::string_view text, int& count) noexcept { count = Count_Line_Fields(text); }

// Closes the data file and clears the kept state (the run's start).
void Reset_Pattern_Reader();

}  // namespace refine::data

#endif
