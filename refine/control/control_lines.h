// Line reading shared by the control-file readers of this module: a line is
// fetched through FindFMT with its field-type string into the job's reader
// buffers and read with the format built for it; the readers' own failures
// set code 100 with their message lines and the line number.
#ifndef REFINE_CONTROL_CONTROL_LINES_H
#define REFINE_CONTROL_CONTROL_LINES_H

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundations/textio_format.h"

namespace refine::control::detail {

using tavelox::textio::InItem;

// The next significant line of the control file with the field types, read
// into the items. False when FindFMT_Error_Code is left non-zero: the
// scanner's own code, or -100 - status when a field passes the range of its
// variable (a report with the line number is written then).
bool read_line(std::string_view types, std::span<const InItem> items);
bool read_line(std::string_view types, std::initializer_list<InItem> items);

// The scanner's check of the line already in the buffer against other field
// types (the line is not counted again). False with FindFMT's code on failure.
bool check_line_again(std::string_view types);

// The line last read (the reader's 512-character buffer).
const std::string& current_line();

// The number of fields that the last line read through read_line held (at
// most the number of its field types): a line that ends early leaves the
// items of its missing fields as they were.
int fields_read();

// A failure of the reader's own: code 100, the message lines and the line
// number of the line last read.
void own_error(std::initializer_list<std::string_view> lines);
// The same failure naming line `line_number` of the control file.
void own_error_at(int line_number, std::initializer_list<std::string_view> lines);
// Lines added after those of the failure already reported.
void add_messages(std::initializer_list<std::string_view> lines);

// A warning through the message writer.
void warning(std::string_view text);

// "text" followed by the number in `width` columns (layout A, Iw).
std::string text_and_number(std::string_view text, long long number, int width = 6);

}  // namespace refine::control::detail

#endif
