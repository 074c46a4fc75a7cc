// The calculator's groups against an independent package (cctbx, fixtures
// written by scripts/calculator/calculator_reference.py): every setting of
// the information table (order, operators modulo lattice translations, Laue
// class and point group), the groups of the 230 generator-table entries and
// the Hall symbols composed from them, the symmetry-element symbols of every
// operator of ten groups, and the new-basis screen for five changes of basis
// with origin shifts. Also the round trip IT -> X -> IT of every tabulated
// setting change.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "test_calculator_support.h"
#include "testing/test_support_fixture_table.h"

namespace test_calculator_reference {

namespace sym = tavelox::symmetry;
namespace calc = tavelox::calculator;
using calculator_test_support::data_path;
using calculator_test_support::drive;
using tavelox::test_support::read_fixture_file;
using tavelox::test_support::split_fields;

int mod24(float t) {
  const int v = static_cast<int>(std::lround(static_cast<double>(t) * 24.0));
  return ((v % 24) + 24) % 24;
}

// The cctbx key of an operator: rotation rows and translation in 24ths mod 24.
std::string op_key(const sym::Symmetry_Op_Type& op) {
  std::string s;
  for (const auto& row : op.Rot)
    for (int v : row) s += std::to_string(v) + " ";
  for (int i = 0; i < 3; ++i) s += std::to_string(mod24(op.Trans[static_cast<std::size_t>(i)])) + (i < 2 ? " " : "");
  return s;
}

std::set<std::string> op_set(const sym::SpaceGroup_Type& spg) {
  std::set<std::string> out;
  for (int i = 0; i < spg.Multiplicity; ++i) out.insert(op_key(spg.Ops[static_cast<std::size_t>(i)]));
  return out;
}

std::set<std::string> key_set(const std::string& joined) {
  const auto v = split_fields(joined, ';');
  return {v.begin(), v.end()};
}

// Laue classes and point groups without their orientation in the setting
// (the library writes "-3m1", "-31m", "m2m"; the reference the class symbol).
std::string class_symbol(std::string s) {
  s = std::string(tavelox::textio::trim(s));
  // Rhombohedral axes are marked after the class ("-3m R").
  if (s.size() > 2 && s.substr(s.size() - 2) == " R") s.resize(s.size() - 2);
  static const std::map<std::string, std::string> kSame = {
      {"-3m1", "-3m"}, {"-31m", "-3m"}, {"321", "32"},   {"312", "32"},   {"3m1", "3m"},   {"31m", "3m"},
      {"m2m", "mm2"},  {"2mm", "mm2"},  {"-4m2", "-42m"}, {"-6m2", "-62m"}, {"m3", "m-3"}, {"m3m", "m-3m"},
      {"-3 m", "-3m"}, {"6/m m m", "6/mmm"}};
  const auto it = kSame.find(s);
  return it == kSame.end() ? s : it->second;
}

TEST(CalculatorReference, EveryTableSettingAgrees) {
  const auto file = read_fixture_file(data_path("entries.tsv"));
  ASSERT_EQ(file.rows.size(), 612U);
  tavelox::spgtables::Set_SpaceGroup_Table();
  for (const auto& r : file.rows) {
    SCOPED_TRACE("entry " + r[0] + " " + r[2] + " / " + r[3]);
    // The symbol as a user types it, or the Hall symbol where an earlier
    // entry has the same key.
    sym::SpaceGroup_Type spg;
    if (tavelox::spgtables::Info_Entry_Of_HM(r[2]) == std::stoi(r[0]))
      sym::Set_SpaceGroup(r[2], spg);
    else
      sym::Set_SpaceGroup(r[3], spg, "HAL");
    ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Group_Number, std::stoi(r[1]));
    EXPECT_EQ(spg.Multiplicity, std::stoi(r[4]));
    EXPECT_EQ(op_set(spg), key_set(r[7]));
    std::string laue, pg;
    sym::Get_Laue_PointGroup(spg, laue, pg);
    EXPECT_EQ(class_symbol(laue), r[5]);
    EXPECT_EQ(class_symbol(pg), r[6]);
    EXPECT_EQ(class_symbol(std::string(spg.Laue_Class.view())), r[5]);
    EXPECT_EQ(class_symbol(std::string(spg.Point_Group.view())), r[6]);
  }
}

const std::set<int> kHallWithShift = {151, 153, 178, 179, 180, 181};

