// Deleting and copying a phase with its atoms. Per-phase items move by their
// phase index wherever it lies, atom items by the atom index of the one
// global atom list (the atoms of phase k after those of phases 1..k-1). The
// model records of SASH and multipole atoms are numbered over the atoms in
// atom order (Atom_Record::Spc), so they leave and arrive with their atoms.
#include <algorithm>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/lists/lists_detail.h"
#include "refine/lists/lists_edit.h"

namespace refine::lists {

namespace {

using job::Atom_Record;

// The species the control-file reader gives a SASH record or an orbital
// (multipole) model record.
bool is_sash(const Atom_Record& a) { return a.Species == "SASH"; }
bool is_model(const Atom_Record& a) {
  return a.Species == "MULT" || a.Species == "DIPO" || a.Species == "QUAD" || a.Species == "HXAP" ||
         a.Species == "DISP";
}

// Atoms of phases 1..k-1 (first), through phase k (last), of the job (total),
// or false when the counts do not fit the atom slots.
struct Atom_Range {
  int first = 0, last = 0, total = 0;
};
bool atom_range(int k, int nph, Atom_Range& r) {
  long long sum = 0;
  for (int q = 1; q <= nph; ++q) {
    const int nat = job::Phase(q).Nat;
    if (nat < 0 || nat > Atom_Slots()) return false;
    if (q == k) r.first = static_cast<int>(sum);
    sum += nat;
    if (q == k) r.last = static_cast<int>(sum);
    if (sum > Atom_Slots()) return false;
  }
  r.total = static_cast<int>(sum);
  return true;
}

template <class Pred>
int count_atoms(int from, int to, Pred pred) {  // atoms from+1..to
  int c = 0;
  for (int g = from + 1; g <= to; ++g) c += pred(job::Atom(g)) ? 1 : 0;
  return c;
}

// Records before..before+gone-1 removed from a record list of `count` entries.
template <class R, std::size_t N>
void remove_records(std::array<R, N>& records, int& count, int before, int gone) {
  const int used = std::clamp(count, 0, static_cast<int>(N));
  before = std::clamp(before, 0, used);
  gone = std::clamp(gone, 0, used - before);
  if (gone == 0) return;
  std::move(records.begin() + before + gone, records.begin() + used, records.begin() + before);
  std::fill(records.begin() + (used - gone), records.begin() + used, R{});
  count = used - gone;
}

// The model records of the atoms of a deleted phase go; the later atoms'
// record numbers move down with their records.
void delete_model_records(const Atom_Range& r) {
  auto& m = job::Job().Phase_Areas.Models;
  const int sash_before = count_atoms(0, r.first, is_sash), sash_gone = count_atoms(r.first, r.last, is_sash);
  const int model_before = count_atoms(0, r.first, is_model), model_gone = count_atoms(r.first, r.last, is_model);
  remove_records(m.Sash, m.Sash_Count, sash_before, sash_gone);
  remove_records(m.Orbital, m.Orbital_Count, model_before, model_gone);
  for (int g = r.last + 1; g <= r.total; ++g) {
    Atom_Record& a = job::Atom(g);
    if (is_sash(a) && a.Spc > sash_gone) a.Spc -= sash_gone;
    if (is_model(a) && a.Spc > model_gone) a.Spc -= model_gone;
  }
}

std::string no_phase(std::string_view opening, int k, int n) {
  return std::string(opening) + " There is no phase number " + std::to_string(k) + " (the job has " +
         std::to_string(n) + ")";
}

// The refinable items of phase p that a copy numbers afresh, in the order
// the fresh numbers are given: its atoms, its slots in the job's patterns,
// then every stored vector (index 0 the null vector) and domain, counted by
// Nvk and the domain count or not: the copy carries them all, so none keeps
// the source's numbers. The slots of the pattern slots above NPATT are left
// as copied: they hold what a dropped pattern copy left, which counts for
// nothing, and a pattern copy overwrites them before they count.
template <class F>
void for_each_renumbered_item(int p, F f) {
  codes::For_Each_Atom_Item(p, f);
  const int npatt = std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns);
  for (int q = 1; q <= npatt; ++q) codes::For_Each_Phase_Slot_Item(p, q, f);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(p);
  for (int v = 0; v <= codes::kMaxVectors; ++v)
    for (int c = 1; c <= 3; ++c)
      f(codes::Refinable_Item(codes::Item_Address::Vector_Component(p, v, c),
                              ca.Vectors[static_cast<std::size_t>(v)].K[static_cast<std::size_t>(c - 1)]));
  for (int d = 1; d <= codes::kMaxDomains; ++d)
    for (int i = 1; i <= 2; ++i)
      f(codes::Refinable_Item(codes::Item_Address::Domain_Item(p, d, i),
                              ca.Domains.Pop[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(i - 1)]));
}

const char kBadCounts[] = " => Error: the atom counts of the phases pass the atom slots of the job";

}  // namespace

