// The bond-valence-sum map and the bond-valence energy landscape of a test ion
// over a grid of the unit cell, with their map text file (File_Code + ".map")
// and grid file (File_Code + "_bvs" / "_bvel" + ".pgrid"). Distances in
// angstrom, energies in eV. Each cell atom's lattice images within reach
// (Dist_Cutoff |a*|, |b*|, |c*| beyond the cell) are built once per map in
// Cartesian coordinates (double); per grid row each image gives the interval
// of points it can reach, so the grid loop allocates nothing and forms no
// distance in vain. Distances, 18th powers, exponentials and erfc are double.
// Both files are written under a temporary name and renamed when complete.
// Adams & Prasada Rao, Phys. Status Solidi A 208, 1746 (2011). Errors:
// BVS_Error / BVS_Error_Text, never cleared here.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "bond_valence/bond_valence_internal.h"
#include "crystal/geometry.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_sort.h"
#include "foundations/maths_state.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io_export.h"

namespace tavelox::bond_valence {

namespace {

using textio::put_a;
using textio::put_f;
using textio::put_g;
using textio::put_i;

// Beyond these a request is refused rather than allowed to exhaust memory.
constexpr long long kMaxGridPoints = 1LL << 28;
// Tested against the whole box of translations times the cell atoms, before the finer per-image
// test, so it also bounds the reserve in prepare. At 32 bytes an image, as usual on 64-bit
// platforms, the limit is about 640 MB.
constexpr long long kMaxImages = 20'000'000;

// One lattice image of a cell atom, Cartesian, with the atom's number in the
// cell list.
struct Image {
  // Kept in double, so the differences taken against a row's origin do not lose digits to single
  // precision.
  double x, y, z;
  // 0-based index into MapSetup::cell, and equally into the partners vector each map builds
  // parallel to it. Reordering the cell list after prepare would break both.
  int atom;
};

// What both maps share: the test ion, the cell list and its images.
struct MapSetup {
  // Row index into the pair tables; the species numbers in Ind_Aux are 1-based, so this is that
  // number less one.
  int it = 0;                  // test species, 0-based
  int sign_t = 1;              // sign of the test ion's charge
  float q_t = 0.0f;            // its charge
  float r_t = 0.0f;            // its radius
  std::string code;            // the test label, four characters in capitals
  atoms::Atom_List_Type work;  // the configuration's atoms, test species inactive
  atoms::Atom_List_Type cell;  // the cell list
  std::vector<Image> images;   // every image within reach of the cell
  std::array<double, 9> m{};   // crystal-to-Cartesian matrix, row major
  // Stays at or below zero when nothing is to be summed; walk_grid then skips the images but still
  // visits every point.
  double cutoff = 0.0;
};

// The matrix columns are the cell edges, so (1, 0, 0) gives the a axis. walk_grid relies on this
// to get the direction of a grid row.
void cartesian(const std::array<double, 9>& m, double u, double v, double w, double& x, double& y, double& z) {
  x = m[0] * u + m[1] * v + m[2] * w;
  y = m[3] * u + m[4] * v + m[5] * w;
  z = m[6] * u + m[7] * v + m[8] * w;
}

// Trailing blanks of File_Code removed.
std::string base_name(std::string_view file_code) { return std::string(textio::trim_right(file_code)); }

// Shared checks and set-up; false with the error set (or, for an empty
// configuration or grid, silently) when the map cannot be made.
bool prepare(const BV_Atom_Config_Type& Conf, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
             int ndimx, int ndimy, int ndimz, std::string_view Test_Species, float Dist_Cutoff,
             std::string_view routine, int tables_n_species, MapSetup& s) {
  // Also guarantees at least one point along each axis, which the later divisions by the grid
  // sizes and the read of the first energy depend on.
  if (Conf.Natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return false;
  if (static_cast<long long>(ndimx) * ndimy * ndimz > kMaxGridPoints) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": a grid of ", ndimx, " x ", ndimy, " x ", ndimz,
              " points is too large");
    return false;
  }
  // These sizes must hold before any species number is used as an index. The sum of cations and
  // anions matters too: the map writers take species 0..N_Cations-1 as cations and the rest as
  // anions.
  if (static_cast<std::size_t>(Conf.Natoms) > Conf.Atom.size() || Conf.N_Cations < 0 || Conf.N_Anions < 0 ||
      Conf.N_Species != Conf.N_Cations + Conf.N_Anions ||
      Conf.Species.size() < static_cast<std::size_t>(Conf.N_Species) ||
      Conf.Radius.size() < static_cast<std::size_t>(Conf.N_Species)) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine,
              ": the configuration is not set up (Init_Atom_Conf_List, Species_On_Conf_List)");
    return false;
  }
  const auto natoms = static_cast<std::size_t>(Conf.Natoms);
  for (std::size_t i = 0; i < natoms; ++i) {
    // Species numbers run from 1, and 0 means that the atom has no species. Zero passes here
    // because it is refused further down with a message of its own.
    const int p = Conf.Atom[i].Ind_Aux[0];
    if (p < 0 || p > Conf.N_Species) {
      set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the atom ", Conf.Atom[i].Lab.trimmed(),
                " has species number ", p, " outside 1..", Conf.N_Species);
      return false;
    }
  }
  // The callers pass -1 when the table matrices disagree in shape. As N_Species cannot be negative
  // here, that never matches and ends in this same error.
  if (tables_n_species != Conf.N_Species) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the pair tables hold ", tables_n_species,
              " species, the configuration ", Conf.N_Species, ": set them up for it first");
    return false;
  }

  // The first four characters in capitals, padded with blanks: "Na" becomes "NA  ". The comparison
  // below trims both sides, so the padding serves the map heading, not the match.
  std::string code = strings::Upper_Case_Copy(Test_Species.substr(0, std::min<std::size_t>(4, Test_Species.size())));
  code.resize(4, ' ');
  s.code = code;
  // The activity flags are changed on a copy; the caller's configuration stays as it was.
  atoms::Allocate_Atom_List(Conf.Natoms, s.work);
  std::copy_n(Conf.Atom.begin(), natoms, s.work.Atom.begin());
  bool found = false;
  for (std::size_t i = 0; i < natoms; ++i) {
    const atoms::Atom_Type& a = Conf.Atom[i];
    const int p = a.Ind_Aux[0];
    if (p == 0) continue;
    const auto sp = static_cast<std::size_t>(p - 1);
    if (textio::trim_right(strings::Upper_Case_Copy(Conf.Species[sp].view())) != textio::trim_right(code)) continue;
    // Every atom of the test species is switched off, not just the first. Charge and radius are
    // taken again at each match, so the values of the last matching atom are the ones kept.
    s.work.Atom[i].Active = false;
    s.it = p - 1;
    s.q_t = a.Charge;
    s.sign_t = detail::charge_sign(a.Charge);
    s.r_t = Conf.Radius[sp];
    found = true;
  }
  if (!found) {
    set_error(BVS_Error, BVS_Error_Text, "The point atom ", Test_Species, " is not in the Species Table");
    return false;
  }
  // Runs after the test species has been switched off. An active atom with number 0 would later
  // give the table index 0 - 1, which wraps round to a huge unsigned value.
  for (std::size_t i = 0; i < natoms; ++i) {
    if (s.work.Atom[i].Active && s.work.Atom[i].Ind_Aux[0] == 0) {
      set_error(BVS_Error, BVS_Error_Text, "The atom ", Conf.Atom[i].Lab.trimmed(), " is not in the Species Table");
      return false;
    }
  }
  atoms::Expand_Atoms_To_Cell(SpG, s.work, s.cell, true);
  // From here on the size of the vector is the number of cell atoms; the loops over the cell list
  // use size(), not Num_Atoms.
  s.cell.Atom.resize(static_cast<std::size_t>(std::max(s.cell.Num_Atoms, 0)));

  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.m[static_cast<std::size_t>(3 * i + j)] = Cell.Cr_Orth_cel[i][j];
  s.cutoff = Dist_Cutoff;
  // Written as a negated comparison so that a NaN cut-off also leaves here. The image list stays
  // empty and every sum over the grid comes out as zero.
  if (!(Dist_Cutoff > 0.0f)) return true;  // nothing lies within the cut-off

  // The translations that can bring an image within the cut-off of a point of
  // the cell: along a, |df1| <= d |a*| (and so on), whatever the obliquity.
  std::array<double, 3> reach{};
  // Inclusive ranges of whole-cell translations along a, b and c. With a cut-off of 8 and |a*| =
  // 0.1 the reach is 0.8, so lo = floor(-0.8) - 1 = -2 and hi = ceil(1.8) = 2, five translations.
  std::array<long long, 3> lo{}, hi{};
  long long per_atom = 1;
  for (std::size_t k = 0; k < 3; ++k) {
    reach[k] = static_cast<double>(Dist_Cutoff) * static_cast<double>(Cell.Recip_Lengths[k]);
    // The cap keeps the casts to long long below defined for an infinite or NaN reach, and
    // per_atom within 64 bits.
    if (!std::isfinite(reach[k]) || reach[k] > 1.0e4) reach[k] = 1.0e4;
    // One translation more than a fractional coordinate in [0, 1) needs, so that a coordinate of 1
    // is covered too; the surplus is dropped image by image below.
    lo[k] = static_cast<long long>(std::floor(-reach[k])) - 1;
    hi[k] = static_cast<long long>(std::ceil(1.0 + reach[k]));
    per_atom *= hi[k] - lo[k] + 1;
  }
  // The order of the two tests matters: the first bounds per_atom, so the product in the second
  // cannot overflow.
  if (per_atom > kMaxImages || per_atom * static_cast<long long>(s.cell.Atom.size()) > kMaxImages) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the cut-off of ", textio::fmt_f(Dist_Cutoff, 0, 3),
              " A reaches too many lattice images of the cell");
    return false;
  }
  s.images.reserve(static_cast<std::size_t>(per_atom) * s.cell.Atom.size());
  for (std::size_t n = 0; n < s.cell.Atom.size(); ++n) {
    const Vec3<float>& x = s.cell.Atom[n].X;
    for (long long tc = lo[2]; tc <= hi[2]; ++tc)
      for (long long tb = lo[1]; tb <= hi[1]; ++tb)
        for (long long ta = lo[0]; ta <= hi[0]; ++ta) {
          const double u = static_cast<double>(x[0]) + static_cast<double>(ta);
          const double v = static_cast<double>(x[1]) + static_cast<double>(tb);
          const double w = static_cast<double>(x[2]) + static_cast<double>(tc);
          // Grid points have fractional coordinates between 0 and 1, so an image further than the
          // reach outside that range on any axis cannot touch one. With a reach of 0.8, an atom at
          // 0.3 keeps the translations -1, 0 and 1 (u = -0.7, 0.3, 1.3) and loses -2 and 2.
          if (u < -reach[0] || u > 1.0 + reach[0] || v < -reach[1] || v > 1.0 + reach[1] || w < -reach[2] ||
              w > 1.0 + reach[2])
            continue;
          Image im{};
          cartesian(s.m, u, v, w, im.x, im.y, im.z);
          im.atom = static_cast<int>(n);
          s.images.push_back(im);
        }
  }
  return true;
}

