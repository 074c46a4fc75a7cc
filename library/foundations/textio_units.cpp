// Logical units over whole-file memory texts (reading) and stdio files
// (writing). Reading a whole file at open time keeps backspace and rewind
// trivial; the suite's data files are at most tens of megabytes.
#include "foundations/textio_units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/os_files.h"

namespace tavelox::textio {
namespace {

enum class Kind { Closed, ReadText, ReadStdin, WriteFile, WriteCapture, WriteStdout };

struct Unit {
  Kind kind = Kind::Closed;
  std::string path;       // the file's own name
  std::string temp_path;  // Write files: the name written until the close
  std::string text;       // ReadText: the contents; WriteCapture: what was written
  std::size_t pos = 0;    // ReadText: start of the next record
  std::vector<std::size_t> starts;  // ReadText: starts of the records read so far
  bool at_end = false;    // ReadText: the end of file was met
  std::FILE* fp = nullptr;
  std::unique_ptr<char[]> buffer;  // WriteFile: the stream's buffer, freed after its close
};

// The temporaries of the units writing files, where a signal that ends the
// program (an interrupt or a quit from the keyboard, a termination, a
// hang-up, a pipe whose reader went, a file past the size limit) takes them
// away before the program goes: fixed memory the handler reads without
// a lock or an allocation. A name is marked in use only once written whole,
// and unmarked before its file is renamed or removed.
constexpr std::size_t kTemporaryNameMax = 4096;
struct Temporary_Name {
  volatile std::sig_atomic_t used = 0;
  char path[kTemporaryNameMax];
};
Temporary_Name temporaries[kMaxUnit + 1];

// The same signals as the run folders' (platform::os), whose folders the
// handler here takes away too.
constexpr bool same_ending_signals() {
  if (std::size(kEndingSignals) != std::size(platform::os::kEndingSignals)) return false;
  for (std::size_t k = 0; k < std::size(kEndingSignals); ++k)
    if (kEndingSignals[k] != platform::os::kEndingSignals[k]) return false;
  return true;
}
static_assert(same_ending_signals());

extern "C" void drop_temporaries_and_end(int signal_number) {
  for (Temporary_Name& t : temporaries)
    if (t.used != 0) ::unlink(t.path);
  // The run folders go too, and the program then ends by the signal, as it
  // would have without us.
  platform::os::platform_os_end_by_signal(signal_number);
}

// At each file opened for writing: the handler for each ending signal the
// program leaves at its default or to the run folders' handler, which this
// one stands for (one it handles itself or ignores stays its own). Not at
// the first file alone: a signal ignored while that file was opened (a
// write past a size limit, say) and given back to its default since then
// would end the program with its temporaries left behind.
void watch_ending_signals() { platform::os::watch_ending_signals(&drop_temporaries_and_end); }

// The name is kept whole from the root, so that a program that changes its
// folder while it writes still finds its temporaries.
void note_temporary(int unit, const std::string& path) {
  Temporary_Name& t = temporaries[static_cast<std::size_t>(unit)];
  t.used = 0;
  std::error_code ec;
  std::string whole = std::filesystem::absolute(path, ec).string();
  if (ec) whole = path;
  if (whole.size() >= kTemporaryNameMax) return;
  std::memcpy(t.path, whole.c_str(), whole.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t.used = 1;
}

void forget_temporary(int unit) { temporaries[static_cast<std::size_t>(unit)].used = 0; }

class UnitTable {
 public:
  UnitTable() { connect_standard(); }
  ~UnitTable() {
    for (int u = kMinUnit; u <= kMaxUnit; ++u) close(u);
  }
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  Unit* get(int unit) noexcept {
    if (unit < kMinUnit || unit > kMaxUnit) return nullptr;
    return &units_[static_cast<std::size_t>(unit)];
  }

  int close(int unit) {
    Unit* u = get(unit);
    if (u == nullptr) return kIoBadUnit;
    int status = 0;
    if (u->kind == Kind::WriteFile) {
      // A refused write (the stream keeps its error) leaves a file with a
      // piece missing, whatever the last flush does: it does not replace
      // the file of its name.
      if (std::ferror(u->fp) != 0) status = kIoWriteFailed;
      if (std::fclose(u->fp) != 0) status = kIoWriteFailed;
      if (!u->temp_path.empty()) {
        forget_temporary(unit);
        if (status != 0) {
          std::remove(u->temp_path.c_str());
        } else if (!platform::os::replace_file(u->temp_path, u->path)) {
          status = kIoCloseFailed;
        }
      }
    } else if (u->kind == Kind::WriteStdout) {
      std::fflush(stdout);
    }
    *u = Unit{};
    if (unit == kStdIn) u->kind = Kind::ReadStdin;
    if (unit == kStdOut) u->kind = Kind::WriteStdout;
    return status;
  }

  // Before standard input is read: what was written so far shows on
  // standard output (a prompt written as a whole record, into a pipe) and in
  // the files written in place (a log followed as the program waits). A
  // staged file shows nothing before its close, so it is left alone.
  void flush_shown() {
    std::fflush(stdout);
    for (Unit& u : units_)
      if (u.kind == Kind::WriteFile && u.temp_path.empty()) std::fflush(u.fp);
  }

  int abandon(int unit) {
    Unit* u = get(unit);
    if (u == nullptr) return kIoBadUnit;
    if (u->kind == Kind::WriteFile && !u->temp_path.empty()) {
      forget_temporary(unit);
      std::fclose(u->fp);
      std::remove(u->temp_path.c_str());
      *u = Unit{};
      return 0;
    }
    if (u->kind == Kind::WriteFile) return close(unit);
    return 0;
  }

 private:
  void connect_standard() {
    units_[kStdIn].kind = Kind::ReadStdin;
    units_[kStdOut].kind = Kind::WriteStdout;
  }
  std::array<Unit, kMaxUnit + 1> units_{};
};

UnitTable& table() {
  static UnitTable t;
  return t;
}

bool read_whole_file(const std::string& path, std::string& out) {
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return false;
  out.clear();
  std::array<char, 65536> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), fp)) > 0) out.append(buf.data(), n);
  const bool ok = std::ferror(fp) == 0;
  std::fclose(fp);
  return ok;
}

