// Refinement codes: FIX and VARY of atom parameters (by key or by code name and
// label), the removal of a parameter number from an atom list, and EQUAL
// relations between atom parameters. Labels are matched whole, case ignored.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

// Turns FIX, VARY and EQUAL lines into edits of the code and multiplier that each atom parameter
// carries. A code of 0 means not refined; code n refers to entry n - 1 of the shared Param_
// arrays, and Refinable_Count is the number in use. Parameters that share a code move together,
// each scaled by its multiplier. Removing a number shifts the higher ones down, so a code must be
// read again after every removal. Failures go to RefCodes_Error, and changes made before a failure
// stay in place.
constexpr std::size_t kWords = 30;
constexpr std::size_t kWordLength = 48;  // a code name and a label of 20 characters fit whole

// The clamp keeps the returned count usable as a loop bound over the fixed array, whatever count
// comes back from the splitter.
int split(std::string_view line, std::array<std::string, kWords>& words) {
  for (auto& w : words) w.assign(kWordLength, ' ');
  int n = 0;
  strings::Split_Words(line, words, n);
  return std::clamp(n, 0, static_cast<int>(kWords));
}

// Cuts at the first underscore only, so "X_Fe1" gives "Fe1" and "X_Fe_1" gives "Fe_1". A word
// without an underscore is taken as a bare label. The result is a view into the caller's word and
// must not outlive it.
std::string_view label_of(std::string_view word) {
  word = textio::trim(word);
  const std::size_t p = word.find('_');
  return p == std::string_view::npos ? word : word.substr(p + 1);
}

// Atom numbers count from 1 here. There is no range check, so callers pass 1 to atom_count or a
// number that find_atom has returned as nonzero.
atoms::Atom_Type& atom_at(atoms::Atom_List_Type& list, int na) { return list.Atom[static_cast<std::size_t>(na - 1)]; }

// Takes the smaller of the vector's size and the declared number, with a negative number counted
// as 0, so loops up to this count stay inside the vector.
int atom_count(const atoms::Atom_List_Type& list) {
  return static_cast<int>(std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0))));
}

struct Bounds {
  float low = 0.0f, high = 0.0f, step = 0.0f;
  int cond = 0;
};

// The k-th number (0-based) of a label's numbers.
void set_bound(Bounds& b, int k, float v, int iv) {
  // The first number fills both limits, so a lone "0.2" gives low = high = 0.2 until a second
  // number replaces high. The condition is taken from the integer form of the fourth number, and
  // further numbers are ignored.
  if (k == 0) b.low = b.high = v;
  else if (k == 1) b.high = v;
  else if (k == 2) b.step = v;
  else if (k == 3) b.cond = iv;
}

// Registers the new betas of an atom after the site routine: every code above
// c0 is renumbered in order of first appearance, components sharing a code keep
// sharing it, and each new parameter is named after its leading component.
void register_new_betas(atoms::Atom_Type& a, int na, int c0, const Bounds& b) {
  std::map<int, int> renumber;
  int c = c0;
  bool ok = true;
  for (std::size_t k = 0; k < 6 && ok; ++k) {
    const int old = a.U_Code[k];
    if (old <= c0) continue;
    auto it = renumber.find(old);
    if (it != renumber.end()) {
      a.U_Code[k] = it->second;
      continue;
    }
    // The leader: the component with this code and multiplier 1 (the one the
    // others follow); the first one when none has 1.
    std::size_t lead = k;
    // Searching from k is enough: components before k that had this code have already been
    // renumbered.
    for (std::size_t j = k; j < 6; ++j)
      if (a.U_Code[j] == old && a.U_Mult[j] == 1.0f) {
        lead = j;
        break;
      }
    const float m = a.U_Mult[lead];
    // The store holds the parameter, not the component. Since component = multiplier * parameter,
    // a leader of 0.02 with multiplier 0.5 registers 0.04; a zero multiplier falls back to the
    // component itself to avoid the division.
    const float value = m != 0.0f ? a.U[lead] / m : a.U[lead];
    ok = detail::register_parameter(value, Atom_Code_Names[5 + lead], a.Lab.trimmed(), b.low, b.high, b.step, b.cond,
                                    na);
    c = Refinable_Count;
    renumber[old] = c;
    a.U_Code[k] = c;
  }
  if (!ok) {
    // What the store could not take is not refined.
    for (std::size_t k = 0; k < 6; ++k)
      if (a.U_Code[k] > Refinable_Count) {
        a.U_Code[k] = 0;
        a.U_Mult[k] = 0.0f;
      }
  }
}

