// libFuzzer harness of the twin law: the input is split into lines and read
// as a control file (its TWIN block included); a law that was read is listed
// with a cell and its domains are asked for a few reflections, with and
// without the twin group. Every input must end in a listing or a reported
// error, never a crash, a write past the 24 domains or a zero index line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "reduction/reduce/reduce.h"
#include "spacegroups/symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace reduction::reduce;
  std::vector<std::string> lines{"fuzz", "INPFIL x", "OUTFIL y", "TWIN "};
  lines.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[i]));
  }
  Reduction_Settings s;
  if (!Read_Control_File(lines, "fuzz.red", s) || !s.Twin) return 0;
  if (s.Twin_Law.N_Domains > kMaxTwinDomains) std::abort();
  tavelox::cell::Set_Unit_Cell({5.1f, 6.2f, 7.3f}, {90.0f, 104.0f, 90.0f}, s.Cell);
  std::vector<std::string> out;
  if (!Write_Twin_Law_Info(s.Twin_Law, &s.Cell, out)) return 0;
  s.Twin_Law.Lambda = 1.0f;
  tavelox::symmetry::SpaceGroup_Type g;
  tavelox::symmetry::Set_SpaceGroup("I m m m", g);
  Observation_Table table;
  Merge_Result merge;
  const float hs[][3] = {{1, 2, 3}, {0, 0, 0}, {0.5f, 0, 0}, {-3, 1, 7}};
  for (const auto& h : hs) {
    Observation o;
    o.H = {h[0], h[1], h[2]};
    o.Intensity = 10.0f;
    o.Sigma = 1.0f;
    o.Two_Theta = 20.0f;
    o.Angles = {10.0f, 5.0f, 30.0f};
    Merged_Group m;
    m.Ini = m.Fin = static_cast<int>(table.Obs.size());
    m.Mean = 10.0f;
    m.Sigma = 1.0f;
    table.Obs.push_back(o);
    merge.Groups.push_back(m);
  }
  const tavelox::symmetry::SpaceGroup_Type* const groups[] = {nullptr, &g};
  for (const tavelox::symmetry::SpaceGroup_Type* spg : groups) {
    const Twin_Output t = Twin_Int_File_Lines(s, table, merge, spg);
    for (std::size_t i = 3; i < t.Int_Lines.size(); ++i)
      if (t.Int_Lines[i].rfind("   0   0   0", 0) == 0) std::abort();
  }
  tavelox::maths::Reset_Maths_State();
  return 0;
}
