// Formatted output: the sink that builds records from a parsed Format, with
// the position that T, TL, TR and X move and literals written in place, and
// the write entry points (joined text, records, a unit). One transfer writes
// at most kMaxWriteRecords records and kMaxWriteCharacters characters.
#include <algorithm>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_format_detail.h"

namespace tavelox::textio {

namespace {

using detail::edit_e;
using detail::edit_f;
using detail::edit_g;
using detail::edit_i;
using detail::EStyle;
using detail::put_stars;
using detail::run_format;

struct OutSink {
  std::span<const OutItem> items;
  std::vector<std::string>* records = nullptr;  // finished records (or null: joined into text)
  std::string* text = nullptr;
  std::string rec;
  std::size_t pos = 0;
  int scale = 0;
  bool plus = false;
  bool first = true;
  int status = 0;
  std::string field;
  // What the finished records hold: their count and their characters, each
  // record end counted as one. Nested repeat counts of a slash, a literal or
  // nX could otherwise write gigabytes within the step budget
  // ("(999(999(999(999/))))").
  std::size_t finished = 0;
  std::size_t written = 0;

  // Writes s at the position; refused whole when the transfer would pass its
  // bound of characters (the record keeps what it held).
  int place(std::string_view s) {
    const std::size_t end = pos + s.size();
    if (end > rec.size() && (pos > kMaxWriteCharacters || end + 1 > kMaxWriteCharacters - written)) {
      return kIoOutputLimit;
    }
    if (pos > rec.size()) rec.append(pos - rec.size(), ' ');
    const std::size_t over = std::min(s.size(), rec.size() - pos);
    rec.replace(pos, over, s.substr(0, over));
    rec.append(s.substr(over));
    pos = end;
    return 0;
  }
  void finish_record() {
    if (records != nullptr) {
      records->push_back(rec);
    } else {
      if (!first) text->push_back('\n');
      text->append(rec);
    }
    first = false;
    ++finished;
    written += rec.size() + 1;
    rec.clear();
    pos = 0;
  }
  int next_record() {
    // The record after this one must fit as well: at least its end.
    if (finished + 2 > kMaxWriteRecords || written + rec.size() + 2 > kMaxWriteCharacters) return kIoOutputLimit;
    finish_record();
    return 0;
  }
  int control(const Format& f, const Format::Item& it) {
    using Op = Format::Op;
    switch (it.op) {
      case Op::X:
      case Op::TR:
        // A position far past the bound can never be written: hold it there.
        pos = std::min(pos + static_cast<std::size_t>(it.w), kMaxWriteCharacters + 1);
        break;
      case Op::TL: pos -= std::min(pos, static_cast<std::size_t>(it.w)); break;
      case Op::T: pos = static_cast<std::size_t>(it.w - 1); break;
      case Op::Literal: return place(f.literal(it));
      case Op::Scale: scale = it.w; break;
      case Op::SignPlus: plus = true; break;
      case Op::SignDefault: plus = false; break;
      default: break;
    }
    return 0;
  }
  void mismatch(int w) {
    put_stars(field, w);
    if (status == 0) status = kIoTypeMismatch;
  }
  int data(const Format::Item& it, std::size_t index) {
    using Op = Format::Op;
    field.clear();
    const OutItem::Value& v = items[index].value;
    const int w = it.w < 0 ? 0 : it.w;
    const bool is_int = std::holds_alternative<long long>(v) || std::holds_alternative<int>(v);
    const long long iv = std::holds_alternative<long long>(v) ? std::get<long long>(v)
                         : std::holds_alternative<int>(v)   ? std::get<int>(v)
                                                            : 0;
    const bool is_real = std::holds_alternative<double>(v) || std::holds_alternative<float>(v);
    const bool is_float = std::holds_alternative<float>(v);
    const double rv = std::holds_alternative<double>(v) ? std::get<double>(v)
                      : is_float                        ? static_cast<double>(std::get<float>(v))
                                                        : static_cast<double>(iv);
    switch (it.op) {
      case Op::I:
        if (is_int) edit_i(field, iv, w, it.m, plus);
        else mismatch(w);
        break;
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::ES:
      case Op::EN:
        if (!is_int && !is_real) {
          mismatch(w);
        } else if (it.op == Op::F) {
          edit_f(field, rv, w, it.d, scale, plus);
        } else {
          const EStyle style = it.op == Op::ES ? EStyle::ES : it.op == Op::EN ? EStyle::EN : EStyle::E;
          edit_e(field, rv, w, it.d, it.e, scale, style, it.op == Op::D ? 'D' : 'E', plus, is_float);
        }
        break;
      case Op::G:
        if (is_int) edit_i(field, iv, w, -1, plus);
        else if (is_real) edit_g(field, rv, w, it.w <= 0 && it.d < 0 ? -1 : it.d, it.e, scale, plus, is_float);
        else if (std::holds_alternative<bool>(v)) put_l(field, std::get<bool>(v), w <= 0 ? 1 : w);
        else put_a(field, std::get<std::string_view>(v), it.w <= 0 ? -1 : w);
        break;
      case Op::A:
        if (std::holds_alternative<std::string_view>(v)) put_a(field, std::get<std::string_view>(v), it.w);
        else mismatch(w);
        break;
      case Op::L:
        if (std::holds_alternative<bool>(v)) put_l(field, std::get<bool>(v), w < 1 ? 1 : w);
        else mismatch(w);
        break;
      default:
        break;
    }
    return place(field);
  }
};

}  // namespace

int write(std::string& out, const Format& f, std::span<const OutItem> items) {
  out.clear();
  OutSink sink;
  sink.items = items;
  sink.text = &out;
  const int st = run_format(f, items.size(), sink);
  if (st == kIoBadFormat) return st;
  sink.finish_record();
  return st != 0 ? st : sink.status;
}

std::string write(const Format& f, std::span<const OutItem> items) {
  std::string out;
  write(out, f, items);
  return f.ok() ? out : std::string();
}
std::string write(const Format& f, std::initializer_list<OutItem> items) {
  return write(f, std::span<const OutItem>(items.begin(), items.size()));
}

std::vector<std::string> write_records(const Format& f, std::span<const OutItem> items) {
  std::vector<std::string> records;
  OutSink sink;
  sink.items = items;
  sink.records = &records;
  if (run_format(f, items.size(), sink) == kIoBadFormat) return records;
  sink.finish_record();
  return records;
}
std::vector<std::string> write_records(const Format& f, std::initializer_list<OutItem> items) {
  return write_records(f, std::span<const OutItem>(items.begin(), items.size()));
}

int write(int unit, const Format& f, std::span<const OutItem> items) {
  std::vector<std::string> records;
  OutSink sink;
  sink.items = items;
  sink.records = &records;
  const int st = run_format(f, items.size(), sink);
  if (st == kIoBadFormat) return st;
  sink.finish_record();
  for (const std::string& r : records)
    if (const int ws = write_record(unit, r); ws != 0) return ws;
  return st != 0 ? st : sink.status;
}
int write(int unit, const Format& f, std::initializer_list<OutItem> items) {
  return write(unit, f, std::span<const OutItem>(items.begin(), items.size()));
}
std::string write(std::string_view format_text, std::initializer_list<OutItem> items) {
  return write(Format::cached(format_text), items);
}
int write(int unit, std::string_view format_text, std::initializer_list<OutItem> items) {
  return write(unit, Format::cached(format_text), items);
}

}  // namespace tavelox::textio
