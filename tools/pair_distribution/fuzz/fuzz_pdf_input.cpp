// libFuzzer entry of Pairolin's input reader: the input is written as a tvl
// file of its own and read with its pattern and phase blocks, cell atoms and
// pair weights; its first line is also parsed as a chemical formula. Any
// crash, leak, write past an array or undefined behaviour is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "tools/pair_distribution/pair_distribution.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pd = tools::pair_distribution;
  namespace tx = tavelox::textio;
  constexpr std::size_t kMaxInput = 1 << 15;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  static const std::string code =
      std::filesystem::temp_directory_path().string() + "/fuzz_pdf_input_" + std::to_string(getpid());
  { std::ofstream(code + ".tvl", std::ios::binary) << text; }
  pd::Reset_PDF_Job();
  tavelox::structure_io::Reset_Structure_IO();
  pd::PDF_Job_Data.Pdf_Out_Unit = 61;
  pd::PDF_Job_Data.Console_Unit = 62;
  tx::open_unit_capture(61);
  tx::open_unit_capture(62);
  bool ok = false;
  pd::Read_PDF_Input(code, "TVL", ok);
  if (ok) pd::Set_PDF_Scattering(ok);
  std::vector<std::string> symbols(20, "  ");
  std::vector<float> counts(20, 0.0f);
  int n = 0, d = 0;
  pd::Parse_Chemical_Formula(text.substr(0, text.find('\n')), symbols, counts, &n, &d);
  if (n > 20 || d > n) __builtin_trap();
  tx::close_unit(61);
  tx::close_unit(62);
  return 0;
}
