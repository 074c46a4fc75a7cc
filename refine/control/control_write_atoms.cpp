// The atom part of a phase block of the control-file writer: the atom lines
// of every kind (nuclear, magnetic moments, form-factor types, dependent
// contributions, rigid groups) with their beta, form-factor, multipole,
// orbital and SASH sub-blocks, the symmetry modes and the multiple-cell
// transformation. Each kind writes the lines the atom-block reader takes
// back, in its order; angles of rigid groups are written in degrees.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_fixed_text.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_write_detail.h"
#include "refine/job/job_data.h"

namespace refine::control::detail {

namespace tio = tavelox::textio;

namespace {

job::Job_Data& J() { return job::Job(); }

float P(const job::Atom_Record& a, int k) { return a.P[ix(k)]; }
float C(const job::Atom_Record& a, int k) { return a.C[ix(k)]; }

// The label of a magnetic atom line: four columns, or the whole label when
// it is longer (the reader takes up to six characters; none may be lost).
std::string_view magnetic_label(const job::Atom_Record& a) {
  return a.Label.len_trim() > 4 ? a.Label.trimmed() : a.Label.view().substr(0, 4);
}

std::vector<OutItem> values(const job::Atom_Record& a, int first, int count, bool codes) {
  std::vector<OutItem> v;
  for (int k = first; k < first + count && k <= job::kAtomSlots; ++k) v.emplace_back(codes ? C(a, k) : P(a, k));
  return v;
}

// Values then codes of slots first.. with the two edit lists (and a tag
// after the values).
void atom_pair(Line_Sink& w, const job::Atom_Record& a, int first, int count, std::string_view vfmt,
               std::string_view cfmt, std::string_view tag = {}) {
  std::vector<OutItem> v = values(a, first, count, false);
  if (!tag.empty()) v.emplace_back(tag);
  w.put(vfmt, v);
  w.put(cfmt, values(a, first, count, true));
}

std::string remark(const job::Atom_Record& a) { return std::string(a.Remark.trimmed()); }

// Layer factors of the phase: the cell length along the layer axis.
std::array<float, 3> layer_factors(int g) {
  std::array<float, 3> f{1.0f, 1.0f, 1.0f};
  const int axis = job::Phase(g).Layer_Axis;
  if (axis >= 1 && axis <= 3) {
    const float len = job::Microstructure(g).Phase_Cell_Table[0][ix(axis)];
    if (len > 0.0f) f[ix(axis)] = len;
  }
  return f;
}

void sash_lines(Line_Sink& w) {
  auto& models = J().Phase_Areas.Models;
  ++models.Sash_Count;
  if (models.Sash_Count > job::kMaxModelRecords) {
    w.fail(" More SASH atoms than model records: the SASH lines cannot be written");
    return;
  }
  const job::Sash_Model_Record& r = models.Sash[ix(models.Sash_Count)];
  const auto& m = r.Matrix;
  w.put("(A,I3,9F8.4)", {r.Model_Type.view(), r.H, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]});
  const int h = std::clamp(r.H, 0, job::kMaxSashHarmonics);
  std::vector<OutItem> items;
  if (r.Model_Type.view() == "ylmp") {
    for (int t = 1; t <= h; ++t)
      for (int q = 0; q < 3; ++q) items.emplace_back(r.Indices[ix(t)][static_cast<std::size_t>(q)]);
    w.put("(12(1X,3I3))", items);
  } else if (r.Model_Type.trimmed() == "klj") {
    for (int t = 1; t <= h; ++t)
      for (int q = 0; q < 2; ++q) items.emplace_back(r.Indices[ix(t)][static_cast<std::size_t>(q)]);
    w.put("(11(2X,2I3))", items);
  }
}

void nuclear_form_factor(Line_Sink& w, const job::Atom_Record& a) {
  w.text("! Form-factor refinable parameters");
  atom_pair(w, a, 19, 7, "(7F10.4)", "(7F10.2)");
  atom_pair(w, a, 26, 7, "(7F10.4)", "(7F10.2)");
  if (a.Species.view() == "SASH") sash_lines(w);
}

void betas_with_tag(Line_Sink& w, const job::Atom_Record& a) {
  atom_pair(w, a, 13, 6, "(4X,5F9.5,F10.5,A)", "(4X,5F9.2,F10.2)", " <- Betas 11,22,33,12,13,21");
}

void nuclear_atoms(Line_Sink& w, int g, int first, int nat) {
  const job::Phase_Control& pc = job::Phase(g);
  w.put("(A,A)", {"!Atom   Typ       X        Y        Z     Biso", "       Occ     In Fin N_t Spc /Codes"});
  if (pc.Atom_Data_Level != 0)
    w.put("(A,A)", {"!    beta11   beta22   beta33   beta12", "   beta13   beta23  /Codes"});
  const auto f = layer_factors(g);
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    w.put("(a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2)",
          {a.Label.view(), a.Species.view(), P(a, 1) * f[0], P(a, 2) * f[1], P(a, 3) * f[2], P(a, 4), P(a, 5), a.In,
           a.Fin, a.N_t, a.Spc, remark(a), C(a, 1), C(a, 2), C(a, 3), C(a, 4), C(a, 5)});
    // The reader takes betas for N_t 2 exactly, and after the form factors for 5.
    if (a.N_t == 2) atom_pair(w, a, 13, 6, "(4X,5F9.5,F10.5)", "(4X,5F9.2,F10.2)");
    if (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) {
      nuclear_form_factor(w, a);
      if (a.N_t == 5) betas_with_tag(w, a);
    }
  }
}

