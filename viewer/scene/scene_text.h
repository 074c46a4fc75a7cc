#ifndef VIEWER_SCENE_SCENE_TEXT_H
#define VIEWER_SCENE_SCENE_TEXT_H
// Fixed-width number fields of the viewer's text files: a real right-aligned
// in w characters with d decimals (the leading zero of a fraction dropped
// when that makes it fit), an integer in w characters.

#include <string>
#include <string_view>

namespace zenthrop::viewer {

// A value that does not fit is w asterisks.
std::string Real_Field(double value, int width, int decimals);
// A value that does not fit with a blank before it is written in full after
// one blank, so that a free-format reader still separates it from the item
// before.
std::string Real_Field_Wide(double value, int width, int decimals);
std::string Int_Field(long value, int width);
std::string Int_Field_Wide(long value, int width);
// Without leading and trailing blanks.
std::string Trimmed(std::string_view text);

}  // namespace zenthrop::viewer

#endif
