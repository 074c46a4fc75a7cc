// The structure importers: a SHELX-type instruction file, a CIF file or a
// keyword text read by the library's structure readers into a structure,
// and that structure made the one phase of a new one-pattern job.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "editor/conversions/conversions.h"
#include "editor/editor.h"
#include "editor/editor_files.h"
#include "foundations/core_intrinsics.h"
#include "foundations/messages.h"
#include "foundations/strings_keys.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "platform/os/os_files.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace editor::conversions {

namespace job = refine::job;
namespace sio = tavelox::structure_io;
namespace str = tavelox::strings;
namespace msg = tavelox::messages;
namespace os = platform::os;

namespace {

constexpr std::string_view kNotFound = "The required input file wasn't found";
constexpr std::string_view kNoLines = "No lines could be read";

std::string trimmed(std::string_view s) { return std::string(detail::trim(s)); }

std::string padded(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

// The lines of a file, each whole. Nothing, and message set, when the file
// is missing, empty or holds a line too long to take.
std::optional<sio::File_Lines_Type> file_lines(const std::string& path, std::string& message, bool missing_is_lines) {
  if (!os::file_exists(path)) {
    message = std::string(missing_is_lines ? kNoLines : kNotFound) + ": " + path;
    return std::nullopt;
  }
  sio::Clear_Error_FileFormats();
  sio::File_Lines_Type lines;
  sio::Load_File_Lines(path, lines);
  const bool failed = sio::FileFormats_Error;
  const std::string why = trimmed(sio::FileFormats_Error_Text.trimmed());
  sio::Clear_Error_FileFormats();
  if (failed && lines.Nlines > 0) {
    message = why;
    return std::nullopt;
  }
  if (lines.Nlines <= 0) {
    message = std::string(kNoLines) + ": " + path;
    if (failed && why.find("contains nothing") == std::string::npos) message += "\n" + why;
    return std::nullopt;
  }
  return lines;
}

// The reader's failure as the importer's message.
std::string reader_failure(const std::string& path) {
  std::string why = trimmed(sio::FileFormats_Error_Text.trimmed());
  if (why.rfind("=>", 0) == 0) why = trimmed(std::string_view(why).substr(2));
  return "The structure in " + path + " cannot be read: " + why;
}

bool too_many_atoms(const std::string& path, std::size_t atoms, std::string& message) {
  if (atoms <= static_cast<std::size_t>(kEditorMaxAtoms)) return false;
  message = "The file " + path + " holds " + std::to_string(atoms) + " atoms: the editor holds at most " +
            std::to_string(kEditorMaxAtoms) + ". Nothing is imported";
  return true;
}

// The operators of a group exactly: the rotation rows and the translation in
// 24ths reduced into the cell, so that two lists of one group compare equal
// whichever lattice translation each operator carries.
std::set<std::array<int, 12>> operator_keys(const sio::SpaceGroup_Type& g) {
  std::set<std::array<int, 12>> keys;
  const std::size_t n = std::min(g.Ops.size(), static_cast<std::size_t>(std::max(g.Multiplicity, 0)));
  for (std::size_t k = 0; k < n; ++k) {
    const tavelox::symmetry::Symmetry_Op_Type& op = g.Ops[k];
    std::array<int, 12> key{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) key[3 * i + j] = op.Rot[i][j];
      key[9 + i] = tavelox::modulo(tavelox::nint(op.Trans[i] * 24.0f), 24);
    }
    keys.insert(key);
  }
  return keys;
}

using Operator_Keys = std::set<std::array<int, 12>>;

// The keys of ops after moving the origin to p (in 24ths): x -> R x + t
// becomes x -> R x + t + (R - I) p.
Operator_Keys shifted_keys(const Operator_Keys& ops, const std::array<int, 3>& p) {
  Operator_Keys out;
  for (std::array<int, 12> k : ops) {
    for (std::size_t i = 0; i < 3; ++i) {
      int t = k[9 + i] - p[i];
      for (std::size_t j = 0; j < 3; ++j) t += k[3 * i + j] * p[j];
      k[9 + i] = tavelox::modulo(t, 24);
    }
    out.insert(k);
  }
  return out;
}

std::set<std::array<int, 9>> rotations_of(const Operator_Keys& ops, bool with_inverse) {
  std::set<std::array<int, 9>> out;
  for (const std::array<int, 12>& k : ops) {
    std::array<int, 9> r{};
    std::copy_n(k.begin(), 9, r.begin());
    out.insert(r);
    if (!with_inverse) continue;
    for (int& x : r) x = -x;
    out.insert(r);
  }
  return out;
}

// The table symbol the refinement program generates the reflections of a
// group the tables do not name from: a primitive table setting that is the
// group at another origin (the same reflection conditions), else the
// primitive symmorphic setting of its Laue class on the same axes (every
// reflection of the Laue class; those the group's own translations extinguish
// come out with a null structure factor). The symbol is the job's, so it
// must build that setting again. Nothing when the tables hold neither.
std::optional<std::string> reflection_symbol(const sio::SpaceGroup_Type& g) {
  const Operator_Keys ops = operator_keys(g);
  const std::set<std::array<int, 9>> rotations = rotations_of(ops, false);
  const std::set<std::array<int, 9>> laue = rotations_of(ops, true);
  // A centring translation makes the group no primitive setting.
  const bool primitive = rotations.size() == ops.size();
  if (!tavelox::spgtables::SpaceGroup_Info_Table_Held()) tavelox::spgtables::Set_SpaceGroup_Table();
  std::optional<std::string> symmorphic;
  for (const tavelox::spgtables::SpaceGroup_Info_Entry_Type& e : tavelox::spgtables::SpaceGroup_Info_Table) {
    sio::SpaceGroup_Type h;
    tavelox::symmetry::Clear_Error_Symmetry();
    sio::Build_SpaceGroup(trimmed(e.Hall.view()), h, {}, 0, "HAL");
    if (tavelox::symmetry::Symmetry_Error || h.Multiplicity <= 0) continue;
    const Operator_Keys table = operator_keys(h);
    const std::set<std::array<int, 9>> table_rotations = rotations_of(table, false);
    if (table_rotations.size() != table.size()) continue;  // centred
    bool same = false;
    if (primitive && table_rotations == rotations) {
      for (int p = 0; p < 24 * 24 * 24 && !same; ++p) same = shifted_keys(ops, {p / 576, p / 24 % 24, p % 24}) == table;
    }
    const bool laue_setting = !symmorphic && table_rotations == laue &&
                              std::all_of(table.begin(), table.end(), [](const std::array<int, 12>& k) {
                                return k[9] == 0 && k[10] == 0 && k[11] == 0;
                              });
    if (!same && !laue_setting) continue;
    // The symbol as the job keeps it, built again without a mode as the
    // refinement program builds it.
    const std::string hm = trimmed(h.HM_Symbol.view());
    if (hm.empty() || hm.size() > 20) continue;
    sio::SpaceGroup_Type again;
    tavelox::symmetry::Clear_Error_Symmetry();
    sio::Build_SpaceGroup(hm, again);
    const bool builds = !tavelox::symmetry::Symmetry_Error && again.Group_Number != 0 && operator_keys(again) == table;
    tavelox::symmetry::Clear_Error_Symmetry();
    if (!builds) continue;
    if (same) return hm;
    symmorphic = hm;
  }
  tavelox::symmetry::Clear_Error_Symmetry();
  return symmorphic;
}

// The symmetry of the group as the job holds it. A group the tables name
// keeps its Hermann-Mauguin symbol. One they do not name (LATT 2 with SYMM
// -X, 1/2+Y, -Z: I 2/m at another origin) has the H-M text "Unknown", which
// no reader builds again: the phase then gives its operators (the whole
// general position, centring translations and inversion products included,
// as "SYMM" lines; Cen 1, the centre not taken as one at the origin) and
// the symbol line a primitive table symbol for the reflections. False when
// neither works.
bool store_group_symmetry(const sio::SpaceGroup_Type& g, Imported_Structure& s) {
  const std::string hm = trimmed(g.HM_Symbol.view());
  if (!hm.empty() && str::Lower_Case_Copy(hm) != "unknown") {
    s.Space_Group = hm.substr(0, std::min<std::size_t>(hm.size(), 20));
    s.Operators.clear();
    return true;
  }
  const std::optional<std::string> symbol = reflection_symbol(g);
  if (!symbol) return false;
  sio::SpaceGroup_Type table;
  sio::Build_SpaceGroup(*symbol, table);
  tavelox::symmetry::Clear_Error_Symmetry();
  s.Space_Group = *symbol;
  s.Laue = tavelox::symmetry::Laue_Class_Index(table.Laue_Class.trimmed());
  s.Operators.clear();
  for (const std::array<int, 12>& k : operator_keys(g)) {
    tavelox::Mat3<int> r{};
    tavelox::Vec3<float> t{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) r[i][j] = k[3 * i + j];
      t[i] = static_cast<float>(k[9 + i]) / 24.0f;
    }
    s.Operators.push_back(tavelox::symmetry::Symmetry_Op_Text_I(r, t));
  }
  // The identity first, as every operator list of a control file has it.
  const auto identity = std::find(s.Operators.begin(), s.Operators.end(), "x,y,z");
  if (identity != s.Operators.end()) std::rotate(s.Operators.begin(), identity, identity + 1);
  return true;
}

