// ObjCryst++ beside us on the 212-parameter job of the cycle benchmark
// (refine/cycle/tests/data/cycle/large_iso.vmf, scripts/cycle/make_large_jobs.py):
// P 1 21/c 1, 50 isotropic atoms of C, N, O, S and Fe, neutrons of 1.54 A,
// 2theta 5..120 in steps of 0.01 (11,501 points), pseudo-Voigt peaks.
// The structure (cell, atoms, Biso, occupancies, U V W, eta) is read from
// the control file itself, so both programs compute the same structure.
//
//   BM_Ours_Cycle_One_Thread    one least-squares cycle on one thread: the
//                               pattern as a refinement forms it (reflection
//                               and point stages with the derivatives of 212
//                               parameters, normal equations, solution)
//   BM_ObjCryst_Pattern         ObjCryst++'s calculated powder pattern alone
//                               (PowderPattern::GetPowderPatternCalc after an
//                               atom moved: structure factors and profiles)
//   BM_ObjCryst_Pattern_Profiles_Too  the same with the peak width moved too
//                               (every profile formed again)
//   BM_ObjCryst_Structure_Factors  ObjCryst++'s F^2 of the pattern's reflections
//                               (DiffractionDataSingleCrystal) after an atom moved
//   BM_Ours_Structure_Factors   our list route (Compute_SF_Of_List, neutrons)
//                               on the same reflections and atoms
//   BM_Ours_Pattern_One_Thread  our calculated pattern alone: the same job
//                               as a calculation (no derivatives), one thread;
//                               first checked point by point against
//                               ObjCryst++'s pattern (counter pattern_vs_peer)
//
// ObjCryst++ (Debian libobjcryst-dev) is a benchmark-only peer, built when
// found; ObjCryst++ keeps Biso per scattering power, so each atom has its own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ObjCryst/ObjCryst/Atom.h"
#include "ObjCryst/ObjCryst/Crystal.h"
#include "ObjCryst/ObjCryst/DiffractionDataSingleCrystal.h"
#include "ObjCryst/ObjCryst/PowderPattern.h"
#include "ObjCryst/ObjCryst/ScatteringPower.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/maths_threads.h"
#include "platform/os/os_clock.h"
#include "refine/control/control_read.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"
#include "refine/search/search_assembly.h"
#include "refine/setup/setup_run.h"
#include "spacegroups/symmetry_build.h"
#include "structure_factors/sfac.h"

#include "cycle_bench_job.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDeg = 3.14159265358979323846 / 180.0;
const fs::path kData = fs::path(TAVELOX_SOURCE_DIR) / "refine/cycle/tests/data/cycle";
const char* const kCode = "large_iso";

// The structure of the control file.
struct Job_Structure {
  std::array<double, 6> cell{};
  struct Atom {
    std::string label, type;
    double x = 0, y = 0, z = 0, biso = 0, occ = 1;
  };
  std::vector<Atom> atoms;
  double lambda = 0, u = 0, v = 0, w = 0, eta = 0, zero = 0;
  double first = 5.0, step = 0.01;
  long points = 11501;
};

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> out;
  for (double d; in >> d;) out.push_back(d);
  return out;
}

