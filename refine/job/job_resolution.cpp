/*
 * Reads a pattern's instrumental resolution file and stores its values in the pattern's control
 * record and resolution tables. Read_Resolution_File opens the file, or goes on in one the pattern
 * before left open, and picks one of three section readers by the pattern's Res and Uni. The open
 * file's position, line count and title live in one static state, so a shared file serves
 * consecutive patterns only when they are read in rising order. Errors go to Set_Run_Error, and a
 * false result travels up until the file is closed.
 */
#include "refine/job/job_resolution.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::job {

namespace tio = tavelox::textio;

namespace {

// A file shared by consecutive patterns stays open between their calls.
struct Reader_State {
  bool open = false;
  // Pattern numbers start at 1, so 0 matches no pattern and the next call opens its file anew.
  int next_pattern = 0;    // the pattern that may go on reading the open file
  std::string name;        // the file's name as the patterns give it
  int line = 0;            // lines read from it so far
  FixedText<132> title;    // its first line
};

Reader_State& state() {
  static Reader_State s;
  return s;
}

// Also called when nothing is open: the unit is then left alone and only the state is reset.
// Clearing name, line count and title makes the next pattern start from the top of its file.
void close_file() {
  Reader_State& s = state();
  if (s.open) tio::close_unit(kResolutionUnit);
  s = Reader_State{};
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// substr stops at the end of s, so a line shorter than the key compares unequal instead of being
// read past its end.
bool starts_with(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// Set by read_reals when the text holds a value that does not read or is not
// finite (a text that ends before the values leaves it as it was).
bool g_unreadable_value = false;

// Reads out.size() (at most 8) reals in free format from text; on failure
// the targets keep their values. NaN and infinities are refused.
bool read_reals(std::string_view text, std::span<float> out) {
  // The values are collected here first, so a line that fails at its third number has not already
  // changed the first two targets.
  std::array<float, 8> t{};
  std::array<tio::InItem, 8> items;
  const std::size_t n = std::min<std::size_t>(out.size(), t.size());
  for (std::size_t i = 0; i < n; ++i) items[i] = &t[i];
  const int st = tio::read_list(text, std::span<const tio::InItem>(items.data(), n));
  if (st != 0) {
    // Only this flag turns a failed keyword line into a run error. A line with too few values
    // returns false without it, and the keyword's old settings stay.
    if (st > 0) g_unreadable_value = true;
    return false;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(t[i])) {
      g_unreadable_value = true;
      return false;
    }
  std::copy_n(t.begin(), n, out.begin());
  return true;
}

// Unlike read_reals this leaves g_unreadable_value alone, so a caller that wants a bad integer
// reported must do it itself, as table() does.
bool read_int(std::string_view text, int& v) {
  int t = 0;
  if (tio::read_list(text, {&t}) != 0) return false;
  v = t;
  return true;
}

// The first word of text (after blanks) and the text after it.
std::string_view first_word(std::string_view text, std::string_view* rest = nullptr) {
  // Both results are views into text. For " psd 120" the word is "psd" and the rest " 120". A
  // comma ends a word but is not skipped in front of one, so ",x" gives an empty word.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',') ++j;
  if (rest != nullptr) *rest = text.substr(j);
  return text.substr(i, j - i);
}

// Reads one pattern's section of the file. It writes straight into the pattern's tables and
// control record, so values taken before an error stay there. The line count is kept in the shared
// state and not here, because the next pattern's reader may have to go on counting in the same
// file.
class Section_Reader {
 public:
  explicit Section_Reader(int n)
      : n_(n), res_(Resolution(n)), pc_(Pattern(n)), name_(state().name) {}

  // The next line of the file, whole (a number is never cut at a column),
  // leading blanks removed. False at the end of the file.
  bool next_line() {
    std::string record;
    if (tio::read_record(kResolutionUnit, record) != 0) return false;
    ++state().line;
    // Cleared for each line, so that the flag speaks only of the line now held in line_.
    g_unreadable_value = false;
    // The loops that split numbers and the keyword "PROF " look for blanks only, so tabs must be
    // gone before they see the line.
    for (char& c : record)
      if (c == '\t') c = ' ';
    line_ = std::string(tio::trim_left(record));
    return true;
  }
  const std::string& line() const noexcept { return line_; }
  // The blank test comes first, so l[0] is looked at only in a line that has text.
  static bool is_comment(std::string_view l) { return tio::is_blank(l) || l[0] == '!' || l[0] == '#'; }

  // The run error naming the file and the line.
  bool fail(std::string_view what, bool at_end = false) {
    const int line = state().line + (at_end ? 1 : 0);
    std::string text = "Error reading Instrumental Resolution File: " + name_ + ", line " + tio::fmt_i(line, 0) +
                       (at_end ? " (end of file): " : ": ") + std::string(what);
    Set_Run_Error(text);
    // The result is false in every case, so that callers can report and leave with a single return
    // statement.
    return false;
  }

  // A keyword line whose values are there but do not read: the run error.
  bool keyword_values_unread() {
    // True means that an error was reported, the opposite sense of fail(), so callers return false
    // on true.
    if (!g_unreadable_value) return false;
    fail("unreadable value in the keyword line \"" + line_ + "\"");
    return true;
  }

  bool constant_wavelength();
  bool table(int columns);
  bool time_of_flight();

 private:
  bool read_stream(int rows, int columns, std::span<float Resolution_Row::*const> fields, std::string_view what,
                   bool rising = false);
  bool read_list_lines(std::string_view keyword_line, int rows, bool with_shift);
  bool row_count(std::string_view text, int& count, bool& ignored);

  int n_;
  Resolution_Tables& res_;
  Pattern_Control& pc_;
  std::string name_;
  std::string line_;
};

// Takes keyword lines in any order until a line that starts with no known keyword. That line must
// be the first row U to Z and ends the section, so keywords placed after it are not looked at.
bool Section_Reader::constant_wavelength() {
  for (;;) {
    if (!next_line()) return fail("the file ends before the first row of resolution parameters", true);
    // This view points into line_ and is valid only until the next call of next_line.
    const std::string_view l = line_;
    if (is_comment(l)) continue;
    if (starts_with(l, "JOBT")) {
      const std::string w = lower(first_word(l.substr(4)));
      // "xrc" passes this test as well as the next one and so ends as 2 whatever Job was. A plain
      // "xr" keeps a Job that is already 2 and turns any other value into 0. The "neut" and "neuc"
      // pair works the same way with 1 and 3.
      if (starts_with(w, "xr") && pc_.Job != 2) pc_.Job = 0;
      if (starts_with(w, "xrc")) pc_.Job = 2;
      if (starts_with(w, "neut") && pc_.Job != 3) pc_.Job = 1;
      if (starts_with(w, "neuc")) pc_.Job = 3;
    } else if (starts_with(l, "WAVE")) {
      std::array<float, 3> v{};
      if (read_reals(l.substr(4), v)) {
        // The third number is the weight of the second wavelength against a fixed 1 for the first:
        // "WAVE 1.54 1.544 0.5" gives the ratio {1, 0.5}.
        pc_.Lambda1 = v[0], pc_.Lambda2 = v[1], pc_.Ratio = {1.0f, v[2]};
        res_.Lambda_Given_By_IRF = true;
      }
    } else if (starts_with(l, "THRG") || starts_with(l, "ENRG")) {
      std::array<float, 3> v{};
      if (read_reals(l.substr(4), v)) {
        // The step stands between the limits: "THRG 10 0.02 120" runs from 10 to 120 in steps of
        // 0.02.
        pc_.Thmin = v[0], pc_.Step = v[1], pc_.Thmax = v[2];
        res_.Range_Given_By_IRF = true;
      }
    } else if (starts_with(l, "S2ENRG")) {
      std::array<float, 3> v{};
      if (read_reals(l.substr(6), v)) res_.Dtt1_i = v[0], res_.Dtt2_i = v[1], res_.Zero_i = v[2];
    } else if (starts_with(l, "TWOTH")) {
      std::array<float, 1> v{};
      if (read_reals(l.substr(5), v)) res_.TwoThetaBank = v[0];
    } else if (starts_with(l, "CTHM")) {
      std::array<float, 1> v{};
      if (read_reals(l.substr(4), v)) {
        pc_.Cthm = v[0];
        res_.Cthm_Given_By_IRF = true;
      }
    } else if (starts_with(l, "RKK")) {
      std::array<float, 1> v{};
      if (read_reals(l.substr(3), v)) {
        pc_.Rpolarz = v[0];
        res_.Rpolarz_Given_By_IRF = true;
      }
    } else if (starts_with(l, "GEOM")) {
      std::string_view rest;
      const std::string w = lower(first_word(l.substr(4), &rest));
      struct Geometry {
        const char* word;
        int ilo;
      };
      static constexpr std::array<Geometry, 6> kWords{
          {{"brag", 0}, {"deby", -2}, {"psd", 1}, {"trmb", 2}, {"sync", 3}, {"trmf", 4}}};
      for (const Geometry& g : kWords) {
        // The table holds the shortest accepted spellings, so "bragg" matches "brag" while "bra"
        // matches nothing and leaves the geometry as it was.
        if (!starts_with(w, g.word)) continue;
        pc_.Ilo = g.ilo;
        res_.Geometry_Given_By_IRF = true;
        std::array<float, 1> v{};
        // The number after the word is optional and its meaning depends on the geometry: "GEOM
        // sync 0.1" sets Rpolarz, "GEOM psd 120" sets PSD. Without a number the old value stays,
        // though the geometry itself is already set.
        if (g.ilo == 3 && read_reals(rest, v)) {
          pc_.Rpolarz = v[0];
          res_.Rpolarz_Given_By_IRF = true;
        } else if ((g.ilo == 1 || g.ilo == 4) && read_reals(rest, v)) {
          pc_.PSD = v[0];
        }
        break;
      }
    } else if (starts_with(l, "PROF")) {
      int npr = 0;
      if (read_int(l.substr(4), npr)) {
        pc_.Npr = npr;
        std::array<float, 4> v{};
        // The same text is read again as four numbers, the first being the profile number once
        // more, so v[0] is not used. "PROF 5 0.4 0.1 0" sets Npr to 5 and gives the job's phases
        // the shape 0.4, X 0.1 and Y 0 in this pattern. A line with the number alone sets only
        // Npr.
        if (npr != 7 && read_reals(l.substr(4), v)) {
          const int nph = std::clamp(Job().Control.Nph, 0, kMaxPhases);
          for (int p = 1; p <= nph; ++p) {
            Phase_Parameter_Table& t = Job().Phase_Parameters;
            t.slot(p, n_, phase_slot::kShape1).Value = v[1];
            t.slot(p, n_, phase_slot::kX).Value = v[2];
            t.slot(p, n_, phase_slot::kY).Value = v[3];
          }
        }
      }
    } else if (starts_with(l, "ASYM")) {
      std::array<float, 2> v{};
      if (read_reals(l.substr(4), v)) {
        // The single pair is kept as a table of one row; the row's abscissa is not touched.
        res_.Table[0].S_L = v[0], res_.Table[0].D_L = v[1];
        res_.Row_Count = 1;
        res_.Asymmetry_Given_By_IRF = true;
      }
    } else {
      // The first row (lambda1), then the second (lambda2) or a copy of the first.
      std::array<float, 6> row{};
      if (!read_reals(l, row)) return fail("six numbers U, V, W, X, Y, Z expected: \"" + line_ + "\"");
      res_.Rows[0] = row;
      res_.Rows[1] = row;
      std::array<float, 6> second{};
      // A second line that is missing or does not read is no error, and the copy made above
      // stands. The line is consumed either way, so in a shared file the next pattern's section
      // begins after it.
      if (next_line() && read_reals(line_, second)) res_.Rows[1] = second;
      return true;
    }
    // Reached only from the keyword branches, since the branch for the rows returns by itself.
    if (keyword_values_unread()) return false;
  }
}

// Has three outcomes. A count that does not read returns true with ignored set, and the caller
// passes over the keyword; a count outside the range reports an error and returns false; otherwise
// count can be used.
bool Section_Reader::row_count(std::string_view text, int& count, bool& ignored) {
  ignored = false;
  if (!read_int(text, count)) {
    ignored = true;
    return true;
  }
  if (count < 1 || count > kMaxResolutionRows)
    return fail("the number of rows " + tio::fmt_i(count, 0) + " is not within 1 and 400");
  return true;
}

// N rows of `columns` numbers read in free format as one stream. With
// `rising`, the first row whose first number falls below the row before it is
// told at its line: a point takes its widths from the first two rows around
// it, which serves lists of several ascending runs (the plotting program's
// peak fits append theirs) but not one unordered list.
bool Section_Reader::read_stream(int rows, int columns, std::span<float Resolution_Row::*const> fields,
                                 std::string_view what, bool rising) {
  // Rows need not match lines, because numbers are placed by their running index. With 3 columns,
  // index 7 goes to row 7 / 3 = 2 and field 7 % 3 = 1, both counted from 0.
  const int wanted = rows * columns;
  int got = 0;
  bool told = false;
  while (got < wanted) {
    if (!next_line()) return fail("the file ends inside the " + std::string(what), true);
    std::string_view rest = line_;
    for (;;) {
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
      // Numbers left on the line after the last one wanted are dropped.
      if (rest.empty() || got == wanted) break;
      std::size_t end = 0;
      while (end < rest.size() && rest[end] != ' ' && rest[end] != ',') ++end;
      const std::optional<float> v = tio::parse_float(rest.substr(0, end));
      // Comment lines are not skipped inside the stream: any word that is not a finite number ends
      // the reading with an error.
      if (!v || !std::isfinite(*v)) return fail("unreadable number \"" + std::string(rest.substr(0, end)) + "\" in the " + std::string(what));
      const auto row = static_cast<std::size_t>(got / columns);
      const auto field = static_cast<std::size_t>(got % columns);
      // The row before is already stored and can be compared directly; fields[0] must therefore be
      // the abscissa. Equal abscissas pass, and told limits the warning to one for each table.
      if (rising && !told && field == 0 && row > 0 && *v < res_.Table[row - 1].*fields[0]) {
        told = true;
        Write_Screen_Line(" => Warning! Instrumental Resolution File: " + name_ + ", line " +
                          tio::fmt_i(state().line, 0) + ": the abscissa " + std::string(rest.substr(0, end)) +
                          " falls below the row before it in the " + std::string(what));
      }
      // Stored at once, so a later failure leaves the rows read so far in the table. Callers set
      // Row_Count only after success.
      res_.Table[row].*fields[field] = *v;
      ++got;
      rest.remove_prefix(end);
    }
  }
  return true;
}

// Keyword lines may precede the row count, and the first other line must hold it. The rows follow
// as one stream with the abscissa first: 3 columns fill X, A and B, and 5 columns add S_L and D_L.
bool Section_Reader::table(int columns) {
  for (;;) {
    if (!next_line()) return fail("the file ends before the number of table rows", true);
    const std::string_view l = line_;
    if (is_comment(l)) continue;
    if (starts_with(l, "WAVE")) {
      std::array<float, 3> v{};
      if (read_reals(l.substr(4), v)) {
        pc_.Lambda1 = v[0], pc_.Lambda2 = v[1], pc_.Ratio = {1.0f, v[2]};
        res_.Lambda_Given_By_IRF = true;
      }
      continue;
    }
    if (columns == 3 && starts_with(l, "S2ENRG")) {
      std::array<float, 3> v{};
      if (read_reals(l.substr(6), v)) res_.Dtt1_i = v[0], res_.Dtt2_i = v[1], res_.Zero_i = v[2];
      continue;
    }
    int count = 0;
    if (!read_int(l, count)) return fail("the number of table rows expected: \"" + line_ + "\"");
    if (count < 1 || count > kMaxResolutionRows)
      return fail("the number of rows " + tio::fmt_i(count, 0) + " is not within 1 and 400");
    static constexpr std::array<float Resolution_Row::*, 5> kFields{&Resolution_Row::X, &Resolution_Row::A,
                                                                    &Resolution_Row::B, &Resolution_Row::S_L,
                                                                    &Resolution_Row::D_L};
    // The field list is cut to the column count, so that the number of fields and the row length
    // used for placing numbers agree.
    if (!read_stream(count, columns, std::span(kFields).first(static_cast<std::size_t>(columns)), "resolution table",
                     true))
      return false;
    res_.Row_Count = count;
    return true;
  }
}

// Reads one row from each line, unlike read_stream, and echoes the keyword line and the numbered
// rows to the listing when its unit is not 0. Row_Count and the list flags are set only once all
// rows have been read.
bool Section_Reader::read_list_lines(std::string_view keyword_line, int rows, bool with_shift) {
  const int listing = Job().Reader.Listing_Unit;
  if (listing != 0) tio::write_record(listing, keyword_line);
  static const tio::Format kEcho = tio::Format::parse("(i8,a)");
  for (int i = 0; i < rows; ++i) {
    const bool have = next_line();
    bool ok = have;
    auto& row = res_.Table[static_cast<std::size_t>(i)];
    if (ok && with_shift) {
      std::array<float, 6> v{};
      ok = read_reals(line_, v);
      // The braces follow the member order of Resolution_Row, so a change there must be made here
      // too. The list has no S_L and D_L, which are handed back unchanged between gamma and alpha.
      if (ok) row = {v[0], v[1], v[2], row.S_L, row.D_L, v[3], v[4], v[5]};
    } else if (ok) {
      std::array<float, 5> v{};
      ok = read_reals(line_, v);
      // A list without shifts sets the row's shift to 0, so none remains from an earlier reading.
      if (ok) row = {v[0], v[1], v[2], row.S_L, row.D_L, v[3], v[4], 0.0f};
    }
    if (!ok) {
      const std::string_view message =
          with_shift ? " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
                     : " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta";
      tio::write_record(kListingUnit, message);
      fail(have ? "unreadable row of the look-up list: \"" + line_ + "\"" : "the file ends inside the look-up list",
           !have);
      // The stop ends the run before its caller could show the run error:
      // the file, the line and the row go to the screen first.
      Write_Screen_Line(" => " + std::string(Job().Front_End.Run_Error_Text.trimmed()));
      Stop_Warning_Message(message, 1);
      return false;
    }
    if (listing != 0) tio::write(listing, kEcho, {i + 1, "  " + std::string(tio::trim_right(line_))});
  }
  res_.Row_Count = rows;
  res_.Alpha_Beta_From_List = true;
  res_.Sig_Gam_From_List = true;
  if (with_shift) res_.Shift_From_List = true;
  return true;
}

// Goes through keyword lines until END or the end of the file, both of which are normal ends here.
// Lines with an unknown keyword are passed over. In a shared file, the next pattern's section
// begins after END.
bool Section_Reader::time_of_flight() {
  const int res = pc_.Res;
  for (;;) {
    if (!next_line()) return true;
    // A copy and not a view, because the list readers below replace line_ while this text is still
    // in use.
    const std::string l = line_;
    if (is_comment(l)) continue;
    if (starts_with(l, "END")) return true;
    std::array<float, 6> v{};
    // Reads count numbers behind a keyword of key characters into v. The assignments depend on its
    // result, so a line that fails changes nothing.
    auto take = [&](std::size_t key, std::size_t count) {
      return read_reals(std::string_view(l).substr(key), std::span<float>(v.data(), count));
    };
    if (starts_with(l, "JOBT")) {
      const std::string w = lower(first_word(std::string_view(l).substr(4)));
      if (starts_with(w, "tof") && pc_.Job != -3) pc_.Job = -1;
      if (starts_with(w, "tofc")) pc_.Job = -3;
    } else if (starts_with(l, "NPROF") || starts_with(l, "PROF ")) {
      int npr = 0;
      if (read_int(std::string_view(l).substr(5), npr)) pc_.Npr = npr;
    } else if (starts_with(l, "ZD2TOF")) {
      // The zero comes first here, while D2TOF has it last. Res 5 needs three numbers; Res 6 takes
      // two and clears the quadratic term. Other kinds pass over the line.
      if (res == 5 && take(6, 3)) res_.Zero_i = v[0], res_.Dtt1_i = v[1], res_.Dtt2_i = v[2];
      if (res == 6 && take(6, 2)) res_.Zero_i = v[0], res_.Dtt1_i = v[1], res_.Dtt2_i = 0.0f;
    } else if (starts_with(l, "D2TOF")) {
      const std::string_view values = std::string_view(l).substr(5);
      if (res == 5) {
        // The word count decides whether a zero was given: "D2TOF 7476 -1.5 3" sets all three
        // values, while "D2TOF 7476 -1.5" leaves the zero as it was.
        if (Count_Line_Words(values) == 3) {
          if (take(5, 3)) res_.Dtt1_i = v[0], res_.Dtt2_i = v[1], res_.Zero_i = v[2];
        } else if (take(5, 2)) {
          res_.Dtt1_i = v[0], res_.Dtt2_i = v[1];
        }
      } else if (res == 6) {
        // With this kind the numbers on the line are not used; the keyword only selects the
        // profile.
        pc_.Npr = 10;
      }
    } else if (starts_with(l, "TOFRG")) {
      if (take(5, 3)) {
        pc_.Thmin = v[0], pc_.Step = v[1], pc_.Thmax = v[2];
        // The limits are also kept in the resolution tables, apart from the pattern's own range.
        res_.Tof_Range_Low = v[0], res_.Tof_Range_High = v[2];
        res_.Range_Given_By_IRF = true;
      }
    } else if (starts_with(l, "D2TOT")) {
      if (take(5, 4)) res_.Dtt1t_i = v[0], res_.Dtt2t_i = v[1], res_.xcross_i = v[2], res_.wcross_i = v[3];
    } else if (starts_with(l, "ZD2TOT")) {
      if (take(6, 5))
        res_.Zerot_i = v[0], res_.Dtt1t_i = v[1], res_.Dtt2t_i = v[2], res_.xcross_i = v[3], res_.wcross_i = v[4];
    } else if (starts_with(l, "TWOTH")) {
      if (take(5, 1)) res_.TwoThetaBank = v[0];
    } else if (starts_with(l, "SIGMA")) {
      if (take(5, 3)) res_.Sig2_i = v[0], res_.Sig1_i = v[1], res_.Sig0_i = v[2];
    } else if (starts_with(l, "GAMMA")) {
      if (take(5, 3)) res_.Gamma2_i = v[0], res_.Gamma1_i = v[1], res_.Gamma0_i = v[2];
    } else if (starts_with(l, "ALFBE")) {
      // Alpha and beta alternate: both terms of index 0 come first, then both of index 1.
      if (take(5, 4)) res_.Alpha0_i = v[0], res_.Beta0_i = v[1], res_.Alpha1_i = v[2], res_.Beta1_i = v[3];
    } else if (starts_with(l, "ALFBT")) {
      if (take(5, 4)) res_.Alpha0t_i = v[0], res_.Beta0t_i = v[1], res_.Alpha1t_i = v[2], res_.Beta1t_i = v[3];
    } else if (starts_with(l, "LIST_SIG_GAM_ALF_BET_SHIFT") || starts_with(l, "LIST_SIG_GAM_ALF_BET")) {
      // The shorter keyword is the beginning of the longer one, so this test tells them apart and
      // sets where the count starts, after 26 or 20 characters.
      const bool shift = starts_with(l, "LIST_SIG_GAM_ALF_BET_SHIFT");
      int count = 0;
      bool ignored = false;
      if (!row_count(std::string_view(l).substr(shift ? 26 : 20), count, ignored)) return false;
      if (!ignored && !read_list_lines(l, count, shift)) return false;
    } else if (starts_with(l, "LISTALFBET") || starts_with(l, "LIST_SHIFT") || starts_with(l, "LISTSIGGAM")) {
      int count = 0;
      bool ignored = false;
      // The three keywords are all 10 characters long, so one offset serves them.
      if (!row_count(std::string_view(l).substr(10), count, ignored)) return false;
      if (ignored) continue;
      using F = float Resolution_Row::*;
      // The lists share the abscissa column and Row_Count, and the last one read sets both. Lists
      // that are to work together therefore need the same abscissas row by row.
      static constexpr std::array<F, 3> kAlfBet{&Resolution_Row::X, &Resolution_Row::Alpha, &Resolution_Row::Beta};
      static constexpr std::array<F, 2> kShift{&Resolution_Row::X, &Resolution_Row::Shift};
      static constexpr std::array<F, 3> kSigGam{&Resolution_Row::X, &Resolution_Row::A, &Resolution_Row::B};
      if (starts_with(l, "LISTALFBET")) {
        if (!read_stream(count, 3, kAlfBet, "list of alpha and beta")) return false;
        res_.Alpha_Beta_From_List = true;
      } else if (starts_with(l, "LIST_SHIFT")) {
        if (!read_stream(count, 2, kShift, "list of shifts")) return false;
        res_.Shift_From_List = true;
      } else {
        if (!read_stream(count, 3, kSigGam, "list of sigma and gamma")) return false;
        res_.Sig_Gam_From_List = true;
      }
      res_.Row_Count = count;
    }
    if (keyword_values_unread()) return false;
  }
}

// Whether the pattern's unit takes instrumental widths from this kind: a
// time-of-flight pattern takes them from its section's coefficients and
// lists whatever the kind; 2theta and energy patterns (and the other units,
// read as 2theta) only from the row formulas and tables.
bool kind_gives_widths(int res, int uni) noexcept {
  if (uni == 1) return true;
  return res == 1 || res == 2 || res == 3 || res == -1 || res == 4 || res == 8;
}

}  // namespace

// Counts the places where a separator is followed by something else, plus one for the first word.
// In "a  b c" these are the second blank and the last one, which gives 3; runs of separators count
// once.
int Count_Line_Words(std::string_view text, std::optional<char> sep) {
  if (tio::is_blank(text)) return 0;
  const char s = sep.value_or(' ');
  const std::string line = tio::adjustl(text);
  // Held to size - 1 because the loop looks at line[i + 1].
  const std::size_t n = std::min(tio::len_trim(line), line.size() - 1);
  int count = 1;
  for (std::size_t i = 0; i < n; ++i)
    if (line[i] == s && line[i + 1] != s) ++count;
  return count;
}

void Read_Resolution_File(int n) {
  static const tio::Format kTooMany = tio::Format::parse("(a,i3,a)");
  if (n < 1 || n > kMaxPatterns) {
    Set_Run_Error(tio::write(kTooMany, {"The external instrumental function can be given only for ", kMaxPatterns,
                                        " patterns!"}));
    return;
  }
  Job_Data& job = Job();
  Resolution_Tables& res = Resolution(n);
  // Cleared before reading, so that a flag set afterwards comes from this file and not from an
  // earlier reading for the pattern.
  res.Lambda_Given_By_IRF = res.Rpolarz_Given_By_IRF = res.Range_Given_By_IRF = res.Cthm_Given_By_IRF = false;
  res.Geometry_Given_By_IRF = res.Asymmetry_Given_By_IRF = false;
  res.Alpha_Beta_From_List = res.Sig_Gam_From_List = res.Shift_From_List = false;

  const std::string name(tio::trim_right(job.Files.Resolution_File_Names[static_cast<std::size_t>(n - 1)].view()));
  Reader_State& s = state();
  // If patterns 1 and 2 name the same file, the call for 1 leaves it open with next_pattern 2, and
  // the call for 2 goes on behind the first section. Any other order or name closes the file and
  // starts again.
  if (!(s.open && s.next_pattern == n && s.name == name)) {
    close_file();
    Open_Run_File(13, n, 1);
    if (job.Front_End.Run_Error_Flag) return;
    // Set before the title is read, so that close_file really closes the unit when that reading
    // fails.
    s.open = true;
    s.name = name;
    std::string title;
    if (tio::read_record(kResolutionUnit, title) != 0) {
      Set_Run_Error("Error reading Instrumental Resolution File: " + name + ", line 1 (end of file): no title line");
      close_file();
      return;
    }
    s.line = 1;
    s.title = std::string_view(title).substr(0, std::min<std::size_t>(title.size(), 132));
  }
  // Comes from the state, because a pattern that goes on in a shared file does not read the title
  // line again.
  res.Title = s.title.view();

  Section_Reader reader(n);
  const Pattern_Control& pc = Pattern(n);
  bool ok = false;
  // The two table kinds are tested before the unit, so a pattern with Uni 1 and Res 4 or 8 is read
  // as a table too.
  if (pc.Res == 4) {
    ok = reader.table(3);
  } else if (pc.Res == 8) {
    ok = reader.table(5);
  } else if (pc.Uni == 1) {
    ok = reader.time_of_flight();
  } else {
    ok = reader.constant_wavelength();
  }
  if (!ok) {
    close_file();
    return;
  }
  // A kind that the unit has no widths for would leave the instrumental
  // widths 0 without a word and fail far later (a singular matrix).
  if (!kind_gives_widths(pc.Res, pc.Uni)) {
    Set_Run_Error("Instrumental Resolution File: " + name + ": the resolution kind (Res) " + tio::fmt_i(pc.Res, 0) +
                  " gives no instrumental widths for " + (pc.Uni == 2 ? "an energy" : "a 2theta") +
                  " pattern (Res 1, 2, 3, -1, 4 or 8 do)");
    close_file();
    return;
  }
  // The next pattern goes on reading this file only when it reads one at all.
  const int npatt = job.Sizes.NPATT;
  // The test n < npatt comes before the look at the next pattern. Index n of the file names is
  // pattern n + 1, as the array counts from 0.
  if (npatt > 1 && n < npatt && n < kMaxPatterns && Pattern(n + 1).Res != 0 &&
      tio::trim_right(job.Files.Resolution_File_Names[static_cast<std::size_t>(n)].view()) == name) {
    s.next_pattern = n + 1;
  } else {
    close_file();
  }
  Pattern_Control& p = Pattern(n);
  // Done last because a JOBT line may have changed Job. For Job 1, 3, -1 and -3 this also
  // overrides a CTHM value just read.
  if (std::abs(p.Job) == 1 || std::abs(p.Job) == 3) p.Cthm = 0.0f;
}

void Reset_Resolution_Reader() { close_file(); }

namespace {
// The variable exists only so that its initialisation registers the reset; a reset then drops a
// file left open for a next pattern that was never read.
[[maybe_unused]] const bool kRunReset = Register_Run_Reset("job.resolution_reader", &Reset_Resolution_Reader);
}  // namespace

}  // namespace refine::job
