// The driver of fourier: command line, the seven job steps in order (each
// only while Job_Error is clear), the grid files of a successful job, the
// banner and end block of the listing. The exit status tells the outcome:
// 0 exactly when the listing ends "Fourier Program finished OK".
#include <ctime>
#include <string>

#include "densmap/densmap.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "structure_io/structure_io_export.h"

namespace densmap {

namespace {

namespace tx = tavelox::textio;

// Processor time used by the program, not elapsed time; only the difference of two readings is
// printed.
float cpu_seconds() { return static_cast<float>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC); }

const std::string kStarLine = " !" + std::string(75, '*') + "!";

// The frame adds 15 characters to the 63 of the field, which gives the 78 columns of the star
// line. Longer text is cut.
std::string framed(std::string_view field63) {
  std::string f(field63);
  f.resize(63, ' ');
  return " !****  " + f + "  ****!";
}

// Looks only behind the last slash: run.1/job has no dot there and still gets an extension.
bool has_dot_in_last_component(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// A failed read, the end of input included, gives the same empty answer as a blank line; the
// caller treats both as an error.
std::string read_answer(std::string_view prompt) {
  tx::write_text(tx::kStdOut, prompt);
  std::string answer;
  if (tx::read_record(tx::kStdIn, answer) != 0) return {};
  return detail::trim(answer);
}

}  // namespace

// Takes the names from up to two arguments, or asks for them when there are none, and derives the
// other file names from the job code. Failures only raise Job_Error.
void Read_Command_Line() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  const int count = platform::os::argument_count();
  std::string input;
  std::string output;
  if (count == 0) {
    Write_Banner();
    input = read_answer(" Input Data File (.inp): ");
    if (input.empty()) return void(job.Job_Error = true);
    output = read_answer(" Output Data File (.out): ");
    if (output.empty()) return void(job.Job_Error = true);
  } else if (count <= 2) {
    input = detail::trim(platform::os::argument(1));
    if (count == 2) output = detail::trim(platform::os::argument(2));
    if (input.empty()) return void(job.Job_Error = true);
  } else {
    tavelox::messages::Error_Stop_Message("Wrong arguments in command line", tx::kStdOut);
    job.Job_Error = true;
    return;
  }
  if (!has_dot_in_last_component(input)) input += ".inp";
  job.Input_File = input;
  const std::string code = Job_Code_Of(input);
  const std::size_t slash = code.find_last_of('/');
  // Without a slash, npos + 1 wraps to zero, so the second test then holds only for an empty code.
  // With a slash it catches names such as dir/.inp, whose code ends in the slash.
  if (code.empty() || slash + 1 == code.size()) {
    tavelox::messages::Error_Stop_Message("The input file name gives a blank job code: " + input, tx::kStdOut);
    job.Job_Error = true;
    return;
  }
  job.Job_Code = job.Job_Code_2 = code;
  // Without an output name the listing takes the job code, so job.inp gives job.fout; a given name
  // gets the extension only when it has no dot.
  if (output.empty()) {
    job.Output_File = code + ".fout";
  } else {
    job.Output_File = has_dot_in_last_component(output) ? output : output + ".fout";
  }
  // These are defaults. They are set before the input is read, so its file directives can replace
  // the binary and reflection names.
  job.Peaks_File = code + ".pks";
  job.Binary_File = code + ".bin";
  job.Reflection_File = code + ".fou";
}

// Errors go to standard output, since the listing is not open yet.
void Open_Job_Files() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  const std::string input = detail::trim(job.Input_File);
  if (!tx::file_exists(input)) {
    tavelox::messages::Error_Stop_Message("Input Control File does not exist: " + input, tx::kStdOut);
    job.Job_Error = true;
    return;
  }
  if (tx::open_unit(kInputUnit, input, tx::OpenMode::Read) != 0) {
    tavelox::messages::Error_Stop_Message("Opening the Input Control File: " + input, tx::kStdOut);
    job.Job_Error = true;
    return;
  }
  // The listing is opened last, so a missing or unreadable input file does not overwrite an
  // existing listing.
  if (tx::open_unit(kListingUnit, detail::trim(job.Output_File), tx::OpenMode::Write) != 0) {
    tavelox::messages::Error_Stop_Message("Opening the Output File: " + detail::trim(job.Output_File), tx::kStdOut);
    job.Job_Error = true;
    return;
  }
  Write_Banner(kListingUnit);
}

void Write_Banner(std::optional<int> unit) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  const int u = unit.value_or(tx::kStdOut);
  std::string version = job.Version_Line;
  // Padding to 32 and 5 characters keeps the right border in column 78.
  version.resize(32, ' ');
  std::string release = job.Program_Version;
  release.resize(5, ' ');
  tx::write_record(u, kStarLine);
  tx::write_record(u, " !****  FOURIER MAPS CALCULATION PROGRAM " + version + "****!");
  tx::write_record(u, " !****" + std::string(51, ' ') + "Release:  " + release + " ****!");
  tx::write_record(u, framed(""));
  // The listing carries no date, so that two runs of one job compare equal.
  tx::write_record(u, framed(""));
  tx::write_record(u, kStarLine);
  tx::write_record(u, " ");
}

