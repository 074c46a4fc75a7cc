// The control-file writer against the reader: every fixture of the reader's
// tests read, written, read again (the data areas field by field, numbers to
// the precision of their fields) and written again (byte for byte), in the
// single-pattern and the multi-pattern form.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

// The tests here read the same job twice within one process. A value that the writer dropped would
// still stand in the codes or symmetry state from the first read, and the comparison would pass,
// so both are cleared whenever the registered resets run.
void Reset_Writer_Test_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
// The constant exists for the call in its initialiser, which registers the function before a test
// body runs, so no test has to do it. run_resets() between the two reads then covers these areas
// as well.
const bool kWriterResetRegistered = tavelox::test_support::register_reset(&Reset_Writer_Test_State);

// One recorded value. The flag number tells which of value and text counts in the comparison; the
// other keeps its default.
struct Field {
  std::string name;
  bool number = false;
  double value = 0.0;
  std::string text;
};

// A flat list in the order of recording. Two snapshots are compared by position, so names may
// repeat ("UB", "coef", "trans") and serve for the messages and as a check that the lists are in
// step. A field added to job_snapshot must be recorded under the same condition for both reads.
class Snapshot {
 public:
  // Integers, flags and characters come in by conversion to double, so one function serves the
  // lot; a flag is held as 0 or 1.
  void num(const std::string& name, double v) { fields_.push_back({name, true, v, {}}); }
  // The text is copied, because the first snapshot is compared after the resets and the second
  // read have replaced the job's own strings.
  void txt(const std::string& name, std::string_view t) { fields_.push_back({name, false, 0.0, std::string(t)}); }
  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// Every field of the job that the control file carries. The data-file names
// and the layout flag are left out: the reader derives them from the form.
Snapshot job_snapshot(bool long_form) {
  Snapshot s;
  const job::Job_Data& j = job::Job();
  const job::Run_Control& c = j.Control;
  // The calls below are joined by commas, so a whole row is one statement and can hang under an if
  // or a for without braces. A semicolon put inside such a row would leave the rest of it
  // unconditional.
  auto n = [&](const std::string& k, double v) { s.num(k, v); };
  n("Nph", c.Nph), n("Nre", c.Nre), n("Cry", c.Cry), n("Aut", c.Aut), n("Vmf", c.Vmf), n("NCY", c.NCY);
  n("Eps", c.Eps), n("R_at", c.R_at), n("R_an", c.R_an), n("R_pr", c.R_pr), n("R_gl", c.R_gl), n("Rpa", c.Rpa);
  n("Dum", c.Dum), n("Ias", c.Ias), n("Mat", c.Mat), n("NLI", c.NLI), n("Sym", c.Sym), n("Sho", c.Sho);
  n("Opt", c.Opt), n("Chi2", c.Global_Chi2), n("Nconfg", c.Nconfg), n("Nsolu", c.Nsolu), n("Num_Ref", c.Num_Ref);
  n("Nscalef", c.Nscalef), n("NAlgor", c.NAlgor), n("T_ini", c.T_ini), n("Anneal", c.Anneal), n("Accept", c.Accept);
  // Only the first element of the seed array is compared.
  n("NumTemps", c.NumTemps), n("NumThCyc", c.NumThCyc), n("InitConf", c.InitConf), n("Seed", c.Seed_Array[0]);
  n("Chi2_Cost", c.Chi2_Cost), n("ISwap", c.ISwap), n("Var_RealImag", c.Var_RealImag);
  for (int k = 0; k < 12; ++k) n("RealImag" + std::to_string(k), c.RealImag_Switch[static_cast<std::size_t>(k)]);
  n("SX_Lambda", c.SX_Lambda), n("Polarp", c.Polarp), n("Polarm", c.Polarm), n("UB_Given", c.UB_Given);
  for (const auto& row : c.UB_Matrix)
    for (float x : row) n("UB", x);
  n("Plot_Pattern", c.Plot_Pattern), n("Refined", c.Refined_Parameter_Count), n("NPATT", j.Sizes.NPATT);
  // The number of patterns comes from the job itself. If the second read finds another number, the
  // two lists differ in length, and expect_same_snapshot stops there instead of comparing values
  // of different patterns.
  const int np = j.Sizes.NPATT;
  for (int p = 1; p <= np; ++p) {
    const std::string q = "pattern" + std::to_string(p) + ".";
    // Patterns count from 1 in the recorded names and in accessors such as Global_Slot(p, k), but
    // from 0 in the arrays: pattern 1 has index 0.
    const auto u = static_cast<std::size_t>(p - 1);
    const job::Pattern_Control& pc = j.Patterns[u];
    n(q + "flag", j.Sizes.Pattern_Flag[u]), n(q + "Int", j.Files.Int[u]);
    s.txt(q + "resolution", j.Files.Resolution_File_Names[u].trimmed());
    s.txt(q + "spr", j.Sizes.Spr_File_Name[u].trimmed());
    n(q + "Job", pc.Job), n(q + "Npr", pc.Npr), n(q + "Res", pc.Res), n(q + "Uni", pc.Uni), n(q + "Ilo", pc.Ilo);
    n(q + "Lambda1", pc.Lambda1), n(q + "Lambda2", pc.Lambda2), n(q + "Ratio0", pc.Ratio[0]);
    n(q + "Ratio1", pc.Ratio[1]);
    // The long form gives integrated data no range line.
    if (!j.Files.Int[u] || !long_form)
      n(q + "Thmin", pc.Thmin), n(q + "Step", pc.Step), n(q + "Thmax", pc.Thmax);
    n(q + "Cthm", pc.Cthm), n(q + "Rpolarz", pc.Rpolarz), n(q + "PSD", pc.PSD), n(q + "Ioc", pc.Ioc);
    n(q + "Prf", pc.Prf), n(q + "Iabscor", pc.Iabscor), n(q + "Bkpos", pc.Bkpos), n(q + "Wdt", pc.Wdt);
    n(q + "Nsc", pc.Nsc), n(q + "Fou", pc.Fou), n(q + "Ins", pc.INSTR), n(q + "Ste", pc.Ste), n(q + "Cor", pc.Cor);
    n(q + "Nba", pc.Nba), n(q + "Nba_Sign", pc.Nba_Sign), n(q + "Nex", pc.Nex), n(q + "Nor", pc.Nor);
    n(q + "Iwg", pc.Iwg), n(q + "Anm", pc.Anm), n(q + "Ipr", pc.Ipr), n(q + "Ppl", pc.Ppl), n(q + "Ls1", pc.Ls1);
    n(q + "Ls2", pc.Ls2), n(q + "Ls3", pc.Ls3), n(q + "Hkl", pc.Hkl), n(q + "Ana", pc.Ana), n(q + "W_PAT", pc.W_PAT);
    n(q + "L2UVW", pc.Lambda2_UVW_Given), n(q + "AsyLim", pc.AsyLim), n(q + "muR", pc.Absorption[0]);
    n(q + "muR2", pc.Absorption[1]), n(q + "Sent0", pc.Sent0), n(q + "MORE", pc.MORE);
    n(q + "TwoThetaBank", pc.TwoThetaBank), n(q + "Window", pc.Fourier_Window), n(q + "NBack", pc.N_Back_Profiles);
    for (const auto& b : pc.Back_Profile_Codes) s.txt(q + "backcode", b.trimmed());
    n(q + "PlotX1", pc.Plot_Xmin), n(q + "PlotX2", pc.Plot_Xmax), n(q + "Laue_Sets", pc.Laue_Sets);
    n(q + "Inc_Spect", pc.Inc_Spect), n(q + "Abs_Model", pc.Abs_Model), n(q + "Det_Eff", pc.Det_Eff);
    n(q + "SinLmin", pc.SinL_Min), n(q + "SinLmax", pc.SinL_Max), n(q + "DSinL", pc.Delta_SinL);
    n(q + "Lmin", pc.Lambda_min), n(q + "Lmax", pc.Lambda_max), n(q + "Lnorm", pc.Lambda_norm);
    n(q + "Multiphase", pc.Multiphase);
    s.txt(q + "histogram", pc.Histogram_File.trimmed());
    // The clamp keeps a negative or oversized count from indexing outside the table: with
    // Inc_Spect at -1 no wavelength is recorded. The count itself is recorded above without the
    // clamp, so a wrong count is still noticed.
    for (int k = 0; k < std::clamp(pc.Inc_Spect, 0, 260); ++k) n(q + "HW", pc.Histogram_Wavelength[static_cast<std::size_t>(k)]);
    for (int k = 0; k < std::clamp(pc.Nba, 0, 277); ++k) n(q + "bkgpos", pc.Bkg_Position[static_cast<std::size_t>(k)]);
    for (int k = 0; k < std::clamp(pc.Nex, 0, 30); ++k)
      n(q + "excl_lo", pc.Excl_Low[static_cast<std::size_t>(k)]), n(q + "excl_hi", pc.Excl_High[static_cast<std::size_t>(k)]);
    // A negative Nsc lists entries too, hence the absolute value: -2 records two entries. The sign
    // is compared through the Nsc field recorded earlier.
    for (int e = 0; e < std::min(std::abs(pc.Nsc), 16); ++e) {
      const job::Scattering_Entry& f = pc.Scatt[static_cast<std::size_t>(e)];
      const std::string r = q + "scatt" + std::to_string(e + 1) + ".";
      s.txt(r + "name", f.Name.view());
      n(r + "v1", f.Value1), n(r + "v2", f.Value2), n(r + "kind", f.Kind), n(r + "N", f.Table_N);
      // The whole coefficient and abscissa tables are recorded, not only the part in use, so a
      // number that lands in the wrong place shows up as well.
      for (int k = 0; k < 60; ++k) n(r + "coef", f.Coef[static_cast<std::size_t>(k)]);
      for (int k = 0; k < 60; ++k) n(r + "x", f.Table_X[static_cast<std::size_t>(k)]);
    }
    // Value and code of a slot are recorded separately, so a code that moves to a neighbouring
    // slot is seen even where the values agree.
    for (int k = 1; k <= job::kGlobalPatternSlots; ++k) {
      n(q + "G" + std::to_string(k), job::Global_Slot(p, k).Value);
      n(q + "GC" + std::to_string(k), job::Global_Slot(p, k).Code);
    }
    for (int k = 1; k <= codes::kLaueAbsorptionSlots; ++k) {
      n(q + "LA" + std::to_string(k), codes::Laue_Absorption_Slot(p, k).Value);
      n(q + "LAC" + std::to_string(k), codes::Laue_Absorption_Slot(p, k).Code);
    }
    n(q + "vary", j.Reader.Vary_Given[u]), n(q + "fix", j.Reader.Fix_Given[u]);
    s.txt(q + "varyline", j.Reader.Vary_Line[u].trimmed()), s.txt(q + "fixline", j.Reader.Fix_Line[u].trimmed());
    // The weights are optional. With the array unallocated, or shorter than the number of
    // patterns, nothing is recorded; weights present after one read and absent after the other
    // then show as lists of different length.
    if (j.Arrays.WGHT.allocated() && j.Arrays.WGHT.size() > u) {
      n(q + "wrefine", j.Arrays.WGHT(u).Refine);
      for (float v : j.Arrays.WGHT(u).Values) n(q + "w", v);
    }
  }
  for (const auto& f : j.Reader.Laue_Files) s.txt("laue_file", f.trimmed());
  const auto& a = j.Arrays;
  // The loop is bounded by Nre and by the length of ILI, as the count can stand in the job without
  // the array having been allocated.
  for (int e = 1; e <= c.Nre && a.ILI.allocated() && static_cast<std::size_t>(e) <= a.ILI.size(); ++e) {
    const auto q = static_cast<std::size_t>(e - 1);
    const int p = a.ILI(q);
    n("ILI", p);
    // Steps and boundary conditions are written for the global searches only.
    if (std::abs(c.Cry) > 2) n("DVX", a.DVX(q)), n("JPOUT", a.JPOUT(q)), n("VX", a.VX(q));
    // ILI gives a parameter number counted from 1, and the limits and names are stored under that
    // number, not under the position in the list. If the first element of ILI is 5, its limits are
    // in VLIM1(4) and VLIM2(4). A number outside the arrays is recorded by itself, without limits.
    if (p >= 1 && static_cast<std::size_t>(p) <= a.VLIM1.size()) {
      const auto pp = static_cast<std::size_t>(p - 1);
      n("VLIM1", a.VLIM1(pp)), n("VLIM2", a.VLIM2(pp));
      s.txt("NAMPAR", a.NAMPAR(pp).trimmed());
    }
  }
  // The coefficient and parameter tables are recorded to their full length, whatever N_Coef says,
  // so terms left over past the count are compared too.
  for (int r = 0; r < std::min(c.NLI, job::kMaxLinearRestraints); ++r) {
    const job::Linear_Restraint& l = j.Linear_Restraints[static_cast<std::size_t>(r)];
    s.txt("restraint", l.Name.view());
    n("restraint.N", l.N_Coef), n("restraint.value", l.Value), n("restraint.sigma", l.Sigma);
    for (int k = 0; k < job::kMaxRestraintTerms; ++k)
      n("restraint.coef", l.Coef[static_cast<std::size_t>(k)]), n("restraint.par", l.Par[static_cast<std::size_t>(k)]);
  }
  for (const auto& d : j.Magnetic_Domain_Sets) {
    n("domset.N", d.N_Dom), n("domset.chir", d.Chir), n("domset.twin", d.Twin);
    for (int k = 0; k < d.N_Dom && k < job::kMaxDomainsPerSet; ++k)
      for (int t = 0; t < 2; ++t)
        n("domset.pop", d.Pop[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)]);
  }
  const auto& models = j.Phase_Areas.Models;
  n("sash_count", models.Sash_Count), n("orbital_count", models.Orbital_Count);
  for (int k = 0; k < models.Sash_Count && k < job::kMaxModelRecords; ++k) {
    const auto& r = models.Sash[static_cast<std::size_t>(k)];
    s.txt("sash.type", r.Model_Type.view());
    n("sash.H", r.H);
    for (const auto& t : r.Indices)
      for (int x : t) n("sash.index", x);
    for (float x : r.Matrix) n("sash.m", x);
  }
  for (int k = 0; k < models.Orbital_Count && k < job::kMaxModelRecords; ++k) {
    const auto& r = models.Orbital[static_cast<std::size_t>(k)];
    n("orb.explicit", r.Explicit_Frame), s.txt("orb.frame", r.Frame_Text.trimmed());
    for (int x : r.Integers) n("orb.int", x);
    n("orb.angle", r.Angle);
    for (float x : r.Axis) n("orb.axis", x);
  }
  // The atoms of the phases follow one another in a single numbering, and this is the number of
  // atoms before the current phase. With 2 atoms in phase 1 and 3 in phase 2, the second phase
  // holds atoms 3, 4 and 5.
  int atom = 0;
  for (int g = 1; g <= std::min(c.Nph, job::kMaxPhases); ++g) {
    const std::string q = "phase" + std::to_string(g) + ".";
    const job::Phase_Control& pc = job::Phase(g);
    const codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
    const job::Phase_Microstructure& ms = job::Microstructure(g);
    n(q + "Nat", pc.Nat), n(q + "Jbt", pc.Jbt), n(q + "Jdi", pc.Jdi), n(q + "Isy", pc.Isy), n(q + "Hel", pc.Hel);
    n(q + "Nvk", pc.Nvk), n(q + "Nvk_Negative", pc.Nvk_Negative), n(q + "Furth", pc.Furth);
    n(q + "Layer_Axis", pc.Layer_Axis), n(q + "SpRef_Base", pc.SpRef_Base), n(q + "Nvm", pc.N_vector_modes);
    n(q + "N_amp", pc.N_amp), n(q + "MaxAmp", pc.Max_Amplitude), n(q + "MaxAmpGiven", pc.Max_Amplitude_Given);
    for (int k = 0; k < std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes); ++k) {
      n(q + "ampflag", pc.Mode_Amplitude_Flags[static_cast<std::size_t>(k)]);
      s.txt(q + "ampname", pc.Mode_Amplitude_Names[static_cast<std::size_t>(k)].trimmed());
    }
    for (const auto& row : pc.Multiple_Cell_Transformation.M)
      for (float x : row) n(q + "M", x);
    for (float x : pc.Multiple_Cell_Transformation.T) n(q + "T", x);
    n(q + "Laue", pc.Laue), n(q + "Dis", pc.Dis), n(q + "Ang", pc.Ang), n(q + "Mom", pc.Mom), n(q + "Str", pc.Str);
    n(q + "More", pc.More), n(q + "ATZ", pc.ATZ), n(q + "Jvi", pc.Jvi), n(q + "Sol", pc.Sol);
    n(q + "Mom_More", pc.Mom_More), n(q + "Ter", pc.Ter), n(q + "N_Domains", pc.N_Domains);
    n(q + "Max_dst", pc.Max_dst), n(q + "Max_ang", pc.Max_ang), n(q + "Tolerance", pc.Tolerance);
    s.txt(q + "Bvs", pc.Bvs_Request.view()), n(q + "Ncat", pc.N_cations), n(q + "Nan", pc.N_anions);
    s.txt(q + "symbol", pc.Spg_Symbol.trimmed()), n(q + "Symbol_Kind", pc.Symbol_Kind), n(q + "Mag_Label", pc.Mag_Label);
    n(q + "Nsym", pc.Nsym), n(q + "Cen", pc.Cen), n(q + "MagMat", pc.MagMat), n(q + "DepMat", pc.DepMat);
    n(q + "N_Bas", pc.N_Bas), n(q + "N_Centring", pc.N_Centring), n(q + "Ext_Model", pc.Ext_Model);
    for (int k = 0; k < 12; ++k) n(q + "Ci", pc.Ci_Real_Imag[static_cast<std::size_t>(k)]);
    s.txt(q + "Cell_Info", pc.Cell_Info.trimmed()), n(q + "KnotMinusK", pc.K_Not_Minus_K);
    n(q + "itypd", pc.itypd), n(q + "ipow", pc.ipow);
    s.txt(q + "name", ca.Phase_Name_Line.trimmed());
    n(q + "commands", ca.Command_Line_Count);
    for (int k = 0; k < ca.Command_Line_Count; ++k) s.txt(q + "command", ca.Phase_Command_Lines[static_cast<std::size_t>(k)].trimmed());
    n(q + "dom.N", ca.Domains.N_Domains);
    // Vectors past Nvk are not compared. For a phase given with a negative Nvk the count is
    // already the doubled one, so the opposite vectors are included.
    for (int k = 1; k <= std::min(pc.Nvk, codes::kMaxVectors); ++k)
      for (const auto& x : codes::Vector(g, k).K) n(q + "k", x.Value), n(q + "kcode", x.Code);
    n(q + "Strain_Model", ms.Strain_Model), n(q + "Size_Model", ms.Size_Model), n(q + "ModS", ms.ModS);
    for (float x : ms.Shift_Direction.V) n(q + "shiftdir", x);
    for (float x : ms.Size_Direction.V) n(q + "sizedir", x);
    for (float x : ms.Strain_Direction.V) n(q + "straindir", x);
    const auto& sd = j.Phase_Areas.Symmetry[static_cast<std::size_t>(g - 1)];
    n(q + "ops", static_cast<double>(sd.Ops.size()));
    for (const auto& e : sd.Ops) {
      n(q + "rot", e.Rot_Index), n(q + "timerev", e.Time_Rev);
      for (float t : e.Trans) n(q + "trans", t);
      // The matrix indices and phases are recorded for the full width of an operator, used or not,
      // so a matrix stored under the wrong position is found.
      for (int k = 0; k < job::kMaxOperatorMatrices; ++k) {
        const auto u = static_cast<std::size_t>(k);
        n(q + "magrot", e.Mag_Rot_Index[u]), n(q + "magph", e.Mag_Phase[u]);
        n(q + "deprot", e.Dep_Rot_Index[u]), n(q + "depph", e.Dep_Phase[u]);
      }
    }
    // The symmetry lines are compared as exact text, so the writer has to give them back as they
    // were read and not as an equivalent spelling.
    for (const auto& l : sd.Sym_Lines) s.txt(q + "symline", l);
    for (const auto& d : sd.Distances) {
      s.txt(q + "dist", std::string(d.At1.view()) + std::string(d.At2.view()));
      n(q + "dist.it", d.ITnum), n(q + "dist.d", d.DIST), n(q + "dist.s", d.SIGMA);
      for (float x : d.T) n(q + "dist.t", x);
    }
    for (const auto& d : sd.Angles) {
      s.txt(q + "ang", std::string(d.At1.view()) + std::string(d.At2.view()) + std::string(d.At3.view()));
      n(q + "ang.a", d.ANGLE), n(q + "ang.s", d.SIGMA), n(q + "ang.it", d.ITnum), n(q + "ang.it2", d.ITnum2);
    }
    for (const auto& d : sd.Moments) s.txt(q + "mom", d.Species.view()), n(q + "mom.v", d.Value), n(q + "mom.s", d.Sigma);
    for (int p = 1; p <= np; ++p) {
      const std::string r = q + "pattern" + std::to_string(p) + ".";
      const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, p);
      n(r + "contribution", pp.Contribution), n(r + "Nsp_Ref", pp.Nsp_Ref), n(r + "Jtyp", pp.Jtyp);
      n(r + "Irf", pp.Irf), n(r + "Npr", pp.Npr), n(r + "Ph_Shift", pp.Ph_Shift), n(r + "NumSF", pp.Num_ScaleFact);
      n(r + "naxes", pp.naxes), n(r + "Nint", pp.N_Int_steps), n(r + "Pr1", pp.Pr1), n(r + "Pr2", pp.Pr2);
      n(r + "Pr3", pp.Pr3), n(r + "Brind", pp.Brind), n(r + "Rmua", pp.Rmua), n(r + "Rmub", pp.Rmub);
      n(r + "Rmuc", pp.Rmuc);
      // The axes of the multi-axial models; every fourth entry is the
      // squared length the reader derives.
      for (std::size_t k = 0; k < pp.PO_Axes.size(); ++k)
        if (k % 4 != 3) n(r + "axis", pp.PO_Axes[k]);
      for (float x : ms.Phase_Cell_Table[static_cast<std::size_t>(p - 1)]) n(r + "cell", x);
      // For a phase that does not contribute to the pattern, the flag, the settings and the cell
      // above are still compared, but its parameter slots are not.
      if (pp.Contribution == 0) continue;
      // The last slot worth comparing: five past SpRef_Base, and then five for each unit of
      // Nsp_Ref, summed over the phases of this pattern and not just phase g. With SpRef_Base at
      // 100 and two phases of Nsp_Ref 2 and 1, it is 105 + 10 + 5 = 120. A negative Nsp_Ref adds
      // nothing, and the loop below stops at kPhaseSlots at the latest.
      int last = pc.SpRef_Base + 5;
      for (int t = 1; t <= c.Nph; ++t) last += 5 * std::max(job::Phase_Pattern(t, p).Nsp_Ref, 0);
      for (int k = 1; k <= std::min(last, job::kPhaseSlots); ++k) {
        n(r + "S" + std::to_string(k), j.Phase_Parameters.slot(g, p, k).Value);
        n(r + "SC" + std::to_string(k), j.Phase_Parameters.slot(g, p, k).Code);
      }
    }
    for (int i = 1; i <= std::max(pc.Nat, 0) && atom + i <= job::kMaxAtoms; ++i) {
      const job::Atom_Record& at = job::Atom(atom + i);
      const std::string r = q + "atom" + std::to_string(i) + ".";
      s.txt(r + "label", at.Label.view()), s.txt(r + "species", at.Species.view());
      s.txt(r + "remark", at.Remark.trimmed());
      for (int k = 0; k < job::kAtomSlots; ++k)
        n(r + "P" + std::to_string(k + 1), at.P[static_cast<std::size_t>(k)]),
            n(r + "C" + std::to_string(k + 1), at.C[static_cast<std::size_t>(k)]);
      n(r + "In", at.In), n(r + "Fin", at.Fin), n(r + "N_t", at.N_t), n(r + "Spc", at.Spc), n(r + "Mag", at.Mag);
      n(r + "Vek", at.Vek), n(r + "Nki", at.Nki);
      for (int k = 0; k < job::kMaxDependentContributions; ++k)
        n(r + "Dep", at.Dep[static_cast<std::size_t>(k)]), n(r + "Dvek", at.Dvek[static_cast<std::size_t>(k)]);
    }
    // The offset moves on by the full Nat, even where the loop above was cut short by kMaxAtoms. A
    // negative Nat counts as zero in both places.
    atom += std::max(pc.Nat, 0);
  }
  return s;
}

