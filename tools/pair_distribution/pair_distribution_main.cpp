// Pairolin's main routine: the file code, the run listing, the reader and the
// scattering set-up, the range of the first pattern, G(r) of the first phase
// with its pair histogram, the three result files and the CPU time. Every
// run ends with " => Press <enter> to finish "; an aborted run ends with
// status 1 after its message.
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/core_version.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

// Longest file code kept, in characters, before ".tvl" is added. A typed answer and an argument
// are both cut to it without a message.
constexpr std::size_t kCodeLength = 140;

void console(std::string_view line) { tx::write_record(PDF_Job_Data.Console_Unit, line); }

// A text centred between two frames so that the line keeps its width.
std::string framed(std::string_view left, std::string_view text, std::string_view right, std::size_t inner) {
  // A text longer than inner gets no padding and makes the line wider. The test comes before the
  // subtraction because the sizes are unsigned. An odd remainder goes to the right: 21 characters
  // in 68 leave 47 blanks, 23 before the text and 24 after it.
  const std::size_t pad = inner > text.size() ? inner - text.size() : 0;
  return std::string(left) + std::string(pad / 2, ' ') + std::string(text) + std::string(pad - pad / 2, ' ') +
         std::string(right);
}

std::vector<std::string> banner() {
  // Four blanks and 70 stars end in column 74, as the framed line does with its 5-character left
  // edge, 68 inside and one closing star. A change of one width needs the same change in the
  // other.
  const std::string stars = "    " + std::string(70, '*');
  const std::string version = std::string(tavelox::kSuiteName) + " " + std::string(tavelox::kSuiteVersion);
  std::string dashes = " " + version + " ";
  const std::size_t side = dashes.size() < 30 ? (30 - dashes.size()) / 2 : 0;
  dashes = std::string(side, '-') + dashes + std::string(30 - dashes.size() - side, '-');
  return {"",
          "",
          "                      ------ PROGRAM: PAIROLIN ------",
          "                      " + dashes,
          stars,
          "    *          Calculation of PDF patterns from *.TVL files              *",
          stars,
          framed("    *", "Part of the " + std::string(tavelox::kSuiteName) + " suite for diffraction", "*", 68),
          ""};
}

void write_banner(int unit) {
  for (const std::string& l : banner()) tx::write_record(unit, l);
}

// Hands the status straight back, so a caller can end the run with a single return once the user
// has answered.
int finish(int status) {
  console("");
  console(" => Press <enter> to finish ");
  std::string answer;
  tx::read_record(tx::kStdIn, answer);  // the end of the input counts as the answer
  return status;
}

// The reader's reason on its own console line: some of its texts carry
// their " => " already ("=> Too many phases in this file").
std::string reason_line(std::string_view why) {
  const std::size_t first = why.find_first_not_of(' ');
  if (first != std::string_view::npos && why.substr(first, 2) == "=>") return " " + std::string(why.substr(first));
  return " => " + std::string(why);
}

// Does not leave the program itself: the caller must return its value. It knows nothing of the
// listing either, so a caller that has opened it closes it first.
int abort_run(std::string_view message) {
  console("");
  console(" => " + std::string(message));
  console(" => Pairolin aborted! ");
  return finish(1);
}

}  // namespace

// Only a dot behind the last path separator starts an extension: "data/quartz.tvl" gives
// "data/quartz", while "data/run.1/quartz" stays whole. Whatever follows that dot is dropped, not
// just "tvl", and both kinds of slash count as separators.
std::string Code_From_Argument(std::string_view argument) {
  const std::string text(tx::trim(argument));
  const std::size_t dot = text.rfind('.');
  const std::size_t sep = text.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return text;
  return text.substr(0, dot);
}

