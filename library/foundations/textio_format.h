// Fortran-style formatted text: edit descriptors given at run time, parsed once
// into a Format and reused, with the output layout and rounding of the GNU
// Fortran compiler (checked against tables it printed). Status values follow
// iostat: 0 success, kIostatEnd (-1) no more records, a positive kIo* code.
#ifndef TAVELOX_FOUNDATIONS_FORMAT_H
#define TAVELOX_FOUNDATIONS_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundations/textio_units.h"

namespace tavelox::textio {

// ---------------------------------------------------------------------------
// Single values. None of these parses anything; all follow gfortran:
// - A value that does not fit in w characters gives w asterisks.
// - Rounding uses the exact binary value, ties to even (gfortran's default
//   mode): F4.2 of 0.125 is "0.12", F4.2 of 0.375 is "0.38".
// - F: the zero before the point is printed when there is room ("   0.500",
//   "0.50") and dropped when not (F3.2 of 0.5 is ".50"); a negative value
//   that rounds to zero keeps its sign ("-0.000"), and so does -0.0.
//   w = 0 (F0.d) gives the shortest field, without the zero before the
//   point unless d = 0: F0.3 of 0.5 is ".500", F0.0 of 0.1 is "0.".
// - E: "0.123E+02"; e = 0 means the default: two exponent digits, and three
//   without the letter ("0.1-100") when the exponent needs them; a larger
//   exponent gives asterisks. ES gives one digit before the point
//   ("1.23E+01"), EN an exponent that is a multiple of 3 with 1..3 digits
//   before the point. Ew.0 without a positive scale factor prints asterisks.
//   w = 0 (E0.d, ES0.d, EN0.d): the fewest exponent digits ("0.123E+4"), and
//   as gfortran prints it no exponent at all when it is zero ("0.500"), no
//   zero before the point once sign, d and exponent digits pass 12 (float)
//   or 21 (double) characters, and d = 0 taken as 9 (float) or 17 digits.
// - G: F editing with d significant digits followed by 4 blanks (e+2 with an
//   exponent width) when 0.1 - 0.5*10^-(d+1) <= |v| < 10^d - 0.5, otherwise
//   Ew.d editing. The comparisons are gfortran's, made in the value's own
//   precision, so G10.3 of 0.9995f prints "  1.00    ". Gw.d of 0 is F with
//   d-1 decimals; an F part too wide fills the whole field with asterisks.
//   G0 (d < 0 here) is the same with the kind's precision (9 digits for
//   float, 17 for double) and no blanks: "0.100000001" for 0.1f. G0.0 is G0.
// - I: Iw.m prints at least m digits (Iw.0 of 0 is w blanks, even with SP;
//   I0.0 of 0 one blank); w = 0 is I0.
// - NaN prints "NaN", infinities "Infinity"/"-Infinity" right-justified, or
//   "Inf"/"-Inf" when w is too narrow for the long form; asterisks below 3
//   (4 for -Inf) characters; SP's '+' is left out in 3 columns ("Inf").
// - w and d beyond 1000 (F: a text longer than about 1200 characters) print
//   asterisks instead of a huge text.
// float overloads matter for G (the float's precision in the comparisons and
// in G0) and list-directed output; in F and E the exact binary value, which
// is what gets printed, is the same as the double's.
// ---------------------------------------------------------------------------

std::string fmt_i(long long v, int w, int m = -1);          // Iw / Iw.m ; w=0 -> I0
std::string fmt_f(double v, int w, int d);                   // Fw.d ; w=0 -> F0.d
std::string fmt_f(float v, int w, int d);
std::string fmt_e(double v, int w, int d, int e = 0);        // Ew.d[Ee]
std::string fmt_e(float v, int w, int d, int e = 0);
std::string fmt_es(double v, int w, int d, int e = 0);       // ESw.d[Ee]
std::string fmt_es(float v, int w, int d, int e = 0);
std::string fmt_en(double v, int w, int d, int e = 0);       // ENw.d[Ee]
std::string fmt_en(float v, int w, int d, int e = 0);
std::string fmt_g(double v, int w, int d, int e = 0);        // Gw.d[Ee]
std::string fmt_g(float v, int w, int d, int e = 0);
// A (w < 0) prints s; Aw with s longer than w prints its leftmost w
// characters, shorter is right-justified after leading blanks.
std::string fmt_a(std::string_view s, int w = -1);
std::string fmt_l(bool v, int w = 1);                        // Lw: "T"/"F" right-justified

// Appending forms: no allocation when out has the capacity.
void put_i(std::string& out, long long v, int w, int m = -1);
void put_f(std::string& out, double v, int w, int d);
void put_f(std::string& out, float v, int w, int d);
void put_e(std::string& out, double v, int w, int d, int e = 0);
void put_e(std::string& out, float v, int w, int d, int e = 0);
void put_es(std::string& out, double v, int w, int d, int e = 0);
void put_es(std::string& out, float v, int w, int d, int e = 0);
void put_en(std::string& out, double v, int w, int d, int e = 0);
void put_en(std::string& out, float v, int w, int d, int e = 0);
void put_g(std::string& out, double v, int w, int d, int e = 0);
void put_g(std::string& out, float v, int w, int d, int e = 0);
void put_a(std::string& out, std::string_view s, int w = -1);
void put_l(std::string& out, bool v, int w = 1);

// ---------------------------------------------------------------------------
// Status codes of formatted transfers (beyond those of units.h).
// ---------------------------------------------------------------------------
inline constexpr int kIoBadFormat = 20;     // the Format did not parse (see Format::error)
inline constexpr int kIoBadData = 21;       // a character that the edit descriptor cannot read
inline constexpr int kIoTypeMismatch = 22;  // item type and data edit descriptor do not fit
inline constexpr int kIoNoDataEdit = 23;    // items remain but the format has no data edit descriptor
inline constexpr int kIoOverflow = 24;      // a number read does not fit its variable
inline constexpr int kIoOutputLimit = 25;   // the write would pass kMaxWriteRecords or kMaxWriteCharacters

// Bounds of one formatted write. Nested repeat counts of a slash, a literal or
// nX ("(999(999(999(999/))))") would otherwise write gigabytes; a write that
// reaches a bound stops with kIoOutputLimit, keeping the records written so
// far. Characters count every record's end as one.
inline constexpr std::size_t kMaxWriteRecords = std::size_t{1} << 20;     // 1048576
inline constexpr std::size_t kMaxWriteCharacters = std::size_t{1} << 24;  // 16777216

// ---------------------------------------------------------------------------
// Format: a parsed format text.
// Accepted (case-insensitive, blanks ignored outside literals, with or without
// the outer parentheses, items separated by commas; a comma may be left out
// after '/', ':', kP and a literal as Fortran allows):
//   Iw  Iw.m  Fw.d  Ew.d  Ew.dEe  Dw.d  ESw.d[Ee]  ENw.d[Ee]  Gw.d  Gw.dEe
//   G0  Aw  A  Lw  nX  Tn  TLn  TRn  /  n/  :  kP  'lit'  "lit" ('' or ""
//   inside doubles the quote)  nHtext  S  SP  SS  BN  BZ,
//   repeat counts on data descriptors, '/' and groups: 3(i2,1x), 2(f8.3,/).
// I0, F0.d, E0.d, ES0.d, EN0.d and G0 give minimal widths on output; a bare
// I is I0, a bare G is G0, a bare L is L1; F, E, D, ES, EN need w.d. Input
// needs a width on every descriptor but A. Numbers in a format (w, d, repeat
// counts) are at most 1000, groups nest at most 32 deep, and a format whose
// repeat counts ask for more than 20 million steps stops with kIoBadFormat.
// Positioning past the last character (a trailing nX, TRn) writes nothing, as
// gfortran's records end; a later character fills the gap with blanks. T and
// TL may go back and overwrite.
// Format reversion: when items remain at the end of the format, a new record
// starts and the format resumes at the last top-level group (with its repeat
// count), or at the start when there is none. Output ends at the first data
// descriptor (or ':') that finds no item left; literals before it are written.
// kP applies to F (value times 10^k), E and D (k digits before the point) and
// to G when it switches to E, as in Fortran; on input F/E/G/D without an
// exponent in the field divide by 10^k.
// ---------------------------------------------------------------------------
class Format {
 public:
  enum class Op : std::uint8_t {
    I, F, E, D, ES, EN, G, A, L,         // data edit descriptors
    X, T, TL, TR, Slash, Colon, Scale,   // positioning and control
    Literal, SignPlus, SignDefault, BlankNull, BlankZero,
    GroupOpen, GroupClose,
  };
  // One compact descriptor. w = -1 means "no width given"; for Literal, m is
  // the offset and w the length of its text in the literal pool; for
  // GroupOpen, m is the index one past its GroupClose, for GroupClose, m is the
  // index of its GroupOpen.
  struct Item {
    Op op = Op::X;
    std::int32_t repeat = 1;
    std::int32_t w = -1;
    std::int32_t d = -1;
    std::int32_t e = -1;
    std::int32_t m = -1;
  };