const Job_Structure& structure() {
  static const Job_Structure s = [] {
    Job_Structure r;
    std::ifstream in(kData / (std::string(kCode) + ".vmf"));
    if (!in) throw std::runtime_error("cannot read the control file of " + std::string(kCode));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.rfind("! Lambda1", 0) == 0) r.lambda = numbers(lines[i + 1]).at(0);
      if (l.rfind("!  Zero ", 0) == 0) r.zero = numbers(lines[i + 1]).at(0);
      if (l.find("#Cell Info") != std::string::npos) {
        const auto c = numbers(lines[i + 1]);
        for (std::size_t k = 0; k < 6; ++k) r.cell[k] = c.at(k);
      }
      if (l.rfind("!  Scale", 0) == 0) r.eta = numbers(lines[i + 1]).at(1);
      if (l.rfind("!       U ", 0) == 0) {
        const auto c = numbers(lines[i + 1]);
        r.u = c.at(0), r.v = c.at(1), r.w = c.at(2);
      }
      if (l.rfind("!Atom   Typ", 0) == 0) {
        for (std::size_t j = i + 1; j + 1 < lines.size() && lines[j][0] != '!'; j += 2) {
          std::istringstream a(lines[j]);
          Job_Structure::Atom atom;
          a >> atom.label >> atom.type >> atom.x >> atom.y >> atom.z >> atom.biso >> atom.occ;
          r.atoms.push_back(atom);
        }
      }
    }
    if (r.atoms.empty() || r.lambda <= 0) throw std::runtime_error("no atoms or wavelength in the control file");
    return r;
  }();
  return s;
}

// "FE" as the element symbol "Fe".
std::string element(const std::string& type) {
  std::string e = type.substr(0, 1);
  for (std::size_t i = 1; i < type.size(); ++i)
    e += static_cast<char>(std::tolower(static_cast<unsigned char>(type[i])));
  return e;
}

// ObjCryst++'s crystal, powder pattern and single-crystal data of the structure.
struct Peer {
  ObjCryst::Crystal* crystal = nullptr;
  ObjCryst::PowderPattern* pattern = nullptr;
  ObjCryst::PowderPatternDiffraction* diffraction = nullptr;
  ObjCryst::DiffractionDataSingleCrystal* single = nullptr;
};

Peer& peer() {
  static Peer p = [] {
    const Job_Structure& s = structure();
    Peer r;
    r.crystal = new ObjCryst::Crystal(s.cell[0], s.cell[1], s.cell[2], s.cell[3] * kDeg, s.cell[4] * kDeg,
                                      s.cell[5] * kDeg, "P 1 21/c 1");
    for (const auto& a : s.atoms) {
      auto* sp = new ObjCryst::ScatteringPowerAtom(a.label + "_sp", element(a.type), a.biso);
      r.crystal->AddScatteringPower(sp);
      r.crystal->AddScatterer(new ObjCryst::Atom(a.x, a.y, a.z, a.label, sp, a.occ));
    }
    // ObjCryst++ by default scales down the occupancy of atoms of one element
    // closer than 1 A (a device of its global optimisation); the job's random
    // structure has such pairs, which a refinement and our sums count in full.
    r.crystal->SetUseDynPopCorr(0);
    r.pattern = new ObjCryst::PowderPattern;
    r.pattern->SetRadiationType(ObjCryst::RAD_NEUTRON);
    r.pattern->SetWavelength(s.lambda);
    r.pattern->SetPowderPatternPar(s.first * kDeg, s.step * kDeg, s.points);
    // The job's zero shift (2theta of a peak = 2theta of the reflection +
    // zero, in both programs).
    r.pattern->SetXZero(s.zero * kDeg);
    CrystVector_REAL obs(s.points);
    obs = 1;
    r.pattern->SetPowderPatternObs(obs);
    r.diffraction = new ObjCryst::PowderPatternDiffraction;
    r.diffraction->SetCrystal(*r.crystal);
    r.pattern->AddPowderPatternComponent(*r.diffraction);
    r.diffraction->SetReflectionProfilePar(ObjCryst::PROFILE_PSEUDO_VOIGT, s.w * kDeg * kDeg, s.u * kDeg * kDeg,
                                           s.v * kDeg * kDeg, s.eta, 0.0);
    r.pattern->Prepare();
    r.pattern->GetPowderPatternCalc();
    r.single = new ObjCryst::DiffractionDataSingleCrystal(*r.crystal);
    r.single->SetRadiationType(ObjCryst::RAD_NEUTRON);
    r.single->SetWavelength(s.lambda);
    r.single->SetHKL(r.diffraction->GetH(), r.diffraction->GetK(), r.diffraction->GetL());
    r.single->GetFhklCalcSq();
    return r;
  }();
  return p;
}

