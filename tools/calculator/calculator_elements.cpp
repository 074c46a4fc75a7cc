// The calculator's chemical-information menu and the lookup of an element of
// the library's element table by its symbol (first two characters, any case)
// or by its atomic number. Weights in g/mol, radii in angstrom.
#include <array>
#include <string>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "scattering/chemtables.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_structure.h"

namespace tavelox::calculator {

namespace {

void elements_menu_lines() {
  Clear_Screen();
  for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "            Chemical Information ",
                        "        ============================", " ", " ", " [0] Back...", " ",
                        " [1] International Table", " "})
    Put_Line(l);
  Put_Prompt(" OPTION: ");
}

// Builds the list from the entry's states up to the first 0, which marks the end of the used
// slots. Each state takes three columns: 2 followed by 3 gives "  2  3", then blanks up to 20
// columns.
std::string oxidation_text(const chemtables::Element_Entry_Type& e) {
  std::string text;
  for (int s : e.Oxidation_States) {
    if (s == 0) break;
    text += textio::fmt_i(s, 3);
  }
  return textio::padded(text, 20);
}

}  // namespace

// A blank answer (-2) or 0 leaves. An answer that matches no option comes back as -1, fits neither
// test and simply redraws the menu.
void Chemical_Information_Menu() {
  while (true) {
    elements_menu_lines();
    const int choice = Read_Menu_Answer(1);
    if (choice == -2 || choice == 0) return;
    if (choice == 1) Element_Lookup_Screen();
  }
}

void Element_Lookup_Screen() {
  // The table has to be filled before the search below scans it; once per visit is enough, so this
  // stays outside the loop.
  chemtables::Fill_Element_Table();
  while (true) {
    const std::array<std::string_view, 1> t{"     International Chemical Table "};
    Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 36);
    Put_Prompt(" => Enter chemical symbol or atomic number of the Element: ");
    const std::string raw = Read_Fixed_Answer(20);
    if (textio::is_blank(raw)) return;
    const std::string answer = textio::padded(textio::trim_left(raw), 20);
    std::array<float, 20> values{};
    std::array<int, 20> ivalues{};
    int count = 0;
    strings::GETNUM(answer, values, ivalues, count);
    // Exactly one number in the answer selects the search by atomic number; any other count falls
    // back to the symbol. So "26" is compared with Z, while "fe" is compared as "FE".
    const bool by_number = count == 1;
    const chemtables::Element_Entry_Type* found = nullptr;
    // The padding to 20 guarantees two characters here, so a one-letter answer such as "o" becomes
    // "O " and is compared with its trailing blank.
    const std::string symbol = strings::Upper_Case_Copy(answer.substr(0, 2));
    for (const chemtables::Element_Entry_Type& e : chemtables::Element_Table) {
      if (by_number ? e.Z == ivalues[0] : e.Symbol.view() == symbol) {
        found = &e;
        break;
      }
    }
    if (found == nullptr) {
      // An answer that names no element says so rather than pausing in silence.
      Put_Line(" -> No element with the symbol or atomic number: " + std::string(textio::trim_right(answer)));
    } else {
      const chemtables::Element_Entry_Type& e = *found;
      const std::string b5(5, ' ');
      Put_Line(" ");
      Put_Line(" ");
      Put_Line(b5 + "            Name: " + std::string(e.Name.view()));
      Put_Line(b5 + "          Symbol: " + std::string(e.Symbol.view()));
      Put_Line(b5 + "   Atomic Number: " + textio::fmt_i(e.Z, 3));
      // The two searches print in different layouts. By number the weight has five decimals in 10
      // columns; by symbol it has four in 8, and two extra blanks bring the 6-column radii to the
      // same right edge.
      if (by_number) {
        Put_Line(b5 + "   Atomic Weight: " + textio::fmt_f(e.Atomic_Weight, 10, 5));
        Put_Line(b5 + " Covalent Radius: " + textio::fmt_f(e.Covalent_Radius, 6, 3));
        Put_Line(b5 + "    Waals Radius: " + textio::fmt_f(e.VdW_Radius, 6, 3));
      } else {
        Put_Line(b5 + "   Atomic Weight: " + textio::fmt_f(e.Atomic_Weight, 8, 4));
        Put_Line(b5 + " Covalent Radius: " + "  " + textio::fmt_f(e.Covalent_Radius, 6, 3));
        Put_Line(b5 + "    Waals Radius: " + "  " + textio::fmt_f(e.VdW_Radius, 6, 3));
      }
      Put_Line(b5 + "Oxidation States: " + oxidation_text(e));
      Put_Line(" ");
      Put_Line(" ");
    }
    Pause();
    // Once input has ended the next answer would be blank anyway, so leaving here avoids drawing
    // one more title and prompt.
    if (End_Of_Input()) return;
  }
}

}  // namespace tavelox::calculator
