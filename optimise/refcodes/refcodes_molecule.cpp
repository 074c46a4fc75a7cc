// Refinement codes of one molecule: FIX / VARY of its atoms and of its centre
// and orientation, EQUAL relations and the removal of a parameter. Site
// symmetry works on the fractional positions of the atoms whatever the
// molecule's own kind of coordinates.
#include <algorithm>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_molecules.h"

namespace tavelox::refcodes {

namespace {

using molecule_record::Molecule_Type;

// Signed on purpose: atom numbers here run from 1 and are compared with ints that may be 0.
int atom_count(const Molecule_Type& m) { return static_cast<int>(detail::molecule_atom_count(m)); }

// Gives the 1-based number of the first atom with this label, whatever its case, so of two equal
// labels only the first can be reached. 0 means no match. An empty label is refused at once,
// otherwise it would match an atom whose own label is empty.
int find_label(const Molecule_Type& m, std::string_view lab) {
  if (lab.empty()) return 0;
  for (int i = 1; i <= atom_count(m); ++i)
    if (detail::equal_nocase(m.Atom_Label[static_cast<std::size_t>(i - 1)].view(), lab)) return i;
  return 0;
}

// Code and multiplier of field nb (1..5 of atom a, 13..18 rigid); null else.
std::pair<int*, float*> field(Molecule_Type& m, int a, int nb) {
  // Callers pass a = 0 for centre and orientation, which belong to no atom. The max keeps the
  // subtraction from wrapping round to a huge index; the a >= 1 tests below then keep atom fields
  // out of reach for a = 0.
  const auto i = static_cast<std::size_t>(std::max(a, 1) - 1);
  if (nb >= 1 && nb <= 3 && a >= 1)
    return {&m.Atom_Coor_Code[i][static_cast<std::size_t>(nb - 1)], &m.Atom_Coor_Mult[i][static_cast<std::size_t>(nb - 1)]};
  if (nb == 4 && a >= 1) return {&m.Atom_Biso_Code[i], &m.Atom_Biso_Mult[i]};
  if (nb == 5 && a >= 1) return {&m.Atom_Occ_Code[i], &m.Atom_Occ_Mult[i]};
  if (nb >= 13 && nb <= 15)
    return {&m.XCentre_Code[static_cast<std::size_t>(nb - 13)], &m.XCentre_Mult[static_cast<std::size_t>(nb - 13)]};
  if (nb >= 16 && nb <= 18)
    return {&m.Orient_Code[static_cast<std::size_t>(nb - 16)], &m.Orient_Mult[static_cast<std::size_t>(nb - 16)]};
  return {nullptr, nullptr};
}

}  // namespace

// Takes parameter n out of the molecule and closes the gap in the numbering: codes 3, 5, 5, 7 with
// n = 5 become 3, 0, 0, 6. Every field sharing n loses its code, not just the one the caller
// looked at. n must be a real code, since 0 marks an unrefined field. It is passed by value
// because callers hand in the very field that drop sets to zero.
void Delete_Code_Molecule(int n, Molecule_Type& m) {
  bool found = false;
  auto drop = [&](int& c, float& mult) {
    if (c == n) {
      c = 0;
      mult = 0.0f;
      found = true;
    }
  };
  // Only the code moves down; the multiplier stays, as the field still follows the same parameter
  // under its new number.
  auto lower = [&](int& c, float&) {
    if (c > n) --c;
  };
  detail::for_each_code(m, drop);
  detail::for_each_code(m, lower);
  if (found) detail::remove_parameter(n, &m);
}

// Applies one FIX or VARY to atom na and, where the key asks for it, to the rigid body. Key 0
// means that nb names a single field; the other keys choose whole groups and ignore nb. The error
// flag is cleared on entry, so a caller looping over terms has to test it after each call.
void Set_Code_Molecule(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                       Molecule_Type& m, const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type* cell) {
  Clear_Error_RefCodes();
  if (na < 1) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of atom no defined");
    return;
  }
  const bool fix = dire == "fix";
  // An unknown directive or key, and key 8, leave the molecule unchanged without an error, unlike
  // the cases just below, which are reported.
  if ((!fix && dire != "var") || key < 0 || key > 8 || key == 8) return;
  if (key == 4 || (key == 0 && (nb <= 0 || (nb >= 6 && nb <= 12)))) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined");
    return;
  }
  if (key == 0 && nb >= 19) return;
  // An atom number past the end skips the atom fields only; centre and orientation are still
  // handled.
  const bool has_atom = na <= atom_count(m);
  const auto i = static_cast<std::size_t>(na - 1);
  const bool pos = key == 1 || key == 5 || (key == 0 && nb <= 3);
  const bool occ = key == 2 || key == 5 || (key == 0 && nb == 5);
  const bool biso = key == 3 || key == 5 || (key == 0 && nb == 4);
  const bool cent = key == 6 || key == 5 || (key == 0 && nb >= 13 && nb <= 15);
  const bool orie = key == 7 || key == 5 || (key == 0 && nb >= 16 && nb <= 18);
  // 0 stands for the whole group. With key 0 and nb = 14 only the second centre coordinate passes
  // the filters below.
  const int member = key == 0 ? nb : 0;
  const detail::Code_Bounds b{low, high, step, cond};
  auto remove = [&](const int& code) {
    if (code != 0) Delete_Code_Molecule(code, m);
  };
  auto vary_scalar = [&](float value, float& mult, int& code, std::string_view name, std::string_view lab, int owner,
                         int condition) {
    // A field that already has a code keeps its parameter, bounds and multiplier, so repeating a
    // VARY adds nothing.
    if (code != 0) return;
    if (!detail::register_parameter(value, name, lab, b.low, b.high, b.step, condition, owner)) return;
    mult = 1.0f;
    // Read after the registration, when the count is the number of the new parameter. If the
    // registration fails, code and multiplier stay as they were.
    code = Refinable_Count;
  };
  if (has_atom) {
    const std::string lab(m.Atom_Label[i].trimmed());
    if (pos)
      for (std::size_t k = 0; k < 3 && !RefCodes_Error; ++k) {
        if (member != 0 && static_cast<int>(k) + 1 != member) continue;
        if (fix) {
          // The code is read afresh for each coordinate because every removal renumbers the rest.
          // Codes 4, 5, 6 turn into 0, 4, 5, then 0, 0, 4, then all zero; numbers saved before the
          // loop would hit the wrong parameters.
          remove(m.Atom_Coor_Code[i][k]);
          continue;
        }
        // Tested on each pass, since the call below receives the codes of all three coordinates
        // and may have changed this one while treating an earlier coordinate.
        if (m.Atom_Coor_Code[i][k] != 0) continue;
        Vec3<float> site{};
        if (!detail::molecule_site_position(m, i, spg, cell, site)) return;
        detail::vary_site_coordinate(site, m.Atom_Coor[i], m.Atom_Coor_Code[i], m.Atom_Coor_Mult[i], k, lab, b, na,
                                     spg);
      }
    if (occ && !RefCodes_Error) {
      if (fix) remove(m.Atom_Occ_Code[i]);
      else vary_scalar(m.Atom_Occ[i], m.Atom_Occ_Mult[i], m.Atom_Occ_Code[i], "Occ_", lab, na, cond);
    }
    if (biso && !RefCodes_Error) {
      if (fix) remove(m.Atom_Biso_Code[i]);
      else vary_scalar(m.Atom_Biso[i], m.Atom_Biso_Mult[i], m.Atom_Biso_Code[i], "B_", lab, na, cond);
    }
  }
  if (RefCodes_Error) return;
  // The rigid body does not depend on the atom: one call per atom creates or
  // removes it once.
  for (int g = 0; g < 2 && !RefCodes_Error; ++g) {
    if ((g == 0 && !cent) || (g == 1 && !orie)) continue;
    for (int k = 0; k < 3; ++k) {
      const int nbk = (g == 0 ? 13 : 16) + k;
      if (member != 0 && member != nbk) continue;
      // Fields 13 to 15 are the centre and 16 to 18 the orientation, so the pointers are never
      // null here.
      auto [code, mult] = field(m, 0, nbk);
      if (fix) {
        remove(*code);
        continue;
      }
      const std::string_view suffix = key == 5 ? (g == 0 ? "entre_Mol" : "Orient_Mol") : "Mol";
      const float value = g == 0 ? m.XCentre[static_cast<std::size_t>(k)] : m.Orient[static_cast<std::size_t>(k)];
      // Owner 0 marks a parameter that belongs to no atom. The condition reaches the orientation
      // only under key 7; under key 5 or a single code name it is registered with 0.
      vary_scalar(value, *mult, *code, Atom_Code_Names[static_cast<std::size_t>(nbk - 1)], suffix, 0,
                  g == 0 || key == 7 ? cond : 0);
      if (RefCodes_Error) return;
    }
  }
}

