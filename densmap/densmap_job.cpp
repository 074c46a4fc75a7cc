// The job record of fourier, its defaults and the helpers every step shares:
// message routes (listing once open, else standard output) and the job code
// of a file name.
#include <string>

#include "densmap/densmap.h"
#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "foundations/textio_units.h"

namespace densmap {

namespace {
// Each thread has its own record, so all steps of a job must run on the thread that initialised
// it.
thread_local Density_Map_Job_Type job_record;
}  // namespace

// Returns the same object throughout a thread. Initialising and resetting assign into it, so
// references held by callers stay valid while the contents change.
Density_Map_Job_Type& Density_Map_Job() { return job_record; }

// Closes the units that are open before the record goes back to its defaults.
void Reset_Densmap() {
  for (int unit : {kInputUnit, kListingUnit, kReflectionUnit, kAtomsUnit, kPeaksUnit, kMemUnit})
    if (tavelox::textio::unit_is_open(unit)) tavelox::textio::close_unit(unit);
  job_record = Density_Map_Job_Type{};
}

// Cuts at the first dot of the last path component and keeps the directory: run.1/a.b.inp gives
// run.1/a. The search starts behind the slash so that dots in directory names do not count.
std::string Job_Code_Of(std::string_view file_name) {
  const std::string name = detail::trim(file_name);
  const std::size_t slash = name.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.find('.', start);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void Init_Density_Map_Job() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job = Density_Map_Job_Type{};
  std::string version = tavelox::program_version_text("fourier");
  // Fixed widths of 32 and 5 keep the banner columns aligned; longer texts are cut.
  version.resize(32, ' ');
  job.Version_Line = version;
  std::string release(tavelox::kSuiteVersion);
  release.resize(5, ' ');
  job.Program_Version = release;
  job.Output_File = "fourier.out";
  // The full capacity is allocated here and the count starts at zero; atom_directive writes into
  // these slots without growing the list.
  tavelox::atoms::Allocate_Atom_List(kMaxAtoms, job.Atoms);
  job.Atoms.Num_Atoms = 0;
}

namespace detail {

// Decided anew at each call, so messages move to the listing as soon as it is open.
int listing_unit() { return tavelox::textio::unit_is_open(kListingUnit) ? kListingUnit : tavelox::textio::kStdOut; }

// Raises the flag after writing the message. The caller still has to return on its own.
void job_error(std::string_view message) {
  tavelox::messages::Error_Stop_Message(message, listing_unit());
  Density_Map_Job().Job_Error = true;
}

void job_info(std::string_view message) { tavelox::messages::Write_Info_Message(message, listing_unit()); }

void job_where(std::string_view file, long long line) {
  job_info("In file " + trim(file) + ", line " + std::to_string(line));
}

// Carriage returns are stripped too, so lines with CR LF endings compare like others.
std::string trim(std::string_view s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// col counts from 1. Whatever already stands at or after it is dropped, so a line must be filled
// from left to right.
void put_at(std::string& line, int col, std::string_view text) {
  const auto start = static_cast<std::size_t>(col > 1 ? col - 1 : 0);
  if (line.size() < start) line.resize(start, ' ');
  line.resize(start);
  line += text;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A quote opens a quoted word only at the word's start; an unclosed one runs to the end, and an
// empty pair gives an empty word.
std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      const std::size_t close = s.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? s.size() : close;
      words.emplace_back(s.substr(i + 1, end - i - 1));
      i = end == s.size() ? end : end + 1;
    } else {
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
      words.emplace_back(s.substr(i, j - i));
      i = j;
    }
  }
  return words;
}

}  // namespace detail

}  // namespace densmap