// Walks the grid row by row, k outermost, then j. For each row every image
// within the cut-off of the row's line gives, from its distance to the line,
// the interval of points it can reach; term(i, d, atom) is called for those
// points within the cut-off (d at least 0.0001 A), so no distance is formed
// twice in vain. Then finish(i, j, k, x, y, z) visits the row's points in
// order of i. Nothing is allocated here.
template <typename Term, typename Finish>
void walk_grid(const MapSetup& s, int nx, int ny, int nz, Term&& term, Finish&& finish) {
  // The steps are single precision on purpose of consistency: the coordinates passed to finish are
  // the same float products from which the distances are formed.
  const float dx = 1.0f / static_cast<float>(nx);
  const float dy = 1.0f / static_cast<float>(ny);
  const float dz = 1.0f / static_cast<float>(nz);
  // The a axis in Cartesian form. A row is the line origin + x a with x from 0 to 1, so every
  // position on it is one multiple of this vector.
  double ax = 0.0, ay = 0.0, az = 0.0;
  cartesian(s.m, 1.0, 0.0, 0.0, ax, ay, az);
  const double a2 = ax * ax + ay * ay + az * az;
  const double cutoff = s.cutoff;
  const double c2 = cutoff * cutoff;
  const double fnx = static_cast<double>(nx);
  for (int k = 0; k < nz; ++k) {
    const float z = static_cast<float>(k) * dz;
    for (int j = 0; j < ny; ++j) {
      const float y = static_cast<float>(j) * dy;
      double ox = 0.0, oy = 0.0, oz = 0.0;
      // Cartesian position of the row's first point, where x = 0.
      cartesian(s.m, 0.0, y, z, ox, oy, oz);
      if (cutoff > 0.0 && a2 > 0.0) {
        for (const Image& im : s.images) {
          const double qx = im.x - ox, qy = im.y - oy, qz = im.z - oz;
          // Foot of the perpendicular from the image to the row's line, as a fraction of a. With a
          // = 10 along x and the image at (3, 4, 0) from the row's origin, t0 = 30 / 100 = 0.3 and
          // perp2 = 25 - 0.09 * 100 = 16.
          const double t0 = (qx * ax + qy * ay + qz * az) / a2;
          // Rounding can make the difference slightly negative for an image lying on the line,
          // hence the floor at zero.
          const double perp2 = std::max(0.0, qx * qx + qy * qy + qz * qz - t0 * t0 * a2);
          // The relative margin keeps an image that sits at the cut-off from being lost to
          // rounding. The square root below then needs its own floor at zero.
          if (perp2 > c2 * (1.0 + 1.0e-9)) continue;
          // One point of slack on each side; the distance test below decides.
          const double h = std::sqrt(std::max(0.0, c2 - perp2) / a2);
          // Half-width and ends of the interval in grid steps. Continuing the example with a
          // cut-off of 5 and 16 points: h = sqrt((25 - 16) / 100) = 0.3, the far end is ceil(0.6 *
          // 16) + 1 = 11, and point 9 (x = 0.5625) is the last to pass the distance test.
          const double lo = std::floor((t0 - h) * fnx) - 1.0;
          const double hi = std::ceil((t0 + h) * fnx) + 1.0;
          // The ends are compared and clipped while still double, because a cast to int of a value
          // far outside the row would be undefined.
          if (hi < 0.0 || lo > fnx - 1.0) continue;
          const int i0 = lo < 0.0 ? 0 : static_cast<int>(lo);
          const int i1 = hi > fnx - 1.0 ? nx - 1 : static_cast<int>(hi);
          for (int i = i0; i <= i1; ++i) {
            const double x = static_cast<double>(static_cast<float>(i) * dx);
            const double ux = qx - x * ax, uy = qy - x * ay, uz = qz - x * az;
            // The lower bound lets the terms divide by d when a grid point falls on an ion.
            const double d = std::max(std::sqrt(ux * ux + uy * uy + uz * uz), 0.0001);
            if (d <= cutoff) term(i, d, im.atom);
          }
        }
      }
      // Runs once all images have been added to the row, and also for rows that no image reaches,
      // so each point is visited exactly once. The callers keep sums per row, so finish must read
      // and clear them before the next row begins.
      for (int i = 0; i < nx; ++i) finish(i, j, k, static_cast<float>(i) * dx, y, z);
    }
  }
}