void Write_End_Of_Run(std::optional<int> unit) {
  const Density_Map_Job_Type& job = Density_Map_Job();
  const int u = unit.value_or(tx::kStdOut);
  // A failed run shows the banner again just above its closing block.
  if (job.Job_Error) Write_Banner(u);
  tx::write_record(u, " ");
  // Both clock readings must be stored in the job before this is called.
  tx::write_record(u, "       Cpu Time: " + tx::fmt_f(job.Cpu_End - job.Cpu_Start, 8, 2) + " secs");
  tx::write_record(u, " ");
  tx::write_record(u, job.Job_Error ? "       Fourier Program finished in Error" : "       Fourier Program finished OK");
  tx::write_record(u, " ");
  tx::write_record(u, kStarLine);
  std::string title = job.Short_Title;
  // The short title is up to 80 characters wide and is cut to the 63 that fit the frame.
  title.resize(63, ' ');
  tx::write_record(u, framed(title));
  tx::write_record(u, framed(""));
  tx::write_record(u, " !****" + std::string(67, ' ') + "****!");
  tx::write_record(u, kStarLine);
}

void Close_Job_Files() {
  // The listing is closed after all the others, and units that were not opened are passed over.
  for (int unit : {kInputUnit, kReflectionUnit, kAtomsUnit, kPeaksUnit, kMemUnit, kListingUnit})
    if (tx::unit_is_open(unit)) tx::close_unit(unit);
}

// Must come after Write_Grid_Files, which still reads Density.
void Free_Map_Arrays() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Density = {};
  job.Peaks = {};
}

// Writes the grid, the structure model and the grid stream in turn. The export error is tested
// after each one, so the first failure stops the rest and turns the whole run into a failed one.
void Write_Grid_Files() {
  namespace sio = tavelox::structure_io;
  Density_Map_Job_Type& job = Density_Map_Job();
  // The view takes its shape from Map_Grid, so Density must hold a map of just these dimensions.
  const auto view = sio::Grid_View<float>::contiguous(job.Density, job.Map_Grid[0], job.Map_Grid[1], job.Map_Grid[2]);
  const auto& b = job.Map_Limits;
  sio::Write_Grid_VTS(view, job.Cell, b[0], b[1], b[2], b[3], b[4], b[5], job.Job_Code);
  if (sio::Export_Error) return detail::job_error(sio::Export_Error_Text.trimmed());
  sio::Write_PDB_Model(job.Cell, job.Space_Group, job.Atoms, job.Job_Code_2);
  if (sio::Export_Error) return detail::job_error(sio::Export_Error_Text.trimmed());
  sio::Write_Grid_Stream_sp(view, job.Cell, job.Map_Title, job.Job_Code, "P");
  if (sio::Export_Error) return detail::job_error(sio::Export_Error_Text.trimmed());
}

// Runs the whole job and gives the exit status. A failure at any point skips the remaining steps,
// but the cleanup, the end block and the closing of files still take place.
int Fourier_Main() {
  Init_Density_Map_Job();
  Density_Map_Job_Type& job = Density_Map_Job();
  Read_Command_Line();
  job.Cpu_Start = cpu_seconds();
  using Step = void (*)();
  // The order carries the data: input before reflections, the map before its peaks, and the peaks
  // before the listing that prints them. The lambdas capture nothing, so they convert to plain
  // function pointers.
  const Step steps[] = {
      &Open_Job_Files,
      &Read_Density_Map_Input,
      &Read_Reflections_And_Atoms,
      [] { Density_Map_Job().Mem_Flag ? Read_MEM_Density() : Calc_Fourier_Map(); },
      [] {
        if (Density_Map_Job().Scan_Given == 1) Search_And_Write_Peaks();
      },
      [] { Write_Map_Listing(detail::listing_unit()); },
      [] {
        if (Density_Map_Job().Binary_Output == 1) Write_Density_Map_Binary();
      },
  };
  for (Step step : steps) {
    // Tested before each step, so an error from the command line already keeps the first step from
    // running.
    if (job.Job_Error) break;
    step();
  }
  // Grid files only for a job that made its map and wrote everything else:
  // a failed run must not replace the viewer files of an earlier good one.
  if (!job.Job_Error && job.Map_Done) Write_Grid_Files();
  Free_Map_Arrays();
  job.Cpu_End = cpu_seconds();
  const bool listing_open = tx::unit_is_open(kListingUnit);
  // The end block must precede the closing of the listing. When the listing was never opened, the
  // outcome goes to standard output.
  Write_End_Of_Run(listing_open ? kListingUnit : tx::kStdOut);
  Close_Job_Files();
  // Read last, so that an error while writing the grid files also changes the status.
  return job.Job_Error ? 1 : 0;
}

}  // namespace densmap
