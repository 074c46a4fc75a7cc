// Readers of molecule blocks from lines in memory or an open unit: "MOLE"
// (header and atom lines) and "MOLEX" (header, position and orientation,
// optional TLS tensors, atoms). Lines are 1-based, taken whole (padded to 150 characters).
// Errors: Molecules_Error / Molecules_Error_Text, cleared on entry.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "foundations/core_ascii.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "molecules/molecules_orientation.h"
#include "structure_io/structure_io_internal.h"
#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

namespace {

constexpr std::size_t kMolLineLength = 150;
constexpr std::size_t kWordLength = 20;
constexpr std::size_t kMaxWords = 10;
constexpr std::size_t kMaxNumbers = 10;

const char* const kNoInfo = "Error reading Molecule information! ";

// One text, or texts and integers joined by the shared setter.
template <typename... Parts>
void fail(const Parts&... parts) {
  set_error(Molecules_Error, Molecules_Error_Text, parts...);
}

std::string without_comment(std::string_view s) {
  const std::size_t p = s.find('!');
  return std::string(p == std::string_view::npos ? s : s.substr(0, p));
}

struct Words {
  std::array<std::string, kMaxWords> w;
  int count = 0;
};

Words split(std::string_view text) {
  Words out;
  for (std::string& s : out.w) s.assign(kWordLength, ' ');
  strings::Split_Words(text, out.w, out.count);
  return out;
}

struct Numbers {
  std::array<float, kMaxNumbers> v{};
  std::array<int, kMaxNumbers> i{};
  int count = 0;
};

Numbers numbers(std::string_view text) {
  Numbers n;
  strings::GETNUM(text, n.v, n.i, n.count);
  return n;
}

// The lines of one call: line k left-adjusted, whole and padded to at least 150.
class LineSource {
 public:
  LineSource(std::span<const std::string> lines, int start, int end)
      : lines_(lines), pos_(start - 1), end_(std::min<long long>(end, static_cast<long long>(lines.size()))) {}

  // Next line; false when line End was passed (pos then stands at End + 1).
  bool next(std::string& out) {
    if (pos_ >= end_) {
      pos_ = end_ + 1;
      return false;
    }
    ++pos_;
    const std::string_view raw = lines_[static_cast<std::size_t>(pos_ - 1)];
    out = detail::padded_at_least(textio::trim_left(raw), kMolLineLength);
    return true;
  }

  // Next line that is not a comment line, its comment dropped.
  bool next_data(std::string& out) {
    std::string l;
    while (next(l)) {
      if (!textio::trim_left(l).starts_with('!')) {
        out = without_comment(l);
        return true;
      }
    }
    return false;
  }

  static constexpr bool kFoldTorsions = false;
  int pos() const noexcept { return static_cast<int>(pos_); }
  long long remaining() const noexcept { return end_ - pos_; }

 private:
  std::span<const std::string> lines_;
  long long pos_;
  long long end_;
};

// The records of an open unit: each record whole, left-adjusted and padded
// to at least 150. A unit that cannot be read counts as its end.
class UnitSource {
 public:
  explicit UnitSource(int unit) : unit_(unit) {}

  bool next(std::string& out) {
    std::string record;
    if (textio::read_record(unit_, record) != 0) return false;
    out = detail::padded_at_least(textio::trim_left(record), kMolLineLength);
    return true;
  }

  bool next_data(std::string& out) {
    std::string l;
    while (next(l)) {
      if (!textio::trim_left(l).starts_with('!')) {
        out = without_comment(l);
        return true;
      }
    }
    return false;
  }

  static constexpr bool kFoldTorsions = true;

