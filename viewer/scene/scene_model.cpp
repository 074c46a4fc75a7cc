#include "viewer/scene/scene_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "spacegroups/symmetry_build.h"

namespace zenthrop::viewer {

namespace {
constexpr double kRadians = 0.017453292519943295;
constexpr double kSmallestCoordinate = 1.0e-4;
constexpr double kDistinctImages = 2.0e-4;
// Allowance of the box test: a copy on a face (0.85 - 1 gives
// -0.15000000000000002 against the limit -0.15) or made with an operator's
// single-precision translation (2/3 is off by 2e-8) counts as inside, while a
// point 1e-7 beyond a face stays outside.
constexpr double kBoxTolerance = 5.0e-8;

Vec3 apply_matrix(const Matrix3& m, const Vec3& f) noexcept {
  return {m[0] * f[0] + m[3] * f[1] + m[6] * f[2], m[1] * f[0] + m[4] * f[1] + m[7] * f[2],
          m[2] * f[0] + m[5] * f[1] + m[8] * f[2]};
}

// Summed coordinate differences of two reduced points, each difference taken
// the short way round the cell edge.
double wrapped_difference(const Vec3& a, const Vec3& b) noexcept {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = std::fabs(a[i] - b[i]);
    sum += std::min(d, 1.0 - d);
  }
  return sum;
}
}  // namespace

std::string Padded(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, std::min(text.size(), n)));
  out.resize(n, ' ');
  return out;
}

std::string Label_Field(std::string_view label) {
  // Labels are kept in their field of ten, blanks behind.
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  const bool quoted =
      label.find_first_of(" ,\t") != std::string_view::npos && label.find('"') == std::string_view::npos;
  std::string out = quoted ? Padded("\"" + std::string(label) + "\"", std::max<std::size_t>(10, label.size() + 2))
                           : Padded(label, 10);
  if (out.back() != ' ') out += ' ';
  return out;
}

Vec3 Reduce_To_Unit_Cell(const Vec3& v) noexcept {
  Vec3 out{};
  // v - floor(v) keeps a coordinate already in the cell exact: (v + 10) -
  // floor(v + 10) turned 0.15 into 0.15000000000000036, which moved copies on
  // the box faces out of the box. A tiny negative v rounds up to 1: that is 0.
  for (int i = 0; i < 3; ++i) {
    out[i] = v[i] - std::floor(v[i]);
    if (out[i] >= 1.0) out[i] = 0.0;
  }
  return out;
}

bool Scene::Set_Scene_Box(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax) {
  const std::array<double, 6> limits{xmin, xmax, ymin, ymax, zmin, zmax};
  for (const double v : limits) {
    if (!std::isfinite(v) || std::fabs(v) > kMaxBoxLimit) {
      message_ = "Box limits must be finite numbers between -1000 and 1000";
      return false;
    }
  }
  long count = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const long lo = static_cast<long>(std::trunc(limits[2 * axis])) - 1;
    const long hi = static_cast<long>(std::trunc(limits[2 * axis + 1])) + 1;
    count *= std::max(0L, hi - lo + 1);
  }
  if (count > kMaxBoxTranslations) {
    message_ = "Box too large: " + std::to_string(count) + " cell translations, at most " +
               std::to_string(kMaxBoxTranslations);
    return false;
  }
  box_ = Scene_Box{xmin, xmax, ymin, ymax, zmin, zmax};
  Box_Changed = true;
  update_centre_and_size();
  return true;
}

void Scene::Reset_Scene_Box() {
  box_ = Scene_Box{};
  update_centre_and_size();
}

