// A phase's header (name, COMMANDS block, control and contribution lines,
// bond-valence lines, space-group line) and its symmetry block (operators as
// matrices, texts or Shubnikov operators, magnetic and displacement
// matrices, basis functions, time-reversal signs).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/control/control_lines.h"
#include "refine/control/control_read.h"
#include "refine/control/control_read_detail.h"
#include "refine/job/job_front_end.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::control {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;
namespace sym = tavelox::symmetry;
using namespace detail;
using tavelox::Mat3;
using tavelox::Vec3;

namespace {

std::string n3(std::string_view t, long long n) { return text_and_number(t, n, 3); }
std::string n2(std::string_view t, long long n) { return text_and_number(t, n, 2); }
std::string upper(std::string_view s) { return str::Upper_Case_Copy(s); }

// A CONTENT command: the cell content of the phase (symbols and counts).
void read_content_command(int ph, const std::string& line) {
  // Nothing here ends the read. A content that does not parse leaves the Control fields as they
  // were and Content_Given untouched, and read_commands then clears the error code. The content
  // itself lives in the job-wide Control record, so a later phase's CONTENT replaces an earlier
  // one; only Content_Given belongs to the phase.
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  // The content starts after the seven letters of the keyword; min keeps substr within the line.
  std::string text = line.substr(std::min<std::size_t>(7, line.size()));
  // FindFMT writes into fmt the actual format that fits this text, and that format is then used
  // for the read below. The pattern asks for sixteen pairs of a two-character symbol and an
  // integer count.
  std::string fmt(512, ' ');
  str::FindFMT(0, text, "2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i", fmt);
  if (str::FindFMT_Error_Code == 0) {
    std::array<std::string, 16> sy;
    std::array<int, 16> cnt{};
    std::vector<InItem> items;
    // The items point straight into sy and cnt, so both arrays must stay in place until the read
    // is done.
    for (int q = 0; q < 16; ++q) {
      sy[static_cast<std::size_t>(q)] = std::string(2, ' ');
      items.emplace_back(&sy[static_cast<std::size_t>(q)]);
      items.emplace_back(&cnt[static_cast<std::size_t>(q)]);
    }
    if (tio::read(tio::Format::parse(tio::trim_right(fmt)), text, std::span<const InItem>(items)) == 0) {
      job::Run_Control& c = j.Control;
      // The content ends at the first zero count: counts 4, 8, 0, 2 give Content_N = 2, and the
      // fourth pair is not used.
      c.Content_N = 0;
      while (c.Content_N < 16 && cnt[static_cast<std::size_t>(c.Content_N)] != 0) ++c.Content_N;
      // The sixteen slots are all rewritten, so nothing of an earlier content stays behind the new
      // Content_N; the symbols and atomic numbers are then settled for the first Content_N slots
      // alone.
      for (int q = 0; q < 16; ++q) {
        c.Content_Symbol[static_cast<std::size_t>(q)] = sy[static_cast<std::size_t>(q)];
        c.Content_Count[static_cast<std::size_t>(q)] = cnt[static_cast<std::size_t>(q)];
        c.Content_Z[static_cast<std::size_t>(q)] = 0;
      }
      for (int q = 0; q < c.Content_N; ++q) {
        std::string symbol(2, ' ');  // the routine fills a symbol of two characters
        int z = 0;
        tavelox::chemtables::Chem_Symbol_From_Label(sy[static_cast<std::size_t>(q)], symbol, &z);
        c.Content_Symbol[static_cast<std::size_t>(q)] = symbol;
        c.Content_Z[static_cast<std::size_t>(q)] = z;
      }
      pc.Content_Given = true;
    }
  }
}

// A MAGDOM or MAGDOMT command: one domain of the phase's domain set, its
// rotation (and translation) and population, also in the codeword areas.
// k is where the keyword starts in the upper-case line, after where it ends.
bool read_magdom_command(int ph, int candidate, int& d, const std::string& line, const std::string& up, std::size_t k,
                         std::size_t after) {
  // The operator stands between the keyword and the colon, the populations and their codes after
  // it. d counts the domains of this phase across its commands and is advanced here, after the
  // limit has been tested, so the new domain fills slot d - 1.
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(ph);
  job::Magnetic_Domain_Set& s = j.Magnetic_Domain_Sets[static_cast<std::size_t>(candidate - 1)];
  pc.MagDom_Set = candidate;
  // A colon before the end of the keyword does not count. A full set gives the same message as an
  // absent colon.
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon < after || d >= job::kMaxDomainsPerSet) {
    own_error({n3(" Error reading population of magnetic domains. Phase: ", ph)});
    return false;
  }
  ++d;
  s.N_Dom = d;
  if (contains(up, "TWIN")) s.Twin = true;
  const auto q = static_cast<std::size_t>(d - 1);
  Mat3<int> rot{};
  float t = 0.0f;
  // The caller searched for "MAGDOM", which is also found in "MAGDOMT", so the two forms are told
  // apart here. For MAGDOMT, after still points at the T.
  const bool with_t = up.compare(k, 7, "MAGDOMT") == 0;
  sym::Clear_Error_Symmetry();
  if (!with_t) {
    // The character after the keyword is skipped. The min with colon keeps colon - b from wrapping
    // round, as these are unsigned positions, when the colon follows the keyword at once.
    const std::size_t b = std::min(after + 1, colon);
    std::string text = line.substr(b, std::min<std::size_t>(colon - b, 30));
    const std::size_t comma = text.rfind(',');
    // tv takes the value so that t stays 0 when the last field is no number. In "u,v,w,1" the last
    // field gives t = 1; in "u,v,w" it is "w", and t remains 0.
    if (comma != std::string::npos) {
      float tv = 0;
      if (tio::read_list(std::string_view(text).substr(comma + 1), {&tv}) == 0) t = tv;
    }
    // "u,v,w" without the number after the last comma is the rotation alone
    // (its last field is no time inversion).
    if (std::count(text.begin(), text.end(), ',') == 2) text += ",0";
    int ti = 0;
    sym::Read_Magnetic_Rotation(text, rot, ti, true);
    s.Dom_Trans[q] = {0, 0, 0};
  } else {
    // Two characters are passed over here: the T, which is not part of the name searched for, and
    // the separator after it.
    const std::size_t b = std::min(after + 2, colon);
    Vec3<float> tr{};
    sym::Read_Symmetry_Op(line.substr(b, colon - b), 1, rot, &tr);
    s.Dom_Trans[q] = tr;
    s.Dom_Trans_Given = true;
  }
  // An operator that does not read, or of no inverse, would turn the domain's
  // moments into nonsense.
  if (sym::Symmetry_Error || tavelox::small_geometry::Determinant_3x3_I(rot) == 0) {
    own_error({n3(" Error reading the operator of a magnetic domain. Phase: ", ph)});
    return false;
  }
  // The error flag is shared by the symmetry routines, so it is reset before anything later tests
  // it.
  sym::Clear_Error_Symmetry();
  s.Dom_Rot[q] = rot;
  // Chir belongs to the set and is not reset here: once one domain has a time field above 0.001,
  // the following domains of the set must give four values too.
  if (t > 0.001f) s.Chir = true;
  std::array<float, 4> v{};
  const std::string_view rest = std::string_view(line).substr(colon + 1);
  // With chirality the values are two populations and then their two codes: "0.5 0.5 11 21" gives
  // Pop {0.5, 0.5} and Pop_Code {11, 21}. Without it they are one population and one code.
  const int st = s.Chir ? tio::read_list(rest, {&v[0], &v[1], &v[2], &v[3]}) : tio::read_list(rest, {&v[0], &v[1]});
  if (st != 0) {
    own_error({n3(" Error reading population of magnetic domains. Phase: ", ph)});
    return false;
  }
  if (s.Chir) {
    s.Pop[q] = {v[0], v[1]};
    s.Pop_Code[q] = {v[2], v[3]};
  } else {
    s.Pop[q][0] = v[0];
    s.Pop_Code[q][0] = v[1];
  }
  // The codeword areas of the phase hold the same populations.
  codes::Magnetic_Domain_Record& dr = ca.Domains;
  dr.N_Domains = d;
  dr.Chirality = s.Chir;
  // Both chirality slots are copied even when Chir is off; the second then holds whatever the set
  // already has there.
  for (int c2 = 0; c2 < 2; ++c2) {
    dr.Pop[q][static_cast<std::size_t>(c2)].Value = s.Pop[q][static_cast<std::size_t>(c2)];
    dr.Pop[q][static_cast<std::size_t>(c2)].Code = s.Pop_Code[q][static_cast<std::size_t>(c2)];
  }
  return true;
}

