// Strings module: blank-separated words and numbers from text lines. Texts are
// blank-padded (a std::string& output keeps its size() as its length); only the
// blank separates words. Positions seen by callers count from 1. GETNUM,
// Split_Words and Read_Numbers_Std report through Strings_Error / Strings_Error_Text.
#ifndef TAVELOX_FOUNDATIONS_STRINGS_WORDS_H
#define TAVELOX_FOUNDATIONS_STRINGS_WORDS_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "foundations/strings_text.h"

namespace tavelox::strings {

// Pieces of the piece-wise form of Replace_Text hold at most this many characters.
inline constexpr std::size_t kSplittedStringLength = 1024;

// Removes the first word from line, which becomes its left-adjusted rest.
// Outputs not passed (nullptr) are not written: rest_length = trimmed length
// of the rest, word = the word (blank-padded or cut to word->size()),
// word_length = the word's length as it stood in the line (which may exceed
// word->size()). Never touches the error state.
void Cut_First_Word(std::string& line, int* rest_length = nullptr, std::string* word = nullptr,
                    int* word_length = nullptr);

// The words of line in order, a double-quoted text as one word (without its
// quotes). Clears the error state. More words than DIRE holds: the first
// DIRE.size() are stored, count = DIRE.size() + 1 and "Dimension of DIRE exceeded".
// An empty or blank quoted word ends the split.
void Split_Words(std::string_view line, std::span<std::string> DIRE, int& count);

// Every word of line read as a number, as a real and as the integer formed by
// the digits before its point (an exponent never enters the integer form).
// Clears the error state and zeroes both arrays whole. Numbers are stored up to
// the smaller of the two capacities; one more sets the error state with
// count = the numbers stored. An integer form beyond the range of int saturates.
void GETNUM(std::string_view line, std::span<float> values, std::span<int> int_values, int& count);

// Every word of line read as a number with an optional standard deviation in
// parentheses, '1.234(5)' giving 1.234 and 0.005. Clears the error state and
// zeroes both arrays whole; bounded by the smaller capacity as GETNUM is.
void Read_Numbers_Std(std::string_view line, std::span<float> values, std::span<float> std_, int& count);

// Positions (1-based, overlapping allowed) where pattern without its trailing
// blanks starts within the trimmed line; a blank pattern matches everywhere.
// Does not clear the error state; only an occurrence beyond the capacity of
// positions sets it (count = positions.size()).
void Find_Text_Positions(std::string_view line, std::string_view pattern, std::span<int> positions,
                         int& count);

// Every occurrence of old in text replaced by new_ (old and new_ at their full
// lengths), in one pass from left to right over the text as given, trailing
// blanks included; the result is blank-padded or cut to the text's length.
// An occurrence that a replacement and its neighbours form together is not
// replaced again: 'aab' with 'ab' by 'b' gives 'ab', 'a b  ' with ' ' by ''
// gives 'ab   '. When new_ holds old, the text is cut into pieces of at most
// kSplittedStringLength characters at the occurrences (overlapping ones taken
// left to right) and rebuilt, each piece without its trailing blanks: 'abcb'
// with 'b' by 'xbx' gives 'axbxcxbx', 'a b' with 'b' by 'bb' gives 'abb'.
// warning (its size() is its length) comes back blank or holding the message
// of a piece that was cut. Linear in the length of the text.
void Replace_Text(std::string& text, std::string_view old, std::string_view new_, std::string& warning);

}  // namespace tavelox::strings

#endif
