// gsiftona's reader and writer of the data-reduction control file (.red):
// keyword lines anywhere (TITLE, INPFIL and OUTFIL too), the twin-law block,
// and the file written in the order and layouts siftona reads.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "foundations/messages.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "platform/os/os_files.h"
#include "reduction/front_end/gsiftona.h"

namespace gsiftona {

namespace {

namespace tx = tavelox::textio;
namespace fs = std::filesystem;

std::string ltrim(std::string_view v) {
  const std::size_t b = v.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(v.substr(b));
}
// The carriage return is in the set because control files are opened in binary mode, so lines of a
// DOS file still end in one.
std::string rtrim(std::string_view v) {
  const std::size_t e = v.find_last_not_of(" \r\t");
  return e == std::string_view::npos ? std::string() : std::string(v.substr(0, e + 1));
}
std::string trim(std::string_view v) { return rtrim(ltrim(v)); }
// column counts from 1: from("TITLE abc", 6) is " abc". A line shorter than that gives "".
std::string from(std::string_view line, std::size_t column) {
  return line.size() < column ? std::string() : std::string(line.substr(column - 1));
}
std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Free-format reals of a value text: exactly out.size() of them, more text
// after them ignored.
bool read_reals(std::string_view text, std::span<float> out) {
  std::vector<tx::InItem> items;
  // The values are read into a copy first, so out keeps its old contents when the text is bad. v
  // has its full size before the pointers to its elements are taken; growing it later would make
  // them dangle.
  std::vector<float> v(out.size(), 0.0f);
  for (float& x : v) items.emplace_back(&x);
  if (tx::read_list(text, items) != 0) return false;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = v[i];
  return true;
}
bool read_matrix(std::string_view text, Mat3<float>& m) {
  std::array<float, 9> v{};
  if (!read_reals(text, v)) return false;
  // Row by row: value 5, counted from 0, goes to m[1][2].
  for (std::size_t i = 0; i < 9; ++i) m[i / 3][i % 3] = v[i];
  return true;
}

// Nine fields of 12 make 108 characters, so even after "TWIN_mat " the line has 117 and stays
// within the 132 the reader keeps. Four decimals are written: 0.33333 comes back as 0.3333 after a
// save.
std::string nine(const Mat3<float>& m) {
  std::string s;
  for (const auto& r : m)
    for (float x : r) s += tx::fmt_f(x, 12, 4);
  return s;
}

std::string line_text(std::size_t n) { return " (line " + std::to_string(n) + ")"; }

// A domain line of the twin block as siftona keeps it.
struct Domain_Line {
  // None marks a place that was counted without a line of its own, such as the first domain of a
  // type 4 law.
  enum class Kind { None, Matrix, Rotation } kind = Kind::None;
  Mat3<float> matrix{};
  Vec3<float> axis{};
  float angle = 0.0f;
};

// The domains counted as siftona counts them (each "TWIN_mat" and
// "TWIN_rot" line adds one, "TWIN_typ 4" starts again after the first),
// kept in the settings in the order the writer gives them back.
void take_domains(std::span<const Domain_Line> lines, int count, Form_Settings& f) {
  // A law of type 4 has the unrotated crystal as its first domain.
  const int first = f.Twin_Type == 4 ? 1 : 0;
  // With type 4 and a count of 3, places 1 and 2 become the form's domains 0 and 1, and place 0 is
  // dropped. With other types all counted places are kept.
  f.Twin_Domains = std::max(0, count - first);
  for (int d = 0; d < f.Twin_Domains; ++d) {
    const Domain_Line& l = lines[static_cast<std::size_t>(d + first)];
    const std::size_t k = static_cast<std::size_t>(d);
    f.Twin_Rotation[k] = l.kind == Domain_Line::Kind::Rotation;
    // A domain no line filled is siftona's zero matrix.
    f.Twin_Matrix[k] = l.kind == Domain_Line::Kind::Matrix ? l.matrix : Mat3<float>{};
    f.Twin_Axis[k] = f.Twin_Rotation[k] ? l.axis : Vec3<float>{};
    f.Twin_Angle[k] = f.Twin_Rotation[k] ? l.angle : 0.0f;
  }
}

// The twin-law block from lines[pos] on; pos ends after its last line.
bool read_twin_block(std::span<const std::string> lines, std::size_t& pos, Form_Settings& f, std::string& error) {
  // Domains and type start afresh, so a second TWIN block replaces the domains of the first
  // instead of adding to them.
  f.Twin_Domains = 0;
  f.Twin_Type = 0;
  std::array<Domain_Line, kMaxDomains> domains{};
  int count = 0;
  // Guards the fixed array of 24 places. After "TWIN_typ 4" one place is already taken, so 23
  // domain lines fit instead of 24.
  auto new_domain = [&](std::size_t line_no) {
    if (count >= kMaxDomains) {
      error = "Too many TWIN_mat and TWIN_rot lines: the form holds " + std::to_string(kMaxDomains) + " domains" +
              line_text(line_no);
      return false;
    }
    ++count;
    return true;
  };
  while (pos < lines.size()) {
    // Taken before pos moves on, so messages give the line's number in the whole file, counted
    // from 1.
    const std::size_t line_no = pos + 1;
    std::string line = cut(lines[pos++], 132);
    line = ltrim(rtrim(line));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // Items are the first 8 characters exactly as written; unlike the keywords outside the block
    // they are not raised to capitals, so "twin_mat" is passed over.
    const std::string item = line.substr(0, 8);
    std::string region = from(line, 9);
    // A "!" ends the values of an item. The law's name below is taken from the line itself
    // instead, so a "!" within a name is kept.
    const std::size_t bang = region.find('!');
    if (bang != std::string::npos) region.resize(bang);
    region = rtrim(region);
    auto bad = [&](std::string_view name) {
      error = "Error reading the TWIN law file, item: " + std::string(name) + line_text(line_no);
      return false;
    };
    if (item == "TWIN_nam") {
      // Left-adjusted, so that the blank written after the item name does
      // not pile up at every save.
      f.Twin_Name = cut(trim(from(line, 9)), 80);
    } else if (item == "TWIN_typ") {
      int k = 0;
      if (tx::read_list(region, {&k}) != 0) return bad(item);
      if (k < 1 || k > 4) {
        error = "Illegal TWIN_typ: It should be 1, 2, 3 or 4!" + line_text(line_no);
        return false;
      }
      f.Twin_Type = k;
      // Domain lines before this one lose their places: after two TWIN_mat lines, "TWIN_typ 4" and
      // one more TWIN_mat, the count is 2 and only the last matrix reaches the form.
      if (k == 4) count = 1;
    } else if (item == "TWIN_trf") {
      f.Twin_T_Given = true;
      if (!read_matrix(region, f.Twin_T)) return bad(item);
    } else if (item == "TWIN_mat") {
      if (!new_domain(line_no)) return false;
      Domain_Line& d = domains[static_cast<std::size_t>(count - 1)];
      // The place may still hold a line from before a "TWIN_typ 4" that restarted the count, so it
      // is emptied first.
      d = Domain_Line{};
      d.kind = Domain_Line::Kind::Matrix;
      if (!read_matrix(region, d.matrix)) return bad(item);
    } else if (item == "TWIN_rot") {
      if (!new_domain(line_no)) return false;
      Domain_Line& d = domains[static_cast<std::size_t>(count - 1)];
      d = Domain_Line{};
      d.kind = Domain_Line::Kind::Rotation;
      // Four numbers: the three components of the axis, then the angle in degrees.
      std::array<float, 4> v{};
      if (!read_reals(region, v)) return bad(item);
      d.axis = {v[0], v[1], v[2]};
      d.angle = v[3];
    } else if (item == "TWIN_ubm") {
      f.Twin_UB_Given = true;
      if (!read_matrix(region, f.Twin_UB)) return bad(item);
    } else if (item == "TWIN_mac") {
      f.Twin_Diffractometer = cut(trim(region), 20);
    } else if (item == "TWIN_spg") {
      f.Twin_Spg = cut(trim(region), 40);
      f.Twin_Spg_Given = true;
    } else if (item == "TWIN_end") {
      // pos already stands after this line. Without a TWIN_end the block runs to the end of the
      // file, and keywords there are not seen by the outer reader.
      break;
    }
  }
  // Done once the whole block is read, because the type decides which place is the first domain
  // and may stand after domain lines.
  take_domains(domains, count, f);
  return true;
}

}  // namespace

// Goes through the lines once, each keyword setting its own fields; of a keyword given twice the
// last one counts, and unknown keywords are passed over. After a failure f holds what the lines
// before the bad one set, so the caller must not use it as a whole file.
bool Read_Reduction_Lines(std::span<const std::string> lines, Form_Settings& f, std::string& error) {
  error.clear();
  // A file without an HKL_T line is a free-format file to siftona.
  f.Hkl_Type = 1;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::size_t line_no = n + 1;
    const std::string line = ltrim(rtrim(cut(lines[n], 132)));
    if (line.empty() || line[0] == '!') continue;
    // Five characters decide, padded and in capitals: "cell 5.4" gives "CELL ", "INPFIL" gives
    // "INPFI". The padding keeps a bare "TWIN" line recognisable, while "TWIN_mat" gives "TWIN_"
    // and does not open a block.
    std::string key = line.substr(0, 5);
    key.resize(5, ' ');
    for (char& c : key)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t blank = line.find(' ');
    // For keywords longer than five characters, such as INPFIL and TRANSF, the value starts after
    // the first blank instead of at a fixed column.
    const std::string after_blank = blank == std::string::npos ? std::string() : trim(line.substr(blank));
    auto bad = [&](std::string_view what) {
      error = std::string(what) + line_text(line_no);
      return false;
    };
    if (key == "TITLE") {
      f.Title = cut(trim(from(line, 6)), 80);
    } else if (key == "INPFI") {
      f.Input_File = cut(after_blank, 256);
    } else if (key == "OUTFI") {
      f.Output_Code = cut(after_blank, 256);
    } else if (key == "KVEC ") {
      if (!read_reals(from(line, 6), f.K)) return bad("Error reading the propagation vector!");
      f.K_Given = true;
    } else if (key == "TRANS") {
      if (!read_matrix(after_blank, f.Trans)) return bad("Error reading the transformation matrix!");
      f.Trans_Given = true;
    } else if (key == "SCALE") {
      if (!read_reals(from(line, 7), std::span<float>(&f.Scale, 1))) return bad("Error reading the scale factor!");
      f.Scale_Given = true;
    } else if (key == "SPGR ") {
      f.Spgr = cut(trim(from(line, 6)), 60);
    } else if (key == "EPSIL") {
      if (!read_reals(from(line, 7), std::span<float>(&f.Epsil, 1))) return bad("Error reading the EPSIL value!");
      f.Epsil_Given = true;
    } else if (key == "NFRDL") {
      f.Friedel = false;
    } else if (key == "CELL ") {
      if (!read_reals(from(line, 6), f.Cell)) return bad("Error reading the cell parameters!");
      f.Cell_Given = true;
    } else if (key == "WAVE ") {
      if (!read_reals(from(line, 6), std::span<float>(&f.Lambda, 1))) return bad("Error reading the wavelength!");
      f.Lambda_Given = true;
    } else if (key == "HKL_T") {
      int k = 0;
      // A number outside 0 to 9 is refused with the same message as text that is no number.
      if (tx::read_list(from(line, 6), {&k}) != 0 || k < 0 || k > 9)
        return bad("Error reading the kind of reflection file (HKL_T 0 to 9)!");
      f.Hkl_Type = k;
    } else if (key == "WARN ") {
      if (!read_reals(from(line, 7), std::span<float>(&f.Warn, 1))) return bad("Error reading the WARN value!");
    } else if (key == "POWDE") {
      f.Powder = true;
    } else if (key == "TWIN ") {
      // The block reader gets all the lines and an index, not a part of them, so its messages
      // count lines from the start of the file.
      std::size_t pos = n + 1;
      if (!read_twin_block(lines, pos, f, error)) return false;
      f.Twin = true;
      // One back, because the loop adds one: with TWIN at index 10 and TWIN_end at 15, pos is 16,
      // n becomes 15 and the next line read is 16.
      n = pos - 1;
    } else if (key == "DOMAI") {
      f.Domain = true;
    }
  }
  return true;
}

