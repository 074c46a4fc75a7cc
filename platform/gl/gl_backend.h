// The OpenGL 1.x calls the 3-D layer makes, behind one interface: the form
// that calls OpenGL in the current context (through a table of entry points
// taken from the context, so an off-screen and an on-screen library can live
// in one program), and a recording form that lists every call as a line of
// text for tests (and may pass each call on to another backend).
#ifndef PLATFORM_GL_BACKEND_H
#define PLATFORM_GL_BACKEND_H

#include <string>
#include <vector>

namespace platform::gl {

enum class Primitive { Points, Lines, LineStrip, LineLoop, Triangles, TriangleStrip, TriangleFan, Quads, Polygon };
enum class MatrixMode { ModelView, Projection };
enum class Capability { Lighting, DepthTest, CullFace, Normalize, PolygonOffsetFill, Light0, Light1, Light2, Light3,
                        Light4, Light5, Light6, Light7, Blend, LineSmooth };
enum class BlendFactor { Zero, One, SrcAlpha, OneMinusSrcAlpha };
enum class ColourBuffer { Front, Back };
enum class ShadeModel { Flat, Smooth };
enum class PolygonMode { Fill, Line };
enum class LightParameter { Position, Ambient, Diffuse, Specular };
enum class MaterialParameter { Ambient, Diffuse, Specular, Emission, Shininess };

const char* name_of(Primitive p) noexcept;

// The OpenGL entry points the OpenGL backend calls, resolved by name.
struct GlFunctions;
using ProcResolver = void* (*)(const char* name);

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void viewport(int x, int y, int width, int height) = 0;
  virtual void clear_colour(float r, float g, float b, float a) = 0;
  virtual void clear(bool colour, bool depth) = 0;
  virtual void matrix_mode(MatrixMode mode) = 0;
  virtual void load_identity() = 0;
  virtual void load_matrix(const double m[16]) = 0;  // column-major, as OpenGL
  virtual void mult_matrix(const double m[16]) = 0;
  virtual void push_matrix() = 0;
  virtual void pop_matrix() = 0;
  virtual void translate(double x, double y, double z) = 0;
  virtual void rotate(double degrees, double x, double y, double z) = 0;
  virtual void scale(double x, double y, double z) = 0;
  virtual void ortho(double l, double r, double b, double t, double n, double f) = 0;
  virtual void frustum(double l, double r, double b, double t, double n, double f) = 0;
  virtual void enable(Capability c, bool on) = 0;
  virtual void light(int index, LightParameter p, const float v[4]) = 0;
  virtual void light_model(const float ambient[4], bool local_viewer, bool two_side, bool separate_specular) = 0;
  virtual void material(MaterialParameter p, const float v[4]) = 0;  // front and back
  virtual void colour(float r, float g, float b, float a) = 0;
  virtual void shade_model(ShadeModel m) = 0;
  virtual void polygon_mode(PolygonMode m) = 0;
  virtual void polygon_offset(float factor, float units) = 0;
  virtual void line_width(float w) = 0;
  virtual void begin(Primitive p) = 0;
  virtual void end() = 0;
  virtual void vertex(double x, double y, double z) = 0;
  virtual void normal(double x, double y, double z) = 0;
  // Vertex arrays: xyz (3 floats a vertex), normals (nullptr: none).
  virtual void draw_arrays(Primitive p, const float* xyz, const float* normals, int count) = 0;
  virtual void draw_elements(Primitive p, const float* xyz, const float* normals, const unsigned* indices,
                             int count) = 0;
  virtual unsigned gen_lists(int range) = 0;
  virtual void new_list(unsigned list, bool execute) = 0;
  virtual void end_list() = 0;
  virtual void call_list(unsigned list) = 0;
  virtual void delete_lists(unsigned list, int range) = 0;
  virtual void finish() = 0;
  // Blending and the buffers drawn and read; a backend without them ignores
  // the calls (the defaults).
  virtual void blend_function(BlendFactor source, BlendFactor destination) {
    (void)source;
    (void)destination;
  }
  virtual void draw_buffer(ColourBuffer b) { (void)b; }
  virtual void read_buffer(ColourBuffer b) { (void)b; }

 protected:
  Backend() = default;
  Backend(const Backend&) = default;
  Backend& operator=(const Backend&) = default;
};

// Calls OpenGL in whatever context is current, through entry points
// resolved once by the context's resolver. valid() is false when one is missing.
class OpenGlBackend final : public Backend {
 public:
  explicit OpenGlBackend(ProcResolver resolve);
  ~OpenGlBackend() override;
  OpenGlBackend(const OpenGlBackend&) = delete;
  OpenGlBackend& operator=(const OpenGlBackend&) = delete;
  bool valid() const noexcept { return valid_; }
  // The first entry point that could not be resolved (empty when valid).
  const std::string& missing() const noexcept { return missing_; }

