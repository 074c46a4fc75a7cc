// Oddira's reports: the full description of one group (console and debug
// layouts, standard or a new setting), the text and record summaries, and
// the console driver with its menu.
#ifndef TOOLS_MAGNETIC_GROUPS_MAGNETIC_GROUPS_REPORT_H
#define TOOLS_MAGNETIC_GROUPS_MAGNETIC_GROUPS_REPORT_H

#include <iosfwd>
#include <optional>
#include <string>

#include "foundations/core_matrix.h"
#include "tools/magnetic_groups/magnetic_groups.h"

namespace tools::magnetic_groups {

// A change of setting: M row i = the i-th new basis vector in terms of
// a, b, c; p the origin shift; label "BNS" or "OG".
struct Setting_Change {
  tavelox::Mat3<float> matrix{};
  tavelox::Vec3<float> origin{};
  bool direct = true;
  std::string label = "BNS";
};

struct Report_Target {
  std::ostream& out;
  bool debug_channel = false;  // the detailed layout of the debug file
};

// Writes the description of group g (1-based). `console` receives the
// inversion failure message whatever the target. The rotation symbols
// follow tavelox::symmetry::Hexagonal_Setting_Flag.
void write_magnetic_data(const Magnetic_Group_Database& db, int g, Report_Target target, std::ostream& console,
                         bool moment_notation, const std::optional<Setting_Change>& setting = std::nullopt);

// The short text summary of group g, one line per item.
void Write_Group_Summary(const Magnetic_Group_Database& db, int g, std::ostream& out);

// The same content as records: each record is a 4-byte little-endian length,
// the bytes, and the length again (integers as 4-byte little-endian).
void Write_Group_Summary_Binary(const Magnetic_Group_Database& db, int g, std::ostream& out);

// Writes a summary file through a temporary name renamed at the end; false
// (with `message`) when it cannot be written.
bool write_summary_file(const Magnetic_Group_Database& db, int g, const std::string& path, bool binary,
                        std::string& message);

// The console program: reads answers from `in` (end of input = an empty
// answer), writes to `out`, the detailed reports to `debug`. `clear_screen`
// clears a terminal before each menu. Returns the exit status.
struct Driver_Options {
  bool clear_screen = false;
};
int run_oddira(const Magnetic_Group_Database& db, std::istream& in, std::ostream& out, std::ostream& debug,
               const Driver_Options& options = {});

// The whole program: reads the database through ZENTHROP (non-zero status
// with its message on failure) and runs the driver with oddira_debug.txt.
int oddira_main(std::istream& in, std::ostream& out, const Driver_Options& options = {});

}  // namespace tools::magnetic_groups

#endif
