// Test support of the space-group table tests: fixture reading and the
// reference of the information table (the arithmetic is in the header).
#include "test_spgtables_support.h"

#include <stdexcept>

#include "testing/test_support_fixture_table.h"

#include "foundations/textio_numparse.h"

namespace sgtest {

// Throws on unreadable text, so a damaged fixture stops the test instead of passing as some
// number.
int to_int(const std::string& s) {
  const auto v = tavelox::textio::parse_int(s);
  if (!v) throw std::runtime_error("bad fixture integer " + s);
  return *v;
}

std::vector<std::vector<std::string>> read_fixture(const std::string& name) {
  return tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/" + name);
}

// Built on the first call and then shared, so the reference stays valid for later callers. File
// order is kept: table entry k is element k - 1, which the tests rely on when indexing.
const std::vector<InfoRef>& info_reference() {
  static const std::vector<InfoRef> refs = [] {
    std::vector<InfoRef> out;
    for (const auto& row : read_fixture("sg_info_ref.tsv")) {
      InfoRef r;
      r.number = to_int(row.at(1));
      // Kept as text because the column can hold "-" as well as "1".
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
      // Needs both lists above complete, since it combines the representatives with the centring
      // translations into the full operator set.
      r.all = expand(r.reps, r.centrings);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return refs;
}

}  // namespace sgtest
