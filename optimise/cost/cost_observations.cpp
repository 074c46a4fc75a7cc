// Observation files of the optimiser: single-crystal .int and reflection
// files, grouped powder intensities with the merging of equivalent
// reflections, and the resolution cut of the run.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "optimise/cost/cost.h"
#include "optimise/cost/cost_internal.h"

namespace tavelox::cost {

namespace {

// Records the failure in the shared Observation_Data. Callers return right after it, and the
// readers clear flag and text when they start.
void obs_error(std::string text) {
  Observation_Data.Obs_Error = true;
  Observation_Data.Obs_Error_Text = std::move(text);
}

// The line number is expected to count from 1, as a text editor shows it.
std::string where(const std::string& name, std::size_t line) {
  return " in file " + name + ", line " + std::to_string(line);
}

// The wavelength: first number of the third line of an .int file.
bool read_int_header(const std::string& name, const std::vector<std::string>& lines, float& lambda) {
  if (lines.size() < 3) {
    obs_error("  Missing header of the .int file" + where(name, lines.size() + 1));
    return false;
  }
  float w = 0.0f;
  // Writing the test as !(w > 0) also refuses NaN. The wavelength is a divisor later, so zero must
  // not pass, and lambda is assigned after the checks so a failure leaves the old value.
  if (textio::read_list(lines[2], {&w}) != 0 || !(w > 0.0f) || !std::isfinite(w)) {
    obs_error("  Unreadable or missing wavelength" + where(name, 3));
    return false;
  }
  lambda = w;
  return true;
}

bool finite_all(std::initializer_list<float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// The list ends at its first line that is no reflection (blank or text lines
// after it). When a later line reads as one, the list was cut short inside
// (a damaged line, a blank line between reflections): the reflections after
// it are left out, and the user is told where.
void tell_if_list_cut(const std::string& name, const std::vector<std::string>& lines, std::size_t line,
                      const std::function<bool(const std::string&)>& reads) {
  // The callback overwrites the caller's line variables, so the caller must leave its reading loop
  // after this call. One warning is given at most, at the first later line that reads as a
  // reflection.
  for (std::size_t j = line + 1; j < lines.size(); ++j) {
    if (reads(lines[j])) {
      std::cout << " => Warning: line " << line + 1 << " of " << name
                << " is no reflection: the list ends there, and the reflections after it are not used\n";
      return;
    }
  }
}

// Fills the observed side of a reflection; Fc keeps its default until structure factors are
// calculated.
reflections::Reflection_Type make_reflection(const Vec3<int>& h, float s, const symmetry::SpaceGroup_Type& spg,
                                             bool friedel, float fo, float sfo) {
  reflections::Reflection_Type r;
  r.H = h;
  r.S = s;
  r.Mult = reflections::Reflection_Multiplicity(h, spg, friedel);
  r.Fo = fo;
  r.SFo = sfo;
  return r;
}

// Returns positions rather than sorted values, so that parallel arrays can be walked in one order:
// {0.3, 0.1, 0.2} gives {1, 2, 0}. The stable sort keeps file order among equal values.
std::vector<int> order_by(const std::vector<float>& s) {
  std::vector<int> idx(s.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return s[static_cast<std::size_t>(a)] < s[static_cast<std::size_t>(b)]; });
  return idx;
}

}  // namespace

// Reads one reflection per line into parallel arrays, then builds the list in increasing
// sin(theta)/lambda, the order Apply_Resolution_Cut depends on. The list is emptied before the
// file is opened, so a failure returns no reflections.
void Read_Reflection_Observations(std::string_view file_name, const cell::Cell_Type& cell,
                                  const symmetry::SpaceGroup_Type& spg, bool friedel,
                                  reflections::Reflection_List_Type& reflex) {
  auto& od = Observation_Data;
  od.Obs_Error = false;
  od.Obs_Error_Text.clear();
  reflex = {};
  const std::string name = detail::trimmed_name(file_name);
  std::vector<std::string> lines;
  if (!detail::read_text_lines(name, lines)) {
    obs_error("  Error opening the file: " + name);
    return;
  }
  const bool is_int = strings::Find_In_File_Name(name, ".int") != std::string::npos;
  std::size_t first = 0;
  if (is_int) {
    if (!read_int_header(name, lines, od.Obs_Wavelength)) return;
    first = 3;
    od.Reflection_Two_Theta.clear();
  }
  std::vector<Vec3<int>> hkl;
  std::vector<float> f, sf, s;
  Vec3<int> h{};
  float fo = 0.0f, sfo = 0.0f, tth = 0.0f;
  const auto reads = [&](const std::string& line) {
    float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f;
    // Reset before each read so that a value the line does not supply is 0 and not the one left by
    // the line before.
    h = {};
    fo = sfo = tth = 0.0f;
    const int st = is_int ? textio::read_list(line, {&h[0], &h[1], &h[2], &fo, &sfo, &x1, &x2, &x3, &tth})
                          : textio::read_list(line, {&h[0], &h[1], &h[2], &fo, &sfo});
    // A number that reads as infinity or NaN ends the list like a text line, which keeps it out of
    // the sort and the sums.
    return st == 0 && finite_all({fo, sfo, tth});
  };
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!reads(lines[i])) {
      tell_if_list_cut(name, lines, i, reads);
      break;
    }
    // Negative .int intensities become a tiny positive value; in other files the sign is kept.
    if (is_int && fo < 0.0f) fo = 1.0e-5f;
    hkl.push_back(h);
    f.push_back(fo);
    sf.push_back(sfo);
    if (is_int) {
      od.Reflection_Two_Theta.push_back(tth);
      // Bragg's law gives S from the measured angle: 2-theta 60 and wavelength 1.5 give 0.5 / 1.5
      // = 0.333. Without an angle, S comes from the indices and the cell.
      s.push_back(maths::Sin_Deg_sp(0.5f * tth) / od.Obs_Wavelength);
    } else {
      s.push_back(reflections::SinTheta_Over_Lambda_I(h, cell));
    }
  }
  const std::vector<int> idx = order_by(s);
  reflex.NRef = static_cast<int>(idx.size());
  reflex.Ref.reserve(idx.size());
  double sum = 0.0;
  for (int k : idx) {
    const auto u = static_cast<std::size_t>(k);
    reflex.Ref.push_back(make_reflection(hkl[u], s[u], spg, friedel, f[u], sf[u]));
    sum += std::fabs(f[u]);
  }
  od.Sum_Observed = static_cast<float>(sum);
}

