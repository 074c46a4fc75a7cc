// The body of the listing: up to nine sections (files, cell, space group,
// FFT summary, atoms, peaks, atoms of the cell, reflections, distances), each
// under a six-line head; fixed columns, numbers in fixed fields that fill
// with asterisks when a value does not fit.
#include <string>

#include "densmap/densmap.h"
#include "crystal/geometry.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace densmap {

namespace {

namespace tx = tavelox::textio;
using detail::put_at;

void line(int u, const std::string& text) { tx::write_record(u, text); }

// The result is 80 characters wide in every case, filled with blanks.
std::string make_short_title(const std::string& title) {
  std::string t = detail::trim(title);
  const std::size_t len = t.size();
  std::string s = t.substr(0, std::min<std::size_t>(len, 75));
  // A title of 72 characters stays whole; one of 73 keeps its first 72 and gets the dots.
  if (len > 72) {
    s.resize(72);
    s += "... ";
  }
  s.resize(80, ' ');
  return s;
}

// Needs Short_Title to be set, which Write_Map_Listing does before its first section.
void head(int u, std::string_view title) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  std::string second = " !----  FOURIER  PROGRAM " + job.Version_Line;
  // The lead text takes 25 columns and the padded version 32, which makes 57.
  second.resize(57, ' ');
  line(u, " !----");
  line(u, second);
  line(u, std::string(" !----     ") + std::string(title));
  line(u, " !----  " + detail::trim(job.Short_Title));
  line(u, " !----");
  line(u, " ");
}

void files_section(int u) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  head(u, "Files Information");
  // Writes one label and name from column 8, or nothing at all when the file does not concern this
  // job.
  auto file_line = [&](std::string_view label, const std::string& name, bool shown) {
    if (!shown) return;
    std::string l;
    put_at(l, 8, label);
    l += detail::trim(name);
    line(u, l);
  };
  // Input, reflection and atoms files appear only when they exist on disk. The output file is
  // listed unconditionally, and the binary and peaks files follow their directives.
  file_line("  Input Data:  ", job.Input_File, tx::file_exists(detail::trim(job.Input_File)));
  file_line(" Output Data:  ", job.Output_File, true);
  file_line(" HKL- F Data:  ", job.Reflection_File, tx::file_exists(detail::trim(job.Reflection_File)));
  file_line("   Atom Data:  ", job.Atoms_File,
            !detail::trim(job.Atoms_File).empty() && tx::file_exists(detail::trim(job.Atoms_File)));
  file_line(" Binary Data:  ", job.Binary_File, job.Binary_Output == 1);
  file_line("  Peaks Data:  ", job.Peaks_File, job.Scan_Given == 1);
  line(u, " ");
}

void reflections_section(int u) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  head(u, "Structure factors list in the reflections file");
  line(u, "");
  line(u, "  LIST OF HKL AND STRUCTURE FACTORS READ FROM " + detail::trim(job.Reflection_File));
  line(u, "  " + std::string(69, '=') + " ");
  line(u, "");
  line(u, "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda");
  // One row for each stored reflection, without any selection here. The field widths must stay in
  // step with the heading above.
  for (const auto& r : job.Refl) {
    std::string l(5, ' ');
    for (int i = 0; i < 3; ++i) l += tx::fmt_i(r.H[i], 4);
    l += "   " + tx::fmt_f(r.Fo, 14, 5) + tx::fmt_f(r.Fc, 14, 5) + tx::fmt_f(r.Phase, 14, 3) + tx::fmt_f(r.S, 16, 5);
    line(u, l);
  }
  line(u, "");
  line(u, "");
  line(u, "");
}

// Copies the first four values of each found peak into the form that the atom routines take. The
// loop is bounded by both the count and the vector's size, so a count larger than the stored list
// does no harm.
std::vector<std::array<float, 4>> peak_columns() {
  const Density_Map_Job_Type& job = Density_Map_Job();
  std::vector<std::array<float, 4>> peaks;
  for (int i = 0; i < job.Peaks_Found && i < static_cast<int>(job.Peaks.size()); ++i) {
    const auto& p = job.Peaks[static_cast<std::size_t>(i)];
    peaks.push_back({p[0], p[1], p[2], p[3]});
  }
  return peaks;
}

// Joins atoms and peaks into one temporary list and computes the distances on that, leaving the
// job's own atoms unchanged. The joining must come first, as both the table and the distance
// search read the combined list.
void distances_section(int u) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  head(u, "List of Distance/Angles (Atoms - Peaks)");
  const auto peaks = peak_columns();
  tavelox::atoms::Atom_List_Type combined;
  tavelox::atoms::Peak_List_To_Atoms(job.Cell, job.Atoms, static_cast<int>(peaks.size()), peaks, job.Space_Group,
                                     combined);
  line(u, " ");
  line(u, "   In the following list <Chem> corresponds to the number of the peak that ");
  line(u, "   is close to a given atom, or to ** when no atom is close to the found peak");
  tavelox::atoms::Write_Atoms_Info(combined, 0, u);
  line(u, " ");
  tavelox::geometry::List_Distances_Angles(job.Dist_Max, job.Dist_Extra, job.Cell, job.Space_Group, combined, u);
  // A geometry error is only noted in the listing. Job_Error stays as it was, so the job can still
  // finish well.
  if (tavelox::geometry::Geometry_Error) {
    line(u, "");
    line(u, tavelox::geometry::Geometry_Error_Text.str());
    line(u, " WARNING: Further distance calculations suppressed! ");
  }
  line(u, " ");
}

}  // namespace

