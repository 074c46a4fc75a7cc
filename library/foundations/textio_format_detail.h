// Internals of the formatted-text layer shared by its sources: the single edit
// descriptors (textio_format_descriptors.cpp), the bounds of a transfer and the
// engine that walks a parsed Format and hands each item to an output or input
// sink (textio_format_output.cpp, textio_format_input.cpp). Not for callers.
#ifndef TAVELOX_FOUNDATIONS_TEXTIO_FORMAT_DETAIL_H
#define TAVELOX_FOUNDATIONS_TEXTIO_FORMAT_DETAIL_H

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "foundations/textio_format.h"

namespace tavelox::textio::detail {

inline constexpr int kMaxWidth = 1000;  // larger w or d print asterisks (or are rejected by parse)

// Nested repeat counts can ask for an absurd number of steps ("(999(999(999x)))"):
// a transfer stops after this many with kIoBadFormat.
inline constexpr long long kStepBudget = 20'000'000;

enum class EStyle { E, ES, EN };

void put_stars(std::string& out, int w);
// Fw.d with scale factor k (the value times 10^k); keep_zero keeps the zero
// before the point in a minimal field (G0).
void edit_f(std::string& out, double v, int w, int d, int k, bool plus, bool keep_zero = false);
// Ew.dEe (with scale factor k), ESw.dEe, ENw.dEe.
void edit_e(std::string& out, double v, int w, int d, int e, int k, EStyle style, char letter, bool plus,
            bool is_float);
// Gw.dEe; d < 0 is G0.
void edit_g(std::string& out, double v, int w, int d, int e, int k, bool plus, bool is_float);
void edit_i(std::string& out, long long v, int w, int m, bool plus);

// The engine: walks the descriptors, repeats groups, reverts, and hands each
// data descriptor with its item index to the sink. A sink provides
//   int next_record();                             a new record starts
//   int control(const Format&, const Format::Item&);  positioning, literals, modes
//   int data(const Format::Item&, std::size_t index);  one data item
// each returning 0 or the status that ends the transfer.
template <typename Sink>
int run_format(const Format& f, std::size_t n_items, Sink& sink) {
  using Op = Format::Op;
  if (!f.ok()) return kIoBadFormat;
  const std::span<const Format::Item> items = f.items();
  struct Frame {
    std::size_t open;
    int left;
  };
  std::array<Frame, 40> stack;  // entries below depth are set
  std::size_t depth = 0;
  std::size_t done = 0;
  std::size_t pc = 0;
  long long budget = kStepBudget;
  while (true) {
    if (--budget < 0) return kIoBadFormat;
    if (pc == items.size()) {
      if (done == n_items) return 0;
      if (!f.has_data_edit() || !f.reversion_has_data_edit()) return kIoNoDataEdit;
      if (const int st = sink.next_record(); st != 0) return st;
      pc = f.reversion_start();
      depth = 0;
      continue;
    }
    const Format::Item& it = items[pc];
    switch (it.op) {
      case Op::GroupOpen:
        stack[depth++] = Frame{pc, it.repeat};
        ++pc;
        break;
      case Op::GroupClose:
        if (depth == 0) return kIoBadFormat;
        if (--stack[depth - 1].left > 0) {
          pc = stack[depth - 1].open + 1;
        } else {
          --depth;
          ++pc;
        }
        break;
      case Op::Colon:
        if (done == n_items) return 0;
        ++pc;
        break;
      case Op::Slash:
        for (int r = 0; r < it.repeat; ++r)
          if (const int st = sink.next_record(); st != 0) return st;
        ++pc;
        break;
      default:
        if (it.op <= Op::L) {
          for (int r = 0; r < it.repeat; ++r) {
            if (done == n_items) return 0;
            if (const int st = sink.data(it, done++); st != 0) return st;
          }
        } else if (const int st = sink.control(f, it); st != 0) {
          return st;
        }
        ++pc;
        break;
    }
  }
}

}  // namespace tavelox::textio::detail

#endif
