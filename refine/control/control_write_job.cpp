// The job and pattern blocks of the control-file writer: title, chi2, job
// lines, weights, data and resolution files, output flags, instrument lines
// with their VARY/FIX lines, the Laue block, cycle and range lines,
// background points, excluded regions, scattering factors, the refined
// parameter count and the per-pattern zero-shift and background lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "refine/codes/codes_walk.h"
#include "refine/control/control_write.h"
#include "refine/control/control_write_detail.h"
#include "refine/job/job_data.h"

namespace refine::control::detail {

namespace tio = tavelox::textio;

namespace {

// The reference is to the shared job data, so a change made through it outlives the block that
// made it. Later blocks rely on this for the sign of Nba and the cleared parameter count.
job::Job_Data& J() { return job::Job(); }

int as_int(bool b) { return b ? 1 : 0; }

// The integer written under Aut (and the refined-parameter count it clears).
int aut_written() {
  // One phase of Jbt 2 with Irf 0 in one pattern is enough to turn the written flag to 0. The
  // stored Aut is left alone; with Aut already off, the function returns before it can touch the
  // count.
  job::Job_Data& j = J();
  if (!j.Control.Aut) return 0;
  for (int g = 1; g <= j.Control.Nph && g <= job::kMaxPhases; ++g) {
    if (job::Phase(g).Jbt != 2) continue;
    for (int n = 1; n <= j.Sizes.NPATT; ++n)
      if (job::Phase_Pattern(g, n).Irf == 0) {
        // This goes to the shared job data, not to a local copy. write_cycle_lines later takes the
        // smaller of this count and the highest number in use, so its count line comes out as 0.
        // That works because the job lines are written before the cycle lines.
        j.Control.Refined_Parameter_Count = 0;
        return 0;
      }
  }
  return 1;
}

// Writes the six weight values of pattern n and the word that tells whether they are refined. Both
// callers reach it only for Iwg 3.
void weight_line(Line_Sink& w, int n) {
  const auto& a = J().Arrays.WGHT;
  // The array may be unallocated or shorter than the number of patterns. A default record then
  // stands in, so the line still goes out and the lines after it keep their place.
  job::Weight_Record r;
  if (a.allocated() && a.size() >= static_cast<std::size_t>(n)) r = a(ix(n));
  const auto& v = r.Values;
  w.put("(A,6F9.4,A)", {"WGHT ", v[0], v[1], v[2], v[3], v[4], v[5], r.Refine ? "  refine" : "  fixed"});
}

// Copies the stored VARY and FIX lines of pattern n as they were given, less trailing blanks. The
// "!" belongs to the VARY line: a pattern with FIX alone gets no separator here.
void command_lines(Line_Sink& w, int n) {
  const job::Control_File_Reader_State& r = J().Reader;
  if (r.Vary_Given[ix(n)]) {
    w.text("!");
    w.text(r.Vary_Line[ix(n)].view());
  }
  if (r.Fix_Given[ix(n)]) w.text(r.Fix_Line[ix(n)].view());
}

// Joins name and extension with nothing between them, so a dot must already be part of one of the
// two strings.
std::string data_file(int n) {
  const job::Run_File_Names& f = J().Files;
  return std::string(f.Data_File_Names[ix(n)].trimmed()) + std::string(f.Data_File_Extensions[ix(n)].trimmed());
}

}  // namespace

// Writes the head of the file in one of two layouts: the single form puts all job and pattern
// flags on one line of 19, the other splits them into a job line and one line per pattern. It runs
// first because it settles values that later blocks read, namely the sign of Nba and the
// refined-parameter count.
void write_job_lines(Line_Sink& w) {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  const bool single = single_pattern_form();
  w.text(j.Files.Title.view());
  // A zero or negative chi2 leaves the line out altogether. When present it starts with "!", like
  // the other heading lines.
  if (c.Global_Chi2 > 0.0f) w.put("(A,G14.4)", {"! Current global Chi2 (Bragg contrib.) = ", c.Global_Chi2});
  if (single)
    w.put("(A,A,A,A)", {"! Files => DAT-file: ", data_file(1), ",  VMF-file: ", j.Files.Control_Code.trimmed()});
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    job::Pattern_Control& p = job::Pattern(n);
    // The sign is put back into the job data, not just into the printed number, since later blocks
    // choose their form by it. With Nba_Sign -1, an Nba of 40 becomes -40, and write_cycle_lines
    // then writes 40 background points without codes.
    if (p.Nba_Sign == -1) p.Nba = -p.Nba;
  }
  // Worked out once before the layouts part, because both print it and the call may also clear the
  // refined-parameter count.
  const int aut = aut_written();
  if (single) {
    const job::Pattern_Control& p = j.Patterns[0];
    w.put("(A,A)", {"!Job Npr Nph Nba Nex Nsc Nor Dum", " Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut"});
    // The 19 values stand in the order of the 19 labels above, each four columns wide, so a field
    // moved here must move in the heading too.
    w.put("(19I4)", {p.Job, p.Npr, c.Nph, p.Nba, p.Nex, p.Nsc, p.Nor, c.Dum, p.Iwg, p.Ilo, c.Ias, p.Res, p.Ste, c.Nre,
                     c.Cry, p.Uni, p.Cor, as_int(c.Opt), aut});
    if (p.Iwg == 3) weight_line(w, 1);
  } else {
    const int np = j.Sizes.NPATT;
    std::vector<OutItem> items{"NPATT  ", np};
    for (int n = 1; n <= np; ++n) items.emplace_back(j.Sizes.Pattern_Flag[ix(n)]);
    // The flag line is formatted in a sink of its own so that the note can be joined to it
    // afterwards. Put in the same list, the note would meet an I2 descriptor whenever there are
    // fewer than 90 flags.
    Line_Sink head;
    head.put("(A,I5,6X,90I2)", items);
    w.text(std::string(tio::trim_right(head.lines().front())) + " <- Flags for patterns (1:refined, 0: excluded)");
    items.assign({"W_PAT  "});
    for (int n = 1; n <= np; ++n) items.emplace_back(job::Pattern(n).W_PAT);
    w.put("(A,90F6.3)", items);
    w.text("!Nph Dum Ias Nre Cry Opt Aut");
    w.put("(7I4)", {c.Nph, c.Dum, c.Ias, c.Nre, c.Cry, as_int(c.Opt), aut});
    w.put("(A,A)", {"!Job Npr Nba Nex Nsc Nor", " Iwg Ilo Res Ste Uni Cor Anm Int"});
    for (int n = 1; n <= np; ++n) {
      const job::Pattern_Control& p = job::Pattern(n);
      // Fourteen numbers match the fourteen labels; the last is the integrated-data flag, which
      // comes from the file names record and not from the pattern. The tail repeats the pattern
      // number for a person reading the file.
      w.put("(14I4,A,I2)", {p.Job, p.Npr, p.Nba, p.Nex, p.Nsc, p.Nor, p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni, p.Cor, p.Anm,
                            as_int(j.Files.Int[ix(n)]), "  !-> Patt#:", n});
    }
    w.text("!");
    // Weight lines follow the whole pattern table in pattern order, and a pattern with another Iwg
    // leaves no line. Their number therefore depends on the Iwg column written just before.
    for (int n = 1; n <= np; ++n)
      if (job::Pattern(n).Iwg == 3) weight_line(w, n);
    w.text("!File names of data(patterns) files");
    const bool advance = j.Front_End.Sequential_Mode == 1 && j.Front_End.Multi_Pattern;
    for (int n = 1; n <= np; ++n) {
      std::string next;
      // The frame has checked that every code has a number to advance. The
      // next step's codes go to the file alone: this step's result files
      // (their copies, the sequential results, the calculated patterns) are
      // named after the data it refined.
      if (advance && Advance_Data_File_Code(j.Files.Data_File_Names[ix(n)].view(), next)) {
        // The zero padding is kept: a code "run_009" goes out as "run_010", followed by the
        // unchanged extension. The stored name still reads "run_009" afterwards.
        w.text(next + std::string(j.Files.Data_File_Extensions[ix(n)].trimmed()));
        continue;
      }
      w.text(data_file(n));
    }
  }
  w.text("!");
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    // Res 0 means no resolution file, so neither the heading nor a name line is written. Any other
    // value gives both lines.
    if (job::Pattern(n).Res == 0) continue;
    w.put("(A,I3)", {"!  Resolution file for Pattern# ", n});
    w.text(j.Files.Resolution_File_Names[ix(n)].view());
  }
}

