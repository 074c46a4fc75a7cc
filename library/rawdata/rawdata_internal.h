// Internals shared by the numor module's sources: the marker test, the block
// fault message, and the pieces of the reader skeleton.
#ifndef TAVELOX_RAWDATA_RAWDATA_INTERNAL_H
#define TAVELOX_RAWDATA_RAWDATA_INTERNAL_H

#include <string>
#include <string_view>
#include <vector>

#include "rawdata/rawdata.h"

namespace tavelox::rawdata::detail {

// The module's directories and cycle, the archiver's words and the last
// unpacked copy.
Numor_Directories& state() noexcept;
std::vector<std::string>& unpack_words() noexcept;
std::string& unpacked_copy() noexcept;
// The directory text with a final "\" (or "/") when it is not blank.
std::string with_separator(std::string_view dir);
bool directory_present(std::string_view stored);

// Kind index of a marker line (columns 1-10 ten equal capitals of RASFIJV), -1 otherwise.
int marker_kind(std::string_view line) noexcept;
// Sets the block fault with the file, block kind and line.
void block_fault(const Numor_Lines& lines, int kind, int line, std::string_view what);

// The first steps of every numor reader: the error cleared, the lines there
// (else the instrument's missing-file message with the file's name) and the
// blocks counted.
bool start_numor(const Numor_Lines& lines, std::string_view missing);
// The numor number of the first R block; false on a block fault.
bool read_numor_number(const Numor_Lines& lines, int& numor_number);

// Block readers by kind and occurrence (1-based) of the located table.
void read_r(const Numor_Lines& lines, int occurrence, int& numor_number);
// A block into a text of the given length; returns the declared characters.
int read_a(const Numor_Lines& lines, int occurrence, std::string& text, std::size_t length = 80);
void read_f(const Numor_Lines& lines, int occurrence);
void read_i(const Numor_Lines& lines, int occurrence);
void read_j(const Numor_Lines& lines, int occurrence);

// Value v (1-based) of the last F / I-or-J block, 0 when it has none there.
float real_value(int v) noexcept;
int int_value(int v) noexcept;

// Instrm and Header from the first A block's text (80 characters).
void copy_instrument_header(const std::string& text, Powder_Numor_Type& numor);

// Makes a zero matrix of rows x cols (negative counts as 0); false with a
// message when the size passes the bounds or what the file can hold.
bool make_matrix(Matrix<float>& m, int rows, int cols, const Numor_Lines& lines, std::string_view what);

// The numor number as messages write it: six digits, or six asterisks.
std::string numor_digits(int numor);

// Text without line feeds (they join the A block's data lines).
std::string without_line_feeds(std::string_view s);

}  // namespace tavelox::rawdata::detail

#endif