// With `one` set, works on a single component (0 to 5) and does nothing if it already has a code;
// without it, all six are put forward with multiplier 1. The site routine then assigns provisional
// codes, which register_new_betas turns into entries of the store.
void vary_betas(atoms::Atom_Type& a, int na, const Bounds& b, const symmetry::SpaceGroup_Type& spg,
                std::optional<std::size_t> one) {
  if (one) {
    if (a.U_Code[*one] != 0) return;
    // The multipliers of unrefined betas still hold the pattern of an earlier
    // call; only the component asked for may take a new number (the site ties
    // its followers to it afterwards).
    for (std::size_t k = 0; k < 6; ++k)
      if (a.U_Code[k] == 0) a.U_Mult[k] = 0.0f;
    a.U_Mult[*one] = 1.0f;
  } else {
    a.U_Mult.fill(1.0f);
  }
  const int c0 = Refinable_Count;
  // The site routine advances this copy, not Refinable_Count. The global count must rise only
  // through register_parameter, or codes and store entries would no longer match.
  int count = c0;
  Beta_Codes_From_Site(a.X, a.U, spg, count, a.U_Code, a.U_Mult);
  register_new_betas(a, na, c0, b);
}

// Varies one coordinate (i from 0 to 2) and whatever the site ties to it; a coordinate that
// already has a code is left as it is. The site routine works on all three codes at once, so one
// call may also code the other coordinates.
void vary_coordinate(atoms::Atom_Type& a, int na, std::size_t i, const Bounds& b,
                     const symmetry::SpaceGroup_Type& spg) {
  if (a.X_Code[i] != 0) return;
  a.X_Mult[i] = 1.0f;
  const int c0 = Refinable_Count;
  int count = c0;
  Position_Codes_From_Site(a.X, spg, count, a.X_Code, a.X_Mult);
  // Numbers handed out to coordinates that ended fixed or tied are given back:
  // only codes that survived are registered, in order.
  std::map<int, int> renumber;
  // Example: with c0 = 4 and provisional codes 5, 7, 5, the first 5 is registered as 5, the 7
  // becomes 6, and the last 5 finds its entry in the map and stays 5. Codes up to c0 belong to
  // earlier parameters and are skipped.
  bool ok = true;
  for (std::size_t k = 0; k < 3; ++k) {
    const int old = a.X_Code[k];
    if (old <= c0) continue;
    auto it = renumber.find(old);
    if (it != renumber.end()) {
      a.X_Code[k] = it->second;
      continue;
    }
    if (ok) ok = detail::register_parameter(a.X[k], Atom_Code_Names[k], a.Lab.trimmed(), b.low, b.high, b.step,
                                            b.cond, na);
    // Once the store has refused a parameter, this and each later new code is cleared with its
    // multiplier, so no coordinate keeps a provisional number without an entry. Coordinates tied
    // to one registered before the failure still get its number.
    if (!ok) {
      a.X_Code[k] = 0;
      a.X_Mult[k] = 0.0f;
      continue;
    }
    renumber[old] = Refinable_Count;
    a.X_Code[k] = Refinable_Count;
  }
  // Must come after the renumbering, because the offsets are worked out from the final codes and
  // the values stored under them.
  detail::note_locus_offsets(a, na);
}

// Code and multiplier are written only after registration succeeds, so a refused parameter leaves
// the atom unchanged. The multiplier is 1 because the stored value is the atom's own value.
void vary_scalar(float value, float& m, int& code, std::string_view name, std::string_view lab, int na,
                 const Bounds& b) {
  if (code != 0) return;
  if (!detail::register_parameter(value, name, lab, b.low, b.high, b.step, b.cond, na)) return;
  m = 1.0f;
  code = Refinable_Count;
}

