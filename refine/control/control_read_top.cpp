// The control file's title, layout, global, weighting, file-name, output,
// instrument, range, background-point, excluded-region, scattering-factor and
// plot lines, the refinement-code lines and the Laue block; then the body.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/control/control_lines.h"
#include "refine/control/control_read.h"
#include "refine/control/control_read_detail.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"
#include "spacegroups/spgtables.h"

namespace refine::control {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;

namespace detail {

namespace {
// Letters, digits and the underscore make up a word. The underscore matters to has_keyword and
// keyword_count: a keyword followed by "_2" is part of a longer word and doesn't match.
bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

// Reads one record of the control file outside FindFMT and counts it, so line numbers in messages
// stay right. On success line is exactly 512 characters, blank padded; callers rely on this when
// they test line[0] or take a substr without checking the length. On a nonzero read status it
// returns false, with line and the count untouched.
bool hand_read(std::string& line) {
  std::string rec;
  if (tio::read_record(kControlUnit, rec) != 0) return false;
  if (rec.size() > 512) rec.resize(512);
  // Tabs become blanks here because left_adjusted and the fixed-column tests further on look for
  // blanks only.
  for (char& c : rec)
    if (c == '\t') c = ' ';
  rec.resize(512, ' ');
  line = std::move(rec);
  str::FindFMT_Add_Lines(1);
  return true;
}

// Undoes one hand_read: the record is put back and the line count goes down with it. The two must
// move together, or later messages would name a wrong line.
void step_back() {
  tio::backspace_unit(kControlUnit);
  str::FindFMT_Add_Lines(-1);
}

void list_line(std::string_view line) {
  if (job::Job().Reader.Listing_Switch) tio::write_record(kListingUnit, tio::trim_right(line));
}

// Puts the end-of-file state where FindFMT keeps its own errors, so that callers testing
// FindFMT_Error_Code see it. Earlier messages are dropped first and only this one remains.
void end_of_file_error() {
  str::FindFMT_Error_Code = -1;
  str::FindFMT_Messages = {};
  str::append_findfmt_message(std::string(" => Non FATAL End of file !,  logical unit: ") +
                              tio::fmt_i(kControlUnit, 4));
}

// Moves the text to the first column and pads it back to its old length. An all-blank text comes
// back all blank, so for a non-empty argument the result still has a first character to test.
std::string left_adjusted(std::string_view s) {
  const std::size_t k = s.find_first_not_of(' ');
  std::string out(k == std::string_view::npos ? std::string_view{} : s.substr(k));
  out.resize(s.size(), ' ');
  return out;
}

bool contains(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

// Finds keyword as a whole word, going on to the next occurrence when one is embedded. For
// "ratio", the line "VARY ratio" matches, while "ratios" and "my_ratio" don't. Case counts, and
// the start and end of the line serve as word limits.
bool has_keyword(std::string_view line, std::string_view keyword) {
  for (std::size_t k = line.find(keyword); k != std::string_view::npos; k = line.find(keyword, k + 1)) {
    const bool before = k == 0 || !word_char(line[k - 1]);
    const std::size_t e = k + keyword.size();
    const bool after = e >= line.size() || !word_char(line[e]);
    if (before && after) return true;
  }
  return false;
}

// Reads the integer written directly after keyword, as in "abs_12", which gives 12. An occurrence
// with no digits, with a letter behind the digits or with a number too large for an int is passed
// over and the search goes on. The first good one wins. When there is none, n keeps its old value,
// so callers must test the result before using n.
bool keyword_count(std::string_view line, std::string_view keyword, int& n) {
  for (std::size_t k = line.find(keyword); k != std::string_view::npos; k = line.find(keyword, k + 1)) {
    if (k > 0 && word_char(line[k - 1])) continue;
    const std::size_t b = k + keyword.size();
    std::size_t e = b;
    if (e < line.size() && (line[e] == '+' || line[e] == '-')) ++e;
    while (e < line.size() && line[e] >= '0' && line[e] <= '9') ++e;
    if (e < line.size() && word_char(line[e])) continue;
    int v = 0;
    // std::from_chars takes a minus sign but not a plus sign, so a leading plus is stepped over:
    // "flux_+20" gives 20.
    const char* first = line.data() + b + (b < line.size() && line[b] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, line.data() + e, v);
    if (r.ec != std::errc() || r.ptr != line.data() + e) continue;
    n = v;
    return true;
  }
  return false;
}

// The VARY line stored for pattern p, counted from 1, or an empty view when none was given. An
// empty line matches no keyword, so callers need no separate test. The view looks into the
// reader's state and must not be kept past the next change of it.
std::string_view vary_line(int p) {
  const auto& r = job::Job().Reader;
  const auto q = static_cast<std::size_t>(p - 1);
  return r.Vary_Given[q] ? r.Vary_Line[q].view() : std::string_view{};
}
std::string_view fix_line(int p) {
  const auto& r = job::Job().Reader;
  const auto q = static_cast<std::size_t>(p - 1);
  return r.Fix_Given[q] ? r.Fix_Line[q].view() : std::string_view{};
}

// VARY is applied before FIX. A keyword that stands on both lines therefore ends with what fix
// leaves in c.
void vary_fix(int p, std::string_view keyword, float& c) {
  if (has_keyword(vary_line(p), keyword)) vary(c);
  if (has_keyword(fix_line(p), keyword)) fix(c);
}

// Reads into a local first, so v changes only when the whole read succeeds.
bool read_int(std::string_view text, int& v) {
  int x = 0;
  if (tio::read_list(text, {&x}) != 0) return false;
  v = x;
  return true;
}

}  // namespace detail

using namespace detail;

namespace {

job::Job_Data& J() { return job::Job(); }

// A fault of the reader with its lines: code 100 and the line number.
void fault(std::initializer_list<std::string_view> lines) { own_error(lines); }

std::string n3(std::string_view text, long long n) { return text_and_number(text, n, 3); }

// The weighting lines of pattern n; fail_a is the a of a failed read.
void read_weighting_lines(int n, float fail_a) {
  // Takes consecutive weighting lines, passing over comments, until another kind of line comes;
  // that one is put back for the next reader. A call that finds no weighting line therefore loses
  // nothing but comments. This lets Read_Control_File call it again for a single pattern whose
  // lines read_global_lines has already taken.
  auto& w = J().Arrays.WGHT;
  std::string line;
  while (hand_read(line)) {
    if (line[0] == '!') continue;
    const std::string_view key = std::string_view(line).substr(0, 4);
    if (key != "WGHT" && key != "Wght" && key != "wght") {
      step_back();
      return;
    }
    // Without a record for this pattern the line is still consumed but its values are dropped,
    // which keeps the file position right for the lines that follow.
    if (!w.allocated() || w.size() < static_cast<std::size_t>(n)) continue;
    job::Weight_Record& r = w(static_cast<std::size_t>(n - 1));
    std::array<float, 6> v{};
    // Six blanks give the buffer the length of the word "refine"; a line without the word leaves
    // Refine as it was.
    std::string word(6, ' ');
    const int st = tio::read_list(std::string_view(line).substr(4),
                                  {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &word});
    if (st != 0) {
      r = job::Weight_Record{false, {fail_a, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f}};
    } else {
      r.Values = v;
      if (tio::trim_right(word) == "refine") r.Refine = true;
    }
  }
}

// Splits "name.ext" at the first dot of the file's own name ("../data/p1.dat"
// is p1.dat in ../data).
void split_name(std::string_view text, job::FixedText<512>& name, job::FixedText<6>& ext) {
  const std::string_view t = tio::trim(text);
  const std::size_t dot = str::First_Name_Point(t);
  if (dot == std::string_view::npos) {
    name = t;
    ext.clear();
  } else {
    name = t.substr(0, dot);
    // The extension keeps its dot and at most six characters in all: "p1.dat" gives "p1" and
    // ".dat". Joining the two parts therefore gives the file name again, which
    // read_data_file_names does before it looks for the file.
    ext = t.substr(dot, 6);
  }
}

bool read_name_line(std::string& line) {
  // Comment lines are listed as well as the name line, since the listing comes before the test.
  // The line returned is left adjusted but still padded, so callers trim it.
  while (true) {
    if (!hand_read(line)) return false;
    line = left_adjusted(line);
    list_line(line);
    if (line[0] != '!') return true;
  }
}

// Reads the wavelength and geometry line of each pattern with its VARY and FIX lines. It must run
// after check_patterns, which reads the resolution files: values those files gave take precedence
// over the ones on this line.
bool read_instrument_lines() {
  job::Job_Data& j = J();
  const int np = j.Sizes.NPATT;
  // These jobs have no instrument line at all, so nothing may be read here. A first pattern with
  // Uni 10 is let through, because its Laue block still has to be read.
  if (j.Control.Cry != 0 && j.Patterns[0].Uni != 10) {
    for (auto& p : j.Patterns) p.Ratio = {1.0f, 0.0f};
    return true;
  }
  for (int n = 1; n <= np; ++n) {
    job::Pattern_Control& pc = job::Pattern(n);
    // A pattern with integrated intensities has no instrument line. Uni 10 is tested again inside
    // because read_global_lines turns Cry 0 into 1 for such a single pattern, which then also
    // carries the Int flag, and its Laue block must be read all the same.
    if (j.Files.Int[static_cast<std::size_t>(n - 1)] || pc.Uni == 10) {
      if (pc.Uni == 10) {
        Read_Laue_Pattern_Files(n);
        // Read_Laue_Pattern_Files returns nothing; its failures are seen only through the error
        // code.
        if (str::FindFMT_Error_Code != 0) return false;
      }
      continue;
    }
    // For Uni 1 and 2 the line holds three values only and the wavelengths are set to 1. For Uni 1
    // the profile number is then limited to 7, 9, 10 or 13, with 9 in place of any other.
    if (pc.Uni == 1 || pc.Uni == 2) {
      if (!read_line("ffi", {&pc.Bkpos, &pc.Wdt, &pc.Iabscor})) return false;
      Read_Refinement_Codes(n);
      pc.Lambda1 = pc.Lambda2 = 1.0f;
      pc.Ratio = {1.0f, 1.0f};
      if (pc.Uni == 1) {
        if (std::abs(pc.Job) == 3 || pc.Prf == 1) pc.Prf = 3;
        if (pc.Npr != 7 && pc.Npr != 9 && pc.Npr != 10 && pc.Npr != 13) pc.Npr = 9;
      }
      continue;
    }
    // The line goes into locals where a resolution file may already have given the value, so that
    // each can be copied or ignored on its own below.
    float l1 = 0, l2 = 0, ratio = 0, cthm = 0, mur = 0, rpol = 0, mur2 = 0;
    if (!read_line("ffffffffff", {&l1, &l2, &ratio, &pc.Bkpos, &pc.Wdt, &cthm, &mur, &pc.AsyLim, &rpol, &mur2}))
      return false;
    const job::Resolution_Tables& rt = job::Resolution(n);
    const bool res = pc.Res != 0;
    if (!(res && rt.Lambda_Given_By_IRF)) {
      pc.Lambda1 = l1;
      pc.Lambda2 = l2;
      pc.Ratio[1] = ratio;
    }
    if (!(res && rt.Cthm_Given_By_IRF)) pc.Cthm = cthm;
    if (!(res && rt.Rpolarz_Given_By_IRF)) pc.Rpolarz = rpol;
    // The sign of mur chooses the absorption form. A value of -0.5 sets Iabscor to 4 and leaves
    // mur at 0.5; a positive 0.5 sets 1 when Ilo is 2 and otherwise 2. From 0 up to 0.0001 Iabscor
    // is left alone.
    if (mur < 0.0f) {
      pc.Iabscor = 4;
      mur = -mur;
    } else if (mur > 0.0001f) {
      pc.Iabscor = pc.Ilo == 2 ? 1 : 2;
    }
    float r = pc.Ratio[1];
    // A negative ratio is a switch and a value in one: -0.5 sets Lambda2_UVW_Given and is stored
    // as 0.5. The ratio is taken from the pattern, not from the line, so one kept from the
    // resolution file is treated the same way.
    if (r < 0.0f) {
      pc.Lambda2_UVW_Given = 1;
      r = -r;
      pc.Ratio[1] = r;
    } else {
      pc.Lambda2_UVW_Given = 0;
    }
    pc.Ratio[0] = 1.0f;
    // With a second wavelength of ratio between 0 and 1, a missing second absorption value takes
    // the first. This comes after the sign of mur has been removed, so mur2 can't pick up a
    // negative value from it.
    if (r > 0.0f && r < 1.0f && mur2 < 1e-9f) mur2 = mur;
    pc.Absorption = {mur, mur2};
    pc.Wdt = std::max(3.0f, pc.Wdt);
    Read_Refinement_Codes(n);
    // The keyword can be looked up only after Read_Refinement_Codes has stored this pattern's
    // lines. The starting value is the ratio without its sign.
    if (has_keyword(vary_line(n), "ratio")) {
      job::Global_Slot(n, job::global_slot::kLambdaRatio).Value = r;
      job::Global_Slot(n, job::global_slot::kLambdaRatio).Code = 1.0f;
    }
  }
  return true;
}

void store_range(int n, const std::array<float, 5>& v) {
  job::Pattern_Control& pc = job::Pattern(n);
  std::array<float*, 5> dst{&pc.Thmin, &pc.Step, &pc.Thmax, &pc.PSD, &pc.Sent0};
  // Without a resolution file the line simply sets the five values. With one, the larger of the
  // line's value and the stored value is kept for each: a stored 0.02 stays when the line gives 0,
  // and a line value of 0.05 replaces it.
  for (std::size_t k = 0; k < 5; ++k) *dst[k] = pc.Res == 0 ? v[k] : std::max(v[k], *dst[k]);
}

// Runs after read_cycle_lines because the default for Bkpos is worked out from Thmin and Thmax.
// For each pattern the file order is background points first, then excluded regions.
bool read_background_points() {
  job::Job_Data& j = J();
  if (j.Control.Cry != 0) return true;
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    job::Pattern_Control& pc = job::Pattern(n);
    if (pc.Bkpos <= 0.0f) pc.Bkpos = (pc.Thmax - pc.Thmin) * 0.5f;
    if (j.Files.Int[static_cast<std::size_t>(n - 1)]) continue;
    // Nba is already positive here and its sign is in Nba_Sign. A count given as 4 reads four
    // lines; one given as -4 reads none; one given as -8 reads eight. The same test must hold for
    // any writer of the file, or the lines that follow would be misread.
    if (pc.Nba >= 2 && (pc.Nba_Sign == 1 || pc.Nba >= 6)) {
      for (int k = 1; k <= pc.Nba; ++k) {
        // Points are counted from 1, and the first one falls exactly on slot kBackgroundFirst.
        job::Parameter_Slot& s = job::Global_Slot(n, (job::global_slot::kBackgroundFirst - 1) + k);
        if (!read_line("fff", {&pc.Bkg_Position[static_cast<std::size_t>(k - 1)], &s.Value, &s.Code})) return false;
        if (std::fabs(s.Code) > 0.5f) pc.Background_Refined = true;
      }
    }
    for (int k = 1; k <= pc.Nex; ++k)
      if (!read_line("ff", {&pc.Excl_Low[static_cast<std::size_t>(k - 1)],
                            &pc.Excl_High[static_cast<std::size_t>(k - 1)]}))
        return false;
    // VARY backgd gives a code only to points outside the excluded regions, limits included, which
    // is why the regions are read first. With a region from 20 to 25, points at 20 and 22 stay as
    // they are.
    if (has_keyword(vary_line(n), "backgd")) {
      for (int i = 1; i <= pc.Nba; ++i) {
        const float x = pc.Bkg_Position[static_cast<std::size_t>(i - 1)];
        bool excluded = false;
        for (int k = 0; k < pc.Nex; ++k)
          if (pc.Excl_Low[static_cast<std::size_t>(k)] <= x && x <= pc.Excl_High[static_cast<std::size_t>(k)])
            excluded = true;
        float& c = job::Global_Slot(n, (job::global_slot::kBackgroundFirst - 1) + i).Code;
        // A code the file gave explicitly is kept; only one that is practically zero becomes 1.
        if (!excluded && std::fabs(c) < 0.05f) c = 1.0f;
      }
      pc.Background_Refined = true;
    }
    // FIX comes after VARY and so has the last word: every background code of the pattern is
    // cleared, explicit ones too.
    if (has_keyword(fix_line(n), "backgd")) {
      for (int i = 1; i <= pc.Nba; ++i) job::Global_Slot(n, (job::global_slot::kBackgroundFirst - 1) + i).Code = 0.0f;
      pc.Background_Refined = false;
    }
  }
  return true;
}

// The number of blank-separated fields of a data line.
int numbers_given(std::string_view line) {
  int count = 0;
  bool in_field = false;
  for (const char ch : line) {
    const bool blank = ch == ' ' || ch == '\t';
    if (!blank && !in_field) ++count;
    // A field is counted at its first character only, so runs of blanks don't matter: "1.0  2.0
    // 3.0" gives 3.
    in_field = !blank;
  }
  return count;
}

// nsc_abs holds the number of entries per pattern, at most 16 as checked by read_global_lines. The
// sign of Nsc still decides the form of the lines under each entry: negative for a table of pairs
// ended by a marker, positive for pair lines ended by a coefficient line.
bool read_scattering_factors(const std::array<int, job::kMaxPatterns>& nsc_abs) {
  job::Job_Data& j = J();
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    job::Pattern_Control& pc = job::Pattern(n);
    const int count = nsc_abs[static_cast<std::size_t>(n - 1)];
    if (pc.Nsc == 0 || count == 0) continue;
    for (int e = 1; e <= count; ++e) {
      job::Scattering_Entry& s = pc.Scatt[static_cast<std::size_t>(e - 1)];
      std::span<char> name(s.Name.data(), 4);
      if (!read_line("4ffi", {name, &s.Value1, &s.Value2, &s.Kind})) return false;
      const bool neutron = std::abs(pc.Job) == 1 || std::abs(pc.Job) == 3;
      // With Kind 0 and |Job| 1 or 3 the entry is complete with its first line. For the other jobs
      // the name is put in lower case and further lines follow. Kind 2 ends at its first line for
      // every job.
      if (s.Kind == 0) {
        if (neutron) continue;
        s.Name = tavelox::strings::Lower_Case_Copy(s.Name.view());
      }
      if (s.Kind == 2) continue;
      if (pc.Nsc < 0) {
        for (int i = 1;; ++i) {
          float x = 0, y = 0;
          if (!read_line("ff", {&x, &y})) return false;
          // An x of -100 ends the table and isn't stored: after three pairs it's met at i = 4 and
          // Table_N becomes 3. The test stands before the limit, so 59 pairs and their end marker
          // are still accepted.
          if (std::fabs(x + 100.0f) < 0.0001f) {
            s.Table_N = i - 1;
            break;
          }
          if (i == 60) {
            fault({" Too many scattering factor entries "});
            return false;
          }
          s.Table_X[static_cast<std::size_t>(i - 1)] = x;
          s.Coef[static_cast<std::size_t>(i - 1)] = y;
        }
      } else {
        for (int k = 1;; ++k) {
          std::array<float, 9> c{};
          if (!read_line("fffffffff", {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]})) return false;
          // Every line is copied before it's known what it is. Each pair line is overwritten by
          // the next, so after the loop Coef starts with the nine values of the closing line.
          std::copy(c.begin(), c.end(), s.Coef.begin());
          // The coefficient line ends the entry: a line whose third value is
          // not 0, or a line that gives all nine values, whatever its third
          // (a2 may be 0). A shorter line with a third value of 0 is a pair line.
          if (std::fabs(c[2]) > 1e-6f || numbers_given(current_line()) >= 9) break;
          // Tested after the closing line has been recognised: 59 pair lines followed by a
          // coefficient line pass, a sixtieth pair line is a fault.
          if (k == 60) {
            fault({" Too many scattering factor entries "});
            return false;
          }
          pc.Scatt_Pair_A[static_cast<std::size_t>(k - 1)] = c[0];
          pc.Scatt_Pair_B[static_cast<std::size_t>(k - 1)] = c[1];
          pc.Scatt_Pairs = k;
        }
      }
    }
  }
  return true;
}

// The optional plot line; false on a plot pattern outside the table.
bool read_plot_line() {
  // Searches forward for its heading and so uses up the rest of the file when the heading is
  // missing; nothing can be read after it. A missing heading or an unreadable line is no fault:
  // the first pattern is then plotted over its full range.
  job::Job_Data& j = J();
  j.Control.Plot_Pattern = 1;
  j.Patterns[0].Plot_Xmin = j.Patterns[0].Thmin;
  j.Patterns[0].Plot_Xmax = j.Patterns[0].Thmax;
  std::string line;
  bool found = false;
  while (hand_read(line)) {
    if (contains(line, "Pattern to plot")) {
      found = true;
      break;
    }
  }
  if (found && hand_read(line)) {
    float x1 = 0, x2 = 0;
    int p = 0;
    if (tio::read_list(line, {&x1, &x2, &p}) == 0) {
      // Checked before the number is used as an index. The limit is the size of the pattern table,
      // not NPATT; a number within the table but above NPATT passes here and is set back to 1
      // further down.
      if (p < 1 || p > job::kMaxPatterns) {
        fault({text_and_number(" The pattern to plot is outside 1..80: ", p, 6)});
        return false;
      }
      job::Pattern(p).Plot_Xmin = x1;
      job::Pattern(p).Plot_Xmax = x2;
      j.Control.Plot_Pattern = p;
      if (j.Sizes.NPATT == 1) j.Control.Plot_Pattern = 1;
    }
  }
  // In a powder job of one pattern, a phase with Irf 4 sets Ls2 to 0, which the last step turns
  // into 4 because the plotted pattern is then the first. In the other jobs an Irf of 0 for the
  // first phase becomes 4.
  if (j.Sizes.NPATT == 1) {
    if (j.Control.Cry == 0) {
      for (int k = 1; k <= std::min(j.Control.Nph, job::kMaxPhases); ++k)
        if (job::Phase_Pattern(k, 1).Irf == 4) j.Patterns[0].Ls2 = 0;
    } else if (job::Phase_Pattern(1, 1).Irf == 0) {
      job::Phase_Pattern(1, 1).Irf = 4;
    }
  }
  if (j.Control.Plot_Pattern < 1 || j.Control.Plot_Pattern > std::max(j.Sizes.NPATT, 1))
    j.Control.Plot_Pattern = 1;
  job::Pattern_Control& pp = job::Pattern(j.Control.Plot_Pattern);
  // The plotted pattern must ask for a plot. Only 0 is replaced, so a value such as -4 is kept.
  if (pp.Ls2 == 0) pp.Ls2 = 4;
  return true;
}

// The reader's state of an earlier job, cleared before this one is read.
void clear_reader_state() {
  job::Control_File_Reader_State& r = J().Reader;
  for (auto& l : r.Vary_Line) l.clear();
  for (auto& l : r.Fix_Line) l.clear();
  r.Vary_Given.fill(false);
  r.Fix_Given.fill(false);
  r.Vary_Line_Number.fill(0);
  r.Fix_Line_Number.fill(0);
  // Zero also tells Read_Laue_Pattern_Files that the name table has still to be made. Left over
  // from an earlier job, it would hold the new one to the old table size.
  r.Laue_Files_Per_Pattern = 0;
  r.Laue_Files.clear();
}

void clear_job_items() {
  job::Job_Data& j = J();
  for (auto& s : j.Phase_Areas.Symmetry) s = job::Phase_Symmetry_Data{};
  j.Phase_Areas.Bas_Real.clear();
  j.Phase_Areas.Bas_Imag.clear();
  for (auto& r : j.Linear_Restraints) r = job::Linear_Restraint{};
  for (auto& d : j.Magnetic_Domain_Sets) d = job::Magnetic_Domain_Set{};
  j.Phase_Areas.Special_Reflection_Indices.release();
  // The running count of the basis-function phases' representations and the
  // run's one cell-content record (a CONTENT command of this job sets it).
  j.Control.Total_Ireps = 0;
  j.Control.Content_N = 0;
  j.Control.Content_Symbol = {};
  j.Control.Content_Count = {};
  j.Control.Content_Z = {};
}

// Reads the counts and switches that decide which lines follow, in either layout, and hands back
// in ints the number of scattering-factor entries per pattern. Shift_Form_Flag is worked out here
// from Job as the file gives it, before apply_overrides can change Job.
bool read_global_lines(std::array<int, job::kMaxPatterns>& ints) {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  int opt = 0, aut = 0;
  if (j.Reader.Single_Pattern_Layout) {
    job::Pattern_Control& p = j.Patterns[0];
    int nsc = 0;
    if (!read_line("iiiiiiiiiiiiiiiiiii", {&p.Job, &p.Npr, &c.Nph, &p.Nba, &p.Nex, &nsc, &p.Nor, &c.Dum, &p.Iwg,
                                            &p.Ilo, &c.Ias, &p.Res, &p.Ste, &c.Nre, &c.Cry, &p.Uni, &p.Cor, &opt,
                                            &aut}))
      return false;
    p.Nsc = nsc;
    c.Opt = opt == 1;
    c.Aut = aut == 1;
    // Read_Control_File tests Cry afterwards and then marks the first pattern as holding
    // integrated intensities, so this one change sets the whole path of a single Laue pattern.
    if (p.Uni == 10 && c.Cry == 0) c.Cry = 1;
    p.Shift_Form_Flag = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
    // The weighting lines of the single-pattern layout stand directly under the global line and
    // must be taken before anything else is read.
    if (p.Iwg == 3) read_weighting_lines(1, 0.1f);
  } else {
    if (!read_line("iiiiiii", {&c.Nph, &c.Dum, &c.Ias, &c.Nre, &c.Cry, &opt, &aut})) return false;
    c.Opt = opt == 1;
    c.Aut = aut == 1;
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      job::Pattern_Control& p = job::Pattern(n);
      int in = 0;
      if (!read_line("iiiiiiiiiiiiii", {&p.Job, &p.Npr, &p.Nba, &p.Nex, &p.Nsc, &p.Nor, &p.Iwg, &p.Ilo, &p.Res,
                                         &p.Ste, &p.Uni, &p.Cor, &p.Anm, &in}))
        return false;
      j.Files.Int[static_cast<std::size_t>(n - 1)] = in != 0;
      p.Shift_Form_Flag = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
    }
  }
  if (c.Nre < 0 || c.Nre > j.Sizes.MaxPARAM) {
    fault({text_and_number(" Too many parameters with limits: Nre =", c.Nre, 6) +
           text_and_number(", MaxPARAM =", j.Sizes.MaxPARAM, 6)});
    return false;
  }
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    const int nsc = job::Pattern(n).Nsc;
    // The signed value is tested before std::abs is applied, so the smallest int, whose absolute
    // value doesn't fit, never gets that far.
    if (nsc > 16 || nsc < -16) {
      fault({n3(" Too many additional scattering factors (maximum 16) in pattern ", n)});
      return false;
    }
    ints[static_cast<std::size_t>(n - 1)] = std::abs(nsc);
  }
  return true;
}

}  // namespace

