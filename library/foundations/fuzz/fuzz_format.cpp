// libFuzzer entry of the formatted-text layer: the input's first line is a
// format given at run time, the rest are records. The format is parsed, used
// to write a fixed list of items of every kind (joined text, records, a unit)
// and to read those records into targets of every kind; the text it wrote is
// read back with it too. Any crash, leak, undefined behaviour, hang or
// unbounded output is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace {

constexpr std::size_t kMaxFormat = 512;
constexpr std::size_t kMaxRecords = 64;
constexpr int kUnit = 78;

int read_all(const tavelox::textio::Format& f, std::span<const std::string> records) {
  namespace tx = tavelox::textio;
  int i = 0;
  long long ll = 0;
  float x = 0;
  double y = 0;
  bool b = false;
  std::string fixed(5, ' ');
  std::string open_text;
  std::array<char, 7> buffer{};
  const tx::InItem items[] = {&i, &y, &x, &fixed, &b, &ll, std::span<char>(buffer), &open_text, &i, &y};
  return tx::read(f, records, items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tx = tavelox::textio;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(input.find('\n'), input.size());
  const std::string_view format_text = input.substr(0, std::min(cut, kMaxFormat));
  std::vector<std::string> records;
  for (std::size_t start = cut + 1; start <= input.size() && records.size() < kMaxRecords;) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    records.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  const tx::Format f = tx::Format::parse(format_text);
  const tx::OutItem items[] = {-42, 3.25, 1.5e-7F, "text", true, 9007199254740993LL, -0.0, "", 1e300, 7U};
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size(items)}) {
    std::string out;
    const std::span<const tx::OutItem> some(items, n);
    (void)tx::write(out, f, some);
    if (n == std::size(items)) {
      const std::vector<std::string> written = tx::write_records(f, some);
      if (!written.empty()) (void)read_all(f, written);
    }
  }
  if (tx::open_unit_capture(kUnit) == 0) {
    (void)tx::write(kUnit, f, std::span<const tx::OutItem>(items, 4));
    tx::close_unit(kUnit);
  }
  if (!records.empty()) (void)read_all(f, records);
  if (tx::open_unit_text(kUnit, std::string(input.substr(std::min(cut + 1, input.size())))) == 0) {
    int i = 0;
    double y = 0;
    std::string t(4, ' ');
    (void)tx::read(kUnit, f, {&i, &y, &t});
    tx::close_unit(kUnit);
  }
  return 0;
}
