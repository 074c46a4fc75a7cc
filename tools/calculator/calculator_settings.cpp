// The calculator's setting screens: the tabulated conversions from the IT
// setting to the ML, KO, ZA and BC settings, a group from generators in a
// setting typed as a transformation text, and a group in a new basis and
// origin typed as numbers. A failed change shows its message; no group is
// reported from a failed transformation.
#include <string>
#include <vector>

#include "foundations/strings_matrices.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "tools/calculator/calculator.h"

namespace tavelox::calculator {

namespace {

using symmetry::SpaceGroup_Type;
using symmetry::SpaceGroupN_Type;

void conversions_title() {
  const std::array<std::string_view, 2> t{"     Conversion of Symmetry Operators of Space Groups",
                                          "          ONLY CALCULATIONS ON SYMMETRY OPERATORS"};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 56);
}

void nonconv_title() {
  const std::array<std::string_view, 3> t{
      "                Generation of Non-standard Space Groups     ",
      "     Provided generators should be in string form separated by ';' and",
      " Tranformations in form: m1a+m2b+m3c, m4a+m5b+m6c, m7a+m8b+m9c ; t1,t2,t3"};
  Title_Block("                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 74);
}

void new_basis_title() {
  const std::array<std::string_view, 1> t{"     Space Group in a new base and origin"};
  Title_Block("                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 3, 42);
}

// The space-group prompt; false for a blank answer.
bool ask_group(void (*title)(), std::size_t length, SpaceGroup_Type& spg) {
  // A failed build shows its message and the loop starts again at the title, so there are two ways
  // out: a group built without error, or a blank answer.
  while (true) {
    title();
    Put_Prompt(" Space Group (HM/Hall/Num): ");
    const std::string answer = Read_Fixed_Answer(length);
    if (textio::is_blank(answer)) return false;
    // The group is reset before each build, so nothing from a failed attempt, or from the group
    // the caller handled before, is carried into the new one.
    spg = SpaceGroup_Type{};
    symmetry::Set_SpaceGroup(textio::trim_left(answer), spg);
    // Symmetry_Error is shared by the symmetry services, so it is read directly after the build,
    // before another call can change it.
    if (!symmetry::Symmetry_Error) return true;
    Show_Symmetry_Failure();
  }
}

// The first three numbers of one answer line; missing ones are 0.
Vec3<float> three_numbers() {
  // The arrays start at zero and the count is not looked at, so a short line still gives a full
  // vector: "0.5 0.5" becomes {0.5, 0.5, 0}.
  std::array<float, 40> values{};
  std::array<int, 40> ints{};
  int count = 0;
  strings::GETNUM(Read_Answer(), values, ints, count);
  return {values[0], values[1], values[2]};
}

}  // namespace

// One group is built and reported as typed, then converted to four settings in turn with a pause
// after each. A blank answer at the prompt leaves before any conversion.
void Setting_Conversions_Screen() {
  spgtables::Set_SpaceGroup_Table();
  SpaceGroup_Type spg;
  if (!ask_group(&conversions_title, 20, spg)) return;
  symmetry::Write_SpaceGroup_Info(spg);
  Put_Line(" ");
  Pause();
  for (const std::string_view code : {"ML", "KO", "ZA", "BC"}) {
    Put_Free(" ");
    Put_Free(" IT -> " + std::string(code));
    // Each conversion works on a fresh copy of the typed group. Without the copy, KO would be
    // applied on top of the ML result, and a failed change could spoil the ones after it.
    SpaceGroup_Type work = spg;
    textio::FixedText<35> applied, inverse;
    // Clearing the shared flag first means that the test below can only see a failure of this
    // conversion.
    symmetry::Clear_Error_Symmetry();
    symmetry::Setting_Change_Tabulated("IT", code, work, applied, inverse);
    if (symmetry::Symmetry_Error) {
      Put_Line(symmetry::Symmetry_Error_Text.trimmed());
      Put_Line(" ");
      Pause();
      // A code that fails shows its message and the loop goes on, so the remaining settings are
      // still tried.
      continue;
    }
    Put_Free("            Applied Transformation: " + applied.str());
    Put_Free(" Inverse of Applied Transformation: " + inverse.str());
    symmetry::Write_SpaceGroup_Info(work);
    Put_Line(" ");
    Pause();
  }
}

// Works in two steps: the generators give a group that is reported at once, then the setting text
// changes that group. A failure in either step returns to the generator prompt, so the generators
// must be typed again.
void NonConventional_Group_Screen() {
  while (true) {
    nonconv_title();
    Put_Prompt(" Give the string with generators: ");
    const std::string answer = Read_Fixed_Answer(200);
    if (textio::is_blank(answer)) return;
    // Only the first kMaxGenerators pieces are kept; "-x,-y,z;x,y,-z" gives two.
    const std::vector<std::string> gens =
        Split_Generator_String(textio::padded(textio::trim_left(answer), 200), 60, kMaxGenerators);
    SpaceGroup_Type spg;
    // The symbol is blank here, and the group comes from the generator list and its count.
    symmetry::Set_SpaceGroup("  ", spg, gens, static_cast<int>(gens.size()), "gen");
    if (symmetry::Symmetry_Error) {
      Show_Symmetry_Failure();
      continue;
    }
    symmetry::Write_SpaceGroup_Info(spg, std::nullopt, true);
    Pause();
    Put_Prompt(" Give the string with setting transformation: ");
    std::string setting = Read_Fixed_Answer(90);
    // A blank answer stands for the identity setting. There is nothing to transform then, and the
    // report already shown is the result.
    if (textio::is_blank(setting)) setting = "a,b,c;0,0,0";
    // Blanks go first so that "a, b, c; 0, 0, 0" is recognised as the identity text below.
    setting = strings::Remove_Blanks(setting);
    if (setting.substr(0, std::min<std::size_t>(11, setting.size())) == "a,b,c;0,0,0") {
      Pause();
      return;
    }
    Mat3<float> mat{};
    Vec3<float> origin{};
    strings::Read_Transformation_Text(setting, mat, origin);
    // The text reader reports through the strings flag, not the symmetry one, and it must be
    // tested before mat and origin are used.
    if (strings::Strings_Error) {
      Put_Line(strings::Strings_Error_Text.trimmed());
      Pause();
      continue;
    }
    SpaceGroupN_Type spgn;
    symmetry::Clear_Error_Symmetry();
    symmetry::Setting_Change_NonConv(mat, origin, spg, spgn);
    if (symmetry::Symmetry_Error) {
      Show_Symmetry_Failure();
      continue;
    }
    Put_Line(" => Setting: " + std::string(spgn.Setting_Type.trimmed()));
    // Counting starts at 1, so entry 0 of the centring vectors is not listed and the printed
    // number equals the index.
    for (int k = 1; k < spgn.Num_Centring; ++k) {
      std::string text(90, ' ');
      strings::Fraction_Vector_Text_Wide(spgn.Centring_Vectors[static_cast<std::size_t>(k)], text);
      Put_Line("   Lattice centring vector # " + textio::fmt_i(k, 3) + "   " + std::string(textio::trim_right(text)));
    }
    for (int i = 0; i < spgn.Multiplicity; ++i) {
      const std::string op_text = textio::padded(spgn.Op_Symbols[static_cast<std::size_t>(i)].view(), 50);
      // The element symbol is asked for only when the operator text passes the check. Otherwise,
      // whatever the check left in symbol is printed in that column.
      bool valid = false;
      std::string symbol;
      symmetry::Check_Generator_Symbol(op_text, valid, &symbol);
      if (valid) {
        symbol.assign(80, ' ');
        symmetry::Element_Symbol_From_Text(op_text, symbol);
      }
      Put_Line("SymmOp" + textio::fmt_i(i + 1, 4) + ":  " + op_text.substr(0, 48) + "Symbol: " +
               std::string(textio::trim_right(symbol)));
    }
    Pause();
    return;
  }
}

void New_Basis_Screen() {
  SpaceGroup_Type spg;
  while (ask_group(&new_basis_title, 80, spg)) {
    Put_Line(" ");
    Put_Line(" Write the P Matrix (3x3)");
    Mat3<float> p{};
    // Each answer line fills one row p[i], so "0 0 2" as the third line sets p[2].
    for (int i = 0; i < 3; ++i) p[static_cast<std::size_t>(i)] = three_numbers();
    Put_Line(" ");
    Put_Line(" Write the new Origin");
    const Vec3<float> origin = three_numbers();
    SpaceGroupN_Type spgn;
    symmetry::Clear_Error_Symmetry();
    symmetry::Setting_Change_NonConv(p, origin, spg, spgn, "IT");
    SpaceGroup_Type changed;
    // The copy runs only after a successful change and can raise the same flag itself. The second
    // test therefore covers both steps, and no report is made from a half-filled group.
    if (!symmetry::Symmetry_Error) symmetry::Copy_SpgN_To_Spg(spgn, changed);
    if (symmetry::Symmetry_Error) {
      Show_Symmetry_Failure();
      continue;
    }
    // The new setting has no tabulated asymmetric unit: the report gives the
    // whole cell, as for any group built without a table entry.
    for (auto& limits : changed.Asym_Unit) limits = {0.0f, 1.0f};
    symmetry::Write_SpaceGroup_Info(changed, std::nullopt, true);
    Put_Line(" ");
    Pause();
  }
}

}  // namespace tavelox::calculator
