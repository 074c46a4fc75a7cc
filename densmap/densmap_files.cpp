// The reflection file (".fou": numbers taken by position as the "form" line
// says, ended by a "Phase" line or 0 0 0) and the atoms file (".atm": a label
// and three coordinates a line), then the index limits, the sin(theta)/lambda
// window and the grid. Counts are bounded before anything is stored.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "densmap/densmap.h"
#include "foundations/maths_state.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"
#include "scattering/chemtables.h"

namespace densmap {

namespace {

using detail::trim;

struct Line_Numbers {
  std::array<float, 15> real{};
  std::array<int, 15> integer{};
  int n = 0;
};

Line_Numbers line_numbers(std::string_view text) {
  Line_Numbers v;
  tavelox::strings::GETNUM(text, v.real, v.integer, v.n);
  v.n = std::clamp(v.n, 0, 15);
  return v;
}

// False (message written) on a failure; the file is closed in every case.
bool read_atoms_file(Density_Map_Job_Type& job) {
  const std::string name = trim(job.Atoms_File).empty() ? job.Job_Code + ".atm" : trim(job.Atoms_File);
  job.Atoms_File = name;
  if (!tavelox::textio::file_exists(name) ||
      tavelox::textio::open_unit(kAtomsUnit, name, tavelox::textio::OpenMode::Read) != 0) {
    detail::job_error("Opening the ATM Data File: " + name);
    return false;
  }
  job.Atoms.Num_Atoms = 0;
  std::string record;
  long long line_no = 0;
  bool ok = true;
  for (;;) {
    const int status = tavelox::textio::read_record(kAtomsUnit, record);
    if (status == tavelox::textio::kIostatEnd) break;
    ++line_no;
    if (status != 0) {
      detail::job_error("Reading the Atom File...");
      ok = false;
      break;
    }
    // The whole record: a line written wider than 80 columns keeps its last
    // numbers whole.
    const std::string line = trim(record);
    const std::size_t blank = line.find(' ');
    const std::string label = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank);
    if (label.empty() || line_numbers(label).n > 0) {
      detail::job_error("Name of the atom not found");
      ok = false;
      break;
    }
    const Line_Numbers v = line_numbers(rest);
    if (v.n < 3) {
      detail::job_error("In coordinates of the atom");
      ok = false;
      break;
    }
    if (job.Atoms.Num_Atoms >= kMaxAtoms) {
      detail::job_info("You have exceeded the maximum number of atoms");
      continue;
    }
    tavelox::atoms::Atom_Type& a = job.Atoms.Atom[static_cast<std::size_t>(job.Atoms.Num_Atoms)];
    tavelox::atoms::Init_Atom_Record(a);
    a.Lab = label.substr(0, 10);
    std::string chem(2, ' ');
    tavelox::chemtables::Chem_Symbol_From_Label(label.substr(0, 10), chem);
    a.Chem_Symb = chem;
    a.X = {v.real[0], v.real[1], v.real[2]};
    a.Active = true;
    a.Occ = v.n == 4 ? v.real[3] : 0.0f;
    ++job.Atoms.Num_Atoms;
  }
  tavelox::textio::close_unit(kAtomsUnit);
  if (!ok) {
    detail::job_where(name, line_no);
    return false;
  }
  job.Atoms_Given = 1;
  return true;
}

float number_at(const Line_Numbers& v, int column) {
  return column >= 1 && column <= v.n ? v.real[static_cast<std::size_t>(column - 1)] : 0.0f;
}
int integer_at(const Line_Numbers& v, int column) {
  return column >= 1 && column <= v.n ? v.integer[static_cast<std::size_t>(column - 1)] : 0;
}

// Reads the reflections; a failure writes its message and sets Job_Error but
// keeps what was stored.
void read_reflection_file(Density_Map_Job_Type& job) {
  const std::string name = trim(job.Reflection_File);
  if (name.empty() || tavelox::textio::open_unit(kReflectionUnit, name, tavelox::textio::OpenMode::Read) != 0) {
    detail::job_error("Opening the HKL - F's Data File: " + name);
    return;
  }
  job.Refl.clear();
  std::string record;
  long long line_no = 0;
  int counted = 0;
  int short_lines = 0;
  for (;;) {
    const int status = tavelox::textio::read_record(kReflectionUnit, record);
    if (status == tavelox::textio::kIostatEnd) break;
    ++line_no;
    if (status != 0) {
      detail::job_error("In the Reflections File");
      detail::job_where(name, line_no);
      break;
    }
    // The whole record: cut at column 80, a line written (3i4, 2f30.5, f15.4)
    // would lose the phase "      180.0000" down to "     1".
    const std::string& line = record;
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    ++counted;
    if (counted >= 6 && line.find("Phase") != std::string::npos) break;
    const Line_Numbers v = line_numbers(line);
    if (v.n < 5) {
      if (++short_lines > 3) {
        detail::job_error("In the Reflections File...");
        detail::job_where(name, line_no);
        break;
      }
      continue;
    }
    tavelox::reflections::Reflection_Type r;
    r.H = {integer_at(v, job.Col_H), integer_at(v, job.Col_K), integer_at(v, job.Col_L)};
    if (r.H[0] == 0 && r.H[1] == 0 && r.H[2] == 0) break;
    r.Fo = number_at(v, job.Col_Fo);
    r.Fc = number_at(v, job.Col_Fc);
    r.SFo = number_at(v, job.Col_Sigma);
    float phase = number_at(v, job.Col_Phase);
    r.A = number_at(v, job.Col_A);
    r.B = number_at(v, job.Col_B);
    const bool has_ab = r.A != 0.0f || r.B != 0.0f;
    if (job.Col_Fc == 0 && has_ab) r.Fc = std::sqrt(r.A * r.A + r.B * r.B);
    if (job.Col_Phase == 0 && has_ab) phase = tavelox::maths::ArcTan2_Deg_sp(r.B, r.A);
    if (job.Msf_Flag) {
      phase = r.Fo < 0.0f ? 180.0f : 0.0f;
      r.Fo = std::fabs(r.Fo);
    }
    if (static_cast<int>(job.Refl.size()) >= kMaxReflections) {
      detail::job_info("You have more than " + std::to_string(kMaxReflections) + " reflections");
      break;
    }
    // Floor modulo, so that any phase lands in [0, 360).
    float reduced = std::fmod(phase, 360.0f);
    if (reduced < 0.0f) reduced += 360.0f;
    if (reduced >= 360.0f) reduced = 0.0f;
    r.Phase = reduced;
    r.Mult = tavelox::reflections::Reflection_Multiplicity(r.H, job.Space_Group, false);
    r.S = tavelox::reflections::SinTheta_Over_Lambda_I(r.H, job.Cell);
    r.W = 1.0f;
    job.Refl.push_back(r);
  }
  tavelox::textio::close_unit(kReflectionUnit);
  job.Refl_Count = static_cast<int>(job.Refl.size());
  // A file that gave no reflection (empty, or headings only) is told by its
  // name, not later as a window the cuts left empty.
  if (job.Refl.empty() && !job.Job_Error) {
    detail::job_error("No reflection read from the Reflections File");
    detail::job_where(name, line_no);
  }
}

}  // namespace