// The codes that FIX with key 1..5 removes from one atom, in the order of the deletions.
template <typename F>
void for_fixed_codes(int key, atoms::Atom_Type& a, F f) {
  if (key == 1 || key == 5)
    for (auto& c : a.X_Code) f(c);
  if (key == 2 || key == 5) f(a.Occ_Code);
  if (key == 3 || key == 5) f(a.Biso_Code);
  if (key == 4 || key == 5)
    for (auto& c : a.U_Code) f(c);
}

// FIX of a key for every atom at once: the same result as deleting the codes
// one after the other (the survivors keep their order and are renumbered), in
// one pass over the list and the store instead of one per parameter.
void fix_all_atoms(int key, atoms::Atom_List_Type& list) {
  const int count = Refinable_Count;
  // Indexed by the code itself, so slot 0 stays unused. A number is marked if one of the selected
  // items carries it, and it then disappears from every item that shares it: fixing Biso also
  // frees an occupancy tied to the same code.
  std::vector<char> dropped(static_cast<std::size_t>(std::max(count, 0)) + 1, 0);
  bool any = false;
  for (int i = 1; i <= atom_count(list); ++i)
    for_fixed_codes(key, atom_at(list, i), [&](int& c) {
      if (c >= 1 && c <= count) {
        dropped[static_cast<std::size_t>(c)] = 1;
        any = true;
      }
    });
  if (!any) return;
  std::vector<int> renumber(dropped.size(), 0);
  int kept = 0;
  // Example: with five parameters and 2 and 4 dropped, renumber becomes 0, 1, 0, 2, 0, 3 and
  // entries 3 and 5 move to places 2 and 3. The target never lies beyond the source, so copying
  // upwards in place overwrites no entry that is still to be read.
  for (int c = 1; c <= count; ++c) {
    if (dropped[static_cast<std::size_t>(c)]) continue;
    renumber[static_cast<std::size_t>(c)] = ++kept;
    const auto to = static_cast<std::size_t>(kept - 1), from = static_cast<std::size_t>(c - 1);
    if (to == from) continue;
    Param_Value[to] = Param_Value[from];
    Param_Std[to] = Param_Std[from];
    Param_Shift[to] = Param_Shift[from];
    Param_Name[to] = Param_Name[from];
    Param_Bounds[to] = Param_Bounds[from];
    Param_Condition[to] = Param_Condition[from];
    Param_Owner[to] = Param_Owner[from];
  }
  // Blanks the freed tail, here places 4 and 5, so that no old name, bounds or owner remains
  // behind the new count.
  for (auto k = static_cast<std::size_t>(kept); k < static_cast<std::size_t>(count); ++k) {
    Param_Value[k] = Param_Std[k] = Param_Shift[k] = 0.0f;
    Param_Name[k] = "";
    Param_Bounds[k] = {};
    Param_Condition[k] = Param_Owner[k] = 0;
  }
  Refinable_Count = kept;
  // This list is passed as the one to skip because the loop below renumbers it. Being treated
  // twice would map codes that are already new through the table again.
  detail::renumber_attached(renumber, &list);
  // Uses the old count as its range, since the atoms still hold old codes at this point. A dropped
  // code becomes 0 together with its multiplier, while a survivor keeps its multiplier.
  auto apply = [&](int& c, float& m) {
    if (c < 1 || c > count) return;
    const int r = renumber[static_cast<std::size_t>(c)];
    if (r == 0) m = 0.0f;
    c = r;
  };
  for (int i = 1; i <= atom_count(list); ++i) {
    auto& a = atom_at(list, i);
    for (std::size_t k = 0; k < 3; ++k) apply(a.X_Code[k], a.X_Mult[k]);
    apply(a.Biso_Code, a.Biso_Mult);
    apply(a.Occ_Code, a.Occ_Mult);
    for (std::size_t k = 0; k < 6; ++k) apply(a.U_Code[k], a.U_Mult[k]);
  }
}

}  // namespace

