// The message module of the library, in two forms behind this one header.
// The window form (messages_window.cpp): information, warning, error,
// question and alert boxes (with the same message as a block of lines on a
// unit when one is given) and the "Info Window", through
// platform::ui::message_backend(). The console form (messages_console.cpp):
// plain lines on standard output or a unit, answers read from standard
// input. Both share the date-time stamp and the directory test
// (messages.cpp). A program links exactly one form: the target
// tavelox_messages brings the window form, or the console form for a target
// whose property TAVELOX_CONSOLE_MESSAGES is set. An error that asks to stop
// ends the program through platform::os::stop_program.
#ifndef TAVELOX_FOUNDATIONS_MESSAGES_H
#define TAVELOX_FOUNDATIONS_MESSAGES_H

#include <optional>
#include <string>
#include <string_view>

namespace tavelox::messages {

// The info window: open from the first Write_Info_Window to Close_Info_Window.
inline bool Info_Window_Open = false;
inline int Info_Window_Handle = -1;

// The module as at program start: no info window (the kit is not called).
inline void Reset_Messages_State() noexcept {
  Info_Window_Open = false;
  Info_Window_Handle = -1;
}

inline constexpr std::size_t kBoxTitleLength = 80;
inline constexpr std::size_t kFolderNameLength = 512;

// Box codes passed to the kit: button set, icon, default button.
inline constexpr int kButtonsOk = 0;
inline constexpr int kButtonsYesNo = 3;
inline constexpr int kIconStop = 1;
inline constexpr int kIconQuestion = 2;
inline constexpr int kIconExclamation = 3;
inline constexpr int kIconInformation = 4;
inline constexpr int kDefaultFirst = 1;

// Editor options of the info window for modes 0 and 1, and the further option.
inline constexpr int kInfoEditorMode0 = 0x80002C;
inline constexpr int kInfoEditorMode1 = 0x800024;
inline constexpr int kInfoEditorFurther = 4;

// Window: "Information Message" box; on the unit: "  ", "  " + message, "  ".
// Console: one line " => " + the whole message (trailing blanks kept) on the
// unit, standard output when absent.
void Write_Info_Message(std::string_view message, std::optional<int> unit = std::nullopt);

// Console: one line on standard output: "  " for a blank text; the text up
// to its last non-blank when column 1 or 2 is "="; otherwise " =>" directly
// followed by the trimmed text. Window: the same line in the info window.
void Write_Message_Line(std::string_view text);

// Console: a line holding one blank, then the text (when given) without a
// line end, then one line of standard input read and ignored. Window: an
// "Information Message" box with the text.
void Wait_Enter_Message(std::optional<std::string_view> text = std::nullopt);

// Console: the trimmed text as one line on standard output. Window: the same
// line in the info window.
void Write_Plain_Line(std::string_view text);

// "Warning Message" box; on the unit: " ****", " **** WARNING: " + message, " ****".
void Warning_Box(std::string_view message, std::optional<int> unit = std::nullopt);

// Console: " => Error in Subroutine: " + routine when given, then
// " => Message Error: " + message on the unit (standard output when absent);
// with stop true " => Fatal error: the program stops here." there, an empty
// line and " => Press <enter> to finish " on standard output, one line of
// input, and the program ends with status 1 (a failure).
// Window: "Error Message" box. With a unit: " ****", " **** ERROR: " + message,
// " ****", "  ", then " **** Subroutine: " + routine when given, and when
// stop is true an empty line, " **** The Program Will Stop Here." and a
// normal end of the program. Without a unit only the box is shown: nothing
// is written and the program goes on, whatever routine and stop say.
void Error_Stop_Message(std::string_view message, std::optional<int> unit = std::nullopt,
                        std::optional<std::string_view> routine = std::nullopt,
                        std::optional<bool> stop = std::nullopt);

// Yes/no question and alert boxes under the caller's title (cut at 80
// characters; blank when absent). Return the answer the kit reports.
int Question_Box(std::string_view message, std::optional<std::string_view> title = std::nullopt);
int Alert_Box(std::string_view message, std::optional<std::string_view> title = std::nullopt);

// Appends the trimmed text as the last line of the info window, opening it
// on first use (mode 0 or 1 choose the editor options; other modes leave the
// window without an editor).
void Write_Info_Window(std::string_view text, std::optional<int> mode = std::nullopt);
void Close_Info_Window();

// The local date and time: on the unit an empty line and
// " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss"; in *stamp (its current size is
// its length) "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss", padded or cut.
void Date_Time_Stamp(std::optional<int> unit = std::nullopt, std::string* stamp = nullptr);

// Whether a directory of that name exists; a trailing path separator is
// optional, a blank name gives false.
bool Folder_Present(std::string_view name);

}  // namespace tavelox::messages

#endif