// The text takes one of three forms: blank for every atom without bounds, numbers only for every
// atom with those bounds, or terms that may each be followed by their own numbers. In the first
// two forms a molecule without atoms gets no call at all, so its centre and orientation stay
// untouched too.
void Read_Code_Line_Molecule(int key, std::string_view dire, std::string_view text, Molecule_Type& m,
                             const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type* cell) {
  Clear_Error_RefCodes();
  const int na = atom_count(m);
  if (textio::is_blank(text)) {
    for (int a = 1; a <= na; ++a) Set_Code_Molecule(key, dire, a, 0, 0.0f, 0.0f, 0.0f, 0, m, spg, cell);
    return;
  }
  const detail::Words w(text);
  if (!w.any_term) {
    detail::Code_Bounds b;
    if (!detail::bounds_of_numbers(text, b)) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Only numbers in ", textio::trim(text));
      return;
    }
    for (int a = 1; a <= na; ++a) Set_Code_Molecule(key, dire, a, 0, b.low, b.high, b.step, b.cond, m, spg, cell);
    return;
  }
  for (int i = 0; i < w.n; ++i) {
    // Numbers are picked up through bounds_after by the term in front of them; any that stand
    // before the first term are passed over.
    if (w.number[static_cast<std::size_t>(i)]) continue;
    const std::string_view word = w[i];
    int nb = 0;
    // The code name is checked even when a key is given, although its number is then dropped.
    // Under key 0 a bare label leaves nb at 0, which Set_Code_Molecule reports as an undefined
    // option.
    if (word.find('_') != std::string_view::npos) {
      nb = detail::code_name_number(word);
      if (nb == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", word);
        return;
      }
    }
    const int atom = find_label(m, detail::label_part(word));
    if (atom == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", textio::trim(text));
      return;
    }
    const detail::Code_Bounds b = w.bounds_after(i);
    Set_Code_Molecule(key, dire, atom, key == 0 ? nb : 0, b.low, b.high, b.step, b.cond, m, spg, cell);
    // Stop here, because the next call would clear the error.
    if (RefCodes_Error) return;
  }
}

