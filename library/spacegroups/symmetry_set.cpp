// Space-group symmetry: Set_SpaceGroup, the one builder of a space-group
// record, from a number, a Hermann-Mauguin or Hall symbol, the tabulated
// generators of a type, user generators or a fixed operator list, and the
// completion of the record (full operator list, texts, classes, Wyckoff
// orbits). Error state: Symmetry_Error / Symmetry_Error_Text.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "foundations/core_ascii.h"
#include "foundations/core_thread_scratch.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"

namespace tavelox::symmetry {

using detail::I3;
using spgtables::SpaceGroup_Info_Table;

namespace {

// Working set of one build (no allocation per call).
struct BuildWork {
  std::string given;  // Group_Text as given
  std::string text;   // Group_Text as read (see group_text_of)
  std::string mode;
  std::string symbol;  // 20 characters, upper case
  int table_index = -1;
  std::array<Mat3<int>, kMaxBuildOps> rot{};
  std::array<Vec3<float>, kMaxBuildOps> trans{};
  int n = 0;
  int crystal_system = 0;
  int centric_code = 1;
  Vec3<float> inversion_centre{};
  int lattice_code = 1;
  textio::FixedText<2> bravais;
  int num_generators = 0;
};

thread_local Thread_Scratch<BuildWork> t_work;

// The record as a reset leaves it (every field as in SpaceGroup_Type{}, the
// upper limits of the asymmetric unit 1), written in place: the arrays and
// texts keep their storage, so a record rebuilt again and again allocates
// nothing once it has held its largest group.
void reset_in_place(SpaceGroup_Type& spg) {
  spg.Group_Number = 0;
  spg.HM_Symbol.clear();
  spg.Hall_Symbol.clear();
  spg.Generalized_Hall_Symbol.clear();
  spg.CrystalSys.clear();
  spg.Laue_Class.clear();
  spg.Point_Group.clear();
  spg.Setting_Choice.clear();
  spg.Setting_Type.clear();
  spg.Hexagonal_Axes = false;
  spg.Lattice_Type.clear();
  spg.Lattice_Symbol.clear();
  spg.Num_Centring = 0;
  spg.Centring_Vectors.clear();
  spg.Lattice_Description.clear();
  spg.Centrosymmetry_Text.clear();
  spg.Centric_Code = 0;
  spg.Inversion_Centre = {0.0f, 0.0f, 0.0f};
  spg.Num_Reduced_Ops = 0;
  spg.Multiplicity = 0;
  spg.Num_Generators = 0;
  spg.Ops.clear();
  spg.Op_Symbols.clear();
  spg.Wyckoff.Num_Orbits = 0;
  for (Wyckoff_Orbit_Type& o : spg.Wyckoff.Orbits) {
    o.Multp = 0;
    o.Site.clear();
    o.Num_Points = 0;
    o.Orbit_Text0.clear();
    // Most orbits hold no point text: their lengths are looked at together
    // first, without a branch per text.
    std::size_t any = 0;
#pragma GCC unroll 16
    for (const std::string& p : o.Orbit_Points) any |= p.size();
    if (any != 0)
      for (std::string& p : o.Orbit_Points) p.clear();
  }
  for (auto& lim : spg.Asym_Unit) lim = {0.0f, 1.0f};
}

// The space groups need a few thousand texts; lists of arbitrary operators
// could ask for more, so a cache that grows past this starts again.
constexpr std::size_t kMaxCachedTexts = 65536;

// Texts by a key that is never 0, in one open-addressing table of keys (a
// build looks up every operator and orbit point, and a chained map's scattered
// nodes made those look-ups a good part of its time). The reference get gives
// stays valid until the next get.
template <typename Text>
class Text_Table {
 public:
  template <typename Make>
  const Text& get(std::uint64_t key, Make&& make) {
    if (texts_.size() >= kMaxCachedTexts) clear();
    if (2 * (texts_.size() + 1) > keys_.size()) grow();
    const std::size_t mask = keys_.size() - 1;
    std::size_t h = slot(key, mask);
    while (keys_[h] != 0) {
      if (keys_[h] == key) return texts_[index_[h]];
      h = (h + 1) & mask;
    }
    keys_[h] = key;
    index_[h] = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(make());
    return texts_.back();
  }