// The COMMANDS block is optional. Each line up to END is stored as text in the codeword areas and
// acted on at once, except for FILE_HKL, which is only checked here because Jbt, which decides its
// use, is read later. False is returned on an unreadable command or the end of the file.
bool read_commands(int ph, int candidate) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(ph);
  std::string line;
  while (true) {
    if (!hand_read(line)) {
      own_error({n3(" Error reading the command lines of Phase: ", ph)});
      return false;
    }
    if (line[0] == '!' || line[0] == '#') {
      list_line(line);
      continue;
    }
    break;
  }
  if (upper(line.substr(0, 8)) != "COMMANDS") {
    // The line belongs to the control lines, so it is given back for read_control_lines. It has
    // not been listed yet, which keeps it from appearing twice in the listing.
    step_back();
    return true;
  }
  list_line(line);
  int d = 0;
  int count = 0;
  while (true) {
    if (!hand_read(line)) {
      own_error({n3(" Error reading the command lines of Phase: ", ph)});
      return false;
    }
    list_line(line);
    // Each line is brought to the length of the stored command slots before it is scanned. The
    // upper-case copy has the same positions, so an index found in up is valid in line.
    line.resize(codes::kCommandLineLength, ' ');
    const std::string up = upper(line);
    if (up.substr(0, 3) == "END") break;
    // The limit is tested after END, so a block with exactly kMaxCommandLines commands is
    // accepted.
    if (count == codes::kMaxCommandLines) {
      own_error({n3(" Too many command lines for Phase: ", ph) + n3(" # limited to: ", codes::kMaxCommandLines)});
      return false;
    }
    ca.Phase_Command_Lines[static_cast<std::size_t>(count++)] = line;
    ca.Command_Line_Count = count;
    std::size_t k = up.find("CONTENT");
    if (k != std::string::npos) {
      read_content_command(ph, line);
      // A CONTENT line that does not parse is passed over: without this reset its error code would
      // still stand after the block.
      str::FindFMT_Error_Code = 0;
    }
    // A reflection file for a pattern outside the job, named at its line.
    if (up.substr(0, 8) == "FILE_HKL") {
      int n = 1;
      // Without a number the pattern is 1. A failed read may have touched n, hence the second
      // assignment.
      if (!read_int(std::string_view(tio::trim_right(up)).substr(8), n)) n = 1;
      if (n < 1 || n > j.Sizes.NPATT) {
        own_error({n3(" FILE_HKL names a pattern outside 1..NPATT: ", n) + n3(" in phase ", ph)});
        return false;
      }
    }
    k = up.find("NN_GRID");
    if (k != std::string::npos) {
      std::array<int, 3> g{};
      if (tio::read_list(std::string_view(up).substr(k + 7), {&g[0], &g[1], &g[2]}) != 0) {
        own_error({n3(" Error reading the grid for density map in phase number: ", ph)});
        return false;
      }
      pc.NN_Grid = g;
    }
    struct Key {
      const char* name;
      int code;
    };
    const Key keys[] = {{"LAYER_A", 1}, {"LAYER_B", 2}, {"LAYER_C", 3},     {"MAG_MERGE", 4},
                        {"EFF_MOMENT", 5}, {"SAVE_MAG_STRF", 6}, {"MAGDOM", 7}};
    // The keywords are tried in table order and the first one found ends the search, so a line
    // carries at most one of them. CONTENT, FILE_HKL and NN_GRID are tested apart from this table.
    for (const Key& key : keys) {
      k = up.find(key.name);
      if (k == std::string::npos) continue;
      const std::size_t after = k + std::string_view(key.name).size();
      if (key.code <= 3) {
        // The code doubles as the axis number: LAYER_A gives 1, LAYER_B 2 and LAYER_C 3. The
        // integer that follows is required.
        pc.Layer_Axis = key.code;
        if (!read_int(std::string_view(up).substr(after), pc.Layer_Order)) {
          own_error({n3(" Error reading the order of the supercell in layered structure. Phase: ", ph)});
          return false;
        }
      } else if (key.code == 4) {
        pc.Mag_Merge = true;
      } else if (key.code == 5) {
        pc.Eff_Moment = true;
      } else if (key.code == 6) {
        pc.Save_Mag_Strf = true;
      } else if (candidate <= job::kMaxDomainSets) {
        if (!read_magdom_command(ph, candidate, d, line, up, k, after)) return false;
      }
      break;
    }
  }
  return true;
}

