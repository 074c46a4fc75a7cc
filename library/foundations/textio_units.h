// Numbered logical units 1..499 mapped to text files, memory texts or the
// standard streams (5 = standard input, 6 = standard output, both connected
// from the start). Records are lines; a CR before the line end is stripped so
// that files written on Windows read the same. I/O status follows iostat:
// 0 success, kIostatEnd (-1) end of file, a positive code for an error.
// A file opened with OpenMode::Write is written under a temporary name and
// renamed onto its own name when the unit is closed (or the program exits), so
// an interrupted run never leaves a half-written file in place of a good one;
// a program ended by one of kEndingSignals that it leaves at its default
// takes its temporaries away as it goes. The file keeps
// what writing in place would have kept: a file the program may not write
// is not replaced (the close fails), a rewritten file keeps its
// permissions, a symbolic link stays one, and a device or a pipe is written
// as it stands.
#ifndef TAVELOX_FOUNDATIONS_UNITS_H
#define TAVELOX_FOUNDATIONS_UNITS_H

#include <csignal>
#include <string>
#include <string_view>

namespace tavelox::textio {

// The signals whose default ends the program and after which the units take
// their temporaries away: an interrupt and a quit from the keyboard, a
// termination, a hang-up, a pipe whose reader went (a listing piped into a
// pager that was left), a file past the size limit.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

inline constexpr int kMinUnit = 1;
inline constexpr int kMaxUnit = 499;
inline constexpr int kStdIn = 5;
inline constexpr int kStdOut = 6;

inline constexpr int kIostatEnd = -1;
// Positive status codes.
inline constexpr int kIoBadUnit = 1;       // unit number outside 1..499
inline constexpr int kIoNotOpen = 2;       // no file attached to the unit
inline constexpr int kIoOpenFailed = 3;    // the file could not be opened or created
inline constexpr int kIoWrongMode = 4;     // reading a unit opened for writing, or the reverse
inline constexpr int kIoWriteFailed = 5;   // the file layer refused the write
inline constexpr int kIoCannotSeek = 6;    // backspace or rewind on standard input
inline constexpr int kIoCloseFailed = 7;   // the finished file could not replace the old one

enum class OpenMode {
  Read,    // an existing file, read from its start
  Write,   // a new file replacing any old one when the unit is closed
  Append,  // an existing or new file, written at its end
};

// Opens a file on a unit. A unit that is already open is closed first (as a
// Fortran OPEN on a connected unit with another file does).
int open_unit(int unit, std::string_view path, OpenMode mode);

// Attaches a text held in memory to a unit for reading, record by record.
int open_unit_text(int unit, std::string text);

// Attaches an empty memory text to a unit for writing; captured_text returns
// what was written (records joined by '\n', each ending in '\n'). Opening unit
// 6 this way captures standard output until the unit is closed.
int open_unit_capture(int unit);
std::string captured_text(int unit);

// Closes the unit; a Write file then replaces the file of its name, unless
// one of its writes was refused (a full disk): its temporary then goes, the
// file of its name stays as it was and the status is kIoWriteFailed (an
// Append file keeps what it added). Closing 5 or 6 reconnects the standard
// stream.
int close_unit(int unit);

// Closes a unit writing a file without keeping what it wrote: a Write
// file's temporary goes, so the file of its name (if any) stays as it was;
// an Append file is closed with what it added. Any other unit (reading, a
// memory text, the standard streams) is left as it is. For a file whose
// writing was cut short.
int abandon_unit(int unit);

// Closes every unit as close_unit does (5 and 6 reconnect to the standard
// streams): the table as at program start.
void Reset_Units();

// The last stop of a program whose memory ran out (a std::bad_alloc that no
// part of it handled, caught by its main): every unit writing a file is
// abandoned, so that the earlier files stay as they were, standard output is
// flushed, and standard error says " => Not enough memory: PROGRAM stops".
// Returns 1, the program's exit status.
int out_of_memory_stop(std::string_view program) noexcept;

bool unit_is_open(int unit) noexcept;
// The file name the unit is attached to ("" for memory texts and closed units).
std::string unit_name(int unit);

// Reads the next record into record (without its line end). At the end of the
// data returns kIostatEnd and leaves record empty.
int read_record(int unit, std::string& record);
int write_record(int unit, std::string_view record);
// Writes text without ending the record (a prompt); standard output is
// flushed so that the prompt shows before the answer is read.
int write_text(int unit, std::string_view text);
// Positions before the previous record (after an end of file: before the end).
int backspace_unit(int unit);
int rewind_unit(int unit);

bool file_exists(std::string_view path);
bool directory_exists(std::string_view path);

}  // namespace tavelox::textio

#endif
