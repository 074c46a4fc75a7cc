// Filters of the file selectors as the kit gets them: the blanks around each
// pattern of a description|patterns pair taken away, everything else kept.
// The expected filters are written out by hand from the kit's form
// "Text|*.a;*.b|Other|*.c|".
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui_file_filter.h"

namespace platform::ui {
namespace {

struct FilterCase {
  const char* name;
  const char* given;
  const char* expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name << ": \"" << c.given << "\""; }

class FilterPatterns : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterPatterns, LoseTheBlanksAroundThemOnly) {
  EXPECT_EQ(filter_patterns_trimmed(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterPatterns,
    ::testing::Values(
        FilterCase{"DataFilesOfTheRefinement", "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
                   "Data files|*.dat;*.xys;*.uxd;*.int;*.acq;*.udf;*.csv;*.xrdml|"},
        FilterCase{"TwoPatterns", "XY/XYS File|*.xy; *.xys|", "XY/XYS File|*.xy;*.xys|"},
        FilterCase{"AlreadyTight", "Zenthrop Studio File|*.qvb;*.tvl|", "Zenthrop Studio File|*.qvb;*.tvl|"},
        // Blanks inside a description are the user's to read; blanks
        // inside a pattern belong to the file names it matches.
        FilterCase{"DescriptionsKeepTheirBlanks", " Input  files |*.vmf ; *.inp| All files | * |",
                   " Input  files |*.vmf;*.inp| All files |*|"},
        FilterCase{"BlankInsideAPattern", "Runs|run *.xy ; \t*.dat\t|", "Runs|run *.xy;*.dat|"},
        FilterCase{"EveryPairTrimmed", "A|*.a; *.b|B|  *.c|C|*.d ;*.e|", "A|*.a;*.b|B|*.c|C|*.d;*.e|"},
        FilterCase{"NoClosingBar", "XY|*.xy; *.xys", "XY|*.xy;*.xys"},
        FilterCase{"EmptyPatternKeepsItsPlace", "A|*.a; ;*.b|", "A|*.a;;*.b|"},
        FilterCase{"DescriptionAlone", "Only a description", "Only a description"}, FilterCase{"Empty", "", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace platform::ui
