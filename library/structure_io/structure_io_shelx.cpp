// SHELX instruction and result files (.ins/.res): keyword parsers (TITL, CELL,
// ZERR, LATT, SYMM, SFAC/UNIT, FVAR), the atom lines with free-variable codes
// and riding U, the structure reader and the .ins writer. Occupancies are SHELX
// site occupation factors, which carry Mult/M as the library's do. Errors:
// FileFormats_Error / _Text.
#include <algorithm>
#include <cmath>
#include <set>

#include "foundations/core_ascii.h"
#include "spacegroups/symmetry_sites.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

using detail::KeyMatch;

constexpr float kEightPi2 = 78.95683f;
constexpr int kMaxContinuations = 4;

// Instructions of the format whose lines may look like atom lines.
constexpr std::array<std::string_view, 80> kInstructions = {
    "TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "FVAR", "L.S.", "CGLS", "BOND", "FMAP", "PLAN", "WGHT",
    "HKLF", "END",  "REM",  "ACTA", "LIST", "MORE", "TEMP", "SIZE", "OMIT", "SHEL", "BASF", "TWIN", "EXTI", "SWAT",
    "HTAB", "CONF", "MPLA", "DFIX", "DANG", "SADI", "SAME", "SIMU", "DELU", "ISOR", "RIGU", "FLAT", "CHIV", "EADP",
    "EXYZ", "AFIX", "HFIX", "PART", "RESI", "BUMP", "DISP", "LAUE", "MOVE", "ANIS", "FRAG", "FEND", "SUMP", "FREE",
    "STIR", "WPDB", "SPEC", "NCSY", "BIND", "HOPE", "MERG", "BLOC", "DAMP", "EQIV", "CONN", "TIME", "GRID", "XNPD",
    "ABIN", "ANSC", "ANSR", "NEUT", "MOLE", "PATT", "TREF", "DEFS", "SPIN", "ESEL"};

bool is_instruction(std::string_view word) {
  const std::string w = upper_ascii(word);
  return std::find(kInstructions.begin(), kInstructions.end(), std::string_view(w)) != kInstructions.end();
}

bool is_q_peak(std::string_view word) {
  if (word.size() < 2 || (word[0] != 'Q' && word[0] != 'q')) return false;
  return std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool as_number(std::string_view w, float& v) {
  const detail::Numbers30 n = detail::read_numbers(w);
  if (n.count != 1 || !n.ok || !std::isfinite(n.v[0])) return false;
  v = n.v[0];
  return true;
}

// value = 10m + p with m = nint(value/10): m = 0 a refinable value, |m| = 1 a
// fixed p ('11.0' is 1, '-10.25' is -0.25), |m| >= 2 p times free variable m
// (negative: p * (fv - 1)). ok is false for a free variable that is not defined.
float decode_fvar(float value, int n_fvar, std::span<const float> fvar, bool& ok) {
  ok = true;
  if (std::fabs(value) <= 5.0f) return value;
  // Beyond the free variables there can be: no code to decode (and no
  // integer to form from a huge value).
  if (!(std::fabs(value) < 10.0f * (static_cast<float>(fvar.size()) + 1.0f))) {
    ok = false;
    return value;
  }
  const int m = nint(value / 10.0f);
  const float p = value - 10.0f * static_cast<float>(m);
  const int k = m < 0 ? -m : m;
  if (k <= 1) return p;
  if (k > n_fvar || static_cast<std::size_t>(k) > fvar.size()) {
    ok = false;
    return value;
  }
  const float f = fvar[static_cast<std::size_t>(k - 1)];
  return m > 0 ? p * f : p * (f - 1.0f);
}

}  // namespace

void Parse_Shx_Title(std::span<const std::string> Lines, int& Pos, int N, std::string& Title) {
  std::string rest;
  const int at = detail::find_key_line(Lines, Pos, N, "TITL", rest, KeyMatch::Word);
  if (at != 0) Pos = at;
  Title = Title.empty() ? rest : textio::padded(rest, Title.size());
}