void moment_atoms(Line_Sink& w, int g, int first, int nat) {
  const job::Phase_Control& pc = job::Phase(g);
  std::string_view cont, second;
  std::string second_text;
  if (pc.Jbt == 1 && pc.Isy == -2) {
    cont = "   Biso    Occ      C1      C2      C3";
    second = "!     C4     C5     C6      C7      C8      C9      MagPh";
  } else if (pc.Jbt == 1) {
    cont = "   Biso    Occ      Rx      Ry      Rz";
    second_text = "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh";
    second = second_text;
  } else if (pc.Jbt == -1 && pc.Hel == 2) {
    cont = "   Biso    Occ      Mr       Mi     Chi";
    second = "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh";
  } else if (pc.Jbt == -1) {
    cont = "   Biso    Occ      Rm      Rphi  Rtheta";
    second = "!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh";
  } else {
    cont = "   Biso    Occ      Mom     Phic   Phase";
    second = "!   Phi & Theta  of Cone-axis + unused params";
  }
  w.put("(A,A)", {"!Atom   Typ  Mag Vek    X      Y      Z    ", cont});
  w.text(second);
  const auto f = layer_factors(g);
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    w.put("(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,6f8.2,f9.2)",
          {magnetic_label(a), a.Species.view(), a.Mag, a.Vek, P(a, 1) * f[0], P(a, 2) * f[1], P(a, 3) * f[2],
           P(a, 4), P(a, 5), P(a, 6), P(a, 7), P(a, 8), remark(a), C(a, 1), C(a, 2), C(a, 3), C(a, 4), C(a, 5), C(a, 6),
           C(a, 7), C(a, 8), P(a, 9), P(a, 10), P(a, 11), P(a, 13), P(a, 14), P(a, 15), P(a, 12), C(a, 9), C(a, 10),
           C(a, 11), C(a, 13), C(a, 14), C(a, 15), C(a, 12)});
  }
}

void model_frame(Line_Sink& w, const job::Orbital_Model_Record& r) {
  if (r.Explicit_Frame) {
    w.text("! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame");
    w.text(r.Frame_Text.view());
  } else {
    w.text("! Angle and axis of rotation matrix to local orthogonal frame");
    w.put("(F8.4,2X,3F8.4)", {r.Angle, r.Axis[0], r.Axis[1], r.Axis[2]});
  }
}