  Format() = default;
  // "(i3,2x,f8.3)" or "i3,2x,f8.3". A malformed text gives !ok() and an
  // error message naming the column; transfers with it return kIoBadFormat.
  static Format parse(std::string_view text);
  // The same from this thread's cache of the texts it has parsed (each
  // parsed once; at most kCachedFormats, the cache cleared when full). The
  // reference holds until this thread's next call.
  static const Format& cached(std::string_view text);
  static constexpr std::size_t kCachedFormats = 512;

  bool ok() const noexcept { return error_.empty(); }
  const std::string& error() const noexcept { return error_; }
  std::span<const Item> items() const noexcept { return items_; }
  std::string_view literal(const Item& it) const noexcept {
    return std::string_view(pool_).substr(static_cast<std::size_t>(it.m), static_cast<std::size_t>(it.w));
  }
  // Index where format reversion resumes, and whether the format holds any
  // data edit descriptor.
  std::size_t reversion_start() const noexcept { return reversion_; }
  bool has_data_edit() const noexcept { return has_data_; }
  bool reversion_has_data_edit() const noexcept { return reversion_has_data_; }

 private:
  std::vector<Item> items_;
  std::string pool_;
  std::string error_;
  std::size_t reversion_ = 0;
  bool has_data_ = false;
  bool reversion_has_data_ = false;
  friend struct FormatParser;
};

// ---------------------------------------------------------------------------
// Output items. Integers, reals, texts and logicals; a float keeps float
// semantics for G0 and list-directed output. A text item refers to the
// caller's characters: keep them alive during the call (temporaries in the
// braced list are). Integer items under F, E, ES, EN, D are converted to
// double (a convenience that Fortran lacks); G with an integer is Iw, with a
// logical Lw, with a text Aw. Other mismatches (a real under I, a number under
// A or L) write asterisks and give kIoTypeMismatch.
// ---------------------------------------------------------------------------
class OutItem {
 public:
  // int (and shorter) keep INTEGER(4) list-directed layout, long and long long INTEGER(8).
  using Value = std::variant<long long, int, double, float, std::string_view, bool>;
  OutItem(int v) noexcept : value(v) {}  // NOLINT: implicit by design
  OutItem(long v) noexcept : value(static_cast<long long>(v)) {}  // NOLINT
  OutItem(long long v) noexcept : value(v) {}                     // NOLINT
  OutItem(unsigned v) noexcept : value(static_cast<long long>(v)) {}  // NOLINT
  OutItem(unsigned long v) noexcept : value(clamp_unsigned(v)) {}     // NOLINT
  OutItem(unsigned long long v) noexcept : value(clamp_unsigned(v)) {}  // NOLINT
  OutItem(short v) noexcept : value(static_cast<int>(v)) {}       // NOLINT
  OutItem(double v) noexcept : value(v) {}                        // NOLINT
  OutItem(float v) noexcept : value(v) {}                         // NOLINT
  OutItem(bool v) noexcept : value(v) {}                          // NOLINT
  OutItem(const char* s) noexcept : value(std::string_view(s)) {}  // NOLINT
  OutItem(std::string_view s) noexcept : value(s) {}              // NOLINT
  OutItem(const std::string& s) noexcept : value(std::string_view(s)) {}  // NOLINT
  OutItem(char) = delete;  // a character is a text of length 1: pass a string_view
  Value value;

