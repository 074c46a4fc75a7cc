#include "platform/os/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::os {

bool file_exists(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> file_size(std::string_view path) {
  struct stat st {};
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::int64_t> file_time(std::string_view path) {
  struct stat st {};
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtime);
}

std::string temporary_folder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = t != nullptr ? std::string(t) : std::string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || !directory_exists(dir)) dir = "/tmp";
  return dir;
}

namespace {

// The run folders made, in fixed memory that a signal handler reads without
// a lock or an allocation: a name is marked in use once written whole.
// (A folder the program took away itself is simply not found again; its
// name, random, is not one another run makes.)
constexpr std::size_t kRunFolderMax = 32, kRunFolderName = 4096;
struct Run_Folder {
  volatile std::sig_atomic_t used = 0;
  char path[kRunFolderName];
};
Run_Folder run_folders[kRunFolderMax];
std::atomic<std::size_t> run_folders_taken{0};

void note_run_folder(const std::string& path) {
  const std::size_t k = run_folders_taken.fetch_add(1);
  if (k >= kRunFolderMax || path.size() >= kRunFolderName) return;
  std::memcpy(run_folders[k].path, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  run_folders[k].used = 1;
  // At every folder, not the first alone: a signal the program ignored for
  // a while (a write past a size limit, say) and gave back to its default
  // since then is watched again.
  watch_ending_signals(&platform_os_end_by_signal);
}

// The folder's entries (files, and folders left empty) then the folder,
// with system calls alone.
void remove_folder_now(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(alignof(dirent64)) char entries[4096];
  for (;;) {
    const ssize_t n = ::getdents64(fd, entries, sizeof entries);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(entries + at);
      at += d->d_reclen;
      const char* e = d->d_name;
      if (e[0] == '.' && (e[1] == '\0' || (e[1] == '.' && e[2] == '\0'))) continue;
      if (::unlinkat(fd, e, 0) != 0) ::unlinkat(fd, e, AT_REMOVEDIR);
    }
  }
  ::close(fd);
  ::rmdir(path);
}

}  // namespace

std::string make_run_temporary_folder(std::string_view name) {
  std::string folder = temporary_folder();
  if (folder.back() != '/') folder += '/';
  std::string path = folder + std::string(name) + "_" + std::to_string(static_cast<long>(::getpid())) + "_XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) return {};
  note_run_folder(path);
  return path;
}

void remove_run_temporary_folders() noexcept {
  for (Run_Folder& f : run_folders)
    if (f.used != 0) remove_folder_now(f.path);
}

extern "C" void platform_os_end_by_signal(int signal_number) {
  remove_run_temporary_folders();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void watch_ending_signals(void (*handler)(int)) noexcept {
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 ||
        (current.sa_handler != SIG_DFL && current.sa_handler != &platform_os_end_by_signal))
      continue;
    struct sigaction end {};
    end.sa_handler = handler;
    sigemptyset(&end.sa_mask);
    ::sigaction(signal_number, &end, nullptr);
  }
}

std::FILE* create_temporary_beside(std::string_view target, std::string& name) {
  name.clear();
  if (target.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string base = std::string(target) + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  // Names taken by this process's other files (or anything else) are passed
  // over; a thousand in a row means something else is wrong.
  for (int k = 1; k <= 1000; ++k) {
    std::string candidate = k == 1 ? base : base + "_" + std::to_string(k);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
      const int cause = errno;
      ::close(fd);
      ::unlink(candidate.c_str());
      errno = cause;
      return nullptr;
    }
    name = std::move(candidate);
    return f;
  }
  errno = EEXIST;
  return nullptr;
}

bool write_file_whole(std::string_view target, std::string_view bytes) {
  std::string temp;
  std::FILE* f = create_temporary_beside(target, temp);
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int cause = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (ok) return replace_file(temp, target);
  ::unlink(temp.c_str());
  errno = cause;
  return false;
}

bool create_file_if_missing(std::string_view path) {
  if (path.empty()) return false;
  const std::string name(path);
  // O_EXCL: an existing file (even one created a moment ago by another
  // program) is never opened for writing, so never emptied.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST && file_exists(name);
}

std::string current_directory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool change_directory(std::string_view path) { return !path.empty() && ::chdir(std::string(path).c_str()) == 0; }

bool set_env(std::string_view name, const std::optional<std::string>& value) {
  const std::string n(name);
  if (n.empty() || n.find('=') != std::string::npos) return false;
  if (value) return ::setenv(n.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(n.c_str()) == 0;
}

namespace {

// Writes all of n bytes, retrying short writes and interrupted calls.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool copy_contents(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return true;
    if (!write_all(out, buf.data(), static_cast<std::size_t>(r))) return false;
  }
}

