// Reader of the free atoms of a molecular crystal from an open unit: a count
// record "ATOM n", then n atom records with optional codes records. Records
// are taken whole (a number past column 80 is no less part of it); numbers
// through GETNUM; comments ("!") and
// blank records among the atoms are skipped. Errors: Molecules_Error /
// Molecules_Error_Text, cleared on entry, each message followed by the line
// (counted from where the call started reading) and the unit's file name.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

namespace {

constexpr std::size_t kLabelLength = 6;
constexpr std::size_t kSymbolLength = 4;
constexpr std::size_t kAtomWords = 40;  // the numbers of an atom line: five used
// One place more than the longest codes record, so that six numbers are seen
// as six and refused.
constexpr std::size_t kCodeNumbers = 6;

// The records of one call, counted from where the reading started (line 1 is
// the first record read), so that a message can say where it stopped.
class Records {
 public:
  explicit Records(int unit) : unit_(unit), name_(textio::unit_name(unit)) {}

  // Next record, whole and left-adjusted; false at the end of the data or
  // when the unit cannot be read.
  bool next(std::string& out) {
    std::string record;
    if (textio::read_record(unit_, record) != 0) return false;
    ++line_;
    out = std::string(textio::trim_left(record));
    return true;
  }

  // The reader's message, then the line at fault: " (line 3 of atoms.dat)".
  void fail_at_line(std::string_view message) const {
    if (name_.empty())
      set_error(Molecules_Error, Molecules_Error_Text, textio::trim_right(message), " (line ", line_, ")");
    else
      set_error(Molecules_Error, Molecules_Error_Text, textio::trim_right(message), " (line ", line_, " of ", name_,
                ")");
  }
  // The message of a file that ended too soon: " (end of atoms.dat after line 3)".
  void fail_at_end(std::string_view message) const {
    set_error(Molecules_Error, Molecules_Error_Text, textio::trim_right(message), " (end of ",
              name_.empty() ? std::string_view("the text") : std::string_view(name_), " after line ", line_, ")");
  }

 private:
  int unit_;
  std::string name_;
  int line_ = 0;
};

// A record that carries data: not blank and not a comment ("! ...").
bool is_data(std::string_view s) {
  const std::string_view t = textio::trim_left(s);
  return !t.empty() && t[0] != '!';
}

std::string_view without_comment(std::string_view s) {
  const std::size_t p = s.find('!');
  return p == std::string_view::npos ? s : s.substr(0, p);
}

template <std::size_t N>
struct Numbers {
  std::array<float, N> v{};
  std::array<int, N> i{};
  int count = 0;
};

template <std::size_t N>
Numbers<N> numbers(std::string_view text) {
  Numbers<N> n;
  strings::GETNUM(text, n.v, n.i, n.count);
  return n;
}

}  // namespace

void Read_Free_Atoms_Unit(int Unit, std::span<Atom_Type> Atm, int& N) {
  Clear_Error_Molecules();
  N = 0;
  Records in(Unit);
  std::string rec;
  bool found = false;
  while (in.next(rec)) {
    if (strings::Upper_Case_Copy(std::string_view(rec).substr(0, std::min<std::size_t>(4, rec.size()))) == "ATOM") {
      found = true;
      break;
    }
  }
  if (!found) return in.fail_at_end("Atoms Information not found in file! ");

  std::string rest = rec;
  strings::Cut_First_Word(rest);
  const auto count = numbers<2>(without_comment(rest));
  if (count.count != 1) return in.fail_at_line("Number of Free atoms not found in file! ");
  const int n = count.i[0];
  if (n < 1) {
    N = n;
    return;
  }
  // The count comes from the file: the caller's array bounds what is stored.
  if (static_cast<std::size_t>(n) > Atm.size()) {
    in.fail_at_line("Number of Free atoms (" + std::to_string(n) + ") exceeds the room of the atom array (" +
                    std::to_string(Atm.size()) + ")!");
    return;
  }
  N = n;

  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
    bool got = false;
    while (in.next(rec))
      if (is_data(rec)) {
        got = true;
        break;
      }
    if (!got) return in.fail_at_end("Free atoms Information was incomplete ");

    std::string line(without_comment(rec));
    std::string label(kLabelLength, ' ');
    std::string symbol(kSymbolLength, ' ');
    strings::Cut_First_Word(line, nullptr, &label);
    strings::Cut_First_Word(line, nullptr, &symbol);
    std::string up = strings::Upper_Case_Copy(line);
    const std::size_t vary = up.find("VARY");
    if (vary != std::string::npos) up.resize(vary);
    // Further numbers beyond Occ are ignored; a word that is no number
    // ("0.1x", "0.1(2)") would stop the numbers there and leave the atom at
    // the origin without a word.
    const auto v = numbers<kAtomWords>(up);
    if (strings::Strings_Error) return in.fail_at_line("Unreadable number in the line of a free atom ");

    Atom_Type& a = Atm[k];
    a.Lab = label;
    a.Chem_Symb = std::string_view(symbol).substr(0, 2);
    a.X = v.count >= 3 ? Vec3<float>{v.v[0], v.v[1], v.v[2]} : Vec3<float>{};
    a.Biso = v.count >= 4 ? v.v[3] : 0.0f;
    a.Occ = v.count >= 5 ? v.v[4] : 1.0f;

    if (vary == std::string::npos) continue;
    got = false;
    while (in.next(rec))
      if (is_data(rec)) {
        got = true;
        break;
      }
    if (!got) return in.fail_at_end("Error reading the refinement codes of free atoms ");
    const auto c = numbers<kCodeNumbers>(without_comment(rec));
    if (c.count != 3 && c.count != 5) return in.fail_at_line("Error reading the refinement codes of free atoms ");
    a.X_Mult = {c.v[0], c.v[1], c.v[2]};
    if (c.count == 5) {
      a.Biso_Mult = c.v[3];
      a.Occ_Mult = c.v[4];
    }
  }
}

}  // namespace tavelox::structure_io
