// Merging of equivalent reflections: the list ordered by sin(theta)/lambda,
// groups formed inside the window of equal s (|ds| <= 1e-5) by a test of
// equivalence (the group's rotations for the Fourier file, equal calculated
// intensity for the integrated intensities), weighted means with weights
// 1/sigma^2, the R-internal and R-weighted of the equivalents, the .mrg
// report and the _merged.int file that the .int reader reads back. Every
// reflection belongs to one group; the sigma of a group is the larger of the
// mean sigma of its members and their weighted spread.
#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_internal.h"
#include "spacegroups/symmetry_build.h"

namespace refine::reflections {

namespace tio = tavelox::textio;

// Averages equivalent reflections and writes the results for two sources: the Fourier file, which
// is read back and replaced, and the integrated intensities held in the job's arrays. Each source
// builds a list of Merge_Entry and passes it to Merge_Equivalents with its own test of
// equivalence. The result, made of the ordered list, a head per entry and the groups, then drives
// the report and the output file. Positions in it are 1-based, and members of different groups can
// interleave, so a loop from Ini to Fin must check Head. The unit of the merged file outlives the
// call that opens it and is kept in g_merged_unit.
void Reset_Integrated_Warning() noexcept;

namespace {

// 0 means that no file is held. It is set only after a successful open, so a positive value names
// a unit that this code has to close.
int g_merged_unit = 0;  // the _merged.int file left open by the last call

// Growing a deque at its end does not move its elements, so a Format taken earlier stays valid
// while further layouts are parsed. A vector would break this.
const tio::Format& layout(std::string_view text) {
  // The few layouts of this file, parsed once each.
  static std::deque<std::pair<std::string, tio::Format>> cache;  // stable references
  for (const auto& [k, f] : cache)
    if (k == text) return f;
  cache.emplace_back(std::string(text), tio::Format::parse(text));
  return cache.back().second;
}

void put(int unit, std::string_view fmt, std::initializer_list<tio::OutItem> items) {
  tio::write(unit, layout(fmt), items);
}

std::string code_stem() { return std::string(job::Job().Files.Control_Code.trimmed()); }

// A free unit (the job's own units lie below 40).
int free_unit() {
  for (int u = 40; u <= tio::kMaxUnit; ++u)
    if (!tio::unit_is_open(u)) return u;
  return -1;
}

}  // namespace

// The sign of the code is ignored. Codes 0 and 1 share slot 1, 6 gives 12, 7 gives 20 and 22 gives
// 36, since the slots are not consecutive; anything above 24 falls back to slot 1.
int Scale_Slot_Of_Code(int code) noexcept {
  static constexpr std::array<int, 25> kSlots{1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                              26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  const int c = std::abs(code);
  return c <= 24 ? kSlots[static_cast<std::size_t>(c)] : 1;
}

// Walks the sorted list once. Each entry not yet claimed becomes the head of a new group and
// collects its equivalents from the entries behind it. An empty list gives no groups and zero
// statistics.
Merge_Result Merge_Equivalents(std::span<const Merge_Entry> entries,
                               const std::function<bool(const Merge_Entry&, const Merge_Entry&)>& equivalent) {
  Merge_Result r;
  const std::size_t n = entries.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable sort keeps the caller's order among equal S, which decides the entry that becomes
  // head and lends its indices to the group.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return entries[x].S < entries[y].S; });
  r.Ordered.reserve(n);
  for (std::size_t k : order) r.Ordered.push_back(entries[k]);
  r.Head.assign(n, 0);
  auto inv_var = [](float s) {
    // The floor keeps the weight finite: a sigma of 0 gives 1e12, so such a reflection dominates
    // its group instead of producing infinity.
    const float e = std::max(std::fabs(s), 1.0e-6f);
    return 1.0f / (e * e);
  };
  float sum_sigma = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // Head 0 marks an entry that no group has claimed yet; this test is what keeps the groups
    // disjoint.
    if (r.Head[i] != 0) continue;
    const int head = static_cast<int>(i + 1);
    r.Head[i] = head;
    Merge_Group g;
    g.NEqv = 1;
    g.Ini = g.Fin = head;
    float W = inv_var(r.Ordered[i].Sigma);
    for (std::size_t jj = i + 1; jj < n; ++jj) {
      // The list ascends in S, so the first entry outside the window ends the search. The distance
      // is measured from the head, not from the previous member, so a group cannot drift along a
      // chain of close values.
      if (std::fabs(r.Ordered[i].S - r.Ordered[jj].S) > 1.0e-5f) break;
      // Candidates are compared with the head alone. A skipped entry stays free and can start a
      // group of its own, even between Ini and Fin of this one.
      if (r.Head[jj] != 0 || !equivalent(r.Ordered[i], r.Ordered[jj])) continue;
      r.Head[jj] = head;
      ++g.NEqv;
      W += inv_var(r.Ordered[jj].Sigma);
      g.Fin = static_cast<int>(jj + 1);
    }
    // W has to be complete before the mean, and the mean before the spread, hence the separate
    // passes. Take F = 100 with sigma 1 and F = 110 with sigma 2: the weights are 1 and 0.25, W is
    // 1.25 and the mean is 0.8 * 100 + 0.2 * 110 = 102.
    float mean = 0.0f, sig = 0.0f;
    for (int t = g.Ini; t <= g.Fin; ++t)
      if (r.Head[static_cast<std::size_t>(t - 1)] == head) {
        const Merge_Entry& e = r.Ordered[static_cast<std::size_t>(t - 1)];
        mean += inv_var(e.Sigma) / W * e.F;
        sig += e.Sigma;
      }
    float spread = 0.0f;
    for (int t = g.Ini; t <= g.Fin; ++t)
      if (r.Head[static_cast<std::size_t>(t - 1)] == head) {
        const Merge_Entry& e = r.Ordered[static_cast<std::size_t>(t - 1)];
        spread += inv_var(e.Sigma) / W * (mean - e.F) * (mean - e.F);
      }
    g.Mean = mean;
    // In the same example the mean sigma is 1.5 and the spread sqrt(0.8 * 4 + 0.2 * 64) = 4, so
    // the group takes 4. A single reflection has no spread and keeps its own sigma.
    g.Sigma = std::max(sig / static_cast<float>(g.NEqv), std::sqrt(spread));
    sum_sigma += g.Sigma;
    r.Groups.push_back(g);
  }
  float A = 0.0f, B = 0.0f, C = 0.0f, D = 0.0f;
  for (const Merge_Group& g : r.Groups) {
    // Single reflections would add nothing to the differences but would enlarge the denominators,
    // so they are left out of both R values.
    if (g.NEqv < 2) continue;
    // The group does not store its sum of weights, so it is formed again here. Dividing by it
    // gives each group a total weight of 1 in C and D, whatever its size.
    float W = 0.0f;
    for (int t = g.Ini; t <= g.Fin; ++t)
      if (r.Head[static_cast<std::size_t>(t - 1)] == g.Ini) W += inv_var(r.Ordered[static_cast<std::size_t>(t - 1)].Sigma);
    for (int t = g.Ini; t <= g.Fin; ++t) {
      if (r.Head[static_cast<std::size_t>(t - 1)] != g.Ini) continue;
      const Merge_Entry& e = r.Ordered[static_cast<std::size_t>(t - 1)];
      const float d = g.Mean - e.F;
      // The head is counted as well: a pair adds 2.
      ++r.Equivalents;
      A += std::fabs(d);
      B += e.F;
      C += d * d * inv_var(e.Sigma) / W;
      D += e.F * e.F * inv_var(e.Sigma) / W;
    }
  }
  // The example pair gives A = 2 + 8 = 10 and B = 210, an R-internal of 4.76 %. The lower bound of
  // 1 prevents a division by zero when no group has equivalents or when the intensities sum to
  // nothing.
  r.R_Internal = 100.0f * A / std::max(1.0f, B);
  r.R_Weighted = 100.0f * std::sqrt(C / std::max(1.0f, D));
  // No group, no average.
  r.Average_Sigma = r.Groups.empty() ? 0.0f : sum_sigma / static_cast<float>(r.Groups.size());
  return r;
}

namespace {

// The detailed list, the final header and the statistics shared by both routines;
// `final_line` writes one group's line(s) of the final list.
void write_report(int unit, const Merge_Result& r, bool with_k, std::string_view header, std::string_view final_header,
                  const std::function<void(const Merge_Group&, const Merge_Entry&)>& final_line) {
  put(unit, "(/,a)", {"    DETAILED TREATMENT OF REFLECTIONS"});
  put(unit, "(a,/)", {"    ================================="});
  put(unit, "(a)", {header});
  const std::string blanks(18, ' ');
  for (const Merge_Group& g : r.Groups) {
    for (int t = g.Ini; t <= g.Fin; ++t) {
      // Entries of other groups may lie between Ini and Fin; they are listed under their own head.
      if (r.Head[static_cast<std::size_t>(t - 1)] != g.Ini) continue;
      const Merge_Entry& e = r.Ordered[static_cast<std::size_t>(t - 1)];
      if (with_k)
        put(unit, "(i5,3i4,i3,a,2f12.3,12x,f10.4)", {t, e.H[0], e.H[1], e.H[2], e.Ivk, blanks, e.F, e.Sigma, e.S});
      else
        put(unit, "(i5,3i4,a,2f12.3,12x,f10.4)", {t, e.H[0], e.H[1], e.H[2], blanks, e.F, e.Sigma, e.S});
    }
    const Merge_Entry& h = r.Ordered[static_cast<std::size_t>(g.Ini - 1)];
    if (with_k)
      put(unit, "(a,3i4,i3,3i6,2f12.3,/)", {"   =>", h.H[0], h.H[1], h.H[2], h.Ivk, g.NEqv, g.Ini, g.Fin, g.Mean, g.Sigma});
    else
      put(unit, "(a,3i4,3i6,2f12.3,/)", {"   =>", h.H[0], h.H[1], h.H[2], g.NEqv, g.Ini, g.Fin, g.Mean, g.Sigma});
  }
  put(unit, "(/,a)", {"  FINAL LIST OF UNIQUE REFLECTIONS"});
  put(unit, "(a,/)", {"  ================================"});
  put(unit, "(a)", {final_header});
  // final_line runs exactly once per group. The integrated intensities depend on this, because
  // their callback also adds up the sums for the RF-factor and writes the merged file.
  for (const Merge_Group& g : r.Groups) final_line(g, r.Ordered[static_cast<std::size_t>(g.Ini - 1)]);
  put(unit, "(/,a,i6)", {" => Number of reflections read               : ", static_cast<int>(r.Ordered.size())});
  put(unit, "(a,i6)", {" => Number of valid independent   reflections: ", static_cast<int>(r.Groups.size())});
  put(unit, "(a,i6)", {" => Number of equivalent          reflections: ", r.Equivalents});
  put(unit, "(a,f6.2)", {" => R-internal for equivalent reflections (%): ", r.R_Internal});
  put(unit, "(a,f6.2)", {" => R-weighted for equivalent reflections (%): ", r.R_Weighted});
  put(unit, "(a,f6.2)", {" => Average sigfob  equivalent reflections   : ", r.Average_Sigma});
}

}  // namespace

void Write_Merging_Report(int unit, int phase) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  // The name is fetched while the unit is still open, since it is needed to read the file back and
  // to reopen it.
  const std::string name = tio::unit_name(unit);
  if (name.empty()) {
    job::Write_Screen_Line(" => The Fourier reflection file is not open: no merging report");
    return;
  }
  // The file was written through its unit: finish it, read it back, write it anew.
  tio::close_unit(unit);
  // The caller's unit is closed from here on, and it stays closed if reading back or rewriting
  // fails.
  const int in = free_unit();
  std::vector<Merge_Entry> list;
  if (in < 0 || tio::open_unit(in, name, tio::OpenMode::Read) != 0) {
    job::Write_Screen_Line(" => The Fourier reflection file " + name + " cannot be read back: no merging report");
    return;
  }
  {
    std::string line;
    int line_no = 0;
    const tio::Format& f = layout("(3i4,5f14.6)");
    while (tio::read_record(in, line) == 0) {
      ++line_no;
      // The empty test precedes line[0], so a blank record is never indexed.
      if (tio::trim(line).empty() || line[0] == '!' || line[0] == '#') continue;
      Merge_Entry e;
      // One sum tests all five values, as a single NaN or infinity makes it non-finite. A NaN in S
      // would break the ordering that the sort relies on.
      if (tio::read(f, line, {&e.H[0], &e.H[1], &e.H[2], &e.Fc, &e.Phase, &e.F, &e.Sigma, &e.S}) != 0 ||
          !std::isfinite(e.F + e.Sigma + e.S + e.Fc + e.Phase)) {
        job::Write_Screen_Line(" => Line " + std::to_string(line_no) + " of " + name +
                               " is not a reflection of the Fourier file: skipped");
        continue;
      }
      list.push_back(e);
    }
    tio::close_unit(in);
  }
  const auto& group = codes::Phase_Areas(phase).Space_Group;
  // Pattern 1 decides for every phase: with Job 0 Friedel mates stay separate, otherwise they are
  // merged.
  const bool friedel = job::Pattern(1).Job != 0;
  const Merge_Result r = Merge_Equivalents(list, [&](const Merge_Entry& a, const Merge_Entry& b) {
    return tavelox::reflections::Equivalent_Hkl_I(a.H, b.H, group, friedel);
  });
  const int rep = free_unit();
  // The report is optional; if it cannot be opened, the reflection file is still replaced.
  if (rep > 0 && tio::open_unit(rep, code_stem() + ".mrg", tio::OpenMode::Write) == 0) {
    put(rep, "(a,/)", {" DATA REDUCTION FILE "});
    tavelox::symmetry::Write_SpaceGroup_Info(group, rep, true);
    tavelox::cell::Write_Cell_Metrics(codes::Phase_Areas(phase).Cell, rep);
    write_report(rep, r, false,
                 "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda",
                 "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda",
                 [&](const Merge_Group& g, const Merge_Entry& h) {
                   put(rep, "(3i4,5f14.8)", {h.H[0], h.H[1], h.H[2], g.Mean, g.Sigma, h.Fc, h.Phase, h.S});
                 });
    tio::close_unit(rep);
  }
  // The unique reflections replace the file's lines; the unit stays open.
  if (tio::open_unit(unit, name, tio::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => The Fourier reflection file " + name + " cannot be rewritten");
    return;
  }
  for (const Merge_Group& g : r.Groups) {
    const Merge_Entry& h = r.Ordered[static_cast<std::size_t>(g.Ini - 1)];
    // The new lines hold the indices, mean, Fc and phase, not the five values of the layout read
    // above. Fc and phase come from the head alone.
    put(unit, "(3i4,2f14.8,f12.4)", {h.H[0], h.H[1], h.H[2], g.Mean, h.Fc, h.Phase});
  }
}

// Clearing the number makes a repeated call do nothing, so the unit cannot be closed again after
// something else has taken it.
void Close_Merged_Intensities() {
  if (g_merged_unit > 0) tio::close_unit(g_merged_unit);
  g_merged_unit = 0;
}

void Write_Merged_Intensities(int pattern, int phase, float& rf) {
  // Set before the checks, so every early return reports 0.
  rf = 0.0f;
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (pattern < 1 || pattern > job::kMaxPatterns || phase < 1 || phase > job::kMaxPhases || !a.IREFS.allocated() ||
      a.IREFS.extent(1) < static_cast<std::size_t>(pattern))
    return;
  // The previous merged file may carry the same name, so its unit is released before a new one is
  // opened.
  Close_Merged_Intensities();
  const job::Phase_Control& ph = job::Phase(phase);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(phase, pattern);
  const int nvk = std::clamp(ph.Nvk, 0, codes::kMaxVectors);
  const bool with_k = nvk > 0;
  // Phase and pattern numbers are written whole.
  const std::string stem = code_stem() + "_" + std::to_string(phase) + "_" + std::to_string(pattern);
  const int mu = free_unit();
  if (mu < 0 || tio::open_unit(mu, stem + "_merged.int", tio::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => The merged intensity file " + stem + "_merged.int cannot be created");
    return;
  }
  // The unit stays open on return, until the next call, Close_Merged_Intensities or
  // Reset_Integrated closes it.
  g_merged_unit = mu;
  put(mu, "(a)", {j.Files.Title.trimmed()});
  // The file states its own layout. The vector rows below use other decimals but the same widths
  // of 8, so the fields line up, and in Fortran input a written decimal point overrides the
  // layout's decimals.
  put(mu, "(a)", {with_k ? "(4i4,2f13.4,i3,4f8.4)" : "(3i4,2f13.4,i3,4f8.4)"});
  // A matrix read for the phase takes precedence; the job's matrix serves phase 1 only.
  const bool ub = ph.UB_Read || (phase == 1 && j.Control.UB_Given);
  if (ub) {
    const auto& m = ph.UB_Read ? ph.UB_Matrix : j.Control.UB_Matrix;
    put(mu, "(a)", {"!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat "});
    put(mu, "(f8.4,2i8,2f10.5,i5)", {pp.Lambda, pp.Itypdata, pp.iPow, pp.Polarp, pp.Polarm, 1});
    for (const auto& row : m) put(mu, "(3f9.4)", {row[0], row[1], row[2]});
  } else {
    put(mu, "(a)", {"!  Lambda  Itypdata  iPow "});
    put(mu, "(f8.4,2i8)", {pp.Lambda, pp.Itypdata, pp.iPow});
  }
  if (with_k) {
    put(mu, "(i5)", {nvk});
    for (int m = 1; m <= nvk; ++m)
      put(mu, "(i5,3f10.5)", {m, codes::Vector(phase, m).K[0].Value, codes::Vector(phase, m).K[1].Value,
                              codes::Vector(phase, m).K[2].Value});
  }
  // The phase's block, its last row first.
  const int nr = std::max(0, Nrefl_Int(phase, pattern));
  const int b = Integrated_Block_Offset(phase, pattern);
  std::vector<Merge_Entry> list;
  list.reserve(static_cast<std::size_t>(nr));
  for (int e = 1; e <= nr; ++e) {
    // Rows run downwards: with b = 10 and nr = 3 they are 13, 12, 11. Through the stable sort, the
    // highest row becomes head among equal S.
    const int row = b + nr + 1 - e;
    if (row < 1 || row > j.Sizes.MaxREFLX) continue;
    const std::size_t ri = Row_Index(row, pattern);
    Merge_Entry m;
    m.H = Decode_Reflection_Code(a.IREFS(ri)).H;
    m.Ivk = a.IHKL(ri);
    m.F = a.FOBS(ri);
    m.Sigma = a.SIGM(ri);
    m.S = REFS(row, 4, pattern);
    m.Code = a.ICOD(ri);
    // The calculated value is put on the observed scale, with the scale slot chosen by the row's
    // own code. It serves both the test of equivalence and the RF-factor.
    m.Ic = a.FF(ri) * j.Phase_Parameters.slot(phase, pattern, Scale_Slot_Of_Code(m.Code)).Value * a.CORR(ri);
    list.push_back(m);
  }
  // The tolerance is absolute and indices play no part: inside the s window 52.30000 and 52.30005
  // merge, while 52.30000 and 52.30020 do not.
  const Merge_Result r =
      Merge_Equivalents(list, [](const Merge_Entry& x, const Merge_Entry& y) { return std::fabs(y.Ic - x.Ic) < 1.0e-4f; });
  float SF = 0.0f, SA = 0.0f;
  const int rep = free_unit();
  const bool report = rep > 0 && tio::open_unit(rep, stem + ".mrg", tio::OpenMode::Write) == 0;
  auto line = [&](const Merge_Group& g, const Merge_Entry& h) {
    // Both sums include groups that are too weak for the merged file, so the RF-factor covers
    // every group.
    SF += g.Mean;
    SA += std::fabs(g.Mean - h.Ic);
    std::array<float, 3> hv{static_cast<float>(h.H[0]), static_cast<float>(h.H[1]), static_cast<float>(h.H[2])};
    // A valid vector number shifts the indices: (1, 0, 2) with K = (0.5, 0, 0) prints as 1.5, 0,
    // 2. Any other number leaves them integral.
    if (h.Ivk >= 1 && h.Ivk <= nvk)
      for (std::size_t c = 0; c < 3; ++c) hv[c] += codes::Vector(phase, h.Ivk).K[c].Value;
    if (with_k) {
      if (report)
        put(rep, "(4i4,2f13.4,i3,2f10.4,3f8.2)",
            {h.H[0], h.H[1], h.H[2], h.Ivk, g.Mean, g.Sigma, h.Code, h.Ic, h.S, hv[0], hv[1], hv[2]});
      // Groups calculated at 0.01 or less are kept out of the merged file but still appear in the
      // report.
      if (h.Ic > 0.01f)
        put(mu, "(4i4,2f13.4,i3,f8.2,f8.4,3f8.2)",
            {h.H[0], h.H[1], h.H[2], h.Ivk, g.Mean, g.Sigma, h.Code, h.Ic, h.S, hv[0], hv[1], hv[2]});
    } else {
      if (report) put(rep, "(3i4,2f13.4,i3,4f8.4)", {h.H[0], h.H[1], h.H[2], g.Mean, g.Sigma, h.Code, h.Ic, h.S});
      if (h.Ic > 0.01f) put(mu, "(3i4,2f13.4,i3,4f8.4)", {h.H[0], h.H[1], h.H[2], g.Mean, g.Sigma, h.Code, h.Ic, h.S});
    }
  };
  if (report) {
    put(rep, "(a,/)", {" DATA REDUCTION FILE "});
    write_report(rep, r, with_k,
                 with_k ? "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda"
                        : "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda",
                 with_k ? "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L     h1      h2      h3"
                        : "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda",
                 line);
  } else {
    // Without a report the callback still has to run for each group, or the merged file would lack
    // its reflections and rf would be 0.
    for (const Merge_Group& g : r.Groups) line(g, r.Ordered[static_cast<std::size_t>(g.Ini - 1)]);
  }
  // Keeps the divisor positive when the means sum to zero or less. Means of 100 and 50 against
  // calculated 95 and 52 give 100 * 7 / 150 = 4.67.
  if (SF <= 1.0e-4f) SF = 1.0e-4f;
  rf = 100.0f * SA / SF;
  if (report) {
    // This line can only follow write_report, whose callback completes the sums.
    put(rep, "(a,f6.2)", {" => RF-factor (obs-calc) after averaging     : ", rf});
    tio::close_unit(rep);
  }
}

// Checks that the unit is still open before closing it, as other code may have closed it by the
// time of a reset.
void Reset_Integrated() noexcept {
  Reset_Integrated_Warning();
  if (g_merged_unit > 0 && tio::unit_is_open(g_merged_unit)) tio::close_unit(g_merged_unit);
  g_merged_unit = 0;
}
// Initialising this constant registers the reset at program start, so nothing here calls
// Reset_Integrated directly.
[[maybe_unused]] const bool kRunResetMerging = job::Register_Run_Reset("reflections.merging", &Reset_Integrated);

}  // namespace refine::reflections
