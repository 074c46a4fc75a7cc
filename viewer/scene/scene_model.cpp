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

Vec3 Reduce_To_Unit_Cell(const Vec3& v) noexcept {
  Vec3 out{};
  for (int i = 0; i < 3; ++i) out[i] = (v[i] + 10.0) - std::floor(v[i] + 10.0);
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
  const double ca = std::cos(angles[0] * kRadians), cb = std::cos(angles[1] * kRadians);
  const double cg = std::cos(angles[2] * kRadians), sg = std::sin(angles[2] * kRadians);
  const double a = lengths[0], b = lengths[1], cc = lengths[2];
  c.Volume = a * b * cc * std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
  c.Cart_Matrix = {a, 0.0, 0.0, b * cg, b * sg, 0.0, cc * cb, cc * (ca - cb * cg) / sg, c.Volume / (a * b * sg)};
  c.Direction_Matrix = {1.0, 0.0, 0.0, cg, sg, 0.0, cb, (ca - cb * cg) / sg, c.Volume / (a * b * cc * sg)};
  Cell_Changed = true;
  update_centre_and_size();
}

void Scene::Set_Scene_Space_Group(std::string_view symbol, std::span<const std::string> generators, bool fixed) {
  if (!generators.empty()) {
    symmetry::Set_SpaceGroup(symbol, group_, generators, static_cast<int>(generators.size()),
                             std::string_view(fixed ? "FIX" : "GEN"));
  } else {
    symmetry::Set_SpaceGroup(symbol, group_);
  }
  if (symmetry::Symmetry_Error) symmetry::Set_SpaceGroup("P 1", group_);
  has_group_ = true;
  Symmetry_Changed = true;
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
  return b.xmin <= f[0] && f[0] <= b.xmax && b.ymin <= f[1] && f[1] <= b.ymax && b.zmin <= f[2] &&
         f[2] <= b.zmax;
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

void Scene::Bond_Grid::build(std::span<const Vec3> cart, const std::array<Vec3, 27>& cart_shift, double reach) {
  const std::size_t q = cart.size();
  points.resize(27 * q);
  Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (std::size_t s = 0; s < 27; ++s)
    for (std::size_t b = 0; b < q; ++b) {
      Vec3& p = points[s * q + b];
      for (int k = 0; k < 3; ++k) {
        p[k] = cart[b][k] + cart_shift[s][k];
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  // Bins at least as wide as the reach (so the 27 bins around a point hold
  // every candidate), and no more bins on an edge than about twice the cube
  // root of the number of points.
  usable = true;
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(hi[k] - lo[k])) usable = false;  // positions beyond any grid: the plain scan
  if (!usable) return;
  origin = lo;
  size = reach;
  const double per_edge = 2.0 * std::cbrt(static_cast<double>(points.size())) + 1.0;
  for (int k = 0; k < 3; ++k) size = std::max(size, (hi[k] - lo[k]) / per_edge);
  std::size_t total = 1;
  for (int k = 0; k < 3; ++k) {
    dims[k] = static_cast<int>((hi[k] - lo[k]) / size) + 1;
    total *= static_cast<std::size_t>(dims[k]);
  }
  start.assign(total + 1, 0);
  bin_of.resize(points.size());
  for (std::size_t p = 0; p < points.size(); ++p) {
    std::size_t bin = 0;
    for (int k = 2; k >= 0; --k) {
      const int c = std::clamp(static_cast<int>((points[p][k] - origin[k]) / size), 0, dims[k] - 1);
      bin = bin * static_cast<std::size_t>(dims[k]) + static_cast<std::size_t>(c);
    }
    bin_of[p] = bin;
    ++start[bin + 1];
  }
  for (std::size_t b = 0; b < total; ++b) start[b + 1] += start[b];
  items.resize(points.size());
  fill.assign(start.begin(), start.end() - 1);
  for (std::size_t p = 0; p < points.size(); ++p) items[fill[bin_of[p]]++] = static_cast<int>(p);
}

std::vector<Bond_Set_Type> Scene::Search_Bonds(std::span<const Scene_Atom_Type> first,
                                               std::span<const Scene_Atom_Type> second, double dmin, double dmax,
                                               bool by_species, const std::optional<Colour>& colour) const {
  std::vector<Bond_Set_Type> sets;
  if (first.empty() || second.empty()) return sets;
  const bool same = by_species ? first[0].Symbol == second[0].Symbol : first[0].Label == second[0].Label;
  // Cartesian images of every atom of the second selection and the 27 shifts,
  // converted once: each distance is then a difference of Cartesian vectors.
  std::vector<std::size_t> offset(second.size() + 1, 0);
  for (std::size_t j = 0; j < second.size(); ++j) offset[j + 1] = offset[j] + second[j].Images.size();
  std::vector<Vec3> cart_second(offset.back());
  for (std::size_t j = 0; j < second.size(); ++j) {
    for (std::size_t b = 0; b < second[j].Images.size(); ++b) cart_second[offset[j] + b] = Cart_From_Frac(second[j].Images[b]);
  }
  std::array<Vec3, 27> shift{}, cart_shift{};
  int n = 0;
  for (int sx = -1; sx <= 1; ++sx)
    for (int sy = -1; sy <= 1; ++sy)
      for (int sz = -1; sz <= 1; ++sz, ++n) {
        shift[n] = {static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(sz)};
        cart_shift[n] = Cart_From_Frac(shift[n]);
      }
  const double dmax2 = dmax * dmax;
  // A finite positive reach is searched through a grid of the shifted images
  // of the second atom; the candidates of one position are sorted back into
  // the order of the 27-shift scan (shift, then image), so the bonds and
  // their order are those of the plain scan.
  const bool use_grid = std::isfinite(dmax) && dmax > 0.0;
  const double reach = dmax * (1.0 + 1e-9) + 1e-9;
  // One grid per atom of the second selection, built once for all pairs.
  if (use_grid) {
    if (grids_.size() < second.size()) grids_.resize(second.size());
    for (std::size_t j = 0; j < second.size(); ++j)
      if (second[j].Images.empty()) grids_[j].usable = false;
      else
        grids_[j].build(std::span<const Vec3>(cart_second.data() + offset[j], second[j].Images.size()), cart_shift,
                        reach);
  }
  for (std::size_t i = 0; i < first.size(); ++i) {
    const Scene_Atom_Type& A = first[i];
    const std::size_t last_j = same ? std::min(i + 1, second.size()) : second.size();
    for (std::size_t j = 0; j < last_j; ++j) {
      const Scene_Atom_Type& B = second[j];
      const Vec3 own{A.Position[0] - B.Position[0], A.Position[1] - B.Position[1], A.Position[2] - B.Position[2]};
      const bool self = Vector_Length(own) <= 0.01;
      Bond_Set_Type set;
      set.First_Colour = colour ? *colour : A.Colour_;
      set.Second_Colour = colour ? *colour : B.Colour_;
      const std::size_t nq = B.Images.size();
      const Vec3* cb_all = cart_second.data() + offset[j];
      auto consider = [&](const Vec3& ca, std::size_t s, std::size_t b) {
        const Vec3& cb = cb_all[b];
        const Vec3 v{ca[0] - cb[0] - cart_shift[s][0], ca[1] - cb[1] - cart_shift[s][1],
                     ca[2] - cb[2] - cart_shift[s][2]};
        const double d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        if (dmax >= 0.0 && d2 > dmax2) return false;
        const double d = std::sqrt(d2);
        return !(d < dmin || d > dmax || !(d > 0.01));
      };
      auto record = [&](std::size_t a, std::size_t s, std::size_t b) {
        const Vec3& pb = B.Images[b];
        set.Bonds.push_back({A.Images[a], {pb[0] + shift[s][0], pb[1] + shift[s][1], pb[2] + shift[s][2]}});
      };
      Bond_Grid* grid = use_grid && grids_[j].usable ? &grids_[j] : nullptr;
      for (std::size_t a = 0; a < A.Images.size(); ++a) {
        const Vec3 ca = Cart_From_Frac(A.Images[a]);
        const std::size_t q = self ? std::min(a + 1, nq) : nq;
        if (grid == nullptr) {
          for (std::size_t s = 0; s < 27; ++s)
            for (std::size_t b = 0; b < q; ++b)
              if (consider(ca, s, b)) record(a, s, b);
          continue;
        }
        if (q == 0) continue;
        grid->found.clear();
        std::array<int, 3> c{};
        for (int k = 0; k < 3; ++k) {
          // Far outside the grid (or not finite): no bin is near.
          const double f = std::floor((ca[k] - grid->origin[k]) / grid->size);
          c[k] = f >= -2.0 && f <= grid->dims[k] + 1.0 ? static_cast<int>(f) : -2;
        }
        for (int z = std::max(c[2] - 1, 0); z <= std::min(c[2] + 1, grid->dims[2] - 1); ++z)
          for (int y = std::max(c[1] - 1, 0); y <= std::min(c[1] + 1, grid->dims[1] - 1); ++y)
            for (int x = std::max(c[0] - 1, 0); x <= std::min(c[0] + 1, grid->dims[0] - 1); ++x) {
              const std::size_t bin =
                  (static_cast<std::size_t>(z) * static_cast<std::size_t>(grid->dims[1]) + static_cast<std::size_t>(y)) *
                      static_cast<std::size_t>(grid->dims[0]) +
                  static_cast<std::size_t>(x);
              for (std::size_t t = grid->start[bin]; t < grid->start[bin + 1]; ++t) {
                const auto p = static_cast<std::size_t>(grid->items[t]);
                const std::size_t s = p / nq, b = p % nq;
                if (b < q && consider(ca, s, b)) grid->found.push_back(grid->items[t]);
              }
            }
        std::sort(grid->found.begin(), grid->found.end());
        for (const int p : grid->found) record(a, static_cast<std::size_t>(p) / nq, static_cast<std::size_t>(p) % nq);
      }
      if (set.Bonds.empty()) set.Bonds.push_back(Bond_Type{});
      sets.push_back(std::move(set));
    }
  }
  return sets;
}

}  // namespace zenthrop::viewer
