// Lindrath's driver: file names, the molecules with their xyz_frame lines and
// the cell line of the input, the checks and the console report. The output
// file is only created once the input has given a molecule, and never over
// the input itself.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io_molecules.h"
#include "tools/rigid_bodies/rigid_bodies.h"

namespace tools::rigid_bodies {

namespace {

namespace tx = tavelox::textio;

constexpr std::size_t kLineLength = 132;
const std::string kDashLine = "  " + std::string(70, '-');

std::string trimmed(std::string_view s) { return std::string(tx::trim(s)); }

// A line as the scans see it: cut to 132 characters and moved left.
std::string scan_line(const std::string& record) {
  // The cut comes before the shift, so leading blanks count towards the 132: a record indented by
  // 10 blanks gives at most 122 characters.
  return std::string(tx::trim_left(std::string_view(record).substr(0, std::min(record.size(), kLineLength))));
}

void console(std::string_view line) { tx::write_record(tx::kStdOut, line); }

// End of input and a blank answer look the same to the caller; get_file_names turns an empty input
// name into Name_Error, while an empty output name falls back on the input's.
std::string ask(std::string_view prompt) {
  tx::write_text(tx::kStdOut, prompt);
  std::string answer;
  if (tx::read_record(tx::kStdIn, answer) != 0) answer.clear();  // end of input: an empty answer
  return trimmed(answer.substr(0, std::min<std::size_t>(answer.size(), 150)));
}

// Reads the xyz_frame or the next molecule's header after molecule i.
void scan_frame(Lindrath_Run& run, std::size_t i) {
  std::string record;
  // The scan ends at the first frame that can be read. An xyz_frame line whose nine numbers do not
  // read is passed over, and reaching the end of the file leaves Frame_Given[i] false, which sends
  // the molecule to free_molecule later.
  while (tx::read_record(kInputUnit, record) == 0) {
    const std::string line = scan_line(record);
    const std::string low = tavelox::strings::Lower_Case_Copy(line);
    if (low.starts_with("xyz_frame")) {
      std::array<float, 9> v{};
      // The keyword is matched in the lower-case copy, but the numbers come from the line itself,
      // after the nine letters of "xyz_frame".
      const int status = tx::read_list(std::string_view(line).substr(9),
                                       {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]});
      if (status == 0) {
        // Three numbers per point in the order P1, P2, P3: v[6], v[7] and v[8] make P3, the origin
        // of the frame.
        for (std::size_t p = 0; p < 3; ++p) run.Frame_Points[i][p] = {v[3 * p], v[3 * p + 1], v[3 * p + 2]};
        run.Frame_Given[i] = true;
        return;
      }
    } else if (low.starts_with("mole")) {
      // The header just read belongs to the next molecule. Stepping back one record lets the next
      // Read_Molecule_Unit call in read_molecule meet it again; without this that molecule would
      // lose its header.
      tx::backspace_unit(kInputUnit);
      return;
    }
  }
}

void scan_cell(Lindrath_Run& run) {
  // The molecule loop has left the unit somewhere further on, and the cell line may stand before
  // the molecules, so the search starts again from the top.
  tx::rewind_unit(kInputUnit);
  std::string record;
  while (tx::read_record(kInputUnit, record) == 0) {
    const std::string line = scan_line(record);
    if (!tavelox::strings::Lower_Case_Copy(line).starts_with("cel")) continue;
    Vec3<float> lengths{}, angles{};
    // Four characters are dropped although only three are matched: "cell 5 6 7 90 100 90" leaves "
    // 5 6 7 90 100 90". The size test keeps substr from throwing on a bare "cel".
    const std::string_view rest = line.size() > 4 ? std::string_view(line).substr(4) : std::string_view();
    if (tx::read_list(rest, {&lengths[0], &lengths[1], &lengths[2], &angles[0], &angles[1], &angles[2]}) != 0)
      continue;
    tavelox::cell::Set_Unit_Cell(lengths, angles, run.Cell, "A");
    if (tavelox::cell::Cell_Error) return;
    // The loop does not stop here, so a later readable cell line sets the cell again.
    run.Cell_Given = true;
  }
}

// The same file under two names ("mol.tvmf" and "./mol.tvmf") counts too.
bool same_file(const std::string& a, const std::string& b) {
  // Equal names count even when no such file exists. An output file that does not exist yet, the
  // usual case, gives false from the comparison below.
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

void get_file_names(std::span<const std::string> args, Lindrath_Run& run) {
  run.Name_Error = false;
  run.Input_Name.clear();
  run.Output_Name.clear();
  if (args.empty()) {
    run.Input_Name = ask(" =>  Input Data File (.tvl ): ");
    run.Output_Name = ask(" => Output Data File (.tvmf): ");
  } else if (args.size() == 1) {
    run.Input_Name = trimmed(args[0]);
  } else if (args.size() == 2) {
    run.Input_Name = trimmed(args[0]);
    run.Output_Name = trimmed(args[1]);
  } else {
    // With more than two names both stay empty, and Run_Lindrath stops before it opens a file.
    run.Name_Error = true;
    return;
  }
  if (run.Input_Name.empty()) {
    run.Name_Error = true;
    return;
  }
  // The dots that count are those of the file's own name, not of its
  // folders ("../data/mol" is the file mol.tvl in ../data).
  const auto name_start = [](const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::size_t{0} : slash + 1;
  };
  // Any dot in the file's own name counts as an extension: "mol" becomes "mol.tvl", while
  // "run.a.b" stays as it is.
  if (run.Input_Name.find('.', name_start(run.Input_Name)) == std::string::npos) run.Input_Name += ".tvl";
  // This follows the step above, so the name copied here has a dot. An input given as "mol.tvmf"
  // alone yields itself as output, which same_file then catches in Run_Lindrath.
  if (run.Output_Name.empty()) run.Output_Name = run.Input_Name;
  // The cut is at the first dot, not the last: "run.a.b" gives "run.tvmf".
  const std::size_t dot = run.Output_Name.find('.', name_start(run.Output_Name));
  if (dot == std::string::npos)
    run.Output_Name += ".tvmf";
  else
    run.Output_Name = run.Output_Name.substr(0, dot + 1) + "tvmf";
}

std::string read_molecule(Lindrath_Run& run) {
  namespace sio = tavelox::structure_io;
  std::string first_error;
  run.Molecules.clear();
  // Frame_Given and Frame_Points have kMaxMolecules places and are indexed by i, so this bound
  // also keeps scan_frame inside them. Further molecules in the file are not read.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxMolecules); ++i) {
    Molecule_Type mol;
    sio::Read_Molecule_Unit(kInputUnit, mol);
    if (sio::Molecules_Error) {
      // Only a failure on the very first molecule is passed on. A later one just ends the list,
      // and the molecules already stored are kept.
      if (i == 0) first_error = std::string(tx::trim_right(sio::Molecules_Error_Text.view()));
      break;
    }
    run.Molecules.push_back(std::move(mol));
    scan_frame(run, i);
  }
  // The failed read that ended the loop leaves the error set; its text has been copied by now, so
  // it can be cleared.
  sio::Clear_Error_Molecules();
  // The cell scan rewinds and reads the same unit, so it has to come before the close.
  scan_cell(run);
  tx::close_unit(kInputUnit);
  return first_error;
}

int Run_Lindrath(std::span<const std::string> args) {
  Lindrath_Run run;
  get_file_names(args, run);
  const auto interrupted = [] {
    tx::write_list(tx::kStdOut, {std::string_view(" => No molecule is loaded!... program interrupted!")});
    return 1;
  };
  if (run.Name_Error) return interrupted();
  // This has to be settled before unit 22 is opened for writing, since that would overwrite the
  // input.
  if (same_file(run.Output_Name, run.Input_Name)) {
    console(" => The output file " + run.Output_Name + " would replace the input file: give another name");
    return 1;
  }
  if (tx::open_unit(kInputUnit, run.Input_Name, tx::OpenMode::Read) != 0) {
    console(" => The input file " + run.Input_Name + " cannot be opened");
    return 1;
  }
  const std::string first_error = read_molecule(run);
  if (!first_error.empty()) console("  Error in read_molecule: " + first_error);
  if (run.Molecules.empty()) return interrupted();
  // The run goes on: without a cell a Z-matrix molecule that has no frame is still converted, and
  // a molecule with a frame gets its error lines.
  if (!run.Cell_Given) console(" => No cell given! ... program interrupted!");

  if (tx::open_unit(kOutputUnit, run.Output_Name, tx::OpenMode::Write) != 0) {
    console(" => The output file " + run.Output_Name + " cannot be created");
    return 1;
  }
  const std::string program_line = "  PROGRAM LINDRATH: Conversion of molecules to rigid bodies for Zenthrop";
  const std::string version_line = std::string(18, ' ') + "(" + tavelox::program_version_text("Lindrath") + ")";
  for (const std::string& l : {kDashLine, program_line, kDashLine, version_line, std::string(18, ' '),
                               std::string("  Information about the unit cell and reference frames: ")})
    tx::write_record(kOutputUnit, l);
  for (const std::string& l : {kDashLine, program_line, kDashLine, version_line, std::string(18, ' ')}) console(l);
  console(" => Number of molecules read: " + tx::fmt_i(static_cast<long long>(run.Molecules.size()), 2));
  for (std::size_t i = 0; i < run.Molecules.size(); ++i) {
    console("        Name of molecule #" + tx::fmt_i(static_cast<long long>(i + 1), 2) + ": " +
            std::string(tx::trim_right(run.Molecules[i].Molecule_Name.view())));
    console("        Type of coordinates : " + std::string(run.Molecules[i].Coordinates_Type.view()));
  }
  // One set of forms serves all the molecules in turn, so after the call it holds what the last
  // conversions left.
  Molecule_Forms forms;
  convert_molecules(run, forms);
  console(" => Program finished ... see output file: " + run.Output_Name);
  if (tx::unit_is_open(kInputUnit)) tx::close_unit(kInputUnit);
  // The status of the close is checked so that output that did not reach the file ends in status 1
  // rather than 0.
  if (tx::close_unit(kOutputUnit) != 0) {
    console(" => The output file " + run.Output_Name + " could not be written");
    return 1;
  }
  return 0;
}

}  // namespace tools::rigid_bodies
