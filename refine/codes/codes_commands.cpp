// Symmetry constraints of atom parameters: the highest number in use, the
// opposite propagation vectors, the DLIM limits, and with automatic codewords
// the phase commands (VARY, FIX, FIX_, SAME) and the cell and site
// constraints. Keywords are matched as blank-separated words, so that the
// "b" of a label such as Pb1 or the "xyz" of xyz_O1 is not taken for one.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/strings_scanner.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_front_end.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::codes {

namespace tio = tavelox::textio;
namespace str = tavelox::strings;
namespace sym = tavelox::symmetry;
namespace maths = tavelox::maths;
using job::Job;

namespace {

constexpr int kMaxLabels = 48;
constexpr int kMaxFixWords = 10;
constexpr int kMaxSameWords = 20;
// Codes below this magnitude count as empty, and only empty ones may be filled by VARY.
constexpr float kEmpty = 0.001f;

// The text is a view into the scanned line, so a Word must not outlive that line.
struct Word {
  std::string_view text;
  std::size_t end = 0;  // index just past the word in its line
};

// Only blanks separate words. "x  b1" gives "x" with end 1 and "b1" with end 5, and a blank line
// gives none.
std::vector<Word> words_of(std::string_view line) {
  std::vector<Word> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back({line.substr(start, i - start), i});
  }
  return out;
}

// Records the error and returns; it does not stop the run, so the caller decides what to drop.
void report(std::string_view text) {
  str::FindFMT_Error_Code = 100;
  str::append_findfmt_message(text);
}

// Labels are compared at six characters, the length to which read_keywords cuts them.
struct Label_List {
  std::vector<FixedText<6>> labels;
  bool contains(const FixedText<6>& label) const {
    return std::any_of(labels.begin(), labels.end(), [&](const FixedText<6>& l) { return l == label; });
  }
};

// The command state of one phase.
struct Phase_Commands {
  // Flags gather over the name line and all command lines of the phase. VARY and FIX may both be
  // set for one item; FIX then wins, because it is applied later.
  bool vary_xyz = false, vary_b = false, vary_cell = false;
  bool fix_xyz = false, fix_b = false, fix_cell = false;
  // Has a meaning only when vary_xyz is set; the last "xyz" word read gives the value.
  float mult_xyz = 0.0f;
  // xyz, x, y, z, b for VARY and for FIX.
  std::array<Label_List, 5> vary{}, fix{};
  // Each FIX_ or SAME line replaces the words of the one before, so the last line of each kind
  // counts.
  std::vector<std::string> fix_species;
  std::vector<std::string> same_words;
  // Entry k is the parameter number of the pair same_words[2k] (species) and same_words[2k+1]
  // (value).
  std::vector<int> same_numbers;
};

// The order fixes the list indices: 0 for xyz, 1 to 3 for x, y, z and 4 for b. constrain_atoms
// relies on it when it takes list 1 + s for coordinate s.
constexpr std::array<std::string_view, 5> kLabelPrefixes{"xyz_", "x_", "y_", "z_", "b_"};

// "VARY" or "FIX" words of one part of a line: flags, the xyz multiplier
// (read from the text after "xyz") and, on command lines, the label forms.
void read_keywords(int phase, std::string_view part, bool vary, bool labels, Phase_Commands& c) {
  const std::vector<Word> words = words_of(part);
  for (const Word& w : words) {
    if (w.text == "xyz") {
      if (vary) {
        c.vary_xyz = true;
        float m = 1.0f;
        // "xyz 0.5" gives a multiplier of 0.5, and a failed read falls back to 1. The number
        // itself is then visited as a word of its own and matches no keyword.
        if (tio::read_list(part.substr(w.end), {&m}) != 0) m = 1.0f;
        c.mult_xyz = m;
      } else {
        c.fix_xyz = true;
      }
    } else if (w.text == "b") {
      (vary ? c.vary_b : c.fix_b) = true;
    } else if (w.text == "cell") {
      (vary ? c.vary_cell : c.fix_cell) = true;
    } else if (labels) {
      for (std::size_t k = 0; k < kLabelPrefixes.size(); ++k) {
        // A bare prefix names no atom and is passed over. At most one prefix can fit a word, since
        // "xyz_O1" does not begin with "x_".
        if (!w.text.starts_with(kLabelPrefixes[k]) || w.text.size() == kLabelPrefixes[k].size()) continue;
        Label_List& list = vary ? c.vary[k] : c.fix[k];
        if (static_cast<int>(list.labels.size()) >= kMaxLabels) {
          report(" => More than 48 labels in the " + std::string(vary ? "VARY " : "FIX ") +
                 std::string(kLabelPrefixes[k]) + " commands of phase " + tio::fmt_i(phase, 0) +
                 ": label " + std::string(w.text.substr(kLabelPrefixes[k].size())) + " ignored");
        } else {
          list.labels.emplace_back(w.text.substr(kLabelPrefixes[k].size(), 6));
        }
        break;
      }
    }
  }
}

