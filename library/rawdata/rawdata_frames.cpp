// Detector frame images: one frame of a single-crystal numor laid out on the
// current instrument's detector in one of four orientations, optionally
// corrected by the pixels' relative efficiencies. The frame's pixel count is
// checked against the detector before anything is written.
#include <algorithm>

#include "rawdata/rawdata.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_internal.h"
#include "rawdata/rawdata_sxtal.h"

namespace tavelox::rawdata {

// Modes 1 to 4 copy the frame into image. With any other mode nothing is copied, and
// use_efficiency then corrects the image as the caller passed it, so a second such call divides a
// second time. A refused request returns before image is touched.
void Get_Frame_Image(int frame, int mode, const SXTAL_Numor_Type& numor, Matrix<float>& image,
                     std::optional<bool> use_efficiency) {
  Clear_Error_Numor();
  const Instrm_Definition_Type& ins = Current_Instrm();
  const int nh = ins.Horiz_Pxel;
  const int nv = ins.Vert_Pxel;
  const bool copy = mode >= 1 && mode <= 4;
  const bool correct = use_efficiency.value_or(false);
  if (copy && (nh < 1 || nv < 1)) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The current instrument has no area detector ("), nh,
              std::string_view(" x "), nv, std::string_view(" pixels)"));
    return;
  }
  // A negative pixel count would turn into a huge unsigned number, so it is raised to 0 before the
  // conversion.
  const auto unh = static_cast<std::size_t>(std::max(nh, 0));
  const auto unv = static_cast<std::size_t>(std::max(nv, 0));
  const Matrix<float>& counts = numor.Counts;
  if (copy) {
    if (frame < 1 || static_cast<std::size_t>(frame) > counts.cols()) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Frame "), frame,
                std::string_view(" is not held by numor "), std::string_view(detail::numor_digits(numor.Numor)),
                std::string_view(" ("), static_cast<long long>(counts.cols()), std::string_view(" frames)"));
      return;
    }
    // The layouts below read exactly unh * unv pixels, so a frame of another size is refused, not
    // cut or padded.
    if (counts.rows() != unh * unv) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Frame "), frame, std::string_view(" of numor "),
                std::string_view(detail::numor_digits(numor.Numor)), std::string_view(" holds "),
                static_cast<long long>(counts.rows()), std::string_view(" pixels, the detector "), nh,
                std::string_view(" x "), nv);
      return;
    }
  }
  if (copy) {
    // An image that is large enough keeps its size, and its elements outside the detector keep
    // their values.
    if (image.rows() < unh || image.cols() < unv) image.assign(unh, unv, 0.0f);
    const std::size_t stride = counts.cols();
    // The matrix has a row per pixel and a column per frame, so the pixels of one frame lie stride
    // values apart. With three frames, frame 2 is found at offsets 1, 4, 7 and so on.
    const float* c = counts.data() + static_cast<std::size_t>(frame - 1);
    auto C = [c, stride](std::size_t k) { return c[k * stride]; };  // k 0-based
    switch (mode) {
      // The horizontal index runs fastest. On a detector of 4 x 3 pixels, pixel 5 has i = 1 and j
      // = 1 and goes to image(1, 1).
      case 1:
      case 2:
        for (std::size_t i = 0; i < unv; ++i)
          for (std::size_t j = 0; j < unh; ++j) image(j, i) = C(i * unh + j);
        break;
      // Here the vertical index runs fastest and the rows are reversed: pixel 5 of the same 4 x 3
      // detector has a = 1 and b = 2 and goes to image(2, 2).
      case 3:
        for (std::size_t a = 0; a < unh; ++a)
          for (std::size_t b = 0; b < unv; ++b) image(unh - 1 - a, b) = C(a * unv + b);
        break;
      // Only mode 4 gets here, as copy excludes the rest. Both axes are reversed against mode 1,
      // so pixel 5 goes to image(2, 1).
      default:
        for (std::size_t i = 0; i < unv; ++i)
          for (std::size_t j = 0; j < unh; ++j) image(unh - 1 - j, unv - 1 - i) = C(i * unh + j);
        break;
    }
  }
  if (correct) {
    // Pixels of the image beyond the efficiency map (the detector) stay.
    const std::size_t rows = std::min(image.rows(), ins.Det_Alphas.rows());
    const std::size_t cols = std::min(image.cols(), ins.Det_Alphas.cols());
    for (std::size_t j = 0; j < rows; ++j)
      for (std::size_t i = 0; i < cols; ++i) {
        const float alpha = ins.Det_Alphas(j, i);
        // A pixel of efficiency zero is set to 0, because dividing by it would give infinity or
        // NaN.
        image(j, i) = alpha != 0.0f ? image(j, i) / alpha : 0.0f;
      }
  }
}

}  // namespace tavelox::rawdata
