// Test support of the control module: the job's resets plus the control
// file's unit and the scanner's state registered with the shared listener,
// a control text attached to unit 1, the phase fields a test sets, and the
// warnings and messages a read left.
#ifndef REFINE_CONTROL_TESTS_TEST_CONTROL_SUPPORT_H
#define REFINE_CONTROL_TESTS_TEST_CONTROL_SUPPORT_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/control/control_atoms.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "testing/test_support_resets.h"

namespace refine::control::test {

inline void Reset_Control_State() {
  tavelox::textio::Reset_Units();
  tavelox::strings::Reset_FindFMT_State();
  job::test::Reset_Job_State();
}

inline const bool kControlResetRegistered = tavelox::test_support::register_reset(&Reset_Control_State);

// The text becomes the control file on unit 1, read from its first line.
inline void control_text(std::string text) {
  ASSERT_EQ(tavelox::textio::open_unit_text(1, std::move(text)), 0);
  tavelox::strings::FindFMT_Start(0);
}

// A fixture of tests/data/control.
inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_FALSE(s.str().empty()) << name;
  return s.str();
}

// Phase n with its kind and count; the phases before it keep their Nat.
inline job::Phase_Control& phase(int n, int jbt, int nat) {
  job::Phase_Control& p = job::Phase(n);
  p.Jbt = jbt;
  p.Nat = nat;
  job::Job().Control.Nph = std::max(job::Job().Control.Nph, n);
  return p;
}

// The block of phase n read from the text.
inline void read_block(int n, std::string text) {
  control_text(std::move(text));
  Read_Atom_Block(n, job::Phase(n).Nat);
}

// The warning texts written through the front end, in order.
inline std::vector<std::string> written() { return job::recording_front_end().texts(); }

inline int error_code() { return tavelox::strings::FindFMT_Error_Code; }

// The message lines of the last failure, trimmed, one per line.
inline std::vector<std::string> messages() {
  std::vector<std::string> out;
  const auto& m = tavelox::strings::FindFMT_Messages;
  for (int k = 0; k < m.count; ++k) out.emplace_back(m.line[static_cast<std::size_t>(k)].trimmed());
  return out;
}
inline std::string joined_messages() {
  std::string s;
  for (const auto& l : messages()) s += l + "\n";
  return s;
}

// The check line that names line `line` of the control file.
inline std::string check_line(int line) {
  return " => Please check your input file at line: " + std::string(line < 10 ? "     " : line < 100 ? "    " : "   ") +
         std::to_string(line) + " !";
}

// Line number (1-based) of the first line of text holding marker.
inline int line_of(const std::string& text, const std::string& marker) {
  std::istringstream in(text);
  std::string l;
  for (int n = 1; std::getline(in, l); ++n)
    if (l.find(marker) != std::string::npos) return n;
  ADD_FAILURE() << "no line holds " << marker;
  return 0;
}

// The text with the first `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t k = text.find(from);
  EXPECT_NE(k, std::string::npos) << from;
  if (k != std::string::npos) text.replace(k, from.size(), to);
  return text;
}

// The text up to and including the first line holding marker.
inline std::string cut_after(const std::string& text, const std::string& marker) {
  const std::size_t k = text.find(marker);
  EXPECT_NE(k, std::string::npos) << marker;
  if (k == std::string::npos) return text;
  const std::size_t e = text.find('\n', k);
  return e == std::string::npos ? text : text.substr(0, e + 1);
}

inline const job::Atom_Record& atom(int g) { return job::Atom(g); }
inline float P(int g, int k) { return job::Atom(g).P[static_cast<std::size_t>(k - 1)]; }
inline float C(int g, int k) { return job::Atom(g).C[static_cast<std::size_t>(k - 1)]; }

}  // namespace refine::control::test

#endif
