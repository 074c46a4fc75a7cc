// gdensmap's input file: the writer of the fixed 32-line layout, the lenient
// reader, the binary map a job asks fourier for, the kind of a file from
// its extension, and New and Open.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "densmap/densmap.h"
#include "densmap/program/gdensmap_program.h"
#include "densmap/program/program_internal.h"
#include "densmap/window/densmap_window.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "scattering/chemtables.h"

namespace densmap::program {

namespace {

namespace w = densmap::window;
namespace ui = platform::ui;
using densmap::detail::lower;
using densmap::detail::trim;
using detail::error_box;
using detail::first_word;

// Two characters each, padded with a blank, because form() compares the first two characters of a
// word: "phase" matches "ph" and "h" matches "h ". The order must be that of columns(), since both
// are walked with one index.
constexpr std::array<const char*, 9> kColumnNames{"h ", "k ", "l ", "fo", "fc", "si", "ph", "a ", "b "};
// Lines are cut to this many characters in Lenient_Reader::next before any directive sees them.
constexpr std::size_t kReadWidth = 120;
// Atoms beyond this count are skipped without an error, so a longer list still loads with its
// first 800.
constexpr int kMaxAtoms = 800;

// The numbers found in one text, as reals and as integers under the same index; n tells how many
// entries count. Directives judge their arguments by n.
struct Numbers {
  std::array<float, 15> real{};
  std::array<int, 15> integer{};
  int n = 0;
};

Numbers numbers_of(std::string_view text) {
  Numbers v;
  tavelox::strings::GETNUM(text, v.real, v.integer, v.n);
  // The clamp keeps n within the 15 entries of the arrays and turns a negative count into 0, so
  // callers can test n without a case for errors.
  v.n = std::clamp(v.n, 0, 15);
  return v;
}

// Pointers into m itself, so writing through them sets the map data; they must not outlive m. A
// position counts from 1, and 0 means that the column is not in the file.
std::array<int*, 9> columns(w::Density_Map_Data_Type& m) {
  return {&m.Col_H, &m.Col_K, &m.Col_L, &m.Col_Fo, &m.Col_Fc, &m.Col_Sigma, &m.Col_Phase, &m.Col_A, &m.Col_B};
}

// Cuts as well as pads: the result has exactly width characters. The reader relies on this for its
// four-letter keys, where "End" becomes "end " and "Fourier" becomes "four".
std::string padded(std::string_view s, std::size_t width) {
  std::string t(s.substr(0, std::min(s.size(), width)));
  t.resize(width, ' ');
  return t;
}

// An integer right-aligned in width characters; one that fills the field or
// needs more gets a blank before it, so that numbers side by side stay apart.
std::string integer_field(int value, int width) {
  std::string s = std::to_string(value);
  // With width 4, 96 gives two blanks and the number, while 1234 gives five characters. The field
  // may thus grow past its width, which matters less than keeping the numbers apart.
  if (static_cast<int>(s.size()) >= width) return " " + s;
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// A real of the input file: its fixed field, with a blank before a value
// that fills the field, and in full (not as asterisks) when it is too wide:
// fourier reads numbers apart by blanks, not by columns.
std::string number_field(double value, int width, int decimals) {
  std::string s = Fixed(value, width, decimals);
  // Asterisks from Fixed mean too wide or not finite. Only the finite case is printed again in
  // full: 1234.5678 in width 8 with 4 decimals needs 9 characters and comes out whole, with a
  // blank before it. An infinity or NaN keeps its asterisks.
  if (s.find('*') != std::string::npos && std::isfinite(value)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    s = buf;
  }
  return s.empty() || s[0] == ' ' ? s : " " + s;
}

}  // namespace

// Gives exactly width characters, right-aligned, or all asterisks when the value cannot be shown.
// number_field depends on the asterisks to recognise a value that did not fit.
std::string Fixed(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.0000"
  if (static_cast<int>(s.size()) > width) {
    // Without its leading zero when only that does not fit.
    const bool neg = s[0] == '-';
    // Index of the first digit, behind a minus sign if there is one. With 3 decimals, 0.25 in
    // width 4 becomes ".250" and -0.25 in width 5 becomes "-.250"; 10.25 in width 5 has no zero to
    // give up and becomes asterisks.
    const std::size_t zero = neg ? 1 : 0;
    if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.' && static_cast<int>(s.size()) - 1 <= width)
      s.erase(zero, 1);
    else
      return std::string(static_cast<std::size_t>(width), '*');
  }
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// Turns the column positions into the words of a Form line, which form() turns back into
// positions. With no column placed, the text is a default of h, k, l, fo, fc and phase in
// positions 1 to 6.
std::string Column_Text() {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  const std::array<int*, 9> col = columns(m);
  // The highest position in use, from 1 to 15; others are left out because the reader handles at
  // most 15 words.
  int last = 0;
  for (int* c : col)
    if (*c >= 1 && *c <= 15) last = std::max(last, *c);
  std::string text;
  for (int p = 1; p <= last; ++p) {
    bool any = false;
    for (std::size_t i = 0; i < col.size(); ++i) {
      if (*col[i] != p) continue;
      text += trim(kColumnNames[i]) + " ";
      any = true;
    }
    if (any) continue;
    // A position no column takes keeps its place with the name of the column
    // that comes next: that name's later word wins in both readers.
    int next = 99;
    std::size_t which = 0;
    for (std::size_t i = 0; i < col.size(); ++i)
      if (*col[i] > p && *col[i] < next) next = *col[i], which = i;
    text += trim(kColumnNames[which]) + " ";
  }
  text = trim(text);
  return text.empty() ? std::string("h k l fo fc phase") : text;
}

// A name with a blank inside is put in quotes so that it stands as one word; other names, an empty
// one included, are written bare.
std::string Name_Field(std::string_view name) {
  const std::string t = trim(name);
  return t.find(' ') == std::string::npos ? t : "\"" + t + "\"";
}

// Builds the text of the input file from the map data alone, without touching the disk. Optional
// blocks are left out when their values are at the defaults that Reset_Input_Data sets before
// reading, so leaving them out reads back as the same values.
std::vector<std::string> Input_File_Lines() {
  const w::Density_Map_Data_Type& m = w::Density_Map_Data();
  std::vector<std::string> l;
  l.push_back(" !---- Title ----!");
  // Blanks before the title would not come back: the readers take the title
  // from its first character that is not a blank.
  const std::size_t title_start = std::min(m.Map_Title.find_first_not_of(' '), m.Map_Title.size());
  l.push_back(" Title  " + padded(std::string_view(m.Map_Title).substr(title_start), 80));
  l.push_back(" ");
  l.push_back(" !---- Cell Parameters ----!");
  std::string cell = " Cell ";
  for (int i = 0; i < 3; ++i) cell += number_field(m.Cell.Cell_Lengths[i], 8, 4);
  for (int i = 0; i < 3; ++i) cell += number_field(m.Cell.Cell_Angles[i], 8, 2);
  l.push_back(cell);
  l.push_back(" ");
  l.push_back(" !---- Space Group ----!");
  l.push_back(" Spgr " + padded(m.Spg_Symbol, 20));
  l.push_back(" ");
  // A named atoms file takes precedence: the atoms held in memory are listed only when there is no
  // such name.
  if (!trim(m.Atoms_File).empty()) {
    l.push_back(" !---- Atoms file ----!");
    l.push_back(" File atom " + padded(Name_Field(m.Atoms_File), 150));
    l.push_back(" ");
  } else if (m.Atoms.Num_Atoms > 0) {
    l.push_back(" !---- Atoms list ----!");
    for (int i = 0; i < m.Atoms.Num_Atoms; ++i) {
      const tavelox::atoms::Atom_Type& a = m.Atoms.Atom[static_cast<std::size_t>(i)];
      std::string line = " Atom  " + padded(first_word(a.Lab.view()), 4);
      for (int k = 0; k < 3; ++k) line += number_field(a.X[k], 8, 4);
      // An occupancy of zero is left out because atom() sets 0 when it finds just three numbers.
      // Written values are the fourth number, directly after the coordinates.
      if (a.Occ > 0.0f) line += number_field(a.Occ, 8, 3);
      // B behind a comment mark: fourier's reader stops at the mark, ours reads it.
      if (std::fabs(a.Biso) > 1e-5f) line += "  ! Biso" + number_field(a.Biso, 8, 4);
      l.push_back(line);
    }
    l.push_back(" ");
  }
  l.push_back(" !---- Fourier Calculations ----!");
  // The order is that of the Fourier_Type numbers 1 to 6 which four() assigns. A type outside the
  // range writes no line.
  static constexpr std::array<const char*, 6> kTypes{" Fourier fobs", " Fourier fcalc", " Fourier difference",
                                                     " Fourier patterson fosq", " Fourier patterson fcsq",
                                                     " Fourier aabb"};
  if (m.Fourier_Type >= 1 && m.Fourier_Type <= 6) l.push_back(kTypes[static_cast<std::size_t>(m.Fourier_Type - 1)]);
  if (m.Map_Grid[0] > 0 && m.Map_Grid[1] > 0 && m.Map_Grid[2] > 0)
    l.push_back(" Grid " + integer_field(m.Map_Grid[0], 4) + integer_field(m.Map_Grid[1], 4) +
                integer_field(m.Map_Grid[2], 4));
  l.push_back(" F000 " + number_field(m.F000, 10, 4) + number_field(m.Scale, 10, 4));
  // The limits are written with four decimals, so values this close to zero count as not set.
  // Either limit being set writes both, because the srange form needs two numbers.
  if (std::fabs(m.S_Min) > 0.0001f || std::fabs(m.S_Max) > 0.0001f)
    l.push_back(" Reflec Srange " + number_field(m.S_Min, 10, 4) + number_field(m.S_Max, 10, 4));
  if (std::fabs(m.Sigma_Cut) > 0.0001f) l.push_back(" Reflec Sigma " + number_field(m.Sigma_Cut, 10, 4));
  l.push_back(" ");
  l.push_back(" !---- Files Information ----!");
  l.push_back(" File fou " + Name_Field(m.Reflection_File));
  // Written without a name on purpose of the format: the reader still turns the binary output on,
  // and Binary_Map_Of_Job then derives the map's name from that of the input file.
  l.push_back(" File bin ");
  l.push_back(" Form " + Column_Text());
  l.push_back(" ");
  // List_Mode is 1 for atoms, 2 for distances and 3 for both. With 3, both lines are written and
  // list() joins them again into 3.
  if (m.List_Mode != 0) {
    l.push_back(" !---- Additional List ----!");
    // Two numbers leave the angles off in both readers; the third turns them on.
    std::string dist = " List dist " + number_field(m.Dist_Min, 7, 3) + number_field(m.Dist_Max, 7, 3);
    // Below 0.0005 the value would be written as 0.000 with three decimals, and a third number,
    // even a zero, would still be there for the readers to count.
    if (std::fabs(m.Dist_Extra) > 0.0005f) dist += number_field(m.Dist_Extra, 7, 3);
    if (m.List_Mode == 1 || m.List_Mode == 3) l.push_back(" List atom");
    if (m.List_Mode == 2 || m.List_Mode == 3) l.push_back(dist);
    l.push_back(" ");
  }
  if (m.Peak_Count != 0) {
    l.push_back(" !---- Search Peaks ----!");
    l.push_back(" Scan " + integer_field(m.Peak_Count, 6));
    l.push_back(" ");
  }
  l.push_back(" !---- End of Directives ----!");
  l.push_back(" End ");
  return l;
}

// Asks for the name, fills in a missing reflection file, then writes. The outcome is left in
// Input_Cancelled and Load_Error, which Ask_Save_Changes and New_Input test afterwards;
// Input_Modified is cleared only when the file has been written.
void Write_Input_File() {
  w::Program_State_Type& p = w::Program_State();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  p.Input_Cancelled = false;
  p.Load_Error = false;  // this save's outcome, not an earlier command's
  std::string proposed = trim(m.Input_File);
  // Work that came from a map has no input file to propose, so the name is made from the map's
  // file name with the extension .inp.
  if (p.Input_Kind == 1) proposed = densmap::Job_Code_Of(detail::file_part(m.Binary_File)) + ".inp";
  if (p.Input_Kind == 2 || p.Input_Kind == 3) proposed = densmap::Job_Code_Of(detail::file_part(m.Ascii_File)) + ".inp";
  ui::FileSelector save;
  save.mode = ui::SelectorMode::Save;
  save.filter = "Fourier Input File|*.inp|";
  save.title = "Save Input Data";
  save.initial_name = proposed;
  save.flags = ui::kSelectorChangeDirectory;
  const std::optional<std::string> chosen = ui::WSelectFile(save);
  if (!chosen || trim(*chosen).empty()) {
    // Nothing written: the changes stay unsaved (the exit asks again).
    p.Input_Cancelled = true;
    return;
  }
  // Only the file part is kept: the selector was asked to change directory, and the file is
  // written relative to the current folder.
  std::string name = detail::file_part(trim(*chosen));
  if (name.find('.') == std::string::npos) name += ".inp";
  m.Input_File = name;
  p.Input_Kind = 0;
  if (trim(m.Reflection_File).empty()) {
    ui::FileSelector open;
    open.mode = ui::SelectorMode::Open;
    open.filter = "Fourier Reflections File|*.fou|";
    open.title = "Load Reflections File";
    // The input file is written in the current folder: the reflection file
    // is named from there (by its name when it is beside the input).
    const std::optional<std::string> refl = ui::WSelectFile(open);
    // Cancelling this second selector does not stop the save; the input file is then written with
    // an empty reflection name.
    std::string r = refl ? trim(*refl) : std::string();
    if (!r.empty()) {
      // A file beside the input keeps just its name, so the pair can be moved together. A file
      // elsewhere keeps its folder.
      if (detail::folder_part(r) == platform::os::current_directory()) r = detail::file_part(r);
      if (detail::file_part(r).find('.') == std::string::npos) r += ".fou";
    }
    m.Reflection_File = r;
  }
  std::string text;
  for (const std::string& line : Input_File_Lines()) text += line + "\n";
  // On failure Input_Modified stays as it was, so changes not yet saved are still asked about.
  if (!platform::os::write_file_whole(m.Input_File, text)) {
    p.Load_Error = true;
    return error_box("Cannot write the input file " + m.Input_File + "; the file there before is kept");
  }
  p.Working_Directory = platform::os::current_directory();
  p.Job_Code = densmap::Job_Code_Of(m.Input_File);
  p.Input_Modified = false;
}

// Sets the defaults that a read starts from, which matters because the reader changes only what a
// directive mentions. Input_File and Ascii_File are not touched: Open_Input_File passes Input_File
// by reference to Read_Input_Lenient, so clearing it here would empty the path before the file is
// opened. fresh_state clears those two itself.
void Reset_Input_Data() {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  m.Map_Title.clear();
  m.Cell = tavelox::cell::Cell_Type{};
  m.Space_Group = tavelox::symmetry::SpaceGroup_Type{};
  m.Spg_Symbol.clear();
  m.Atoms = tavelox::atoms::Atom_List_Type{};
  m.Atoms_File.clear();
  m.Reflection_File.clear();
  m.Binary_File.clear();
  m.Fourier_Type = 1;
  m.F000 = 0;
  m.Scale = 1;
  m.S_Min = m.S_Max = m.Sigma_Cut = 0;
  m.Map_Grid = {0, 0, 0};
  // Zero in each position means no columns given, for which Column_Text supplies its default
  // words.
  for (int* c : columns(m)) *c = 0;
  m.Peak_Count = 0;
  m.Scan_Active = m.Binary_Output = false;
  m.List_Mode = 0;
  // fourier's own defaults: a "list dist" line without numbers means 1.0
  // to 2.5, and the file written from it must say the same to fourier.
  m.Dist_Min = 1.0f;
  m.Dist_Max = 2.5f;
  m.Dist_Extra = 0;
}

namespace {

// Reads directives straight into the shared map data, not into a copy. When run() returns false,
// what stood before the bad line has therefore already been stored. Directives with an unknown key
// are passed over.
class Lenient_Reader {
 public:
  Lenient_Reader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

  // False after a fatal line (its message shown).
  bool run() {
    std::string line;
    while (next(line)) {
      line = trim(line);
      if (line.empty() || line[0] == '!') continue;
      // Case and anything after the fourth letter do not matter, so "TITLE" and "titl" give the
      // same key.
      const std::string key = padded(lower(line), 4);
      std::string rest;
      first_word(line, &rest);
      // The lower-case copy serves directives made of keywords. Titles, atom labels and file names
      // are taken from rest, which keeps their case.
      const std::string rest_low = lower(rest);
      // A directive that reads lines of its own (the matrix rows) names the
      // one it fails on; otherwise the message quotes the directive.
      bad_line_ = line;
      bad_line_no_ = line_no_;
      bool ok = true;
      if (key == "titl") {
        m_.Map_Title = rest.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!") : rest.substr(0, std::min<std::size_t>(80, rest.size()));
      } else if (key == "cell") {
        const Numbers v = numbers_of(rest);
        // A cell line without exactly six numbers leaves the cell as it was and is not an error,
        // unlike grid or scan below.
        if (v.n == 6) {
          m_.Cell.Cell_Lengths = {v.real[0], v.real[1], v.real[2]};
          m_.Cell.Cell_Angles = {v.real[3], v.real[4], v.real[5]};
        }
      } else if (key == "f000") {
        const Numbers v = numbers_of(rest);
        // One number sets F000 alone, two set the scale as well, and none sets F000 to 0. With
        // more than two, the line is ignored.
        if (v.n <= 2) m_.F000 = v.n >= 1 ? v.real[0] : 0.0f;
        if (v.n == 2) m_.Scale = v.real[1];
      } else if (key == "spgr") {
        m_.Spg_Symbol = tavelox::strings::Upper_Case_Copy(trim(rest).substr(0, std::min<std::size_t>(20, trim(rest).size())));
      } else if (key == "atom") {
        ok = atom(rest);
      } else if (key == "four") {
        four(rest_low);
      } else if (key == "tran") {
        ok = tran(rest_low);
      } else if (key == "refl") {
        ok = refl(rest_low);
      } else if (key == "grid") {
        const Numbers v = numbers_of(rest);
        ok = v.n == 3;
        if (ok) m_.Map_Grid = {v.integer[0], v.integer[1], v.integer[2]};
      } else if (key == "form") {
        ok = form(rest_low);
      } else if (key == "file") {
        file(rest);
      } else if (key == "scan") {
        const Numbers v = numbers_of(rest);
        ok = v.n == 1;
        if (ok) m_.Peak_Count = v.integer[0], m_.Scan_Active = true;
      } else if (key == "list") {
        ok = list(rest_low);
      } else if (key == "end ") {
        // Leaves the reading loop, so lines after the end directive are not looked at.
        break;
      }
      if (!ok) {
        error_box("Wrong directive in the input file " + name_ + ", line " + std::to_string(bad_line_no_) + ": " +
                  bad_line_);
        return false;
      }
    }
    // The loop ends in the same way at the end of the file and at a read failure; bad() tells them
    // apart. The line named is the one after the last that was read.
    if (in_.bad()) {
      error_box("Reading instructions on Input File " + name_ + ", line " + std::to_string(line_no_ + 1));
      return false;
    }
    return true;
  }

 private:
  // The one place that takes lines from the stream, so the line number also counts the rows that
  // tran() reads. The carriage return goes before the cut, so it does not use up one of the 120
  // characters.
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++line_no_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kReadWidth) line.resize(kReadWidth);
    return true;
  }

  bool atom(const std::string& rest) {
    std::string after;
    std::string label = first_word(rest, &after);
    // A label that reads as a number means that it was left out and the coordinates begin at once.
    if (label.empty() || numbers_of(label).n > 0) return false;
    // The label is kept to four characters, which must not read as a number
    // either ("12345x" would be kept as "1234"): the file written from it
    // would not read back.
    label = label.substr(0, std::min<std::size_t>(4, label.size()));
    if (numbers_of(label).n > 0) return false;
    // The text is split at the mark so that a number behind it is not counted among the
    // coordinates. In "Fe1 0.25 0.25 0.5 1.0 ! Biso 0.45", four numbers stand before the mark and
    // 0.45 is read from the comment.
    const std::size_t mark = after.find('!');
    const std::string comment = mark == std::string::npos ? std::string() : after.substr(mark + 1);
    const Numbers v = numbers_of(after.substr(0, mark == std::string::npos ? after.size() : mark));
    if (v.n < 3) return false;
    if (m_.Atoms.Num_Atoms >= kMaxAtoms) return true;
    // Room for the full limit is made with the first atom; Read_Input_Lenient cuts the array back
    // to the number of atoms read. Until then its size is not the count of atoms.
    if (m_.Atoms.Atom.size() < static_cast<std::size_t>(kMaxAtoms)) m_.Atoms.Atom.resize(static_cast<std::size_t>(kMaxAtoms));
    tavelox::atoms::Atom_Type& a = m_.Atoms.Atom[static_cast<std::size_t>(m_.Atoms.Num_Atoms)];
    tavelox::atoms::Init_Atom_Record(a);
    a.Lab = label;
    std::string chem(2, ' ');
    tavelox::chemtables::Chem_Symbol_From_Label(label, chem);
    a.Chem_Symb = chem;
    a.X = {v.real[0], v.real[1], v.real[2]};
    a.Active = true;
    // The occupancy is taken only when there are exactly four numbers; with three or with more
    // than four it is set to 0.
    a.Occ = v.n == 4 ? v.real[3] : 0.0f;
    std::string brest;
    if (lower(first_word(comment, &brest)) == "biso") {
      const Numbers b = numbers_of(brest);
      if (b.n >= 1) a.Biso = b.real[0];
    }
    ++m_.Atoms.Num_Atoms;
    return true;
  }

  // A kind that is not known leaves the type as it was, 1 after a reset, and is not an error. For
  // "patterson fcsq" the first word selects the branch and the second gives type 5.
  void four(const std::string& rest_low) {
    std::string after;
    const std::string kind = padded(first_word(rest_low, &after), 4);
    if (kind == "fobs") m_.Fourier_Type = 1;
    else if (kind == "fcal") m_.Fourier_Type = 2;
    else if (kind == "diff") m_.Fourier_Type = 3;
    else if (kind == "aabb" || kind == "user") m_.Fourier_Type = 6;
    else if (kind == "patt") {
      const std::string sub = padded(first_word(after), 4);
      if (sub == "fosq") m_.Fourier_Type = 4;
      else if (sub == "fcsq") m_.Fourier_Type = 5;
    }
  }

  // Checks the rows of a transformation matrix without storing them. They have to be consumed
  // here, or run() would take each row for a directive.
  bool tran(const std::string& rest_low) {
    std::string after;
    if (padded(first_word(rest_low, &after), 4) != "matr") return true;
    const int n = numbers_of(after).n;
    int rows = 0;
    // Three numbers on the directive are the first row, leaving two to read; with none, all three
    // rows follow. For any other count no row is read and the line is accepted.
    if (n == 3) rows = 2;
    else if (n == 0) rows = 3;
    // A file that ends before the last row leaves the directive quoted.
    for (int r = 0; r < rows; ++r) {
      std::string line;
      if (!next(line)) return false;
      if (numbers_of(trim(line)).n != 3) {
        bad_line_ = trim(line);
        bad_line_no_ = line_no_;
        return false;
      }
    }
    return true;
  }

  bool refl(const std::string& rest_low) {
    std::string after;
    const std::string sub = padded(first_word(rest_low, &after), 4);
    const Numbers v = numbers_of(after);
    if (sub == "sran") {
      if (v.n != 2) return false;
      // The two limits may come in either order: "srange 0.6 0.1" gives a minimum of 0.1 and a
      // maximum of 0.6.
      m_.S_Max = std::max(v.real[0], v.real[1]);
      m_.S_Min = std::min(v.real[0], v.real[1]);
    } else if (sub == "smax") {
      if (v.n != 1) return false;
      m_.S_Max = v.real[0];
    } else if (sub == "smin") {
      if (v.n != 1) return false;
      m_.S_Min = v.real[0];
    } else if (sub == "sigm") {
      if (v.n != 1) return false;
      m_.Sigma_Cut = v.real[0];
    }
    return true;
  }

  bool form(const std::string& rest_low) {
    std::array<std::string, 15> dire;
    for (std::string& d : dire) d.assign(5, ' ');
    int count = 0;
    tavelox::strings::Split_Words(rest_low, dire, count);
    // An empty form line fails before the positions are cleared.
    if (count <= 0) return false;
    count = std::min(count, 15);
    const std::array<int*, 9> col = columns(m_);
    // Cleared first, so a column that this line does not name does not keep its position from an
    // earlier one.
    for (int* c : col) *c = 0;
    for (int i = 0; i < count; ++i) {
      const std::string two = padded(dire[static_cast<std::size_t>(i)], 2);
      // A word that matches no name still uses up its position. When a name comes twice the later
      // position stays, which Column_Text relies on to fill gaps.
      for (std::size_t k = 0; k < kColumnNames.size(); ++k)
        if (two == kColumnNames[k]) *col[k] = i + 1;
    }
    return true;
  }

  void file(const std::string& rest) {
    std::string after;
    const std::string sub = lower(first_word(rest, &after));
    const std::string name = first_word(after);
    if (sub == "bin") {
      if (!name.empty()) m_.Binary_File = tavelox::strings::Has_Extension(name) ? name : name + ".bin";
      // Set even when no name follows, since the directive by itself asks for the binary map.
      m_.Binary_Output = true;
    } else if (sub == "fou") {
      m_.Reflection_File = name;
    } else if (padded(sub, 4) == "atom") {
      m_.Atoms_File = name;
    }
  }

  bool list(const std::string& rest_low) {
    std::string after;
    const std::string sub = padded(first_word(rest_low, &after), 4);
    if (sub == "atom") {
      m_.List_Mode = m_.List_Mode < 2 ? 1 : 3;
    } else if (sub == "dist") {
      // Joins with an atom listing already asked for, so the two list directives may come in
      // either order.
      m_.List_Mode = (m_.List_Mode == 1 || m_.List_Mode == 3) ? 3 : 2;
      const Numbers v = numbers_of(after);
      // No numbers keep the distances held, 1.0 to 2.5 after a reset. Two give the range in either
      // order, and a third sets the extra value; a single number is an error.
      if (v.n == 1 || v.n > 3) return false;
      if (v.n >= 2) {
        m_.Dist_Min = std::min(v.real[0], v.real[1]);
        m_.Dist_Max = std::max(v.real[0], v.real[1]);
      }
      if (v.n == 3) m_.Dist_Extra = v.real[2];
    }
    return true;
  }

  std::istream& in_;
  std::string name_;
  long long line_no_ = 0;
  std::string bad_line_;  // the text and number a failing directive's message quotes
  long long bad_line_no_ = 0;
  w::Density_Map_Data_Type& m_ = w::Density_Map_Data();
};

}  // namespace

// Loads an input file into the shared map data. The data are reset first, even if the file then
// cannot be opened, so callers who must keep what they hold have to test the file beforehand, as
// Open_Input_File does.
bool Read_Input_Lenient(const std::string& path) {
  w::Program_State_Type& p = w::Program_State();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  p.Load_Error = false;
  Reset_Input_Data();
  std::ifstream in(path);
  if (!in) {
    p.Load_Error = true;
    error_box("Error opening the input file: " + path);
    return false;
  }
  Lenient_Reader reader(in, path);
  const bool ok = reader.run();
  m.Atoms.Atom.resize(static_cast<std::size_t>(m.Atoms.Num_Atoms));
  if (!ok) p.Load_Error = true;
  return ok;
}

// Scans the file by itself and changes no shared state, so it can be asked about a job that is not
// loaded. The result is empty when the file cannot be opened or has no such line before its end
// directive.
std::string Binary_Map_Of_Job(const std::string& path) {
  std::ifstream in(path);
  std::string line, map;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trim(line);
    if (line.empty() || line[0] == '!') continue;
    const std::string key = padded(lower(line), 4);
    if (key == "end ") break;
    if (key != "file") continue;
    std::string rest, after;
    first_word(line, &rest);
    if (lower(first_word(rest, &after)) != "bin") continue;
    // A later line wins, as in fourier's reader; one without a name keeps
    // the name an earlier line gave.
    const std::string name = first_word(after);
    if (!name.empty())
      map = tavelox::strings::Has_Extension(name) ? name : name + ".bin";
    else if (map.empty())
      map = w::Binary_Name_Of(path);
  }
  return map;
}