// The two snapshots agree field by field: texts exactly, numbers within the
// precision of the file's fields.
void expect_same_snapshot(const Snapshot& a, const Snapshot& b) {
  // A count that reads back differently makes the lists unequal in length, and comparing on would
  // only report fields out of step. The assertion leaves this function but not the test that
  // called it, which is why the callers look at HasFailure() afterwards.
  ASSERT_EQ(a.fields().size(), b.fields().size());
  // After twenty differences the loop ends, so that one line read out of place does not bury the
  // first, telling messages.
  int reported = 0;
  for (std::size_t k = 0; k < a.fields().size() && reported < 20; ++k) {
    const Field& x = a.fields()[k];
    const Field& y = b.fields()[k];
    // Two lists of equal length can still be out of step when one block is longer and another
    // shorter by the same amount. The first name that differs ends the comparison.
    ASSERT_EQ(x.name, y.name);
    if (x.number) {
      // A fixed part for the decimals of the fields and a relative part for large numbers: 0.5 may
      // differ by about 0.006, 10000 by about 0.106. Smaller changes pass here, so test values
      // that must be told apart have to differ by more than that.
      const double tol = 6e-3 + 1e-5 * std::fabs(x.value);
      // Written as a negated "within", so that a NaN on either side is reported: a comparison with
      // NaN is false, and "greater than" would let it pass.
      if (!(std::fabs(x.value - y.value) <= tol)) {
        ADD_FAILURE() << x.name << ": " << x.value << " read back as " << y.value;
        ++reported;
      }
    } else if (x.text != y.text) {
      ADD_FAILURE() << x.name << ": \"" << x.text << "\" read back as \"" << y.text << "\"";
      ++reported;
    }
  }
}


