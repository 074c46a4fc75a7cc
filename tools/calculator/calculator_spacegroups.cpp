// The calculator's space-group menu, its generator-entry dialogue and the
// screens that work on one group given by number or symbol: the complete
// report, the paired 80-column operator list (screen or symoper.dat) and the
// Laue class with point group, and the operator-symbols screen.
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "tools/calculator/calculator.h"

namespace tavelox::calculator {

namespace {

using symmetry::SpaceGroup_Type;

// The option numbers printed here must stay in step with kScreens in Space_Group_Menu, where
// option n runs entry n - 1.
void space_group_menu_lines() {
  Clear_Screen();
  Put_Line("     CRYSTRALLOGRAPHIC CALCULATOR ");
  Put_Line(" ");
  Put_Line("     Space Groups Menu ");
  Put_Line(" =========================");
  Put_Line(" ");
  Put_Line(" ");
  Put_Line(" [0] Back...");
  Put_Line(" ");
  Put_Line(" [ 1] Space Group Information (Complete information on the Screen)");
  Put_Line(" [ 2] List of the full list of Symmetry Operators (File/Screen)");
  Put_Line(" [ 3] Construct a Space Group from a set of Generators");
  Put_Line(" [ 4] Hall Symbol from a set of Generators");
  Put_Line(" [ 5] Comparison of Two Space Groups");
  Put_Line(" [ 6] Determination of the Laue class and Point Group");
  Put_Line(" [ 7] Determination of the Symbol for Symmetry Operators");
  Put_Line(" [ 8] Conversions: IT -> ML, KO, ZA, BC settings");
  Put_Line(" [ 9] Non-conventional space groups");
  Put_Line(" [10] Space Group in a new base and origin");
  Put_Line(" ");
  Put_Prompt(" OPTION: ");
}

// The space-group prompt of a one-group screen: false for a blank answer
// (leave the screen); a failed build shows its message, pauses and asks again
// (after the caller's title block, hence the callback).
bool ask_space_group(void (*title)(), std::size_t length, SpaceGroup_Type& spg) {
  while (true) {
    title();
    Put_Prompt(" Space Group (HM/Hall/Num): ");
    const std::string answer = Read_Fixed_Answer(length);
    if (textio::is_blank(answer)) return false;
    // Callers pass the same object on every round, so it is emptied here before the next symbol is
    // built into it.
    spg = SpaceGroup_Type{};
    symmetry::Set_SpaceGroup(textio::trim_left(answer), spg);
    // The flag belongs to the build just made; the failure message is shown before the title and
    // prompt come round again.
    if (!symmetry::Symmetry_Error) return true;
    Show_Symmetry_Failure();
  }
}

void information_title() {
  const std::array<std::string_view, 1> t{"     Space Groups Information (Complete information on the Screen)"};
  Title_Block("                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 3, 66);
}

void operator_list_title() {
  const std::array<std::string_view, 1> t{"     List of the full list of Symmetry Operators (File/Screen) "};
  Title_Block("              GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 66);
}

void laue_title() {
  const std::array<std::string_view, 1> t{"     Determination of the Laue class and Point Group "};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 55);
}

void operator_symbols_title() {
  const std::array<std::string_view, 1> t{"     Derivation symbols for symmetry operations"};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 50);
}

// Writes lines to a unit; false when a write failed.
bool write_lines(int unit, const std::vector<std::string>& lines) {
  // Stops at the first record that cannot be written; the records before it have already gone to
  // the unit.
  for (const std::string& l : lines)
    if (textio::write_record(unit, l) != 0) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu
// ---------------------------------------------------------------------------

void Space_Group_Menu() {
  // The position in this table is the menu number less one: option 5 takes index 4, the comparison
  // of two groups. A new screen needs its entry here, its line in the menu text and a higher limit
  // in Read_Menu_Answer.
  static constexpr std::array<void (*)(), 10> kScreens = {
      &Space_Group_Information_Screen, &Operator_List_Screen,       &Group_From_Generators_Screen,
      &Hall_Symbol_Screen,             &Group_Comparison_Screen,    &Laue_Class_Screen,
      &Operator_Symbols_Screen,        &Setting_Conversions_Screen, &NonConventional_Group_Screen,
      &New_Basis_Screen};
  while (true) {
    space_group_menu_lines();
    const int choice = Read_Menu_Answer(10);
    // Both 0 and -2 leave the menu. Any other negative answer runs no screen and the menu is drawn
    // again, which also keeps a negative index away from the table.
    if (choice == -2 || choice == 0) return;
    if (choice > 0) kScreens[static_cast<std::size_t>(choice - 1)]();
  }
}

// ---------------------------------------------------------------------------
// Generator entry
// ---------------------------------------------------------------------------

std::vector<std::string> Split_Generator_String(std::string_view text, std::size_t piece_length, int max_count) {
  // The text is cut at each ';' and each piece is brought to piece_length. An empty piece between
  // two separators is kept as a blank one, so "a;;b" gives three pieces, while blank text after
  // the last ';' adds nothing: "a;b;" gives two.
  std::vector<std::string> out;
  std::string_view rest = text;
  // Once max_count pieces are held, the rest of the text is ignored without any sign to the
  // caller.
  while (static_cast<int>(out.size()) < max_count) {
    const std::size_t p = rest.find(';');
    if (p == std::string_view::npos) {
      if (!textio::is_blank(rest)) out.push_back(textio::padded(rest, piece_length));
      break;
    }
    out.push_back(textio::padded(rest.substr(0, p), piece_length));
    // When the ';' is the last character, p + 1 equals the length and substr returns an empty
    // view, which the next pass drops as blank.
    rest = rest.substr(p + 1);
  }
  return out;
}

// Gets generators either from the tables, by symbol, or typed one by one. The Outcome tells the
// caller what to do: use the list, draw its screen again, or leave. If on_generator is given, it
// is called once for each generator in list order, with context passed through untouched, so a
// caller can build a list that runs parallel to Generators.
Generator_Entry_Result Generator_Entry_Dialogue(const Generator_Wording& wording,
                                                void (*on_generator)(std::string_view, void*), void* context) {
  Generator_Entry_Result result;
  if (Ask_Yes_No(wording.Question)) {
    Put_Prompt(wording.Symbol_Prompt);
    result.Symbol = Read_Fixed_Answer(wording.Symbol_Length);
    std::string table_text(140, ' ');
    spgtables::Get_Generators_From_Table(result.Symbol, table_text);
    // The message is shown and paused on here, so a caller that gets Again only has to restart its
    // screen. The generator list is still empty at this point.
    if (spgtables::SpgTables_Error) {
      Put_Line(std::string(" => ") + std::string(spgtables::SpgTables_Error_Text.view()));
      Put_Line(" ");
      Pause();
      result.Outcome = Dialogue_Outcome::Again;
      return result;
    }
    result.From_Table = true;
    // The table text separates its generators with ';' as typed text does, so the same splitter
    // and the same limit serve both.
    result.Generators = Split_Generator_String(table_text, kGeneratorLength, kMaxGenerators);
    for (std::size_t i = 0; i < result.Generators.size(); ++i) {
      Put_Line("  => Generator #" + textio::fmt_i(static_cast<long long>(i + 1), 3) + ": " + result.Generators[i]);
      if (on_generator != nullptr) on_generator(result.Generators[i], context);
    }
    result.Outcome = Dialogue_Outcome::Generators;
    return result;
  }
  // No symbol is asked for when generators are typed; the field gets blanks of the full symbol
  // length in its place.
  result.Symbol = std::string(wording.Symbol_Length, ' ');
  Put_Line(" ");
  Put_Prompt(wording.Count_Prompt);
  const std::optional<int> count = Read_Integer_Answer();
  // A count that is not a number leaves the screen as 0 does.
  if (!count.has_value() || *count == 0) {
    result.Outcome = Dialogue_Outcome::Leave;
    return result;
  }
  // A count above kMaxGenerators is lowered to it. A negative count asks for nothing and ends with
  // the outcome Generators and an empty list.
  const int n = std::min(*count, kMaxGenerators);
  for (int i = 1; i <= n; ++i) {
    Put_Prompt(" -> Give the generator number " + std::to_string(i) + ": ");
    // The text is stored as typed, without a check here; reading it as an operator is left to
    // on_generator or to the caller.
    result.Generators.push_back(Read_Fixed_Answer(kGeneratorLength));
    if (on_generator != nullptr) on_generator(result.Generators.back(), context);
  }
  result.Outcome = Dialogue_Outcome::Generators;
  return result;
}

// ---------------------------------------------------------------------------
// Information, operator list, Laue class
// ---------------------------------------------------------------------------

void Space_Group_Information_Screen() {
  SpaceGroup_Type spg;
  // After each report the prompt comes back for another group, until a blank answer ends the
  // screen.
  while (ask_space_group(&information_title, 20, spg)) {
    symmetry::Write_SpaceGroup_Info(spg, std::nullopt, true);
    Put_Line(" ");
    Pause();
  }
}

// Builds the whole listing as text and writes nothing itself, so the screen and the file get
// identical lines.
std::vector<std::string> Operator_List_Lines(std::string_view hm_symbol, std::span<const std::string> op_texts) {
  std::vector<std::string> lines;
  const int m = static_cast<int>(op_texts.size());
  lines.push_back(" Full list of Symmetry Operators for space group: " + std::string(textio::trim_right(hm_symbol)));
  lines.push_back(" " + std::string(60, '='));
  lines.push_back(" General Multiplicity: " + textio::fmt_i(m, 4));
  lines.emplace_back();
  // Takes the operator number as printed, counted from 1, and steps back by one for the index.
  auto entry = [&](int i) {
    return " => SYMM(" + textio::fmt_i(i, 3) + "): " +
           std::string(textio::trim_right(op_texts[static_cast<std::size_t>(i - 1)]));
  };
  // Row k holds operator 2k - 1 on the left and 2k on the right. With m = 3 the rows are 1 and 2,
  // then 3 alone. With m = 4 the loop runs three times, so an even count ends in a row of 80
  // blanks.
  for (int k = 1; k <= m / 2 + 1; ++k) {
    std::string line;
    if (2 * k - 1 <= m) line = entry(2 * k - 1);
    // An entry too long for its half pushes the right one along, never cut.
    if (line.size() < 39) line.resize(39, ' ');
    // The left half has been filled to at least 39 characters, so the right entry starts at column
    // 40 unless the left one ran over.
    if (2 * k <= m) line += entry(2 * k);
    // Short rows are filled to 80 columns; a longer one keeps its full length.
    if (line.size() < 80) line.resize(80, ' ');
    lines.push_back(line);
  }
  return lines;
}

void Operator_List_Screen() {
  SpaceGroup_Type spg;
  // This screen handles one group and then leaves, without coming back to the prompt.
  if (!ask_space_group(&operator_list_title, 20, spg)) return;
  Put_Line(" ");
  Put_Prompt(" Output on Screen or File ([S]/F)? ");
  const std::string answer = Read_Fixed_Answer(20);
  std::vector<std::string> texts;
  for (int i = 0; i < spg.Multiplicity; ++i)
    texts.push_back(symmetry::Symmetry_Op_Text_I(spg.Ops[static_cast<std::size_t>(i)]));
  const std::vector<std::string> lines = Operator_List_Lines(spg.HM_Symbol.view(), texts);
  // Only the first character decides, in either case, so "file" selects the file as "F" does.
  if (answer[0] == 'F' || answer[0] == 'f') {
    // The units layer writes symoper.dat under a temporary name and renames
    // it on close, so an old listing is replaced only by a complete one.
    const int unit = strings::Get_Free_Logical_Unit();
    // The unit number is tested first, so nothing is opened when no free unit was found.
    bool ok = unit > 0 && textio::open_unit(unit, "symoper.dat", textio::OpenMode::Write) == 0;
    if (ok) ok = write_lines(unit, lines);
    // The unit is closed even after a failed write, since otherwise it would stay in use. The
    // close stands before "&& ok" so that it always runs, while an earlier failure still makes the
    // result false.
    if (unit > 0 && textio::unit_is_open(unit)) ok = textio::close_unit(unit) == 0 && ok;
    // A file written in full returns straight to the menu, with no message or pause.
    if (ok) return;
    Put_Line(" => The file symoper.dat could not be written");
    Put_Line(" ");
    Pause();
    return;
  }
  // Screen for "S", a blank answer and any other answer.
  write_lines(textio::kStdOut, lines);
  Pause();
}

void Laue_Class_Screen() {
  SpaceGroup_Type spg;
  while (ask_space_group(&laue_title, 20, spg)) {
    std::string laue, pg;
    // The pair stored in the group is printed on the left and the pair worked out by this call on
    // the right, so that the two can be compared by eye.
    symmetry::Get_Laue_PointGroup(spg, laue, pg);
    Put_Line(" ");
    Put_Line(" ");
    Put_Line("             Table                       Calculated");
    Put_Line("    Laue Group   Point Group       Laue Group   Point Group");
    Put_Line("   " + std::string(57, '='));
    Put_Line(std::string(6, ' ') + textio::padded(spg.Laue_Class.view(), 5) + std::string(10, ' ') +
             textio::padded(spg.Point_Group.view(), 5) + std::string(13, ' ') + textio::padded(laue, 5) +
             std::string(10, ' ') + textio::padded(pg, 5));
    Put_Line(" ");
    Pause();
  }
}

// ---------------------------------------------------------------------------
// Operator symbols
// ---------------------------------------------------------------------------

namespace {

// Both lists get one entry per generator, so index i means the same generator here and in the
// dialogue's Generators.
struct Read_Ops {
  std::vector<symmetry::Symmetry_Op_Type> Ops;
  std::vector<std::string> Errors;  // blank for a text read as an operator
};

// Called by Generator_Entry_Dialogue for each generator. The context must point to a Read_Ops that
// lives until the dialogue returns.
void read_op_as_given(std::string_view text, void* context) {
  auto* ops = static_cast<Read_Ops*>(context);
  symmetry::Symmetry_Op_Type op;
  symmetry::Read_Symmetry_Op(text, op);
  // The operator is stored even when the text could not be read; skipping it would shift the
  // entries after it against their generators.
  ops->Ops.push_back(op);
  // The message is copied now because the error state is shared and reading the next generator may
  // replace it.
  ops->Errors.emplace_back(symmetry::Symmetry_Error ? symmetry::Symmetry_Error_Text.trimmed() : "");
}

}  // namespace

void Operator_Symbols_Screen() {
  const Generator_Wording wording{" Generators from IT tables ?(Y/[N]): ", " Give the space group symbol : ", 12,
                                  " Give the number of generators (max 10): "};
  while (true) {
    operator_symbols_title();
    // The lists are new on every round. Entries left from an earlier round would come first and be
    // shown against the wrong generators.
    Read_Ops ops;
    const Generator_Entry_Result r = Generator_Entry_Dialogue(wording, &read_op_as_given, &ops);
    if (r.Outcome == Dialogue_Outcome::Leave) return;
    if (r.Outcome == Dialogue_Outcome::Again) continue;
    for (std::size_t i = 0; i < r.Generators.size(); ++i) {
      // The index is in range because the callback added one operator for each generator in the
      // result.
      const symmetry::Symmetry_Op_Type& op = ops.Ops[i];
      std::string normal = symmetry::Symmetry_Op_Text_I(op);
      // The service gets a buffer of 80 blanks to write into; the unused tail is trimmed when the
      // line is printed.
      std::string element(80, ' ');
      symmetry::Element_Symbol_From_Text(r.Generators[i], element);
      // A text that is no operator: its reader's message in place of the
      // symbol, rather than the services' leftovers.
      if (!ops.Errors[i].empty()) {
        normal = "?";
        element = ops.Errors[i];
      }
      Put_Line(" ");
      Put_Line(" Generator: " + std::to_string(i + 1) + "     : " + r.Generators[i]);
      Put_Line("    Symbol:       " + std::string(textio::trim_right(normal)) + "   " +
               std::string(textio::trim_right(element)));
    }
    Put_Line(" ");
    Pause();
  }
}

}  // namespace tavelox::calculator
