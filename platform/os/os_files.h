// File and environment services of the platform layer that the programs'
// run-file and settings code needs: existence tests, creating a missing file
// without touching an existing one, the working directory, copying, deleting
// and listing files, making directories, and setting the environment (for
// child processes and for tests). POSIX calls underneath; these are also the
// native forms of the shell built-ins the programs used ("copy", "del", "cls").
#ifndef PLATFORM_OS_FILES_H
#define PLATFORM_OS_FILES_H

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// True when path names an existing regular file (a directory is not a file).
bool file_exists(std::string_view path);
bool directory_exists(std::string_view path);

// Creates an empty file when none of that name exists; an existing file is
// left as it is (never emptied). False when neither holds afterwards.
bool create_file_if_missing(std::string_view path);

// The current working directory ("" when it cannot be read) and changing it.
std::string current_directory();
bool change_directory(std::string_view path);

// Sets (or, with nothing, removes) an environment variable; false on failure.
bool set_env(std::string_view name, const std::optional<std::string>& value);

// Copies a regular file over target (replaced when it exists), with the
// source's permissions. The copy is written under a temporary name beside
// target and renamed, so target is never left half written; copying a file
// onto itself succeeds untouched. As writing target in place would: a link
// stays a link and its file takes the copy, a device or a pipe takes the
// contents, and a file the program may not write (or a folder) is left as
// it is (false).
bool copy_file(std::string_view source, std::string_view target);

// How a file may be written as writing it in place would: Replace when no
// file has the name yet or it is a regular file the program may write (the
// file is written under a temporary name and given the name by
// replace_file); In_Place for a device or a pipe (written as it stands);
// Refused for a folder or a file the program may not write. A symbolic link
// stands for the file at the end of its chain.
enum class Write_Access { Replace, In_Place, Refused };
Write_Access write_access(std::string_view target);

// Gives a file written under a temporary name (beside target) the name
// target, leaving target as writing it in place would have: a target that
// write_access refuses stays as it is; a device or a pipe takes the written
// contents (the written file then goes); the new file takes
// an existing target's permissions (and its owner and group where the
// program may give them), so a file kept from others stays kept; a symbolic
// link stays a link and the file at its end takes the new contents. The
// written file is removed when it does not take the name (false).
bool replace_file(std::string_view written, std::string_view target);

// Deletes a file (not a directory); false when nothing was deleted.
bool delete_file(std::string_view path);

// Makes a directory and any missing parents; true when it exists afterwards.
bool make_directory(std::string_view path);

// Names (without the directory) of the regular files in directory whose
// names match pattern, sorted by byte value. Pattern: "*" any run of
// characters, "?" one character, otherwise exact (case-sensitive); "" or "*"
// matches every name. Several patterns may be joined with ";" ("*.dat;*.xy").
std::vector<std::string> list_files(std::string_view directory, std::string_view pattern = "*");
// Sub-directories of directory in the same way ("." and ".." left out).
std::vector<std::string> list_directories(std::string_view directory, std::string_view pattern = "*");
// The matching rule of the lists, for one pattern without ";".
bool name_matches(std::string_view name, std::string_view pattern) noexcept;

// The size in bytes of a regular file; nothing for a missing file or a directory.
std::optional<std::uint64_t> file_size(std::string_view path);
// The modification time of a file or directory in seconds since 1970-01-01
// 00:00 UTC; nothing when it cannot be read.
std::optional<std::int64_t> file_time(std::string_view path);
// The folder for temporary files: TMPDIR when it names a directory, else
// "/tmp"; never with a trailing '/' (except the root itself).
std::string temporary_folder();
// Makes a new folder of this run of the program under the temporary folder:
// name, "_", the process number, "_" and six characters of its own (e.g.
// /tmp/toolbar_icons_4711_Qx3b9Z), open to the run's user alone. No other
// run, nor another user of a shared temporary folder, can have made it or
// put files or links in it beforehand, as a name foreseen from the process
// number could; two runs never share, nor remove, each other's files. ""
// when it cannot be made (the temporary folder full or closed to writing).
std::string make_run_temporary_folder(std::string_view name);

// The signals whose default ends the program: an interrupt and a quit from
// the keyboard, a termination, a hang-up (a desktop session that ends), a
// pipe whose reader went, a file past the size limit. A program ended by
// one of them that it leaves at its default takes its run folders away
// with the files in them as it goes (the handler each run folder sets,
// platform_os_end_by_signal, or one of a layer above that calls
// remove_run_temporary_folders); one it handles or ignores is its own.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
// Removes every run folder made so far that is still there, with the files
// and empty folders in it; only calls a signal handler may make.
void remove_run_temporary_folders() noexcept;
// The run folders' own handler: removes them, then ends the program by the
// signal as its default would have (a layer's handler ends with it too).
extern "C" void platform_os_end_by_signal(int signal_number);
// Sets handler for each ending signal the program leaves at its default or
// to platform_os_end_by_signal (one it handles itself or ignores stays its
// own).
void watch_ending_signals(void (*handler)(int)) noexcept;

// Creates and opens for writing ("wb") a new file under a temporary name
// beside target: target, ".tmp" and the process number, with "_2", "_3", ...
// after it while that name is taken. An existing file of the name is never
// opened (so never emptied) and a link there is never followed: a file or
// link another user left in a folder both may write stands in for nothing.
// The file's permissions are those fopen gives (0666 less the umask). The
// stream, with its name in name, or nullptr (errno tells why).
std::FILE* create_temporary_beside(std::string_view target, std::string& name);

// Writes bytes whole as the file target: under a new temporary name beside
// it (create_temporary_beside), which takes target's name (replace_file)
// only once every byte went out and the file closed. False on any failure,
// with the temporary gone, target as it was and errno telling why.
bool write_file_whole(std::string_view target, std::string_view bytes);

// Clears a terminal: the escape sequence for "home, erase screen" when out
// is a terminal, nothing otherwise (a log file stays clean).
void clear_screen(std::FILE* out = stdout);

}  // namespace platform::os

#endif