// The first line (from 1) whose first word is one of keys, in any case; 0
// when there is none.
int first_line_of(std::span<const std::string> lines, int n, std::initializer_list<std::string_view> keys) {
  for (int i = 1; i <= n && i <= static_cast<int>(lines.size()); ++i) {
    std::string word = trimmed(lines[static_cast<std::size_t>(i - 1)]);
    word = str::Lower_Case_Copy(word.substr(0, word.find_first_of(" \t")));
    if (std::find(keys.begin(), keys.end(), word) != keys.end()) return i;
  }
  return 0;
}

std::string no_symbol_message(const std::string& what, const std::string& path, int line) {
  return what + " of " + path + (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()) +
         " is named by no symbol of the space-group tables, and no table symbol of its Laue class stands on its "
         "axes: nothing is imported";
}

std::array<float, 6> betas(const sio::Atom_Type& a) {
  std::array<float, 6> b{};
  for (std::size_t i = 0; i < 6; ++i) b[i] = a.U[i];
  return b;
}

// The chemical symbol of a scattering-factor symbol: digits and signs blank.
std::string element_of_type(std::string_view type) {
  std::string s = padded(type, 4);
  const std::size_t last = s.find_last_not_of(' ');
  for (std::size_t i = 0; last != std::string::npos && i <= last; ++i)
    if (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-') s[i] = ' ';
  return s;
}

bool show_failure(const std::string& message) {
  msg::Error_Stop_Message(message);
  return false;
}

}  // namespace

