// Reader of the committed reference files of the linear-algebra tests (written
// by scripts/foundations/maths_linalg_reference.py): "case NAME" opens a record, "KEY ROWS COLS"
// is followed by ROWS*COLS numbers row by row; complex arrays come as KEYre and
// KEYim. A malformed file gives an empty list, which the tests report.
#ifndef TAVELOX_TESTS_LINALG_REFERENCE_H
#define TAVELOX_TESTS_LINALG_REFERENCE_H

#include <complex>
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/core_matrix.h"
#include "foundations/textio_numparse.h"

namespace linalg_test {

// Parses a line-based text file into named cases, each a map from key to a row-major array of
// doubles, and hands those arrays to tests in the element type they ask for. read_reference builds
// the whole list, find_case picks one case by name, and the accessors of RefCase convert on each
// call, so the stored doubles stay unchanged. Asking for an absent key throws std::out_of_range;
// has tells beforehand whether a key exists.
struct RefArray {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> v;
  // Row-major and unchecked: with 3 columns, element (1, 2) is v[5]. Callers keep i below rows and
  // j below cols.
  double operator()(std::size_t i, std::size_t j) const { return v[i * cols + j]; }
};

struct RefCase {
  std::string name;
  std::map<std::string, RefArray> items;

  bool has(const std::string& key) const { return items.count(key) != 0; }
  const RefArray& at(const std::string& key) const { return items.at(key); }
  // Takes the first element whatever the shape; an array without elements throws here.
  double scalar(const std::string& key) const { return items.at(key).v.at(0); }

  template <typename T>
  tavelox::Matrix<T> matrix(const std::string& key) const {
    const RefArray& r = items.at(key);
    tavelox::Matrix<T> m(r.rows, r.cols);
    for (std::size_t i = 0; i < r.rows; ++i) {
      for (std::size_t j = 0; j < r.cols; ++j) m(i, j) = static_cast<T>(r(i, j));
    }
    return m;
  }

  template <typename T>
  tavelox::Matrix<std::complex<T>> complex_matrix(const std::string& key) const {
    // The real half sets the shape and the imaginary half is read with the same indices, so both
    // must have equal dimensions.
    const RefArray& re = items.at(key + "re");
    const RefArray& im = items.at(key + "im");
    tavelox::Matrix<std::complex<T>> m(re.rows, re.cols);
    for (std::size_t i = 0; i < re.rows; ++i) {
      for (std::size_t j = 0; j < re.cols; ++j) {
        m(i, j) = {static_cast<T>(re(i, j)), static_cast<T>(im(i, j))};
      }
    }
    return m;
  }

  template <typename T>
  std::vector<T> vector(const std::string& key) const {
    const RefArray& r = items.at(key);
    std::vector<T> out(r.v.size());
    for (std::size_t i = 0; i < r.v.size(); ++i) out[i] = static_cast<T>(r.v[i]);
    return out;
  }
};

inline std::vector<RefCase> read_reference(const std::string& file) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/linalg/" + file);
  std::vector<RefCase> cases;
  std::string line;
  // Drops the cases already read as well, so a caller gets either the complete list or nothing.
  auto fail = [&cases]() {
    cases.clear();
    return cases;
  };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "case") {
      cases.emplace_back();
      words >> cases.back().name;
      continue;
    }
    if (cases.empty()) return fail();
    std::string rs, cs;
    words >> rs >> cs;
    const auto rows = tavelox::textio::parse_int(rs);
    const auto cols = tavelox::textio::parse_int(cs);
    if (!rows || !cols || *rows < 0 || *cols < 0) return fail();
    RefArray arr;
    arr.rows = static_cast<std::size_t>(*rows);
    arr.cols = static_cast<std::size_t>(*cols);
    // Rows are taken straight from the stream, so a comment or blank line is not skipped between
    // them; a blank line counts as a row of zero numbers.
    for (std::size_t i = 0; i < arr.rows; ++i) {
      if (!std::getline(in, line)) return fail();
      std::istringstream nums(line);
      std::string tok;
      std::size_t count = 0;
      while (nums >> tok) {
        const auto x = tavelox::textio::parse_double(tok);
        if (!x) return fail();
        arr.v.push_back(*x);
        ++count;
      }
      if (count != arr.cols) return fail();
    }
    // A key repeated within one case replaces the earlier array.
    cases.back().items[key] = std::move(arr);
  }
  return cases;
}

// The first match wins when names repeat. The pointer refers into cases, so the vector must
// outlive it and stay unmodified; nullptr means no match.
inline const RefCase* find_case(const std::vector<RefCase>& cases, const std::string& name) {
  for (const RefCase& c : cases) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace linalg_test

#endif