// Looks for an optional VARY line and then an optional FIX line, in that order. A line that isn't
// the one wanted is put back: when only FIX is given, the first pass returns it and the second
// takes it. A VARY line placed below FIX is not taken here. Comments in between are used up. The
// keywords are recognised in capitals, anywhere on the line.
void Read_Refinement_Codes(int p) {
  if (p < 1 || p > job::kMaxPatterns) return;
  job::Control_File_Reader_State& r = J().Reader;
  const auto q = static_cast<std::size_t>(p - 1);
  std::string line;
  for (int pass = 0; pass < 2; ++pass) {
    bool got = false;
    while (hand_read(line)) {
      if (line[0] != '!') {
        got = true;
        break;
      }
    }
    // An end of file is left to the next FindFMT, which reports it.
    if (!got) return;
    if (pass == 0 && contains(line, "VARY")) {
      r.Vary_Line[q] = line;
      r.Vary_Given[q] = true;
      // The line number is kept because the counts on these lines are checked much later, when the
      // reader has moved on; own_error_at then still names the right line.
      r.Vary_Line_Number[q] = str::FindFMT_Line_Count;
    } else if (pass == 1 && contains(line, "FIX")) {
      r.Fix_Line[q] = line;
      r.Fix_Given[q] = true;
      r.Fix_Line_Number[q] = str::FindFMT_Line_Count;
    } else {
      step_back();
    }
  }
}