// The third integer of the first line is handed back raw, because its meaning depends on Jbt:
// apply_control_values puts it in Mom or in Ang. There are two layouts, one with the pattern's
// values on the phase line and one with separate lines for each contributing pattern.
bool read_control_lines(int ph, int& third) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  const int np = j.Sizes.NPATT;
  // The restraint counts against their tables, at the line that gives them.
  auto counts_fit = [&] {
    if (pc.Dis <= job::kMaxSoftConstraints && third <= job::kMaxSoftConstraints) return true;
    own_error({text_and_number(" Too many soft constraints (maximum 500) in phase ", ph, 2)});
    return false;
  };
  // The short layout needs both a single pattern and the layout flag; a job of one pattern without
  // the flag uses the longer layout further down.
  if (np == 1 && j.Reader.Single_Pattern_Layout) {
    job::Phase_Pattern_Control& pp = job::Phase_Pattern(ph, 1);
    if (!read_line("iiifffiiiiifiii", {&pc.Nat, &pc.Dis, &third, &pp.Pr1, &pp.Pr2, &pp.Pr3, &pc.Jbt, &pp.Irf,
                                        &pc.Isy, &pc.Str, &pc.Furth, &pc.ATZ, &pc.Nvk, &pp.Npr, &pc.More}))
      return false;
    if (!counts_fit()) return false;
    pp.Jtyp = j.Patterns[0].Job;
    // Jbt of 2 or -2 with Irf = 0 is refused when the pattern's Job is above 1, before further
    // lines of the phase are read.
    if (std::abs(pc.Jbt) == 2 && pp.Irf == 0 && j.Patterns[0].Job > 1) {
      own_error({n2("  ERROR: You are trying to perform a calculation of intensities without atoms for phase ", ph),
                 "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
      return false;
    }
    if (pc.More != 0) {
      if (!read_line("iiiiiiffffiiii", {&pc.Jvi, &pc.Jdi, &pc.Hel, &pc.Sol, &pc.Mom_More, &pc.Ter, &pp.Brind,
                                         &pp.Rmua, &pp.Rmub, &pp.Rmuc, &pp.Jtyp, &pp.Nsp_Ref, &pp.Ph_Shift,
                                         &pc.N_Domains}))
        return false;
      if (pc.N_Domains != 0) j.Control.Any_Magnetic_Domains = true;
      // The Jtyp just read is a place in the line and no more: the pattern's own Job takes over
      // again, as it did before the extra line.
      pp.Jtyp = j.Patterns[0].Job;
    }
    // This layout has no line of contributions, so the single pattern is marked as contributing
    // here.
    pp.Contribution = 1;
    return true;
  }
  if (!read_line("iiiiiiifii", {&pc.Nat, &pc.Dis, &third, &pc.Jbt, &pc.Isy, &pc.Str, &pc.Furth, &pc.ATZ, &pc.Nvk,
                                 &pc.More}))
    return false;
  if (!counts_fit()) return false;
  if (pc.More != 0) {
    if (!read_line("iiiiiii", {&pc.Jvi, &pc.Jdi, &pc.Hel, &pc.Sol, &pc.Mom_More, &pc.Ter, &pc.N_Domains}))
      return false;
    if (pc.N_Domains != 0) j.Control.Any_Magnetic_Domains = true;
  }
  // One contribution flag per pattern, all on the same line. The format has room for 82 integers,
  // while the number of items sets how many are wanted.
  std::vector<InItem> items;
  for (int p = 1; p <= np; ++p) items.emplace_back(&job::Phase_Pattern(ph, p).Contribution);
  if (!read_line(std::string(82, 'i'), std::span<const InItem>(items))) return false;
  for (int p = 1; p <= np; ++p) {
    job::Phase_Pattern_Control& pp = job::Phase_Pattern(ph, p);
    // A pattern with a zero contribution has no lines of its own in the file. Reading them anyway
    // would take the next pattern's lines and put the rest of the file out of step.
    if (pp.Contribution == 0) continue;
    if (!read_line("iiiii", {&pp.Irf, &pp.Npr, &pp.Jtyp, &pp.Nsp_Ref, &pp.Ph_Shift})) return false;
    if (std::abs(pc.Jbt) == 2 && pp.Irf == 0 && job::Pattern(p).Job > 1) {
      own_error({n2("  ERROR: You are trying to perform a calculation of intensities without atoms for phase ", ph) +
                     n2(" and pattern #", p),
                 "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
      return false;
    }
    pp.Jtyp = job::Pattern(p).Job;
    if (!read_line("fffffff", {&pp.Pr1, &pp.Pr2, &pp.Pr3, &pp.Brind, &pp.Rmua, &pp.Rmub, &pp.Rmuc})) return false;
  }
  return true;
}

// Reads the first two lines of a reflection file; false when it cannot be opened or read.
// The second line of the file (blank when the file is shorter); false when
// the file cannot be opened.
bool second_line_of(std::string_view name, std::string& second) {
  // The unit number is fixed, so the file is closed before returning and the routine can be called
  // again for the next pattern.
  const int unit = 98;
  if (tio::open_unit(unit, tio::trim(name), tio::OpenMode::Read) != 0) return false;
  std::string first;
  // A file that opens but has fewer than two records still returns true, with second empty. The
  // caller then finds no colon in it and goes on to the next file.
  if (tio::read_record(unit, first) != 0 || tio::read_record(unit, second) != 0) second.clear();
  tio::close_unit(unit);
  return true;
}

}  // namespace

namespace {

// The phase name line: the first line of the phase that is not a comment.
bool read_phase_name(int ph) {
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(ph);
  std::string line;
  while (true) {
    if (!hand_read(line)) {
      own_error({n3(" Error reading the phase name in VMF file. Phase: ", ph)});
      return false;
    }
    list_line(line);
    // Only '!' marks a comment here; a line starting with '#' becomes the phase name, unlike in
    // the search for COMMANDS.
    if (line[0] != '!') break;
  }
  ca.Phase_Name_Line = line;
  return true;
}

// The values of the control lines put in place: the xyz keywords of a
// symmetry-mode phase, the vector count, the restraint counts, the
// reflection files of FILE_HKL commands.
bool apply_control_values(int ph, int third) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(ph);
  const int np = j.Sizes.NPATT;
  const int jbt = std::abs(pc.Jbt);
  // A phase of this mode must not refine xyz, so the keyword on its name line is turned round:
  // "VARY xyz" is blanked and "FIX xyz" is added if absent.
  if (jbt == 6) {
    std::string name(ca.Phase_Name_Line.view());
    const std::size_t k = name.find("VARY xyz");
    // Eight blanks replace eight characters, so the other keywords on the line keep their columns.
    if (k != std::string::npos) name.replace(k, 8, 8, ' ');
    if (!contains(name, "FIX xyz")) {
      const std::size_t len = tio::len_trim(name);
      // The keyword goes to index 31 when the text is at most 30 characters long, otherwise one
      // blank after its end: a text of 40 characters puts it at 41. If it does not fit in the
      // line, nothing is added.
      const std::size_t at = len <= 30 ? 31 : len + 1;
      if (at + 7 <= name.size()) name.replace(at, 7, "FIX xyz");
    }
    ca.Phase_Name_Line = name;
  }
  // The sign of Nvk is still meaningful here, so both ends are tested. phase_pattern_defaults
  // later stores the sign apart and makes the number positive.
  if (pc.Nvk > codes::kMaxVectors || pc.Nvk < -codes::kMaxVectors) {
    own_error({text_and_number(" Too many propagation vectors (maximum 24) in phase ", ph, 2)});
    return false;
  }
  if (pc.Isy == -2 && pc.Jbt == -1) pc.Jbt = 1;
  // The third integer counts moment restraints for Jbt of 1 or 5 in magnitude and angle restraints
  // otherwise. This follows the correction of Jbt above.
  if (std::abs(pc.Jbt) != 1 && std::abs(pc.Jbt) != 5) {
    pc.Ang = third;
    pc.Mom = 0;
  } else {
    pc.Mom = third;
  }
  // The commands were stored before Jbt was known, so their FILE_HKL lines are looked at again
  // now. The stored text has its original case, which the file name needs on systems where case
  // matters.
  if (std::abs(pc.Jbt) == 3) {
    for (int k = 0; k < ca.Command_Line_Count; ++k) {
      const std::string_view cl = ca.Phase_Command_Lines[static_cast<std::size_t>(k)].trimmed();
      if (upper(cl.substr(0, std::min<std::size_t>(8, cl.size()))) != "FILE_HKL") continue;
      int n = 1;
      if (!read_int(cl.substr(std::min<std::size_t>(8, cl.size())), n)) n = 1;
      if (n < 1 || n > np) {
        own_error({n3(" FILE_HKL names a pattern outside 1..NPATT: ", n) + n3(" in phase ", ph)});
        return false;
      }
      // The file name is the last word: "FILE_HKL 2 a.hkl" gives n = 2 and "a.hkl". The text is
      // trimmed, so the last blank stands before that word.
      const std::size_t b = cl.rfind(' ');
      job::Phase_Pattern(ph, n).File_HKL = b == std::string_view::npos ? cl : cl.substr(b + 1);
    }
  }
  return true;
}

// The defaults of the phase in each pattern and the sign of Nvk.
void phase_pattern_defaults(int ph) {
  // The steps in the loop depend on their order: Irf is settled first, since the integrated-data
  // flag, Sol and Rmua are decided from it.
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  const int np = j.Sizes.NPATT;
  for (int p = 1; p <= np; ++p) {
    job::Phase_Pattern_Control& pp = job::Phase_Pattern(ph, p);
    const int cry = j.Control.Cry;
    // A pattern whose file holds integrated data forces Irf to 4, whatever the control line gave.
    if (j.Files.Int[static_cast<std::size_t>(p - 1)]) pp.Irf = 4;
    if (std::abs(pp.Irf) == 4 || cry == 4) j.Control.Integrated_Data_Present = 1;
    if (std::abs(pc.Jbt) == 1 && pp.Irf == -4) pp.Irf = 4;
    // A Cry other than 0 and 4 also turns every remaining Irf into 4; -4 is left as it stands.
    if (std::abs(pp.Irf) != 4 && cry != 0 && cry != 4) pp.Irf = 4;
    // A direction that is practically zero becomes (0, 0, 1). The sum is of magnitudes, so
    // components of opposite sign do not cancel.
    if (std::fabs(pp.Pr1) + std::fabs(pp.Pr2) + std::fabs(pp.Pr3) < 0.01f) pp.Pr3 = 1.0f;
    if (pc.Sol == 1 && pp.Irf == 1) job::Pattern(p).Fou = 0;
    // Sol belongs to the phase, not to the pattern: one pattern of this kind clears it for the
    // patterns after it as well, and the Sol test above then no longer applies to them.
    if (std::abs(pp.Irf) == 4 || cry == 4) {
      pc.Sol = 0;
      if (std::abs(pp.Irf) == 4 && pp.Rmua < 1.0e-5f) pp.Rmua = 1.0f;
    }
    if (pp.Brind < 1.0e-15f) pp.Brind = 1.0f;
    if (pp.Npr == 0) pp.Npr = job::Pattern(p).Npr;
    // Contributing patterns already have their Job here; this fills in a Jtyp still at zero, for
    // instance in a pattern that had no lines.
    if (pp.Jtyp == 0 && pc.More == 0) pp.Jtyp = job::Pattern(p).Job;
  }
  // The flag is raised by any phase with restraints and is not lowered by a phase without them.
  if (pc.Dis != 0 || pc.Mom != 0 || pc.Ang != 0) j.Control.Restraints_Present = true;
  pc.Minus_K_Added = false;
  if (pc.Nvk < 0) {
    pc.Nvk_Negative = 'Y';
    // The lowest int has no positive counterpart, so negating it would overflow; it becomes the
    // highest int instead.
    pc.Nvk = pc.Nvk == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -pc.Nvk;
  } else {
    pc.Nvk_Negative = 'N';
  }
}

// The distance and angle limits, and the ions of bond-valence sums.
bool read_bond_valence_lines(int ph) {
  job::Phase_Control& pc = job::Phase(ph);
  // These lines are in the file only when the extra control line was given and its Jdi is 3 or 4.
  // Otherwise nothing is read.
  if (pc.More != 0 && (pc.Jdi == 3 || pc.Jdi == 4)) {
    // The target needs its three characters beforehand, as the "3" in the format is a field of
    // three characters.
    std::string bvs(3, ' ');
    if (!read_line("ff3", {&pc.Max_dst, &pc.Max_ang, &bvs})) return false;
    pc.Bvs_Request = upper(bvs);
    if (pc.Bvs_Request == "BVS") {
      if (!read_line("iif", {&pc.N_cations, &pc.N_anions, &pc.Tolerance})) return false;
      // The limit is the sixteen four-character fields of the format below. It is tested before
      // the counts are used to index the name tables.
      if (pc.N_cations > 16 || pc.N_anions > 16 || pc.N_cations < 0 || pc.N_anions < 0) {
        own_error({n2(" Too many ions (at most 16 cations and 16 anions) for bond-valence sums of phase ", ph)});
        return false;
      }
      // Cations first, then anions, each on a line of their own. The read is called even for a
      // count of 0, then with no items.
      for (int pass = 0; pass < 2; ++pass) {
        auto& names = pass == 0 ? pc.Cation_Names : pc.Anion_Names;
        const int n = pass == 0 ? pc.N_cations : pc.N_anions;
        std::vector<InItem> items;
        for (int k = 0; k < n; ++k) items.emplace_back(std::span<char>(names[static_cast<std::size_t>(k)].data(), 4));
        if (!read_line("4444444444444444", std::span<const InItem>(items))) return false;
      }
    }
  }
  return true;
}

// The space-group line: the symbol (inner blanks made single) and in kept
// the ten characters after it.
bool read_space_group_line(int ph, std::string& kept) {
  job::Phase_Control& pc = job::Phase(ph);
  std::string line;
  while (true) {
    // An end of file here goes through the FindFMT messages and not through own_error: code 100
    // marks the failure, and the line number is the count kept by hand_read.
    if (!hand_read(line)) {
      str::FindFMT_Error_Code = 100;
      str::append_findfmt_message(n2("  Error reading the space group symbol of phase ", ph));
      str::append_findfmt_message(text_and_number(" => Please check your input file at line: ", str::FindFMT_Line_Count) +
                                  " !");
      return false;
    }
    list_line(line);
    // The line is shifted left before the comment test, so an indented '!' is a comment too. The
    // columns below count from the first character that is not blank.
    line = left_adjusted(line);
    if (line[0] == '!') continue;
    kept = line.substr(20, 10);
    break;
  }
  // The symbol has the first 20 characters, and anything from a '<' on is dropped. The ten
  // characters after those 20 are in kept, where read_symbol_kind looks for "Mag".
  std::string symbol = line.substr(0, 20);
  symbol = symbol.substr(0, symbol.find('<'));
  {
    // Runs of blanks are reduced to one, so "P  21   c" becomes "P 21 c". A blank is written just
    // before the next character, so none can end up at the end.
    std::string cleaned;
    bool blank = false;
    for (char c : tio::trim(symbol)) {
      if (c == ' ') {
        blank = true;
        continue;
      }
      if (blank && !cleaned.empty()) cleaned += ' ';
      blank = false;
      cleaned += c;
    }
    symbol = cleaned;
  }
  pc.Spg_Symbol = symbol;
  return true;
}

// A phase of reflection files takes the symbol the files name.
bool symbol_from_reflection_files(int ph) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  const int np = j.Sizes.NPATT;
  if (std::abs(pc.Jbt) == 3) {
    for (int p = 1; p <= np; ++p) {
      const auto& f = job::Phase_Pattern(ph, p).File_HKL;
      // Patterns without a FILE_HKL command are passed over.
      if (f.blank()) continue;
      std::string second;
      if (!second_line_of(f.view(), second)) {
        own_error({" => Error opening the file " + std::string(f.trimmed()) + " when checking space group"});
        return false;
      }
      // The symbol in the file is the text between the first ':' of its second line and the next
      // ';'. If either is absent, the symbol of the control file stays.
      const std::size_t a = second.find(':');
      const std::size_t b = a == std::string::npos ? a : second.find(';', a + 1);
      if (b == std::string::npos) continue;
      const std::string between = second.substr(a + 1, b - a - 1);
      // The file's symbol takes over only if it does not contain the present one. With several
      // files, each is compared with the symbol as the previous ones left it.
      if (!contains(between, pc.Spg_Symbol.trimmed())) pc.Spg_Symbol = tio::trim(between);
    }
  }
  return true;
}

// The kind of symbol and what it gives: the space group of a symbol, the
// centring translations of a Shubnikov phase.
bool read_symbol_kind(int ph, const std::string& kept) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(ph);
  pc.Mag_Label = 0;
  if (std::abs(pc.Jbt) == 2) {
    j.Control.Ias = 1;
    if (j.Control.Dum == 0) j.Control.Dum = 1;
  } else if (std::abs(pc.Jbt) == 10 || std::abs(pc.Jbt) == 15) {
    // "Mag" can start at index 0 to 7 of the ten characters kept. With the label and Isy = 0,
    // read_time_reversal later expects a line of signs.
    const std::size_t k = kept.find("Mag");
    if (k != std::string::npos && k < 8) pc.Mag_Label = 1;
  }
  // Isy decides where the operators come from. For 0 the group is built now from the symbol, and
  // Read_Phase_Symmetry takes its operators from ca.Space_Group, so this must run first.
  if (pc.Isy == 0) {
    const std::string s(pc.Spg_Symbol.view());
    sym::Clear_Error_Symmetry();
    // The prefix selects the Hall notation: "HALL -P 2ybc" passes "-P 2ybc" on with the mode
    // "HAL". The phase's symbol is stored without the prefix.
    if (upper(s.substr(0, 4)) == "HALL") {
      pc.Symbol_Kind = 1;
      pc.Spg_Symbol = tio::trim(std::string_view(s).substr(4));
      sym::Set_SpaceGroup(pc.Spg_Symbol.trimmed(), ca.Space_Group, "HAL");
    } else {
      pc.Symbol_Kind = 0;
      sym::Set_SpaceGroup(pc.Spg_Symbol.trimmed(), ca.Space_Group);
    }
    if (sym::Symmetry_Error || ca.Space_Group.Multiplicity <= 0) {
      own_error({n2(" Error in the space group symbol of phase ", ph), std::string(" ") +
                                                                             std::string(tio::trim(sym::Symmetry_Error_Text.view()))});
      return false;
    }
    // This count is provisional: store_operators replaces it by the number of operators it has
    // stored.
    pc.Nsym = ca.Space_Group.Num_Reduced_Ops;
  } else if (pc.Isy == 2) {
    const std::string us = upper(pc.Spg_Symbol.trimmed());
    // A symbol starting with Z or X carries its number of centring translations as the last word,
    // as in "X 3". The number must be set apart by a blank, so "X3" is refused.
    if (!us.empty() && (us[0] == 'Z' || us[0] == 'X')) {
      const std::size_t b = us.rfind(' ');
      int n = -1;
      if (b == std::string::npos || !read_int(std::string_view(us).substr(b + 1), n) || n < 0) {
        own_error({n2("  Error reading the number of lattice centring (anti)translations of phase ", ph)});
        return false;
      }
      if (n > 47) {
        own_error({n2(" More than 47 lattice centring (anti)translations in phase ", ph)});
        return false;
      }
      // The null translation with time sign +1 is put in slot 0 and is not read from the file: "X
      // 3" gives N_Centring = 4 and three more lines to read. This is why n stops at 47, for 48 in
      // all.
      pc.N_Centring = n + 1;
      pc.Centring_Vectors[0] = {0, 0, 0, 1};
      for (int k = 1; k <= n; ++k) {
        auto& v = pc.Centring_Vectors[static_cast<std::size_t>(k)];
        if (!read_line("ffff", {&v[0], &v[1], &v[2], &v[3]})) return false;
      }
    }
  } else {
    pc.Symbol_Kind = 2;
  }
  return true;
}

}  // namespace

