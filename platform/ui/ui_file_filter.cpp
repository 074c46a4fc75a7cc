// Filters of the file selectors: the patterns of each description|patterns
// pair trimmed of blanks before the kit sees them.
#include "platform/ui/ui_file_filter.h"

namespace platform::ui {

namespace {

std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// "*.xy; *.xys " -> "*.xy;*.xys"
std::string patterns_trimmed(std::string_view patterns) {
  std::string out;
  for (;;) {
    const std::size_t semicolon = patterns.find(';');
    out += trimmed(patterns.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return out;
    out += ';';
    patterns.remove_prefix(semicolon + 1);
  }
}

}  // namespace

std::string filter_patterns_trimmed(std::string_view filter) {
  std::string out;
  bool patterns = false;  // the parts alternate: description, patterns, description, ...
  for (;;) {
    const std::size_t bar = filter.find('|');
    const std::string_view part = filter.substr(0, bar);
    if (patterns)
      out += patterns_trimmed(part);
    else
      out += part;
    if (bar == std::string_view::npos) return out;
    out += '|';
    filter.remove_prefix(bar + 1);
    patterns = !patterns;
  }
}

}  // namespace platform::ui
