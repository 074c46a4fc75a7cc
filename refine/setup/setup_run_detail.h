// Internals of the pattern side of the run set-up: accessors of the point
// arrays and pattern slots, the stop helper, and a reader of free-format
// numbers over the records of a unit that keeps the line number for the
// messages about the auxiliary files users give us.
#ifndef REFINE_SETUP_SETUP_RUN_DETAIL_H
#define REFINE_SETUP_SETUP_RUN_DETAIL_H

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace refine::setup::run_detail {

namespace tio = tavelox::textio;

inline int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
inline int nph() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }
inline std::size_t ix(int n) { return static_cast<std::size_t>(n - 1); }

// Points of pattern n that the point arrays hold (NPTS cut to their extent).
inline int points_held(int n) {
  const auto& a = job::Job().Arrays;
  int m = std::max(0, job::Job().Sizes.NPTS[ix(n)]);
  for (const auto* arr : {&a.TXV, &a.BK}) {
    if (!arr->allocated() || arr->extent(1) < static_cast<std::size_t>(n)) return 0;
    m = std::min<int>(m, static_cast<int>(arr->extent(0)));
  }
  return m;
}
inline float& TXV(int i, int n) { return job::Job().Arrays.TXV(ix(i), ix(n)); }
inline float& BK(int i, int n) { return job::Job().Arrays.BK(ix(i), ix(n)); }
inline float& Yobs(int i, int n) { return job::Job().Arrays.Y(ix(i), ix(n)); }
inline float& VAR(int i, int n) { return job::Job().Arrays.VAR(ix(i), ix(n)); }
// Bk(n, k): background coefficient k of pattern n, in the global slots from kBackgroundFirst.
inline float Bk(int n, int k) { return job::Global_Slot(n, k + (job::global_slot::kBackgroundFirst - 1)).Value; }

inline std::string data_code(int n) { return std::string(job::Job().Files.Data_File_Names[ix(n)].trimmed()); }
inline std::string data_ext(int n) { return std::string(job::Job().Files.Data_File_Extensions[ix(n)].trimmed()); }

// Stops the run with the text; always false, for `return stop(...)`.
inline bool stop(std::string_view text) {
  job::Stop_Warning_Message(text, 1);
  return false;
}
inline std::string at_line(std::string_view file, int line) {
  return " (file " + std::string(file) + ", line " + std::to_string(line) + ")";
}

// Free-format numbers over the records of a unit: separators are blanks,
// tabs and commas; a "/" ends the read. Each token is read by the project's
// number reader, so "1.5D3", "+2" and ".5" are numbers and "abc" is not.
class Number_Reader {
 public:
  explicit Number_Reader(int unit, int line = 0) : unit_(unit), line_(line) {}
  int line() const noexcept { return line_; }
  bool at_end() const noexcept { return end_; }
  // The next record whole (for titles and line-by-line formats); false at the end.
  bool next_record(std::string& rec) {
    tokens_.clear();
    pos_ = 0;
    if (tio::read_record(unit_, rec) != 0) {
      end_ = true;
      return false;
    }
    ++line_;
    return true;
  }
  // The next token as text; nothing at the end of the file or after a "/".
  std::optional<std::string> token() {
    while (pos_ >= tokens_.size()) {
      if (slash_) return std::nullopt;
      std::string rec;
      if (!next_record(rec)) return std::nullopt;
      split(rec);
    }
    return tokens_[pos_++];
  }
  // kOk, kEnd (no more data) or kBad (a token that is no number).
  enum Status { kOk, kEnd, kBad };
  template <class T>
  Status number(T& v) {
    const auto t = token();
    if (!t) return kEnd;
    if constexpr (std::is_same_v<T, int>) {
      const auto r = tio::parse_int(*t);
      if (!r) return kBad;
      v = *r;
    } else {
      const auto r = tio::parse_double(*t);
      if (!r) return kBad;
      v = static_cast<T>(*r);
    }
    return kOk;
  }
  // Drops what is left of the current record (the next read starts a new one).
  void end_record() {
    tokens_.clear();
    pos_ = 0;
    slash_ = false;
  }

 private:
  void split(std::string_view rec) {
    tokens_.clear();
    pos_ = 0;
    std::string cur;
    for (char c : rec) {
      if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
        if (!cur.empty()) tokens_.push_back(cur), cur.clear();
      } else if (c == '/') {
        slash_ = true;
        break;
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) tokens_.push_back(cur);
  }
  int unit_;
  int line_;
  bool end_ = false;
  bool slash_ = false;
  std::vector<std::string> tokens_;
  std::size_t pos_ = 0;
};

// The first two numbers of a record (abscissa and value); nothing when the
// record does not start with two numbers.
inline bool two_numbers(std::string_view rec, double& a, double& b) {
  std::vector<std::string> t;
  std::string cur;
  for (char c : rec) {
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      if (!cur.empty()) t.push_back(cur), cur.clear();
      if (t.size() == 2) break;
    } else {
      cur += c;
    }
  }
  if (!cur.empty() && t.size() < 2) t.push_back(cur);
  if (t.size() < 2) return false;
  const auto x = tio::parse_double(t[0]);
  const auto y = tio::parse_double(t[1]);
  if (!x || !y) return false;
  a = *x;
  b = *y;
  return true;
}

}  // namespace refine::setup::run_detail

#endif