void Parse_Shx_Cell(std::span<const std::string> Lines, int& Pos, int N, std::array<float, 6>& Cell_Par,
                    std::array<float, 6>* Cell_Std, float* Wavelength, int* Formula_Units) {
  Cell_Par = {};
  if (Cell_Std != nullptr) *Cell_Std = {};
  if (Wavelength != nullptr) *Wavelength = 0.0f;
  if (Formula_Units != nullptr) *Formula_Units = 0;
  std::string rest;
  const int at = detail::find_key_line(Lines, Pos, N, "CELL", rest, KeyMatch::Word);
  detail::Numbers30 n = detail::read_numbers(rest);
  if (at != 0 && n.count == 7) {
    if (Wavelength != nullptr) *Wavelength = n.v[0];
    std::copy_n(n.v.begin() + 1, 6, Cell_Par.begin());
  }
  if (at != 0 && n.ok) Pos = at;
  const int at2 = detail::find_key_line(Lines, Pos, N, "ZERR", rest, KeyMatch::Word);
  n = detail::read_numbers(rest);
  if (at2 != 0 && n.count == 7) {
    if (Formula_Units != nullptr) *Formula_Units = n.i[0];
    if (Cell_Std != nullptr) std::copy_n(n.v.begin() + 1, 6, Cell_Std->begin());
  }
  if (at2 != 0 && n.ok) Pos = at2;
}

void Parse_Shx_Latt(std::span<const std::string> Lines, int& Pos, int N, int& Latt) {
  Latt = 1;
  std::string rest;
  const int at = detail::find_key_line(Lines, Pos, N, "LATT", rest, KeyMatch::Word);
  const detail::Numbers30 n = detail::read_numbers(rest);
  if (at != 0 && n.count == 1) {
    Latt = n.i[0];
    // Only the codes 1 to 7 (negative: no centre of symmetry) name a lattice:
    // 'LATT 9' taken as a primitive lattice would drop the centring meant.
    if (Latt == 0 || Latt < -7 || Latt > 7) {
      detail::set_sio_error(" => LATT ", detail::trimmed(rest).substr(0, 20),
                            " is no lattice code (1 to 7, negative without a centre of symmetry) (line ", at, ")");
      return;
    }
  }
  if (at != 0 && n.ok) Pos = at;
}

void Parse_Shx_Symm(std::span<const std::string> Lines, int& Pos, int N, int& N_Symm,
                    std::span<std::string> Symm_Texts) {
  N_Symm = 0;
  for (auto& s : Symm_Texts) s.assign(s.size(), ' ');
  std::string rest;
  int at = detail::find_key_line(Lines, Pos, N, "SYMM", rest, KeyMatch::Word);
  if (at == 0) {
    Pos = 1;
    return;
  }
  while (at != 0) {
    if (N_Symm >= static_cast<int>(Symm_Texts.size())) {
      detail::set_sio_error(" => Too many SYMM lines (line ", at, ")");
      break;
    }
    auto& dst = Symm_Texts[static_cast<std::size_t>(N_Symm)];
    dst = dst.empty() ? rest.substr(0, std::min<std::size_t>(80, rest.size()))
                      : textio::padded(rest.substr(0, std::min<std::size_t>(80, rest.size())), dst.size());
    ++N_Symm;
    Pos = at + 1;
    at = detail::find_key_line(Lines, Pos, N, "SYMM", rest, KeyMatch::Word);
  }
}