void strip_line_end(std::string& record) {
  if (!record.empty() && record.back() == '\n') record.pop_back();
  if (!record.empty() && record.back() == '\r') record.pop_back();
}

}  // namespace

int open_unit(int unit, std::string_view path, OpenMode mode) {
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  if (u->kind != Kind::Closed) table().close(unit);
  std::string name(path);
  switch (mode) {
    case OpenMode::Read: {
      std::string text;
      if (directory_exists(name) || !read_whole_file(name, text)) return kIoOpenFailed;
      u->kind = Kind::ReadText;
      u->text = std::move(text);
      break;
    }
    case OpenMode::Write: {
      // A device or a pipe is written as it stands. A file the program may
      // not write in place (or a folder) is refused at the close, as a
      // refused write is: the program writes its other files first.
      if (platform::os::write_access(name) == platform::os::Write_Access::In_Place) {
        std::FILE* fp = std::fopen(name.c_str(), "wb");
        if (fp == nullptr) return kIoOpenFailed;
        u->kind = Kind::WriteFile;
        u->fp = fp;
        break;
      }
      // A new file of a name no other unit, run or user has (two units
      // writing the same name get two), never a file or link already there.
      std::string temp;
      std::FILE* fp = platform::os::create_temporary_beside(name, temp);
      if (fp == nullptr) return kIoOpenFailed;
      // Nothing reads the temporary file before the unit closes: a buffer
      // of 64 KiB (the default is a block) writes a listing in a sixteenth
      // of the calls. The buffer is the unit's own: the C library takes a
      // size only with the memory.
      constexpr std::size_t kBuffer = std::size_t{1} << 16;
      u->buffer = std::make_unique<char[]>(kBuffer);
      std::setvbuf(fp, u->buffer.get(), _IOFBF, kBuffer);
      u->kind = Kind::WriteFile;
      u->fp = fp;
      u->temp_path = std::move(temp);
      watch_ending_signals();
      note_temporary(unit, u->temp_path);
      break;
    }
    case OpenMode::Append: {
      std::FILE* fp = std::fopen(name.c_str(), "ab");
      if (fp == nullptr) return kIoOpenFailed;
      u->kind = Kind::WriteFile;
      u->fp = fp;
      break;
    }
  }
  u->path = std::move(name);
  return 0;
}

