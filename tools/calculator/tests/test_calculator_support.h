// Shared helpers of the calculator tests: the resets of every module the
// screens touch (registered with the test listener), a driver that runs one
// routine with a script attached to standard input and standard output
// captured, and the fixture folder.
#ifndef TOOLS_CALCULATOR_TESTS_TEST_CALCULATOR_SUPPORT_H
#define TOOLS_CALCULATOR_TESTS_TEST_CALCULATOR_SUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "testing/test_support_resets.h"
#include "tools/calculator/calculator.h"

namespace calculator_test_support {

inline void Reset_Calculator_Tests() {
  tavelox::calculator::Reset_Calculator_State();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::spgtables::Reset_SpgTables_State();
  tavelox::textio::Reset_Units();
}
inline const bool kCalculatorResetRegistered = tavelox::test_support::register_reset(&Reset_Calculator_Tests);

// Runs routine with the lines of script (each ended by a line end) on unit 5
// (from a fresh end-of-input state) and returns what it wrote on unit 6.
template <typename Routine>
std::string drive(const std::string& script, Routine routine) {
  tavelox::calculator::Reset_Calculator_State();
  tavelox::textio::open_unit_text(tavelox::textio::kStdIn, script);
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  routine();
  std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  tavelox::textio::close_unit(tavelox::textio::kStdOut);
  tavelox::textio::close_unit(tavelox::textio::kStdIn);
  return out;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

}  // namespace calculator_test_support

#endif