// Clears code n on all atoms, then closes the gap: with n = 3, codes 3, 4, 5 become 0, 3, 4. The
// order matters, because lowering first would turn 4 into 3 and have it cleared as well. n has to
// be passed by value: callers hand in a code that lives in this same list and is set to 0 during
// the first pass.
void Delete_Code_Atoms(int n, atoms::Atom_List_Type& list) {
  bool found = false;
  const int na = atom_count(list);
  auto drop = [&](int& code, float& m) {
    if (code == n) {
      code = 0;
      m = 0.0f;
      found = true;
    }
  };
  for (int i = 1; i <= na; ++i) {
    auto& a = atom_at(list, i);
    for (std::size_t k = 0; k < 3; ++k) drop(a.X_Code[k], a.X_Mult[k]);
    drop(a.Biso_Code, a.Biso_Mult);
    drop(a.Occ_Code, a.Occ_Mult);
    for (std::size_t k = 0; k < 6; ++k) drop(a.U_Code[k], a.U_Mult[k]);
  }
  for (int i = 1; i <= na; ++i) {
    auto& a = atom_at(list, i);
    auto lower = [&](int& code) {
      if (code > n) --code;
    };
    for (auto& c : a.X_Code) lower(c);
    lower(a.Biso_Code);
    lower(a.Occ_Code);
    for (auto& c : a.U_Code) lower(c);
  }
  if (found) detail::remove_parameter(n, &list);
}

// Key 0 picks one item through nb: 1 to 3 coordinates, 4 Biso, 5 occupancy, 6 to 11 single betas,
// 12 all six betas. Keys 1 to 5 pick a group (coordinates, occupancy, Biso, betas, everything) and
// ignore nb. Only the exact lower-case words "fix" and "var" act; another word, or a negative key
// or nb, returns without an error.
void Set_Code_Atoms(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                    atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type& spg) {
  Clear_Error_RefCodes();
  if (na < 1) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of atom no defined");
    return;
  }
  if (na > atom_count(list)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Number of atom no defined: ", na);
    return;
  }
  if (key < 0 || nb < 0) return;
  auto& a = atom_at(list, na);
  const Bounds b{low, high, step, cond};

  if (dire == "fix") {
    // Takes the code by reference so that each call sees its present value. With coordinate codes
    // 4, 5, 6, deleting 4 leaves 0, 4, 5, so the next call must delete 4, not 5. If all three
    // share code 4, the first call clears them all and the other two find 0 and do nothing.
    auto del = [&](const int& code) {
      if (code != 0) Delete_Code_Atoms(code, list);
    };
    auto del_x = [&] {
      for (std::size_t k = 0; k < 3; ++k) del(a.X_Code[k]);
    };
    auto del_u = [&] {
      for (std::size_t k = 0; k < 6; ++k) del(a.U_Code[k]);
    };
    switch (key) {
      case 0:
        if (nb == 0) {
          set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined");
        } else if (nb <= 3) {
          del(a.X_Code[static_cast<std::size_t>(nb - 1)]);
        } else if (nb == 4) {
          del(a.Biso_Code);
        } else if (nb == 5) {
          del(a.Occ_Code);
        } else if (nb <= 11) {
          del(a.U_Code[static_cast<std::size_t>(nb - 6)]);
        } else if (nb == 12) {
          del_u();
        } else {
          set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined for this type of variable ");
        }
        break;
      case 1: del_x(); break;
      case 2: del(a.Occ_Code); break;
      case 3: del(a.Biso_Code); break;
      case 4: del_u(); break;
      case 5:
        del_x();
        del(a.Occ_Code);
        del(a.Biso_Code);
        del_u();
        break;
      default:
        set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible information for this type of variable ");
    }
    return;
  }
  if (dire != "var") return;

  const std::string lab(a.Lab.trimmed());
  auto vary_x = [&] {
    // A coordinate coded by an earlier turn, because the site ties it, is skipped inside
    // vary_coordinate. The loop stops at the first error.
    for (std::size_t i = 0; i < 3 && !RefCodes_Error; ++i) vary_coordinate(a, na, i, b, spg);
  };
  switch (key) {
    case 0:
      if (nb == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option not defined");
      } else if (nb <= 3) {
        vary_coordinate(a, na, static_cast<std::size_t>(nb - 1), b, spg);
      } else if (nb == 4) {
        vary_scalar(a.Biso, a.Biso_Mult, a.Biso_Code, "B_", lab, na, b);
      } else if (nb == 5) {
        vary_scalar(a.Occ, a.Occ_Mult, a.Occ_Code, "Occ_", lab, na, b);
      } else if (nb <= 11) {
        vary_betas(a, na, b, spg, static_cast<std::size_t>(nb - 6));
      } else if (nb == 12) {
        vary_betas(a, na, b, spg, std::nullopt);
      } else {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Option Not defined by this type of variables");
      }
      break;
    case 1: vary_x(); break;
    case 2: vary_scalar(a.Occ, a.Occ_Mult, a.Occ_Code, "Occ_", lab, na, b); break;
    case 3: vary_scalar(a.Biso, a.Biso_Mult, a.Biso_Code, "B_", lab, na, b); break;
    case 4: vary_betas(a, na, b, spg, std::nullopt); break;
    case 5:
      vary_x();
      if (!RefCodes_Error) vary_scalar(a.Occ, a.Occ_Mult, a.Occ_Code, "Occ_", lab, na, b);
      if (!RefCodes_Error) vary_scalar(a.Biso, a.Biso_Mult, a.Biso_Code, "B_", lab, na, b);
      // Key 5 leaves the betas alone as soon as one of them has a code, since varying all six
      // resets every multiplier to 1 and would spoil an existing relation. Key 4 has no such test.
      if (!RefCodes_Error && std::all_of(a.U_Code.begin(), a.U_Code.end(), [](int c) { return c == 0; }))
        vary_betas(a, na, b, spg, std::nullopt);
      break;
    default:
      set_error(RefCodes_Error, RefCodes_Error_Text, "Option Not defined by this type of variables");
  }
}

