// Refinement codes: the DFIX / AFIX / TFIX restraint readers and the driver that
// walks the code and restraint lines of a structure or restraints file. A
// symmetry code is "_n.abc": operator n of the group, translation (a-5, b-5, c-5).
#include <algorithm>
#include <cctype>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

// Reads restraint lines into the shared restraint lists and drives the reading of a block of code
// lines. One template serves the three restraint kinds: a constant of this type supplies the atoms
// per group, the sigma limits and the messages, and a small function stores each group. The driver
// sends FIX and VARY lines, piece by piece, to the atom code reader, and EQUA, AFIX, DFIX and TFIX
// lines to their own readers. A failed code line ends the reading, while a failed restraint line
// is noted and the reading goes on.
struct Restraint_Kind {
  const char* name;
  // Atoms per restraint; the reader steps through the labels by this number.
  std::size_t group;
  float sigma_default;
  // A sigma given on the line is raised to at least this value, so zero or a negative number never
  // gets through.
  float sigma_min;
  const char* bad_value;
  const char* no_label;
  const char* missing_open;
  const char* first_label;
};

// The values follow the member order of the struct. A DFIX line with sigma 0 is stored with
// 0.0001, and one without a sigma with 0.02.
constexpr Restraint_Kind kDfix{"DFIX", 2, 0.02f, 0.0001f, "Error in DFIX line: ", "Illegal DFIX command  ",
                               "  Some atom names in",
                               " The first atom in DFIX command must belong to the asymmetric unit: "};
constexpr Restraint_Kind kAfix{"AFIX", 3, 0.2f, 0.001f, "Error in AFIX line: ", "Illegal AFIX command  ",
                               "  Some atom names in ",
                               " The first atom in AFIX command must belong to the asymmetric unit: "};
constexpr Restraint_Kind kTfix{"TFIX", 4, 0.5f, 0.02f, "Error in TFIX line: ", "Illegal TFIX command  ",
                               "  Some atom names in", " The first atom in TFIX must belong to the asymmetric unit: "};

// "_n.abc" with n an operator of the group (when given) and three digits.
bool valid_symmetry_code(std::string_view code, const symmetry::SpaceGroup_Type* spg) {
  // "_3" and "_3.555" pass when the group has at least three operators; the second means no
  // translation, and "_2.645" means (1, -1, 0). "_3." fails because a dot must be followed by
  // exactly three digits.
  code = textio::trim(code);
  if (code.size() < 2 || code[0] != '_') return false;
  const std::size_t dot = code.find('.');
  const std::string_view num = code.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1);
  // The limit of three digits also keeps the sum below from overflowing.
  if (num.empty() || num.size() > 3 || !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int n = 0;
  for (char c : num) n = 10 * n + (c - '0');
  if (n < 1) return false;
  // Without a group the operator number has no upper check.
  if (spg && n > static_cast<int>(spg->Ops.size())) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view digits = code.substr(dot + 1);
  return digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One restraint as read: the atom numbers, and one symmetry code for each atom after the first, so
// codes is one shorter than atoms.
struct Group_Read {
  std::vector<int> atoms;
  std::vector<Code8> codes;
};

// The shared reading; on success the groups are handed to store().
template <typename Store>
void read_restraint_line(std::string_view text, const atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type* spg,
                         const Restraint_Kind& kind, Store store) {
  // The keyword is already gone: in "1.54 0.02 C1 C2_2.555" the first word is the target value.
  const std::string t(textio::trim(text));
  if (t.empty()) return;
  std::vector<std::string> words(128, std::string(30, ' '));
  int m = 0;
  strings::Split_Words(t, words, m);
  if (m > static_cast<int>(words.size())) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Too many items in ", kind.name, " line: ", t);
    return;
  }
  auto word = [&](int i) -> std::string_view {
    // Past the last word this gives an empty view, so an incomplete last group looks up an empty
    // label instead of reading stray words.
    return i < m ? textio::trim(words[static_cast<std::size_t>(i)]) : std::string_view{};
  };
  float value = 0.0f;
  int iv = 0;
  if (!detail::one_number(word(0), value, iv)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, kind.bad_value, t);
    return;
  }
  float sigma = kind.sigma_default;
  // s is the position, counted from 1, of the first label: 2 after the value alone, 3 when a sigma
  // follows it. An atom label that reads as a number would be taken for the sigma.
  int s = 2;
  float v = 0.0f;
  if (m >= 2 && detail::one_number(word(1), v, iv)) {
    sigma = std::max(v, kind.sigma_min);
    s = 3;
  }
  // Catches "1.54" (1 < 2) as well as "1.54 0.02" (2 < 3), where no label follows.
  if (m < s) {
    set_error(RefCodes_Error, RefCodes_Error_Text, kind.no_label, t);
    return;
  }
  std::vector<Group_Read> groups;
  const auto g = static_cast<int>(kind.group);
  // f counts from 1, hence the f - 1 in word(). With s = 3 and pairs, the groups start at words 3,
  // 5, 7 and so on.
  for (int f = s; f <= m; f += g) {
    // The first atom of each group must carry no symmetry code, not just the first of the line.
    if (word(f - 1).find('_') != std::string_view::npos) {
      set_error(RefCodes_Error, RefCodes_Error_Text, kind.first_label, t);
      return;
    }
    Group_Read gr;
    for (int j = 0; j < g; ++j) {
      std::string_view w = word(f - 1 + j);
      std::string_view label = w;
      if (j > 0) {
        const std::size_t k = w.find('_');
        Code8 code;
        if (k != std::string_view::npos) {
          label = w.substr(0, k);
          const std::string_view tail = w.substr(k);
          // Eight characters hold the longest valid form, such as "_192.555".
          if (tail.size() > 8 || !valid_symmetry_code(tail, spg)) {
            set_error(RefCodes_Error, RefCodes_Error_Text, "Wrong symmetry code ", tail, " in ", kind.name,
                      " line: ", t);
            return;
          }
          code = tail;
        }
        // An empty code is stored too, which keeps codes[j - 1] in step with atom j.
        gr.codes.push_back(code);
      }
      const int atom = detail::find_atom(label, list);
      if (atom == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, kind.missing_open, t, " not found in the asymmetric unit");
        return;
      }
      gr.atoms.push_back(atom);
    }
    groups.push_back(std::move(gr));
  }
  // Storing waits until every group has been read, so an error late in the line leaves none of its
  // restraints behind.
  for (const auto& gr : groups) store(value, sigma, gr);
}

}  // namespace

