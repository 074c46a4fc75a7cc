// The instrumental resolution file as the editor writes and reads it: each
// keyword line written as the refinement program's reader takes it, and
// read back by the editor into the same values.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/conversions/conversions.h"
#include "editor/editor_files.h"
#include "foundations/core_ascii.h"
#include "foundations/strings_words.h"
#include "foundations/textio_numparse.h"
#include "platform/os/os_files.h"

namespace editor::conversions {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;
using tavelox::upper_ascii;

namespace {

// The index is the dialog entry minus one and the value is the profile number: entry 5 gives
// profile 8. The numbers 0 to 12 each stand here once, so a profile number leads back to exactly
// one entry; a number put in twice would be found only at its first place.
constexpr std::array<int, 13> kProfileOfEntry = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};
// The order carries the meaning: the word at index k belongs to Jobt_Code k + 1, in writing and in
// reading alike. The last two must stay the time-of-flight words, since the writer tells them by a
// code of 5 or more.
constexpr std::array<const char*, 6> kJobtWords = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};

// A real right-justified in width columns with decimals digits. A value
// that fills its field, or passes it, gets one blank more before it: the
// readers split a line's numbers at blanks, so two values side by side
// would read as one (and the line as a row of fewer numbers).
std::string fixed(double v, int width, int decimals) {
  // To printf the width is only a minimum, so a long value widens its field and is never cut:
  // 12345.678 in width 8 with 4 decimals prints as the ten characters 12345.6780, and the test
  // below then puts a blank before it.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  std::string s(buf);
  if (s.empty() || s.front() != ' ') s.insert(s.begin(), ' ');
  return s;
}
// The same blank rule for whole numbers: 4 in width 4 already starts with a blank, while 12345 in
// width 4 fills its field and gets one added.
std::string integer(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*d", width, v);
  std::string s(buf);
  if (s.empty() || s.front() != ' ') s.insert(s.begin(), ' ');
  return s;
}
template <std::size_t N>
std::string fixed_all(const std::array<float, N>& v, int width, int decimals, std::size_t count = N) {
  // No separator is put in between, because each piece from fixed starts with a blank. A count
  // above N stops at the end of the array.
  std::string s;
  for (std::size_t i = 0; i < count && i < N; ++i) s += fixed(v[i], width, decimals);
  return s;
}

// Wavelengths and angular ranges with four decimals, or with the five or
// six a typed value carries (Cu K-alpha1 1.54056, a step of 0.00125): four
// would move every peak of a refinement by the rounding.
template <std::size_t N>
std::string fixed_kept(const std::array<float, N>& v, int width) {
  std::string s;
  for (const float x : v) {
    char buf[64];
    // Six decimals are printed first, and the last digit that is not zero then tells how many are
    // needed. For 1.540560 the point is at index 1 and the last such digit at index 6, so five
    // decimals are kept.
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(x));
    const std::string_view text(buf);
    const std::size_t point = text.find('.');
    const std::size_t last = text.find_last_not_of('0');
    // When only zeros follow the point, as in 10.000000, the last character that is not a zero is
    // the point itself; the count is then 0 and the four decimals below apply.
    const int decimals = point == std::string_view::npos || last == std::string_view::npos || last <= point
                             ? 0
                             : static_cast<int>(last - point);
    s += fixed(x, width, std::max(decimals, 4));
  }
  return s;
}

// The file kinds fall into three groups: these, the table of points (4), and time of flight (5 and
// 6). Kind 0 belongs to none of them.
bool constant_wavelength(int ireso) { return ireso == -1 || (ireso >= 1 && ireso <= 3); }
bool time_of_flight(int ireso) { return ireso == 5 || ireso == 6; }

