// A codeword the translation refuses (a number above MaxPARAM) is reported
// with the control-file line that gave it: the reader notes the line of
// every number it reads. Codes no line gave (set after the read) name none.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace test_control_code_lines {

void Reset_Code_Line_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
const bool kCodeLineResetRegistered = tavelox::test_support::register_reset(&Reset_Code_Line_State);

struct Code_Line_Case {
  const char* name;
  std::string from, to;  // the change made to xray_single.vmf
  std::string code;      // the refused code as the message shows it
};
void PrintTo(const Code_Line_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Code_Line_Case> code_line_cases() {
  return {
      {"atom_code", "                  0.00     0.00     0.00    41.00      0.00",
       "                  0.00     0.00     0.00  24000.00      0.00", "24000.00"},
      {"scale_code", "     11.00000     0.000     0.000", "  24000.00000     0.000     0.000", "24000.00"},
      {"cell_code", "   51.00000    0.00000    0.00000    0.00000", "99999.00000    0.00000    0.00000    0.00000",
       "99999.00"},
  };
}

class Code_Lines : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Code_Line_Case> {};

TEST_P(Code_Lines, ARefusedCodeNamesItsLine) {
  const Code_Line_Case& c = GetParam();
  write_file("job.dat", "data\n");
  const std::string text = replaced(fixture("xray_single.vmf"), c.from, c.to);
  job::Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  codes::Codewords_To_Parameters();
  EXPECT_EQ(error_code(), 100);
  const std::string m = joined_messages();
  EXPECT_NE(m.find("Error in a code: " + std::string(12 - c.code.size(), ' ') + c.code), std::string::npos) << m;
  EXPECT_NE(m.find(check_line(line_of(text, c.to))), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(Fixture, Code_Lines, ::testing::ValuesIn(code_line_cases()),
                         [](const ::testing::TestParamInfo<Code_Line_Case>& i) { return std::string(i.param.name); });

TEST_F(Code_Lines, ACodeNoLineGaveNamesNoLine) {
  write_file("job.dat", "data\n");
  job::Job().Files.Control_Code = "job";
  control_text(fixture("xray_single.vmf"));
  Read_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Global_Slot(1, 250).Code = 24000.0f;  // a slot no line of the file fills
  codes::Codewords_To_Parameters();
  EXPECT_EQ(error_code(), 100);
  EXPECT_EQ(joined_messages().find("Please check"), std::string::npos) << joined_messages();
}

}  // namespace test_control_code_lines
}  // namespace refine::control::test