// Each step takes its lines from where the previous one left the file, so the order is that of the
// file. The first failing step ends the routine; nat_out is not written if that happens before the
// control values are in place. The symmetry block comes last because it needs Jbt, Isy, the symbol
// and the space group.
void Read_Phase_Header(int ph, int& nat_out) {
  job::Phase_Control& pc = job::Phase(ph);
  str::FindFMT_Error_Code = 0;
  int candidate = 1;
  // The candidate domain set follows the one of the latest earlier phase that has any: if phases 1
  // and 3 hold sets 1 and 2, phase 4 gets 3. It is taken only if the phase has a MAGDOM command.
  for (int t = 1; t < ph; ++t)
    if (job::Phase(t).MagDom_Set > 0) candidate = job::Phase(t).MagDom_Set + 1;
  int third = 0;
  if (!read_phase_name(ph) || !read_commands(ph, candidate) || !read_control_lines(ph, third) ||
      !apply_control_values(ph, third))
    return;
  nat_out = pc.Nat;
  phase_pattern_defaults(ph);
  std::string kept(10, ' ');
  if (!read_bond_valence_lines(ph) || !read_space_group_line(ph, kept) || !symbol_from_reflection_files(ph) ||
      !read_symbol_kind(ph, kept))
    return;
  pc.Sym_Factor2 = 1;
  pc.Sym_Factor = 1.0f;
  Read_Phase_Symmetry(ph, pc.Spg_Symbol.view(), 8);
}

namespace {

// The index is 1-based and signed; a minus stands for the rotation multiplied by -1, and the sign
// is dropped here. Index 0 has no matrix, so callers must rule it out first.
const Mat3<int>& table_rotation(int k) { return sym::Rotation_Table()[static_cast<std::size_t>(std::abs(k) - 1)]; }

Mat3<int> scaled(const Mat3<int>& r, int f) {
  Mat3<int> o = r;
  for (auto& row : o)
    for (int& x : row) x *= f;
  return o;
}

// A magnetic or displacement line "u,v,w,ph" (after an optional keyword).
void magnetic_line(std::string_view text, Mat3<int>& rot, float& phase) {
  // The phase is the field after the last comma: "u,v,w,0.25" gives 0.25. If that field is no
  // number, as in "u,-v,w", the phase stays 0. Errors in the rotation are left in the shared
  // symmetry flag for the caller to test.
  const std::size_t comma = text.rfind(',');
  phase = 0.0f;
  if (comma != std::string_view::npos) {
    float v = 0;
    if (tio::read_list(text.substr(comma + 1), {&v}) == 0) phase = v;
  }
  int ti = 0;
  sym::Read_Magnetic_Rotation(tio::trim(text), rot, ti);
}

}  // namespace

