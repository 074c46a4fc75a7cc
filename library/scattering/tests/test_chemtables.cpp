// Chemical-data tables: the rows the suite has always carried, the look-up
// rules, whole-table identities (fx(0) = Z - charge, <j0>(0) = 1, <jl>(0) = 0,
// index = Z), the anomalous terms of all five lines and the <jl> integrals against
// independent compilations (gemmi, periodictable) and the fill/free life cycle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_numparse.h"
#include "scattering/chemtables.h"
#include "test_chemtables_support.h"

namespace tc = tavelox::chemtables;

namespace {

// ---------------------------------------------------------------- elements

struct ElementRow {
  // Row number counted from 1, so the test reads element index - 1. It equals z up to row 105;
  // rows 106 to 108 lie past that and reuse Z 5, 1 and 1.
  int index;
  const char* symbol;
  int z;
  float weight, covalent, vdw, volume;
  // Holds just the states in use. The table has five slots per element, and the test expects 0 in
  // each slot this list does not reach.
  std::vector<int> states;
  // Paired by position with states: for oxygen {-2, 6} and {1.4, 0.09} mean radius 1.4 for -2 and
  // 0.09 for +6. A 0 marks a state without a radius.
  std::vector<float> radii;
  float fermi, incoherent, absorption;
};

TEST(ElementTable, RowsCarriedByTheSuite) {
  // Incoherent of Gd, weight and cross-sections of D and the carbon radii are
  // the corrected values; everything else is as the suite has always had it.
  const std::vector<ElementRow> rows = {
      {1, "H ", 1, 1.00797f, 0.32f, 1.33f, 14.1f, {-1, 1}, {2.08f, 0.0f}, -0.3739f, 80.26f, 0.3326f},
      {5, "B ", 5, 10.81f, 0.82f, 1.93f, 4.6f, {3}, {0.2f}, 0.53f, 1.7f, 767.0f},
      {6, "C ", 6, 12.011f, 0.77f, 1.7f, 5.3f, {2, -4, 4}, {0.0f, 2.6f, 0.15f}, 0.6646f, 0.001f, 0.0035f},
      {8, "O ", 8, 15.9994f, 0.73f, 1.5f, 14.0f, {-2, 6}, {1.4f, 0.09f}, 0.5803f, 0.0f, 0.00019f},
      {17, "CL", 17, 35.453f, 0.99f, 1.76f, 18.7f, {-1, 1, 3, 5, 7}, {1.81f, 0, 0, 0, 0.26f}, 0.9577f, 5.3f, 33.5f},
      {26, "FE", 26, 55.847f, 1.17f, 2.44f, 7.1f, {2, 3}, {0.76f, 0.64f}, 0.945f, 0.4f, 2.56f},
      {64, "GD", 64, 157.25f, 1.61f, 2.89f, 19.9f, {3}, {1.02f}, 0.65f, 151.0f, 49700.0f},
      {92, "U ", 92, 238.029f, 1.42f, 2.68f, 12.5f, {3, 4, 5, 6}, {1.11f, 0.97f, 0, 0}, 0.8417f, 0.005f, 7.57f},
      {104, "KU", 104, 261.0f, 0, 0, 0, {4}, {0.0f}, 0, 0, 0},
      {105, "HA", 105, 262.0f, 0, 0, 0, {}, {}, 0, 0, 0},
      {106, "BS", 5, 10.81f, 0.82f, 1.93f, 4.6f, {3}, {0.2f}, 0.665f, 1.7f, 767.0f},
      {107, "ZE", 1, 0.0f, 0.82f, 1.93f, 4.6f, {}, {}, 0, 0, 0},
      {108, "D ", 1, 2.0141f, 0.32f, 1.33f, 14.1f, {-1, 1}, {2.08f, 0.0f}, 0.6671f, 2.05f, 0.000519f},
  };
  tc::Fill_Element_Table();
  // ASSERT rather than EXPECT, because the loop below indexes up to element 107 and must not run
  // on a shorter table.
  ASSERT_EQ(tc::Element_Table.size(), 108u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.index);
    const auto& e = tc::Element_Table[static_cast<std::size_t>(r.index - 1)];
    // The symbol field is two characters wide and blank padded, so one-letter elements are
    // compared with their blank, as in "H ".
    EXPECT_EQ(e.Symbol.view(), r.symbol);
    EXPECT_EQ(e.Z, r.z);
    EXPECT_FLOAT_EQ(e.Atomic_Weight, r.weight);
    EXPECT_FLOAT_EQ(e.Covalent_Radius, r.covalent);
    EXPECT_FLOAT_EQ(e.VdW_Radius, r.vdw);
    EXPECT_FLOAT_EQ(e.Atomic_Volume, r.volume);
    // The size test comes before the subscript, so a short list is not read past its end. For
    // iron, k = 0 and 1 compare 2 and 3, and k = 2 to 4 compare 0.
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(e.Oxidation_States[k], k < r.states.size() ? r.states[k] : 0);
      EXPECT_FLOAT_EQ(e.Ionic_Radii[k], k < r.radii.size() ? r.radii[k] : 0.0f);
    }
    EXPECT_FLOAT_EQ(e.Fermi_Length, r.fermi);
    EXPECT_FLOAT_EQ(e.Incoherent_XS, r.incoherent);
    EXPECT_FLOAT_EQ(e.Absorption_XS, r.absorption);
  }
  // Subscripts are one below the row numbers: 103 is "KU", whose name is empty, 106 is "ZE" and 12
  // is aluminium with Z = 13.
  EXPECT_EQ(tc::Element_Table[103].Name, "");
  EXPECT_EQ(tc::Element_Table[106].Name, "Zero-scatter");
  EXPECT_EQ(tc::Element_Table[12].Name, "Aluminum");
}

TEST(ElementTable, IndexIsAtomicNumberAndSymbolsAreUnique) {
  tc::Fill_Element_Table();
  // Stops at 105 because the rows after it repeat low atomic numbers: "BS" has Z 5, "ZE" and "D "
  // have Z 1. They must stay behind the real elements, or a search for boron or hydrogen would
  // land on them.
  for (int z = 1; z <= 105; ++z) {
    // A search by atomic number in table order finds the element itself.
    int found = 0;
    // The found == 0 condition ends the scan at the first match, so Z = 5 gives row 5 and not row
    // 106. The + 1 turns the subscript into a row number and keeps 0 free for "not found".
    for (std::size_t i = 0; i < tc::Element_Table.size() && found == 0; ++i)
      if (tc::Element_Table[i].Z == z) found = static_cast<int>(i) + 1;
    EXPECT_EQ(found, z);
  }
  // Compares each unordered pair once, 108 * 107 / 2 = 5778 pairs. A repeated symbol would make
  // the later row unreachable for a search that takes the first match.
  for (std::size_t i = 0; i < 108; ++i)
    for (std::size_t j = i + 1; j < 108; ++j) EXPECT_NE(tc::Element_Table[i].Symbol.view(), tc::Element_Table[j].Symbol.view());
}

