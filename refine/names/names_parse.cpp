// The parser of symbolic parameter names, the inverse of the builders for
// the names its stem tables hold. Stems are compared without regard to case,
// "_ph" and "_pat" exactly as written; numbers are read free-format from the
// stretch the grammar gives them. Every number is checked against the job's
// ranges before it indexes a table.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_list_directed.h"
#include "refine/names/names_detail.h"

namespace refine::names {

namespace {

namespace tio = tavelox::textio;

struct Stem_Slot {
  std::string_view stem;  // upper case
  int slot;
};

// Global pattern parameters ("BCK_" adds its index to 14).
constexpr std::array<Stem_Slot, 17> kPatternTable = {{
    {"ZERO", 1},
    {"SYCOS", 2},
    {"DTT1", 2},
    {"SYSIN", 3},
    {"DTT2", 3},
    {"ZTHERM", 4},
    {"DTT1T", 5},
    {"DTT2T", 6},
    {"XCROSS", 7},
    {"WCROSS", 8},
    {"LAMBDA", 9},
    {"TOF_2THETA", 9},
    {"P0_MABS", 10},
    {"CP_MABS", 11},
    {"TAU_MABS", 12},
    {"LAMBDA_RAT", 13},
    {"BCK_", 14},
}};

// Atom parameters ("FF" adds its form-factor number to 18). PHCON_ and
// THCON_ are the conical description's slots 9 and 10, which its builder
// writes; MPHAS_ is slot 8 in that description (resolved with the phase).
constexpr std::array<Stem_Slot, 50> kAtomTable = {{
    {"X_", 1},      {"Y_", 2},      {"Z_", 3},      {"BISO_", 4},   {"OCC_", 5},    {"C1_", 6},     {"RX_", 6},
    {"RMOM_", 6},   {"MR_", 6},     {"C2_", 7},     {"RY_", 7},     {"RPHI_", 7},   {"THRGB_", 7},  {"MI_", 7},
    {"C3_", 8},     {"RZ_", 8},     {"RTHET_", 8},  {"PHRGB_", 8},  {"HCHI_", 8},   {"C4_", 9},     {"IX_", 9},
    {"IMON_", 9},   {"DM_IN_", 9},  {"HPHI_", 9},   {"C5_", 10},    {"IY_", 10},    {"IPHI_", 10},  {"THEIN_", 10},
    {"HTHET_", 10}, {"C6_", 11},    {"IZ_", 11},    {"ITHET_", 11}, {"PHIIN_", 11}, {"MPHAS_", 12}, {"X_RGB_", 12},
    {"C7_", 13},    {"BET11_", 13}, {"Y_RGB_", 13}, {"C8_", 14},    {"BET22_", 14}, {"Z_RGB_", 14}, {"C9_", 15},
    {"BET33_", 15}, {"CHRGB_", 15}, {"BET12_", 16}, {"BET13_", 17}, {"BET23_", 18}, {"FF", 18},     {"PHCON_", 9},
    {"THCON_", 10},
}};

// Phase and profile parameters; family stems give the first slot of the family.
constexpr std::array<Stem_Slot, 130> kPhaseTable = {{
    {"SCALE1", 1},    {"SCALE", 1},     {"SCALE2", 2},    {"BOVER", 2},     {"SCALE3", 3},    {"SIG-2", 3},
    {"U-LEFT", 3},    {"U-CAGL", 3},    {"SCALE4", 4},    {"SIG-1", 4},     {"V-LEFT", 4},    {"V-CAGL", 4},
    {"SCALE5", 5},    {"SIG-0", 5},     {"W-LEFT", 5},    {"W-CAGL", 5},    {"CELL_A", 6},    {"CELL_B", 7},
    {"CELL_C", 8},    {"CELL_D", 9},    {"CELL_E", 10},   {"CELL_F", 11},   {"SCALE6", 12},   {"OR1", 12},
    {"EXT1", 13},     {"OR2", 13},      {"EXT2", 14},     {"ALPHA0", 14},   {"ASYM1", 14},    {"EXT3", 15},
    {"XTOF", 15},     {"X-LEFT", 15},   {"X-TAN", 15},    {"EXT4", 16},     {"YTOF", 16},     {"Y-LEFT", 16},
    {"Y-COS", 16},    {"EXT5", 17},     {"EXTTOF", 17},   {"ETAPV", 17},    {"MPEARS", 17},   {"EXT6", 18},
    {"STRAIN1", 18},  {"EXT7", 19},     {"STRAIN2", 19},  {"STRAIN3", 20},  {"STRAIN4", 21},  {"STRAIN5", 22},
    {"STRAIN6", 23},  {"STRAIN7", 24},  {"STRAIN8", 25},  {"STRAIN9", 26},  {"STRAIN10", 27}, {"STRAIN11", 28},
    {"STRAIN12", 29}, {"STRAIN13", 30}, {"STRAIN14", 31}, {"STRAIN15", 32}, {"SCALE7", 20},   {"SCALE8", 21},
    {"SCALE9", 22},   {"SCALE10", 23},  {"SCALE11", 24},  {"SCALE12", 25},  {"SCALE13", 26},  {"SCALE14", 27},
    {"SCALE15", 28},  {"SCALE16", 29},  {"SCALE17", 30},  {"SCALE18", 31},  {"SCALE19", 32},  {"LORSTR", 33},
    {"SCALE20", 33},  {"Z1", 34},       {"G-SIZE", 34},   {"SCALE21", 34},  {"BETA0", 35},    {"ASYM2", 35},
    {"ALPHA1", 36},   {"ASYM3", 36},    {"SCALE22", 36},  {"BETA1", 37},    {"ASYM4", 37},    {"SCALE23", 37},
    {"SHIFT1", 38},   {"SCALE24", 38},  {"SHIFT2", 39},   {"SHIFT3", 40},   {"TOF_ABS1", 41}, {"SL_ASYM", 41},
    {"SHP1", 41},     {"TOF_ABS2", 42}, {"DL_ASYM", 42},  {"SHP2", 42},     {"U-LAM2", 43},   {"V-LAM2", 44},
    {"W-LAM2", 45},   {"GAM-2", 46},    {"U-RGHT", 46},   {"GAM-1", 47},    {"V-RGHT", 47},   {"GAM-0", 48},
    {"W-RGHT", 48},   {"LSTR", 49},     {"ETARGHT0", 49}, {"LSIZ", 50},     {"X-RGHT", 50},   {"Z0", 51},
    {"L-SIZE", 51},   {"SIZE1", 51},    {"SIZE2", 52},    {"SIZE3", 53},    {"SIZE4", 54},    {"SIZE5", 55},
    {"SIZE6", 56},    {"SIZE7", 57},    {"SIZE8", 58},    {"SIZE9", 59},    {"ALPH0T", 60},   {"BETA0T", 61},
    {"ALPH1T", 62},   {"BETA1T", 63},   {"D2_SHF", 64},   {"SHF", 64},      {"D4_SHF", 70},   {"PO_MDOL_", 85},
    {"PO_FRAC_", 86}, {"PHZERO", 95},   {"PHSYCOS", 96},  {"PHSYSIN", 97},
}};

constexpr std::array<std::string_view, 5> kReflectionStems = {"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF",
                                                              "DYG2_REF"};

constexpr std::size_t kNpos = std::string_view::npos;
constexpr std::size_t kReadLength = 30;  // characters of the name that are read

// The outcome of one step: 0 go on, 1 not recognised, other: a read's code.
constexpr int kGoOn = 0;
constexpr int kUnknown = 1;

// The text from `from` up to (not including) `to`; empty when to < from.
std::string_view stretch(std::string_view s, std::size_t from, std::size_t to) {
  if (from == kNpos || from >= s.size()) return {};
  if (to == kNpos || to > s.size()) to = s.size();
  if (to <= from) return {};
  return s.substr(from, to - from);
}

// A free-format integer; the read's status (an empty stretch ends early).
int read_integer(std::string_view text, int& value) {
  value = 0;
  const int status = tio::read_list(text, {&value});
  return status == 0 ? kGoOn : status;
}

// The entries of a table whose stem begins the upper-case name, longest first.
template <std::size_t N>
std::vector<Stem_Slot> matching_stems(const std::array<Stem_Slot, N>& table, std::string_view upper) {
  std::vector<Stem_Slot> out;
  for (const Stem_Slot& e : table)
    if (upper.starts_with(e.stem)) out.push_back(e);
  std::stable_sort(out.begin(), out.end(),
                   [](const Stem_Slot& a, const Stem_Slot& b) { return a.stem.size() > b.stem.size(); });
  return out;
}

// The atom of phase p whose label is the whole of `label` (exactly as
// written first, then without regard to case); 0 when none.
int find_atom(int p, std::string_view label) {
  const detail::Atom_Range r = detail::atom_range(p);
  for (int a = r.before + 1; a <= r.before + r.count; ++a)
    if (job::Atom(a).Label.trimmed() == label) return a;
  const std::string wanted = tavelox::strings::Upper_Case_Copy(label);
  for (int a = r.before + 1; a <= r.before + r.count; ++a)
    if (tavelox::strings::Upper_Case_Copy(job::Atom(a).Label.trimmed()) == wanted) return a;
  return 0;
}

struct Name_Parts {
  std::string_view name;    // the working name: at most 30 characters, no blanks around
  std::string upper;        // its upper-case copy
  std::size_t pat = kNpos;  // first "_pat"
  std::size_t ph = kNpos;   // first "_ph"
};

int parse_pattern(const Name_Parts& n, Parameter_Name_Record& rec) {
  int pattern = 0;
  if (const int s = read_integer(stretch(n.name, n.pat + 4, kNpos), pattern); s != kGoOn) return s;
  const auto stems = matching_stems(kPatternTable, n.upper);
  if (stems.empty()) return kUnknown;
  int slot = stems.front().slot;
  if (stems.front().stem == "BCK_") {
    int index = 0;
    if (const int s = read_integer(stretch(n.name, 4, n.pat), index); s != kGoOn) return s;
    if (index < 0 || index > job::kGlobalPatternSlots - 14) return kUnknown;
    slot = 14 + index;
  }
  if (pattern < 1 || pattern > detail::pattern_count()) return kUnknown;
  rec = {kPatternParameter, slot, 0, 0, 0, pattern};
  return kGoOn;
}

int parse_atom(const Name_Parts& n, Parameter_Name_Record& rec) {
  if (n.ph == kNpos) return kUnknown;  // no place for the phase
  int phase = 0;
  if (const int s = read_integer(stretch(n.name, n.ph + 3, kNpos), phase); s != kGoOn) return s;
  const auto stems = matching_stems(kAtomTable, n.upper);
  if (stems.empty()) return kUnknown;
  if (phase < 1 || phase > detail::phase_count()) return kUnknown;
  // The longest stem whose rest, up to "_ph", is the label of an atom of the
  // phase: a label is never found inside a stem or a longer label.
  for (const Stem_Slot& e : stems) {
    int slot = e.slot;
    std::size_t label_from = e.stem.size();
    if (e.stem == "FF") {
      const std::size_t underscore = n.name.find('_');
      int number = 0;
      if (const int s = read_integer(stretch(n.name, 2, underscore), number); s != kGoOn) return s;
      if (number < 1 || number > job::kAtomSlots - 18) return kUnknown;
      slot = 18 + number;
      label_from = underscore + 1;
    }
    if (label_from > n.ph) continue;
    const int atom = find_atom(phase, n.name.substr(label_from, n.ph - label_from));
    if (atom == 0) continue;
    // The conical description writes its phase of the moment in slot 8.
    const job::Phase_Control& pc = job::Phase(phase);
    if (e.stem == "MPHAS_" && pc.Jbt == 5 && pc.Isy != -2 && pc.Hel != 2) slot = 8;
    rec = {kAtomParameter, slot, atom, 0, phase, 0};
    return kGoOn;
  }
  return kUnknown;
}

int parse_vector(const Name_Parts& n, Parameter_Name_Record& rec) {
  if (n.ph == kNpos) return kUnknown;
  const int component = n.name[1] == 'x' ? 1 : n.name[1] == 'y' ? 2 : 3;
  int phase = 0, vector = 0;
  if (const int s = read_integer(stretch(n.name, n.ph + 3, kNpos), phase); s != kGoOn) return s;
  const std::size_t underscore = n.name.find('_');
  if (const int s = read_integer(stretch(n.name, underscore == kNpos ? kNpos : underscore + 1, n.ph), vector);
      s != kGoOn)
    return s;
  if (phase < 1 || phase > detail::phase_count()) return kUnknown;
  if (vector < 1 || vector > detail::vector_count(phase)) return kUnknown;
  rec = {kPropagationVector, component, 0, vector, phase, 0};
  return kGoOn;
}

int parse_phase(const Name_Parts& n, Parameter_Name_Record& rec) {
  int phase = 0, pattern = 0;
  if (const int s = read_integer(stretch(n.name, n.ph + 3, n.pat), phase); s != kGoOn) return s;
  if (const int s = read_integer(stretch(n.name, n.pat + 4, kNpos), pattern); s != kGoOn) return s;
  if (phase < 1 || phase > detail::phase_count() || pattern < 1 || pattern > detail::pattern_count()) return kUnknown;
  const job::Phase_Control& pc = job::Phase(phase);
  const int furth = std::clamp(pc.Furth, 0, job::kPhaseSlots - 97);
  const std::string suffix = "_PH" + std::to_string(phase) + "_PAT" + std::to_string(pattern);

  // Further parameters first: "Scale_mag" is the phase's own parameter, not the scale.
  for (int t = 1; t <= furth; ++t) {
    const std::string_view further = detail::further_name(phase, t);
    if (further.empty()) continue;
    const std::string stem = tavelox::strings::Upper_Case_Copy(further) + suffix;
    if (n.upper.starts_with(stem)) {
      rec = {kPhaseParameter, 97 + t, 0, 0, phase, pattern};
      return kGoOn;
    }
  }
  for (std::size_t k = 0; k < kReflectionStems.size(); ++k) {
    if (!n.upper.starts_with(kReflectionStems[k])) continue;
    const int reflections = job::Phase_Pattern(phase, pattern).Nsp_Ref;
    if (reflections <= 0) return kUnknown;
    const std::size_t from = kReflectionStems[k].size();
    int r = 0;
    if (const int s = read_integer(stretch(n.name, from, n.name.find('_', from)), r); s != kGoOn) return s;
    if (r < 1 || r > reflections) return kUnknown;
    const long long slot = 97LL + furth + 5LL * (r - 1) + static_cast<long long>(k) + 1;
    if (slot > job::kPhaseSlots) return kUnknown;
    rec = {kPhaseParameter, static_cast<int>(slot), 0, 0, phase, pattern};
    return kGoOn;
  }
  const auto stems = matching_stems(kPhaseTable, n.upper);
  if (stems.empty()) return kUnknown;
  rec = {kPhaseParameter, stems.front().slot, 0, 0, phase, pattern};
  return kGoOn;
}

}  // namespace

void Parse_Parameter_Name(std::string_view name, Parameter_Name_Record& record, int& status) {
  record = {};
  status = 0;
  Name_Parts n;
  std::string_view w = tio::trim_left(name);
  w = tio::trim_right(w.substr(0, std::min(w.size(), kReadLength)));
  n.name = w;
  n.upper = tavelox::strings::Upper_Case_Copy(w);
  n.pat = w.find("_pat");
  n.ph = w.find("_ph");

  Parameter_Name_Record rec;
  int outcome = kUnknown;
  if (n.pat != kNpos && n.ph != kNpos) {
    outcome = parse_phase(n, rec);
  } else if (n.pat != kNpos) {
    outcome = parse_pattern(n, rec);
  } else if (w.starts_with("Kx") || w.starts_with("Ky") || w.starts_with("Kz")) {
    outcome = parse_vector(n, rec);
  } else {
    outcome = parse_atom(n, rec);
  }
  if (outcome == kGoOn) {
    record = rec;
  } else {
    status = outcome;
  }
}

}  // namespace refine::names