void magnetic_form_factor(Line_Sink& w, const job::Atom_Record& a) {
  const std::string_view sp = a.Species.view();
  const bool model = sp == "MULT" || sp == "DIPO" || sp == "QUAD" || sp == "HXAP" || sp == "DISP";
  const job::Orbital_Model_Record* rec = nullptr;
  if (model) {
    auto& models = J().Phase_Areas.Models;
    ++models.Orbital_Count;
    if (models.Orbital_Count > job::kMaxModelRecords) {
      w.fail(" More multipole and orbital atoms than model records: their lines cannot be written");
      return;
    }
    rec = &models.Orbital[ix(models.Orbital_Count)];
  }
  // Every value line holds seven slots: the reader takes pairs of seven
  // (five for MULT, three for HXAP, two for the others) whatever the model
  // uses of them.
  const std::string_view v7 = "(7F10.5,A)", c7 = "(7F10.2)";
  if (sp == "MULT") {
    w.text("!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ", true);
    atom_pair(w, a, 19, 7, v7, c7, " <-Multipole");
    w.text("!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ", true);
    atom_pair(w, a, 26, 7, v7, c7);
    w.text("!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ", true);
    atom_pair(w, a, 33, 7, v7, c7);
    w.text("!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ", true);
    atom_pair(w, a, 40, 7, v7, c7);
    w.text("!   A(42+)    A(43+)    A(44+)    Zed(4)");
    atom_pair(w, a, 47, 7, v7, c7);
    w.text("! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):");
    const auto& k = rec->Integers;
    w.put("(6I3)", {k[0], k[1], k[2], k[3], k[4], k[5]});
  } else if (sp == "DIPO") {
    w.text("!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff");
    atom_pair(w, a, 19, 7, v7, c7, " <- p-orbital");
    atom_pair(w, a, 26, 7, v7, c7);
    w.text("! Exponent(n) & Radial Model :");
    w.put("(2I3)", {rec->Integers[0], rec->Integers[1]});
  } else if (sp == "QUAD") {
    w.text("!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)");
    atom_pair(w, a, 19, 7, v7, c7, " <- d-orbital");
    w.text("! Phi(21-)    A(20+)  Phi(20+)      Zeff");
    atom_pair(w, a, 26, 7, v7, c7);
    w.text("! Exponent(n) & Radial Model :");
    w.put("(2I3)", {rec->Integers[0], rec->Integers[1]});
  } else if (sp == "HXAP") {
    w.text("!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)");
    atom_pair(w, a, 19, 7, v7, c7, " <- f-orbital");
    w.text("! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)");
    atom_pair(w, a, 26, 7, v7, c7);
    w.text("!     Zeff");
    atom_pair(w, a, 33, 7, v7, c7);
    w.text("! Exponent(n) & Radial Model :");
    w.put("(2I3)", {rec->Integers[0], rec->Integers[1]});
  } else if (sp == "DISP") {
    w.text("!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ", true);
    atom_pair(w, a, 19, 7, v7, c7, " <- sp-hybrid orbital");
    w.text("! Phi(00+)   Zeff(p)   Zeff(s)");
    atom_pair(w, a, 26, 7, v7, c7);
    w.text("! Exponents(np, ns) & Radial Model :");
    w.put("(3I3)", {rec->Integers[0], rec->Integers[1], rec->Integers[2]});
  } else {
    atom_pair(w, a, 19, 7, v7, c7, " <-FormFactor");
    atom_pair(w, a, 26, 7, "(7F10.5)", c7);
  }
  if (rec != nullptr) model_frame(w, *rec);
  if (sp == "SASH") sash_lines(w);
}