// The words of text, separated by blanks or commas.
std::vector<std::string_view> words(std::string_view text) {
  // The words are views into text, so text must outlive them. Runs of separators count as one:
  // "1,,2" gives two words, and no empty value between the commas.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t') ++j;
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// The first count numbers of text; nothing when fewer read.
std::optional<std::vector<float>> reals(std::string_view text, std::size_t count) {
  // Words after the first count are not looked at, so a remark behind the numbers does no harm:
  // three numbers asked of "1 2 3 note" are found.
  const std::vector<std::string_view> w = words(text);
  if (w.size() < count) return std::nullopt;
  std::vector<float> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<float> v = tio::parse_float(w[i]);
    // One bad word among those asked for drops the whole result, so a caller gets either count
    // finite numbers or nothing.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

// The lines of the file, from its title line on; nothing, with the message,
// when it cannot be read or is empty.
std::optional<std::vector<std::string>> resolution_lines(const std::string& path, std::string& message) {
  std::optional<std::vector<std::string>> lines = detail::read_lines(path);
  if (!lines || !platform::os::file_exists(path)) {
    message = "The Instrumental Resolution File " + path + " cannot be read";
    return std::nullopt;
  }
  if (lines->empty()) {
    message = "Error reading IRF File! " + path + ", line 1: no title line";
    return std::nullopt;
  }
  return lines;
}

}  // namespace

int Profile_Number_Of_Entry(int entry) noexcept {
  // Entries count from 1. Outside the list the result is 0, which is also the profile number of
  // entry 2, so a 0 alone does not show that the entry was unset.
  if (entry < 1 || entry > static_cast<int>(kProfileOfEntry.size())) return 0;
  return kProfileOfEntry[static_cast<std::size_t>(entry - 1)];
}

int Profile_Entry_Of_Number(int number) noexcept {
  // Here 0 does mean "not found", because entries start at 1. Profile 7, for example, is entry 10.
  for (std::size_t i = 0; i < kProfileOfEntry.size(); ++i)
    if (kProfileOfEntry[i] == number) return static_cast<int>(i) + 1;
  return 0;
}

int Ireso_Of_Title(std::string_view title) {
  // The search is for the lower-case word exactly. Only text from that word on is used, so numbers
  // earlier in the title, such as a sample number, cannot be taken for the kind.
  const std::size_t k = title.find("ireso");
  if (k == std::string_view::npos) return 0;
  std::string rest(title.substr(k));
  str::Cut_First_Word(rest);
  std::array<float, 8> v{};
  std::array<int, 8> iv{};
  int count = 0;
  str::GETNUM(rest, v, iv, count);
  // Exactly one number must follow the word. None, or two as in "ireso 5 6", gives 0, the same
  // answer as a title without the word.
  return count == 1 ? iv[0] : 0;
}

std::optional<std::vector<std::string>> Resolution_File_Lines(const Resolution_Values& v, std::string& message) {
  const int ireso = v.Ireso;
  // Codes 1 to 4 go with constant wavelength and 5 to 6 with time of flight, so code 5 with Ireso
  // 2 is refused. Kinds 0 and 4 are in neither group and pass. This is the one case in which the
  // function returns nothing, and it comes before the first line is built.
  if (v.Jobt && v.Jobt_Code >= 1 && v.Jobt_Code <= 6) {
    const bool tof_code = v.Jobt_Code >= 5;
    if ((constant_wavelength(ireso) && tof_code) || (time_of_flight(ireso) && !tof_code)) {
      message = "JOBT and IRESO are incompatibles!";
      return std::nullopt;
    }
  }
  std::vector<std::string> out;
  // A ticked keyword: its comment line, then its own.
  const auto keyword = [&out](bool ticked, const char* comment, std::string line) {
    // The caller has already built the line when the tick is looked at; for a keyword without a
    // tick the text is simply dropped.
    if (!ticked) return;
    out.push_back(comment);
    out.push_back(std::move(line));
  };
  // A title that already holds the word is written as it stands, so that the word does not come
  // twice. Otherwise word and kind are added: "Si" with kind 5 becomes "Si ireso    5".
  const std::string title(detail::trim(v.Title));
  // Left-adjusted, as it is read back (a blank title starts with "ireso").
  out.push_back(title.find("ireso") != std::string::npos
                    ? title
                    : std::string(detail::trim_left(title + " ireso " + integer(ireso, 4))));
  const bool known = constant_wavelength(ireso) || ireso == 4 || time_of_flight(ireso);
  // For a kind outside -1 and 1 to 6 the title is the whole file. Past this point the last else
  // below can only mean kind 5 or 6.
  if (!known) return out;
  // A ticked JOBT without an entry writes nothing: a lone comment would read
  // back as no JOBT at all.
  if (ireso != 4 && v.Jobt && v.Jobt_Code >= 1 && v.Jobt_Code <= 6) {
    out.push_back("!       JOBT");
    out.push_back(std::string("JOBT ") + kJobtWords[static_cast<std::size_t>(v.Jobt_Code - 1)]);
  }
  if (constant_wavelength(ireso)) {
    if (v.Prof) {
      out.push_back("!      Profile      Shape_1     Shape_2     Shape_3");
      const int number = Profile_Number_Of_Entry(v.Profile_Entry);
      // Profile 7 is written with three zeros whatever the dialog holds. The reader drops the
      // shapes of profile 7 too, so both directions agree.
      const std::array<float, 3> shapes = number == 7 ? std::array<float, 3>{} : v.Shapes;
      out.push_back("PROF " + integer(number, 6) + "   " + fixed_all(shapes, 12, 4));
    }
    // Wavelengths and the angular range go through fixed_kept, the other real values through a
    // fixed number of decimals.
    keyword(v.Wave, "!         Lambda_1    Lambda_2    Ratio", "WAVE " + fixed_kept(v.Wavelengths, 12));
    if (v.Geom && v.Geometry_Entry >= 1 && v.Geometry_Entry <= 6) {
      out.push_back("!   Geometry Type");
      // The case numbers follow the order of kGeometries in the reader. Entries 3, 4 and 6 carry a
      // value, and the reader looks for a number after those same three; a change here needs the
      // same change there.
      switch (v.Geometry_Entry) {
        case 1: out.push_back("GEOM BRAG"); break;
        case 2: out.push_back("GEOM DEBY"); break;
        case 3: out.push_back("GEOM SYNC " + fixed(v.Geometry_Value, 12, 4)); break;
        case 4: out.push_back("GEOM PSD " + fixed(v.Geometry_Value, 12, 4)); break;
        case 5: out.push_back("GEOM TRMB"); break;
        case 6: out.push_back("GEOM TRMF " + fixed(v.Geometry_Value, 12, 4)); break;
        default: break;
      }
    }
    keyword(v.Thrg, "!         Th_min       Step        Th_max", "THRG " + fixed_kept(v.Range, 12));
    keyword(v.Cthm, "!       Cos(TwoThetaMonochromator)^2", "CTHM " + fixed(v.Cthm_Value, 12, 4));
    keyword(v.Rkk, "!     Polarization factor", "RKK " + fixed(v.Rkk_Value, 12, 4));
    keyword(v.Asym, "!         S_L         S_D", "ASYM " + fixed_all(v.Asymmetry, 12, 4));
    if (v.Uvw) {
      out.push_back(ireso == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                                : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
      // These rows have no keyword: the reader knows them by their six numbers. The clamp writes
      // at least one row once the box is ticked and keeps the index inside the two rows that are
      // stored.
      const int rows = std::clamp(v.Uvw_Rows, 1, 2);
      for (int r = 0; r < rows; ++r) out.push_back(fixed_all(v.Uvw_Values[static_cast<std::size_t>(r)], 12, 5));
    }
  } else if (ireso == 4) {
    // The clamp keeps the loop inside the table of points. With a count of 0 the number line is
    // still written, and it reads back as a stated count of 0.
    const int n = std::clamp(v.Point_Count, 0, kMaxTablePoints);
    // The refinement program reads the points right after their number:
    // both comment lines go before it.
    out.push_back("!   Points");
    out.push_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
    out.push_back(integer(n, 4));
    for (int p = 0; p < n; ++p) {
      const auto& pt = v.Points[static_cast<std::size_t>(p)];
      out.push_back(fixed(pt[0], 15, 4) + fixed(pt[1], 15, 6) + fixed(pt[2], 15, 6));
    }
  } else {
    keyword(v.Twoth, "!     TwoThetaBank", "TWOTH " + fixed(v.Twoth_Value, 14, 5));
    keyword(v.Tofrg, "!         Tof_min       Step        Tof_max", "TOFRG " + fixed_all(v.Tof_Range, 12, 4));
    if (v.D2tof) {
      if (ireso == 5) {
        out.push_back("!      Dtt1_i         Dtt2_i");
        out.push_back("D2TOF " + fixed_all(v.D2tof_Values, 14, 5));
      } else {
        // The refinement program takes a D2TOF line of this kind as the mark
        // of the d-spacing profile and its Dtt1 from the zero-shift form.
        out.push_back("!      Dtt1_i");
        // Both lines carry the same constant, so the reader ends with the same value from either:
        // it takes the first number of D2TOF and the second of ZD2TOF, passing over the zero
        // shift.
        out.push_back("D2TOF " + fixed(v.D2tof_Values[0], 14, 5));
        out.push_back("!      Zero_i        Dtt1_i");
        out.push_back("ZD2TOF " + fixed(0.0, 14, 5) + fixed(v.D2tof_Values[0], 14, 5));
      }
    }
    // Each keyword below writes its array in storage order, and the reader copies the numbers back
    // in that order, so the captions must follow the arrays.
    keyword(v.Sigma, "!      Sig2_i        Sig1_i        Sig0_i", "SIGMA " + fixed_all(v.Sigma_Values, 14, 5));
    keyword(v.Gamma, "!      Gamma2_i      Gamma1_i      Gamma0_i", "GAMMA " + fixed_all(v.Gamma_Values, 14, 5));
    keyword(v.D2tot, "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i",
            "D2TOT " + fixed_all(v.D2tot_Values, 14, 5));
    keyword(v.Alfbe, "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i",
            "ALFBE " + fixed_all(v.Alfbe_Values, 14, 5));
    keyword(v.Alfbt, "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i",
            "ALFBT " + fixed_all(v.Alfbt_Values, 14, 5));
  }
  return out;
}

bool Write_Resolution_File(const std::string& path, const Resolution_Values& v, std::string& message) {
  // All the text is made before the file is touched: a JOBT that does not fit the kind leaves an
  // existing file as it was, with the message already set.
  const std::optional<std::vector<std::string>> lines = Resolution_File_Lines(v, message);
  if (!lines) return false;
  std::string text;
  for (const std::string& l : *lines) text += l + "\n";
  if (!platform::os::write_file_whole(path, text)) {
    message = "The file " + path + " cannot be written";
    return false;
  }
  return true;
}

std::optional<int> Resolution_File_Ireso(const std::string& path, std::string& message) {
  const std::optional<std::vector<std::string>> lines = resolution_lines(path, message);
  if (!lines) return std::nullopt;
  // Nothing means that the file could not be read, while 0 means that it was read but its title
  // states no clear kind. Callers need to keep the two apart.
  return Ireso_Of_Title((*lines)[0]);
}

std::optional<Resolution_Values> Read_Resolution_Values(const std::string& path, int ireso, std::string& message) {
  const std::optional<std::vector<std::string>> lines = resolution_lines(path, message);
  if (!lines) return std::nullopt;
  Resolution_Values v;
  // The kind comes from the caller and is not taken from the title. It decides how many numbers
  // the D2TOF and ZD2TOF lines must have.
  v.Ireso = ireso;
  v.Title = std::string(detail::trim((*lines)[0]));
  // A stated_points of -1 means that no count line has been met yet. points counts the lines of
  // three numbers, and stated_line is kept for the message after the loop.
  int stated_points = -1, stated_line = 0, points = 0;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    // A copy, because tabs are turned into blanks in it. The views l, rest and the words below
    // point into this copy and hold only for this pass of the loop.
    std::string raw = (*lines)[i];
    for (char& c : raw)
      if (c == '\t') c = ' ';
    const std::string_view l = detail::trim_left(raw);
    // The test for a blank line must come first, since l[0] needs at least one character.
    if (detail::trim(l).empty() || l[0] == '!' || l[0] == '#') continue;
    const std::size_t blank = l.find(' ');
    // Case does not matter, and only six characters count: ZD2TOFA is taken as ZD2TOF, while
    // PROFILE becomes PROFIL and matches no keyword.
    const std::string word = upper_ascii(l.substr(0, std::min<std::size_t>(blank == std::string_view::npos ? l.size() : blank, 6)));
    const std::string_view rest = blank == std::string_view::npos ? std::string_view() : l.substr(blank);
    const std::string where = path + ", line " + std::to_string(i + 1);
    // Sets the message and hands back nullopt, so that "return bad(...)" ends the whole read;
    // values gathered from earlier lines are then not returned.
    auto bad = [&](std::string_view what) {
      message = "Error reading IRF File! " + where + ": " + std::string(what) + " \"" + std::string(detail::trim(l)) + "\"";
      return std::nullopt;
    };
    auto take = [&](std::size_t count) { return reals(rest, count); };
    if (word == "JOBT") {
      const std::vector<std::string_view> w = words(rest);
      // Four characters are compared, so "neutron" reads as NEUT. A word that matches none leaves
      // Jobt_Code as it was, though JOBT still counts as ticked.
      const std::string code = w.empty() ? std::string() : upper_ascii(w[0].substr(0, std::min<std::size_t>(w[0].size(), 4)));
      for (std::size_t k = 0; k < kJobtWords.size(); ++k)
        if (code == kJobtWords[k]) v.Jobt_Code = static_cast<int>(k) + 1;
      v.Jobt = true;
    } else if (word == "PROF") {
      const std::vector<std::string_view> w = words(rest);
      int number = 0;
      if (w.empty() || !tio::parse_int(w[0]).has_value()) return bad("a profile number expected in");
      number = *tio::parse_int(w[0]);
      // Four numbers, because the profile number is read again as the first; the shapes are
      // therefore at 1 to 3. A bare "PROF 7" is accepted, as that profile takes no shapes.
      const std::optional<std::vector<float>> s = reals(rest, 4);
      if (!s && number != 7) return bad("a profile number and three shapes expected in");
      v.Prof = true;
      v.Profile_Entry = Profile_Entry_Of_Number(number);
      v.Shapes = s && number != 7 ? std::array<float, 3>{(*s)[1], (*s)[2], (*s)[3]} : std::array<float, 3>{};
    } else if (word == "WAVE" || word == "THRG") {
      const auto r = take(3);
      if (!r) return bad("three numbers expected in");
      auto& target = word == "WAVE" ? v.Wavelengths : v.Range;
      std::copy_n(r->begin(), 3, target.begin());
      (word == "WAVE" ? v.Wave : v.Thrg) = true;
    } else if (word == "GEOM") {
      const std::vector<std::string_view> w = words(rest);
      const std::string g = w.empty() ? std::string() : upper_ascii(w[0]);
      // w[0] is the first word of rest, with only separators before it, so the search finds the
      // word itself. From "GEOM SYNC 0.95" the text " 0.95" is left.
      const std::string_view after = w.empty() ? std::string_view() : rest.substr(rest.find(w[0]) + w[0].size());
      static constexpr std::array<const char*, 6> kGeometries = {"BRAG", "DEBY", "SYNC", "PSD", "TRMB", "TRMF"};
      // A match on the beginning is enough, so "Bragg" reads as BRAG.
      for (std::size_t k = 0; k < kGeometries.size(); ++k)
        if (g.rfind(kGeometries[k], 0) == 0) v.Geometry_Entry = static_cast<int>(k) + 1;
      if (v.Geometry_Entry == 3 || v.Geometry_Entry == 4 || v.Geometry_Entry == 6) {
        // The number may be missing, and Geometry_Value then keeps what it had; a word there that
        // is not a number is an error.
        if (!words(after).empty()) {
          const auto r = reals(after, 1);
          if (!r) return bad("a number expected after the geometry in");
          v.Geometry_Value = (*r)[0];
        }
      }
      v.Geom = true;
    } else if (word == "CTHM" || word == "RKK" || word == "TWOTH") {
      const auto r = take(1);
      if (!r) return bad("a number expected in");
      if (word == "CTHM") v.Cthm = true, v.Cthm_Value = (*r)[0];
      if (word == "RKK") v.Rkk = true, v.Rkk_Value = (*r)[0];
      if (word == "TWOTH") v.Twoth = true, v.Twoth_Value = (*r)[0];
    } else if (word == "ASYM") {
      const auto r = take(2);
      if (!r) return bad("two numbers expected in");
      v.Asym = true;
      v.Asymmetry = {(*r)[0], (*r)[1]};
    } else if (word == "D2TOF") {
      const auto r = take(ireso == 5 ? 2 : 1);
      if (!r) return bad(ireso == 5 ? "two numbers expected in" : "a number expected in");
      v.D2tof = true;
      v.D2tof_Values = {(*r)[0], ireso == 5 ? (*r)[1] : 0.0f};
    } else if (word == "ZD2TOF") {
      // The zero shift comes first and is not kept. When a file has both D2TOF and ZD2TOF, the
      // later line decides the value.
      const auto r = take(ireso == 5 ? 3 : 2);
      if (!r) return bad("the zero shift and the conversion constants expected in");
      v.D2tof = true;
      v.D2tof_Values = {(*r)[1], ireso == 5 ? (*r)[2] : 0.0f};
    } else if (word == "TOFRG" || word == "SIGMA" || word == "GAMMA") {
      const auto r = take(3);
      if (!r) return bad("three numbers expected in");
      auto& target = word == "TOFRG" ? v.Tof_Range : word == "SIGMA" ? v.Sigma_Values : v.Gamma_Values;
      std::copy_n(r->begin(), 3, target.begin());
      (word == "TOFRG" ? v.Tofrg : word == "SIGMA" ? v.Sigma : v.Gamma) = true;
    } else if (word == "D2TOT" || word == "ALFBE" || word == "ALFBT") {
      const auto r = take(4);
      if (!r) return bad("four numbers expected in");
      auto& target = word == "D2TOT" ? v.D2tot_Values : word == "ALFBE" ? v.Alfbe_Values : v.Alfbt_Values;
      std::copy_n(r->begin(), 4, target.begin());
      (word == "D2TOT" ? v.D2tot : word == "ALFBE" ? v.Alfbe : v.Alfbt) = true;
    } else {
      // A line of numbers only: the count of table points, a table point or
      // a row of U V W X Y Z.
      const std::vector<std::string_view> w = words(l);
      std::vector<float> x;
      for (std::string_view t : w) {
        const std::optional<float> f = tio::parse_float(t);
        // Stopping at the first word that is not a number leaves x shorter than w, which is how a
        // mixed line is told from a row of numbers below.
        if (!f || !std::isfinite(*f)) break;
        x.push_back(*f);
      }
      if (x.size() != w.size()) continue;  // a keyword of the refinement program the dialog does not show
      // Only the first line with a single number is the count. A later one fits none of the
      // branches and is passed over.
      if (x.size() == 1 && stated_points < 0) {
        stated_line = static_cast<int>(i) + 1;
        // Fractions are refused by comparing with the floor: 12.5 fails, 12.0 passes. The limit is
        // spelled out in the message text, so it has to follow any change of kMaxTablePoints.
        if (!(x[0] >= 0.0f && x[0] <= static_cast<float>(kMaxTablePoints)) || x[0] != std::floor(x[0]))
          return bad("a number of points from 0 to 60 expected in");
        stated_points = static_cast<int>(x[0]);
      } else if (x.size() == 3) {
        // Points beyond the table are counted but not stored, which keeps the index in range.
        if (points < kMaxTablePoints) v.Points[static_cast<std::size_t>(points)] = {x[0], x[1], x[2]};
        ++points;
      } else if (x.size() == 6) {
        // Uvw_Rows is both the number of rows read and the index of the next one; a third row is
        // left out.
        if (v.Uvw_Rows < 2) std::copy_n(x.begin(), 6, v.Uvw_Values[static_cast<std::size_t>(v.Uvw_Rows++)].begin());
        v.Uvw = true;
      }
    }
  }
  if (stated_points >= 0) {
    // Too few points is an error, too many is not: with 3 stated and 5 given, Point_Count is 3.
    // The check has to wait for the end of the file, when all points have been counted.
    if (points < stated_points) {
      message = "Error reading IRF File! " + path + ", line " + std::to_string(stated_line) + ": " +
                std::to_string(stated_points) + " points stated, " + std::to_string(points) + " given";
      return std::nullopt;
    }
    v.Point_Count = stated_points;
  } else {
    v.Point_Count = std::min(points, kMaxTablePoints);
  }
  return v;
}

}  // namespace editor::conversions
