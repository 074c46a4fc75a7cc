// Test support of the formatted-text layer: the unit table reset before every
// test, a printer for fixed-length texts (shown quoted with their padding), and
// a captured unit that is closed when the test leaves its scope.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_TEXTIO_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_TEXTIO_SUPPORT_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "foundations/tests/test_core_support.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "testing/test_support_resets.h"

namespace tavelox::textio {

inline const bool kUnitsResetRegistered = tavelox::test_support::register_reset(&Reset_Units);

// FixedText<8> holding "ab": "ab      " (8 characters).
template <std::size_t N>
void PrintTo(const FixedText<N>& t, std::ostream* os) {
  *os << '"' << t.view() << "\" (" << N << " characters)";
}

// A unit whose writes are kept in memory, open for the life of the object.
class Captured_Unit {
 public:
  explicit Captured_Unit(int unit) : unit_(unit) { EXPECT_EQ(open_unit_capture(unit), 0) << "unit " << unit; }
  ~Captured_Unit() { close_unit(unit_); }
  Captured_Unit(const Captured_Unit&) = delete;
  Captured_Unit& operator=(const Captured_Unit&) = delete;

  int unit() const noexcept { return unit_; }
  std::string text() const { return captured_text(unit_); }

 private:
  int unit_;
};

}  // namespace tavelox::textio

#endif