// The DLIM action on the text after one "DLIM".
void dlim_action(int phase, std::string_view text, int& n_pat, float& dlim) {
  const int status = tio::read_list(text, {&n_pat, &dlim});
  std::string line = " Values of n_pat and dlim: " + tio::fmt_i(n_pat, 3) + tio::fmt_f(dlim, 8, 3);
  job::Write_Screen_Line(tio::trim_right(line));
  // The range test must come before Phase_Pattern, which is addressed by the 1-based pattern
  // number. A refused entry leaves the stored DLIM as it was.
  if (status != 0 || n_pat < 1 || n_pat > job::kMaxPatterns) {
    job::Write_Screen_Line(" => W A R N I N G: Dlim not applied!");
    return;
  }
  job::Phase_Pattern(phase, n_pat).DLIM = dlim;
}

// Every "DLIM" of text from position first (0-based), each read from the
// fifth character after its start; the next search starts there too.
void dlim_entries(int phase, std::string_view text, std::size_t first, bool entry_at_first, int& n_pat,
                  float& dlim) {
  // On a command line the key has already been matched at the start, so the first search is
  // skipped.
  std::size_t pos = entry_at_first ? 0 : text.find("DLIM", first);
  while (pos != std::string_view::npos && pos < text.size()) {
    // Steps over the four letters and one separator, but not past the end of the text. In "DLIM 1
    // 0.5 DLIM 2 0.8" the reads start at 5 and 16.
    const std::size_t from = std::min(pos + 5, text.size());
    dlim_action(phase, text.substr(from), n_pat, dlim);
    pos = text.find("DLIM", from);
  }
}

// Splits text into at most capacity words of width characters; more words
// are reported and left out.
std::vector<std::string> split_words(int phase, std::string_view text, int capacity, std::size_t width,
                                     std::string_view command) {
  // The extra element leaves room for one word beyond the capacity, so that an excess can show in
  // count.
  std::vector<std::string> dire(static_cast<std::size_t>(capacity) + 1, std::string(width, ' '));
  int count = 0;
  str::Split_Words(text, dire, count);
  if (count > capacity) {
    report(" => More than " + tio::fmt_i(capacity, 0) + " words in a " + std::string(command) + " command of phase " +
           tio::fmt_i(phase, 0) + ": the words after the " + tio::fmt_i(capacity, 0) + "th are ignored");
    count = capacity;
  }
  dire.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::string& w : dire) {
    w.resize(width, ' ');
  }
  return dire;
}

// The length is kept and the right side filled with blanks, so the fixed column offsets of the
// commands hold for indented lines too. An all-blank line stays blank and matches no key.
std::string left_adjusted(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  std::string out(line.size(), ' ');
  if (first != std::string_view::npos) std::copy(line.begin() + static_cast<std::ptrdiff_t>(first), line.end(), out.begin());
  return out;
}

// A SAME line: only the leading minus signs of the value words (words 2, 4,
// ...) are blanked in the stored line, so a species such as "O-2" stays.
void blank_value_signs(FixedText<kCommandLineLength>& stored) {
  std::string_view view = stored.view();
  const std::size_t first = view.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  // Nine characters from the first non-blank is the same start that read_command_block uses for
  // the SAME words, which keeps the pairing of species and value identical.
  const std::size_t from = std::min(first + 9, view.size());
  const std::vector<Word> words = words_of(view.substr(from));
  for (std::size_t k = 1; k < words.size(); k += 2) {
    // The word's start is found from its end. In "SAME     Pb -0.5" the value ends at 7 after the
    // offset 9 and has 4 characters, so its sign stands at 12.
    const std::size_t start = from + words[k].end - words[k].text.size();
    if (stored[start] == '-') stored[start] = ' ';
  }
}