// Ties the fields of the later words to the parameter of the first word, which must already be
// refined. Terms are handled from left to right, and those ahead of a faulty one stay tied.
void Read_Equal_Line_Molecule(std::string_view text, Molecule_Type& m) {
  Clear_Error_RefCodes();
  const detail::Words w(text);
  if (w.n < 2) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "EQUAL keyword needs two labels: ", textio::trim(text));
    return;
  }
  const std::string ref(w[0]);
  if (ref.find('_') == std::string::npos) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The name ", ref, " does not fit any known code-name of Tavelox");
    return;
  }
  const int ref_atom = find_label(m, detail::label_part(ref));
  const int ref_nb = detail::code_name_number(ref);
  if (ref_nb == 0 || ref_nb >= 19) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for parameter name: ", ref);
    return;
  }
  // Only fields 1 to 5 need an atom. With the range checks around it, this ensures that field()
  // returns real pointers, which are then used without a null test.
  if (ref_nb <= 5 && ref_atom == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible relation: ", ref);
    return;
  }
  if (ref_nb >= 6 && ref_nb <= 12) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible Code-name for parameter name: ", ref);
    return;
  }
  auto [ref_code, ref_mult] = field(m, ref_atom, ref_nb);
  if (*ref_code == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "No refinable parameter was selected for ", ref);
    return;
  }
  const float m1 = *ref_mult;
  int i = 1;
  while (i < w.n) {
    const std::string term(w[i]);
    ++i;
    if (term.find('_') == std::string::npos) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "No Tavelox code-name was found for ", term);
      return;
    }
    const int at = find_label(m, detail::label_part(term));
    const int nb = detail::code_name_number(term);
    if (nb == 0 || nb >= 19) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", term);
      return;
    }
    float factor = m1;
    // A number after a term replaces the multiplier and is not scaled by that of the reference.
    // With a reference multiplier of 0.5, "Occ_A Occ_B 2 Occ_C" gives B 2 and C 0.5. A second
    // number in a row would be read as a term and refused for lack of a "_".
    if (i < w.n && w.number[static_cast<std::size_t>(i)]) {
      float v = 0.0f;
      int iv = 0;
      detail::one_number(w[i], v, iv);
      factor = v;
      ++i;
    }
    if (nb <= 5 && at == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible relation: ", term);
      return;
    }
    if (nb >= 6 && nb <= 12) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible Code-name for ", term);
      return;
    }
    auto [code, mult] = field(m, at, nb);
    if (code == ref_code) continue;  // the reference itself
    if (*code != 0 && *code == *ref_code) {
      *mult = factor;  // already tied: removing it would unrefine the reference
      continue;
    }
    // The removal can renumber the reference itself: if this field has code 3 and the reference 7,
    // the reference becomes 6. The new code is therefore read through ref_code after the removal,
    // not from a copy taken earlier.
    if (*code != 0) Delete_Code_Molecule(*code, m);
    *mult = factor;
    *code = *ref_code;
    // Counts new ties only; changing the multiplier of an existing tie does not get here.
    ++Constraint_Count;
  }
}

