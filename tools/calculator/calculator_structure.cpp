// The calculator's atomistics menu: the loaded structure (read from a tvl or
// CIF file), its report, the multiplicity of a position in a typed group and
// the ionic dipole and polarisation of one symmetrized unit cell (point
// charges in electrons; e.A/A^3 = 16.021765 C/m^2).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_sites.h"
#include "structure_io/structure_io.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_structure.h"

namespace tavelox::calculator {

namespace {

const std::string kStructureCalculatorLine = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";

// The option numbers here must match the order of kScreens in Atomistics_Menu.
void atomistics_menu_lines() {
  Clear_Screen();
  for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Atomistic Calculations ",
                        " ==============================", " ", " ", " [0] Back...", " ",
                        " [1] Multiplicity of an atom position",
                        " [2] Read a TVL or CIF file to load a crystal structure",
                        " [3] Show current structure information",
                        " [4] Calculate Ionic Dipolar moment & polarisation of a symmetrized single unit cell", " "})
    Put_Line(l);
  Put_Prompt(" OPTION: ");
}

void atomistics_title(std::string_view what) {
  Clear_Screen();
  Put_Line(" ");
  Put_Line(kStructureCalculatorLine);
  Put_Line(" ");
  Put_Line("     Atomistic Calculations ");
  Put_Line(" " + std::string(32, '='));
  Put_Line(what);
  Put_Line(" ");
}

// Sums charge times multiplicity over the atom list. The negative total is kept as a magnitude: an
// atom of charge -2 and multiplicity 4 adds 8 to it.
void charge_totals(const atoms::Atom_List_Type& atm, float& positive, float& negative) {
  positive = 0.0f;
  negative = 0.0f;
  // The smaller of the stated count and the real list size is used, so a count larger than the
  // list cannot lead past its end.
  const int n = std::min(atm.Num_Atoms, static_cast<int>(atm.Atom.size()));
  for (int i = 0; i < n; ++i) {
    const atoms::Atom_Type& a = atm.Atom[static_cast<std::size_t>(i)];
    if (a.Charge > 0.01f)
      positive += static_cast<float>(a.Mult) * a.Charge;
    else
      negative += static_cast<float>(a.Mult) * std::fabs(a.Charge);
  }
}

}  // namespace

// The cell, group, atoms, flag and totals describe one structure and are reset together. Leaving
// one out would, for example, show old charge totals beside an empty atom list.
void Reset_Loaded_Structure() noexcept {
  Loaded_Cell = cell::Cell_Type{};
  Loaded_SpaceGroup = symmetry::SpaceGroup_Type{};
  Loaded_Atoms = atoms::Atom_List_Type{};
  Structure_Loaded = false;
  Total_Positive_Charge = 0.0f;
  Total_Negative_Charge = 0.0f;
}

// Reads into local objects and replaces the loaded structure only once the reader reports no
// error. After a failure the former cell, group, atoms and totals are all still in place, and
// message holds the reason.
bool Load_Structure(std::string_view file_name, std::string_view mode, std::string& message) {
  cell::Cell_Type c;
  symmetry::SpaceGroup_Type g;
  atoms::Atom_List_Type a;
  structure_io::Read_Structure_File(file_name, c, g, a, mode);
  if (structure_io::FileFormats_Error) {
    message = structure_io::FileFormats_Error_Text.trimmed();
    return false;
  }
  Loaded_Cell = std::move(c);
  Loaded_SpaceGroup = std::move(g);
  Loaded_Atoms = std::move(a);
  Structure_Loaded = true;
  // The totals are taken from Loaded_Atoms because the local list has been moved from by now.
  charge_totals(Loaded_Atoms, Total_Positive_Charge, Total_Negative_Charge);
  message.clear();
  return true;
}

// Reads the wanted items from as many answer lines as they need. With three numbers wanted, "1 2"
// ends too early, then "3" is added and both lines are read again from the start, which succeeds.
bool Read_Free_Format(std::initializer_list<textio::InItem> items) {
  std::vector<std::string> lines;
  while (true) {
    const std::string line = Read_Answer();
    // Without this test, exhausted input would keep adding lines and the loop might never end.
    if (End_Of_Input()) return false;
    lines.push_back(line);
    const int status = textio::read_list(std::span<const std::string>(lines), items);
    if (status == 0) return true;
    // An end status means that the lines so far hold too few values, so another is asked for. Any
    // other status is a text that cannot be read, which more lines would not mend.
    if (status != textio::kIostatEnd) return false;
  }
}

// ---------------------------------------------------------------------------
// Menu
// ---------------------------------------------------------------------------

