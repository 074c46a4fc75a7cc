// Codewords and parameter numbers: decoding into (number, multiplier) with
// VALX, the exclusions and the helix and last-domain rules, automatic numbers
// and the closing of gaps (one bitmap of used numbers and one renumbering
// map, so both are linear in the number of items), the way back to
// codewords, and the fixed-structure marks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_front_end.h"

namespace refine::codes {

namespace tio = tavelox::textio;
namespace str = tavelox::strings;
using job::Job;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Numbers far beyond any MaxPARAM saturate here, so that sums stay in range.
constexpr int kNumberCeiling = 1 << 28;

// These four clamps bound the loops below, so a negative or oversized count in the job data cannot
// drive a 1-based index past its table; such a count is cut without a message.
int phase_count() { return std::clamp(Job().Control.Nph, 0, job::kMaxPhases); }
int pattern_count() { return std::clamp(Job().Sizes.NPATT, 0, job::kMaxPatterns); }
int vector_count(int p) { return std::clamp(job::Phase(p).Nvk, 0, kMaxVectors); }
int domain_count(int p) { return std::clamp(Phase_Areas(p).Domains.N_Domains, 0, kMaxDomains); }

// The atoms of phase p: those before it and its own, held inside Atom_Data.
struct Atom_Range {
  int before = 0;
  int count = 0;
};
// Atoms of successive phases lie one after another, so the offset is the sum of the earlier
// counts, with negative ones taken as 0. With Nat of 10 and 5, phase 2 gives {10, 5}, which stands
// for atoms 11 to 15.
Atom_Range atom_range(int p) {
  int before = 0;
  for (int q = 1; q < p; ++q) before += std::max(job::Phase(q).Nat, 0);
  before = std::min(before, job::kMaxAtoms);
  const int count = std::clamp(job::Phase(p).Nat, 0, job::kMaxAtoms - before);
  return {before, count};
}

// The entry is indexed by the number itself. The result is null when the table is not allocated or
// the number lies outside it, so callers test the pointer before writing.
float* valx(int n) {
  auto& v = Job().Arrays.VALX;
  if (!v.allocated() || n < 0 || static_cast<std::size_t>(n) >= v.size()) return nullptr;
  return &v(static_cast<std::size_t>(n));
}

// Some items store their number as int and others as float. These overloads let one decoding
// template and the renumbering lambdas serve both.
void set_number(int& dst, int n) { dst = n; }
void set_number(float& dst, int n) { dst = static_cast<float>(n); }

// The two lines of a number past MaxPARAM, and the control-file line that
// gave the code when the reader noted one.
void report_code_error(float code, const float* item = nullptr) {
  const int max_param = Job().Sizes.MaxPARAM;
  str::FindFMT_Error_Code = 100;
  str::FindFMT_Messages.count = 2;
  str::FindFMT_Messages.line[0] = "                        Error in a code: " + tio::fmt_f(code, 12, 2);
  str::FindFMT_Messages.line[1] = "    The maximum number of parameters is: " + tio::fmt_i(max_param, 4);
  if (const int line = Read_Line_Of(item); line > 0)
    str::append_findfmt_message(" => Please check your input file at line: " + tio::fmt_i(line, 6) + " !");
}

// Decodes one item into its number and multiplier: false after a number
// past MaxPARAM (reported). An excluded item's codeword becomes 0.
template <class Number>
bool decode_item(float value, float& code, Number& number, float& multiplier, int& highest, bool excluded) {
  if (excluded) code = 0.0f;
  const Decoded_Code d = Decode_Code(code);
  if (d.Number > Job().Sizes.MaxPARAM) {
    report_code_error(code, &code);
    return false;
  }
  highest = std::max(highest, d.Number);
  set_number(number, d.Number);
  multiplier = d.Multiplier;
  // Items sharing a number share one VALX entry. The first with a positive multiplier and a value
  // that is not near zero fills it, and later ones find it occupied. An item with a negative
  // multiplier does not seed the entry.
  if (float* v = valx(d.Number); v != nullptr && std::fabs(*v) <= 1.0e-6f && d.Multiplier > 0.0f) *v = value;
  return true;
}
bool decode_slot(Parameter_Slot& s, int& highest, bool excluded) {
  return decode_item(s.Value, s.Code, s.Number, s.Multiplier, highest, excluded);
}
bool decode_population(Domain_Population& d, int& highest) {
  return decode_item(d.Value, d.Code, d.Number, d.Multiplier, highest, false);
}

// The stored number of a walked item, as the renumbering lambdas take it.
struct Number_Ref {
  const Refinable_Item& item;
};
int as_number(const Number_Ref& r) { return r.item.Stored_Number(); }
void set_number(Number_Ref& r, int n) { r.item.Set_Stored_Number(n); }

// Every item in the renumbering order (the public walk's Numbering order):
// f(item, value, multiplier, number).
template <class F>
void for_each_item(F&& f) {
  For_Each_Refinable_Item(
      [&](const Refinable_Item& item) {
        Number_Ref number{item};
        // The value goes in as a copy, but the multiplier is the stored one by reference: a
        // callback that assigns to it changes the item itself.
        f(item, item.Value(), item.Stored_Multiplier(), number);
      },
      Walk_Order::Numbering);
}

// The cosines of the phase's cell angles for the helix rule.
std::array<double, 3> cell_cosines(int p) {
  const auto& angles = Phase_Areas(p).Cell.Cell_Angles;
  std::array<double, 3> c{};
  for (std::size_t i = 0; i < 3; ++i) {
    // An angle that was not given counts as 90 degrees. Taken literally, 0 would give a cosine of
    // 1 and spoil the scalar product in the helix rule.
    const float a = angles[i] < 1.0e-5f ? 90.0f : angles[i];
    c[i] = std::cos(static_cast<double>(a) * kPi / 180.0);
  }
  return c;
}

void helix_warning(const job::Atom_Record& atom, std::string_view why) {
  job::Write_Screen_Line(" => Helix constraint not applied to atom " + std::string(atom.Label.trimmed()) + ": " +
                         std::string(why) + "; the previous component is kept");
}

// Makes the imaginary moment perpendicular to the real one and fixes one of
// its components.
void helix_rule(int p, job::Atom_Record& atom, const std::array<double, 3>& cosines) {
  const int jbt = job::Phase(p).Jbt;
  auto& v = atom.P;
  if (jbt == 1 && atom.N[job::atom_index::kRz] != 0) {
    const double ca = cosines[0], cb = cosines[1], cg = cosines[2];
    const double rx = v[5], ry = v[6], rz = v[7], ix = v[8], iy = v[9];
    // The scalar product of the two moments in the cell's metric is num + iz * den, so setting it
    // to zero gives iz = -num / den. With right angles, a real moment (1, 0, 2) and ix = 4, iy =
    // 0, num is 4, den is 2 and iz becomes -2.
    const double den = rz + rx * cb + ry * ca;
    const double num = ix * rx + iy * ry + (iy * rx + ix * ry) * cg + (ix * cb + iy * ca) * rz;
    if (std::fabs(den) > 1.0e-12 && std::isfinite(num / den)) {
      v[10] = static_cast<float>(-num / den);
    } else {
      helix_warning(atom, "zero denominator");
    }
    // The component now follows from the others, so its number, multiplier and codeword are
    // cleared together, even when the value could not be computed. Clearing the codeword matters
    // because a later decoding would otherwise bring the number back. The highest number has
    // already counted it, which can leave a gap for the renumbering.
    atom.N[job::atom_index::kIz] = 0;
    atom.M[job::atom_index::kIz] = 0.0f;
    atom.C[job::atom_index::kIz] = 0.0f;
  } else if (jbt == -1 && atom.N[job::atom_index::kRy] != 0) {
    const float rphi = v[6], rthet = v[7], ithet = v[10];
    // With polar angles more than 90 degrees apart no azimuth makes the moments perpendicular. The
    // polar angle is then replaced too: 20 and 130 become 20 and 110 at the same azimuth.
    if (std::fabs(rthet - ithet) > 90.0f) {
      v[9] = rphi;
      v[10] = rthet + 90.0f;
    } else {
      const double rt = static_cast<double>(rthet) * kPi / 180.0, it = static_cast<double>(ithet) * kPi / 180.0;
      // Perpendicular directions satisfy cos(difference of azimuths) = -cot(rt) * cot(it). Two
      // polar angles of 60 degrees give -1/3 and an azimuth about 109.5 degrees further on; two of
      // 30 degrees give -3, which has no solution and leads to the warning.
      const double arg = -(std::cos(rt) / std::sin(rt)) * (std::cos(it) / std::sin(it));
      if (std::isfinite(arg) && arg >= -1.0 && arg <= 1.0) {
        v[9] = rphi + static_cast<float>(std::acos(arg) * 180.0 / kPi);
      } else {
        helix_warning(atom, "arccosine argument outside [-1, 1]");
      }
    }
    atom.N[job::atom_index::kIy] = 0;
    atom.M[job::atom_index::kIy] = 0.0f;
    atom.C[job::atom_index::kIy] = 0.0f;
  }
}

}  // namespace