void Parse_Shx_Sfac_Unit(std::span<const std::string> Lines, int& Pos, int N, int& N_Types,
                         std::span<std::string> Types, std::span<float> Units) {
  N_Types = 0;
  for (auto& s : Types) s.assign(s.empty() ? 2 : s.size(), ' ');
  std::fill(Units.begin(), Units.end(), 0.0f);
  std::string rest;
  // Several SFAC lines add their types in order.
  int at = detail::find_key_line(Lines, Pos, N, "SFAC", rest, KeyMatch::Word);
  int last_at = 0;
  while (at != 0) {
    last_at = at;
    std::array<std::string, kMaxShxTypes> words;
    for (auto& w : words) w.assign(4, ' ');
    int count = 0;
    strings::Split_Words(rest, words, count);
    count = std::clamp(count, 0, kMaxShxTypes);
    // The long form ('SFAC C 2.31 20.84 ...') names one type followed by numbers.
    float dummy = 0.0f;
    const bool long_form = count > 1 && as_number(words[1], dummy);
    if (long_form) count = 1;
    for (int k = 0; k < count; ++k) {
      if (N_Types >= static_cast<int>(Types.size())) {
        detail::set_sio_error(" => Too many SFAC types (line ", at, ")");
        break;
      }
      auto& dst = Types[static_cast<std::size_t>(N_Types)];
      dst = textio::padded(words[static_cast<std::size_t>(k)], dst.size());
      ++N_Types;
    }
    at = detail::find_key_line(Lines, at + 1, N, "SFAC", rest, KeyMatch::Word);
  }
  if (last_at != 0) Pos = last_at;
  if (!Units.empty()) {
    const int u = detail::find_key_line(Lines, Pos, N, "UNIT", rest, KeyMatch::Word);
    const detail::Numbers30 n = detail::read_numbers(rest);
    if (u != 0)
      for (int k = 0; k < std::min<int>(n.count, static_cast<int>(Units.size())); ++k)
        Units[static_cast<std::size_t>(k)] = n.v[static_cast<std::size_t>(k)];
  }
}

void Parse_Shx_Fvar(std::span<const std::string> Lines, int& Pos, int N, int& N_Fvar, std::span<float> Fvar) {
  N_Fvar = 1;
  std::fill(Fvar.begin(), Fvar.end(), 1.0f);
  std::string rest;
  const int at = detail::find_key_line(Lines, Pos, N, "FVAR", rest, KeyMatch::Word);
  const detail::Numbers30 n = detail::read_numbers(rest);
  if (at != 0 && n.count >= 1) {
    N_Fvar = std::min<int>(n.count, static_cast<int>(Fvar.size()));
    std::fill(Fvar.begin(), Fvar.end(), 0.0f);
    std::copy_n(n.v.begin(), N_Fvar, Fvar.begin());
    Pos = at;
  }
}