 private:
  static long long clamp_unsigned(unsigned long long v) noexcept {
    return v > 9223372036854775807ULL ? 9223372036854775807LL : static_cast<long long>(v);
  }
};

// Records joined by '\n' (no trailing '\n'). A bad format gives "".
std::string write(const Format& f, std::initializer_list<OutItem> items);
std::string write(const Format& f, std::span<const OutItem> items);
// The same with the status (0, kIoBadFormat, kIoTypeMismatch, kIoNoDataEdit,
// kIoOutputLimit); out receives the text written so far.
int write(std::string& out, const Format& f, std::span<const OutItem> items);
std::vector<std::string> write_records(const Format& f, std::span<const OutItem> items);
std::vector<std::string> write_records(const Format& f, std::initializer_list<OutItem> items);
// Writes the records to a unit (units.h); returns the first non-zero status.
int write(int unit, const Format& f, std::initializer_list<OutItem> items);
int write(int unit, const Format& f, std::span<const OutItem> items);
// Convenience forms that take format_text from this thread's cache of parsed
// formats (Format::cached).
std::string write(std::string_view format_text, std::initializer_list<OutItem> items);
int write(int unit, std::string_view format_text, std::initializer_list<OutItem> items);

// ---------------------------------------------------------------------------
// Input targets. std::string*: its current size() is the variable's length;
// Aw reads as Fortran does (w >= len takes the rightmost len characters of
// the field, w < len pads the field with blanks); A without w takes len
// characters. With size() == 0 the variable takes the field as it is (A
// without w: the rest of the record). std::span<char> is a fixed-length
// variable (e.g. a FixedText's data()).
// Reading rules (gfortran's for internal and sequential formatted reads,
// BLANK='NULL'): blanks inside a numeric field are ignored, a blank field
// reads as zero, characters beyond the end of the record read as blanks
// (PAD='YES'); Fw.d without a point in the field implies d decimals
// ("12345" in F5.2 is 123.45); an exponent may be "E+3", "D-3", "+3" or
// "-3" ("1.0+3"); BZ makes blanks zeros; a field with only a sign reads as 0
// for a real (an error for an integer), as gfortran reads it. Iw reads into
// int or long long (out of range: kIoOverflow); F, E, D, G, ES, EN read into
// float or double; G also reads integers, logicals and texts; L takes an
// optional '.', then T or F (the rest of the field is ignored; a blank field
// is an error as in gfortran); A reads texts. A bad character gives
// kIoBadData; the items before it keep the values read, the failing item and
// those after it keep their old values. Differences from gfortran, made on
// purpose: an exponent with no digits before it ("e1") is bad data (gfortran
// reads 0), and a value beyond the range of its variable ("1e400") gives
// kIoOverflow (gfortran stores an infinity); values below the smallest
// denormal read as zero as in gfortran.
// ---------------------------------------------------------------------------
using InItem = std::variant<int*, long long*, float*, double*, std::string*, bool*, std::span<char>>;

int read(const Format& f, std::string_view record, std::initializer_list<InItem> items);
int read(const Format& f, std::string_view record, std::span<const InItem> items);
// Multi-record formats ('/' or reversion) take further records in turn;
// running out of records gives kIostatEnd.
int read(const Format& f, std::span<const std::string> records, std::initializer_list<InItem> items);
int read(const Format& f, std::span<const std::string> records, std::span<const InItem> items);
// Reads the record(s) from a unit: kIostatEnd at end of file. As in Fortran a
// read takes at least one record, and the whole of each record it starts.
int read(int unit, const Format& f, std::initializer_list<InItem> items);
int read(int unit, const Format& f, std::span<const InItem> items);
int read(std::string_view format_text, std::string_view record, std::initializer_list<InItem> items);

namespace detail {
// Shared with the list-directed layer.
void put_list_real(std::string& out, double v, bool is_float);
// Reads a real from a numeric field (blanks already removed or mapped):
// d implied decimals when there is no point, scale k when no exponent.
// Returns 0, kIoBadData or kIoOverflow.
int read_real(std::string_view field, int d, int k, double& value);
int read_real(std::string_view field, int d, int k, float& value);
int read_integer(std::string_view field, long long lo, long long hi, long long& value);
// Assigns text to a character target by Fortran's assignment rules.
void assign_text(std::string& target, std::string_view text);
void assign_text(std::span<char> target, std::string_view text);
}  // namespace detail

}  // namespace tavelox::textio

#endif