void Atomistics_Menu() {
  // Option n runs entry n - 1, and the limit given to Read_Menu_Answer must equal the size of this
  // table.
  static constexpr std::array<void (*)(), 4> kScreens = {&Site_Multiplicity_Screen, &Read_Structure_Screen,
                                                         &Show_Structure_Screen, &Ionic_Polarisation_Screen};
  while (true) {
    atomistics_menu_lines();
    const int choice = Read_Menu_Answer(4);
    // Both 0 and -2 leave; other negative answers only draw the menu again.
    if (choice == -2 || choice == 0) return;
    if (choice > 0) kScreens[static_cast<std::size_t>(choice - 1)]();
  }
}

// ---------------------------------------------------------------------------
// Reading and showing the structure
// ---------------------------------------------------------------------------

void Read_Structure_Screen() {
  // A blank answer or a successful load ends the screen; a wrong name or a missing file returns to
  // the prompt.
  while (true) {
    atomistics_title(" Reading a TVL or CIF file ...");
    Put_Prompt(" => Enter the full name of the file: ");
    const std::string answer = Read_Fixed_Answer(256);
    if (textio::is_blank(answer)) return;
    // Blanks around the name are removed, as they would otherwise become part of the file name in
    // the tests and the open below.
    const std::string name(textio::trim(answer));
    std::string_view mode;
    // The name alone selects the reader, and ".cif" is tried first, so a name in which both
    // endings are found is read as CIF.
    if (strings::Find_In_File_Name(name, ".cif") != std::string::npos)
      mode = "CIF";
    else if (strings::Find_In_File_Name(name, ".tvl") != std::string::npos)
      mode = "TVL";
    // An empty mode means that neither ending was found in the name.
    if (mode.empty()) {
      Put_Line(" => Illegal File name: " + name);
      Pause();
      continue;
    }
    if (!textio::file_exists(name)) {
      Put_Line(" => File: " + name + "  does not exist!");
      Pause();
      continue;
    }
    std::string message;
    if (!Load_Structure(name, mode, message)) {
      // The reader's text may not say which file it was reading.
      Put_Line(" => File: " + name + " could not be read; the structure loaded before is kept");
      Put_Line(message);
      if (End_Of_Input()) return;
      continue;
    }
    Put_Line(" => File: " + name + " successfully read!");
    Pause();
    return;
  }
}

void Show_Structure_Screen() {
  atomistics_title(" Showing Cell, Space Group and Atom positions ...");
  // The report reads the shared Loaded_ objects, which hold only default values until a file has
  // been loaded.
  if (!Structure_Loaded) {
    Put_Line(" ");
    Put_Line(" => A CIF or TVL file must read before using this option! ");
    Put_Line(" ");
    Pause();
    return;
  }
  Put_Line(" ");
  Put_Line(" => UNIT CELL information: ");
  Put_Line(" ");
  cell::Write_Cell_Metrics(Loaded_Cell, textio::kStdOut);
  Pause();
  Clear_Screen();
  Put_Line(" ");
  Put_Line(" => SPACE GROUP information: ");
  Put_Line(" ");
  symmetry::Write_SpaceGroup_Info(Loaded_SpaceGroup, textio::kStdOut, true);
  Pause();
  Clear_Screen();
  Put_Line(" ");
  Put_Line(" => ATOMS information: ");
  Put_Line(" ");
  atoms::Write_Atoms_Info(Loaded_Atoms, 1, textio::kStdOut);
  Put_Line(" ");
  Put_Line(" => Total positive charge per unit cell: " + textio::fmt_f(Total_Positive_Charge, 8, 4));
  // The total is stored as a magnitude, so the sign is put back for the report.
  Put_Line(" => Total negative charge per unit cell: " + textio::fmt_f(-Total_Negative_Charge, 8, 4));
  Put_Line(" ");
  Pause();
}

// ---------------------------------------------------------------------------
// Site multiplicity
// ---------------------------------------------------------------------------