 private:
  static std::size_t slot(std::uint64_t key, std::size_t mask) noexcept {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
  }
  void clear() {
    std::fill(keys_.begin(), keys_.end(), 0);
    texts_.clear();
  }
  void grow() {
    const std::size_t size = std::max<std::size_t>(4096, 2 * keys_.size());
    std::vector<std::uint64_t> keys(size, 0);
    std::vector<std::uint32_t> index(size, 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == 0) continue;
      std::size_t h = slot(keys_[i], size - 1);
      while (keys[h] != 0) h = (h + 1) & (size - 1);
      keys[h] = keys_[i];
      index[h] = index_[i];
    }
    keys_.swap(keys);
    index_.swap(index);
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> index_;
  std::vector<Text> texts_;
};

// Texts of exact operators, written once per thread: the same operators come
// back in build after build. An operator is taken from the cache only when its
// translation is exactly the 24ths the key holds, so the text is the one the
// writer gives.
struct TextCache {
  Text_Table<textio::FixedText<50>> op_texts;
  Text_Table<std::string> point_texts;  // 40 characters each
};

thread_local TextCache t_texts;

// e is exact_op(op); exact says that op is to_symmetry_op(e) already, and
// number is the number of its rotation in numbered_rotations() (-1: none).
const textio::FixedText<50>& op_text(const Symmetry_Op_Type& op, const ExactOp& e, bool exact, int number,
                                     const Numbered_Rotations& rt) {
  static thread_local textio::FixedText<50> scratch;
  if ((number < 0 && !small_rotation(e.Rot)) || (!exact && to_symmetry_op(e) != op)) {
    scratch = Symmetry_Op_Text_I(op);
    return scratch;
  }
  // op_key: the rotation's key over the translation's 15 bits.
  const std::uint64_t key = number < 0 ? op_key(e)
                                       : rt.key(number) |
                                             (static_cast<std::uint64_t>(e.Trans[0]) << 10) |
                                             (static_cast<std::uint64_t>(e.Trans[1]) << 5) |
                                             static_cast<std::uint64_t>(e.Trans[2]);
  return t_texts.op_texts.get(key, [&op] { return textio::FixedText<50>(Symmetry_Op_Text_I(op)); });
}

// Key of an orbit point x -> M.x + t/24: entries of M in -15..15 (5 bits
// each), t in 24ths; 0 when an entry is outside (no caching).
std::uint64_t point_key(const Mat3<int>& m, const I3& t) {
  std::uint64_t k = 1;
  for (const auto& row : m)
    for (int v : row) {
      if (v < -15 || v > 15) return 0;
      k = (k << 5) | static_cast<std::uint64_t>(v + 15);
    }
  for (int v : t) k = (k << 5) | static_cast<std::uint64_t>(v);
  return k;
}

std::string point_text(const Mat3<int>& m, const I3& t) {
  Mat3<float> mf;
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) mf[a][b] = static_cast<float>(m[a][b]);
  return textio::padded(Symmetry_Op_Text_R(mf, from_24ths(t)), 40);
}

// point_key of the matrix whose exact key (matrix_key's six bits an entry,
// offset by 32) is mk.
std::uint64_t point_key_of_matrix_key(std::uint64_t mk, const I3& t) {
  std::uint64_t k = 1;
  for (int idx = 0; idx < 9; ++idx) {
    const int v = static_cast<int>((mk >> (6 * (8 - idx))) & 63u) - 32;
    if (v < -15 || v > 15) return 0;
    k = (k << 5) | static_cast<std::uint64_t>(v + 15);
  }
  for (int v : t) k = (k << 5) | static_cast<std::uint64_t>(v);
  return k;
}

const std::string& cached_point_text(const Mat3<int>& m, const I3& t) {
  static thread_local std::string scratch;
  const std::uint64_t key = point_key(m, t);
  if (key == 0) {
    scratch = point_text(m, t);
    return scratch;
  }
  return t_texts.point_texts.get(key, [&] { return point_text(m, t); });
}

// The finished record of a build from an information-table entry's Hall
// symbol, with what that build leaves outside the record: every input it
// reads is the entry (through the symbol it parsed), the constant tables and
// the maths tolerance, so a build with the same three ends the same way. Only
// the filled orbits and points are kept (a few KB per entry instead of the
// record's 40 KB of orbit texts).
struct Built_Orbit {
  int Multp = 0;
  std::string Site;
  int Num_Points = 0;
  std::string Orbit_Text0;
  std::vector<std::string> Points;  // up to the last one a build wrote
};

// The record's fields but the orbits, under the record's names.
struct Record_Head {
  decltype(SpaceGroup_Type::Group_Number) Group_Number{};
  decltype(SpaceGroup_Type::HM_Symbol) HM_Symbol;
  decltype(SpaceGroup_Type::Hall_Symbol) Hall_Symbol;
  decltype(SpaceGroup_Type::Generalized_Hall_Symbol) Generalized_Hall_Symbol;
  decltype(SpaceGroup_Type::CrystalSys) CrystalSys;
  decltype(SpaceGroup_Type::Laue_Class) Laue_Class;
  decltype(SpaceGroup_Type::Point_Group) Point_Group;
  decltype(SpaceGroup_Type::Setting_Choice) Setting_Choice;
  decltype(SpaceGroup_Type::Setting_Type) Setting_Type;
  decltype(SpaceGroup_Type::Hexagonal_Axes) Hexagonal_Axes{};
  decltype(SpaceGroup_Type::Lattice_Type) Lattice_Type;
  decltype(SpaceGroup_Type::Lattice_Symbol) Lattice_Symbol;
  decltype(SpaceGroup_Type::Num_Centring) Num_Centring{};
  decltype(SpaceGroup_Type::Centring_Vectors) Centring_Vectors;
  decltype(SpaceGroup_Type::Lattice_Description) Lattice_Description;
  decltype(SpaceGroup_Type::Centrosymmetry_Text) Centrosymmetry_Text;
  decltype(SpaceGroup_Type::Centric_Code) Centric_Code{};
  decltype(SpaceGroup_Type::Inversion_Centre) Inversion_Centre{};
  decltype(SpaceGroup_Type::Num_Reduced_Ops) Num_Reduced_Ops{};
  decltype(SpaceGroup_Type::Multiplicity) Multiplicity{};
  decltype(SpaceGroup_Type::Num_Generators) Num_Generators{};
  decltype(SpaceGroup_Type::Ops) Ops;
  decltype(SpaceGroup_Type::Op_Symbols) Op_Symbols;
  decltype(SpaceGroup_Type::Asym_Unit) Asym_Unit{};
};

struct Built_Record {
  std::string symbol;
  float tolerance = 0.0f;
  Record_Head head;
  int num_orbits = 0;
  std::vector<Built_Orbit> orbits;  // up to the last one a build wrote
  // The lattice centring as the Hall parser sets it: the letter, the code
  // and the vectors up to their count (those past it keep their value).
  char lattice_letter = ' ';
  int lattice_code = 0;
  std::vector<Vec3<float>> lattice_vectors;
  bool hexagonal_flag = false;
  bool error = false;
  ErrorText error_text;
};

bool orbit_is_reset(const Wyckoff_Orbit_Type& o) {
  return o.Multp == 0 && o.Site.empty() && o.Num_Points == 0 && o.Orbit_Text0.empty() &&
         std::all_of(o.Orbit_Points.begin(), o.Orbit_Points.end(), [](const std::string& p) { return p.empty(); });
}

// Every field but the orbits (between a record and a head).
template <typename From, typename To>
void copy_head(const From& from, To& to) {
  to.Group_Number = from.Group_Number;
  to.HM_Symbol = from.HM_Symbol;
  to.Hall_Symbol = from.Hall_Symbol;
  to.Generalized_Hall_Symbol = from.Generalized_Hall_Symbol;
  to.CrystalSys = from.CrystalSys;
  to.Laue_Class = from.Laue_Class;
  to.Point_Group = from.Point_Group;
  to.Setting_Choice = from.Setting_Choice;
  to.Setting_Type = from.Setting_Type;
  to.Hexagonal_Axes = from.Hexagonal_Axes;
  to.Lattice_Type = from.Lattice_Type;
  to.Lattice_Symbol = from.Lattice_Symbol;
  to.Num_Centring = from.Num_Centring;
  to.Centring_Vectors.assign(from.Centring_Vectors.begin(), from.Centring_Vectors.end());
  to.Lattice_Description = from.Lattice_Description;
  to.Centrosymmetry_Text = from.Centrosymmetry_Text;
  to.Centric_Code = from.Centric_Code;
  to.Inversion_Centre = from.Inversion_Centre;
  to.Num_Reduced_Ops = from.Num_Reduced_Ops;
  to.Multiplicity = from.Multiplicity;
  to.Num_Generators = from.Num_Generators;
  to.Ops.assign(from.Ops.begin(), from.Ops.end());
  to.Op_Symbols.assign(from.Op_Symbols.begin(), from.Op_Symbols.end());
  to.Asym_Unit = from.Asym_Unit;
}

std::unique_ptr<Built_Record> keep_record(const SpaceGroup_Type& spg, const std::string& symbol, float tolerance) {
  auto b = std::make_unique<Built_Record>();
  b->symbol = symbol;
  b->tolerance = tolerance;
  copy_head(spg, b->head);
  b->num_orbits = spg.Wyckoff.Num_Orbits;
  std::size_t n_orbits = spg.Wyckoff.Orbits.size();
  while (n_orbits > 0 && orbit_is_reset(spg.Wyckoff.Orbits[n_orbits - 1])) --n_orbits;
  b->orbits.resize(n_orbits);
  for (std::size_t j = 0; j < n_orbits; ++j) {
    const Wyckoff_Orbit_Type& o = spg.Wyckoff.Orbits[j];
    Built_Orbit& k = b->orbits[j];
    k.Multp = o.Multp;
    k.Site = o.Site;
    k.Num_Points = o.Num_Points;
    k.Orbit_Text0 = o.Orbit_Text0;
    std::size_t n_points = o.Orbit_Points.size();
    while (n_points > 0 && o.Orbit_Points[n_points - 1].empty()) --n_points;
    k.Points.assign(o.Orbit_Points.begin(), o.Orbit_Points.begin() + static_cast<std::ptrdiff_t>(n_points));
  }
  const Lattice_Centring_Type& lc = Current_Lattice_Centring;
  b->lattice_letter = lc.Lattice_Letter;
  b->lattice_code = lc.Lattice_Code;
  const auto nv = static_cast<std::size_t>(std::clamp(lc.Num_Lattice_Vectors, 0, kMaxLatticeVectors));
  b->lattice_vectors.assign(lc.Lattice_Vectors.begin(), lc.Lattice_Vectors.begin() + static_cast<std::ptrdiff_t>(nv));
  b->hexagonal_flag = Hexagonal_Setting_Flag;
  b->error = Symmetry_Error;
  b->error_text = Symmetry_Error_Text;
  return b;
}

// Writes a kept build into a record that was reset in place, with the state
// the build left.
void restore_record(const Built_Record& b, SpaceGroup_Type& spg) {
  copy_head(b.head, spg);
  spg.Wyckoff.Num_Orbits = b.num_orbits;
  for (std::size_t j = 0; j < b.orbits.size(); ++j) {
    const Built_Orbit& k = b.orbits[j];
    Wyckoff_Orbit_Type& o = spg.Wyckoff.Orbits[j];
    o.Multp = k.Multp;
    o.Site = k.Site;
    o.Num_Points = k.Num_Points;
    o.Orbit_Text0 = k.Orbit_Text0;
    for (std::size_t q = 0; q < k.Points.size(); ++q) o.Orbit_Points[q] = k.Points[q];
  }
  Lattice_Centring_Type& lc = Current_Lattice_Centring;
  lc.Lattice_Letter = b.lattice_letter;
  lc.Lattice_Code = b.lattice_code;
  lc.Num_Lattice_Vectors = static_cast<int>(b.lattice_vectors.size());
  std::copy(b.lattice_vectors.begin(), b.lattice_vectors.end(), lc.Lattice_Vectors.begin());
  Hexagonal_Setting_Flag = b.hexagonal_flag;
  Symmetry_Error = b.error;
  Symmetry_Error_Text = b.error_text;
}

// One kept build per entry, shared by all threads: written once under the
// lock, read without it through the published pointer. A build whose symbol
// or tolerance differs from the kept one runs in full and is not kept.
class Built_Records {
 public:
  const Built_Record* find(int entry, const std::string& symbol, float tolerance) const {
    if (entry < 1 || entry > spgtables::kInfoEntries) return nullptr;
    const Built_Record* b = published_[static_cast<std::size_t>(entry - 1)].load(std::memory_order_acquire);
    if (b == nullptr || b->symbol != symbol || b->tolerance != tolerance) return nullptr;
    return b;
  }
  bool held(int entry) const {
    return entry >= 1 && entry <= spgtables::kInfoEntries &&
           published_[static_cast<std::size_t>(entry - 1)].load(std::memory_order_acquire) != nullptr;
  }
  void keep(int entry, std::unique_ptr<Built_Record> b) {
    if (entry < 1 || entry > spgtables::kInfoEntries) return;
    const auto i = static_cast<std::size_t>(entry - 1);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (owned_[i]) return;
    owned_[i] = std::move(b);
    published_[i].store(owned_[i].get(), std::memory_order_release);
  }

