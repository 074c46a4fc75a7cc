#ifndef VIEWER_SCENE_SCENE_MODEL_H
#define VIEWER_SCENE_SCENE_MODEL_H
// The 3-D viewer's scene frame and the geometry derived from the structure:
// the scene cell (Cartesian matrices, a along x and b in the xy-plane), the
// box of fractional coordinates with its centre and size, the space group
// with its "P 1" fallback and the change flags; the images of an atom in the
// cell; and the bond search over images and the 27 neighbouring shifts.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spacegroups/symmetry_record.h"
#include "viewer/scene/scene_elements.h"
#include "viewer/scene/scene_geometry.h"

namespace zenthrop::viewer {

namespace symmetry = tavelox::symmetry;

using Matrix3 = std::array<double, 9>;  // column-major: element (row i, column j) at i + 3 j

struct Scene_Cell_Type {
  Vec3 Lengths{};
  Vec3 Angles{};  // degrees
  double Volume = 0.0;
  Matrix3 Cart_Matrix{};       // fractional to Cartesian
  Matrix3 Direction_Matrix{};  // the same for unit lengths
  Colour Colour_{0.5f, 0.5f, 0.5f, 1.0f};
  float Line_Width = 1.45f;
  bool Hidden = false;
  bool Multiple = false;
};

struct Scene_Axes_Type {
  Vec3 Position{-0.3, -0.3, -0.3};
  double Scale = 2.0;
  bool Hidden = false;
};

struct Scene_Box {
  double xmin = -0.15, xmax = 1.15, ymin = -0.15, ymax = 1.15, zmin = -0.15, zmax = 1.15;
};

// Largest number of lattice translations a rebuild of the object lists may
// walk, (trunc(max) - trunc(min) + 3) multiplied over the three axes; a box
// beyond it is refused. 100000 is a box of about 44 cells on each edge.
inline constexpr long kMaxBoxTranslations = 100000;
// Largest magnitude of a box limit.
inline constexpr double kMaxBoxLimit = 1000.0;

// One atom of the scene with its images in the cell.
struct Scene_Atom_Type {
  std::string Label;   // 10 characters, blank-padded
  std::string Symbol;  // 2 characters
  float Radius = 1.0f;
  float Auxiliary = 0.5f;
  Colour Colour_{};
  Vec3 Position{};
  int Multiplicity = 0;
  bool Colour_From_Table = true;
  std::vector<Vec3> Images;
};

// The bonds of one pair of atoms: first ends (an atom of the first selection)
// and second ends (lattice shift included), fractional.
struct Bond_Type {
  Vec3 First{};
  Vec3 Second{};
};
struct Bond_Set_Type {
  Colour First_Colour{};
  Colour Second_Colour{};
  std::vector<Bond_Type> Bonds;  // one all-zero bond when the pair has none in range
};

// Blank-padded or cut to n characters.
std::string Padded(std::string_view text, std::size_t n);

// A label in its field of ten, followed by a blank when it fills it, so that
// the next item stays apart on reading; a label holding a blank, a comma or
// a tab goes in double quotes (the reader splits words there), then in its
// field whole.
std::string Label_Field(std::string_view label);

// Each coordinate v becomes (v + 10) - floor(v + 10).
Vec3 Reduce_To_Unit_Cell(const Vec3& v) noexcept;

class Scene {
 public:
  Scene() = default;

  // Box limits, checked: non-finite limits, limits beyond kMaxBoxLimit or a
  // box whose translations exceed kMaxBoxTranslations are refused (false,
  // the box unchanged, Message() tells why).
  bool Set_Scene_Box(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax);
  void Reset_Scene_Box();
  // Ignored when any length or angle is 0 or negative.
  void Set_Scene_Cell(const Vec3& lengths, const Vec3& angles);
  // A symbol (or generator list) the library rejects gives "P 1" and false.
  bool Set_Scene_Space_Group(std::string_view symbol, std::span<const std::string> generators = {}, bool fixed = false);
  void Reset_Scene_Space_Group();

  Vec3 Cart_From_Frac(const Vec3& f) const noexcept;
  Vec3 Cart_From_Frac_Int(int i, int j, int k) const noexcept;
  bool Inside_Box(const Vec3& f);
  // Up to three segments through p parallel to the axes whose flag is set.
  std::array<Vec3, 6> Box_Lines(const Vec3& p, bool along_x, bool along_y, bool along_z);