int Kind_Of_File(std::string_view file_name) {
  const std::string name = detail::file_part(file_name);
  // The last dot counts, so "run.2.BIN" has the extension "bin" and kind 1. A name without a dot
  // gives -1.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return -1;
  const std::string ext = lower(name.substr(dot + 1));
  if (ext == "inp") return 0;
  if (ext == "bin") return 1;
  if (ext == "asc") return 2;
  if (ext == "map") return 3;
  return -1;
}

namespace {

// The analysis of a path: folder, file name, code and kind, without any
// change of state; the message when the file cannot be taken.
struct File_Choice {
  std::string folder, name, code;
  int kind = -1;
  std::string message;
};

File_Choice analyse(std::string_view path) {
  File_Choice c;
  std::string given = trim(path);
  c.folder = detail::folder_part(given);
  std::string name = detail::file_part(given);
  // A name without a dot is taken as an input file: "job1" is looked for as "job1.inp".
  c.name = name.find('.') == std::string::npos ? name + ".inp" : name;
  c.code = densmap::Job_Code_Of(c.name);
  const std::string full = c.folder.empty() ? c.name : c.folder + "/" + c.name;
  if (name.empty() || !platform::os::file_exists(full)) {
    // Check_Input_File recognises this case by the words "Input Control" at the start, so a new
    // wording has to be changed there too.
    c.message = "Input Control File Not Found: " + full;
    return c;
  }
  c.kind = Kind_Of_File(c.name);
  if (c.kind < 0) c.message = "Input file type is unknown: " + c.name;
  return c;
}

// Takes the analysed file as the one in work: its folder becomes current.
bool take_file(const File_Choice& c) {
  w::Program_State_Type& p = w::Program_State();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  // Entered before anything else is set, so a failure leaves the names and the kind unchanged.
  // Afterwards the file is known by its bare name, relative to this folder.
  if (!c.folder.empty() && !platform::os::change_directory(c.folder)) {
    p.Load_Error = true;
    error_box("The folder " + c.folder + " cannot be entered");
    return false;
  }
  p.Working_Directory = platform::os::current_directory();
  p.Job_Code = c.code;
  p.Input_Kind = c.kind;
  m.Input_File.clear();
  m.Ascii_File.clear();
  if (c.kind == 0) m.Input_File = c.name;
  if (c.kind == 1) m.Binary_File = c.name;
  if (c.kind == 2 || c.kind == 3) m.Ascii_File = c.name;
  return true;
}

// The program state of a fresh start, keeping what belongs to the session.
void fresh_state() {
  w::Program_State_Type& p = w::Program_State();
  // A full copy, not a reference, because Init_Program_State overwrites the state that p refers
  // to.
  w::Program_State_Type keep = p;
  w::Init_Program_State();
  p.Settings_Changed = keep.Settings_Changed;
  p.System_Code = keep.System_Code;
  p.Shown_Messages = std::move(keep.Shown_Messages);
  p.Browser = keep.Browser;
  p.Print_Command = keep.Print_Command;
  p.Installation_Directory = keep.Installation_Directory;
  p.View_Window = keep.View_Window;
  p.Working_Directory = keep.Working_Directory;
  Reset_Input_Data();
  w::Density_Map_Data().Input_File.clear();
  w::Density_Map_Data().Ascii_File.clear();
  w::Reset_Display_State();
}

}  // namespace

