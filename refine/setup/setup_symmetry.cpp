// Phase symmetry report of the run set-up: the 72 rotation-part symbols
// (48 on cubic axes, 24 on hexagonal axes, in the numbering of the
// International Tables, Volume A, Tables 11.2.2.1 and 11.2.2.2) built once
// from the library's rotation table, and the symmetry section of a phase.
// An operator code without an entry prints a marked unknown symbol.
#include <cstdlib>
#include <string>

#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "refine/job/job_front_end.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::setup {

namespace sym = tavelox::symmetry;
using namespace detail;

namespace {

// One component of a rotation row on cubic axes: " x", "-y" ...
std::string cubic_component(const std::array<int, 3>& row, char prefix) {
  // On cubic axes a rotation row has a single nonzero entry, so the scan returns at the first one
  // it meets. The row {0,-1,0} gives "-y" without a prefix and "-My" with the prefix 'M'.
  for (std::size_t j = 0; j < 3; ++j)
    if (row[j] != 0) {
      std::string s(1, row[j] < 0 ? '-' : ' ');
      // The prefix 0 is the null character, meaning no prefix at all, and not the digit zero.
      if (prefix != 0) s += prefix;
      s += static_cast<char>('x' + j);
      return s;
    }
  // Reached for a row of zeros alone. The text has the same width as a normal component, three
  // characters with a prefix and two without, so the symbol keeps its length.
  return prefix != 0 ? "  0" : " 0";
}

// A component on hexagonal axes: an x part and a y part of w characters each
// (" x", "-x" or blanks; "+y", "-y", " y" or blanks), or the z part alone.
std::string hex_component(const std::array<int, 3>& row, char prefix) {
  const std::string p = prefix != 0 ? std::string(1, prefix) : std::string();
  // Width of one signed letter: 2 characters without a prefix, 3 with one. The blanks that stand
  // for a missing x or y use it too, so a component without z is 2w characters long whatever its
  // entries are.
  const std::size_t w = 2 + p.size();
  // A row with a z entry is taken to hold nothing else and returns w characters instead of 2w. A
  // rotation symbol with z in its last row is therefore 1+4+1+4+1+2+1 = 14 characters long, and 19
  // with a moment or displacement prefix.
  if (row[2] != 0) return (row[2] < 0 ? "-" : " ") + p + "z";
  std::string xs = row[0] == 0 ? std::string(w, ' ') : (row[0] < 0 ? "-" : " ") + p + "x";
  std::string ys;
  if (row[1] == 0)
    ys = std::string(w, ' ');
  else if (row[1] < 0)
    ys = "-" + p + "y";
  else
    ys = (row[0] == 0 ? " " : "+") + p + "y";
  // Traced without a prefix: {1,-1,0} gives " x-y", {-1,1,0} gives "-x+y", and {0,1,0} gives two
  // blanks and " y". The plus sign appears only after an x part.
  return xs + ys;
}

// The strings and the entries share one index, n - 1 for symbol number n. Entries are handed out
// by address from the single static copy, so the arrays must not change once they are built.
struct Symbol_Tables {
  std::array<std::string, 48> cubic_element, cubic_rotation, cubic_moment, cubic_displacement;
  std::array<std::string, 24> hex_element, hex_rotation, hex_moment, hex_displacement;
  std::array<Rotation_Symbols, 48> cubic;
  std::array<Rotation_Symbols, 24> hex;
};

// Also cuts: a string longer than n loses its tail, so the result has exactly n characters in
// every case.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Fills both families from the library's rotation table. The first half of each family is a table
// row as it stands and the second half is the same rows negated, that is, each rotation combined
// with the inversion.
Symbol_Tables build_tables() {
  Symbol_Tables t;
  const auto& table = sym::Rotation_Table();
  // k counts from 1 as the operator codes do. The matrix is a copy, so changing the signs leaves
  // the library's table as it was.
  auto matrix_of = [&](int k, bool negate) {
    Mat3<int> m = table[static_cast<std::size_t>(k - 1)];
    if (negate)
      for (auto& r : m)
        for (int& v : r) v = -v;
    return m;
  };
  for (int n = 1; n <= 48; ++n) {
    // Numbers 1 to 24 are rows 1 to 24 and numbers 25 to 48 are the same rows negated: n = 29
    // takes row 5 with all signs changed. Symbol_Index relies on this same offset of 24 for
    // negative codes.
    const Mat3<int> m = matrix_of(n <= 24 ? n : n - 24, n > 24);
    const std::size_t i = static_cast<std::size_t>(n - 1);
    std::string e(14, ' ');
    sym::Element_Symbol_Of_Rotation(m, e, false);
    t.cubic_element[i] = pad(e, 14);
    t.cubic_rotation[i] = "(" + cubic_component(m[0], 0) + "," + cubic_component(m[1], 0) + "," +
                          cubic_component(m[2], 0) + ")";
    // A cubic symbol with a prefix is 13 characters long. Padding it to 19, the length of the
    // hexagonal one, keeps the phase column that follows it in the report aligned for both
    // families.
    t.cubic_moment[i] = pad("(" + cubic_component(m[0], 'M') + "," + cubic_component(m[1], 'M') + "," +
                                cubic_component(m[2], 'M') + ")",
                            19);
    t.cubic_displacement[i] = pad("(" + cubic_component(m[0], 'D') + "," + cubic_component(m[1], 'D') + "," +
                                      cubic_component(m[2], 'D') + ")",
                                  19);
    t.cubic[i] = {t.cubic_element[i], t.cubic_rotation[i], t.cubic_moment[i], t.cubic_displacement[i], m};
  }
  for (int n = 1; n <= 24; ++n) {
    // The hexagonal rows are 25 to 36 of the table. n = 1 takes row 25, n = 12 row 36, n = 13 row
    // 25 negated and n = 24 row 36 negated.
    const Mat3<int> m = matrix_of(n <= 12 ? n + 24 : n + 12, n > 12);
    const std::size_t i = static_cast<std::size_t>(n - 1);
    std::string e(14, ' ');
    sym::Element_Symbol_Of_Rotation(m, e, true);
    t.hex_element[i] = pad(e, 14);
    t.hex_rotation[i] = "(" + hex_component(m[0], 0) + "," + hex_component(m[1], 0) + "," + hex_component(m[2], 0) + ")";
    t.hex_moment[i] = "(" + hex_component(m[0], 'M') + "," + hex_component(m[1], 'M') + "," + hex_component(m[2], 'M') + ")";
    t.hex_displacement[i] =
        "(" + hex_component(m[0], 'D') + "," + hex_component(m[1], 'D') + "," + hex_component(m[2], 'D') + ")";
    t.hex[i] = {t.hex_element[i], t.hex_rotation[i], t.hex_moment[i], t.hex_displacement[i], m};
  }
  // Nothing that the symbol calls above leave in the library's error state should reach the
  // caller. This runs once, inside whichever call first asks for a symbol.
  sym::Clear_Error_Symmetry();
  return t;
}

// The function-local static is built on first use, and the language guarantees that concurrent
// first calls still build it once. Later calls cost just the reference.
const Symbol_Tables& tables() {
  static const Symbol_Tables t = build_tables();
  return t;
}

// The transformed moment or displacement of a magnetic-matrix code: on
// hexagonal axes the table is chosen per code.
const Rotation_Symbols* matrix_entry(int code, bool hexagonal) {
  const int a = std::abs(code);
  if (code == 0) return nullptr;
  // Code 30 gives entry 6 and code -30 gives entry 18. Codes up to 24 in magnitude fall through to
  // the cubic table even on hexagonal axes, which is why the family is chosen here and not by the
  // caller.
  if (hexagonal && a > 24) return Symbol_Entry(Symbol_Family::Hexagonal, code > 0 ? a - 24 : a - 24 + 12);
  if (a > 24) return nullptr;
  return Symbol_Entry(Symbol_Family::Cubic, code > 0 ? a : a + 24);
}

// Takes the column width of the symbol it replaces, so the rest of the line does not shift.
std::string unknown_symbol(std::size_t width) { return pad(std::string(kUnknownSymbol), width); }

}  // namespace

