// The density-map input file (".inp"): one directive a line, recognised by
// its first four letters in any case; names, titles and labels keep the case
// they were typed in and a double-quoted name may hold blanks. Every refused
// line ends the reading with its message and the file and line on the listing.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "densmap/densmap.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"
#include "scattering/chemtables.h"

namespace densmap {

namespace {

using detail::lower;
using detail::trim;

// real and integer hold the same scanned numbers in two forms, so a directive picks whichever it
// needs: cell reads real, grid reads integer. Entries start at zero, and only the first n of them
// count as given.
struct Numbers {
  std::array<float, 15> real{};
  std::array<int, 15> integer{};
  int n = 0;
};

Numbers numbers_of(std::string_view text) {
  Numbers v;
  tavelox::strings::GETNUM(text, v.real, v.integer, v.n);
  // The clamp keeps n within the fifteen array slots, so a caller may use it as a bound for
  // indexing. A negative count becomes zero and then reads as a line without numbers.
  v.n = std::clamp(v.n, 0, 15);
  return v;
}

// The text after the first blank-delimited word, left-adjusted.
std::string after_first_word(std::string_view s) {
  // The word ends at the first blank of the trimmed text, so a line of a single word gives an
  // empty result.
  const std::string t = trim(s);
  const std::size_t blank = t.find(' ');
  return blank == std::string::npos ? std::string() : trim(std::string_view(t).substr(blank));
}

// The first word of s, a double-quoted text as one word; rest gets what follows.
std::string first_word(std::string_view s, std::string* rest = nullptr) {
  // Working on a trimmed copy means that s may refer to the same string that rest points to or
  // that the caller assigns the result to.
  const std::string t = trim(s);
  if (t.empty()) {
    if (rest) rest->clear();
    return {};
  }
  // For the text "a b" c, with the quotes typed, the closing quote is at index 4: the word is a b
  // and rest becomes c. Without a closing quote the whole remainder is the word and rest is empty.
  if (t[0] == '"') {
    const std::size_t close = t.find('"', 1);
    const std::size_t end = close == std::string::npos ? t.size() : close;
    if (rest) *rest = end + 1 < t.size() ? trim(std::string_view(t).substr(end + 1)) : std::string();
    return t.substr(1, end - 1);
  }
  const std::size_t blank = t.find(' ');
  if (rest) *rest = blank == std::string::npos ? std::string() : trim(std::string_view(t).substr(blank));
  return t.substr(0, blank);
}

// The result is exactly four characters long, so keys compare directly. A longer word is cut
// (cellular gives cell) and a shorter one is filled with blanks, which is why the end directive is
// matched as "end " with a trailing blank.
std::string key4(std::string_view lowered_word) {
  std::string k(lowered_word.substr(0, std::min<std::size_t>(4, lowered_word.size())));
  k.resize(4, ' ');
  return k;
}

// Turns the records of the input unit into settings of the job record. run() fetches and filters
// the lines, directive() picks a branch by the four-letter key, and the larger directives have a
// method of their own. Values are stored as they are read, so a refused line leaves what earlier
// lines set. Errors travel through Job_Error, not through return values.
class Input_Reader {
 public:
  // The job must be the record that Density_Map_Job() returns: fail() raises Job_Error on that
  // record, while run() tests it through this reference. It must also outlive the reader.
  explicit Input_Reader(Density_Map_Job_Type& job) : job_(job) {}

  // Reads until the end of the file, an end directive, a read failure or the first refused line.
  void run() {
    std::string record;
    for (;;) {
      const int status = tavelox::textio::read_record(kInputUnit, record);
      // The end of the file is a normal finish, so the end directive is optional.
      if (status == tavelox::textio::kIostatEnd) break;
      // Counted before the status test, so that a failed read is reported under its own number.
      // Blank and comment lines count too, which keeps the number equal to the position in the
      // file.
      ++line_no_;
      if (status != 0) {
        fail("Reading instructions on Input File");
        break;
      }
      // The cut comes before the trim, so leading blanks use up part of the line width. Text
      // beyond the width is ignored.
      std::string line = trim(std::string_view(record).substr(0, std::min(record.size(), kLineWidth)));
      // A file line keeps its whole path: the window program writes the
      // reflection file's full path there, often past the 80 columns.
      if (key4(lower(line)) == "file") line = trim(record);
      // Since the line is already trimmed, a comment mark may be indented.
      if (line.empty() || line[0] == '!') continue;
      // There are two ways out: false means the end directive, while a refused line returns true
      // and is caught by the Job_Error test that follows.
      if (!directive(line)) break;
      if (job_.Job_Error) break;
    }
  }
  // Tells Read_Density_Map_Input to leave out its closing pass over the atoms.
  bool form_failed() const { return form_failed_; }

