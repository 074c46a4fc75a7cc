// Little-endian byte streams of the library's binary blocks (cell, atom list,
// space group): 32-bit integers and IEEE single-precision reals written low
// byte first, logicals as 32-bit words (true = all bits set when written; on
// reading the lowest bit decides, as files of other compilers may hold any
// non-zero pattern for true), texts as blank-padded fixed fields. The reader
// never passes the end of its data: a read beyond it returns zero and marks
// the stream failed, so a truncated block is detected once, after the reads.
#ifndef TAVELOX_FOUNDATIONS_CORE_BYTES_H
#define TAVELOX_FOUNDATIONS_CORE_BYTES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavelox {

class Byte_Writer {
 public:
  explicit Byte_Writer(std::vector<std::uint8_t>& out) noexcept : out_(out) {}

  void u32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFFu));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void logical(bool v) { u32(v ? 0xFFFFFFFFu : 0u); }
  void u8(std::uint8_t v) { out_.push_back(v); }
  // Exactly n bytes: the text, cut or padded with blanks.
  void text(std::string_view s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(i < s.size() ? s[i] : ' '));
  }
  std::size_t size() const noexcept { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

class Byte_Reader {
 public:
  explicit Byte_Reader(std::span<const std::uint8_t> data, std::size_t pos = 0) noexcept : data_(data), pos_(pos) {}

  // True while every read so far found its bytes.
  bool ok() const noexcept { return ok_; }
  std::size_t position() const noexcept { return pos_; }
  std::size_t remaining() const noexcept { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool has(std::size_t n) const noexcept { return ok_ && remaining() >= n; }

  std::uint32_t u32() noexcept {
    if (!take(4)) return 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(data_[pos_ - 4 + k]) << (8 * k);
    return v;
  }
  std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }
  float f32() noexcept { return std::bit_cast<float>(u32()); }
  bool logical() noexcept { return (u32() & 1u) != 0; }
  std::uint8_t u8() noexcept { return take(1) ? data_[pos_ - 1] : std::uint8_t{0}; }
  // n bytes as characters into out (which holds at least n); blanks past the end.
  void text(std::span<char> out, std::size_t n) noexcept {
    const bool got = take(n);
    for (std::size_t i = 0; i < n && i < out.size(); ++i)
      out[i] = got ? static_cast<char>(data_[pos_ - n + i]) : ' ';
  }

 private:
  bool take(std::size_t n) noexcept {
    if (!ok_ || remaining() < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace tavelox

#endif