 private:
  int unit_;
};

std::string name_of(const Molecule_Type& m) { return std::string(m.Molecule_Name.trimmed()); }

// Fills six values from a line of exactly six numbers.
template <class Source>
bool six_numbers(Source& src, std::array<float, 6>& out) {
  std::string l;
  if (!src.next_data(l)) return false;
  const Numbers n = numbers(l);
  if (n.count != 6) return false;
  std::copy_n(n.v.begin(), 6, out.begin());
  return true;
}

template <class Source>
bool nine_numbers(Source& src, Mat3<float>& out) {
  std::string l;
  if (!src.next_data(l)) return false;
  const Numbers n = numbers(l);
  if (n.count != 9) return false;
  for (std::size_t k = 0; k < 9; ++k) out[k / 3][k % 3] = n.v[k];
  return true;
}

// Position, orientation and tensors of an extended block. False on failure
// (error state set).
template <class Source>
bool read_extended(Source& src, Molecule_Type& mol) {
  const std::string err_p = "Error reading the position and angles of the molecule: " + name_of(mol);
  std::string l;
  if (!src.next_data(l)) {
    fail(kNoInfo);
    return false;
  }
  const Words w = split(l);
  if (w.count != 8) {
    fail(err_p);
    return false;
  }
  const Numbers centre = numbers(w.w[0] + "   " + w.w[1] + "   " + w.w[2]);
  if (centre.count != 3) {
    fail(err_p);
    return false;
  }
  const Numbers angles = numbers(w.w[3] + "   " + w.w[4] + "   " + w.w[5]);
  if (angles.count != 3) {
    fail(err_p);
    return false;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    mol.XCentre[k] = centre.v[k];
    mol.Orient[k] = angles.v[k];
  }
  mol.TypeAngles = upper_ascii(textio::trim_left(w.w[6]).substr(0, 1));
  mol.TypeThermal = upper_ascii(textio::trim_left(w.w[7]).substr(0, 3));
  if (!src.next_data(l)) {
    fail(kNoInfo);
    return false;
  }
  const Numbers codes = numbers(l);
  if (codes.count != 6) {
    fail(err_p);
    return false;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    mol.XCentre_Mult[k] = codes.v[k];
    mol.Orient_Mult[k] = codes.v[3 + k];
  }
  mol.In_Crystal = true;
  if (mol.TypeAngles != "E") mol.TypeAngles = "P";
  molecules::Orientation_Matrix_From_Angles(mol.TypeAngles.view(), mol.Orient[0], mol.Orient[1], mol.Orient[2],
                                            mol.Euler_Matrix);
  mol.Euler_Matrix_Set = true;

  const std::string name = name_of(mol);
  // A missing line and a line of the wrong count give the same message, as
  // each tensor step names what it expected.
  auto tensor6 = [&](std::array<float, 6>& v, std::array<float, 6>& c, const char* e1, const char* e2) {
    if (!six_numbers(src, v)) {
      fail(e1, name);
      return false;
    }
    if (!six_numbers(src, c)) {
      fail(e2, name);
      return false;
    }
    return true;
  };
  if (mol.TypeThermal[0] == 'T' &&
      !tensor6(mol.T_TLS, mol.T_TLS_Mult, "Error reading the tensor T of the molecule: ",
               "Error reading the codes of tensor T of the molecule: "))
    return false;
  if (mol.TypeThermal[1] == 'L' &&
      !tensor6(mol.L_TLS, mol.L_TLS_Mult, "Error reading the tensor L of the molecule: ",
               "Error reading the codes of the tensor L of the molecule: "))
    return false;
  if (mol.TypeThermal[2] == 'S') {
    if (!nine_numbers(src, mol.S_TLS)) {
      fail("Error reading the tensor S of the molecule: ", name);
      return false;
    }
    if (!nine_numbers(src, mol.S_TLS_Mult)) {
      fail("Error reading the code of tensor S of the molecule: ", name);
      return false;
    }
  }
  return true;
}

// A reference is wrong when it names this atom, a later one, a negative
// number, or is missing where the atom's place needs it.
bool wrong_reference(int i, const Vec3<int>& n) {
  for (int r : n)
    if (r >= i || r < 0) return true;
  if (i == 3 && (n[0] == 0 || n[1] == 0)) return true;
  if (i >= 4 && (n[0] == 0 || n[1] == 0 || n[2] == 0)) return true;
  return false;
}

// Atom i (1-based). False on failure (error state set).
template <class Source>
bool read_atom(Source& src, Molecule_Type& mol, int i) {
  const auto k = static_cast<std::size_t>(i - 1);
  std::string l;
  if (!src.next_data(l)) {
    fail(kNoInfo);
    return false;
  }
  std::string label(kWordLength, ' ');
  std::string symbol(4, ' ');
  strings::Cut_First_Word(l, nullptr, &label);
  strings::Cut_First_Word(l, nullptr, &symbol);
  mol.Atom_Label[k] = label;
  mol.Atom_Symbol[k] = symbol;

  std::string rest(textio::trim_right(l));
  bool has_codes = false;
  const Words w = split(rest);
  if (w.count > 0) {
    const int last = std::min<int>(w.count, static_cast<int>(kMaxWords)) - 1;
    if (upper_ascii(textio::trim_left(w.w[static_cast<std::size_t>(last)])).starts_with("VARY")) {
      if (w.count == 1) {
        fail("Error reading Molecule information (II)! ");
        return false;
      }
      has_codes = true;
      const std::size_t blank = rest.find_last_of(' ');
      rest.resize(blank == std::string::npos ? 0 : blank);
      rest = std::string(textio::trim_right(rest));
    }
  }
  const Numbers n = numbers(rest);
  // A word that is no number ends the numbers there: "0.x" would leave y and
  // z at zero without a word.
  if (n.count > 8 || strings::Strings_Error) {
    fail("Error reading the atoms in the molecule: ", name_of(mol));
    return false;
  }
  Vec3<float> coor{};
  Vec3<int> conn{};
  for (int j = 0; j < std::min(n.count, 3); ++j) coor[static_cast<std::size_t>(j)] = n.v[static_cast<std::size_t>(j)];
  for (int j = 3; j < std::min(n.count, 6); ++j)
    conn[static_cast<std::size_t>(j - 3)] = n.i[static_cast<std::size_t>(j)];
  mol.Atom_Coor[k] = coor;
  mol.Conn[k] = conn;
  mol.Atom_Biso[k] = n.count >= 7 ? n.v[6] : 0.5f;
  mol.Atom_Occ[k] = n.count >= 8 ? n.v[7] : 1.0f;

  const bool zmatrix = mol.Coordinates_Type == "Z";
  if (zmatrix && i == 2 && conn == Vec3<int>{0, 0, 0}) mol.Conn[k][0] = 1;
  if (zmatrix && Source::kFoldTorsions) {
    float& t = mol.Atom_Coor[k][2];
    if (t > 180.0f) t -= 360.0f;
    if (t < -180.0f) t += 360.0f;
  }
  if (wrong_reference(i, conn)) {
    if (zmatrix) {
      fail("The Z-matrix connectivity is wrong: ", rest);
      return false;
    }
    mol.Connectivity_Set = false;
  }

  mol.Atom_Coor_Mult[k] = {};
  mol.Atom_Biso_Mult[k] = 0.0f;
  mol.Atom_Occ_Mult[k] = 0.0f;
  if (!has_codes) return true;
  const std::string err_c = "Error reading the refinement codes of atoms in the molecule: " + name_of(mol);
  if (!src.next_data(l)) {
    fail(err_c);
    return false;
  }
  const Numbers c = numbers(l);
  if (c.count != 3 && c.count != 5) {
    fail(err_c);
    return false;
  }
  mol.Atom_Coor_Mult[k] = {c.v[0], c.v[1], c.v[2]};
  if (c.count == 5) {
    mol.Atom_Biso_Mult[k] = c.v[3];
    mol.Atom_Occ_Mult[k] = c.v[4];
  }
  return true;
}

}  // namespace

