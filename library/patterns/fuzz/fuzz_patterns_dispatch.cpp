// libFuzzer entry of Read_Diffraction_Pattern over every keyword: the first
// byte chooses the keyword (and the file's extension where the keyword looks
// at it), the rest is the file. Any crash, leak, undefined behaviour or
// failure without its file and line is a finding.
#include <array>

#include "patterns/fuzz/fuzz_patterns_file.h"

namespace {

struct Choice {
  const char* keyword;
  const char* extension;
};

constexpr std::array<Choice, 17> kChoices = {{{"KP2", ".dat"},
                                               {"NLS", ".dat"},
                                               {"NQ3", ".dat"},
                                               {"KP1", ".dat"},
                                               {"KP1OLD", ".dat"},
                                               {"DMC", ".dat"},
                                               {"SOCABIM", ".uxd"},
                                               {"XYSIGMA", ".xys"},
                                               {"XYSIGMA", ".gr"},
                                               {"GSAS", ".gsa"},
                                               {"GSASTOF3", ".gsa"},
                                               {"PANALYTICAL", ".csv"},
                                               {"PANALYTICAL", ".udf"},
                                               {"PANALYTICAL", ".jcp"},
                                               {"PANALYTICAL", ".xrdml"},
                                               {"TIMEVARIABLE", ".dat"},
                                               {"FreeFormat", ".dat"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Choice& c = kChoices[data[0] % kChoices.size()];
  tavelox::patterns::fuzz::run_dispatch(data + 1, size - 1, c.keyword, c.extension);
  return 0;
}