// Reads the whole Laue block of pattern u: the counts, reflection file names, VARY and FIX lines,
// spectrum, absorption and detector values. The codes from VARY and FIX are applied at the very
// end. It stops at the first failure, and the caller has to test the error code.
void Read_Laue_Pattern_Files(int u) {
  job::Job_Data& j = J();
  job::Pattern_Control& pc = job::Pattern(u);
  if (!read_line("iiiifff", {&pc.Laue_Sets, &pc.Inc_Spect, &pc.Abs_Model, &pc.Det_Eff, &pc.SinL_Min, &pc.SinL_Max,
                             &pc.Delta_SinL}))
    return;
  if (pc.Delta_SinL <= 1e-6f) pc.Delta_SinL = 0.01f;
  auto& r = j.Reader;
  if (pc.Laue_Sets < 1) {
    fault({n3(" The number of Laue reflection files must be at least 1 -> Pattern#", u)});
    return;
  }
  // The name table is made for every pattern before the names are read.
  constexpr int kMaxLaueFiles = 999;
  // The limit is tested before the table is made, since this number sets how much memory is asked
  // for.
  if (pc.Laue_Sets > kMaxLaueFiles) {
    fault({n3(" Too many Laue reflection files (maximum 999) -> Pattern#", u)});
    return;
  }
  // The first Laue pattern fixes the number of columns for all patterns. Later ones may have fewer
  // files but not more, because their names would run into the next pattern's part of the table.
  if (r.Laue_Files_Per_Pattern == 0) {
    r.Laue_Files_Per_Pattern = pc.Laue_Sets;
    r.Laue_Files.assign(static_cast<std::size_t>(pc.Laue_Sets) * job::kMaxPatterns, {});
  } else if (pc.Laue_Sets > r.Laue_Files_Per_Pattern) {
    fault({n3(" More Laue reflection files than in the first Laue pattern -> Pattern#", u)});
    return;
  }
  // The spectrum values have 260 global slots, 41 to 300, as the VARY and FIX loops below show; a
  // larger count would write past them.
  if (pc.Inc_Spect < 0 || pc.Inc_Spect > 260) {
    fault({n3(" Inc_Spect outside 0..260 -> Pattern#", u)});
    return;
  }
  std::string line;
  // k moves on only for a real name, so comment lines starting with ! or # don't use up a place.
  for (int k = 0; k < pc.Laue_Sets;) {
    if (!hand_read(line)) {
      fault({n3(" Error reading the names of Laue reflections files of pattern ", u)});
      return;
    }
    line = left_adjusted(std::string_view(line).substr(0, 80));
    if (line[0] == '!' || line[0] == '#') continue;
    ++k;
    const std::string name(tio::trim_right(line));
    // The names of one pattern lie together. With 3 files per pattern, the first name of pattern 2
    // goes to index 0 + 3 * 1 = 3, right behind the third name of pattern 1.
    r.Laue_Files[static_cast<std::size_t>(k - 1) +
                 static_cast<std::size_t>(r.Laue_Files_Per_Pattern) * static_cast<std::size_t>(u - 1)] = name;
    list_line(name);
    if (!tio::file_exists(name)) {
      fault({(" The LAUE reflection file: " + name + n3(" does not exist! -> Pattern#", u)).substr(0, 132)});
      return;
    }
  }
  Read_Refinement_Codes(u);
  pc.Lambda_min = pc.Lambda_max = 0.0f;
  if (pc.Inc_Spect == 1) {
    if (!read_line("fff", {&pc.Lambda_min, &pc.Lambda_max, &pc.Lambda_norm})) return;
    for (int i = 0; i < 10; ++i) {
      // Ten lines of six values fill slots 41 to 100; the last line starts at 41 + 54 = 95. Only
      // values are read, the codes come from the VARY and FIX lines.
      const int s = 41 + 6 * i;
      if (!read_line("ffffff", {&job::Global_Slot(u, s).Value, &job::Global_Slot(u, s + 1).Value,
                                &job::Global_Slot(u, s + 2).Value, &job::Global_Slot(u, s + 3).Value,
                                &job::Global_Slot(u, s + 4).Value, &job::Global_Slot(u, s + 5).Value}))
        return;
    }
  } else if (pc.Inc_Spect == 2) {
    while (true) {
      if (!hand_read(line)) {
        fault({n3(" Error reading the name of Flux vs. wavelength histogram file of pattern ", u)});
        return;
      }
      line = left_adjusted(std::string_view(line).substr(0, 80));
      if (line[0] == '!' || line[0] == '#') continue;
      list_line(line);
      const std::size_t k = line.find("W_HISTOGRAM");
      // Lines without the keyword are passed over until one has it. The file name is what follows
      // it, and 11 is the length of W_HISTOGRAM.
      if (k == std::string::npos) continue;
      pc.Histogram_File = tio::trim(std::string_view(line).substr(k + 11));
      break;
    }
    if (!tio::file_exists(pc.Histogram_File.trimmed())) {
      fault({(" The F(L) histogram file: " + std::string(pc.Histogram_File.trimmed()) +
              n3(" does not exist! -> Pattern#", u))
                 .substr(0, 132)});
      return;
    }
  } else if (pc.Inc_Spect > 2) {
    for (int f = 1; f <= pc.Inc_Spect; ++f)
      if (!read_line("fff", {&pc.Histogram_Wavelength[static_cast<std::size_t>(f - 1)],
                             &job::Global_Slot(u, (job::global_slot::kLaueSpectrumFirst - 1) + f).Value,
                             &job::Global_Slot(u, (job::global_slot::kLaueSpectrumFirst - 1) + f).Code}))
        return;
    // The limits are the first and the last wavelength as listed, without sorting. The lines must
    // run from the shortest to the longest wavelength for these to be the true limits.
    pc.Lambda_min = pc.Histogram_Wavelength[0];
    pc.Lambda_max = pc.Histogram_Wavelength[static_cast<std::size_t>(pc.Inc_Spect - 1)];
  }
  auto six = [u](int s) {
    return read_line("ffffff", {&job::Global_Slot(u, s).Value, &job::Global_Slot(u, s + 1).Value,
                                &job::Global_Slot(u, s + 2).Value, &job::Global_Slot(u, s + 3).Value,
                                &job::Global_Slot(u, s + 4).Value, &job::Global_Slot(u, s + 5).Value});
  };
  // The absorption coefficients go to the pattern's own absorption block:
  // the spectrum's coefficients take the global slots from 41 on.
  auto A = [u](int s) -> job::Parameter_Slot& { return codes::Laue_Absorption_Slot(u, s); };
  auto six_absorption = [&A](int s) {
    return read_line("ffffff", {&A(s).Value, &A(s + 1).Value, &A(s + 2).Value, &A(s + 3).Value, &A(s + 4).Value,
                                &A(s + 5).Value});
  };
  constexpr int kH = codes::kLaueHorizontalFirst, kV = codes::kLaueVerticalFirst;
  // Model 1 has four values, their four codes and then two lines of six for each of the horizontal
  // and vertical blocks, which makes 12 slots per block. Model 2 has six values and their six
  // codes only.
  if (pc.Abs_Model == 1) {
    if (!read_line("ffff", {&A(1).Value, &A(2).Value, &A(3).Value, &A(4).Value})) return;
    if (!read_line("ffff", {&A(1).Code, &A(2).Code, &A(3).Code, &A(4).Code})) return;
    for (int s : {kH, kH + 6, kV, kV + 6})
      if (!six_absorption(s)) return;
  } else if (pc.Abs_Model == 2) {
    if (!six_absorption(1)) return;
    if (!read_line("ffffff", {&A(1).Code, &A(2).Code, &A(3).Code, &A(4).Code, &A(5).Code, &A(6).Code})) return;
  }
  if (pc.Det_Eff == 1) {
    if (!six(1) || !six(7)) return;
  }
  // The stored lines are applied only now because reading the spectrum and absorption lines writes
  // codes as well, and would overwrite what VARY and FIX set. Within this part VARY goes first, so
  // FIX can take back some of its slots.
  const std::string_view v = vary_line(u);
  const std::string_view f = fix_line(u);
  const int v_line = r.Vary_Line_Number[static_cast<std::size_t>(u - 1)];
  const int f_line = r.Fix_Line_Number[static_cast<std::size_t>(u - 1)];
  int n = 0;
  // VARY counts from the start: eff_5 frees slots 1 to 5, and flux_20 frees slots 41 to 60. Counts
  // above 12 and 260 are cut to those limits, whereas a count above 12 for abs_ is a fault.
  if (keyword_count(v, "eff_", n) && n > 0)
    for (int s = 1; s <= std::min(n, 12); ++s) vary(job::Global_Slot(u, s).Code);
  if (keyword_count(v, "flux_", n) && n > 0)
    for (int s = 41; s <= 40 + std::min(n, 260); ++s) vary(job::Global_Slot(u, s).Code);
  if (keyword_count(v, "abs_", n) && n > 0) {
    if (n > 12) {
      own_error_at(v_line, {n3(" The count of VARY abs_ is above 12 -> Pattern#", u)});
      return;
    }
    for (int s = 0; s < n; ++s) A(kH + s).Code = A(kV + s).Code = 1.0f;
  }
  if (has_keyword(v, "multiphase")) pc.Multiphase = true;
  // FIX works from the given number to the end, unlike VARY: flux_20 clears slots 60 to 300 and
  // leaves the first 19 as they are. Zero or less is a fault, and a count above 260 changes
  // nothing.
  if (keyword_count(f, "flux_", n)) {
    if (n < 1) {
      own_error_at(f_line, {n3(" The count of FIX flux_ must be at least 1 -> Pattern#", u)});
      return;
    }
    if (n <= 260)
      for (int s = 40 + n; s <= 300; ++s) job::Global_Slot(u, s).Code = 0.0f;
  }
  if (keyword_count(f, "abs_", n)) {
    if (n < 1) {
      own_error_at(f_line, {n3(" The count of FIX abs_ must be at least 1 -> Pattern#", u)});
      return;
    }
    if (n <= 12) {
      // The same rule for both absorption blocks. VARY abs_8 with FIX abs_5 leaves parameters 1 to
      // 4 free in each block; abs_12 clears only the last one.
      for (int s = kH - 1 + n; s < kH + 12; ++s) A(s).Code = 0.0f;
      for (int s = kV - 1 + n; s < kV + 12; ++s) A(s).Code = 0.0f;
    }
  }
}