// The count is set from the vector after each push, so the two agree even if the line holds
// several pairs.
void Read_DFIX_Line(std::string_view text, const atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type* spg) {
  read_restraint_line(text, list, spg, kDfix, [](float value, float sigma, const Group_Read& g) {
    Distance_Restraint_Type r;
    r.Dobs = value;
    r.Sigma = sigma;
    r.Atoms = {g.atoms[0], g.atoms[1]};
    r.Sym_Code = g.codes[0];
    Distance_Restraints.push_back(r);
    Distance_Restraint_Count = static_cast<int>(Distance_Restraints.size());
  });
}

// Takes triples; the two symmetry codes belong to the second and third atom.
void Read_AFIX_Line(std::string_view text, const atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type* spg) {
  read_restraint_line(text, list, spg, kAfix, [](float value, float sigma, const Group_Read& g) {
    Angle_Restraint_Type r;
    r.Angobs = value;
    r.Sigma = sigma;
    r.Atoms = {g.atoms[0], g.atoms[1], g.atoms[2]};
    r.Sym_Codes = {g.codes[0], g.codes[1]};
    Angle_Restraints.push_back(r);
    Angle_Restraint_Count = static_cast<int>(Angle_Restraints.size());
  });
}

// Takes groups of four; the three symmetry codes belong to the atoms after the first.
void Read_TFIX_Line(std::string_view text, const atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type* spg) {
  read_restraint_line(text, list, spg, kTfix, [](float value, float sigma, const Group_Read& g) {
    Torsion_Restraint_Type r;
    r.Angobs = value;
    r.Sigma = sigma;
    r.Atoms = {g.atoms[0], g.atoms[1], g.atoms[2], g.atoms[3]};
    r.Sym_Codes = {g.codes[0], g.codes[1], g.codes[2]};
    Torsion_Restraints.push_back(r);
    Torsion_Restraint_Count = static_cast<int>(Torsion_Restraints.size());
  });
}

// ---------------------------------------------------------------------------
// Pieces and the driver
// ---------------------------------------------------------------------------

namespace {

// Key of a word: 1 xyz, 2 occ, 3 biso, 4 bani, 5 all, 6 a molecule key
// (cent..., orie..., ther...), 0 none. Only whole words count, so that a label
// such as Ball1 or a code name such as Theta_M1 never opens a piece.
int key_of_word(std::string_view w) {
  // The first five keys must match the whole word in either case. Molecule keys need only their
  // first four letters, so "Centre" gives 6.
  const std::string u = strings::Upper_Case_Copy(textio::trim(w));
  if (u == "XYZ") return 1;
  if (u == "OCC") return 2;
  if (u == "BISO") return 3;
  if (u == "BANI") return 4;
  if (u == "ALL") return 5;
  if (u.find('_') == std::string::npos && u.size() >= 4) {
    const std::string_view h = std::string_view(u).substr(0, 4);
    if (h == "CENT" || h == "ORIE" || h == "THER") return 6;
  }
  return 0;
}

}  // namespace

