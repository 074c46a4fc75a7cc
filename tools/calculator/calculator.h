// The crystallography calculator cristarno (namespace tavelox::calculator):
// a menu-driven console dialogue. Every screen reads standard input (unit 5)
// and writes standard output (unit 6) line by line through the textio units,
// so a test can attach a script to unit 5 and capture unit 6. The end of
// input reads as a blank answer for every later question, which walks every
// screen and menu back out to the closing pause. Symmetry failures show
// Symmetry_Error_Text; the tables' failures SpgTables_Error_Text.
#ifndef TOOLS_CALCULATOR_CALCULATOR_H
#define TOOLS_CALCULATOR_CALCULATOR_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelox::calculator {

// ---------------------------------------------------------------------------
// Dialogue rules shared by every screen
// ---------------------------------------------------------------------------

// The console-clearing step of every screen. Kept for its documented name;
// the clearing itself is platform::os::clear_screen (an ANSI clear on a
// terminal, nothing otherwise), never a shell command.
inline constexpr std::string_view Clear_Screen_Command = "cls  ";
void Clear_Screen();

// True once standard input has run out; every later answer is blank.
bool End_Of_Input() noexcept;

// One output line / a prompt without a line end.
void Put_Line(std::string_view text);
void Put_Prompt(std::string_view text);
// A free-format line: one blank, then the texts side by side.
void Put_Free(std::string_view text);
// The next input line ("" at the end of input).
std::string Read_Answer();
// The first length characters of the next line, blank-padded.
std::string Read_Fixed_Answer(std::size_t length);

// Title block: " ", the calculator title line, " ", the title lines, the
// underline (blanks then '=' characters), " ", " ".
void Title_Block(std::string_view calculator_line, std::span<const std::string_view> titles, int underline_blanks,
                 int underline_count);

// A two-character menu answer shifted left and matched against "0 ".."last":
// the entry it selects, -2 for a blank answer, -1 for no entry ("01", "1x").
int Menu_Choice(std::string_view answer, int last);
// Reads a menu answer: -2 blank (or end of input), else Menu_Choice.
int Read_Menu_Answer(int last);

// " => Press <enter> to continue ..." through Wait_Enter_Message.
void Pause();
// A question ending in "?(Y/[N]): ": true for an answer beginning with y or Y.
bool Ask_Yes_No(std::string_view question);
// A free-format integer; nullopt when the answer holds no integer.
std::optional<int> Read_Integer_Answer();
// Shows a symmetry failure (the trimmed text), then the pause.
void Show_Symmetry_Failure();

// ---------------------------------------------------------------------------
// Main program and topic menus
// ---------------------------------------------------------------------------

// One topic of the main menu: its line and the sub-menu it runs. The later
// topics plug in by filling their slot; a slot without a menu is shown but
// its answer re-shows the main menu, like an unmatched answer.
struct Topic_Entry {
  std::string_view Line;
  void (*Menu)() = nullptr;
};
inline constexpr int kMainTopics = 5;
std::array<Topic_Entry, kMainTopics> Main_Menu_Topics();

// The whole program: banner, main menu loop, closing pause. Returns the exit
// status (always 0).
int Calculator_Main();

// The space-group menu and its ten screens.
void Space_Group_Menu();
void Space_Group_Information_Screen();
void Operator_List_Screen();
void Group_From_Generators_Screen();
void Hall_Symbol_Screen();
void Group_Comparison_Screen();
void Laue_Class_Screen();
void Operator_Symbols_Screen();
void Setting_Conversions_Screen();
void NonConventional_Group_Screen();
void New_Basis_Screen();

// ---------------------------------------------------------------------------
// Generator entry shared by the screens of entries 3, 4, 5 and 7
// ---------------------------------------------------------------------------

inline constexpr int kMaxGenerators = 10;
inline constexpr std::size_t kGeneratorLength = 30;

struct Generator_Wording {
  std::string_view Question;     // "... ?(Y/[N]): "
  std::string_view Symbol_Prompt;
  std::size_t Symbol_Length = 0;
  std::string_view Count_Prompt;
};

enum class Dialogue_Outcome { Generators, Leave, Again };

struct Generator_Entry_Result {
  Dialogue_Outcome Outcome = Dialogue_Outcome::Leave;
  std::string Symbol;                  // the symbol answer (blank for typed generators)
  std::vector<std::string> Generators; // 30 characters each
  bool From_Table = false;
};

// on_generator, when given, is called with each generator as soon as it is
// known (table generators after their line is printed, typed ones as typed).
Generator_Entry_Result Generator_Entry_Dialogue(const Generator_Wording& wording,
                                                void (*on_generator)(std::string_view, void*) = nullptr,
                                                void* context = nullptr);

// Splits text at ';' into at most max_count pieces of piece_length
// characters; an empty or blank remainder after the last ';' adds nothing.
std::vector<std::string> Split_Generator_String(std::string_view text, std::size_t piece_length, int max_count);

// The paired 80-column operator listing of a group (without trailing output
// choice), each line as written: heading lines, the multiplicity line, the empty line and the
// m/2+1 operator lines.
std::vector<std::string> Operator_List_Lines(std::string_view hm_symbol, std::span<const std::string> op_texts);

// The module state a test resets: the end-of-input flag.
void Reset_Calculator_State() noexcept;

}  // namespace tavelox::calculator

#endif