void read_command_block(int p, Phase_Commands& c, int& n_pat, float& dlim) {
  Phase_Codes_Areas& pa = Phase_Areas(p);
  // The count is held to the lines that exist in the array.
  const int lines = std::clamp(pa.Command_Line_Count, 0, kMaxCommandLines);
  for (int l = 0; l < lines; ++l) {
    FixedText<kCommandLineLength>& stored = pa.Phase_Command_Lines[static_cast<std::size_t>(l)];
    const std::string line = left_adjusted(stored.view());
    const std::string_view key = std::string_view(line).substr(0, 4);
    if (key == "DLIM") {
      dlim_entries(p, line, 0, true, n_pat, dlim);
    } else if (key == "VARY") {
      read_keywords(p, std::string_view(line).substr(4), true, true, c);
    } else if (key == "FIX_") {
      c.fix_species = split_words(p, std::string_view(line).substr(7), kMaxFixWords, 4, "FIX_");
    } else if (key == "SAME") {
      // The words are copied before the signs are blanked in the stored line, so constrain_atoms
      // still sees the minus. A later pass over the stored line finds a positive value and leaves
      // the atom's P[3] alone.
      c.same_words = split_words(p, std::string_view(line).substr(9), kMaxSameWords, 12, "SAME");
      blank_value_signs(stored);
      // A last species without a value is dropped: five words make two pairs.
      const int pairs = static_cast<int>(c.same_words.size()) / 2;
      c.same_numbers.clear();
      // Numbers are reserved whether or not an atom matches. With Maximum_Lcode at 12, two pairs
      // take 13 and 14, and the maximum becomes 14.
      for (int k = 1; k <= pairs; ++k) c.same_numbers.push_back(Areas().Maximum_Lcode + k);
      Areas().Maximum_Lcode += pairs;
    } else if (key == "FIX ") {
      read_keywords(p, std::string_view(line).substr(4), false, true, c);
    }
  }
}

// The commands of the phase-name line: the VARY part runs from "VARY" to the
// next "FIX" after it (or the end), the FIX part from "FIX" to the next
// "VARY" after it, in whichever order they stand.
void read_name_line(int p, Phase_Commands& c) {
  const std::string_view line = Phase_Areas(p).Phase_Name_Line.view();
  const std::size_t v = line.find("VARY");
  const std::size_t f = line.find("FIX");
  if (v != std::string_view::npos) {
    // In "PbO VARY xyz FIX b" the VARY part is " xyz " and the FIX part " b". Only the first VARY
    // and the first FIX of the line are looked up.
    const std::size_t end = line.find("FIX", v + 4);
    read_keywords(p, line.substr(v + 4, end == std::string_view::npos ? std::string_view::npos : end - v - 4), true,
                  false, c);
  }
  if (f != std::string_view::npos) {
    const std::size_t end = line.find("VARY", f + 3);
    read_keywords(p, line.substr(f + 3, end == std::string_view::npos ? std::string_view::npos : end - f - 3), false,
                  false, c);
  }
}

void opposite_vectors(int p) {
  job::Phase_Control& ph = job::Phase(p);
  // Minus_K_Added makes a repeated call harmless: without it the vectors would be doubled again.
  if (ph.Nvk_Negative != 'Y' || ph.Minus_K_Added) return;
  const int n = std::clamp(ph.Nvk, 0, kMaxVectors);
  if (2 * n > kMaxVectors) {
    report(" => Too many propagation vectors in phase " + tio::fmt_i(p, 0) + ": " + tio::fmt_i(n, 0) +
           " and their opposites exceed " + tio::fmt_i(kMaxVectors, 0));
    return;
  }
  const bool aut = Job().Control.Aut;
  for (int v = 1; v <= n; ++v) {
    Propagation_Vector& k = Vector(p, v);
    // Opposites fill places n + 1 to 2n, so vector v belongs with n + v.
    Propagation_Vector& minus = Vector(p, n + v);
    for (std::size_t i = 0; i < 3; ++i) {
      Parameter_Slot& s = k.K[i];
      minus.K[i].Value = -s.Value;
      // A codeword below 10 in magnitude has a multiplier but no number. With Maximum_Lcode at 7,
      // a code of -0.5 becomes -80.5 and its opposite 80.5, so both components follow parameter 8
      // in opposite senses.
      if (aut && std::fabs(s.Code / 10.0f) < 1.0f && std::fabs(s.Code) > 0.0001f) {
        const float sign = s.Code < 0.0f ? -1.0f : 1.0f;
        s.Code = sign * (static_cast<float>(10 * (Areas().Maximum_Lcode + 1)) + std::fabs(s.Code));
        ++Areas().Maximum_Lcode;
      }
      minus.K[i].Code = -s.Code;
    }
  }
  ph.Nvk = 2 * n;
  ph.Minus_K_Added = true;
}

// The number times ten plus a multiplier of 1: with Maximum_Lcode at 4 the result is 51 and the
// maximum becomes 5.
float new_code() { return static_cast<float>(10 * ++Areas().Maximum_Lcode) + 1.0f; }
bool empty_code(float c) { return std::fabs(c) < kEmpty; }

