// The binary map (".bin"): eleven little-endian sections without padding
// (title, release, cell, space group, atoms, files, variables, grid,
// statistics, density, peaks), built whole in memory and written under a
// temporary name, so that a failed write leaves any earlier map in place.
#include <string>

#include "densmap/densmap.h"
#include "foundations/core_bytes.h"
#include "platform/os/os_files.h"

namespace densmap {

// Turns the finished job into one byte vector and hands it to the file writer in a single call.
// The field writer and the cell, space group and atom writers all append to the same vector, so
// the order of the statements is the file layout, and moving one changes the format. Only the
// writing function touches the job, and then only its error flag.
std::vector<std::uint8_t> Density_Map_Binary_Bytes() {
  const Density_Map_Job_Type& job = Density_Map_Job();
  std::vector<std::uint8_t> out;
  // Four bytes a density point plus room for the rest; a low estimate costs a reallocation, not
  // data.
  out.reserve(4096 + 4 * job.Density.size());
  tavelox::Byte_Writer w(out);
  w.text(job.Map_Title, 80);
  w.text(job.Program_Version, 5);
  tavelox::cell::Write_Cell_Binary(job.Cell, out);
  tavelox::symmetry::Write_SpaceGroup_Binary(job.Space_Group, out);
  tavelox::atoms::Write_Atom_List_Binary(job.Atoms, out);
  for (const std::string* name : {&job.Input_File, &job.Binary_File, &job.Reflection_File, &job.Atoms_File})
    w.text(*name, 150);
  for (int c : {job.Col_H, job.Col_K, job.Col_L, job.Col_Fo, job.Col_Fc, job.Col_Sigma, job.Col_Phase, job.Col_A,
                job.Col_B, job.List_Mode})
    w.i32(c);
  for (float v : {job.Dist_Min, job.Dist_Max, job.Dist_Extra}) w.f32(v);
  w.f32(job.F000);
  w.f32(job.Scale);
  w.i32(job.Fourier_Type);
  w.f32(job.S_Min);
  w.f32(job.S_Max);
  w.f32(job.Sigma_Cut);
  w.i32(job.Peaks_Found);
  for (int i = 0; i < 3; ++i) w.i32(job.Map_Grid[i]);
  w.f32(job.Map_Min);
  w.f32(job.Map_Max);
  for (float v : job.Map_Limits) w.f32(v);
  for (int i = 0; i < 3; ++i) w.f32(job.Map_Steps[i]);
  w.f32(job.Map_Mean);
  w.f32(job.Map_Sigma);
  // No count precedes the values, so a reader needs the grid written above: 64 x 32 x 64 points
  // take 524288 bytes.
  for (float v : job.Density) w.f32(v);
  // With no peaks the section is left out altogether, and the Peaks_Found value written earlier is
  // what shows it.
  if (job.Peaks_Found > 0) {
    std::vector<std::array<float, 4>> peaks;
    // Bounded by the stored list as well, since Peaks_Found is a separate number and may exceed
    // it.
    for (int i = 0; i < job.Peaks_Found && i < static_cast<int>(job.Peaks.size()); ++i) {
      const auto& p = job.Peaks[static_cast<std::size_t>(i)];
      // The fifth value, the density at the peak, is dropped here.
      peaks.push_back({p[0], p[1], p[2], p[3]});
    }
    tavelox::atoms::Atom_List_Type combined;
    tavelox::atoms::Peak_List_To_Atoms(job.Cell, job.Atoms, static_cast<int>(peaks.size()), peaks,
                                       detail::Peak_Search_Group(job), combined);
    tavelox::atoms::Write_Atom_List_Binary(combined, out);
  }
  return out;
}

void Write_Density_Map_Binary() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  const std::string name = detail::trim(job.Binary_File);
  if (name.empty()) return detail::job_error("Opening the Binary File: " + name);
  const std::vector<std::uint8_t> bytes = Density_Map_Binary_Bytes();
  if (!platform::os::write_file_whole(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
    detail::job_error("Opening the Binary File: " + name);
}

}  // namespace densmap