 private:
  std::mutex mutex_;
  std::array<std::unique_ptr<Built_Record>, spgtables::kInfoEntries> owned_;
  std::array<std::atomic<const Built_Record*>, spgtables::kInfoEntries> published_{};
};

Built_Records& built_records() {
  static Built_Records records;
  return records;
}

const spgtables::SpaceGroup_Info_Entry_Type& entry(int e) { return SpaceGroup_Info_Table[static_cast<std::size_t>(e - 1)]; }

int find_hm(std::string_view symbol) {
  const std::string_view key = symbol.substr(0, std::min<std::size_t>(12, symbol.size()));
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i)
    if (textio::equal_padded(SpaceGroup_Info_Table[i].HM.view(), key)) return static_cast<int>(i) + 1;
  // The table keeps some setting choices beside the symbol ("R 3" with the
  // choice H, "I 41/A M D" with 2): "R 3:H" and "I 41/A M D:2" name them.
  const std::size_t colon = symbol.find(':');
  if (colon == std::string_view::npos) return -1;
  const std::string_view head = textio::trim_right(symbol.substr(0, colon));
  const std::string_view choice = textio::trim(symbol.substr(colon + 1));
  if (head.empty() || choice.empty()) return -1;
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
    const auto& e = SpaceGroup_Info_Table[i];
    if (textio::equal_padded(e.HM.view(), head) && equal_ignore_case_ascii(e.Choice.trimmed(), choice))
      return static_cast<int>(i) + 1;
  }
  return -1;
}

// Group_Text as the parsers read it: trailing blanks and control characters
// dropped (a line of a Windows file keeps its carriage return, a fixed-length
// buffer may end in NUL or tab), and no blank around the ':' of a setting
// suffix ("P n n n :1" is "P n n n:1", "R 3 :H" is "R 3:H").
void group_text_of(std::string_view given, std::string& out) {
  std::size_t n = given.size();
  while (n > 0 && (static_cast<unsigned char>(given[n - 1]) <= ' ' || given[n - 1] == '\x7f')) --n;
  out.assign(given.substr(0, n));
  const std::size_t colon = out.find(':');
  if (colon == std::string::npos) return;
  std::size_t a = colon, b = colon + 1;
  while (a > 0 && out[a - 1] == ' ') --a;
  while (b < out.size() && out[b] == ' ') ++b;
  if (a == 0) return;
  out.replace(a, b - a, ":");
}

