// Report and orchestration of one calculation of `supercell`. The library's
// own reports (cell, group, atoms, reflections) are captured from a unit and
// written with the rest through a temporary file.
#include "powder_pattern/powder_output.h"

#include <sstream>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_version.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_build.h"
#include "structure_factors/sfac.h"

namespace tavelox::powder_pattern {
namespace {

// One unit number serves every capture because add_captured closes it before the next one opens;
// captures must not be nested.
constexpr int kReportUnit = 93;

// Splits captured text at newlines. Blank lines inside the text are kept, a final newline adds no
// extra line, and empty text adds nothing.
void add(std::vector<std::string>& out, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
}

// Each output record becomes one report line, so a slash in the format starts a new line: "(/,a)"
// gives a blank line and then the text.
void add(std::vector<std::string>& out, std::string_view format, std::initializer_list<textio::OutItem> items) {
  std::vector<std::string> recs = textio::write_records(textio::Format::parse(format), items);
  out.insert(out.end(), recs.begin(), recs.end());
}

// Lets a library routine that can only write to a unit contribute to the report. The text has to
// be fetched before the unit is closed.
template <typename F>
void add_captured(std::vector<std::string>& out, F&& write) {
  textio::open_unit_capture(kReportUnit);
  write(kReportUnit);
  add(out, textio::captured_text(kReportUnit));
  textio::close_unit(kReportUnit);
}

}  // namespace

// Takes the job as non-const because the title gains its radiation suffix here. A second call on
// the same job would append the suffix again.
std::vector<std::string> Powder_Report_Lines(Powder_Job& job, const Powder_Calculation& calc) {
  std::vector<std::string> out;
  const Powder_Conditions_Type& c = job.PPC;
  // The banner names the program and the suite's version, no date or credit.
  const std::string version = "                     ---- " + program_version_text("supercell") + " ----";
  add(out, "(/,/,5(a,/))",
      {"              ------ PROGRAM: POWDER PATTERN CALCULATION  ------", version,
       "    ***********************************************************************",
       "    * Calculates powder diffraction patterns from a *.TVL or a *.CIF file *",
       "    ***********************************************************************"});
  add_captured(out, [&](int u) { cell::Write_Cell_Metrics(job.Cell, u); });
  add_captured(out, [&](int u) { symmetry::Write_SpaceGroup_Info(job.Spg, u); });
  if (job.Supercell) {
    add(out, "(/,a)", {" -- SUPERCELL Calculations, atoms randomly generated around ideal positions"});
    add(out, "(a)", {" -- The Effective Space Group after atom ramdomization is 'P 1' "});
    add(out, "(a,f8.4)", {" -- Box side for atom generation in angstroms: ", job.Box_Side});
    // Three digits are enough for each count, since Calculate_Structure refuses sizes outside 1 to
    // 200.
    add(out, "(a,i3,2(a,i3))", {"    SuperCell : ", job.N[0], " x ", job.N[1], " x ", job.N[2]});
    // Half the box side divided by each subcell edge: a side of 0.2 on an edge of 4 gives 0.025,
    // so atoms move by at most 0.025 of that edge either way.
    add(out, "(a,3f9.5)",
        {"    Fractional (Subcell) Box Values for atom generation: ", calc.Half_Box[0], calc.Half_Box[1],
         calc.Half_Box[2]});
    // Each generated atom is one atom of one cell: the occupancies of the
    // input atoms are not carried over, and the report says so.
    add(out, "(a)", {" -- Every generated atom has Occ = 1.0: the occupancies of the input atoms are not used"});
    // This is the enlarged cell, with edges N times those of the job's cell printed above.
    add_captured(out, [&](int u) { cell::Write_Cell_Metrics(calc.Cell, u); });
    add(out, "(/,a)", {"    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... "});
  }
  // Holds the generated atoms for a supercell, otherwise the copy of the input atoms.
  add_captured(out, [&](int u) { atoms::Write_Atoms_Info(calc.Atoms, std::nullopt, u); });
  out.push_back(" ");
  out.push_back(" ");
  // Copied before the assignments below overwrite the title it is built from.
  const std::string title(c.Title.trimmed());
  if (c.Job == 0) {
    add(out, "(/,a)", {" => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN "});
    job.PPC.Title = title + "; X-RAYS: ";
  } else {
    add(out, "(/,a)", {" => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"});
    job.PPC.Title = title + "; NEUTRONS: ";
  }
  add(out, "(a,4f10.5)", {" => Resolution parameters UVWX: ", c.U, c.V, c.W, c.X});
  add(out, "(a,f10.5)", {" => Lambda: ", c.Lambda});
  add(out, "(a,f10.5,a)", {" => Background level: ", c.Bkg, " counts"});
  add(out, "(a,2f10.2)", {" => Lorentzian and Gaussian sizes: ", c.Ls, c.Gs});
  add(out, "(a,3f10.5)", {" => 2Theta range and step: ", c.Thmin, c.Step, c.Thmax});
  add(out, "(a,3f10.5)", {" => Maximum sin(Theta)/Lambda (for generating reflections): ", c.Smax});
  if (job.Reflist) {
    add_captured(out, [&](int u) {
      structure_factors::List_SF_Reflections(u, calc.Refl, std::string_view(c.Job == 1 ? "NUC" : "XRA"));
    });
  }
  return out;
}

// Runs the steps in dependency order: the summation needs the reflections and Fc values that
// Calculate_Structure leaves in calc. The first failure ends the run with its message.
bool Calculate_Powder_Pattern(Powder_Job& job, Powder_Calculation& calc, patterns::Diffraction_Pattern_Type& pat,
                              std::string& message, std::optional<std::uint64_t> seed) {
  job.Status = 0;
  auto fail = [&]() {
    job.Status = 1;
    return false;
  };
  if (!Calculate_Structure(job, calc, message, seed)) return fail();
  if (!Sum_Powder_Profile(pat, calc.Refl, job.PPC, message)) return fail();
  // The background is added only to the written lines; pat itself stays without it. This file is
  // already in place if the report below fails.
  if (!Write_Text_File(std::string(job.Data_File.trimmed()), Pattern_File_Lines(pat, job.PPC.Bkg), message)) {
    return fail();
  }
  // A relative name lands in the current directory, which Read_Main_Dialog switches to the work
  // directory when one is given.
  const std::string report = std::string(job.Code.trimmed()) + ".powder";
  if (!Write_Text_File(report, Powder_Report_Lines(job, calc), message)) return fail();
  return true;
}

}  // namespace tavelox::powder_pattern
