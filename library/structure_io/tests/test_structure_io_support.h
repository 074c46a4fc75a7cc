// Test support of the structure-file tests: lines of a fixture or of a raw
// text as the dispatcher hands them to the readers (132 characters), the
// fixture folder and a scratch folder for the writers, a cell and a group from
// texts, the text a writer sends to a captured unit, the reset of the module's
// error states before every test and printers of the module's records.
#ifndef TAVELOX_STRUCTURE_IO_TESTS_TEST_STRUCTURE_IO_SUPPORT_H
#define TAVELOX_STRUCTURE_IO_TESTS_TEST_STRUCTURE_IO_SUPPORT_H

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"

namespace tavelox::structure_io {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Structure_IO);

// Printers for assertion messages (found by argument-dependent look-up).
void PrintTo(const Molecule_Type& mol, std::ostream* os);
void PrintTo(const Job_Info_Type& job, std::ostream* os);

namespace test {

std::vector<std::string> lines_of(const std::string& text);
std::string data_path(const std::string& name);
std::string read_text(const std::string& path);
// A file under the system's temporary folder (sio_tests/), the folder created.
std::string scratch(const std::string& name);
void write_text(const std::string& path, const std::string& text);

cell::Cell_Type cell_of(float a, float b, float c, float alpha, float beta, float gamma);
// The group of a number or a symbol, built as the readers build it.
symmetry::SpaceGroup_Type group_of(std::string_view symbol);
// Operators as rotation rows and translations in 24ths (0..23), sorted, so
// that two lists compare as sets; a group gives its first Multiplicity.
std::vector<std::array<int, 12>> operator_set(const std::vector<symmetry::Symmetry_Op_Type>& ops);
std::vector<std::array<int, 12>> operator_set(const symmetry::SpaceGroup_Type& g);

// Opens unit as a capture, runs write(unit), returns the text and closes the unit.
std::string capture_begin(int unit);
std::string capture_end(int unit);
template <typename F>
std::string captured(int unit, F write) {
  capture_begin(unit);
  write(unit);
  return capture_end(unit);
}

}  // namespace test
}  // namespace tavelox::structure_io

// The molecule record lives in its own namespace, where argument-dependent
// look-up searches for its printer.
namespace tavelox::molecule_record {
inline void PrintTo(const Molecule_Type& mol, std::ostream* os) { structure_io::PrintTo(mol, os); }
}  // namespace tavelox::molecule_record

#endif