// The text read as the job's control file (code "job"). The reader keeps no
// title: it is set here as the run would have it when the writer is called.
// (The reader's closing symmetry constraints have already doubled an Nvk
// given negative.)
void read_job(const std::string& text, const std::string& title) {
  // The code gives the files their stem: the tests put job.dat in place for it and, with Vmf at 0,
  // find the output in job.new.
  job::Job().Files.Control_Code = "job";
  control_text(text);
  // A failed read is reported through error_code() and not by this function, so the caller has to
  // test the code before it uses the job.
  Read_Control_File();
  job::Job().Files.Title = title;
  // The data file the run found for a single pattern named without extension.
  if (job::Job().Files.Data_File_Extensions[0].blank()) job::Job().Files.Data_File_Extensions[0] = ".dat";
}

// One fixture read under one title. The title is part of the case because it helps decide which
// form the writer chooses.
struct Round_Trip_Case {
  const char* name;
  const char* fixture;
  const char* title;  // "COMM..." keeps a single pattern in the short form
  // Created with a line of filler in the temporary directory before the first read.
  std::vector<std::string> data_files;
};

std::string PrintToString(const Round_Trip_Case& c) { return c.name; }

// A fixture with one pattern stands here twice, with and without "COMM" in the title, so that both
// forms are written from the same job. The two-pattern fixture has the long form only, since the
// short one cannot hold it.
const Round_Trip_Case kCases[] = {
    {"XraySingleShortForm", "xray_single.vmf", "COMM Silicon in a single-pattern file", {"job.dat"}},
    {"XraySingleLongForm", "xray_single.vmf", "Silicon in a single-pattern file", {"job.dat"}},
    {"NeutronTofMulti", "neutron_tof_multi.vmf", "A neutron and a time-of-flight pattern", {"neutron.dat", "tof.int"}},
    {"LaueShortForm", "laue_sets.vmf", "COMM Laue pattern with two sets", {"set_one.int", "set_two.int", "job.dat"}},
    {"LaueLongForm", "laue_sets.vmf", "Laue pattern with two sets", {"set_one.int", "set_two.int", "job.dat"}},
    {"MagneticShortForm", "magnetic_phases.vmf", "COMM Three magnetic phases", {"job.dat"}},
    {"MagneticLongForm", "magnetic_phases.vmf", "Three magnetic phases", {"job.dat"}},
    {"AnnealingShortForm", "annealing.vmf", "COMM Simulated annealing with a profile-intensity file", {"job.dat"}},
    {"AnnealingLongForm", "annealing.vmf", "Simulated annealing with a profile-intensity file", {"job.dat"}},
};