// Each timed call sees a moved atom (ObjCryst++ recomputes only what changed).
void move_first_atom(int iteration) {
  const Job_Structure& s = structure();
  peer().crystal->GetScatt(0).SetX(s.atoms[0].x + ((iteration & 1) != 0 ? 1.0e-4 : -1.0e-4));
}

void BM_ObjCryst_Pattern(benchmark::State& st) {
  Peer& p = peer();
  int it = 0;
  for (auto _ : st) {
    move_first_atom(++it);
    const CrystVector_REAL& calc = p.pattern->GetPowderPatternCalc();
    benchmark::DoNotOptimize(calc.data());
  }
  st.counters["points"] = static_cast<double>(p.pattern->GetNbPoint());
  st.counters["reflections"] = static_cast<double>(p.diffraction->GetNbRefl());
}
BENCHMARK(BM_ObjCryst_Pattern)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the peak width W moved too: every profile computed again
// beside the structure factors (the whole pattern from its parameters).
void BM_ObjCryst_Pattern_Profiles_Too(benchmark::State& st) {
  Peer& p = peer();
  ObjCryst::RefinablePar& w = p.diffraction->GetProfile().GetPar("W");
  const double w0 = w.GetValue();
  int it = 0;
  for (auto _ : st) {
    move_first_atom(++it);
    w.SetValue(w0 * ((it & 1) != 0 ? 1.0001 : 0.9999));
    const CrystVector_REAL& calc = p.pattern->GetPowderPatternCalc();
    benchmark::DoNotOptimize(calc.data());
  }
  w.SetValue(w0);
  st.counters["points"] = static_cast<double>(p.pattern->GetNbPoint());
  st.counters["reflections"] = static_cast<double>(p.diffraction->GetNbRefl());
}
BENCHMARK(BM_ObjCryst_Pattern_Profiles_Too)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObjCryst_Structure_Factors(benchmark::State& st) {
  Peer& p = peer();
  int it = 0;
  for (auto _ : st) {
    move_first_atom(++it);
    const CrystVector_REAL& f2 = p.single->GetFhklCalcSq();
    benchmark::DoNotOptimize(f2.data());
  }
  st.counters["reflections"] = static_cast<double>(p.single->GetNbRefl());
}
BENCHMARK(BM_ObjCryst_Structure_Factors)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace sf = tavelox::structure_factors;

struct Ours_List {
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atm;
  tavelox::reflections::Reflection_List_Type reflex;
};

Ours_List& ours_list() {
  static Ours_List r = [] {
    const Job_Structure& s = structure();
    Ours_List o;
    tavelox::cell::Set_Unit_Cell(
        {static_cast<float>(s.cell[0]), static_cast<float>(s.cell[1]), static_cast<float>(s.cell[2])},
        {static_cast<float>(s.cell[3]), static_cast<float>(s.cell[4]), static_cast<float>(s.cell[5])}, o.cell);
    tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", o.spg);
    tavelox::atoms::Allocate_Atom_List(static_cast<int>(s.atoms.size()), o.atm);
    for (std::size_t i = 0; i < s.atoms.size(); ++i) {
      auto& a = o.atm.Atom[i];
      const std::string e = element(s.atoms[i].type);
      a.Lab = s.atoms[i].label;
      a.Sfac_Symb = e;
      a.Chem_Symb = e;
      a.X = {static_cast<float>(s.atoms[i].x), static_cast<float>(s.atoms[i].y), static_cast<float>(s.atoms[i].z)};
      a.Occ = static_cast<float>(s.atoms[i].occ);
      a.Biso = static_cast<float>(s.atoms[i].biso);
    }
    const Peer& p = peer();
    for (long k = 0; k < p.diffraction->GetNbRefl(); ++k) {
      tavelox::reflections::Reflection_Type ref;
      ref.H = {static_cast<int>(std::lround(p.diffraction->GetH()(k))),
               static_cast<int>(std::lround(p.diffraction->GetK()(k))),
               static_cast<int>(std::lround(p.diffraction->GetL()(k)))};
      ref.Mult = 1;
      ref.S = tavelox::reflections::SinTheta_Over_Lambda_I(ref.H, o.cell);
      o.reflex.Ref.push_back(ref);
    }
    o.reflex.NRef = static_cast<int>(o.reflex.Ref.size());
    sf::Prepare_SF_Tables(o.reflex, o.atm, o.spg, "NEU", static_cast<float>(s.lambda));
    return o;
  }();
  return r;
}

