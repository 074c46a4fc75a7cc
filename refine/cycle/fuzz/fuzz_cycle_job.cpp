// libFuzzer harness of the close of a cycle over arbitrary job data: the
// input sets the counts and switches of a small job (phases, atoms, vectors,
// special reflections, excluded regions, background model, profile function,
// scattering variable), parameter numbers and multipliers (also past the
// arrays), the solution (any float, NaN and infinities included) and the
// reflection and point arrays; End_Of_Cycle_Results then shifts and lists it
// all and Phase_R_Factors partitions it. Every input must end in a listing
// or a reported stop, never in a crash or an access past an array. The job's
// areas carry over from input to input (each input sets the fields it
// draws): the runs explore the states that inputs leave, so an input the
// fuzzer writes out need not give its fault alone; such a fault is pinned
// by a test of its own.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"

namespace {

namespace job = refine::job;
constexpr int kPar = 16, kPoints = 64, kRefl = 16;

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t u8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  int small(int lo, int hi) { return lo + u8() % (hi - lo + 1); }
  float real() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
  }
  // A value of ordinary size most of the time, any bit pattern sometimes.
  float value() { return u8() < 32 ? real() : static_cast<float>(static_cast<std::int8_t>(u8())) / 16.0f; }
};

void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  // The listings write the job's files: in a folder of the process's own,
  // never in the folder the harness is run from.
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec) / ("fuzz_cycle_job_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  std::filesystem::current_path(dir, ec);
  if (ec) std::abort();
  job::Reset_Job();
  refine::codes::Reset_Codes();
  auto& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = kPoints;
  j.Sizes.MaxREFLX = kRefl;
  j.Sizes.MaxPARAM = kPar;
  j.Sizes.MaxOVERL = 4;
  if (!job::Allocate_Dynamic_Arrays()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_up_once();
  refine::cycle::Reset_Cycle();
  job::Reset_Front_End();
  Bytes b{data, size};
  auto& j = job::Job();
  auto& c = j.Control;
  c.Nph = b.small(-2, 18);
  c.NCY = b.small(0, 3);
  c.Sho = b.small(0, 1);
  c.Rpa = b.small(-1, 1);
  c.Nre = b.small(0, 2) * 4;
  c.NLI = b.small(0, 2);
  c.Dum = b.small(0, 3);
  c.Cry = b.small(0, 1) * 4 * b.small(0, 1);
  c.Opt = b.small(0, 1) == 1;
  c.Refined_Parameter_Count = b.small(-1, kPar + 4);
  c.R_at = c.R_an = c.R_pr = c.R_gl = b.value();
  j.Sizes.NPTS[0] = b.small(-4, kPoints + 8);
  auto& p = job::Pattern(1);
  p.Uni = std::array<int, 5>{0, 1, 2, 10, 7}[static_cast<std::size_t>(b.small(0, 4))];
  p.Nba = b.small(-1, 300);
  p.Nba_Sign = b.small(0, 1) == 1 ? -1 : 1;
  p.MORE = b.small(0, 3);
  p.N_Back_Profiles = b.small(-2, 14);
  p.Nex = b.small(-2, 40);
  p.Nor = b.small(0, 3);
  p.Inc_Spect = b.small(0, 80);
  p.Abs_Model = b.small(0, 2);
  p.Det_Eff = b.small(0, 1);
  p.Thmin = b.value();
  p.Step = b.value();
  p.Const_Step = b.small(0, 1);
  p.Wdt = b.value();
  p.Fourier_Window = b.value();
  p.AsyLim = b.value();
  p.Pattern_Ymax = b.value();
  for (int e = 0; e < 4; ++e) {
    p.Excl_Low[static_cast<std::size_t>(e)] = b.value();
    p.Excl_High[static_cast<std::size_t>(e)] = b.value();
  }
  for (int k = 1; k <= 3; ++k) {
    auto& pc = job::Phase(k);
    pc.Nat = b.small(-3, 900);
    pc.Jbt = b.small(-16, 16);
    pc.Nvk = b.small(0, 40);
    pc.Furth = b.small(0, 1800);
    pc.Str = b.small(0, 4);
    pc.Sol = b.small(0, 1);
    pc.N_Domains = b.small(0, 30);
    pc.Layer_Axis = b.small(0, 4);
    pc.Atom_Data_Level = b.small(0, 4);
    pc.Dis = b.small(0, 3);
    pc.Ang = b.small(0, 3);
    pc.Laue = b.small(0, 14);
    pc.DepMat = b.small(0, 1);
    pc.MagMat = b.small(0, 1);
    auto& ms = job::Microstructure(k);
    ms.Strain_Model = b.small(-3, 15);
    ms.Size_Model = b.small(-12, 32);
    ms.ModS = std::array<int, 6>{1, -3, -12, 101, 114, 0}[static_cast<std::size_t>(b.small(0, 5))];
    auto& pp = job::Phase_Pattern(k, 1);
    pp.Contribution = b.small(0, 1);
    pp.Npr = b.small(0, 13);
    pp.Irf = b.small(-4, 4);
    pp.Nrefl = b.small(-2, kRefl + 4);
    pp.Nsp_Ref = b.small(0, 300);
    pp.naxes = b.small(-1, 9);
    pp.Num_ScaleFact = b.small(0, 30);
    pp.Ph_Shift = b.small(0, 1);
    for (int s = 0; s < 6; ++s) {
      auto& sl = j.Phase_Parameters.slot(k, 1, b.small(1, 120));
      sl.Value = b.value();
      sl.Multiplier = b.value();
      sl.Number = b.small(-2, kPar + 4);
    }
  }
  for (int g = 1; g <= 4; ++g) {
    auto& a = job::Atom(b.small(1, 830));
    const auto i = static_cast<std::size_t>(b.small(0, 63));
    a.P[i] = b.value();
    a.M[i] = b.value();
    a.N[i] = b.small(-2, kPar + 4);
    a.Nki = b.small(-1, 9);
    a.N_t = b.small(0, 5);
    a.Vek = b.small(0, 2);
  }
  for (int s = 0; s < 4; ++s) {
    auto& g = refine::job::Global_Slot(1, b.small(1, 300));
    g.Value = b.value();
    g.Multiplier = b.value();
    g.Number = b.small(-2, kPar + 4);
  }
  auto& arr = j.Arrays;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kPar); ++i) {
    arr.VX(i) = b.value();
    arr.RJAC(i, i) = b.value();
    arr.NUMPAR(i) = b.small(0, 1);
    arr.VLIM1(i) = b.value();
    arr.VLIM2(i) = b.value();
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(kRefl); ++k) {
    arr.IREFS(k, 0) = static_cast<int>(static_cast<std::uint32_t>(b.u8()) << 24 | static_cast<std::uint32_t>(b.u8()) << 8);
    for (std::size_t q = 0; q < 6; ++q) arr.REFS(k, q, 0) = b.value();
    arr.FF(k, 0) = b.value();
    arr.CORR(k, 0) = b.value();
    arr.HALFL(k, 0) = b.value();
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(kPoints); ++i) {
    arr.TXV(i, 0) = b.value();
    arr.Y(i, 0) = b.value();
    arr.YC(i, 0) = b.value();
    arr.KR(i, 0) = b.small(0, 2);
  }
  for (int u : {7, 8, 2}) tavelox::textio::open_unit_capture(u);
  refine::cycle::End_Of_Cycle_Results(b.small(1, 3), b.small(0, 1) == 1 ? 123 : 0);
  refine::cycle::Phase_R_Factors(true, 1);
  tavelox::textio::Reset_Units();
  return 0;
}
