// Fuzz harness of the grid-record reader: any text either gives grids whose
// column descriptions match their column counts, or a message naming a
// line of the text; it never crashes or reads past the text. A template
// dialog of six fields is installed, as a program's resource table holds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"

namespace {

void install_template() {
  using platform::ui::ControlKind;
  using platform::ui::ControlResource;
  platform::ui::ResourceTable t;
  platform::ui::DialogResource d;
  d.id = 3122;
  d.caption = "template";
  const ControlKind kinds[] = {ControlKind::Text, ControlKind::Text, ControlKind::Integer,
                               ControlKind::CheckBox, ControlKind::Label, ControlKind::Text};
  int number = 1;
  for (ControlKind k : kinds) {
    ControlResource c;
    c.number = number++;
    c.kind = k;
    c.caption = "C" + std::to_string(c.number);
    if (c.number == 2) c.text = "(f10.5)";
    d.controls.push_back(c);
  }
  t.dialogs.push_back(d);
  platform::ui::set_resources(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = (install_template(), true);
  (void)installed;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto grids = platform::ui::read_grid_records(text, error);
  if (grids) {
    for (const platform::ui::GridRecord& g : *grids) {
      if (static_cast<int>(g.column_specs.size()) != g.columns) std::abort();
      if (static_cast<int>(g.labels.size()) > g.max_rows) std::abort();
    }
  } else if (error.rfind("grid record line ", 0) != 0) {
    std::abort();
  }
  return 0;
}
