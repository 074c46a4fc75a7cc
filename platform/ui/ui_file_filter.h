// The filter of a file selector ("Text|*.a;*.b|Other|*.c|": descriptions and
// ';'-separated patterns in pairs, '|' between them) made ready for the
// windowed kit: no error state, nothing kept between calls.
#ifndef PLATFORM_UI_UI_FILE_FILTER_H
#define PLATFORM_UI_UI_FILE_FILTER_H

#include <string>
#include <string_view>

namespace platform::ui {

// The filter with the blanks and tabs around each pattern taken away; the
// descriptions, the order and the '|' and ';' stay. The programs write
// "*.dat; *.xys", and the kit would keep " *.xys" as the pattern, which
// matches no file name.
std::string filter_patterns_trimmed(std::string_view filter);

}  // namespace platform::ui

#endif
