// libFuzzer harness of siftona's readers: the first byte chooses the file
// kind (0-9), a k vector and a transformation; the rest is split into lines,
// read as a control file and as a reflection file, then sorted and merged in
// P 21/c. Every input must end in a table within its bound or a reported
// error, never a crash or a write past an array.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "reduction/reduce/reduce.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace reduction::reduce;
  if (size < 1) return 0;
  const unsigned c = data[0];
  std::vector<std::string> lines(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[i]));
  }
  Reduction_Settings cs;
  (void)Read_Control_File(lines, "fuzz.red", cs);
  Reduction_Settings s;
  s.Hkl_Type = static_cast<int>(c % 10);
  tavelox::cell::Set_Unit_Cell({5.1f, 6.2f, 7.3f}, {90.0f, 104.0f, 90.0f}, s.Cell);
  s.Cell_Given = true;
  s.Lambda = 1.0f;
  s.Lambda_Given = true;
  if (c & 16) {
    s.K_Given = true;
    s.K = {0.5f, 0.0f, 0.25f};
  }
  if (c & 32) {
    s.T_Given = true;
    s.T = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  }
  s.Domain = (c & 64) != 0;
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  if (!Read_Reflections(lines, "fuzz.hkl", s, t)) return 0;
  if (t.Obs.size() > kMaxObservations) std::abort();
  Sort_And_Scale(t, 1.0f);
  Symmetry_Context sym;
  tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", sym.Spg);
  sym.K_Given = s.K_Given;
  if (s.K_Given) tavelox::symmetry::Group_And_Star_Of_K(s.K, sym.Spg, sym.Gk);
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  for (const Merged_Group& g : m.Groups)
    if (g.NEqv < 1 || g.NEqv > kMaxGroupMembers) std::abort();
  (void)Int_File_Lines(s, t, m, sym);
  (void)Rej_File_Lines(s, t, m);
  return 0;
}
