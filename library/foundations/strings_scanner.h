// Strings module: the free-format line scanner. FindFMT checks a line of blank-
// separated fields against a field-type text ("iiiifff": I integer, F real, 1-9 / A-E
// text of at most 1-9 / 10-14 characters) and builds the format text ('(i3,tr2,a2,f5.0)')
// covering each field's columns; its outcome is the public state below, not Strings_Error.
#ifndef TAVELOX_FOUNDATIONS_STRINGS_SCANNER_H
#define TAVELOX_FOUNDATIONS_STRINGS_SCANNER_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"

namespace tavelox::strings {

inline constexpr int kFindFMTMessageLines = 5;
inline constexpr std::size_t kFindFMTMessageLength = 132;
inline constexpr std::size_t kFindFMTErrorTextLength = 48;

// The message lines of the last failure, line k in line[k - 1]. The record holds
// five lines: a line appended to a full record replaces the fifth, so the newest
// message (the check line, the end-of-file line, a caller's own line) is always
// the last one shown.
struct FindFMT_Message_Record {
  int count = 0;
  std::array<textio::FixedText<kFindFMTMessageLength>, kFindFMTMessageLines> line;

  friend bool operator==(const FindFMT_Message_Record&, const FindFMT_Message_Record&) = default;
};

// 0 no error; -1 end of file while a line was sought; 1..12 the scanner's errors;
// -100 - s a read failure with the file layer's status s. Callers (the control-file
// reader, the run set-up) set codes of their own in it too.
inline thread_local int FindFMT_Error_Code = 0;
// Lines taken so far: every line read from the file (comments and blank lines
// included), one per call on a line held in memory.
inline thread_local int FindFMT_Line_Count = 0;
inline thread_local FindFMT_Message_Record FindFMT_Messages;

// The scanner as at program start: no error, no lines counted, no messages.
inline void Reset_FindFMT_State() noexcept {
  FindFMT_Error_Code = 0;
  FindFMT_Line_Count = 0;
  FindFMT_Messages = {};
}

// The texts of the codes -2..12 (48 characters each when blank-padded); indexing
// gives the entry without trailing blanks, and "" outside -2..12.
struct FindFMT_Error_Text_Table {
  static constexpr int kFirst = -2;
  static constexpr int kLast = 12;
  std::array<std::string_view, kLast - kFirst + 1> entry;

  constexpr std::string_view operator[](int code) const noexcept {
    return code < kFirst || code > kLast ? std::string_view{} : entry[static_cast<std::size_t>(code - kFirst)];
  }
};

inline constexpr FindFMT_Error_Text_Table FindFMT_Error_Texts{{
    "FindFMT: data line read error nber:",
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
}};

// Takes the next significant line (read from unit when unit >= 1, skipping and
// counting lines that are blank or start with '!' or '#'; else the caller's line)
// and writes the format text of its fields into format_text, whose size() is its
// length. line is in/out: a record read is cut or padded to line.size(), and tabs
// standing between fields come back as blanks. Every line read is echoed to
// echo_unit (without trailing blanks) when that is >= 1. The outcome is in
// FindFMT_Error_Code; after a nonzero code format_text must not be used.
void FindFMT(int unit, std::string& line, std::string_view field_types, std::string& format_text,
             std::optional<int> echo_unit = std::nullopt);

// At the opening or repositioning of a file: the line counter becomes start and
// the message record is emptied; the error code is left as it is.
void FindFMT_Start(int start = 0);

// For callers that read lines of the same file by other means.
void FindFMT_Add_Lines(int n);

// Rewrites message lines 1 to 3 from FindFMT_Error_Code, the line and the
// position (1-based, 0 = no character at fault) of the failing character: the
// code's text, the quoted line and a caret under the character.
void FindFMT_Error_Report(std::string_view line, int position);

// Appends one line to FindFMT_Messages under the five-line rule above; for the
// callers that report their own failures through the scanner's channel.
void append_findfmt_message(std::string_view text);

}  // namespace tavelox::strings

#endif
