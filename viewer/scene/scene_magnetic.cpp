// Magnetic symmetry of the scene, the magnetic atoms with their images and
// image coefficients, their arrows, envelopes and rims, the magnetic block of
// the structure-viewer file and the moment report.
#include <cerrno>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "foundations/textio_numparse.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_optext.h"
#include "viewer/scene/scene_objects.h"
#include "viewer/scene/scene_text.h"

namespace zenthrop::viewer {

namespace gl = platform::gl;

namespace {

// Phases and products of a propagation vector with a translation are kept in cycles; this factor
// turns them into radians just before a sine or cosine.
constexpr float kTwoPi = 6.2831855f;

// Centring translations of a lattice letter (P, or an unknown letter: none
// besides the origin).
std::vector<Vec3> centrings(char letter) {
  const double h = 0.5, t = 1.0 / 3.0, tt = 2.0 / 3.0;
  switch (letter) {
    // The origin comes first in each list, so the first block of an atom's images holds those of
    // the operators without centring.
    case 'A': case 'a': return {{0, 0, 0}, {0, h, h}};
    case 'B': case 'b': return {{0, 0, 0}, {h, 0, h}};
    case 'C': case 'c': return {{0, 0, 0}, {h, h, 0}};
    case 'I': case 'i': return {{0, 0, 0}, {h, h, h}};
    case 'F': case 'f': return {{0, 0, 0}, {0, h, h}, {h, 0, h}, {h, h, 0}};
    case 'R': case 'r': return {{0, 0, 0}, {tt, t, t}, {t, tt, tt}};
    default: return {{0, 0, 0}};
  }
}

// A phase in cycles as written after the moment components: a real ("0.5")
// or a fraction ("1/2", as operator tables write it).
std::optional<float> phase_of(std::string_view text) {
  const std::string t = Trimmed(std::string(text));
  std::optional<double> v = tavelox::textio::parse_double(t);
  // The fraction is tried only when the whole text is no real: "1/4" gives 0.25, while "1/0" and
  // "1/x" leave v empty and are refused below.
  if (const std::size_t slash = t.find('/'); !v && slash != std::string::npos) {
    const auto p = tavelox::textio::parse_double(t.substr(0, slash));
    const auto q = tavelox::textio::parse_double(t.substr(slash + 1));
    if (p && q && *q != 0.0) v = *p / *q;
  }
  // Near 1e6 a float resolves no finer than 0.0625 of a cycle, so larger phases would have little
  // left of the part that matters.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e6) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace

// "u,v" is refused rather than completed: a missing component has no sound
// default.
bool Read_Magnetic_Operator_Text(const std::string& text, tavelox::Mat3<int>& rot, float& psi, std::string& why) {
  // Two commas mean three components without a phase, three commas a phase as well. "u,v,w,1/2"
  // sets psi to 0.5 and hands "u,v,w,0" to the library reader; "u,v,w" sets psi to 0 and hands
  // over the same text. On a false return rot and psi are not to be used.
  std::string t = Trimmed(text);
  int commas = 0;
  for (const char c : t) commas += c == ',';
  if (commas < 2 || commas > 3) {
    why = "it needs three moment components and a phase";
    return false;
  }
  psi = 0.0f;
  if (commas == 3) {
    const auto phase = phase_of(std::string_view(t).substr(t.rfind(',') + 1));
    if (!phase) {
      why = "its phase is no number or fraction";
      return false;
    }
    psi = *phase;
  }
  // The phase is read above; the library reader is given a plain 0 in its
  // place, so that a fraction does not upset it.
  t = t.substr(0, commas == 3 ? t.rfind(',') : t.size()) + ",0";
  int inversion = 0;
  tavelox::symmetry::Read_Magnetic_Rotation(t, rot, inversion);
  // The reader reports failure through this library-wide flag, so it has to be tested before
  // another library call is made.
  if (tavelox::symmetry::Symmetry_Error) {
    why = "its moment components cannot be read";
    return false;
  }
  return true;
}

// Replaces the whole symmetry by copies of the arguments. They must not view the stored symmetry
// itself, because it is cleared before they are read.
void Scene_Objects::Store_Magnetic_Symmetry(char lattice, std::span<const Vec3> vectors,
                                            std::span<const std::string> operators,
                                            const std::vector<std::vector<std::string>>& magnetic_operators,
                                            int sets) {
  Free_Magnetic_Symmetry();
  Magnetic_Symmetry_Type& m = magnetic_symmetry_;
  m.Lattice = lattice;
  m.Propagation_Vectors.assign(vectors.begin(), vectors.end());
  m.Has_Vectors = !vectors.empty();
  m.Operators.assign(operators.begin(), operators.end());
  m.Sets = std::max(sets, 0);
  // The table gets one row for each operator and one text for each set, whatever the caller
  // passed: missing texts stay empty and surplus ones are dropped. The loops over operators and
  // sets elsewhere index it without a check and depend on this shape.
  m.Magnetic_Operators.assign(operators.size(), std::vector<std::string>(static_cast<std::size_t>(m.Sets)));
  for (std::size_t g = 0; g < operators.size() && g < magnetic_operators.size(); ++g)
    for (std::size_t s = 0; s < static_cast<std::size_t>(m.Sets) && s < magnetic_operators[g].size(); ++s)
      m.Magnetic_Operators[g][s] = magnetic_operators[g][s];
  // The writers go by this flag, whereas Add_Magnetic_Atom goes by the operator list itself.
  m.Has_Operators = !operators.empty() && m.Sets > 0;
}

// The magnetic atoms stay. Until vectors are given again, Term_Moment finds no vector for their
// terms and returns zero moments.
void Scene_Objects::Free_Magnetic_Symmetry() { magnetic_symmetry_ = Magnetic_Symmetry_Type{}; }

// The new vector goes to the end, so the K_Index of existing terms still points to the same
// vector.
void Scene_Objects::Add_Propagation_Vector(const Vec3& k) {
  magnetic_symmetry_.Propagation_Vectors.push_back(k);
  magnetic_symmetry_.Has_Vectors = true;
}

// n counts from 1, as K_Index does. The vectors behind the removed one move down by one number.
bool Scene_Objects::Remove_Propagation_Vector(int n) {
  auto& v = magnetic_symmetry_.Propagation_Vectors;
  if (!magnetic_symmetry_.Has_Vectors || n < 1 || n > static_cast<int>(v.size())) return false;
  v.erase(v.begin() + (n - 1));
  return true;
}

bool Scene_Objects::Replace_Propagation_Vector(int n, const Vec3& k) {
  auto& v = magnetic_symmetry_.Propagation_Vectors;
  if (!magnetic_symmetry_.Has_Vectors || n < 1 || n > static_cast<int>(v.size())) return false;
  v[static_cast<std::size_t>(n - 1)] = k;
  return true;
}

// Works in three stages: check the request and read all operator texts, compute the images with
// their coefficients, then make the display lists. Every refusal happens in the first stage, so a
// refused request leaves the scene as it was.
bool Scene_Objects::Add_Magnetic_Atom(const Magnetic_Atom_Request& r, std::string* message) {
  const Magnetic_Symmetry_Type& sym = magnetic_symmetry_;
  // The message is optional; a null pointer just drops the reason.
  auto refuse = [&](const std::string& why) {
    if (message) *message = why;
    return false;
  };
  for (std::size_t t = 0; t < r.Terms.size(); ++t) {
    const auto& term = r.Terms[t];
    if (term.K_Index < 1 || term.K_Index > static_cast<int>(sym.Propagation_Vectors.size()))
      return refuse("Term " + std::to_string(t + 1) + " of " + Trimmed(r.Label) + ": propagation vector " +
                    std::to_string(term.K_Index) + " is not among the " +
                    std::to_string(sym.Propagation_Vectors.size()) + " given");
    // Set numbers are checked only when there are operators. Without operators the atom has no
    // images, and no set is ever looked up.
    if (!sym.Operators.empty() && (term.Set_Index < 1 || term.Set_Index > sym.Sets))
      return refuse("Term " + std::to_string(t + 1) + " of " + Trimmed(r.Label) + ": magnetic-operator set " +
                    std::to_string(term.Set_Index) + " is not among the " + std::to_string(sym.Sets) + " given");
  }
  // The operators first, so that a text that cannot be read makes nothing.
  const std::size_t ns = sym.Operators.size();
  std::vector<tavelox::symmetry::Symmetry_Op_Type> ops(ns);
  for (std::size_t g = 0; g < ns; ++g) {
    tavelox::symmetry::Read_Symmetry_Op(sym.Operators[g], ops[g]);
    if (tavelox::symmetry::Symmetry_Error)
      return refuse("Operator " + std::to_string(g + 1) + " cannot be read: " + Trimmed(sym.Operators[g]));
  }
  // Both tables are indexed by operator, then by set, each counted from 0: a term with Set_Index 2
  // uses mrot[g][1] and psi[g][1].
  std::vector<std::vector<tavelox::Mat3<int>>> mrot(ns);
  std::vector<std::vector<float>> psi(ns);
  for (std::size_t g = 0; g < ns; ++g) {
    mrot[g].resize(static_cast<std::size_t>(sym.Sets));
    psi[g].resize(static_cast<std::size_t>(sym.Sets));
    for (std::size_t s = 0; s < static_cast<std::size_t>(sym.Sets); ++s) {
      std::string why;
      if (!Read_Magnetic_Operator_Text(sym.Magnetic_Operators[g][s], mrot[g][s], psi[g][s], why))
        return refuse("Magnetic operator " + std::to_string(s + 1) + " of operator " + std::to_string(g + 1) +
                      " cannot be read (" + why + "): " + Trimmed(sym.Magnetic_Operators[g][s]));
    }
  }
  const std::vector<Vec3> lattice = centrings(sym.Lattice);
  // One arrow list serves all magnetic atoms, so it is built only when none exists yet.
  if (magnetic_.empty() && arrow_list_ == 0) Build_Moment_Arrow();
  Magnetic_Object_Type o;
  o.Label = Padded(r.Label, 10);
  o.Symbol = Padded(r.Symbol, 2);
  o.Position = Reduce_To_Unit_Cell(r.Position);
  o.Hidden = r.Hidden;
  o.Grouped = r.Grouped;
  o.Scale = r.Scale;
  // The whole-cell shift that brought the atom into the unit cell; the phase of each term has to
  // make up for it.
  Vec3 delta{};
  for (int k = 0; k < 3; ++k) delta[k] = o.Position[k] - r.Position[k];
  const std::size_t nc = lattice.size();
  const std::size_t n = ns * nc;
  o.Images.resize(n);
  o.Terms.resize(r.Terms.size());
  for (std::size_t t = 0; t < r.Terms.size(); ++t) {
    const auto& in = r.Terms[t];
    Moment_Term_Type& term = o.Terms[t];
    term.K_Index = in.K_Index;
    term.Set_Index = in.Set_Index;
    term.Coefficient = in.Coefficient;
    term.Colour_ = in.Colour_;
    const Vec3& k = sym.Propagation_Vectors[static_cast<std::size_t>(in.K_Index - 1)];
    // The moment at the requested position keeps the requested phase. If the atom moved by delta =
    // (-1, 0, 0) and k = (0.5, 0, 0), -0.5 is added here; Term_Moment adds k*t = +0.5 for the cell
    // t = (1, 0, 0), where the requested position lies, and the two cancel.
    term.Phase = in.Phase + static_cast<float>(k[0] * delta[0] + k[1] * delta[1] + k[2] * delta[2]);
    term.Image_Coefficients.resize(n);
  }
  for (std::size_t c = 0; c < nc; ++c) {
    for (std::size_t g = 0; g < ns; ++g) {
      // Images are stored in blocks, one block of ns operators for each centring. With 4 operators
      // and a C lattice, centring 1 and operator 2 give image 6 of 0 to 7.
      const std::size_t i = c * ns + g;
      const auto& op = ops[g];
      Vec3 q{};
      for (std::size_t a = 0; a < 3; ++a)
        q[a] = op.Rot[a][0] * o.Position[0] + op.Rot[a][1] * o.Position[1] + op.Rot[a][2] * o.Position[2] +
               static_cast<double>(op.Trans[a]);
      const Vec3 x = Reduce_To_Unit_Cell({q[0] + lattice[c][0], q[1] + lattice[c][1], q[2] + lattice[c][2]});
      o.Images[i] = x;
      // d is everything added after the operator: the centring translation and the shift back into
      // the cell. The coefficient must carry the phase of this move, otherwise the image would
      // show the moment of another cell.
      const Vec3 d{x[0] - q[0], x[1] - q[1], x[2] - q[2]};
      for (Moment_Term_Type& term : o.Terms) {
        const Vec3& k = sym.Propagation_Vectors[static_cast<std::size_t>(term.K_Index - 1)];
        const auto s = static_cast<std::size_t>(term.Set_Index - 1);
        const tavelox::Mat3<int>& m = mrot[g][s];
        const float arg_k = -kTwoPi * static_cast<float>(k[0] * d[0] + k[1] * d[1] + k[2] * d[2]);
        const float arg_psi = -kTwoPi * psi[g][s];
        // The factor is exp(-2*pi*i*(k*d + psi)). With k = (0.5, 0, 0), d = (-1, 0, 0) and psi = 0
        // the angle is +pi and the coefficient changes sign; a psi of 0.5 on top turns it back.
        const std::complex<float> f =
            std::complex<float>(std::cos(arg_k), std::sin(arg_k)) * std::complex<float>(std::cos(arg_psi), std::sin(arg_psi));
        Complex3& out = term.Image_Coefficients[i];
        for (std::size_t a = 0; a < 3; ++a) {
          // The integer matrix of the term's own set acts on the complex coefficient, so real and
          // imaginary parts are turned alike before the phase factor is applied.
          std::complex<float> v = 0.0f;
          for (std::size_t b = 0; b < 3; ++b) v += static_cast<float>(m[a][b]) * term.Coefficient[b];
          out[a] = v * f;
        }
      }
    }
  }
  // The rim settings are read only together with an envelope; a request for a rim alone has no
  // effect. Without a given colour the envelope takes that of the first term at half opacity.
  if (r.Envelope.value_or(false)) {
    o.Envelope = true;
    const Colour first = o.Terms.empty() ? Colour{0, 0, 0, 1} : o.Terms.front().Colour_;
    o.Envelope_Colour = r.Envelope_Colour.value_or(Colour{first[0], first[1], first[2], 0.5f});
    o.Rim = r.Rim.value_or(false);
    o.Rim_Colour = r.Rim_Colour.value_or(Colour{0, 0, 0, 1});
    o.Rim_Width = r.Rim_Width.value_or(2.0f);
    // List_Base is the atom's main list, followed by one envelope for each image, or by an
    // envelope and a rim in turn. Four images with rims need 9 lists: envelopes at base + 1, 3, 5,
    // 7 and rims at base + 2, 4, 6, 8. Build_Moment_Lists uses the same numbering, and deletion
    // relies on this count.
    o.List_Count = static_cast<int>(o.Rim ? 2 * n + 1 : n + 1);
  } else {
    o.List_Count = 1;
  }
  o.List_Base = gl_.gen_lists(o.List_Count);
  // The object is stored first and its lists are filled from the stored one. The group list comes
  // last, since it calls the new List_Base.
  magnetic_.push_back(std::move(o));
  Build_Moment_Lists(magnetic_.back());
  Make_Magnetic_Group_List();
  return true;
}

void Scene_Objects::Remove_Magnetic_Atom(int n) {
  if (n < 1 || n > static_cast<int>(magnetic_.size())) return;
  const auto it = magnetic_.begin() + (n - 1);
  // The list numbers are known only to the object, so they are given back before it is erased.
  gl_.delete_lists(it->List_Base, it->List_Count);
  magnetic_.erase(it);
}

void Scene_Objects::Set_Magnetic_Atoms_Hidden(bool flag) {
  if (magnetic_.empty()) return;
  for (Magnetic_Object_Type& o : magnetic_) o.Hidden = flag;
  // The flag is tested while the group list is compiled, not while it is drawn, so a change shows
  // only after the list is made again.
  Make_Magnetic_Group_List();
}

void Scene_Objects::Make_Magnetic_Group_List() {
  if (magnetic_.empty()) return;
  if (!magnetic_group_) magnetic_group_ = gl_.gen_lists(1);
  gl_.new_list(*magnetic_group_, false);
  // The group list records calls, not the contents of the lists called. Rebuild_Magnetic_Lists can
  // therefore refill the atoms' lists without making this one again.
  for (const Magnetic_Object_Type& o : magnetic_)
    if (!o.Hidden) gl_.call_list(o.List_Base);
  gl_.end_list();
}

void Scene_Objects::Rebuild_Magnetic_Lists() {
  for (Magnetic_Object_Type& o : magnetic_) Build_Moment_Lists(o);
}

// The moment of one term in cell t, as components along the cell axes: Re(S)*cos(beta) +
// Im(S)*sin(beta), with beta = 2*pi*(k*t + phase). For k = (0.5, 0, 0) and phase 0, t = (1, 0, 0)
// gives beta = pi and so the reverse of the moment in cell 0; t = (2, 0, 0) gives the first one
// again.
Vec3 Scene_Objects::Term_Moment(const Moment_Term_Type& term, std::size_t image, const std::array<int, 3>& t) const {
  const auto& vectors = magnetic_symmetry_.Propagation_Vectors;
  const auto kk = static_cast<std::size_t>(term.K_Index - 1);
  // A K_Index of 0 wraps round to a huge kk and fails the same test, so an index out of range
  // gives a zero moment and no read past the end.
  if (image >= term.Image_Coefficients.size() || kk >= vectors.size()) return {};
  const Vec3& k = vectors[kk];
  const float beta = kTwoPi * (static_cast<float>(k[0] * t[0] + k[1] * t[1] + k[2] * t[2]) + term.Phase);
  const float cb = std::cos(beta), sb = std::sin(beta);
  const Complex3& s = term.Image_Coefficients[image];
  return {s[0].real() * cb + s[0].imag() * sb, s[1].real() * cb + s[1].imag() * sb,
          s[2].real() * cb + s[2].imag() * sb};
}

// The matrix is stored by columns: u[0], u[1], u[2] are the Cartesian parts of the first
// component. Without a cell the components are taken as Cartesian already.
Vec3 Scene_Objects::to_cartesian_direction(const Vec3& m) const noexcept {
  const auto& cell = model_.Cell();
  if (!cell) return m;
  const Matrix3& u = cell->Direction_Matrix;
  return {u[0] * m[0] + u[3] * m[1] + u[6] * m[2], u[1] * m[0] + u[4] * m[1] + u[7] * m[2],
          u[2] * m[0] + u[5] * m[1] + u[8] * m[2]};
}

std::vector<Vec3> Scene_Objects::Envelope_Points(const Magnetic_Object_Type& o, std::size_t image) const {
  std::vector<Vec3> points;
  fill_envelope(o, image, points);
  return points;
}

// Traces the curve that the summed moment runs through as the phase goes round one full cycle. The
// caller's vector is reused, so Build_Moment_Lists can pass the same buffer for every image.
void Scene_Objects::fill_envelope(const Magnetic_Object_Type& o, std::size_t image, std::vector<Vec3>& points) const {
  points.resize(201);
  // There are 201 points for 200 steps: the last one falls on the first, up to rounding, and
  // closes the fan and the rim.
  for (int j = 0; j <= 200; ++j) {
    const float theta = -kTwoPi * static_cast<float>(j) / 200.0f;
    Vec3 sum{};
    for (const Moment_Term_Type& t : o.Terms) {
      if (image >= t.Image_Coefficients.size()) continue;
      // This angle is the negative of beta in Term_Moment with j/200 in place of k*t, hence the
      // minus sign before the imaginary part below. Changing the sign convention in one of the two
      // would take the arrows off the envelope.
      const float a = theta - kTwoPi * t.Phase;
      const float ca = std::cos(a), sa = std::sin(a);
      for (std::size_t k = 0; k < 3; ++k) {
        const std::complex<float>& s = t.Image_Coefficients[image][k];
        sum[k] += s.real() * ca - s.imag() * sa;
      }
    }
    const Vec3 c = to_cartesian_direction(sum);
    for (std::size_t k = 0; k < 3; ++k) points[static_cast<std::size_t>(j)][k] = o.Scale / 2.0 * c[k];
  }
}

void Scene_Objects::draw_moment_arrow(const Vec3& m, float scale, const Colour& colour) {
  const Vec3 ang = Vector_Angles(m);
  gl_.push_matrix();
  // OpenGL applies the last transformation to the vertices first: the arrow is stretched along x,
  // then tilted about y, then turned about z. Only its length follows the moment; the thickness
  // stays the same.
  gl_.rotate(ang[1], 0.0, 0.0, 1.0);
  gl_.rotate(-ang[2], 0.0, 1.0, 0.0);
  // A moment of practically zero length draws nothing. The matrix is popped in either case, so the
  // stack stays balanced.
  if (ang[0] > 0.0001) {
    gl_.scale(ang[0] * scale, 1.0, 1.0);
    gl_.material(gl::MaterialParameter::Ambient, colour.data());
    gl_.material(gl::MaterialParameter::Diffuse, colour.data());
    gl_.call_list(arrow_list_);
  }
  gl_.pop_matrix();
}

void Scene_Objects::Build_Moment_Lists(Magnetic_Object_Type& o) {
  // The box and the arrow list have to exist before a list is opened below: the range of cells
  // comes from the box, and OpenGL does not allow one list to be started inside another.
  if (!model_.Box()) model_.Reset_Scene_Box();
  if (arrow_list_ == 0) Build_Moment_Arrow();
  const std::size_t n = o.Images.size();
  if (o.Envelope) {
    for (std::size_t i = 0; i < n; ++i) {
      fill_envelope(o, i, envelope_);
      const std::vector<Vec3>& pts = envelope_;
      // Image 2, counted from 0, has its envelope at base + 5 and its rim at base + 6, or its
      // envelope at base + 3 when there are no rims.
      const unsigned env = o.List_Base + static_cast<unsigned>(o.Rim ? 2 * i + 1 : i + 1);
      gl_.new_list(env, false);
      gl_.material(gl::MaterialParameter::Ambient, o.Envelope_Colour.data());
      gl_.material(gl::MaterialParameter::Diffuse, o.Envelope_Colour.data());
      // The fan starts at the origin, the atom's own place once the main list has translated
      // there, and the closed curve of points is its border.
      gl_.begin(gl::Primitive::TriangleFan);
      gl_.vertex(0.0, 0.0, 0.0);
      for (const Vec3& p : pts) gl_.vertex(p[0], p[1], p[2]);
      gl_.end();
      gl_.end_list();
      if (o.Rim) {
        gl_.new_list(o.List_Base + static_cast<unsigned>(2 * i + 2), false);
        gl_.line_width(o.Rim_Width);
        gl_.begin(gl::Primitive::LineStrip);
        gl_.colour(o.Rim_Colour[0], o.Rim_Colour[1], o.Rim_Colour[2], o.Rim_Colour[3]);
        for (const Vec3& p : pts) gl_.vertex(p[0], p[1], p[2]);
        gl_.end();
        gl_.end_list();
      }
    }
  }
  // Write_Moment_List asks for the same range and applies the same box test, so the report covers
  // the cells that are drawn here.
  const Scene::Translation_Range range = model_.Translations(1);
  gl_.new_list(o.List_Base, false);
  for (std::size_t i = 0; i < n; ++i) {
    for (int tx = range.lo[0]; tx <= range.hi[0]; ++tx)
      for (int ty = range.lo[1]; ty <= range.hi[1]; ++ty)
        for (int tz = range.lo[2]; tz <= range.hi[2]; ++tz) {
          const Vec3 p{o.Images[i][0] + tx, o.Images[i][1] + ty, o.Images[i][2] + tz};
          if (!model_.Inside_Box(p)) continue;
          const Vec3 c = model_.Cart_From_Frac(p);
          gl_.push_matrix();
          gl_.translate(c[0], c[1], c[2]);
          // Ungrouped terms each get an arrow in their own colour. Grouped terms are added up to
          // one arrow in the colour of the first term, and only then is the envelope, the path of
          // that sum, drawn.
          if (!o.Grouped) {
            for (const Moment_Term_Type& t : o.Terms)
              draw_moment_arrow(to_cartesian_direction(Term_Moment(t, i, {tx, ty, tz})), o.Scale, t.Colour_);
          } else {
            Vec3 total{};
            for (const Moment_Term_Type& t : o.Terms) {
              const Vec3 m = Term_Moment(t, i, {tx, ty, tz});
              for (int k = 0; k < 3; ++k) total[k] += m[k];
            }
            const Colour colour = o.Terms.empty() ? Colour{0, 0, 0, 1} : o.Terms.front().Colour_;
            draw_moment_arrow(to_cartesian_direction(total), o.Scale, colour);
            if (o.Envelope) {
              gl_.material(gl::MaterialParameter::Ambient, o.Envelope_Colour.data());
              gl_.material(gl::MaterialParameter::Diffuse, o.Envelope_Colour.data());
              if (o.Rim) {
                gl_.call_list(o.List_Base + static_cast<unsigned>(2 * i + 1));
                // With lighting on, OpenGL takes the colour from the material and ignores the
                // current colour, so the rim is drawn unlit. Lighting has to come back on
                // afterwards, as the next arrows are coloured by material.
                gl_.enable(gl::Capability::Lighting, false);
                gl_.colour(o.Rim_Colour[0], o.Rim_Colour[1], o.Rim_Colour[2], o.Rim_Colour[3]);
                gl_.call_list(o.List_Base + static_cast<unsigned>(2 * i + 2));
                gl_.enable(gl::Capability::Lighting, true);
              } else {
                gl_.call_list(o.List_Base + static_cast<unsigned>(i + 1));
              }
            }
          }
          gl_.pop_matrix();
        }
  }
  gl_.end_list();
}

void Scene_Objects::Draw_Magnetic_Atoms() {
  if (!magnetic_group_) return;
  // The main lists hold fixed positions and directions for one box and cell, so they are refilled
  // before drawing when either has changed. The flags are only read here, not reset.
  if (model_.Box_Changed || model_.Cell_Changed) Rebuild_Magnetic_Lists();
  gl_.call_list(*magnetic_group_);
}

void Scene_Objects::Free_Magnetic_Atoms() {
  for (const Magnetic_Object_Type& o : magnetic_) gl_.delete_lists(o.List_Base, o.List_Count);
  magnetic_.clear();
  // Without a group list Draw_Magnetic_Atoms returns at once; the next added atom makes a new one.
  // The arrow list is kept for that atom.
  magnetic_group_.reset();
}

void Scene_Objects::Write_Magnetic_Block(std::ostream& out) const {
  const Magnetic_Symmetry_Type& sym = magnetic_symmetry_;
  out << "{\n";
  // A lattice letter of 0 means that none was given, and the line is left out.
  if (sym.Lattice != 0) out << "LATTICE " << sym.Lattice << '\n';
  if (sym.Has_Vectors) {
    for (const Vec3& k : sym.Propagation_Vectors)
      out << "K " << Real_Field_Wide(k[0], 8, 4) << Real_Field_Wide(k[1], 8, 4) << Real_Field_Wide(k[2], 8, 4)
          << '\n';
  }
  if (sym.Has_Operators) {
    for (std::size_t g = 0; g < sym.Operators.size(); ++g) {
      out << "SYMM " << Padded(sym.Operators[g], 80) << '\n';
      for (int s = 0; s < sym.Sets; ++s)
        out << "MSYM " << Padded(sym.Magnetic_Operators[g][static_cast<std::size_t>(s)], 80) << '\n';
    }
  }
  // Position and Phase are written as stored, after the move into the unit cell; they belong
  // together, since the phase already contains the shift. Images and their coefficients are
  // derived data and are not written.
  for (const Magnetic_Object_Type& o : magnetic_) {
    std::string line = "MATOM " + Label_Field(o.Label);
    line += Padded(o.Symbol, 2);
    for (const double x : o.Position) line += Real_Field_Wide(x, 9, 5);
    line += " SCALE " + Real_Field_Wide(o.Scale, 5, 2) + (o.Grouped ? " GROUP" : "      ");
    if (o.Envelope) {
      line += " ENVELOP ENVELOPCOL ";
      for (const float c : o.Envelope_Colour) line += Real_Field_Wide(c, 5, 2);
      if (o.Rim) {
        line += " EDGE EDGECOL ";
        for (const float c : o.Rim_Colour) line += Real_Field_Wide(c, 5, 2);
        line += " RADIUS " + Real_Field_Wide(o.Rim_Width, 5, 2);
      }
    }
    line += o.Hidden ? " NODISPLAY" : "          ";
    out << line << '\n';
    for (const Moment_Term_Type& t : o.Terms) {
      std::string skp = "SKP " + Int_Field_Wide(t.K_Index, 3) + Int_Field_Wide(t.Set_Index, 3);
      // The three real parts come first, then the three imaginary parts, not three complex pairs.
      for (const auto& c : t.Coefficient) skp += Real_Field_Wide(c.real(), 9, 3);
      for (const auto& c : t.Coefficient) skp += Real_Field_Wide(c.imag(), 9, 3);
      skp += Real_Field_Wide(t.Phase, 9, 3) + " COLOR ";
      for (const float c : t.Colour_) skp += Real_Field_Wide(c, 6, 3);
      out << skp << '\n';
    }
  }
  out << "}\n";
}

// Unlike the file block, the report uses the fixed-width fields, so columns stay aligned and a
// number too long for its field shows as stars. Hidden atoms are listed too.
void Scene_Objects::Write_Moment_List(std::ostream& out) {
  if (magnetic_.empty()) {
    out << "No moments found\n";
    return;
  }
  const Magnetic_Symmetry_Type& sym = magnetic_symmetry_;
  if (sym.Lattice != 0) out << " Magnetic lattice type : " << sym.Lattice << '\n';
  out << " \n";
  if (sym.Has_Vectors) {
    out << " Magnetic k-vectors :\n";
    for (const Vec3& k : sym.Propagation_Vectors)
      out << Real_Field(k[0], 8, 3) << Real_Field(k[1], 8, 3) << Real_Field(k[2], 8, 3) << '\n';
  }
  out << " \n";
  if (sym.Has_Operators) {
    out << " Symmetry operations :\n";
    for (std::size_t g = 0; g < sym.Operators.size(); ++g) {
      out << "SYMM " << Padded(sym.Operators[g], 80) << '\n';
      for (int s = 0; s < sym.Sets; ++s) out << Padded(sym.Magnetic_Operators[g][static_cast<std::size_t>(s)], 80) << '\n';
    }
  }
  out << " \n";
  const Scene::Translation_Range range = model_.Translations(1);
  for (const Magnetic_Object_Type& o : magnetic_) {
    out << "Atom : " << Padded(o.Label, 10) << Padded(o.Symbol, 2) << '\n';
    out << std::string(84, '-') << '\n';
    out << "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
    for (std::size_t i = 0; i < o.Images.size(); ++i) {
      out << Real_Field(o.Images[i][0], 9, 3) << Real_Field(o.Images[i][1], 9, 3) << Real_Field(o.Images[i][2], 9, 3)
          << '\n';
      for (int tx = range.lo[0]; tx <= range.hi[0]; ++tx)
        for (int ty = range.lo[1]; ty <= range.hi[1]; ++ty)
          for (int tz = range.lo[2]; tz <= range.hi[2]; ++tz) {
            const Vec3 p{o.Images[i][0] + tx, o.Images[i][1] + ty, o.Images[i][2] + tz};
            if (!model_.Inside_Box(p)) continue;
            // The cell is written as, for example, "(   1,   0,  -1)", the translation added to
            // the image position printed above.
            const std::string tr = "(" + Int_Field(tx, 4) + "," + Int_Field(ty, 4) + "," + Int_Field(tz, 4) + ")";
            out << std::string(30, ' ') << Padded(tr, 80) << '\n';
            Vec3 total{};
            for (const Moment_Term_Type& t : o.Terms) {
              const Vec3 m = Term_Moment(t, i, {tx, ty, tz});
              for (int k = 0; k < 3; ++k) total[k] += m[k];
              out << std::string(46, ' ') << Int_Field(t.K_Index, 5) << Int_Field(t.Set_Index, 5) << Real_Field(m[0], 9, 3)
                  << Real_Field(m[1], 9, 3) << Real_Field(m[2], 9, 3) << '\n';
            }
            out << std::string(56, ' ') << std::string(36, '-') << '\n';
            // The sum is printed as components along the cell axes, but its length is taken after
            // the change to Cartesian axes: in an oblique cell the root of the summed squares of
            // m(a), m(b) and m(c) would be wrong.
            out << std::string(56, ' ') << Real_Field(total[0], 9, 3) << Real_Field(total[1], 9, 3)
                << Real_Field(total[2], 9, 3) << Real_Field(Vector_Length(to_cartesian_direction(total)), 9, 3) << '\n';
          }
    }
  }
}

// The report is put together in memory and handed over in one call. The message is set only on
// failure, so the caller has to look at the return value first.
bool Scene_Objects::Write_Moment_File(const std::string& path, std::string& message) {
  std::ostringstream list;
  Write_Moment_List(list);
  if (!platform::os::write_file_whole(path, list.str())) {
    message = "Error writing the file " + path + ": " + std::generic_category().message(errno);
    return false;
  }
  return true;
}

}  // namespace zenthrop::viewer
