// The selection of quendal: the reflections of a file (SHELX columns, free
// format, CIF loop with or without the Nonius items, or integrated powder
// intensities), the good reflections, the absence test of every setting of
// the crystal system's range of the space-group information table, the
// powder merit and the report.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/core_version.h"
#include "foundations/maths_sort.h"
#include "foundations/maths_state.h"
#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "platform/os/os_files.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "tools/space_group_check/quendal.h"
#include "tools/space_group_check/quendal_internal.h"

namespace quendal {

namespace msg = tavelox::messages;
namespace textio = tavelox::textio;
namespace spg = tavelox::spgtables;
namespace sym = tavelox::symmetry;

namespace {

struct System_Range {
  char letter;
  const char* name;  // 12 characters
  int first;
  int last;
};

constexpr System_Range kSystems[] = {
    {'M', "Monoclinic  ", 15, 162}, {'O', "Orthorhombic", 163, 409}, {'T', "Tetragonal  ", 410, 494},
    {'R', "Trigonal    ", 495, 526}, {'H', "Hexagonal   ", 527, 553}, {'C', "Cubic       ", 554, 612},
};

struct Reflection {
  int h = 0, k = 0, l = 0;
  float intensity = 0.0f, sigma = 0.0f, two_theta = 0.0f, fwhm = 0.0f;
  short good = 0;
};

std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A free-format read of one reflection: count numbers from the first line
// from index at on that holds any (blank lines are skipped); numbers beyond
// those are ignored. A reflection is one line: a line with fewer numbers does
// not read, so that a cut line can neither take its missing values from the
// next one nor lose that one. False when a number does not read, the line
// holds too few or the lines run out; at is then past the lines used. bad is
// the index of the line that does not read; npos when the lines ran out
// before another reflection line.
bool read_free(const std::vector<std::string>& lines, std::size_t& at, std::span<double> values, std::size_t& bad) {
  bad = std::string::npos;
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  for (; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    std::size_t p = 0;
    while (p < line.size() && separator(line[p])) ++p;
    if (p >= line.size()) continue;
    ++at;
    std::size_t got = 0;
    while (got < values.size()) {
      while (p < line.size() && separator(line[p])) ++p;
      if (p >= line.size()) break;
      std::size_t e = p;
      while (e < line.size() && !separator(line[e])) ++e;
      double v = 0.0;
      if (textio::detail::read_real(std::string_view(line).substr(p, e - p), 0, 0, v) != 0 || !std::isfinite(v)) break;
      values[got++] = v;
      p = e;
    }
    if (got < values.size()) {
      bad = at - 1;
      return false;
    }
    return true;
  }
  return false;
}

bool integral(double v, int& out) {
  if (v != std::floor(v) || std::fabs(v) > 1.0e6) return false;
  out = static_cast<int>(v);
  return true;
}

// A line that closes a CIF reflection loop without being a reflection: the
// next item, loop or data block, a comment or a text field.
bool ends_cif_loop(std::string_view line) {
  const std::string text = tavelox::strings::Lower_Case_Copy(detail::trim(line));
  if (text.empty()) return true;
  if (text[0] == '_' || text[0] == '#' || text[0] == ';') return true;
  for (std::string_view word : {"loop_", "data_", "save_", "global_", "stop_"})
    if (text.rfind(word, 0) == 0) return true;
  return false;
}

// The reflections of the file in its layout; n is their count. Powder: the
// title from line 1. A reflection line that does not read (a number that does
// not read, or too few numbers on it) stops the reading with Bad_Line and its
// index in bad_line: cutting the list there would lose the reflections after
// it without a word. The ends a layout has are no such lines: the end of the
// file, a CIF loop closed by the next item, and the text a SHELX-style list
// carries after its 0 0 0 end mark.
enum class Read_Status { Ok, Count_Unreadable, Count_Low, Bad_Line };

Read_Status read_reflections(const std::vector<std::string>& lines, Selection_Settings_Type& s,
                             std::vector<Reflection>& out, float& i_max, int& count_read, std::size_t& bad_line) {
  out.clear();
  i_max = 0.0f;
  bad_line = std::string::npos;
  if (s.powder) {
    s.title = lines.empty() ? std::string() : detail::trim(lines[0].substr(0, std::min<std::size_t>(80, lines[0].size())));
    std::size_t at = 1;
    // The count: the first free-format number of line 2.
    double count_value = 0.0;
    int count = 0;
    if (lines.size() < 2) return Read_Status::Count_Unreadable;
    {
      std::size_t line_at = 1;
      std::array<double, 1> v{};
      const std::vector<std::string> one{lines[1]};
      std::size_t p = 0;
      std::size_t unused = 0;
      if (!read_free(one, p, v, unused) || !integral(v[0], count)) return Read_Status::Count_Unreadable;
      count_value = v[0];
      at = line_at + 1;
    }
    (void)count_value;
    count_read = count;
    if (count < 5) return Read_Status::Count_Low;
    std::array<double, 7> v{};
    for (int i = 1; i <= count; ++i) {
      Reflection r;
      if (!read_free(lines, at, v, bad_line)) {
        if (bad_line != std::string::npos) return Read_Status::Bad_Line;
        break;
      }
      if (!integral(v[0], r.h) || !integral(v[1], r.k) || !integral(v[2], r.l)) {
        bad_line = at - 1;
        return Read_Status::Bad_Line;
      }
      r.intensity = static_cast<float>(v[3]);
      r.sigma = static_cast<float>(v[4]);
      r.two_theta = static_cast<float>(v[5]);
      r.fwhm = static_cast<float>(v[6]);
      i_max = std::max(i_max, r.intensity);
      if (r.two_theta > s.max_angle + s.n_fwhm * r.fwhm) break;
      out.push_back(r);
    }
    return Read_Status::Ok;
  }
  if (s.format_code == 0 || s.format_code == 1) {
    static const textio::Format kShelx = textio::Format::parse("(3i4,2f8.2)");
    std::size_t at = 0;
    std::array<double, 5> v{};
    // Past the 0 0 0 end mark a list may carry other text (instructions
    // appended to the reflections): a line there that does not read ends
    // the list as the end of the file would.
    bool end_mark_seen = false;
    while (at < lines.size()) {
      Reflection r;
      std::size_t bad = std::string::npos;
      bool read_ok = true;
      if (s.format_code == 0) {
        bad = at;
        const std::string& line = lines[at++];
        read_ok = textio::read(kShelx, line, {&r.h, &r.k, &r.l, &r.intensity, &r.sigma}) == 0 &&
                  std::isfinite(r.intensity) && std::isfinite(r.sigma);
      } else if (!read_free(lines, at, v, bad)) {
        read_ok = false;
      } else if (!integral(v[0], r.h) || !integral(v[1], r.k) || !integral(v[2], r.l)) {
        bad = at - 1;
        read_ok = false;
      } else {
        r.intensity = static_cast<float>(v[3]);
        r.sigma = static_cast<float>(v[4]);
      }
      if (!read_ok) {
        if (bad == std::string::npos || end_mark_seen) break;
        bad_line = bad;
        return Read_Status::Bad_Line;
      }
      if (r.h == 0 && r.k == 0 && r.l == 0) end_mark_seen = true;
      i_max = std::max(i_max, r.intensity);
      out.push_back(r);
    }
    return Read_Status::Ok;
  }
  bool nonius = false;
  std::size_t at = Position_Cif_Reflections(lines, nonius);
  static const textio::Format kCif = textio::Format::parse("(i4,2i5,2f9.2)");
  static const textio::Format kNonius = textio::Format::parse("(i4,2i5,2f9.5)");
  while (at < lines.size()) {
    Reflection r;
    const std::string& line = lines[at++];
    if (textio::read(nonius ? kNonius : kCif, line, {&r.h, &r.k, &r.l, &r.intensity, &r.sigma}) != 0 ||
        !std::isfinite(r.intensity) || !std::isfinite(r.sigma)) {
      if (ends_cif_loop(line)) break;
      bad_line = at - 1;
      return Read_Status::Bad_Line;
    }
    if (r.h == 0 && r.k == 0 && r.l == 0) break;
    i_max = std::max(i_max, r.intensity);
    if (nonius) {
      if (at >= lines.size()) break;  // the further line of the reflection is missing
      ++at;
    }
    out.push_back(r);
  }
  return Read_Status::Ok;
}

// Lines that go to the file and, trimmed, to the Info Window.
class Report {
 public:
  void both(const std::string& line) {
    lines_.push_back(line);
    msg::Write_Info_Window(line);
  }
  void file_only(const std::string& line) { lines_.push_back(line); }
  void window_only(const std::string& line) { msg::Write_Info_Window(line); }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

std::string fmt(std::string_view format, std::initializer_list<textio::OutItem> items) {
  return textio::write(format, items);
}

std::string printed_hm(std::string_view hm) {
  std::string out = detail::trim(hm);
  for (std::size_t i = 1; i < out.size(); ++i)
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  return out;
}

bool write_report_file(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  return platform::os::write_file_whole(name, text);
}

const System_Range* system_range(char letter) {
  for (const System_Range& r : kSystems)
    if (r.letter == letter) return &r;
  return nullptr;
}

}  // namespace

std::size_t Position_Cif_Reflections(const std::vector<std::string>& lines, bool& nonius) {
  nonius = false;
  std::size_t c = 0;
  bool found = false;
  for (; c < lines.size();) {
    const std::string line = lines[c].substr(0, std::min<std::size_t>(128, lines[c].size()));
    ++c;
    if (line.compare(0, 22, "_refln_F_squared_sigma") == 0 && line.size() >= 22) {
      found = true;
      break;
    }
  }
  if (!found) return lines.size();
  while (c < lines.size() && !lines[c].empty() && lines[c][0] == '_') {
    std::string line = lines[c].substr(0, std::min<std::size_t>(128, lines[c].size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line == "_refln_nonius_diffracted_cos_cstar" || line == "_nonius_refln_diffracted_cos_cstar") nonius = true;
    ++c;
  }
  return c;
}

Selection_Result Select_Space_Groups() {
  Selection_Settings_Type& s = Selection_Settings();
  Selection_Result result;
  if (!s.cif_file && !tavelox::strings::Has_Extension(s.reflection_file)) s.reflection_file += ".hkl";
  const System_Range* range = system_range(s.crystal_system);
  if (range == nullptr) {
    msg::Error_Stop_Message(std::string("Illegal crystal system: ") + s.crystal_system);
    return result;
  }
  const std::optional<std::vector<std::string>> lines =
      platform::os::file_exists(s.reflection_file) ? detail::read_lines(s.reflection_file) : std::nullopt;
  if (!lines) {
    msg::Error_Stop_Message("Sorry, not found the reflection file " + s.reflection_file);
    return result;
  }
  tavelox::cell::Cell_Type cell;
  if (s.powder) {
    // The ranking needs the cell and the wavelength: refused before reading.
    tavelox::cell::Set_Unit_Cell({s.cell_lengths[0], s.cell_lengths[1], s.cell_lengths[2]},
                                 {s.cell_angles[0], s.cell_angles[1], s.cell_angles[2]}, cell);
    const bool cell_ok = s.cell_lengths[0] > 0.0f && s.cell_lengths[1] > 0.0f && s.cell_lengths[2] > 0.0f &&
                         !tavelox::cell::Cell_Error && cell.Cell_Volume > 0.0f;
    if (!cell_ok || !(s.wavelength > 0.0f)) {
      msg::Error_Stop_Message("Powder data need a positive wavelength and the six cell parameters");
      return result;
    }
  }

  std::vector<Reflection> refl;
  refl.reserve(std::max<std::size_t>(lines->size() + 1, 100));
  float i_max = 0.0f;
  int count_read = 0;
  std::size_t bad_line = 0;
  switch (read_reflections(*lines, s, refl, i_max, count_read, bad_line)) {
    case Read_Status::Count_Unreadable:
      msg::Error_Stop_Message("Error reading the number of reflections in file " + s.reflection_file);
      return result;
    case Read_Status::Count_Low:
      msg::Error_Stop_Message("The number of reflections read " + fmt("(i2)", {count_read}) + " is too low!");
      return result;
    case Read_Status::Bad_Line:
      msg::Error_Stop_Message("Error reading the reflection in line " + std::to_string(bad_line + 1) + " of file " +
                              s.reflection_file + ": \"" + detail::trim((*lines)[bad_line]).substr(0, 80) +
                              "\"; nothing selected");
      return result;
    case Read_Status::Ok:
      break;
  }
  const int n = static_cast<int>(refl.size());
  result.n = n;
  result.i_max = i_max;

  Report rep;
  const std::string hyphens = "   " + std::string(71, '-') + " ";
  msg::Write_Info_Window("    ", 1);
  rep.both(hyphens);
  rep.both(pad("     PROGRAM QUENDAL: attempt to select the possible space groups from ", 75));
  rep.both(pad("                          an experimental Powder Diffraction Pattern", 75));
  rep.both(pad("                          or a single crystal list of structure factors", 75));
  rep.both(pad(hyphens, 75));
  rep.both(pad("     " + tavelox::program_version_text("quendal") + ", built on the Tavelox library", 75));
  rep.both(pad(hyphens, 75));
  rep.both("    ");
  rep.both("   Conditions: ");
  rep.both("                Input hkl-file      : " + s.reflection_file);
  rep.both(std::string("                Crystal System      : ") + range->name);
  rep.both(std::string("                Check centred cells?: ") + s.centred_letter);
  if (s.powder) {
    rep.both("                Maximum angle       : " + fmt("(f8.4)", {s.max_angle}));
    rep.both("                Number of FWHMs     : " + fmt("(f8.4)", {s.n_fwhm}));
  }
  rep.both("                Threshold in %      : " + fmt("(f8.2)", {s.threshold_percent}));
  rep.both("    ");
  rep.both(" => Title of the hkl file: " + detail::trim(s.title));
  rep.file_only("");
  rep.window_only("    ");
  rep.file_only(" => List of read reflections:");
  rep.file_only("");
  rep.file_only(s.powder ? "       h   k   l   Intensity       Sigma      2theta       FWHM  Good?"
                         : "       h   k   l   Intensity       Sigma    Goodness(1: good) ");

  // Good reflections.
  int good = 0;
  if (s.powder) {
    if (n >= 1) {
      refl[0].good = 1;
      good = 1;
    }
    for (int i = 1; i + 1 < n; ++i) {
      const float d = s.n_fwhm * (refl[i - 1].fwhm + refl[i].fwhm + refl[i + 1].fwhm) / 3.0f;
      if (refl[i].two_theta - d > refl[i - 1].two_theta && refl[i + 1].two_theta - d > refl[i].two_theta) {
        refl[i].good = 1;
        ++good;
      }
    }
    for (int i = 0; i + 1 < n; ++i)
      rep.file_only("    " + fmt("(3i4,4f12.4,i4)", {refl[i].h, refl[i].k, refl[i].l, refl[i].intensity, refl[i].sigma,
                                                      refl[i].two_theta, refl[i].fwhm, static_cast<int>(refl[i].good)}));
  } else {
    for (int i = 0; i < n; ++i) {
      if (refl[i].intensity > s.n_sigma * refl[i].sigma) {
        refl[i].good = 1;
        ++good;
      }
      rep.file_only("    " + fmt("(3i4,2f12.4,i4)", {refl[i].h, refl[i].k, refl[i].l, refl[i].intensity,
                                                      refl[i].sigma, static_cast<int>(refl[i].good)}));
    }
  }
  result.good = good;
  const std::string report_name = detail::trim(s.code) + ".spg";
  if (good < 5 || (!s.powder && n <= 0)) {
    // The run ends here and the dialog stays open. The report keeps what
    // this run wrote (banner, conditions, the reflections read), so that the
    // report of an earlier run cannot pass for this one.
    result.report = rep.lines();
    if (!write_report_file(report_name, result.report))
      msg::Error_Stop_Message("The report file " + report_name + " cannot be written");
    std::string text = "Too few GOOD reflections! \r\n";
    text += s.powder ? "... diminish de value of DFW, now DFW= " + fmt("(f8.4)", {s.n_fwhm})
                     : std::string("Humm..., re-measure your crystal!");
    msg::Alert_Box(text);
    result.outcome = Selection_Result::Outcome::Too_Few_Good;
    return result;
  }

  // The groups of the crystal system.
  // The minimum is this run's own: threshold_percent keeps the user's
  // percentage, which Browse shows again and the next run starts from.
  const float i_min_obs = 0.01f * s.threshold_percent * i_max;
  result.i_min_obs = i_min_obs;
  if (!spg::SpaceGroup_Info_Table_Held()) spg::Set_SpaceGroup_Table();
  sym::SpaceGroup_Type group;
  sym::Set_SpaceGroup_Options by_hall;
  by_hall.Use_Hall = true;
  std::vector<Candidate> candidates;
  for (int j = range->first; j <= range->last; ++j) {
    const spg::SpaceGroup_Info_Entry_Type& e = spg::SpaceGroup_Info_Table[static_cast<std::size_t>(j - 1)];
    if (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.number == e.Number; }))
      continue;
    const std::string hm = detail::trim(e.HM.view());
    if (!hm.empty() && hm[0] != 'P' && !s.check_centred) continue;
    // The whole Hall symbol: two settings of the table have 16 characters.
    const std::string hall = detail::trim(e.Hall.view());
    sym::Symmetry_Error = false;
    sym::Set_SpaceGroup(hall, group, by_hall);
    if (sym::Symmetry_Error) continue;
    int absences = 0;
    bool rejected = false;
    for (const Reflection& r : refl) {
      if (s.powder && r.good == 0) continue;
      if (!tavelox::reflections::Is_Extinct_Hkl_I({r.h, r.k, r.l}, group)) continue;
      if (s.powder) {
        if (r.intensity < i_min_obs) ++absences;
        if (r.intensity > i_min_obs) rejected = true;
      } else {
        if (r.good == 0 || r.intensity < i_min_obs) ++absences;
        if (r.good == 1 && r.intensity > i_min_obs) rejected = true;
      }
      if (rejected) break;
    }
    if (rejected) continue;
    Candidate c;
    c.entry = j;
    c.number = e.Number;
    c.hm = printed_hm(e.HM.view());
    c.hall = hall;
    c.absences = absences;
    candidates.push_back(std::move(c));
  }
  result.tested = range->last - range->first + 1;