 private:
  // Reports the error first and the place second. It does not leave the calling method, so callers
  // return right after it.
  void fail(std::string_view message) {
    detail::job_error(message);
    detail::job_where(job_.Input_File, line_no_);
  }

  // False when the reading ends here ("end").
  bool directive(const std::string& own) {
    const std::string low = lower(own);
    // The key is taken from the start of the whole line, not from its first word, so a line that
    // holds only end still yields a four-character key.
    const std::string key = key4(low);
    const std::string rest = after_first_word(own);
    // Lowering keeps the length, so a position found in rest_low is valid in rest as well;
    // four_directive relies on this to recover a name in its typed case.
    const std::string rest_low = lower(rest);
    if (key == "titl") {
      // A title directive without text selects the default heading; a longer title is cut to 80
      // characters.
      job_.Map_Title = rest.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!") : rest.substr(0, 80);
      job_.Title_Given = 1;
    } else if (key == "cell") {
      const Numbers v = numbers_of(rest);
      // The comma form calls the void fail() and then returns true. True only means that no end
      // directive was met; the raised flag is what stops run().
      if (v.n != 6) return fail("Cell Parameters in Input File"), true;
      // The cell builder takes a negative length (the volume then changes
      // sign, and so does every density of the map).
      for (int i = 0; i < 3; ++i)
        if (!(v.real[i] >= 0.0f) || !std::isfinite(v.real[i])) return fail("Cell Parameters in Input File"), true;
      // The first three numbers are the cell lengths and the next three the angles. Cell_Given is
      // set only after the builder reported no error.
      tavelox::cell::Set_Unit_Cell({v.real[0], v.real[1], v.real[2]}, {v.real[3], v.real[4], v.real[5]}, job_.Cell);
      if (tavelox::cell::Cell_Error) return fail(tavelox::cell::Cell_Error_Text.trimmed()), true;
      job_.Cell_Given = 1;
    } else if (key == "f000") {
      const Numbers v = numbers_of(rest);
      if (v.n > 2) return fail("F000 Parameters in Input File"), true;
      // With "f000 120 0.5" F000 becomes 120 and Scale 0.5. A bare f000 sets F000 to zero, and
      // Scale changes only when a second number is present.
      job_.F000 = v.n >= 1 ? v.real[0] : 0.0f;
      if (v.n == 2) job_.Scale = v.real[1];
    } else if (key == "spgr") {
      job_.Spg_Symbol = tavelox::strings::Upper_Case_Copy(trim(rest));
      tavelox::symmetry::Set_SpaceGroup(job_.Spg_Symbol, job_.Space_Group);
      // A group without a positive multiplicity is refused even when no error was raised, because
      // the multiplicity later serves as a divisor for the occupancies.
      if (tavelox::symmetry::Symmetry_Error || job_.Space_Group.Multiplicity <= 0) {
        const std::string text(tavelox::symmetry::Symmetry_Error_Text.trimmed());
        // When the symmetry code left no text of its own, the message names the symbol instead.
        return fail(text.empty() ? "Wrong space group symbol: " + job_.Spg_Symbol : text), true;
      }
      job_.Spgr_Given = 1;
    } else if (key == "atom") {
      atom_directive(rest);
    } else if (key == "four") {
      four_directive(rest, rest_low);
    } else if (key == "tran") {
      tran_directive(rest_low);
    } else if (key == "refl") {
      refl_directive(rest_low);
    } else if (key == "grid") {
      const Numbers v = numbers_of(rest);
      if (v.n != 3) return fail("In Grid values"), true;
      // The grid divisions come from the integer forms of the three numbers.
      job_.Map_Grid = {v.integer[0], v.integer[1], v.integer[2]};
      job_.Grid_Given = 1;
    } else if (key == "form") {
      form_directive(rest_low);
    } else if (key == "file") {
      file_directive(rest);
    } else if (key == "scan") {
      const Numbers v = numbers_of(rest);
      if (v.n != 1) return fail("You need indicate the number of peaks to found..."), true;
      job_.Peak_Count = v.integer[0];
      job_.Scan_Given = 1;
    } else if (key == "list") {
      list_directive(rest_low);
    } else if (key == "end ") {
      return false;
    } else {
      fail("Unknown command name: " + key);
    }
    return true;
  }