TEST(CalculatorReference, GroupsAndHallSymbolsFromTableGenerators) {
  const auto file = read_fixture_file(data_path("generated.tsv"));
  ASSERT_EQ(file.rows.size(), 230U);
  // The reference's own reading of every table Hall symbol: a composed Hall
  // symbol that spells a table entry is checked through it.
  std::map<std::string, std::string> reference_of_hall;
  for (const auto& e : read_fixture_file(data_path("entries.tsv")).rows) reference_of_hall.emplace(e[3], e[7]);
  for (const auto& r : file.rows) {
    SCOPED_TRACE("number " + r[0] + ": " + r[1]);
    const std::vector<std::string> gens = split_fields(r[1], ';');
    sym::SpaceGroup_Type spg;
    sym::Set_SpaceGroup("", spg, gens, static_cast<int>(gens.size()), "gen");
    ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
    const std::set<std::string> expected = key_set(r[3]);
    EXPECT_EQ(op_set(spg), expected);
    std::string hall;
    sym::Clear_Error_Symmetry();
    sym::Get_Hall_From_Operators(spg, &hall);
    ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Group_Number, std::stoi(r[2]));
    // For these six types the Hall symbol carries the table setting's change
    // of origin (" P 31 2c (0 0 1)").
    if (kHallWithShift.count(std::stoi(r[0])) == 1) {
      EXPECT_NE(hall.find('('), std::string::npos) << hall;
    }
    const auto spelled = reference_of_hall.find(std::string(tavelox::textio::trim(hall)));
    // (An equivalent spelling the table lacks, such as " A 2 -2b", is read
    // by the library alone.)
    if (spelled != reference_of_hall.end()) {
      EXPECT_EQ(key_set(spelled->second), expected) << "Hall symbol " << hall << " read by the reference";
    }
    sym::SpaceGroup_Type from_hall;
    sym::Set_SpaceGroup(hall, from_hall, "HAL");
    ASSERT_FALSE(sym::Symmetry_Error) << hall << ": " << sym::Symmetry_Error_Text.trimmed();
    EXPECT_EQ(op_set(from_hall), expected) << "Hall symbol " << hall;
  }
}

// ---------------------------------------------------------------------------
// Symmetry-element symbols
// ---------------------------------------------------------------------------

float fraction_value(const std::string& s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string::npos) return std::stof(s);
  return std::stof(s.substr(0, slash)) / std::stof(s.substr(slash + 1));
}

std::array<float, 3> vector_of(std::string s) {
  if (!s.empty() && s.front() == '(') s = s.substr(1, s.size() - 2);
  const auto f = split_fields(s, ',');
  return {fraction_value(f.at(0)), fraction_value(f.at(1)), fraction_value(f.at(2))};
}

// One component of a locus ("x", "-x+1/2", "2x", "1/4", "x-y") at x, y, z.
float locus_value(const std::string& text, const std::array<float, 3>& p) {
  float sum = 0.0f;
  std::size_t i = 0;
  while (i < text.size()) {
    float sign = 1.0f;
    if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1.0f : 1.0f;
    std::string number;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) != 0 || text[i] == '/' ||
                               text[i] == '.'))
      number += text[i++];
    if (i < text.size() && (text[i] == 'x' || text[i] == 'y' || text[i] == 'z')) {
      const float c = number.empty() ? 1.0f : fraction_value(number);
      sum += sign * c * p[static_cast<std::size_t>(text[i] - 'x')];
      ++i;
    } else {
      sum += sign * fraction_value(number);
    }
  }
  return sum;
}

struct Symbol_Parts {
  int type = 0;
  int sense = 0;
  bool has_intrinsic = false;
  std::array<float, 3> intrinsic{};
  char glide = ' ';
  std::string locus;
  std::string axis;  // the axis of a rotation or rotoinversion
};