// Returns null for a number outside the family's range, 1 to 48 or 1 to 24, so callers must test
// the result. A pointer that is returned stays valid for the rest of the program. The first call
// builds the tables, and since the function is noexcept an exception during that build ends the
// program.
const Rotation_Symbols* Symbol_Entry(Symbol_Family family, int n) noexcept {
  const Symbol_Tables& t = tables();
  if (family == Symbol_Family::Cubic) return n >= 1 && n <= 48 ? &t.cubic[static_cast<std::size_t>(n - 1)] : nullptr;
  return n >= 1 && n <= 24 ? &t.hex[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Turns a signed operator code into a table number, with 0 for no entry. Cubic codes run to 24 in
// magnitude, so 5 gives 5 and -5 gives 29. Hexagonal codes run from 25 to 36, so 27 gives 3 and
// -27 gives 15. A code of the other family gives 0, which the report prints as the unknown symbol.
int Symbol_Index(int code, bool hexagonal) noexcept {
  const int a = std::abs(code);
  if (code == 0 || a > 48) return 0;
  if (hexagonal) {
    if (a <= 24 || a > 36) return 0;
    return code > 0 ? a - 24 : a - 12;
  }
  if (a > 24) return 0;
  return code > 0 ? a : a + 24;
}

// The family is read from the size of the code alone, without asking the phase. Code -27 is
// hexagonal and sets it_num to 15. On an unknown code it_num is 0 and the returned text is the
// marked symbol, so the caller can print both without a test.
std::string Constraint_Operator_Symbol(int code, int& it_num) {
  const bool hexagonal = std::abs(code) > 24;
  it_num = Symbol_Index(code, hexagonal);
  const Rotation_Symbols* e =
      it_num == 0 ? nullptr : Symbol_Entry(hexagonal ? Symbol_Family::Hexagonal : Symbol_Family::Cubic, it_num);
  if (e == nullptr) {
    it_num = 0;
    return str(kUnknownSymbol);
  }
  return str(e->rotation);
}

// Besides printing, this sets Laue and Cen of a phase whose operators come from its space group,
// the library's current lattice centring, and the hexagonal flag. It returns false when the group
// number is 0, after the warning and before any operator is listed.
bool Write_Phase_Symmetry_Info(int phase, int unit) {
  job::Phase_Control& pc = job::Phase(phase);
  const job::Phase_Symmetry_Data& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(phase - 1)];
  const sym::SpaceGroup_Type& spg = codes::Phase_Areas(phase).Space_Group;
  const int ajbt = std::abs(pc.Jbt);
  const bool magnetic = ajbt == 1 || ajbt == 5 || ajbt == 10 || ajbt == 15;
  const bool displacement = ajbt == 15;
  // Basis functions need both conditions: Isy equal to -2 and one of the magnetic Jbt values. A
  // negative MagMat then says that imaginary parts are stored as well, and its magnitude remains
  // the count, hence the std::abs in the loops below.
  const bool basis = pc.Isy == -2 && magnetic;
  const bool imaginary = basis && pc.MagMat < 0;
  const std::string header = "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";
  bool hexagonal = false;
  if (pc.Isy != 0) {
    blank(unit);
    out(unit, " => Symmetry operators read from file");
    blank(unit);
    out(unit, "  => NUMSPG:" + I(pc.Laue, 3) + " NMAGR:" + I(pc.MagMat, 3));
    blank(unit);
    out(unit, " -> The multiplicity of the general position is:" + I(pc.Nsym, 4));
    out(unit, " -> The structure is treated as" +
                  pad(pc.Cen == 1 ? " non-centrosymmetric" : " centrosymmetric", 20));
    blank(unit);
    out(unit, header);
    hexagonal = pc.Laue >= 8 && pc.Laue <= 12;
  } else {
    pc.Laue = sym::Laue_Class_Index(spg.Laue_Class.view());
    // Zero and negative centric codes both become 1, so Cen is at least 1 from here on.
    pc.Cen = spg.Centric_Code <= 0 ? 1 : spg.Centric_Code;
    blank(unit);
    out(unit, " => Symmetry information on space group: " + pc.Spg_Symbol.str());
    if (spg.Group_Number == 0) {
      job::Stop_Warning_Message(" Space Group Symbol " + str(pc.Spg_Symbol.trimmed()) +
                                    " is illegal: reflections cannot be generated!",
                                1);
      return false;
    }
    // The group's own lattice (a group on rhombohedral axes is primitive).
    sym::Set_Lattice_Centring(spg.Lattice_Type.trimmed().empty() ? pc.Spg_Symbol.view() : spg.Lattice_Type.view());
    out(unit, " -> The multiplicity of the general position is:" + I(spg.Multiplicity, 4));
    out(unit, " -> The space group is " + str(spg.Centrosymmetry_Text.view().substr(0, 25)));
    // Reads the library-wide centring that the call above has just set, so the two must stay in
    // this order. A lattice code outside 1 to 8 prints a blank description instead of indexing
    // past the table.
    const int lc = sym::Current_Lattice_Centring.Lattice_Code;
    const std::string_view ld =
        lc >= 1 && lc <= 8 ? sym::kLatticeDescriptions[static_cast<std::size_t>(lc - 1)] : std::string_view();
    out(unit, " -> Lattice type" + pad(str(ld), 51));
    out(unit, " -> Reduced set of symmetry operators:");
    blank(unit);
    out(unit, header);
    hexagonal = spg.Hexagonal_Axes;
  }
  // This setting belongs to the library and not to the phase. It keeps its value after the return,
  // until something sets it again.
  sym::Hexagonal_Setting_Flag = hexagonal;

  const int nops = pc.Nsym;
  // The basis vectors of all phases are stacked in one array, so a phase starts after the sum of
  // |MagMat| of the phases before it. With MagMat 2 and -1 in phases 1 and 2, phase 3 starts at 3.
  const int ireps_offset = [&] {
    int o = 0;
    for (int t = 1; t < phase; ++t) o += std::abs(job::Phase(t).MagMat);
    return o;
  }();
  const auto& areas = job::Job().Phase_Areas;
  for (int g = 1; g <= nops; ++g) {
    int h = 0;
    Vec3<float> t{};
    if (static_cast<std::size_t>(g) <= sd.Ops.size()) {
      h = sd.Ops[static_cast<std::size_t>(g - 1)].Rot_Index;
      t = sd.Ops[static_cast<std::size_t>(g - 1)].Trans;
    }
    // A space-group phase falls back on the group's own operators when the stored code is 0 or the
    // stored list is shorter than nops. The second test does not depend on g, so a short list is
    // replaced as far as the group's operators reach, and not merely from its end.
    if (pc.Isy == 0 && static_cast<std::size_t>(g) <= spg.Ops.size() && (h == 0 || sd.Ops.size() < static_cast<std::size_t>(nops))) {
      // Operators of the space group: their codes come from the rotation table.
      const auto& op = spg.Ops[static_cast<std::size_t>(g - 1)];
      sym::Search_Rotation_Table(op.Rot, hexagonal ? 25 : 1, hexagonal ? 36 : 24, h);
      t = op.Trans;
      sym::Clear_Error_Symmetry();
    }
    // An operator that is found nowhere still has h = 0 and a zero translation. It is listed with
    // the unknown symbol, so the numbering has no gaps.
    const int l = Symbol_Index(h, hexagonal);
    const Rotation_Symbols* e =
        l == 0 ? nullptr : Symbol_Entry(hexagonal ? Symbol_Family::Hexagonal : Symbol_Family::Cubic, l);
    std::string line = I(g, 4) + ": (" + I(l, 2) + ") " + (e ? str(e->element) : unknown_symbol(14)) + " --> " +
                       (e ? str(e->rotation) : unknown_symbol(hexagonal ? 14 : 10)) + " + {" + F(t[0], 8, 4) +
                       F(t[1], 8, 4) + F(t[2], 8, 4) + "}";
    out(unit, line);
    const job::Operator_Entry* oe =
        static_cast<std::size_t>(g) <= sd.Ops.size() ? &sd.Ops[static_cast<std::size_t>(g - 1)] : nullptr;
    if (basis) {
      for (int o = 1; o <= std::abs(pc.MagMat); ++o) {
        for (int part = 0; part < (imaginary ? 2 : 1); ++part) {
          const auto& table = part == 0 ? areas.Bas_Real : areas.Bas_Imag;
          std::string s = part == 0 ? "   Basis Vectors (Real) : " : "   Basis Vectors (Imag) : ";
          for (int b = 0; b < pc.N_Bas; ++b) {
            // The basis function runs fastest, then the representation, then the operator, with
            // strides of 12 and 9. For b = 2, o = 2, g = 3 and no offset the place is 2 + 12 * (1
            // + 9 * 2) = 230. A place beyond the table prints zeros.
            const std::size_t at = static_cast<std::size_t>(b) +
                                   12 * (static_cast<std::size_t>(ireps_offset + o - 1) + 9 * static_cast<std::size_t>(g - 1));
            const std::array<float, 3> v = at < table.size() ? table[at] : std::array<float, 3>{};
            // Six vectors go on a line. The next line starts with 26 blanks, the length of the
            // label, so the vectors stay in their columns.
            if (b > 0 && b % 6 == 0) {
              out(unit, s);
              s = std::string(26, ' ');
            }
            s += "(" + F(v[0], 8, 4) + F(v[1], 8, 4) + F(v[2], 8, 4) + ") ";
          }
          out(unit, s);
        }
      }
      continue;
    }
    if (oe != nullptr && displacement)
      for (int i = 1; i <= std::min(pc.DepMat, job::kMaxOperatorMatrices); ++i) {
        const int c = oe->Dep_Rot_Index[static_cast<std::size_t>(i - 1)];
        const Rotation_Symbols* m = matrix_entry(c, hexagonal);
        out(unit, "      (" + I(i, 2) + "): " + (m ? str(m->displacement) : unknown_symbol(19)) + " DPhas: " +
                      F(oe->Dep_Phase[static_cast<std::size_t>(i - 1)], 12, 4));
      }
    if (oe != nullptr && magnetic)
      for (int i = 1; i <= std::min(pc.MagMat, job::kMaxOperatorMatrices); ++i) {
        const int c = oe->Mag_Rot_Index[static_cast<std::size_t>(i - 1)];
        const Rotation_Symbols* m = matrix_entry(c, hexagonal);
        out(unit, "      (" + I(i, 2) + "): " + (m ? str(m->moment) : unknown_symbol(19)) + " MPhas: " +
                      F(oe->Mag_Phase[static_cast<std::size_t>(i - 1)], 12, 4));
      }
  }
  if (basis) {
    blank(unit);
    out(unit, " => Real(0)-Imaginary(1) indicators of basis functions coefficients");
    std::string s = "    ";
    const std::string sep = hexagonal ? "  " : ",";
    for (int b = 1; b <= std::min(pc.N_Bas, 12); ++b) {
      // Nine indicators go on a line, so the tenth opens a new one.
      if (b > 1 && (b - 1) % 9 == 0) {
        out(unit, s);
        s = "    ";
      }
      s += "  C" + I(b, b > 9 ? 2 : 1) + ":" + I(pc.Ci_Real_Imag[static_cast<std::size_t>(b - 1)], 1) + sep;
    }
    out(unit, s);
  }
  // The entry just past the last operator is no operator: its Time_Rev carries the indicator for
  // the magnetic structure, -1 or 1. Other values, or a list that ends with the operators, print
  // nothing.
  if (static_cast<std::size_t>(nops) < sd.Ops.size() && nops >= 0) {
    const int indicator = sd.Ops[static_cast<std::size_t>(nops)].Time_Rev;
    if (indicator == -1 || indicator == 1) {
      blank(unit);
      out(unit, indicator == -1 ? " => The magnetic structure is non-centrosymmetric"
                                : " => The magnetic structure is centrosymmetric");
      blank(unit);
    }
  }
  return true;
}

}  // namespace refine::setup