// Every key word opens a piece, also when it is repeated. "x_C1 y_C1 occ C2" gives "x_C1 y_C1" and
// "occ C2", the leading words forming a piece without a key.
void Split_Code_Operations(std::string_view text, int& n, std::vector<std::string>& pieces) {
  pieces.clear();
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    const std::size_t b = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (key_of_word(text.substr(b, i - b)) != 0) starts.push_back(b);
  }
  if (starts.empty() || textio::trim(text.substr(0, starts.front())).size() > 0) starts.insert(starts.begin(), 0);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    const std::string_view p = textio::trim(text.substr(starts[k], end - starts[k]));
    // Text without words still yields one empty piece, so the caller's loop runs once for a bare
    // FIX or VARY.
    if (!p.empty() || starts.size() == 1) pieces.emplace_back(p);
  }
  n = static_cast<int>(pieces.size());
}

void Read_RefCodes_Atoms(const structure_io::File_Lines_Type& lines, int first, int last,
                         atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type& spg) {
  Clear_Error_RefCodes();
  if (last < first) return;
  const detail::Scoped_Attach attach(list);
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)))));
  bool had_error = false;
  ErrorText first_error;
  int current_line = 0, error_line = 0;
  // The first error of the reading is the one the caller sees, also when a
  // later reader clears the state.
  auto note = [&] {
    // Must run after each reader that can fail, before the next one touches the state. Later
    // errors do not replace the first.
    if (RefCodes_Error && !had_error) {
      had_error = true;
      first_error = RefCodes_Error_Text.view();
      error_line = current_line;
    }
  };
  auto finish = [&] {
    // Needed on each way out after the loop has begun, because the global state may by then show a
    // later error or none.
    if (had_error) {
      RefCodes_Error = true;
      RefCodes_Error_Text = first_error.view();
      RefCodes_Error_Line = error_line;
    }
  };
  std::vector<std::string> pieces;
  for (int ln = first; ln <= last; ++ln) {
    current_line = ln;
    std::string line = detail::work_line(lines.Line[static_cast<std::size_t>(ln - 1)]);
    if (line.empty() || line[0] == '!') continue;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) line = std::string(textio::trim_right(line.substr(0, bang)));
    std::string head = strings::Lower_Case_Copy(line.substr(0, std::min<std::size_t>(4, line.size())));
    head.resize(4, ' ');
    // "fix" needs a blank or the end of the line after it; the other form covers words starting
    // with "fixe".
    const bool fix = head == "fix " || head == "fixe";
    const bool vary = head == "vary";
    if (fix || vary) {
      strings::Cut_First_Word(line);
      int n = 0;
      Split_Code_Operations(textio::trim_right(line), n, pieces);
      for (const std::string& piece : pieces) {
        std::string p = piece;
        int key = 0;
        {
          const std::size_t e = p.find(' ');
          key = key_of_word(std::string_view(p).substr(0, e));
        }
        // Reported here, before the atom reader sees the piece. If a restraint line failed
        // earlier, finish() puts that error back instead.
        if (key == 6) {
          set_error(RefCodes_Error, RefCodes_Error_Text, "Molecule codes do not apply to atoms, line ", ln, ": ",
                    textio::trim(p));
          note();
          finish();
          return;
        }
        // The key travels as a number, so its word is removed and only labels and bounds are left.
        if (key != 0) strings::Cut_First_Word(p);
        Read_Code_Line_Atoms(key, fix ? "fix" : "var", textio::trim_right(p), list, spg);
        if (RefCodes_Error) {
          note();
          finish();
          return;
        }
      }
      continue;
    }
    if (head == "equa" || head == "afix" || head == "dfix" || head == "tfix") {
      strings::Cut_First_Word(line);
      if (head == "equa") Read_Equal_Line_Atoms(line, list);
      else if (head == "afix") Read_AFIX_Line(line, list, &spg);
      else if (head == "dfix") Read_DFIX_Line(line, list, &spg);
      else Read_TFIX_Line(line, list, &spg);
      // No return here: the lines that follow are still read, and finish() reports the first
      // failure with its line number.
      note();
    }
  }
  finish();
}

}  // namespace tavelox::refcodes