int open_unit_text(int unit, std::string text) {
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  if (u->kind != Kind::Closed) table().close(unit);
  u->kind = Kind::ReadText;
  u->text = std::move(text);
  return 0;
}

int open_unit_capture(int unit) {
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  if (u->kind != Kind::Closed) table().close(unit);
  u->kind = Kind::WriteCapture;
  return 0;
}

std::string captured_text(int unit) {
  Unit* u = table().get(unit);
  return (u != nullptr && u->kind == Kind::WriteCapture) ? u->text : std::string();
}

int out_of_memory_stop(std::string_view program) noexcept {
  for (int u = kMinUnit; u <= kMaxUnit; ++u) abandon_unit(u);
  std::fflush(stdout);
  // No allocation: the memory is gone.
  std::fputs(" => Not enough memory: ", stderr);
  std::fwrite(program.data(), 1, program.size(), stderr);
  std::fputs(" stops\n", stderr);
  return 1;
}

int close_unit(int unit) { return table().close(unit); }

int abandon_unit(int unit) { return table().abandon(unit); }

void Reset_Units() {
  for (int unit = kMinUnit; unit <= kMaxUnit; ++unit)
    if (unit_is_open(unit)) table().close(unit);
}

bool unit_is_open(int unit) noexcept {
  Unit* u = table().get(unit);
  return u != nullptr && u->kind != Kind::Closed;
}

std::string unit_name(int unit) {
  Unit* u = table().get(unit);
  return u == nullptr ? std::string() : u->path;
}

int read_record(int unit, std::string& record) {
  record.clear();
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  switch (u->kind) {
    case Kind::Closed:
      return kIoNotOpen;
    case Kind::ReadText: {
      if (u->pos >= u->text.size()) {
        u->at_end = true;
        return kIostatEnd;
      }
      const std::size_t nl = u->text.find('\n', u->pos);
      const std::size_t end = nl == std::string::npos ? u->text.size() : nl + 1;
      record.assign(u->text, u->pos, end - u->pos);
      u->starts.push_back(u->pos);
      u->pos = end;
      strip_line_end(record);
      return 0;
    }
    case Kind::ReadStdin: {
      table().flush_shown();
      int c = 0;
      bool any = false;
      while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        record.push_back(static_cast<char>(c));
      }
      if (!any) return kIostatEnd;
      if (!record.empty() && record.back() == '\r') record.pop_back();
      return 0;
    }
    default:
      return kIoWrongMode;
  }
}

namespace {

// A record (line_end: the line ends with it) or a prompt text on a unit.
int put_text(int unit, std::string_view text, bool line_end) {
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  switch (u->kind) {
    case Kind::Closed:
      return kIoNotOpen;
    case Kind::WriteCapture:
      u->text.append(text);
      if (line_end) u->text.push_back('\n');
      return 0;
    case Kind::WriteFile:
    case Kind::WriteStdout: {
      std::FILE* fp = u->kind == Kind::WriteFile ? u->fp : stdout;
      if (std::fwrite(text.data(), 1, text.size(), fp) != text.size()) return kIoWriteFailed;
      if (line_end && std::fputc('\n', fp) == EOF) return kIoWriteFailed;
      if (!line_end && fp == stdout) std::fflush(stdout);
      return 0;
    }
    default:
      return kIoWrongMode;
  }
}

}  // namespace

int write_record(int unit, std::string_view record) { return put_text(unit, record, true); }

int write_text(int unit, std::string_view text) { return put_text(unit, text, false); }

int backspace_unit(int unit) {
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  if (u->kind == Kind::Closed) return kIoNotOpen;
  if (u->kind != Kind::ReadText) return kIoCannotSeek;
  if (u->at_end) {
    u->at_end = false;  // before the end-of-file mark: the next read meets it again
    return 0;
  }
  if (!u->starts.empty()) {
    u->pos = u->starts.back();
    u->starts.pop_back();
  }
  return 0;
}

int rewind_unit(int unit) {
  Unit* u = table().get(unit);
  if (u == nullptr) return kIoBadUnit;
  if (u->kind == Kind::Closed) return kIoNotOpen;
  if (u->kind != Kind::ReadText) return kIoCannotSeek;
  u->pos = 0;
  u->starts.clear();
  u->at_end = false;
  return 0;
}

bool file_exists(std::string_view path) {
  struct stat st {};
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(std::string_view path) {
  struct stat st {};
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tavelox::textio