Symbol_Parts parse_symbol(const std::string& symbol) {
  Symbol_Parts s;
  std::string text(tavelox::textio::trim(symbol));
  const std::size_t blank = text.find(' ');
  std::string head = text.substr(0, blank);
  std::string rest = blank == std::string::npos ? "" : std::string(tavelox::textio::trim(text.substr(blank)));
  if (!head.empty() && (head.back() == '+' || head.back() == '-') && head.size() > 1) {
    s.sense = head.back() == '+' ? 1 : -1;
    head.pop_back();
  }
  if (head == "m" || head == "a" || head == "b" || head == "c" || head == "d" || head == "n" || head == "g" ||
      head == "e") {
    s.type = -2;
    s.glide = head[0];
  } else if (head == "t") {
    s.type = 1;
  } else {
    try {
      s.type = std::stoi(head);
    } catch (const std::exception&) {
      ADD_FAILURE() << "unreadable symbol \"" << symbol << "\"";
    }
  }
  if (!rest.empty() && rest.front() == '(') {
    const std::size_t close = rest.find(')');
    s.has_intrinsic = true;
    s.intrinsic = vector_of(rest.substr(0, close + 1));
    rest = std::string(tavelox::textio::trim(rest.substr(close + 1)));
  }
  const std::size_t semi = rest.find(';');
  s.locus = semi == std::string::npos ? rest : std::string(tavelox::textio::trim(rest.substr(semi + 1)));
  s.axis = rest.substr(0, semi);
  return s;
}

bool near_integer(float v) { return std::fabs(v - std::round(v)) < 1e-4f; }

TEST(CalculatorReference, ElementSymbolsOfTenGroups) {
  const auto file = read_fixture_file(data_path("elements.tsv"));
  ASSERT_GT(file.rows.size(), 400U);
  std::set<std::string> groups;
  for (const auto& r : file.rows) {
    SCOPED_TRACE(r[0] + ": " + r[1]);
    groups.insert(r[0]);
    sym::Symmetry_Op_Type op;
    sym::Read_Symmetry_Op(r[1], op);
    std::string symbol(80, ' ');
    sym::Element_Symbol_Of_Op(op, symbol);
    // The screen reads the symbol from the typed text: the same symbol.
    std::string from_text(80, ' ');
    sym::Element_Symbol_From_Text(r[1], from_text);
    EXPECT_EQ(from_text, symbol);
    SCOPED_TRACE("symbol " + symbol);
    const Symbol_Parts s = parse_symbol(symbol);
    const int type = std::stoi(r[2]);
    const auto intrinsic = vector_of(r[5]);
    const auto location = vector_of(r[6]);
    EXPECT_EQ(s.type, type);
    if (std::abs(type) >= 3) {
      // The sense is that of a rotation seen along the axis direction: the
      // locus runs along +u or -u of the reference's axis u.
      const auto axis_parts = split_fields(std::string(tavelox::textio::trim(s.axis)), ',');
      ASSERT_EQ(axis_parts.size(), 3U) << s.axis;
      const auto u = split_fields(r[3], ',');
      float dot = 0.0f;
      for (std::size_t i = 0; i < 3; ++i)
        dot += (locus_value(axis_parts[i], {1, 1, 1}) - locus_value(axis_parts[i], {0, 0, 0})) * std::stof(u[i]);
      EXPECT_NE(dot, 0.0f);
      EXPECT_EQ(s.sense, dot > 0 ? std::stoi(r[4]) : -std::stoi(r[4]));
    }
    if (type == 2 || std::abs(type) >= 3) {
      // The axis runs along the reference's axis direction.
      const auto axis_parts = split_fields(std::string(tavelox::textio::trim(s.axis)), ',');
      ASSERT_EQ(axis_parts.size(), 3U) << s.axis;
      const auto u = split_fields(r[3], ',');
      std::array<float, 3> d{}, e{};
      for (std::size_t i = 0; i < 3; ++i) {
        d[i] = locus_value(axis_parts[i], {1, 1, 1}) - locus_value(axis_parts[i], {0, 0, 0});
        e[i] = std::stof(u[i]);
      }
      EXPECT_NEAR(d[1] * e[2] - d[2] * e[1], 0.0f, 1e-4) << s.axis << " along " << r[3];
      EXPECT_NEAR(d[2] * e[0] - d[0] * e[2], 0.0f, 1e-4) << s.axis << " along " << r[3];
      EXPECT_NEAR(d[0] * e[1] - d[1] * e[0], 0.0f, 1e-4) << s.axis << " along " << r[3];
    }
    const bool moves = intrinsic != std::array<float, 3>{0, 0, 0};
    if (s.has_intrinsic) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.intrinsic[static_cast<std::size_t>(i)], intrinsic[static_cast<std::size_t>(i)], 1e-4);
    } else if (s.glide == 'a' || s.glide == 'b' || s.glide == 'c') {
      EXPECT_NEAR(intrinsic[static_cast<std::size_t>(s.glide - 'a')], 0.5f, 1e-4);
    } else if (s.glide != 'n' && s.glide != 'e') {
      EXPECT_FALSE(moves);
    }
    // Points of the locus are fixed by the operator without its intrinsic
    // part (modulo lattice translations); the reference's location part is
    // the negative of that remainder (as its examples show: -x,y+1/2,-z+1/2
    // has location part (0,0,-1/2) and its axis at z = 1/4).
    if (type == 1 || s.locus.empty()) continue;
    const auto parts = split_fields(s.locus, ',');
    ASSERT_EQ(parts.size(), 3U) << s.locus;
    for (const std::array<float, 3> at : {std::array<float, 3>{0.13f, 0.29f, 0.41f}, std::array<float, 3>{0, 0, 0}}) {
      std::array<float, 3> p{};
      for (int i = 0; i < 3; ++i) p[static_cast<std::size_t>(i)] = locus_value(parts[static_cast<std::size_t>(i)], at);
      for (std::size_t i = 0; i < 3; ++i) {
        float image = -location[i];
        for (std::size_t j = 0; j < 3; ++j) image += static_cast<float>(op.Rot[i][j]) * p[j];
        EXPECT_TRUE(near_integer(image - p[i])) << "coordinate " << i << " of " << s.locus;
      }
    }
  }
  EXPECT_EQ(groups.size(), 10U);
}