class Round_Trip : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Round_Trip_Case> {};

TEST_P(Round_Trip, ReadWriteReadGivesTheSameJobAndTheSameFile) {
  const Round_Trip_Case& c = GetParam();
  for (const std::string& f : c.data_files) write_file(f, "data\n");
  write_file("four_points.spr", fixture("four_points.spr"));
  read_job(fixture(c.fixture), c.title);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // Both conditions are needed: a title beginning with "COMM" still gives the long form when there
  // is more than one pattern. A title shorter than four characters simply compares unequal.
  const bool short_form = std::string_view(c.title).substr(0, 4) == "COMM" && job::Job().Sizes.NPATT == 1;
  // Taken before the write, so that it holds the job as read, whatever the writer may do to it.
  // The argument leaves out the range of integrated data in the long form, where the file has no
  // line for it.
  const Snapshot first = job_snapshot(!short_form);
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // The name is asked for because this test keeps the Vmf of the fixture. The later tests set Vmf
  // to 0 and can read job.new directly.
  const std::string out = Control_Output_Name();
  const std::string written = read_file(out);
  ASSERT_FALSE(written.empty());
  // The form written: only the long form has the NPATT line.
  EXPECT_EQ(written.find("\nNPATT  ") != std::string::npos, !short_form) << written.substr(0, 300);

  // Without the resets the second read would start on the values of the first, and a field missing
  // from the file would go unnoticed.
  tavelox::test_support::run_resets();
  read_job(written, c.title);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  // The snapshot leaves the layout flag out, so it is checked here: the reader must recognise the
  // form from the file alone.
  EXPECT_EQ(job::Job().Reader.Single_Pattern_Layout, short_form);
  expect_same_snapshot(first, job_snapshot(!short_form));
  // The file goes into the output once, after the single differences, and only if there are any.
  if (HasFailure()) ADD_FAILURE() << written;

  // The second write catches what the tolerance hides, such as a last digit that moves at each
  // save. It also covers data that job_snapshot does not record.
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // The first text is held in memory, as the second write may replace the file on disk.
  EXPECT_EQ(read_file(Control_Output_Name()), written);
}