namespace {

// 1. Start: the layout, counts and flags a new job begins with.
void start_job() {
  // Sets what the lines before the array set-up may change. It must come before read_title and
  // read_layout, which replace these values with what the file says; reset_job_areas then carries
  // the weights, Opt, Aut and the chi2 across the defaults.
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  job::Control_File_Reader_State& rs = j.Reader;
  c.Opt = false;
  c.Aut = false;
  rs.Single_Pattern_Layout = true;
  j.Sizes.NPATT = 1;
  // Nothing of an earlier job survives: every weight starts at 1, no pattern
  // holds integrated intensities until this file says so.
  for (auto& p : j.Patterns) p.W_PAT = 1.0f;
  j.Files.Int.fill(false);
  j.Sizes.Pattern_Flag.fill(1);
  c.Global_Chi2 = 1.0e8f;
  for (auto& p : j.Phase_Areas.Phases) p.Cell_Constraints_Done = false;
}

// 2. Title: the first line (false when there is none).
bool read_title(std::string& line) {
  job::Job_Data& j = J();
  job::Control_File_Reader_State& rs = j.Reader;
  const bool title_read = hand_read(line);
  // Built even when the read failed, from an empty text, so that the title of an earlier job
  // doesn't stay behind.
  job::FixedText<150> title(title_read ? std::string_view(line) : std::string_view{});
  // The job's title: the writer's first line, and its choice of layout.
  j.Files.Title = title;
  rs.Listing_Switch = false;
  rs.Listing_Unit = 0;
  // The word print_vmf in the title, in capitals or not, turns the listing on. It's decided here
  // because list_line is called for the comment lines that follow at once.
  if (contains(tavelox::strings::Lower_Case_Copy(title.view()), "print_vmf")) {
    rs.Listing_Switch = true;
    rs.Listing_Unit = kListingUnit;
    tio::open_unit(kListingUnit, "debug_VMF.lst", tio::OpenMode::Write);
    tio::write_record(kListingUnit, title.trimmed());
  }
  if (!title_read) {
    str::FindFMT_Error_Code = -2;
    str::FindFMT_Messages = {};
    str::append_findfmt_message("  Error reading the *.VMF at the first line");
    return false;
  }
  return true;
}

// 3. Leading comments, with the global chi2 of the last run; line is left
// holding the first line that is not a comment.
bool read_leading_comments(std::string& line) {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  const std::string_view chi2_key = "! Current global Chi2 (Bragg contrib.) = ";
  while (true) {
    if (!hand_read(line)) {
      end_of_file_error();
      return false;
    }
    line = left_adjusted(line);
    list_line(line);
    if (contains(line, chi2_key)) {
      float v = 0;
      // The key is 41 characters long and the line has been left adjusted, so the number starts
      // right behind it. If it can't be read the earlier value stays, and if the comment occurs
      // more than once the last readable one counts.
      if (tio::read_list(std::string_view(line).substr(41), {&v}) == 0) c.Global_Chi2 = v;
    }
    if (line[0] != '!') break;
  }
  return true;
}

// 4. Layout: the NPATT and W_PAT lines of the multi-pattern form, or the
// single-pattern form (the data-file name asked for when there is none).
bool read_layout(std::string& line) {
  job::Job_Data& j = J();
  job::Control_File_Reader_State& rs = j.Reader;
  // line still holds the record that ended the leading comments. It decides the layout: NPATT in
  // capitals or small letters means the multi-pattern form, anything else means the single-pattern
  // form.
  const std::string_view head = std::string_view(line).substr(0, 5);
  if (head == "npatt" || head == "NPATT") {
    int np = 0;
    if (tio::read_list(std::string_view(line).substr(5, 10), {&np}) != 0) {
      fault({" Error reading the number of patterns on the NPATT line"});
      return false;
    }
    if (np < 1 || np > job::kMaxPatterns) {
      fault({text_and_number(" Number of patterns out of range (1..80): NPATT =", np, 6)});
      return false;
    }
    j.Sizes.NPATT = np;
    {
      std::vector<int> flags(static_cast<std::size_t>(np), 1);
      std::vector<tio::InItem> items;
      // The items point into flags, so the vector must keep its size until the read is done. Flags
      // that can't be read aren't a fault: every pattern then counts as refined.
      for (auto& f : flags) items.emplace_back(&f);
      if (tio::read_list(std::string_view(line).substr(14), std::span<const tio::InItem>(items)) == 0)
        std::copy(flags.begin(), flags.end(), j.Sizes.Pattern_Flag.begin());
      else
        std::fill_n(j.Sizes.Pattern_Flag.begin(), np, 1);
    }
    // The record right after NPATT is taken as the weight line whatever its first word is, and
    // comments aren't passed over here. Its first five characters are skipped, and weights that
    // can't be read all become 1.
    if (!hand_read(line)) {
      end_of_file_error();
      return false;
    }
    list_line(line);
    {
      std::vector<float> w(static_cast<std::size_t>(np), 1.0f);
      std::vector<tio::InItem> items;
      for (auto& f : w) items.emplace_back(&f);
      if (tio::read_list(std::string_view(line).substr(5), std::span<const tio::InItem>(items)) != 0)
        std::fill(w.begin(), w.end(), 1.0f);
      for (int n = 1; n <= np; ++n) job::Pattern(n).W_PAT = w[static_cast<std::size_t>(n - 1)];
    }
    rs.Single_Pattern_Layout = false;
  } else {
    // In the single-pattern form this record is already the global line, so it goes back for
    // read_global_lines to read.
    step_back();
    if (j.Files.Data_File_Names[0].blank()) {
      job::Write_Screen_Line("==> Give the name of data file (yy for yy.dat)  ");
      job::Write_Screen_Line("                           (yy.uxd, or yy.acq)  ");
      job::Write_Screen_Line("                 (<cr> =" + std::string(j.Files.Control_Code.trimmed()) + "): ");
      // The answer is cut to its buffer's length: room for a path.
      std::string answer(512, ' ');
      job::Read_Answer_Line(answer);
      // An empty answer takes the control file's own name and no extension.
      if (tio::trim(answer).empty()) {
        j.Files.Data_File_Names[0] = j.Files.Control_Code.view();
        j.Files.Data_File_Extensions[0].clear();
      } else {
        split_name(answer, j.Files.Data_File_Names[0], j.Files.Data_File_Extensions[0]);
      }
    }
  }
  return true;
}

// 5. Arrays and defaults (the weights survive the defaults).
bool reset_job_areas() {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  std::array<float, job::kMaxPatterns> weights{};
  for (int n = 1; n <= job::kMaxPatterns; ++n) weights[static_cast<std::size_t>(n - 1)] = job::Pattern(n).W_PAT;
  const bool opt = c.Opt, aut = c.Aut;
  const float chi2 = c.Global_Chi2;
  // The old arrays go first, then the dimensions are read, then the new arrays are made;
  // Set_Run_Defaults is called only once they exist.
  job::Deallocate_Dynamic_Arrays();
  job::Read_Dimensions_File();
  if (!job::Allocate_Dynamic_Arrays()) {
    fault({" Error allocating the dynamic arrays of the job"});
    return false;
  }
  codes::Set_Run_Defaults(codes::Fresh_Arrays::Yes);
  clear_job_items();
  for (int n = 1; n <= job::kMaxPatterns; ++n) job::Pattern(n).W_PAT = weights[static_cast<std::size_t>(n - 1)];
  c.Opt = opt;
  c.Aut = aut;
  c.Global_Chi2 = chi2;
  for (auto& p : j.Patterns) {
    p.Excluded_Margin = 0.0f;
    p.Xray_Pattern = 0;
  }
  c.Scale_Switch = 1;
  return true;
}

// 6. Weights: those of the refined patterns scaled to add up to 1.
bool normalise_weights() {
  job::Job_Data& j = J();
  // The sum takes only patterns whose flag isn't 0, but every weight is divided by it. Weights 2,
  // 1 and 1 with flags 1, 1 and 0 give a sum of 3 and become 0.67, 0.33 and 0.33. A sum of exactly
  // zero is refused because it would be the divisor.
  double sum = 0.0;
  for (int n = 1; n <= j.Sizes.NPATT; ++n)
    if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(n - 1)] != 0) sum += job::Pattern(n).W_PAT;
  if (sum == 0.0) {
    fault({" The weights of the refined patterns add up to zero (every pattern excluded?)"});
    return false;
  }
  for (int n = 1; n <= j.Sizes.NPATT; ++n)
    job::Pattern(n).W_PAT = static_cast<float>(job::Pattern(n).W_PAT / sum);
  return true;
}

