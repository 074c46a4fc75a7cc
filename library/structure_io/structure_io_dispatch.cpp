// One entry for reading a structure in any of the four formats (from a file or
// from lines in memory), the reader of a control-file (vmf) phase and the
// counting of CIF data blocks and control-file phases. Lines handed to the
// readers are whole, blank-padded to at least 132 characters; a line longer
// than kMaxLineLength is refused naming the file and line. Errors:
// FileFormats_Error / _Text.
#include <algorithm>

#include "foundations/core_ascii.h"
#include "spacegroups/symmetry_sites.h"
#include "foundations/textio_format.h"
#include "foundations/strings_keys.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

bool is_comment_or_empty(std::string_view line) {
  const std::string_view l = textio::trim_left(line);
  return l.empty() || l[0] == '!';
}

// Cuts a line before a '#' that is not in column 1.
std::string_view before_hash(std::string_view line) {
  const std::size_t h = line.find('#');
  // A '#' in column 1 is kept, and as the search stops at the first '#', such a line is returned
  // whole even when another follows.
  return (h != std::string_view::npos && h > 0) ? line.substr(0, h) : line;
}

// Number of phases of a control file (0 when not found).
int vmf_phase_count(std::span<const std::string> lines, int n) {
  bool multi = false;
  for (int i = 1; i <= n && !multi; ++i) {
    const std::string_view l = detail::line_at(lines, i);
    multi = !is_comment_or_empty(l) && l.find("NPATT ") != std::string_view::npos;
  }
  if (!multi) {
    for (int i = 2; i <= n; ++i) {
      const std::string_view l = detail::line_at(lines, i);
      if (is_comment_or_empty(l)) continue;
      const detail::Numbers30 num = detail::read_numbers(l);
      if (num.count > 3) return num.i[2];
    }
    return 0;
  }
  // Multi-pattern form: the count is the first number of the line directly below '!Nph'. The loop
  // ends at n - 1 because it reads line i + 1. A line with fewer than two numbers does not end the
  // search.
  for (int i = 1; i < n; ++i) {
    if (!textio::trim_left(detail::line_at(lines, i)).starts_with("!Nph")) continue;
    const detail::Numbers30 num = detail::read_numbers(detail::line_at(lines, i + 1));
    if (num.count > 1) return num.i[0];
  }
  return 0;
}

// First lines of the phases (the line after each "Data for PHASE" that does not
// begin with '!').
std::vector<int> vmf_phase_starts(std::span<const std::string> lines, int n, int nphase) {
  std::vector<int> starts;
  bool searching = true;
  for (int i = 1; i <= n && static_cast<int>(starts.size()) < nphase; ++i) {
    const std::string_view l = detail::line_at(lines, i);
    if (searching) {
      if (l.find("Data for PHASE") != std::string_view::npos) searching = false;
    } else if (!textio::trim_left(l).starts_with("!")) {
      starts.push_back(i);
      searching = true;
    }
  }
  return starts;
}


void clear_phase_outputs(int& nphase, std::vector<std::string>& names, std::vector<std::array<int, 2>>& ranges) {
  nphase = 0;
  names.clear();
  ranges.clear();
}

// The common start of the phase counts: cleared outputs and the file's lines
// (at most kMaxFileLines, each whole and padded to at least width); false,
// with the error set, when the file gives no lines or a line is too long.
bool phase_file_lines(std::string_view File_Name, std::size_t width, int& Nphase, std::vector<std::string>& Phase_Names,
                      std::vector<std::array<int, 2>>& Phase_Lines, std::vector<std::string>& lines) {
  Clear_Error_FileFormats();
  clear_phase_outputs(Nphase, Phase_Names, Phase_Lines);
  const std::string name(textio::trim_right(File_Name));
  // A file with more lines than kMaxFileLines is read up to that limit here, whereas
  // Read_Structure_File refuses it.
  const int n = std::min(strings::Count_File_Lines(name), kMaxFileLines);
  if (n <= 0) {
    detail::set_sio_error("No lines were readen for ", name, " !!");
    return false;
  }
  return detail::read_whole_lines(name, n, width, lines);
}

}  // namespace