// GoogleTest builds the test names from these strings, so a new case needs a name that is unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Fixtures, Round_Trip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Round_Trip_Case>& i) { return std::string(i.param.name); });


// Jobs that the fixtures do not hold, made from them by setting the data
// areas as a reader would have left them: every block and branch of the
// writer goes through the reader and back.
struct Variant_Case {
  const char* name;
  const char* fixture;
  const char* title;
  // A plain function pointer, so the lambdas in the table capture nothing and work on the global
  // job. It is called after a successful read and before the first snapshot.
  void (*change)();
};
std::string PrintToString(const Variant_Case& c) { return c.name; }

// The arguments are phase, pattern and slot, counted from 1. The reference leads into the job's
// own data, so an assignment changes the job.
job::Parameter_Slot& PS(int g, int n, int s) { return job::Job().Phase_Parameters.slot(g, n, s); }
// Distinct values and codes in slots first .. first+count-1 of phase 1, pattern 1.
void fill_slots(int first, int count, float base) {
  // With a count of 0 nothing is touched, which shifts() relies on for the kinds that have no
  // second or third block.
  for (int k = 0; k < count; ++k) {
    // Neighbours differ by 0.01, more than the 0.006 or so that the comparison lets pass, so two
    // exchanged slots are found. fill_slots(51, 3, 0.3f) gives 0.31, 0.32 and 0.33 in slots 51 to
    // 53.
    PS(1, 1, first + k).Value = base + 0.01f * static_cast<float>(k + 1);
    // Codes alternate between zero and a distinct number: the second slot gets 10 * 11 + 1 = 111,
    // the fourth 131. A code written beside the wrong value therefore shows.
    PS(1, 1, first + k).Code = k % 2 == 0 ? 0.0f : 10.0f * static_cast<float>(k + 10) + 1.0f;
  }
}
job::Phase_Control& ph1() { return job::Phase(1); }
job::Phase_Microstructure& ms1() { return job::Microstructure(1); }

// The shift lines of ModS with d2 slots from 64 and d4 slots from 70.
void shifts(int mods, int d2, int d4) {
  ph1().More = 1;
  ph1().Sol = 1;
  ms1().ModS = mods;
  // Slots 38 to 40 are filled for any ModS; the two blocks after them depend on the case. The
  // largest case uses 64 to 69 and 70 to 84, so the blocks do not overlap.
  fill_slots(38, 3, 0.1f);
  fill_slots(64, d2, 0.2f);
  fill_slots(70, d4, 0.3f);
  if (mods == 1 || mods == -1) ms1().Shift_Direction.V = {1.0f, 0.0f, 0.5f};
  // From -2 down to -10, the magnitude of ModS is the number of conditions: -3 fills entries 0 to
  // 2, whose first index is 0, 1 and 2. The lower bound keeps values such as -102 out, which would
  // otherwise run the loop 102 times. The list is not in the snapshot, so a change in it can only
  // show in the byte comparison of the two files.
  for (int k = 0; mods >= -10 && k < -mods && mods < -1; ++k) ms1().Shift_Condition_List[static_cast<std::size_t>(k)].N = {k, 1, 0, 2, -1};
}