// symbol is upper case already; the table's Hall symbols are compared
// upper-cased over 16 characters, blank-padded, and the first entry that
// matches is taken. The keys are sorted once (the fill routine always writes
// the same constant rows), so that a build looks a symbol up in ten steps
// instead of comparing it with 612 entries.
// A key is the 16 characters as two words, the first character in the high
// byte of the first word (only equality matters to a look-up, so any order
// the sort and the search share will do).
struct HallKey {
  std::uint64_t hi = 0, lo = 0;
  friend bool operator==(const HallKey&, const HallKey&) = default;
  friend bool operator<(const HallKey& a, const HallKey& b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
};

// The first 16 characters of s blank-padded, upper-cased when upper is set.
HallKey hall_key(std::string_view s, bool upper) {
  std::array<char, 16> c;
  if (s.size() >= c.size()) {
    std::copy_n(s.begin(), c.size(), c.begin());
  } else {
    c.fill(' ');
    std::copy(s.begin(), s.end(), c.begin());
  }
  if (upper)
    for (char& x : c) x = upper_ascii(x);
  HallKey k;
  for (std::size_t i = 0; i < 8; ++i) {
    k.hi = (k.hi << 8) | static_cast<unsigned char>(c[i]);
    k.lo = (k.lo << 8) | static_cast<unsigned char>(c[8 + i]);
  }
  return k;
}

struct HallIndex {
  std::vector<std::pair<HallKey, int>> keys;  // sorted, each key once with its first entry
};

const HallIndex& hall_index() {
  static const HallIndex index = [] {
    HallIndex x;
    for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
      x.keys.emplace_back(hall_key(SpaceGroup_Info_Table[i].Hall.view(), true), static_cast<int>(i) + 1);
    }
    std::stable_sort(x.keys.begin(), x.keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    x.keys.erase(std::unique(x.keys.begin(), x.keys.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 x.keys.end());
    return x;
  }();
  return index;
}

int find_hall(std::string_view symbol) {
  const HallKey k = hall_key(symbol, false);
  const auto& keys = hall_index().keys;
  const auto it = std::lower_bound(keys.begin(), keys.end(), k, [](const auto& e, const HallKey& v) { return e.first < v; });
  return it != keys.end() && it->first == k ? it->second : -1;
}

int find_number(int number) {
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i)
    if (SpaceGroup_Info_Table[i].Number == number) return static_cast<int>(i) + 1;
  return -1;
}

// First blank- or comma-separated item of the first 12 characters as an integer.
std::optional<int> free_integer(std::string_view s) {
  s = s.substr(0, std::min<std::size_t>(12, s.size()));
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::nullopt;
  s = s.substr(b);
  const std::size_t e = s.find_first_of(" ,");
  std::string_view item = s.substr(0, e);
  if (!item.empty() && item[0] == '+') item.remove_prefix(1);
  int v = 0;
  const auto r = std::from_chars(item.data(), item.data() + item.size(), v);
  if (r.ec != std::errc() || r.ptr != item.data() + item.size()) return std::nullopt;
  return v;
}

void table_copy(SpaceGroup_Type& spg, int e) {
  const auto& en = entry(e);
  spg.Group_Number = en.Number;
  spg.HM_Symbol = en.HM.view();
  spg.Hall_Symbol = en.Hall.view();
  const std::string_view laue = detail::laue_class_view(en.Laue_Index);
  const std::string_view pg = detail::point_group_view(en.PG_Index);
  if (!laue.empty() && !pg.empty()) {
    // What the two routines give for indices in range, with their clearing
    // of the error state.
    Clear_Error_Symmetry();
    spg.Laue_Class = laue;
    spg.Point_Group = pg;
  } else {
    std::string s;
    Laue_Class_Text(en.Laue_Index, s);
    spg.Laue_Class = s;
    s.clear();
    Point_Group_Text(en.PG_Index, s);
    spg.Point_Group = s;
  }
  spg.Setting_Choice = en.Choice.view();
  for (std::size_t i = 0; i < 3; ++i) {
    spg.Asym_Unit[i][0] = static_cast<float>(en.Asu_24ths[i]) / 24.0f;
    spg.Asym_Unit[i][1] = static_cast<float>(en.Asu_24ths[i + 3]) / 24.0f;
  }
}

void lattice_storing(SpaceGroup_Type& spg, const BuildWork& w, bool crystal_name = true) {
  const Lattice_Centring_Type& lc = Current_Lattice_Centring;
  spg.CrystalSys = crystal_name && w.crystal_system >= 1 && w.crystal_system <= 7
                       ? kCrystalSystemNames[static_cast<std::size_t>(w.crystal_system - 1)]
                       : std::string_view();
  spg.Lattice_Type = std::string_view(&lc.Lattice_Letter, 1);
  spg.Lattice_Symbol = w.bravais.view();
  spg.Num_Centring = std::clamp(lc.Num_Lattice_Vectors, 1, kMaxLatticeVectors);
  spg.Centring_Vectors.assign(lc.Lattice_Vectors.begin(), lc.Lattice_Vectors.begin() + spg.Num_Centring);
  const int code = std::clamp(w.lattice_code, 1, 8);
  spg.Lattice_Description = kLatticeDescriptions[static_cast<std::size_t>(code - 1)];
  spg.Centrosymmetry_Text = kCentrosymmetryTexts[static_cast<std::size_t>(std::clamp(w.centric_code, 0, 2))];
  spg.Centric_Code = w.centric_code;
  spg.Inversion_Centre = w.centric_code == 0 ? w.inversion_centre : Vec3<float>{0.0f, 0.0f, 0.0f};
  spg.Num_Reduced_Ops = w.n;
}

// Reads the n texts; false (with the reader's error) at the first it rejects.
bool read_ops(std::span<const std::string> texts, int n, BuildWork& w) {
  for (int i = 0; i < n; ++i) {
    Read_Symmetry_Op(texts[static_cast<std::size_t>(i)], 1, w.rot[static_cast<std::size_t>(i)],
                     &w.trans[static_cast<std::size_t>(i)]);
    if (Symmetry_Error) return false;
    // Translations of space-group operators are multiples of 1/24 (halves,
    // thirds, quarters, sixths, eighths): 'x,y,z+1/5' would be rounded into
    // a group of 24 translations that nobody gave.
    for (float t : w.trans[static_cast<std::size_t>(i)]) {
      if (std::fabs(24.0f * t - std::round(24.0f * t)) > 0.05f) {
        detail::set_symmetry_error(" The translation of operator ", textio::trim(texts[static_cast<std::size_t>(i)]),
                                   " is no multiple of 1/24");
        return false;
      }
    }
  }
  w.n = n;
  return true;
}

bool reduce(BuildWork& w) {
  const Reduced_Group r = Reduced_Group_Of_Operators(w.n, w.rot, w.trans);
  w.crystal_system = r.Crystal_System;
  w.centric_code = r.Centric_Code;
  w.lattice_code = r.Lattice_Code;
  w.bravais = r.Bravais.view();
  w.inversion_centre = r.Inversion_Centre;
  w.num_generators = r.Num_Generators;
  if (Symmetry_Error) return false;
  w.n = r.Num_Ops;
  std::copy(r.Rot.begin(), r.Rot.begin() + r.Num_Ops, w.rot.begin());
  std::copy(r.Trans.begin(), r.Trans.begin() + r.Num_Ops, w.trans.begin());
  return true;
}

// The parser's set, kept per thread (the build reads its first Num_Ops).
thread_local Reduced_Operator_Set t_hall_set;

bool parse_hall(BuildWork& w, std::string_view hall) {
  Reduced_Operator_Set& r = t_hall_set;
  detail::hall_operators_into(hall, r);
  w.crystal_system = r.Crystal_System;
  w.centric_code = r.Centric_Code;
  w.lattice_code = r.Lattice_Code;
  w.n = r.Num_Ops;
  const auto n = static_cast<std::ptrdiff_t>(std::clamp(r.Num_Ops, 0, kMaxHallOps));
  std::copy(r.Rot.begin(), r.Rot.begin() + n, w.rot.begin());
  std::copy(r.Trans.begin(), r.Trans.begin() + n, w.trans.begin());
  w.bravais = r.Bravais.view();
  w.inversion_centre = r.Inversion_Centre;
  w.num_generators = r.Num_Generators;
  return !Symmetry_Error;
}

bool parse_hm(BuildWork& w, std::string_view hm) {
  const Reduced_Operator_Set r = HM_Operators(hm);
  w.inversion_centre = {0.0f, 0.0f, 0.0f};
  if (Symmetry_Error) return false;
  w.crystal_system = r.Crystal_System;
  w.centric_code = r.Centric_Code;
  w.lattice_code = r.Lattice_Code;
  w.n = r.Num_Ops;
  std::copy(r.Rot.begin(), r.Rot.begin() + r.Num_Ops, w.rot.begin());
  std::copy(r.Trans.begin(), r.Trans.begin() + r.Num_Ops, w.trans.begin());
  w.bravais = r.Bravais.view();
  // The parser reads any three directions; some of them name no group.
  std::string why;
  if (!detail::hm_symbol_names_a_group(hm, why)) {
    detail::set_symmetry_error(why);
    return false;
  }
  return true;
}

int hm_generator_count(int number) {
  if (number <= 0) return 0;
  if (number <= 2) return 0;
  if (number <= 15) return 1;
  if (number <= 74) return 2;
  if (number <= 88) return 1;
  if (number <= 142) return 2;
  if (number <= 148) return 1;
  if (number <= 167) return 2;
  if (number <= 176) return 1;
  if (number <= 194) return 2;
  return 3;
}

void complete_record(SpaceGroup_Type& spg, BuildWork& w);

// Fixed operator list.
void path_fix(std::string_view group_text, SpaceGroup_Type& spg, std::span<const std::string> gens, int num, BuildWork& w) {
  if (!read_ops(gens, num, w)) return;
  const std::string_view adj = textio::trim_left(group_text);
  char letter = adj.empty() ? ' ' : adj[0];
  const bool detect = letter == 'P' || letter == 'p' || letter == ' ';
  std::array<Vec3<float>, kMaxLatticeVectors> kept{};
  int nk = 0;
  bool a = false, b = false, c = false, i_ = false, r = false, z = false;
  for (int k = 0; k < w.n; ++k) {
    if (w.rot[static_cast<std::size_t>(k)] != kIdentityRotation) continue;
    const Vec3<float>& t = w.trans[static_cast<std::size_t>(k)];
    const I3 v = {nint(12.0f * t[0]), nint(12.0f * t[1]), nint(12.0f * t[2])};
    if (v == I3{0, 0, 0}) continue;
    if (nk < kMaxLatticeVectors - 1) kept[static_cast<std::size_t>(nk++)] = t;
    if (v == I3{0, 6, 6}) a = true;
    else if (v == I3{6, 0, 6}) b = true;
    else if (v == I3{6, 6, 0}) c = true;
    else if (v == I3{6, 6, 6}) i_ = true;
    else if (v == I3{8, 4, 4} || v == I3{4, 8, 8}) r = true;
    else z = true;
  }
  if (detect) {
    letter = 'P';
    if (z) letter = 'Z';
    else if (a + b + c >= 2) letter = 'F';
    else if (r) letter = 'R';
    else if (i_) letter = 'I';
    else if (c) letter = 'C';
    else if (b) letter = 'B';
    else if (a) letter = 'A';
  }
  Set_Lattice_Centring(std::string_view(&letter, 1), nk, std::span<const Vec3<float>>(kept.data(), static_cast<std::size_t>(nk)));
  if (Symmetry_Error) return;
  w.lattice_code = std::max(1, Current_Lattice_Centring.Lattice_Code);
  for (int k = 0; k < w.n; ++k) {
    if (w.rot[static_cast<std::size_t>(k)] != kInversionRotation) continue;
    const Vec3<float>& t = w.trans[static_cast<std::size_t>(k)];
    if (nint(12.0f * t[0]) == 0 && nint(12.0f * t[1]) == 0 && nint(12.0f * t[2]) == 0) {
      w.centric_code = 2;
    } else {
      w.centric_code = 0;
      w.inversion_centre = {t[0] / 2, t[1] / 2, t[2] / 2};
    }
  }
  // The crystal system counts the rotations of a reduced set: one per
  // rotation, the proper one of each pair in a centric group (a fixed list
  // also holds the centring and inversion products).
  std::array<Mat3<int>, 48> distinct;
  int nd = 0;
  for (int k = 0; k < w.n; ++k) {
    const Mat3<int>& rr = w.rot[static_cast<std::size_t>(k)];
    const Mat3<int> p = w.centric_code != 1 && determinant(rr) < 0 ? negated(rr) : rr;
    if (std::find(distinct.begin(), distinct.begin() + nd, p) == distinct.begin() + nd && nd < 48)
      distinct[static_cast<std::size_t>(nd++)] = p;
  }
  char family = 'a';
  Crystal_System_Of_Ops(nd, std::span<const Mat3<int>>(distinct.data(), static_cast<std::size_t>(nd)), w.crystal_system, family);
  w.bravais[0] = family;
  w.bravais[1] = Current_Lattice_Centring.Lattice_Letter;
  spg.HM_Symbol = "unknown";
  spg.Hall_Symbol = "unknown";
  spg.Laue_Class.clear();
  spg.Setting_Choice = "Fixed";
  lattice_storing(spg, w, false);
  spg.Num_Generators = std::max(num - 1, 0);
  spg.Setting_Type = "Non-Conventional (user-given operators)";
}

}  // namespace

