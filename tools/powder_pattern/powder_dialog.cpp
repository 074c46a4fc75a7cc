// Reading the main dialog of `supercell` and starting the plotting program.
// The plotter gets the file as one argument of an argument vector (no shell
// reads a file name with blanks or quotes), and runs on without being waited for.
#include "powder_pattern/powder_dialog.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_numparse.h"
#include "platform/os/os_process.h"
#include "spacegroups/symmetry_build.h"

namespace tavelox::powder_pattern {
namespace {

// The range of the columns T_min, Step and T_max of grid 1019 (the kit's
// real cells hold no range of their own).
constexpr float kRangeLimit = 3.4028e38f;

template <std::size_t N>
bool reals(const std::array<std::string, N>& text, std::array<float, N>& v) {
  for (std::size_t i = 0; i < N; ++i) {
    const auto x = textio::parse_float(text[i]);
    if (!x) return false;
    v[i] = *x;
  }
  return true;
}

bool real(const std::string& text, float& v) {
  std::array<std::string, 1> t{text};
  std::array<float, 1> r{};
  if (!reals(t, r)) return false;
  v = r[0];
  return true;
}

}  // namespace

bool Read_Main_Dialog(const Main_Dialog_Fields& f, Powder_Job& job, std::string& message) {
  message.clear();
  job.Status = 0;
  auto fail = [&](const char* text) {
    message = text;
    job.Status = 1;
    return false;
  };
  Powder_Conditions_Type& c = job.PPC;
  // 1. Title and space group (an unknown symbol is refused by the calculation).
  c.Title = f.title;
  job.Spg_Symbol = f.symbol;
  job.Spg = symmetry::SpaceGroup_Type{};
  symmetry::Set_SpaceGroup(job.Spg_Symbol.trimmed(), job.Spg);
  // 2. Cell.
  std::array<float, 6> cp{};
  if (!reals(f.cell, cp)) return fail("Problems reading cell parameters!");
  cell::Set_Unit_Cell({cp[0], cp[1], cp[2]}, {cp[3], cp[4], cp[5]}, job.Cell);
  // 3. Supercell.
  if (f.supercell) {
    job.Supercell = true;
    if (!real(f.box_side, job.Box_Side)) return fail("Problem reading Random distortion parameter!");
    for (std::size_t i = 0; i < 3; ++i) {
      // The grid's columns take 1 to 200 cells a direction; a typed value
      // outside them would reach the atom list's allocation as it is.
      const auto n = textio::parse_int(f.n_cells[i]);
      if (!n || *n < 1 || *n > kMaxSupercellCells) return fail("Problem reading the SuperCell dimensions!");
      job.N[i] = *n;
    }
  } else {
    job.Supercell = false;
  }
  // 4. Atoms.
  if (f.num_atoms <= 0) return fail("No atoms was defined!");
  atoms::Allocate_Atom_List(f.num_atoms, job.Atoms);
  for (int i = 0; i < f.num_atoms; ++i) {
    if (static_cast<std::size_t>(i) >= f.atoms.size()) return fail("Problem reading atoms parameters!");
    const auto& row = f.atoms[static_cast<std::size_t>(i)];
    atoms::Atom_Type& at = job.Atoms.Atom[static_cast<std::size_t>(i)];
    at.Lab = row[0];
    at.Chem_Symb = row[1];
    at.Sfac_Symb = at.Chem_Symb.view();
    std::array<std::string, 5> nums{row[2], row[3], row[4], row[5], row[6]};
    std::array<float, 5> v{};
    if (!reals(nums, v)) return fail("Problem reading atoms parameters!");
    at.X = {v[0], v[1], v[2]};
    at.Biso = v[3];
    at.Occ = v[4];
  }
  // 5. Wavelength and radiation.
  if (!real(f.lambda, c.Lambda)) return fail("Problem reading wavelength value!");
  c.Job = f.radiation - 1;
  // 6. Resolution.
  std::array<float, 4> uvwx{};
  if (!reals(f.uvwx, uvwx)) return fail("Problem reading UVW, X parameters!");
  c.U = uvwx[0];
  c.V = uvwx[1];
  c.W = uvwx[2];
  c.X = uvwx[3];
  // 7. Range.
  std::array<float, 3> range{};
  if (!reals(f.range, range)) return fail("Problem reading Thmin, Step, Thmax parameters!");
  // A falling range (T_min 150, Step -0.02, T_max 5) gave a flat pattern
  // shown as calculated.
  for (float x : range) {
    if (!(x >= 0.0f && x <= kRangeLimit)) return fail("Problem reading Thmin, Step, Thmax parameters!");
  }
  if (!Pattern_Range_Rises(range[0], range[1], range[2])) return fail("Problem reading Thmin, Step, Thmax parameters!");
  c.Thmin = range[0];
  c.Step = range[1];
  c.Thmax = range[2];
  c.Smax = Smax_For_Range(c.Thmax, c.Lambda);
  // 8, 9. Background and sizes.
  if (!real(f.bkg, c.Bkg)) return fail("Problem reading Background level!");
  if (!real(f.ls, c.Ls) || !real(f.gs, c.Gs)) return fail("Problem reading Lorentzian/Gaussian size parameter!");
  // 10. Work directory.
  job.Work_Dir = f.work_dir;
  const std::string wd(job.Work_Dir.trimmed());
  if (!wd.empty()) {
    std::error_code ec;
    std::filesystem::current_path(wd, ec);
    if (ec) {
      message = "Problem with the Work Directory: " + wd + "!";
      job.Status = 1;
      return false;
    }
  }
  // 11, 12. Output names and flags.
  job.Data_File = Data_File_Name(f.data_file, job.Code.view());
  if (job.Supercell) job.Save_Atoms = f.save_atoms;
  job.Reflist = f.reflist;
  return true;
}

bool Start_Plotter(std::string_view data_file, std::string& message) {
  message.clear();
  const std::vector<std::string> argv{"vellumar", std::string(data_file)};
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::Detached);
  if (r.started) return true;
  message = "The plotting program vellumar could not be started";
  if (r.error != 0) message += std::string(": ") + std::strerror(r.error);
  message += " (the pattern is in " + std::string(data_file) + ")";
  return false;
}

}  // namespace tavelox::powder_pattern
