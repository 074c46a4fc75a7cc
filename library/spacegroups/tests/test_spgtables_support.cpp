// Test-only symmetry arithmetic for the space-group table tests (see the header).
#include "testing/test_support_fixture_table.h"
#include "test_spgtables_support.h"

#include <algorithm>
#include <numeric>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "foundations/textio_numparse.h"

namespace sgtest {

int to_int(const std::string& s) {
  const auto v = tavelox::textio::parse_int(s);
  if (!v) throw std::runtime_error("bad fixture integer " + s);
  return *v;
}

namespace {

int mod24(int v) { return ((v % 24) + 24) % 24; }

bool parse_component(std::string_view c, std::array<int, 3>& coef, int& t24) {
  coef = {0, 0, 0};
  t24 = 0;
  std::size_t i = 0;
  if (c.empty()) return false;
  while (i < c.size()) {
    int sign = 1;
    if (c[i] == '+' || c[i] == '-') {
      sign = c[i] == '-' ? -1 : 1;
      ++i;
    }
    if (i >= c.size()) return false;
    int num = 0;
    bool digits = false;
    while (i < c.size() && c[i] >= '0' && c[i] <= '9') {
      num = num * 10 + (c[i] - '0');
      digits = true;
      ++i;
      if (num > 1000) return false;
    }
    if (i < c.size() && (c[i] == 'x' || c[i] == 'y' || c[i] == 'z')) {
      coef[static_cast<std::size_t>(c[i] - 'x')] += sign * (digits ? num : 1);
      ++i;
    } else if (i < c.size() && c[i] == '/') {
      ++i;
      int den = 0;
      while (i < c.size() && c[i] >= '0' && c[i] <= '9') {
        den = den * 10 + (c[i] - '0');
        ++i;
        if (den > 1000) return false;
      }
      if (!digits || den <= 0 || 24 % den != 0) return false;
      t24 += sign * num * (24 / den);
    } else if (digits) {
      t24 += sign * num * 24;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Affine> parse_affine(std::string_view text) {
  std::string s;
  for (char ch : text)
    if (ch != ' ') s += ch;
  const auto parts = split(s, ',');
  if (parts.size() != 3) return std::nullopt;
  Affine a;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!parse_component(parts[i], a.m[i], a.t[i])) return std::nullopt;
  }
  return a;
}

std::optional<Op> parse_op(std::string_view text) {
  const auto a = parse_affine(text);
  if (!a) return std::nullopt;
  Op op;
  op.r = a->m;
  for (std::size_t i = 0; i < 3; ++i) op.t[i] = mod24(a->t[i]);
  return op;
}

Op compose(const Op& a, const Op& b) {
  Op c;
  for (std::size_t i = 0; i < 3; ++i) {
    int t = a.t[i];
    for (std::size_t k = 0; k < 3; ++k) t += a.r[i][k] * b.t[k];
    c.t[i] = mod24(t);
    for (std::size_t j = 0; j < 3; ++j) {
      int v = 0;
      for (std::size_t k = 0; k < 3; ++k) v += a.r[i][k] * b.r[k][j];
      c.r[i][j] = v;
    }
  }
  return c;
}

std::string text_of(const Op& op) {
  std::string out;
  for (std::size_t i = 0; i < 3; ++i) {
    std::string f;
    for (std::size_t j = 0; j < 3; ++j) {
      const int c = op.r[i][j];
      if (c == 0) continue;
      if (c < 0) f += '-';
      else if (!f.empty()) f += '+';
      if (std::abs(c) != 1) f += std::to_string(std::abs(c));
      f += "xyz"[j];
    }
    const int t = mod24(op.t[i]);
    if (t != 0) {
      const int g = std::gcd(t, 24);
      f += "+" + std::to_string(t / g) + "/" + std::to_string(24 / g);
    }
    if (f.empty()) f = "0";
    if (i > 0) out += ',';
    out += f;
  }
  return out;
}

std::vector<Op> closure(const std::vector<Op>& generators) {
  Op id;
  for (std::size_t i = 0; i < 3; ++i) id.r[i][i] = 1;
  std::set<Op> group{id};
  std::vector<Op> frontier{id};
  while (!frontier.empty()) {
    std::vector<Op> next;
    for (const Op& g : frontier) {
      for (const Op& h : generators) {
        const Op p = compose(h, g);
        if (group.insert(p).second) next.push_back(p);
      }
    }
    if (group.size() > 400) break;  // no space group has more; a wrong generator must not run away
    frontier = std::move(next);
  }
  return {group.begin(), group.end()};
}

std::vector<Op> expand(const std::vector<Op>& reps, const std::vector<std::array<int, 3>>& centrings) {
  std::set<Op> out;
  for (const Op& r : reps) {
    for (const auto& c : centrings) {
      Op o = r;
      for (std::size_t i = 0; i < 3; ++i) o.t[i] = mod24(o.t[i] + c[i]);
      out.insert(o);
    }
  }
  return {out.begin(), out.end()};
}

int det3(const std::array<std::array<int, 3>, 3>& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

int rank3(const std::vector<std::array<int, 3>>& rows) {
  std::vector<std::array<long long, 3>> a;
  for (const auto& r : rows) a.push_back({r[0], r[1], r[2]});
  int rank = 0;
  for (std::size_t col = 0; col < 3 && static_cast<std::size_t>(rank) < a.size(); ++col) {
    std::size_t piv = static_cast<std::size_t>(rank);
    while (piv < a.size() && a[piv][col] == 0) ++piv;
    if (piv == a.size()) continue;
    std::swap(a[piv], a[static_cast<std::size_t>(rank)]);
    const auto p = a[static_cast<std::size_t>(rank)];
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (k == static_cast<std::size_t>(rank) || a[k][col] == 0) continue;
      const long long f = a[k][col];
      for (std::size_t j = 0; j < 3; ++j) a[k][j] = a[k][j] * p[col] - f * p[j];
      // keep the entries small: divide by the row's common factor
      long long g = 0;
      for (std::size_t j = 0; j < 3; ++j) g = std::max(g, std::llabs(a[k][j]));
      if (g > 1) {
        long long d = 0;
        for (std::size_t j = 0; j < 3; ++j) {
          long long x = std::llabs(a[k][j]), y = d;
          while (y) {
            const long long t = x % y;
            x = y;
            y = t;
          }
          d = x;
        }
        if (d > 1)
          for (std::size_t j = 0; j < 3; ++j) a[k][j] /= d;
      }
    }
    ++rank;
  }
  return rank;
}

std::vector<std::string> split(std::string_view text, char sep) { return tavelox::test_support::split_fields(text, sep); }

std::vector<std::vector<std::string>> read_fixture(const std::string& name) {
  return tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/" + name);
}

const std::vector<InfoRef>& info_reference() {
  static const std::vector<InfoRef> refs = [] {
    std::vector<InfoRef> out;
    for (const auto& row : read_fixture("sg_info_ref.tsv")) {
      InfoRef r;
      r.number = to_int(row.at(1));
      r.hm_same = row.at(2);
      r.laue = to_int(row.at(3));
      r.pg = to_int(row.at(4));
      for (const auto& c : split(row.at(5), ' ')) {
        const auto v = split(c, ',');
        r.centrings.push_back({to_int(v.at(0)), to_int(v.at(1)), to_int(v.at(2))});
      }
      for (const auto& t : split(row.at(6), ';')) {
        const auto op = parse_op(t);
        if (!op) throw std::runtime_error("bad fixture operator " + t);
        r.reps.push_back(*op);
      }
      r.all = expand(r.reps, r.centrings);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return refs;
}

}  // namespace sgtest