void Set_SpaceGroup(std::string_view given_text, SpaceGroup_Type& spg, const Set_SpaceGroup_Options& options) {
  reset_in_place(spg);
  Clear_Error_Symmetry();
  spg.Generalized_Hall_Symbol.clear();
  // Loaded once: their fill routines rewrite every row on each call.
  spgtables::Ensure_SpaceGroup_Table();
  spgtables::Ensure_Wyckoff_Table();

  BuildWork& w = t_work.get();
  group_text_of(given_text, w.text);
  const std::string_view group_text = w.text;
  w.given = group_text;
  w.mode.clear();
  w.table_index = -1;
  w.n = 0;
  w.crystal_system = 0;
  w.centric_code = 1;
  w.inversion_centre = {0.0f, 0.0f, 0.0f};
  w.lattice_code = 1;
  w.bravais.clear();
  w.num_generators = 0;
  w.symbol.resize(20);
  textio::assign_padded(w.symbol, textio::trim_left(group_text));
  upper_ascii_in_place(w.symbol);

  const bool have_gens = options.Generators.has_value() && options.Num_Given.has_value();
  int keep_entry = 0;  // the entry whose build is kept once it is complete
  if (options.Mode.has_value()) {
    // The first three characters, upper case, in place.
    const std::string_view m = textio::trim_left(*options.Mode);
    w.mode.assign(m.substr(0, std::min<std::size_t>(3, m.size())));
    upper_ascii_in_place(w.mode);
    if (w.mode == "HMS") {
      w.table_index = find_hm(w.symbol);
    } else if (w.mode == "ITC") {
      if (const std::optional<int> v = free_integer(w.symbol)) w.table_index = find_number(*v);
      else w.table_index = find_hm(w.symbol);
    } else if (w.mode == "HAL") {
      w.table_index = find_hall(w.symbol);
    }
  } else {
    std::array<float, 2> vals{};
    std::array<int, 2> ivals{};
    int count = 0;
    // A symbol is not a number: the scan's own error is not the caller's.
    const bool s_err = strings::Strings_Error;
    const ErrorText s_text = strings::Strings_Error_Text;
    strings::GETNUM(textio::trim_right(w.symbol), vals, ivals, count);
    strings::Strings_Error = s_err;
    strings::Strings_Error_Text = s_text;
    if (count == 1) {
      const int number = ivals[0];
      if (number < 1 || number > 230) {
        detail::set_symmetry_error(" Number of Space Group out of limits");
        return;
      }
      w.table_index = find_number(number);
      w.symbol = textio::padded(entry(w.table_index).Hall.view(), 20);
      w.mode = "HAL";
    } else {
      w.table_index = find_hm(w.symbol);
      if (w.table_index > 0) {
        w.mode = "HMS";
        if (options.Use_Hall) {
          w.mode = "HAL";
          w.symbol = textio::padded(entry(w.table_index).Hall.view(), 20);
        }
        static constexpr std::array<int, 7> kByHall = {211, 213, 215, 375, 429, 457, 463};
        if (w.mode == "HMS" && std::find(kByHall.begin(), kByHall.end(), w.table_index) != kByHall.end()) {
          w.mode = "HAL";
          w.symbol = textio::padded(entry(w.table_index).Hall.view(), 20);
        }
      } else {
        w.table_index = find_hall(w.symbol);
        w.mode = w.table_index > 0 ? "HAL" : have_gens ? "GEN" : "HAL";
      }
    }
  }

  if (w.mode == "FIX" || w.mode == "GEN") {
    if (!have_gens) {
      detail::set_symmetry_error(w.mode == "FIX" ? " Generators should be provided if FIX option is Used"
                                                  : " Generators should be provided in GEN calling Set_SpaceGroup");
      return;
    }
    const std::span<const std::string> gens = *options.Generators;
    const int num = *options.Num_Given;
    if (num < 0 || num > kMaxBuildOps || num > static_cast<int>(gens.size())) {
      detail::set_symmetry_error(" Number of operators given out of limits (at most 384 and as many as are passed)");
      return;
    }
    if (w.mode == "FIX") {
      path_fix(group_text, spg, gens, num, w);
    } else {
      for (int i = 0; i < num; ++i) {
        bool valid = false;
        Check_Generator_Symbol(gens[static_cast<std::size_t>(i)], valid);
        if (!valid) return;
      }
      std::string gh;
      Generalized_Hall_From_Generators(gens, num, gh);
      spg.Generalized_Hall_Symbol = gh;
      Clear_Error_Symmetry();
      if (!read_ops(gens, num, w)) return;
      if (!reduce(w)) return;
      spg.Setting_Type = "Non-Conventional (user-given operators)";
      lattice_storing(spg, w);
      spg.Num_Generators = std::max(w.num_generators, 0);
    }
  } else if (w.mode == "HAL") {
    if (w.table_index > 0 && !detail::Bypass_Built_Records) {
      if (const Built_Record* b = built_records().find(w.table_index, w.symbol, maths::Maths_Tolerance)) {
        restore_record(*b, spg);
        return;
      }
      keep_entry = w.table_index;
    }
    if (!parse_hall(w, w.symbol)) return;
    if (w.table_index > 0) table_copy(spg, w.table_index);
    else spg.Hall_Symbol = std::string_view(w.symbol).substr(0, 16);
    // A spelling the table lacks ("P 31 2 (0 0 4)") is named by its operators
    // after the expansion.
    if (w.table_index <= 0) w.table_index = -3;
    spg.Setting_Type = "Generated from Hall symbol";
    lattice_storing(spg, w);
    spg.Num_Generators = std::max(w.num_generators, 0);
  } else if (w.mode == "HMS") {
    const std::size_t colon = group_text.find(':');
    const bool by_hall = colon != std::string_view::npos && w.table_index > 0;
    bool ok = false;
    if (colon == std::string_view::npos) ok = parse_hm(w, group_text.substr(0, std::min<std::size_t>(20, group_text.size())));
    else if (by_hall) ok = parse_hall(w, entry(w.table_index).Hall.view());
    else ok = parse_hm(w, group_text.substr(0, colon));
    if (!ok) return;
    if (w.table_index > 0) {
      table_copy(spg, w.table_index);
    } else {
      spg.HM_Symbol = group_text;
      spg.Num_Generators = 0;
    }
    if (by_hall) {
      spg.Setting_Type = "Generated from Hall symbol";
      spg.Num_Generators = std::max(w.num_generators, 0);
    } else {
      spg.Setting_Type = "IT (Generated from Hermann-Mauguin symbol)";
      spg.Num_Generators = w.table_index > 0 ? hm_generator_count(entry(w.table_index).Number) : 0;
    }
    lattice_storing(spg, w);
  } else if (w.mode == "ITC") {
    std::string text(130, ' ');
    spgtables::Get_Generators_From_Table(textio::trim_right(w.symbol), text);
    if (spgtables::SpgTables_Error) {
      detail::set_symmetry_error(" Problems in SpaceGroup: ", textio::trim_right(w.symbol),
                                  " => the HM symbol or the number is incorrect ");
      return;
    }
    std::string_view rest = textio::trim_right(text);
    std::array<std::string, 8> pieces;
    int np = 0;
    while (np < static_cast<int>(pieces.size())) {
      const std::size_t semi = rest.find(';');
      const std::string_view piece = textio::trim_left(rest.substr(0, semi));
      pieces[static_cast<std::size_t>(np++)] = std::string(piece.substr(0, std::min<std::size_t>(20, piece.size())));
      if (semi == std::string_view::npos) break;
      rest = rest.substr(semi + 1);
    }
    if (!read_ops(std::span<const std::string>(pieces.data(), static_cast<std::size_t>(np)), np, w)) return;
    if (!reduce(w)) return;
    lattice_storing(spg, w);
    spg.Num_Generators = std::max(w.num_generators, 0);
    // The generator table holds one setting per type, which is not always
    // the first table entry of the number (origin choice 2 of 68, A e m 2
    // ...): the entry is named by the operators after the expansion.
    w.table_index = -2;
  } else {
    detail::set_symmetry_error(" Problems in SpaceGroup");
    return;
  }
  complete_record(spg, w);
  if (keep_entry > 0 && !built_records().held(keep_entry))
    built_records().keep(keep_entry, keep_record(spg, w.symbol, maths::Maths_Tolerance));
}