  // The translation ranges of the object lists: from trunc(min) - 1 to
  // trunc(max) + upper_extra on each axis.
  struct Translation_Range {
    std::array<int, 3> lo{}, hi{};
  };
  Translation_Range Translations(int upper_extra);

  const std::optional<Scene_Cell_Type>& Cell() const noexcept { return cell_; }
  const std::optional<Scene_Axes_Type>& Axes() const noexcept { return axes_; }
  // The toolbar's switches of the cell (nothing before a cell exists).
  void Set_Cell_Hidden(bool flag) noexcept {
    if (cell_) cell_->Hidden = flag;
  }
  void Set_Cell_Multiple(bool flag) noexcept {
    if (cell_) cell_->Multiple = flag;
  }
  // The colour of the cell's edges (the list is compiled anew).
  void Set_Cell_Colour(const Colour& colour) noexcept {
    if (!cell_) return;
    cell_->Colour_ = colour;
    Cell_Changed = true;
  }
  const std::optional<Scene_Box>& Box() const noexcept { return box_; }
  const symmetry::SpaceGroup_Type& Space_Group();
  bool Has_Space_Group() const noexcept { return has_group_; }
  // The group as it stands (meaningful when Has_Space_Group()).
  const symmetry::SpaceGroup_Type& Group() const noexcept { return group_; }
  const Vec3& Box_Centre() const noexcept { return box_centre_; }
  double Scene_Size() const noexcept { return scene_size_; }
  const std::string& Message() const noexcept { return message_; }
  void Set_Axes_Hidden(bool flag) noexcept {
    if (axes_) axes_->Hidden = flag;
  }

  bool Molecule_Mode = false;
  bool Box_Changed = false;
  bool Cell_Changed = false;
  bool Symmetry_Changed = false;
  void Clear_Change_Flags() noexcept { Box_Changed = Cell_Changed = Symmetry_Changed = false; }

  // Fills a record: position reduced into the cell outside Molecule_Mode,
  // images as Expand_Atom_Positions.
  void Set_Atom_Record(std::string_view label, std::string_view symbol, const Vec3& position, float auxiliary,
                       float radius, const Colour& colour, Scene_Atom_Type& record);
  // Distinct images of the stored position under the space group, reduced
  // into the cell; coordinates below 1e-4 raised to 1e-4; an image within a
  // summed difference of 2e-4 of an earlier one, measured across the cell
  // edges, is dropped.
  void Expand_Atom_Positions(Scene_Atom_Type& record);

  // One set per pair of atoms visited; bonds with dmin <= d <= dmax, d > 0.01.
  std::vector<Bond_Set_Type> Search_Bonds(std::span<const Scene_Atom_Type> first,
                                          std::span<const Scene_Atom_Type> second, double dmin, double dmax,
                                          bool by_species, const std::optional<Colour>& colour = std::nullopt) const;

 private:
  void update_centre_and_size();
  std::optional<Scene_Cell_Type> cell_;
  std::optional<Scene_Axes_Type> axes_;
  std::optional<Scene_Box> box_;
  symmetry::SpaceGroup_Type group_;
  bool has_group_ = false;
  Vec3 box_centre_{};
  double scene_size_ = 0.0;
  std::string message_;
  std::vector<Vec3> raw_images_;  // scratch of Expand_Atom_Positions
  // Scratch of the bond search: the Cartesian images of the whole second
  // selection binned once per search, and the bonds found for one atom of
  // the first selection before they are put into the order of the scan.
  struct Bond_Grid {
    // False (the plain scan) when a point or the extent is not finite or the
    // coordinates are too large for bins of this width.
    bool build(double reach);
    std::vector<Vec3> cart;           // image b of atom j at cart[offset[j] + b]
    std::vector<std::size_t> offset;  // size: atoms + 1
    std::vector<std::uint32_t> atom_of;
    std::vector<std::size_t> start;    // per bin: its first entry in items; one more at the end
    std::vector<std::uint32_t> items;  // indices into cart, bin after bin
    std::vector<std::size_t> bin_of;
    // ((second atom * first images + first image) * 27 + shift) * most second images + second image
    std::vector<std::uint64_t> found;
    Vec3 origin{};
    double size = 1.0;
    std::array<int, 3> dims{};
  };
  mutable Bond_Grid grid_;
};

}  // namespace zenthrop::viewer

#endif
