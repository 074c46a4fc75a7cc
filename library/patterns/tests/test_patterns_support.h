// Shared by the pattern-file tests: the module resets before every case (the
// error state, the field scanner, the units), readers run on a text or on a
// fixture through a unit, scratch files, reference tables written by the
// generators under scripts/patterns/, and a printer of the record.
#ifndef TAVELOX_PATTERNS_TESTS_SUPPORT_H
#define TAVELOX_PATTERNS_TESTS_SUPPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/textio_units.h"
#include "patterns/patterns.h"
#include "testing/test_support_resets.h"

namespace tavelox::patterns {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Patterns);
inline const bool kScannerResetRegistered = tavelox::test_support::register_reset(&strings::Reset_FindFMT_State);
inline const bool kStringsResetRegistered = tavelox::test_support::register_reset(&strings::Reset_Strings_State);
inline const bool kUnitsResetRegistered = tavelox::test_support::register_reset(&textio::Reset_Units);

void PrintTo(const Diffraction_Pattern_Type& pat, std::ostream* os);

namespace testing {

inline constexpr int kUnit = 21;

using Reader = void (*)(int, Diffraction_Pattern_Type&);

// Runs a reader on a text held in memory (unit kUnit), closing the unit after.
Diffraction_Pattern_Type read_text(Reader reader, const std::string& text);
// Runs a reader on a file: the fixture's name under the data folder, or a path.
Diffraction_Pattern_Type read_file(Reader reader, const std::string& path);
std::string data_path(const std::string& name);
std::string file_text(const std::string& path);
// A path in a scratch folder of this test program (created, unique per process).
std::string scratch(const std::string& name);
void write_file(const std::string& path, const std::string& text);
// Rows of numbers of a reference file ("#" lines skipped).
std::vector<std::vector<double>> numeric_rows(const std::string& path);
// The error text without trailing blanks.
std::string error_text();

}  // namespace testing
}  // namespace tavelox::patterns

#endif