// Works in three steps: lines are collected into groups, the members are sorted by S, and
// equivalent neighbours are merged into one reflection to which the groups point. A file that
// cannot be opened leaves groups and reflex as they were, while a bad header leaves both empty.
void Read_Grouped_Observations(std::string_view file_name, const cell::Cell_Type& cell,
                               const symmetry::SpaceGroup_Type& spg, bool friedel, Observed_Groups_Type& groups,
                               reflections::Reflection_List_Type& reflex) {
  auto& od = Observation_Data;
  od.Obs_Error = false;
  od.Obs_Error_Text.clear();
  const std::string name = detail::trimmed_name(file_name);
  std::vector<std::string> lines;
  if (!detail::read_text_lines(name, lines)) {
    obs_error("  Error opening the file: " + name);
    return;
  }
  groups = {};
  reflex = {};
  const bool is_int = strings::Find_In_File_Name(name, ".int") != std::string::npos ||
                      strings::Find_In_File_Name(name, ".INT") != std::string::npos;
  std::size_t first = 0;
  if (is_int) {
    if (!read_int_header(name, lines, od.Obs_Wavelength)) return;
    first = 3;
  }
  // Remembers where a member came from, so that its Refl_Index can be filled in after sorting has
  // changed the order.
  struct Read_Ref {
    Vec3<int> h;
    int group;   // 0-based group of the member
    int member;  // 0-based member
  };
  std::vector<Read_Ref> read;
  Observed_Group_Type current;
  Vec3<int> h{};
  float g = 0.0f, sg = 0.0f;
  int code = 0;
  const auto reads = [&](const std::string& line) {
    h = {};
    g = sg = 0.0f;
    code = 0;
    return textio::read_list(line, {&h[0], &h[1], &h[2], &g, &sg, &code}) == 0 && finite_all({g, sg});
  };
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!reads(lines[i])) {
      tell_if_list_cut(name, lines, i, reads);
      break;
    }
    // Group and member are the counts before this line is added, which makes them 0-based
    // positions.
    read.push_back({h, groups.Num_Groups, current.Num_Refl});
    current.Hkl.push_back(h);
    current.Refl_Code.push_back(code);
    ++current.Num_Refl;
    // A positive intensity closes the group and belongs to all its lines. Intensities 0, 0 and 150
    // on three lines make one group of three members with Gobs 150.
    if (g > 0.0f) {
      current.Gobs = g;
      current.Sigma_Gobs = sg;
      // Zeros hold the places until the merging below writes the real positions.
      current.Refl_Index.assign(static_cast<std::size_t>(current.Num_Refl), 0);
      groups.Group.push_back(std::move(current));
      ++groups.Num_Groups;
      current = {};
    }
  }
  // Members of an unclosed last group belong to no group and are left out.
  while (!read.empty() && read.back().group >= groups.Num_Groups) read.pop_back();
  double sum = 0.0;
  for (const auto& grp : groups.Group) sum += grp.Gobs;
  od.Sum_Observed = static_cast<float>(sum);

  std::vector<float> s(read.size());
  for (std::size_t i = 0; i < read.size(); ++i) s[i] = reflections::SinTheta_Over_Lambda_I(read[i].h, cell);
  const std::vector<int> idx = order_by(s);
  // Points into read, which must not grow while the merging runs.
  const Vec3<int>* run_first = nullptr;
  for (int k : idx) {
    const auto& r = read[static_cast<std::size_t>(k)];
    // Equivalent reflections have the same S, so sorting brings them together. The comparison is
    // with the first of the current run, not with the whole list.
    if (run_first == nullptr || !reflections::Equivalent_Hkl_I(r.h, *run_first, spg, friedel)) {
      // Observed values are zero here because the measurement is held by the group.
      reflex.Ref.push_back(make_reflection(r.h, s[static_cast<std::size_t>(k)], spg, friedel, 0.0f, 0.0f));
      run_first = &r.h;
    }
    // The list size after the insertion is the 1-based position. If the fourth reflection stands
    // for two equivalents, both members get 4.
    groups.Group[static_cast<std::size_t>(r.group)].Refl_Index[static_cast<std::size_t>(r.member)] =
        static_cast<int>(reflex.Ref.size());
  }
  reflex.NRef = static_cast<int>(reflex.Ref.size());
}

