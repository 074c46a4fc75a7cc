// Fuzz harness of the tool bar's two text files: the input is read as a
// settings file tzt.set (then written and read again, which must give the
// same lines) and as a dimensions file zenthrop.dim (rewritten with the
// values it gave, each line must keep the "!" comment after its "=").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolbar/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tb = tavelox::toolbar;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t b = 0;
  while (b <= text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  for (tb::System system : {tb::System::Windows, tb::System::Linux}) {
    const char sep = system == tb::System::Windows ? '\\' : '/';
    tb::Toolbar_Settings s = tb::Default_Settings(system);
    tb::Apply_Settings_Lines(lines, sep, s);
    const std::vector<std::string> written = tb::Settings_Lines(s);
    tb::Toolbar_Settings again = tb::Default_Settings(system);
    tb::Apply_Settings_Lines(written, sep, again);
    if (tb::Settings_Lines(again) != written) std::abort();
  }
  const tb::Dimensions_File f = tb::Parse_Dimension_Lines(lines);
  const std::vector<std::string> out = tb::Rewrite_Dimensions(f.lines, f.values);
  if (out.size() != f.lines.size()) std::abort();
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t sign = f.lines[i].find('=');
    const std::size_t comment = sign == std::string::npos ? sign : f.lines[i].find('!', sign);
    if (comment != std::string::npos && out[i].find(f.lines[i].substr(comment)) == std::string::npos) std::abort();
  }
  return 0;
}