// Our |F|^2 beside ObjCryst++'s on every reflection, untimed, before our
// timing: the largest difference relative to the largest F^2 (ObjCryst++
// takes its own scattering lengths, in fm; ours are in 10^-12 cm).
double peer_f2_difference() {
  Ours_List& o = ours_list();
  Peer& p = peer();
  peer().crystal->GetScatt(0).SetX(structure().atoms[0].x);
  sf::Compute_SF_Of_List(o.atm, o.spg, o.reflex, "NEU");
  const CrystVector_REAL& f2 = p.single->GetFhklCalcSq();
  double diff = 0.0, size = 0.0;
  for (long k = 0; k < p.single->GetNbRefl(); ++k) {
    const double ours = 100.0 * static_cast<double>(o.reflex.Ref[k].Fc) * o.reflex.Ref[k].Fc;
    diff = std::max(diff, std::abs(ours - f2(k)));
    size = std::max(size, static_cast<double>(f2(k)));
  }
  return diff / size;
}

void BM_Ours_Structure_Factors(benchmark::State& st) {
  Ours_List& o = ours_list();
  const double difference = peer_f2_difference();
  st.counters["F2_vs_peer"] = difference;
  if (!(difference <= 1e-4)) {
    st.SkipWithError(("F^2 differs from ObjCryst++'s by " + std::to_string(difference) + " of the largest").c_str());
    return;
  }
  for (auto _ : st) {
    sf::Compute_SF_Of_List(o.atm, o.spg, o.reflex, "NEU");
    benchmark::DoNotOptimize(o.reflex.Ref[0].Fc);
  }
  st.counters["reflections"] = o.reflex.NRef;
}
BENCHMARK(BM_Ours_Structure_Factors)->Unit(benchmark::kMillisecond)->UseRealTime();

// The job's folder of this run.
cycle_bench::Run_Folder job_folder;

// The job read and set up as zt2k reads it (in a folder of its own), one cycle.
fs::path folder() {
  const fs::path f = fs::temp_directory_path() / ("sf_peers_bench_" + std::to_string(::getpid()));
  job_folder.path = f;
  if (!fs::exists(f / (std::string(kCode) + ".vmf"))) {
    fs::create_directories(f);
    for (const char* ext : {".vmf", ".dat"})
      fs::copy_file(kData / (std::string(kCode) + ext), f / (std::string(kCode) + ext),
                    fs::copy_options::overwrite_existing);
  }
  return f;
}

bool read_job() {
  using namespace refine;
  fs::current_path(folder());
  return cycle_bench::Read_Job_Here(kCode);
}