// ---------------------------------------------------------------------------
// New basis and tabulated settings
// ---------------------------------------------------------------------------

std::string decimal_line(const std::string& fractions) {
  std::string out;
  for (const auto& f : split_fields(fractions, ' ')) out += std::to_string(fraction_value(f)) + " ";
  return out;
}

// The operators the full report lists (" => SYMM(  1): x,y,z   Symbol: ...").
std::set<std::string> report_ops(const std::string& report, int* count) {
  std::set<std::string> out;
  *count = 0;
  for (const std::string& l : calculator_test_support::lines_of(report)) {
    if (l.rfind(" => SYMM(", 0) != 0) continue;
    const std::size_t colon = l.find("): ");
    const std::size_t sym_pos = l.find("Symbol:");
    sym::Symmetry_Op_Type op;
    sym::Read_Symmetry_Op(l.substr(colon + 3, sym_pos - colon - 3), op);
    out.insert(op_key(op));
    ++*count;
  }
  return out;
}

TEST(CalculatorReference, NewBasisScreenAgreesWithChangeOfBasis) {
  const auto file = read_fixture_file(data_path("new_basis.tsv"));
  ASSERT_EQ(file.rows.size(), 5U);
  for (const auto& r : file.rows) {
    SCOPED_TRACE(r[0] + " P " + r[1] + " origin " + r[2] + " (" + r[3] + ")");
    std::string script = r[0] + "\n";
    for (const auto& row : split_fields(r[1], ';')) script += decimal_line(row) + "\n";
    script += decimal_line(r[2]) + "\n\n\n";
    const std::string out = drive(script, [] { calc::New_Basis_Screen(); });
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    int count = 0;
    EXPECT_EQ(report_ops(out, &count), key_set(r[5]));
    EXPECT_EQ(count, std::stoi(r[4]));
  }
}

const std::set<int> kRefusedR = {146, 148, 155, 160, 161, 166, 167};

TEST(CalculatorReference, TabulatedSettingsRoundTrip) {
  for (int n = 1; n <= 230; ++n) {
    sym::SpaceGroup_Type spg;
    sym::Set_SpaceGroup(std::to_string(n), spg);
    ASSERT_FALSE(sym::Symmetry_Error);
    const std::set<std::string> original = op_set(spg);
    for (const char* code : {"ML", "KO", "ZA", "BC"}) {
      SCOPED_TRACE("group " + std::to_string(n) + " via " + code);
      sym::SpaceGroup_Type work = spg;
      tavelox::textio::FixedText<35> there, back;
      sym::Clear_Error_Symmetry();
      sym::Setting_Change_Tabulated("IT", code, work, there, back);
      // The library refuses the tabulated KO and ZA axes of the groups with
      // an R lattice; the screen shows its message for them.
      const bool refused = kRefusedR.count(n) == 1 && (std::string(code) == "KO" || std::string(code) == "ZA");
      EXPECT_EQ(sym::Symmetry_Error, refused) << sym::Symmetry_Error_Text.trimmed();
      if (sym::Symmetry_Error) continue;
      sym::Setting_Change_Tabulated(code, "IT", work, there, back);
      ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
      EXPECT_EQ(op_set(work), original);
    }
  }
}

}  // namespace test_calculator_reference
