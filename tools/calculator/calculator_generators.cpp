// The calculator's screens that build groups from generators: the complete
// report of the group, its Hall symbol, and the comparison of two groups
// (generators against generators, or against a number or symbol looked up in
// the 612 settings of the information table). Every build is checked, so a
// failed one shows its message instead of a comparison or a symbol.
#include <algorithm>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_fixed_text.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "tools/calculator/calculator.h"

namespace tavelox::calculator {

namespace {

using symmetry::SpaceGroup_Type;

void from_generators_title() {
  const std::array<std::string_view, 1> t{"     Space Group from Generators (Jones Faithful representation)"};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 67);
}

void hall_title() {
  const std::array<std::string_view, 1> t{"     Hall Symbol from a set of Generators"};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 44);
}

void comparison_title() {
  const std::array<std::string_view, 1> t{"       Comparison of Two Space Groups"};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 3, 38);
  Put_Line(" [1] Generators <-> Generators");
  Put_Line(" [2] Generators <-> IT tables");
  Put_Line(" ");
  Put_Prompt(" OPTION: ");
}

// Builds spg in generator mode; false (after the message and the pause) when
// the generators make no group.
bool build_from_generators(const Generator_Entry_Result& r, SpaceGroup_Type& spg) {
  spg = SpaceGroup_Type{};
  symmetry::Set_SpaceGroup(r.Symbol, spg, r.Generators, static_cast<int>(r.Generators.size()), "gen");
  if (!symmetry::Symmetry_Error) return true;
  Show_Symmetry_Failure();
  return false;
}

enum class Built { Group, Leave, Again };

// One screen pass of the dialogue and the build.
Built dialogue_and_build(const Generator_Wording& wording, SpaceGroup_Type& spg) {
  const Generator_Entry_Result r = Generator_Entry_Dialogue(wording);
  if (r.Outcome == Dialogue_Outcome::Leave) return Built::Leave;
  if (r.Outcome == Dialogue_Outcome::Again) return Built::Again;
  return build_from_generators(r, spg) ? Built::Group : Built::Again;
}

const Generator_Wording kSet1{" Generators from IT tables SET1 ?(Y/[N]): ", " Give the space group symbol (SET1)  : ", 20,
                              " Give the number of generators SET 1 (max 10): "};
const Generator_Wording kSet2{" Generators from IT tables SET2 ?(Y/[N]): ", " Give the space group symbol (SET2)  : ", 20,
                              " Give the number of generators SET 2 (max 10): "};

// The second group of option 2 by number, table symbol or table Hall symbol.
// Returns the name it was built under (blank when the table has no entry).
std::string build_from_table(std::string_view text, SpaceGroup_Type& spg) {
  spgtables::Set_SpaceGroup_Table();
  const auto& table = spgtables::SpaceGroup_Info_Table;
  std::string name(20, ' ');
  std::array<float, 40> values{};
  std::array<int, 40> ints{};
  int count = 0;
  strings::GETNUM(text, values, ints, count);
  spg = SpaceGroup_Type{};
  if (count == 1) {
    for (const auto& e : table) {
      if (e.Number != ints[0]) continue;
      textio::assign_padded(name, e.HM.view());
      symmetry::Set_SpaceGroup(name, spg, "HMS");
      return name;
    }
    return name;
  }
  const std::string hm = strings::Upper_Case_Copy(textio::padded(text, 12));
  for (const auto& e : table) {
    if (!(e.HM == hm)) continue;
    if (e.HM.view().find(':') != std::string_view::npos) {
      textio::assign_padded(name, e.Hall.view());
      symmetry::Set_SpaceGroup(name, spg, "HAL");
    } else {
      textio::assign_padded(name, e.HM.view());
      symmetry::Set_SpaceGroup(name, spg, "HMS");
    }
    return name;
  }
  const std::string hall = strings::Upper_Case_Copy(textio::padded(text, 16));
  for (const auto& e : table) {
    if (strings::Upper_Case_Copy(e.Hall.view()) != hall) continue;
    textio::assign_padded(name, e.Hall.view());
    symmetry::Set_SpaceGroup(name, spg, "HAL");
    return name;
  }
  return name;
}

void say_equal_or_not(const SpaceGroup_Type& a, const SpaceGroup_Type& b) {
  Put_Line(" ");
  Put_Free(symmetry::Equal_Space_Groups(a, b) ? "  These Space Groups are EQUAL" : "  These Space Groups are NOT EQUAL");
  Put_Line(" ");
  Pause();
}

}  // namespace

void Group_From_Generators_Screen() {
  const Generator_Wording wording{" Generators from IT tables ?(Y/[N]): ", " Give the space group symbol: ", 30,
                                  " Give the number of generators (max 10): "};
  while (true) {
    from_generators_title();
    SpaceGroup_Type spg;
    const Built b = dialogue_and_build(wording, spg);
    if (b == Built::Leave) return;
    if (b == Built::Again) continue;
    symmetry::Write_SpaceGroup_Info(spg, std::nullopt, true);
    Put_Line(" ");
    Pause();
    return;
  }
}

void Hall_Symbol_Screen() {
  const Generator_Wording wording{" Generators from IT tables ?(Y/[N]): ",
                                  " Give the number or the space group symbol : ", 30,
                                  " Give the number of generators (max 10): "};
  while (true) {
    hall_title();
    SpaceGroup_Type spg;
    const Built b = dialogue_and_build(wording, spg);
    if (b == Built::Leave) return;
    if (b == Built::Again) continue;
    std::string hall;
    symmetry::Clear_Error_Symmetry();
    symmetry::Get_Hall_From_Operators(spg, &hall);
    if (symmetry::Symmetry_Error) {
      Show_Symmetry_Failure();
      continue;
    }
    Put_Line(" ");
    // An acentric symbol carries a leading blank (aligned with the '-' of a
    // centric one): the longest, such as " P 32 2c (0 0 -1)", take 17.
    Put_Free("  Calculated Hall Symbol : " + textio::padded(hall, std::max<std::size_t>(16, hall.size())));
    Put_Line(" ");
    Pause();
    return;
  }
}

void Group_Comparison_Screen() {
  while (true) {
    comparison_title();
    const std::string option = Read_Fixed_Answer(1);
    if (textio::is_blank(option)) return;
    if (option != "1" && option != "2") {
      Put_Free(" Wrong Option");
      continue;
    }
    SpaceGroup_Type first, second;
    Put_Line(" ");
    const Built b1 = dialogue_and_build(kSet1, first);
    if (b1 == Built::Leave) return;
    if (b1 == Built::Again) continue;
    Put_Line(" ");
    if (option == "1") {
      const Built b2 = dialogue_and_build(kSet2, second);
      if (b2 == Built::Leave) return;
      if (b2 == Built::Again) continue;
    } else {
      Put_Prompt(" Space Group SET2 (HM/Hall/Num): ");
      const std::string answer = Read_Fixed_Answer(80);
      if (textio::is_blank(answer)) return;
      const std::string name = build_from_table(textio::trim_left(answer), second);
      if (textio::is_blank(name)) continue;
      if (symmetry::Symmetry_Error) {
        Show_Symmetry_Failure();
        continue;
      }
    }
    say_equal_or_not(first, second);
  }
}

}  // namespace tavelox::calculator