namespace {

// An operator kept in the phase's list: its rotation-table index, its
// translation and its position O (1-based) among the operators read.
struct Kept_Operator {
  int index = 0;
  Vec3<float> trans{};
  // This differs from the place in the kept list as soon as one operator has been dropped.
  // store_operators uses it to find the operator's text.
  int input = 0;
};

using Matrices = std::array<Mat3<int>, job::kMaxOperatorMatrices>;

// The reading of a phase's symmetry in progress.
struct Symmetry_Read {
  int ph;
  // These are references into the job's own tables, so the routines that receive a Symmetry_Read
  // write the phase directly, even if the read fails later on.
  job::Phase_Control& pc;
  codes::Phase_Codes_Areas& ca;
  job::Phase_Symmetry_Data& sd;
  int jbt = 0;
  // basis implies magnetic; it stands for magnetic phases with Isy = -2, which give basis
  // functions in place of magnetic matrices.
  bool magnetic = false, basis = false;
  // The number of operators to go through, which can be larger than the number kept.
  int entries = 0;
  int first = 1, last = 24;  // the rotation-table range searched
  // The first slot of this phase in the basis-function tables, after the representations of the
  // earlier phases.
  int ireps_offset = 0;
  bool complex_basis = false;
  // A copy of MagMat with its sign: it is negative for complex basis functions, so loops over
  // representations take the magnitude.
  int mag = 0;
  // Indexed by the position read (O - 1), not by the position kept.
  std::vector<std::string> op_texts;
  std::vector<Kept_Operator> kept;
  // plain_sign stays on once set: after one Shubnikov operator with a bare time sign, the later
  // ones with more than two words are read the same way.
  bool generators = false, plain_sign = false;
  std::string line;

  Symmetry_Read(int phase, job::Phase_Control& control, codes::Phase_Codes_Areas& areas,
                job::Phase_Symmetry_Data& symmetry)
      : ph(phase), pc(control), ca(areas), sd(symmetry) {}