// 11. Data-file names of the multi-pattern form.
bool read_data_file_names(std::string& line) {
  job::Job_Data& j = J();
  job::Control_File_Reader_State& rs = j.Reader;
  if (!rs.Single_Pattern_Layout) {
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      if (!read_name_line(line)) {
        end_of_file_error();
        return false;
      }
      const auto q = static_cast<std::size_t>(n - 1);
      // In sequential mode the name line is still read, to keep the place in the file, but its
      // content is ignored and the first pattern's name is used.
      if (j.Front_End.Sequential_Mode == 1 && !j.Front_End.Multi_Pattern) {
        j.Files.Data_File_Names[q] = j.Files.Data_File_Names[0].view();
        j.Files.Data_File_Extensions[q] = j.Files.Data_File_Extensions[0].view();
      } else {
        j.Files.Data_File_Extensions[q].clear();
        if (str::Has_Extension(tio::trim_right(line))) {
          split_name(line, j.Files.Data_File_Names[q], j.Files.Data_File_Extensions[q]);
        } else {
          j.Files.Data_File_Names[q] = tio::trim(line);
          // A name without an extension is tried with .dat and falls back to .int. The fallback
          // isn't tested here; the check below finds out whether that file exists.
          j.Files.Data_File_Extensions[q] = ".dat";
          if (!tio::file_exists(std::string(j.Files.Data_File_Names[q].trimmed()) + ".dat"))
            j.Files.Data_File_Extensions[q] = ".int";
        }
        const std::string file =
            std::string(j.Files.Data_File_Names[q].trimmed()) + std::string(j.Files.Data_File_Extensions[q].trimmed());
        // A calculated powder pattern (|Job| 2 or 3 without integrated
        // intensities) reads no data file, as in the single-pattern form:
        // the control file the run writes of such a job in this form names
        // one that need not exist, and must read again.
        const job::Pattern_Control& p = job::Pattern(n);
        const bool calculated = j.Control.Cry == 0 && !j.Files.Int[q] && std::abs(p.Job) >= 2 && p.Job != 4;
        if (!calculated && !tio::file_exists(file)) {
          fault({(" The data file: " + file + n3(" does not exist! -> Pattern#", n)).substr(0, 132)});
          return false;
        }
      }
    }
  }
  return true;
}