void Read_Reflections_And_Atoms() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  if (job.Cell_Given == 0) return detail::job_error("You must provide cell parameters");
  if (job.Spgr_Given == 0) return detail::job_error("You must provide the symbol of the Space Group");
  if ((job.Input_Files_State == 2 || job.Input_Files_State == 3) && !read_atoms_file(job)) return;
  if (job.Atoms_Given == 1)
    for (int n = 0; n < job.Atoms.Num_Atoms; ++n) {
      tavelox::atoms::Atom_Type& a = job.Atoms.Atom[static_cast<std::size_t>(n)];
      a.Occ = tavelox::symmetry::Get_Site_Occupancy_Factor(a.X, job.Space_Group);
      a.Mult = tavelox::symmetry::Get_Site_Multiplicity(a.X, job.Space_Group);
    }
  if (job.Fourier_Given == 0) return detail::job_error("You need give the type of Fourier synthesis");
  if (job.Mem_Flag) return;
  if (job.Input_Files_State != 1 && job.Input_Files_State != 3)
    return detail::job_error("You must provide a Reflections File");
  job.Refl_Count = 0;
  job.Refl.clear();
  if (job.Form_Given == 0) {
    job.Col_H = 1, job.Col_K = 2, job.Col_L = 3, job.Col_Fo = 4, job.Col_Fc = 5;
    job.Col_Sigma = 0, job.Col_Phase = 6, job.Col_A = 0, job.Col_B = 0;
  }
  if (job.Col_H == 0 || job.Col_K == 0 || job.Col_L == 0) return detail::job_error("No defined HKL-index");
  read_reflection_file(job);

  constexpr int kBig = std::numeric_limits<int>::max();
  job.Index_Limits[0] = {kBig, kBig, kBig};
  job.Index_Limits[1] = {-kBig - 1, -kBig - 1, -kBig - 1};
  float dmin = std::numeric_limits<float>::max();
  float dmax = -std::numeric_limits<float>::max();
  for (const auto& r : job.Refl) {
    for (int i = 0; i < 3; ++i) {
      job.Index_Limits[0][i] = std::min(job.Index_Limits[0][i], r.H[i]);
      job.Index_Limits[1][i] = std::max(job.Index_Limits[1][i], r.H[i]);
    }
    dmin = std::min(dmin, r.S);
    dmax = std::max(dmax, r.S);
  }
  // A limit the input did not give takes the data's bound.
  job.S_Min = job.S_Min_Given ? std::max(job.S_Min, dmin) : dmin;
  job.S_Max = job.S_Max_Given ? std::min(job.S_Max, dmax) : dmax;
  const bool failed = job.Job_Error;
  Choose_Grid();
  job.Job_Error = job.Job_Error || failed;
}