void Parse_Shx_Atoms(std::span<const std::string> Lines, int Pos, int N, int N_Fvar, std::span<const float> Fvar,
                     std::span<const std::string> Types, const Cell_Type& Cell, Atom_List_Type& Atm) {
  Atm = {};
  const int last = detail::bounded_last(Lines, N);
  std::vector<Atom_Type> atoms;
  for (int i = std::max(Pos, 1); i <= last; ++i) {
    const int first_line = i;
    std::string text(detail::trimmed(detail::line_at(Lines, i)));
    if (text.empty() || text[0] == '!') continue;
    const std::string_view head = detail::first_word(text);
    if (detail::equal_nocase(head, "HKLF") || detail::equal_nocase(head, "END")) break;
    if (is_instruction(head) || is_q_peak(head)) {
      // An instruction continued with '=' takes its continuation lines along.
      while (textio::trim_right(text).ends_with(" =") && i < last && i - first_line < kMaxContinuations)
        text = std::string(detail::trimmed(detail::line_at(Lines, ++i)));
      continue;
    }
    // An atom line: name, SFAC number, x, y, z [sof [U | U11 U22 U33 U23 U13 U12]],
    // continued onto further lines by a trailing '='.
    std::string joined = text;
    while (joined.ends_with("=") && i < last && i - first_line < kMaxContinuations) {
      joined.pop_back();
      joined += " " + std::string(detail::trimmed(detail::line_at(Lines, ++i)));
    }
    std::array<std::string, 16> w;
    int count = 0;
    for (auto& s : w) s.assign(30, ' ');
    strings::Split_Words(joined, w, count);
    std::array<float, 14> v{};
    bool numeric = count >= 5 && count <= 15;
    for (int k = 1; k < count && numeric; ++k)
      numeric = as_number(w[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k - 1)]);
    const int nv = count - 1;  // numbers after the name
    const std::string where = " (line " + textio::fmt_i(first_line, 0) + ")";
    if (!numeric || (nv >= 8 && nv != 11)) {
      // An atom's own line (name, SFAC number and at least x, y, z, sof)
      // continued with '=' whose continuation is missing or unreadable: the
      // atom would be lost without a word.
      if (textio::trim_right(text).ends_with("=")) {
        std::array<std::string, 16> f;
        int fc = 0;
        for (auto& t : f) t.assign(30, ' ');
        std::string own = text;
        own.pop_back();
        strings::Split_Words(own, f, fc);
        bool atom_like = fc >= 6;
        float u = 0.0f;
        for (int k = 1; k < std::min(fc, 6) && atom_like; ++k) atom_like = as_number(f[static_cast<std::size_t>(k)], u);
        if (atom_like) {
          detail::set_sio_error(" => Atom ", detail::trimmed(f[0]),
                                " is continued with '=' but its continuation is missing or cannot be read", where);
          i = first_line;
          continue;
        }
      }
      // A line that is no instruction with a name, an SFAC number and at
      // least four more words is an atom line with a mistyped number
      // ('C1 1 0.1 0.2 O.3 11.0 0.02'): the atom would be lost without a word.
      // (The words past the sixteen kept are not looked at: a line of more
      // words is no atom line.)
      float sfac = 0.0f;
      const int kept = std::min<int>(count, static_cast<int>(w.size()));
      if (!numeric && kept >= 6 && as_number(w[1], sfac)) {
        int bad = 2;
        while (bad < kept && as_number(w[static_cast<std::size_t>(bad)], sfac)) ++bad;
        if (bad < kept) {
          detail::set_sio_error(" => Atom ", detail::trimmed(w[0]), ": '",
                                detail::trimmed(w[static_cast<std::size_t>(bad)]), "' is not a number", where);
          i = first_line;
          continue;
        }
      }
      // Not an atom: the scan goes on at the line after this one, so that a
      // '=' without its continuation line does not take the next atom along.
      i = first_line;
      continue;
    }
    Atom_Type a;
    atoms::Init_Atom_Record(a);
    a.Lab = detail::trimmed(w[0]);
    const int k = detail::saturating_int(v[0]);
    if (k < 1 || k > static_cast<int>(Types.size()) || textio::is_blank(Types[static_cast<std::size_t>(k - 1)])) {
      detail::set_sio_error(" => SFAC number ", k, " of atom ", a.Lab.trimmed(), " is not a type of the SFAC line", where);
      continue;
    }
    a.Chem_Symb = detail::chem_symbol_of(Types[static_cast<std::size_t>(k - 1)]);
    a.Sfac_Symb = detail::trimmed(Types[static_cast<std::size_t>(k - 1)]);
    bool ok = true, all_ok = true;
    for (std::size_t j = 0; j < 3; ++j) {
      a.X[j] = decode_fvar(v[1 + j], N_Fvar, Fvar, ok);
      all_ok = all_ok && ok;
    }
    if (nv >= 5) {
      a.Occ = decode_fvar(v[4], N_Fvar, Fvar, ok);
      all_ok = all_ok && ok;
    }
    if (nv == 6 || nv == 7) {
      a.U_Equiv = v[5] < 0.0f ? v[5] : decode_fvar(v[5], N_Fvar, Fvar, ok);
      all_ok = all_ok && ok;
      a.ThType = "isotr";
    } else if (nv == 11) {
      // File order U11 U22 U33 U23 U13 U12; stored 11 22 33 12 13 23.
      static constexpr std::array<std::size_t, 6> kFrom = {5, 6, 7, 10, 9, 8};
      for (std::size_t j = 0; j < 6; ++j) {
        a.U[j] = decode_fvar(v[kFrom[j]], N_Fvar, Fvar, ok);
        all_ok = all_ok && ok;
      }
      a.ThType = "aniso";
    }
    if (!all_ok) {
      detail::set_sio_error(" => Atom ", a.Lab.trimmed(), " names a free variable beyond FVAR", where);
      continue;
    }
    a.Utype = "u_ij";
    atoms.push_back(a);
  }
  for (std::size_t n = 0; n < atoms.size(); ++n) {
    Atom_Type& a = atoms[n];
    if (a.ThType == "aniso") {
      a.U_Equiv = cell::Uij_To_Uequiv(Cell, a.U);
      a.Biso = kEightPi2 * a.U_Equiv;
    } else if (a.U_Equiv < 0.0f && -a.U_Equiv >= 0.5f && -a.U_Equiv <= 5.0f && n >= 1) {
      for (std::size_t p = n; p-- > 0;) {
        const Atom_Type& parent = atoms[p];
        if (parent.Chem_Symb == "H " || parent.Chem_Symb == "h ") continue;
        const float ueq = parent.ThType == "aniso" ? cell::Uij_To_Uequiv(Cell, parent.U) : parent.U_Equiv;
        a.U_Equiv = -a.U_Equiv * ueq;
        a.Biso = kEightPi2 * a.U_Equiv;
        break;
      }
    }
  }
  Atm.Num_Atoms = static_cast<int>(atoms.size());
  Atm.Atom = std::move(atoms);
}