  // The next line of the file (comment lines passed over when asked).
  bool next_line(bool drop_comments) {
    while (true) {
      if (!hand_read(line)) {
        end_of_file_error();
        return false;
      }
      // Listed before the comment test, so comment lines appear in the listing too.
      list_line(line);
      if (drop_comments && line[0] == '!') continue;
      return true;
    }
  }
};

// The operators of the space group given by its symbol (Isy 0).
void space_group_counts(Symmetry_Read& r, std::string_view symbol) {
  job::Phase_Control& pc = r.pc;
  codes::Phase_Codes_Areas& ca = r.ca;
  int& entries = r.entries;
  const sym::SpaceGroup_Type& g = ca.Space_Group;
  // The full list of the group is gone through. keep_operator then drops operators repeated by
  // centring, and store_operators leaves out those that the centre accounts for.
  entries = g.Multiplicity;
  pc.Laue = sym::Laue_Class_Index(g.Laue_Class.trimmed());
  pc.Cen = g.Centric_Code > 0 ? g.Centric_Code : 1;
  // The centring of the group built, not of the symbol's first letter: a
  // group on rhombohedral axes ("R -3 c:r") is primitive, and the letter R
  // gave it three lattice vectors (every F^2 nine times too large).
  sym::Set_Lattice_Centring(g.Lattice_Type.trimmed().empty() ? symbol : g.Lattice_Type.view());
  const int m = sym::Current_Lattice_Centring.Num_Lattice_Vectors;
  // With two lattice vectors and Cen = 2 the factor is 4 and its square 16. The factor makes up
  // for the operators that are not kept.
  pc.Sym_Factor2 = (m * pc.Cen) * (m * pc.Cen);
  pc.Sym_Factor = static_cast<float>(m * pc.Cen);
  sym::Hexagonal_Setting_Flag = g.Hexagonal_Axes;
}

// The symmetry control line of a phase with its own operators and the
// centring that goes with them.
bool read_operator_counts(Symmetry_Read& r, std::string_view symbol, int max_matrices) {
  job::Job_Data& j = job::Job();
  const int ph = r.ph;
  job::Phase_Control& pc = r.pc;
  const int jbt = r.jbt;
  const bool magnetic = r.magnetic;
  const bool basis = r.basis;
  int& entries = r.entries;
  int& ireps_offset = r.ireps_offset;
  bool& complex_basis = r.complex_basis;
  // The control line has three forms: Jbt 15 adds DepMat, Isy -2 adds the number of basis
  // functions, and the rest have four integers. The first test wins when both conditions hold.
  if (jbt == 15) {
    if (!read_line("iiiii", {&pc.Nsym, &pc.Cen, &pc.Laue, &pc.DepMat, &pc.MagMat})) return false;
  } else if (pc.Isy == -2) {
    if (!read_line("iiiii", {&pc.Nsym, &pc.Cen, &pc.Laue, &pc.MagMat, &pc.N_Bas})) return false;
    // The limit is tested before N_Bas indexes Ci_Real_Imag; twelve is also the number of
    // functions per representation in the tables.
    if (pc.N_Bas > 12 || pc.N_Bas < 0) {
      own_error({n2(" Too many basis functions (maximum 12) in phase ", ph)});
      return false;
    }
    // The representations counted at the line that gives them.
    if (basis) {
      // If the earlier phases sum to 2 and this one has 3, its representations fill slots 2 to 4
      // and the total is 5. The limit of 9 is the size of that dimension in Bas_Real and Bas_Imag.
      for (int t = 1; t < ph; ++t) ireps_offset += std::abs(job::Phase(t).MagMat);
      j.Control.Total_Ireps = ireps_offset + std::abs(pc.MagMat);
      if (j.Control.Total_Ireps > 9) {
        own_error({n3(" Too many irreducible representations. Phase: ", ph)});
        return false;
      }
    }
    std::vector<InItem> items;
    for (int k = 0; k < pc.N_Bas; ++k) items.emplace_back(&pc.Ci_Real_Imag[static_cast<std::size_t>(k)]);
    if (!read_line("iiiiiiiiiiii", std::span<const InItem>(items))) return false;
  } else {
    if (!read_line("iiii", {&pc.Nsym, &pc.Cen, &pc.Laue, &pc.MagMat})) return false;
  }
  // A Shubnikov operator brings exactly one magnetic matrix, whatever the line says. The two lines
  // further down set to zero the counts that the phase's Jbt does not use, so later loops over
  // them do nothing.
  if (pc.Isy == 2) pc.MagMat = 1;
  if (basis) complex_basis = pc.MagMat < 0;
  if (!magnetic) pc.MagMat = 0;
  if (jbt != 15) pc.DepMat = 0;
  // A negative count is accepted for basis functions only, where the sign means complex ones. The
  // upper limit is the smaller of the caller's and the size of the arrays in an operator.
  if (pc.MagMat > std::min(max_matrices, job::kMaxOperatorMatrices) || (!basis && pc.MagMat < 0)) {
    own_error({n2(" Too many magnetic rotation matrices in phase ", ph)});
    return false;
  }
  if (pc.DepMat > std::min(max_matrices, job::kMaxOperatorMatrices) || pc.DepMat < 0) {
    own_error({n2(" Too many atomic shifts rotation matrices in phase ", ph)});
    return false;
  }
  if (pc.Nsym > job::kMaxOperators || pc.Nsym < 0) {
    own_error({n2(" Too many symmetry operators (maximum 384) in phase ", ph)});
    return false;
  }
  entries = pc.Nsym;
  int m = 1;
  if (pc.Isy == 2 && pc.N_Centring > 1) {
    m = pc.N_Centring;
    std::vector<Vec3<float>> extra;
    // Slot 0 is the null translation and is not passed on. The fourth component, the time sign, is
    // left out as well.
    for (int k = 1; k < m; ++k) {
      const auto& v = pc.Centring_Vectors[static_cast<std::size_t>(k)];
      extra.push_back({v[0], v[1], v[2]});
    }
    sym::Set_Lattice_Centring("X", m - 1, extra);
    m = sym::Current_Lattice_Centring.Num_Lattice_Vectors;
  } else {
    sym::Set_Lattice_Centring(symbol);
    m = sym::Current_Lattice_Centring.Num_Lattice_Vectors;
  }
  // With magnetic matrices the factor counts the lattice vectors alone. Otherwise Cen enters it
  // too, and the number of lattice vectors goes back to 1, which switches off the search for
  // centring repeats in keep_operator.
  if (pc.MagMat != 0) {
    pc.Sym_Factor = static_cast<float>(m);
    pc.Sym_Factor2 = m * m;
  } else {
    pc.Sym_Factor = static_cast<float>(m * pc.Cen);
    pc.Sym_Factor2 = (m * pc.Cen) * (m * pc.Cen);
    sym::Current_Lattice_Centring.Num_Lattice_Vectors = 1;
  }
  // Read_Phase_Symmetry chooses the part of the rotation table to search from this flag.
  sym::Hexagonal_Setting_Flag = pc.Laue >= 8 && pc.Laue <= 12;
  return true;
}

// An operator given as its matrix and translation (Isy 1), with its
// displacement and magnetic matrices.
bool read_operator_matrices(Symmetry_Read& r, int O, job::Operator_Entry& e, Mat3<int>& R, Vec3<float>& T,
                            Matrices& magm, Matrices& depm) {
  job::Phase_Control& pc = r.pc;
  const int jbt = r.jbt;
  const bool magnetic = r.magnetic;
  std::vector<std::string>& op_texts = r.op_texts;
  const int mag = r.mag;
  // Row by row: three integers of the rotation, then the translation of that row.
  if (!read_line("iiifiiifiiif", {&R[0][0], &R[0][1], &R[0][2], &T[0], &R[1][0], &R[1][1], &R[1][2], &T[1], &R[2][0],
                                  &R[2][1], &R[2][2], &T[2]}))
    return false;
  // store_operators builds the group from texts, so the matrix form is turned into one here.
  op_texts[static_cast<std::size_t>(O - 1)] = sym::Symmetry_Op_Text_I(R, T);
  // One line for each matrix: nine integers row by row, then its phase.
  auto matrix_lines = [&](int n, std::array<Mat3<int>, job::kMaxOperatorMatrices>& mats,
                          std::array<float, job::kMaxOperatorMatrices>& ph_out) {
    for (int k = 0; k < n; ++k) {
      Mat3<int>& M = mats[static_cast<std::size_t>(k)];
      if (!read_line("IIIIIIIIIF", {&M[0][0], &M[0][1], &M[0][2], &M[1][0], &M[1][1], &M[1][2], &M[2][0], &M[2][1],
                                    &M[2][2], &ph_out[static_cast<std::size_t>(k)]}))
        return false;
    }
    return true;
  };
  // Displacement matrices come before magnetic ones in the file. The condition on Jbt stops the
  // wrong kind from being looked for.
  if (jbt == 15 && !matrix_lines(pc.DepMat, depm, e.Dep_Phase)) return false;
  if (magnetic && !matrix_lines(mag, magm, e.Mag_Phase)) return false;
  return true;
}

// A Shubnikov operator line (Isy 2): the operator and its time inversion
// or magnetic part.
bool read_shubnikov_operator(Symmetry_Read& r, int O, job::Operator_Entry& e, Mat3<int>& R, Vec3<float>& T,
                             Matrices& magm) {
  const int ph = r.ph;
  std::vector<std::string>& op_texts = r.op_texts;
  bool& plain_sign = r.plain_sign;
  std::string& line = r.line;
  // A copy is cut at the trailing comment, so r.line stays whole. The search starts at index 1.
  std::string l = line;
  const std::size_t bang = l.find('!', 1);
  if (bang != std::string::npos) l.resize(bang);
  std::array<std::string, 10> words;
  words.fill(std::string(40, ' '));
  int nw = 0;
  str::Split_Words(l, words, nw);
  for (auto& w : words) w = std::string(tio::trim(w));
  const std::string trimmed(tio::trim(l));
  // The keyword and the operator are required. Two words have the time sign as the operator's last
  // field, as in "SYMM x,-y,z,-1"; with more, the third word is a sign or a magnetic part.
  if (nw < 2 || nw > 4) {
    own_error({" Error in Shubnikov operator: " + trimmed + n2(", for phase: ", ph)});
    return false;
  }
  int t = 0;
  auto time_inversion = [&](std::string_view text, const std::string& word) {
    if (!read_int(text, t)) {
      own_error({" Error Reading the time inversion part of the operator: " + std::string(tio::trim(word)) +
                 n2("  for phase: ", ph)});
      return false;
    }
    return true;
  };
  if (nw == 2) {
    const std::string& w = words[1];
    const std::size_t c = w.rfind(',');
    const std::string optext = c == std::string::npos ? w : w.substr(0, c);
    op_texts[static_cast<std::size_t>(O - 1)] = optext;
    sym::Read_Symmetry_Op(optext, 1, R, &T);
    if (!time_inversion(c == std::string::npos ? std::string_view{} : std::string_view(w).substr(c + 1), w))
      return false;
    // A moment is an axial vector, so it turns with det(R) times R, and time inversion adds its
    // sign. For the mirror diag(1,-1,1) with t = 1 the determinant is -1, and the moment matrix is
    // diag(-1,1,-1).
    magm[0] = scaled(R, tavelox::small_geometry::Determinant_3x3_I(R) * t);
  } else {
    op_texts[static_cast<std::size_t>(O - 1)] = words[1];
    sym::Read_Symmetry_Op(words[1], 1, R, &T);
    std::string w = words[2];
    const bool has_u = contains(w, "u") || contains(w, "U");
    const bool has_mx = contains(w, "mx") || contains(w, "MX");
    if (has_u && !plain_sign) {
      int ti = 0;
      // The added ",0.0" supplies the last field, which the routine expects after the three
      // components.
      sym::Read_Magnetic_Rotation(std::string(tio::trim(w)) + ",0.0", magm[0], ti);
    } else if (has_mx && !plain_sign) {
      // The mx,my,mz notation is rewritten as u,v,w with the m blanked: "mx,-my,mz" becomes
      // "u,-v,w" once the blanks are removed.
      for (char& ch : w) {
        if (ch == 'm' || ch == 'M')
          ch = ' ';
        else if (ch == 'x' || ch == 'X')
          ch = 'u';
        else if (ch == 'y' || ch == 'Y')
          ch = 'v';
        else if (ch == 'z' || ch == 'Z')
          ch = 'w';
      }
      int ti = 0;
      sym::Read_Magnetic_Rotation(std::string(tio::trim_right(str::Remove_Blanks(w))) + ",0.0", magm[0], ti);
    } else {
      // Neither notation was recognised, so this word and those of the following operators are
      // taken as a bare sign.
      plain_sign = true;
    }
    if (plain_sign) {
      if (!time_inversion(w, w)) return false;
      magm[0] = scaled(R, tavelox::small_geometry::Determinant_3x3_I(R) * t);
    }
  }
  e.Mag_Phase[0] = 0.0f;
  return true;
}

// A SYMM line with its basis-function lines, or its displacement and
// magnetic lines.
bool read_operator_line(Symmetry_Read& r, int O, job::Operator_Entry& e, Mat3<int>& R, Vec3<float>& T, Matrices& magm,
                        Matrices& depm) {
  job::Job_Data& j = job::Job();
  const int ph = r.ph;
  job::Phase_Control& pc = r.pc;
  job::Phase_Symmetry_Data& sd = r.sd;
  const int jbt = r.jbt;
  const bool magnetic = r.magnetic;
  const bool basis = r.basis;
  int& ireps_offset = r.ireps_offset;
  bool& complex_basis = r.complex_basis;
  std::vector<std::string>& op_texts = r.op_texts;
  const int mag = r.mag;
  std::string& line = r.line;
  auto next_line = [&r](bool drop_comments) { return r.next_line(drop_comments); };
  // The text after "SYMM " starts at index 5, which is column 6 for Read_Symmetry_Op, as that
  // counts from 1.
  op_texts[static_cast<std::size_t>(O - 1)] = line.substr(5);
  sym::Read_Symmetry_Op(line, 6, R, &T);
  if (basis) {
    // For each representation there is a line of real parts, followed by one of imaginary parts
    // when MagMat is negative. Each holds three components for each of the N_Bas functions, after
    // a keyword of four letters.
    for (int rep = 1; rep <= std::abs(mag); ++rep) {
      for (int part = 0; part < (complex_basis ? 2 : 1); ++part) {
        if (!next_line(true)) return false;
        sd.Sym_Lines.push_back(std::string(tio::trim_right(line)));
        std::vector<float> v(static_cast<std::size_t>(3 * pc.N_Bas), 0.0f);
        std::vector<InItem> items;
        for (auto& x : v) items.emplace_back(&x);
        if (tio::read_list(std::string_view(line).substr(4), std::span<const InItem>(items)) != 0) {
          own_error({n2(part == 0 ? " Error Reading BASR! ...less Basis Functions than asked. Phase: "
                                  : " Error Reading BASI! ...less Basis Functions than asked. Phase: ",
                        ph)});
          return false;
        }
        auto& table = part == 0 ? j.Phase_Areas.Bas_Real : j.Phase_Areas.Bas_Imag;
        for (int b = 0; b < pc.N_Bas; ++b) {
          // The tables run over function, then representation (9), then operator. Function b = 3
          // of representation slot 0 for operator 2 is at 3 + 12 * 9 = 111. The position is that
          // of the operator as read; move_basis_functions shifts it later.
          const std::size_t at = static_cast<std::size_t>(b) + 12 * (static_cast<std::size_t>(ireps_offset + rep - 1) +
                                                                     9 * static_cast<std::size_t>(O - 1));
          table[at] = {v[static_cast<std::size_t>(3 * b)], v[static_cast<std::size_t>(3 * b + 1)],
                       v[static_cast<std::size_t>(3 * b + 2)]};
        }
      }
    }
  } else {
    if (jbt == 15) {
      for (int k = 0; k < pc.DepMat; ++k) {
        // Comment lines are stored in Sym_Lines too before being passed over here, whereas
        // next_line drops them for the magnetic lines below.
        while (true) {
          if (!next_line(false)) return false;
          sd.Sym_Lines.push_back(std::string(tio::trim_right(line)));
          if (line[0] != '!') break;
        }
        magnetic_line(line, depm[static_cast<std::size_t>(k)], e.Dep_Phase[static_cast<std::size_t>(k)]);
      }
    }
    if (magnetic) {
      for (int k = 0; k < mag; ++k) {
        if (!next_line(true)) return false;
        sd.Sym_Lines.push_back(std::string(tio::trim_right(line)));
        magnetic_line(line, magm[static_cast<std::size_t>(k)], e.Mag_Phase[static_cast<std::size_t>(k)]);
      }
    }
  }
  return true;
}

// An operator read from its text lines (Isy other than 0 and 1).
bool read_operator_text(Symmetry_Read& r, int O, job::Operator_Entry& e, Mat3<int>& R, Vec3<float>& T, Matrices& magm,
                        Matrices& depm) {
  const int ph = r.ph;
  job::Phase_Control& pc = r.pc;
  job::Phase_Symmetry_Data& sd = r.sd;
  bool& generators = r.generators;
  std::string& line = r.line;
  auto next_line = [&r](bool drop_comments) { return r.next_line(drop_comments); };
  if (!next_line(true)) return false;
  line = left_adjusted(line);
  sd.Sym_Lines.push_back(std::string(tio::trim_right(line)));
  // Only the first operator can announce a list of generators, written all in lower or all in
  // upper case.
  if (O == 1 && (line.starts_with("gen") || line.starts_with("GEN"))) generators = true;
  // The flag is reset so that the test at the end speaks of this operator. It also catches errors
  // from the magnetic and displacement lines, which use the same flag.
  sym::Clear_Error_Symmetry();
  if (pc.Isy == 2) {
    if (!read_shubnikov_operator(r, O, e, R, T, magm)) return false;
  } else {
    if (!read_operator_line(r, O, e, R, T, magm, depm)) return false;
  }
  if (sym::Symmetry_Error) {
    own_error({n2(" Error in the symmetry operator of phase ", ph) + text_and_number(", operator #", O, 3),
               std::string(" ") + std::string(tio::trim(sym::Symmetry_Error_Text.view()))});
    return false;
  }
  return true;
}

// The basis functions read for operator O (1-based) moved to the kept
// position to (0-based), or cleared when the operator is dropped (to < 0).
void move_basis_functions(const Symmetry_Read& r, int O, int to) {
  const std::size_t from = static_cast<std::size_t>(O - 1);
  // Nothing moves as long as no operator has been dropped.
  if (to >= 0 && static_cast<std::size_t>(to) == from) return;
  job::Job_Data& j = job::Job();
  for (auto* table : {&j.Phase_Areas.Bas_Real, &j.Phase_Areas.Bas_Imag}) {
    // Just the slots of this phase are handled, so the functions of the other phases stay where
    // they are.
    for (int rep = 1; rep <= std::abs(r.mag); ++rep) {
      const std::size_t irep = static_cast<std::size_t>(r.ireps_offset + rep - 1);
      for (std::size_t b = 0; b < 12; ++b) {
        const std::size_t at = b + 12 * (irep + 9 * from);
        if (at >= table->size()) continue;
        // Kept positions never run ahead of read ones, so the target has already been moved or
        // cleared. If operator 2 was dropped, operator 3 goes from slot 2 to slot 1 and slot 2 is
        // zeroed.
        if (to >= 0) (*table)[b + 12 * (irep + 9 * static_cast<std::size_t>(to))] = (*table)[at];
        (*table)[at] = {0, 0, 0};
      }
    }
  }
}

// Operator O kept, unless it repeats a kept one by a centring translation;
// its matrices and basis functions go with it.
void keep_operator(Symmetry_Read& r, int O, job::Operator_Entry& e, Mat3<int>& R, Vec3<float>& T, Matrices& magm,
                   Matrices& depm) {
  job::Phase_Control& pc = r.pc;
  job::Phase_Symmetry_Data& sd = r.sd;
  const int jbt = r.jbt;
  const bool magnetic = r.magnetic;
  const bool basis = r.basis;
  int& first = r.first;
  int& last = r.last;
  std::vector<Kept_Operator>& kept = r.kept;
  const int mag = r.mag;
  int index = 0;
  // The index is searched within the range set for the axes. The flag is cleared right after, so a
  // search that raises it does not end the read.
  sym::Search_Rotation_Table(R, first, last, index);
  sym::Clear_Error_Symmetry();
  bool duplicate = false;
  const auto& lc = sym::Current_Lattice_Centring;
  if (O > 1 && lc.Num_Lattice_Vectors > 1 && !kept.empty()) {
    for (auto it = kept.rbegin(); it != kept.rend() && !duplicate; ++it) {
      if (it->index != index) continue;
      // Vector 0 is left out, so the test finds repeats by a true centring translation. Example:
      // with centring (1/2,1/2,0), a kept translation (0,0,0) and T = (1/2,1/2,0) the sum is 0,
      // and the operator is a repeat.
      for (int c = 1; c < lc.Num_Lattice_Vectors && !duplicate; ++c) {
        float sum = 0.0f;
        for (int x = 0; x < 3; ++x) {
          float a = it->trans[static_cast<std::size_t>(x)] +
                    lc.Lattice_Vectors[static_cast<std::size_t>(c)][static_cast<std::size_t>(x)];
          // Brings the sum back into the cell: 0.5 + 0.5 becomes 0.
          if (a >= 1.0f) a -= 1.0f;
          sum += std::fabs(a - T[static_cast<std::size_t>(x)]);
        }
        if (sum < 1.0e-4f) duplicate = true;
      }
    }
  }
  // The comparison sees rotation and translation but not the magnetic part, so for Isy = 2 a
  // repeat is kept all the same.
  const bool keep = !duplicate || pc.Isy == 2;
  if (keep) {
    if (static_cast<int>(kept.size()) >= job::kMaxOperators) {
      job::Write_Screen_Line(" Warning!!, symmetry op. are possibly wrong!");
      job::Write_Screen_Line(" Please, supply your own symmetry operators");
      return;
    }
    kept.push_back({index, T, O});
  }
  // The matrices and basis functions go with the operator kept, so that a
  // dropped operator drops them and the tables stay aligned with the kept
  // list.
  if (basis) move_basis_functions(r, O, keep ? static_cast<int>(kept.size()) - 1 : -1);
  if (!keep) return;
  // The entry follows the kept position. After a drop it lies before e, so the phases that the
  // reader put in e must be copied over; the rotation indices are written straight to k.
  job::Operator_Entry& k = sd.Ops[kept.size() - 1];
  if (&k != &e) {
    k.Mag_Phase = e.Mag_Phase;
    k.Dep_Phase = e.Dep_Phase;
  }
  if (jbt == 15)
    for (int m = 0; m < pc.DepMat; ++m) {
      // The whole table is searched, not just the range for the operator's own rotation.
      sym::Search_Rotation_Table(depm[static_cast<std::size_t>(m)], 1, 36,
                                 k.Dep_Rot_Index[static_cast<std::size_t>(m)]);
      sym::Clear_Error_Symmetry();
    }
  if (magnetic && !basis)
    for (int m = 0; m < mag; ++m) {
      sym::Search_Rotation_Table(magm[static_cast<std::size_t>(m)], 1, 36,
                                 k.Mag_Rot_Index[static_cast<std::size_t>(m)]);
      // A magnetic matrix that is not in the table gives a warning on the screen, and the read
      // goes on.
      if (sym::Symmetry_Error) {
        job::Write_Screen_Line(tio::trim_right(sym::Symmetry_Error_Text.view()));
        sym::Clear_Error_Symmetry();
      }
    }
}

// The space group of the operators read, and the kept operators stored.
bool store_operators(Symmetry_Read& r, std::string_view symbol) {
  const int ph = r.ph;
  job::Phase_Control& pc = r.pc;
  codes::Phase_Codes_Areas& ca = r.ca;
  job::Phase_Symmetry_Data& sd = r.sd;
  int& entries = r.entries;
  std::vector<std::string>& op_texts = r.op_texts;
  std::vector<Kept_Operator>& kept = r.kept;
  bool& generators = r.generators;
  // For Isy = 0 the group was already built from its symbol in read_symbol_kind.
  if (pc.Isy != 0) {
    sym::Clear_Error_Symmetry();
    const std::string mode = generators ? "GEN" : "FIX";
    if (generators) {
      // Generators are passed with the texts of all operators read, dropped ones included, since
      // the group is completed from them.
      sym::Set_SpaceGroup(symbol, ca.Space_Group, op_texts, entries, mode);
    } else {
      // A fixed list holds the kept operators only, in their kept order, so
      // that operator q of the group goes with the matrices and basis
      // functions of kept operator q.
      std::vector<std::string> kept_texts;
      kept_texts.reserve(kept.size());
      for (const Kept_Operator& k : kept) kept_texts.push_back(op_texts[static_cast<std::size_t>(k.input - 1)]);
      sym::Set_SpaceGroup(symbol, ca.Space_Group, kept_texts, static_cast<int>(kept_texts.size()), mode);
    }
    if (!generators) pc.Fixed_Operator_List = true;
    if (sym::Symmetry_Error) {
      own_error({n2(" Error building the space group of phase ", ph),
                 std::string(" ") + std::string(tio::trim(sym::Symmetry_Error_Text.view()))});
      return false;
    }
  }
  pc.N_Sym_Lines = static_cast<int>(sd.Sym_Lines.size());
  std::vector<job::Operator_Entry> stored;
  for (std::size_t q = 0; q < kept.size(); ++q) {
    // When the centre is counted by Cen = 2, an operator with a negative index is the inverted
    // partner of another and is not stored. Sym_Factor already accounts for it.
    if (pc.Isy == 0 && pc.Cen == 2 && kept[q].index < 0) continue;
    job::Operator_Entry e = sd.Ops[q];
    e.Rot_Index = kept[q].index;
    e.Trans = kept[q].trans;
    stored.push_back(e);
  }
  // The new list replaces the one sized for all operators read, and Nsym now counts what is
  // stored. read_time_reversal relies on this count.
  sd.Ops = std::move(stored);
  pc.Nsym = static_cast<int>(sd.Ops.size());
  return true;
}

// The time-reversal symbols of a magnetic phase given by its symbol.
bool read_time_reversal(Symmetry_Read& r) {
  const int ph = r.ph;
  job::Phase_Control& pc = r.pc;
  job::Phase_Symmetry_Data& sd = r.sd;
  const int jbt = r.jbt;
  if (!((jbt == 10 || jbt == 15) && pc.Isy == 0 && pc.Mag_Label == 1)) return true;
  pc.MagMat = 1;
  // A phase with a centre gives one more sign, that of the centre, after those of its operators:
  // Nsym = 4 with Cen = 2 needs five values.
  const int n = pc.Cen != 1 ? pc.Nsym + 1 : pc.Nsym;
  if (n > 25) {
    own_error({n2(" More than 25 time reversal symbols asked for phase ", ph)});
    return false;
  }
  std::array<int, 25> tr{};
  std::vector<InItem> items;
  for (int k = 0; k < n; ++k) items.emplace_back(&tr[static_cast<std::size_t>(k)]);
  if (!read_line(std::string(25, 'i'), std::span<const InItem>(items))) return false;
  // The values start at 0, so a zero also shows a sign that was left out.
  for (int k = 0; k < n; ++k)
    if (tr[static_cast<std::size_t>(k)] == 0) {
      own_error({n2(" Error Reading time reversal symbols! ...please provide +1 or -1 for the first ", n) +
                 " symmetry operators"});
      return false;
    }
  // Room for a second half, one more entry for each operator, which is filled further down when
  // the last sign is -1.
  if (sd.Ops.size() < static_cast<std::size_t>(2 * pc.Nsym)) sd.Ops.resize(static_cast<std::size_t>(2 * pc.Nsym));
  for (int k = 0; k < pc.Nsym; ++k) {
    job::Operator_Entry& e = sd.Ops[static_cast<std::size_t>(k)];
    e.Time_Rev = tr[static_cast<std::size_t>(k)];
    const int idx = e.Rot_Index;
    // Index 0 must not reach table_rotation, so its determinant is taken as 1. A negative index
    // stands for the inverted matrix, hence the factor.
    const int det =
        idx == 0 ? 1 : tavelox::small_geometry::Determinant_3x3_I(scaled(table_rotation(idx), idx < 0 ? -1 : 1));
    // The same rule for axial vectors as in the Shubnikov operators, done on the signed index:
    // index -3 with determinant -1 and sign +1 gives +3, and with sign -1 it gives -3.
    e.Mag_Rot_Index[0] = e.Time_Rev * idx * (det < 0 ? -1 : 1);
    e.Mag_Phase[0] = 0.0f;
  }
  // The sign of the centre is kept in the entry just after the last operator.
  if (n > pc.Nsym) sd.Ops[static_cast<std::size_t>(pc.Nsym)].Time_Rev = tr[static_cast<std::size_t>(n - 1)];
  // A last sign of -1 fills the second half with the moment matrices of the first half reversed:
  // with Nsym = 4, entry 5 gets the negative of entry 1.
  if (tr[static_cast<std::size_t>(n - 1)] == -1)
    for (int k = 0; k < pc.Nsym; ++k) {
      job::Operator_Entry& e = sd.Ops[static_cast<std::size_t>(pc.Nsym + k)];
      e.Mag_Rot_Index[0] = -sd.Ops[static_cast<std::size_t>(k)].Mag_Rot_Index[0];
      e.Mag_Phase[0] = 0.0f;
    }
  return true;
}

}  // namespace