// Reads phase Iphase (1 when absent) in the order cell, space group, atoms; the site
// multiplicities need the space group. Atm and Spg are reset at the start, while Cell changes only
// when a cell line is read. Errors are reported through the module state.
void Read_Vmf_Phase(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                    Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame, std::optional<int> Iphase) {
  Atm = {};
  Spg = {};
  const int n = detail::bounded_last(Lines, N);
  const int nphase = vmf_phase_count(Lines, n);
  if (nphase <= 0) {
    detail::set_sio_error(" No Phase information was found in this VMF file. Please, check it! ");
    return;
  }
  // At most kMaxPhases starts are collected, so a file announcing more fails the size test below.
  // That test also ensures that each k up to nphase has an entry in starts.
  const std::vector<int> starts = vmf_phase_starts(Lines, n, std::min(nphase, kMaxPhases));
  if (static_cast<int>(starts.size()) != nphase) {
    detail::set_sio_error(" Locating Phases failed in this VMF. Please, check it!");
    return;
  }
  const int k = Iphase.value_or(1);
  if (k < 1 || k > nphase) {
    detail::set_sio_error(" => Phase ", k, " is not in this VMF file (", nphase, " phases)");
    return;
  }
  const int i1 = starts[static_cast<std::size_t>(k - 1)];
  const int i2 = static_cast<std::size_t>(k) < starts.size() ? starts[static_cast<std::size_t>(k)] : n;
  // Gives the number of the first line from 'from' on that is neither blank nor a comment, or 0
  // when the phase has none. 0 is free for this because lines count from 1.
  auto next_data_line = [&](int from) {
    for (int j = from; j <= i2; ++j)
      if (!is_comment_or_empty(detail::line_at(Lines, j))) return j;
    return 0;
  };

  for (int i = i1; i < i2; ++i) {
    const std::string_view l = detail::line_at(Lines, i);
    // The heading of the cell is recognised by 'alpha' and 'gamma' on one line. Comment lines are
    // not passed over here, so a heading that begins with '!' is found too.
    if (l.find("alpha") == std::string_view::npos || l.find("gamma") == std::string_view::npos) continue;
    const int j = next_data_line(i + 1);
    const detail::Numbers30 num =
        detail::read_numbers(j == 0 ? std::string_view{} : before_hash(detail::line_at(Lines, j)));
    if (num.count != 6) {
      if (j == 0)
        detail::set_sio_error(" => Problems reading Cell Parameters on VMF file ");
      else
        detail::set_sio_error(" => Problems reading Cell Parameters on VMF file (line ", j, ")");
      return;
    }
    cell::Set_Unit_Cell({num.v[0], num.v[1], num.v[2]}, {num.v[3], num.v[4], num.v[5]}, Cell, Cart_Frame);
    break;
  }
  for (int i = i1; i <= i2; ++i) {
    const std::string_view l = detail::line_at(Lines, i);
    const std::size_t p = l.find("<--Space");
    if (is_comment_or_empty(l) || p == std::string_view::npos) continue;
    // The symbol is the text before the marker, so 'P n m a   <--Space group symbol' gives 'P n m
    // a'. It is limited to 20 characters.
    const std::string symbol(detail::trimmed(l.substr(0, p)).substr(0, 20));
    if (symbol.empty()) {
      detail::set_sio_error(" => Problems reading Space group on VMF file (line ", i, ")");
      return;
    }
    Build_SpaceGroup(symbol, Spg);
    break;
  }
  int natoms = 0;
  for (int i = i1; i < i2; ++i) {
    if (!textio::trim_left(detail::line_at(Lines, i)).starts_with("!Nat")) continue;
    const int j = next_data_line(i + 1);
    if (j != 0) {
      const std::string_view l = textio::trim_left(detail::line_at(Lines, j));
      // Only the first five characters after the leading blanks are read, which keeps the atom
      // count apart from the numbers that follow it on the line: '4   0   0' is cut to '4   0' and
      // gives 4.
      natoms = detail::read_numbers(l.substr(0, std::min<std::size_t>(5, l.size()))).i[0];
    }
    break;
  }
  // A phase without atoms is no error: the cell and space group already read are kept and Atm
  // stays empty.
  if (natoms < 1) return;
  int header = 0;
  for (int i = i1; i < i2 && header == 0; ++i) {
    const std::string_view l = detail::line_at(Lines, i);
    if (l.find("!Atom") != std::string_view::npos && l.find("Typ") != std::string_view::npos) header = i;
  }
  // A count larger than the lines of the phase cannot be right.
  if (header == 0 || natoms > i2 - header) {
    detail::set_sio_error(" => Atoms announced by !Nat (", natoms, ") are not found in the phase of the VMF file");
    return;
  }
  std::vector<Atom_Type> atoms;
  // An atom takes at least two lines, of which the second is passed over. skip is set after each
  // atom line and cleared by the next line that is neither blank nor a comment, so remarks between
  // the two do not disturb the pairing.
  bool skip = false;
  for (int i = header + 1; i <= i2 && static_cast<int>(atoms.size()) < natoms; ++i) {
    const std::string_view raw = detail::line_at(Lines, i);
    if (is_comment_or_empty(raw)) continue;
    if (skip) {
      skip = false;
      continue;
    }
    std::string line(textio::trim_left(before_hash(raw)));
    Atom_Type a;
    atoms::Init_Atom_Record(a);
    std::string word(20, ' '), type(20, ' ');
    // The order of the calls matters: the first word is the label, the second the type, and what
    // is left of line holds the numbers.
    strings::Cut_First_Word(line, nullptr, &word);
    strings::Cut_First_Word(line, nullptr, &type);
    const detail::Numbers30 num = detail::read_numbers(line);
    // Five numbers are needed: x, y, z, Biso and Occ. This test also gets the loop past
    // anisotropic parameters: six values there lose two to the word cuts above, the remaining four
    // are too few, and skip then drops the line after them.
    if (num.count < 5) {
      skip = true;
      continue;
    }
    a.Lab = word;
    const std::string_view t = textio::trim(type);
    std::string sym(2, ' ');
    // Builds a two-character symbol from the type, the first letter in upper and the second in
    // lower case: 'FE' gives 'Fe' and 'O' gives 'O ' with a blank.
    if (!t.empty()) sym[0] = upper_ascii(t[0]);
    if (t.size() > 1) sym[1] = lower_ascii(t[1]);
    a.Chem_Symb = sym;
    a.X = {num.v[0], num.v[1], num.v[2]};
    // Relies on Spg being built above; when the phase gave no space group the multiplicity is set
    // to 0.
    a.Mult = Spg.Multiplicity > 0 ? symmetry::Get_Site_Multiplicity(a.X, Spg) : 0;
    a.Biso = num.v[3];
    a.Occ = num.v[4];
    a.Utype = "beta";
    a.ThType = "isotr";
    // An eighth number of 2 marks an anisotropic atom. Its six parameters are taken from line i +
    // 2, counted directly, so a comment line in between would shift them.
    if (num.count >= 8 && num.i[7] == 2) {
      const detail::Numbers30 b = detail::read_numbers(detail::line_at(Lines, i + 2));
      if (b.count < 6) {
        detail::set_sio_error(" => Anisotropic parameters of atom ", a.Lab.trimmed(), " not found (line ", i + 2, ")");
        // The atoms read so far are still in the local list, so this return leaves Atm empty.
        return;
      }
      a.ThType = "aniso";
      std::copy_n(b.v.begin(), 6, a.U.begin());
    }
    atoms.push_back(a);
    skip = true;
  }
  // Atoms are handed over even when fewer than announced were found; the error set below is then
  // what tells the caller that the list is short.
  Atm.Num_Atoms = static_cast<int>(atoms.size());
  Atm.Atom = std::move(atoms);
  if (Atm.Num_Atoms < natoms)
    detail::set_sio_error(" => Only ", Atm.Num_Atoms, " of the ", natoms, " atoms announced by !Nat were found in the VMF file");
}