void Choose_Grid() {
  Density_Map_Job_Type& job = Density_Map_Job();
  std::array<long long, 3> hmax{};
  for (int i = 0; i < 3; ++i) {
    if (job.Refl.empty()) continue;
    hmax[static_cast<std::size_t>(i)] = std::max(std::llabs(static_cast<long long>(job.Index_Limits[0][i])),
                                                 static_cast<long long>(job.Index_Limits[1][i]));
  }
  // The synthesis stores each reflection at all its images h.R, which reach
  // further than the file's own indices on some axes (a cubic list kept as
  // h >= k >= l): a grid sized from the file alone folds two images onto one
  // point and the later one replaces the other.
  const auto& spg = job.Space_Group;
  const std::size_t n_ops = std::min(spg.Ops.size(), static_cast<std::size_t>(std::max(0, spg.Multiplicity)));
  for (const auto& r : job.Refl)
    for (std::size_t o = 0; o < n_ops; ++o)
      for (int j = 0; j < 3; ++j) {
        long long hj = 0;
        for (int i = 0; i < 3; ++i) hj += static_cast<long long>(r.H[i]) * spg.Ops[o].Rot[i][j];
        hmax[static_cast<std::size_t>(j)] = std::max(hmax[static_cast<std::size_t>(j)], std::llabs(hj));
      }
  std::array<long long, 3> n{};
  auto default_rule = [&]() {
    for (int i = 0; i < 3; ++i) {
      const auto u = static_cast<std::size_t>(i);
      // Held to the range of int first: a length past it (or not a
      // number) has no grid of its own.
      const double points = static_cast<double>(job.Cell.Cell_Lengths[i]) / 0.25 + 0.5;
      const double most = std::numeric_limits<int>::max();
      n[u] = !(points >= 1.0) ? 0 : static_cast<long long>(std::min(points, most));
      if (n[u] <= 2 * hmax[u]) n[u] = 2 * hmax[u] + 1;
    }
  };
  if (job.Grid_Given == 0) {
    default_rule();
  } else {
    for (int i = 0; i < 3; ++i) n[static_cast<std::size_t>(i)] = job.Map_Grid[i];
    bool modify = false;
    for (std::size_t i = 0; i < 3; ++i) modify = modify || 2 * hmax[i] >= n[i];
    if (modify) {
      detail::job_info("Modifying your Grid dimensions: Grid > 2 H max");
      default_rule();
    }
  }
  for (int i = 0; i < 3; ++i) {
    long long size = n[static_cast<std::size_t>(i)];
    for (int e = 3; e <= 20; ++e)
      if ((1LL << e) >= size) {
        size = 1LL << e;
        break;
      }
    job.Map_Grid[i] = static_cast<int>(std::min<long long>(size, std::numeric_limits<int>::max()));
  }
}

}  // namespace densmap