// Gives the file's lines without writing them. Optional values appear only when their given mark
// is set, so a field left empty in the form does not come back from the file as a zero.
std::vector<std::string> Reduction_File_Lines(const Form_Settings& f, std::string_view code) {
  std::vector<std::string> out;
  out.push_back("TITLE " + rtrim(f.Title));
  out.push_back("INPFIL " + rtrim(f.Input_File));
  // The code passed in is written, not f.Output_Code, so a file saved under a new name also names
  // new output files.
  out.push_back("OUTFIL " + rtrim(code));
  if (f.Cell_Given) {
    std::string c = "CELL ";
    // Cell lengths get six decimals, the angles four.
    for (std::size_t i = 0; i < 3; ++i) c += tx::fmt_f(f.Cell[i], 12, 6);
    for (std::size_t i = 3; i < 6; ++i) c += tx::fmt_f(f.Cell[i], 12, 4);
    out.push_back(c);
  }
  if (!trim(f.Spgr).empty()) out.push_back("SPGR " + rtrim(f.Spgr));
  if (f.Lambda_Given) out.push_back("WAVE " + tx::fmt_f(f.Lambda, 12, 5));
  // Written even for the default 1, so the file does not depend on what a reader assumes without
  // the line.
  out.push_back("HKL_T " + tx::fmt_i(f.Hkl_Type, 4));
  if (f.Trans_Given) out.push_back("TRANSF " + nine(f.Trans));
  if (!f.Friedel) out.emplace_back("NFRDL ");
  // In exponent form, since a small scale such as 0.00001 would become 0.0000 with four fixed
  // decimals.
  if (f.Scale_Given) out.push_back("SCALE " + tx::fmt_e(f.Scale, 12, 4));
  if (f.Powder) out.emplace_back("POWDER ");
  if (f.Epsil_Given) out.push_back("EPSIL " + tx::fmt_f(f.Epsil, 12, 4));
  if (f.K_Given) out.push_back("KVEC " + tx::fmt_f(f.K[0], 12, 4) + tx::fmt_f(f.K[1], 12, 4) + tx::fmt_f(f.K[2], 12, 4));
  if (f.Domain) out.emplace_back("DOMAIN ");
  if (f.Twin) {
    out.emplace_back("TWIN ");
    out.push_back("TWIN_nam " + rtrim(f.Twin_Name));
    out.push_back("TWIN_typ " + tx::fmt_i(f.Twin_Type, 4));
    if (f.Twin_T_Given) out.push_back("TWIN_trf " + nine(f.Twin_T));
    // After the law type: "TWIN_typ 4" makes siftona count these domains
    // after the unrotated first one.
    for (int d = 0; d < f.Twin_Domains && d < kMaxDomains; ++d) {
      const std::size_t k = static_cast<std::size_t>(d);
      // A domain goes out in the form it was given, axis and angle or matrix, so reading the file
      // back gives the same kind of line.
      if (f.Twin_Rotation[k])
        out.push_back("TWIN_rot " + tx::fmt_f(f.Twin_Axis[k][0], 12, 4) + tx::fmt_f(f.Twin_Axis[k][1], 12, 4) +
                      tx::fmt_f(f.Twin_Axis[k][2], 12, 4) + tx::fmt_f(f.Twin_Angle[k], 12, 4));
      else
        out.push_back("TWIN_mat " + nine(f.Twin_Matrix[k]));
    }
    if (f.Twin_UB_Given) out.push_back("TWIN_ubm " + nine(f.Twin_UB));
    out.push_back("TWIN_mac " + rtrim(f.Twin_Diffractometer));
    if (f.Twin_Spg_Given) out.push_back("TWIN_spg " + rtrim(f.Twin_Spg));
    // Closes the block for read_twin_block, which would otherwise take whatever follows as part of
    // the law.
    out.emplace_back("TWIN_end ");
  }
  return out;
}

