// The library's own structure file (tvl): keyword lines (CELL, SPGR, ATOM with
// its U_IJ/B_IJ/BETA line, WAVE, RNGSL, TRANS), the reader of one phase and the
// writer. Cell in angstrom and degrees; occupancies carry Mult/M; anisotropic
// parameters come back as beta. Errors: FileFormats_Error / _Text.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundations/core_ascii.h"
#include "crystal/geometry.h"
#include "molecules/molecules_orientation.h"
#include "spacegroups/symmetry_sites.h"
#include "foundations/textio_format.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

using detail::KeyMatch;

// The label is taken from the record as it stands, so atom.Lab must be set before a message is
// built; Parse_Tvl_Atom_Line stores it ahead of the number checks for that reason.
std::string label_message(std::string_view head, const Atom_Type& atom) {
  return std::string(head) + std::string(atom.Lab.view());
}

// Charge from the species word: 'Fe3+', 'Fe+3' give 3, 'O2-', 'O-2' give -2.
float charge_of_species(std::string_view sp) {
  // Five columns let the digit tests below look one place either side of the sign without leaving
  // the string, even for a one-letter species.
  std::string w = textio::padded(sp, 5);
  // A plus is looked for first and a minus only when there is none; a word with neither sign has
  // charge 0.
  std::size_t p = w.find('+');
  float sign = 1.0f;
  if (p == std::string::npos) {
    p = w.find('-');
    sign = -1.0f;
  }
  if (p == std::string::npos) return 0.0f;
  // Gives -1 for a character that is no digit, so that a written '0' and a missing digit stay
  // apart.
  auto digit = [&](std::size_t pos1) -> int {  // 1-based position
    const char c = w[pos1 - 1];
    return (c >= '0' && c <= '9') ? c - '0' : -1;
  };
  int d = -1;
  // The 1-based column of the sign tells where the digit can be. 'O-2' has it in column 2 and
  // reads column 3; 'O2-' has it in column 3 and reads column 2; 'Fe+3' also has it in column 3,
  // finds the letter 'e' in column 2 and so reads column 4; 'Fe3+' has it in column 4 and reads
  // column 3.
  switch (p + 1) {
    case 2: d = digit(3); break;
    case 3: d = digit(2); if (d < 0) d = digit(4); break;
    case 4: d = digit(3); break;
    default: break;
  }
  // A sign without a digit gives 0, not one unit: 'Na+' finds 'a' before the sign and a blank
  // after it.
  return d < 0 ? 0.0f : sign * static_cast<float>(d);
}

// The stored line is tested without trimming, so an ATOM keyword must start in the first column;
// an indented one is passed over by both the atom and the point reader.
bool is_atom_line(std::string_view stored) {
  return stored.size() >= 4 && upper_ascii(stored.substr(0, 4)) == "ATOM";
}

// Reads ATOM lines (first four columns as stored) of n_ini..n_end with their
// anisotropic lines. Failing lines are dropped; the first failure is kept in
// first_error with its line number.
void read_atom_block(std::span<const std::string> lines, int n_ini, int n_end, std::vector<Atom_Type>& out,
                     std::string& first_error) {
  // Two limits are kept: last ends the search for ATOM lines, while size covers the whole span, so
  // that the anisotropic line right after the last atom of the range is still found.
  const int last = detail::bounded_last(lines, n_end);
  const int size = detail::bounded_last(lines, static_cast<int>(lines.size()));
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    if (!is_atom_line(detail::line_at(lines, i))) continue;
    // The parser cuts words off the text it is given, so it works on a copy and the caller's lines
    // stay whole.
    std::string text(textio::trim_left(detail::line_at(lines, i)));
    Atom_Type atom;
    Parse_Tvl_Atom_Line(text, atom);
    if (FileFormats_Error) {
      if (first_error.empty())
        first_error = std::string(FileFormats_Error_Text.trimmed()) + " (line " + textio::fmt_i(i, 0) + ")";
      continue;
    }
    // The anisotropic line belongs to an atom only when it follows directly; one blank or comment
    // line between them leaves the atom isotropic. The loop does not skip the line it has used
    // here, since is_atom_line rejects it on the next pass.
    if (i < size) {
      const std::string_view next = textio::trim_left(detail::line_at(lines, i + 1));
      const std::string key = upper_ascii(next.substr(0, std::min<std::size_t>(4, next.size())));
      const char* kind = key == "U_IJ" ? "u_ij" : key == "B_IJ" ? "b_ij" : key == "BETA" ? "beta" : nullptr;
      if (kind != nullptr) {
        Parse_Tvl_Aniso_Line(next, atom, kind);
        if (FileFormats_Error) {
          if (first_error.empty())
            first_error = std::string(FileFormats_Error_Text.trimmed()) + " (line " + textio::fmt_i(i + 1, 0) + ")";
          // A bad anisotropic line costs the whole atom: this leaves before push_back, so no atom
          // gets out with a half-read tensor.
          continue;
        }
      }
    }
    out.push_back(atom);
  }
}