// Accepts three forms: a blank line (all atoms, no limits), numbers only (all atoms, common
// limits), or labels each followed by its own numbers.
void Read_Code_Line_Atoms(int key, std::string_view dire, std::string_view line, atoms::Atom_List_Type& list,
                          const symmetry::SpaceGroup_Type& spg) {
  Clear_Error_RefCodes();
  const int na = atom_count(list);
  if (textio::is_blank(line)) {
    // Removal of a whole group takes the single pass over the list. Varying has to go atom by
    // atom, so new parameters are numbered in atom order.
    if (dire == "fix" && key >= 1 && key <= 5) {
      fix_all_atoms(key, list);
      return;
    }
    for (int i = 1; i <= na; ++i) Set_Code_Atoms(key, dire, i, 0, 0.0f, 0.0f, 0.0f, 0, list, spg);
    return;
  }
  std::array<std::string, kWords> words;
  const int nw = split(line, words);
  std::array<bool, kWords> is_label{};
  bool any_label = false;
  for (int i = 0; i < nw; ++i) {
    float v = 0.0f;
    int iv = 0;
    // Whatever does not read as exactly one number counts as a label, so an atom label made of
    // digits alone would be taken as a number.
    is_label[static_cast<std::size_t>(i)] = !detail::one_number(words[static_cast<std::size_t>(i)], v, iv);
    any_label = any_label || is_label[static_cast<std::size_t>(i)];
  }
  if (!any_label) {
    std::array<float, 5> vals{};
    std::array<int, 5> ivals{};
    int n = 0;
    strings::GETNUM(line, vals, ivals, n);
    // One to four numbers are accepted: low, high, step and condition. FIX goes through the same
    // check although it does not use the values.
    if (n < 1 || n > 4 || strings::Strings_Error) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Only numbers in ", textio::trim(line));
      return;
    }
    Bounds b;
    for (int k = 0; k < n; ++k) set_bound(b, k, vals[static_cast<std::size_t>(k)], ivals[static_cast<std::size_t>(k)]);
    if (dire == "fix" && key >= 1 && key <= 5) {
      fix_all_atoms(key, list);
      return;
    }
    for (int i = 1; i <= na; ++i) Set_Code_Atoms(key, dire, i, 0, b.low, b.high, b.step, b.cond, list, spg);
    return;
  }
  for (int i = 0; i < nw; ++i) {
    // Numbers ahead of the first label belong to no term and are skipped; those after a label are
    // consumed by the inner loop below.
    if (!is_label[static_cast<std::size_t>(i)]) continue;
    const std::string_view word = textio::trim(words[static_cast<std::size_t>(i)]);
    int nb = 0;
    if (word.find('_') != std::string_view::npos) {
      // The code name must be known even for keys 1 to 5, which then ignore nb. A bare label keeps
      // nb = 0, which Set_Code_Atoms rejects when the key is 0.
      nb = detail::code_name_number(word);
      if (nb == 0) {
        set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", word);
        return;
      }
    }
    const int atom = detail::find_atom(label_of(word), list);
    if (atom == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", textio::trim(line));
      return;
    }
    Bounds b;
    int k = 0;
    // Example: "X_Fe1 0.1 0.3 0.01 1 Occ_O2" gives Fe1 low 0.1, high 0.3, step 0.01 and condition
    // 1, while O2 gets zeros because no number follows it.
    for (int j = i + 1; j < nw && !is_label[static_cast<std::size_t>(j)]; ++j, ++k) {
      float v = 0.0f;
      int iv = 0;
      detail::one_number(words[static_cast<std::size_t>(j)], v, iv);
      set_bound(b, k, v, iv);
    }
    Set_Code_Atoms(key, dire, atom, nb, b.low, b.high, b.step, b.cond, list, spg);
    // Leaving at once preserves the error, since the next Set_Code_Atoms call would clear it.
    // Terms already handled stay applied.
    if (RefCodes_Error) return;
  }
}