// 12-14. The space-group table, the job kind's reductions and the phase count.
bool apply_job_kind() {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  tavelox::spgtables::Set_SpaceGroup_Table();
  // Any job with Cry other than 0 works on one pattern without background points, excluded regions
  // or a resolution file. This has to follow read_data_file_names, which still needs the number of
  // patterns the file was written for, and precede the readers that go by Res, Nba and Nex.
  if (c.Cry != 0) {
    j.Sizes.NPATT = 1;
    for (auto& p : j.Patterns) p.Npr = p.Nba = p.Nex = p.Res = p.Ste = 0;
    c.Dum = 0;
  }
  if (c.Dum == 3)
    for (auto& p : j.Patterns) p.Excluded_Margin = 1.0f;
  if (c.Nph == 0) c.Nph = 1;
  if (c.Nph < 0 || c.Nph > job::kMaxPhases) {
    fault({text_and_number(" Number of phases out of range (1..16): Nph =", c.Nph, 6)});
    return false;
  }
  return true;
}

// 15. Resolution-file names.
bool read_resolution_file_names(std::string& line) {
  job::Job_Data& j = J();
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    if (job::Pattern(n).Res == 0) continue;
    if (!read_name_line(line)) {
      fault({n3(" Error reading the name of resolution file of pattern ", n)});
      return false;
    }
    j.Files.Resolution_File_Names[static_cast<std::size_t>(n - 1)] = tio::trim(line);
    const std::string name(tio::trim(line));
    if (!tio::file_exists(name)) {
      fault({(" The IRF file: " + name + n3(" does not exist! -> Pattern#", n)).substr(0, 132)});
      return false;
    }
  }
  return true;
}

