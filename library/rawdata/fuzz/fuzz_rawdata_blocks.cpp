// libFuzzer entry of the block locator and every block reader over every
// located block (and over a few start lines the table does not hold).
#include "rawdata/fuzz/fuzz_rawdata_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::rawdata;
  // The table, the value arrays and the fault state are globals, so they are reset before each
  // input to make a finding reproducible from that input alone.
  Reset_Rawdata();
  const Numor_Lines lines = fuzz::fuzz_lines(data, size);
  Count_Numor_Blocks(lines, lines.size());
  Locate_Numor_Blocks(lines, lines.size());
  for (int kind = 0; kind < 7; ++kind) {
    // Runs one occurrence past M, so the readers also get the start and end that the table returns
    // for a block it does not hold.
    for (int occ = 1; occ <= Numor_Block_Table.M + 1; ++occ) {
      const int start = Numor_Block_Table.Start(kind, occ);
      const int end = Numor_Block_Table.End(kind, occ);
      int a = 0, b = 0, c = 0, d = 0, e = 0;
      std::string text(1024, ' ');
      switch (kind) {
        case kBlockR: Read_R_Block(lines, start, end, a, b); break;
        case kBlockA: Read_A_Block(lines, start, end, a, text); break;
        case kBlockS: Read_S_Block(lines, start, end, a, b, c, d, e); break;
        case kBlockF: Read_F_Block(lines, start, end); break;
        case kBlockI: Read_I_Block(lines, start, end); break;
        case kBlockJ: Read_J_Block(lines, start, end); break;
        default: Read_V_Block(lines, start, end); break;
      }
      // A fault is an acceptable outcome of a read; only one whose message lacks the line traps.
      fuzz::check_fault();
      // The text buffer belongs to the caller and must keep its length whatever the block says.
      if (text.size() != 1024) __builtin_trap();
      // Each counter must match its array after every read, failed ones included; a negative
      // counter becomes huge in the cast and traps too.
      if (static_cast<std::size_t>(N_Block_Int_Values) != Block_Int_Values.size() ||
          static_cast<std::size_t>(N_Block_Real_Values) != Block_Real_Values.size() ||
          static_cast<std::size_t>(N_Block_Text_Lines) != Block_Text_Lines.size())
        __builtin_trap();
    }
  }
  return 0;
}