// ---------------------------------------------------------------------------
// EQUAL
// ---------------------------------------------------------------------------

namespace {

// Code and multiplier of an atom item (code name 1..11).
std::pair<int*, float*> item_of(atoms::Atom_Type& a, int nb) {
  // Valid for nb 1 to 11 only; 12 would index past the six betas, so callers treat it separately.
  // The pointers lead into the atom itself, so renumbering by a later deletion shows through them.
  if (nb >= 1 && nb <= 3) return {&a.X_Code[static_cast<std::size_t>(nb - 1)], &a.X_Mult[static_cast<std::size_t>(nb - 1)]};
  if (nb == 4) return {&a.Biso_Code, &a.Biso_Mult};
  if (nb == 5) return {&a.Occ_Code, &a.Occ_Mult};
  return {&a.U_Code[static_cast<std::size_t>(nb - 6)], &a.U_Mult[static_cast<std::size_t>(nb - 6)]};
}

}  // namespace

// The first word is the reference and must already be refined; each later word is a term tied to
// it, optionally followed by a factor. "X_Fe1 X_O1 X_O2 -1" gives O1 the reference's own
// multiplier and O2 the multiplier -1. Terms are handled from left to right, and those before a
// faulty one remain tied.
void Read_Equal_Line_Atoms(std::string_view line, atoms::Atom_List_Type& list) {
  Clear_Error_RefCodes();
  std::array<std::string, kWords> words;
  const int nw = split(line, words);
  auto word = [&](int i) { return textio::trim(words[static_cast<std::size_t>(i)]); };
  if (nw < 2) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "EQUAL keyword needs two labels: ", textio::trim(line));
    return;
  }
  const std::string_view ref = word(0);
  if (ref.find('_') == std::string_view::npos) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The name ", ref, " does not fit any known code-name of Tavelox");
    return;
  }
  const int ref_atom = detail::find_atom(label_of(ref), list);
  if (ref_atom == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", textio::trim(line));
    return;
  }
  const int ref_nb = detail::code_name_number(ref);
  if (ref_nb == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for parameter name: ", ref);
    return;
  }
  if (ref_nb >= 13) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible Code-name for parameter name: ", ref);
    return;
  }
  const std::string ref_word(ref);
  // Code name 12 stands for six codes, not one, so as a reference it counts as unrefined and ends
  // in the error below.
  const int c1 = ref_nb == 12 ? 0 : *item_of(atom_at(list, ref_atom), ref_nb).first;
  const float m1 = ref_nb == 12 ? 0.0f : *item_of(atom_at(list, ref_atom), ref_nb).second;
  if (c1 == 0) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "No refinable parameter was selected for ", ref);
    return;
  }
  // Ties one item to the reference item's present code (read after any removal).
  auto tie = [&](int& code, float& m, float factor, int& ref_code) {
    if (code == ref_code) {
      // Already the reference's own parameter (or tied to it): removing it
      // would remove the reference itself.
      if (&code != &ref_code) m = factor;
      return;
    }
    // Example: an item with code 3 tied to a reference with code 7. Deleting 3 lowers the
    // reference to 6, and since ref_code is a reference to that code, the item receives 6. A copy
    // taken beforehand would still say 7 and name a different parameter or none.
    if (code != 0) Delete_Code_Atoms(code, list);
    m = factor;
    code = ref_code;
  };
  int i = 1;
  while (i < nw) {
    const std::string term(word(i));
    ++i;
    if (term.find('_') == std::string::npos) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "No Tavelox code-name was found for ", term);
      return;
    }
    const int at = detail::find_atom(label_of(term), list);
    if (at == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " Atom label not found for ", term);
      return;
    }
    const int nb = detail::code_name_number(term);
    if (nb == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Code-name not found for ", term);
      return;
    }
    if (nb >= 13) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible Code-name for parameter name: ", ref_word);
      return;
    }
    float factor = m1;
    bool explicit_factor = false;
    if (i < nw) {
      float v = 0.0f;
      int iv = 0;
      // A number is used up only directly after a term. A second number, or one right after the
      // reference word, is read as a term and fails for want of an underscore.
      if (detail::one_number(word(i), v, iv)) {
        factor = v;
        explicit_factor = true;
        ++i;
      }
    }
    auto& a = atom_at(list, at);
    auto& r = atom_at(list, ref_atom);
    if (nb <= 11) {
      auto [code, m] = item_of(a, nb);
      int& ref_code = *item_of(r, ref_nb).first;
      tie(*code, *m, factor, ref_code);
      ++Constraint_Count;
    } else {
      // Each component follows the reference atom's component with that
      // atom's own pattern of multipliers, scaled by the term's factor.
      for (std::size_t k = 0; k < 6; ++k) {
        int& ref_code = r.U_Code[k];
        // Where the reference atom does not refine a component, the tied atom ends with code and
        // multiplier 0 there too. When both are the same atom, nothing is changed.
        if (ref_code == 0) {
          if (a.U_Code[k] != 0 && !(&a == &r)) Delete_Code_Atoms(a.U_Code[k], list);
          if (&a != &r) {
            a.U_Code[k] = 0;
            a.U_Mult[k] = 0.0f;
          }
          continue;
        }
        // Dividing by m1 makes the factor count relative to the named reference item: with m1 =
        // 0.5 and factor 2 the scale is 4, so that item's own component gets 0.5 * 4 = 2 and the
        // others keep their proportions. Without a factor the pattern is copied unscaled.
        const float scale = explicit_factor ? factor / (m1 != 0.0f ? m1 : 1.0f) : 1.0f;
        const float fk = r.U_Mult[k] * scale;
        tie(a.U_Code[k], a.U_Mult[k], fk, ref_code);
      }
      Constraint_Count += 6;
    }
  }
}

