// Helpers shared by the section readers of the input file.
#ifndef LAMINEX_SECTIONS_INTERNAL_H
#define LAMINEX_SECTIONS_INTERNAL_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "laminex/input/laminex_input.h"

namespace laminex::detail {

bool fail(std::string_view text);  // sets the reader's error state; false
std::string left_adjust(std::string_view s);
std::string trim(std::string_view s);
std::string upper(std::string_view s);
std::vector<std::string> free_tokens(std::string_view s);
bool read_reals(std::string_view s, std::span<float> out);
bool read_ints(std::string_view s, std::span<int> out);
std::string line_suffix(int line_no);

// Walk over the lines of one section: left-adjusted, upper case, blank and
// comment lines skipped; a codes line is the next physical line.
struct Walk {
  Walk(int first_line, int last_line);
  bool advance();
  bool codes_line(std::string& line);
  bool read_codes(std::span<Refine_Code* const> codes);
  int next;
  int last;
  int line_no = 0;
  std::string raw, text, keyword, rest, raw_rest;
};

}  // namespace laminex::detail

#endif