// 16. Per-pattern checks: background sign and counts, the resolution files.
bool check_patterns() {
  job::Job_Data& j = J();
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    job::Pattern_Control& p = job::Pattern(n);
    if (p.Nba < 0) {
      // The sign moves to Nba_Sign, so -8 becomes 8 with sign -1. The smallest int has no positive
      // counterpart; it's replaced by the largest one, which the limit of 277 then refuses.
      p.Nba = p.Nba == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -p.Nba;
      p.Nba_Sign = -1;
    } else {
      p.Nba_Sign = 1;
    }
    if (p.Nba > 277) {
      fault({text_and_number("         Number of backg. points/pattern:", p.Nba, 4),
             text_and_number(" Maximum Number of backg. points/pattern:", 277, 4), " Too many background points "});
      return false;
    }
    if (p.Nex > 30) {
      fault({text_and_number("          Number of excl. regions/pattern: ", p.Nex, 4),
             text_and_number("  Maximum number of excl. regions/pattern: ", 30, 4), " Too many excluded regions "});
      return false;
    }
    if (p.Res != 0) {
      job::Read_Resolution_File(n);
      // Read_Resolution_File reports failure through the run's error flag, not through a return
      // value.
      if (j.Front_End.Run_Error_Flag) return false;
    }
  }
  return true;
}