  // Expects a label, three coordinates and an optional occupancy, and appends one atom to the
  // list.
  void atom_directive(const std::string& rest) {
    std::string after;
    std::string label = first_word(rest, &after);
    // A label in which a number is found is refused. This catches a line that starts straight with
    // its coordinates, where the x value would otherwise become the name.
    if (label.empty() || numbers_of(label).n > 0) return fail("Name of the atom not found");
    label = label.substr(0, 4);
    const Numbers v = numbers_of(after);
    if (v.n < 3) return fail("Coordinates of the atom are wrong");
    // Set before the capacity test, so even a skipped atom makes a later named atoms file
    // incompatible.
    job_.Atoms_Given = 1;
    // A full list is only an information message: the job goes on with the first kMaxAtoms atoms.
    // The test must stay ahead of the indexing, since the list was allocated for exactly that
    // many.
    if (job_.Atoms.Num_Atoms >= kMaxAtoms) {
      detail::job_info("You have exceeded the maximum number of atoms, skipping...");
      return;
    }
    tavelox::atoms::Atom_Type& a = job_.Atoms.Atom[static_cast<std::size_t>(job_.Atoms.Num_Atoms)];
    // The record is initialised before its fields are filled; in the other order the
    // initialisation could undo the values just read.
    tavelox::atoms::Init_Atom_Record(a);
    a.Lab = label;
    std::string chem(2, ' ');
    tavelox::chemtables::Chem_Symbol_From_Label(label, chem);
    a.Chem_Symb = chem;
    a.X = {v.real[0], v.real[1], v.real[2]};
    a.Active = true;
    // The occupancy is taken only when there are exactly four numbers. Zero marks it as not given,
    // and Read_Density_Map_Input fills it in afterwards, because the space group may stand on a
    // later line than the atom.
    a.Occ = v.n == 4 ? v.real[3] : 0.0f;
    ++job_.Atoms.Num_Atoms;
  }

  // Sets the synthesis type from the first word: 1 fobs, 2 fcal, 3 diff, 4 and 5 the two Patterson
  // kinds, 6 aabb or user. Fourier_Given is set only when the whole directive was accepted.
  void four_directive(const std::string& rest, const std::string& rest_low) {
    std::string after_low;
    const std::string kind = key4(first_word(rest_low, &after_low));
    if (kind == "fobs") {
      job_.Fourier_Type = 1;
      // The options are searched as substrings of the remaining text, so their order does not
      // matter.
      if (after_low.find("msf") != std::string::npos) job_.Msf_Flag = true;
      if (after_low.find("sflist") != std::string::npos) job_.Sflist_Flag = true;
      // In "fobs mem My.den" mem is found at index 5, so the name is cut from index 8 of the text
      // as typed and gives My.den. Everything after mem belongs to the name.
      const std::size_t mem = rest_low.find("mem");
      if (mem != std::string::npos) {
        job_.Mem_Flag = true;
        // The name in the case it was typed, quotes dropped.
        std::string name = trim(std::string_view(rest).substr(mem + 3));
        if (name.size() >= 2 && name.front() == '"') name = first_word(name);
        job_.MEM_File = name;
        if (name.empty() || !tavelox::textio::file_exists(name))
          return fail("File with Maximum Entropy Density doesn't exist!");
      }
    } else if (kind == "fcal") {
      job_.Fourier_Type = 2;
    } else if (kind == "diff") {
      job_.Fourier_Type = 3;
    } else if (kind == "patt") {
      const std::string sub = key4(first_word(after_low));
      if (sub == "fosq") {
        job_.Fourier_Type = 4;
      } else if (sub == "fcsq") {
        job_.Fourier_Type = 5;
      } else {
        return fail("Patterson type wrong");
      }
    } else if (kind == "aabb" || kind == "user") {
      job_.Fourier_Type = 6;
    } else {
      return fail("Fourier Synthesis Type Wrong");
    }
    job_.Fourier_Given = 1;
  }