  rep.file_only("");
  rep.window_only("   ");
  rep.both(" => Number of good reflections  : " + fmt("(i5)", {good}));
  rep.both("    Maximum intensity           : " + fmt("(f12.4)", {i_max}));
  rep.both("    Minimum (for observed)      : " + fmt("(f12.4)", {i_min_obs}));
  rep.both("    Number of Space Group tested: " + fmt("(i3)", {result.tested}));
  rep.file_only("");
  rep.window_only("   ");
  rep.both(" => LIST OF POSSIBLE SPACE GROUPS, a total of " + fmt("(i3)", {static_cast<int>(candidates.size())}) +
           " groups are possible");
  const std::string line69 = "     " + std::string(69, '-');
  rep.both(line69);
  rep.both(s.powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                    : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences");
  rep.both(line69);

  // Ranking.
  const int nc = static_cast<int>(candidates.size());
  std::vector<int> keys(static_cast<std::size_t>(nc)), order(static_cast<std::size_t>(nc));
  std::vector<Candidate> ranked;
  ranked.reserve(candidates.size());
  if (s.powder) {
    const float s_max = tavelox::maths::Sin_Deg_sp(s.max_angle / 2.0f) / s.wavelength;
    int npos_max = 0;
    std::vector<tavelox::reflections::Hkl_Entry_Type> list;
    for (Candidate& c : candidates) {
      sym::Set_SpaceGroup(c.hall, group, by_hall);
      const int capacity = std::max(
          1, tavelox::reflections::Estimate_Num_Reflections(s_max + 0.1f, cell.Cell_Volume, std::nullopt, group.Multiplicity));
      list.assign(static_cast<std::size_t>(capacity), {});
      int count = 0;
      tavelox::reflections::Unique_Hkl_List(cell, group, true, 0.01f, s_max, "s", count, list);
      int npos = 1;
      for (int i = 1; i < count; ++i)
        if (list[static_cast<std::size_t>(i)].S - list[static_cast<std::size_t>(i - 1)].S >= 0.0001f) ++npos;
      c.positions = npos;
      npos_max = std::max(npos_max, npos);
    }
    for (int k = 0; k < nc; ++k) keys[static_cast<std::size_t>(k)] = candidates[static_cast<std::size_t>(k)].positions;
    tavelox::maths::SORT_I(keys, nc, order);
    for (int k = 0; k < nc; ++k) {
      Candidate c = candidates[static_cast<std::size_t>(order[static_cast<std::size_t>(k)] - 1)];
      c.merit = static_cast<float>(npos_max) / static_cast<float>(c.positions);
      ranked.push_back(std::move(c));
    }
  } else {
    for (int k = 0; k < nc; ++k) keys[static_cast<std::size_t>(k)] = candidates[static_cast<std::size_t>(k)].absences;
    tavelox::maths::SORT_I(keys, nc, order);
    for (int k = nc - 1; k >= 0; --k)
      ranked.push_back(candidates[static_cast<std::size_t>(order[static_cast<std::size_t>(k)] - 1)]);
  }
  for (const Candidate& c : ranked) {
    const std::string row = fmt("(i10)", {c.number}) + std::string(19, ' ') + pad(c.hm.substr(0, 12), 12) + std::string(10, ' ') +
                            pad(c.hall.substr(0, 15), 15) +
                            (s.powder ? fmt("(f8.2)", {c.merit}) : fmt("(i8)", {c.absences}));
    rep.both(row);
  }
  result.candidates = std::move(ranked);
  result.report = std::move(rep.lines());
  if (!write_report_file(report_name, result.report)) {
    msg::Error_Stop_Message("The report file " + report_name + " cannot be written");
    return result;
  }
  result.outcome = Selection_Result::Outcome::Reported;
  return result;
}

}  // namespace quendal
