// Profile and plot files of a finished pattern for the plotting program and
// outside graphics programs: the profile file in its two column layouts and
// its block layout, the IGOR waves file, the profile in the listing, the
// calculated-pattern file, the plot-file pairs of output codes 4 to 6 and
// the Grace project. Pattern numbers are 1-based. A file that cannot be
// written sets the run's error state with its name (and one screen line);
// the job's other files are still written.
#ifndef REFINE_ANALYSIS_ANALYSIS_PROFILE_FILES_H
#define REFINE_ANALYSIS_ANALYSIS_PROFILE_FILES_H

#include <string>
#include <string_view>

namespace refine::analysis {

// ---------------------------------------------------------------------------
// Column layouts of the profile file (Prf 3 and -3).
// ---------------------------------------------------------------------------
// Scale s, scaled maximum a, decimals of the four intensity fields (F8.d)
// and tick step of the column layouts.
struct Profile_Column_Format {
  float Scale = 1.0f;
  float Scaled_Max = 0.0f;
  int Decimals = 4;
  int Tick = 0;
};
// From ymax: s = 10^-k for the smallest k with ymax s < 10^6, d by a (4 below
// 100 ... 0 from 10^5), t = trunc(a/16). lowest and highest are the extremes
// of the unscaled values written (the difference column reaches -1.25 a):
// the decimals drop until both fit F8.d, and s drops once more by ten when
// even no decimals leave them too wide.
Profile_Column_Format Profile_Column_Scale(float ymax, float lowest, float highest) noexcept;

// Writes the profile file of pattern n to unit 17, which the caller opened
// (Open_Run_File option 11) and closes. Nothing unless Prf is 3 or -3; a
// Prf of -3 becomes 3 (for the rest of the run) when the reflections of the
// pattern outnumber its points. nrefl: reflections of the phases in use;
// nvktot: propagation vectors of all phases; ymin: the smallest background;
// ymax: the largest observed or calculated intensity.
void Write_Profile_Columns(int n, int nrefl, int nvktot, float ymin, float ymax);

// ---------------------------------------------------------------------------
// Block layout (Prf 1) and the IGOR waves file (Prf 2), also on unit 17.
// ---------------------------------------------------------------------------
// F7.d of the intensity blocks by the unscaled ymax (4 below 100 ... 0 from
// 10^5) and the scale of the intensities: 1 while the extremes [lowest,
// highest] fit F7.d; otherwise F7.0 and the smallest power of ten 10^-k that
// brings them into it (at most 999999 up, -99999 down).
struct Block_Layout_Format {
  float Scale = 1.0f;
  int Decimals = 4;
};
Block_Layout_Format Block_Layout_Format_For(float ymax, float lowest, float highest);

// The block layout of pattern n. Intensities too wide for F7.0 are scaled
// by a power of ten, with one line in the listing (unit 7, when open).
void Write_Prf_File(int n, int nvktot, int nrefl, float zero_shift, float ymax);

// The IGOR text file of pattern n; closes unit 17 at the end. Phase
// numbers are written whole in the wave names and commands.
void Write_Igor_Waves(int n, int nrefl, int nph, int npts);
// The job's flag that its calculated patterns were randomized with Poisson
// noise (the IGOR text box says so); cleared by Reset_Profile_Files.
bool& Calculated_Patterns_Randomized() noexcept;
void Reset_Profile_Files() noexcept;

// ---------------------------------------------------------------------------
// Listing profile and calculated-pattern file.
// ---------------------------------------------------------------------------
// Four points a line in pages of 240 points into the listing (unit 7).
void Write_Four_Column_Profile(int n);
// The calculated pattern in a form the pattern reader loads again: the
// data-file code + ".calc". A file that cannot be created gets a screen
// line naming it; false then.
bool Write_Calc_Pattern(int n, float Imax);

// ---------------------------------------------------------------------------
// Plot-file pairs (.pl1, .pl2) of output codes 4, 5 and 6; both closed when
// written. Code 4 writes nothing unless Imax > Imin and zeroes the excluded
// points in its own copy of the intensities.
// ---------------------------------------------------------------------------
void Write_Pl_Files_Prf4(int n, int nref, float Imin, float Imax);
void Write_Pl_Files_Prf5(int n, int nref, float Imin, float Imax);
void Write_Pl_Files_Prf6(int n, int nref, float Imin, float Imax);

// ---------------------------------------------------------------------------
// Grace project (Prf 7): code[_n].agr.
// ---------------------------------------------------------------------------
void Write_Grace_Project(int n, int nrefl, float ymax, int npts);

// ---------------------------------------------------------------------------
// The step of the final writing for pattern n.
// ---------------------------------------------------------------------------
// What the final writing passes the profile writers: the reflections of the
// phases in use, the propagation vectors of all phases, the smallest
// background (from 1e20) and the largest Y or YC (from 0), YC holding the
// background already.
struct Profile_Output_Values {
  int nrefl = 0;
  int nvktot = 0;
  float ymin = 1.0e20f;
  float ymax = 0.0f;
};
Profile_Output_Values Profile_Output_Inputs(int n) noexcept;

// The profile or plot file of pattern n by its Prf: 4, 5, 6 the plot-file
// pairs, 7 the Grace project, otherwise the profile file opened through
// Open_Run_File(11, n, 1) with 1 the block layout, 2 the IGOR file, +-3 the
// columns (another code leaves it empty). Nothing for Prf 0, an
// integrated-intensity pattern or Cry != 0. False when the profile file
// could not be opened (the run's error state then names it; the caller
// stops the job through the stop/warning box).
bool Write_Pattern_Profile_Output(int n);

}  // namespace refine::analysis

#endif
