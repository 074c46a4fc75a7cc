// The solution files of a search: for each kept solution N (min(Nsolu, 9)
// down to 1) the file code + ".so" + N holding every phase block of the
// control file with the solution's atom values. Codewords c = sign(m) (10 n +
// |m|) are formed for the lines only; the job's numbers and multipliers are
// never rewritten. Rigid-body phases take the control-file writer's records.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_write_detail.h"
#include "refine/job/job_front_end.h"
#include "refine/search/search.h"
#include "refine/search/search_internal.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::search {

namespace tio = tavelox::textio;
using detail::ix;

namespace {

using Lines = std::vector<std::string>;

// Slots are counted from 1 here, as in the column lists of the writers below; ix turns them into
// array positions.
float atom_code(const job::Atom_Record& a, int slot) { return a.C[ix(slot)]; }

std::string F(float v, int w, int d) { return tio::fmt_f(v, w, d); }
std::string I(long long v, int w) { return tio::fmt_i(v, w); }
// n must not be negative, since the cast to an unsigned size would ask for a huge string.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string trimmed(std::string_view s) { return std::string(tio::trim_right(s)); }

// The offset of the phase's atoms in the job's common list, so atom i of the phase is atom offset
// + i.
int atoms_before(int phase) noexcept {
  int n = 0;
  for (int k = 1; k < phase; ++k) n += std::max(0, job::Phase(k).Nat);
  return n;
}

// Copies the stored command lines and renews the populations in those that name a magnetic domain.
// Without stored lines nothing is written, not even the COMMANDS and END COMMANDS frame.
void command_lines(Lines& out, int g) {
  const job::Phase_Control& pc = job::Phase(g);
  const codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
  const int count = std::clamp(ca.Command_Line_Count, 0, codes::kMaxCommandLines);
  if (count == 0) return;
  const bool domains = pc.MagDom_Set >= 1 && ca.Domains.N_Domains >= 1;
  const auto& d = ca.Domains;
  out.push_back("COMMANDS");
  int k = 0;
  for (int c = 0; c < count; ++c) {
    std::string line(ca.Phase_Command_Lines[static_cast<std::size_t>(c)].view());
    const std::size_t colon = line.find(':');
    const std::string up = tavelox::strings::Upper_Case_Copy(line);
    // The upper-case copy serves the search only, so the written line keeps its own spelling. A
    // line without a colon is copied unchanged, as there is no place after which to put the
    // numbers.
    if (domains && colon != std::string::npos && up.find("MAGDOM") != std::string::npos) {
      // Domains are matched by position, not by name: the k-th such line gets the populations of
      // domain k, so the order of the stored lines must follow the order of the domains.
      ++k;
      line.resize(colon + 1);
      // A line beyond the number of domains keeps only its text up to the colon.
      if (k <= std::min(d.N_Domains, codes::kMaxDomains)) {
        const auto& pk = d.Pop[ix(k)];
        const auto code = [](const codes::Domain_Population& q) { return q.Code; };
        // With chirality a domain has two populations, written as both values and then both codes,
        // not as value and code in pairs.
        if (d.Chirality)
          line += F(pk[0].Value, 10, 5) + F(pk[1].Value, 10, 5) + F(code(pk[0]), 8, 2) + F(code(pk[1]), 8, 2);
        else
          line += F(pk[0].Value, 10, 5) + F(code(pk[0]), 8, 2);
      }
      // Pads a short line with blanks to the full command length. The max keeps a longer line from
      // being cut.
      line.resize(std::max<std::size_t>(line.size(), codes::kCommandLineLength), ' ');
    }
    out.push_back(line);
  }
  out.push_back("END COMMANDS");
}

// Isy selects the form. 0 gives only the time-reversal line, and that just for kind 10 with
// magnetic symmetry; 1 builds the operators from the stored matrices; other values copy the stored
// symmetry lines as text.
void symmetry_lines(Lines& out, int g) {
  const job::Phase_Control& pc = job::Phase(g);
  const codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
  const auto& sym = job::Job().Phase_Areas.Symmetry[ix(g)];
  const bool magnetic_symmetry = pc.Mag_Label == 1;
  const int jbt = std::abs(pc.Jbt);
  if (pc.Isy != 0) {
    out.push_back("!Nsym Cen Laue MagMat");
    out.push_back(I(pc.Nsym, 4) + I(pc.Cen, 4) + I(pc.Laue, 4) + I(pc.MagMat, 4));
    if (pc.Isy != 1) {
      for (const std::string& s : sym.Sym_Lines) out.push_back(trimmed(s));
      out.push_back("!");
    } else if (pc.Nsym >= 1) {
      out.push_back("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
      if (pc.MagMat >= 1) out.push_back("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
      const auto& spg = ca.Space_Group;
      const auto& table = tavelox::symmetry::Rotation_Table();
      // Bounded by both the declared count and the list, so a count larger than the list writes
      // only the operators that exist.
      for (int o = 1; o <= pc.Nsym && static_cast<std::size_t>(o) <= spg.Ops.size(); ++o) {
        const auto& op = spg.Ops[ix(o)];
        std::string line;
        // Each row of the matrix is followed by its own translation: three fields of 4 and one of
        // 12 make 24 characters, hence 72 for the whole operator.
        for (std::size_t r = 0; r < 3; ++r) {
          for (std::size_t c = 0; c < 3; ++c) line += I(op.Rot[r][c], 4);
          line += F(op.Trans[r], 12, 6);
        }
        out.push_back(line);
        if (jbt == 1 || jbt == 5 || jbt == 10) {
          for (int m = 0; m < std::clamp(pc.MagMat, 0, job::kMaxOperatorMatrices); ++m) {
            // These defaults serve an operator that has no entry in the symmetry area: its
            // magnetic matrix is written as zeros with phase 0, and the number of lines stays as
            // MagMat announces.
            int code = 0;
            float phase = 0.0f;
            if (static_cast<std::size_t>(o) <= sym.Ops.size()) {
              code = sym.Ops[ix(o)].Mag_Rot_Index[static_cast<std::size_t>(m)];
              phase = sym.Ops[ix(o)].Mag_Phase[static_cast<std::size_t>(m)];
            }
            std::string ml;
            // The size of the code picks the matrix, counted from 1, and its sign multiplies every
            // element: -3 takes table entry 2 (counted from 0) and negates it. A code of 0 or
            // beyond the table gives a zero matrix.
            const int b = std::abs(code);
            const int sg = code < 0 ? -1 : 1;
            for (std::size_t r = 0; r < 3; ++r)
              for (std::size_t c = 0; c < 3; ++c) {
                int e = 0;
                if (b >= 1 && b <= tavelox::symmetry::kRotationTableSize)
                  e = sg * table[static_cast<std::size_t>(b - 1)][r][c];
                ml += I(e, 4);
              }
            out.push_back(ml + F(phase, 12, 6));
          }
        }
      }
    }
  } else if (jbt == 10 && magnetic_symmetry) {
    out.push_back("! Time Reversal Operations on Crystal Space Group");
    // One entry more than Nsym is written unless Cen is 1: with Nsym = 4 and Cen = 2 there are 5.
    // The limit of 24 fields of 3 characters keeps the line to 72. An operator without an entry
    // counts as 1.
    const int n = std::min(24, pc.Cen == 1 ? pc.Nsym : pc.Nsym + 1);
    std::string line;
    for (int o = 1; o <= n; ++o)
      line += I(static_cast<std::size_t>(o) <= sym.Ops.size() ? sym.Ops[ix(o)].Time_Rev : 1, 3);
    out.push_back(line);
  }
}

void nuclear_atoms(Lines& out, int first, int nat) {
  // The whole phase is looked through first, because the heading for the beta line comes before
  // the atoms and is written only if some atom uses it.
  bool aniso = false;
  for (int i = 1; i <= nat; ++i) aniso = aniso || job::Atom(first + i).N_t == 2;
  out.push_back("!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
  if (aniso) out.push_back("!      beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    std::string l1 = std::string(a.Label.view()) + " " + std::string(a.Species.view()) + "  ";
    std::string l2 = blanks(13);
    for (int s = 1; s <= 5; ++s) {
      l1 += F(a.P[ix(s)], 9, 5);
      l2 += F(atom_code(a, s), 9, 2);
    }
    out.push_back(l1 + I(a.In, 4) + I(a.Fin, 4) + I(a.N_t, 4));
    out.push_back(l2);
    // These extra slots get a line of zero codes under their values, whereas the five leading
    // slots above show the atom's codes.
    auto values = [&](int from, int to) {
      std::string v = blanks(4), c = blanks(4);
      for (int s = from; s <= to; ++s) {
        v += F(a.P[ix(s)], 9, 5);
        c += F(0.0f, 9, 2);
      }
      out.push_back(v);
      out.push_back(c);
    };
    if (a.N_t == 2) values(13, 18);
    // The 14 form-factor values in slots 19 to 32 take two lines of seven, each with its code
    // line. Type 5 adds the six betas after them, while type 2 has the betas alone.
    if (a.N_t == 4 || a.N_t == 5) {
      out.push_back("! Form-factor refinable parameters");
      values(19, 25);
      values(26, 32);
      if (a.N_t == 5) values(13, 18);
    }
  }
}

void form_factor_type_atoms(Lines& out, int g, int first, int nat) {
  const job::Phase_Control& pc = job::Phase(g);
  out.push_back("!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type");
  out.push_back("!Line below:Codes");
  // Only the heading depends on the sign of Jbt: spherical components for a negative kind,
  // Cartesian ones otherwise. The slots and their order in the lines below are the same for both.
  if (pc.Jbt < 0) {
    out.push_back("!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh");
  } else {
    out.push_back("!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh");
  }
  out.push_back("!Line below:Codes or...");
  out.push_back("!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    std::string l1 = std::string(a.Label.view()) + " " + std::string(a.Species.view()) + "   " + I(a.Mag, 4) + " " +
                     I(a.Vek, 2) + " ";
    std::string l2 = blanks(22);
    for (int s = 1; s <= 5; ++s) {
      l1 += F(a.P[ix(s)], 10, 5);
      l2 += F(atom_code(a, s), 10, 2);
    }
    out.push_back(l1 + I(a.N_t, 5));
    out.push_back(l2);
    auto values = [&](int from, int to, const char* tag) {
      std::string v, c;
      for (int s = from; s <= to; ++s) {
        v += F(a.P[ix(s)], 10, 5);
        c += F(atom_code(a, s), 10, 2);
      }
      out.push_back(v + tag);
      out.push_back(c);
    };
    // Type 3 passes both tests and gets the magnetic lines and then the betas; types 1 and 2 get
    // one pair each, and type 0 neither. The order must match the headings above.
    if (a.N_t == 1 || a.N_t == 3) values(6, 12, " <-MagPar");
    if (a.N_t == 2 || a.N_t == 3) values(13, 18, " <-Betas");
  }
}

// Kind and Isy choose only the headings. Every atom then gets the same four lines, two of values
// with a code line under each, whichever meaning the headings give to the slots.
void moment_atoms(Lines& out, int g, int first, int nat) {
  const job::Phase_Control& pc = job::Phase(g);
  const std::string head = "!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ   ";
  if (pc.Jbt == 1 && pc.Isy == -2) {
    out.push_back(head + "   C1      C2      C3");
    out.push_back("!       C4     C5     C6      C7      C8      C9     MagPh");
  } else if (pc.Jbt == 1) {
    out.push_back(head + "   Rx      Ry      Rz");
    out.push_back("!       Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
  } else if (pc.Jbt == -1) {
    out.push_back(head + "   Rm      Rphi  Rtheta");
    out.push_back("!       Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
  } else {
    out.push_back(head + "   Mom     Phic   Phase");
    out.push_back("!     Phi & Theta  of Cone-axis + unused params");
  }
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    std::string l1 = std::string(a.Label.view()) + " " + std::string(a.Species.view()) + I(a.Mag, 3) + " " +
                     I(a.Vek, 2) + " ";
    std::string l2 = blanks(18);
    for (int s = 1; s <= 8; ++s) {
      // The first five slots are printed with 5 decimals and the next three with 3, all in fields
      // of 8, so the codes below line up.
      l1 += F(a.P[ix(s)], 8, s <= 5 ? 5 : 3);
      l2 += F(atom_code(a, s), 8, 2);
    }
    std::string l3 = blanks(2), l4 = blanks(2);
    // Slot 12 is missing from the list on purpose of the layout: its code closes the line, under
    // the magnetic-phase value, after slots 13 to 15.
    for (int s : {9, 10, 11, 13, 14, 15}) {
      l3 += F(a.P[ix(s)], 8, 3);
      l4 += F(atom_code(a, s), 8, 2);
    }
    l3 += F(a.P[ix(job::atom_slot::kMagneticPhase)], 8, 5);
    l4 += F(atom_code(a, 12), 8, 2);
    out.push_back(l1);
    out.push_back(l2);
    out.push_back(l3);
    out.push_back(l4);
  }
}

// The rigid-body records of the control-file writer. It turns the group
// angles (and the limits of the listed angle parameters) into degrees where
// they stand and writes the codes as stored, as fits the final writing only:
// it is given codewords, and the job's items are put back afterwards.
void rigid_atoms(Lines& out, int g, int first, int nat) {
  auto& j = job::Job();
  std::vector<job::Atom_Record> atoms;
  // Whole records are kept by value. put_solution for the next file adds shifts to the P of bound
  // items, so changes left by the writer would be carried into every later solution.
  for (int i = 1; i <= nat; ++i) atoms.push_back(job::Atom(first + i));
  auto& a = j.Arrays;
  // Plain auto makes separate objects here; with auto& the names would refer to the job's own
  // arrays and the restoring at the end would do nothing.
  const auto vlim1 = a.VLIM1, vlim2 = a.VLIM2, valx = a.VALX, svalx = a.SVALX, dvx = a.DVX;
  const auto vl_ch = a.VL_Ch;
  control::detail::Line_Sink sink;
  control::detail::write_phase_atoms(sink, g);
  for (const std::string& l : sink.lines()) out.push_back(l);
  for (int i = 1; i <= nat; ++i) job::Atom(first + i) = atoms[static_cast<std::size_t>(i - 1)];
  a.VLIM1 = vlim1, a.VLIM2 = vlim2, a.VALX = valx, a.SVALX = svalx, a.DVX = dvx, a.VL_Ch = vl_ch;
}

// Solution N into the phase's atoms (items bound to one number follow the
// first by their multipliers).
void put_solution(int first, int nat, int N) {
  auto& a = job::Job().Arrays;
  // The flags mark which numbers have been met in this call. Left over from another solution, they
  // would make the first item of a number add an old shift instead of taking the new value.
  detail::clear_iana();
  for (int i = 1; i <= nat; ++i) {
    job::Atom_Record& at = job::Atom(first + i);
    for (std::size_t s = 0; s < static_cast<std::size_t>(job::kAtomSlots); ++s) {
      const int n = at.N[s];
      // Numbers the search does not move are passed over, as are numbers beyond the flags or the
      // solution table, so those slots keep their present values.
      if (!detail::selected(n) || static_cast<std::size_t>(n) > a.IANA.size() ||
          static_cast<std::size_t>(n) > a.SOLUC.extent(0))
        continue;
      if (a.IANA(ix(n)) == 0) {
        const float v = a.SOLUC(ix(n), ix(N));
        // The shift must be taken before the value is overwritten, or it would be 0. If the first
        // item goes from 0.10 to 0.30 the shift is 0.20, and a later item at 0.90 with multiplier
        // -1 moves to 0.70.
        a.SHF(ix(n)) = v - at.P[s];
        at.P[s] = v;
        a.IANA(ix(n)) = 1;
      } else {
        at.P[s] += at.M[s] * a.SHF(ix(n));
      }
    }
  }
}

// Writes one phase as control-file text: name, commands, control flags, symmetry and then atoms.
// Not a pure writer, since it leaves solution N in the phase's atoms.
void phase_block(Lines& out, int g, int pattern, int N) {
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, pattern);
  const codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
  out.push_back("!");
  // The figure is the stored cost of column N, so every phase block of one file shows the same
  // number.
  out.push_back("!  Data for PHASE number: " + I(g, 3) + "  ==> Current R_Bragg: " +
                F(Solutions().Best_Solution_Costs[ix(N)], 8, 2));
  out.push_back(std::string(ca.Phase_Name_Line.view()));
  out.push_back("!");
  command_lines(out, g);
  out.push_back("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  const int nvk = job::Written_Nvk(pc);
  // The column under Irf gets a fixed 0 and not the phase's own value; the other columns come from
  // the job. The number of fields and their order must match the heading line above.
  out.push_back(I(pc.Nat, 4) + I(pc.Dis, 4) + I(pc.Mom, 4) + F(pp.Pr1, 4, 1) + F(pp.Pr2, 4, 1) + F(pp.Pr3, 4, 1) +
                I(pc.Jbt, 4) + I(0, 4) + I(pc.Isy, 4) + I(pc.Str, 4) + I(pc.Furth, 4) + F(pc.ATZ, 12, 2) +
                I(nvk, 4) + I(pp.Npr, 4) + I(pc.More, 4));
  // The second line of controls exists only when More is nonzero, and the More value at the end of
  // the line before announces it.
  if (pc.More != 0) {
    out.push_back("!");
    out.push_back("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
    out.push_back(I(pc.Jvi, 4) + I(pc.Jdi, 4) + I(pc.Hel, 4) + I(pc.Sol, 4) + I(pc.Mom_More, 4) + I(pc.Ter, 4) +
                  F(pp.Brind, 8, 4) + F(pp.Rmua, 8, 4) + F(pp.Rmub, 8, 4) + F(pp.Rmuc, 8, 4) + I(pp.Jtyp, 4));
    out.push_back("!");
  }
  const bool magnetic_symmetry = pc.Mag_Label == 1;
  out.push_back(std::string(pc.Spg_Symbol.view()) +
                (magnetic_symmetry ? " Magnetic symmetry below" : "     <--Space group symbol"));
  symmetry_lines(out, g);
  const int first = atoms_before(g);
  // Cuts the count so that first + nat stays within the atom array.
  const int nat = std::clamp(pc.Nat, 0, job::kMaxAtoms - first);
  // Must come before the atom writers, which print the values found in the job's atoms.
  put_solution(first, nat, N);
  if (nat == 0) return;
  const int jbt = pc.Jbt;
  // Kind 0 is compared with its sign and the next two without, so -10 and -4 share the writers of
  // 10 and 4. All remaining kinds go to moment_atoms.
  if (jbt == 0) nuclear_atoms(out, first, nat);
  else if (std::abs(jbt) == 10) form_factor_type_atoms(out, g, first, nat);
  else if (std::abs(jbt) == 4) rigid_atoms(out, g, first, nat);
  else moment_atoms(out, g, first, nat);
}

}  // namespace

// Trailing blanks of the control code are removed first, so a code "abc" and n = 3 give "abc.so3".
std::string Solution_File_Name(int n) {
  return trimmed(job::Job().Files.Control_Code.view()) + ".so" + std::to_string(n);
}

void Write_Solution_Phase_Blocks(int pattern) {
  auto& j = job::Job();
  const int nsolu = std::clamp(j.Control.Nsolu, 0, kSolutionsKept);
  // put_solution reads SOLUC, so nothing can be written without it. This return also leaves the
  // Irf values at the end of the function untouched.
  if (nsolu < 1 || !j.Arrays.SOLUC.allocated()) return;
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  // Counting down matters: every filled column overwrites the atoms, so the best solution has to
  // be the last one put in. The limit of 9 keeps the file suffix to one digit.
  for (int N = std::min(nsolu, 9); N >= 1; --N) {
    const std::string name = Solution_File_Name(N);
    // A column that no configuration filled is neither written nor applied;
    // its file of an earlier run goes, so that no solution of another run
    // passes for one of this run (a missing file is no error).
    if (!Solutions().Filled[ix(N)]) {
      platform::os::delete_file(name);
      continue;
    }
    Lines out;
    // The text is complete before the file is opened. The atoms therefore take solution N even
    // when the open fails, and the order of the solutions in the job does not depend on the disk.
    for (int g = 1; g <= nph; ++g) phase_block(out, g, pattern, N);
    if (tio::open_unit(kSolutionUnit, name, tio::OpenMode::Write) != 0) {
      job::Write_Screen_Line(" => The solution file " + name + " cannot be opened: it is not written");
      continue;
    }
    int status = 0;
    // After the first failed record the rest are skipped, but the loop ends normally so that the
    // unit is still closed.
    for (const std::string& l : out)
      if (status == 0) status = tio::write_record(kSolutionUnit, l);
    // The close stands first in the condition so that it runs in every case; behind the status
    // test it would be skipped after a failed write and the unit would stay open for the next
    // solution.
    if (tio::close_unit(kSolutionUnit) != 0 || status != 0)
      job::Write_Screen_Line(" => The solution file " + name + " could not be written whole");
  }
  // Done after all the files, once per call, and only for phases of kind 2 or -2.
  for (int g = 1; g <= nph; ++g)
    if (std::abs(job::Phase(g).Jbt) == 2) job::Phase_Pattern(g, pattern).Irf = 2;
}

}  // namespace refine::search