void Site_Multiplicity_Screen() {
  // The outer loop chooses the group and the inner one takes positions in it. A blank position
  // returns to the group prompt, and a blank group leaves the screen.
  while (true) {
    const std::array<std::string_view, 1> t{"     Space Groups Information "};
    Title_Block(kStructureCalculatorLine, t, 1, 32);
    Put_Prompt(" Space Group (HM/Hall/Num): ");
    const std::string answer = Read_Fixed_Answer(30);
    if (textio::is_blank(answer)) return;
    symmetry::SpaceGroup_Type spg;
    symmetry::Set_SpaceGroup(textio::trim_left(answer), spg);
    if (symmetry::Symmetry_Error) {
      Show_Symmetry_Failure();
      continue;
    }
    while (true) {
      const std::array<std::string_view, 1> p{"     Multiplicity and Occupancy of Position "};
      Title_Block("       GENERAL CRYSTALLOGRAPHY CALCULATOR ", p, 3, 43);
      Put_Prompt(" Position: ");
      const std::string position = Read_Fixed_Answer(30);
      if (textio::is_blank(position)) break;
      // Room for a fourth number, so that a text with more than three is
      // refused rather than read as its first three.
      std::array<float, 4> v{};
      std::array<int, 4> iv{};
      int count = 0;
      strings::GETNUM(textio::trim_left(position), v, iv, count);
      // Anything but exactly three numbers brings the position prompt back without a message.
      if (count != 3 || strings::Strings_Error) continue;
      const Vec3<float> x{v[0], v[1], v[2]};
      const int m = symmetry::Get_Site_Multiplicity(x, spg);
      // This is the share of the general multiplicity: a site of multiplicity 4 in a group of 8
      // gives 0.5, and a general position gives 1. The test avoids dividing by zero for a group
      // without operators.
      const float occupancy =
          spg.Multiplicity > 0 ? static_cast<float>(m) / static_cast<float>(spg.Multiplicity) : 0.0f;
      Put_Line(" ");
      Put_Line(" Multiplicity: " + textio::fmt_i(m, 4) + "     Occupancy (proportional to multiplicity): " +
               textio::fmt_f(occupancy, 7, 4));
      Pause();
    }
  }
}

// ---------------------------------------------------------------------------
// Ionic polarisation
// ---------------------------------------------------------------------------

float Angle_Between_Vectors(const Vec3<float>& u, const Vec3<float>& v) {
  // The angle comes from the plain dot product, so both vectors must be in the same Cartesian
  // frame. Fractional components would give wrong angles in an oblique cell.
  float uu = 0.0f, vv = 0.0f, uv = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    uu += u[i] * u[i];
    vv += v[i] * v[i];
    uv += u[i] * v[i];
  }
  const float nu = std::sqrt(uu), nv = std::sqrt(vv);
  // A vector this short has no usable direction, and the division below would blow up. The
  // function then shows a message, waits, and returns 0, which a caller cannot tell from parallel
  // vectors.
  if (nu < 1.0e-5f || nv < 1.0e-5f) {
    Put_Line(" -> One of the directions is [0 0 0] ... retry!");
    Pause();
    return 0.0f;
  }
  // Rounding can push the quotient of parallel vectors just past 1, where acos gives no number;
  // the clamp keeps it in range.
  const float c = std::clamp(uv / (nu * nv), -1.0f, 1.0f);
  // The factor turns radians into degrees, so a cosine of 0 gives 90.
  return static_cast<float>(std::acos(static_cast<double>(c)) * 57.29577951308232);
}

std::vector<Charged_Point> Symmetrized_Cell_Points(const Vec3<float>& x, float charge,
                                                   const symmetry::SpaceGroup_Type& spg) {
  // An orbit has at most as many points as the group's general multiplicity, so that size is
  // enough; at least one place is kept for a group without operators.
  std::vector<Vec3<float>> orbit(static_cast<std::size_t>(std::max(spg.Multiplicity, 1)));
  int n = 0;
  symmetry::Orbit_Of_Point(x, spg, n, orbit);
  std::vector<Charged_Point> points;
  std::vector<Charged_Point> appended;
  for (int k = 0; k < n; ++k) {
    const Vec3<float> p = orbit[static_cast<std::size_t>(k)];
    std::array<bool, 3> zero{};
    int zeros = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      zero[i] = std::fabs(p[i]) < 1.0e-5f;
      if (zero[i]) ++zeros;
    }
    // A point on a face belongs to 2 cells, on an edge to 4 and at a corner to 8, which is 2 to
    // the number of zero coordinates. Charge 2 at (0, 0.5, 0.5) becomes 1 there and 1 on the copy
    // at (1, 0.5, 0.5), so the total is unchanged.
    const float q = charge / static_cast<float>(1 << zeros);
    points.push_back({p, q});
    // Copies are collected apart from the orbit points and carry the same reduced charge.
    auto add = [&](float dx, float dy, float dz) { appended.push_back({{p[0] + dx, p[1] + dy, p[2] + dz}, q}); };
    if (zeros == 1) {
      // The single zero coordinate moves to 1, which is the same point on the opposite face.
      add(zero[0] ? 1.0f : 0.0f, zero[1] ? 1.0f : 0.0f, zero[2] ? 1.0f : 0.0f);
    } else if (zeros == 2) {
      // A point on a cell edge has three equivalents, reached by moving either zero coordinate to
      // 1, or both. The last branch is the case where y and z are zero.
      if (zero[0] && zero[1]) {
        add(1, 0, 0), add(0, 1, 0), add(1, 1, 0);
      } else if (zero[0] && zero[2]) {
        add(1, 0, 0), add(0, 0, 1), add(1, 0, 1);
      } else {
        add(0, 1, 0), add(0, 0, 1), add(0, 1, 1);
      }
    } else if (zeros == 3) {
      // A point at the origin has the other seven corners as equivalents. With the original that
      // makes eight points of one eighth of the charge each.
      for (const Vec3<float>& c : std::array<Vec3<float>, 7>{
               {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}})
        appended.push_back({c, q});
    }
  }
  // The orbit points come first and all boundary copies after them.
  points.insert(points.end(), appended.begin(), appended.end());
  return points;
}