std::string Shelx_File_Of(const std::string& code) {
  for (const char* ext : {".ins", ".res"})
    if (os::file_exists(code + ext)) return code + ext;
  return {};
}

namespace {

// A structure file read by one of the library's readers, checked: the
// reader's own error, a group that did not build, too many atoms.
struct Read_Structure {
  sio::File_Lines_Type file;
  sio::Cell_Type cell;
  sio::SpaceGroup_Type group;
  sio::Atom_List_Type atoms;
};
using Structure_Reader = void (*)(std::span<const std::string>, int, sio::Cell_Type&, sio::SpaceGroup_Type&,
                                  sio::Atom_List_Type&);

std::optional<Read_Structure> read_structure(const std::string& path, std::string& message, Structure_Reader reader,
                                             const std::string& no_group) {
  std::optional<sio::File_Lines_Type> f = file_lines(path, message, false);
  if (!f) return std::nullopt;
  Read_Structure r;
  r.file = std::move(*f);
  sio::Clear_Error_FileFormats();
  tavelox::symmetry::Symmetry_Error = false;
  reader(std::span<const std::string>(r.file.Line), r.file.Nlines, r.cell, r.group, r.atoms);
  if (sio::FileFormats_Error) {
    message = reader_failure(path);
    sio::Clear_Error_FileFormats();
    return std::nullopt;
  }
  if (r.group.Multiplicity <= 0) {
    message = no_group;
    return std::nullopt;
  }
  if (too_many_atoms(path, r.atoms.Atom.size(), message)) return std::nullopt;
  return r;
}

// The phase name and the job title ("COMM " and the name) of a title line.
void name_from_title(Imported_Structure& s, const std::string& title) {
  const std::string name = trimmed(title);
  s.Phase_Name = name;
  s.Title = ("COMM " + name).substr(0, std::min<std::size_t>(name.size() + 5, 150));
}

}  // namespace

