// libFuzzer entry of Read_PRF_File: the input is the profile file; its first
// byte also picks the name (".prf", ".pln"), and a pair-distribution file
// may name the pair file "p.pairs" beside it, which holds the same input.
#include "profile_tools/fuzz/fuzz_profile_tools_input.h"
#include "profile_tools/readers/profile_tools_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plot::profile_tools;
  const bool peak = size > 0 && (data[0] & 1) != 0;
  fuzz::input_file(data, size, "p.pairs");
  const std::string name = fuzz::input_file(data, size, peak ? "in.pln" : "in.prf");
  Diffraction_Pattern_Type mono;
  PRF_Profile_Type prf;
  bool error = false;
  std::string message(200, ' ');
  Read_PRF_File(name, mono, prf, error, message);
  if (error && tavelox::textio::is_blank(message)) __builtin_trap();
  if (!error) {
    const auto npts = static_cast<std::size_t>(mono.Npts);
    if (mono.Npts < 0 || mono.X.size() < npts || mono.Y.size() < npts || mono.Ycalc.size() < npts) __builtin_trap();
    const auto nref = static_cast<std::size_t>(prf.Nref);
    if (prf.Nref < 0 || prf.Refl_Pos.size() != nref || prf.Refl_Label.size() != nref ||
        prf.Refl_Phase.size() != nref || prf.Refl_Code.size() != nref)
      __builtin_trap();
    if (prf.Nexcl < 0 || prf.Nexcl > kMaxExcludedRegions || prf.Nphases > kMaxPhases) __builtin_trap();
  }
  return 0;
}