void Check_Input_File() {
  w::Program_State_Type& p = w::Program_State();
  p.Load_Error = false;
  const File_Choice c = analyse(p.Job_Code);
  if (!c.message.empty()) {
    p.Load_Error = true;
    w::Density_Map_Data().Input_File.clear();
    // Only a file that was not found clears the job code; one of an unknown type keeps it.
    if (c.message.rfind("Input Control", 0) == 0) p.Job_Code.clear();
    p.Working_Directory = platform::os::current_directory();
    return error_box(c.message);
  }
  // The result is not needed here: on failure take_file has already set Load_Error and shown its
  // message.
  take_file(c);
}

// True means that the caller may go on: nothing was changed, the user declined to save, or the
// save succeeded. Cancel, a cancelled file selector and a failed write give false.
bool Ask_Save_Changes() {
  w::Program_State_Type& p = w::Program_State();
  if (!p.Input_Modified) return true;
  const int answer = ui::WMessageBox(ui::kButtonsYesNoCancel, ui::kIconQuestion, ui::kAnswerYes,
                                     "Do you want to save the last modifications?", "");
  if (answer == ui::kAnswerNo) return true;
  if (answer != ui::kAnswerYes) return false;
  Write_Input_File();
  const bool saved = !p.Input_Cancelled && !p.Load_Error;
  // The outcome is now in the returned value, so both flags are cleared and the caller's own
  // command starts without them.
  p.Load_Error = false;
  p.Input_Cancelled = false;
  return saved;
}