void Read_RefCodes_Molecule(const structure_io::File_Lines_Type& lines, int first, int last, Molecule_Type& m,
                            const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type* cell) {
  Clear_Error_RefCodes();
  if (last < first) return;
  // A named object, so that it lives until the function returns and covers the whole reading loop.
  const detail::Scoped_Attach attach(m);
  first = std::max(first, 1);
  // Line numbers start at 1. The end is held to both the stored lines and Nlines, with a negative
  // Nlines taken as 0: for 10 stored lines, Nlines 8 and last 12, reading ends at 8.
  last = std::min(last, static_cast<int>(std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)))));
  detail::First_Error first_error;
  std::vector<std::string> pieces;
  for (int ln = first; ln <= last; ++ln) {
    const std::string_view raw = lines.Line[static_cast<std::size_t>(ln - 1)];
    std::string line = detail::work_line(raw);
    if (line.empty() || line[0] == '!') continue;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) line = std::string(textio::trim_right(line.substr(0, bang)));
    std::string head = strings::Lower_Case_Copy(line.substr(0, std::min<std::size_t>(4, line.size())));
    // Padding lets a lone "fix" match "fix " below, while "fixed" is caught by its first four
    // letters.
    head.resize(4, ' ');
    const bool fix = head == "fix " || head == "fixe";
    const bool code_line = fix || head == "vary" || head == "equa";
    if (!code_line) continue;
    // A code line must open in the first column; an indented one is refused
    // rather than passed over without a word.
    if (!raw.empty() && raw[0] == ' ') {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Code line ", ln, " starts with a blank: ", line);
      first_error.note();
      first_error.finish();
      return;
    }
    if (head == "equa") {
      strings::Cut_First_Word(line);
      Read_Equal_Line_Molecule(line, m);
      // An error in an EQUAL line is noted and reading goes on, whereas one in FIX or VARY ends
      // it. The note must come before the next line, whose reader clears the flag.
      first_error.note();
      continue;
    }
    const std::string whole = line;
    strings::Cut_First_Word(line);
    int np = 0;
    Split_Code_Operations(line, np, pieces);
    for (std::string& p : pieces) {
      const int key = detail::molecule_piece_key(p);
      if (key == 4) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "A molecule has no anisotropic parameters, line ", ln, ": ",
                  whole);
      } else {
        // A key word is cut off so that only labels and numbers remain; a piece of just "xyz"
        // becomes blank and so covers every atom. With key 0 the first word is itself a term and
        // must stay.
        if (key != 0) strings::Cut_First_Word(p);
        Read_Code_Line_Molecule(key, fix ? "fix" : "var", textio::trim_right(p), m, spg, cell);
      }
      if (RefCodes_Error) {
        first_error.note();
        first_error.finish();
        return;
      }
    }
  }
  first_error.finish();
}

}  // namespace tavelox::refcodes