void Read_Shx_Structure(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                        Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame) {
  Atm = {};
  Spg = {};
  const int n = detail::bounded_last(Lines, N);
  int pos = 1;
  std::array<float, 6> par{}, sd{};
  Parse_Shx_Cell(Lines, pos, n, par, &sd);
  if (par[0] <= 0.0f || par[1] <= 0.0f || par[2] <= 0.0f) {
    detail::set_sio_error(" => No CELL line with a wavelength and six cell parameters in this file");
    return;
  }
  cell::Set_Unit_Cell({par[0], par[1], par[2]}, {par[3], par[4], par[5]}, Cell, Cart_Frame.value_or("A"),
                         Vec3<float>{sd[0], sd[1], sd[2]}, Vec3<float>{sd[3], sd[4], sd[5]});
  Cell.Cell_Lengths_Std = {sd[0], sd[1], sd[2]};
  Cell.Cell_Angles_Std = {sd[3], sd[4], sd[5]};
  // Angles that together close no cell (10, 10 and 100 degrees) leave a
  // record whose volume comes from the absolute value of its radicand.
  if (cell::Cell_Error) {
    detail::set_sio_error(" => The CELL line's angles ", textio::fmt_f(par[3], 0, 3), " ", textio::fmt_f(par[4], 0, 3),
                          " ", textio::fmt_f(par[5], 0, 3), " close no cell");
    return;
  }

  int latt = 1;
  pos = 1;
  Parse_Shx_Latt(Lines, pos, n, latt);
  if (FileFormats_Error) return;
  std::vector<std::string> ops(kMaxSymmLines, std::string(60, ' '));
  int nsymm = 0;
  pos = 1;
  Parse_Shx_Symm(Lines, pos, n, nsymm, std::span<std::string>(ops).first(kMaxSymmLines - 4));
  if (FileFormats_Error) return;
  int nops = nsymm;
  auto add = [&](std::string_view t) { ops[static_cast<std::size_t>(nops++)] = textio::padded(t, 60); };
  if (latt > 0) add("-X,-Y,-Z");
  // The centring by |LATT|, taken in a wider type: the most negative int
  // (a value far out of range read as it) has no opposite.
  switch (latt < 0 ? -static_cast<long long>(latt) : static_cast<long long>(latt)) {
    case 2: add("X+1/2,Y+1/2,Z+1/2"); break;
    case 3: add("X+2/3,Y+1/3,Z+1/3"); add("X+1/3,Y+2/3,Z+2/3"); break;
    case 4: add("X,Y+1/2,Z+1/2"); add("X+1/2,Y,Z+1/2"); add("X+1/2,Y+1/2,Z"); break;
    case 5: add("X,Y+1/2,Z+1/2"); break;
    case 6: add("X+1/2,Y,Z+1/2"); break;
    case 7: add("X+1/2,Y+1/2,Z"); break;
    default: break;
  }
  Build_SpaceGroup("", Spg, ops, nops, "GEN");

  std::vector<std::string> types(kMaxShxTypes, std::string(4, ' '));
  int ntypes = 0;
  pos = 1;
  Parse_Shx_Sfac_Unit(Lines, pos, n, ntypes, types);
  if (FileFormats_Error) return;
  std::array<float, kMaxShxFvar> fvar{};
  int nfvar = 1;
  pos = 1;
  Parse_Shx_Fvar(Lines, pos, n, nfvar, fvar);
  Parse_Shx_Atoms(Lines, 1, n, nfvar, fvar, std::span<const std::string>(types).first(static_cast<std::size_t>(ntypes)),
                  Cell, Atm);
  // An atom line that was rejected (its SFAC number or a free variable it
  // names is not defined) leaves its message, and the other atoms are still
  // completed: the first message is kept.
  const bool rejected = FileFormats_Error;
  const ErrorText rejected_text = FileFormats_Error_Text;
  if (Atm.Atom.empty()) return;
  const bool completed = detail::complete_atoms(Atm, Spg, false);
  if (rejected) {
    FileFormats_Error = true;
    FileFormats_Error_Text = rejected_text;
  }
  if (!completed) return;
  for (Atom_Type& a : Atm.Atom) {
    if (a.ThType == "aniso") {
      a.U = cell::Uij_To_Betaij(a.U, Cell);
      a.U_Std = cell::Uij_To_Betaij(a.U_Std, Cell);
      a.Utype = "beta";
    } else {
      a.Biso = kEightPi2 * a.U_Equiv;
    }
  }
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

void Write_Shx_File(std::string_view File_Name, int Job_Code, std::string_view Title, float Wavelength,
                    int Formula_Units, const Cell_Type& Cell, const SpaceGroup_Type& Spg, const Atom_List_Type& Atm) {
  Clear_Error_FileFormats();
  const int lun = strings::Get_Free_Logical_Unit();
  const std::string name(textio::trim(File_Name));
  if (lun < 1 || textio::open_unit(lun, name, textio::OpenMode::Write) != 0) {
    detail::set_sio_error("Write_Shx_File: the file ", name, " cannot be created");
    return;
  }
  bool failed = false;
  auto put = [&](std::string_view line) { detail::write_line(lun, line, failed, "Write_Shx_File"); };
  auto finish = [&]() {
    if (textio::close_unit(lun) != 0 && !failed) detail::set_sio_error("Write_Shx_File: the file ", name, " could not be completed");
  };
  // Fields that fill their width (an angle of 100 degrees or more in 7.3) get a
  // blank before them, so that no two numbers run into one word.
  auto field = [](std::string text) { return (!text.empty() && text[0] != ' ') ? " " + text : text; };
  put("TITL " + std::string(textio::trim_right(Title)));
  std::string cell = "CELL " + textio::fmt_f(Wavelength, 8, 5);
  for (std::size_t k = 0; k < 3; ++k) cell += field(textio::fmt_f(Cell.Cell_Lengths[k], 9, 4));
  for (std::size_t k = 0; k < 3; ++k) cell += field(textio::fmt_f(Cell.Cell_Angles[k], 7, 3));
  put(cell);
  std::string zerr = "ZERR " + textio::fmt_i(Formula_Units, 3) + "     ";
  for (std::size_t k = 0; k < 3; ++k) zerr += field(textio::fmt_f(Cell.Cell_Lengths_Std[k], 8, 4));
  for (std::size_t k = 0; k < 3; ++k) zerr += field(textio::fmt_f(Cell.Cell_Angles_Std[k], 7, 3));
  put(zerr);
  int sign = 0;
  if (Spg.Centric_Code == 2) sign = 1;
  if (Spg.Centric_Code == 1) sign = -1;
  if (sign == 0) {
    put(" ERROR: Origin not at -1 ");
    finish();
    if (!FileFormats_Error)
      detail::set_sio_error("Write_Shx_File: the centre of symmetry is not at the origin; ", name, " is incomplete");
    return;
  }
  static constexpr std::string_view kLetters = "PIRFABC";
  const char letter = Spg.Lattice_Type[0];
  const std::size_t li = kLetters.find(letter);
  const int code = sign * (li == std::string_view::npos ? 1 : static_cast<int>(li) + 1);
  put("LATT " + textio::fmt_i(code, 2));
  const int nred = std::min<int>(Spg.Num_Reduced_Ops, static_cast<int>(Spg.Op_Symbols.size()));
  for (int k = 1; k < nred; ++k)
    put("SYMM " + upper_ascii(Spg.Op_Symbols[static_cast<std::size_t>(k)].view()));
  // SFAC names the chemical species in order of first appearance; UNIT counts
  // their atoms in the cell (occupancy times the general multiplicity).
  std::vector<std::string> species;
  std::vector<double> units;
  std::vector<int> sfac_of;
  const int natoms = std::min<int>(Atm.Num_Atoms, static_cast<int>(Atm.Atom.size()));
  for (int k = 0; k < natoms; ++k) {
    const Atom_Type& a = Atm.Atom[static_cast<std::size_t>(k)];
    std::string sym(textio::trim(a.Chem_Symb.view()));
    if (sym.empty()) sym = detail::chem_symbol_of(a.Lab.view()).substr(0, 2);
    sym = std::string(textio::trim(sym));
    auto it = std::find(species.begin(), species.end(), sym);
    if (it == species.end()) {
      species.push_back(sym);
      units.push_back(0.0);
      it = species.end() - 1;
    }
    const auto idx = static_cast<std::size_t>(it - species.begin());
    units[idx] += static_cast<double>(a.Occ) * Spg.Multiplicity;
    sfac_of.push_back(static_cast<int>(idx) + 1);
  }
  std::string sfac = "SFAC", unit = "UNIT";
  for (std::size_t k = 0; k < species.size(); ++k) {
    sfac += " " + species[k];
    unit += " " + textio::fmt_i(nint(units[k]), 0);
  }
  put(sfac + (species.empty() ? " " : ""));
  put(unit + (species.empty() ? " " : ""));
  if (Job_Code == 0) put("PATT ");
  if (Job_Code == 1) put("TREF ");
  if (Job_Code == 2) {
    put("L.S. 10");
    put("FVAR 1.0");
    put("WGHT 0.2");
    put("FMAP 2");
    // Names hold four characters in this format; a name whose first four
    // characters another atom already took gets a numbered one instead.
    std::set<std::string> used;
    for (int k = 0; k < natoms; ++k) {
      const Atom_Type& a = Atm.Atom[static_cast<std::size_t>(k)];
      std::string lab(a.Lab.trimmed().substr(0, std::min<std::size_t>(4, a.Lab.len_trim())));
      if (lab.empty()) lab = species[static_cast<std::size_t>(sfac_of[static_cast<std::size_t>(k)] - 1)];
      for (int c = 1; used.count(upper_ascii(lab)) != 0 && c < 10000; ++c) {
        const std::string num = textio::fmt_i(c, 0);
        const std::string base = std::string(a.Chem_Symb.trimmed());
        lab = base.substr(0, std::min<std::size_t>(base.size(), 4 - std::min<std::size_t>(4, num.size()))) + num;
        lab = lab.substr(0, 4);
      }
      used.insert(upper_ascii(lab));
      std::string line = textio::padded(lab, 4) + textio::fmt_i(sfac_of[static_cast<std::size_t>(k)], 3);
      for (std::size_t j = 0; j < 3; ++j) line += field(textio::fmt_f(a.X[j], 11, 5));
      line += field(textio::fmt_f(a.Occ + 10.0f, 11, 5));
      put(line);
    }
  }
  put("HKLF 4");
  put("END ");
  finish();
}

}  // namespace tavelox::structure_io