// Phase k spans starts[k-1]..starts[k]; a file without PHASE_ lines is one phase.
bool phase_range(std::span<const std::string> lines, int n, std::optional<int> iphase, int& i1, int& i2) {
  // Collects the 1-based numbers of the PHASE_ lines. With starts at 5 and 40 in 90 lines, phase 1
  // is 5..40 and phase 2 is 40..90. The end is inclusive and lands on the next PHASE_ line itself;
  // lines ahead of the first PHASE_ belong to no phase.
  std::vector<int> starts;
  for (int i = 1; i <= n; ++i)
    if (detail::starts_with_nocase(textio::trim_left(detail::line_at(lines, i)), "phase_")) starts.push_back(i);
  // A file without PHASE_ lines counts as one phase, so asking it for phase 1 works and for phase
  // 2 is an error.
  const int nphase = std::max<int>(1, static_cast<int>(starts.size()));
  const int k = iphase.value_or(1);
  if (static_cast<int>(starts.size()) > kMaxPhases) {
    detail::set_sio_error(" => Too many phases in this file ");
    return false;
  }
  // This check must stay ahead of the indexing below, which uses k - 1 and k as positions in
  // starts.
  if (k < 1 || k > nphase) {
    detail::set_sio_error(" => Phase ", k, " is not in this file (", nphase, " phases)");
    return false;
  }
  if (starts.empty()) {
    i1 = 1;
    i2 = n;
  } else {
    i1 = starts[static_cast<std::size_t>(k - 1)];
    i2 = static_cast<std::size_t>(k) < starts.size() ? starts[static_cast<std::size_t>(k)] : n;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

void Parse_Tvl_Cell_Line(std::string& Text_Line, std::array<float, 6>& Cell_Values) {
  // On return Text_Line holds what follows the first word, also when an error is reported.
  // Cell_Values is written only after exactly six numbers were read, so a failure leaves the
  // caller's values as they were.
  Clear_Error_FileFormats();
  std::string word(8, ' ');
  std::string line(textio::trim_left(Text_Line));
  strings::Cut_First_Word(line, nullptr, &word);
  Text_Line = line;
  if (upper_ascii(word.substr(0, 4)) != "CELL") {
    detail::set_sio_error(" Error reading the CELL keyword");
    return;
  }
  const detail::Numbers30 n = detail::read_numbers(line);
  if (n.count != 6) {
    detail::set_sio_error(" Error reading the Cell Parameters");
    return;
  }
  std::copy_n(n.v.begin(), 6, Cell_Values.begin());
}

// Takes the line apart from left to right: note, keyword, label, species, then numbers by
// position. Text_Line comes back as the part from the numbers on, or as the part after the first
// word when the keyword is wrong.
void Parse_Tvl_Atom_Line(std::string& Text_Line, Atom_Type& Atom_Rec) {
  Clear_Error_FileFormats();
  atoms::Init_Atom_Record(Atom_Rec);
  std::string line(textio::trim_left(Text_Line));
  // The note after '#' has to go before the numbers are read, or digits in it could be counted as
  // occupancy, moment or charge.
  const std::size_t hash = line.find('#');
  if (hash != std::string::npos) {
    Atom_Rec.Atm_Info = std::string_view(line).substr(hash + 1);
    line.resize(hash);
  }
  std::string word(20, ' ');
  strings::Cut_First_Word(line, nullptr, &word);
  if (upper_ascii(word.substr(0, 4)) != "ATOM") {
    Text_Line = line;
    detail::set_sio_error(" Error reading the ATOM keyword");
    return;
  }
  // Labels are kept whole (up to 20 characters) so that 'Oxygen1' and
  // 'Oxygen2' stay two atoms.
  std::string label(20, ' ');
  strings::Cut_First_Word(line, nullptr, &label);
  Atom_Rec.Lab = label;
  std::string species(5, ' ');
  strings::Cut_First_Word(line, nullptr, &species);
  // The scattering symbol keeps the first four characters of the species word, charge included, as
  // in 'Fe3+'; the chemical symbol is worked out from the same word. The full five-character word
  // is needed again at the end for the charge.
  Atom_Rec.Sfac_Symb = species.substr(0, 4);
  Atom_Rec.Chem_Symb = detail::chem_symbol_of(species);
  Text_Line = line;
  // The numbers are positional: x, y, z, Biso, occupancy, moment, charge. A later one can be given
  // only with all before it, absent ones keep the values of Init_Atom_Record, and those past the
  // seventh are ignored.
  const detail::NumbersStd30 n = detail::read_numbers_std(line);
  if (n.count < 1) {
    detail::set_sio_error(label_message("Error reading parameters of atom:", Atom_Rec));
    return;
  }
  // One or two numbers end here, as coordinates are the only values that must be present.
  if (n.count < 3) {
    detail::set_sio_error(label_message("Error reading Coordinates of atom:", Atom_Rec));
    return;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    Atom_Rec.X[k] = n.v[k];
    Atom_Rec.X_Std[k] = n.s[k];
  }
  if (n.count >= 4) {
    Atom_Rec.Biso = n.v[3];
    Atom_Rec.Biso_Std = n.s[3];
  }
  if (n.count >= 5) {
    Atom_Rec.Occ = n.v[4];
    Atom_Rec.Occ_Std = n.s[4];
  }
  if (n.count >= 6) Atom_Rec.Moment = n.v[5];
  if (n.count >= 7) Atom_Rec.Charge = n.v[6];
  // A charge column of 0 counts as no charge at all: 'O2-' with 0 in the seventh place still gets
  // -2, whereas a nonzero column wins over the species word.
  if (std::fabs(Atom_Rec.Charge) < 1.0e-5f) Atom_Rec.Charge = charge_of_species(species);
}

// Kind comes from the caller and is not checked against the keyword in the line, which is simply
// dropped. Utype is set before the count is tested but ThType only after it, so a failed atom has
// a kind yet is not marked "aniso".
void Parse_Tvl_Aniso_Line(std::string_view Text_Line, Atom_Type& Atom_Rec, std::string_view Kind) {
  Clear_Error_FileFormats();
  Atom_Rec.Utype = Kind;
  const detail::NumbersStd30 n = detail::read_numbers_std(detail::after_first_word(Text_Line));
  if (n.count != 6) {
    detail::set_sio_error(label_message("  Error reading the anisotropic thermal parameters of atom:", Atom_Rec));
    return;
  }
  std::copy_n(n.v.begin(), 6, Atom_Rec.U.begin());
  std::copy_n(n.s.begin(), 6, Atom_Rec.U_Std.begin());
  Atom_Rec.ThType = "aniso";
}

// Returns the atoms that could be read together with the error of the first that could not; a
// caller that sees FileFormats_Error may still find atoms in the list.
void Parse_Tvl_Atoms(std::span<const std::string> Lines, int N_Ini, int N_End, Atom_List_Type& Atm) {
  std::vector<Atom_Type> atoms;
  std::string first_error;
  read_atom_block(Lines, N_Ini, N_End, atoms, first_error);
  Atm = {};
  Atm.Num_Atoms = static_cast<int>(atoms.size());
  Atm.Atom = std::move(atoms);
  // Set last because each parsed line clears the error state, so a good line after a bad one would
  // otherwise hide the failure.
  if (!first_error.empty()) detail::set_sio_error(first_error);
}

// Pnt.D is input as well as output: it tells how many coordinates to keep per point and is brought
// into 1..3 first. X is flat, with coordinate k of point j at X[j * d + k]; for d = 2 the third
// point starts at X[4].
void Parse_Tvl_Points(std::span<const std::string> Lines, int N_Ini, int N_End, Point_List_Type& Pnt) {
  const int d = std::clamp(Pnt.D, 1, 3);
  Pnt.D = d;
  Pnt.Np = 0;
  Pnt.Nam.clear();
  Pnt.P.clear();
  Pnt.X.clear();
  const int last = detail::bounded_last(Lines, N_End);
  for (int i = std::max(N_Ini, 1); i <= last; ++i) {
    if (!is_atom_line(detail::line_at(Lines, i))) continue;
    std::string text(textio::trim_left(detail::line_at(Lines, i)));
    Atom_Type atom;
    Parse_Tvl_Atom_Line(text, atom);
    // Leaving before the counter moves keeps Np, Nam, P and X in step when a line is refused.
    if (FileFormats_Error) continue;
    ++Pnt.Np;
    // Names are cut to twelve characters here, shorter than the labels the atom parser accepts.
    Pnt.Nam.emplace_back(atom.Lab.view().substr(0, 12));
    Pnt.P.push_back(0);
    for (int k = 0; k < d; ++k) Pnt.X.push_back(atom.X[static_cast<std::size_t>(k)]);
  }
}

void Parse_Tvl_Cell_Values(std::span<const std::string> Lines, int N_Ini, int N_End,
                           std::array<float, 6>& Cell_Values) {
  Clear_Error_FileFormats();
  std::string rest;
  const int at = detail::find_key_line(Lines, N_Ini, N_End, "cell", rest, KeyMatch::Prefix);
  const detail::Numbers30 n = detail::read_numbers(rest);
  // A missing line and a wrong count of numbers give the same message here; Read_Tvl_Cell tells
  // them apart by adding the line number.
  if (at == 0 || n.count != 6) {
    detail::set_sio_error(" Bad Cell Parameters...");
    return;
  }
  std::copy_n(n.v.begin(), 6, Cell_Values.begin());
}

// The outputs get their defaults before the search, so they hold usable values even without a WAVE
// line, and its absence is not reported as an error.
void Parse_Tvl_Wave(std::span<const std::string> Lines, int N_Ini, int N_End, float& Lambda1, float& Lambda2,
                    float& Wave_Ratio) {
  Clear_Error_FileFormats();
  Wave_Ratio = 0.0f;
  Lambda1 = 1.54056f;
  Lambda2 = 1.54056f;
  std::string rest;
  detail::find_key_line(Lines, N_Ini, N_End, "wave", rest, KeyMatch::Prefix);
  const detail::Numbers30 n = detail::read_numbers(rest);
  // More than three numbers: the line is not a wavelength line; the defaults stay.
  switch (n.count) {
    // A single wavelength is copied to both outputs and the ratio stays 0. Two wavelengths without
    // a ratio get 0.5; a third number replaces that value.
    case 1: Lambda1 = Lambda2 = n.v[0]; break;
    case 2: Lambda1 = n.v[0]; Lambda2 = n.v[1]; Wave_Ratio = 0.5f; break;
    case 3: Lambda1 = n.v[0]; Lambda2 = n.v[1]; Wave_Ratio = n.v[2]; break;
    default: break;
  }
}

void Parse_Tvl_Rngsl(std::span<const std::string> Lines, int N_Ini, int N_End, float& Stl_Min, float& Stl_Max) {
  Clear_Error_FileFormats();
  Stl_Min = 0.0f;
  Stl_Max = 1.0f;
  std::string rest;
  detail::find_key_line(Lines, N_Ini, N_End, "rngsl", rest, KeyMatch::Prefix);
  const detail::Numbers30 n = detail::read_numbers(rest);
  // A lone number is the upper limit: 'RNGSL 0.6' gives 0 to 0.6, and 'RNGSL 0.1 0.6' gives 0.1 to
  // 0.6. Any other count keeps 0 to 1 without an error.
  if (n.count == 1) Stl_Max = n.v[0];
  if (n.count == 2) {
    Stl_Min = n.v[0];
    Stl_Max = n.v[1];
  }
}

void Parse_Tvl_Spgr(std::span<const std::string> Lines, int N_Ini, int N_End, std::string& Spg_Text,
                    bool Subgroup) {
  Clear_Error_FileFormats();
  // The length of the incoming Spg_Text sets the length of the result: a 30-character string comes
  // back with 30, an empty one with 20. The old content is not read.
  const std::size_t len = Spg_Text.empty() ? 20 : Spg_Text.size();
  std::string rest;
  detail::find_key_line(Lines, N_Ini, N_End, Subgroup ? "subg" : "spgr", rest, KeyMatch::Prefix);
  // SPACEG is the second spelling, tried when the first keyword is absent or has nothing after it,
  // also when a subgroup was asked for.
  if (textio::is_blank(rest)) detail::find_key_line(Lines, N_Ini, N_End, "spaceg", rest, KeyMatch::Prefix);
  Spg_Text = textio::padded(rest, len);
  if (textio::is_blank(rest)) detail::set_sio_error(" Problems reading the Space Group symbol/number");
}

// Accepts two forms: twelve plain numbers, or a text that strings::Read_Transformation_Text
// understands. The numbers are tried first, and whatever does not pass as exactly twelve goes on
// to the text form.
void Parse_Tvl_Trans(std::span<const std::string> Lines, int N_Ini, int N_End, Mat3<float>& Matrix,
                     Vec3<float>& Origin) {
  Clear_Error_FileFormats();
  std::string rest;
  detail::find_key_line(Lines, N_Ini, N_End, "trans", rest, KeyMatch::Prefix, '#');
  const detail::Numbers30 n = detail::read_numbers(rest);
  if (n.count == 12 && n.ok) {
    // The first nine numbers fill the matrix row by row and the last three are the origin: '1 0 0
    // 0 1 0 0 0 1 0 0 0.5' is the identity with origin (0, 0, 0.5).
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) Matrix[r][c] = n.v[r * 3 + c];
    for (std::size_t k = 0; k < 3; ++k) Origin[k] = n.v[9 + k];
    return;
  }
  std::string text = lower_ascii(rest.substr(0, std::min<std::size_t>(80, rest.size())));
  if (textio::is_blank(text)) {
    detail::set_sio_error(" Bad matrix/origin setting...");
    return;
  }
  // The error state of the strings module is shared, so it is cleared first; a leftover error
  // would be reported as a fault of this line.
  strings::Clear_Error_Strings();
  strings::Read_Transformation_Text(text, Matrix, Origin);
  if (strings::Strings_Error)
    detail::set_sio_error(" Bad matrix/origin setting in string: ", textio::trim_right(text), " -> ", strings::Strings_Error_Text.trimmed());
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

void Read_Tvl_Cell(std::span<const std::string> Lines, int N_Ini, int N_End, Cell_Type& Cell,
                   std::optional<std::string_view> Cart_Frame) {
  // Unlike Parse_Tvl_Cell_Values this builds the full cell with its standard deviations. Cell is
  // already filled when the checks at the end run, so after an error its content must not be used;
  // FileFormats_Error is the test.
  Clear_Error_FileFormats();
  std::string rest;
  const int at = detail::find_key_line(Lines, N_Ini, N_End, "cell", rest, KeyMatch::Prefix);
  const detail::NumbersStd30 n = detail::read_numbers_std(rest);
  if (at == 0 || n.count != 6) {
    if (at == 0)
      detail::set_sio_error(" Bad Cell Parameters...");
    else
      detail::set_sio_error(" Bad Cell Parameters... (line ", at, ")");
    return;
  }
  cell::Set_Unit_Cell({n.v[0], n.v[1], n.v[2]}, {n.v[3], n.v[4], n.v[5]}, Cell, Cart_Frame.value_or("A"),
                         Vec3<float>{n.s[0], n.s[1], n.s[2]}, Vec3<float>{n.s[3], n.s[4], n.s[5]});
  Cell.Cell_Lengths_Std = {n.s[0], n.s[1], n.s[2]};
  Cell.Cell_Angles_Std = {n.s[3], n.s[4], n.s[5]};
  // Six numbers that make no cell (a length of zero or below, an angle not
  // strictly between 0 and 180 degrees, angles that enclose no volume) would
  // give every later step a cell of no volume. Angles that cannot close a
  // cell at all (9, 99 and 90 degrees) still leave a volume, from the
  // absolute value of its radicand: the cell's own error tells them.
  const bool lengths_ok = std::all_of(Cell.Cell_Lengths.begin(), Cell.Cell_Lengths.end(),
                                      [](float v) { return v > 0.0f && std::isfinite(v); });
  // The angles are tested as read from the line. The comparisons are written so that a NaN fails
  // them, as does the negated volume test below.
  const bool angles_ok = std::all_of(n.v.begin() + 3, n.v.begin() + 6, [](float v) { return v > 0.0f && v < 180.0f; });
  if (!lengths_ok || !angles_ok || cell::Cell_Error || !(Cell.Cell_Volume > 0.0f) || !std::isfinite(Cell.Cell_Volume))
    detail::set_sio_error(" Bad Cell Parameters... (line ", at, ")");
}

namespace detail {

// Multiplicity, occupancy in the library's convention and beta components for
// every atom read; an empty group cannot complete anything and is an error.
bool complete_atoms(Atom_List_Type& atm, const SpaceGroup_Type& spg, bool cif_occupancy) {
  // Must run after the group is built: the multiplicity is the divisor for every site. Shared with
  // callers that pass CIF occupancies.
  const int m = spg.Multiplicity;
  if (m <= 0) {
    detail::set_sio_error(" => The space group could not be built: ", symmetry::Symmetry_Error_Text.trimmed());
    return false;
  }
  for (Atom_Type& a : atm.Atom) {
    a.Mult = symmetry::Get_Site_Multiplicity(a.X, spg);
    // The share of the general position that this site fills: a site of multiplicity 4 in a group
    // of multiplicity 8 gives 0.5.
    const float site = static_cast<float>(a.Mult) / static_cast<float>(m);
    // A CIF states the chemical occupancy, so 1.0 on that site becomes 0.5, and its deviation is
    // scaled alike. A tvl occupancy already carries the factor and is kept; one of 0 stands for a
    // full site and is replaced by 0.5.
    if (cif_occupancy) {
      a.Occ *= site;
      a.Occ_Std *= site;
    } else if (a.Occ < 1.0e-5f && a.Occ > -1.0e-5f) {
      a.Occ = site;
    }
  }
  return true;
}

}  // namespace detail

// The order is fixed by what each step needs: the phase gives the line range, the group gives the
// site multiplicities, and the cell gives the conversion to beta. Each of these failing returns
// early with Atm empty. Atm, Spg and Job_Info are reset at the start, Cell is not.
void Read_Tvl_Structure(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                        Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame, std::optional<int> Iphase,
                        Job_Info_Type* Job_Info) {
  if (Job_Info != nullptr) *Job_Info = {};
  Atm = {};
  Spg = {};
  const int n = detail::bounded_last(Lines, N);
  int i1 = 1, i2 = n;
  if (!phase_range(Lines, n, Iphase, i1, i2)) return;
  if (Job_Info != nullptr) Read_Tvl_Job(Lines, i1, i2, *Job_Info);
  Read_Tvl_Cell(Lines, i1, i2, Cell, Cart_Frame);
  if (FileFormats_Error) return;
  Clear_Error_FileFormats();

  std::string spg_text;
  // A symbol has precedence over operators: GEN and SYMM lines are looked at only when neither
  // SPGR nor SPACEG has a text. The line number is kept for the error message.
  int spg_line = detail::find_key_line(Lines, i1, i2, "spgr", spg_text, KeyMatch::Prefix);
  if (textio::is_blank(spg_text)) spg_line = detail::find_key_line(Lines, i1, i2, "spaceg", spg_text, KeyMatch::Prefix);
  if (!textio::is_blank(spg_text)) {
    Build_SpaceGroup(spg_text.substr(0, std::min<std::size_t>(20, spg_text.size())), Spg);
    // A symbol the builder refuses names its line, as the other lines do.
    if (Spg.Multiplicity <= 0) {
      detail::set_sio_error(" => The space group could not be built: ", symmetry::Symmetry_Error_Text.trimmed(),
                            " (line ", spg_line, ")");
      return;
    }
  } else {
    std::vector<std::string> gen, symm;
    int gen_line = 0, symm_line = 0;
    // Gathers both kinds in one pass and decides afterwards. Each list stops growing at
    // kMaxSymmLines, and the number of its first line is kept for the message.
    for (int i = i1; i <= i2; ++i) {
      const std::string_view l = textio::trim_left(detail::line_at(Lines, i));
      if (detail::starts_with_nocase(l, "gen") && gen.size() < kMaxSymmLines) {
        if (gen.empty()) gen_line = i;
        gen.emplace_back(textio::trim(l.substr(std::min<std::size_t>(4, l.size()), 40)));
      } else if (detail::starts_with_nocase(l, "symm") && symm.size() < kMaxSymmLines) {
        if (symm.empty()) symm_line = i;
        // The operator is what follows the keyword and one separator, at most 40 characters: 'SYMM
        // x,y,z' gives 'x,y,z'. The min keeps substr from throwing on a line that ends with the
        // keyword.
        symm.emplace_back(textio::trim(l.substr(std::min<std::size_t>(5, l.size()), 40)));
      }
    }
    // Generators win when a phase has both kinds; the SYMM lines are then ignored.
    if (!gen.empty()) {
      Build_SpaceGroup("", Spg, gen, static_cast<int>(gen.size()), "GEN");
    } else if (!symm.empty()) {
      Build_SpaceGroup("", Spg, symm, static_cast<int>(symm.size()), "FIX");
    } else {
      detail::set_sio_error(" Problems reading the Space Group symbol/number");
      return;
    }
    // A list the builder refuses (a SYMM list that is no group: an operator or a
    // product missing, the identity twice) is an error of the file, not a group
    // of fewer operators to read the atoms with.
    if (symmetry::Symmetry_Error) {
      detail::set_sio_error(" => ", gen.empty() ? "SYMM" : "GEN", " operators from line ",
                            gen.empty() ? symm_line : gen_line, ":", symmetry::Symmetry_Error_Text.trimmed());
      return;
    }
  }

  // The first reading error is held aside while the group and tensor work below uses the shared
  // error state, and is put back at the end.
  std::vector<Atom_Type> atoms;
  std::string first_error;
  read_atom_block(Lines, i1, i2, atoms, first_error);
  Clear_Error_FileFormats();
  Atm.Num_Atoms = static_cast<int>(atoms.size());
  Atm.Atom = std::move(atoms);
  // Short-circuit order matters: a phase without atoms is no error here, and tensors are converted
  // only if the atoms could be completed.
  if (!Atm.Atom.empty() && detail::complete_atoms(Atm, Spg, false)) {
    for (Atom_Type& a : Atm.Atom) {
      if (a.ThType != "aniso") continue;
      // The deviations in the units of their values, as the writers take them.
      if (a.Utype == "u_ij") {
        a.U = cell::Uij_To_Betaij(a.U, Cell);
        a.U_Std = cell::Uij_To_Betaij(a.U_Std, Cell);
      } else if (a.Utype == "b_ij") {
        a.U = cell::Bij_To_Betaij(a.U, Cell);
        a.U_Std = cell::Bij_To_Betaij(a.U_Std, Cell);
      }
      // After this an anisotropic atom is in beta whatever its line said, so a file read and
      // written again shows Beta lines where it had U_IJ or B_IJ.
      a.Utype = "beta";
    }
  }
  // An error from completing the atoms goes first; the kept reading error is reported only if
  // there is none. The atoms that were read stay in Atm either way.
  if (!first_error.empty() && !FileFormats_Error) detail::set_sio_error(first_error);
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

namespace {

std::string value_field(float v, float s, std::size_t width) {
  std::string text(30, ' ');
  strings::Value_Std_Text(v, s, text);
  return textio::padded(text, width);
}

void write_atom_block(int lun, const Atom_List_Type& atm, const Cell_Type* cell, bool& failed) {
  // The stated count and the vector can differ, so the smaller one bounds the loops.
  const int n = std::min<int>(atm.Num_Atoms, static_cast<int>(atm.Atom.size()));
  // The label column grows to the longest label. Starting at 4 also keeps 'width - 3' in the
  // header line from wrapping below zero, as width is unsigned.
  std::size_t width = 4;
  for (int k = 0; k < n; ++k) width = std::max(width, atm.Atom[static_cast<std::size_t>(k)].Lab.len_trim());
  detail::write_line(lun,
                     "!     " + std::string(width - 3, ' ') +
                         "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin"
                         "    Charge    Info",
                     failed, "Write_TVL");
  for (int k = 0; k < n; ++k) {
    const Atom_Type& a = atm.Atom[static_cast<std::size_t>(k)];
    std::string line = "Atom   " + textio::fmt_a(a.Lab.trimmed(), static_cast<int>(width) + 1) + "  " +
                       std::string(a.Chem_Symb.view()) + "   ";
    // The columns follow the order in which Parse_Tvl_Atom_Line reads them; moving one here means
    // moving it there as well.
    for (std::size_t j = 0; j < 3; ++j) line += value_field(a.X[j], a.X_Std[j], 14);
    line += value_field(a.Biso, a.Biso_Std, 14);
    line += value_field(a.Occ, a.Occ_Std, 14);
    // The species column holds the bare chemical symbol, so the charge gets back to a reader
    // through its own column, with two decimals. The '#' marks the start of the note for the
    // reader.
    line += textio::fmt_f(a.Moment, 8, 2) + textio::fmt_f(a.Charge, 8, 2) + "   # " + std::string(a.Atm_Info.view());
    detail::write_line(lun, line, failed, "Write_TVL");
    if (a.ThType != "aniso") continue;
    const bool beta = a.Utype == "beta";
    if (!beta && a.Utype != "u_ij") continue;
    std::string l1 = beta ? "Beta   " : "U_ij  ";
    for (std::size_t j = 0; j < 6; ++j) l1 += value_field(a.U[j], a.U_Std[j], 14);
    // This line must come straight after its atom line, the one place where read_atom_block looks
    // for it.
    detail::write_line(lun, l1, failed, "Write_TVL");
    if (cell == nullptr) continue;
    // The same tensor in the other convention, for people reading the file: the leading '!' keeps
    // the reader from taking it as data. It needs the cell, so a call without one ends before
    // this.
    const atoms::Tensor6 u = beta ? cell::Betaij_To_Uij(a.U, *cell) : cell::Uij_To_Betaij(a.U, *cell);
    const atoms::Tensor6 s =
        beta ? cell::Betaij_To_Uij(a.U_Std, *cell) : cell::Uij_To_Betaij(a.U_Std, *cell);
    std::string l2 = beta ? "!U_ij  " : "!Beta  ";
    for (std::size_t j = 0; j < 6; ++j) l2 += value_field(u[j], s[j], 14);
    detail::write_line(lun, l2, failed, "Write_TVL");
  }
}

// Title, cell and space group: the same lines for a structure and a molecular crystal.
void write_header(int Lun, const Cell_Type& Cell, const SpaceGroup_Type& Spg, std::optional<std::string_view> Title,
                  bool& failed) {
  if (Title) detail::write_line(Lun, "TITLE " + std::string(textio::trim_right(*Title)), failed, "Write_TVL");
  detail::write_line(Lun, "!  Automatically generated TVL file (Write_TVL)", failed, "Write_TVL");
  detail::write_line(Lun,
                     "!         a               b               c            alpha           beta            gamma",
                     failed, "Write_TVL");
  std::string cell = "Cell ";
  for (std::size_t k = 0; k < 3; ++k) cell += value_field(Cell.Cell_Lengths[k], Cell.Cell_Lengths_Std[k], 16);
  for (std::size_t k = 0; k < 3; ++k) cell += value_field(Cell.Cell_Angles[k], Cell.Cell_Angles_Std[k], 16);
  detail::write_line(Lun, cell, failed, "Write_TVL");
  detail::write_line(Lun, "!     Space Group # " + textio::fmt_i(Spg.Group_Number, 3), failed, "Write_TVL");
  // A group named from its operators but found in no table is "Unknown"
  // (a fixed operator list "unknown"): a Spgr line of that word would lose
  // the group, which then goes out by its Hall symbol or its operators.
  const auto named = [](std::string_view s) {
    s = textio::trim(s);
    // Only a text of seven characters can be the word "unknown"; any other counts as a name unless
    // it is blank.
    if (s.size() != 7) return !s.empty();
    std::string u(s);
    for (char& ch : u) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return u != "unknown";
  };
  // Tried from the most readable form down: Hermann-Mauguin symbol, Hall symbol, operators.
  // Exactly one of the three is written, and Read_Tvl_Structure understands each.
  if (named(Spg.HM_Symbol.view())) {
    detail::write_line(Lun, "Spgr  " + std::string(Spg.HM_Symbol.view()), failed, "Write_TVL");
  } else if (named(Spg.Hall_Symbol.view())) {
    detail::write_line(Lun, "Spgr  " + std::string(Spg.Hall_Symbol.view()), failed, "Write_TVL");
  } else {
    // A group without a name is written as its full operator list.
    const int m = std::min<int>(Spg.Multiplicity, static_cast<int>(Spg.Op_Symbols.size()));
    for (int k = 0; k < m; ++k)
      detail::write_line(Lun, "SYMM " + std::string(Spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed()), failed,
                         "Write_TVL");
  }
}

}  // namespace

void Write_TVL(int Lun, const Cell_Type& Cell, const SpaceGroup_Type& Spg, const Atom_List_Type& Atm,
               std::optional<std::string_view> Title) {
  Clear_Error_FileFormats();
  bool failed = false;
  write_header(Lun, Cell, Spg, Title, failed);
  if (Atm.Num_Atoms <= 0 || Atm.Atom.empty())
    detail::write_line(Lun, "!  No atoms ...", failed, "Write_TVL");
  else
    write_atom_block(Lun, Atm, &Cell, failed);
}

// Writes the atom lines alone, without title, cell or group. Cell may be null, which drops only
// the commented second tensor line.
void Write_TVL_Atoms(const Atom_List_Type& Atm, int Lun, const Cell_Type* Cell) {
  Clear_Error_FileFormats();
  bool failed = false;
  if (Atm.Num_Atoms <= 0 || Atm.Atom.empty())
    detail::write_line(Lun, "!  No atoms ...", failed, "Write_TVL_Atoms");
  else
    write_atom_block(Lun, Atm, Cell, failed);
}

// ---------------------------------------------------------------------------
// Molecular crystals
// ---------------------------------------------------------------------------

namespace {

// A molecule block opens with its header line, so only such lines are counted:
// a title that merely mentions molecules must not add an empty molecule.
bool is_molecule_line(std::string_view stored) {
  return detail::starts_with_nocase(textio::trim_left(stored), "mole");
}

// Nine reals after the keyword, blanks or commas between them.
bool read_frame_points(std::string_view line, Vec3<float>& p1, Vec3<float>& p2, Vec3<float>& p3) {
  // Nine is the length of 'xyz_frame', so the line must be passed already trimmed on the left; a
  // shorter line yields an empty text and fails the count. Numbers after the ninth are ignored.
  std::string text(line.size() > 9 ? line.substr(9) : std::string_view{});
  std::replace(text.begin(), text.end(), ',', ' ');
  const detail::Numbers30 n = detail::read_numbers(text);
  if (n.count < 9) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    p1[k] = n.v[k];
    p2[k] = n.v[3 + k];
    p3[k] = n.v[6 + k];
  }
  return true;
}

// Needs the crystal cell and a molecule already read, as TypeAngles selects how the matrix is
// built. A line that cannot be used leaves mol unchanged and raises no file error.
void place_molecule(std::string_view line, const Cell_Type& cell, Molecule_Type& mol) {
  Vec3<float> p1{}, p2{}, p3{};
  if (!read_frame_points(line, p1, p2, p3)) return;
  geometry::Clear_Error_Geometry();
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  geometry::Frame_Angles_From_3Points(p1, p2, p3, cell.Cr_Orth_cel, phi, theta, chi, "D");
  // Points that span no frame leave the molecule as it was read.
  if (geometry::Geometry_Error) return;
  mol.Orient = {phi, theta, chi};
  // The third point of the frame line becomes the centre of the molecule.
  mol.XCentre = p3;
  molecules::Orientation_Matrix_From_Angles(mol.TypeAngles.view(), phi, theta, chi, mol.Euler_Matrix);
  mol.In_Crystal = true;
  mol.Euler_Matrix_Set = true;
}

std::string molecule_name_word(const Molecule_Type& mol) {
  const std::string_view name = mol.Molecule_Name.trimmed();
  // The reader takes the name as one word: quote one holding blanks, and give
  // a blank name a placeholder rather than write an unreadable header.
  if (textio::trim_left(name).empty()) return "Unnamed";
  if (name.find(' ') != std::string_view::npos) return "\"" + std::string(name) + "\"";
  return std::string(name);
}

// No separator is added, so the blanks between numbers come from the width alone: 0.5 with w = 11
// and d = 5 is written as four blanks and '0.50000'.
std::string fixed_values(std::span<const float> v, int w, int d) {
  std::string out;
  for (float x : v) out += textio::fmt_f(x, w, d);
  return out;
}

// Writes one block in a fixed order: header, position, refinement codes, tensors, atoms. The
// header word MOLEX begins with 'mole', which is how is_molecule_line finds the block again.
void write_molecule(int lun, const Molecule_Type& mol, bool& failed) {
  const char* routine = "Write_TVL_Molecular_Atoms";
  const int n = std::min<int>(mol.N_Atoms, static_cast<int>(mol.Atom_Coor.size()));
  detail::write_line(lun, "", failed, routine);
  detail::write_line(lun,
                     "MOLEX  " + textio::fmt_i(n, n > 999 ? 0 : 3) + "  " + molecule_name_word(mol) + "  " +
                         std::string(mol.Coordinates_Type.view()),
                     failed, routine);
  detail::write_line(lun, "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal",
                     failed, routine);
  // Blank kinds would drop words from the position line the reader counts.
  const std::string angles = mol.TypeAngles.blank() ? "P" : std::string(mol.TypeAngles.view());
  const std::string thermal = mol.TypeThermal.blank() ? "NONE" : std::string(mol.TypeThermal.view());
  detail::write_line(lun,
                     fixed_values(mol.XCentre, 11, 5) + fixed_values(mol.Orient, 11, 5) + "      " + angles +
                         "          " + thermal,
                     failed, routine);
  detail::write_line(lun, fixed_values(mol.XCentre_Mult, 10, 2) + fixed_values(mol.Orient_Mult, 10, 2) +
                              "   ! Refinemencodes",
                     failed, routine);
  // The tensors the thermal kind switches on must follow, or the reader would
  // take the atom lines for them.
  if (mol.TypeThermal[0] == 'T') {
    detail::write_line(lun, fixed_values(mol.T_TLS, 11, 5), failed, routine);
    detail::write_line(lun, fixed_values(mol.T_TLS_Mult, 10, 2), failed, routine);
  }
  if (mol.TypeThermal[1] == 'L') {
    detail::write_line(lun, fixed_values(mol.L_TLS, 11, 5), failed, routine);
    detail::write_line(lun, fixed_values(mol.L_TLS_Mult, 10, 2), failed, routine);
  }
  // The nine elements go on one line, row by row, and their codes on the next in the same order.
  if (mol.TypeThermal[2] == 'S') {
    std::string s, c;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        s += textio::fmt_f(mol.S_TLS[i][j], 11, 5);
        c += textio::fmt_f(mol.S_TLS_Mult[i][j], 10, 2);
      }
    detail::write_line(lun, s, failed, routine);
    detail::write_line(lun, c, failed, routine);
  }
  const char kind = mol.Coordinates_Type[0];
  const char* header = "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  // The first letter of the coordinate type selects only the column titles; the numbers are
  // written the same way for each type.
  switch (kind) {
    case 'C': case 'c':
      header = "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
      break;
    case 'F': case 'f':
      header = "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
      break;
    case 'S': case 's':
      header = "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
      break;
    case 'Z': case 'z':
      header = "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
      break;
    default: break;
  }
  detail::write_line(lun, header, failed, routine);
  // The count n was bounded by the coordinates alone, so the other per-atom vectors are checked
  // before the loop indexes them.
  const auto within = [&](auto& v) { return static_cast<int>(v.size()) >= n; };
  if (!within(mol.Atom_Label) || !within(mol.Atom_Symbol) || !within(mol.Conn) || !within(mol.Atom_Biso) ||
      !within(mol.Atom_Occ))
    return;
  for (int k = 0; k < n; ++k) {
    const auto a = static_cast<std::size_t>(k);
    std::string line = std::string(mol.Atom_Label[a].view()) + "  " + std::string(mol.Atom_Symbol[a].view());
    line += fixed_values(mol.Atom_Coor[a], 12, 5);
    for (int c : mol.Conn[a]) line += textio::fmt_i(c, 4);
    line += textio::fmt_f(mol.Atom_Biso[a], 12, 5) + textio::fmt_f(mol.Atom_Occ[a], 12, 5);
    detail::write_line(lun, line, failed, routine);
  }
}

// Copies the first N_Free entries of Atm into a list that write_atom_block accepts. A zero or
// negative count gives an empty list with Num_Atoms 0.
Atom_List_Type free_atoms(const Molecular_Crystal_Type& molcrys) {
  Atom_List_Type atm;
  const int n = std::min<int>(molcrys.N_Free, static_cast<int>(molcrys.Atm.size()));
  if (n > 0) atm.Atom.assign(molcrys.Atm.begin(), molcrys.Atm.begin() + n);
  atm.Num_Atoms = std::max(n, 0);
  return atm;
}

}  // namespace

// The caller must have filled Molcrys.Cell beforehand, because the frame lines are resolved with
// it and no cell is read here. A phase without molecule lines leaves Molcrys as it was.
void Read_Tvl_Molecules(std::span<const std::string> Lines, int N, Molecular_Crystal_Type& Molcrys,
                        std::optional<int> Iphase) {
  const int n = detail::bounded_last(Lines, N);
  int i1 = 1, i2 = n;
  if (!phase_range(Lines, n, Iphase, i1, i2)) return;
  int count = 0;
  for (int i = i1; i <= i2; ++i)
    if (is_molecule_line(detail::line_at(Lines, i))) ++count;
  if (count == 0) return;
  // Sized once from the count made above, so the reference taken in the loop stays valid until the
  // error path shrinks the vector.
  Molcrys.Mol.assign(static_cast<std::size_t>(count), {});
  Molcrys.N_Mol = count;
  int s = i1;
  for (int k = 0; k < count; ++k) {
    Molecule_Type& mol = Molcrys.Mol[static_cast<std::size_t>(k)];
    int at = 0;
    for (int i = s; i <= i2 && at == 0; ++i)
      if (is_molecule_line(detail::line_at(Lines, i))) at = i;
    if (at != 0) {
      s = at;
      Read_Molecule_Lines(Lines.first(static_cast<std::size_t>(n)), s, i2, mol);
      // The molecule reader reports through its own error state; both parts are copied so that
      // callers need to watch only FileFormats_Error.
      FileFormats_Error = Molecules_Error;
      FileFormats_Error_Text = Molecules_Error_Text;
      if (Molecules_Error) {
        detail::set_sio_error(Molecules_Error_Text.trimmed(), " (line ", std::min(s, i2), ")");
        // Drops the failed molecule and those after it, keeping count and vector equal: a failure
        // in the third of four leaves two.
        Molcrys.N_Mol = k;
        Molcrys.Mol.resize(static_cast<std::size_t>(k));
        return;
      }
    }
    // After the block: an XYZ_FRAME line places it; the next header ends the scan.
    int next = i2 + 1;
    for (int i = s + 1; i <= i2; ++i) {
      const std::string_view l = textio::trim_left(detail::line_at(Lines, i));
      if (detail::starts_with_nocase(l, "xyz_frame")) {
        place_molecule(l, Molcrys.Cell, mol);
        // Scanning resumes behind the frame line, whereas a header stops the scan on itself so
        // that the next round starts with it. When neither is found, s ends up past i2 and a
        // further search finds nothing.
        next = i + 1;
        break;
      }
      if (detail::starts_with_nocase(l, "mole")) {
        next = i;
        break;
      }
    }
    s = next;
  }
}

// Writes a remark when there are no free atoms; Write_TVL_Molecular_Atoms writes nothing in that
// case and goes on to the molecules.
void Write_TVL_Free_Atoms(const Molecular_Crystal_Type& Molcrys, int Lun) {
  Clear_Error_FileFormats();
  bool failed = false;
  const Atom_List_Type atm = free_atoms(Molcrys);
  if (atm.Num_Atoms <= 0)
    detail::write_line(Lun, "!  No atoms ...", failed, "Write_TVL_Free_Atoms");
  else
    write_atom_block(Lun, atm, &Molcrys.Cell, failed);
}

void Write_TVL_Molecular_Atoms(const Molecular_Crystal_Type& Molcrys, int Lun) {
  Clear_Error_FileFormats();
  bool failed = false;
  const Atom_List_Type atm = free_atoms(Molcrys);
  // Free atoms come before the molecule blocks, so their ATOM lines are never mixed with the lines
  // of a molecule.
  if (atm.Num_Atoms > 0) write_atom_block(Lun, atm, &Molcrys.Cell, failed);
  const int nmol = std::min<int>(Molcrys.N_Mol, static_cast<int>(Molcrys.Mol.size()));
  for (int k = 0; k < nmol; ++k) write_molecule(Lun, Molcrys.Mol[static_cast<std::size_t>(k)], failed);
}

void Write_TVL_Molecular(int Lun, const Molecular_Crystal_Type& Molcrys, std::optional<std::string_view> Title) {
  Clear_Error_FileFormats();
  bool failed = false;
  write_header(Lun, Molcrys.Cell, Molcrys.SpG, Title, failed);
  // The next call begins by clearing the error state, which would wipe out a failure of the
  // header; leaving here keeps it for the caller.
  if (failed) return;
  Write_TVL_Molecular_Atoms(Molcrys, Lun);
}

}  // namespace tavelox::structure_io