bool anisotropic(int n_t) { return n_t == 2 || n_t == 5; }

// Codes already present are kept. Each empty beta code gets a number of its own, before the site
// symmetry is applied to them.
void vary_displacements(job::Atom_Record& a) {
  if (anisotropic(a.N_t)) {
    for (std::size_t s = job::atom_index::kBetasFirst; s <= job::atom_index::kBetasLast; ++s)
      if (empty_code(a.C[s])) a.C[s] = new_code();
  } else if (empty_code(a.C[job::atom_index::kBiso])) {
    a.C[job::atom_index::kBiso] = new_code();
  }
}

bool same_species(std::string_view word, const FixedText<4>& species) {
  return FixedText<4>(word.substr(0, std::min<std::size_t>(4, word.size()))) == species;
}

void constrain_atoms(int p, const Phase_Commands& c) {
  const sym::SpaceGroup_Type& group = Phase_Areas(p).Space_Group;
  sym::Set_Lattice_Centring(group.Lattice_Type.view());
  // Atoms are stored phase after phase. If phases 1 and 2 have 3 and 5 atoms, those of phase 3
  // start at atom 9; a negative Nat counts as 0.
  int before = 0;
  for (int q = 1; q < p; ++q) before += std::max(job::Phase(q).Nat, 0);
  before = std::min(before, job::kMaxAtoms);
  const int count = std::clamp(job::Phase(p).Nat, 0, job::kMaxAtoms - before);
  std::array<int, 48> ops{};
  std::array<Vec3<float>, 48> trans{};
  for (int i = before + 1; i <= before + count; ++i) {
    job::Atom_Record& a = job::Atom(i);
    auto& P = a.P;
    auto& C = a.C;
    // A negative N_t asks for betas made from P[3]. Turning the sign and zeroing P[3] and C[3]
    // keeps the displacement from being held twice and from being converted again on a later call.
    if (a.N_t == -2 || a.N_t == -5) {
      std::array<float, 6> beta{}, codes{};
      Phase_Biso_To_Betas(p, P[3], C[3], beta, codes);
      std::copy(beta.begin(), beta.end(), P.begin() + 12);
      std::copy(codes.begin(), codes.end(), C.begin() + 12);
      a.N_t = -a.N_t;
      P[3] = 0.0f;
      C[3] = 0.0f;
    }
    if (c.vary_b) vary_displacements(a);
    if (c.vary[4].contains(a.Label)) vary_displacements(a);
    bool shared = false;
    // Looks back for the nearest earlier atom of this phase with the same N_t and position. That
    // atom has already been through the constraints, so its codes are final and both atoms refine
    // with the same parameters.
    for (int j = i - 1; j > before && !shared; --j) {
      job::Atom_Record& b = job::Atom(j);
      if (a.N_t != b.N_t || !maths::Same_Vector_R(std::span<const float>(P.data(), 3),
                                                  std::span<const float>(b.P.data(), 3), 3))
        continue;
      // The positions may differ within the tolerance; copying makes them exactly equal.
      std::copy_n(b.P.begin(), 3, P.begin());
      std::copy_n(b.C.begin(), 3, C.begin());
      if (b.N_t != 0)
        std::copy_n(b.C.begin() + 12, 6, C.begin() + 12);
      else
        C[3] = b.C[3];
      shared = true;
    }
    // The remaining commands act on the first atom of a shared site and reach the others through
    // the copied codes.
    if (shared) continue;
    const Vec3<float> x{P[0], P[1], P[2]};
    int n_stab = 0;
    // The site operators are found once here and serve both the position and the beta constraints
    // below.
    sym::Site_Stabilizer_Ops(tavelox::maths::Reduce_To_Unit_Cell_Vec(x), group, n_stab, ops, trans);
    // A code of 1.0 is a multiplier without a number. Unlike displacement codes, which new_code
    // numbers at once, position codes go to Get_atompos_ctr in this form.
    if (c.vary[0].contains(a.Label))
      for (std::size_t s = 0; s < 3; ++s)
        if (empty_code(C[s])) C[s] = 1.0f;
    for (std::size_t s = 0; s < 3; ++s)
      if (c.vary[1 + s].contains(a.Label) && empty_code(C[s])) C[s] = 1.0f;
    // Follows the label forms, so coordinates they have filled keep 1.0: with "xyz 0.5" and
    // "xyz_O1", O1 stays at 1.0 while empty codes of other atoms become 0.5.
    if (c.vary_xyz)
      for (std::size_t s = 0; s < 3; ++s)
        if (empty_code(C[s])) C[s] = c.mult_xyz;
    // Clears the atom's whole code array, not just position and displacement. SAME comes after it
    // and can still give C[3] a code.
    if (std::any_of(c.fix_species.begin(), c.fix_species.end(),
                    [&](const std::string& w) { return same_species(w, a.Species); }))
      C = {};
    for (std::size_t k = 0; 2 * k + 1 < c.same_words.size(); ++k) {
      if (!same_species(c.same_words[2 * k], a.Species)) continue;
      float value = 0.0f;
      // A negative value sets P[3] to its magnitude, so "-0.5" starts the atom at 0.5; a positive
      // one leaves P[3] unchanged.
      if (tio::read_list(c.same_words[2 * k + 1], {&value}) == 0 && value < 0.0f) P[3] = std::fabs(value);
      // All atoms matching the pair get the same number, for example 131 for number 13, and so
      // refine as one. The first matching pair decides.
      C[3] = static_cast<float>(10 * c.same_numbers[k]) + 1.0f;
      break;
    }
    // FIX follows VARY and SAME so that it overrides them.
    if (c.fix[0].contains(a.Label)) C[0] = C[1] = C[2] = 0.0f;
    for (std::size_t s = 0; s < 3; ++s)
      if (c.fix[1 + s].contains(a.Label)) C[s] = 0.0f;
    if (c.fix[4].contains(a.Label)) {
      if (anisotropic(a.N_t))
        std::fill(C.begin() + 12, C.begin() + 18, 0.0f);
      else
        C[3] = 0.0f;
    }
    if (c.fix_xyz) C[0] = C[1] = C[2] = 0.0f;
    if (c.fix_b) {
      C[3] = 0.0f;
      if (anisotropic(a.N_t)) std::fill(C.begin() + 12, C.begin() + 18, 0.0f);
    }
    std::array<float, 3> pos_codes{C[0], C[1], C[2]};
    // The site constraints must run last, on the codes that VARY, SAME and FIX have settled.
    Get_atompos_ctr(x, group, Areas().Maximum_Lcode, pos_codes, n_stab, ops, trans);
    std::copy(pos_codes.begin(), pos_codes.end(), C.begin());
    if (anisotropic(a.N_t)) {
      std::array<float, 6> beta{}, codes{};
      std::copy_n(P.begin() + 12, 6, beta.begin());
      std::copy_n(C.begin() + 12, 6, codes.begin());
      get_atombet_ctr(beta, group, Areas().Maximum_Lcode, codes, n_stab, ops);
      std::copy(beta.begin(), beta.end(), P.begin() + 12);
      std::copy(codes.begin(), codes.end(), C.begin() + 12);
    }
  }
}

}  // namespace

