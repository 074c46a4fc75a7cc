// Mordanic's main flow: one magnetic CIF file, or every file named in a
// buffer file, read and turned into a control-file template each. The
// templates are written to a temporary name and renamed; every failure ends
// the run with a non-zero status after a message that names the file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/strings_text.h"
#include "platform/os/os_files.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

using tavelox::textio::trim_right;

// Turns one command-line argument into one control file, or into one for each line of a buffer
// file. Each input name becomes a set of three names; the reader fills the shared cell, group and
// atom objects from the CIF file, and the template text built from them is written under the same
// stem. Those objects are reused from file to file, because the reader resets them at its start.
// The first failure stops the whole run, so later lines of a buffer are not treated.
struct Names {
  std::string code, mcif, vmf;
};

Names names_of(std::string_view name) {
  Names n;
  const std::string trimmed(trim_right(name));
  const std::size_t k = tavelox::strings::Find_In_File_Name(trimmed, ".mcif");
  if (k != std::string::npos) {
    n.mcif = trimmed;
    n.code = trimmed.substr(0, k);
  } else {
    n.mcif = trimmed + ".mcif";
    n.code = trimmed;
  }
  // Example: "mno.mcif" and plain "mno" both give the code "mno", the input "mno.mcif" and the
  // output "mno.vmf".
  n.vmf = std::string(trim_right(n.code)) + ".vmf";
  return n;
}

// Writes the template of one file; false with the message on the console.
bool write_template(const Names& n, std::ostream& console, const tavelox::cell::Cell_Type& cell,
                    const Magnetic_Space_Group_Type& g, const tavelox::atoms::MAtom_List_Type& atoms, int& status) {
  std::ostringstream text;
  Write_Vmf_Template(status, n.code, text, cell, g, atoms);
  if (!platform::os::write_file_whole(n.vmf, text.str())) {
    console << " => The control file cannot be written: " << n.vmf << '\n';
    return false;
  }
  return true;
}

bool process(const Names& n, std::ostream& console, tavelox::cell::Cell_Type& cell, Magnetic_Space_Group_Type& g,
             tavelox::atoms::MAtom_List_Type& atoms, int& status) {
  // The reader reports failure through this flag instead of a return value, so it must be tested
  // before any template is written.
  Magnetic_Error = false;
  Read_Magnetic_Cif_File(n.mcif, cell, g, atoms);
  if (Magnetic_Error) {
    console << " => Input mCIF file: " << n.mcif << '\n';
    console << trim_right(Magnetic_Error_Text.view()) << '\n';
    return false;
  }
  return write_template(n, console, cell, g, atoms, status);
}

}  // namespace

int Run_Mordanic(const std::vector<std::string>& args, std::ostream& console) {
  std::ostream* previous = nullptr;
  // Its destructor runs on every return path and takes the caller's stream away from the tool, so
  // no pointer to it outlasts the call.
  struct Console_Guard {
    std::ostream* previous;
    ~Console_Guard() { Set_Magnetic_Console(previous); }
  } guard{previous};
  Set_Magnetic_Console(&console);

  if (args.size() < 2) {
    console << " => The program should be invoked with the name of an mCIF file or a buffer file!" << '\n';
    return 1;
  }
  std::string argument = args[1].substr(0, 132);
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
  int status = 0;

  if (tavelox::strings::Find_In_File_Name(argument, ".buf") == std::string::npos) {
    return process(names_of(argument), console, cell, g, atoms, status) ? 0 : 1;
  }
  std::error_code dir_error;
  std::ifstream in(argument);
  // A folder can open as a stream on some systems, so it is ruled out by its own test; the
  // error_code overload keeps that test from throwing.
  if (!in || std::filesystem::is_directory(std::string(trim_right(argument)), dir_error)) {
    console << " => The buffer file cannot be opened: " << trim_right(argument) << '\n';
    return 1;
  }
  std::vector<std::string> lines;
  std::string line;
  bool longer = false;
  while (std::getline(in, line)) {
    // The test comes before the push, so a file of exactly kMaxBufferLines lines raises no
    // message.
    if (static_cast<int>(lines.size()) == kMaxBufferLines) {
      longer = true;
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 132));
  }
  if (longer)
    console << " => The buffer file " << trim_right(argument) << " holds more than " << kMaxBufferLines
            << " lines: only the first " << kMaxBufferLines << " are treated" << '\n';
  for (const std::string& l : lines) {
    const Names n = names_of(l);
    console << " => Treating file: " << n.mcif << '\n';
    if (!process(n, console, cell, g, atoms, status)) return 1;
  }
  return 0;
}

}  // namespace tools::magnetic_cif
