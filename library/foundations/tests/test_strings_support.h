// Test support of the strings module: its error state and the scanner's state
// (code, line count, message record) reset before every test, with the units;
// a printer for the message record.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_STRINGS_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_STRINGS_SUPPORT_H

#include <ostream>

#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/tests/test_maths_support.h"
#include "foundations/tests/test_textio_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::strings {

// "2 lines: ["FindFMT: ...", " 'x'"]"
inline void PrintTo(const FindFMT_Message_Record& r, std::ostream* os) {
  *os << r.count << " lines: [";
  for (int k = 0; k < r.count && k < kFindFMTMessageLines; ++k)
    *os << (k == 0 ? "\"" : ", \"") << r.line[static_cast<std::size_t>(k)].trimmed() << '"';
  *os << "]";
}

inline const bool kStringsResetRegistered = tavelox::test_support::register_reset(&Reset_Strings_State);
inline const bool kFindFMTResetRegistered = tavelox::test_support::register_reset(&Reset_FindFMT_State);
}  // namespace tavelox::strings

#endif
