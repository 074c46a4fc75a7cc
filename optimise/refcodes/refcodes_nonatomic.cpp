// Refinement codes of the non-atomic parameters (scale factors, cell, profile,
// size, strain, extinction, background): GFIX / GVARY lines, the selection of
// entries by key or label, and the cell by crystal system.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

// Gives entries of the non-atomic list a parameter number and a multiplier, or takes them away
// again. Read_RefCodes_NonAtomic cuts a line into pieces and finds the key of each,
// Read_Code_Line_NonAtomic separates labels from bounds, and Set_Code_NonAtomic picks the entries
// and changes them. Code 0 means not refined; other codes number the parameters from 1 in step
// with the shared Refinable_Count, and a deletion closes the gap. These three functions clear
// RefCodes_Error on entry, so a caller must test it before the next call.
const std::array<std::string_view, 86> NonAtomic_Split_Names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell", "Up", "Vp", "Wp",
    "Xp", "Yp", "Xfract", "Size", "Gsize", "Strain", "LStrain", "Qbroad", "Qdamp", "delta1", "delta2",
    "Lratio", "Sratio", "Zero", "Diff1", "Diff2", "eta", "sig2", "sig1", "sig0", "gamm2", "gamm1",
    "gamm0", "alph0", "alph1", "beta0", "beta1", "kappa", "Bover", "Abs1", "Abs2", "Extinct", "BCExt1",
    "BCExt2", "Ext11", "Ext22", "Ext33", "Ext12", "Ext13", "Ext23", "S400", "S040", "S004", "S220",
    "S202", "S022", "S211", "S121", "S112", "S310", "S301", "S130", "S103", "S013", "S031", "Sizh2",
    "Sizk2", "Sizl2", "Siz2hk", "Siz2hl", "Siz2kl", "kx", "ky", "kz", "bkg", "bkg_", "kx_", "ky_",
    "kz_", "Sc_", "sycos", "sysin", "Dom_", "sycos_", "sysin_"};

