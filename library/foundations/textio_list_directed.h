// List-directed ("free format", FMT=*) input and output with gfortran's rules
// and layout. Status values follow iostat: 0 success, kIostatEnd (-1) when
// the records run out before every item got a value or a '/', a positive
// kIo* code of format.h for bad data.
#ifndef TAVELOX_FOUNDATIONS_LIST_DIRECTED_H
#define TAVELOX_FOUNDATIONS_LIST_DIRECTED_H

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundations/textio_format.h"

namespace tavelox::textio {

// Input. Values are separated by blanks, a comma (with blanks around it) or
// a slash, which ends the read and leaves the remaining items unchanged.
// "r*c" is r copies of c, "r*" r null values, and a null value (two commas in
// a row, or a leading comma) leaves its item unchanged. Texts are quoted
// ('..' or "..", a doubled quote inside stands for one) or undelimited, ending
// at a blank, comma or slash; a text is assigned to a std::string* item by the
// rules of format.h (size() is its length; 0 = as read). Logical values are
// T, F, .T., .F., .TRUE., .FALSE. (any case; only the letter after an
// optional '.' counts). Integers are plain decimal; reals are what F editing
// reads ("1.5", "1.5e3", "1.5d3", "15", ".5"), with at least one digit (a lone
// sign or point is bad data, not zero). A bad value gives kIoBadData and
// leaves its item unchanged; the items before keep the values read.
// Items not filled by the record come from further records (span and unit
// forms); the string_view form gives kIostatEnd if the record ends early.
int read_list(std::string_view record, std::initializer_list<InItem> items);
int read_list(std::string_view record, std::span<const InItem> items);
int read_list(std::span<const std::string> records, std::initializer_list<InItem> items);
int read_list(std::span<const std::string> records, std::span<const InItem> items);
int read_list(int unit, std::initializer_list<InItem> items);
int read_list(int unit, std::span<const InItem> items);

// Output in gfortran's layout, as one record: a blank separates items and
// starts the record, except between two texts, which are written side by
// side. An int takes 11 columns (I11), a long or long long 20; a float is
// 1PG16.9E2 and a double 1PG25.17E3 (F form with 4 or 5 trailing blanks for
// 0.1 <= |v| < 10^digits, E form "1.00000000E+10" otherwise, chosen as
// gfortran chooses); a logical is "T" or "F"; a text is written as it is.
// Long lists stay on one record, as gfortran writes them to standard output.
std::string write_list(std::initializer_list<OutItem> items);
std::string write_list(std::span<const OutItem> items);
int write_list(int unit, std::initializer_list<OutItem> items);
int write_list(int unit, std::span<const OutItem> items);

}  // namespace tavelox::textio

#endif
