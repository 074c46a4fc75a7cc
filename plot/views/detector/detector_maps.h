// Reciprocal-space maps of the detector window: the h-k-l grid that every
// pixel of every frame of the current numor is binned into (mean counts per
// cell, inner holes filled from their six face neighbours), the choice of
// the cuts shown ("Accept View", "Projection"), and the images drawn from a
// frame, from the sum of all frames or from the grid, with their titles and
// the three intensity scales.
//
// Cell j (1-based) of an axis gathers the points whose distance from the
// axis minimum, rounded to whole steps, is j - 1; its axis value
// minimum + (j - 1) * step is the centre of what it gathers.
#ifndef PLOT_VIEWS_DETECTOR_DETECTOR_MAPS_H
#define PLOT_VIEWS_DETECTOR_DETECTOR_MAPS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavelox::rawdata {
struct SXTAL_Numor_Type;
}

namespace plot::views::detector {

// The largest grid accepted: 2^27 cells (about 2.7 GB with its work arrays
// of 20 bytes per cell).
inline constexpr std::int64_t kMaxGridCells = std::int64_t{1} << 27;

// One axis of the grid: its minimum, step and number of cells.
struct Grid_Axis {
  float min = 0;
  float step = 0;
  int cells = 0;
};

// The cells of the three axes, in 64 bits; 0 when one count is 0 or less.
std::int64_t Grid_Cell_Count(const std::array<Grid_Axis, 3>& axes) noexcept;

// Sums and hits of the binning of one grid, h fastest, then k, then l. The
// arrays are kept between builds, so a rebuild of the same size allocates
// nothing.
class Grid_Accumulator {
 public:
  // False (nothing kept) when the grid is empty or larger than kMaxGridCells.
  bool reset(const std::array<Grid_Axis, 3>& axes);
  // Adds the whole-number part of count at (h, k, l); a point outside the
  // grid is dropped.
  void add(float h, float k, float l, float count) noexcept {
    const int i = index(h, 0), j = index(k, 1), m = index(l, 2);
    if ((i | j | m) < 0) return;
    const std::size_t c = static_cast<std::size_t>(i) +
                          n_[0] * (static_cast<std::size_t>(j) + n_[1] * static_cast<std::size_t>(m));
    sums_[c] += static_cast<double>(static_cast<std::int64_t>(count));
    ++hits_[c];
  }
  // The mean of each cell (0 for a cell no point reached) into grid.
  void means(std::vector<float>& grid) const;
  std::int64_t hits(std::size_t cell) const noexcept { return hits_[cell]; }

 private:
  int index(float v, int a) const noexcept {
    const double t = (static_cast<double>(v) - min_[a]) / step_[a];
    if (!(t > -0.5) || !(t < static_cast<double>(n_[a]) - 0.5)) return -1;
    return static_cast<int>(t + 0.5);
  }
  std::array<double, 3> min_{}, step_{};
  std::array<std::size_t, 3> n_{};
  std::vector<double> sums_;
  std::vector<std::int64_t> hits_;
};

// Every inner cell whose value is below 0.001 gets the mean of its six face
// neighbours, all taken from the grid as it was before (work holds that copy).
void Fill_Grid_Holes(std::vector<float>& grid, int nh, int nk, int nl, std::vector<float>& work);

// Maps the frames of the current numor into HKL_Grid and its axes. False
// with the message shown when the numor's orientation is unknown, the
// geometry gives a zero step or the grid would be too large (the previous
// grid is then kept).
bool Map_Frames_To_Reciprocal_Space();
// Whether the numor shown has no accepted orientation (its UB matrix was
// refused, so the geometry module still holds another numor's): its pixels
// then have no Miller indices and its frames no reciprocal-space map.
// numor names it in the messages.
void Set_Orientation_Unknown(bool unknown, int numor = 0) noexcept;
bool Orientation_Unknown() noexcept;
int Orientation_Unknown_Numor() noexcept;
// The numor (its number) the reciprocal grid was built from; 0 for none.
int Mapped_Numor() noexcept;
// Builds the grid again when the current numor is not the one mapped.
void Refresh_Reciprocal_Grid();

// Buttons "Accept View" (1652) and "Projection" (1653) of dialog 165.
void Accept_View_Command();
void Projection_Command();
// The cut count along the present view axis.
int View_Cut_Count() noexcept;

// ---- Images
// The title of the image as the present state describes it.
std::string Detector_Contour_Title();
// Applies the intensity scale (0 linear, 1 logarithmic, 2 square root).
void Apply_Intensity_Scale(std::span<float> image, int scale) noexcept;
// Adds the counts of frame (1-based) of record to image, nx columns by ny
// rows, row by row. Column i and row j show the detector pixel of
// horizontal index i and vertical index j, whose count the frame stores
// vertical index fastest, at (i - 1) * ny + j; a powder record stores its
// cells row by row already. Only the counts the record holds are read.
void Add_Frame_To_Image(const tavelox::rawdata::SXTAL_Numor_Type& record, int frame, int nx, int ny,
                        std::span<float> image) noexcept;
// The frame (or the sum of all frames) of the current numor into
// Detector_Image, as Add_Frame_To_Image lays it out.
void Accumulate_Detector_Image();
// The cut (or the projection) of HKL_Grid along the view axis into
// Detector_Image, with its axes and limits.
void Build_Reciprocal_Image();
// Title, image and scale of the present state, then the drawing.
void Plot_Detector_Contour();

// Back to program start (called by the window's reset).
void Reset_Detector_Maps();

}  // namespace plot::views::detector

#endif
