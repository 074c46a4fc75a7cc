// Single-crystal numors of the numor module: the KX2, KX3 and KA2 readers,
// which take the whole file into memory; the KX5 reader, which keeps its
// numor open between calls in a small registry of open streams and reads only
// the frames asked for; detector frame images; and the numor printouts.
// Arrays are 0-based; frame numbers count from 1 as in the files and messages.
#ifndef TAVELOX_RAWDATA_RAWDATA_SXTAL_H
#define TAVELOX_RAWDATA_RAWDATA_SXTAL_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "rawdata/rawdata.h"

namespace tavelox::rawdata {

// ---- Whole-file readers

// instrument: KX2, KX3, KA2 or KX5 (leading blanks and case ignored, first
// four characters). info true: header only. frames: the KX5 frames wanted
// (the other readers always read every frame).
void Read_SXTAL_Numor(std::string_view file_name, std::string_view instrument, SXTAL_Numor_Type& numor,
                      std::optional<bool> info = std::nullopt,
                      std::optional<std::span<const int>> frames = std::nullopt);
void Read_SXTAL_Numor_KX2(std::string_view file_name, SXTAL_Numor_Type& numor);
void Read_SXTAL_Numor_KX3(std::string_view file_name, SXTAL_Numor_Type& numor);
void Read_SXTAL_Numor_KA2(std::string_view file_name, SXTAL_Numor_Type& numor);
// The same readers on lines already in memory.
void Read_SXTAL_Numor_KX2(const Numor_Lines& lines, SXTAL_Numor_Type& numor);
void Read_SXTAL_Numor_KX3(const Numor_Lines& lines, SXTAL_Numor_Type& numor);
void Read_SXTAL_Numor_KA2(const Numor_Lines& lines, SXTAL_Numor_Type& numor);

// ---- KX5, frame by frame

// Reads the header when the record does not hold this file yet (Filename),
// then the frames asked for (absent: every frame), one column per entry.
void Read_SXTAL_Numor_KX5(std::string_view file_name, SXTAL_Numor_Type& numor,
                          std::optional<std::span<const int>> frames = std::nullopt);

// The registry of open KX5 numors: at most KX5_Stream_Limit() stay open, the
// least recently used is closed when another one is opened. A stream whose
// file changed on disk (size or modification time) is reopened.
inline constexpr int kDefaultKX5StreamLimit = 8;
struct KX5_Stream_Statistics {
  std::int64_t Opens = 0;         // files opened (frame index built)
  std::int64_t Closes = 0;        // streams closed to keep within the limit
  std::int64_t Header_Reads = 0;  // headers decoded into a record
  std::int64_t Frame_Reads = 0;   // frames decoded
  std::int64_t Bytes_Read = 0;    // bytes read for frames
};
const KX5_Stream_Statistics& KX5_Streams() noexcept;
int KX5_Open_Streams() noexcept;
bool KX5_Stream_Is_Open(std::string_view file_name) noexcept;
// Limit of open streams (at least 1); streams above it are closed now.
void Set_KX5_Stream_Limit(int limit);
int KX5_Stream_Limit() noexcept;
// Closes every stream, zeroes the statistics and restores the default limit.
void Reset_KX5_Streams();

// ---- Frame images

// Lays frame (1-based column of Counts) out as an image (horizontal pixel,
// vertical pixel) of the current instrument's detector in orientation mode
// 1..4 (other modes copy nothing). An image smaller than the detector is made
// anew with zeros. use_efficiency true: each pixel of the image that the
// efficiency map covers is divided by its relative efficiency (a pixel of
// efficiency 0 gives 0), in every mode. A frame whose pixel count
// differs from the detector's, or a frame the record does not hold, is refused
// with Numor_Error and the image is left as it was.
void Get_Frame_Image(int frame, int mode, const SXTAL_Numor_Type& numor, Matrix<float>& image,
                     std::optional<bool> use_efficiency = std::nullopt);

// ---- Printouts (unit 6 is standard output)

void Write_Powder_Numor_Header(const Powder_Numor_Type& numor, int unit = 6);
void Write_Powder_Numor_Info(const Powder_Numor_Type& numor, int unit = 6);
void Write_SXTAL_Numor_Header(const SXTAL_Numor_Type& numor, int unit = 6);
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, int unit = 6);
void Write_Generic_Numor_Info(const Generic_Numor_Type& numor, int unit = 6);

namespace detail {

// Steps shared by the single-crystal readers: the record's header fields from
// R block 1, A blocks 1 and 2, I block 1 and F block 1 of located lines.
// blank_scan: the scan type given to a blank one ("" keeps it blank).
// point_detector: the point-detector message of KX3 and KA2 ("" for none).
// False when a block fault or the point-detector test stopped the reading.
bool read_sxtal_header(const Numor_Lines& lines, SXTAL_Numor_Type& numor, std::string_view blank_scan,
                       std::string_view point_detector);

}  // namespace detail

}  // namespace tavelox::rawdata

#endif
