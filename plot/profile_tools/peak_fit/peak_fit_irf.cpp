// Read_IRF_For_Fitting: sixteen keywords and two kinds of number rows.
#include "plot/profile_tools/peak_fit/peak_fit_irf.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "foundations/core_ascii.h"
#include "foundations/strings_text.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"

namespace plot::profile_tools {

namespace tio = tavelox::textio;
using tavelox::upper_ascii;

namespace {

// Reads a resolution file line by line into one shared record. Read_IRF_For_Fitting resets the
// record, takes the title and a possible ireso number from the first line, and passes the other
// lines that are neither blank nor comments to Irf_Reader::line. There a keyword fills its values
// and sets its flag, and a line without a known keyword is tried as a row of 1, 3 or 6 numbers. A
// keyword line with too few values is passed over, while an unreadable one sets the error text,
// ends the loop and resets the record again.
Fit_Resolution_Type g_res;

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The words of a text split at blanks, tabs and commas.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_separator(text[j])) ++j;
    // The words are views into text, so the text must outlive them; callers also use their
    // addresses to find offsets in the line. Repeated separators give no empty words.
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// The numbers of a line when every word is one (none otherwise).
int line_numbers(std::string_view text, std::span<float> out) {
  const std::vector<std::string_view> w = words(text);
  int n = 0;
  for (std::string_view word : w) {
    const std::optional<double> v = tio::parse_double(word);
    if (!v || !std::isfinite(*v)) return 0;
    // Numbers beyond the size of out are counted but not stored, so a row of twelve returns 12 and
    // is not mistaken for a shorter kind.
    if (static_cast<std::size_t>(n) < out.size()) out[static_cast<std::size_t>(n)] = static_cast<float>(*v);
    ++n;
  }
  return n;
}

enum class Values { Read, Short, Unreadable };

// count reals in free format; a text ending before them is Short.
Values read_reals(std::string_view text, std::span<float> out) {
  // Reading goes into a local array first, so out keeps its old contents unless all the values are
  // read and finite. At most eight can be asked for.
  std::array<float, 8> t{};
  std::array<tio::InItem, 8> items;
  const std::size_t n = std::min(out.size(), t.size());
  for (std::size_t i = 0; i < n; ++i) items[i] = &t[i];
  const int st = tio::read_list(text, std::span<const tio::InItem>(items.data(), n));
  if (st < 0) return Values::Short;
  if (st > 0) return Values::Unreadable;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(t[i])) return Values::Unreadable;
  std::copy_n(t.begin(), n, out.begin());
  return Values::Read;
}

class Irf_Reader {
 public:
  explicit Irf_Reader(std::string name) : name_(std::move(name)) {}

  // Returns false so that a caller can report and stop in one return statement.
  bool fail_line(std::string_view line) {
    Set_Peak_Fit_Error("Error reading IRF File: " + name_ + ", line " + std::to_string(line_) +
                       ": unreadable value in the keyword line \"" + std::string(line) + "\"");
    return false;
  }

  // A keyword with `count` reals from column `column` (1-based): flag set
  // when all were read; a short line is passed over, an unreadable one fails.
  bool take(std::string_view l, std::size_t column, std::span<float> out, int& flag) {
    std::array<float, 8> t{};
    // The span takes its length from out, which must therefore hold no more than the eight values
    // of t.
    const std::span<float> tmp(t.data(), out.size());
    const Values v = read_reals(l.size() >= column ? l.substr(column - 1) : std::string_view{}, tmp);
    if (v == Values::Unreadable) return fail_line(l);
    if (v == Values::Read) {
      std::copy(tmp.begin(), tmp.end(), out.begin());
      flag = 1;
    }
    return true;
  }

  bool line(std::string_view l);
  int& line_number() { return line_; }

 private:
  std::string name_;
  int line_ = 0;
  int three_rows_ = 0;
};