void Ionic_Polarisation_Screen() {
  Clear_Screen();
  Put_Line(" ");
  Put_Line("               GENERAL CRYSTALLOGRAPHY CALCULATOR ");
  Put_Line(" ");
  Put_Line("                     Atomistic Calculations ");
  Put_Line(" " + std::string(71, '='));
  Put_Line(" Calculating the ionic polarisation of a single symmetrized unit cell...");
  Put_Line(" ");
  // The count is limited to the real list size, which keeps the loops below inside the list.
  const int natoms = std::min(Loaded_Atoms.Num_Atoms, static_cast<int>(Loaded_Atoms.Atom.size()));
  if (!Structure_Loaded || natoms <= 0) {
    Put_Line(" => A CIF or TVL file must read before using this option! ");
    Pause();
    return;
  }
  // Every atom needs a charge; one atom without it stops the calculation, as the centres would
  // leave it out.
  for (int i = 0; i < natoms; ++i) {
    if (std::fabs(Loaded_Atoms.Atom[static_cast<std::size_t>(i)].Charge) <= 0.001f) {
      Put_Line(" => Calculation of P impossible. No charges have been provided! ");
      Pause();
      return;
    }
  }
  // Centres are weighted by the effective charges, so that the dipole of a
  // neutral cell is the sum of q r over its points (with unweighted centres a
  // cell of unequal charges would come out wrong). The dipole is Q+ times the
  // distance of the centres: where the charges do not balance, the sum of
  // q r would depend on the origin and break the group's symmetry.
  std::array<double, 3> pos_sum{}, neg_sum{};
  // Both sums of each sign are kept positive: a point of charge -1 adds 1 to neg_q and its
  // coordinates to neg_sum. Their quotient is then a proper weighted centre.
  double pos_q = 0.0, neg_q = 0.0;
  for (int i = 0; i < natoms; ++i) {
    const atoms::Atom_Type& a = Loaded_Atoms.Atom[static_cast<std::size_t>(i)];
    // The boundary copies make the set of points symmetric about the cell; with the orbit alone,
    // an atom at the origin would count at one corner only.
    const std::vector<Charged_Point> pts = Symmetrized_Cell_Points(a.X, a.Charge, Loaded_SpaceGroup);
    std::string label(textio::trim(a.Lab.view()));
    Put_Line(" => Atom: " + textio::fmt_a(label + ",  Charge: ", 15) + textio::fmt_f(a.Charge, 8, 2) +
             "     Modified Multiplicity:" + textio::fmt_i(static_cast<long long>(pts.size()), 3));
    std::array<double, 3> offset{};
    for (const Charged_Point& p : pts) {
      Put_Line(" => (x,y,z): " + textio::fmt_f(p.X[0], 9, 5) + textio::fmt_f(p.X[1], 9, 5) +
               textio::fmt_f(p.X[2], 9, 5) + "  Qeff=" + textio::fmt_f(p.Qeff, 9, 5));
      for (std::size_t k = 0; k < 3; ++k) {
        // This offset from the cell centre is unweighted and serves only the average printed for
        // the atom; the dipole does not use it.
        offset[k] += static_cast<double>(p.X[k]) - 0.5;
        const double qr = static_cast<double>(p.Qeff) * static_cast<double>(p.X[k]);
        if (p.Qeff > 1.0e-5f)
          pos_sum[k] += qr;
        else
          neg_sum[k] -= qr;
      }
      if (p.Qeff > 1.0e-5f)
        pos_q += static_cast<double>(p.Qeff);
      else
        neg_q -= static_cast<double>(p.Qeff);
    }
    std::string avg = "    Average of vector positions w.r.to (1/2,1/2,1/2): (";
    for (std::size_t k = 0; k < 3; ++k)
      avg += textio::fmt_f(offset[k] / static_cast<double>(pts.size()), 10, 5);
    Put_Line(avg + " )");
  }
  // This also protects the divisions by pos_q and neg_q below.
  if (pos_q <= 0.0 || neg_q <= 0.0) {
    // No centre can be formed for a sign that no point carries.
    Put_Line(" ");
    Put_Line(" -> The cell holds no " + std::string(pos_q <= 0.0 ? "positive" : "negative") +
             " charges: no dipole can be formed");
    Pause();
    return;
  }
  Vec3<float> cp{}, cm{}, dfrac{};
  for (std::size_t k = 0; k < 3; ++k) {
    cp[k] = static_cast<float>(pos_sum[k] / pos_q);
    cm[k] = static_cast<float>(neg_sum[k] / neg_q);
    // This is Q+ times the difference of the centres, formed in double before anything is rounded
    // to float. With Q+ = 2 and centres at 0.5 and 0.4 it gives 1.0 - 2 * 0.4 = 0.2.
    dfrac[k] = static_cast<float>(pos_sum[k] - pos_q * (neg_sum[k] / neg_q));
  }
  // Fractional components must become Cartesian before lengths and angles are taken, since the
  // cell axes need be neither equal nor perpendicular.
  const Vec3<float> d = cell::Cartesian_Components("D", dfrac, Loaded_Cell);
  // The separation of the centres is converted in the same way and is used only for the printed
  // distance.
  const Vec3<float> sep = cell::Cartesian_Components("D", {cp[0] - cm[0], cp[1] - cm[1], cp[2] - cm[2]}, Loaded_Cell);
  const float p = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const float r = std::sqrt(sep[0] * sep[0] + sep[1] * sep[1] + sep[2] * sep[2]);
  const float v = Loaded_Cell.Cell_Volume;
  auto triple = [](const Vec3<float>& t, int w, int dec) {
    return textio::fmt_f(t[0], w, dec) + textio::fmt_f(t[1], w, dec) + textio::fmt_f(t[2], w, dec);
  };
  Put_Line(" ");
  Put_Line(" => Geometric centre of Q+ (fract. coordinates): (" + triple(cp, 12, 4) + " )");
  Put_Line(" => Geometric centre of Q- (fract. coordinates): (" + triple(cm, 12, 4) + " )");
  Put_Line(" => Distance between  Q+  and  Q- (Angstrom): " + textio::fmt_f(r, 12, 4));
  Put_Line(" => Ionic Dipolar Moment (electron.Angstrom): " + textio::fmt_f(p, 12, 4));
  // The factor is the elementary charge in coulomb times 1e-10 metre per angstrom.
  Put_Line(" => Ionic Dipolar Moment (Coulomb.Metre): " + textio::fmt_g(1.6021766e-29f * p, 12, 4));
  Put_Line(" => Cartesian Dipolar Moment vector   :(" + triple(d, 12, 4) + " )");
  // A dipole of 1 electron angstrom in a cell of 100 cubic angstroms gives 0.1602 C/m^2. A cell
  // without a volume prints 0 instead of dividing by it.
  Put_Line(" => Ionic Polarisation (Coulomb/m^2)  : " + textio::fmt_f(v > 0.0f ? 16.021765f * p / v : 0.0f, 12, 4));
  // The factor is a hundred times the one above because 1 C/m^2 equals 100 uC/cm^2.
  Put_Line(" => Ionic Polarisation (uCoulomb/cm^2): " +
           textio::fmt_f(v > 0.0f ? 1602.1765f * p / v : 0.0f, 12, 4));
  // A dipole close to zero has no direction, and the angle function would stop with its retry
  // message for each of the three axes.
  if (p > 1.0e-5f) {
    const std::array<char, 3> names{'a', 'b', 'c'};
    for (std::size_t k = 0; k < 3; ++k) {
      Vec3<float> unit{};
      unit[k] = 1.0f;
      // A fractional unit vector turned into Cartesian components gives the direction of that cell
      // axis in the same frame as d, as the angle function needs.
      const Vec3<float> axis = cell::Cartesian_Components("D", unit, Loaded_Cell);
      Put_Line(std::string(" => Angle of Polarisation vector with ") + names[k] +
               "-axis: " + textio::fmt_f(Angle_Between_Vectors(axis, d), 10, 3) + " degrees");
    }
  }
  Pause();
}

}  // namespace tavelox::calculator