void New_Input() {
  w::Program_State_Type& p = w::Program_State();
  if (!Ask_Save_Changes()) return;
  // Cancel gives back every field as it was; OK starts from the defaults.
  const w::Program_State_Type program_before = p;
  const w::Density_Map_Data_Type data_before = w::Density_Map_Data();
  Reset_Input_Data();
  p.Input_Cancelled = false;
  Input_Data_Dialog();
  if (p.Input_Cancelled) {
    // Messages shown while the dialog was open are kept out of the restore, so the list is not set
    // back to its earlier content. The cancel flag is set again because the restored copy holds
    // its old value.
    std::vector<std::string> messages = std::move(p.Shown_Messages);
    p = program_before;
    p.Shown_Messages = std::move(messages);
    p.Input_Cancelled = true;
    w::Density_Map_Data() = data_before;
    return;
  }
  // Set before the write, which clears it on success. If the folder cannot be entered or the save
  // is cancelled, the new data still count as unsaved.
  p.Input_Modified = true;
  if (!trim(p.Working_Directory).empty() && !platform::os::change_directory(trim(p.Working_Directory))) {
    p.Load_Error = true;
    return error_box("The folder " + trim(p.Working_Directory) + " cannot be entered");
  }
  w::Density_Map_Data().Input_File = densmap::Job_Code_Of(trim(p.Job_Code)) + ".inp";
  p.Input_Kind = 0;
  p.Load_Error = false;
  Write_Input_File();
  if (p.Load_Error || p.Input_Cancelled) return;
  detail::set_status(2, "File: " + trim(w::Density_Map_Data().Input_File));
  for (int c : {kMenuEdit, kMenuCalculations, kCommandRun, kCommandSave, kCommandPrint}) detail::set_command(c, true);
  detail::set_command(kCommandPlot, false);
}