bool Irf_Reader::line(std::string_view l) {
  Fit_Resolution_Type& r = g_res;
  std::string key = upper_ascii(l.substr(0, std::min<std::size_t>(5, l.size())));
  // Cutting at the first blank lets four-letter and three-letter keywords match: "WAVE 1.54" gives
  // "WAVE " and then "WAVE". Of a longer first word only five characters count.
  if (const std::size_t b = key.find_first_of(" \t"); b != std::string::npos) key.resize(b);
  const std::vector<std::string_view> w = words(l);
  if (key == "JOBT") {
    if (w.size() < 2) return true;
    // The added blanks let a short word match the patterns that end in one: "XR" becomes "XR    "
    // and gives 1, while "XRC" fails that test and gives 2.
    const std::string job = upper_ascii(w[1]) + "    ";
    if (job.compare(0, 3, "XR ") == 0) r.Job_Code = 1;
    if (job.compare(0, 3, "XRC") == 0) r.Job_Code = 2;
    if (job.compare(0, 4, "NEUT") == 0) r.Job_Code = 3;
    if (job.compare(0, 4, "NEUC") == 0) r.Job_Code = 4;
    if (job.compare(0, 4, "TOF ") == 0) r.Job_Code = 5;
    if (job.compare(0, 4, "TOFC") == 0) r.Job_Code = 6;
    if (r.Job_Code != 0) r.Has_Jobt = 1;
    return true;
  }
  if (key == "PROF") {
    int npr = 0;
    std::array<float, 3> v{};
    const std::string_view rest = l.size() > 4 ? l.substr(4) : std::string_view{};
    // The function number and all three values are needed; when the line ends early, nothing of it
    // is stored.
    const int st = tio::read_list(rest, {&npr, &v[0], &v[1], &v[2]});
    if (st > 0) return fail_line(l);
    if (st == 0) {
      r.Profile_Function = npr;
      r.Prof_Values = v;
      r.Has_Prof = 1;
    }
    return true;
  }
  if (key == "GEOM") {
    if (w.size() < 2) return true;
    const std::string g = upper_ascii(w[1]).substr(0, 4);
    int code = 0;
    if (g == "BRAG") code = 1;
    if (g == "DEBY") code = 2;
    if (g == "SYNC") code = 3;
    if (g.compare(0, 3, "PSD") == 0 || g.compare(0, 3, "DSP") == 0) code = 4;
    if (g == "TRMB") code = 5;
    if (g == "TRMF") code = 6;
    if (code != 0) r.Geometry_Code = code;
    // The flag is set even for a word that is not known, in which case the code keeps its earlier
    // value.
    r.Has_Geom = 1;
    // The refinement program reads a value behind SYNC (polarisation), PSD and TRMF.
    if (code == 3 || code == 4 || code == 6) {
      // The value starts right behind the geometry word: in "GEOM SYNC 0.95" the word begins at
      // offset 5 and has 4 characters, so reading starts at 9. The value may be left out.
      const std::size_t at = static_cast<std::size_t>(w[1].data() - l.data()) + w[1].size();
      std::array<float, 1> v{};
      const Values got = read_reals(l.substr(at), v);
      if (got == Values::Unreadable) return fail_line(l);
      if (got == Values::Read) r.Geometry_Value = v[0];
    }
    return true;
  }
  if (key == "D2TOF") {
    const std::string_view rest = l.size() > 5 ? l.substr(5) : std::string_view{};
    const int nw = static_cast<int>(words(rest).size());
    // The lower bound of 1 makes an empty line come back as Short; words after the third are
    // ignored. With two values the third element stays 0 and D2tof_Count is 2.
    const int count = std::clamp(nw, 1, 3);
    std::array<float, 3> v{};
    const Values got = read_reals(rest, std::span<float>(v.data(), static_cast<std::size_t>(count)));
    if (got == Values::Unreadable) return fail_line(l);
    if (got == Values::Read) {
      r.D2tof = v;
      r.D2tof_Count = count;
      r.Has_D2tof = 1;
    }
    return true;
  }
  struct Keyword {
    const char* name;
    std::size_t column;
    std::span<float> out;
    int* flag;
  };
  // Each column is the keyword's length plus one, so values are read from right behind it. The
  // spans point into the shared record. THRG and TOFRG fill the same Range, and the later line
  // wins.
  const std::array<Keyword, 13> keys = {{{"THRG", 5, r.Range, &r.Has_Thrg},
                                         {"WAVE", 5, r.Wave, &r.Has_Wave},
                                         {"CTHM", 5, std::span<float>(&r.Cthm, 1), &r.Has_Cthm},
                                         {"RKK", 4, std::span<float>(&r.Rkk, 1), &r.Has_Rkk},
                                         {"ASYM", 5, r.Asym, &r.Has_Asym},
                                         {"TWOTH", 6, std::span<float>(&r.Twoth, 1), &r.Has_Twoth},
                                         {"TOFRG", 6, r.Range, &r.Has_Tofrg},
                                         {"D2TOT", 6, r.D2tot, &r.Has_D2tot},
                                         {"SIGMA", 6, r.Sigma, &r.Has_Sigma},
                                         {"GAMMA", 6, r.Gamma, &r.Has_Gamma},
                                         {"ALFBE", 6, r.Alfbe, &r.Has_Alfbe},
                                         {"ALFBT", 6, r.Alfbt, &r.Has_Alfbt},
                                         {"", 0, {}, nullptr}}};
  for (const Keyword& k : keys) {
    if (k.flag == nullptr) break;
    if (key == k.name) return take(l, k.column, k.out, *k.flag);
  }
  std::array<float, 8> v{};
  // Lines with an unknown keyword also arrive here; a word that is no number makes the count 0,
  // and the line is passed over without an error.
  const int n = line_numbers(l, v);
  if (n == 1) {
    // A count beyond any table, or not finite, is no table (0).
    r.Table_Size = std::isfinite(v[0]) && std::fabs(v[0]) < 1.0e6f ? static_cast<int>(v[0]) : 0;
  } else if (n == 3) {
    // Rows past kIrfThreeValueRows are counted but not stored.
    if (three_rows_ < kIrfThreeValueRows) std::copy_n(v.begin(), 3, r.Three_Value_Rows[static_cast<std::size_t>(three_rows_)].begin());
    ++three_rows_;
  } else if (n == 6) {
    // Only the first two rows of six are kept.
    if (r.Six_Row_Count < 2) {
      std::copy_n(v.begin(), 6, r.Six_Value_Rows[static_cast<std::size_t>(r.Six_Row_Count)].begin());
      ++r.Six_Row_Count;
      r.Has_Six_Rows = 1;
    }
  }
  return true;
}

}  // namespace