namespace detail {

// Grows the table on demand and resets each coordinate's entry first, so a tie that no longer
// exists leaves partner = -1 rather than an old offset.
void note_locus_offsets(const atoms::Atom_Type& a, int na) {
  if (na < 1) return;
  const auto i = static_cast<std::size_t>(na - 1);
  if (locus_offsets.size() <= i) locus_offsets.resize(i + 1);
  for (std::size_t k = 0; k < 3; ++k) {
    Locus_Offset& o = locus_offsets[i][k];
    o = {};
    const int c = a.X_Code[k];
    if (c <= 0 || c > Refinable_Count || static_cast<std::size_t>(c) > Param_Value.size()) continue;
    // Finds the first coordinate with this code. The search needs no bound, because it stops at k
    // at the latest.
    std::size_t j = 0;
    while (a.X_Code[j] != c) ++j;
    if (j == k) continue;  // the coordinate that holds the parameter itself
    // The loci's constants are multiples of 1/24 (1/8, 1/4, 1/3, ...); the
    // start is on its site within the site test's tolerance.
    const double d = static_cast<double>(a.X[k]) - static_cast<double>(a.X_Mult[k]) * Param_Value[c - 1];
    const double r = std::round(d * 24.0) / 24.0;
    o.offset = static_cast<float>(std::fabs(d - r) < 1.0e-3 ? r : d);
    o.mult = a.X_Mult[k];
    o.partner = static_cast<int>(j);
  }
}

}  // namespace detail

}  // namespace tavelox::refcodes
