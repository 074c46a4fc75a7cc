// Shared by the numor-module tests: the module reset before every case, the
// fixture folder, scratch folders, and the header values the fixture script
// wrote into its numors.
#ifndef TAVELOX_RAWDATA_TESTS_SUPPORT_H
#define TAVELOX_RAWDATA_TESTS_SUPPORT_H

#include <ostream>
#include <string>

#include "rawdata/rawdata.h"
#include "testing/test_support_resets.h"

namespace tavelox::rawdata {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Rawdata);

void PrintTo(const Powder_Numor_Type& numor, std::ostream* os);

namespace testing {

std::string data_path(const std::string& name);
// A fresh folder of this test program (made, unique per call, removed when
// the program ends).
std::string scratch_dir(const std::string& name);
void write_file(const std::string& path, const std::string& text);
// The value the fixture script recorded for a file's field.
std::string expected_value(const std::string& file, const std::string& field);
std::string error_text();
// A numor text from blocks given line by line.
Numor_Lines lines_of(const std::string& text, const std::string& name = "memory");

}  // namespace testing
}  // namespace tavelox::rawdata

#endif