std::optional<Imported_Structure> Read_Shelx_Structure(const std::string& path, std::string& message) {
  std::optional<Read_Structure> r = read_structure(
      path, message,
      [](std::span<const std::string> l, int n, sio::Cell_Type& c, sio::SpaceGroup_Type& g, sio::Atom_List_Type& a) {
        sio::Read_Shx_Structure(l, n, c, g, a);
      },
      "The symmetry of " + path + " (LATT and SYMM lines) does not make a space group");
  if (!r) return std::nullopt;
  const std::span<const std::string> lines(r->file.Line);
  const int n = r->file.Nlines;
  const sio::SpaceGroup_Type& group = r->group;
  const sio::Atom_List_Type& atoms = r->atoms;
  Imported_Structure s;
  std::string title(150, ' ');
  int pos = 1;
  sio::Parse_Shx_Title(lines, pos, n, title);
  name_from_title(s, title);
  std::array<float, 6> par{};
  float wavelength = 0.0f;
  pos = 1;
  sio::Parse_Shx_Cell(lines, pos, n, par, nullptr, &wavelength);
  sio::Clear_Error_FileFormats();
  s.Cell = par;
  s.Wavelength = wavelength;
  if (!store_group_symmetry(group, s)) {
    message = no_symbol_message("The symmetry", path, first_line_of(lines, n, {"latt", "symm"}));
    return std::nullopt;
  }
  for (const sio::Atom_Type& a : atoms.Atom) {
    Imported_Atom m;
    m.Label = trimmed(a.Lab.view()).substr(0, 6);
    m.Species = padded(trimmed(a.Chem_Symb.view()), 4);
    m.X = {a.X[0], a.X[1], a.X[2]};
    m.Occ = a.Occ;
    if (a.ThType == "aniso") {
      m.N_t = 2;
      m.Beta = betas(a);
    }
    // The reader's Biso is 8 pi^2 U (Ueq for anisotropic atoms); a riding
    // atom's negative U gives a negative one.
    m.Biso = a.Biso < 0.0f ? 1.0f : a.Biso;
    s.Atoms.push_back(m);
  }
  return s;
}

std::optional<Imported_Structure> Read_Cif_Structure(const std::string& path, std::string& message) {
  std::optional<Read_Structure> r = read_structure(
      path, message,
      [](std::span<const std::string> l, int n, sio::Cell_Type& c, sio::SpaceGroup_Type& g, sio::Atom_List_Type& a) {
        sio::Read_Cif_Structure(l, n, c, g, a);
      },
      "The space group of " + path + " cannot be built from its symbol or its operators");
  if (!r) return std::nullopt;
  const std::span<const std::string> lines(r->file.Line);
  const int n = r->file.Nlines;
  const sio::Cell_Type& cell = r->cell;
  const sio::SpaceGroup_Type& group = r->group;
  const sio::Atom_List_Type& atoms = r->atoms;
  Imported_Structure s;
  std::string title(150, ' ');
  int pos = 1;
  sio::Parse_Cif_Title(lines, pos, n, title);
  sio::Clear_Error_FileFormats();
  name_from_title(s, title);
  s.Cell = {cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2],
            cell.Cell_Angles[0],  cell.Cell_Angles[1],  cell.Cell_Angles[2]};
  if (!store_group_symmetry(group, s)) {
    const int line = first_line_of(
        lines, n,
        {"_space_group_name_h-m_alt", "_symmetry_space_group_name_h-m", "_space_group_name_hall",
         "_symmetry_space_group_name_hall", "_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"});
    message = no_symbol_message("The space group", path, line);
    return std::nullopt;
  }
  for (const sio::Atom_Type& a : atoms.Atom) {
    Imported_Atom m;
    m.Label = trimmed(a.Lab.view()).substr(0, 6);
    m.Species = element_of_type(trimmed(a.Sfac_Symb.view()).empty() ? a.Chem_Symb.view() : a.Sfac_Symb.view());
    m.X = {a.X[0], a.X[1], a.X[2]};
    // The reader scaled the occupancy by the site's multiplicity over the
    // general one.
    m.Occ = a.Occ;
    if (a.ThType == "aniso") {
      m.N_t = 2;
      m.Beta = betas(a);
      m.Biso = 0.0f;
    } else {
      m.Biso = a.Biso;
    }
    s.Atoms.push_back(m);
  }
  return s;
}