int Run_Pairolin(std::span<const std::string> args) {
  PDF_Job_Data_Type& job = PDF_Job_Data;
  // Taken before the banner, so that the time reported at the end covers the whole run.
  const double start = CPU_Seconds();
  write_banner(job.Console_Unit);

  std::string code;
  if (!args.empty()) {
    code = Code_From_Argument(args[0]);
  } else {
    tx::write_text(job.Console_Unit, " => Code of the file xx.tvl (give xx): ");
    std::string answer;
    tx::read_record(tx::kStdIn, answer);
    // The cut comes before the trim, so leading blanks use up part of the 140 characters. The
    // answer does not go through Code_From_Argument: it must be given without its extension, since
    // "quartz.tvl" would lead to "quartz.tvl.tvl".
    code = std::string(tx::trim(answer.substr(0, std::min(answer.size(), kCodeLength))));
    if (code.empty()) return abort_run("No input file provided!");
  }
  if (code.size() > kCodeLength) code.resize(kCodeLength);
  const std::string input = code + ".tvl";
  // Tested before the listing is opened, so a mistyped code does not create a listing of its own.
  if (!tx::file_exists(input)) return abort_run(" File: " + input + " doesn't exist!");

  // The marker and what follows it are left out of the output names only: "quartz_new" is read
  // from "quartz_new.tvl" but writes "quartz_pdf.out", "quartz_pairs.lst", "quartz.xys" and
  // "quartz.prf".
  const std::size_t marker = tavelox::strings::Find_In_File_Name(code, "_new");
  const std::string out_code = marker == std::string::npos ? code : code.substr(0, marker);
  // From here on the listing is open, and each early return below closes it before abort_run.
  if (tx::open_unit(job.Pdf_Out_Unit, out_code + "_pdf.out", tx::OpenMode::Write) != 0)
    return abort_run(" The listing " + out_code + "_pdf.out cannot be written");
  write_banner(job.Pdf_Out_Unit);

  console(" => Reading the input file ...");
  bool ok = false;
  Read_PDF_Input(code, "TVL", ok);
  if (!ok) {
    const std::string why(sio::FileFormats_Error_Text.trimmed());
    if (!why.empty()) console(reason_line(why));
    tx::close_unit(job.Pdf_Out_Unit);
    return abort_run(" Error reading the file: " + input);
  }
  console(" => Initializing and allocating resources...");
  Set_PDF_Scattering(ok);
  // The two emptiness tests guard the references to element 0 of both lists, taken further down.
  if (!ok || job.Pdf_Patterns.empty() || job.Pdf_Phases.empty()) {
    console(reason_line(sio::FileFormats_Error_Text.trimmed()));
    tx::close_unit(job.Pdf_Out_Unit);
    return abort_run(" Error setting up the scattering of the file: " + input);
  }
  PDF_Pattern& pat = job.Pdf_Patterns[0];
  if (pat.Job_Type == 0) console(" => Calculations of PDF for X-rays");
  if (pat.Job_Type == 1) console(" => Calculations of PDF for Neutrons");

  // The number of points on the r grid. Below 1 there is nothing to calculate, and the limits are
  // printed so that the user can see which of them is wrong.
  const int n = Set_PDF_Range(pat);
  if (n < 1) {
    tx::close_unit(job.Pdf_Out_Unit);
    return abort_run(" No point to calculate: Rmin " + std::string(tx::trim(tx::fmt_f(pat.Rmin, 12, 4))) +
                     " Rmax " + std::string(tx::trim(tx::fmt_f(pat.Rmax, 12, 4))) + " Dr " +
                     std::string(tx::trim(tx::fmt_f(pat.Dr, 12, 4))));
  }

  // This name is the one Write_PDF_Profile prints in the title of the .prf file. The pair file
  // name set below is used twice, for the pairs list itself and for the line that refers to it in
  // the .prf file.
  pat.Pdf_File = out_code;
  PDF_Phase_Type& ph = job.Pdf_Phases[0];
  ph.Pair_File_Given = true;
  ph.Pair_File = out_code + "_pairs.lst";

  // The two numbers count from 1, as they do for Write_Pairs_List, and stand for the elements 0
  // held by pat and ph.
  Compute_Phase_PDF(1, 1, pat, ok);
  if (!ok) {
    console(reason_line(sio::FileFormats_Error_Text.trimmed()));
    tx::close_unit(job.Pdf_Out_Unit);
    return abort_run(" No PDF calculated for the file: " + input);
  }
  // No observed data are read in this run, yet the .prf layout has a column for them. The copy
  // makes the Gobs and Gcalc columns equal.
  pat.G_Obs = pat.G_Calc;

  console(" => Writing Files: " + std::string(ph.Pair_File.trimmed()) + ", " + out_code + ".xys, " + out_code +
          ".prf");
  // The first file that cannot be written is named; the files after it are
  // not written.
  std::string failed;
  // A failure is only noted here, so that the time is still reported and the listing closed before
  // the run aborts.
  if (!Write_Pairs_List(1, 1, Pairs_PDF, ph.Pair_File.view()))
    failed = std::string(ph.Pair_File.trimmed());
  else if (!Write_Calculated_PDF(&pat, out_code + ".xys"))
    failed = out_code + ".xys";
  else if (!Write_PDF_Profile(pat, out_code))
    failed = out_code + ".prf";

  float factor = 1.0f;
  std::string unit;
  const auto t = static_cast<float>(CPU_Seconds() - start);
  Set_Time_Units(t, factor, unit);
  console(" => CPU-time used for everything: " + tx::fmt_f(t * factor, 10, 4) + unit);
  // Closed before either failure is reported, so both paths leave the unit closed. The status is
  // kept because a listing that could not be completed also ends the run with status 1.
  const bool listing_ok = tx::close_unit(job.Pdf_Out_Unit) == 0;
  if (!failed.empty()) return abort_run(" The result file " + failed + " could not be written");
  if (!listing_ok) return abort_run(" The listing " + out_code + "_pdf.out could not be written");
  return finish(0);
}

}  // namespace tools::pair_distribution