std::vector<std::string> list_entries(std::string_view directory, std::string_view pattern, bool want_dirs) {
  std::vector<std::string> out;
  const std::string dir(directory.empty() ? std::string_view(".") : directory);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  std::vector<std::string_view> patterns;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = pattern.find(';', start);
    std::string_view p = pattern.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    if (!p.empty() || patterns.empty()) patterns.push_back(p);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    const std::string full = dir + "/" + std::string(name);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) continue;
    if (want_dirs ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    if (std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return name_matches(name, p); })) {
      out.emplace_back(name);
    }
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// The file a name stands for: the name itself, or the end of its chain of
// symbolic links (a link's relative text read from the link's folder): where
// a regular file behind links is renamed. Devices and pipes are told by the
// kernel's own walk (stat), which also follows the system's links of open
// files (/dev/stdout, /proc/self/fd/N) that have no path of text to read.
std::string link_end(std::string name) {
  constexpr int kMaxHops = 40;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string text(4096, '\0');
    const ssize_t n = ::readlink(name.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return name;
    text.resize(static_cast<std::size_t>(n));
    const std::size_t slash = name.rfind('/');
    if (text.front() != '/' && slash != std::string::npos) text.insert(0, name, 0, slash + 1);
    name = std::move(text);
  }
  return name;
}

Write_Access access_of(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? Write_Access::Replace : Write_Access::Refused;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Write_Access::Refused;
  }
  // The program's effective rights, as an open in place checks them.
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return Write_Access::Refused;
  return S_ISREG(st.st_mode) ? Write_Access::Replace : Write_Access::In_Place;
}

// A file's contents into a device or a pipe, as they stand.
bool write_through(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = out >= 0 && copy_contents(in, out);
  if (out >= 0) ok = ::close(out) == 0 && ok;
  ::close(in);
  return ok;
}

}  // namespace

bool copy_file(std::string_view source, std::string_view target) {
  if (source.empty() || target.empty()) return false;
  const std::string src(source);
  // The copy goes where writing the target in place would: through a link
  // to its file, never over a file the program may not write.
  const std::string given(target);
  struct stat s {};
  if (::stat(src.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  struct stat t {};
  if (::stat(given.c_str(), &t) == 0 && t.st_dev == s.st_dev && t.st_ino == s.st_ino) return true;
  const Write_Access access = access_of(given);
  if (access == Write_Access::Refused) return false;
  if (access == Write_Access::In_Place) return write_through(src, given);
  const std::string dst = link_end(given);
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string tmp = dst + ".XXXXXX";
  const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = copy_contents(in, out);
  ::fchmod(out, s.st_mode & 07777);
  ok = (::close(out) == 0) && ok;
  ::close(in);
  if (ok) ok = ::rename(tmp.c_str(), dst.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

Write_Access write_access(std::string_view target) {
  if (target.empty()) return Write_Access::Refused;
  return access_of(std::string(target));
}

bool replace_file(std::string_view written, std::string_view target) {
  const std::string from(written);
  const std::string given(target);
  // The written file goes on a failure, errno telling the failure's cause.
  const auto drop = [&from] {
    const int cause = errno;
    ::unlink(from.c_str());
    errno = cause;
    return false;
  };
  if (from.empty() || given.empty()) {
    errno = ENOENT;
    return false;
  }
  const Write_Access access = access_of(given);
  if (access == Write_Access::Refused) return drop();
  if (access == Write_Access::In_Place) {
    if (!write_through(from, given)) return drop();
    ::unlink(from.c_str());
    return true;
  }
  const std::string name = link_end(given);
  struct stat old {};
  if (::stat(name.c_str(), &old) == 0) {
    struct stat now {};
    if (::stat(from.c_str(), &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      // The owner and group where the program may give them (the
      // superuser), else the group alone where the program is one of it,
      // else the file stays the program's own, as one it made.
      const bool handed = ::chown(from.c_str(), old.st_uid, old.st_gid) == 0 ||
                          ::chown(from.c_str(), static_cast<uid_t>(-1), old.st_gid) == 0;
      static_cast<void>(handed);
    }
    if (::chmod(from.c_str(), old.st_mode & 0777) != 0) return drop();
  }
  if (::rename(from.c_str(), name.c_str()) == 0) return true;
  // A link's file on another file system takes a copy, itself renamed there.
  if (errno != EXDEV || !copy_file(from, name)) return drop();
  ::unlink(from.c_str());
  return true;
}

bool delete_file(std::string_view path) {
  if (path.empty()) return false;
  const std::string p(path);
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool make_directory(std::string_view path) {
  if (path.empty()) return false;
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return directory_exists(p);
}

bool name_matches(std::string_view name, std::string_view pattern) noexcept {
  if (pattern.empty()) return true;
  // Greedy matching with one back-track point per "*": linear in practice.
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> list_files(std::string_view directory, std::string_view pattern) {
  return list_entries(directory, pattern, false);
}

std::vector<std::string> list_directories(std::string_view directory, std::string_view pattern) {
  return list_entries(directory, pattern, true);
}

void clear_screen(std::FILE* out) {
  if (out == nullptr || ::isatty(::fileno(out)) == 0) return;
  std::fputs("\x1b[H\x1b[2J", out);
  std::fflush(out);
}

}  // namespace platform::os