void form_factor_type_atoms(Line_Sink& w, int g, int first, int nat) {
  const job::Phase_Control& pc = job::Phase(g);
  w.put("(A,A)", {"!Atom   Typ    Mag Vek      X         Y    ",
                  "     Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes"});
  if (pc.Jbt < 0 && pc.Hel == 2)
    w.put("(A,A)", {"!       Mr       Mi        Chi        Phi   ", "   Theta   unused      MagPh  / Line below:Codes"});
  else if (pc.Jbt < 0)
    w.put("(A,A)", {"!       Rm      Rphi   Rtheta        Im   ", "    Rphi     Rtheta      MagPh  / Line below:Codes"});
  else if (pc.Isy == -2)
    w.put("(A,A)", {"!       C1       C2        C3        C4   ", "     C5        C6      MagPh  / Line below:Codes"});
  else
    w.put("(A,A)", {"!       Rx       Ry        Rz        Ix   ", "     Iy        Iz      MagPh  / Line below:Codes"});
  w.put("(A,A)", {"!      beta11   beta22   beta33   beta12", "   beta13   beta23  / Line below:Codes"});
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    w.put("(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)",
          {magnetic_label(a), a.Species.view(), a.Mag, a.Vek, P(a, 1), P(a, 2), P(a, 3), P(a, 4), P(a, 5),
           a.N_t, a.Spc, remark(a)});
    w.put("(22X,5F10.2)", values(a, 1, 5, true));
    if (a.N_t == 1 || a.N_t == 3) atom_pair(w, a, 6, 7, "(2X,7F10.5,A)", "(2X,7F10.2)", " <-MagPar");
    if (a.N_t == 2 || a.N_t == 3) atom_pair(w, a, 13, 6, "(2X,6F10.5,A)", "(2X,6F10.2)", " <-Betas");
    if (a.N_t == 4 || a.N_t == 5) {
      magnetic_form_factor(w, a);
      if (a.N_t == 5) {
        w.text("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
        atom_pair(w, a, 13, 6, "(6F10.5,A)", "(6F10.2)", " <-Betas");
      }
    }
  }
}

void dependent_atoms(Line_Sink& w, int g, int first, int nat) {
  const job::Phase_Control& pc = job::Phase(g);
  w.put("(A,A,A,/,A)", {"!Atom   Typ    Mag Vek      X         Y    ", "     Z       Biso      Occ    N_type", " Nki",
                        "!Line below:Codes"});
  if (pc.Jbt < 0)
    w.put("(A,A,A,/,A)", {"!       Rm      Rphi   Rtheta        Im   ", "    Rphi     Rtheta      MagPh", "  Dep  Dvek",
                          "!Line below:Codes"});
  else
    w.put("(A,A,A,/,A)", {"!       Rx       Ry        Rz        Ix   ", "     Iy        Iz      MagPh", "  Dep  Dvek",
                          "!Line below:Codes "});
  w.put("(A,A)", {"!      beta11   beta22   beta33   beta12", "   beta13   beta23  /Line below:Codes"});
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    w.put("(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)",
          {magnetic_label(a), a.Species.view(), a.Mag, a.Vek, P(a, 1), P(a, 2), P(a, 3), P(a, 4), P(a, 5),
           a.N_t, a.Nki, remark(a)});
    w.put("(22X,5F10.2)", values(a, 1, 5, true));
    // The reader's order for this kind: form factors (and betas) for types 4
    // and 5, betas for type 2, moments for every other non-zero type.
    if (a.N_t == 4 || a.N_t == 5) {
      atom_pair(w, a, 19, 7, "(7F10.5)", "(7F10.2)");
      atom_pair(w, a, 26, 7, "(7F10.5)", "(7F10.2)");
      if (a.N_t == 5) atom_pair(w, a, 13, 6, "(6F10.5,A)", "(6F10.2)", " <-Betas");
    } else if (a.N_t == 2) {
      atom_pair(w, a, 13, 6, "(6F10.5,A)", "(6F10.2)", " <-Betas");
    } else if (a.N_t != 0) {
      atom_pair(w, a, 6, 7, "(7F10.5,A)", "(7F10.2)", " <-MagPar");
    }
    for (int s = 1; s <= std::clamp(a.Nki, 0, job::kMaxDependentContributions); ++s) {
      const int b = 19 + 7 * (s - 1);
      std::vector<OutItem> v = values(a, b, 7, false);
      v.emplace_back(a.Dep[ix(s)]);
      v.emplace_back(a.Dvek[ix(s)]);
      v.emplace_back(" <-DepPar");
      w.put("(7F10.5,2I5,A)", v);
      w.put("(7F10.2)", values(a, b, 7, true));
    }
  }
}