// A case starts from a fresh read of its fixture and sets only what differs. What it sets must
// agree with what the reader would derive: a field that the reader clears or computes has to hold
// that result already, or the first snapshot differs from the second though the file is right.
const Variant_Case kVariants[] = {
    {"ShiftAxis", "xray_single.vmf", "COMM v", [] { shifts(-1, 0, 0); }},
    {"ShiftLaueTriclinic", "xray_single.vmf", "COMM v", [] { shifts(101, 6, 15); }},
    {"ShiftLaueMonoclinicC", "xray_single.vmf", "v", [] { shifts(-102, 4, 9); }},
    {"ShiftLaueOrthorhombic", "xray_single.vmf", "COMM v", [] { shifts(103, 3, 6); }},
    {"ShiftLaueTrigonal", "xray_single.vmf", "COMM v", [] { shifts(109, 2, 3); }},
    {"ShiftLaueCubic", "xray_single.vmf", "v", [] { shifts(114, 1, 2); }},
    {"ShiftIntegers", "xray_single.vmf", "COMM v", [] { shifts(-3, 3, 0); }},
    {"SizeNeedle", "xray_single.vmf", "COMM v", [] {
       ms1().Size_Model = -1;
       ms1().Size_Direction.V = {0.0f, 0.0f, 1.0f};
     }},
    {"SelectiveSize", "xray_single.vmf", "COMM v", [] {
       ms1().Size_Model = -3;
       // Three conditions for a Size_Model of -3, with three slots from 51 on. The conditions are
       // outside the snapshot and are checked through the second write.
       for (int k = 0; k < 3; ++k)
         ms1().Size_Condition_List[static_cast<std::size_t>(k)] = {{1, -1, 0}, {1.0f, 0.0f, 2.0f, 2.0f, 1.0f}};
       fill_slots(51, 3, 0.3f);
     }},
    {"HarmonicSize15", "xray_single.vmf", "COMM v", [] { ms1().Size_Model = 15; fill_slots(51, 9, 0.4f); }},
    {"HarmonicSize21", "xray_single.vmf", "v", [] { ms1().Size_Model = -21; fill_slots(51, 8, 0.4f); }},
    {"AxialStrain", "xray_single.vmf", "COMM v", [] {
       ms1().Strain_Model = 7;
       ms1().Strain_Direction.V = {1.0f, 1.0f, 0.0f};
     }},
    {"AdditionalStrainAndLorentzian", "xray_single.vmf", "COMM v", [] {
       ms1().Strain_Model = 9;
       fill_slots(21, 5, 0.5f);
       job::Phase_Pattern(1, 1).Npr = 7;  // the reader clears Shape1 for it
       // Zeroed before the snapshot is taken: a value left from the fixture would be in the first
       // snapshot and gone after the second read.
       PS(1, 1, 17).Value = 0.0f;
       fill_slots(33, 1, 0.6f);
     }},
    {"QuadraticSize", "xray_single.vmf", "COMM v", [] { ph1().Str = 2; fill_slots(51, 6, 0.7f); }},
    {"GeneralStrain", "xray_single.vmf", "COMM v", [] { ph1().Str = 1; fill_slots(21, 12, 0.8f); }},
    {"StrainTableTriclinic", "xray_single.vmf", "v", [] {
       ph1().Str = 1;
       ms1().Strain_Model = 1;
       // Fifteen slots, 18 to 32; the tetragonal case below uses the first eight of them, 18 to
       // 25.
       fill_slots(18, 15, 0.9f);
     }},
    {"StrainTableHarmonicTetragonal", "xray_single.vmf", "COMM v", [] {
       ph1().Str = 4;
       ms1().Strain_Model = 4;
       fill_slots(18, 8, 1.1f);
     }},
    {"SizeAndAdditionalStrain", "xray_single.vmf", "COMM v", [] {
       // Two blocks in one job, slots 51 to 56 and 21 to 32, with bases far enough apart that a
       // value read into the wrong block cannot match.
       ph1().Str = 3;
       fill_slots(51, 6, 1.2f);
       fill_slots(21, 12, 1.3f);
     }},
    {"MarchDollaseAxes", "xray_single.vmf", "COMM v", [] {
       job::Pattern(1).Nor = 3;
       auto& pp = job::Phase_Pattern(1, 1);
       pp.naxes = 2;
       pp.N_Int_steps = 20;
       // The first axis shares its storage with Pr1, Pr2, Pr3 (0 0 1 here).
       pp.PO_Axes[0] = 0.0f, pp.PO_Axes[1] = 0.0f, pp.PO_Axes[2] = 1.0f;
       // The second axis begins at index 4, because an axis takes four entries. Entries 3 and 7
       // are left alone here, and the snapshot skips them.
       pp.PO_Axes[4] = 0.0f, pp.PO_Axes[5] = 1.0f, pp.PO_Axes[6] = 1.0f;
       PS(1, 1, 85) = {1.2f, 81.0f, 0};
       PS(1, 1, 86) = {0.6f, 91.0f, 0};
       PS(1, 1, 87) = {0.9f, 0.0f, 0};
       PS(1, 1, 88) = {0.4f, 0.0f, 0};
     }},
    {"PhaseShiftsAndShape", "xray_single.vmf", "COMM v", [] {
       auto& pp = job::Phase_Pattern(1, 1);
       ph1().More = 1;
       pp.Ph_Shift = 1;
       pp.Npr = 8;
       fill_slots(95, 3, 0.01f);
       fill_slots(41, 2, 0.02f);
     }},
    {"BackgroundModels", "neutron_tof_multi.vmf", "v", [] {
       job::Pattern(1).Nba = 5;  // -5 as read: Chebychev polynomials
       // The count is stored without its sign, which is kept here, so the writer has to join the
       // two again to give -5.
       job::Pattern(1).Nba_Sign = -1;
       job::Pattern(1).MORE = 3;
       job::Pattern(1).N_Back_Profiles = 2;
       job::Pattern(1).Back_Profile_Codes[0] = "bk1";
       job::Pattern(1).Back_Profile_Codes[1] = "bk2";
       // Sets value and code together, with the code at zero: slot 10 gets 1.0 and slot 291 gets
       // 29.1.
       for (int s : {10, 11, 12, 291, 292, 26, 27, 32, 33})
         job::Global_Slot(1, s) = {0.1f * static_cast<float>(s), 0.0f, 0};
       // Comes after the loop above and replaces the values of slots 26, 27, 32 and 33, which keep
       // their zero codes: slot 26 goes from 2.6 to 26. The other slots of the range keep the
       // codes of the fixture.
       for (int s = 14; s <= 37; ++s) job::Global_Slot(1, s).Value = static_cast<float>(s);
     }},
    {"BondValence", "xray_single.vmf", "COMM v", [] {
       ph1().More = 1;
       ph1().Jdi = 3;
       ph1().Max_dst = 3.2f;
       ph1().Max_ang = 1.5f;
       ph1().Bvs_Request = "BVS";
       ph1().N_cations = 2;
       ph1().N_anions = 1;
       ph1().Tolerance = 12.5f;
       // As many names as the two counts above say. The snapshot records only the counts, so the
       // names are compared through the second write.
       ph1().Cation_Names[0] = "Si+4";
       ph1().Cation_Names[1] = "Al+3";
       ph1().Anion_Names[0] = "O-2";
     }},
    {"MagneticDomains", "laue_sets.vmf", "COMM v", [] {
       ph1().More = 1;
       ph1().N_Domains = 3;
       // Three fractions in slots 2 to 4 that add up to 1.
       PS(1, 1, 2).Value = 0.5f;
       PS(1, 1, 3).Value = 0.3f;
       PS(1, 1, 4).Value = 0.2f;
       // Positions past the domains are not written.
       PS(1, 1, 5).Value = 0.0f;
       PS(1, 1, 12).Value = 0.0f;
     }},
    {"FourteenDomains", "laue_sets.vmf", "COMM v", [] {
       ph1().More = 1;
       ph1().N_Domains = 14;
       // Positions 2 .. 14 of the list; the last fraction is what they leave.
       const int slots[14] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28};
       // The first thirteen fractions run from 0.050 to 0.062. The list of slots is needed because
       // the positions are not contiguous: after slot 5 come 12 and then 20 to 28.
       for (int d = 0; d < 13; ++d) PS(1, 1, slots[d]) = {0.05f + 0.001f * static_cast<float>(d), 0.0f, 0};
       double sum = 0.0;
       for (int d = 0; d < 13; ++d) sum += PS(1, 1, slots[d]).Value;
       // The thirteen add up to 0.728, which leaves 0.272 for the last. It is worked out from the
       // stored floats, so it agrees with them and not just with the decimal figures.
       PS(1, 1, 28).Value = static_cast<float>(1.0 - sum);
       // One code in the middle of the list, at the seventh fraction, shows whether codes stay
       // beside their fractions when the list is spread over lines.
       PS(1, 1, 21).Code = 81.0f;
     }},
    {"SingleCrystalSettings", "laue_sets.vmf", "COMM v", [] {
       // As the reader leaves a job of Cry 4: neutrons become Job 3, nothing has limits.
       job::Job().Control.Cry = 4;
       job::Job().Control.Refined_Parameter_Count = 0;
       job::Pattern(1).Job = 3;
       job::Phase_Pattern(1, 1).Jtyp = 3;
       job::Job().Control.SX_Lambda = 0.8f;
       job::Job().Control.Polarp = 0.1f;
       job::Job().Control.UB_Given = true;
       job::Job().Control.UB_Matrix = {{{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.3f}}};
       ph1().itypd = 2;
       ph1().ipow = 1;
     }},
    // The Shubnikov phase written as an operator list with its magnetic matrices.
    {"OperatorMatrices", "magnetic_phases.vmf", "v", [] {
       job::Phase(2).Isy = 1;
       // The lines go together with their count, while the operators in Ops stay as the reader
       // left them. They are then what the list can be written from.
       job::Job().Phase_Areas.Symmetry[1].Sym_Lines.clear();
       job::Phase(2).N_Sym_Lines = 0;
       job::Phase(2).Symbol_Kind = 2;
     }},
    {"ScatteringCoefficients", "xray_single.vmf", "COMM v", [] {
       job::Pattern(1).Nsc = 1;
       job::Scattering_Entry& e = job::Pattern(1).Scatt[0];
       e.Name = "Si4+";
       e.Value1 = 0.25f;
       e.Value2 = 0.5f;
       e.Kind = 1;
       // Nine coefficients from 0.5 to 4.5; the snapshot compares the remaining places of the
       // table as well.
       for (int k = 0; k < 9; ++k) e.Coef[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k + 1);
     }},
    {"MonteCarlo", "annealing.vmf", "COMM v", [] {
       job::Run_Control& r = job::Job().Control;
       r.Cry = 2;
       r.Nconfg = 40;
       r.Nsolu = 2;
       r.Num_Ref = 300;
       r.Nscalef = 1;
       // The annealing values of the fixture are cleared, since the snapshot compares them
       // whatever Cry is, and a job of this kind would not bring them back.
       r.T_ini = r.Anneal = r.Accept = 0.0f;
       r.NumTemps = r.NumThCyc = r.InitConf = r.NAlgor = r.ISwap = r.Var_RealImag = 0;
       r.Chi2_Cost = false;
       // A Monte Carlo job reads no profile-intensity file.
       job::Job().Phase_Areas.Profile_Intensity = {};
     }},
    // The grid search keeps the Monte Carlo line, the annealing of Cry -3 its
    // own; a negative Cry leaves the pattern's Int flag unset, as the reader does.
    {"GridSearch", "annealing.vmf", "COMM v", [] {
       job::Run_Control& r = job::Job().Control;
       r.Cry = -2;
       job::Job().Files.Int[0] = false;
       r.Nconfg = 40;
       r.Nsolu = 2;
       r.Num_Ref = 300;
       r.Nscalef = 1;
       r.T_ini = r.Anneal = r.Accept = 0.0f;
       r.NumTemps = r.NumThCyc = r.InitConf = r.NAlgor = r.ISwap = r.Var_RealImag = 0;
       r.Chi2_Cost = false;
       job::Job().Phase_Areas.Profile_Intensity = {};
     }},
    {"AnnealingOfCryMinus3", "annealing.vmf", "COMM v", [] {
       job::Run_Control& r = job::Job().Control;
       r.Cry = -3;
       job::Job().Files.Int[0] = false;
       // The whole array is given one seed, although the snapshot looks only at its first element.
       r.Seed_Array.fill(1034);
       r.NAlgor = 1;
       r.Nsolu = 4;
     }},
    {"EnergyDispersive", "neutron_tof_multi.vmf", "v", [] {
       // keV per channel: the F10.5 of the energy line holds it.
       job::Pattern(2).Uni = 2;
       // The slot and Dtt1_Eff below it are set to the same number. Of the two, only the slot is
       // in the snapshot.
       job::Global_Slot(2, 2).Value = 0.5f;
       job::Pattern(2).Dtt1_Eff = 0.5f;
       // The second half-width line and alph0t..beta1t belong to time of flight.
       for (int k : {46, 47, 48, 49, 50, 60, 61, 62, 63}) PS(1, 2, k) = {};
     }},
};