  // Accepts the matrix in three layouts: nine numbers on the directive line, three there and two
  // more lines, or none there and three lines. Without the matr word only the flag is set and
  // U_Matrix keeps its values.
  void tran_directive(const std::string& rest_low) {
    job_.Transform_Given = 1;
    std::string after;
    if (key4(first_word(rest_low, &after)) != "matr") return;
    const Numbers v = numbers_of(after);
    int row = 0;
    if (v.n == 9) {
      // The nine numbers run row by row: the fifth, at index 4 = 3 * 1 + 1, goes to row 1, column
      // 1.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) job_.U_Matrix[i][j] = v.real[static_cast<std::size_t>(3 * i + j)];
      return;
    }
    if (v.n == 3) {
      for (int j = 0; j < 3; ++j) job_.U_Matrix[0][j] = v.real[static_cast<std::size_t>(j)];
      // The directive line already supplied row 0, so the loop below reads only rows 1 and 2.
      row = 1;
    } else if (v.n != 0) {
      return fail("In U transformation matrix");
    }
    for (; row < 3; ++row) {
      std::string record;
      const int status = tavelox::textio::read_record(kInputUnit, record);
      // These records bypass run(), so they must be counted here or later messages would name the
      // wrong line.
      ++line_no_;
      // The end of the file is an error here, unlike in run(), because rows are still due.
      if (status != 0) return fail("Reading the Matrix...");
      const Numbers m = numbers_of(trim(std::string_view(record).substr(0, std::min(record.size(), kLineWidth))));
      // Blank lines are not skipped between the rows: such a line yields no numbers and is
      // refused.
      if (m.n != 3) return fail("Invalid format for transformation U matrix");
      for (int j = 0; j < 3; ++j) job_.U_Matrix[row][j] = m.real[static_cast<std::size_t>(j)];
    }
  }

  // Each sub-keyword sets one kind of limit, so several refl lines can add up; a repeated one
  // replaces its earlier value.
  void refl_directive(const std::string& rest_low) {
    std::string after;
    const std::string sub = key4(first_word(rest_low, &after));
    const Numbers v = numbers_of(after);
    if (sub == "sran") {
      if (v.n != 2) return fail("You must write the values for (Smax-Smin) range");
      // The two limits may come in either order: "sran 0.8 0.1" gives S_Min 0.1 and S_Max 0.8.
      job_.S_Max = std::max(v.real[0], v.real[1]);
      job_.S_Min = std::min(v.real[0], v.real[1]);
      job_.S_Min_Given = job_.S_Max_Given = true;
    } else if (sub == "smax") {
      if (v.n != 1) return fail("Write the value for Smax");
      job_.S_Max = v.real[0];
      job_.S_Max_Given = true;
    } else if (sub == "smin") {
      if (v.n != 1) return fail("Write the value for Smin");
      job_.S_Min = v.real[0];
      job_.S_Min_Given = true;
    } else if (sub == "sigm") {
      if (v.n != 1) return fail("Write the value for Sigma");
      job_.Sigma_Cut = v.real[0];
    } else {
      return fail("In reflections limits");
    }
    job_.Refl_Limits_Given = 1;
  }

  // The position of each word becomes the column number of that quantity, counted from 1: "form h
  // k l fo" sets Col_H to 1 and Col_Fo to 4.
  void form_directive(const std::string& rest_low) {
    std::array<std::string, 15> dire;
    for (std::string& d : dire) d.assign(5, ' ');
    int count = 0;
    tavelox::strings::Split_Words(rest_low, dire, count);
    if (count <= 0 || count > 15) {
      form_failed_ = true;
      return fail("You are using an incorrect format for reading data...");
    }
    // Zero means that the quantity has no column. Clearing them all first lets a later form line
    // replace an earlier one completely.
    job_.Col_H = job_.Col_K = job_.Col_L = job_.Col_Fo = job_.Col_Fc = 0;
    job_.Col_Sigma = job_.Col_Phase = job_.Col_A = job_.Col_B = 0;
    for (int i = 0; i < count; ++i) {
      std::string w = dire[static_cast<std::size_t>(i)];
      // Padding makes the one-letter names testable as a letter and a blank: h becomes "h " in its
      // first two characters, while hk matches nothing.
      w.resize(5, ' ');
      const std::string two = w.substr(0, 2);
      int* target = nullptr;
      if (two == "h ") target = &job_.Col_H;
      else if (two == "k ") target = &job_.Col_K;
      else if (two == "l ") target = &job_.Col_L;
      else if (two == "fo") target = &job_.Col_Fo;
      else if (two == "fc") target = &job_.Col_Fc;
      else if (two == "si") target = &job_.Col_Sigma;
      else if (two == "ph") target = &job_.Col_Phase;
      else if (two == "a ") target = &job_.Col_A;
      else if (two == "b ") target = &job_.Col_B;
      // Every word must be a known quantity. Columns assigned before the unknown word stay set,
      // but Form_Given does not get set by this line.
      if (target == nullptr) {
        form_failed_ = true;
        return fail("In the format instructions");
      }
      *target = i + 1;
    }
    job_.Form_Given = 1;
  }