// 17. Output options, with the profile-intensity file names.
bool read_output_options(std::string& line) {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  job::Control_File_Reader_State& rs = j.Reader;
  // Has to run directly after the output line of its own pattern, because with Ipr -2 the name of
  // the *.spr file is the next line in the file. With Ipr -1 nothing is read and the control
  // file's name is used.
  auto after_output_line = [&](int n) {
    job::Pattern_Control& p = job::Pattern(n);
    if (p.Res != 0 && p.Ioc == 0) p.Ioc = 1;
    if (p.Ipr == -2) {
      if (!read_name_line(line)) {
        fault({n3(" Error reading the name of *.spr file of pattern ", n)});
        return false;
      }
      j.Sizes.Spr_File_Name[static_cast<std::size_t>(n - 1)] = tio::trim(line);
    }
    if (p.Ipr == -1) j.Sizes.Spr_File_Name[static_cast<std::size_t>(n - 1)] = j.Files.Control_Code.view();
    return true;
  };
  if (rs.Single_Pattern_Layout) {
    job::Pattern_Control& p = j.Patterns[0];
    if (!read_line("iiiiiiiiiiiiiiiii", {&p.Ipr, &p.Ppl, &p.Ioc, &c.Mat, &c.Vmf, &p.Ls1, &p.Ls2, &p.Ls3, &c.NLI,
                                          &p.Prf, &p.INSTR, &c.Rpa, &c.Sym, &p.Hkl, &p.Fou, &c.Sho, &p.Ana}))
      return false;
    if (!after_output_line(1)) return false;
  } else {
    if (!read_line("iiiiii", {&c.Mat, &c.Vmf, &c.NLI, &c.Rpa, &c.Sym, &c.Sho})) return false;
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      job::Pattern_Control& p = job::Pattern(n);
      if (!read_line("iiiiiiiiiii",
                     {&p.Ipr, &p.Ppl, &p.Ioc, &p.Ls1, &p.Ls2, &p.Ls3, &p.Prf, &p.INSTR, &p.Hkl, &p.Fou, &p.Ana}))
        return false;
      if (!after_output_line(n)) return false;
    }
  }
  if (c.NLI > job::kMaxLinearRestraints) {
    fault({text_and_number(" Too many linear restraints (maximum 30): NLI =", c.NLI, 6)});
    return false;
  }
  return true;
}

// 18. Plot request: some pattern is plotted. -4 asks for the plot too (and
// for the stop request to be polled each cycle): it is kept, not made 4.
void apply_plot_request(std::optional<int> plot_request) {
  job::Job_Data& j = J();
  if (plot_request && *plot_request == 1) {
    bool any = false;
    for (int n = 1; n <= j.Sizes.NPATT; ++n) any = any || std::abs(job::Pattern(n).Ls2) == 4;
    // The request changes a pattern only when none asks for a plot yet, and then it's the first
    // one.
    if (!any) j.Patterns[0].Ls2 = 4;
  }
}

// 19. Overrides of the search and single-crystal jobs and of sequential mode.
void apply_overrides() {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  // This block comes before the sequential one, which therefore wins where both apply: Sho ends as
  // 1, not 0. Neither touches Ls2, so a plot request made just before survives.
  if (std::abs(c.Cry) >= 2) {
    for (auto& p : j.Patterns) {
      p.Ppl = p.Ls1 = p.Ls3 = p.Hkl = p.Ana = 0;
      p.Ioc = 1;
    }
    c.Mat = 0;
    c.Sho = 0;
  }
  if (c.Cry == 4) {
    c.Nph = 1;
    int& jb = j.Patterns[0].Job;
    // Job 0 becomes 2, 1 becomes 3 and 4 becomes -4; any other value stays.
    jb = jb == 0 ? 2 : jb == 1 ? 3 : jb == 4 ? -4 : jb;
  }
  if (j.Front_End.Sequential_Mode == 1) {
    if (c.Rpa == -1 || c.Rpa == 0) c.Rpa = -2;
    c.Sym = 0;
    for (auto& p : j.Patterns) {
      p.Ipr = p.Ppl = p.Ls1 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
      p.Ioc = 1;
    }
    c.Mat = 0;
    c.Vmf = 1;
    c.Sho = 1;
  }
}

// 21. Cycle and range lines.
bool read_cycle_lines() {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  job::Control_File_Reader_State& rs = j.Reader;
  std::array<float, 5> range{};
  if (rs.Single_Pattern_Layout) {
    if (!read_line("iffffffffff", {&c.NCY, &c.Eps, &c.R_at, &c.R_an, &c.R_pr, &c.R_gl, &range[0], &range[1],
                                    &range[2], &range[3], &range[4]}))
      return false;
    // The five range values are on the line for Uni 10 too and must be read, but they aren't
    // stored.
    if (j.Patterns[0].Uni != 10) store_range(1, range);
  } else {
    if (!read_line("ifffff", {&c.NCY, &c.Eps, &c.R_at, &c.R_an, &c.R_pr, &c.R_gl})) return false;
    for (int n = 1; n <= j.Sizes.NPATT; ++n) {
      // Patterns with integrated intensities have no range line in the multi-pattern form, so
      // reading one would take the next pattern's line.
      if (j.Files.Int[static_cast<std::size_t>(n - 1)]) continue;
      if (!read_line("fffff", {&range[0], &range[1], &range[2], &range[3], &range[4]})) return false;
      store_range(n, range);
    }
  }
  // An Eps below 0.001, zero and negative values included, becomes 0.01, and at least one cycle is
  // run.
  if (c.Eps < 0.001f) c.Eps = 0.01f;
  if (c.NCY < 1) c.NCY = 1;
  return true;
}

}  // namespace

// Reads the control file from top to bottom. The steps follow the order of its lines, so none can
// be moved without losing the place in the file. The first step that fails ends the reading; the
// caller learns of it from the FindFMT error code or the run's error flag. Without a plot_request
// the plot flags of the file stand.
void Read_Control_File(std::optional<int> plot_request) {
  job::Job_Data& j = J();
  job::Run_Control& c = j.Control;
  str::FindFMT_Error_Code = 0;
  str::FindFMT_Start(0);
  codes::Clear_Read_Lines();
  clear_reader_state();
  // 1-6. Start, title, leading comments, layout, arrays and defaults, weights.
  start_job();
  std::string line;
  if (!read_title(line) || !read_leading_comments(line) || !read_layout(line) || !reset_job_areas() ||
      !normalise_weights())
    return;
  // 7-8. Global lines.
  str::FindFMT_Start(str::FindFMT_Line_Count);
  std::array<int, job::kMaxPatterns> nsc_abs{};
  if (!read_global_lines(nsc_abs)) return;
  // 9. Weighting lines.
  for (int n = 1; n <= j.Sizes.NPATT; ++n)
    if (job::Pattern(n).Iwg == 3) read_weighting_lines(n, 0.2f);
  // 10. Job kind.
  if (c.Cry >= 1) j.Files.Int[0] = true;
  if (c.Cry == 3) job::Allocate_Y_SimAnneal();
  // 11-17. Data-file names, job kind, resolution files, pattern checks, output options.
  if (!read_data_file_names(line) || !apply_job_kind() || !read_resolution_file_names(line) || !check_patterns() ||
      !read_output_options(line))
    return;
  // 18-19. Plot request and overrides.
  apply_plot_request(plot_request);
  apply_overrides();
  // 20-23. Instrument lines, cycle and range lines, background points, scattering factors.
  if (!read_instrument_lines() || !read_cycle_lines() || !read_background_points() ||
      !read_scattering_factors(nsc_abs))
    return;
  // 24. The rest of the file.
  Read_Control_File_Body();
  // The body may fail in either of two ways, so both the error code and the run's flag are tested
  // before the constraints are worked out on what it read.
  if (str::FindFMT_Error_Code != 0 || j.Front_End.Run_Error_Flag) return;
  codes::Symmetry_Constraints_Atoms();
  if (str::FindFMT_Error_Code != 0) return;
  // 25. The plot line.
  if (!read_plot_line()) return;
  if (j.Reader.Listing_Switch) tio::close_unit(kListingUnit);
}

}  // namespace refine::control