// Shortens the list, and for grouped data the shared Observed_Groups as well, then rebuilds
// Sum_Observed to match what is left. Without a usable min_d nothing is changed or printed.
void Apply_Resolution_Cut(float min_d, bool grouped, reflections::Reflection_List_Type& reflex,
                          std::ostream* listing) {
  if (!(min_d > 0.001f)) return;
  // S equals 1/(2d), so this is the S of min_d plus a margin of 1%: min_d 1.0 gives 0.505.
  const float limit = 1.01f * 0.5f / min_d;
  // The list is in increasing sin(theta)/lambda: the first reflection beyond
  // the limit and every later one are dropped. A list wholly within the
  // limit is kept, and the profile's reflection limit left as it was.
  int kept = reflex.NRef;
  for (int i = 0; i < reflex.NRef; ++i) {
    if (reflex.Ref[static_cast<std::size_t>(i)].S > limit) {
      kept = i;
      break;
    }
  }
  if (kept < reflex.NRef) {
    reflex.NRef = kept;
    reflex.Ref.resize(static_cast<std::size_t>(kept));
    // Read_Profile_Intensities stops at this limit, so the cut has to come before the profile is
    // read to shorten it.
    Profile_Data.Max_Profile_Reflection = kept;
  }
  double sum = 0.0;
  if (grouped) {
    auto& g = Observed_Groups;
    int ng = 0;
    for (; ng < g.Num_Groups; ++ng) {
      const auto& grp = g.Group[static_cast<std::size_t>(ng)];
      const int last = grp.Refl_Index.empty() ? 0 : *std::max_element(grp.Refl_Index.begin(), grp.Refl_Index.end());
      // A group is kept whole or not at all, and the first one reaching past the cut ends the
      // list. With 10 reflections kept, groups whose largest indices are 8, 10 and 12 leave two.
      if (last > kept) break;
      sum += grp.Gobs;
    }
    g.Num_Groups = ng;
    g.Group.resize(static_cast<std::size_t>(ng));
  } else {
    for (const auto& r : reflex.Ref) sum += std::fabs(r.Fo);
  }
  Observation_Data.Sum_Observed = static_cast<float>(sum);
  std::string text = "\n => Number of reflections to consider: " + textio::fmt_i(kept, 5) + "\n    Resolution: " +
                     textio::fmt_f(min_d, 8, 4) + "\n";
  if (grouped) text += " => Number of Observations to consider: " + textio::fmt_i(Observed_Groups.Num_Groups, 5) + "\n";
  std::cout << text;
  if (listing != nullptr) *listing << text;
}

}  // namespace tavelox::cost