void Derive_Constraint_Atoms(int n) {
  if (n < 1 || n > Phase_Slots()) return;
  Atom_Range r;
  if (!atom_range(n, n, r)) return;
  auto label_of = [&](int o) { return job::Atom(r.first + o).Label.trimmed(); };
  const int nat = r.last - r.first;
  job::Phase_Symmetry_Data& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(n - 1)];
  // The reader's match: through the phase's atoms in order until every name
  // has matched, the first atom of a name taking it (0 when none does): with
  // two atoms labelled O1, "O1 Mn1" names the first O1.
  for (auto& d : sd.Distances) {
    d.Atoms = {0, 0};
    std::array<bool, 2> m{};
    for (int o = 1; o <= nat; ++o) {
      if (m[0] && m[1]) break;
      if (!m[0] && label_of(o) == d.At1.trimmed()) d.Atoms[0] = r.first + o, m[0] = true;
      if (!m[1] && label_of(o) == d.At2.trimmed()) d.Atoms[1] = r.first + o, m[1] = true;
    }
  }
  for (auto& a : sd.Angles) {
    a.Atoms = {0, 0, 0};
    std::array<bool, 3> m{};
    const std::array<const job::FixedText<4>*, 3> labels{&a.At1, &a.At2, &a.At3};
    for (int o = 1; o <= nat; ++o) {
      if (m[0] && m[1] && m[2]) break;
      for (std::size_t q = 0; q < 3; ++q)
        if (!m[q] && label_of(o) == labels[q]->trimmed()) a.Atoms[q] = r.first + o, m[q] = true;
    }
  }
}

Edit_Status Delete_Phase(int k) {
  job::Job_Data& j = job::Job();
  const int n = j.Control.Nph;
  if (n <= 0) {
    job::Write_Screen_Line(" => Error deleting Phase. None phase is defined at the moment!");
    return Edit_Status::Refused;
  }
  if (n > Phase_Slots() || k < 1 || k > n) {
    job::Write_Screen_Line(no_phase(" => Error deleting Phase.", k, n));
    return Edit_Status::Refused;
  }
  Atom_Range r;
  if (!atom_range(k, n, r)) {
    job::Write_Screen_Line(kBadCounts);
    return Edit_Status::Refused;
  }
  const int npatt = j.Sizes.NPATT;
  const std::vector<int> numbers = detail::Used_Numbers(n, npatt);
  delete_model_records(r);
  detail::Move_Kind(Slot_Kind::Phase, static_cast<std::size_t>(k - 1), static_cast<std::size_t>(k),
                    static_cast<std::size_t>(n));
  const auto slots = static_cast<std::size_t>(Atom_Slots());
  const auto gone = static_cast<std::size_t>(r.last - r.first);
  detail::Move_Kind(Slot_Kind::Atom, static_cast<std::size_t>(r.first), static_cast<std::size_t>(r.last), slots);
  // The slots freed at the end of the atom list back to their defaults.
  for (const Job_Item& item : Job_Items())
    if (item.handling == Handling::Moved && item.has(Slot_Kind::Atom) && Slot_Extent(item, Slot_Kind::Atom) == slots)
      Clear_Slots(item, Slot_Kind::Atom, slots - gone, gone);
  for (int q = k; q < n; ++q) Derive_Constraint_Atoms(q);
  // The phase's own refined parameters leave no gap in the numbers: a hole
  // in them stops the refinement of the file written.
  detail::Close_Number_Gaps(numbers, n - 1, npatt);
  return Edit_Status::Done;
}