TEST(ElementTable, LookUps) {
  // Braced initialisers are evaluated in order, so the first case below, the weight of "C", is the
  // call that meets the absent table; the cases after it find the table filled.
  tc::Free_Element_Table();  // every look-up fills an absent table itself
  struct Case {
    // Names the case in a failure message. The look-ups have already run by the time the loop
    // checks them, so the call itself is no longer visible there.
    const char* what;
    float got, want;
  };
  // The rules differ by quantity. The weight look-up keeps the second character, so "C1" is
  // unknown and gives 0, while the covalent radius look-up drops a digit or sign and finds carbon.
  // An unknown symbol gives 0 for a weight but 1.4 for a covalent radius; "Bk" is a known element
  // whose stored radius is 0, so it gives 0 and not the default. An ionic radius is 0 when the
  // element lacks the requested state.
  const std::vector<Case> cases = {
      {"weight C", tc::Lookup_Atomic_Weight("C"), 12.011f},
      {"weight c blank", tc::Lookup_Atomic_Weight("c "), 12.011f},
      {"weight C1 (second character kept)", tc::Lookup_Atomic_Weight("C1"), 0.0f},
      {"weight Cl", tc::Lookup_Atomic_Weight("cl"), 35.453f},
      {"weight CL", tc::Lookup_Atomic_Weight("CL"), 35.453f},
      {"volume Fe", tc::Lookup_Atomic_Volume("Fe"), 7.1f},
      {"covalent C1", tc::Lookup_Covalent_Radius("C1"), 0.77f},
      {"covalent C+", tc::Lookup_Covalent_Radius("C+"), 0.77f},
      {"covalent XX default", tc::Lookup_Covalent_Radius("XX"), 1.4f},
      {"covalent BK entry value", tc::Lookup_Covalent_Radius("Bk"), 0.0f},
      {"covalent YB", tc::Lookup_Covalent_Radius("YB"), 1.87f},
      {"weight XX", tc::Lookup_Atomic_Weight("XX"), 0.0f},
      {"fermi H", tc::Lookup_Fermi_Length("H"), -0.3739f},
      {"fermi D", tc::Lookup_Fermi_Length("D"), 0.6671f},
      {"fermi BS", tc::Lookup_Fermi_Length("BS"), 0.665f},
      {"fermi ZE", tc::Lookup_Fermi_Length("ZE"), 0.0f},
      {"fermi XX", tc::Lookup_Fermi_Length("XX"), 0.0f},
      {"absorption GD", tc::Lookup_Absorption_XS("GD"), 49700.0f},
      {"incoherent H", tc::Lookup_Incoherent_XS("H1"), 80.26f},
      {"ionic O -2", tc::Lookup_Ionic_Radius("O", -2), 1.4f},
      {"ionic O 6", tc::Lookup_Ionic_Radius("O", 6), 0.09f},
      {"ionic O 2", tc::Lookup_Ionic_Radius("O", 2), 0.0f},
      {"ionic FE 3", tc::Lookup_Ionic_Radius("FE", 3), 0.64f},
      {"ionic CL 7", tc::Lookup_Ionic_Radius("CL", 7), 0.26f},
      {"ionic H 0", tc::Lookup_Ionic_Radius("H", 0), 0.0f},
      {"ionic N 2", tc::Lookup_Ionic_Radius("N", 2), 0.0f},
      {"ionic C -4", tc::Lookup_Ionic_Radius("C", -4), 2.6f},
      {"ionic C 4", tc::Lookup_Ionic_Radius("C4+", 4), 0.15f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.got, c.want);
  }
}