// Writes the output flags in the layout chosen by single_pattern_form: 17 on one line, or six
// job-wide flags followed by a line of 11 for each pattern. The name of a profile-point file
// follows directly after the flags of its pattern.
void write_output_flags(Line_Sink& w) {
  job::Job_Data& j = J();
  const job::Run_Control& c = j.Control;
  // An Rpa of -3 is written as -2 and other values pass unchanged. The change is local, so the
  // running job still sees -3.
  const int rpa = c.Rpa == -3 ? -2 : c.Rpa;
  if (single_pattern_form()) {
    const job::Pattern_Control& p = j.Patterns[0];
    w.put("(A,A)", {"!Ipr Ppl Ioc Mat Vmf Ls1 Ls2 Ls3", " NLI Prf Ins Rpa Sym Hkl Fou Sho Ana"});
    w.put("(17I4)", {p.Ipr, p.Ppl, p.Ioc, c.Mat, c.Vmf, p.Ls1, p.Ls2, p.Ls3, c.NLI, p.Prf, p.INSTR, rpa, c.Sym, p.Hkl,
                     p.Fou, c.Sho, p.Ana});
    if (p.Ipr == -2) {
      w.text("!  File name (or filecode) of the *.spr file containing profile points information");
      // The name keeps its trailing blanks here, unlike the data and resolution file names, which
      // are trimmed.
      w.text(j.Sizes.Spr_File_Name[0].view(), true);
    }
  } else {
    w.text("!Mat Vmf NLI Rpa Sym Sho");
    w.put("(6I4)", {c.Mat, c.Vmf, c.NLI, rpa, c.Sym, c.Sho});
    w.text("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      const job::Pattern_Control& p = job::Pattern(n);
      w.put("(11I4,A,I2)",
            {p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3, p.Prf, p.INSTR, p.Hkl, p.Fou, p.Ana, "  !-> Patt#:", n});
      // The name line comes between two pattern lines, right after the pattern that has Ipr -2,
      // and not in a list after the table.
      if (p.Ipr == -2) {
        w.text("!  File name of the *.spr file containing profile points information");
        w.text(j.Sizes.Spr_File_Name[ix(n)].view(), true);
      }
    }
  }
  w.text("!");
}

