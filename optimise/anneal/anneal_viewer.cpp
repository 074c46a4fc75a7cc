// The viewer (qvb) and VESTA files of the optimisation program.
#include "optimise/anneal/anneal_viewer.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "foundations/core_version.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "optimise/refcodes/refcodes.h"
#include "platform/os/os_files.h"

namespace tavelox::anneal {

namespace {

// Turns the viewer commands of a job into two text files, one for the qvb viewer and one for
// VESTA. Both writers split the command text at semicolons, compose the whole file in memory and
// hand it over in one call, whose success they return. The qvb writer first loads the given
// configuration into the shared refinement parameters and the atom list, so calling it changes
// both. The VESTA writer sorts its commands into box, bond and polyhedra settings and refers to a
// CIF file by name.
std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// Where the ".qvb" that ends the file's name stands in a name followed by
// viewer commands: the first one with no separator between it and the blank
// after the name, so that a folder such as "views.qvbs/" is passed over.
std::size_t qvb_name_end(std::string_view text) {
  // In "views.qvbs/run.qvb CONN" the match at 5 is followed by "s/run.qvb", which holds a
  // separator, so the search goes on and returns 14. Without a blank, the rest runs to the end of
  // the text.
  for (std::size_t p = text.find(".qvb"); p != std::string_view::npos; p = text.find(".qvb", p + 1)) {
    const std::size_t blank = text.find_first_of(" \t", p);
    const std::string_view rest =
        text.substr(p + 4, blank == std::string_view::npos ? std::string_view::npos : blank - p - 4);
    if (rest.find_first_of("/\\") == std::string_view::npos) return p;
  }
  return std::string_view::npos;
}

// Writes through a temporary file renamed when complete.
template <class Body>
bool write_file(const std::string& name, Body&& body) {
  std::ostringstream text;
  body(text);
  return platform::os::write_file_whole(name, text.str());
}

// The text after the first occurrence of key in the upper-case copy; npos
// when absent.
std::size_t after_key(const std::string& command, std::string_view key) {
  // The search uses the upper-case copy, but the position is applied to the original text, whose
  // case is thus kept. The key must be given in capitals and may stand anywhere in the command.
  const std::size_t p = strings::Upper_Case_Copy(command).find(key);
  return p == std::string::npos ? std::string::npos : p + key.size();
}

}  // namespace

// Empty pieces take up places too: "a;b;;c" with a maximum of 2 gives "a" and "b" and counts 2
// dropped.
std::vector<std::string> Split_Viewer_Commands(std::string_view text, int max_commands, int* dropped) {
  std::vector<std::string> out;
  int extra = 0;
  auto add = [&](std::string_view piece) {
    if (static_cast<int>(out.size()) < max_commands) {
      out.push_back(cut(piece, kViewerCommandLength));
    } else {
      ++extra;
    }
  };
  std::size_t p;
  while ((p = text.find(';')) != std::string_view::npos) {
    add(text.substr(0, p));
    text.remove_prefix(p + 1);
  }
  // The text after the last semicolon is a piece as well, so a trailing semicolon adds an empty
  // one.
  add(text);
  if (dropped) *dropped = extra;
  return out;
}

bool Write_QVB(std::string_view text, std::span<const float> config, const cell::Cell_Type& cell,
               const symmetry::SpaceGroup_Type& spg, atoms::Atom_List_Type& atoms) {
  const std::size_t p = qvb_name_end(text);
  // Returning here, before the parameters are touched, leaves the shared state unchanged when no
  // file name is found.
  if (p == std::string_view::npos) return false;
  const std::string name = cut(textio::trim_left(text.substr(0, p + 4)), 132);
  const std::string rest = cut(textio::trim_left(text.substr(p + 4)), 132);
  const std::vector<std::string> commands = Split_Viewer_Commands(rest, kQvbCommands);

  // The configuration handed over, not whatever the last cost evaluation
  // left in the parameter vector.
  const std::size_t n = std::min(config.size(), refcodes::Param_Value.size());
  // The copy is held to the smallest of three sizes: 12 values given with 8 refinable parameters
  // copy 8. A negative count becomes zero.
  std::copy_n(config.begin(), static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                  n, static_cast<std::size_t>(std::max(0, refcodes::Refinable_Count)))),
              refcodes::Param_Value.begin());
  // Must come before the writing below, which takes the coordinates from the atom list.
  refcodes::Update_Atoms_From_Vector(atoms, "V");

  return write_file(name, [&](std::ostream& f) {
    f << "TITLE  QVB-file generated with Write_QVB by " << program_version_text("Thermant") << '\n'
      << "SPACEG " << textio::trim_right(spg.HM_Symbol.view()) << '\n'
      << "CELL ";
    for (int i = 0; i < 3; ++i) f << textio::fmt_f(cell.Cell_Lengths[static_cast<std::size_t>(i)], 12, 5);
    for (int i = 0; i < 3; ++i) f << textio::fmt_f(cell.Cell_Angles[static_cast<std::size_t>(i)], 8, 3);
    f << '\n' << "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 \n";
    // Bounds the loop by the array as well as by the declared count, in case the two differ.
    const int na = std::min<int>(atoms.Num_Atoms, static_cast<int>(atoms.Atom.size()));
    for (int i = 0; i < na; ++i) {
      const auto& a = atoms.Atom[static_cast<std::size_t>(i)];
      f << "Atom " << a.Lab.view() << a.Sfac_Symb.view();
      for (int k = 0; k < 3; ++k) f << textio::fmt_f(a.X[static_cast<std::size_t>(k)], 12, 5);
      f << "    " << a.Atm_Info.view() << '\n';
    }
    for (const auto& c : commands) f << textio::trim_right(c) << '\n';
    f << "!\n";
  });
}