namespace {

// Atoms sized before any is read: a header's count is only a claim, so the
// per-atom vectors grow as atom lines arrive ('MOLE 999999' in a short file
// sized some 200 MB before the first line was read).
constexpr int kFirstAtoms = 256;

// The per-atom vectors to m entries, keeping those already read.
void resize_atoms(Molecule_Type& mol, int m) {
  const auto n = static_cast<std::size_t>(m);
  mol.Atom_Label.resize(n);
  mol.Atom_Symbol.resize(n);
  mol.Atom_Species.resize(n);
  mol.Atom_Refs.resize(n);
  mol.Atom_Coor.resize(n);
  mol.Atom_Coor_Mult.resize(n);
  mol.Atom_Coor_Code.resize(n);
  mol.Atom_Biso.resize(n);
  mol.Atom_Biso_Mult.resize(n);
  mol.Atom_Biso_Code.resize(n);
  mol.Atom_Occ.resize(n);
  mol.Atom_Occ_Mult.resize(n);
  mol.Atom_Occ_Code.resize(n);
  mol.Aux_Count.resize(n);
  mol.Aux_Index.resize(n);
  mol.Aux_Value.resize(n);
  mol.Conn.resize(n);
  mol.N_Atoms = m;
}

// Everything after the header line. max_atoms bounds the count before
// anything is sized for it: the lines left for the lines reader (each atom
// takes one), a fixed ceiling for a unit whose length is unknown.
template <class Source>
void read_block(Source& src, const std::string& header, Molecule_Type& Mol, std::string_view words_message,
                long long max_atoms) {
  const bool extended = upper_ascii(header.substr(0, 5)) == "MOLEX";
  const std::string text = without_comment(header);
  const Words w = split(text);
  if (w.count != 4) {
    fail(words_message);
    return;
  }
  const std::optional<int> n = textio::parse_int(textio::trim(w.w[1]));
  const std::string count_message =
      "Error reading the number of atoms in a molecule: " + std::string(textio::trim_right(text));
  if (!n || *n < 1) {
    fail(count_message);
    return;
  }
  if (*n > max_atoms) {
    if constexpr (Source::kFoldTorsions) {
      fail(count_message);
    } else {
      fail(kNoInfo);
      std::string rest;
      while (src.next(rest)) {
      }
    }
    return;
  }
  Reset_Molecule(Mol, std::min(*n, kFirstAtoms));
  Mol.Molecule_Name = w.w[2];
  const std::string kind_word = upper_ascii(textio::trim_left(w.w[3]));
  const char kind = kind_word.empty() ? ' ' : kind_word.front();
  if (kind != 'C' && kind != 'F' && kind != 'S' && kind != 'Z') {
    fail("Coordinates Type for Molecule Unknown! ");
    return;
  }
  Mol.Coordinates_Type = std::string(1, kind);
  if (extended && !read_extended(src, Mol)) return;
  Mol.Connectivity_Set = true;
  for (int i = 1; i <= *n; ++i) {
    if (i > Mol.N_Atoms) resize_atoms(Mol, static_cast<int>(std::min<long long>(*n, 2LL * Mol.N_Atoms)));
    if (!read_atom(src, Mol, i)) return;
  }
}

// Largest molecule a unit may declare; beyond it the count is taken for a
// corrupt header rather than sized.
constexpr long long kMaxUnitAtoms = 1'000'000;

}  // namespace

void Read_Molecule_Lines(std::span<const std::string> Lines, int& Start, int End, Molecule_Type& Mol) {
  Mol = {};
  Clear_Error_Molecules();
  if (Start > End) {
    fail("Not found Molecule");
    return;
  }
  LineSource src(Lines, std::max(Start, 1), End);
  std::string header;
  bool found = false;
  while (src.next(header)) {
    if (upper_ascii(header.substr(0, 4)) == "MOLE") {
      found = true;
      break;
    }
  }
  if (found)
    read_block(src, header, Mol, "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ",
               src.remaining());
  else
    fail("Not found Molecule");
  Start = src.pos();
}

void Read_Molecule_Unit(int Unit, Molecule_Type& Mol) {
  Mol = {};
  Clear_Error_Molecules();
  UnitSource src(Unit);
  std::string header;
  while (src.next(header)) {
    if (upper_ascii(header.substr(0, 4)) == "MOLE") {
      read_block(src, header, Mol,
                 "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! ", kMaxUnitAtoms);
      return;
    }
  }
  fail("Molecule not found in file! ");
}

}  // namespace tavelox::structure_io