// The two TEST_F tests further down use this class too, for its temporary directory. They have no
// parameter, so GetParam() must not be called in them or in code added to the class for both.
class Variant_Round_Trip : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Variant_Case> {};

TEST_P(Variant_Round_Trip, ReadWriteReadGivesTheSameJobAndTheSameFile) {
  const Variant_Case& c = GetParam();
  // A case does not say which data files its fixture names, so those of the fixtures used in the
  // table are created together.
  for (const char* f : {"job.dat", "neutron.dat", "tof.int", "set_one.int", "set_two.int"}) write_file(f, "data\n");
  write_file("four_points.spr", fixture("four_points.spr"));
  read_job(fixture(c.fixture), c.title);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  c.change();
  // Directs the output to job.new. It comes before the snapshot because Vmf is one of the compared
  // fields.
  job::Job().Control.Vmf = 0;
  const bool short_form = std::string_view(c.title).substr(0, 4) == "COMM" && job::Job().Sizes.NPATT == 1;
  const Snapshot first = job_snapshot(!short_form);
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = read_file("job.new");
  tavelox::test_support::run_resets();
  read_job(written, c.title);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  expect_same_snapshot(first, job_snapshot(!short_form));
  if (HasFailure()) ADD_FAILURE() << written;
  // The resets and the second read have set Vmf anew, so it is put back to 0 before the second
  // write, which must go to job.new again.
  job::Job().Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(read_file("job.new"), written);
}

// A +-k job saved without a run: the constraints run once more before the
// write (as a save from the editor does), and neither that nor the write and
// a second read changes the job - the opposite vectors are added once.
TEST_F(Variant_Round_Trip, PlusMinusKJobSavedWithoutARunStaysTheSame) {
  write_file("job.dat", "data\n");
  const char* title = "Three magnetic phases";
  read_job(fixture("magnetic_phases.vmf"), title);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  ASSERT_EQ(job::Phase(2).Nvk_Negative, 'Y');
  // The one vector of the fixture and its opposite: the first read has already doubled the count.
  EXPECT_EQ(job::Phase(2).Nvk, 2);
  // Written to the .new, which the second read does not see as the file's own.
  job::Job().Control.Vmf = 0;
  const Snapshot first = job_snapshot(true);
  // If the constraints added the opposites a second time, Nvk would become 4, and the snapshot
  // below would differ in length from the first.
  codes::Symmetry_Constraints_Atoms();
  expect_same_snapshot(first, job_snapshot(true));
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = read_file("job.new");
  tavelox::test_support::run_resets();
  read_job(written, title);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  expect_same_snapshot(first, job_snapshot(true));
  if (HasFailure()) ADD_FAILURE() << written;
}

// An operator list holding one operator that repeats another by the C
// centring: the reader keeps two operators of the three it read, and the
// written count is that of the operators the written lines hold, so that the
// file reads back to the same two (written as 2 over three operators it could
// not be read at all).
TEST_F(Variant_Round_Trip, RepeatedOperatorListReadsBack) {
  write_file("job.dat", "data\n");
  const char* title = "Three magnetic phases";
  std::string text = fixture("magnetic_phases.vmf");
  // The replacements are applied in turn to one text. The last two make the case: the symbol
  // becomes C 2 with a count of 3, and the two SHUB operators become three SYMM and MSYM pairs.
  // The second pair, x+1/2,y+1/2,z, is the identity moved by the C centring.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"   0   0   0 0.0 0.0 0.0   1   0   2   0   0   0.0  -1   5   0",
            "   0   0   0 0.0 0.0 0.0   1   0  -1   0   0   0.0  -1   5   0"},
           {"P 2\n!Nsym Cen Laue MagMat\n   2   1   2   1\n", "C 2\n!Nsym Cen Laue MagMat\n   3   1   2   1\n"},
           {"SHUB x,y,z,+1\n! a comment inside the block\nSHUB -x,y,-z -u,v,-w\n",
            "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM x+1/2,y+1/2,z\nMSYM -u,-v,-w,0.5\nSYMM -x,y,-z\nMSYM -u,v,-w,0.25\n"}}) {
    // A fixture edited later would make a replacement do nothing, and the test would then pass on
    // the wrong job. It stops here instead.
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text = replaced(text, from, to);
  }
  read_job(text, title);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // Three operators were listed, but x+1/2,y+1/2,z repeats x,y,z, so x,y,z and -x,y,-z remain.
  ASSERT_EQ(job::Phase(2).Nsym, 2);
  job::Job().Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = read_file("job.new");
  // The count in the file is 3 although the job holds 2: it has to match the lines that follow it,
  // not Nsym.
  EXPECT_NE(written.find("!Nsym Cen Laue MagMat\n   3   1   2   1\n"), std::string::npos) << written;
  tavelox::test_support::run_resets();
  read_job(written, title);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  EXPECT_EQ(job::Phase(2).Nsym, 2);
  EXPECT_EQ(codes::Phase_Areas(2).Space_Group.Multiplicity, 2);
}