namespace {

// The position in this table plus one is the key that selected() switches on, so both must change
// together. Key 0 stands for an entry given by its own name.
constexpr std::array<std::string_view, 8> kNonAtomicKeys = {"bkg", "cell", "uvw", "asize",
                                                             "astrain", "extinct", "scalefs", "all"};

// Npar may disagree with the size of Par; the smaller one wins and a negative Npar counts as 0,
// which keeps the loops inside the vector.
int entry_count(const NonAtomic_Parameter_List_Type& list) {
  return static_cast<int>(std::min(list.Par.size(), static_cast<std::size_t>(std::max(list.Npar, 0))));
}

std::string lower_name(const NonAtomic_Parameter_Type& p) {
  return strings::Lower_Case_Copy(textio::trim(p.Name.view()));
}

// 3 and -3 both give "03", 12 gives "12", and no number gives two blanks.
std::string tag_of(std::optional<int> n) {
  if (!n) return "  ";
  // Two digits with a leading zero; a number of three or more digits whole.
  std::string t = std::to_string(std::abs(*n));
  if (t.size() < 2) t.insert(0, 1, '0');
  return t;
}

// Entry selection of a key in either mode (FIX: fix true).
bool selected(int key, bool fix, const std::string& nm, const std::string& tag, bool tagged) {
  // Expects nm in lower case. Only the cell key looks at the tag; the other keys take matching
  // entries whatever their number. The names tested are prefixes in most cases, so "siz" covers
  // Size as well as Sizh2.
  switch (key) {
    case 1: return nm.starts_with("bkg");
    case 2: return nm.find("cell") != std::string::npos && (!tagged || nm.find(tag) != std::string::npos);
    case 3: return nm == "up" || nm == "vp" || nm == "wp";
    case 4: return nm.starts_with("siz") || nm.starts_with("gsiz");
    case 5: return nm.starts_with("str") || nm.starts_with("lstr");
    // BCExt entries are released by a FIX of this key but are not picked up by a VARY.
    case 6: return nm.starts_with("ext") || (fix && nm.starts_with("bcext"));
    case 7: return nm.starts_with("sc");
    case 8: return true;
    default: return false;
  }
}

struct Vary_Args {
  float low, high, step;
  int cond;
};

// i counts from 1 and is also passed on as the owner of the parameter. Registration comes first
// because it sets Refinable_Count, which becomes the code; when it fails the entry keeps its old
// code and multiplier.
bool vary_entry(NonAtomic_Parameter_List_Type& list, int i, const Vary_Args& a) {
  auto& p = list.Par[static_cast<std::size_t>(i - 1)];
  if (!detail::register_parameter(p.Value, "", p.Name.trimmed(), a.low, a.high, a.step, a.cond, i)) return false;
  p.Code = Refinable_Count;
  p.Mult = 1.0f;
  return true;
}

// The cell of a crystal system; entries k..k+5 are a, b, c, alpha, beta, gamma.
// An entry that has a code keeps it, so a second reading adds nothing.
void vary_cell(NonAtomic_Parameter_List_Type& list, std::string_view system, std::optional<int> n,
               const Vary_Args& va) {
  const std::string tag = tag_of(n);
  int k = 0;
  for (int i = 1; i <= entry_count(list) && k == 0; ++i) {
    const std::string nm = lower_name(list.Par[static_cast<std::size_t>(i - 1)]);
    // Only the first entry is found by name. The five after it are taken by position, so the list
    // must hold the six cell entries together and in order.
    if (nm.find("cell") != std::string::npos && (!n || nm.find(tag) != std::string::npos)) k = i;
  }
  if (k == 0) return;
  const std::size_t blank = system.find(' ');
  // The text must be a system name, a blank and possibly more; a single word leaves the list
  // unchanged and sets no error.
  if (blank == std::string_view::npos) return;
  const std::string_view word = system.substr(0, blank);
  const std::string_view axis = system.substr(blank + 1, std::min<std::size_t>(5, system.size() - blank - 1));
  // Per entry: 'n' new, 't' tied to a, '9' 90 degrees, '1' 120 degrees, '-' unchanged.
  std::string_view plan;
  if (word == "Triclinic") plan = "nnnnnn";
  else if (word == "Monoclinic") {
    // The letter found among the five characters after the blank names the unique axis, and its
    // angle stays free: "Monoclinic b" varies beta and holds alpha and gamma at 90. Without a
    // letter the angles are not touched.
    if (axis.find('b') != std::string_view::npos) plan = "nnn9n9";
    else if (axis.find('c') != std::string_view::npos) plan = "nnn99n";
    else if (axis.find('a') != std::string_view::npos) plan = "nnnn99";
    else plan = "nnn---";
  } else if (word == "Orthorhombic") plan = "nnn999";
  else if (word == "Tetragonal") plan = "ntn999";
  else if (word == "Trigonal" || word == "Hexagonal") plan = "ntn991";
  else if (word == "Cubic") plan = "ntt999";
  else return;
  // Tested before anything is written, so a short list is left as it was. With k = 3 and 7
  // entries, 8 > 7 fails and the message reports 5 entries.
  if (k + 5 > entry_count(list)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "The cell needs six entries from ",
              list.Par[static_cast<std::size_t>(k - 1)].Name.trimmed(), ": the list has ", entry_count(list) - k + 1);
    return;
  }
  auto entry = [&](int j) -> NonAtomic_Parameter_Type& { return list.Par[static_cast<std::size_t>(k - 1 + j)]; };
  // Values are set for all six entries before any code, so the metric obeys the system even if a
  // registration fails later.
  for (int j = 0; j < 6; ++j) {
    if (plan[static_cast<std::size_t>(j)] == 't') entry(j).Value = entry(0).Value;
    if (plan[static_cast<std::size_t>(j)] == '9') entry(j).Value = 90.0f;
    if (plan[static_cast<std::size_t>(j)] == '1') entry(j).Value = 120.0f;
  }
  // Entry a comes first and is 'n' in every plan, so its code exists when a tied entry asks for
  // it. For "ntn999" with 4 parameters in use and no codes on the cell, a gets 5, b shares 5 and c
  // gets 6. The fixed angles get no new code.
  for (int j = 0; j < 6; ++j) {
    const char c = plan[static_cast<std::size_t>(j)];
    auto& e = entry(j);
    if (c == 'n' && e.Code == 0) {
      if (!vary_entry(list, k + j, va)) return;
    } else if (c == 't' && e.Code == 0 && entry(0).Code != 0) {
      e.Code = entry(0).Code;
      e.Mult = 1.0f;
    }
  }
}

}  // namespace

// Clears n wherever it occurs in the list, because tied entries share a code, and then moves the
// higher codes down by one. Deleting 3 turns codes 3, 4, 5 into 0, 3, 4. The clearing must come
// first: after the shift the old 4 would be 3 and would be lost too.
void Delete_Code_NonAtomic(int n, NonAtomic_Parameter_List_Type& list) {
  bool found = false;
  detail::for_each_code(list, [&](int& c, float& m) {
    if (c == n) {
      c = 0;
      m = 0.0f;
      found = true;
    }
  });
  detail::for_each_code(list, [&](int& c, float&) {
    if (c > n) --c;
  });
  if (found) detail::remove_parameter(n, &list);
}

