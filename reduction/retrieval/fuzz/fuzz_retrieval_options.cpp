// libFuzzer harness of harvolin's command parser and instruction-file reader:
// the first byte chooses a single command or an instruction file; every
// command read is parsed, and a parsed one is grouped and named over eight
// numors with temperatures from the input. Every input must end in settings
// within their bounds or a reported refusal, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "reduction/retrieval/retrieval.h"

namespace {

void group_and_name(const std::uint8_t* data, std::size_t size) {
  using namespace reduction::retrieval;
  std::vector<int> numbers;
  std::vector<float> temps;
  for (int i = 0; i < 8; ++i) {
    numbers.push_back(100 + i);
    // Sample temperatures as instruments record them: 0 to 655.35 K.
    const std::size_t a = size > 0 ? static_cast<std::size_t>(i * 2) % size : 0;
    const std::size_t b = size > 0 ? static_cast<std::size_t>(i * 2 + 1) % size : 0;
    temps.push_back(size > 0 ? static_cast<float>(data[a] * 256 + data[b]) * 0.01f : 0.0f);
  }
  const Numor_Groups g = Group_Numors(numbers, temps, Retrieval_Options);
  std::string previous;
  for (int k = 1; k <= g.N_Groups && k <= 16; ++k) (void)Output_File_Name(k, g, numbers, temps, Retrieval_Options, previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace reduction::retrieval;
  namespace textio = tavelox::textio;
  if (size < 1) return 0;
  Reset_Retrieval();
  textio::open_unit_capture(textio::kStdOut);  // the messages, not shown
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  bool failure = true;
  if ((data[0] & 1) == 0) {
    Read_Command_Options(text, failure);
    if (!failure) group_and_name(data, size);
  } else {
    textio::open_unit_text(kInstructionUnit, text);
    std::string command;
    int processed = 0;
    bool first = true;
    while (Read_Instruction_Command(command, first, processed) == Instruction_Read::Command) {
      first = false;
      Read_Command_Options(command, failure);
      if (!failure) group_and_name(data, size);
    }
  }
  textio::Reset_Units();
  return 0;
}