void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg) { Set_SpaceGroup(group_text, spg, Set_SpaceGroup_Options{}); }

void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg, std::string_view mode) {
  Set_SpaceGroup_Options o;
  o.Mode = mode;
  Set_SpaceGroup(group_text, spg, o);
}

void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg, std::span<const std::string> generators,
                    int num_given, std::optional<std::string_view> mode) {
  Set_SpaceGroup_Options o;
  o.Generators = generators;
  o.Num_Given = num_given;
  o.Mode = mode;
  Set_SpaceGroup(group_text, spg, o);
}

namespace {

// Entry by entry in line (std::array's comparison calls memcmp, which the
// orbit loop would call for every pair of points).
bool same_matrix(const Mat3<int>& a, const Mat3<int>& b) noexcept {
  bool same = true;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) same &= a[i][j] == b[i][j];
  return same;
}

// The nine entries of a matrix packed six bits each (entries in -32..31;
// false for any other), so that two matrices compare as one integer.
bool matrix_key(const Mat3<int>& m, std::uint64_t& key) noexcept {
  std::uint64_t k = 0;
  bool in_range = true;
  for (const auto& row : m)
    for (const int v : row) {
      in_range &= v >= -32 && v <= 31;
      k = (k << 6) | static_cast<std::uint64_t>(v + 32);
    }
  key = k;
  return in_range;
}

// Read_Symmetry_Op of an orbit's representative, kept per thread by Wyckoff
// row and orbit with the text it was read from (the same texts are read in
// build after build; a text that differs from the kept one is read again).
struct Read_Representative {
  std::string text;
  Mat3<int> rot{};
  Vec3<float> trans{};
};

thread_local std::vector<std::vector<Read_Representative>> t_representatives;

void read_representative(int row, int orbit, std::string_view rep, Mat3<int>& rot, Vec3<float>& trans) {
  auto& rows = t_representatives;
  const auto r = static_cast<std::size_t>(row - 1);
  const auto o = static_cast<std::size_t>(orbit);
  if (rows.size() <= r) rows.resize(r + 1);
  auto& kept = rows[r];
  if (kept.size() <= o) kept.resize(o + 1);
  Read_Representative& k = kept[o];
  if (k.text.empty() || k.text != rep) {
    Read_Symmetry_Op(rep, 1, k.rot, &k.trans, false);
    k.text.assign(rep);
  }
  rot = k.rot;
  trans = k.trans;
}

// The group's operators in 24ths, formed once per build, and the numbers of
// their rotations in numbered_rotations() (the capacities grow once per
// thread to the largest list).
thread_local std::vector<ExactOp> t_exact_list;
// The record's operators as a build forms them (copied into the record once).
thread_local std::vector<Symmetry_Op_Type> t_record_ops;
thread_local std::vector<int> t_rotation_numbers;
// The first block's operators packed for the orbit loop (see there).
thread_local std::vector<std::array<std::uint64_t, 10>> t_packed_ops;
// The centring vectors of the build, as a set of translations in 24ths (all
// bits clear between builds).
thread_local std::array<std::uint64_t, 24 * 24 * 24 / 64> t_lattice_set{};

