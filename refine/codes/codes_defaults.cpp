// Run defaults: a one-phase, one-pattern X-ray pattern calculation with
// copper K-alpha radiation; every field not set here starts at 0, false or
// blanks. Dynamic arrays keep their allocation and are only cleared.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "refine/codes/codes.h"

namespace refine::codes {

using job::Job;

namespace {

template <class T>
T cleared() {
  return T{};
}
template <>
char cleared<char>() {
  return ' ';
}
template <>
job::Weight_Record cleared<job::Weight_Record>() {
  return {false, {}};
}

// Whether the allocation's fill of an array of T (T{}, blanks for the
// characters of the codes) is its cleared value, bit for bit.
template <class T>
bool allocated_cleared() {
  T allocated{};
  if constexpr (std::is_same_v<T, char>) allocated = ' ';
  const T clear = cleared<T>();
  return std::memcmp(&allocated, &clear, sizeof(T)) == 0;
}

}  // namespace

void Set_Run_Defaults_Global() {
  job::Run_Control& c = Job().Control;
  c.Nph = 1;
  c.Vmf = 1;
  c.NCY = 1;
  c.Refined_Parameter_Count = 0;
  c.Nre = 0;
  c.Cry = 0;
  c.Aut = false;
  c.Num_Ref = 0;
  for (auto& p : Job().Phase_Areas.Phases) p.SpRef_Base = job::kDefaultSpRefBase;
}

void Default_Run_Pattern_Control() {
  job::Job_Data& j = Job();
  for (std::size_t q = 0; q < j.Patterns.size(); ++q) {
    job::Pattern_Control& p = j.Patterns[q];
    p = job::Pattern_Control{};
    p.Job = 2;
    p.Npr = 7;
    p.Ioc = 1;
    p.Prf = 1;
    p.Iabscor = 2;
    p.Thmin = 1.0f;
    p.Step = 0.02f;
    p.Thmax = 150.0f;
    p.Bkpos = 40.0f;
    p.Wdt = 8.0f;
    p.Cthm = 0.91f;
    p.Variance_Scale = 1.0f;
    p.Correction_Kinds = {1, 1};
    for (auto& table : p.Correction_Coefficients) table.fill(1.0f);
    p.Ratio = {0.0f, 0.0f};
  }
  job::Pattern_Control& first = j.Patterns[0];
  first.Lambda1 = 1.54056f;
  first.Lambda2 = 1.54439f;
  first.Ratio = {1.0f, 0.5f};
  job::Run_Control& c = j.Control;
  c.Eps = 0.1f;
  c.R_at = c.R_an = c.R_pr = c.R_gl = 1.0f;
  c.Plot_Pattern = 1;
}

void Default_Phase_Control() {
  job::Job_Data& j = Job();
  for (auto& p : j.Phase_Areas.Phases) {
    p = job::Phase_Control{};
    p.Max_Amplitude = 2.0f;
    p.SpRef_Base = job::kDefaultSpRefBase;
  }
  for (auto& a : j.Phase_Areas.Atom_Data) {
    a.In = a.Fin = a.N_t = a.Spc = a.Mag = a.Vek = a.Nki = 0;
    a.Dep = {};
    a.Dvek = {};
  }
  for (auto& p : Areas().Phases) {
    p.Vectors = {};
    // The cell record is built again from the first pattern of this job.
    p.Cell = tavelox::cell::Cell_Type{};
    p.Cell_Filled = false;
  }
}

void Default_Phase_Pattern_Items() {
  job::Job_Data& j = Job();
  for (auto& pp : j.Phase_Areas.Phase_Patterns) pp = job::Phase_Pattern_Control{};
  job::Phase_Pattern(1, 1).Jtyp = 2;
  for (auto& p : j.Phase_Areas.Phases) p.Max_dst = 2.5f;
  for (auto& p : Areas().Phases) {
    p.Domains = Magnetic_Domain_Record{};
    p.Phase_Name_Line.clear();
    for (auto& l : p.Phase_Command_Lines) l.clear();
    p.Command_Line_Count = 0;
  }
}

void Default_Refinable_Values(Fresh_Arrays fresh) {
  job::Job_Data& j = Job();
  for (auto& a : j.Phase_Areas.Atom_Data) {
    a.P = {};
    a.C = {};
    a.N = {};
    a.M = {};
    a.Label.clear();
    a.Species.clear();
    a.Remark.clear();
  }
  j.Phase_Parameters.reset();
  job::Global_Parameters().reset();
  std::fill(Areas().Laue_Absorption.begin(), Areas().Laue_Absorption.end(), Parameter_Slot{});
  // After the slots are zeroed: the profile of phase 1 in pattern 1.
  job::Phase_Parameter_Table& t = j.Phase_Parameters;
  t.slot(1, 1, 1).Value = 0.001f;
  t.slot(1, 1, 3).Value = 0.004133f;
  t.slot(1, 1, 4).Value = -0.007618f;
  t.slot(1, 1, 5).Value = 0.006255f;
  t.slot(1, 1, job::phase_slot::kX).Value = 0.018961f;
  job::for_each_dynamic_array(j.Arrays, [fresh](std::string_view, auto& array) {
    if (!array.allocated()) return;
    using T = std::remove_reference_t<decltype(array(0))>;
    if (fresh == Fresh_Arrays::Yes && allocated_cleared<T>()) return;
    std::fill(array.span().begin(), array.span().end(), cleared<T>());
  });
}

void Default_Statistics_Tables() {
  job::Job_Data& j = Job();
  for (auto& r : j.Resolution) r = job::Resolution_Tables{};
  // The work values of the profile calculation: a second job of a sequence
  // must not start from the last point of the first.
  j.Profiles.Current_Profile_Values = job::Current_Profile_Values_Type{};
  Areas().Working_Cell = {};
  Areas().Working_Metric = {};
  Areas().Maximum_Lcode = 0;
}

void Set_Run_Defaults(Fresh_Arrays fresh) {
  Set_Run_Defaults_Global();
  Default_Run_Pattern_Control();
  Default_Phase_Control();
  Default_Phase_Pattern_Items();
  Default_Refinable_Values(fresh);
  Default_Statistics_Tables();
}

}  // namespace refine::codes
