// libFuzzer harness of the rigid-body set-up and structure factors: the bytes
// become the atom lines of a rigid-body phase (labels of free atoms and of
// groups of every kind, the 18 slots with finite, huge, infinite and NaN
// values, KIND), TLS values and refined items; both structure-factor routines
// and the Z-matrix builder must return (a bad group stops through the
// recording front end) without reading or writing outside any table.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections_rigid.h"
#include "spacegroups/symmetry_build.h"

namespace {

namespace rr = refine::reflections;
namespace job = refine::job;

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  float real() {
    const std::uint8_t tag = next();
    if ((tag & 0xE0u) == 0xE0u) {  // a raw bit pattern: NaN, infinities, denormals, huge
      std::uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits = (bits << 8) | next();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    const int v = static_cast<int>(static_cast<std::int8_t>(next())) * 256 + next();
    return static_cast<float>(v) / (tag & 1u ? 1000.0f : 100.0f);
  }
};

void set_up_job_once() {
  static bool done = false;
  if (done) return;
  done = true;
  job::Reset_Job();
  refine::codes::Reset_Codes();
  auto& pa = refine::codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({7.1f, 8.3f, 9.2f}, {90.0f, 101.0f, 90.0f}, pa.Cell, "A");
  auto& phase = job::Phase(1);
  phase.Jbt = 4;
  phase.Sym_Factor = 2.0f;
  phase.Sym_Factor2 = 4;
  auto& t = job::Species_Table(1);
  t.Species_Record[0] = {2.31f, 20.8439f, 1.02f, 10.2075f, 1.5886f, 0.5687f, 0.865f, 51.6512f, 0.2156f, 0.0f, 6.0f};
  auto& arrays = job::Job().Arrays;
  arrays.ASFA.assign({4, 1, 1}, 0, 0.0f);
  arrays.BSFA.assign({4, 1, 1}, 0, 0.0f);
  arrays.FHASEN.assign({4, 1, 1}, 0, 0.0f);
  arrays.DERIV.assign({64, 1, 1}, 0, 0.0f);
  job::Pattern(1).Fou = 1;
  job::Job().Cycle.Derivative_Switch = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_up_job_once();
  rr::Reset_Rigid_Body_State();
  rr::Rigid_Group_Data().Orientation_Written = true;
  job::recording_front_end().clear();
  Bytes b{data, size};
  const int nat = 1 + b.next() % 24;
  static const char* const kCodes[5] = {"Fe", "RB", "SA", "TL", "ZM"};
  for (int i = 1; i <= 24; ++i) {
    auto& a = job::Atom(i);
    a = job::Atom_Record{};
    if (i > nat) continue;
    const std::uint8_t l = b.next();
    const int number = (l / 5) % 7;
    std::string label = kCodes[l % 5];
    if (number > 0) label += std::to_string(number);
    if ((l & 0x80u) != 0) label += "A";  // not a group label
    a.Label = label;
    a.Species = (l & 0x40u) != 0 ? "O-2" : "C";
    a.Mag = static_cast<int>(b.next() % 5) - 1;
    a.N_t = b.next() % 3;
    for (int s = 0; s < 18; ++s) a.P[static_cast<std::size_t>(s)] = b.real();
    const std::uint8_t refined = b.next();
    for (int k = 0; k < 8; ++k)
      if ((refined >> k) & 1u) {
        const int slot = 1 + (b.next() % 18);
        a.N[static_cast<std::size_t>(slot - 1)] = 1 + b.next() % 64;
        a.M[static_cast<std::size_t>(slot - 1)] = 1.0f;
      }
    job::Species_Table(1).Atom_Species[static_cast<std::size_t>(i - 1)] = b.next() % 3;
  }
  for (int q = 1; q <= 21; ++q) job::Job().Phase_Parameters.slot(1, 1, rr::kTlsSlotBase + q).Value = b.next() / 1000.0f;
  job::Job().Control.Cry = static_cast<int>(b.next() % 5) - 2;
  const std::array<float, 3> h = {static_cast<float>(static_cast<std::int8_t>(b.next()) % 9),
                                  static_cast<float>(static_cast<std::int8_t>(b.next()) % 9),
                                  static_cast<float>(static_cast<std::int8_t>(b.next()) % 9)};
  const float s2 = b.real();
  auto& cycle = job::Job().Cycle.Cycle_Number;
  float y = 0.0f;
  ++cycle;
  rr::Nuclear_SF_Rigid_Body(1, 1, 1, 2, nat, 0, 2, h, s2, y);
  rr::Nuclear_SF_Rigid_Body_SA(1, 2, 1, 2, nat, 0, 2, h, s2, y);
  ++cycle;
  rr::Nuclear_SF_Rigid_Body_SA(1, 3, 1, 2, nat, 0, 1, h, s2, y);
  rr::Nuclear_SF_Rigid_Body(1, 4, 1, 2, nat, 0, 1, h, s2, y);
  return 0;
}
