// The phase blocks of the control-file writer around the atoms and profiles:
// separators and R_Bragg lines, name, COMMANDS with the MAGDOM rewrite,
// control and bond-valence lines, the space-group and symmetry lines
// (matrices back from the rotation table), the propagation vectors, chiral
// fraction and soft constraints; then the limits, search settings, linear
// restraints and plot range that end the file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_write_detail.h"
#include "refine/job/job_data.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::control::detail {

namespace tio = tavelox::textio;
namespace sym = tavelox::symmetry;

namespace {

job::Job_Data& J() { return job::Job(); }

// The separator is 80 characters wide, one exclamation mark and 79 dashes, so it stands in the
// file as a comment line.
const std::string kSeparator = "!" + std::string(79, '-');

// Room after the colon of a 132-character command line for the populations.
constexpr std::size_t kCommandLength = 132;

// Rewrites the MAGDOM lines of phase g with the populations of the record;
// false (and the sink failed) when a line has no room or the record no domain.
bool rewrite_magdom_lines(Line_Sink& w, int g) {
  job::Phase_Control& pc = job::Phase(g);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
  // Without a domain set in the range 1 to kMaxDomainSets there is nothing to rewrite, and the
  // command lines go out as they were stored. This counts as success.
  if (pc.MagDom_Set <= 0 || pc.MagDom_Set > job::kMaxDomainSets) return true;
  const job::Magnetic_Domain_Set& set = J().Magnetic_Domain_Sets[ix(pc.MagDom_Set)];
  codes::Magnetic_Domain_Record& d = ca.Domains;
  const int m = std::clamp(d.N_Domains, 0, codes::kMaxDomains);
  const bool two = d.Chirality;
  // The last population in the list is written with code zero: slot 1 of domain m when both
  // chiralities are present, slot 0 otherwise. With three domains and Chirality set that is
  // Pop[3][1]. The zero goes into the record, so it outlives this write.
  if (m > 0) d.Pop[ix(m)][two ? 1 : 0].Code = 0.0f;
  // The blank flag is as wide as TWIN, which keeps both layouts the same length; the blanks are
  // trimmed again before the room check.
  const std::string_view flag = set.Twin ? "TWIN" : "    ";
  int k = 0;
  for (int c = 0; c < ca.Command_Line_Count && c < codes::kMaxCommandLines; ++c) {
    job::FixedText<codes::kCommandLineLength>& stored = ca.Phase_Command_Lines[static_cast<std::size_t>(c)];
    std::string line(stored.view());
    // The search runs on an upper-case copy so that any spelling of the keyword matches, while the
    // line that is written back keeps its own case.
    const std::string up = tavelox::strings::Upper_Case_Copy(line);
    const std::size_t colon = line.find(':');
    // Lines without the keyword or without a colon are left untouched and do not advance k, so
    // other commands may stand between the MAGDOM lines without shifting the pairing with the
    // domains.
    if (up.find("MAGDOM") == std::string::npos || colon == std::string::npos) continue;
    ++k;
    // When the record holds no domain, m is 0 and the first MAGDOM line already fails. Lines
    // rewritten before the failure keep their new text.
    if (k > m) {
      w.fail(" The phase" + tio::fmt_i(g, 3) + " has more MAGDOM lines than magnetic domains (" +
             std::to_string(m) + "): the populations cannot be written");
      return false;
    }
    // A scratch sink is used only to format the numbers into a string; nothing in it reaches the
    // control file directly.
    Line_Sink pops;
    const auto& pk = d.Pop[ix(k)];
    if (two)
      pops.put("(2F10.5,2F8.2,4X,A)", {pk[0].Value, pk[1].Value, pk[0].Code, pk[1].Code, flag});
    else
      pops.put("(F10.5,F8.2,4X,A)", {pk[0].Value, pk[0].Code, flag});
    const std::string& text = pops.lines().front();
    // Trailing blanks do not count as needed room. With two chiralities and TWIN the text takes 20
    // + 16 + 4 + 4 = 44 columns, so the colon may be at index 87 at most (87 + 1 + 44 = 132);
    // without TWIN 36 columns are enough.
    const std::size_t needed = std::string(tio::trim_right(text)).size();
    if (colon + 1 + needed > kCommandLength) {
      w.fail(" The MAGDOM line" + tio::fmt_i(k, 3) + " of phase" + tio::fmt_i(g, 3) +
             " has no room after its colon for the domain populations");
      return false;
    }
    // Cutting just after the colon drops the old populations, so a shorter new text cannot leave
    // old digits behind. The later resize pads the line to 132 characters or cuts off blanks that
    // the room check did not count.
    line.resize(colon + 1);
    line += text;
    line.resize(kCommandLength, ' ');
    stored = line;
  }
  return true;
}

}  // namespace