// A codeword is the sign of the multiplier times (10 * number + its size). So 21.5 gives number 2
// and multiplier 1.5, -31 gives 3 and -1, and 0.5 gives number 0 with multiplier 0.5.
Decoded_Code Decode_Code(float code) noexcept {
  const float a = std::fabs(code);
  const float q = a / 10.0f;
  // The test must come before the cast, since converting a NaN or a float beyond the int range is
  // undefined. Writing it as a negated comparison is what catches NaN.
  if (!(q < static_cast<float>(kNumberCeiling))) return {kNumberCeiling, 0.0f};  // also NaN
  const int n = static_cast<int>(q);
  const float s = code < 0.0f ? -1.0f : 1.0f;
  return {n, (a - 10.0f * static_cast<float>(n)) * s};
}

// Inverse of Decode_Code while the multiplier stays below 10 in size. A larger one runs into the
// number: number 2 with multiplier 12 gives 32, which decodes as number 3 and multiplier 2.
float Encode_Code(int number, float multiplier) noexcept {
  const float s = multiplier < 0.0f ? -1.0f : 1.0f;
  return s * (static_cast<float>(10 * std::clamp(number, 0, kNumberCeiling)) + std::fabs(multiplier));
}

bool Decode_Atom_Codewords(int phase, int atoms, int atoms_before, int& highest, bool excluded) {
  job::Phase_Control& ph = job::Phase(phase);
  const int before = std::clamp(atoms_before, 0, job::kMaxAtoms);
  const int count = std::clamp(atoms, 0, job::kMaxAtoms - before);
  // The level is the highest need found among the atoms: 1 for N_t 2 or 3, 2 for a nonzero value
  // in slots 8 to 10, 3 for N_t 4 or 5. It is stored on the failure path too, from the atoms seen
  // so far.
  int level = 0;
  ph.Atom_Data_Level = 0;
  const bool helix = ph.Hel == 1;
  const std::array<double, 3> cosines = helix ? cell_cosines(phase) : std::array<double, 3>{};
  for (int a = before + 1; a <= before + count; ++a) {
    job::Atom_Record& atom = job::Atom(a);
    if (atom.N_t == 2 || atom.N_t == 3) level = std::max(level, 1);
    if (atom.N_t == 4 || atom.N_t == 5) level = std::max(level, 3);
    for (std::size_t s = 0; s < job::kAtomSlots; ++s) {
      if (!decode_item(atom.P[s], atom.C[s], atom.N[s], atom.M[s], highest, excluded)) {
        ph.Atom_Data_Level = level;
        return false;
      }
      if (s >= 8 && s <= 10 && std::fabs(atom.P[s]) >= 1.0e-9f && ph.Jbt != 4) level = std::max(level, 2);
    }
    if (helix) helix_rule(phase, atom, cosines);
  }
  if (std::abs(ph.Jbt) == 4) level = std::max(level, 1);
  ph.Atom_Data_Level = level;
  return true;
}