// Lists the phases of a control file with their names and line ranges. Nphase is set once the
// starts agree with the announced count, so after an error it is 0 and both lists are empty.
void Count_Vmf_Phases(std::string_view File_Name, int& Nphase, std::vector<std::string>& Phase_Names,
                      std::vector<std::array<int, 2>>& Phase_Lines) {
  std::vector<std::string> lines;
  if (!phase_file_lines(File_Name, 80, Nphase, Phase_Names, Phase_Lines, lines)) return;
  const int n = static_cast<int>(lines.size());
  const int np = vmf_phase_count(lines, n);
  if (np <= 0) {
    detail::set_sio_error(" No Phase information was found in this VMF file. Please, check it! ");
    return;
  }
  const std::vector<int> starts = vmf_phase_starts(lines, n, std::min(np, kMaxPhases));
  if (static_cast<int>(starts.size()) != np) {
    detail::set_sio_error(" Locating Phases failed in this VMF. Please, check it!");
    return;
  }
  Nphase = np;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // The name is the whole first line of the phase without its outer blanks.
    Phase_Names.emplace_back(detail::trimmed(detail::line_at(lines, starts[k])));
    // A range ends just before the first line of the next phase, and the last one ends at n.
    // Starts 30 and 70 in 120 lines give {30, 69} and {70, 120}. The 'Data for PHASE' line of the
    // next phase thus falls in the range before it.
    Phase_Lines.push_back({starts[k], k + 1 < starts.size() ? starts[k + 1] - 1 : n});
  }
}