TEST(ElementTable, ChemicalSymbolFromLabel) {
  struct Case {
    const char* label;
    const char* symbol;
    int z;  // -7: Z left unchanged
  };
  // Leading blanks are skipped, the first letter is raised and the second lowered, and a second
  // character that is no letter becomes a blank. "OW1" gives "Ow", which is no element, so the
  // symbol is still returned but Z is not written.
  const std::vector<Case> cases = {
      {"  fe3+", "Fe", 26}, {"O1", "O ", 8}, {"D12", "D ", 1}, {"C-1", "C ", 6}, {"OW1", "Ow", -7},
      {"    ", "  ", -7},   {"FE1", "Fe", 26}, {"o2-", "O ", 8}, {"Cl12", "Cl", 17}, {"C.5", "C ", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The length of the string passed in sets the width of the result. The question marks show up
    // in the comparison if a character is left unwritten.
    std::string symbol(2, '?');
    // A value that is no atomic number, so that "left unchanged" can be told from a Z that was set
    // to 0.
    int z = -7;
    tc::Chem_Symbol_From_Label(c.label, symbol, &z);
    EXPECT_EQ(symbol, c.symbol);
    EXPECT_EQ(z, c.z);
  }
  // A longer string is blank filled to its full length: two letters and four blanks here. The call
  // also leaves out the Z pointer, which is optional.
  std::string longer(6, '?');
  tc::Chem_Symbol_From_Label("ni2", longer);
  EXPECT_EQ(longer, "Ni    ");
}

TEST(ElementTable, FillFreeLifeCycle) {
  tc::Free_Element_Table();
  // The second call meets an empty table and has to leave it empty without failing.
  tc::Free_Element_Table();
  EXPECT_TRUE(tc::Element_Table.empty());
  tc::Fill_Element_Table();
  // Taken to show that a refill writes into the same storage, so pointers to rows held across a
  // second fill stay valid.
  const auto* storage = tc::Element_Table.data();
  tc::Element_Table[5].Atomic_Weight = -1.0f;  // a caller's scribble is undone by the next fill
  tc::Fill_Element_Table();
  EXPECT_EQ(tc::Element_Table.data(), storage);
  EXPECT_FLOAT_EQ(tc::Element_Table[5].Atomic_Weight, 12.011f);
  tc::Free_Element_Table();
  // Subscripting the freed table here would be out of bounds; the look-up function refills it
  // first, which is why the size below is 108 again.
  EXPECT_FLOAT_EQ(tc::Lookup_Atomic_Weight("Fe"), 55.847f);
  EXPECT_EQ(tc::Element_Table.size(), 108u);
}

// ------------------------------------------------------ anomalous dispersion

TEST(AnomalousTable, RowsAndLookUps) {
  struct Row {
    int row;
    const char* symb;
    // Five f' values followed by the five f'' values, both in the order of the table's
    // wavelengths.
    std::array<float, 10> v;
  };
  const std::vector<Row> rows = {
      {1, "h ", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, "li", {0.002f, 0.002f, 0.001f, 0, 0, 0.001f, 0.001f, 0, 0, 0}},
      {6, "c ", {0.035f, 0.026f, 0.017f, 0.002f, 0.0f, 0.021f, 0.015f, 0.009f, 0.002f, 0.001f}},
      {26, "fe", {-1.339f, -2.095f, -1.179f, 0.301f, 0.244f, 0.764f, 0.566f, 3.204f, 0.845f, 0.545f}},
      {27, "co", {-1.124f, -1.623f, -2.464f, 0.299f, 0.256f, 0.893f, 0.662f, 3.608f, 0.973f, 0.630f}},
      {29, "cu", {-0.795f, -1.129f, -2.019f, 0.263f, 0.265f, 1.196f, 0.888f, 0.589f, 1.266f, 0.826f}},
      {42, "mo", {-0.063f, -0.012f, -0.191f, -1.825f, -1.416f, 5.353f, 4.043f, 2.735f, 0.688f, 3.103f}},
      {64, "gd", {-5.779f, -7.565f, -9.242f, -0.564f, -0.774f, 5.773f, 4.427f, 11.946f, 3.904f, 2.595f}},
      {92, "u ", {-10.930f, -7.126f, -5.359f, -10.673f, -6.735f, 23.121f, 18.879f, 13.409f, 9.654f, 10.637f}},
      {97, "bk", {-14.827f, -10.539f, -6.498f, -7.990f, -7.485f, 26.801f, 21.942f, 16.317f, 4.908f, 7.931f}},
      {98, "ze", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  tc::Fill_Anomalous_Table();
  ASSERT_EQ(tc::Anomalous_Table.size(), 98u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const auto& e = tc::Anomalous_Table[static_cast<std::size_t>(r.row - 1)];
    EXPECT_EQ(e.Symb.view(), r.symb);
    for (std::size_t k = 0; k < 5; ++k) {
      // The f'' of line k sits five places after its f'. For iron, k = 2 compares Dfp with v[2] =
      // -1.179 and Dfpp with v[7] = 3.204.
      EXPECT_FLOAT_EQ(e.Dfp[k], r.v[k]);
      EXPECT_FLOAT_EQ(e.Dfpp[k], r.v[k + 5]);
    }
  }
  // Returns the row counted from 1, or 0 when nothing matches. The comparison is exact in case and
  // padding, so carbon has to be asked for as "c " with its blank.
  auto find = [](std::string_view s) {
    for (std::size_t i = 0; i < tc::Anomalous_Table.size(); ++i)
      if (tc::Anomalous_Table[i].Symb.view() == s) return static_cast<int>(i) + 1;
    return 0;
  };
  // The table ends its elements at "bk" in row 97, and row 98 is the zero scatterer "ze". Row
  // number and atomic number therefore agree up to 97 only.
  EXPECT_EQ(find("cf"), 0);
  EXPECT_EQ(find("c "), 6);
  EXPECT_EQ(find("Fe"), 0);  // callers lower-case first
  EXPECT_EQ(find("he"), 2);
  // Silver K-alpha1 (the column's values were computed there).
  EXPECT_DOUBLE_EQ(tc::Anomalous_Wavelengths[4], 0.55941);
  // f'' is the absorptive part and cannot be negative in this sign convention, whereas f' takes
  // both signs: iron has -1.339 on the first line and 0.301 on the fourth. A swap of the two
  // arrays would fail here.
  for (const auto& e : tc::Anomalous_Table)
    for (float f : e.Dfpp) EXPECT_GE(f, 0.0f) << e.Symb.view();
  const auto* storage = tc::Anomalous_Table.data();
  tc::Fill_Anomalous_Table();
  EXPECT_EQ(tc::Anomalous_Table.data(), storage);
  tc::Free_Anomalous_Table();
  tc::Free_Anomalous_Table();
  EXPECT_TRUE(tc::Anomalous_Table.empty());
}

// Every column against an independent Cromer-Liberman computation (python3-gemmi 0.5.7,
// gemmi.cromer_liberman at the five wavelengths of the table), for light and medium elements
// on both sides of their K edges. f'' agrees to a few thousandths; f' differs from it by a
// per-element constant (how the relativistic term is counted), so f' is compared as its
// change from the Cu column, which a shifted or swapped column would break.
TEST(AnomalousTable, AllLinesAgreeWithCromerLiberman) {
  struct Ref {
    int z;
    // One value per wavelength, in the column order of Dfp and Dfpp, so the same k addresses both
    // sides.
    std::array<float, 5> fp, fpp;
  };
  const std::vector<Ref> refs = {
      {8, {0.093f, 0.072f, 0.049f, 0.011f, 0.006f}, {0.073f, 0.052f, 0.032f, 0.006f, 0.004f}},
      {14, {0.365f, 0.321f, 0.255f, 0.082f, 0.053f}, {0.692f, 0.508f, 0.330f, 0.070f, 0.043f}},
      {16, {0.390f, 0.385f, 0.333f, 0.125f, 0.083f}, {1.141f, 0.846f, 0.557f, 0.123f, 0.076f}},
      {19, {0.092f, 0.308f, 0.388f, 0.202f, 0.141f}, {2.109f, 1.589f, 1.066f, 0.249f, 0.156f}},
      {20, {-0.197f, 0.188f, 0.365f, 0.227f, 0.162f}, {2.514f, 1.903f, 1.285f, 0.306f, 0.193f}},
      {22, {-1.637f, -0.331f, 0.220f, 0.279f, 0.207f}, {3.453f, 2.642f, 1.807f, 0.446f, 0.283f}},
      {25, {-1.597f, -3.573f, -0.528f, 0.338f, 0.272f}, {0.648f, 0.480f, 2.805f, 0.728f, 0.468f}},
      {26, {-1.291f, -2.053f, -1.130f, 0.349f, 0.291f}, {0.762f, 0.565f, 3.197f, 0.844f, 0.545f}},
      {28, {-0.898f, -1.287f, -3.002f, 0.342f, 0.318f}, {1.033f, 0.767f, 0.509f, 1.112f, 0.723f}},
      {30, {-0.613f, -0.910f, -1.546f, 0.287f, 0.328f}, {1.371f, 1.019f, 0.678f, 1.430f, 0.938f}},
      {31, {-0.495f, -0.766f, -1.281f, 0.235f, 0.322f}, {1.567f, 1.166f, 0.776f, 1.608f, 1.059f}},
      {35, {-0.103f, -0.318f, -0.670f, -0.283f, 0.188f}, {2.558f, 1.914f, 1.280f, 2.459f, 1.645f}},
      {38, {0.113f, -0.040f, -0.344f, -1.521f, -0.108f}, {3.602f, 2.706f, 1.820f, 3.249f, 2.203f}},
      {40, {0.147f, 0.077f, -0.176f, -2.958f, -0.505f}, {4.416f, 3.326f, 2.244f, 0.558f, 2.628f}},
      {42, {0.093f, 0.142f, -0.036f, -1.671f, -1.258f}, {5.348f, 4.038f, 2.734f, 0.686f, 3.098f}},
      {47, {-0.720f, -0.057f, 0.150f, -0.875f, -1.628f}, {8.223f, 6.265f, 4.280f, 1.100f, 0.716f}},
      {50, {-2.166f, -0.647f, 0.048f, -0.630f, -1.134f}, {10.367f, 7.937f, 5.458f, 1.423f, 0.929f}},
      {53, {-5.539f, -1.870f, -0.298f, -0.447f, -0.863f}, {12.819f, 9.876f, 6.833f, 1.810f, 1.187f}},
      {56, {-10.991f, -4.500f, -1.011f, -0.289f, -0.660f}, {10.087f, 12.142f, 8.458f, 2.278f, 1.500f}},
  };
  tc::Fill_Anomalous_Table();
  ASSERT_EQ(tc::Anomalous_Table.size(), 98u);
  for (const auto& r : refs) {
    const auto& e = tc::Anomalous_Table[static_cast<std::size_t>(r.z - 1)];
    for (std::size_t k = 0; k < 5; ++k) {
      SCOPED_TRACE("Z " + std::to_string(r.z) + ", line " + std::to_string(k + 1));
      // An absolute part for light elements plus 0.2 percent for heavy ones: the limit is about
      // 0.010 for Z = 8 on the first line and about 0.036 for Z = 53, where f'' is 12.819.
      EXPECT_NEAR(e.Dfpp[k], r.fpp[k], 0.01f + 0.002f * r.fpp[k]);
      // Subtracting column 2 on both sides cancels the constant offset. For iron on the first line
      // the table gives -1.339 + 1.179 = -0.160 and the reference -1.291 + 1.130 = -0.161,
      // although the raw values differ by 0.048. At k = 2 both sides are 0, so an error in that
      // column shows up in the other four.
      EXPECT_NEAR(e.Dfp[k] - e.Dfp[2], r.fp[k] - r.fp[2], 0.02f);
    }
  }
  tc::Free_Anomalous_Table();
}

// ----------------------------------------------------- magnetic form factors

TEST(MagneticTables, RowsCarriedByTheSuite) {
  struct Row {
    // Order of the integral, which picks the table: 0, 2, 4 or 6. The row below counts from 1
    // within that table, so "PR3" is row 97 for l = 2 and 4 but row 39 for l = 6.
    int l;
    int row;
    const char* label;
    // Three pairs of amplitude and exponent, then a constant. This interleaved order differs from
    // the X-ray rows, which list all amplitudes before the exponents.
    std::array<float, 7> c;
  };
  const std::vector<Row> rows = {
      {0, 1, "MSC0", {0.2512f, 90.0296f, 0.3290f, 39.4021f, 0.4235f, 14.3222f, -0.0043f}},
      {0, 27, "MFE3", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}},
      {0, 59, "MCE2", {0.2953f, 17.6846f, 0.2923f, 6.7329f, 0.4313f, 5.3827f, -0.0194f}},
      {0, 67, "MGD3", {0.0186f, 25.3867f, 0.2895f, 11.1421f, 0.7135f, 3.7520f, -0.0217f}},
      {0, 97, "MPR3", {0.0504f, 24.9989f, 0.2572f, 12.0377f, 0.7142f, 5.0039f, -0.0219f}},
      {0, 98, "MO1", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {0, 99, "MXX1", {0, 0, 0, 0, 0, 0, 0}},
      {0, 108, "JTB3", {0.049792f, 15.1122f, 0.270644f, 9.15831f, 0.679388f, 2.88026f, -0.000131f}},
      {0, 118, "JYB3", {0.092380f, 2.04634f, 0.258408f, 7.47192f, 0.609716f, 1.91387f, 0.038824f}},
      {2, 1, "SC0", {10.8172f, 54.327f, 4.7353f, 14.847f, 0.6071f, 4.218f, 0.0011f}},
      {2, 27, "FE3", {1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f}},
      {2, 37, "NI3", {1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {2, 38, "NI4", {1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {2, 97, "PR3", {0.8734f, 18.9876f, 1.5594f, 6.0872f, 0.8142f, 2.415f, 0.0111f}},
      {4, 1, "SC0", {1.3420f, 10.200f, 0.3837f, 3.079f, 0.0468f, 0.118f, -0.0328f}},
      {4, 27, "FE3", {-0.5507f, 11.493f, 0.2153f, 4.906f, 0.3468f, 1.523f, 0.0095f}},
      {4, 97, "PR3", {-0.3970f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.0110f}},
      {6, 1, "CE2", {-0.1212f, 7.994f, -0.0639f, 4.024f, 0.1519f, 1.096f, 0.0078f}},
      {6, 9, "GD3", {-0.0662f, 6.031f, -0.0850f, 2.154f, 0.1323f, 0.891f, 0.0048f}},
      {6, 39, "PR3", {-0.0224f, 7.9931f, -0.1202f, 3.9406f, 0.1299f, 0.8938f, 0.0051f}},
  };
  tc::Fill_Magnetic_FF_Tables();
  ASSERT_EQ(tc::Magnetic_J0_Table.size(), 119u);
  ASSERT_EQ(tc::Magnetic_J2_Table.size(), 97u);
  ASSERT_EQ(tc::Magnetic_J4_Table.size(), 97u);
  // The <j6> table covers just the ions of <j0> rows 59 to 97, hence 97 - 59 + 1 = 39 rows.
  ASSERT_EQ(tc::Magnetic_J6_Table.size(), 39u);
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.l) + ":" + std::to_string(r.row));
    // The last branch takes any l other than 0, 2 and 4, so a new row in the list must use one of
    // the four orders. The reference avoids copying a table for each row.
    const auto& table = r.l == 0   ? tc::Magnetic_J0_Table
                        : r.l == 2 ? tc::Magnetic_J2_Table
                        : r.l == 4 ? tc::Magnetic_J4_Table
                                   : tc::Magnetic_J6_Table;
    const auto& e = table[static_cast<std::size_t>(r.row - 1)];
    EXPECT_EQ(e.Label, r.label);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(e.Coeff[k], r.c[k]);
  }
  EXPECT_EQ(tc::Magnetic_J0_Table[118].Coeff, tc::Magnetic_J0_Table[97].Coeff);  // JO1 = MO1
  // view() returns the label with its padding to four characters, while comparing Label itself, as
  // in the loop above, accepts the unpadded text "SC0".
  EXPECT_EQ(tc::Magnetic_J0_Table[7].Label.view(), "MV0 ");
  EXPECT_EQ(tc::Magnetic_J2_Table[10].Label.view(), "V3  ");
}

// <j0> .. <j6> of ions across the 3d, 4d, 4f and 5f rows, evaluated at s = 0.15, 0.4 and
// 0.7 1/A by an independent package of the same published fits (python3-periodictable 1.6.0,
// magnetic_ff[charge].jl_Q at Q = 4 pi s): the tables, their row alignment and the s^2 factor
// of the higher integrals together.
TEST(MagneticTables, IntegralsAgreeWithAnIndependentCompilation) {
  struct Ref {
    // Row of the ion in the <j0> table, also when l is 2, 4 or 6. Magnetic_Jl_Row maps it: for l =
    // 6, row 62 is the fourth <j6> row, since row 59 is the first.
    int j0_row;
    int l;
    std::array<float, 3> v;
  };
  const std::vector<Ref> refs = {
      {1, 0, {0.471241f, 0.039122f, -0.003921f}},   // MSC0
      {1, 2, {0.160421f, 0.120366f, 0.039803f}},    // MSC0
      {1, 4, {0.032371f, 0.081597f, 0.051599f}},    // MSC0
      {9, 0, {0.662904f, 0.122260f, -0.004485f}},   // MV1
      {9, 2, {0.116487f, 0.169321f, 0.079343f}},    // MV1
      {9, 4, {0.013871f, 0.079139f, 0.076922f}},    // MV1
      {17, 0, {0.819009f, 0.269655f, 0.012164f}},   // MCR4
      {17, 2, {0.068865f, 0.204743f, 0.144759f}},   // MCR4
      {17, 4, {0.002142f, 0.052060f, 0.099258f}},   // MCR4
      {27, 0, {0.831833f, 0.309687f, 0.035502f}},   // MFE3
      {27, 2, {0.064107f, 0.196406f, 0.154761f}},   // MFE3
      {27, 4, {0.002525f, 0.046712f, 0.093791f}},   // MFE3
      {31, 0, {0.821462f, 0.304299f, 0.043760f}},   // MCO2
      {31, 2, {0.066684f, 0.191117f, 0.149035f}},   // MCO2
      {31, 4, {0.003382f, 0.049259f, 0.089464f}},   // MCO2
      {38, 0, {0.872588f, 0.407377f, 0.079958f}},   // MNI4
      {38, 2, {0.048922f, 0.184675f, 0.181431f}},   // MNI4
      {38, 4, {0.001792f, 0.032799f, 0.087586f}},   // MNI4
      {44, 0, {0.338372f, -0.021672f, 0.007142f}},  // MY0
      {44, 2, {0.199766f, 0.072471f, -0.002099f}},  // MY0
      {44, 4, {0.040261f, 0.090640f, 0.024266f}},   // MY0
      {50, 0, {0.534933f, -0.012091f, 0.004480f}},  // MMO1
      {50, 2, {0.159150f, 0.142743f, 0.010214f}},   // MMO1
      {50, 4, {0.017984f, 0.105221f, 0.060591f}},   // MMO1
      {57, 0, {0.713986f, 0.080111f, -0.015424f}},  // MPD0
      {57, 2, {0.104565f, 0.210136f, 0.064463f}},   // MPD0
      {57, 4, {0.005774f, 0.084205f, 0.102653f}},   // MPD0
      {62, 0, {0.832321f, 0.344488f, 0.059311f}},   // MSM2
      {62, 2, {0.062874f, 0.183278f, 0.161370f}},   // MSM2
      {62, 4, {0.003358f, 0.043817f, 0.085188f}},   // MSM2
      {62, 6, {0.000155f, 0.009067f, 0.034386f}},   // MSM2
      {68, 0, {0.859098f, 0.407669f, 0.096390f}},   // MTB2
      {68, 2, {0.053508f, 0.174883f, 0.175042f}},   // MTB2
      {68, 4, {0.002705f, 0.035408f, 0.079908f}},   // MTB2
      {68, 6, {0.000113f, 0.006716f, 0.029361f}},   // MTB2
      {75, 0, {0.891629f, 0.486585f, 0.145193f}},   // MER3
      {75, 2, {0.041720f, 0.164029f, 0.190840f}},   // MER3
      {75, 4, {0.001197f, 0.025998f, 0.072257f}},   // MER3
      {75, 6, {-0.000090f, 0.003454f, 0.022031f}},  // MER3
      {81, 0, {0.715465f, 0.084669f, -0.019038f}},  // MU4
      {81, 2, {0.104083f, 0.209318f, 0.068579f}},   // MU4
      {81, 4, {0.006402f, 0.083696f, 0.100560f}},   // MU4
      {81, 6, {-0.000411f, 0.021081f, 0.063504f}},  // MU4
      {88, 0, {0.751597f, 0.126132f, -0.023922f}},  // MPU4
      {88, 2, {0.092405f, 0.217098f, 0.089061f}},   // MPU4
      {88, 4, {0.005435f, 0.073317f, 0.107654f}},   // MPU4
      {88, 6, {-0.000337f, 0.016584f, 0.058637f}},  // MPU4
      {94, 0, {0.780474f, 0.164059f, -0.027084f}},  // MAM5
      {94, 2, {0.082941f, 0.223025f, 0.108160f}},   // MAM5
      {94, 4, {0.003335f, 0.066199f, 0.113364f}},   // MAM5
      {94, 6, {-0.000001f, 0.012814f, 0.054819f}},  // MAM5
      {97, 0, {0.841144f, 0.337214f, 0.040319f}},   // MPR3
  };
  tc::Fill_Magnetic_FF_Tables();
  const std::array<float, 3> s = {0.15f, 0.4f, 0.7f};
  for (const auto& r : refs) {
    SCOPED_TRACE("row " + std::to_string(r.j0_row) + ", l " + std::to_string(r.l));
    // The <j0> row is taken directly, the others through Magnetic_Jl_Row, whose result is null
    // when the order or row has no entry. The check that follows has to come before the
    // dereference.
    const tc::Magnetic_FF_Entry_Type* e =
        r.l == 0 ? &tc::Magnetic_J0_Table[static_cast<std::size_t>(r.j0_row - 1)] : tc::Magnetic_Jl_Row(r.l, r.j0_row);
    ASSERT_NE(e, nullptr);
    // The function takes s squared, and its last argument switches on the s^2 factor. For "FE3", l
    // = 2, s = 0.15: s^2 = 0.0225, the three exponentials and the constant add up to about 2.849,
    // and 2.849 * 0.0225 = 0.0641, the listed 0.064107.
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(tc::Magnetic_Form_Integral(*e, s[k] * s[k], r.l != 0), r.v[k], 2.0e-5f) << "s " << s[k];
  }
  tc::Free_Magnetic_FF_Tables();
}

TEST(MagneticTables, AlignmentAndBoundedRowAccess) {
  tc::Fill_Magnetic_FF_Tables();
  // Labels line up: <j2>/<j4> row i is the <j0> ion of row i without the "M".
  for (int i = 1; i <= 97; ++i) {
    SCOPED_TRACE(i);
    // Drops the leading "M": "MSC0" becomes "SC0". Row 8 has the view "MV0 " and leaves "V0 ",
    // which still equals the stored label because trailing blanks count as padding.
    const std::string ion(tc::Magnetic_J0_Table[static_cast<std::size_t>(i - 1)].Label.view().substr(1));
    EXPECT_EQ(tc::Magnetic_J2_Table[static_cast<std::size_t>(i - 1)].Label, ion);
    EXPECT_EQ(tc::Magnetic_J4_Table[static_cast<std::size_t>(i - 1)].Label, ion);
    // Compares addresses, so the function must hand out the table's own row and not a copy. Such a
    // pointer is tied to the table's storage and ends with the next free.
    EXPECT_EQ(tc::Magnetic_Jl_Row(2, i), &tc::Magnetic_J2_Table[static_cast<std::size_t>(i - 1)]);
    // Row 59 is the first ion with a <j6> entry. Lower rows must give null and not a row of some
    // other ion, which a plain shift of the subscript could not ensure.
    if (i >= 59) {
      ASSERT_NE(tc::Magnetic_Jl_Row(6, i), nullptr);
      EXPECT_EQ(tc::Magnetic_Jl_Row(6, i)->Label, ion);
    } else {
      EXPECT_EQ(tc::Magnetic_Jl_Row(6, i), nullptr);
    }
  }
  EXPECT_EQ(tc::Magnetic_Jl_Row(6, 59)->Label, "CE2");
  EXPECT_EQ(tc::Magnetic_Jl_Row(6, 97)->Label, "PR3");
  // Bounds on both sides: 0 and -3 lie below the first row, 98 is just past the last, 111 and 119
  // exist in <j0> but have no higher integrals, and 500 is past every table.
  for (int row : {0, 98, 111, 119, 500, -3}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(tc::Magnetic_Jl_Row(2, row), nullptr);
    EXPECT_EQ(tc::Magnetic_Jl_Row(4, row), nullptr);
    EXPECT_EQ(tc::Magnetic_Jl_Row(6, row), nullptr);
  }
  // Row 10 is valid for orders 2 and 4, so the null here comes from the order 3 alone.
  EXPECT_EQ(tc::Magnetic_Jl_Row(3, 10), nullptr);
  // "MO1" of <j0> is oxygen (row 98); molybdenum(+1) is "MMO1" in row 50 and "MO1" in the higher tables.
  EXPECT_EQ(tc::Magnetic_J0_Table[49].Label, "MMO1");
  EXPECT_EQ(tc::Magnetic_J2_Table[49].Label, "MO1");
  // A look-up by label takes the first match: JHO2 stands twice.
  int first = 0;
  for (std::size_t i = 0; i < tc::Magnetic_J0_Table.size() && first == 0; ++i)
    if (tc::Magnetic_J0_Table[i].Label == "JHO2") first = static_cast<int>(i) + 1;
  EXPECT_EQ(first, 111);
  // Rows 111 and 112 hold the same coefficients, so it makes no difference to the result which of
  // the two a search returns.
  EXPECT_EQ(tc::Magnetic_J0_Table[110].Coeff, tc::Magnetic_J0_Table[111].Coeff);
  for (const char* absent : {"JSM2", "JSM3", "JEU2", "JEU3", "JPM3"})
    for (const auto& e : tc::Magnetic_J0_Table) EXPECT_NE(e.Label, absent);
}

TEST(MagneticTables, IntegralsAtZero) {
  tc::Fill_Magnetic_FF_Tables();
  // <j0>(0) = 1 for the "M" ions and oxygen; the zero rows vanish everywhere.
  for (int i = 1; i <= 98; ++i) {
    // At s = 0 each exponential is 1, so the integral is the sum of the amplitudes and the
    // constant. For "MSC0" that is 0.2512 + 0.3290 + 0.4235 - 0.0043 = 0.9994.
    const auto& e = tc::Magnetic_J0_Table[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(tc::Magnetic_Form_Integral(e, 0.0f, false), 1.0f, 0.01f) << e.Label.view();
  }
  // The "J" set is the suite's own fit: two rows are known not to start at 1
  // (JND2 1.014, JDY3 1.132); they are kept as they have always been.
  for (int i = 101; i <= 119; ++i) {
    // This range starts at row 101 because rows 99 and 100 are the zero rows, whose sum is 0 and
    // not 1; they are checked separately below.
    const auto& e = tc::Magnetic_J0_Table[static_cast<std::size_t>(i - 1)];
    // The wider limits apply to the two named rows alone: 1.132 needs more than 0.13 and 1.014
    // more than 0.01. Widening the limit for all rows would hide a wrong coefficient elsewhere.
    const float tolerance = e.Label == "JDY3" ? 0.14f : e.Label == "JND2" ? 0.02f : 0.01f;
    EXPECT_NEAR(tc::Magnetic_Form_Integral(e, 0.0f, false), 1.0f, tolerance) << e.Label.view();
  }
  // Exact equality holds because all amplitudes and the constant are 0, so the exponentials cannot
  // contribute at any s.
  for (float s2 : {0.0f, 0.1f, 1.0f}) {
    EXPECT_EQ(tc::Magnetic_Form_Integral(tc::Magnetic_J0_Table[98], s2, false), 0.0f);
    EXPECT_EQ(tc::Magnetic_Form_Integral(tc::Magnetic_J0_Table[99], s2, false), 0.0f);
  }
  // The s^2 factor makes these exactly 0 whatever the coefficients are. "FE3" of <j2> has a sum of
  // 3.3533 at s = 0, so leaving out the factor would fail at once.
  for (const auto* table : {&tc::Magnetic_J2_Table, &tc::Magnetic_J4_Table, &tc::Magnetic_J6_Table})
    for (const auto& e : *table) EXPECT_EQ(tc::Magnetic_Form_Integral(e, 0.0f, true), 0.0f) << e.Label.view();
  // Fe3+ <j0> at s = 0.5 from the coefficients by hand.
  const float s2 = 0.25f;
  // The third amplitude is negative, hence the minus sign in front of 0.0314. With s^2 = 0.25 the
  // first exponent is -13.2442 * 0.25 = -3.311, and the whole sum is about 0.175.
  const float want = 0.3972f * std::exp(-13.2442f * s2) + 0.6295f * std::exp(-4.9034f * s2) -
                     0.0314f * std::exp(-0.3496f * s2) + 0.0044f;
  EXPECT_NEAR(tc::Magnetic_Form_Integral(tc::Magnetic_J0_Table[26], s2, false), want, 1e-6f);
}

TEST(MagneticTables, FillFreeLifeCycle) {
  tc::Fill_Magnetic_FF_Tables();
  const auto* j0 = tc::Magnetic_J0_Table.data();
  const auto* j6 = tc::Magnetic_J6_Table.data();
  // A real copy, not a reference, since the table is emptied before its contents are compared with
  // the refilled one.
  const auto copy = tc::Magnetic_J4_Table;
  tc::Fill_Magnetic_FF_Tables();
  EXPECT_EQ(tc::Magnetic_J0_Table.data(), j0);
  EXPECT_EQ(tc::Magnetic_J6_Table.data(), j6);
  tc::Free_Magnetic_FF_Tables();
  tc::Free_Magnetic_FF_Tables();
  // One call frees all four tables together, just as one call fills them; there is no state with
  // some of them present.
  EXPECT_TRUE(tc::Magnetic_J0_Table.empty() && tc::Magnetic_J2_Table.empty() && tc::Magnetic_J4_Table.empty() &&
              tc::Magnetic_J6_Table.empty());
  EXPECT_EQ(tc::Magnetic_Jl_Row(2, 1), nullptr);  // absent tables give no row
  tc::Fill_Magnetic_FF_Tables();
  // Stops the test if the sizes differ, because the loop below uses the size of the copy to index
  // the table.
  ASSERT_EQ(tc::Magnetic_J4_Table.size(), copy.size());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    EXPECT_EQ(tc::Magnetic_J4_Table[i].Label, copy[i].Label);
    EXPECT_EQ(tc::Magnetic_J4_Table[i].Coeff, copy[i].Coeff);
  }
}

// ------------------------------------------------------- X-ray form factors

// Net charge of a species label ("fe+2" -> +2, "o-1" -> -1, "cv" -> 0).
int label_charge(std::string_view label) {
  // The charge starts at the first sign. A label without one, such as "c" or "cv", is neutral and
  // returns 0 on the next line.
  const std::size_t p = label.find_first_of("+-");
  if (p == std::string_view::npos) return 0;
  // The substring keeps the sign, so "fe+2" is parsed as "+2" and "o-1" as "-1". Trailing blanks
  // are trimmed first, as the label may be padded.
  const auto v = tavelox::textio::parse_int(tavelox::textio::trim_right(label.substr(p)));
  // Text after the sign that is no integer counts as charge 0.
  return v ? *v : 0;
}

TEST(XrayTable, RowsCarriedByTheSuite) {
  struct Row {
    // Entry number counted from 1, the same number Xray_FF_Index returns. It is not the atomic
    // number: neutral iron is entry 52 and Fe+2 is entry 53.
    int entry;
    const char* species;
    int z;
    std::array<float, 9> v;  // a1..a4, b1..b4, c
  };
  const std::vector<Row> rows = {
      {1, "h", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f, 10.5109f, 26.1257f, 3.14236f, 57.7997f, 0.003038f}},
      {2, "h-1", 1, {0.897661f, 0.565616f, 0.415815f, 0.116973f, 53.1368f, 15.187f, 186.576f, 3.56709f, 0.002389f}},
      {9, "c", 6, {2.31f, 1.02f, 1.5886f, 0.865f, 20.8439f, 10.2075f, 0.5687f, 51.6512f, 0.2156f}},
      {10, "cv", 6, {2.26069f, 1.56165f, 1.05075f, 0.839259f, 22.6907f, 0.656665f, 9.75618f, 55.5949f, 0.286977f}},
      {12, "o", 8, {3.0485f, 2.2868f, 1.5463f, 0.867f, 13.2771f, 5.7011f, 0.3239f, 32.9089f, 0.2508f}},
      {13, "o-1", 8, {4.1916f, 1.63969f, 1.52673f, -20.307f, 12.8573f, 4.17236f, 47.0179f, -0.01404f, 21.9412f}},
      {52, "fe", 26, {11.7695f, 7.3573f, 3.5222f, 2.3045f, 4.7611f, 0.3072f, 15.3535f, 76.8805f, 1.0369f}},
      {53, "fe+2", 26, {11.0424f, 7.374f, 4.1346f, 0.4399f, 4.6538f, 0.3053f, 12.0546f, 31.2809f, 1.0097f}},
      {211, "cf", 98, {36.9185f, 25.1995f, 18.3317f, 4.24391f, 0.437533f, 3.00775f, 12.4044f, 83.7881f, 13.2674f}},
      {212, "o-2", 8, {4.758f, 3.637f, 0, 0, 7.831f, 30.05f, 0, 0, 1.594f}},
      {213, "ze", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {214, "d", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f, 10.5109f, 26.1257f, 3.14236f, 57.7997f, 0.003038f}},
  };
  tc::Fill_Xray_FF_Table();
  ASSERT_EQ(tc::Xray_FF_Table.size(), 214u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.entry);
    const auto& e = tc::Xray_FF_Table[static_cast<std::size_t>(r.entry - 1)];
    EXPECT_EQ(e.Species, r.species);
    EXPECT_EQ(e.Z, r.z);
    for (std::size_t k = 0; k < 4; ++k) {
      // Amplitudes sit at 0 to 3, their exponents four places further and the constant at 8. For
      // "c", k = 0 pairs 2.31 with 20.8439.
      EXPECT_FLOAT_EQ(e.a[k], r.v[k]);
      EXPECT_FLOAT_EQ(e.b[k], r.v[k + 4]);
    }
    EXPECT_FLOAT_EQ(e.c, r.v[8]);
  }
}

TEST(XrayTable, LookUpRule) {
  tc::Free_Xray_FF_Table();
  // Unlike the element look-ups, this one does not fill an absent table: it returns 0, the same
  // value as for an unknown species. Callers must fill the table first.
  EXPECT_EQ(tc::Xray_FF_Index("fe"), 0);  // absent table
  tc::Fill_Xray_FF_Table();
  struct Case {
    const char* symbol;
    int entry;
  };
  // Case is ignored, but blanks are not skipped and the sign must stand before the digit: "fe2+"
  // and " fe" give 0. An incomplete charge does not fall back to the neutral atom, so "fe+" gives
  // 0 as well. Characters after a complete "fe+2" are ignored. The temporary vector lives until
  // the loop ends.
  for (const Case& c : std::vector<Case>{{"Fe+2", 53}, {"fe2+", 0}, {"fe+", 0}, {"fe +2", 0}, {"H", 1}, {"D", 214},
                                         {"ZE", 213}, {"O-2", 212}, {" fe", 0}, {"CV", 10}, {"fe+2xx", 53}}) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(tc::Xray_FF_Index(c.symbol), c.entry);
  }
  // With 214 entries this is 214 * 213 / 2 = 22791 pairs. Unique labels make the entry found
  // independent of the table order.
  for (std::size_t i = 0; i < 214; ++i)
    for (std::size_t j = i + 1; j < 214; ++j) EXPECT_NE(tc::Xray_FF_Table[i].Species, tc::Xray_FF_Table[j].Species.view());
}

TEST(XrayTable, ElectronCountAtZeroAngle) {
  tc::Fill_Xray_FF_Table();
  for (const auto& e : tc::Xray_FF_Table) {
    // "ze" carries Z = 1 but has zero coefficients, so its electron count is 0 and the rule below
    // does not hold for it.
    if (e.Species == "ze") continue;
    // Electrons are Z less the net charge: 26 - 2 = 24 for "fe+2" and 8 + 1 = 9 for "o-1".
    const float expected = static_cast<float>(e.Z - label_charge(e.Species.view()));
    EXPECT_NEAR(tc::Xray_Form_Factor(e, 0.0f), expected, 0.06f) << e.Species.view();
  }
  // These four are the plain sums of a1 to a4 and c, with a tighter limit than the loop. For "o-2"
  // it is 4.758 + 3.637 + 1.594 = 9.989; for "o-1" a large negative amplitude nearly cancels the
  // constant, and the sum is still 8.99222.
  EXPECT_NEAR(tc::Xray_Form_Factor(tc::Xray_FF_Table[0], 0.0f), 0.99995f, 1e-5f);
  EXPECT_NEAR(tc::Xray_Form_Factor(tc::Xray_FF_Table[52], 0.0f), 24.0006f, 1e-4f);
  EXPECT_NEAR(tc::Xray_Form_Factor(tc::Xray_FF_Table[12], 0.0f), 8.99222f, 1e-4f);
  EXPECT_NEAR(tc::Xray_Form_Factor(tc::Xray_FF_Table[211], 0.0f), 9.989f, 1e-4f);
  for (float s : {0.0f, 0.3f, 1.2f}) {
    EXPECT_EQ(tc::Xray_Form_Factor(tc::Xray_FF_Table[212], s), 0.0f);
    // X-rays scatter from the electrons, so deuterium must give the same bits as hydrogen. The two
    // differ in the neutron data of the element table.
    EXPECT_EQ(tc::Xray_Form_Factor(tc::Xray_FF_Table[0], s), tc::Xray_Form_Factor(tc::Xray_FF_Table[213], s));
  }
}

TEST(XrayTable, MottBetheElectronFactors) {
  tc::Fill_Xray_FF_Table();
  const auto& fe = tc::Xray_FF_Table[51];
  // Direct formula away from zero.
  for (float s : {0.1f, 0.5f, 1.0f}) {
    // Computed in double. At s = 0.1 the difference is divided by 0.01, so rounding in the
    // single-precision form factor grows a hundredfold; the limit below therefore has an absolute
    // part beside the relative one.
    const double want = 0.023934 * (fe.Z - double(tc::Xray_Form_Factor(fe, s))) / (double(s) * s);
    EXPECT_NEAR(tc::Electron_Form_Factor(fe, s), want, 1e-3 * std::abs(want) + 1e-3);
  }
  // The limit at s = 0 is 0.023934 sum a_i b_i for the neutral part, and is approached continuously.
  const auto& o = tc::Xray_FF_Table[11];
  double limit = 0.0;
  // For small s, 1 - exp(-b s^2) is close to b s^2, so the s^2 of the denominator cancels and the
  // sum of a * b remains; the constant c drops out. For neutral oxygen the sum is about 82.545,
  // and times 0.023934 the limit is about 1.976.
  for (std::size_t i = 0; i < 4; ++i) limit += o.a[i] * o.b[i];
  limit *= 0.023934;
  const float f0 = tc::Electron_Form_Factor(o, 0.0f);
  EXPECT_TRUE(std::isfinite(f0));
  EXPECT_NEAR(f0, limit, 1e-5 * limit);
  // Entry 53 is "fe+2", where Z - f(0) is about 2 and not 0. The direct formula would divide that
  // by zero, so the function needs a finite answer of its own at s = 0.
  EXPECT_TRUE(std::isfinite(tc::Electron_Form_Factor(tc::Xray_FF_Table[52], 0.0f)));
  // The zero scatterer scatters no electrons either.
  for (float s : {0.0f, 0.05f, 0.7f}) EXPECT_EQ(tc::Electron_Form_Factor(tc::Xray_FF_Table[212], s), 0.0f);
  // The charge of the Mott-Bethe factor: the element's, none for "ze".
  EXPECT_EQ(tc::Electron_Nuclear_Charge(tc::Xray_FF_Table[212]), 0);
  EXPECT_EQ(tc::Electron_Nuclear_Charge(fe), 26);
}

TEST(XrayTable, FillFreeLifeCycle) {
  tc::Fill_Xray_FF_Table();
  const auto* storage = tc::Xray_FF_Table.data();
  // Overwrites the constant of "h" so that the next fill has to restore 0.003038, not just notice
  // that the table is already there.
  tc::Xray_FF_Table[0].c = 99.0f;
  tc::Fill_Xray_FF_Table();
  EXPECT_EQ(tc::Xray_FF_Table.data(), storage);
  EXPECT_FLOAT_EQ(tc::Xray_FF_Table[0].c, 0.003038f);
  tc::Free_Xray_FF_Table();
  tc::Free_Xray_FF_Table();
  EXPECT_TRUE(tc::Xray_FF_Table.empty());
  // An explicit fill is needed after the free, since the X-ray look-up does not bring the table
  // back by itself.
  tc::Fill_Xray_FF_Table();
  EXPECT_EQ(tc::Xray_FF_Table.size(), 214u);
}

}  // namespace