// Phases come first, then the slots of each pattern, and highest is rebuilt from 0 on the way. An
// error in a vector, domain or pattern slot ends the decoding at once, leaving later items
// undecoded.
bool Decode_Codewords(int& highest) {
  highest = 0;
  job::Job_Data& j = Job();
  const int nph = phase_count();
  const int npatt = pattern_count();
  bool ok = true;
  // Step 1: a phase that contributes to no refined pattern is excluded.
  for (int p = 1; p <= nph; ++p) {
    // The sum is 2 when the phase contributes to the pattern (1) and the pattern is refined (1).
    // These marks must be complete before step 2, which erases the atom and vector codewords of
    // excluded phases.
    bool contributes = false;
    for (int q = 1; q <= npatt; ++q)
      if (job::Phase_Pattern(p, q).Contribution + j.Sizes.Pattern_Flag[static_cast<std::size_t>(q - 1)] == 2)
        contributes = true;
    job::Phase(p).Phase_Excluded = !contributes;
  }
  // Step 2.
  for (int p = 1; p <= nph; ++p) {
    job::Phase_Control& ph = job::Phase(p);
    const bool excluded = ph.Phase_Excluded;
    if (std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3) {
      const Atom_Range r = atom_range(p);
      // A failure here abandons the phase's atoms only; the line stays set.
      if (!Decode_Atom_Codewords(p, r.count, r.before, highest, excluded)) ok = false;
    }
    for (int v = 1; v <= vector_count(p); ++v)
      for (Parameter_Slot& k : Vector(p, v).K)
        if (!decode_slot(k, highest, excluded)) return false;
    Magnetic_Domain_Record& dom = Phase_Areas(p).Domains;
    const int nd = domain_count(p);
    if (nd > 0) {
      // The last domain loses one codeword before decoding. Three domains can therefore carry at
      // most two population codewords without chirality and five with it, where just the second
      // item of the last one is cleared.
      auto& last = dom.Pop[static_cast<std::size_t>(nd - 1)];
      if (!dom.Chirality) {
        for (int d = 0; d < nd; ++d) dom.Pop[static_cast<std::size_t>(d)][1].Code = 0.0f;
        if (last[0].Code != 0.0f) last[0].Code = 0.0f;
      } else if (last[1].Code != 0.0f) {
        last[1].Code = 0.0f;
      }
      for (int d = 0; d < nd; ++d) {
        auto& pop = dom.Pop[static_cast<std::size_t>(d)];
        if (!decode_population(pop[0], highest)) return false;
        if (dom.Chirality && !decode_population(pop[1], highest)) return false;
      }
    }
  }
  job::Phase_Parameter_Table& t = j.Phase_Parameters;
  for (int q = 1; q <= npatt; ++q) {
    // Flag 0 acts as an exclusion: the codewords of this pattern's phase, global and Laue slots
    // are overwritten with 0, not merely skipped.
    const bool off = j.Sizes.Pattern_Flag[static_cast<std::size_t>(q - 1)] == 0;
    for (int p = 1; p <= nph; ++p)
      for (int s = 1; s <= job::kPhaseSlots; ++s) {
        Parameter_Slot& ps = t.slot(p, q, s);
        if (!decode_slot(ps, highest, off)) return false;
      }
    for (int s = 1; s <= job::kGlobalPatternSlots; ++s) {
      Parameter_Slot& g = job::Global_Slot(q, s);
      if (!decode_slot(g, highest, off)) return false;
    }
    for (int s = 1; s <= kLaueAbsorptionSlots; ++s) {
      Parameter_Slot& g = Laue_Absorption_Slot(q, s);
      if (!decode_slot(g, highest, off)) return false;
    }
  }
  return ok;
}