std::optional<Imported_Structure> Read_Free_Format_Structure(const std::string& path, std::string& message) {
  const std::optional<sio::File_Lines_Type> f = file_lines(path, message, true);
  if (!f) return std::nullopt;
  const std::span<const std::string> lines(f->Line);
  const int n = f->Nlines;
  Imported_Structure s;
  // Title.
  std::string rest(150, ' ');
  int pos = 1;
  str::Find_Key_Text(lines, pos, n, "title", rest);
  s.Title = ("COMM " + trimmed(rest)).substr(0, 150);
  // Cell: exactly six numbers.
  std::array<float, 10> v{};
  std::array<int, 10> iv{};
  int count = 0;
  pos = 1;
  str::Find_Key_Numbers(lines, pos, n, "cell", v, iv, count);
  // The message names the file and the line the cell was taken from (the
  // first that holds the key), or that none holds it.
  const auto cell_failure = [&] {
    std::string where = "no line holds the key cell";
    if (pos >= 1 && pos <= n) {
      std::string l = lines[static_cast<std::size_t>(pos - 1)];
      for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (l.find("cell") != std::string::npos) where = "line " + std::to_string(pos);
    }
    message = "Cannot read Cell parameters! (" + path + ", " + where + ")";
  };
  if (count != 6) {
    cell_failure();
    return std::nullopt;
  }
  std::copy_n(v.begin(), 6, s.Cell.begin());
  for (int i = 0; i < 3; ++i)
    if (!(s.Cell[static_cast<std::size_t>(i)] > 0.0f) || !(s.Cell[static_cast<std::size_t>(i + 3)] > 0.0f) ||
        !(s.Cell[static_cast<std::size_t>(i + 3)] < 180.0f)) {
      cell_failure();
      return std::nullopt;
    }
  // Space group.
  rest.assign(150, ' ');
  pos = 1;
  str::Find_Key_Text(lines, pos, n, "spgr", rest);
  const std::string spg = trimmed(rest);
  s.Space_Group = spg.substr(0, std::min<std::size_t>(spg.size(), 20));
  // Atoms: every line holding "atom", from the first line on, each looked
  // at on its own.
  for (int i = 1; i <= n; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i - 1)];
    rest.assign(l.size() + 1, ' ');
    int at = i;
    str::Find_Key_Text(lines, at, i, "atom", rest);
    std::string line = trimmed(rest);
    if (line.empty()) continue;
    std::string label(6, ' '), species(2, ' ');
    str::Cut_First_Word(line, nullptr, &label);
    str::Cut_First_Word(line, nullptr, &species);
    std::array<float, 10> x{};
    std::array<int, 10> ix{};
    int numbers = 0;
    str::GETNUM(line, x, ix, numbers);
    // GETNUM stops at the first word that is no number and keeps the count
    // so far: "0.8(1)" or "1/2" would shift Biso and Occ or drop the atom.
    // A line led by the key is an atom line and is refused; the key inside
    // another line ("title Atom positions of quartz") makes no atom. The
    // one failure that leaves good numbers is an eleventh number: the
    // first ten are read.
    const std::string failure = trimmed(str::Strings_Error_Text.view());
    const bool unread = str::Strings_Error && failure.find("Dimension") == std::string::npos;
    str::Clear_Error_Strings();
    if (unread) {
      const std::string whole = trimmed(l);
      if (str::Lower_Case_Copy(whole.substr(0, whole.find_first_of(" \t"))).find("atom") == std::string::npos) continue;
      message =
          "Cannot read the numbers of atom " + trimmed(label) + "! (" + path + ", line " + std::to_string(i) + ")";
      return std::nullopt;
    }
    if (numbers < 3) continue;
    Imported_Atom a;
    a.Label = trimmed(label);
    a.Species = padded(trimmed(species), 4);
    a.X = {x[0], x[1], x[2]};
    a.Biso = numbers >= 4 ? x[3] : 1.0f;
    a.Occ = numbers >= 5 ? x[4] : 1.0f;
    s.Atoms.push_back(a);
    if (too_many_atoms(path, s.Atoms.size(), message)) return std::nullopt;
  }
  return s;
}

