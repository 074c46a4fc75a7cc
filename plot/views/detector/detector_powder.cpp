// Numors of the powder instrument KP3 in the detector window: each is read
// with the powder reader and handed to the rest of the window as a frame
// record (its counts, cell by frame, are the detector's pixels of each
// frame), so browsing, the maximum, the image, the header texts and the
// read-out work on a KP3 range as on a single-crystal one. A record whose
// cells per frame are not the detector's pixels (of any instrument), or a
// KP3 record that holds no frame, is refused with a message naming the
// instrument and the file.
#include <algorithm>
#include <string>
#include <utility>

#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "plot/views/detector/detector_window.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_sxtal.h"

namespace plot::views::detector {

namespace {

std::string trimmed(std::string_view s) { return std::string(tavelox::textio::trim_right(s)); }

std::string upper3(std::string_view s) {
  s = tavelox::textio::trim_left(s);
  return tavelox::strings::Upper_Case_Copy(s.substr(0, std::min<std::size_t>(s.size(), 3)));
}

// The refusal of a numor whose frames are not the detector's size.
std::string size_message(int numor, const std::string& name, const std::string& file, long long cells, int nx, int ny) {
  return "Numor " + std::to_string(numor) + " of instrument " + name + " (file " + file + ") has " +
         std::to_string(cells) + " cells per frame, but the " + name + " detector has " + std::to_string(nx) + " x " +
         std::to_string(ny) + " = " + std::to_string(static_cast<long long>(nx) * ny) +
         " pixels: the range cannot be shown as detector frames";
}

}  // namespace

bool Is_Powder_Instrument(std::string_view name) noexcept {
  return tavelox::textio::trim(name) == "KP3";
}

bool Is_Powder_Record(const rd::SXTAL_Numor_Type& record) {
  return upper3(record.Instrm.view()) == "KP3";
}

void Powder_Numor_As_Frames(rd::Powder_Numor_Type& powder, std::string_view file, rd::SXTAL_Numor_Type& frames) {
  frames = {};
  frames.Filename = file.substr(0, std::min<std::size_t>(file.size(), 512));
  frames.Numor = powder.Numor;
  frames.Principal_Angle = powder.Principal_Angle;
  frames.Calc_Angle_Type = powder.Calc_Angle_Type;
  frames.Header = powder.Header.view();
  // The record's instrument is "KP3" whatever the file's first field
  // holds, so the window knows it for a powder record.
  frames.Instrm = "KP3";
  frames.Title = powder.Title.view();
  frames.Scan_Type = powder.Scan_Type.view();
  frames.Angles = powder.Angles;
  frames.Scan_Start = powder.Scan_Start;
  frames.Scan_Step = powder.Scan_Step;
  frames.Scan_Width = powder.Scan_Width;
  frames.Preset = powder.Monitor;
  frames.Wave = powder.Wave;
  frames.Temp_Setpoint = powder.Temp_Setpoint;
  frames.Temp_Regul = powder.Temp_Regul;
  frames.Temp_Sample = powder.Temp_Sample;
  frames.Voltmeter = powder.Voltmeter;
  frames.Mag_Field = powder.Mag_Field;
  frames.N_Data = powder.N_Data;
  frames.N_Frames = powder.N_Frames;
  frames.N_Angles = powder.N_Angles;
  frames.Int_Params = powder.Int_Params;
  frames.Per_Frame_Values = powder.Per_Frame_Values;
  // The counts are handed over, not copied (a KP3 frame is 409600 cells);
  // the powder record is left with none.
  frames.Counts = std::exchange(powder.Counts, tavelox::Matrix<float>{});
}

bool Read_Range_Numor(const std::string& file, std::string_view instrument, int nx, int ny,
                      rd::SXTAL_Numor_Type& frames, rd::Powder_Numor_Type* powder, std::string& message) {
  message.clear();
  rd::Clear_Error_Numor();
  const std::string name = trimmed(instrument);
  const long long pixels = static_cast<long long>(nx) * ny;
  if (!Is_Powder_Instrument(name)) {
    rd::Read_SXTAL_Numor(file, name, frames);
    if (rd::Numor_Error) {
      message = trimmed(rd::Numor_Error_Text.view());
      return false;
    }
    // The reader takes whatever pixel count the file declares: a 128 x 128
    // numor read for the 32 x 32 detector would show its first 1024 counts.
    if (static_cast<long long>(frames.N_Data) == pixels && static_cast<long long>(frames.Counts.rows()) == pixels)
      return true;
    message = size_message(frames.Numor, name, file, frames.N_Data, nx, ny);
    frames = {};
    return false;
  }
  rd::Powder_Numor_Type scratch;
  rd::Powder_Numor_Type& p = powder != nullptr ? *powder : scratch;
  rd::Read_Powder_Numor(file, name, p);
  if (rd::Numor_Error) {
    message = trimmed(rd::Numor_Error_Text.view());
    frames = {};
    return false;
  }
  if (p.N_Frames < 1 || p.Counts.cols() < 1) {
    message = "Numor " + std::to_string(p.Numor) + " of instrument " + name + " (file " + file +
              ") holds no frame to show";
  } else if (static_cast<long long>(p.N_Data) != pixels || static_cast<long long>(p.Counts.rows()) != pixels) {
    message = size_message(p.Numor, name, file, p.N_Data, nx, ny);
  }
  if (!message.empty()) {
    frames = {};
    return false;
  }
  Powder_Numor_As_Frames(p, file, frames);
  return true;
}

}  // namespace plot::views::detector
