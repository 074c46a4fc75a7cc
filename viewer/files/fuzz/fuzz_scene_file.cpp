// libFuzzer entry of the structure-viewer file reader: the input becomes the
// lines of a file, is read into a scene drawn by a backend that keeps
// nothing, and the scene is written back; any crash, leak or undefined
// behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/files/scene_file.h"

namespace {

// Drives arbitrary bytes through the scene reader, the writer and the drawing code with no
// graphics behind them. The entry cuts the input at line feeds, loads the lines into a new scene,
// turns the scene back into text and draws it. The backend drops what it is given and keeps just a
// counter for display lists. Scene, backend and reader are locals, built anew for each input.
class Quiet_Backend final : public platform::gl::Backend {
 public:
  void viewport(int, int, int, int) override {}
  void clear_colour(float, float, float, float) override {}
  void clear(bool, bool) override {}
  void matrix_mode(platform::gl::MatrixMode) override {}
  void load_identity() override {}
  void load_matrix(const double*) override {}
  void mult_matrix(const double*) override {}
  void push_matrix() override {}
  void pop_matrix() override {}
  void translate(double, double, double) override {}
  void rotate(double, double, double, double) override {}
  void scale(double, double, double) override {}
  void ortho(double, double, double, double, double, double) override {}
  void frustum(double, double, double, double, double, double) override {}
  void enable(platform::gl::Capability, bool) override {}
  void light(int, platform::gl::LightParameter, const float*) override {}
  void light_model(const float*, bool, bool, bool) override {}
  void material(platform::gl::MaterialParameter, const float*) override {}
  void colour(float, float, float, float) override {}
  void shade_model(platform::gl::ShadeModel) override {}
  void polygon_mode(platform::gl::PolygonMode) override {}
  void polygon_offset(float, float) override {}
  void line_width(float) override {}
  void begin(platform::gl::Primitive) override {}
  void end() override {}
  void vertex(double, double, double) override {}
  void normal(double, double, double) override {}
  void draw_arrays(platform::gl::Primitive, const float*, const float*, int) override {}
  void draw_elements(platform::gl::Primitive, const float*, const float*, const unsigned*, int) override {}
  unsigned gen_lists(int range) override {
    // Hands out consecutive, non-overlapping ranges from 1 up, since 0 is OpenGL's sign of
    // failure: a request for 3 gives 1 and the next one gives 4. A range of zero or below still
    // uses up one number.
    const unsigned first = next_;
    next_ += static_cast<unsigned>(range > 0 ? range : 1);
    return first;
  }
  void new_list(unsigned, bool) override {}
  void end_list() override {}
  void call_list(unsigned) override {}
  void delete_lists(unsigned, int) override {}
  void finish() override {}

 private:
  unsigned next_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthrop::viewer;
  // Starts with one line so that back() is valid from the first byte; empty input is one empty
  // line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  Scene model;
  Quiet_Backend gl;
  Scene_Objects objects(model, gl);
  Scene_File file(model, objects);
  // Passing an orientation makes the reader run its view keywords too, and the writer then gets
  // their result.
  Quaternion q = kIdentityQuaternion;
  file.Load_Scene_Lines("fuzz.qvb", lines, &q);
  (void)file.Scene_File_Text(q);
  objects.Draw_Scene();
  return 0;
}