void Set_Code_NonAtomic(int key, std::string_view dire, std::string_view name, float low, float high, float step,
                        int cond, NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> system,
                        std::optional<int> n) {
  Clear_Error_RefCodes();
  if (textio::is_blank(name)) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "No name for a parameter to be refined");
    return;
  }
  if (key >= 9) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Incompatible information for this Non-atomic parameter ",
              textio::trim(name));
    return;
  }
  // A negative key is ignored without an error.
  if (key < 0) return;
  const std::string tag = tag_of(n);
  const Vary_Args va{low, high, step, cond};
  const int np = entry_count(list);
  if (dire == "gfix") {
    for (int i = 1; i <= np; ++i) {
      auto& p = list.Par[static_cast<std::size_t>(i - 1)];
      const bool sel = key == 0 ? detail::equal_nocase(p.Name.view(), name)
                                : selected(key, true, lower_name(p), tag, n.has_value());
      if (!sel) continue;
      // The deletion renumbers later entries while this loop runs, so the code is read from the
      // entry at each turn and must not be collected beforehand.
      if (p.Code != 0) Delete_Code_NonAtomic(p.Code, list);
      if (key == 0 || key == 1) return;  // the first such entry only
    }
    return;
  }
  if (dire != "gvar") return;
  // With a crystal system the cell is handled as a whole, ties and fixed angles included. Without
  // one, the loop below varies just the entries whose names contain "cell".
  if (key == 2 && system) {
    vary_cell(list, *system, n, va);
    return;
  }
  for (int i = 1; i <= np; ++i) {
    auto& p = list.Par[static_cast<std::size_t>(i - 1)];
    if (key == 0) {
      // Coded entries are passed over, so reading the same line twice adds no second parameter.
      if (p.Code == 0 && detail::equal_nocase(p.Name.view(), name)) {
        vary_entry(list, i, va);
        return;
      }
      continue;
    }
    if (p.Code == 0 && selected(key, false, lower_name(p), tag, n.has_value()))
      if (!vary_entry(list, i, va)) return;
  }
}

void Read_Code_Line_NonAtomic(int key, std::string_view dire, std::string_view text, std::string_view name,
                              NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> system,
                              std::optional<int> n) {
  Clear_Error_RefCodes();
  // Nothing after the name means a code with zero bounds, zero step and condition 0.
  if (textio::is_blank(text)) {
    Set_Code_NonAtomic(key, dire, name, 0.0f, 0.0f, 0.0f, 0, list, system, n);
    return;
  }
  std::array<std::string, 30> words;
  for (auto& w : words) w.assign(20, ' ');
  int nw = 0;
  strings::Split_Words(text, words, nw);
  nw = std::clamp(nw, 0, 30);
  std::array<bool, 30> is_term{};
  bool any = false;
  for (int i = 0; i < nw; ++i) {
    float v = 0.0f;
    int iv = 0;
    is_term[static_cast<std::size_t>(i)] = !detail::one_number(words[static_cast<std::size_t>(i)], v, iv);
    any = any || is_term[static_cast<std::size_t>(i)];
  }
  auto set_bound = [](std::array<float, 3>& b, int& cond, int k, float v, int iv) {
    // The first number fills both limits, and a second one replaces the upper. "0.5 2 0.1 1" gives
    // low 0.5, high 2, step 0.1 and condition 1, while "0.5" alone gives 0.5 for both limits.
    // Numbers beyond the fourth are dropped here.
    if (k == 0) b[0] = b[1] = v;
    else if (k == 1) b[1] = v;
    else if (k == 2) b[2] = v;
    else if (k == 3) cond = iv;
  };
  if (!any) {
    std::array<float, 5> vals{};
    std::array<int, 5> ivals{};
    int cnt = 0;
    strings::GETNUM(text, vals, ivals, cnt);
    if (cnt < 1 || cnt > 4 || strings::Strings_Error) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Maximum of 4 numbers in ", textio::trim(name));
      return;
    }
    std::array<float, 3> b{};
    int cond = 0;
    for (int k = 0; k < cnt; ++k)
      set_bound(b, cond, k, vals[static_cast<std::size_t>(k)], ivals[static_cast<std::size_t>(k)]);
    Set_Code_NonAtomic(key, dire, name, b[0], b[1], b[2], cond, list, system, n);
    return;
  }
  const std::string tag = tag_of(n);
  for (int i = 0; i < nw; ++i) {
    if (!is_term[static_cast<std::size_t>(i)]) continue;
    std::string label = strings::Upper_Case_Copy(textio::trim(words[static_cast<std::size_t>(i)]));
    // The tag is added only when the label lacks it: with n = 3, "ZERO" becomes "ZERO_03" and
    // "ZERO_03" stays.
    if (n && label.find(tag) == std::string::npos) label += "_" + tag;
    int entry = 0;
    // The first entry whose name contains the label wins, so a short label depends on the order of
    // the list: "EXT1" fits Ext11, Ext12 and BCExt1 alike.
    for (int e = 1; e <= entry_count(list) && entry == 0; ++e)
      if (strings::Upper_Case_Copy(list.Par[static_cast<std::size_t>(e - 1)].Name.view()).find(label) !=
          std::string::npos)
        entry = e;
    if (entry == 0) {
      set_error(RefCodes_Error, RefCodes_Error_Text, " NonAtomic label not found for ", textio::trim(text));
      return;
    }
    std::array<float, 3> b{};
    int cond = 0;
    int k = 0;
    // The numbers up to the next term belong to this label. Numbers ahead of the first term belong
    // to none and are skipped.
    for (int j = i + 1; j < nw && !is_term[static_cast<std::size_t>(j)]; ++j, ++k) {
      float v = 0.0f;
      int iv = 0;
      detail::one_number(words[static_cast<std::size_t>(j)], v, iv);
      set_bound(b, cond, k, v, iv);
    }
    // The full name is needed because key 0 compares whole names, whereas the label may be just a
    // part of one.
    const std::string entry_name(list.Par[static_cast<std::size_t>(entry - 1)].Name.trimmed());
    Set_Code_NonAtomic(key, dire, entry_name, b[0], b[1], b[2], cond, list, system, n);
    // Codes already given to earlier labels of the line stay in place.
    if (RefCodes_Error) return;
  }
}