void Open_Input_File() {
  w::Program_State_Type& p = w::Program_State();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  if (!Ask_Save_Changes()) {
    p.Input_Cancelled = true;
    return;
  }
  ui::FileSelector open;
  open.mode = ui::SelectorMode::Open;
  open.filter = "Fourier Input File|*.inp;*.bin;*.asc;*.map|";
  open.title = "Load Input File";
  open.initial_name = trim(p.Working_Directory) + "/";
  const std::optional<std::string> chosen = ui::WSelectFile(open);
  if (!chosen || trim(*chosen).empty()) {
    p.Input_Cancelled = true;
    return;
  }
  // Nothing held is given up before the file is known to be of use.
  const File_Choice c = analyse(*chosen);
  if (!c.message.empty()) {
    p.Load_Error = true;
    return error_box(c.message);
  }
  // Must come before take_file, because the reset clears the binary file name that take_file sets
  // for a map.
  fresh_state();
  if (!take_file(c)) return;
  switch (c.kind) {
    case 0:
      if (!Read_Input_Lenient(m.Input_File)) {
        // The data read up to the bad line are no job to edit: saved, they
        // would replace the file with its first part (the command line's
        // start leaves them closed too). Fourier can still be run on the
        // file as it stands.
        detail::set_command(kMenuEdit, false);
        detail::set_command(kCommandSave, false);
        return;
      }
      detail::set_command(kCommandRun, true);
      detail::set_command(kCommandPlot, false);
      detail::set_status(2, "File: " + m.Input_File);
      break;
    default:
      // Kinds 1 to 3 are maps, which are loaded at once. They can be plotted but not run, the
      // reverse of an input file, so the two commands are switched the other way round.
      w::Load_Density_Map();
      Show_Pending_Messages();
      if (p.Load_Error) return;
      m.Spg_Symbol = trim(m.Space_Group.HM_Symbol.view());
      detail::set_command(kCommandRun, false);
      detail::set_command(kCommandPlot, true);
      detail::set_status(2, "File: " + (c.kind == 1 ? m.Binary_File : m.Ascii_File));
      break;
  }
  // Reached only after a successful load; the failing paths above return before these commands are
  // turned on.
  detail::set_command(kMenuEdit, true);
  detail::set_command(kMenuCalculations, true);
  detail::set_command(kCommandPrint, true);
}

}  // namespace densmap::program
