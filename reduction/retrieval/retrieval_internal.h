// Helpers shared by the sources of the retrieval module: the platform's path
// separator, six-digit numor texts, the CPU clock and binary files written
// under a temporary name and renamed.
#ifndef REDUCTION_RETRIEVAL_RETRIEVAL_INTERNAL_H
#define REDUCTION_RETRIEVAL_RETRIEVAL_INTERNAL_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os.h"

namespace reduction::retrieval::detail {

inline char separator() noexcept { return platform::os::path_separator(); }

// num with exactly six digits, zero-padded (wider numbers as they are).
std::string six_digits(int num);

// Processor time of the run in seconds.
double cpu_seconds() noexcept;

// Little-endian bytes of a binary file, then written to a new temporary
// file beside name and renamed onto name; false when any step fails (no
// partial file is left).
class Binary_File {
 public:
  void put_int(std::int32_t v);
  void put_float(float v);
  void put_text(std::string_view s);
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  bool write(std::string_view file_name) const;
  const std::vector<unsigned char>& bytes() const noexcept { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// The KP3 tables kept for the run (efficiency, active cells, calibration flag).
void reset_kp3_tables();

}  // namespace reduction::retrieval::detail

#endif
