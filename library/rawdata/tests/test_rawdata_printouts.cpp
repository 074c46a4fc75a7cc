// The five numor printouts against golden text (written by the fixture
// script, its number fields checked with gfortran's edit descriptors,
// asterisks on overflow), records with fewer per-frame rows than the listing
// names, and the default unit.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_sxtal.h"
#include "rawdata/tests/test_rawdata_sxtal_support.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;

// Renders numor records, some built by hand and some read from fixtures, through the print
// routines and compares the captured text with stored golden files. Each parameterised case
// carries a print function, which is called with kUnit between the opening and closing of a textio
// capture, after an instrument file has supplied the angle unit. Further tests look at the end of
// the text for records whose arrays are smaller than their counts claim. The last one captures
// standard output for calls that pass no unit.
constexpr int kUnit = 41;

// Binary mode keeps line ends as stored, so the comparison is byte for byte. A file that can't be
// opened gives an empty string, which shows up as a mismatch with the printed text.
std::string golden(const std::string& name) {
  std::ifstream in(data_path(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Print is any callable that takes the unit number, so a case's std::function and a lambda over a
// local record both fit. The text is copied out before the unit is closed.
template <typename Print>
std::string captured(Print print) {
  textio::open_unit_capture(kUnit);
  print(kUnit);
  std::string text = textio::captured_text(kUnit);
  textio::close_unit(kUnit);
  return text;
}

// The powder record of the script's POWDER_PRINT.
Powder_Numor_Type powder_record() {
  Powder_Numor_Type p;
  p.Numor = 1234567;
  p.Instrm = "KP2";
  p.Header = "exp-0042   27-Dec-26";
  p.Title = "Powder print test";
  p.Scan_Type = "2theta";
  p.Angles = {1.5f, -2.25f, 30.125f, 60.0f, 0.0f};
  p.Scan_Start = 10.0f;
  p.Scan_Step = 0.05f;
  p.Scan_Width = 3.0f;
  // Floats are 1/128 apart at this size, so the value held is 123456.7890625, not the decimal
  // written here.
  p.Monitor = 123456.789f;
  p.Time = 60.5f;
  p.Temp_Setpoint = 1.5f;
  p.Temp_Regul = 2.25f;
  p.Temp_Sample = 300.0f;
  p.Voltmeter = -0.125f;
  // In fixed notation this needs twelve digits before the point, twice as many as any other real
  // field of the record.
  p.Mag_Field = 1.0e12f;
  p.N_Data = 25;
  p.N_Frames = 2;
  p.N_Angles = 3;
  p.Calc_Angle_Type = 1;
  p.Principal_Angle = 2;
  p.Counts.assign(25, 2);
  // Row k is a data point and column f a frame. Point 1 gives 1.5 and 3.0, while point 4 (k == 3)
  // gives 6 - 20.5 = -14.5 and 12 - 20.5 = -8.5, the two negative counts in the listing.
  for (std::size_t k = 0; k < 25; ++k)
    for (std::size_t f = 0; f < 2; ++f)
      p.Counts(k, f) = static_cast<float>((k + 1) * (f + 1)) * 1.5f - (k == 3 ? 20.5f : 0.0f);
  return p;
}

// Count is stored apart from the two vectors, so labels, values and count have to grow together
// here.
template <typename Value>
void add(Labelled_List<Value>& l, const char* label, Value v) {
  l.Labels.emplace_back(label);
  l.Values.push_back(v);
  ++l.Count;
}

// The generic record of the script's GENERIC_PRINT.
Generic_Numor_Type generic_record(const char* instrument) {
  // The instrument name is a parameter because the same data is printed under three names, each
  // with its own golden file.
  Generic_Numor_Type g;
  g.Numor = 4242;
  g.Instrument = instrument;
  g.Date = "27-Dec-26 11:00";
  g.Experiment_Name = "exp-0042";
  add(g.Sample_Info, "Sample", FixedText<80>("Silicon powder"));
  add(g.Sample_Info, "Container", FixedText<80>("vanadium 8 mm"));
  add(g.Optics_Params, "Wavelength", 1.594f);
  // An entry with an empty label still counts, so Optics_Params ends with a Count of 3.
  add(g.Optics_Params, "", 9.0f);
  add(g.Optics_Params, "Flux", 2.5e9f);
  add(g.Mono_Motors, "Theta mono", -33.125f);
  add(g.Diffr_Motors, "2theta", 0.0001234f);
  add(g.Detector_Params, "High voltage", 1850.0f);
  // A float can't hold this number exactly. The nearest one is 123456792.
  add(g.Acq_Params, "Preset", 123456789.0f);
  add(g.Acq_Params, "Step", 0.05f);
  add(g.Sample_Status, "Temperature", 1.5e-3f);
  add(g.Acq_Flags, "Mode", 3);
  add(g.Acq_Flags, "", 1);
  add(g.Acq_Flags, "Huge", 12345678);
  add(g.Counts_Info, "Counts", 1600);
  add(g.Counts_Info, "Monitor", 250000);
  add(g.Counts_Info, "Time", 300);
  add(g.Counts_Info, "Extra", 1);
  return g;
}

// EXPECT is used because ASSERT can't return from a function that has a result. After a failed
// read the failure is recorded and the record is still handed to the printout.
SXTAL_Numor_Type sxtal_record(const std::string& file, const char* instrument) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path(file), instrument, numor);
  EXPECT_FALSE(Numor_Error) << error_text();
  return numor;
}

// The name also becomes the test's suffix, so it must be unique and made of characters GoogleTest
// accepts. The print function builds or reads its record when called, inside the test body and not
// when the cases are registered.
struct Golden_Case {
  const char* name;
  const char* golden;
  std::function<void(int)> print;
};

void PrintTo(const Golden_Case& c, std::ostream* os) { *os << c.name << " against " << c.golden; }

class NumorPrintouts : public ::testing::TestWithParam<Golden_Case> {};

TEST_P(NumorPrintouts, MatchTheGoldenText) {
  Read_Current_Instrm(data_path("sx_detector.ins"));  // angle unit "deg"
  // Stopping here reports a failed instrument read as such, instead of as a puzzling text
  // difference.
  ASSERT_FALSE(Numor_Error) << error_text();
  const std::string text = captured(GetParam().print);
  EXPECT_EQ(text, golden(GetParam().golden));
}

// Each single-crystal numor appears twice, once for the header and once for the info routine. A
// new case needs a golden file beside the other fixtures.
INSTANTIATE_TEST_SUITE_P(
    Golden, NumorPrintouts,
    ::testing::Values(
        Golden_Case{"PowderHeader", "sx_print_powder_header.txt",
                    [](int u) { Write_Powder_Numor_Header(powder_record(), u); }},
        Golden_Case{"PowderInfo", "sx_print_powder_info.txt", [](int u) { Write_Powder_Numor_Info(powder_record(), u); }},
        Golden_Case{"KX3PhiScanHeader", "sx_print_kx3_006001_header.txt",
                    [](int u) { Write_SXTAL_Numor_Header(sxtal_record("kx3_006001", "KX3"), u); }},
        Golden_Case{"KX3PhiScanInfo", "sx_print_kx3_006001_info.txt",
                    [](int u) { Write_SXTAL_Numor_Info(sxtal_record("kx3_006001", "KX3"), u); }},
        Golden_Case{"KX2QScanHeader", "sx_print_kx2_005001_header.txt",
                    [](int u) { Write_SXTAL_Numor_Header(sxtal_record("kx2_005001", "KX2"), u); }},
        Golden_Case{"KX2QScanInfo", "sx_print_kx2_005001_info.txt",
                    [](int u) { Write_SXTAL_Numor_Info(sxtal_record("kx2_005001", "KX2"), u); }},
        Golden_Case{"KX2OneAngleHeader", "sx_print_kx2_005003_header.txt",
                    [](int u) { Write_SXTAL_Numor_Header(sxtal_record("kx2_005003", "KX2"), u); }},
        Golden_Case{"KX2OneAngleInfo", "sx_print_kx2_005003_info.txt",
                    [](int u) { Write_SXTAL_Numor_Info(sxtal_record("kx2_005003", "KX2"), u); }},
        Golden_Case{"GenericKP5", "sx_print_generic_kp5.txt",
                    [](int u) { Write_Generic_Numor_Info(generic_record("KP5"), u); }},
        Golden_Case{"GenericKP2", "sx_print_generic_kp2.txt",
                    [](int u) { Write_Generic_Numor_Info(generic_record("KP2"), u); }},
        Golden_Case{"GenericOtherInstrument", "sx_print_generic_kp1.txt",
                    [](int u) { Write_Generic_Numor_Info(generic_record("KP1"), u); }}),
    [](const ::testing::TestParamInfo<Golden_Case>& i) { return std::string(i.param.name); });

// Needs non-empty text that ends in a newline. For "a\nbc\n" the final newline is at 4 and the one
// before at 1, so the result is the two characters from 2, "bc". With a single line rfind gives
// npos, and npos + 1 wraps to 0, the start of the text.
std::string last_line(const std::string& text) {
  const std::size_t end = text.size() - 1;
  const std::size_t start = text.rfind('\n', end - 1);
  return text.substr(start + 1, end - start - 1);
}

TEST(NumorPrintoutRows, RecordsWithFewRowsPrintWhatTheyHold) {
  // No angles (three rows), rows and columns short of the counts, and a
  // header-only record: the lines hold the fields there are.
  SXTAL_Numor_Type numor;
  numor.N_Frames = 2;
  numor.N_Angles = 0;
  numor.Per_Frame_Values.assign(3, 2, 0.0f);
  numor.Per_Frame_Values(0, 0) = 1.5f;
  numor.Per_Frame_Values(1, 0) = 100.0f;
  // The third field of the expected line is a whole number, so 2.5 appears there as 3.
  numor.Per_Frame_Values(2, 0) = 2.5f;
  // One column for two frames: frame 1 ends with its sum 3 + 3 = 6, while the line of frame 2
  // stops after its three values.
  numor.Counts.assign(2, 1, 3.0f);
  const std::string text = captured([&](int u) { Write_SXTAL_Numor_Info(numor, u); });
  EXPECT_EQ(last_line(text), "        0.00        0.00       0");
  EXPECT_NE(text.find("\n        1.50      100.00       3       6\n"), std::string::npos) << text;

  SXTAL_Numor_Type header_only;
  // Five frames are claimed but no array is sized, so nothing may follow the profile line.
  header_only.N_Frames = 5;
  const std::string h = captured([&](int u) { Write_SXTAL_Numor_Info(header_only, u); });
  EXPECT_EQ(last_line(h), "  Profile with all counts in detector: ");

  Powder_Numor_Type powder;
  powder.N_Frames = 3;
  powder.N_Data = 40;
  // Forty points in three frames are claimed, but twelve values are held. The listing must end
  // with the last held counts and not pad with zeros.
  powder.Counts.assign(12, 1, 1.0f);
  const std::string p = captured([&](int u) { Write_Powder_Numor_Info(powder, u); });
  EXPECT_EQ(last_line(p), "       1       1");
}

TEST(NumorPrintoutRows, SxtalInfoWithoutFramesEndsAtTheProfileLine) {
  SXTAL_Numor_Type numor = sxtal_record("kx2_005003", "KX2");
  // The arrays keep the frames that were read, so this shows that the frame count alone can end
  // the listing.
  numor.N_Frames = 0;
  const std::string text = captured([&](int u) { Write_SXTAL_Numor_Info(numor, u); });
  EXPECT_EQ(last_line(text), "  Profile with all counts in detector: ");
}

TEST(NumorPrintoutUnits, WithoutAUnitEveryRoutineWritesToStandardOutput) {
  const Powder_Numor_Type p = powder_record();
  const Generic_Numor_Type g = generic_record("KP1");
  const SXTAL_Numor_Type s;
  const std::function<void()> calls[] = {
      [&] { Write_Powder_Numor_Header(p); }, [&] { Write_Powder_Numor_Info(p); }, [&] { Write_SXTAL_Numor_Header(s); },
      [&] { Write_SXTAL_Numor_Info(s); }, [&] { Write_Generic_Numor_Info(g); }};
  for (const auto& call : calls) {
    // The capture is opened and closed around each call, so output of one routine can't hide that
    // another wrote nothing.
    textio::open_unit_capture(textio::kStdOut);
    call();
    const std::string text = textio::captured_text(textio::kStdOut);
    textio::close_unit(textio::kStdOut);
    EXPECT_FALSE(text.empty());
  }
}

}  // namespace
}  // namespace tavelox::rawdata
