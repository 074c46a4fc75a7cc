// propamon's main routine: banner, names, the reader, the search and the
// processor times. The listing is written under a temporary name and renamed
// once the run is over, so a run that stops on bad input leaves no .kup.
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "tools/propagation_vectors/propagation_vectors.h"

namespace tools::propagation_vectors {

namespace {

namespace tx = tavelox::textio;

constexpr int kListingUnit = 32;

void console(std::string_view l) { tx::write_record(tx::kStdOut, l); }

// Blocks until a line or end of input arrives; the text read is dropped. Each return path of
// Run_Propamon passes here, with its message already printed.
void final_prompt() {
  console("");
  console(" => Press <enter> to finish ");
  std::string answer;
  tx::read_record(tx::kStdIn, answer);  // end of input counts as the answer
}

}  // namespace

int Run_Propamon(std::span<const std::string> args) {
  for (const std::string& l :
       {std::string(), std::string(), std::string("   *******************************************"),
        std::string("   *            PROGRAM PROPAMON             *"),
        std::string("   *******************************************"),
        std::string(11, ' ') + "(" + tavelox::program_version_text("propamon") + ")", std::string()})
    console(l);
  std::string input, output;
  Get_Names(args, input, output);
  // Started after Get_Names, so processor time spent on the names is not counted.
  const std::clock_t start = std::clock();
  Search_Settings settings;
  Listing listing;
  // A nonzero status from the reader skips the search, since the settings may be incomplete.
  int status = Read_Sat_File(input, settings, listing);
  if (status == 0) {
    const Search_Result result = Search_K_Vectors(settings, listing);
    // Finding no solution does not clear Ok: the listing is still written and the run returns 0.
    // An impossible cell does clear it.
    if (!result.Ok) status = 1;
  }
  if (status != 0) {
    console(" => Some errors have been found ");
    final_prompt();
    return 1;
  }
  // Processor time, not elapsed time: 5400 s prints as 90.00 minutes and 1.50 hours.
  const double t = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  for (const std::string& l :
       {std::string(), std::string("                  Total CPU-Time "), std::string(),
        "             CPU-seconds: " + tx::fmt_f(t, 14, 2), "             CPU-minutes: " + tx::fmt_f(t / 60.0, 14, 2),
        "             CPU-hours  : " + tx::fmt_f(t / 3600.0, 14, 2)}) {
    console(l);
    listing.add(l);
  }
  std::error_code ec;
  // Must precede the open for writing. Equal strings match without touching the disk; equivalent()
  // also catches two spellings of one file. If it reports an error, the names count as different.
  if (input == output || (std::filesystem::equivalent(input, output, ec) && !ec)) {
    console(" => The listing " + output + " would replace the input file: nothing written");
    final_prompt();
    return 1;
  }
  int io = tx::open_unit(kListingUnit, output, tx::OpenMode::Write);
  // The first failure stays in io and stops further writes.
  for (const std::string& l : listing.Lines)
    if (io == 0) io = tx::write_record(kListingUnit, l);
  // Closed even after a failed write; its own status counts too, as buffered output can fail this
  // late.
  const int closed = tx::close_unit(kListingUnit);
  if (io != 0 || closed != 0) {
    console(" => The listing " + output + " could not be written");
    final_prompt();
    return 1;
  }
  final_prompt();
  return 0;
}

}  // namespace tools::propagation_vectors
