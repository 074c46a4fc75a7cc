// The calculator's reflections menu and its six screens on one space group:
// the reciprocal asymmetric unit, reflections brought into it, systematic
// absences, equivalents with their phases (degrees), the file of unique
// reflections between two limits of sin(theta)/lambda and multiplicities.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_build.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_geometry_internal.h"
#include "tools/calculator/calculator_structure.h"

namespace tavelox::calculator {

namespace {

using symmetry::SpaceGroup_Type;

// Five of the six screen titles below share this line; kUniqueTitle spells its own with a deeper
// indent.
constexpr std::string_view kReflectionsCalculatorLine = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";

void reflections_menu_lines() {
  // The console is cleared on each pass of the menu loop, so a screen has to pause after its last
  // output or the user would not get to read it.
  Clear_Screen();
  for (const char* l :
       {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Reflections Menu ", " ========================",
        " ", " ", " [0] Back...", " ", " [1] Asymmetric Unit in Reciprocal Space",
        " [2] Change an arbitrary reflection to the Asymmetric Unit", " [3] Systematic Absence of Reflections",
        " [4] List of Equivalent Reflections",
        " [5] List of unique reflections within a range of S or D (output to a File)",
        " [6] Multiplicity of reflections", " "})
    Put_Line(l);
  Put_Prompt(" OPTION: ");
}

// What a screen needs to repeat its title on each pass. The two texts are views, not copies: the
// constants below point at string literals, and a title made from a temporary string would be left
// dangling.
struct Reflection_Title {
  std::string_view Calculator_Line;
  std::string_view Title;
  int Blanks = 0;
  int Count = 0;
};

// Title_Block takes a list of titles, so the single one is wrapped in an array of one element.
void reflection_title(const Reflection_Title& t) {
  const std::array<std::string_view, 1> titles{t.Title};
  Title_Block(t.Calculator_Line, titles, t.Blanks, t.Count);
}

// The group prompt of the reflection screens: false for a blank answer; a
// group the builder refuses shows its message and the pause, and the title
// and prompt come again.
bool reflection_group(const Reflection_Title& t, std::string_view prompt, SpaceGroup_Type& spg, bool title_first) {
  // With title_first false the caller has already shown the title, so only the passes after a
  // refused group print it here.
  bool first = true;
  while (true) {
    if (!first || title_first) reflection_title(t);
    first = false;
    Put_Prompt(prompt);
    const std::string answer = Read_Fixed_Answer(20);
    // A blank first answer leaves spg as the caller passed it. After a refused group, spg holds
    // whatever the failed build left, so it is usable only when the result is true.
    if (textio::is_blank(answer)) return false;
    // Start from an empty group, so that nothing of a refused one carries over into the next
    // attempt.
    spg = SpaceGroup_Type{};
    symmetry::Set_SpaceGroup(textio::trim_left(answer), spg);
    if (!symmetry::Symmetry_Error) return true;
    Show_Symmetry_Failure();
  }
}

// Three fields of width 4, so 1 -2 10 takes 12 columns. The file of unique reflections relies on
// this width for its heading.
std::string hkl_text(const Vec3<int>& h) {
  return textio::fmt_i(h[0], 4) + textio::fmt_i(h[1], 4) + textio::fmt_i(h[2], 4);
}

// The reflection 0 0 0 has two uses here: as the user's answer to leave a screen, and as the "not
// in the unit" result of Hkl_Asym_Unit_Test.
bool is_null(const Vec3<int>& h) { return h[0] == 0 && h[1] == 0 && h[2] == 0; }

void group_line(const SpaceGroup_Type& spg) {
  Put_Line(" ");
  Put_Line("  Space Group: " + std::string(textio::trim_right(spg.HM_Symbol.view())));
}

// The screens [2] to [6] ask for a group only on their first pass.
struct Group_Prompt {
  // True until a group has been accepted; Spg may be read only once this is false.
  bool Ask = true;
  SpaceGroup_Type Spg;
};

// Starts one pass of a screen and returns false when the screen should end. The first pass shows
// the title and asks for the group; later passes show the title alone and keep the group, so
// changing it means leaving the screen and entering it again.
bool next_pass(Group_Prompt& g, const Reflection_Title& t, std::string_view prompt) {
  if (g.Ask) {
    if (!reflection_group(t, prompt, g.Spg, true)) return false;
    g.Ask = false;
  } else {
    reflection_title(t);
  }
  return true;
}

constexpr Reflection_Title kAsymTitle{kReflectionsCalculatorLine, "     Asymmetric Unit in Reciprocal Space", 1, 43};
constexpr Reflection_Title kToAsymTitle{kReflectionsCalculatorLine, "     Put Reflections in the Asymmetric Unit", 1,
                                        46};
constexpr Reflection_Title kAbsenceTitle{kReflectionsCalculatorLine, "     Systematic Absence of Reflections", 2, 39};
constexpr Reflection_Title kEquivTitle{kReflectionsCalculatorLine, "     List of equivalent reflections ", 1, 38};
constexpr Reflection_Title kUniqueTitle{"         GENERAL CRYSTALLOGRAPHY CALCULATOR ",
                                        "     Output List of Unique Reflections to a file  ", 3, 47};
constexpr Reflection_Title kMultTitle{kReflectionsCalculatorLine, "        Multiplicity of Reflections", 2, 38};

constexpr std::string_view kArrowGroupPrompt = " => Space Group (HM/Hall/Num): ";

}  // namespace

// ---------------------------------------------------------------------------
// Menu
// ---------------------------------------------------------------------------

void Reflections_Menu() {
  // The menu lines and the screens are not in the same order: answer 2
  // brings a reflection into the asymmetric unit, 4 lists its equivalents.
  static constexpr std::array<void (*)(), 6> kScreens = {
      &Reciprocal_Asym_Unit_Screen, &Reflection_To_Asym_Unit_Screen, &Systematic_Absence_Screen,
      &Equivalent_Reflections_Screen, &Unique_Reflections_File_Screen, &Reflection_Multiplicity_Screen};
  while (true) {
    reflections_menu_lines();
    // The limit has to stay equal to the size of kScreens, because answer n runs element n - 1.
    // Negative answers other than -2 just draw the menu again.
    const int choice = Read_Menu_Answer(6);
    if (choice == -2 || choice == 0) return;
    if (choice > 0) kScreens[static_cast<std::size_t>(choice - 1)]();
  }
}

std::vector<Hkl_Phase> Equivalents_With_Phases(const Vec3<int>& h, float phase, const SpaceGroup_Type& spg) {
  // The reflection itself opens the list with its phase as given, which is why the loop starts at
  // operator 1 and not 0.
  std::vector<Hkl_Phase> list{{h, phase}};
  // The smaller of the two counts keeps the index inside Ops. With a multiplicity of 4 and four
  // operators, k runs over 1, 2 and 3, so the list has at most four entries; with 1 it holds just
  // h.
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  for (int k = 1; k < m; ++k) {
    Vec3<int> k_h{};
    float k_phase = 0.0f;
    reflections::Equiv_Hkl_Phase(h, phase, spg.Ops[static_cast<std::size_t>(k)], k_h, k_phase);
    bool known = false;
    for (const Hkl_Phase& e : list) known = known || reflections::Same_Hkl_I(e.H, k_h);
    // Operators that lead to an index already listed add nothing: the first phase found for it
    // stays and the later one is dropped.
    if (!known) list.push_back({k_h, k_phase});
  }
  return list;
}

// ---------------------------------------------------------------------------
// Screens
// ---------------------------------------------------------------------------

void Reciprocal_Asym_Unit_Screen() {
  SpaceGroup_Type spg;
  // Unlike the other screens, this one asks for a group on each outer pass: a blank reflection
  // goes back to the group prompt, and a blank group leaves the screen.
  while (reflection_group(kAsymTitle, kArrowGroupPrompt, spg, true)) {
    reflections::Write_Asym_Unit_Reciprocal(spg, textio::kStdOut);
    Put_Line(" ");
    Pause();
    while (true) {
      Put_Prompt(" Enter a reflection [3 integers] <cr> -> stops: ");
      const std::string text = Read_Fixed_Answer(20);
      if (textio::is_blank(text)) break;
      Vec3<int> h{};
      // Text that cannot be read as three integers brings the prompt back without a message. Here
      // 0 0 0 is not an exit and is handled like other input.
      if (textio::read_list(text, {&h[0], &h[1], &h[2]}) != 0) continue;
      Put_Line(" Input reflection: " + hkl_text(h) + "   Equivalent reflection in A.U.: " +
               hkl_text(reflections::Hkl_Equiv_In_Asym_Unit(h, spg)));
    }
  }
}

void Reflection_To_Asym_Unit_Screen() {
  Group_Prompt g;
  while (next_pass(g, kToAsymTitle, kArrowGroupPrompt)) {
    group_line(g.Spg);
    Put_Prompt("  Reflection hkl and phase (0 0 0 0 for exit): ");
    Vec3<int> h{};
    float phase = 0.0f;
    if (!Read_Free_Format({&h[0], &h[1], &h[2], &phase})) return;
    Put_Line(" ");
    Put_Line(" ");
    // Only the indices decide, so 0 0 0 90 ends the screen just as 0 0 0 0 does.
    if (is_null(h)) return;
    for (const Hkl_Phase& e : Equivalents_With_Phases(h, phase, g.Spg)) {
      const Vec3<int> r = reflections::Hkl_Asym_Unit_Test(e.H, g.Spg);
      const Vec3<int> minus{-e.H[0], -e.H[1], -e.H[2]};
      // The test can also answer with the opposite reflection. For 1 2 3, an answer of -1 -2 -3
      // means that its mate lies in the unit, not the entry itself, so the entry is skipped; an
      // answer of 1 2 3 prints it.
      if (is_null(r) || r == minus) continue;
      Put_Line(" Reflection in asymmetric unit: " + hkl_text(e.H) + textio::fmt_f(e.Phase, 8, 1));
    }
    Put_Line(" ");
    Pause();
  }
}

void Systematic_Absence_Screen() {
  Group_Prompt g;
  while (next_pass(g, kAbsenceTitle, kArrowGroupPrompt)) {
    group_line(g.Spg);
    Put_Prompt("  Reflection hkl (0 0 0 for exit): ");
    Vec3<int> h{};
    if (!Read_Free_Format({&h[0], &h[1], &h[2]})) return;
    Put_Line(" ");
    if (is_null(h)) return;
    Put_Line(reflections::Is_Extinct_Hkl_I(h, g.Spg) ? " This reflexion IS a Systematic Absence"
                                                     : " This reflexion IS NOT a Systematic Absence");
    Put_Line(" ");
    Pause();
  }
}

void Equivalent_Reflections_Screen() {
  Group_Prompt g;
  while (next_pass(g, kEquivTitle, kArrowGroupPrompt)) {
    group_line(g.Spg);
    Put_Prompt("  Reflection hkl and phase (0 0 0 0 for exit): ");
    Vec3<int> h{};
    float phase = 0.0f;
    if (!Read_Free_Format({&h[0], &h[1], &h[2], &phase})) return;
    Put_Line(" ");
    if (is_null(h)) return;
    const std::vector<Hkl_Phase> list = Equivalents_With_Phases(h, phase, g.Spg);
    auto entry = [](const Hkl_Phase& e) { return hkl_text(e.H) + textio::fmt_f(e.Phase, 8, 1); };
    int printed = 0;
    // Two entries go on a line, and an odd last one stands alone: five entries make three lines.
    for (std::size_t i = 0; i < list.size(); i += 2) {
      std::string line = "     " + entry(list[i]);
      if (i + 1 < list.size()) line += std::string(10, ' ') + entry(list[i + 1]);
      Put_Line(line);
      if (++printed % 12 == 0) {
        Put_Line(" ");
        Pause();
        Put_Line(" ");
      }
    }
    Put_Line(" ");
    Pause();
  }
}

void Unique_Reflections_File_Screen() {
  Group_Prompt g;
  cell::Cell_Type cell;
  while (true) {
    reflection_title(kUniqueTitle);
    // Group and cell are accepted together: Ask is cleared only after both are good, so a refused
    // cell leads back to the group prompt. Later passes skip this loop and ask just for a new
    // interval.
    while (g.Ask) {
      if (!reflection_group(kUniqueTitle, kArrowGroupPrompt, g.Spg, false)) return;
      Put_Prompt(" Unit Cell Parameters ( a b c alpha beta gamma): ");
      Vec3<float> len{}, ang{};
      if (!Read_Free_Format({&len[0], &len[1], &len[2], &ang[0], &ang[1], &ang[2]})) return;
      cell::Set_Unit_Cell(len, ang, cell);
      // Lengths of zero or below, or angles that close no cell, give no metric.
      if (const std::string reason = geometry_detail::No_Cell_Reason(len, cell); !reason.empty()) {
        Put_Line(" -> The cell parameters give no unit cell: " + reason);
        Pause();
        // The group prompt is called without a title here, so it has to be repeated before going
        // round again.
        reflection_title(kUniqueTitle);
        continue;
      }
      g.Ask = false;
    }
    Put_Line(" ");
    Put_Prompt(" INTERVAL in Sin_Theta/Lambda (0 0 for exit): ");
    float s1 = 0.0f, s2 = 0.0f;
    if (!Read_Free_Format({&s1, &s2})) return;
    // Both limits must be below the threshold to leave; 0 0.5 is a valid interval starting at
    // zero.
    if (s1 < 1.0e-5f && s2 < 1.0e-5f) return;
    Put_Line(" ");
    // The whole list, however long: the room grows until the generator no
    // longer reports a full list.
    std::vector<reflections::Hkl_Entry_Type> list(10000);
    int n = 0;
    while (true) {
      reflections::Unique_Hkl_List(cell, g.Spg, true, s1, s2, "s", n, list);
      // An error with n below the size has another cause, so more room would not help and the loop
      // ends with the error still set. Otherwise the list doubles and generation starts over:
      // 25000 reflections take three runs, with room for 10000, 20000 and 40000.
      if (!reflections::Reflections_Error || n < static_cast<int>(list.size())) break;
      list.resize(list.size() * 2);
    }
    if (reflections::Reflections_Error) {
      Put_Line(" -> " + std::string(reflections::Reflections_Error_Text.trimmed()));
      Pause();
      continue;
    }
    Put_Line(" ");
    Put_Prompt(" Name of the output file: ");
    const std::string name(textio::trim(Read_Fixed_Answer(80)));
    if (name.empty()) {
      Put_Line(" -> No file name given: nothing written");
      Pause();
      // At the end of input no name can follow, so the screen ends instead of asking again.
      if (End_Of_Input()) return;
      continue;
    }
    // Written under a temporary name and renamed when closed (units layer).
    const int unit = strings::Get_Free_Logical_Unit();
    bool ok = unit > 0 && textio::open_unit(unit, name, textio::OpenMode::Write) == 0;
    if (ok) {
      // The write stands before "&& ok", so each line is still attempted after a failure, while a
      // single failure keeps ok false to the end.
      auto put = [&](std::string_view l) { ok = textio::write_record(unit, l) == 0 && ok; };
      put("    LIST OF UNIQUE REFLECTIONS");
      put(" " + std::string(32, '='));
      symmetry::Write_SpaceGroup_Info(g.Spg, unit);
      cell::Write_Cell_Metrics(cell, unit);
      put("");
      put(" => List of reflections within: " + textio::fmt_f(s1, 8, 4) + textio::fmt_f(s2, 8, 4) + " 1/Ang");
      put("");
      put("");
      // The column holds sin(theta)/lambda = 1/(2d) and is headed so.
      put("   h   k   l    m  sin(T)/L       #");
      put("   " + std::string(32, '='));
      // Only the first n entries are filled; the list itself is usually longer.
      for (int i = 0; i < n; ++i) {
        const reflections::Hkl_Entry_Type& e = list[static_cast<std::size_t>(i)];
        // The widths 12 + 5 + 10 + 8 add up to 35, the length of the heading and of the rule under
        // it, so they have to change together.
        put(hkl_text(e.H) + textio::fmt_i(e.Mult, 5) + textio::fmt_f(e.S, 10, 5) + textio::fmt_i(i + 1, 8));
      }
    }
    // The unit's own state is tested, not ok, because a failed write clears ok while the unit is
    // still open and must be released. A failed close counts as a failed file.
    if (unit > 0 && textio::unit_is_open(unit)) ok = textio::close_unit(unit) == 0 && ok;
    if (!ok) {
      Put_Line(" -> The file " + name + " could not be written");
      Pause();
    }
  }
}

void Reflection_Multiplicity_Screen() {
  Group_Prompt g;
  while (next_pass(g, kMultTitle, " Space Group (HM/Hall/Num): ")) {
    group_line(g.Spg);
    Put_Prompt("  Reflection hkl (0 0 0 for exit): ");
    Vec3<int> h{};
    if (!Read_Free_Format({&h[0], &h[1], &h[2]})) return;
    Put_Line(" ");
    // Tested before the call, so the exit answer never reaches the multiplicity count.
    if (is_null(h)) return;
    const int m = reflections::Reflection_Multiplicity(h, g.Spg, true);
    Put_Line("      Multiplicity of reflection: " + hkl_text(h) + " : " + textio::fmt_i(m, 6));
    Put_Line(" ");
    Pause();
  }
}

}  // namespace tavelox::calculator