void complete_record(SpaceGroup_Type& spg, BuildWork& w) {
  if (Symmetry_Error) return;
  const bool fix = w.mode == "FIX";
  const int n = w.n;
  spg.Hexagonal_Axes = Is_Hexagonal_Basis(n, std::span<const Mat3<int>>(w.rot.data(), static_cast<std::size_t>(n)));
  Hexagonal_Setting_Flag = spg.Hexagonal_Axes;

  const int nc = spg.Num_Centring;
  const int block = spg.Centric_Code == 1 ? n : 2 * n;
  spg.Multiplicity = fix ? n : block * nc;
  // The operators are formed in a list kept per thread and copied in one
  // go; the texts are written in order over the storage the record's list
  // keeps (no value set first only to be overwritten).
  std::vector<Symmetry_Op_Type>& formed = t_record_ops;
  if (formed.size() < static_cast<std::size_t>(spg.Multiplicity)) formed.resize(static_cast<std::size_t>(spg.Multiplicity));
  std::size_t n_ops = 0;
  spg.Op_Symbols.clear();
  spg.Op_Symbols.reserve(static_cast<std::size_t>(spg.Multiplicity));
  // The operators in 24ths, from which the record's are written (a generated
  // list) or which they give (a fixed one): the texts, the check and the
  // orbits read these.
  std::vector<ExactOp>& ex = t_exact_list;
  if (ex.size() < static_cast<std::size_t>(spg.Multiplicity)) ex.resize(static_cast<std::size_t>(spg.Multiplicity));
  if (fix) {
    for (int i = 0; i < n; ++i) {
      formed[n_ops] = {w.rot[static_cast<std::size_t>(i)], w.trans[static_cast<std::size_t>(i)]};
      ex[static_cast<std::size_t>(i)] = exact_op(formed[n_ops++]);
    }
  } else {
    // Generated translations lie in [0,1).
    for (int i = 0; i < n; ++i) {
      ExactOp& e = ex[static_cast<std::size_t>(i)];
      e = exact_op(w.rot[static_cast<std::size_t>(i)], w.trans[static_cast<std::size_t>(i)]);
      formed[n_ops++] = {e.Rot, from_24ths(e.Trans)};
    }
    if (spg.Centric_Code != 1) {
      const I3 c2 = spg.Centric_Code == 0 ? to_24ths({2 * spg.Inversion_Centre[0], 2 * spg.Inversion_Centre[1],
                                                          2 * spg.Inversion_Centre[2]})
                                          : I3{0, 0, 0};
      for (int i = 0; i < n; ++i) {
        const ExactOp& o = ex[static_cast<std::size_t>(i)];
        ExactOp& e = ex[static_cast<std::size_t>(n + i)];
        e.Rot = negated(o.Rot);
        for (std::size_t a = 0; a < 3; ++a) e.Trans[a] = modulo_24(c2[a] - o.Trans[a]);
        formed[n_ops++] = {e.Rot, from_24ths(e.Trans)};
      }
    }
    for (int k = 1; k < nc; ++k) {
      const I3 L = to_24ths(spg.Centring_Vectors[static_cast<std::size_t>(k)]);
      for (int j = 0; j < block; ++j) {
        const ExactOp& o = ex[static_cast<std::size_t>(j)];
        ExactOp& e = ex[static_cast<std::size_t>(k * block + j)];
        e.Rot = o.Rot;
        for (std::size_t a = 0; a < 3; ++a) e.Trans[a] = modulo_24(o.Trans[a] + L[a]);
        formed[n_ops++] = {e.Rot, from_24ths(e.Trans)};
      }
    }
  }
  spg.Ops.assign(formed.begin(), formed.begin() + static_cast<std::ptrdiff_t>(n_ops));
  const auto mult = static_cast<std::size_t>(spg.Multiplicity);
  const std::span<const ExactOp> exact(ex.data(), mult);
  // The rotations' numbers: each centring block repeats the rotations of the
  // first. A rotation that cannot be numbered leaves the list without
  // numbers (the texts and the check then key the operators themselves).
  std::vector<int>& numbers = t_rotation_numbers;
  if (numbers.size() < mult) numbers.resize(mult);
  bool numbered = true;
  {
    Numbered_Rotations& rt = numbered_rotations();
    const std::size_t first = fix ? mult : std::min(static_cast<std::size_t>(std::max(block, 0)), mult);
    for (std::size_t i = 0; i < first; ++i) {
      numbers[i] = rt.index_if_small(ex[i].Rot);
      numbered &= numbers[i] >= 0;
    }
    for (std::size_t i = first; i < mult; ++i) numbers[i] = numbers[i % first];
  }
  {
    const Numbered_Rotations& rt = numbered_rotations();
    for (std::size_t i = 0; i < mult; ++i)
      spg.Op_Symbols.push_back(op_text(spg.Ops[i], exact[i], !fix, numbered ? numbers[i] : -1, rt));
  }
  // A symbol or list that names no space group ("P 2W 2", "A 4", a "1" read as
  // a mirror) must not leave a record that looks like one: the operators stay
  // for inspection, and the error says why.
  if (std::string why;
      !detail::valid_space_group_of(spg, exact, numbered ? std::span<const int>(numbers.data(), mult) : std::span<const int>(),
                                    &why)) {
    detail::set_symmetry_error(why);
    return;
  }

  if (w.table_index == -2) {
    // ITC: the setting of the tabulated generators.
    w.table_index = Info_Entry_Of_Operators(spg);
    if (w.table_index > 0) {
      table_copy(spg, w.table_index);
      spg.Setting_Type = "Generated from explicit IT generators";
    } else {
      spg.HM_Symbol = w.given;
      w.table_index = -1;
    }
  } else if (w.table_index == -3) {
    // HAL with a spelling the table lacks: the setting of its operators, under
    // the Hall symbol as given.
    w.table_index = Info_Entry_Of_Operators(spg);
    if (w.table_index > 0) {
      const textio::FixedText<16> hall = spg.Hall_Symbol;
      table_copy(spg, w.table_index);
      spg.Hall_Symbol = hall;
    } else {
      w.table_index = -1;
    }
  }
  if (w.table_index < 1) {
    std::string laue, pg;
    Get_Laue_PointGroup(spg, laue, pg);
    spg.Laue_Class = laue;
    spg.Point_Group = pg;
  }
  if (spg.Centric_Code == 0) {
    // The inversion operator: entry n+1 of a generated list. A fixed list has
    // no block of inversion products: its last inversion (the one that gave
    // the centre) is named instead of reading past the list.
    int k = fix ? -1 : n;
    if (fix)
      for (int i = spg.Multiplicity - 1; i >= 0 && k < 0; --i)
        if (spg.Ops[static_cast<std::size_t>(i)].Rot == kInversionRotation) k = i;
    if (k >= 0 && k < spg.Multiplicity)
      spg.Centrosymmetry_Text = std::string(kCentrosymmetryTexts[0]) + "  Gen(-1):" +
                                std::string(spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed());
  }
  if (w.mode == "GEN") w.table_index = detail::identify_group(spg, nullptr);
  if (spg.HM_Symbol.blank()) return;

  const bool err = Symmetry_Error;
  const ErrorText err_text = Symmetry_Error_Text;
  // The orbits of an identified group come from its setting's row (a full
  // monoclinic symbol or a Hall symbol shares the row of its short symbol).
  const int row = w.table_index > 0 ? detail::wyckoff_row_of_entry(w.table_index)
                                    : spgtables::Wyckoff_Row_Of_HM(spg.HM_Symbol.view().substr(0, 12));
  if (row > 0) {
    const auto& wr = spgtables::Wyckoff_Table[static_cast<std::size_t>(row - 1)];
    spg.Wyckoff.Num_Orbits = std::clamp(wr.Num_Orbits, 0, kMaxWyckoffOrbits);
    const int first_block = fix ? spg.Multiplicity : spg.Multiplicity / std::max(nc, 1);
    std::array<I3, kMaxLatticeVectors> lat;  // the first nc are set
    for (int k = 0; k < nc; ++k) lat[static_cast<std::size_t>(k)] = to_24ths(spg.Centring_Vectors[static_cast<std::size_t>(k)]);
    // The centring vectors as a set of translations in 24ths: a point is
    // known when its translation minus a kept point's is one of them.
    // (Kept per thread: only the bits set here are cleared after the loop.)
    std::array<std::uint64_t, 24 * 24 * 24 / 64>& lat_set = t_lattice_set;
    const auto index_24 = [](int x, int y, int z) { return static_cast<std::size_t>((x * 24 + y) * 24 + z); };
    for (int k = 0; k < nc; ++k) {
      const I3& L = lat[static_cast<std::size_t>(k)];
      const std::size_t i = index_24(L[0], L[1], L[2]);
      lat_set[i >> 6] |= std::uint64_t{1} << (i & 63u);
    }
    // The check above passed: every rotation of the group has its entries in
    // -3..3, which the keys of the orbit points rely on.
    //
    // The translation R t0 + tg of a point, its three components as 16-bit
    // fields of one integer: each operator's columns of R + 4 (entries 1..7)
    // and its tg packed once, so that a point costs three products. With t0
    // and tg in 0..23 each field of sum_k col_k t0_k + tg + 240 is at least
    // 4 sum_k t0_k + 33 and below 2^16, so that 4 sum_k t0_k comes off every
    // field without a borrow, leaving R t0 + tg + 240 (positive).
    std::vector<std::array<std::uint64_t, 10>>& packed = t_packed_ops;
    const auto n_first = static_cast<std::size_t>(std::max(first_block, 0));
    if (packed.size() < n_first) packed.resize(n_first);
    const Numbered_Rotations& rt = numbered_rotations();
    for (std::size_t m = 0; m < n_first; ++m) {
      const ExactOp& g = exact[m];
      packed[m][3] = static_cast<std::uint64_t>(g.Trans[0]) | (static_cast<std::uint64_t>(g.Trans[1]) << 16) |
                     (static_cast<std::uint64_t>(g.Trans[2]) << 32);
      if (numbered) {
        // The same columns as the rotation table keeps them.
        const std::array<std::uint64_t, 3>& c = rt.columns(numbers[m]);
        const std::array<std::uint64_t, 6>& sc = rt.signed_columns(numbers[m]);
        for (std::size_t k = 0; k < 3; ++k) {
          packed[m][k] = c[k];
          packed[m][4 + k] = sc[k];
          packed[m][7 + k] = sc[3 + k];
        }
        continue;
      }
      for (std::size_t k = 0; k < 3; ++k) {
        std::uint64_t c = 0;
        for (std::size_t a = 0; a < 3; ++a) c |= static_cast<std::uint64_t>(g.Rot[a][k] + 4) << (16 * a);
        packed[m][k] = c;
      }
      // The columns again for the matrix keys (below): 18 bits a row, signed.
      for (std::size_t k = 0; k < 3; ++k) {
        std::uint64_t c = 0;
        for (std::size_t a = 0; a < 3; ++a) c += static_cast<std::uint64_t>(static_cast<std::int64_t>(g.Rot[a][k])) << (18 * (2 - a));
        packed[m][4 + k] = c;
      }
      // And for the text keys: 15 bits a row.
      for (std::size_t k = 0; k < 3; ++k) {
        std::uint64_t c = 0;
        for (std::size_t a = 0; a < 3; ++a) c += static_cast<std::uint64_t>(static_cast<std::int64_t>(g.Rot[a][k])) << (15 * (2 - a));
        packed[m][7 + k] = c;
      }
    }
    constexpr std::uint64_t kLanes = 1 | (std::uint64_t{1} << 16) | (std::uint64_t{1} << 32);
    // The set is the null translation alone: points are the same when their
    // translations are.
    const bool primitive = nc == 1 && lat[0] == I3{0, 0, 0};
    for (int j = 0; j < spg.Wyckoff.Num_Orbits; ++j) {
      Wyckoff_Orbit_Type& orb = spg.Wyckoff.Orbits[static_cast<std::size_t>(j)];
      // Points past Num_Points keep their reset value (empty); every point
      // written is 40 characters, so texts compare alike.
      orb.Num_Points = 0;
      const std::string_view rep = wr.Rep_Coords[static_cast<std::size_t>(j)].view();
      if (textio::is_blank(rep)) {
        orb.Multp = 0;
        continue;
      }
      orb.Num_Points = 1;
      // Written in place (the text keeps its storage from build to build).
      std::string& first = orb.Orbit_Points[0];
      first.assign(40, ' ');
      textio::assign_padded(first, textio::trim_left(rep));
      Mat3<int> r0{};
      Vec3<float> t0{};
      read_representative(row, j, rep, r0, t0);
      Clear_Error_Symmetry();
      // In 0..23: only its class modulo 24 enters the points (their
      // translations are reduced), and the first is a kept point.
      const I3 t024 = {modulo(nint(24.0f * t0[0]), 24), modulo(nint(24.0f * t0[1]), 24), modulo(nint(24.0f * t0[2]), 24)};
      std::array<Mat3<int>, kMaxOrbitPoints> pm;
      std::array<I3, kMaxOrbitPoints> pt;
      // The points' matrices as keys: when every key is exact, equal keys are
      // equal matrices; otherwise the matrices are compared entry by entry.
      std::array<std::uint64_t, kMaxOrbitPoints> pk;
      pm[0] = r0;
      pt[0] = t024;
      bool keys_exact = matrix_key(r0, pk[0]);
      // The key of M = G.r0 is linear in the entries of G: with every entry of
      // M in -32..31 (no field carries into the next), key(M) = key(0) +
      // sum_ak G_ak wk_ak, wk_ak = sum_b r0_kb << (6 (8 - 3a - b)). The rotations
      // of a valid group have entries in -3..3, so that 3 times the largest
      // column sum of |r0| bounds every entry; past 31 the matrices are
      // formed and keyed one by one.
      int column_bound = 0;
      for (std::size_t b = 0; b < 3; ++b)
        column_bound = std::max(column_bound, std::abs(r0[0][b]) + std::abs(r0[1][b]) + std::abs(r0[2][b]));
      const bool linear_keys = keys_exact && 3 * column_bound <= 31;
      std::uint64_t key_zero = 0;
      {
        Mat3<int> zero{};
        matrix_key(zero, key_zero);
      }
      // point_key is linear in the same way: with every entry of M in
      // -15..15 (3 times the column bound at most 15), point_key(M, t) =
      // point_key(0, 0) + (sum_k rows5_k col5_k << 15) + the fields of t,
      // rows5_k = sum_b r0_kb << 5 (2 - b), col5_k = sum_a G_ak << 15 (2 - a).
      const bool linear_text_keys = linear_keys && 3 * column_bound <= 15;
      std::array<std::uint64_t, 3> rows5{};
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t b = 0; b < 3; ++b)
          rows5[k] += static_cast<std::uint64_t>(static_cast<std::int64_t>(r0[k][b])) << (5 * (2 - b));
      const std::uint64_t text_key_zero = point_key(Mat3<int>{}, I3{0, 0, 0});
      // sum_ak G_ak wk_ak = sum_k rows_k col_k, rows_k = sum_b r0_kb << 6 (2 - b)
      // and col_k = sum_a G_ak << 18 (2 - a) (packed with the operators).
      std::array<std::uint64_t, 3> rows{};
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t b = 0; b < 3; ++b)
          rows[k] += static_cast<std::uint64_t>(static_cast<std::int64_t>(r0[k][b])) << (6 * (2 - b));
      const auto product_of = [&r0](const Mat3<int>& g) {
        Mat3<int> M;
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b)
            M[a][b] = g[a][0] * r0[0][b] + g[a][1] * r0[1][b] + g[a][2] * r0[2][b];
        return M;
      };
      const std::uint64_t offset = 240 * kLanes - static_cast<std::uint64_t>(4 * (t024[0] + t024[1] + t024[2])) * kLanes;
      const auto u0 = static_cast<std::uint64_t>(t024[0]);
      const auto u1 = static_cast<std::uint64_t>(t024[1]);
      const auto u2 = static_cast<std::uint64_t>(t024[2]);
      // t + L - p = 0 modulo 24 for a centring vector L (in 0..23) when p - t
      // modulo 24 is one.
      const auto same_point = [&](const I3& p, const I3& t) {
        if (primitive) return p[0] == t[0] && p[1] == t[1] && p[2] == t[2];
        const auto wrap = [](int d) { return d < 0 ? d + 24 : d; };  // d in -23..23
        const std::size_t i = index_24(wrap(p[0] - t[0]), wrap(p[1] - t[1]), wrap(p[2] - t[2]));
        return ((lat_set[i >> 6] >> (i & 63u)) & 1u) != 0;
      };
      // With exact keys the points are chained by key from a small table, so
      // that a point is compared with the points of its own matrix only (the
      // general position of a cubic group has 48 points, each of them new).
      const bool hashed = linear_keys && keys_exact;
      constexpr std::size_t kPointSlots = 128;  // above twice kMaxOrbitPoints
      std::array<std::uint64_t, kPointSlots> slot_key;
      std::array<std::int8_t, kPointSlots> slot_head;
      std::array<std::int8_t, kMaxOrbitPoints> next_point;
      const auto find_slot = [&](std::uint64_t key) {
        std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 57);
        while (slot_head[h] >= 0 && slot_key[h] != key) h = (h + 1) & (kPointSlots - 1);
        return h;
      };
      if (hashed) {
        slot_head.fill(-1);
        const std::size_t h = find_slot(pk[0]);
        slot_key[h] = pk[0];
        slot_head[h] = 0;
        next_point[0] = -1;
      }
      // The count in a local and the lists by their data (the texts written
      // below could otherwise alias them, and each would be read again).
      int np = 1;
      const Symmetry_Op_Type* const ops = spg.Ops.data();
      const std::array<std::uint64_t, 10>* const packed_ops = packed.data();
      std::string* const points = orb.Orbit_Points.data();
      for (int m = 0; m < first_block && np < kMaxOrbitPoints; ++m) {
        const Symmetry_Op_Type& g = ops[m];
        const std::array<std::uint64_t, 10>& pg = packed_ops[m];
        const std::uint64_t sum = pg[0] * u0 + pg[1] * u1 + pg[2] * u2 + pg[3] + offset;
        I3 t;
        // Each field is R t0 + tg + 240, in 33..470.
        for (std::size_t a = 0; a < 3; ++a) t[a] = kModulo24[(sum >> (16 * a)) & 0x1FFu];
        Mat3<int> M;
        std::uint64_t mk = key_zero;
        bool have_m = false;
        if (linear_keys && keys_exact) {
          mk += rows[0] * pg[4] + rows[1] * pg[5] + rows[2] * pg[6];
        } else {
          M = product_of(g.Rot);
          have_m = true;
          keys_exact &= matrix_key(M, mk);
        }
        bool known = false;
        std::size_t slot = 0;
        if (hashed) {
          slot = find_slot(mk);
          for (int q = slot_head[slot]; q >= 0 && !known; q = next_point[static_cast<std::size_t>(q)])
            known = same_point(pt[static_cast<std::size_t>(q)], t);
        } else {
          for (int q = 0; q < np && !known; ++q) {
            if (keys_exact ? pk[static_cast<std::size_t>(q)] != mk : !same_matrix(pm[static_cast<std::size_t>(q)], M))
              continue;
            known = same_point(pt[static_cast<std::size_t>(q)], t);
          }
        }
        if (known) continue;
        const int q = np++;
        pt[static_cast<std::size_t>(q)] = t;
        pk[static_cast<std::size_t>(q)] = mk;
        if (hashed) {
          next_point[static_cast<std::size_t>(q)] = slot_head[slot];
          slot_key[slot] = mk;
          slot_head[slot] = static_cast<std::int8_t>(q);
        }
        if (have_m) {
          pm[static_cast<std::size_t>(q)] = M;
          points[q].assign(cached_point_text(M, t));
          continue;
        }
        // The matrices are compared by their exact keys here: the matrix is
        // formed only for a text not cached yet.
        const std::uint64_t text_key =
            linear_text_keys ? text_key_zero + ((rows5[0] * pg[7] + rows5[1] * pg[8] + rows5[2] * pg[9]) << 15) +
                                   ((static_cast<std::uint64_t>(t[0]) << 10) | (static_cast<std::uint64_t>(t[1]) << 5) |
                                    static_cast<std::uint64_t>(t[2]))
                             : point_key_of_matrix_key(mk, t);
        if (text_key == 0) {
          points[q].assign(cached_point_text(product_of(g.Rot), t));
        } else {
          points[q].assign(
              t_texts.point_texts.get(text_key, [&] { return point_text(product_of(g.Rot), t); }));
        }
      }
      orb.Num_Points = np;
      orb.Multp = nc * orb.Num_Points;
    }
    for (int k = 0; k < nc; ++k) {
      const I3& L = lat[static_cast<std::size_t>(k)];
      const std::size_t i = index_24(L[0], L[1], L[2]);
      lat_set[i >> 6] &= ~(std::uint64_t{1} << (i & 63u));
    }
  }
  Symmetry_Error = err;
  Symmetry_Error_Text = err_text;
  for (std::size_t i = 1; i < spg.HM_Symbol.size(); ++i)
    spg.HM_Symbol[i] = lower_ascii(spg.HM_Symbol[i]);
}

}  // namespace

}  // namespace tavelox::symmetry