constexpr double kRadToDeg = 57.29577951308232;
void to_degrees(float& x) { x = static_cast<float>(static_cast<double>(x) * kRadToDeg); }

bool has_digit_1_to_9(std::string_view s) {
  return s.find_first_of("123456789") != std::string_view::npos;
}

void rigid_groups(Line_Sink& w, int g, int first, int nat) {
  job::Job_Data& j = J();
  const std::string_view run_format = "(a,1x,a,2x,8f9.5,i3,2x,a/13x,8f9.2/4x,8f9.5,2i6/ 4x,7f9.2)";
  w.text("!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  bool connectivity = false;
  for (int i = 1; i <= nat; ++i)
    if (std::abs(tavelox::nint(job::Atom(first + i).P[job::atom_index::kRx])) == 4) connectivity = true;
  w.text(connectivity ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                      : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  const auto f = layer_factors(g);
  for (int i = 1; i <= nat; ++i) {
    job::Atom_Record& a = job::Atom(first + i);
    const int deg = a.Vek, kind = a.Mag;
    const std::string_view label = a.Label.view();
    const bool start = Label_Number_Is_One(label);
    const bool free_atom = !start && !has_digit_1_to_9(label);
    if (deg >= 1) {
      For_Rigid_Group_Angles(a, to_degrees);
      auto& ar = j.Arrays;
      // The set-up converts the limits of rigid-group angles to radians in
      // every kind of run and flags each list entry it converted; the flag
      // alone decides the way back.
      {
        for (int e = 1; e <= std::min(j.Control.Nre, static_cast<int>(ar.ILI.size())); ++e) {
          const int p = ar.ILI(ix(e));
          if (p < 1 || static_cast<std::size_t>(p) > ar.NAMPAR.size() || static_cast<std::size_t>(e) > ar.VL_Ch.size())
            continue;
          const std::string_view name = ar.NAMPAR(ix(p)).view();
          const bool angle = name.substr(1, 4) == "hRGB" || name.substr(0, 5) == "PhiIn";
          // The flag of the list entry makes the conversion happen once.
          if (!angle || ar.VL_Ch(ix(e)) == 0) continue;
          ar.VL_Ch(ix(e)) = 0;
          to_degrees(ar.VLIM1(ix(p)));
          to_degrees(ar.VLIM2(ix(p)));
          if (static_cast<std::size_t>(p) < ar.VALX.size()) to_degrees(ar.VALX(static_cast<std::size_t>(p)));
          if (static_cast<std::size_t>(p) < ar.SVALX.size()) to_degrees(ar.SVALX(static_cast<std::size_t>(p)));
          to_degrees(ar.DVX(ix(e)));
        }
      }
    }
    if (start) {
      // The items view their texts: the remark is kept alive here.
      const std::string note = remark(a);
      std::vector<OutItem> items{a.Label.view(), a.Species.view()};
      for (int k = 1; k <= 8; ++k) items.emplace_back(P(a, k));
      items.emplace_back(a.Spc);
      items.emplace_back(note);
      for (int k = 1; k <= 8; ++k) items.emplace_back(C(a, k));
      for (int k = 9; k <= 11; ++k) items.emplace_back(P(a, k));
      items.emplace_back(P(a, 12) * f[0]);
      items.emplace_back(P(a, 13) * f[1]);
      items.emplace_back(P(a, 14) * f[2]);
      items.emplace_back(P(a, 15));
      items.emplace_back(P(a, 16));
      items.emplace_back(deg);
      items.emplace_back(kind);
      for (int k = 9; k <= 15; ++k) items.emplace_back(C(a, k));
      if (deg < 1) {
        w.put(run_format, items);
      } else {
        // A KIND the layouts do not name (the reader keeps it as it stands)
        // has its triple written wide enough for any of them: the group is
        // written whole and reads back.
        std::string third = "4X,3F10.5,3F9.5,2F9.3,2I6";
        if (kind == 1) third = "4X,6F9.5,2F9.3,2I6";
        else if (kind == 0 || kind == 3) third = "4X,F9.5,2F9.3,3F9.5,2F9.3,2I6";
        else if (kind == 2) third = "4X,F9.5,F9.3,4F9.5,2F9.3,2I6";
        w.put("(A,1X,A,2X,6F9.5,2F9.3,I3,2X,A,/,13X,8F9.2,/," + third + ",/,4X,7F9.2)", items);
      }
    } else if (free_atom) {
      w.put("(A,1X,A,2X,5F9.5,20X,4I3,2X,A,/,13X,5F9.2)",
            {a.Label.view(), a.Species.view(), P(a, 1) * f[0], P(a, 2) * f[1], P(a, 3) * f[2], P(a, 4), P(a, 5), a.N_t,
             0, 0, a.Spc, remark(a), C(a, 1), C(a, 2), C(a, 3), C(a, 4), C(a, 5)});
      if (a.N_t == 2) atom_pair(w, a, 13, 6, "(4X,6F9.5)", "(4X,6F9.2)");
      if (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) {
        nuclear_form_factor(w, a);
        if (a.N_t == 5) betas_with_tag(w, a);
      }
    } else {
      w.put("(A,1X,A,2X,5F9.5,8X,3I4,7X,I3,2X,A)",
            {a.Label.view(), a.Species.view(), P(a, 1), P(a, 2), P(a, 3), P(a, 4), P(a, 5), tavelox::nint(P(a, 6)),
             tavelox::nint(P(a, 7)), tavelox::nint(P(a, 8)), a.Spc, remark(a)});
      std::string_view vfmt = "(4X,3F10.5)";
      if (deg < 1 || kind == 1) vfmt = "(4X,3F9.5)";
      else if (kind == 0 || kind == 3) vfmt = "(4X,F9.5,2F9.3)";
      else if (kind == 2) vfmt = "(4X,F9.5,F9.3,F9.5)";
      w.put("(13X,5F9.2)", values(a, 1, 5, true));
      w.put(vfmt, values(a, 9, 3, false));
      w.put("(4X,3F9.2)", values(a, 9, 3, true));
    }
  }
}

// The numbers after the count on an A_MODES line, as the reader decodes them:
// it takes at most the first kAModesNumbers of them, cuts the line at
// kAModesLineLength characters, and a line whose numbers are all zero is its
// "no flags" marker.
constexpr int kAModesNumbers = 100;
constexpr std::size_t kAModesLineLength = 512;
constexpr std::size_t kAModesHead = 16;  // "A_MODES ", I4, 4X

int digits_with_sign(int v) { return static_cast<int>(std::to_string(v).size()); }

// The numbers in one I width that keeps a blank in front of each (I2 for the
// plain 0/1/2 flags); when that line would be cut by the reader, each number
// takes its own narrowest such width.
void number_fields(const std::vector<int>& numbers, std::vector<OutItem>& items, std::string& format) {
  int wide = 1;
  for (const int v : numbers) wide = std::max(wide, digits_with_sign(v));
  for (const int v : numbers) items.emplace_back(v);
  const std::size_t uniform = numbers.size() * static_cast<std::size_t>(wide + 1);
  if (kAModesHead + uniform <= kAModesLineLength) {
    format += "," + std::to_string(numbers.size()) + "I" + std::to_string(wide + 1);
    return;
  }
  for (std::size_t k = 0; k < numbers.size();) {
    const int w = digits_with_sign(numbers[k]) + 1;
    std::size_t run = 1;
    while (k + run < numbers.size() && digits_with_sign(numbers[k + run]) + 1 == w) ++run;
    format += "," + std::to_string(run) + "I" + std::to_string(w);
    k += run;
  }
}

// The list form: every amplitude -1 but those named, k for a flag 1 and -k
// for a flag 0. Its first number says how many entries follow; it must not be
// 2 or less in size (the line would be kept as read), nor N (all refined).
// Entries that no longer fit on the line are left out; returns whether all
// did.
bool list_numbers(const std::array<int, job::kMaxModeAmplitudes>& f, int n, std::vector<int>& numbers) {
  std::vector<int> entries;
  std::size_t used = kAModesHead + 5;  // room for the first number, at most 101
  bool all = true;
  for (int k = 1; k <= n; ++k) {
    const int v = f[ix(k)];
    if (v != 0 && v != 1) continue;
    const int e = v == 1 ? k : -k;
    const std::size_t w = static_cast<std::size_t>(digits_with_sign(e) + 1);
    if (static_cast<int>(entries.size()) + 1 >= kAModesNumbers || used + w > kAModesLineLength) {
      all = false;
      break;
    }
    used += w;
    entries.push_back(e);
  }
  int count = std::max(static_cast<int>(entries.size()), 3);
  if (count == n) ++count;  // the entry after the last one reads as 0, passed over
  numbers.push_back(count);
  numbers.insert(numbers.end(), entries.begin(), entries.end());
  return all;
}

// The A_MODES line: a form that the reader decodes back to the same flags.
// The reader keeps the first N numbers as the flags when the first is at
// most 2 in size (flags past the hundredth number as 0), turns N into all 1,
// -N into all 0 and -3 into all -1, and reads any other first number as the
// length of a list of amplitudes switched on (k) and off (-k) over -1.
// No line expresses a first flag larger than 2 in size, nor, past a hundred
// amplitudes, flags of more than one value with some flag past the hundredth
// not 0 unless all are -1, 0 or 1 and the 0 and 1 flags fit a list (99
// entries, 512 characters). Those are written in the form that keeps most of
// them: the first hundred as given when the first flag allows it and the
// rest fixed, else the list of what fits.
void amodes_line(Line_Sink& w, const job::Phase_Control& pc) {
  const int n = std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes);
  const auto& f = pc.Mode_Amplitude_Flags;
  int ones = 0, zeros = 0, offs = 0, plain = 0;
  bool zero_past_kept = true;
  for (int k = 1; k <= n; ++k) {
    const int v = f[ix(k)];
    ones += v == 1;
    zeros += v == 0;
    offs += v == -1;
    plain += v >= -1 && v <= 1;
    if (k > kAModesNumbers && v != 0) zero_past_kept = false;
  }
  std::vector<OutItem> items{"A_MODES ", n};
  std::string format = "(A,I4,4X";
  auto single = [&](int v, std::string_view edit) {
    items.emplace_back(v);
    format += edit;
    format += ")";
  };
  const bool keepable = n >= 1 && std::abs(f[0]) <= 2;
  auto kept = [&] {
    std::vector<int> numbers(f.begin(), f.begin() + std::min(n, kAModesNumbers));
    // Nothing but zeros would be the "no flags" marker: a number past the
    // count takes part in that test and is dropped afterwards. With no room
    // for it, every amplitude is written fixed.
    if (std::all_of(numbers.begin(), numbers.end(), [](int v) { return v == 0; })) {
      if (numbers.size() == static_cast<std::size_t>(kAModesNumbers)) {
        single(-n, ",I5");
        return;
      }
      numbers.push_back(-1);
    }
    number_fields(numbers, items, format);
    format += ")";
  };
  std::vector<int> list;
  if (n >= 3 && ones == n) {
    single(n, ",I5");
  } else if (n >= 3 && zeros == n) {
    single(-n, ",I5");
  } else if (n >= 1 && n != 3 && offs == n) {
    single(-3, ",I2");
  } else if (keepable && zero_past_kept) {
    kept();
  } else if (n >= 1 && plain == n && offs < n && list_numbers(f, n, list)) {
    number_fields(list, items, format);
    format += ")";
  } else if (keepable) {
    kept();
  } else if (ones + zeros > 0) {
    list.clear();
    list_numbers(f, n, list);
    number_fields(list, items, format);
    format += ")";
  } else {
    single(-3, ",I2");
  }
  w.put(format, items);
}

void symmetry_modes(Line_Sink& w, int g) {
  job::Job_Data& j = J();
  const job::Phase_Control& pc = job::Phase(g);
  auto& table = j.Phase_Areas.Vector_Modes;
  w.text("! Polarisation Vectors of Symmetry Modes for each atom ", true);
  w.put("(A,I4)", {"V_MODES ", pc.N_vector_modes});
  w.text("! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff");
  for (int m = 1; m <= pc.N_vector_modes; ++m) {
    if (!table.allocated || m > table.Rows || g > table.Columns) break;
    const job::Vector_Mode_Record& v = table.at(m, g);
    w.put("(I4,2(2X,A),2X,3F10.6,F12.6)", {v.Nm, v.Atm.view(), v.Irrep.view(), v.Vx, v.Vy, v.Vz, v.Coeff});
  }
  w.text("! Amplitudes of Symmetry Modes  ", true);
  amodes_line(w, pc);
  if (pc.Max_Amplitude_Given) w.put("(A,F9.4)", {"Max_Amplitude ", pc.Max_Amplitude});
  for (int k = 1; k <= std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes); ++k) {
    const job::Parameter_Slot& s = job::Phase_Slot(g, 1, job::kDefaultSpRefBase + k);
    w.put("(A,2F14.6)", {"      " + std::string(pc.Mode_Amplitude_Names[ix(k)].view()), s.Value, s.Code});
  }
}

}  // namespace