namespace {

// Writes everything a pattern of Uni 10 has in place of the wavelength line: the set counts and
// limits, the intensity files, the VARY/FIX lines, then the coefficient blocks chosen by
// Inc_Spect, Abs_Model and Det_Eff. These blocks follow in a fixed order, and a flag of 0 leaves
// its block out.
void laue_block(Line_Sink& w, int n) {
  job::Job_Data& j = J();
  const job::Pattern_Control& p = job::Pattern(n);
  // The test changes the two heading lines alone; the line of numbers below has the same seven
  // fields in both cases.
  if (p.Inc_Spect == 0 && p.Abs_Model == 0 && p.Det_Eff == 0) {
    w.text("!   Information about Monochromatic multiphasic single crystals");
    w.text("! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  } else {
    w.text("!   Information about Laue patterns");
    w.text("! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  }
  w.put("(4I10,3F17.5)", {p.Laue_Sets, p.Inc_Spect, p.Abs_Model, p.Det_Eff, p.SinL_Min, p.SinL_Max, p.Delta_SinL});
  w.text("!   List of Intensity files:");
  const job::Control_File_Reader_State& r = j.Reader;
  for (int k = 1; k <= p.Laue_Sets; ++k) {
    // The names of all patterns lie in one flat array, with Laue_Files_Per_Pattern places for each
    // pattern. With 10 places, set 3 of pattern 2 is at index 2 + 10 * 1 = 12. An index past the
    // end gives an empty name, and its line is still written so that the number of lines matches
    // Laue_Sets.
    const std::size_t at = ix(k) + static_cast<std::size_t>(r.Laue_Files_Per_Pattern) * ix(n);
    const std::string_view name = at < r.Laue_Files.size() ? r.Laue_Files[at].trimmed() : std::string_view{};
    w.text("     " + std::string(name));
  }
  // Not the same as command_lines: here a FIX line is followed by a "!" of its own.
  if (r.Vary_Given[ix(n)]) {
    w.text("!");
    w.text(r.Vary_Line[ix(n)].view());
  }
  if (r.Fix_Given[ix(n)]) {
    w.text(r.Fix_Line[ix(n)].view());
    w.text("!");
  }
  if (p.Inc_Spect == 1) {
    w.text("!");
    w.text("! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ", true);
    w.text("! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
    w.text("!   Lambda_min     Lambda_max    Lambda_norm");
    w.put("(3F15.5)", {p.Lambda_min, p.Lambda_max, p.Lambda_norm});
    w.text("!");
    // Ten lines of six values cover slots 41 to 100, the 60 values named in the heading. No codes
    // are written with them.
    for (int s = 41; s <= 95; s += 6) w.put("(6F12.5)", global_range(n, s, 6, false));
  } else if (p.Inc_Spect == 2) {
    w.text("! The incident spectrum is fixed and stored in the file below");
    w.text("W_HISTOGRAM  " + std::string(p.Histogram_File.trimmed()));
    // Apart from 0, 1 and 2, Inc_Spect is itself the number of histogram points. A negative value
    // writes the headings and no point.
    w.text("!");
  } else if (p.Inc_Spect != 0) {
    w.text("!");
    w.text("! Histogram coefficients for interpolating the incident spectrum ", true);
    w.text("!    Wavelength         Flux             Code");
    // Three limits hold: the count asked for, the size of the wavelength array, and 40 + k <= 300,
    // which stops at 260 points. The wavelength comes from the pattern, while flux and code come
    // from the global slot with the same k.
    for (int k = 1; k <= p.Inc_Spect && k <= static_cast<int>(p.Histogram_Wavelength.size()) && 40 + k <= 300; ++k)
      w.put("(2F15.5,F15.2)",
            {p.Histogram_Wavelength[ix(k)], job::Global_Slot(n, (job::global_slot::kLaueSpectrumFirst - 1) + k).Value,
             job::Global_Slot(n, (job::global_slot::kLaueSpectrumFirst - 1) + k).Code});
  }
  if (p.Abs_Model == 1) {
    w.text("!");
    w.text("! Coefficients for modelling the absorption correction");
    w.text("! A, B, C, D coefficients (exponential) and codes");
    constexpr int kH = codes::kLaueHorizontalFirst, kV = codes::kLaueVerticalFirst;
    // The first four coefficients have a line of values and a line of codes. The horizontal and
    // vertical sets below have twelve values each, split over two lines of six, and no codes.
    w.put("(4F12.5)", laue_absorption_range(n, 1, 4, false));
    w.put("(4F12.2)", laue_absorption_range(n, 1, 4, true));
    w.text("! Absorption Chebychev coefficients for horizontal variable ", true);
    w.text("! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
    w.put("(6F12.5)", laue_absorption_range(n, kH, 6, false));
    w.put("(6F12.5)", laue_absorption_range(n, kH + 6, 6, false));
    w.text("! Absorption Chebychev coefficients for vertical variable ", true);
    w.put("(6F12.5)", laue_absorption_range(n, kV, 6, false));
    w.put("(6F12.5)", laue_absorption_range(n, kV + 6, 6, false));
    w.text("!");
  } else if (p.Abs_Model == 2) {
    w.text("!");
    w.text("! Absorption Coefficients for pseudo-spherical correction ", true);
    // This model uses slots 1 to 6 of the same absorption block, with values and codes both
    // written.
    w.put("(6F12.5)", laue_absorption_range(n, 1, 6, false));
    w.put("(6F12.2)", laue_absorption_range(n, 1, 6, true));
  }
  if (p.Det_Eff == 1) {
    w.text("!");
    w.text("! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
    if (p.Job == 0 || p.Job == 2) w.text("! The First coefficient is the synchrotron polarisation: rho ", true);
    // The twelve efficiency coefficients are global slots 1 to 12 of the pattern, values without
    // codes.
    w.put("(6F12.5)", global_range(n, 1, 6, false));
    w.put("(6F12.5)", global_range(n, 7, 6, false));
  }
}

}  // namespace

// Writes for each pattern the Laue block, the short line of kinds 1 and 2, or the full wavelength
// line. The order of the tests matters: the Laue case comes before the test of Cry, so its block
// is written even when Cry is not 0, while the other kinds are skipped then.
void write_instrument_lines(Line_Sink& w) {
  job::Job_Data& j = J();
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    job::Pattern_Control& p = job::Pattern(n);
    // Integrated data have no instrument line here, except for kind 10, whose block holds the list
    // of intensity files.
    if (j.Files.Int[ix(n)] && p.Uni != 10) continue;
    // The file carries the ratio with its sign reversed when Lambda2_UVW_Given is 1. The reversed
    // value stays in the job data and is the one printed in the Ratio column below.
    if (p.Lambda2_UVW_Given == 1) p.Ratio[1] = -p.Ratio[1];
    if (p.Uni == 10) {
      laue_block(w, n);
      continue;
    }
    if (j.Control.Cry != 0) continue;
    if (p.Uni == 1 || p.Uni == 2) {
      w.put("(A,I3)", {"!  Bkpos        Wdt    Iabscor for Pattern#", n});
      w.put("(F12.3,F8.2,I6)", {p.Bkpos, p.Wdt, p.Iabscor});
      command_lines(w, n);
      continue;
    }
    // As with the ratio, the sign goes into the stored value before the line is made, and Iabscor
    // 4 is shown on this line by that sign: there is no Iabscor column as there is for kinds 1 and
    // 2.
    if (p.Iabscor == 4) p.Absorption[0] = -p.Absorption[0];
    w.put("(A,A,I2)", {"! Lambda1  Lambda2    Ratio",
                       "    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", n});
    // The ten values follow the ten labels above. Wavelengths of 10 or more fill their F9.6
    // fields, and the sink then parts neighbours by giving up a decimal of the second one.
    w.put("(2F9.6,F9.5,F9.3,3F8.4,F8.2,1X,F9.4,F8.4)", {p.Lambda1, p.Lambda2, p.Ratio[1], p.Bkpos, p.Wdt, p.Cthm,
                                                         p.Absorption[0], p.AsyLim, p.Rpolarz, p.Absorption[1]});
    command_lines(w, n);
    w.text("!");
  }
}

namespace {

// A set of a pattern with tables (negative Nsc): the reader takes every
// set there as a table of points ended by the line "  -100.0", so each is
// written as the table that reads back to it. A table keeps its points; a
// closing point at -100 that the editor stores as its last point is the end
// line itself and is not written twice. A set with no points and analytic
// coefficients (nine for kind 0, seven for kind 1) gives its coefficients
// as the values of points at 0, which read back into the same coefficients
// (and, having points, are written the same again).
void scattering_table(Line_Sink& w, const job::Scattering_Entry& s) {
  constexpr int kMaxPoints = 59;  // the reader's table ends at its 60th line
  // The count is held to the size of the array before it is used as an index in the next test.
  int points = std::clamp(s.Table_N, 0, static_cast<int>(s.Table_X.size()));
  // A table with Table_N 3 whose third point is at -100 is written as two points and the end line.
  // Without this step the file would hold the end line twice, and the second one would be taken
  // for whatever comes next.
  if (points > 0 && std::fabs(s.Table_X[ix(points)] + 100.0f) < 0.0001f) --points;
  points = std::min(points, kMaxPoints);
  const int coefficients = s.Kind == 1 ? 7 : 9;
  // Looks only at the coefficients that belong to the kind. With no points and all of those zero,
  // neither loop writes anything and the set is just its end line.
  const bool analytic = s.Table_N <= 0 && std::any_of(s.Coef.begin(), s.Coef.begin() + coefficients,
                                                       [](float c) { return c != 0.0f; });
  if (analytic) {
    // A set of kind 1 becomes seven lines at 0.000, one per coefficient in order, and then the end
    // line.
    for (int k = 1; k <= coefficients; ++k) w.put("(F8.3,1X,F12.5)", {0.0f, s.Coef[ix(k)]});
  } else {
    for (int k = 1; k <= points; ++k) w.put("(F8.3,1X,F12.5)", {s.Table_X[ix(k)], s.Coef[ix(k)]});
  }
  w.text("  -100.0");
}

}  // namespace

// Writes the cycle line with the scan ranges, then background points and excluded regions, then
// scattering factors, and last the number of refined parameters. The signs of Nba and Nsc choose
// the form of their lines, so this has to run after write_job_lines has set the sign of Nba.
void write_cycle_lines(Line_Sink& w) {
  job::Job_Data& j = J();
  const job::Run_Control& c = j.Control;
  const std::string_view cycle_head = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  if (single_pattern_form()) {
    const job::Pattern_Control& p = j.Patterns[0];
    if (p.Uni == 1) {
      w.put("(A,A)", {cycle_head, "    TOF-min      <Step>       TOF-max "});
      w.put("(I3,1X,5(F5.2,1X),3f12.4)", {c.NCY, c.Eps, c.R_at, c.R_an, c.R_pr, c.R_gl, p.Thmin, p.Step, p.Thmax});
    } else if (p.Uni == 2) {
      w.put("(A,A)", {cycle_head, "      Emin       <Step>       Emax    "});
      w.put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4)",
            {c.NCY, c.Eps, c.R_at, c.R_an, c.R_pr, c.R_gl, p.Thmin, p.Step, p.Thmax});
    } else if (p.Uni == 10) {
      w.text(cycle_head);
      // Six items are given to a format with nine data fields: the write ends where the items do,
      // so kind 10 has no range on its line.
      w.put("(I3,1X,5(F5.2,1X),3f12.4)", {c.NCY, c.Eps, c.R_at, c.R_an, c.R_pr, c.R_gl});
    } else {
      // Every other kind is read with the constant-wavelength line.
      w.put("(A,A)", {cycle_head, "     Thmin       Step       Thmax    PSD    Sent0"});
      w.put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)",
            {c.NCY, c.Eps, c.R_at, c.R_an, c.R_pr, c.R_gl, p.Thmin, p.Step, p.Thmax, p.PSD, p.Sent0});
    }
  } else {
    w.text(cycle_head);
    // The cycle controls are common to the job and are written once; the ranges follow as a
    // heading and a line for each pattern that is not integrated data.
    w.put("(I3,1X,5(F5.2,1X))", {c.NCY, c.Eps, c.R_at, c.R_an, c.R_pr, c.R_gl});
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      if (j.Files.Int[ix(n)]) continue;
      const job::Pattern_Control& p = job::Pattern(n);
      if (p.Uni == 1) {
        w.put("(A,I2)", {"!    TOF-min      <Step>       TOF-max  -> Patt#:", n});
        w.put("(3F12.4)", {p.Thmin, p.Step, p.Thmax});
      } else if (p.Uni == 2) {
        w.put("(A,I2)", {"!      Emin      <Step>       Emax    -> Patt#:", n});
        w.put("(F11.4,F11.6,F11.4)", {p.Thmin, p.Step, p.Thmax});
      } else {
        // The reader takes a range line for every pattern of profile data,
        // whatever its kind: the constant-wavelength one.
        w.put("(A,I2)", {"!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", n});
        w.put("(F11.4,F11.6,F11.4,2F8.3)", {p.Thmin, p.Step, p.Thmax, p.PSD, p.Sent0});
      }
    }
  }
  w.text("!");
  if (c.Cry == 0) {
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      // The reader takes no point or region lines for integrated data.
      if (j.Files.Int[ix(n)]) continue;
      const job::Pattern_Control& p = job::Pattern(n);
      // Values of Nba from -5 to 1 do not name points but a background model, which
      // write_pattern_parameters writes later.
      if (p.Nba >= 2 || p.Nba <= -6) {
        w.put("(A,I3)", {"!2Theta/TOF/E(Kev)   Background  for Pattern#", n});
        // At most 277 points are written, whatever the sign: an Nba of -300 gives 277 lines.
        const int count = std::min(std::abs(p.Nba), 277);
        for (int k = 1; k <= count; ++k) {
          const job::Parameter_Slot& s = job::Global_Slot(n, (job::global_slot::kBackgroundFirst - 1) + k);
          // A positive Nba gives position, value and code; a negative one gives position and value
          // alone.
          if (p.Nba > 0)
            w.put("(2(1X,F14.4),F14.2)", {p.Bkg_Position[ix(k)], s.Value, s.Code});
          else
            w.put("(2(1X,F14.4))", {p.Bkg_Position[ix(k)], s.Value});
        }
        w.text("! ", true);
      }
      if (p.Nex > 0) {
        w.put("(A,I3)", {"! Excluded regions (LowT  HighT) for Pattern#", n});
        for (int k = 1; k <= std::min(p.Nex, 30); ++k) w.put("(2F12.2)", {p.Excl_Low[ix(k)], p.Excl_High[ix(k)]});
        w.text("! ", true);
      }
    }
  }
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    const job::Pattern_Control& p = job::Pattern(n);
    // This loop is outside the test of Cry and does not skip integrated data, so scattering
    // factors are written for those patterns as well.
    if (p.Nsc == 0) continue;
    w.put("(A,I3)", {"! Additional scattering factors for Pattern#", n});
    const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
    for (int e = 1; e <= std::min(std::abs(p.Nsc), 16); ++e) {
      const job::Scattering_Entry& s = p.Scatt[ix(e)];
      w.put("(A,1X,F10.5,1X,F10.5,I4)", {s.Name.view(), s.Value1, s.Value2, s.Kind});
      // The reader takes nothing more for these two kinds.
      if (s.Kind == 2 || (s.Kind == 0 && neutron)) continue;
      // The sign of Nsc holds for the whole pattern: negative writes each remaining set as a
      // table, positive writes nine coefficients on one line.
      if (p.Nsc < 0) {
        scattering_table(w, s);
      } else {
        w.put("(8(F12.5,1X),F12.5)", {s.Coef[0], s.Coef[1], s.Coef[2], s.Coef[3], s.Coef[4], s.Coef[5], s.Coef[6],
                                       s.Coef[7], s.Coef[8]});
      }
    }
  }
  w.text("!");
  // A count above every number the written phases and patterns name would
  // leave a hole at the top of the normal matrix, and the file would not
  // run: after a copy has raised it for its own numbers and the copy has
  // gone again (or the phase or pattern that held the top numbers), the
  // file names the highest left. A count below them is kept as it is.
  int top = 0;
  codes::For_Each_Refinable_Item(
      [&top](const codes::Refinable_Item& item) { top = std::max(top, item.Parameter_Number()); });
  // With a stored count of 12 and a highest number of 10, the file gets 10; with 8 and 10 it gets
  // 8. With nothing numbered, top stays 0 and so does the count. The stored count is not changed.
  w.put("(I8,A)", {std::min(c.Refined_Parameter_Count, top), "    !Number of refined parameters"});
}

