// libFuzzer entry of the free-format line scanner FindFMT. The input's first
// line is the field-type text, the rest the data lines, handed over both as a
// memory text on a unit and line by line; each format FindFMT builds is read
// back through the formatted-text layer with targets of the field types. Any
// crash, leak or undefined behaviour is a finding; state is reset per input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace {

constexpr int kUnit = 77;
constexpr std::size_t kLineLength = 132;
constexpr std::size_t kMaxTypes = 40;
constexpr int kMaxLines = 200;

// Reads line with the format FindFMT built, one target per field type.
void read_back(std::string_view types, const std::string& line, const std::string& format_text) {
  namespace tx = tavelox::textio;
  const tx::Format f = tx::Format::parse(format_text);
  std::vector<int> ints(types.size());
  std::vector<float> reals(types.size());
  std::vector<std::string> texts(types.size(), std::string(14, ' '));
  std::vector<tx::InItem> items;
  items.reserve(types.size());
  for (std::size_t k = 0; k < types.size(); ++k) {
    const char c = static_cast<char>(types[k] | 0x20);
    if (c == 'i') items.emplace_back(&ints[k]);
    else if (c == 'f') items.emplace_back(&reals[k]);
    else items.emplace_back(&texts[k]);
  }
  (void)tx::read(f, line, std::span<const tx::InItem>(items));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace st = tavelox::strings;
  namespace tx = tavelox::textio;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view types = input.substr(0, std::min({cut, kMaxTypes, input.size()}));
  const std::string_view body = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  st::FindFMT_Error_Code = 0;
  st::FindFMT_Start(0);
  std::string line(kLineLength, ' ');
  std::string format_text(256, ' ');

  // Lines read from a unit, with an echo to a capture unit.
  tx::open_unit_text(kUnit, std::string(body));
  tx::open_unit_capture(kUnit + 1);
  for (int n = 0; n < kMaxLines; ++n) {
    st::FindFMT(kUnit, line, types, format_text, kUnit + 1);
    if (st::FindFMT_Error_Code == -1) break;
    if (st::FindFMT_Error_Code == 0) read_back(types, line, format_text);
  }
  tx::close_unit(kUnit);
  tx::close_unit(kUnit + 1);

  // The same lines held in memory, each at the caller's length.
  st::FindFMT_Start(0);
  std::size_t start = 0;
  for (int n = 0; n < kMaxLines && start < body.size(); ++n) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    std::string held(body.substr(start, end - start));
    held.resize(kLineLength, ' ');
    st::FindFMT(0, held, types, format_text);
    if (st::FindFMT_Error_Code == 0) read_back(types, held, format_text);
    start = end + 1;
  }
  return 0;
}