Fit_Resolution_Type& Fit_Resolution() { return g_res; }

int Read_IRF_For_Fitting(std::string_view file_name) {
  // Resetting before the file is opened means a failed open leaves no values of an earlier file
  // behind.
  g_res = Fit_Resolution_Type{};
  Clear_Peak_Fit_Error();
  std::string name(tio::trim(file_name));
  if (!tavelox::strings::Has_Extension(name)) name += ".irf";
  if (tio::open_unit(kIrfUnit, name, tio::OpenMode::Read) != 0) {
    Set_Peak_Fit_Error("Error when openning the IRF File: " + name);
    return 1;
  }
  Irf_Reader reader(name);
  std::string record;
  if (tio::read_record(kIrfUnit, record) != 0) {
    tio::close_unit(kIrfUnit);
    Set_Peak_Fit_Error("Error reading IRF File: " + name);
    return 1;
  }
  ++reader.line_number();
  g_res.Title = tio::trim_left(record);
  const std::string title(g_res.Title.trimmed());
  if (const std::size_t at = title.find("ireso"); at != std::string::npos) {
    const std::vector<std::string_view> w = words(std::string_view(title).substr(at));
    std::array<float, 2> v{};
    int n = 0;
    if (w.size() >= 2) {
      // Reading starts behind the whole word that begins with "ireso", so characters attached to
      // it are skipped.
      const std::size_t after = static_cast<std::size_t>(w[0].data() - title.data()) + w[0].size();
      n = line_numbers(std::string_view(title).substr(after), v);
    }
    // Exactly one number must follow: "ireso 5" gives 5, "ireso 5 test" leaves 0. The size limit
    // comes before the conversion because a float that does not fit an int has no defined result.
    if (n == 1) g_res.Ireso = std::isfinite(v[0]) && std::fabs(v[0]) < 1.0e6f ? static_cast<int>(v[0]) : 0;
  }
  bool ok = true;
  while (ok && tio::read_record(kIrfUnit, record) == 0) {
    ++reader.line_number();
    // Tabs become blanks before the line is trimmed and its keyword looked up.
    for (char& c : record)
      if (c == '\t') c = ' ';
    const std::string_view l = tio::trim_left(record);
    // The blank test must come first, since l[0] needs a character. Comment marks are recognised
    // after leading blanks too.
    if (tio::is_blank(l) || l[0] == '!' || l[0] == '#') continue;
    ok = reader.line(l);
  }
  tio::close_unit(kIrfUnit);
  if (!ok) {
    // Values stored from lines before the failing one are dropped here, so a failed read leaves no
    // partly filled record.
    g_res = Fit_Resolution_Type{};
    return 1;
  }
  return 0;
}

}  // namespace plot::profile_tools