namespace {

// Zerot, Dtt1t, Dtt2t, x-cross and Width with their codes (slots 4 to 8).
void time_constants(Line_Sink& w, int n, bool shifted) {
  const job::Resolution_Tables& r = job::Resolution(n);
  // The sums of the tabulated constant and its refined shift are for information: the line starts
  // with "!". The slots written below hold the shifts alone.
  if (shifted) {
    w.text("! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
    w.put("(A,5F14.5)", {"!", r.Zerot_i + job::Global_Slot(n, job::global_slot::kZerot).Value,
                         r.Dtt1t_i + job::Global_Slot(n, job::global_slot::kDtt1t).Value,
                         r.Dtt2t_i + job::Global_Slot(n, job::global_slot::kDtt2t).Value,
                         r.xcross_i + job::Global_Slot(n, job::global_slot::kXCross).Value,
                         r.wcross_i + job::Global_Slot(n, job::global_slot::kWCross).Value});
  }
  w.text("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
  // Five values and then five codes go into one list. The "/" in the format falls after the fifth
  // item, so the codes start the second line; both ranges must give five items for this to hold.
  std::vector<OutItem> items = global_range(n, 4, 5, false);
  const std::vector<OutItem> codes = global_range(n, 4, 5, true);
  items.insert(items.end(), codes.begin(), codes.end());
  w.put("(5F14.4,/,5F14.2)", items);
}

// Each number in firsts begins a group of six global slots, written as a line of values and a line
// of codes. For 14 and 20 this gives slots 14 to 19, then 20 to 25, four lines in all.
void background_groups(Line_Sink& w, int n, std::initializer_list<int> firsts) {
  for (int s : firsts) {
    w.put("(6F12.3)", global_range(n, s, 6, false));
    w.put("(6F12.2)", global_range(n, s, 6, true));
  }
}

}  // namespace

// Writes the zero shifts, microabsorption, background profiles and background model of each
// pattern of profile data, and nothing at all when Cry is not 0. The same global slots serve
// different constants by kind: the SyCos and SySin slots hold the second and third constant of the
// line for kinds 1 and 2.
void write_pattern_parameters(Line_Sink& w) {
  job::Job_Data& j = J();
  if (j.Control.Cry != 0) return;
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    if (j.Files.Int[ix(n)]) continue;
    job::Pattern_Control& p = job::Pattern(n);
    const job::Resolution_Tables& r = job::Resolution(n);
    w.text("!");
    // The reader takes a zero-shift line for every pattern of profile data:
    // kinds other than 1 and 2 get the constant-wavelength one.
    if (p.Uni != 1 && p.Uni != 2) {
      w.put("(A,A,I2)", {"!  Zero    Code    SyCos    Code   SySin", "    Code  Lambda     Code MORE ->Patt#", n});
      w.put("(3(F9.5,f7.1),f9.6,f8.2,i4)",
            {job::Global_Slot(n, job::global_slot::kZero).Value, job::Global_Slot(n, job::global_slot::kZero).Code,
             job::Global_Slot(n, job::global_slot::kSyCos).Value, job::Global_Slot(n, job::global_slot::kSyCos).Code,
             job::Global_Slot(n, job::global_slot::kSySin).Value, job::Global_Slot(n, job::global_slot::kSySin).Code,
             job::Global_Slot(n, job::global_slot::kLambda).Value, job::Global_Slot(n, job::global_slot::kLambda).Code,
             p.MORE});
    } else if (p.Uni == 1) {
      // For this kind the Lambda slot carries the bank angle. It is filled before the line is made
      // because the line prints the slot; no code is written for it.
      job::Global_Slot(n, job::global_slot::kLambda).Value = p.TwoThetaBank;
      // Res 5 and Res 6 add the shifts to the tabulated constants in a comment line, and they
      // differ by the Dtt2 term. Other values of Res write no such line.
      if (p.Res == 5) {
        w.text("! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
        w.put("(A,3F14.5)", {"!", r.Zero_i + job::Global_Slot(n, job::global_slot::kZero).Value,
                             r.Dtt1_i + job::Global_Slot(n, job::global_slot::kSyCos).Value, r.TwoThetaBank});
      } else if (p.Res == 6) {
        w.text("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
        w.put("(A,4F14.5)", {"!", r.Zero_i + job::Global_Slot(n, job::global_slot::kZero).Value,
                             r.Dtt1_i + job::Global_Slot(n, job::global_slot::kSyCos).Value,
                             r.Dtt2_i + job::Global_Slot(n, job::global_slot::kSySin).Value, r.TwoThetaBank});
      }
      w.put("(A,A,I2)", {"!    Zero    Code      Dtt1    Code", "      Dtt2    Code   2ThetaBank  -> Patt#", n});
      // MORE closes the line: the reader takes it from there for every kind.
      w.put("(3(F10.3,f8.2),f10.3,i4)",
            {job::Global_Slot(n, job::global_slot::kZero).Value, job::Global_Slot(n, job::global_slot::kZero).Code,
             job::Global_Slot(n, job::global_slot::kSyCos).Value, job::Global_Slot(n, job::global_slot::kSyCos).Code,
             job::Global_Slot(n, job::global_slot::kSySin).Value, job::Global_Slot(n, job::global_slot::kSySin).Code,
             job::Global_Slot(n, job::global_slot::kLambda).Value, p.MORE});
      if (p.Npr == 10) time_constants(w, n, p.Res == 6);
    } else if (p.Uni == 2) {
      // The bank angle takes the Lambda slot here too, ahead of the line that prints it.
      job::Global_Slot(n, job::global_slot::kLambda).Value = p.TwoThetaBank;
      if (p.Res != 0) {
        w.text("!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
        w.put("(A,4F14.5)", {"!", r.Zero_i + job::Global_Slot(n, job::global_slot::kZero).Value,
                             r.Dtt1_i + job::Global_Slot(n, job::global_slot::kSyCos).Value,
                             r.Dtt2_i + job::Global_Slot(n, job::global_slot::kSySin).Value, r.TwoThetaBank});
      }
      w.put("(A,A,I2)", {"!    Zero    Code      StE1    Code", "      StE2    Code    2ThetaBank  -> Patt#", n});
      w.put("(3(F10.5,f8.2),f10.3,i4)",
            {job::Global_Slot(n, job::global_slot::kZero).Value, job::Global_Slot(n, job::global_slot::kZero).Code,
             job::Global_Slot(n, job::global_slot::kSyCos).Value, job::Global_Slot(n, job::global_slot::kSyCos).Code,
             job::Global_Slot(n, job::global_slot::kSySin).Value, job::Global_Slot(n, job::global_slot::kSySin).Code,
             job::Global_Slot(n, job::global_slot::kLambda).Value, p.MORE});
      // The reader takes the five time-of-flight constants of Npr 10 for
      // energy-dispersive patterns too.
      if (p.Npr == 10) time_constants(w, n, false);
    }
    // MORE works as two switches: 1 asks for microabsorption, 2 for background profiles, and 3 for
    // both, in this order.
    if (p.MORE == 1 || p.MORE == 3) {
      w.text("!");
      w.put("(A,I3)", {"! Microabsorption coefficients for Pattern#", n});
      w.text("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      w.put("(3(F8.4,F8.2))", {job::Global_Slot(n, job::global_slot::kMicroAbsorptionP0).Value,
                               job::Global_Slot(n, job::global_slot::kMicroAbsorptionP0).Code,
                               job::Global_Slot(n, job::global_slot::kMicroAbsorptionCp).Value,
                               job::Global_Slot(n, job::global_slot::kMicroAbsorptionCp).Code,
                               job::Global_Slot(n, job::global_slot::kMicroAbsorptionTau).Value,
                               job::Global_Slot(n, job::global_slot::kMicroAbsorptionTau).Code});
    }
    if (p.MORE == 2 || p.MORE == 3) {
      // Ten is the number of slots the format has room for. The limit governs the coefficients,
      // their codes and the file codes alike.
      const int np = std::clamp(p.N_Back_Profiles, 0, 10);
      w.text("!");
      w.put("(A,I3)", {"! Number and coefficients of profiles contributing to background of Pattern#", n});
      std::vector<OutItem> items{p.N_Back_Profiles};
      const std::vector<OutItem> v = global_range(n, 291, np, false);
      items.insert(items.end(), v.begin(), v.end());
      w.put("(I4,10F12.4)", items);
      // The four blanks stand under the I4 count, so each code falls below its coefficient.
      w.put("(4X,10F12.4)", global_range(n, 291, np, true));
      // The first entry decides for the whole list: if it is blank, neither the heading nor the
      // names are written.
      if (!p.Back_Profile_Codes[0].blank()) {
        w.text("! Codes of files containing additional background profiles");
        std::string line(4, ' ');
        for (int k = 1; k <= np; ++k) line += std::string(p.Back_Profile_Codes[ix(k)].trimmed()) + "  ";
        w.text(line);
      }
    }
    const char* model = nullptr;
    // Models with a table of coefficients get a name here. For the rest model stays null: -2 and 1
    // have branches of their own below, and counts of points were already written by
    // write_cycle_lines.
    switch (p.Nba) {
      case 0: model = "  (Polynomial of 6th degree)"; break;
      case -1: model = "  (Debye-like + Polynomial of 6th degree)"; break;
      case -3: model = "  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)"; break;
      case -4: model = "  (Fourier cosine series, up to 18 coefficients)"; break;
      case -5: model = "  (Chebychev polynomials, up to 24 coefficients)"; break;
      default: break;
    }
    if (p.Nba == -2) {
      w.text("!");
      w.put("(F10.2,A,I3)", {p.Fourier_Window, "    Window for Fourier filtering for Pattern#", n});
    } else if (model != nullptr) {
      if (p.Nba == -4 || p.Nba == -5) w.text("!");
      w.put("(A,I3,A)", {"!   Background coefficients/codes  for Pattern#", n, std::string_view(model)});
      switch (p.Nba) {
        // The groups give 6 slots for 0, 12 for -3, 18 for -4 (14 to 31) and 24 for -5 (14 to 37).
        // For -1 there are 6, then 12 more from slot 26 under a second heading, with slots 20 to
        // 25 passed over.
        case 0: background_groups(w, n, {14}); break;
        case -1:
          background_groups(w, n, {14});
          w.put("(A,I3)", {"!  Additional background coefficients/codes for Pattern#", n});
          background_groups(w, n, {26, 32});
          break;
        case -3: background_groups(w, n, {14, 20}); break;
        case -4: background_groups(w, n, {14, 20, 26}); break;
        default: background_groups(w, n, {14, 20, 26, 32}); break;
      }
    } else if (p.Nba == 1) {
      w.put("(A,I3)", {"!   Background Tranf_coefficients/codes for Pattern#", n});
      // Four values from slots 14 to 17 and then their codes, parted into two lines by the "/"
      // after the fourth item.
      std::vector<OutItem> items = global_range(n, 14, 4, false);
      const std::vector<OutItem> codes = global_range(n, 14, 4, true);
      items.insert(items.end(), codes.begin(), codes.end());
      w.put("(4F14.5,/,4F14.5)", items);
    }
  }
}

}  // namespace refine::control::detail