// Lists the data blocks of a CIF. A file without any 'data_' line gives 0 blocks and no error, so
// callers must test Nphase as well as the error flag.
void Count_Cif_Blocks(std::string_view File_Name, int& Nphase, std::vector<std::string>& Phase_Names,
                      std::vector<std::array<int, 2>>& Phase_Lines) {
  std::vector<std::string> lines;
  if (!phase_file_lines(File_Name, 150, Nphase, Phase_Names, Phase_Lines, lines)) return;
  const int n = static_cast<int>(lines.size());
  for (int i = 1; i <= n; ++i) {
    const std::string_view l = textio::trim_left(detail::line_at(lines, i));
    // A 'data_global' line opens no block, as it is not counted as a phase. It does not close the
    // block before it either, so the lines after it stay in that block's range.
    if (l.empty() || l[0] == '#' || lower_ascii(l).find("data_global") != std::string::npos) continue;
    if (!detail::starts_with_nocase(l, "data_")) continue;
    if (!Phase_Lines.empty()) Phase_Lines.back()[1] = i - 1;
    // The prefix test above ensures at least five characters, so substr(5) cannot throw; a bare
    // 'data_' gives an empty name. 'data_NaCl' gives 'NaCl'.
    Phase_Names.emplace_back(textio::trim_right(l.substr(5)));
    Phase_Lines.push_back({i, n});
    ++Nphase;
  }
}

// Chooses the counter by the extension of the name, without regard to case. Outputs and error
// state are cleared here too, because the paths that end with a bad extension reach neither
// counter.
void Count_File_Phases(std::string_view File_Name, int& Nphase, std::vector<std::string>& Phase_Names,
                       std::vector<std::array<int, 2>>& Phase_Lines) {
  Clear_Error_FileFormats();
  clear_phase_outputs(Nphase, Phase_Names, Phase_Lines);
  const std::string_view name = textio::trim_right(File_Name);
  const std::size_t dot = strings::Extension_Point(name);
  if (dot == std::string_view::npos) {
    detail::set_sio_error("No extension was found in the name of the file!");
    return;
  }
  // Padding to three characters makes a short extension fail the comparisons: '.c' becomes 'C' and
  // two blanks.
  const std::string ext = upper_ascii(textio::padded(name.substr(dot + 1), 3));
  if (ext == "CIF")
    Count_Cif_Blocks(File_Name, Nphase, Phase_Names, Phase_Lines);
  else if (ext == "VMF")
    Count_Vmf_Phases(File_Name, Nphase, Phase_Names, Phase_Lines);
  else
    detail::set_sio_error("Extension for this file not valid!");
}

// Collects the lines, passes them to the reader chosen by Mode, and adds the file name to a
// reader's message. Job_Info is filled by the Tvl reader alone; for the other formats it keeps the
// defaults set here.
void Read_Structure_File(std::string_view File_Name, Cell_Type& Cell, SpaceGroup_Type& Spg, Atom_List_Type& Atm,
                         std::optional<std::string_view> Mode, std::optional<int> Iphase, Job_Info_Type* Job_Info,
                         File_Lines_Type* Flines, std::optional<std::string_view> Cart_Frame) {
  if (Job_Info != nullptr) *Job_Info = {};
  Atm = {};
  Spg = {};
  // Must come before the reading, since the test at the end takes a set flag as a failure of this
  // call.
  Clear_Error_FileFormats();
  std::vector<std::string> work;
  const std::string name(textio::trim_right(File_Name));
  // Lines already held in Flines take the place of the file, which is then not opened; File_Name
  // serves only for messages. To read from disk again, Flines must come in with Nlines at 0.
  if (Flines != nullptr && Flines->Nlines > 0) {
    // Nlines and the length of Line are separate members, so the smaller one is used to keep the
    // index inside the list.
    const int n = std::min<int>(Flines->Nlines, static_cast<int>(Flines->Line.size()));
    work.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
      work.push_back(detail::padded_at_least(Flines->Line[static_cast<std::size_t>(i)], kWorkLineLength));
  } else {
    const int n = strings::Count_File_Lines(name);
    if (n <= 0) {
      detail::set_sio_error("The file ", name, " contains nothing");
      return;
    }
    if (n > kMaxFileLines) {
      detail::set_sio_error("The file ", name, " has too many lines");
      return;
    }
    if (!detail::read_whole_lines(name, n, kWorkLineLength, work)) return;
    if (Flines != nullptr) {
      // An empty Flines is filled with what was read, so that a later call can work from memory.
      // The lines are padded again because the two users of them ask for different minimum widths.
      Flines->Nlines = n;
      Flines->Line.clear();
      for (const std::string& l : work) Flines->Line.push_back(detail::padded_at_least(l, kFileLineLength));
    }
  }
  const int n = static_cast<int>(work.size());
  // The first three letters of Mode decide, in either case, so 'CIF' and 'cif' are the same. An
  // absent or unknown mode goes to the Tvl reader, which is the default.
  const std::string mode = lower_ascii(textio::padded(Mode.value_or(""), 3).substr(0, 3));
  if (mode == "cif")
    Read_Cif_Structure(work, n, Cell, Spg, Atm, Cart_Frame, Iphase);
  else if (mode == "vmf")
    Read_Vmf_Phase(work, n, Cell, Spg, Atm, Cart_Frame, Iphase);
  else if (mode == "shx")
    Read_Shx_Structure(work, n, Cell, Spg, Atm, Cart_Frame);
  else
    Read_Tvl_Structure(work, n, Cell, Spg, Atm, Cart_Frame, Iphase, Job_Info);
  // Messages of the readers name the line; the file is named here.
  if (FileFormats_Error && !name.empty()) {
    // The text is copied before set_sio_error replaces it. A message that already contains the
    // name is left as it is, so the file is not named twice.
    const std::string msg(FileFormats_Error_Text.trimmed());
    if (msg.find(name) == std::string::npos) detail::set_sio_error(msg, " [", name, "]");
  }
}