// The volume of count grid cells.
float cells_volume(const cell::Cell_Type& Cell, long long count, int nx, int ny, int nz) {
  // The square root is the volume of a cell with unit edges and these angles, 1 when all are 90
  // degrees. For a cubic cell of edge 10 on a 20 x 20 x 20 grid, one grid cell is 0.125 cubic
  // angstrom and 800 of them give 100.
  const float ca = maths::Cos_Deg_sp(Cell.Cell_Angles[0]);
  const float cb = maths::Cos_Deg_sp(Cell.Cell_Angles[1]);
  const float cg = maths::Cos_Deg_sp(Cell.Cell_Angles[2]);
  const float g = std::sqrt(std::abs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  const float dx = 1.0f / static_cast<float>(nx);
  const float dy = 1.0f / static_cast<float>(ny);
  const float dz = 1.0f / static_cast<float>(nz);
  return static_cast<float>(count) *
         ((Cell.Cell_Lengths[2] * dz) * ((Cell.Cell_Lengths[1] * dy) * ((Cell.Cell_Lengths[0] * dx) * g)));
}

// ------------------------------------------------------------ map file

struct MapFile {
  // -1 means that no unit is held; put and close test for it.
  int unit = -1;
  // Sticky: once set it is not cleared, so the writers below check nothing themselves and close
  // reports the outcome of the whole file.
  bool failed = false;
  std::string line;

  // On failure the unit goes back to -1, so a later close does not touch a unit that was not
  // opened here but still returns false.
  bool open(const std::string& name) {
    unit = strings::Get_Free_Logical_Unit();
    if (unit < 1 || textio::open_unit(unit, name, textio::OpenMode::Write) != 0) {
      unit = -1;
      failed = true;
    }
    return !failed;
  }
  // Does nothing after the first failure.
  void put(std::string_view text) {
    if (unit < 0 || failed) return;
    if (textio::write_record(unit, text) != 0) failed = true;
  }
  // The line is emptied after writing, which lets the next writer append to it directly, as
  // write_density_map does.
  void flush() {
    put(line);
    line.clear();
  }
  // Column c (1-based) of the current line: blanks up to it, or the line cut
  // there, as a T edit overwrites.
  void tab(std::size_t c) { line.resize(c - 1, ' '); }
  // Closing can itself fail, so the file counts as written only when this returns true. It may be
  // called after a failed open.
  bool close() {
    if (unit >= 0 && textio::close_unit(unit) != 0) failed = true;
    unit = -1;
    return !failed;
  }
};

// Common heading of both maps. Each line is complete on return, so the caller starts with an empty
// line buffer.
void write_head(MapFile& f, std::string_view kind, std::string_view label, const cell::Cell_Type& Cell,
                const symmetry::SpaceGroup_Type& SpG, float Dist_Cutoff) {
  f.put(std::string(kind) + " Map Calculations using KesTRAV Program");
  f.put(std::string(kind) + " Map for species " + std::string(textio::trim_right(label)));
  f.line = "CELL ";
  for (int k = 0; k < 3; ++k) put_f(f.line, Cell.Cell_Lengths[static_cast<std::size_t>(k)], 12, 4);
  f.line += "   ";
  for (int k = 0; k < 3; ++k) put_f(f.line, Cell.Cell_Angles[static_cast<std::size_t>(k)], 8, 3);
  f.flush();
  f.put("SPGR  " + std::string(SpG.HM_Symbol.trimmed()));
  f.line = " => Global distance cutoff:";
  put_f(f.line, Dist_Cutoff, 10, 4);
  f.line += " angstroms";
  f.flush();
}

// Leaves the line unfinished: the sum map appends d0 and B0 to it, the energy map flushes it as it
// stands. i and j are 0-based and printed from 1.
void write_type_line(MapFile& f, const BV_Atom_Config_Type& Conf, std::size_t i, std::size_t j) {
  f.line = "   Type";
  put_i(f.line, static_cast<long long>(i + 1), 3);
  f.line += ": ";
  put_a(f.line, Conf.Species[i].view(), 4);
  f.line += " with type";
  put_i(f.line, static_cast<long long>(j + 1), 3);
  f.line += ": ";
  put_a(f.line, Conf.Species[j].view(), 4);
}

std::string_view reference_text(int ref) {
  // An index outside the list falls back to the first entry instead of reading past the end.
  if (ref < 0 || ref >= kBV_References) return BV_Reference_List[0];
  return textio::trim_right(BV_Reference_List[static_cast<std::size_t>(ref)]);
}

// Starts the line buffer afresh, so the caller must have flushed its own line or that text is
// lost. i must be a cation and j an anion for the labels to be true.
void write_radius_line(MapFile& f, const BV_Atom_Config_Type& Conf, std::size_t i, std::size_t j) {
  f.line = "   Cation (Eff. radius): ";
  put_a(f.line, Conf.Species[i].view(), 4);
  f.line += "(";
  put_f(f.line, Conf.Radius[i], 6, 3);
  f.line += ")   ";
  f.line += "   Anion  (Eff. radius): ";
  put_a(f.line, Conf.Species[j].view(), 4);
  f.line += "(";
  put_f(f.line, Conf.Radius[j], 6, 3);
  f.line += ")";
  f.flush();
  f.put("");
}

void write_volume_block(MapFile& f, float delta, float volume, const cell::Cell_Type& Cell) {
  f.put("");
  f.line = "Value of delta for volumen calculation:";
  put_f(f.line, delta, 10, 4);
  f.line += " eV";
  f.flush();
  f.line = "Available volume for ion mobility in the unit cell:";
  put_f(f.line, volume, 10, 4);
  f.line += " angstroms^3";
  f.flush();
  f.line = "Volume  fraction for ion mobility in the unit cell:";
  // The fraction is in percent: 100 of 1000 cubic angstroms prints as 10. A cell volume that is
  // not positive prints 0 rather than dividing by it.
  put_f(f.line, Cell.Cell_Volume > 0.0f ? volume / Cell.Cell_Volume * 100.0f : 0.0f, 10, 4);
  f.line += "%";
  f.flush();
}

void write_grid_header(MapFile& f, int nx, int ny, int nz) {
  f.put("! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
  f.line = "GRID ";
  // The three sizes are followed by the first and last index on each axis; a grid of 20 points
  // gives the range 0 19.
  for (const int v : {nx, ny, nz, 0, nx - 1, 0, ny - 1, 0, nz - 1}) put_i(f.line, v, 6);
  f.flush();
}

// Writes the values in storage order, x running fastest, ten to a line. The second condition
// flushes a short last line, so 25 values make lines of 10, 10 and 5.
void write_density_map(MapFile& f, const std::vector<float>& map) {
  f.put("DENSITY_MAP");
  for (std::size_t n = 0; n < map.size(); ++n) {
    put_g(f.line, map[n], 14, 5);
    if (n % 10 == 9 || n + 1 == map.size()) f.flush();
  }
}

// The map file's own status, and the grid file through the grid writer; a
// failure of either names the file.
void finish_files(MapFile* f, const std::string& map_name, const std::vector<float>& map, const cell::Cell_Type& Cell,
                  std::string_view title, const std::string& grid_name, int nx, int ny, int nz,
                  std::string_view routine) {
  // f is null when no map file was asked for. After a failed open close returns false, so this is
  // the one place where either failure becomes an error.
  if (f != nullptr && !f->close())
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the map file cannot be written: ", map_name);
  // Reached even when the map file failed; the two files do not depend on each other.
  const auto view = structure_io::Grid_View<float>::contiguous(map, nx, ny, nz);
  structure_io::Write_Grid_Stream_sp(view, Cell, title, grid_name, "P");
  // An error already set is kept, so a grid file failure does not overwrite the message about the
  // map file.
  if (structure_io::Export_Error && !BVS_Error)
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the grid file cannot be written: ", grid_name, ".pgrid");
}

// The ideal valence: the number after the label's first "+", else after its
// first "-" ("O-2 " gives 2).
float ideal_valence(std::string_view label) {
  // The sign itself is dropped, as the sums are compared as magnitudes. A label with neither sign,
  // or with no readable number after it, gives 0.
  std::size_t p = label.find('+');
  if (p == std::string_view::npos) p = label.find('-');
  if (p == std::string_view::npos) return 0.0f;
  return textio::parse_float(textio::trim(label.substr(p + 1))).value_or(0.0f);
}

}  // namespace

// ------------------------------------------------------------ sum map

void Calc_BVS_Map(const BV_Atom_Config_Type& Conf, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                  std::string_view File_Code, int ndimx, int ndimy, int ndimz, std::string_view Test_Species,
                  float Dist_Cutoff, std::optional<float> delta, float* Mobility_Volume) {
  const BV_Pair_Tables_Type& pt = BV_Pair_Tables;
  // All three matrices must be square with N_Species rows, since the code below indexes them by
  // species without further checks.
  const bool tables_ok = pt.BV_d0.rows() == static_cast<std::size_t>(std::max(pt.N_Species, 0)) &&
                         pt.BV_d0.cols() == pt.BV_d0.rows() && pt.BV_B0.rows() == pt.BV_d0.rows() &&
                         pt.BV_B0.cols() == pt.BV_d0.rows() && pt.Ref_Index.rows() == pt.BV_d0.rows() &&
                         pt.Ref_Index.cols() == pt.BV_d0.rows();
  MapSetup s;
  if (!prepare(Conf, SpG, Cell, ndimx, ndimy, ndimz, Test_Species, Dist_Cutoff, "Calc_BVS_Map",
               tables_ok ? pt.N_Species : -1, s))
    return;
  const auto it = static_cast<std::size_t>(s.it);
  // The sum an ideally placed test ion would have; the grid values are judged by their distance
  // from it.
  const float V = ideal_valence(Conf.Species[it].view());

  // Per cell atom: like-charged (repulsion with contact c), or the bond's
  // weight, d0 and 1/B0.
  struct Partner {
    bool like;
    double contact, weight, d0, inv_b0;
  };
  // Worked out once per cell atom, so the grid loop reads one entry by Image::atom and does no
  // table lookups.
  std::vector<Partner> partners(s.cell.Atom.size());
  for (std::size_t n = 0; n < s.cell.Atom.size(); ++n) {
    const atoms::Atom_Type& a = s.cell.Atom[n];
    const auto p = static_cast<std::size_t>(a.Ind_Aux[0] - 1);
    Partner& q = partners[n];
    q.like = detail::charge_sign(a.Charge) == s.sign_t;
    // Slightly less than the sum of the two radii: radii of 0.8 and 0.7 give a contact of 1.485.
    q.contact = static_cast<double>(0.99f * (s.r_t + Conf.Radius[p]));
    q.weight = a.Var_Free[0];
    if (!q.like) {
      const float d0 = pt.BV_d0(it, p);
      const float b0 = pt.BV_B0(it, p);
      // The negated comparisons also catch NaN. Returning here, before any file is opened, leaves
      // existing output files alone.
      if (!(d0 > 0.0f) || !(b0 > 0.0f)) {
        detail::missing_pair_error(Conf, s.it, static_cast<int>(p));
        return;
      }
      q.d0 = d0;
      q.inv_b0 = 1.0 / static_cast<double>(b0);
    }
  }

  const auto nx = static_cast<std::size_t>(ndimx), ny = static_cast<std::size_t>(ndimy);
  // Starts at zero, and with delta given the points that are not accessible keep that zero.
  std::vector<float> map(nx * ny * static_cast<std::size_t>(ndimz), 0.0f);
  // Decided by delta alone. Without a Mobility_Volume pointer the map is still masked, but no
  // volume is computed or written.
  const bool mobility = delta.has_value();
  struct Site {
    Vec3<float> x;
    float bvs, dev;
  };
  // Room for ndimx sites, taken as they come: a long first axis must not
  // reserve more than the sites found.
  std::vector<Site> sites;
  if (!mobility) sites.reserve(std::min<std::size_t>(nx, 4096));
  // Kept equal to the number of entries in sites: it rises with each push and not when a site is
  // replaced.
  std::size_t n_sites = 0;
  long long accessible = 0;
  // The repulsion decides only which points are accessible: without delta
  // the like-charged ions' images are left out of the walk.
  if (!mobility)
    std::erase_if(s.images, [&](const Image& im) { return partners[static_cast<std::size_t>(im.atom)].like; });

  // Row accumulators of the sums and the repulsion.
  std::vector<double> row_bvs(nx, 0.0), row_rep(nx, 0.0);
  walk_grid(
      s, ndimx, ndimy, ndimz,
      [&](int i, double d, int atom) {
        const Partner& q = partners[static_cast<std::size_t>(atom)];
        const auto at = static_cast<std::size_t>(i);
        if (q.like) {
          // (c/d)^18 as t^2, t^8 and t^2 t^8 t^8, in double: a point on an
          // ion gives a large finite repulsion.
          const double t = q.contact / d;
          const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
          row_rep[at] += t2 * t8 * t8;
        } else {
          // A bond of length d0 contributes its full weight, and each further B0 divides that by
          // e. With d0 = 1.6, B0 = 0.4 and d = 2.0 the term is exp(-1) = 0.368 times the weight.
          row_bvs[at] += q.weight * std::exp((q.d0 - d) * q.inv_b0);
        }
      },
      [&](int i, int j, int k, float x, float y, float z) {
        const auto at = static_cast<std::size_t>(i);
        const auto b = static_cast<float>(row_bvs[at]);
        const double rep = row_rep[at];
        // Copied out above and cleared here, because the next row adds into the same slots.
        row_bvs[at] = 0.0;
        row_rep[at] = 0.0;
        const float dev = std::abs(b - V);
        // x runs fastest, then y, then z. On a grid with nx = 3 and ny = 4, point (1, 2, 1) is at
        // 1 + 3 * (2 + 4 * 1) = 19. The grid writer receives the vector in this order.
        float& cellv = map[at + nx * (static_cast<std::size_t>(j) + ny * static_cast<std::size_t>(k))];
        if (mobility) {
          // Both conditions must hold: a valence sum near the ideal one and little repulsion. For
          // a single like-charged neighbour, (c/d)^18 <= 0.01 means d of at least about 1.29 c, so
          // a contact of 1.5 needs some 1.94 angstrom.
          if (dev <= *delta && rep <= 0.01) {
            cellv = b;
            ++accessible;
          }
          return;
        }
        cellv = b;
        // Once as many sites as points along the first axis are held, later points are not looked
        // at, not even to improve a site already found.
        if (!(dev < 0.15f) || n_sites >= nx) return;
        const Vec3<float> here{x, y, z};
        for (std::size_t m = 0; m < n_sites; ++m) {
          // The first stored site closer than 0.8 angstrom settles the matter: the point replaces
          // it if its sum is nearer the ideal value, and is dropped otherwise. With V = 1, a point
          // of sum 0.95 takes the place of a site at 1.10. The site count stays the same.
          if (geometry::Distance_Fractional(sites[m].x, here, Cell) < 0.8f) {
            if (std::abs(V - sites[m].bvs) > dev) sites[m] = {here, b, dev};
            return;
          }
        }
        sites.push_back({here, b, dev});
        ++n_sites;
      });

  if (mobility && Mobility_Volume != nullptr) *Mobility_Volume = cells_volume(Cell, accessible, ndimx, ndimy, ndimz);
  // Filled by the sort with positions counted from 1, which is why the site list below subtracts
  // one.
  std::vector<int> order(n_sites);
  if (!mobility && n_sites > 0) {
    std::vector<float> devs(n_sites);
    for (std::size_t m = 0; m < n_sites; ++m) devs[m] = sites[m].dev;
    maths::SORT_R(devs, static_cast<int>(n_sites), order);
  }

  const std::string base = base_name(File_Code);
  const std::string map_name = base + ".map";
  MapFile f;
  // A failed open skips the writing only; finish_files below still runs, reports it and writes the
  // grid file.
  if (f.open(map_name)) {
    write_head(f, "BVS", Conf.Species[it].view(), Cell, SpG, Dist_Cutoff);
    f.put("");
    f.put(" Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
    f.put("   (data read from internal table or provided by the user)");
    f.put("");
    const auto ncat = static_cast<std::size_t>(Conf.N_Cations);
    // Cations come first in the species list, so this pairs each cation with each anion and leaves
    // out pairs of like sign.
    for (std::size_t i = 0; i < ncat; ++i) {
      for (std::size_t j = ncat; j < static_cast<std::size_t>(Conf.N_Species); ++j) {
        write_type_line(f, Conf, i, j);
        f.line += " d0=";
        put_f(f.line, pt.BV_d0(i, j), 6, 3);
        f.line += "    B0=";
        put_f(f.line, pt.BV_B0(i, j), 6, 3);
        f.line += "   => Reference: ";
        f.line += reference_text(pt.Ref_Index(i, j));
        f.flush();
        write_radius_line(f, Conf, i, j);
      }
    }
    f.put("! List ot atoms  ");
    // Lists the atoms of the configuration as given, the test species included, unlike the energy
    // map.
    for (std::size_t n = 0; n < static_cast<std::size_t>(Conf.Natoms); ++n) {
      const atoms::Atom_Type& a = Conf.Atom[n];
      f.line = "Atom ";
      f.line += a.Lab.trimmed();
      f.line += "  ";
      put_a(f.line, a.Sfac_Symb.view(), 4);
      // Pads or cuts the text to 19 characters, so the numbers start at column 20 however long the
      // label is.
      f.tab(20);
      for (const float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ}) put_f(f.line, v, 12, 5);
      f.flush();
    }
    // Mobility_Volume was set by the walk's result above under this same condition, so the block
    // prints a value from this call.
    if (mobility && Mobility_Volume != nullptr) write_volume_block(f, *delta, *Mobility_Volume, Cell);
    if (!mobility) {
      f.put("! List ot favourable positions for inserting the species " + std::string(Conf.Species[it].trimmed()));
      for (std::size_t r = 0; r < n_sites; ++r) {
        const Site& site = sites[static_cast<std::size_t>(order[r] - 1)];
        f.line = "#";
        put_i(f.line, static_cast<long long>(r + 1), 4);
        f.line += "  Position: (";
        for (const float v : site.x) put_f(f.line, v, 10, 5);
        f.line += ")  Valence: ";
        put_f(f.line, site.bvs, 8, 3);
        f.flush();
      }
    }
    write_grid_header(f, ndimx, ndimy, ndimz);
    write_density_map(f, map);
  }
  finish_files(&f, map_name, map, Cell, "Bond Valence Map", base + "_bvs", ndimx, ndimy, ndimz, "Calc_BVS_Map");
}

// ------------------------------------------------------ energy landscape

void Calc_BVEL_Map(const BV_Atom_Config_Type& Conf, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                   std::string_view File_Code, int ndimx, int ndimy, int ndimz, std::string_view Test_Species,
                   float Dist_Cutoff, std::optional<float> delta, float* Mobility_Volume, float* Emin, int* Npix,
                   std::optional<bool> Map_Output) {
  const BVEL_Pair_Tables_Type& pt = BVEL_Pair_Tables;
  const auto tn = static_cast<std::size_t>(std::max(pt.N_Species, 0));
  // Seven matrices have to agree in shape with N_Species: Ref_Index here and the six float tables
  // in the loop. Any mismatch makes prepare refuse with the table error.
  bool tables_ok = pt.Ref_Index.rows() == tn && pt.Ref_Index.cols() == tn;
  for (const Matrix<float>* m : {&pt.Nc, &pt.R0, &pt.Rcut, &pt.D0, &pt.Rmin, &pt.Alpha})
    tables_ok = tables_ok && m->rows() == tn && m->cols() == tn;
  MapSetup s;
  if (!prepare(Conf, SpG, Cell, ndimx, ndimy, ndimz, Test_Species, Dist_Cutoff, "Calc_BVEL_Map",
               tables_ok ? pt.N_Species : -1, s))
    return;
  const auto it = static_cast<std::size_t>(s.it);
  const auto nsp = static_cast<std::size_t>(Conf.N_Species);

  // Principal quantum numbers of the species (0 without a species record).
  if (BV_Species_Table.empty()) Fill_BV_Species_Table();
  std::vector<float> quantum(nsp, 0.0f);
  for (std::size_t p = 0; p < nsp; ++p) {
    // The lookup returns a position counted from 1, with 0 for a species that has no record.
    const int k = Find_BV_Species(strings::Upper_Case_Copy(Conf.Species[p].view()));
    if (k != 0) quantum[p] = static_cast<float>(BV_Species_Table[static_cast<std::size_t>(k - 1)].Quantum_Number);
  }
  const float n_t = quantum[it];
  const auto no_quantum = [&](std::size_t p) {
    set_error(BVS_Error, BVS_Error_Text, " Calc_BVEL_Map: the species ", Conf.Species[p].trimmed(),
              " has no principal quantum number (no ion species record)");
  };
  // Needed for the test ion in any case, while the other species are checked only where they are
  // like-charged, since the number enters the Coulomb weight and not the Morse term.
  if (!(n_t > 0.0f)) {
    no_quantum(it);
    return;
  }

  // Per cell atom, hoisted out of the grid loop: the Morse well of an
  // unlike-charged partner, the screened repulsion of a like-charged one.
  struct Partner {
    bool like;
    double d, rmin, alpha;       // Morse: depth (times occupation), minimum, softness
    double q, inv_sigma, shift;  // Coulomb: weight, 1/screening length, erfc(Rc/s)/Rc
  };
  // Turns charge squared over distance into eV: two unit charges 1 angstrom apart give about 14.4.
  // The float literal is widened, so the double carries the single-precision value.
  constexpr double kCoulomb = static_cast<double>(14.399645f);
  std::vector<Partner> partners(s.cell.Atom.size());
  for (std::size_t n = 0; n < s.cell.Atom.size(); ++n) {
    const atoms::Atom_Type& a = s.cell.Atom[n];
    const auto p = static_cast<std::size_t>(a.Ind_Aux[0] - 1);
    Partner& q = partners[n];
    const double w = a.Var_Free[0];
    q.like = detail::charge_sign(a.Charge) == s.sign_t;
    if (q.like) {
      if (!(quantum[p] > 0.0f)) {
        no_quantum(p);
        return;
      }
      // Radii of 0.8 and 0.7 give a screening length of 0.74 * 1.5 = 1.11. It must be positive
      // because it is inverted just below.
      const double sigma = 0.74 * (static_cast<double>(s.r_t) + static_cast<double>(Conf.Radius[p]));
      if (!(sigma > 0.0)) {
        set_error(BVS_Error, BVS_Error_Text, " Calc_BVEL_Map: the radii of ", Conf.Species[it].view(), " and ",
                  Conf.Species[p].view(), " give no screening length");
        return;
      }
      q.inv_sigma = 1.0 / sigma;
      // The product of two charges of like sign is positive, so the term is a repulsion. Charges 1
      // and 5 with quantum numbers 2 and 3 give 5 / sqrt(6) = 2.04 before the atom's weight is
      // applied.
      q.q = static_cast<double>(a.Charge) * static_cast<double>(s.q_t) /
            std::sqrt(static_cast<double>(n_t) * static_cast<double>(quantum[p])) * w;
      // Value of the screened term at the cut-off. Subtracting it brings the repulsion to zero
      // there, so the map has no step where an ion passes out of range. A cut-off of zero would
      // divide by zero, and no term is summed then.
      q.shift = s.cutoff > 0.0 ? std::erfc(s.cutoff / sigma) / s.cutoff : 0.0;
    } else {
      q.d = static_cast<double>(pt.D0(it, p)) * w;
      q.rmin = pt.Rmin(it, p);
      q.alpha = pt.Alpha(it, p);
    }
  }

  const auto nx = static_cast<std::size_t>(ndimx), ny = static_cast<std::size_t>(ndimy);
  const std::size_t npoints = nx * ny * static_cast<std::size_t>(ndimz);
  std::vector<float> E(npoints, 0.0f);
  // Number of ions that contributed to each point, in the same layout as E; it is printed in the
  // point-by-point table.
  std::vector<std::int32_t> C(npoints, 0);
  if (Npix != nullptr) *Npix = 0;

  // Row accumulators of the Morse and Coulomb sums and the count of terms.
  std::vector<double> row_m(nx, 0.0), row_c(nx, 0.0);
  std::vector<std::int32_t> row_n(nx, 0);
  walk_grid(
      s, ndimx, ndimy, ndimz,
      [&](int i, double d, int atom) {
        const Partner& q = partners[static_cast<std::size_t>(atom)];
        const auto at = static_cast<std::size_t>(i);
        // Counts attractive and repulsive terms alike.
        ++row_n[at];
        if (q.like) {
          row_c[at] += (std::erfc(d * q.inv_sigma) / d - q.shift) * q.q;
        } else {
          // At d = Rmin e is 0 and the term is -D0 times the occupation, the bottom of the well.
          // Far away e tends to -1 and the term to 0; at short distance e grows and the term turns
          // positive.
          const double e = std::exp(q.alpha * (q.rmin - d)) - 1.0;
          row_m[at] += q.d * (e * e - 1.0);
        }
      },
      [&](int i, int j, int k, float, float, float) {
        const auto at = static_cast<std::size_t>(i);
        const std::size_t g = at + nx * (static_cast<std::size_t>(j) + ny * static_cast<std::size_t>(k));
        // The Coulomb constant is applied once per point here instead of once per ion in the inner
        // loop.
        E[g] = static_cast<float>(row_m[at] + kCoulomb * row_c[at]);
        C[g] = row_n[at];
        row_m[at] = 0.0;
        row_c[at] = 0.0;
        row_n[at] = 0;
      });

  // Asks for delta and all three output pointers; with one of them absent nothing is computed or
  // printed for the volume. Unlike in the sum map, delta does not mask the stored values.
  const bool mobility = delta && Mobility_Volume != nullptr && Emin != nullptr && Npix != nullptr;
  if (mobility) {
    float lowest = E[0];
    for (const float e : E) lowest = std::min(lowest, e);
    // Points are counted from the lowest energy up to and including this bound. With a minimum of
    // -3.2 eV and a delta of 1.0, everything at or below -2.2 eV counts as open to the ion.
    const float bound = lowest + *delta;
    // An int is wide enough, as prepare limits the grid to 2^28 points.
    int count = 0;
    for (const float e : E)
      if (e <= bound) ++count;
    *Emin = lowest;
    *Npix = count;
    *Mobility_Volume = cells_volume(Cell, count, ndimx, ndimy, ndimz);
  }

  const std::string base = base_name(File_Code);
  const std::string map_name = base + ".map";
  MapFile f;
  // Map_Output has three states: absent writes no map file, true writes the packed density map,
  // false writes a table with one line per point. The short circuit means that no file is opened
  // in the first case.
  if (Map_Output && f.open(map_name)) {
    write_head(f, "BVEL", s.code, Cell, SpG, Dist_Cutoff);
    f.put(" Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]");
    f.put("   (data read from internal table or provided by the user)");
    f.put("");
    const auto ncat = static_cast<std::size_t>(Conf.N_Cations);
    for (std::size_t i = 0; i < ncat; ++i) {
      for (std::size_t j = ncat; j < nsp; ++j) {
        write_type_line(f, Conf, i, j);
        // Here the type line stands alone, and the parameters follow on two lines of their own.
        f.flush();
        f.line = "    D0  =";
        put_f(f.line, pt.D0(i, j), 9, 5);
        f.line += "       Rmin =";
        put_f(f.line, pt.Rmin(i, j), 9, 5);
        f.line += "  Alpha =";
        put_f(f.line, pt.Alpha(i, j), 9, 5);
        f.flush();
        f.line = "  Av. Coord.=";
        put_f(f.line, pt.Nc(i, j), 9, 5);
        f.line += "    R0  =";
        put_f(f.line, pt.R0(i, j), 9, 5);
        f.line += "   R-cutoff =";
        put_f(f.line, pt.Rcut(i, j), 9, 5);
        f.line += "   => Reference: ";
        f.line += reference_text(pt.Ref_Index(i, j));
        f.flush();
        write_radius_line(f, Conf, i, j);
      }
    }
    f.line = "   Principal Quantum Number (test ion): ";
    put_i(f.line, nint(n_t), 3);
    f.line += " for species: ";
    f.line += textio::trim_right(Test_Species);
    f.flush();
    for (std::size_t p = 0; p < nsp; ++p) {
      f.line = "   Principal Quantum Number: ";
      put_i(f.line, nint(quantum[p]), 3);
      f.line += " for species: ";
      f.line += Conf.Species[p].view();
      f.flush();
    }
    f.put(" List of atoms  ");
    f.put("      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy ");
    for (std::size_t n = 0; n < static_cast<std::size_t>(Conf.Natoms); ++n) {
      // The working list was copied in the same order, so its flags can be read with the index of
      // the configuration. Atoms of the test species are left out because they take no part in the
      // energy.
      if (!s.work.Atom[n].Active) continue;
      const atoms::Atom_Type& a = Conf.Atom[n];
      f.line = "Atom ";
      put_a(f.line, a.Lab.trimmed(), 6);
      put_a(f.line, " " + std::string(a.Sfac_Symb.view()), 6);
      f.tab(20);
      for (const float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.Var_Free[0]}) put_f(f.line, v, 12, 5);
      f.flush();
    }
    f.put("");
    f.put(" Expanded List of atoms  ");
    f.put("    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy ");
    // These are the very atoms the sums run over, numbered one above their index in partners.
    for (std::size_t n = 0; n < s.cell.Atom.size(); ++n) {
      const atoms::Atom_Type& a = s.cell.Atom[n];
      f.line.clear();
      put_i(f.line, static_cast<long long>(n + 1), 5);
      put_a(f.line, " Atom ", 6);
      put_a(f.line, a.Lab.trimmed(), 6);
      put_a(f.line, " " + std::string(a.Sfac_Symb.view()), 6);
      f.tab(23);
      for (const float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.Var_Free[0]}) put_f(f.line, v, 12, 5);
      f.flush();
    }
    // The output pointers are dereferenced only under this flag, which implies that they are not
    // null.
    if (mobility) {
      write_volume_block(f, *delta, *Mobility_Volume, Cell);
      f.line = "Minum Energy (in eV):";
      put_f(f.line, *Emin, 10, 4);
      f.line += "  Number of pixels with Emin < Energy < Emin+Delta: ";
      put_i(f.line, *Npix, 8);
      f.flush();
    }
    write_grid_header(f, ndimx, ndimy, ndimz);
    // This tests the value; that there is one was established when the file was opened.
    if (*Map_Output) {
      write_density_map(f, E);
    } else {
      f.put("    X         Y         Z        Energy(eV)   #Contr.Terms");
      const float dx = 1.0f / static_cast<float>(ndimx);
      const float dy = 1.0f / static_cast<float>(ndimy);
      const float dz = 1.0f / static_cast<float>(ndimz);
      // The same order and the same coordinate products as in walk_grid, so each line shows the
      // position at which its energy was computed.
      for (std::size_t k = 0; k < static_cast<std::size_t>(ndimz); ++k)
        for (std::size_t j = 0; j < ny; ++j)
          for (std::size_t i = 0; i < nx; ++i) {
            const std::size_t at = i + nx * (j + ny * k);
            put_f(f.line, static_cast<float>(i) * dx, 10, 5);
            put_f(f.line, static_cast<float>(j) * dy, 10, 5);
            put_f(f.line, static_cast<float>(k) * dz, 10, 5);
            put_f(f.line, E[at], 14, 6);
            put_i(f.line, C[at], 12);
            f.flush();
          }
    }
  }
  // With no map file asked for, the null pointer skips its status check, and the grid file is the
  // only output.
  finish_files(Map_Output ? &f : nullptr, map_name, E, Cell, "Bond Valence Energy Landscape", base + "_bvel", ndimx,
               ndimy, ndimz, "Calc_BVEL_Map");
}

}  // namespace tavelox::bond_valence