Edit_Status Copy_Phase(int s) {
  job::Job_Data& j = job::Job();
  const int n = j.Control.Nph;
  if (n + 1 > Phase_Slots()) {
    job::Write_Screen_Line(" => Error copying the Phase. You already have the maximum number of phases allowed!");
    return Edit_Status::Refused;
  }
  if (s < 1 || s > n) {
    job::Write_Screen_Line(no_phase(" => Error copying the Phase.", s, n));
    return Edit_Status::Refused;
  }
  Atom_Range r;
  if (!atom_range(s, n, r)) {
    job::Write_Screen_Line(kBadCounts);
    return Edit_Status::Refused;
  }
  const int nat = r.last - r.first;
  if (r.total + nat > Atom_Slots()) {
    job::Write_Screen_Line(" => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return Edit_Status::Refused;
  }
  auto& m = j.Phase_Areas.Models;
  const int sash_new = count_atoms(r.first, r.last, is_sash);
  const int model_new = count_atoms(r.first, r.last, is_model);
  if (m.Sash_Count + sash_new > job::kMaxModelRecords || m.Orbital_Count + model_new > job::kMaxModelRecords) {
    job::Write_Screen_Line(" => Error copying the Phase. Its atoms would pass the " +
                           std::to_string(job::kMaxModelRecords) + " model records allowed");
    return Edit_Status::Refused;
  }
  // The copy's fresh numbers follow the job's highest; each must still
  // decode when the file is read again.
  const int highest = Highest_Parameter_Number();
  detail::Number_Map probe(highest);
  for_each_renumbered_item(s, [&probe](const codes::Refinable_Item& item) { probe.note(item); });
  if (!detail::Copy_Numbers_Fit(probe, highest, " => Error copying the Phase.")) return Edit_Status::Refused;
  if (!detail::Grow_Kind(Slot_Kind::Phase, static_cast<std::size_t>(n + 1))) {
    job::Write_Screen_Line(" => Error copying the Phase. No storage for the per-phase tables");
    return Edit_Status::Failed;
  }
  detail::Copy_Kind(Slot_Kind::Phase, static_cast<std::size_t>(n), static_cast<std::size_t>(s - 1));
  for (const Job_Item& item : Job_Items())
    if (item.handling == Handling::Moved && item.has(Slot_Kind::Atom))
      Copy_Slots(item, Slot_Kind::Atom, static_cast<std::size_t>(r.total), static_cast<std::size_t>(r.first),
                 static_cast<std::size_t>(nat));
  // The copy's model records after the last ones, in the order of its atoms.
  int next_sash = m.Sash_Count, next_model = m.Orbital_Count;
  for (int o = 1; o <= nat; ++o) {
    Atom_Record& a = job::Atom(r.total + o);
    const Atom_Record& from = job::Atom(r.first + o);
    if (is_sash(a) && from.Spc >= 1 && from.Spc <= m.Sash_Count) {
      m.Sash[static_cast<std::size_t>(next_sash)] = m.Sash[static_cast<std::size_t>(from.Spc - 1)];
      a.Spc = ++next_sash;
    } else if (is_model(a) && from.Spc >= 1 && from.Spc <= m.Orbital_Count) {
      m.Orbital[static_cast<std::size_t>(next_model)] = m.Orbital[static_cast<std::size_t>(from.Spc - 1)];
      a.Spc = ++next_model;
    }
  }
  m.Sash_Count = next_sash;
  m.Orbital_Count = next_model;
  Derive_Constraint_Atoms(n + 1);
  // Fresh refined-parameter numbers for everything the copy refines.
  // Phase n + 1 is walked before Nph counts it: its atoms follow the others.
  detail::Number_Map map(highest);
  for_each_renumbered_item(n + 1, [&map](const codes::Refinable_Item& item) { map.apply(item); });
  detail::Count_Copy_Numbers(highest, map);
  return Edit_Status::Done;
}

}  // namespace refine::lists