void Symmetry_Constraints_Atoms() {
  job::Job_Data& j = Job();
  // New numbers continue from the highest one in use, so they cannot collide with codewords
  // already given.
  Areas().Maximum_Lcode = Highest_Codeword_Number();
  // The position comparison of constrain_atoms runs under this tolerance. The loop has no early
  // return, so the reset at the end is reached.
  maths::Set_Tolerance(0.001f);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  // The values line shows what the two variables last held.
  int n_pat = 0;
  float dlim = 0.0f;
  for (int p = 1; p <= nph; ++p) {
    opposite_vectors(p);
    dlim_entries(p, Phase_Areas(p).Phase_Name_Line.view(), 0, false, n_pat, dlim);
    // Without automatic codewords only the opposite vectors and the DLIM entries of the name line
    // take effect; the command block is not read.
    if (!j.Control.Aut || std::abs(j.Control.Cry) == 3) continue;
    Phase_Commands c;
    read_name_line(p, c);
    read_command_block(p, c, n_pat, dlim);
    for (int q = 1; q <= npatt; ++q) {
      For_Each_Cell_Item(p, q, [&c](const Refinable_Item& item) {
        float& code = item.Stored_Code();
        // The codes must be set before the cell constraints, which turn a bare 1.0 on the first
        // coefficient into a new parameter: with Maximum_Lcode at 20 it becomes 211.
        if (c.vary_cell && empty_code(code)) code = 1.0f;
        if (c.fix_cell) code = 0.0f;
      });
      // Passing the counter asks for numbering only; the working metric and the phase's cell
      // record are left alone.
      Cell_Constraints_By_System(p, q, &Areas().Maximum_Lcode);
    }
    const int jbt = job::Phase(p).Jbt;
    if (jbt == 0 || jbt == 6 || jbt == -6 || jbt == 10 || jbt == -10) constrain_atoms(p, c);
  }
  maths::Reset_Tolerance();
}

}  // namespace refine::codes