bool Write_Vesta_File(std::string_view code, std::string_view viewer_commands, std::string_view cif_name,
                      int max_entries) {
  const std::string base(textio::trim_right(code));
  const std::vector<std::string> commands = Split_Viewer_Commands(viewer_commands, kVestaCommands);
  std::string box;
  bool have_box = false;
  std::vector<std::string> conn;
  std::vector<std::string> poly;
  for (const auto& c : commands) {
    // The first BOX command wins. The same command is still searched for the other two keys, as
    // there is no continue here.
    if (!have_box) {
      const std::size_t k = after_key(c, "BOX");
      if (k != std::string::npos) {
        box = c.substr(k);
        have_box = true;
      }
    }
    const std::size_t kc = after_key(c, "CONN");
    if (kc != std::string::npos) {
      if (static_cast<int>(conn.size()) < max_entries) conn.emplace_back(textio::trim_left(c.substr(kc)));
      // A command with CONN is never looked at for POLY, even when the bond list is already full.
      continue;
    }
    const std::size_t kp = after_key(c, "POLY");
    if (kp != std::string::npos && static_cast<int>(poly.size()) < max_entries) {
      // Symbols are brought to exactly two characters, "O" becoming "O" and a blank, so that they
      // compare equal with the bond words below.
      poly.push_back(textio::padded(cut(textio::trim_left(c.substr(kp)), 2), 2));
    }
  }
  const bool polys = !poly.empty();
  // A name of four characters or fewer gives an empty title, which avoids taking a substring past
  // its end.
  const std::string_view title = cif_name.size() > 4 ? cif_name.substr(4) : std::string_view{};
  return write_file(base + ".vesta", [&](std::ostream& f) {
    f << "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n"
      << "  " << textio::trim_right(title) << '\n'
      << " \nIMPORT_STRUCTURE\n" << base << "_gen.cif\n \n \nBOUND\n";
    // A BOX command with nothing after the key also falls back to the default bounds.
    if (have_box && !textio::is_blank(box)) {
      f << textio::trim_right(box) << '\n';
    } else {
      f << "    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n";
    }
    f << "  0   0   0   0  0\nSBOND\n";
    for (std::size_t k = 0; k < conn.size(); ++k) {
      const std::string& e = conn[k];
      // The first word of the bond entry, in the same two-character form as the polyhedra list.
      // "Fe O 0 2.2" gives "Fe", and the third of the five numbers after the entry is 1 if "Fe"
      // was named by a POLY command.
      const std::string word = textio::padded(cut(e.substr(0, std::min(e.find(' '), e.size())), 2), 2);
      const bool is_poly = std::find(poly.begin(), poly.end(), word) != poly.end();
      f << textio::fmt_i(static_cast<long long>(k) + 1, 3) << "  " << textio::trim_right(e) << textio::fmt_i(0, 3)
        << textio::fmt_i(1, 3) << textio::fmt_i(is_poly ? 1 : 0, 3) << textio::fmt_i(0, 3) << textio::fmt_i(1, 3)
        << '\n';
    }
    // The polyhedra switch depends on the POLY list alone, whether or not a bond entry matched it.
    f << "  0 0 0 0\n \nSTYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\nPOLYS  " << (polys ? 1 : 0) << '\n';
  });
}

}  // namespace tavelox::anneal