// Needs the stored numbers and multipliers of a finished decoding, and its highest number. Suppose
// numbers 1, 3 and 5 are carried and one item is automatic: the holes are 2 and 4, the item takes
// 2, the total is 4, and 5 moves down to 4.
bool Renumber_Parameters(int highest) {
  job::Job_Data& j = Job();
  const int max_param = j.Sizes.MaxPARAM;
  const int h = std::clamp(highest, 0, kNumberCeiling);
  // Step 4: the numbers carried, the holes, and the automatic items.
  std::vector<char> used(static_cast<std::size_t>(h) + 1, 0);
  for_each_item([&](const Refinable_Item&, float, float&, auto& number) {
    const int n = as_number(number);
    if (n >= 1 && n <= h) used[static_cast<std::size_t>(n)] = 1;
  });
  std::vector<int> holes;
  int carried = 0;
  for (int n = 1; n <= h; ++n) {
    if (used[static_cast<std::size_t>(n)] != 0)
      ++carried;
    else
      holes.push_back(n);
  }
  std::size_t next_hole = 0;
  int top = h;
  int automatic = 0;
  bool ok = true;
  for_each_item([&](const Refinable_Item& item, float value, float& m, auto& number) {
    // An automatic item has a multiplier but no number. After a failure the walk still visits the
    // remaining items, and the test of ok leaves them unchanged.
    if (!ok || !(std::fabs(m) > 0.001f) || as_number(number) != 0) return;
    // A codeword without a number may carry 1 plus the wanted multiplier: 1.5 becomes 0.5 and -1.5
    // becomes -0.5, while a plain 1 stays 1.
    if (std::fabs(m) > 1.001f) m = (m < 0.0f ? -1.0f : 1.0f) * (std::fabs(m) - 1.0f);
    int n = 0;
    // Holes are filled in rising order before the top is extended, so the holes left over lie
    // above all the filled ones.
    if (next_hole < holes.size()) {
      n = holes[next_hole++];
      used[static_cast<std::size_t>(n)] = 1;
    } else {
      n = top + 1;
      if (n > max_param) {
        // Reported as a decoded number past MaxPARAM would be.
        report_code_error(Encode_Code(n, m));
        ok = false;
        return;
      }
      top = n;
    }
    set_number(number, n);
    item.Stored_Code() = Encode_Code(n, m);
    if (float* v = valx(n)) *v = value;
    ++automatic;
  });
  if (!ok) return false;
  // Step 5.
  if (next_hole >= holes.size()) {
    j.Control.Refined_Parameter_Count = top;
    return true;
  }
  const int total = carried + automatic;
  j.Control.Refined_Parameter_Count = total;
  if (h <= total) return true;
  // The highest carried numbers move down into the lowest remaining holes.
  std::vector<int> target(static_cast<std::size_t>(h) + 1, 0);
  bool any_move = false;
  // The loop scans the h - total numbers above total. Those still in use there are as many as the
  // holes at or below total, so the moves leave 1 to total without gaps.
  for (int c = h, passes = 0; passes < h - total && next_hole < holes.size(); --c, ++passes) {
    if (used[static_cast<std::size_t>(c)] == 0) continue;
    target[static_cast<std::size_t>(c)] = holes[next_hole++];
    any_move = true;
  }
  if (!any_move) return true;
  // The map is indexed by number, so items sharing a number move together and stay constrained to
  // each other.
  for_each_item([&](const Refinable_Item& item, float value, float& m, auto& number) {
    const int n = as_number(number);
    if (n < 1 || n > h || target[static_cast<std::size_t>(n)] == 0) return;
    const int moved = target[static_cast<std::size_t>(n)];
    set_number(number, moved);
    item.Stored_Code() = Encode_Code(moved, m);
    if (m > 0.0f)
      if (float* v = valx(moved)) *v = value;
  });
  return true;
}