// Each name opens a piece once, so a repeated word stays inside the current piece: "Zero 0 1 Up 0
// 2" gives "Zero 0 1" and "Up 0 2", but a second "Zero" would not start a third.
void Split_NonAtomic_Operations(std::string_view text, int& n, std::vector<std::string>& pieces) {
  pieces.clear();
  // The first whole word equal to each name (case ignored) opens a piece.
  std::vector<std::size_t> starts;
  std::array<bool, NonAtomic_Split_Names.size()> seen{};
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t b = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (b == i) break;
    const std::string_view w = text.substr(b, i - b);
    for (std::size_t k = 0; k < NonAtomic_Split_Names.size(); ++k)
      if (!seen[k] && detail::equal_nocase(w, NonAtomic_Split_Names[k])) {
        seen[k] = true;
        if (starts.empty() || starts.back() != b) starts.push_back(b);
      }
  }
  // Words ahead of the first known name form a piece of their own. With no known name the whole
  // text is one piece, even when it is blank, so n is at least 1.
  if (starts.empty() || !textio::is_blank(text.substr(0, starts.front()))) starts.insert(starts.begin(), 0);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    pieces.emplace_back(textio::trim(text.substr(starts[k], end - starts[k])));
  }
  n = static_cast<int>(pieces.size());
}

void Read_RefCodes_NonAtomic(const structure_io::File_Lines_Type& lines, int first, int last,
                             NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> system,
                             std::optional<int> n) {
  Clear_Error_RefCodes();
  if (last < first) return;
  const detail::Scoped_Attach attach(list);
  first = std::max(first, 1);
  // Line numbers count from 1 and are cut to the lines really held, so an oversized range is
  // harmless.
  last = std::min(last, static_cast<int>(std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)))));
  std::vector<std::string> pieces;
  for (int ln = first; ln <= last; ++ln) {
    std::string line = detail::work_line(lines.Line[static_cast<std::size_t>(ln - 1)]);
    if (line.empty() || line[0] == '!') continue;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) line = std::string(textio::trim_right(line.substr(0, bang)));
    std::string head = strings::Lower_Case_Copy(line.substr(0, std::min<std::size_t>(5, line.size())));
    // Padding lets a bare "gfix" match the five-character key.
    head.resize(5, ' ');
    const bool fix = head == "gfix ";
    if (!fix && head != "gvary") continue;
    strings::Cut_First_Word(line);
    int np = 0;
    Split_NonAtomic_Operations(line, np, pieces);
    for (std::string& p : pieces) {
      std::string name = strings::Lower_Case_Copy(textio::trim(p));
      if (name.size() > 20) name.resize(20);
      int key = 0;
      for (std::size_t k = 0; k < kNonAtomicKeys.size(); ++k)
        if (name == kNonAtomicKeys[k]) key = static_cast<int>(k) + 1;
      // A piece that is just a key word has that word removed, which leaves blank text and so zero
      // bounds.
      if (key != 0) strings::Cut_First_Word(p);
      Read_Code_Line_NonAtomic(key, fix ? "gfix" : "gvar", textio::trim_right(p), name, list,
                               fix ? std::nullopt : system, n);
      // The next piece would clear the error, so the reading ends here.
      if (RefCodes_Error) return;
    }
  }
}

}  // namespace tavelox::refcodes
