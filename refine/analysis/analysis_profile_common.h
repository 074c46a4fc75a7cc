// Shared pieces of the profile and plot files: a record writer over a text
// unit (one reused line buffer, no allocation per record once it has grown,
// failures reported through the run's error state naming the file), the
// decoding of packed reflection codes, the excluded-region test, the 2theta
// and time-of-flight corrections of a reflection position, the first line of
// the profile file and the per-pattern file names.
#ifndef REFINE_ANALYSIS_ANALYSIS_PROFILE_COMMON_H
#define REFINE_ANALYSIS_ANALYSIS_PROFILE_COMMON_H

#include <cstddef>
#include <string>
#include <string_view>

#include "refine/analysis/analysis_internal.h"
#include "refine/job/job_data.h"

namespace refine::analysis::detail {

// A packed reflection code: magnitude (l+128) + 256(k+128) + 65536(h+128) +
// 2^24 w + 2^27 p'; phases 9..16 negated with p' = phase - 8.
struct Decoded_Code {
  int phase = 1, h = 0, k = 0, l = 0, w = 0;
};
inline Decoded_Code decode_code(int code) noexcept {
  Decoded_Code d;
  d.phase = code_phase(code);
  // INT_MIN has no magnitude; no valid code comes near it.
  const long long c = code < 0 ? -static_cast<long long>(code) : static_cast<long long>(code);
  d.h = static_cast<int>((c / 65536) % 256) - 128;
  d.k = static_cast<int>((c / 256) % 256) - 128;
  d.l = static_cast<int>(c % 256) - 128;
  d.w = static_cast<int>((c / (1LL << 24)) % 8);
  return d;
}

// Writes records to a text unit through one line buffer. Open on a file of
// its own (written under a staging name and renamed when closed) or attach
// to a unit the caller opened. The first failing record stops the writing;
// finish() reports it once: run error text and a screen line naming the file.
class Record_Writer {
 public:
  Record_Writer() { line_.reserve(256); }
  Record_Writer(const Record_Writer&) = delete;
  Record_Writer& operator=(const Record_Writer&) = delete;
  ~Record_Writer();

  // A free unit from 60 up, the file replacing any of its name at close.
  bool open(const std::string& path);
  // A unit the caller opened and will close.
  void attach(int unit);

  // The cleared line buffer, to be filled and then written by put().
  std::string& line() noexcept {
    line_.clear();
    return line_;
  }
  void put() noexcept { put(line_); }
  void put(std::string_view record) noexcept;

  bool ok() const noexcept { return status_ == 0 && unit_ != 0; }
  const std::string& name() const noexcept { return name_; }
  // Closes an own file; reports a failure (once). True when all went well.
  bool finish();

 private:
  int unit_ = 0;
  bool own_ = false;
  bool reported_ = false;
  int status_ = 0;
  std::string name_;
  std::string line_;
};

// The graphics file g written to path in one pass (replacing it); false,
// reported, when it cannot be written.
bool Write_Graphics_File(const std::string& path, const Graphics_File& g);

// Reports that path could not be written: the run's error state and a screen
// line, once while that is the run's error.
void report_file_failure(std::string_view path);

// lower <= x <= upper for one of the pattern's excluded regions.
bool in_excluded_region(const job::Pattern_Control& pc, float x) noexcept;

// Set by the control-file reader for Job 1 or 3 and Ilo 3 or -2: cos 2theta
// instead of cos theta in the SyCos term.
inline bool geometry_flag(const job::Pattern_Control& pc) noexcept {
  return pc.Job == 1 || pc.Job == 3 || pc.Ilo == 3 || pc.Ilo == -2;
}

// Degrees to radians as the profile files divide them.
inline constexpr float kProfileDegrees = 57.2958f;

// Points of pattern n that the file writers may read (NPTS capped by TXV, Y, YC).
int pattern_points(int n) noexcept;
// Reflection rows of pattern n that IREFS and REFS hold, capping nrefl.
int pattern_reflection_rows(int n, int nrefl) noexcept;

// Element (i, n) of a point array, 0-based i and 1-based pattern, unchecked.
inline float at(const job::Dynamic_Array<float>& a, int i, int n) noexcept {
  return a(static_cast<std::size_t>(i), static_cast<std::size_t>(n - 1));
}
// REFS item (1-based) of reflection j (0-based) of pattern n.
inline float refs(int j, int item, int n) noexcept {
  return job::Job().Arrays.REFS(static_cast<std::size_t>(j), static_cast<std::size_t>(item - 1),
                                static_cast<std::size_t>(n - 1));
}
inline int irefs(int j, int n) noexcept {
  return job::Job().Arrays.IREFS(static_cast<std::size_t>(j), static_cast<std::size_t>(n - 1));
}
// IHKL of reflection j (0-based), 0 when the array does not hold it.
int ihkl(int j, int n) noexcept;

// The first line of a profile file: the title (without a leading "COMM"),
// two blanks and the cell text of phase 1, trailing blanks removed.
std::string profile_title_line(int n);

// The file code, "_" and n when the job has more than one pattern, and ext.
std::string pattern_file_name(std::string_view code, int n, std::string_view ext);

// Truncation of a real to an integer field value, clamped so that a huge
// value gives a field of asterisks instead of undefined behaviour.
inline long long trunc_field(float v) noexcept {
  if (!(v == v)) return 0;
  if (v >= 9.0e15f) return 9000000000000000LL;
  if (v <= -9.0e15f) return -9000000000000000LL;
  return static_cast<long long>(v);
}

}  // namespace refine::analysis::detail

#endif
