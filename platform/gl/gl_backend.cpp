// The OpenGL backend over resolved entry points, and the recording backend.
#include "platform/gl/gl_backend.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace platform::gl {

// Each entry point with its OpenGL name; resolved in the constructor.
#define PLATFORM_GL_FUNCTIONS(X)                                                        \
  X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                   \
  X(void, ClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))                         \
  X(void, Clear, (GLbitfield))                                                          \
  X(void, MatrixMode, (GLenum))                                                         \
  X(void, LoadIdentity, ())                                                             \
  X(void, LoadMatrixd, (const GLdouble*))                                               \
  X(void, MultMatrixd, (const GLdouble*))                                               \
  X(void, PushMatrix, ())                                                               \
  X(void, PopMatrix, ())                                                                \
  X(void, Translated, (GLdouble, GLdouble, GLdouble))                                   \
  X(void, Rotated, (GLdouble, GLdouble, GLdouble, GLdouble))                            \
  X(void, Scaled, (GLdouble, GLdouble, GLdouble))                                       \
  X(void, Ortho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))          \
  X(void, Frustum, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))        \
  X(void, Enable, (GLenum))                                                             \
  X(void, Disable, (GLenum))                                                            \
  X(void, Lightfv, (GLenum, GLenum, const GLfloat*))                                    \
  X(void, LightModelfv, (GLenum, const GLfloat*))                                       \
  X(void, LightModeli, (GLenum, GLint))                                                 \
  X(void, Materialfv, (GLenum, GLenum, const GLfloat*))                                 \
  X(void, Materialf, (GLenum, GLenum, GLfloat))                                         \
  X(void, Color4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                \
  X(void, ShadeModel, (GLenum))                                                         \
  X(void, PolygonMode, (GLenum, GLenum))                                                \
  X(void, PolygonOffset, (GLfloat, GLfloat))                                            \
  X(void, LineWidth, (GLfloat))                                                         \
  X(void, BlendFunc, (GLenum, GLenum))                                                  \
  X(void, DrawBuffer, (GLenum))                                                         \
  X(void, ReadBuffer, (GLenum))                                                         \
  X(void, Begin, (GLenum))                                                              \
  X(void, End, ())                                                                      \
  X(void, Vertex3d, (GLdouble, GLdouble, GLdouble))                                     \
  X(void, Normal3d, (GLdouble, GLdouble, GLdouble))                                     \
  X(void, EnableClientState, (GLenum))                                                  \
  X(void, DisableClientState, (GLenum))                                                 \
  X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                         \
  X(void, NormalPointer, (GLenum, GLsizei, const void*))                                \
  X(void, DrawArrays, (GLenum, GLint, GLsizei))                                         \
  X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                         \
  X(GLuint, GenLists, (GLsizei))                                                        \
  X(void, NewList, (GLuint, GLenum))                                                    \
  X(void, EndList, ())                                                                  \
  X(void, CallList, (GLuint))                                                           \
  X(void, DeleteLists, (GLuint, GLsizei))                                               \
  X(void, Finish, ())

// Carries one set of drawing calls in two ways: through a table of OpenGL function pointers, and
// as lines of text. OpenGlBackend fills its table in the constructor by asking a resolver for each
// name, and the first name not found stops the filling. Its methods turn the module's enumerators
// into GL constants and call through the table without a null check, so validity has to be known
// before drawing. RecordingBackend writes each call down with its numbers in a fixed format and
// passes the original arguments on to next_ when one is set, so a log can be taken beside another
// backend's drawing.
struct GlFunctions {
// Turns each list entry into a function pointer of the same name, null until resolved. The
// constructor expands the same list, so a new entry gets its member and its lookup together.
#define PLATFORM_GL_MEMBER(ret, name, args) ret(*name) args = nullptr;
  PLATFORM_GL_FUNCTIONS(PLATFORM_GL_MEMBER)
#undef PLATFORM_GL_MEMBER
};

namespace {

// The switch has no default, which lets a compiler warn about an enumerator left out. The return
// after it serves values outside the enumeration.
GLenum gl_primitive(Primitive p) noexcept {
  switch (p) {
    case Primitive::Points: return GL_POINTS;
    case Primitive::Lines: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::LineLoop: return GL_LINE_LOOP;
    case Primitive::Triangles: return GL_TRIANGLES;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
    case Primitive::Quads: return GL_QUADS;
    case Primitive::Polygon: return GL_POLYGON;
  }
  return GL_POINTS;
}

GLenum gl_capability(Capability c) noexcept {
  switch (c) {
    case Capability::Lighting: return GL_LIGHTING;
    case Capability::DepthTest: return GL_DEPTH_TEST;
    case Capability::CullFace: return GL_CULL_FACE;
    case Capability::Normalize: return GL_NORMALIZE;
    case Capability::PolygonOffsetFill: return GL_POLYGON_OFFSET_FILL;
    case Capability::Blend: return GL_BLEND;
    case Capability::LineSmooth: return GL_LINE_SMOOTH;
    // Lights are computed, not listed: Light3 lies three after Light0 and becomes GL_LIGHT0 + 3.
    // This needs Light0 to Light7 to be consecutive in the enumeration, and any new capability
    // that is no light needs its own case above, or it would be taken for a light.
    default: return GL_LIGHT0 + static_cast<GLenum>(static_cast<int>(c) - static_cast<int>(Capability::Light0));
  }
}

// Gives the GL constant's name without its GL_ prefix for the recorded text. Lights are spelled
// out here, since the result points to string literals and nothing is built at run time.
const char* capability_name(Capability c) noexcept {
  switch (c) {
    case Capability::Lighting: return "LIGHTING";
    case Capability::DepthTest: return "DEPTH_TEST";
    case Capability::CullFace: return "CULL_FACE";
    case Capability::Normalize: return "NORMALIZE";
    case Capability::PolygonOffsetFill: return "POLYGON_OFFSET_FILL";
    case Capability::Light0: return "LIGHT0";
    case Capability::Light1: return "LIGHT1";
    case Capability::Light2: return "LIGHT2";
    case Capability::Light3: return "LIGHT3";
    case Capability::Light4: return "LIGHT4";
    case Capability::Light5: return "LIGHT5";
    case Capability::Light6: return "LIGHT6";
    case Capability::Light7: return "LIGHT7";
    case Capability::Blend: return "BLEND";
    case Capability::LineSmooth: return "LINE_SMOOTH";
  }
  return "?";
}

// The factors used by blend_function for both source and destination; a value outside the
// enumeration becomes GL_ONE.
GLenum gl_blend_factor(BlendFactor f) noexcept {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

const char* blend_factor_name(BlendFactor f) noexcept {
  switch (f) {
    case BlendFactor::Zero: return "ZERO";
    case BlendFactor::One: return "ONE";
    case BlendFactor::SrcAlpha: return "SRC_ALPHA";
    case BlendFactor::OneMinusSrcAlpha: return "ONE_MINUS_SRC_ALPHA";
  }
  return "?";
}

// Anything other than Front counts as the back buffer, here and in the name below, so the recorded
// text and the real call agree.
GLenum gl_colour_buffer(ColourBuffer b) noexcept { return b == ColourBuffer::Front ? GL_FRONT : GL_BACK; }
const char* colour_buffer_name(ColourBuffer b) noexcept { return b == ColourBuffer::Front ? "FRONT" : "BACK"; }

GLenum gl_light_parameter(LightParameter p) noexcept {
  switch (p) {
    case LightParameter::Position: return GL_POSITION;
    case LightParameter::Ambient: return GL_AMBIENT;
    case LightParameter::Diffuse: return GL_DIFFUSE;
    case LightParameter::Specular: return GL_SPECULAR;
  }
  return GL_POSITION;
}

// Must keep step with gl_light_parameter, or the log would name another parameter than the one
// set.
const char* light_parameter_name(LightParameter p) noexcept {
  switch (p) {
    case LightParameter::Position: return "POSITION";
    case LightParameter::Ambient: return "AMBIENT";
    case LightParameter::Diffuse: return "DIFFUSE";
    case LightParameter::Specular: return "SPECULAR";
  }
  return "?";
}

// Shininess is mapped for completeness of the switch; material() sends it by a branch of its own
// that does not come here.
GLenum gl_material_parameter(MaterialParameter p) noexcept {
  switch (p) {
    case MaterialParameter::Ambient: return GL_AMBIENT;
    case MaterialParameter::Diffuse: return GL_DIFFUSE;
    case MaterialParameter::Specular: return GL_SPECULAR;
    case MaterialParameter::Emission: return GL_EMISSION;
    case MaterialParameter::Shininess: return GL_SHININESS;
  }
  return GL_AMBIENT;
}

const char* material_parameter_name(MaterialParameter p) noexcept {
  switch (p) {
    case MaterialParameter::Ambient: return "AMBIENT";
    case MaterialParameter::Diffuse: return "DIFFUSE";
    case MaterialParameter::Specular: return "SPECULAR";
    case MaterialParameter::Emission: return "EMISSION";
    case MaterialParameter::Shininess: return "SHININESS";
  }
  return "?";
}

// Six significant digits; rounding noise below 1e-12 and "-0" print as 0.
std::string num(double v) {
  // Negative zero passes this test too and becomes plain zero. A cosine of 90 degrees computed as
  // 6.1e-17 prints as 0, so recorded text does not depend on such noise.
  if (std::abs(v) < 1e-12) v = 0.0;
  // The longest results, such as -1.23457e-308, take 13 characters, so 32 leave ample room.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Puts a space before each number, the first included, so that the result can be appended straight
// to a call's name: 1 and 0.5 after glLineWidth would read "glLineWidth 1 0.5". Floats widen to
// double without loss, and six digits print 0.1f as 0.1.
std::string nums(std::initializer_list<double> vs) {
  std::string out;
  for (double v : vs) {
    out += ' ';
    out += num(v);
  }
  return out;
}

}  // namespace

// Stands outside the unnamed namespace, unlike the other name helpers, so it can be linked to from
// other sources. Here it names the primitive in the recorded begin and draw calls.
const char* name_of(Primitive p) noexcept {
  switch (p) {
    case Primitive::Points: return "POINTS";
    case Primitive::Lines: return "LINES";
    case Primitive::LineStrip: return "LINE_STRIP";
    case Primitive::LineLoop: return "LINE_LOOP";
    case Primitive::Triangles: return "TRIANGLES";
    case Primitive::TriangleStrip: return "TRIANGLE_STRIP";
    case Primitive::TriangleFan: return "TRIANGLE_FAN";
    case Primitive::Quads: return "QUADS";
    case Primitive::Polygon: return "POLYGON";
  }
  return "?";
}

// ---- OpenGL ----

OpenGlBackend::OpenGlBackend(ProcResolver resolve) : f_(new GlFunctions) {
  // A null resolver leaves every pointer null and missing_ without a name, so an empty missing_
  // alone does not mean success.
  valid_ = resolve != nullptr;
// Each expansion runs only while valid_ still holds. If glFrustum is not found, missing_ keeps
// that name and Enable and all later entries stay null without being asked for. The list's order
// thus decides which of several absent names is reported.
#define PLATFORM_GL_RESOLVE(ret, name, args)                                                  \
  if (valid_) {                                                                               \
    void* p = resolve("gl" #name);                                                            \
    if (p == nullptr) {                                                                       \
      valid_ = false;                                                                         \
      missing_ = "gl" #name;                                                                  \
    } else {                                                                                  \
      f_->name = reinterpret_cast<ret(*) args>(p);                                            \
    }                                                                                         \
  }
  PLATFORM_GL_FUNCTIONS(PLATFORM_GL_RESOLVE)
#undef PLATFORM_GL_RESOLVE
}

// The table is owned here. Its type is defined in this source, so the delete must stand where that
// definition is known.
OpenGlBackend::~OpenGlBackend() { delete f_; }

// As in the other plain forwarders, the arguments go to GL unchecked, and a current GL context is
// needed.
void OpenGlBackend::viewport(int x, int y, int width, int height) { f_->Viewport(x, y, width, height); }
void OpenGlBackend::clear_colour(float r, float g, float b, float a) { f_->ClearColor(r, g, b, a); }
void OpenGlBackend::clear(bool colour, bool depth) {
  // The bits combine, so both buffers are cleared in one call; with both flags false the mask is 0
  // and nothing is cleared.
  f_->Clear((colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
}
// The mode chosen stays in force for the load, multiply, stack and transform calls that follow,
// until it is changed again.
void OpenGlBackend::matrix_mode(MatrixMode mode) {
  f_->MatrixMode(mode == MatrixMode::ModelView ? GL_MODELVIEW : GL_PROJECTION);
}
void OpenGlBackend::load_identity() { f_->LoadIdentity(); }
// GL reads the 16 numbers column by column, so a translation stands in m[12], m[13] and m[14].
void OpenGlBackend::load_matrix(const double m[16]) { f_->LoadMatrixd(m); }
// Multiplies on the right of the current matrix: of several transforms, the one given last acts on
// the vertices first. The same holds for translate, rotate, scale, ortho and frustum.
void OpenGlBackend::mult_matrix(const double m[16]) { f_->MultMatrixd(m); }
void OpenGlBackend::push_matrix() { f_->PushMatrix(); }
// Restores the matrix saved by the matching push_matrix on the stack of the current mode; a pop
// under another mode would take from a different stack.
void OpenGlBackend::pop_matrix() { f_->PopMatrix(); }
void OpenGlBackend::translate(double x, double y, double z) { f_->Translated(x, y, z); }
// The angle is in degrees, as GL takes it, not in radians.
void OpenGlBackend::rotate(double degrees, double x, double y, double z) { f_->Rotated(degrees, x, y, z); }
void OpenGlBackend::scale(double x, double y, double z) { f_->Scaled(x, y, z); }
// Multiplies the current matrix and does not replace it, so a fresh projection needs load_identity
// first. The same goes for frustum.
void OpenGlBackend::ortho(double l, double r, double b, double t, double n, double f) { f_->Ortho(l, r, b, t, n, f); }
// GL requires n and f to be positive here, while ortho also takes negative distances.
void OpenGlBackend::frustum(double l, double r, double b, double t, double n, double f) {
  f_->Frustum(l, r, b, t, n, f);
}
void OpenGlBackend::enable(Capability c, bool on) {
  if (on) {
    f_->Enable(gl_capability(c));
  } else {
    f_->Disable(gl_capability(c));
  }
}
// Takes effect only while Blend is enabled. With SrcAlpha and OneMinusSrcAlpha, a source alpha of
// 0.25 gives a quarter of the new colour and three quarters of the one already there.
void OpenGlBackend::blend_function(BlendFactor source, BlendFactor destination) {
  f_->BlendFunc(gl_blend_factor(source), gl_blend_factor(destination));
}
void OpenGlBackend::draw_buffer(ColourBuffer b) { f_->DrawBuffer(gl_colour_buffer(b)); }
void OpenGlBackend::read_buffer(ColourBuffer b) { f_->ReadBuffer(gl_colour_buffer(b)); }
// The index is not checked; 0 to 7 match the lights of the Capability enumeration. GL transforms a
// position by the modelview matrix in force at this call, so the view has to be set before it and
// the position given again when the view moves.
void OpenGlBackend::light(int index, LightParameter p, const float v[4]) {
  f_->Lightfv(GL_LIGHT0 + static_cast<GLenum>(index), gl_light_parameter(p), v);
}
// Sets all four light model values in one go, so a caller cannot change one and leave the others
// as they were.
void OpenGlBackend::light_model(const float ambient[4], bool local_viewer, bool two_side, bool separate_specular) {
  f_->LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  f_->LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, local_viewer ? 1 : 0);
  f_->LightModeli(GL_LIGHT_MODEL_TWO_SIDE, two_side ? 1 : 0);
  f_->LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, separate_specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}
void OpenGlBackend::material(MaterialParameter p, const float v[4]) {
  // Shininess is a single number, so only v[0] is read and the other elements do not matter. GL
  // accepts 0 to 128. The other parameters read all four elements.
  if (p == MaterialParameter::Shininess) {
    f_->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, v[0]);
  } else {
    f_->Materialfv(GL_FRONT_AND_BACK, gl_material_parameter(p), v);
  }
}
void OpenGlBackend::colour(float r, float g, float b, float a) { f_->Color4f(r, g, b, a); }
void OpenGlBackend::shade_model(ShadeModel m) { f_->ShadeModel(m == ShadeModel::Flat ? GL_FLAT : GL_SMOOTH); }
void OpenGlBackend::polygon_mode(PolygonMode m) {
  f_->PolygonMode(GL_FRONT_AND_BACK, m == PolygonMode::Fill ? GL_FILL : GL_LINE);
}
// Shifts the depth of filled polygons, and only while PolygonOffsetFill is enabled. Positive
// values push faces back, so that lines drawn on them are not hidden.
void OpenGlBackend::polygon_offset(float factor, float units) { f_->PolygonOffset(factor, units); }
void OpenGlBackend::line_width(float w) { f_->LineWidth(w); }
// Until end(), GL accepts little more than vertex attributes and vertices; matrix, state and array
// drawing calls belong outside the pair.
void OpenGlBackend::begin(Primitive p) { f_->Begin(gl_primitive(p)); }
void OpenGlBackend::end() { f_->End(); }
void OpenGlBackend::vertex(double x, double y, double z) { f_->Vertex3d(x, y, z); }
// The normal stays current for the vertices that follow, so it has to be given before the vertex
// it belongs to.
void OpenGlBackend::normal(double x, double y, double z) { f_->Normal3d(x, y, z); }

void OpenGlBackend::draw_arrays(Primitive p, const float* xyz, const float* normals, int count) {
  // Nothing to draw is no error here: no GL state is touched.
  if (count <= 0 || xyz == nullptr) return;
  f_->EnableClientState(GL_VERTEX_ARRAY);
  // Stride 0 means tightly packed, so xyz must hold 3 * count floats, and normals as many when
  // given. GL reads them during the draw call, also while a list is being compiled, so the arrays
  // need not outlive this method.
  f_->VertexPointer(3, GL_FLOAT, 0, xyz);
  // Without an array, the whole primitive takes the current normal, as last set by normal().
  if (normals != nullptr) {
    f_->EnableClientState(GL_NORMAL_ARRAY);
    f_->NormalPointer(GL_FLOAT, 0, normals);
  }
  f_->DrawArrays(gl_primitive(p), 0, count);
  // Switched off again so that a later draw without normals does not read through this pointer,
  // whose memory may be gone by then.
  if (normals != nullptr) f_->DisableClientState(GL_NORMAL_ARRAY);
  f_->DisableClientState(GL_VERTEX_ARRAY);
}

// Works as draw_arrays does, but picks the vertices by index, so shared ones are stored once. The
// arrays' length is not passed: each index k needs the floats 3 * k to 3 * k + 2 to exist, and
// normals use the same index as positions.
void OpenGlBackend::draw_elements(Primitive p, const float* xyz, const float* normals, const unsigned* indices,
                                  int count) {
  if (count <= 0 || xyz == nullptr || indices == nullptr) return;
  f_->EnableClientState(GL_VERTEX_ARRAY);
  f_->VertexPointer(3, GL_FLOAT, 0, xyz);
  if (normals != nullptr) {
    f_->EnableClientState(GL_NORMAL_ARRAY);
    f_->NormalPointer(GL_FLOAT, 0, normals);
  }
  // The type constant has to match the element type of indices, a 32-bit unsigned.
  f_->DrawElements(gl_primitive(p), count, GL_UNSIGNED_INT, indices);
  if (normals != nullptr) f_->DisableClientState(GL_NORMAL_ARRAY);
  f_->DisableClientState(GL_VERTEX_ARRAY);
}

// Returns the first of range consecutive list names, or 0 if GL could not supply them.
unsigned OpenGlBackend::gen_lists(int range) { return f_->GenLists(range); }
// With execute the commands are drawn while they are stored; otherwise nothing shows until
// call_list. Each new_list needs its end_list before another list is begun.
void OpenGlBackend::new_list(unsigned list, bool execute) { f_->NewList(list, execute ? GL_COMPILE_AND_EXECUTE : GL_COMPILE); }
void OpenGlBackend::end_list() { f_->EndList(); }
void OpenGlBackend::call_list(unsigned list) { f_->CallList(list); }
// Frees the names list to list + range - 1, so a block from gen_lists can be given back with the
// same two numbers.
void OpenGlBackend::delete_lists(unsigned list, int range) { f_->DeleteLists(list, range); }
// Returns only when GL has completed all earlier commands, so it costs time if called often.
void OpenGlBackend::finish() { f_->Finish(); }

// ---- recording ----

std::string RecordingBackend::text() const {
  // The last line ends with a newline too, and an empty recording gives an empty string.
  std::string out;
  for (const std::string& c : calls_) {
    out += c;
    out += '\n';
  }
  return out;
}

void RecordingBackend::viewport(int x, int y, int width, int height) {
  // The casts are needed because the braced list holds doubles and does not accept a narrowing
  // from int. Here and in the methods below the text is recorded first and the call passed on
  // after it.
  add("glViewport" + nums({double(x), double(y), double(width), double(height)}));
  if (next_) next_->viewport(x, y, width, height);
}
void RecordingBackend::clear_colour(float r, float g, float b, float a) {
  add("glClearColor" + nums({r, g, b, a}));
  if (next_) next_->clear_colour(r, g, b, a);
}
void RecordingBackend::clear(bool colour, bool depth) {
  // Gives "glClear COLOR DEPTH" for both flags and a bare "glClear" for none.
  add(std::string("glClear") + (colour ? " COLOR" : "") + (depth ? " DEPTH" : ""));
  if (next_) next_->clear(colour, depth);
}
void RecordingBackend::matrix_mode(MatrixMode mode) {
  add(mode == MatrixMode::ModelView ? "glMatrixMode MODELVIEW" : "glMatrixMode PROJECTION");
  if (next_) next_->matrix_mode(mode);
}
void RecordingBackend::load_identity() {
  add("glLoadIdentity");
  if (next_) next_->load_identity();
}
void RecordingBackend::load_matrix(const double m[16]) {
  std::string s = "glLoadMatrixd";
  // The numbers appear in memory order, so a translation shows as the 13th to 15th. Only the text
  // is rounded; next_ gets the matrix itself.
  for (int i = 0; i < 16; ++i) s += " " + num(m[i]);
  add(s);
  if (next_) next_->load_matrix(m);
}
void RecordingBackend::mult_matrix(const double m[16]) {
  std::string s = "glMultMatrixd";
  for (int i = 0; i < 16; ++i) s += " " + num(m[i]);
  // One entry holds all 16 numbers, so a matrix stays on a single line of text().
  add(s);
  if (next_) next_->mult_matrix(m);
}
void RecordingBackend::push_matrix() {
  add("glPushMatrix");
  if (next_) next_->push_matrix();
}
void RecordingBackend::pop_matrix() {
  add("glPopMatrix");
  if (next_) next_->pop_matrix();
}
void RecordingBackend::translate(double x, double y, double z) {
  add("glTranslated" + nums({x, y, z}));
  if (next_) next_->translate(x, y, z);
}
void RecordingBackend::rotate(double degrees, double x, double y, double z) {
  add("glRotated" + nums({degrees, x, y, z}));
  if (next_) next_->rotate(degrees, x, y, z);
}
void RecordingBackend::scale(double x, double y, double z) {
  add("glScaled" + nums({x, y, z}));
  if (next_) next_->scale(x, y, z);
}
void RecordingBackend::ortho(double l, double r, double b, double t, double n, double f) {
  add("glOrtho" + nums({l, r, b, t, n, f}));
  if (next_) next_->ortho(l, r, b, t, n, f);
}
void RecordingBackend::frustum(double l, double r, double b, double t, double n, double f) {
  add("glFrustum" + nums({l, r, b, t, n, f}));
  if (next_) next_->frustum(l, r, b, t, n, f);
}
void RecordingBackend::enable(Capability c, bool on) {
  // The flag chooses the call's name, as the real backend does: Light3 switched off reads
  // "glDisable LIGHT3".
  add(std::string(on ? "glEnable " : "glDisable ") + capability_name(c));
  if (next_) next_->enable(c, on);
}
void RecordingBackend::blend_function(BlendFactor source, BlendFactor destination) {
  add(std::string("glBlendFunc ") + blend_factor_name(source) + " " + blend_factor_name(destination));
  if (next_) next_->blend_function(source, destination);
}
void RecordingBackend::draw_buffer(ColourBuffer b) {
  add(std::string("glDrawBuffer ") + colour_buffer_name(b));
  if (next_) next_->draw_buffer(b);
}
void RecordingBackend::read_buffer(ColourBuffer b) {
  add(std::string("glReadBuffer ") + colour_buffer_name(b));
  if (next_) next_->read_buffer(b);
}
void RecordingBackend::light(int index, LightParameter p, const float v[4]) {
  // All four elements are read whatever the parameter is, so v must hold four even where next_ is
  // not set. Light 2 at 0, 0, 1, 0 reads "glLightfv LIGHT2 POSITION 0 0 1 0".
  add("glLightfv LIGHT" + std::to_string(index) + " " + light_parameter_name(p) + nums({v[0], v[1], v[2], v[3]}));
  if (next_) next_->light(index, p, v);
}
void RecordingBackend::light_model(const float ambient[4], bool local_viewer, bool two_side, bool separate_specular) {
  // One line stands for the four GL calls that the real backend makes, so the name written is no
  // actual GL function, and counting lines does not count GL calls.
  add("glLightModel AMBIENT" + nums({ambient[0], ambient[1], ambient[2], ambient[3]}) + " LOCAL_VIEWER " +
      (local_viewer ? "1" : "0") + " TWO_SIDE " + (two_side ? "1" : "0") + " COLOR_CONTROL " +
      (separate_specular ? "SEPARATE_SPECULAR_COLOR" : "SINGLE_COLOR"));
  if (next_) next_->light_model(ambient, local_viewer, two_side, separate_specular);
}
void RecordingBackend::material(MaterialParameter p, const float v[4]) {
  // Mirrors the branch in the real backend, so that a caller passing just one shininess value is
  // not read beyond it.
  if (p == MaterialParameter::Shininess) {
    add("glMaterialf FRONT_AND_BACK SHININESS" + nums({v[0]}));
  } else {
    add(std::string("glMaterialfv FRONT_AND_BACK ") + material_parameter_name(p) + nums({v[0], v[1], v[2], v[3]}));
  }
  if (next_) next_->material(p, v);
}
void RecordingBackend::colour(float r, float g, float b, float a) {
  add("glColor4f" + nums({r, g, b, a}));
  if (next_) next_->colour(r, g, b, a);
}
void RecordingBackend::shade_model(ShadeModel m) {
  add(m == ShadeModel::Flat ? "glShadeModel FLAT" : "glShadeModel SMOOTH");
  if (next_) next_->shade_model(m);
}
void RecordingBackend::polygon_mode(PolygonMode m) {
  add(m == PolygonMode::Fill ? "glPolygonMode FRONT_AND_BACK FILL" : "glPolygonMode FRONT_AND_BACK LINE");
  if (next_) next_->polygon_mode(m);
}
void RecordingBackend::polygon_offset(float factor, float units) {
  add("glPolygonOffset" + nums({factor, units}));
  if (next_) next_->polygon_offset(factor, units);
}
void RecordingBackend::line_width(float w) {
  add("glLineWidth" + nums({w}));
  if (next_) next_->line_width(w);
}
void RecordingBackend::begin(Primitive p) {
  add(std::string("glBegin ") + name_of(p));
  if (next_) next_->begin(p);
}
void RecordingBackend::end() {
  add("glEnd");
  if (next_) next_->end();
}
void RecordingBackend::vertex(double x, double y, double z) {
  add("glVertex3d" + nums({x, y, z}));
  if (next_) next_->vertex(x, y, z);
}
void RecordingBackend::normal(double x, double y, double z) {
  add("glNormal3d" + nums({x, y, z}));
  if (next_) next_->normal(x, y, z);
}
void RecordingBackend::draw_arrays(Primitive p, const float* xyz, const float* normals, int count) {
  // The heading is recorded even for a zero count or null positions, where the real backend makes
  // no GL call.
  add(std::string("glDrawArrays ") + name_of(p) + " " + std::to_string(count) + (normals ? " with normals" : ""));
  // Adds one indented entry per vertex, so a triangle gives four entries in all, the heading and
  // three like "  v 0 0 0 n 0 0 1". The values are copied into text now, so later changes to the
  // arrays do not alter the log.
  for (int i = 0; i < count && xyz != nullptr; ++i) {
    std::string s = "  v" + nums({xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
    if (normals != nullptr) s += " n" + nums({normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]});
    add(s);
  }
  if (next_) next_->draw_arrays(p, xyz, normals, count);
}
void RecordingBackend::draw_elements(Primitive p, const float* xyz, const float* normals, const unsigned* indices,
                                     int count) {
  add(std::string("glDrawElements ") + name_of(p) + " " + std::to_string(count) + (normals ? " with normals" : ""));
  // Null indices stop the listing as null positions do. A vertex used by several indices is
  // written out each time.
  for (int i = 0; i < count && xyz != nullptr && indices != nullptr; ++i) {
    const unsigned k = indices[i];
    // The index comes before the position: index 2 at 1, 0, 0 reads "  2 v 1 0 0". This shows both
    // the order of use and what was picked.
    std::string s = "  " + std::to_string(k) + " v" + nums({xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]});
    if (normals != nullptr) s += " n" + nums({normals[3 * k], normals[3 * k + 1], normals[3 * k + 2]});
    add(s);
  }
  if (next_) next_->draw_elements(p, xyz, normals, indices, count);
}
unsigned RecordingBackend::gen_lists(int range) {
  unsigned first = next_list_;
  // The names must come from the backend that will hold the lists, otherwise a later call_list
  // would pass it numbers it never gave out. That is why this call is passed on before it is
  // recorded, and its result is part of the line.
  if (next_) first = next_->gen_lists(range);
  // Without next_ this counter alone supplies the names: at 5, a range of 3 returns 5 and leaves
  // 8, so blocks do not overlap.
  next_list_ = first + static_cast<unsigned>(range);
  add("glGenLists " + std::to_string(range) + " -> " + std::to_string(first));
  return first;
}
void RecordingBackend::new_list(unsigned list, bool execute) {
  // The calls up to end_list are recorded in the usual way, so a list's contents stand between the
  // two lines whether or not they are executed at once.
  add("glNewList " + std::to_string(list) + (execute ? " COMPILE_AND_EXECUTE" : " COMPILE"));
  if (next_) next_->new_list(list, execute);
}
void RecordingBackend::end_list() {
  add("glEndList");
  if (next_) next_->end_list();
}
void RecordingBackend::call_list(unsigned list) {
  // Only the call is written; the list's contents are not repeated, so they have to be looked up
  // where the list was recorded.
  add("glCallList " + std::to_string(list));
  if (next_) next_->call_list(list);
}
void RecordingBackend::delete_lists(unsigned list, int range) {
  // next_list_ stays as it is, so without next_ a deleted number is not given out again and each
  // name in the log keeps one meaning.
  add("glDeleteLists " + std::to_string(list) + " " + std::to_string(range));
  if (next_) next_->delete_lists(list, range);
}
void RecordingBackend::finish() {
  add("glFinish");
  if (next_) next_->finish();
}

}  // namespace platform::gl