bool Read_Reduction_File() {
  Front_End_Settings& s = Settings();
  namespace msg = tavelox::messages;
  std::error_code ec;
  // File_Name has no directory, so the file is sought in the current directory. A folder of that
  // name is refused here as well.
  if (!fs::is_regular_file(s.File_Name, ec)) {
    msg::Error_Stop_Message("Cannot Found the Input Siftona File! (" + s.File_Name + ")");
    s.Error_Mark = -1;
    return false;
  }
  std::ifstream in(s.File_Name, std::ios::binary);
  if (!in) {
    msg::Error_Stop_Message("Open procedure was impossible for the Input Siftona File! (" + s.File_Name + ")");
    s.Error_Mark = -1;
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::string error;
  // The form is filled directly and is not cleared here: values the file does not set keep what
  // they had, so callers start from a cleared form.
  if (!Read_Reduction_Lines(lines, s.Form, error)) {
    msg::Error_Stop_Message(error + " in the file " + s.File_Name);
    s.Error_Mark = -1;
    return false;
  }
  return true;
}

bool Write_Reduction_File() {
  Front_End_Settings& s = Settings();
  const std::vector<std::string> lines = Reduction_File_Lines(s.Form, s.Code);
  // The whole text is put together before the file is touched, so it goes out in one call and
  // success or failure holds for the file as a whole.
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  if (!platform::os::write_file_whole(s.File_Name, text)) {
    tavelox::messages::Error_Stop_Message("Save procedure was impossible for the Input Siftona File! (" + s.File_Name +
                                          ")");
    s.Error_Mark = 1;  // the form keeps the edits
    return false;
  }
  // The file now names its output after the code: the files shown after a
  // run are those of this file.
  s.Form.Output_Code = s.Code;
  return true;
}

}  // namespace gsiftona