// Writes the phase block from its separator to the bond-valence lines. Apart from writing, it
// updates the job data: the MAGDOM lines through rewrite_magdom_lines, and Irf in the form for
// several patterns. If the rewrite fails it returns at once and the sink carries the error.
void write_phase_head(Line_Sink& w, int g) {
  job::Job_Data& j = J();
  job::Phase_Control& pc = job::Phase(g);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
  const int np = j.Sizes.NPATT;
  w.text(kSeparator);
  for (int n = 1; n <= np; ++n) {
    const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
    // An R_Bragg line appears only for a pattern that is switched on for the job and to which this
    // phase contributes; either zero suppresses it.
    if (j.Sizes.Pattern_Flag[ix(n)] == 0 || pp.Contribution == 0) continue;
    w.put("(A,I3,A,I3,A,F8.2)",
          {"!  Data for PHASE number: ", g, "  ==> Current R_Bragg for Pattern#", n, ": ", pp.R_Bragg});
  }
  w.text(kSeparator);
  w.text(ca.Phase_Name_Line.view());
  w.text("!");
  if (ca.Command_Line_Count > 0) {
    // Done before the COMMANDS keyword is written, so a failure does not leave an opened block in
    // the sink.
    if (!rewrite_magdom_lines(w, g)) return;
    w.text("COMMANDS");
    for (int c = 0; c < ca.Command_Line_Count && c < codes::kMaxCommandLines; ++c)
      w.text(ca.Phase_Command_Lines[static_cast<std::size_t>(c)].view());
    w.text("END COMMANDS");
  }
  // The number of vectors in the file comes from Written_Nvk and not straight from pc.Nvk;
  // write_phase_tail asks the same function, which keeps this count and the vector list in step.
  const int nvk = job::Written_Nvk(pc);
  // The third column has two meanings. For Jbt of 1 or 5, with either sign, it holds the number of
  // moment restraints, otherwise that of angle restraints, and the heading changes with it.
  const bool moments = std::abs(pc.Jbt) == 1 || std::abs(pc.Jbt) == 5;
  const int third = moments ? pc.Mom : pc.Ang;
  // The two forms differ in where the values of a pattern go. In the single form they are mixed
  // into the phase lines; otherwise the phase lines hold the common values only and each
  // contributing pattern gets its own lines below.
  if (single_pattern_form()) {
    const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, 1);
    w.put("(A,A)", {moments ? "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt" : "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt",
                    " Irf Isy Str Furth       ATZ    Nvk Npr More"});
    w.put("(3I4,3F4.1,5I4,F15.3,3I4)", {pc.Nat, pc.Dis, third, pp.Pr1, pp.Pr2, pp.Pr3, pc.Jbt, pp.Irf, pc.Isy, pc.Str,
                                         pc.Furth, pc.ATZ, nvk, pp.Npr, pc.More});
    w.text("!");
    // The extra line exists only when More is nonzero, and More is the last number of the line
    // before, so the flag precedes the line it announces.
    if (pc.More != 0) {
      w.put("(A,A)", {"!Jvi Jdi Hel Sol Mom Ter  Brind",
                      "   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"});
      w.put("(6I4,4F8.4,I5,3I7)", {pc.Jvi, pc.Jdi, pc.Hel, pc.Sol, pc.Mom_More, pc.Ter, pp.Brind, pp.Rmua, pp.Rmub,
                                   pp.Rmuc, pp.Jtyp, pp.Nsp_Ref, pp.Ph_Shift, pc.N_Domains});
      w.text("!");
    }
  } else {
    w.text(moments ? "!Nat Dis Mom Jbt Isy Str Furth        ATZ     Nvk More"
                   : "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
    w.put("(7I4,F16.4,2I4)", {pc.Nat, pc.Dis, third, pc.Jbt, pc.Isy, pc.Str, pc.Furth, pc.ATZ, nvk, pc.More});
    if (pc.More != 0) {
      w.text("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
      w.put("(6I4,I7)", {pc.Jvi, pc.Jdi, pc.Hel, pc.Sol, pc.Mom_More, pc.Ter, pc.N_Domains});
    }
    w.put("(A,I3,A)", {"!Contributions (0/1) of this phase to the", np, " patterns"});
    std::vector<OutItem> flags;
    // Every pattern gets a flag here, including zeros. The blocks below are written just for the
    // nonzero ones, so for flags 1 0 1 the blocks of patterns 1 and 3 follow.
    for (int n = 1; n <= np; ++n) flags.emplace_back(job::Phase_Pattern(g, n).Contribution);
    w.put("(90I2)", flags);
    for (int n = 1; n <= np; ++n) {
      job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
      if (pp.Contribution == 0) continue;
      // For Jbt of 2 or -2 Irf is forced to 2 before it is printed. The change is made in the job
      // data through the reference, not only in the text.
      if (std::abs(pc.Jbt) == 2 && pp.Irf != 2) pp.Irf = 2;
      w.put("(A,I3)", {"!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", n});
      w.put("(2I4,I5,2I7)", {pp.Irf, pp.Npr, pp.Jtyp, pp.Nsp_Ref, pp.Ph_Shift});
      w.put("(A,I3)", {"! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", n});
      w.put("(7F7.3)", {pp.Pr1, pp.Pr2, pp.Pr3, pp.Brind, pp.Rmua, pp.Rmub, pp.Rmuc});
    }
    w.text("!");
  }
  if (pc.Jdi == 3 || pc.Jdi == 4) {
    w.text("! Max_dst(dist) (angles)  Bond-Valence Calc.");
    w.put("(2F12.4,8X,A3)", {pc.Max_dst, pc.Max_ang, pc.Bvs_Request.view()});
    // The ion counts and names belong to the BVS request alone; with any other request the block
    // ends after the distance and angle line.
    if (pc.Bvs_Request.view() == "BVS") {
      w.text("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
      w.put("(2(I8,4X),8X,F8.2)", {pc.N_cations, pc.N_anions, pc.Tolerance});
      // The first pass writes the cation names and the second the anion names, each as one record.
      // The counts are clamped to 16, the number of names the format has room for, which also
      // keeps a negative count from being used.
      for (int pass = 0; pass < 2; ++pass) {
        const auto& names = pass == 0 ? pc.Cation_Names : pc.Anion_Names;
        const int count = std::clamp(pass == 0 ? pc.N_cations : pc.N_anions, 0, 16);
        std::vector<OutItem> items;
        for (int k = 1; k <= count; ++k) items.emplace_back(names[ix(k)].view());
        w.put("(16(A,1X))", items);
      }
      w.text("!");
    }
  }
}

namespace {

// s.R(|c|) of a signed rotation code; the identity for the code 0 that the
// reader never stores.
tavelox::Mat3<int> rotation_of(int code) {
  tavelox::Mat3<int> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const int k = std::abs(code);
  if (k < 1 || k > static_cast<int>(sym::Rotation_Table().size())) return r;
  r = sym::Rotation_Table()[ix(k)];
  if (code < 0)
    for (auto& row : r)
      for (int& x : row) x = -x;
  return r;
}

// The matrix goes out row by row as nine integers, followed by its phase on the same line.
void matrix_line(Line_Sink& w, int code, float phase) {
  const tavelox::Mat3<int> m = rotation_of(code);
  w.put("(9I4,F12.6)", {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2], phase});
}

// The operator count written above the text lines of a phase. The reader
// keeps every line it read but drops from Nsym an operator that repeats a kept
// one by a centring translation, so the count is that of the operators the
// lines hold (each operator's line is followed by its matrix and basis-function
// lines); written as Nsym, a file with such an operator could not be read back.
int written_operator_count(const job::Phase_Control& pc, const job::Phase_Symmetry_Data& sd) {
  // For these values of Isy the count is taken from Nsym as it stands, without looking at the text
  // lines.
  if (pc.Isy == 0 || pc.Isy == 1 || pc.Isy == 2) return pc.Nsym;
  int count = 0;
  for (const std::string& l : sd.Sym_Lines) {
    const std::string_view t = tavelox::textio::trim(l);
    // Blank lines and comment lines are kept in Sym_Lines but describe no operator, so they must
    // not raise the count.
    if (t.empty() || t[0] == '!') continue;
    std::string key(t.substr(0, 4));
    // The cast to unsigned char is needed because toupper is undefined for negative character
    // values.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key != "MSYM" && key != "DSYM" && key != "BASR" && key != "BASI") ++count;
  }
  // The count never falls below Nsym. Two SYMM lines with one MSYM line each count as 2; if Nsym
  // had dropped to 1 because the second repeats the first, 2 is written.
  return std::max(count, pc.Nsym);
}

}  // namespace

// Writes the symbol line first, then the line of counts, then the operators in the form that Isy
// selects. Values of Isy other than 0 and 1 reproduce the stored text lines, 1 prints matrices,
// and 0 prints no operators.
void write_phase_symmetry(Line_Sink& w, int g) {
  job::Job_Data& j = J();
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Symmetry_Data& sd = j.Phase_Areas.Symmetry[ix(g)];
  const int jbt = std::abs(pc.Jbt);
  // The order of these tests is the priority: a magnetic label wins over a Hall symbol, which wins
  // over a list of centring translations. The plain symbol line is what remains.
  if (pc.Mag_Label == 1) {
    w.put("(A20,A)", {pc.Spg_Symbol.view(), " Magnetic symmetry below"});
  } else if (pc.Symbol_Kind == 1) {
    w.put("(A,A20)", {"HALL ", pc.Spg_Symbol.view()});
  } else if (pc.Isy == 2 && pc.N_Centring > 1) {
    w.put("(A20,A)", {pc.Spg_Symbol.view(),
                      "     <--Lattice symbol and number of lattice (anti)centring translations "});
    w.text("! List of lattice centring translations or anti-translations");
    // The first centring entry is not written, so N_Centring = 4 gives three lines, those of
    // entries 2 to 4.
    for (int k = 2; k <= std::min(pc.N_Centring, 48); ++k) {
      const auto& v = pc.Centring_Vectors[ix(k)];
      // The fourth component is held as a float but written as an integer. Rounding turns -0.9999
      // into -1, where a plain cast would give 0.
      w.put("(3F10.5,I4)", {v[0], v[1], v[2], static_cast<int>(std::lround(v[3]))});
    }
    w.text("!");
  } else {
    w.put("(A20,A)", {pc.Spg_Symbol.view(), jbt == 1 || jbt == 5 ? "     <--Space group symbol for hkl generation"
                                                                  : "     <--Space group symbol"});
  }
  if (pc.Isy != 0) {
    const int nsym = written_operator_count(pc, sd);
    // Jbt of 15 is tested before Isy of -2, so a phase with both gets the line with DepMat and not
    // the one with N_Bas.
    if (jbt == 15) {
      w.text("!Nsym Cen Laue DepMat MagMat");
      w.put("(5I4)", {nsym, pc.Cen, pc.Laue, pc.DepMat, pc.MagMat});
    } else if (pc.Isy == -2) {
      w.text("! Nsym   Cen  Laue Ireps N_Bas");
      w.put("(5I6)", {nsym, pc.Cen, pc.Laue, pc.MagMat, pc.N_Bas});
      w.text("! Real(0)-Imaginary(1) indicator for Ci");
      std::vector<OutItem> items;
      // At most 12 indicators are written, which is what one record of the format holds.
      for (int k = 1; k <= std::min(pc.N_Bas, 12); ++k) items.emplace_back(pc.Ci_Real_Imag[ix(k)]);
      w.put("(12I3)", items);
    } else {
      w.text("!Nsym Cen Laue MagMat");
      w.put("(4I4)", {nsym, pc.Cen, pc.Laue, pc.MagMat});
    }
  }
  if (pc.Isy == 1) {
    if (pc.Nsym != 0) {
      w.put("(A,A)", {"!S11 S12 S13     T1        S21 S22 S23     T2", "    S31 S32 S33       T3"});
      if (pc.MagMat != 0) w.text("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
      if (pc.DepMat != 0) w.text("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
    }
    // The loop is also bounded by the operators that are stored, so a larger Nsym cannot index
    // past the end of Ops.
    const int nsym = std::min(pc.Nsym, static_cast<int>(sd.Ops.size()));
    for (int l = 1; l <= nsym; ++l) {
      const job::Operator_Entry& e = sd.Ops[ix(l)];
      const tavelox::Mat3<int> r = rotation_of(e.Rot_Index);
      // Each row of the rotation is followed by its own translation component, the order given in
      // the S11 to T3 heading.
      w.put("(3(3I4,F12.6))", {r[0][0], r[0][1], r[0][2], e.Trans[0], r[1][0], r[1][1], r[1][2], e.Trans[1], r[2][0],
                               r[2][1], r[2][2], e.Trans[2]});
      // The DepMat matrices come first and the MagMat ones after them, both directly below their
      // operator and each on its own line. The loops stop at kMaxOperatorMatrices, the limit
      // applied to the stored entries.
      if (jbt == 15)
        for (int d = 1; d <= std::min(pc.DepMat, job::kMaxOperatorMatrices); ++d)
          matrix_line(w, e.Dep_Rot_Index[ix(d)], e.Dep_Phase[ix(d)]);
      if (jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15)
        for (int d = 1; d <= std::min(pc.MagMat, job::kMaxOperatorMatrices); ++d)
          matrix_line(w, e.Mag_Rot_Index[ix(d)], e.Mag_Phase[ix(d)]);
    }
  } else if (pc.Isy != 0) {
    w.text("!");
    // The operator lines are written back word for word, comments included; the count above was
    // derived from these same lines.
    for (const std::string& l : sd.Sym_Lines) w.text(l);
    w.text("!");
  } else if (pc.Mag_Label == 1 && (jbt == 10 || jbt == 15)) {
    w.text("! Time Reversal Operations on Crystal Space Group");
    // One value is written per operator, plus one more when Cen is not 1. With Nsym = 4 that makes
    // 4 values for Cen = 1 and 5 otherwise, as far as Ops holds them.
    const int count = pc.Cen == 1 ? pc.Nsym : pc.Nsym + 1;
    std::vector<OutItem> items;
    for (int k = 1; k <= count && k <= static_cast<int>(sd.Ops.size()); ++k) items.emplace_back(sd.Ops[ix(k)].Time_Rev);
    w.put("(25I3)", items);
  }
}

// Writes the blocks that close a phase. The order is vectors, chiral fraction, then distance,
// angle and moment restraints, and each block is left out when its flag in the phase record is
// zero.
void write_phase_tail(Line_Sink& w, int g) {
  job::Job_Data& j = J();
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Symmetry_Data& sd = j.Phase_Areas.Symmetry[ix(g)];
  if (pc.Nvk != 0) {
    const int nvk = job::Written_Nvk(pc);
    w.text("! Propagation vectors: ", true);
    // The count can be negative, so its absolute value drives the loop. Each vector takes two
    // lines, the components and then their refinement codes.
    for (int l = 1; l <= std::min(std::abs(nvk), codes::kMaxVectors); ++l) {
      const auto& K = codes::Vector(g, l).K;
      w.put("(3F12.7,10X,A,I2)", {K[0].Value, K[1].Value, K[2].Value, "Propagation Vector ", l});
      w.put("(3F12.6)", {K[0].Code, K[1].Code, K[2].Code});
    }
  }
  if (pc.K_Not_Minus_K) {
    // The reader takes the chiral fraction of every pattern after the vectors.
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      w.text("! Chiral fraction + code");
      w.put("(2F14.5)", {job::Phase_Slot(g, n, job::phase_slot::kShift2).Value,
                         job::Phase_Slot(g, n, job::phase_slot::kShift2).Code});
    }
  }
  if (pc.Dis != 0) {
    w.text("! Soft distance constraints:");
    // Dis only decides whether the block appears; the number of lines follows from the stored
    // list. The angle and moment blocks below work in the same way.
    for (const job::Distance_Restraint& d : sd.Distances)
      w.put("(2(A,1X),I3,5(1X,F10.5))",
            {d.At1.view(), d.At2.view(), d.ITnum, d.T[0], d.T[1], d.T[2], d.DIST, d.SIGMA});
  }
  if (pc.Ang != 0) {
    w.text("! Soft angle constraints:");
    // The layout (3(A,1X),I3,I4,2(1X,3F7.4),F7.2,F5.2), each number kept
    // apart from the one before it: the reader takes them in free format,
    // and a value that fills its field (a translation of -1, a sigma of 10
    // degrees) would run into its neighbour.
    const auto field = [](float v, int width, int decimals, bool after_blank = false) {
      std::string f = tavelox::textio::fmt_f(v, width, decimals);
      // A width of 7 with 4 decimals turns -1 into "-1.0000", which fills the field, so a blank is
      // put in front; 0.5 gives " 0.5000" and stays as it is. A field that already follows a blank
      // needs no extra one.
      if (!after_blank && !f.empty() && f[0] != ' ') f.insert(f.begin(), ' ');
      return f;
    };
    for (const job::Angle_Restraint& a : sd.Angles) {
      std::string line = std::string(a.At1.view()) + " " + std::string(a.At2.view()) + " " + std::string(a.At3.view()) +
                         " " + tavelox::textio::fmt_i(a.ITnum, 3) + tavelox::textio::fmt_i(a.ITnum2, 4);
      // Going through pointers to T1 and T2 writes both translations with the same code. The blank
      // added before each is why only its first component passes after_blank as true.
      for (const auto* t : {&a.T1, &a.T2}) {
        line += ' ';
        for (std::size_t c = 0; c < 3; ++c) line += field((*t)[c], 7, 4, c == 0);
      }
      line += field(a.ANGLE, 7, 2) + field(a.SIGMA, 5, 2);
      w.text(line);
    }
  }
  if (pc.Mom != 0) {
    w.text("! Soft moment constraints:");
    for (const job::Moment_Restraint& m : sd.Moments) w.put("(A2,F8.3,F8.5)", {m.Species.view(), m.Value, m.Sigma});
  }
}

// Writes what follows the last phase: parameter limits, search settings, linear restraints and the
// plot range. Restore_Cell_Limits changes the limits in the job arrays, so it must run before they
// are read here.
void write_final_lines(Line_Sink& w) {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  auto& a = j.Arrays;
  if (c.Nre != 0) {
    // The set-up turned the limits of refined cell constants into limits of
    // the reciprocal metric: the file gets the direct-cell limits again.
    Restore_Cell_Limits();
    const int nre = std::min(c.Nre, static_cast<int>(a.ILI.size()));
    // Steps and boundary conditions are printed when Cry is beyond 2 in absolute value; otherwise
    // those two columns are filled with zeros.
    const bool steps = std::abs(c.Cry) > 2;
    w.text(steps ? "! Limits for selected parameters (+ steps & BoundCond for SA):" : "! Limits for selected parameters :");
    for (int e = 1; e <= nre; ++e) {
      const int p = a.ILI(ix(e));
      // The parameter number p comes from data, so it is checked before it is used as an index. A
      // number out of range still gets its line, with zero limits and an empty name, and the
      // number of lines stays equal to nre.
      const bool in = p >= 1 && static_cast<std::size_t>(p) <= a.VLIM1.size();
      const float lo = in ? a.VLIM1(ix(p)) : 0.0f, hi = in ? a.VLIM2(ix(p)) : 0.0f;
      const std::string_view name = in && a.NAMPAR.size() >= static_cast<std::size_t>(p) ? a.NAMPAR(ix(p)).view()
                                                                                        : std::string_view{};
      if (!steps) {
        w.put("(I4,3F12.4,I4,2X,A)", {p, lo, hi, 0.0f, 0, name});
      } else {
        const float dvx = a.DVX(ix(e));
        // DVX, VX and JPOUT are indexed by the place e in the list, the limits by the parameter
        // number p. Where VX exceeds 0.01 the step is written negative with a size of at least
        // 0.001: DVX of 0.0002 gives -0.001 and 0.05 gives -0.05. Otherwise DVX is written
        // unchanged.
        const float step = a.VX(ix(e)) > 0.01f ? -std::max(dvx, 0.001f) : dvx;
        w.put("(I4,3F12.4,I4,2X,A)", {p, lo, hi, step, a.JPOUT(ix(e)), name});
      }
    }
  }
  // Written for either sign of Cry, as the reader takes them.
  const int search = std::abs(c.Cry);
  if (search == 2) {
    w.text("! Nconfg   Nsolu  Num_Ref  Nscalef");
    w.put("(4I8)", {c.Nconfg, c.Nsolu, c.Num_Ref, c.Nscalef});
  } else if (search == 3) {
    // The choice of the chi-square cost has no column of its own; it is carried by a minus sign on
    // Accept.
    const float accept = c.Chi2_Cost ? -c.Accept : c.Accept;
    const int seed = c.Seed_Array[0];
    // A zero seed is not written at all: the column disappears from both the heading and the
    // values.
    if (seed != 0) {
      w.text("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
      w.put("(F9.5,F9.4,F9.5,3I9,I13)", {c.T_ini, c.Anneal, accept, c.NumTemps, c.NumThCyc, c.InitConf, seed});
    } else {
      w.text("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
      w.put("(F9.5,F9.4,F9.5,3I9)", {c.T_ini, c.Anneal, accept, c.NumTemps, c.NumThCyc, c.InitConf});
    }
    w.text("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    w.put("(5I8)", {c.Nconfg, c.Nsolu, c.Num_Ref, c.Nscalef, c.NAlgor});
    w.text("! ISwap     Var-Real/Imag");
    w.put("(2I8)", {c.ISwap, c.Var_RealImag});
    if (c.Var_RealImag != 0 && job::Phase(1).Isy == -2) {
      w.text("! Coefficients for Real/Imag switch");
      std::vector<OutItem> items;
      // Var_RealImag is also the number of switch integers, held to 12 so that they fit one record
      // of the format. A negative value passes the test above but adds no integer.
      for (int k = 1; k <= std::clamp(c.Var_RealImag, 0, 12); ++k) items.emplace_back(c.RealImag_Switch[ix(k)]);
      // The reader takes the switch integers from one line.
      w.put("(12I8)", items);
    }
  } else if (c.Cry == 4) {
    const job::Phase_Control& p1 = job::Phase(1);
    w.text("! Parameters for Single X-tal calculations");
    w.text("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    w.put("(F8.4,2I8,2F10.5,I5)", {c.SX_Lambda, p1.itypd, p1.ipow, c.Polarp, c.Polarm, c.UB_Given ? 1 : 0});
    // The matrix rows follow only when the last number of the line before is 1, so that number
    // tells whether three more lines are to be expected.
    if (c.UB_Given) {
      w.text("! UB_matrix");
      for (const auto& row : c.UB_Matrix) w.put("(3F12.6)", {row[0], row[1], row[2]});
    }
  }
  if (c.NLI >= 1) {
    w.put("(A,I2,A)", {"!  Set of ", c.NLI, " linear restraints:"});
    w.text("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ", true);
    for (int r = 1; r <= std::min(c.NLI, job::kMaxLinearRestraints); ++r) {
      const job::Linear_Restraint& l = j.Linear_Restraints[ix(r)];
      w.put("(A,I3,2F16.6,A,F16.6)",
            {l.Name.view(), l.N_Coef, l.Value, l.Sigma, "          -> Current calculated value: ", l.Calculated});
      std::vector<OutItem> items;
      // Coefficient and parameter number alternate, as the format expects them in pairs. N_Coef is
      // clamped to the stored terms, so the loop stays inside Coef and Par.
      for (int k = 1; k <= std::clamp(l.N_Coef, 0, job::kMaxRestraintTerms); ++k) {
        items.emplace_back(l.Coef[ix(k)]);
        items.emplace_back(l.Par[ix(k)]);
      }
      w.put("(10(F8.4,I3,1X))", items);
    }
  }
  // The clamp gives a valid pattern even when none was chosen: 0 becomes 1. The clamped number is
  // also the one written on the plot line.
  const int pp = std::clamp(c.Plot_Pattern, 1, job::kMaxPatterns);
  const job::Pattern_Control& plot = job::Pattern(pp);
  // The plot range is written when Rpa is 2 or when Ls2 of the chosen pattern is 4 with either
  // sign; Ls2 of the other patterns has no influence.
  if (c.Rpa == 2 || std::abs(plot.Ls2) == 4) {
    w.text("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    w.put("(2F12.3,I8)", {plot.Plot_Xmin, plot.Plot_Xmax, pp});
  }
}

}  // namespace refine::control::detail
