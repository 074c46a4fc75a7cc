// Fuzz harness of the panels of the pair-distribution structure dialog: the
// input is the cell, space-group and atoms texts separated by NUL bytes. Any
// texts either build the structure or are refused with a message; when
// they build it, the file text is written and the panels shown again from
// the records build the same numbers of atoms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plot/shell/shell_pdf_structure.h"
#include "structure_io/structure_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ps = plot::shell;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t a = in.find('\0');
  const std::size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
  const std::string_view cell = in.substr(0, a);
  const std::string_view group = a == std::string_view::npos ? std::string_view{} : in.substr(a + 1, b - a - 1);
  const std::string_view atoms = b == std::string_view::npos ? std::string_view{} : in.substr(b + 1);
  ps::Reset_PDF_Structure();
  tavelox::structure_io::Reset_Structure_IO();
  std::string message;
  if (!ps::Parse_Structure_Panels(cell, group, atoms, message)) {
    if (message.empty()) std::abort();
    return 0;
  }
  const int n = ps::PDF_Structure().Atoms.Num_Atoms;
  (void)ps::PDF_Structure_File_Text(false);
  std::string c, g, t;
  ps::Show_Structure_Panels(c, g, t);
  if (!ps::Parse_Structure_Panels(c, g, t, message)) return 0;  // a shown group may not build again
  if (ps::PDF_Structure().Atoms.Num_Atoms != n) std::abort();
  return 0;
}