  // Only the sub-keyword is lowered; the name keeps its typed case because file names may depend
  // on it.
  void file_directive(const std::string& rest) {
    std::string after;
    const std::string sub = lower(first_word(rest, &after));
    const std::string name = first_word(after);
    if (sub == "bin") {
      job_.Binary_Output = 1;
      // A name without an extension gets one, so map becomes map.bin. With no name the default
      // built from the job code stays.
      if (!name.empty()) job_.Binary_File = tavelox::strings::Has_Extension(name) ? name : name + ".bin";
    } else if (sub == "fou") {
      if (!name.empty()) {
        job_.Reflection_File = name;
        if (!tavelox::textio::file_exists(name)) return fail("Opening the HKL - F's Data File: " + name);
      }
      // The state combines two facts: 1 is a reflection file, 2 an atoms file, 3 both. A fou line
      // followed by an atom line goes from 1 to 3, and the reverse order from 2 to 3. The state is
      // updated even when no name is given.
      job_.Input_Files_State = (job_.Input_Files_State == 2 || job_.Input_Files_State == 3) ? 3 : 1;
    } else if (key4(sub) == "atom") {
      if (!name.empty()) {
        // Atoms come either from atom lines or from a named file; mixing them is refused when the
        // file line follows.
        if (job_.Atoms_Given == 1) return fail("Atom command incompatible with atoms file");
        job_.Atoms_File = name;
        if (!tavelox::textio::file_exists(name)) return fail("Opening the ATM Data File: " + name);
      }
      job_.Input_Files_State = (job_.Input_Files_State == 1 || job_.Input_Files_State == 3) ? 3 : 2;
    } else {
      fail("In File command...");
    }
  }

  // List_Mode combines like the file state: 1 lists atoms, 2 distances, 3 both, whatever the order
  // of the lines.
  void list_directive(const std::string& rest_low) {
    std::string after;
    const std::string sub = key4(first_word(rest_low, &after));
    if (sub == "atom") {
      job_.List_Mode = (job_.List_Mode == 2 || job_.List_Mode == 3) ? 3 : 1;
    } else if (sub == "dist") {
      job_.List_Mode = (job_.List_Mode == 1 || job_.List_Mode == 3) ? 3 : 2;
      const Numbers v = numbers_of(after);
      // A single number cannot form a range and is refused. No numbers keep the current limits,
      // two set the range in either order, and a third sets Dist_Extra.
      if (v.n == 1) return fail("In List Dist values");
      if (v.n >= 2) {
        job_.Dist_Min = std::min(v.real[0], v.real[1]);
        job_.Dist_Max = std::max(v.real[0], v.real[1]);
      }
      if (v.n == 3) job_.Dist_Extra = v.real[2];
    } else {
      fail("In List command...");
    }
  }

  Density_Map_Job_Type& job_;
  // Advanced by run() and by tran_directive(), the two places that read records.
  long long line_no_ = 0;
  bool form_failed_ = false;
};

}  // namespace

// Reads all directives, then completes the atoms in a second pass, since multiplicity and default
// occupancy need the space group. That pass is left out after a failed form line or when no space
// group was accepted; other errors do not prevent it.
void Read_Density_Map_Input() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  Input_Reader reader(job);
  reader.run();
  if (reader.form_failed() || job.Spgr_Given == 0) return;
  const int general = job.Space_Group.Multiplicity;
  for (int n = 0; n < job.Atoms.Num_Atoms; ++n) {
    tavelox::atoms::Atom_Type& a = job.Atoms.Atom[static_cast<std::size_t>(n)];
    a.Mult = tavelox::symmetry::Get_Site_Multiplicity(a.X, job.Space_Group);
    // An occupancy at or below the threshold counts as not given and becomes the site's share of
    // the general multiplicity: a site of multiplicity 4 in a group of 8 gets 0.5.
    if (a.Occ <= 1.0e-7f && general > 0) a.Occ = static_cast<float>(a.Mult) / static_cast<float>(general);
  }
}

}  // namespace densmap