void Codewords_To_Parameters() {
  job::Job_Data& j = Job();
  // The next flag is taken before Aut can be switched on below. It remembers a run that asked for
  // neither automatic numbering nor any parameter.
  const int npatt = pattern_count();
  // Step 0.
  const bool keep_zero = !j.Control.Aut && j.Control.Refined_Parameter_Count == 0;
  int refined_patterns = 0;
  for (int q = 1; q <= npatt; ++q)
    if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(q - 1)] == 1) ++refined_patterns;
  // Patterns that are not refined lose their codewords in the decoding, which can leave gaps, so
  // renumbering is switched on for this run.
  if (refined_patterns < npatt) j.Control.Aut = true;
  int highest = 0;
  if (!Decode_Codewords(highest)) return;
  if (j.Control.Aut) {
    if (!Renumber_Parameters(highest)) return;
    // The renumbering served just to tidy the codewords here, so the zero count and the switch are
    // put back. The run then goes on to the clean-up of items without a number.
    if (keep_zero) {
      j.Control.Refined_Parameter_Count = 0;
      j.Control.Aut = false;
    }
  }
  // Without automatic numbering an item without a number is not refined: its
  // codeword and multiplier are 0.
  if (j.Control.Aut) return;
  for_each_item([&](const Refinable_Item& item, float, float& m, auto& number) {
    if (as_number(number) != 0) return;
    m = 0.0f;
    item.Stored_Code() = 0.0f;
  });
}

// With automatic numbering, number 0 and multiplier 1 give codeword 1, which the renumbering reads
// as a request for a number. Without it the result is 0.
float Codeword_For(int number, float multiplier) noexcept {
  return (!Job().Control.Aut && number == 0) ? 0.0f : Encode_Code(number, multiplier);
}

// Rewrites the codeword together with the multiplier, so that a later decoding does not restore
// the old one.
void Set_Multiplier(job::Parameter_Slot& slot, float multiplier) noexcept {
  slot.Multiplier = multiplier;
  slot.Code = Codeword_For(slot.Number, multiplier);
}

// Reads stored numbers, so the codewords must be decoded first. It sets the mark but does not
// clear one set earlier, and a phase without atoms or numbered further parameters is marked as
// well.
void Flag_Fixed_Structure_Phases() {
  const int nph = phase_count();
  for (int p = 1; p <= nph; ++p) {
    job::Phase_Control& ph = job::Phase(p);
    bool refined = false;
    auto note = [&refined](const Refinable_Item& item) { refined = refined || item.Stored_Number() != 0; };
    For_Each_Atom_Item(p, note);
    // A rigid-body or symmetry-mode phase: its further parameters in pattern 1.
    if (!refined && (std::abs(ph.Jbt) == 4 || std::abs(ph.Jbt) == 6))
      For_Each_Phase_Slot_Item(p, 1, job::phase_slot::kFurtherFirst,
                               job::phase_slot::kFurtherFirst - 1 + std::max(ph.Furth, 0), note);
    if (!refined) ph.Structure_Fixed = true;
  }
}

// Takes the numbers from the codewords themselves, so it does not depend on an earlier decoding.
// The result is 0 when no codeword carries a number.
int Highest_Codeword_Number() {
  int highest = 0;
  // Every item: the renumbering order visits them all.
  For_Each_Refinable_Item([&](const Refinable_Item& item) { highest = std::max(highest, item.Parameter_Number()); });
  return highest;
}

}  // namespace refine::codes
