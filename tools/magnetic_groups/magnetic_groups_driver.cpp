// Oddira's console driver: the banner, the 0-8 menu, the lookups, the
// setting dialogue and the listings. Answers come one line each from the
// input; the end of the input is an empty answer.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "foundations/core_version.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_matrices.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"
#include "tools/magnetic_groups/magnetic_groups_report.h"

namespace tools::magnetic_groups {
namespace {

// Runs a question-and-answer session over a database that has already been read. Driver::run shows
// the menu and sends each choice to lookup, family_listing or type4_listing; a successful lookup
// goes on to report, which writes the group to the output and to the debug stream. The streams and
// the symmetry library's global Hexagonal_Setting_Flag are shared state, so the flag is set before
// a report and cleared afterwards. oddira_main wraps the session with reading the database and
// storing the debug text.
std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string trim_left(std::string s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

// Gives exactly w characters: a longer text is cut, a shorter one filled with blanks on the right,
// which keeps the listing columns aligned.
std::string pad(std::string s, std::size_t w) {
  if (s.size() > w) s.resize(w);
  s.resize(w, ' ');
  return s;
}

// Right-aligned in w characters; a number that does not fit becomes asterisks instead of widening
// the column. With w = 4, 7 gives three blanks and 7, and 12345 gives ****.
std::string int_field(long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// The free-format integer of an answer: its first blank- or comma-separated
// word read as a whole integer; nothing when that fails.
std::optional<int> free_integer(const std::string& answer) {
  const auto b = answer.find_first_not_of(" ,");
  if (b == std::string::npos) return std::nullopt;
  auto e = answer.find_first_of(" ,", b);
  if (e == std::string::npos) e = answer.size();
  const char* first = answer.data() + b;
  const char* last = answer.data() + e;
  if (*first == '+') ++first;
  int v = 0;
  auto [p, ec] = std::from_chars(first, last, v);
  // The whole word must be a number: "12, 5" gives 12, but "6_3" stops at the underscore and gives
  // nothing, which lets family_listing try the answer as a symbol.
  if (ec != std::errc() || p != last) return std::nullopt;
  return v;
}

// Row i of `rows` is taken from stored elements 3i to 3i + 2, which is column i of the
// column-by-column matrix. The origin is divided out in floating point, so its denominator must
// not be 0; both readers refuse a zero there.
std::string og_bns_text(const Magnetic_Group& g, std::size_t width) {
  tavelox::Mat3<int> rows{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) rows[i][j] = g.og_bns_matrix[j + 3 * i];
  const auto d = static_cast<float>(g.og_bns_origin_denominator);
  tavelox::Vec3<float> o{static_cast<float>(g.og_bns_origin[0]) / d, static_cast<float>(g.og_bns_origin[1]) / d,
                         static_cast<float>(g.og_bns_origin[2]) / d};
  // The text is handed over at its full width, and the blanks left at its end are trimmed on
  // return.
  std::string t(width, ' ');
  tavelox::symmetry::Basis_Change_Text(rows, o, t, true);
  return trim_right(t);
}

// Keeps references to the database and the three streams, so they must outlive the driver.
class Driver {
 public:
  Driver(const Magnetic_Group_Database& db, std::istream& in, std::ostream& out, std::ostream& debug,
         const Driver_Options& o)
      : db_(db), in_(in), out_(out), debug_(debug), options_(o) {}

  // Repeats the menu until the answer is 0 or blank. Since the end of the input reads as an empty
  // answer, a scripted session that runs out of lines stops here instead of looping.
  int run() {
    for (;;) {
      clear_screen();
      banner();
      if (!notation_asked_) {
        out_ << " => Please entre the option: (1) use uvw-like operators (2) use mxmymz operators: " << std::flush;
        const std::string a = trim_right(read_line(4));
        // Anything but "2", an empty answer included, selects the uvw-like operators. The question
        // is put once per session.
        moment_notation_ = a == "2";
        notation_asked_ = true;
      }
      menu();
      // The answer is cut to 4 characters before the blanks are removed: " 3" is option 3, but a 3
      // behind four blanks is cut away and the blank answer ends the program.
      std::string option = read_line(4);
      if (trim_right(option).empty()) break;
      option = trim_right(trim_left(option));
      // report may have left the flag set for a hexagonal group; each round starts with it
      // cleared.
      tavelox::symmetry::Hexagonal_Setting_Flag = false;
      if (option == "0") break;
      // The size test keeps answers such as "12" from being taken as option 1; they go to the
      // error branch.
      if (option.size() == 1 && option[0] >= '1' && option[0] <= '5') {
        lookup(option[0] - '0');
      } else if (option == "6" || option == "7") {
        family_listing(option == "6");
      } else if (option == "8") {
        type4_listing();
      } else {
        out_ << " => Error in the previous command ...\n \n";
        pause();
      }
    }
    return 0;
  }

 private:
  std::string read_line(std::size_t width) {
    std::string line;
    if (!std::getline(in_, line)) line.clear();
    // The carriage return goes before the cut to width, so it does not take up a place in the
    // answer.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > width) line.resize(width);
    return line;
  }

  void clear_screen() {
    if (options_.clear_screen) out_ << "\x1b[2J\x1b[H";
  }

  // Takes one whole line of the input, so scripted answers need a line for each pause.
  void pause() {
    out_ << "Press <cr> to continue . . . " << std::flush;
    std::string line;
    std::getline(in_, line);
    out_ << "\n";
  }

  void banner() {
    out_ << " --------------------------------------------\n"
         << " ----  MAGNETIC SPACE GROUPS INFORMATION ----\n"
         << " --------------------------------------------\n"
         << "  Program to get information about magnetic groups \n"
         << "  The program uses following database:  \n"
         << "  Magnetic Space Groups\n"
         << "  The 1651 magnetic space-group types (Shubnikov groups) in the\n"
         << "  Belov-Neronova-Smirnova and Opechowski-Guccione settings\n"
         << "  These data are based on data from:\n"
         << "  the tables of the BNS and OG symbols and numbers,\n"
         << "  the Litvin serial numbers of the Shubnikov groups,\n"
         << "  and their operators, lattices and Wyckoff positions\n"
         << " \n"
         << "  " << tavelox::program_version_text("Oddira") << "\n"
         << " \n";
  }

  void menu() {
    out_ << " \n     Main Menu \n ======================\n \n \n [0] Exit\n \n"
         << " [1] Get Full Information from the Litvin final number\n"
         << " [2] Get Full Information from the OG symbol\n"
         << " [3] Get Full Information from the OG full number label\n"
         << " [4] Get Full Information from the BNS symbol\n"
         << " [5] Get Full Information from the BNS full number label\n"
         << " [6] List of Shubnikov groups from the family of a Space Group (OG)\n"
         << " [7] List of Shubnikov groups from the family of a Space Group (BNS)\n"
         << " [8] List of OG-BNS transformations for Type 4 groups\n"
         << " \n OPTION: " << std::flush;
  }

  // `option` must be 1 to 5, as it indexes the prompts, whose entry 0 is a filler. Answers that
  // match no group are reported and asked again; an empty answer, or a non-number for option 1,
  // leaves the loop with nothing found.
  void lookup(int option) {
    static const char* const prompts[] = {
        "",
        " => Enter the number of the Shubnikov group (Litvin last number): ",
        " => Enter the symbol of the Shubnikov group (OG setting): ",
        " => Enter the full label number of the group (OG setting, eg: 55.4.444): ",
        " => Enter the symbol of the Shubnikov group (BNS setting): ",
        " => Enter the full label number of the group (BNS setting, eg: 45.237): "};
    std::optional<int> found;
    for (;;) {
      out_ << "\n" << prompts[option] << std::flush;
      // 14 characters is the full width of a stored symbol, so the longest one can still be typed.
      const std::string answer = trim_right(read_line(14));
      if (answer.empty()) break;
      if (option == 1) {
        const auto n = free_integer(answer);
        if (!n) break;
        // The range is that of the full table; a number inside it can still be missing when the
        // database holds fewer groups, which is reported after the lookup.
        if (*n < 1 || *n > kGroupCount) {
          out_ << " => The number of the Shubnikov group should be between 1 and 1651!\n";
          continue;
        }
        found = find_by_litvin(db_, *n);
        if (!found)
          out_ << " => The Shubnikov group number n_OG=" << int_field(*n, 4) << "    is outside the range: "
               << int_field(1, 5) << int_field(static_cast<long>(db_.groups.size()), 5) << "\n";
      } else if (option == 2) {
        found = find_by_og_symbol(db_, answer);
        if (!found) out_ << " => The OG symbol: " << answer << " is illegal! \n";
      } else if (option == 3) {
        found = find_by_og_label(db_, answer);
        if (!found) out_ << " => The Litvin (OG) number: " << answer << " is not correct! \n";
      } else if (option == 4) {
        found = find_by_bns_symbol(db_, answer);
        if (!found) out_ << " => The BNS symbol: " << answer << " is illegal! \n";
      } else {
        found = find_by_bns_label(db_, answer);
        if (!found) out_ << " => The BNS number: " << answer << " is not correct! \n";
      }
      if (found) break;
    }
    if (!found) {
      out_ << " => Error in the previous command ...\n \n";
      pause();
      return;
    }
    // The label decides which setting the user may change: OG after a search by OG symbol or
    // label, BNS otherwise, which includes the search by Litvin number.
    report(*found, option == 2 || option == 3 ? "OG" : "BNS");
  }

  // `g` is the 1-based number returned by a lookup. The group is written first as stored and, if a
  // valid new setting is entered, a second time in that setting.
  void report(int g, const std::string& label) {
    const auto& grp = db_.groups[static_cast<std::size_t>(g - 1)];
    // The rotation table of this group, whatever group was reported before.
    tavelox::symmetry::Hexagonal_Setting_Flag = grp.og_number[0] >= 143 && grp.og_number[0] <= 194;
    write_magnetic_data(db_, g, {out_, false}, out_, moment_notation_);
    write_magnetic_data(db_, g, {debug_, true}, out_, moment_notation_);
    out_ << " => Enter a new " << label << " setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): " << std::flush;
    const std::string text = trim_right(read_line(80));
    // An empty or blank line means no new setting and goes straight to the pause.
    if (!text.empty() && text.find_first_not_of(' ') != std::string::npos) {
      Setting_Change s;
      s.label = label;
      // A setting without its origin part ("b,c,a") keeps the origin.
      const std::string full = text.find(';') == std::string::npos ? trim_left(text) + ";0,0,0" : text;
      tavelox::strings::Read_Transformation_Text(full, s.matrix, s.origin);
      const float det = tavelox::small_geometry::Determinant_3x3_R(s.matrix);
      // Rounding absorbs the error of float arithmetic. The cyclic change b,c,a has determinant 1
      // and is accepted; the exchange b,a,c has -1 and is refused.
      if (std::lround(det) != 1) {
        out_ << " => The transformation matrix should have a determinant equal to ONE!\n";
      } else {
        out_ << " => Is this a direct transform (d) or the inverse (i)?: " << std::flush;
        const std::string d = read_line(80);
        // An empty answer counts as direct. Otherwise the first character alone decides, and only
        // a small d means direct.
        s.direct = d.empty() || d[0] == 'd';
        write_magnetic_data(db_, g, {out_, false}, out_, moment_notation_, s);
        write_magnetic_data(db_, g, {debug_, true}, out_, moment_notation_, s);
      }
    }
    out_ << " \n";
    pause();
  }

  // `count` is the running number within the listing, `f` the 1-based place of the group in the
  // database. Type 4 groups get a second line with the transformation.
  std::string listing_line(int count, int f) const {
    const auto& g = db_.groups[static_cast<std::size_t>(f - 1)];
    std::string line = "  #" + int_field(count, 4) + " -> Group Number: " + int_field(f, 4) + " BNS: " +
                       pad(g.bns_label, 12) + " " + pad(g.bns_symbol, 14) + "  OG: " + pad(g.og_label, 12) + " " +
                       pad(g.og_symbol, 14) + "     Magnetic Group type:" + int_field(g.magnetic_type, 1) + "\n";
    if (g.magnetic_type == 4) line += "           OG-BNS transformation: " + og_bns_text(g, 30) + "\n";
    return line;
  }

  // Asks for one family after another until the answer is empty. A family without groups prints
  // nothing and the question returns.
  void family_listing(bool og) {
    for (;;) {
      out_ << "\n => Enter the symbol (or the number) of the crystallographic space group (eg: "
              "P2_12_12_1,P6_3/mmc,...): "
           << std::flush;
      const std::string answer = trim_right(read_line(14));
      if (answer.empty()) return;
      auto n = free_integer(answer);
      if (!n) {
        // With no number given, the first group with this BNS symbol supplies the family number.
        // The symbol is looked up among the BNS symbols for the OG listing too.
        if (const auto g = find_by_bns_symbol(db_, answer)) n = db_.groups[static_cast<std::size_t>(*g - 1)].bns_number[0];
      }
      if (!n) continue;
      int count = 0;
      for (std::size_t i = 0; i < db_.groups.size(); ++i) {
        const auto& g = db_.groups[i];
        // `og` chooses which numbering the family number is compared with; the two can place the
        // same group in different families.
        if ((og ? g.og_number[0] : g.bns_number[0]) != *n) continue;
        out_ << listing_line(++count, static_cast<int>(i + 1));
      }
    }
  }

  void type4_listing() {
    for (std::size_t i = 0; i < db_.groups.size(); ++i) {
      const auto& g = db_.groups[i];
      if (g.magnetic_type != 4) continue;
      // Prefix, label, blank and symbol take at most 6 + 12 + 1 + 14 = 33 characters, so the width
      // of 34 cuts nothing and leaves a gap before the OG column.
      const std::string bns = pad("  BNS:" + pad(g.bns_label, 12) + " " + trim_right(g.bns_symbol), 34);
      const std::string ogt = pad(" OG:" + pad(g.og_label, 12) + " " + trim_right(g.og_symbol), 34);
      out_ << int_field(static_cast<long>(i + 1), 5) << bns << ogt << "  " << og_bns_text(g, 50) << "\n";
    }
    out_ << " \n";
    pause();
  }

  const Magnetic_Group_Database& db_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& debug_;
  Driver_Options options_;
  // Set from the first answer and passed to every report of the session.
  bool moment_notation_ = false;
  // Keeps run from asking for the notation again on later rounds of the menu.
  bool notation_asked_ = false;
};

}  // namespace

int run_oddira(const Magnetic_Group_Database& db, std::istream& in, std::ostream& out, std::ostream& debug,
               const Driver_Options& options) {
  Driver d(db, in, out, debug, options);
  const int status = d.run();
  // The flag is global and outlives the driver, so it is cleared for whatever code runs next.
  tavelox::symmetry::Hexagonal_Setting_Flag = false;
  return status;
}

// Returns 0 when the session ran and the debug file was stored, 1 when the database could not be
// read or the debug file could not be created or written.
int oddira_main(std::istream& in, std::ostream& out, const Driver_Options& options) {
  out << " ... Reading database ....\n";
  Magnetic_Group_Database db;
  const auto r = Read_Magnetic_Database(db, out);
  if (!r.ok) {
    out << " ... Error reading the database ....\n" << trim_right(r.message) << "\n ... Press <cr> to finish" << std::flush;
    std::string line;
    std::getline(in, line);
    out << "\n";
    return 1;
  }
  out << " ... done ....\n";
  // The debug file is written under a name of its own and takes its name at
  // the exit, so that a disk that refuses part of it leaves an earlier run's
  // file as it was.
  const std::string name = "oddira_debug.txt";
  std::string temporary;
  // Created before the session starts, so a directory that cannot be written to is reported before
  // the user has answered anything.
  std::FILE* file = platform::os::create_temporary_beside(name, temporary);
  if (file == nullptr) {
    out << " => Error creating the file: oddira_debug.txt\n";
    return 1;
  }
  // The debug text is gathered in memory during the session and written in one go after it.
  std::ostringstream debug;
  const int status = run_oddira(db, in, out, debug, options);
  const std::string bytes = debug.str();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts as
  // well, because buffered bytes may reach the disk only at the close.
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
  } else if (platform::os::replace_file(temporary, name)) {
    return status;
  }
  out << " => Error writing the file: oddira_debug.txt\n" << std::flush;
  // Reached when the debug file was not stored: a session that ended with 0 then reports 1, while
  // another status is kept.
  return status != 0 ? status : 1;
}

}  // namespace tools::magnetic_groups