void Install_Imported_Structure(const Imported_Structure& s) {
  job::Job_Data& j = job::Job();
  if (!j.Arrays.VALX.allocated()) {
    job::Read_Dimensions_File();
    job::Allocate_Dynamic_Arrays();
  }
  refine::codes::Set_Run_Defaults();
  j.Reader.Single_Pattern_Layout = true;
  j.Control.Aut = true;
  j.Files.Data_File_Names[0] = "";
  j.Control.Nph = 1;
  j.Sizes.NPATT = 1;
  j.Control.Vmf = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  j.Files.Title = s.Title;
  if (s.Phase_Name) refine::codes::Phase_Areas(1).Phase_Name_Line = *s.Phase_Name;
  // The cell as the control file holds it, and its reciprocal metric in the
  // cell slots, as the control-file reader leaves them.
  job::Microstructure(1).Phase_Cell_Table[0] = s.Cell;
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({s.Cell[0], s.Cell[1], s.Cell[2]}, {s.Cell[3], s.Cell[4], s.Cell[5]}, cell);
  const std::array<float, 6> metric = {cell.GR[0][0],        cell.GR[1][1],        cell.GR[2][2],
                                       2.0f * cell.GR[1][2], 2.0f * cell.GR[0][2], 2.0f * cell.GR[0][1]};
  for (int q = 0; q < 6; ++q) job::Phase_Slot(1, 1, job::phase_slot::kCellA + q).Value = metric[static_cast<std::size_t>(q)];
  if (s.Wavelength) {
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Lambda1 = *s.Wavelength;
    pc.Lambda2 = *s.Wavelength;
    pc.Ratio[1] = 1.0f;
  }
  job::Phase_Control& ph = job::Phase(1);
  ph.Spg_Symbol = s.Space_Group;
  ph.Symbol_Kind = 0;
  job::Phase_Symmetry_Data& sd = j.Phase_Areas.Symmetry[0];
  if (s.Operators.empty()) {
    ph.Isy = 0;
    sd.Sym_Lines.clear();
  } else {
    // The operator block as the symmetry dialog writes it: text lines.
    ph.Isy = -1;
    ph.Nsym = static_cast<int>(s.Operators.size());
    ph.Cen = 1;
    ph.Laue = s.Laue;
    ph.MagMat = 0;
    ph.DepMat = 0;
    sd.Sym_Lines.clear();
    for (const std::string& op : s.Operators) sd.Sym_Lines.push_back("SYMM " + op);
  }
  ph.N_Sym_Lines = static_cast<int>(sd.Sym_Lines.size());
  ph.Nat = static_cast<int>(s.Atoms.size());
  for (std::size_t i = 0; i < s.Atoms.size(); ++i) {
    const Imported_Atom& a = s.Atoms[i];
    job::Atom_Record& r = job::Atom(static_cast<int>(i) + 1);
    r = job::Atom_Record{};
    r.Label = a.Label;
    r.Species = a.Species;
    r.P[0] = a.X[0];
    r.P[1] = a.X[1];
    r.P[2] = a.X[2];
    r.P[3] = a.Biso;
    r.P[4] = a.Occ;
    r.N_t = a.N_t;
    if (a.N_t == 2)
      for (std::size_t b = 0; b < 6; ++b) r.P[12 + b] = a.Beta[b];
  }
  Editor_State_Type& st = Editor_State();
  st.Saved_Flag = false;
  st.New_Job_Flag = true;
  st.Load_Failed = false;
  Mark_Job_Changed();
}

namespace {

bool import_with(const std::string& path,
                 std::optional<Imported_Structure> (*reader)(const std::string&, std::string&)) {
  std::string message;
  const std::optional<Imported_Structure> s = reader(path, message);
  if (!s) return show_failure(message);
  Install_Imported_Structure(*s);
  Set_Job_Menu_State(true);
  return true;
}

}  // namespace

bool Import_Shelx_File(const std::string& path) { return import_with(path, &Read_Shelx_Structure); }
bool Import_Cif_File(const std::string& path) { return import_with(path, &Read_Cif_Structure); }
bool Import_Free_Format_File(const std::string& path) { return import_with(path, &Read_Free_Format_Structure); }

}  // namespace editor::conversions