INSTANTIATE_TEST_SUITE_P(Variants, Variant_Round_Trip, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant_Case>& i) { return std::string(i.param.name); });

// A background coefficient at the edge of its F12.3 field, between the
// coefficients 5 and 7: a value that fits (a negative zero, one that fills the
// twelve columns with its sign and so touches its neighbour) reads back to the
// field's precision with its neighbours intact; one that does not (a fused
// number without a sign, asterisks) stops the second read with an error rather
// than leaving a wrong value in the job.
struct Field_Edge {
  const char* name;
  float value;
  const char* line;  // the coefficient line as F12.3 gives it
  bool reads;
  // Used only where reads is true; after a read that stops there is nothing to compare.
  float read_back;
};
std::string PrintToString(const Field_Edge& c) { return c.name; }

const Field_Edge kFieldEdges[] = {
    {"NegativeZero", -0.0f, "       5.000      -0.000       7.000", true, 0.0f},
    {"BelowTheLastDecimal", 4.0e-4f, "       5.000       0.000       7.000", true, 0.0f},
    {"RoundedToTheLastDecimal", 123456.789f, "       5.000  123456.789       7.000", true, 123456.789f},
    // A value filling its field after a digit gets one decimal fewer, so a
    // blank parts it from its neighbour and the free-format read takes both.
    {"SignedValueFillingTheField", -1234567.75f, "       5.000 -1234567.75       7.000", true, -1234567.75f},
    {"UnsignedValueFillingTheField", 15000000.0f, "       5.000 15000000.00       7.000", true, 15000000.0f},
    {"TooWideForTheField", -2.5e7f, "       5.000************       7.000", false, 0.0f},
};

class Field_Edges : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Field_Edge> {};

TEST_P(Field_Edges, ReadBackOrStopTheRead) {
  const Field_Edge& c = GetParam();
  write_file("job.dat", "data\n");
  read_job(fixture("xray_single.vmf"), "COMM Silicon");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Global_Slot(1, 14).Value = 5.0f;
  // The value under test sits between two known ones, so damage to a neighbour can be told from
  // damage to the value itself.
  job::Global_Slot(1, 15).Value = c.value;
  job::Global_Slot(1, 16).Value = 7.0f;
  job::Job().Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = read_file("job.new");
  // The coefficient line has no name of its own, so it is found through the heading written just
  // above it.
  const std::size_t head = written.find("!   Background coefficients/codes  for Pattern#  1");
  ASSERT_NE(head, std::string::npos) << written;
  const std::size_t from = written.find('\n', head) + 1;
  // Compares the first 36 columns, three fields of 12; whatever follows on the line does not
  // matter here.
  EXPECT_EQ(written.substr(from, std::string_view(c.line).size()), c.line) << written;
  tavelox::test_support::run_resets();
  read_job(written, "COMM Silicon");
  // The error is the wanted outcome for these cases, so the test ends without looking at the job.
  if (!c.reads) {
    EXPECT_NE(error_code(), 0) << written;
    return;
  }
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Value, 5.0f);
  // Compared to within a few units in the last place of a float, much closer than the snapshot
  // does. Positive and negative zero count as equal, so the -0.000 of the file satisfies an
  // expected 0.
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Value, c.read_back);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 16).Value, 7.0f);
}

INSTANTIATE_TEST_SUITE_P(Background, Field_Edges, ::testing::ValuesIn(kFieldEdges),
                         [](const ::testing::TestParamInfo<Field_Edge>& i) { return std::string(i.param.name); });

// The header's chi2 in G14.4 across the switches between the fixed and the
// exponent form (the rounding decides the form, a tie rounds to even), and the
// value the second read takes from it. The lines are those of an independent
// Fortran compiler for the same edit list.
struct Chi2_Case {
  const char* name;
  float chi2;
  // Fourteen columns in both forms. In the fixed form the last four are blank, where the exponent
  // would stand.
  const char* field;  // after "! Current global Chi2 (Bragg contrib.) = "
  float read_back;
};
std::string PrintToString(const Chi2_Case& c) { return c.name; }

// Four digits are kept. 999.96 rounds to 1000 and still fits the fixed form, while 9999.6 rounds
// to 10000 and needs the exponent. 12345 is an exact tie and goes to the even 1234, so 12340 is
// read back. 12.345 is no tie, as its nearest float lies slightly above it, and it becomes 12.35.
const Chi2_Case kChi2Cases[] = {
    {"BelowOneTenth", 0.05f, "    0.5000E-01", 0.05f},
    {"RoundedUpToOneTenth", 0.099996f, "    0.1000    ", 0.1f},
    {"One", 1.0f, "     1.000    ", 1.0f},
    {"TwoDecimals", 12.345f, "     12.35    ", 12.35f},
    {"RoundedUpToAThousand", 999.96f, "     1000.    ", 1000.0f},
    {"RoundedUpToTenThousand", 9999.6f, "    0.1000E+05", 10000.0f},
    {"TieRoundedToEven", 12345.0f, "    0.1234E+05", 12340.0f},
    {"Large", 1.5e8f, "    0.1500E+09", 1.5e8f},
};

class Chi2_Line : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Chi2_Case> {};

TEST_P(Chi2_Line, IsWrittenInGAndReadBack) {
  const Chi2_Case& c = GetParam();
  write_file("job.dat", "data\n");
  read_job(fixture("xray_single.vmf"), "COMM Silicon");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // Set after the read, so that the header is written from this value and not from the one in the
  // fixture.
  job::Job().Control.Global_Chi2 = c.chi2;
  job::Job().Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = read_file("job.new");
  // The line break at the end makes the blanks after a fixed-form number part of the check.
  const std::string line = "\n! Current global Chi2 (Bragg contrib.) = " + std::string(c.field) + "\n";
  EXPECT_NE(written.find(line), std::string::npos) << written.substr(0, 200);
  tavelox::test_support::run_resets();
  read_job(written, "COMM Silicon");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // The expected value is the rounded one from the file: a chi2 of 12.345 comes back as 12.35.
  EXPECT_FLOAT_EQ(job::Job().Control.Global_Chi2, c.read_back);
}

INSTANTIATE_TEST_SUITE_P(Header, Chi2_Line, ::testing::ValuesIn(kChi2Cases),
                         [](const ::testing::TestParamInfo<Chi2_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::control::test