void Scene::update_centre_and_size() {
  if (!box_) return;
  const Scene_Box& b = *box_;
  box_centre_ = Cart_From_Frac({(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2, (b.zmin + b.zmax) / 2});
  Vec3 extent{b.xmax - b.xmin, b.ymax - b.ymin, b.zmax - b.zmin};
  if (cell_) {
    for (int i = 0; i < 3; ++i) extent[i] *= cell_->Lengths[i];
  }
  scene_size_ = std::max({extent[0], extent[1], extent[2]});
}

void Scene::Set_Scene_Cell(const Vec3& lengths, const Vec3& angles) {
  if (!box_) Reset_Scene_Box();
  for (int i = 0; i < 3; ++i) {
    if (!(lengths[i] > 0.0) || !(angles[i] > 0.0)) return;
  }
  if (!cell_) {
    cell_.emplace();
    axes_.emplace();
  }
  Scene_Cell_Type& c = *cell_;
  c.Lengths = lengths;
  c.Angles = angles;
  // Right angles (and 60 and 120 degrees) with their exact cosines: cos 90
  // in double is 6e-17, and two bonds of one length across a right-angled
  // cell then came out 4e-16 apart, one of them past a limit equal to it.
  const auto cos_deg = [](double t) {
    return t == 90.0 ? 0.0 : t == 60.0 ? 0.5 : t == 120.0 ? -0.5 : std::cos(t * kRadians);
  };
  const double ca = cos_deg(angles[0]), cb = cos_deg(angles[1]);
  const double cg = cos_deg(angles[2]);
  const double sg = angles[2] == 90.0 ? 1.0 : std::sqrt(std::max(0.0, 1.0 - cg * cg));
  const double a = lengths[0], b = lengths[1], cc = lengths[2];
  c.Volume = a * b * cc * std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
  c.Cart_Matrix = {a, 0.0, 0.0, b * cg, b * sg, 0.0, cc * cb, cc * (ca - cb * cg) / sg, c.Volume / (a * b * sg)};
  c.Direction_Matrix = {1.0, 0.0, 0.0, cg, sg, 0.0, cb, (ca - cb * cg) / sg, c.Volume / (a * b * cc * sg)};
  Cell_Changed = true;
  update_centre_and_size();
}

bool Scene::Set_Scene_Space_Group(std::string_view symbol, std::span<const std::string> generators, bool fixed) {
  if (!generators.empty()) {
    symmetry::Set_SpaceGroup(symbol, group_, generators, static_cast<int>(generators.size()),
                             std::string_view(fixed ? "FIX" : "GEN"));
  } else {
    symmetry::Set_SpaceGroup(symbol, group_);
  }
  const bool built = !symmetry::Symmetry_Error;
  if (!built) symmetry::Set_SpaceGroup("P 1", group_);
  has_group_ = true;
  Symmetry_Changed = true;
  return built;
}

void Scene::Reset_Scene_Space_Group() {
  symmetry::Set_SpaceGroup("P 1", group_);
  has_group_ = true;
  Symmetry_Changed = true;
}

const symmetry::SpaceGroup_Type& Scene::Space_Group() {
  if (!has_group_) {
    symmetry::Set_SpaceGroup("P 1", group_);
    has_group_ = true;
  }
  return group_;
}

Vec3 Scene::Cart_From_Frac(const Vec3& f) const noexcept {
  if (!cell_) return f;
  return apply_matrix(cell_->Cart_Matrix, f);
}

Vec3 Scene::Cart_From_Frac_Int(int i, int j, int k) const noexcept {
  return Cart_From_Frac({static_cast<double>(i), static_cast<double>(j), static_cast<double>(k)});
}

bool Scene::Inside_Box(const Vec3& f) {
  if (!box_) Reset_Scene_Box();
  const Scene_Box& b = *box_;
  const auto within = [](double lo, double v, double hi) { return lo - kBoxTolerance <= v && v <= hi + kBoxTolerance; };
  return within(b.xmin, f[0], b.xmax) && within(b.ymin, f[1], b.ymax) && within(b.zmin, f[2], b.zmax);
}

std::array<Vec3, 6> Scene::Box_Lines(const Vec3& p, bool along_x, bool along_y, bool along_z) {
  if (!box_) Reset_Scene_Box();
  const Scene_Box& b = *box_;
  std::array<Vec3, 6> out{};
  if (along_x) {
    out[0] = {b.xmin, p[1], p[2]};
    out[1] = {b.xmax, p[1], p[2]};
  }
  if (along_y) {
    out[2] = {p[0], b.ymin, p[2]};
    out[3] = {p[0], b.ymax, p[2]};
  }
  if (along_z) {
    out[4] = {p[0], p[1], b.zmin};
    out[5] = {p[0], p[1], b.zmax};
  }
  return out;
}

Scene::Translation_Range Scene::Translations(int upper_extra) {
  if (!box_) Reset_Scene_Box();
  const Scene_Box& b = *box_;
  const std::array<double, 6> limits{b.xmin, b.xmax, b.ymin, b.ymax, b.zmin, b.zmax};
  Translation_Range r;
  for (int axis = 0; axis < 3; ++axis) {
    r.lo[axis] = static_cast<int>(std::trunc(limits[2 * axis])) - 1;
    r.hi[axis] = static_cast<int>(std::trunc(limits[2 * axis + 1])) + upper_extra;
  }
  return r;
}

void Scene::Set_Atom_Record(std::string_view label, std::string_view symbol, const Vec3& position, float auxiliary,
                            float radius, const Colour& colour, Scene_Atom_Type& record) {
  record.Label = Padded(label, 10);
  record.Symbol = Padded(symbol, 2);
  record.Radius = radius;
  record.Auxiliary = auxiliary;
  record.Colour_ = colour;
  record.Position = Molecule_Mode ? position : Reduce_To_Unit_Cell(position);
  Expand_Atom_Positions(record);
}

void Scene::Expand_Atom_Positions(Scene_Atom_Type& record) {
  record.Images.clear();
  if (Molecule_Mode) {
    record.Images.push_back(record.Position);
    record.Multiplicity = 1;
    return;
  }
  const symmetry::SpaceGroup_Type& g = Space_Group();
  // The duplicate test runs on the reduced images before any coordinate is
  // raised to 1e-4, and across the cell edges, so that images near 0 and
  // near 1 are one site; the stored images are the raised ones.
  const Vec3 x0 = Reduce_To_Unit_Cell(record.Position);
  Vec3 x1 = x0;
  if (x1[0] + x1[1] + x1[2] < kSmallestCoordinate) x1 = {kSmallestCoordinate, kSmallestCoordinate, kSmallestCoordinate};
  const std::size_t m = static_cast<std::size_t>(std::clamp<int>(g.Multiplicity, 1, static_cast<int>(g.Ops.size())));
  record.Images.reserve(m);
  record.Images.push_back(x1);
  raw_images_.clear();
  raw_images_.reserve(m);
  raw_images_.push_back(x0);
  for (std::size_t op = 1; op < m; ++op) {
    const symmetry::Symmetry_Op_Type& s = g.Ops[op];
    Vec3 y{};
    for (std::size_t i = 0; i < 3; ++i) {
      y[i] = s.Rot[i][0] * x0[0] + s.Rot[i][1] * x0[1] + s.Rot[i][2] * x0[2] + static_cast<double>(s.Trans[i]);
    }
    y = Reduce_To_Unit_Cell(y);
    bool duplicate = false;
    for (const Vec3& w : raw_images_) {
      if (wrapped_difference(y, w) < kDistinctImages) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    raw_images_.push_back(y);
    for (double& v : y) v = std::max(v, kSmallestCoordinate);
    record.Images.push_back(y);
  }
  record.Multiplicity = static_cast<int>(record.Images.size());
}

bool Scene::Bond_Grid::build(double reach) {
  Vec3 lo{0.0, 0.0, 0.0}, hi{0.0, 0.0, 0.0};
  double largest = 0.0;
  for (std::size_t p = 0; p < cart.size(); ++p)
    for (int k = 0; k < 3; ++k) {
      const double v = cart[p][k];
      if (!std::isfinite(v)) return false;
      lo[k] = p == 0 ? v : std::min(lo[k], v);
      hi[k] = p == 0 ? v : std::max(hi[k], v);
      largest = std::max(largest, std::fabs(v));
    }
  // Bins at least as wide as the reach (so the 27 bins around a point hold
  // every candidate), and no more bins on an edge than about twice the cube
  // root of the number of points; the widening by 1e-6 keeps rounding in the
  // bin numbers from skipping a bin.
  origin = lo;
  size = reach * (1.0 + 1.0e-6);
  const double per_edge = 2.0 * std::cbrt(static_cast<double>(cart.size())) + 1.0;
  for (int k = 0; k < 3; ++k) size = std::max(size, (hi[k] - lo[k]) / per_edge);
  if (!std::isfinite(size) || !(largest < 1.0e8 * size)) return false;
  std::size_t total = 1;
  for (int k = 0; k < 3; ++k) {
    dims[k] = static_cast<int>((hi[k] - lo[k]) / size) + 1;
    total *= static_cast<std::size_t>(dims[k]);
  }
  start.assign(total + 1, 0);
  bin_of.resize(cart.size());
  for (std::size_t p = 0; p < cart.size(); ++p) {
    std::size_t bin = 0;
    for (int k = 2; k >= 0; --k) {
      const int c = std::clamp(static_cast<int>((cart[p][k] - origin[k]) / size), 0, dims[k] - 1);
      bin = bin * static_cast<std::size_t>(dims[k]) + static_cast<std::size_t>(c);
    }
    bin_of[p] = bin;
    ++start[bin + 1];
  }
  for (std::size_t b = 0; b < total; ++b) start[b + 1] += start[b];
  items.resize(cart.size());
  for (std::size_t p = 0; p < cart.size(); ++p) items[start[bin_of[p]]++] = static_cast<std::uint32_t>(p);
  // The fill moved each start to the next bin's: shift them back.
  for (std::size_t b = total; b > 0; --b) start[b] = start[b - 1];
  start[0] = 0;
  return true;
}

std::vector<Bond_Set_Type> Scene::Search_Bonds(std::span<const Scene_Atom_Type> first,
                                               std::span<const Scene_Atom_Type> second, double dmin, double dmax,
                                               bool by_species, const std::optional<Colour>& colour) const {
  std::vector<Bond_Set_Type> sets;
  if (first.empty() || second.empty()) return sets;
  const bool same = by_species ? first[0].Symbol == second[0].Symbol : first[0].Label == second[0].Label;
  // Cartesian images of every atom of the second selection and the 27 shifts,
  // converted once: each distance is then a difference of Cartesian vectors.
  Bond_Grid& g = grid_;
  g.offset.assign(second.size() + 1, 0);
  for (std::size_t j = 0; j < second.size(); ++j) g.offset[j + 1] = g.offset[j] + second[j].Images.size();
  g.cart.resize(g.offset.back());
  g.atom_of.resize(g.offset.back());
  for (std::size_t j = 0; j < second.size(); ++j)
    for (std::size_t b = 0; b < second[j].Images.size(); ++b) {
      g.cart[g.offset[j] + b] = Cart_From_Frac(second[j].Images[b]);
      g.atom_of[g.offset[j] + b] = static_cast<std::uint32_t>(j);
    }
  std::array<Vec3, 27> shift{}, cart_shift{};
  double largest = 0.0;  // of the Cartesian coordinates met, for the rounding allowance of the bins
  int n = 0;
  for (int sx = -1; sx <= 1; ++sx)
    for (int sy = -1; sy <= 1; ++sy)
      for (int sz = -1; sz <= 1; ++sz, ++n) {
        shift[n] = {static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(sz)};
        cart_shift[n] = Cart_From_Frac(shift[n]);
        for (const double v : cart_shift[n]) largest = std::max(largest, std::fabs(v));
      }
  for (const Scene_Atom_Type& A : first)
    for (const Vec3& f : A.Images)
      for (const double v : Cart_From_Frac(f)) largest = std::max(largest, std::fabs(v));
  const double dmax2 = dmax * dmax;
  // One grid over the images of the whole second selection, built once: the
  // points near an image of a first atom, shifted by each of the 27 cell
  // translations, are its candidates. The bonds found for one first atom are
  // sorted back into the order of the plain scan (second atom, first image,
  // shift, second image), so the sets, their bonds and their order are those
  // of the plain scan. A limit that is not finite takes the plain scan.
  const double reach = std::max(dmax, 0.0) * (1.0 + 1e-9) + 1e-9 + largest * 1e-12;
  const bool use_grid = std::isfinite(dmax) && std::isfinite(largest) && g.build(reach);
  std::uint64_t most = 1;  // images of the second atom with the most
  for (const Scene_Atom_Type& B : second) most = std::max<std::uint64_t>(most, B.Images.size());
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < first.size(); ++i) pairs += same ? std::min(i + 1, second.size()) : second.size();
  sets.reserve(pairs);
  auto consider = [&](const Vec3& ca, std::size_t s, std::size_t p) {
    const Vec3& cb = g.cart[p];
    const Vec3 v{ca[0] - cb[0] - cart_shift[s][0], ca[1] - cb[1] - cart_shift[s][1], ca[2] - cb[2] - cart_shift[s][2]};
    const double d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (dmax >= 0.0 && d2 > dmax2) return false;
    const double d = std::sqrt(d2);
    return !(d < dmin || d > dmax || !(d > 0.01));
  };
  for (std::size_t i = 0; i < first.size(); ++i) {
    const Scene_Atom_Type& A = first[i];
    const std::size_t last_j = same ? std::min(i + 1, second.size()) : second.size();
    g.found.clear();
    const std::uint64_t na = std::max<std::uint64_t>(A.Images.size(), 1);
    for (std::size_t a = 0; a < A.Images.size(); ++a) {
      const Vec3 ca = Cart_From_Frac(A.Images[a]);
      auto visit = [&](std::size_t s, std::uint32_t p) {
        const std::size_t j = g.atom_of[p];
        if (j >= last_j || !consider(ca, s, p)) return;
        const std::size_t b = p - g.offset[j];
        // An atom with itself (positions within 0.01): each pair of images once.
        const Vec3& pb = second[j].Position;
        if (b > a && Vector_Length({A.Position[0] - pb[0], A.Position[1] - pb[1], A.Position[2] - pb[2]}) <= 0.01)
          return;
        g.found.push_back(((static_cast<std::uint64_t>(j) * na + a) * 27 + s) * most + b);
      };
      for (std::size_t s = 0; s < 27; ++s) {
        if (!use_grid) {
          for (std::size_t p = 0; p < g.cart.size(); ++p) visit(s, static_cast<std::uint32_t>(p));
          continue;
        }
        std::array<int, 3> lo{}, hi{};
        bool near = true;
        for (int k = 0; k < 3; ++k) {
          // Beyond the grid by more than a bin (or not finite): no bin is near.
          const double f = std::floor((ca[k] - cart_shift[s][k] - g.origin[k]) / g.size);
          if (!(f >= -1.0 && f <= g.dims[k])) {
            near = false;
            break;
          }
          lo[k] = std::max(static_cast<int>(f) - 1, 0);
          hi[k] = std::min(static_cast<int>(f) + 1, g.dims[k] - 1);
        }
        if (!near) continue;
        for (int z = lo[2]; z <= hi[2]; ++z)
          for (int y = lo[1]; y <= hi[1]; ++y) {
            const std::size_t row =
                (static_cast<std::size_t>(z) * static_cast<std::size_t>(g.dims[1]) + static_cast<std::size_t>(y)) *
                static_cast<std::size_t>(g.dims[0]);
            for (std::size_t t = g.start[row + static_cast<std::size_t>(lo[0])];
                 t < g.start[row + static_cast<std::size_t>(hi[0]) + 1]; ++t)
              visit(s, g.items[t]);
          }
      }
    }
    std::sort(g.found.begin(), g.found.end());
    std::size_t k = 0;
    for (std::size_t j = 0; j < last_j; ++j) {
      const Scene_Atom_Type& B = second[j];
      Bond_Set_Type set;
      set.First_Colour = colour ? *colour : A.Colour_;
      set.Second_Colour = colour ? *colour : B.Colour_;
      for (; k < g.found.size() && g.found[k] / (most * 27 * na) == j; ++k) {
        const std::uint64_t key = g.found[k];
        const Vec3& pb = B.Images[key % most];
        const Vec3& sh = shift[key / most % 27];
        set.Bonds.push_back({A.Images[key / (most * 27) % na], {pb[0] + sh[0], pb[1] + sh[1], pb[2] + sh[2]}});
      }
      if (set.Bonds.empty()) set.Bonds.push_back(Bond_Type{});
      sets.push_back(std::move(set));
    }
  }
  return sets;
}

}  // namespace zenthrop::viewer