// Reads the structure first and the molecules second. Cell and SpG are filled in place, while the
// free atoms go through a local list and are moved over at the end. A failure in either step
// returns before that, with Molcrys partly filled.
void Read_Structure_File_Mol(std::string_view File_Name, Molecular_Crystal_Type& Molcrys,
                             std::optional<std::string_view> Mode, std::optional<int> Iphase,
                             Job_Info_Type* Job_Info, File_Lines_Type* Flines,
                             std::optional<std::string_view> Cart_Frame) {
  Reset_Molecular_Crystal(Molcrys);
  Clear_Error_FileFormats();
  // The molecule step needs the lines again: keep them even when the caller
  // did not ask for them.
  File_Lines_Type own;
  // Both steps use this one list: the structure read fills it, or uses the lines it already has,
  // and the molecule step takes its lines from it without reading the file again.
  File_Lines_Type* lines = Flines != nullptr ? Flines : &own;
  Atom_List_Type atm;
  Read_Structure_File(File_Name, Molcrys.Cell, Molcrys.SpG, atm, Mode, Iphase, Job_Info, lines, Cart_Frame);
  if (FileFormats_Error) return;
  const std::string mode = lower_ascii(textio::padded(Mode.value_or(""), 3).substr(0, 3));
  // Molecules are read for the Tvl format only. The test has to stay in line with the choice of
  // reader in Read_Structure_File, which sends each other mode to that format.
  if (mode != "cif" && mode != "vmf" && mode != "shx") {
    std::vector<std::string> work;
    const int n = std::min<int>(lines->Nlines, static_cast<int>(lines->Line.size()));
    work.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
      work.push_back(detail::padded_at_least(lines->Line[static_cast<std::size_t>(i)], kWorkLineLength));
    // Only after a structure read without error: the molecule step copies its
    // own state over the module's and would hide an earlier failure.
    Read_Tvl_Molecules(work, static_cast<int>(work.size()), Molcrys, Iphase);
    const std::string name(textio::trim_right(File_Name));
    if (FileFormats_Error) {
      const std::string msg(FileFormats_Error_Text.trimmed());
      if (!name.empty() && msg.find(name) == std::string::npos) detail::set_sio_error(msg, " [", name, "]");
      return;
    }
  }
  const int nat = std::min<int>(atm.Num_Atoms, static_cast<int>(atm.Atom.size()));
  // N_Free counts the atoms outside the molecules and equals the size of Atm after the copy.
  // Without atoms it is 0 and Atm stays as the reset left it.
  Molcrys.N_Free = std::max(nat, 0);
  if (nat > 0) Molcrys.Atm.assign(atm.Atom.begin(), atm.Atom.begin() + nat);
  atoms::Free_Atom_List(atm);
  const auto& l = Molcrys.Cell.Cell_Lengths;
  // Molecules count as being in a crystal when all three cell lengths are positive; otherwise
  // their flag is left as it was.
  if (l[0] > 0.0f && l[1] > 0.0f && l[2] > 0.0f)
    for (Molecule_Type& m : Molcrys.Mol) m.In_Crystal = true;
}

}  // namespace tavelox::structure_io
