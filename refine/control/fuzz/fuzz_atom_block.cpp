// libFuzzer entry of the atom-block reader: the first four bytes choose the
// phase (its number, atom kind, atom count, Jdi, Nvk, layer axis and the
// atoms of the phases before it), the rest is the control text on unit 1.
// Any crash, leak or undefined behaviour is a finding; the job's phase areas,
// the scanner and the front end's record are reset between inputs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/control/control_atoms.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
  static constexpr std::array<int, 16> kKinds = {0, 2, -2, 6, -6, 4, -4, 10, -10, 15, -15, 1, -1, 5, 3, 7};
  if (size < 4) return 0;
  job::Job_Data& j = job::Job();
  job::Reset_Phase_Data(j.Phase_Areas);
  j.Reader = job::Control_File_Reader_State{};
  tavelox::strings::Reset_FindFMT_State();
  job::Reset_Front_End();

  const int n = 1 + data[2] % 3;
  for (int t = 1; t < n; ++t) job::Phase(t).Nat = (data[2] >> 4) * 55;
  job::Phase_Control& p = job::Phase(n);
  p.Jbt = kKinds[data[0] % kKinds.size()];
  p.Nat = data[1] % 16;
  p.Layer_Axis = (data[2] >> 2) % 4;
  p.Jdi = (data[3] & 1) ? 2 : 0;
  p.Nvk = (data[3] >> 1) % 4;
  j.Control.Nph = 3;
  job::Phase_Pattern(n, 1).Nsp_Ref = (data[3] >> 3) % 4;

  tavelox::textio::open_unit_text(1, std::string(reinterpret_cast<const char*>(data + 4), size - 4));
  control::Read_Atom_Block(n, p.Nat);
  if (tavelox::strings::FindFMT_Error_Code == 0) control::Read_Special_Reflections(n, 1);
  tavelox::textio::close_unit(1);
  return 0;
}