  void viewport(int x, int y, int width, int height) override;
  void clear_colour(float r, float g, float b, float a) override;
  void clear(bool colour, bool depth) override;
  void matrix_mode(MatrixMode mode) override;
  void load_identity() override;
  void load_matrix(const double m[16]) override;
  void mult_matrix(const double m[16]) override;
  void push_matrix() override;
  void pop_matrix() override;
  void translate(double x, double y, double z) override;
  void rotate(double degrees, double x, double y, double z) override;
  void scale(double x, double y, double z) override;
  void ortho(double l, double r, double b, double t, double n, double f) override;
  void frustum(double l, double r, double b, double t, double n, double f) override;
  void enable(Capability c, bool on) override;
  void light(int index, LightParameter p, const float v[4]) override;
  void light_model(const float ambient[4], bool local_viewer, bool two_side, bool separate_specular) override;
  void material(MaterialParameter p, const float v[4]) override;
  void colour(float r, float g, float b, float a) override;
  void shade_model(ShadeModel m) override;
  void polygon_mode(PolygonMode m) override;
  void polygon_offset(float factor, float units) override;
  void line_width(float w) override;
  void begin(Primitive p) override;
  void end() override;
  void vertex(double x, double y, double z) override;
  void normal(double x, double y, double z) override;
  void draw_arrays(Primitive p, const float* xyz, const float* normals, int count) override;
  void draw_elements(Primitive p, const float* xyz, const float* normals, const unsigned* indices,
                     int count) override;
  unsigned gen_lists(int range) override;
  void new_list(unsigned list, bool execute) override;
  void end_list() override;
  void call_list(unsigned list) override;
  void delete_lists(unsigned list, int range) override;
  void finish() override;
  void blend_function(BlendFactor source, BlendFactor destination) override;
  void draw_buffer(ColourBuffer b) override;
  void read_buffer(ColourBuffer b) override;

 private:
  GlFunctions* f_;
  bool valid_ = false;
  std::string missing_;
};

// Lists every call as one line ("glBegin TRIANGLES", "glVertex3d 1 0 0.5"),
// numbers with six significant digits; vertex arrays list their count and
// every vertex. With a next backend every call is also passed on.
class RecordingBackend final : public Backend {
 public:
  explicit RecordingBackend(Backend* next = nullptr) noexcept : next_(next) {}
  const std::vector<std::string>& calls() const noexcept { return calls_; }
  std::string text() const;  // the calls, one a line
  void clear_calls() noexcept { calls_.clear(); }

  void viewport(int x, int y, int width, int height) override;
  void clear_colour(float r, float g, float b, float a) override;
  void clear(bool colour, bool depth) override;
  void matrix_mode(MatrixMode mode) override;
  void load_identity() override;
  void load_matrix(const double m[16]) override;
  void mult_matrix(const double m[16]) override;
  void push_matrix() override;
  void pop_matrix() override;
  void translate(double x, double y, double z) override;
  void rotate(double degrees, double x, double y, double z) override;
  void scale(double x, double y, double z) override;
  void ortho(double l, double r, double b, double t, double n, double f) override;
  void frustum(double l, double r, double b, double t, double n, double f) override;
  void enable(Capability c, bool on) override;
  void light(int index, LightParameter p, const float v[4]) override;
  void light_model(const float ambient[4], bool local_viewer, bool two_side, bool separate_specular) override;
  void material(MaterialParameter p, const float v[4]) override;
  void colour(float r, float g, float b, float a) override;
  void shade_model(ShadeModel m) override;
  void polygon_mode(PolygonMode m) override;
  void polygon_offset(float factor, float units) override;
  void line_width(float w) override;
  void begin(Primitive p) override;
  void end() override;
  void vertex(double x, double y, double z) override;
  void normal(double x, double y, double z) override;
  void draw_arrays(Primitive p, const float* xyz, const float* normals, int count) override;
  void draw_elements(Primitive p, const float* xyz, const float* normals, const unsigned* indices,
                     int count) override;
  unsigned gen_lists(int range) override;
  void new_list(unsigned list, bool execute) override;
  void end_list() override;
  void call_list(unsigned list) override;
  void delete_lists(unsigned list, int range) override;
  void finish() override;
  void blend_function(BlendFactor source, BlendFactor destination) override;
  void draw_buffer(ColourBuffer b) override;
  void read_buffer(ColourBuffer b) override;

 private:
  void add(std::string line) { calls_.push_back(std::move(line)); }
  Backend* next_;
  std::vector<std::string> calls_;
  unsigned next_list_ = 1;
};

}  // namespace platform::gl

#endif