void BM_Ours_Cycle_One_Thread(benchmark::State& st) {
  using namespace refine;
  tavelox::maths::Set_Thread_Count(1);
  cycle_bench::Time_One_Cycle_Each(st, read_job);
  job::Reset_Run_Files();
  st.counters["parameters"] = job::Job().Control.Refined_Parameter_Count;
  st.counters["points"] = job::Job().Sizes.NPTS[0];
  tavelox::maths::Set_Thread_Count(0);
}
BENCHMARK(BM_Ours_Cycle_One_Thread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our calculated pattern (without its background) beside ObjCryst++'s, point
// by point, untimed, before our timing: one calculation of the job read
// afresh, ObjCryst++'s pattern at the same atoms and zero shift. The two
// normalise differently (our scale factor, scattering lengths in 10^-12 cm
// against fm, profile areas in degrees against radians), so ObjCryst++'s is
// scaled by its least-squares factor first; the largest difference after
// that, relative to our largest point. ObjCryst++ lists no reflection beyond
// the last point, whose tails we add to the last degree or so of the range:
// the points within kUpperEdge of the end are left out.
constexpr double kUpperEdge = 1.5;  // degrees 2theta, about four FWHM there

struct Pattern_Agreement {
  double difference = 1.0, scale = 0.0;
};

Pattern_Agreement peer_pattern_difference() {
  using namespace refine;
  Pattern_Agreement r;
  if (!read_job()) return r;
  job::Pattern(1).Job = 2;
  int abnormal = 0;
  cycle::Refinement_Cycles(abnormal, job::Job().Control.Refined_Parameter_Count);
  job::Reset_Run_Files();
  Peer& p = peer();
  p.crystal->GetScatt(0).SetX(structure().atoms[0].x);
  const CrystVector_REAL& calc = p.pattern->GetPowderPatternCalc();
  const CrystVector_REAL& x = p.pattern->GetPowderPatternX();
  const auto& a = job::Job().Arrays;
  const long n = job::Job().Sizes.NPTS[0];
  if (n != static_cast<long>(p.pattern->GetNbPoint())) return r;
  const double last = structure().first + structure().step * static_cast<double>(n - 1);
  long used = 0;
  double yp = 0.0, pp = 0.0, top = 0.0;
  for (long i = 0; i < n; ++i) {
    // The same points in both (2theta in degrees in ours, radians in ObjCryst++'s).
    if (std::abs(a.TXV(i, 0) - x(i) / kDeg) > 1e-3) return r;
    if (a.TXV(i, 0) > last - kUpperEdge) continue;
    yp += static_cast<double>(a.YC(i, 0)) * calc(i);
    pp += static_cast<double>(calc(i)) * calc(i);
    top = std::max(top, static_cast<double>(a.YC(i, 0)));
    ++used;
  }
  if (used == 0 || !(pp > 0.0)) return r;
  r.scale = yp / pp;
  double diff = 0.0;
  for (long i = 0; i < n; ++i)
    if (a.TXV(i, 0) <= last - kUpperEdge) diff = std::max(diff, std::abs(a.YC(i, 0) - r.scale * calc(i)));
  r.difference = diff / top;
  return r;
}

// The same job as a calculation alone (the pattern's Job set to 2 once read):
// the reflection and point stages without derivatives and normal equations,
// on one thread, the figure beside ObjCryst++'s calculated pattern.
void BM_Ours_Pattern_One_Thread(benchmark::State& st) {
  using namespace refine;
  tavelox::maths::Set_Thread_Count(1);
  const Pattern_Agreement agreement = peer_pattern_difference();
  st.counters["pattern_vs_peer"] = agreement.difference;
  st.counters["peer_scale"] = agreement.scale;
  if (!(agreement.difference <= 3e-3)) {
    st.SkipWithError(("the pattern differs from ObjCryst++'s by " + std::to_string(agreement.difference) +
                      " of the largest point after scaling")
                         .c_str());
    tavelox::maths::Set_Thread_Count(0);
    return;
  }
  cycle_bench::Time_One_Cycle_Each(st, [] {
    const bool ok = read_job();
    job::Pattern(1).Job = 2;
    return ok;
  });
  job::Reset_Run_Files();
  st.counters["points"] = job::Job().Sizes.NPTS[0];
  tavelox::maths::Set_Thread_Count(0);
}
BENCHMARK(BM_Ours_Pattern_One_Thread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