// Writes the synthesis summary: grid, reflections used, index limits, scaling and map statistics.
// Without a unit it goes to standard output.
void Write_FFT_Info(std::optional<int> unit) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  const int u = unit.value_or(tx::kStdOut);
  std::string l;
  put_at(l, 8, "Type: " + Fourier_Type_Name(job.Fourier_Type));
  line(u, l);
  line(u, " ");
  static constexpr const char* kAxis[3] = {"x", "y", "z"};
  static constexpr const char* kN[3] = {"N", "N", "N"};
  (void)kN;
  for (int i = 0; i < 3; ++i) {
    l.clear();
    if (i == 0) put_at(l, 8, "Grid Dimensions:    ");
    put_at(l, 28, std::string("N") + kAxis[i] + " = " + tx::fmt_i(job.Map_Grid[i], 4));
    // The step is the fraction of the cell edge between grid points: 64 divisions give 0.016 after
    // rounding. A grid not yet set prints zero and avoids a division by zero.
    const float step = job.Map_Grid[i] > 0 ? 1.0f / static_cast<float>(job.Map_Grid[i]) : 0.0f;
    // The first field ends in column 36, so starting at column 40 cuts nothing from it.
    put_at(l, 40, std::string("D") + kAxis[i] + " = " + tx::fmt_f(step, 6, 3));
    line(u, l);
  }
  line(u, " ");
  l.clear();
  put_at(l, 8, "Reflections used: " + tx::fmt_i(job.Refl_Used, 8));
  line(u, l);
  line(u, " ");
  static constexpr const char* kIdx[3] = {"H", "K", "L"};
  for (int i = 0; i < 3; ++i) {
    l.clear();
    // With no reflections stored the index limits have no meaning, so zeros are printed.
    const bool none = job.Refl.empty();
    // Row 1 of Index_Limits holds the maxima and row 0 the minima.
    put_at(l, 28, std::string(kIdx[i]) + " max = " + tx::fmt_i(none ? 0 : job.Index_Limits[1][i], 4) + "     " +
                      kIdx[i] + " min = " + tx::fmt_i(none ? 0 : job.Index_Limits[0][i], 4) + "     ");
    line(u, l);
  }
  line(u, " ");
  l.clear();
  put_at(l, 8, "F000 = " + tx::fmt_f(job.F000, 10, 3));
  put_at(l, 38, "Scale = " + tx::fmt_f(job.Scale, 10, 3));
  line(u, l);
  line(u, " ");
  l.clear();
  put_at(l, 8, "Density Max: " + tx::fmt_f(job.Map_Max, 12, 3));
  // put_at truncates from column 38 on; the left field ends in column 32 and therefore survives.
  put_at(l, 38, "Density Min: " + tx::fmt_f(job.Map_Min, 12, 3));
  line(u, l);
  l.clear();
  put_at(l, 8, "Average Den: " + tx::fmt_f(job.Map_Mean, 12, 3));
  put_at(l, 38, "  Sigma Den: " + tx::fmt_f(job.Map_Sigma, 12, 3));
  line(u, l);
}

// Writes the sections in a fixed order. Files, cell, space group and FFT summary come out for
// every listing; the others depend on what was read, found or asked for. It only reports results,
// so map and peak search must be done before.
void Write_Map_Listing(std::optional<int> unit) {
  Density_Map_Job_Type& job = Density_Map_Job();
  const int u = unit.value_or(tx::kStdOut);
  // Set before the first head, which prints it; the end block of the run uses it again.
  job.Short_Title = make_short_title(job.Map_Title);
  files_section(u);
  head(u, "Cell parameters Information");
  tavelox::cell::Write_Cell_Metrics(job.Cell, u);
  line(u, " ");
  head(u, "Space Group Information");
  tavelox::symmetry::Write_SpaceGroup_Info(job.Space_Group, u);
  line(u, " ");
  head(u, "FFT Information");
  Write_FFT_Info(u);
  line(u, " ");
  // An empty atom list leaves out the whole section, head included.
  if (job.Atoms.Num_Atoms > 0) {
    head(u, "Atoms Information");
    tavelox::atoms::Write_Atoms_Info(job.Atoms, 0, u);
    line(u, " ");
  }
  if (job.Peaks_Found > 0) {
    head(u, "Scan Peaks Information");
    Write_Peak_Table(u);
    line(u, " ");
  }
  // Mode 3 asks for both lists, so it is tested here and again for the distances.
  if ((job.List_Mode == 1 || job.List_Mode == 3) && job.Atoms.Num_Atoms > 0) {
    head(u, "Atoms List in the Unit Cell");
    tavelox::atoms::Atom_List_Type all;
    // The expansion goes into a separate list, so later sections still work from the atoms as they
    // were read.
    tavelox::atoms::Expand_Atoms_To_Cell(job.Space_Group, job.Atoms, all, true);
    tavelox::atoms::Write_Atoms_Info(all, 0, u);
    line(u, " ");
  }
  if (job.Sflist_Flag) reflections_section(u);
  if (job.List_Mode == 2 || job.List_Mode == 3) distances_section(u);
}

}  // namespace densmap