int atoms_before(int g) {
  int first = 0;
  for (int t = 1; t < g; ++t) first += std::max(job::Phase(t).Nat, 0);
  return first;
}

void write_phase_atoms(Line_Sink& w, int g) {
  const job::Phase_Control& pc = job::Phase(g);
  const int jbt = std::abs(pc.Jbt);
  // The lines the reader takes: none for these phases.
  if (jbt == 3 || (jbt == 2 && pc.Nat == 0)) return;
  const int first = atoms_before(g);
  const int nat = std::clamp(pc.Nat, 0, job::kMaxAtoms - first);
  if (nat > 0) {
    if (jbt == 0 || jbt == 2 || jbt == 6) nuclear_atoms(w, g, first, nat);
    else if (jbt == 4) rigid_groups(w, g, first, nat);
    else if (jbt == 10) form_factor_type_atoms(w, g, first, nat);
    else if (jbt == 15) dependent_atoms(w, g, first, nat);
    else moment_atoms(w, g, first, nat);
  }
  // Modes and transformation are read for a phase without atoms as well.
  if (jbt == 6) symmetry_modes(w, g);
  if (std::abs(pc.Jdi) == 2) {
    const auto& t = pc.Multiple_Cell_Transformation;
    w.text("! Multiple Cell Transformation (origin in old cell)");
    w.text(pc.Jdi == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M "
                       : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ",
           true);
    for (std::size_t r = 0; r < 3; ++r) w.put("(3F6.1,F9.4)", {t.M[r][0], t.M[r][1], t.M[r][2], t.T[r]});
  }
}

}  // namespace refine::control::detail