// Reads or derives the operators of a phase in four steps that share one Symmetry_Read. It also
// sets the global lattice centring and hexagonal flag, which remain as this phase leaves them. A
// failing step returns at once, and the phase is then filled only in part.
void Read_Phase_Symmetry(int ph, std::string_view symbol, int max_matrices) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(ph);
  Symmetry_Read r(ph, pc, codes::Phase_Areas(ph), j.Phase_Areas.Symmetry[static_cast<std::size_t>(ph - 1)]);
  str::FindFMT_Error_Code = 0;
  r.jbt = std::abs(pc.Jbt);
  r.magnetic = r.jbt == 1 || r.jbt == 5 || r.jbt == 10 || r.jbt == 15;
  r.basis = r.magnetic && pc.Isy == -2;
  sym::Current_Lattice_Centring.Num_Lattice_Vectors = 1;
  // 1. The number of operators and the centring.
  if (pc.Isy == 0) {
    space_group_counts(r, symbol);
  } else if (!read_operator_counts(r, symbol, max_matrices)) {
    return;
  }
  // Phases on hexagonal axes are searched in entries 25 to 36 of the rotation table, the others in
  // 1 to 24. The flag was set by the counting step just done.
  if (sym::Hexagonal_Setting_Flag) r.first = 25, r.last = 36;
  r.op_texts.assign(static_cast<std::size_t>(std::max(r.entries, 0)), std::string(80, ' '));
  // The full size is set before the loop, so the reference e into Ops stays valid while operators
  // are read and kept.
  r.sd.Ops.assign(static_cast<std::size_t>(std::max(r.entries, 0)), job::Operator_Entry{});
  r.sd.Sym_Lines.clear();
  // The tables serve all phases, so they are allocated once. Assigning them again would wipe the
  // functions of earlier phases.
  if (r.basis && j.Phase_Areas.Bas_Real.empty()) {
    j.Phase_Areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
    j.Phase_Areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
  }
  r.mag = pc.MagMat;
  // 2. Each operator read and kept or dropped.
  for (int O = 1; O <= r.entries; ++O) {
    job::Operator_Entry& e = r.sd.Ops[static_cast<std::size_t>(O - 1)];
    Mat3<int> R{};
    Vec3<float> T{};
    Matrices magm{}, depm{};
    if (pc.Isy == 0) {
      // The operators come from the group built by read_symbol_kind, and no lines are read for
      // them.
      R = r.ca.Space_Group.Ops[static_cast<std::size_t>(O - 1)].Rot;
      T = r.ca.Space_Group.Ops[static_cast<std::size_t>(O - 1)].Trans;
    } else if (pc.Isy == 1) {
      if (!read_operator_matrices(r, O, e, R, T, magm, depm)) return;
    } else {
      if (!read_operator_text(r, O, e, R, T, magm, depm)) return;
    }
    keep_operator(r, O, e, R, T, magm, depm);
  }
  // 3. The space group and the stored operators; 4. time-reversal symbols.
  if (!store_operators(r, symbol)) return;
  // Nothing follows this step, so its result is not tested.
  read_time_reversal(r);
}

}  // namespace refine::control
