#ifndef VIEWER_SCENE_SCENE_OBJECTS_H
#define VIEWER_SCENE_SCENE_OBJECTS_H
// The drawn side of the scene: the sphere primitive with its quality
// settings, the atom objects with their display lists and group list, the
// view state (orientation, zoom, translation, drags) and the frame.

#include <complex>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/gl_backend.h"
#include "viewer/scene/scene_hull.h"
#include "viewer/scene/scene_model.h"

namespace zenthrop::viewer {

struct View_State_Type {
  Quaternion Orientation = kIdentityQuaternion;
  Matrix4 View_Matrix = Quaternion_To_Matrix(kIdentityQuaternion);
  std::array<int, 2> Translation{0, 0};
  double Zoom = 1.0;
  int Area_Width = 0, Area_Height = 0;
  int Mouse_Mode = 1;  // 1 rotate, 2 zoom, other translate
  bool Dragging = false;
  int Previous_X = 0, Previous_Y = 0;
  Vec3 Trackball_Start{};
  std::array<float, 4> Ambient{0.05f, 0.05f, 0.05f, 1.0f};
  std::array<float, 4> Lamp_Colour{0.9f, 0.9f, 0.9f, 1.0f};
  std::array<float, 4> Lamp_Position{0.0f, 0.0f, 50.0f, 0.0f};
  std::array<float, 4> Specular{1.0f, 1.0f, 1.0f, 1.0f};
  int Shininess = 80;
};

struct Atom_Object_Type {
  Scene_Atom_Type Atom;
  bool Hidden = false;
  unsigned List = 0;
};

struct Bond_Group_Type {
  std::string Label1, Label2;  // 10 characters; the padded symbols of a group by species
  double Dmin = 0.0, Dmax = 0.0;
  bool By_Species = false;
  bool Colour_Given = false;
  float Radius = 1.0f;
  std::vector<Bond_Set_Type> Sets;
  bool Hidden = false;
  unsigned List = 0;
};

// The bond ends kept as vertices of one position's polyhedron. A position
// with more is no coordination polyhedron, and the hull's time grows with
// the square of its points (a file of a few lines asking bonds of 5 A in a
// cell of 1 A gives thousands): the ends past this number are left out, and
// Add_Polyhedra says so.
inline constexpr std::size_t kMaxPolyhedronVertices = 1000;

// The coordination polyhedra of one central atom: per image position its own
// vertices (the far ends of the bonds that start there) and display list.
struct Polyhedron_Type {
  Colour Colour_{};
  std::array<float, 3> Edge_Colour{0.0f, 0.0f, 0.0f};
  float Line_Width = 1.0f;
  bool Draw_Edges = true;
  std::vector<Vec3> Centres;                // fractional
  std::vector<std::vector<Vec3>> Vertices;  // per position, fractional
  std::vector<unsigned> Lists;              // per position
};

struct Polyhedra_Object_Type {
  std::string Label;  // 10 characters
  std::vector<Polyhedron_Type> Polyhedra;
  bool Hidden = false;
  unsigned List = 0;
};

// The settings of the display primitives and the quality stored for the
// return from the coarse primitives of a drag.
struct Arrow_Settings {
  double Sphere_Radius = 0.3;
  int Sphere_Quality = 20;
  double Cylinder_Radius = 0.05;
  int Cylinder_Slices = 20, Cylinder_Stacks = 1;
  double Shaft_Radius = 0.07;
  double Head_Radius = 0.27;
  double Shaft_Fraction = 0.7;
  double Offset = -0.5;  // 0 after ARROW_DISP: the arrow starts at the atom
  int Arrow_Slices = 20, Arrow_Stacks = 1;
  int Stored_Sphere = 20, Stored_Cylinder_Slices = 20, Stored_Cylinder_Stacks = 1, Stored_Arrow_Slices = 20,
      Stored_Arrow_Stacks = 1;
};

// One line of the dialog's bond list and the fields of one bond group.
struct Bond_Group_Fields {
  std::string Label1, Label2;
  double Dmin = 0.0, Dmax = 2.0;
  float Radius = 1.0f;
  bool By_Species = true, Colour_Given = true, Hidden = false;
  Colour Colour_{1.0f, 1.0f, 1.0f, 1.0f};
};

// One Fourier term of a magnetic atom: its propagation vector (column of
// the scene's table, from 1), its set of magnetic operators (from 1), its
// coefficient along a, b, c, its phase in cycles, its coefficient at every
// image and its colour.
using Complex3 = std::array<std::complex<float>, 3>;
struct Moment_Term_Type {
  int K_Index = 1;
  int Set_Index = 1;
  Complex3 Coefficient{};
  float Phase = 0.0f;
  std::vector<Complex3> Image_Coefficients;
  Colour Colour_{};
};

struct Magnetic_Object_Type {
  std::string Label;   // 10 characters
  std::string Symbol;  // 2 characters
  Vec3 Position{};     // reduced into the cell
  std::vector<Vec3> Images;
  std::vector<Moment_Term_Type> Terms;
  bool Hidden = false;
  bool Grouped = false;
  bool Envelope = false;
  Colour Envelope_Colour{0.4f, 0.4f, 0.0f, 0.5f};
  bool Rim = false;
  Colour Rim_Colour{0.0f, 0.4f, 0.0f, 1.0f};
  float Rim_Width = 1.0f;
  float Scale = 1.0f;
  unsigned List_Base = 0;
  int List_Count = 0;  // 1, N + 1 or 2N + 1
};

// The magnetic symmetry of the scene: lattice letter (0 when unset), the
// propagation vectors, the operator texts and per operator the texts of its
// magnetic-operator sets.
struct Magnetic_Symmetry_Type {
  char Lattice = 0;
  std::vector<Vec3> Propagation_Vectors;
  bool Has_Vectors = false;
  std::vector<std::string> Operators;
  std::vector<std::vector<std::string>> Magnetic_Operators;  // [operator][set]
  int Sets = 0;
  bool Has_Operators = false;
};

// A magnetic atom to be made: its terms as the file gives them.
struct Magnetic_Atom_Request {
  std::string Label, Symbol;
  Vec3 Position{};
  struct Term {
    int K_Index = 1, Set_Index = 1;
    Complex3 Coefficient{};
    float Phase = 0.0f;
    Colour Colour_{};
  };
  std::vector<Term> Terms;
  float Scale = 1.0f;
  bool Hidden = false, Grouped = false;
  std::optional<bool> Envelope;
  std::optional<Colour> Envelope_Colour;
  std::optional<bool> Rim;
  std::optional<Colour> Rim_Colour;
  std::optional<float> Rim_Width;
};

// The moment rotation and phase of a magnetic-operator text: three moment
// components, then after a fourth comma the phase in cycles, a real or a
// fraction (0 when there is none); false with the reason when either cannot
// be read. The scene reads its operators so, and the file reader names the
// line of one it cannot use.
bool Read_Magnetic_Operator_Text(const std::string& text, tavelox::Mat3<int>& rot, float& psi, std::string& why);

class Scene_Objects {
 public:
  Scene_Objects(Scene& model, platform::gl::Backend& gl) : model_(model), gl_(gl) {}

  // Primitives: the sphere, the bond cylinder along x from 0 to 1, the
  // moment arrow (unit length along x, from the offset) and the axis arrow.
  void Build_Atom_Sphere();
  void Build_Moment_Arrow();
  void Build_Axis_Arrow();
  // Coarse sphere, cylinder and arrow for a drag; the stored quality back.
  void Use_Fast_Primitives();
  void Restore_Primitive_Quality();
  // Only 6..60 is taken; false (nothing changed) otherwise.
  bool Set_Primitive_Quality(int n);
  // Shaft radius n/100 for n >= 5; head radius n/100 for n >= 5 and not below
  // the shaft; head length n percent for 5 <= n <= 95. false: nothing changed.
  bool Set_Arrow_Shaft_Radius(int n);
  bool Set_Arrow_Head_Radius(int n);
  bool Set_Arrow_Head_Length(int n);
  // The offset shows when the arrow is next made.
  void Set_Arrow_Offset(double offset) noexcept { settings_.Offset = offset; }
  const Arrow_Settings& Settings() const noexcept { return settings_; }
  int Sphere_Quality() const noexcept { return settings_.Sphere_Quality; }
  unsigned Sphere_List() const noexcept { return sphere_list_; }
  unsigned Arrow_List() const noexcept { return arrow_list_; }
  unsigned Axis_Arrow_List() const noexcept { return axis_arrow_list_; }

  // Atom objects; positions count from 1.
  void Add_Atom(std::string_view label, std::string_view symbol, const Vec3& position, float auxiliary, float radius,
                bool hidden, const std::optional<Colour>& colour = std::nullopt);
  void Remove_Atom(int n);
  void Make_Atom_Group_List();
  void Build_Atom_List(Atom_Object_Type& object);
  void Rebuild_Atom_Lists();
  void Draw_Atoms();
  void Set_All_Atoms_Hidden(bool flag);
  void Set_Hydrogens_Hidden(bool flag);
  std::vector<Scene_Atom_Type> Find_Atoms_By_Label(std::string_view label) const;
  std::vector<Scene_Atom_Type> Find_Atoms_By_Symbol(std::string_view symbol) const;
  void Free_Atoms();
  // The atoms dialog's list box: "symbol label" per atom (13 characters) and
  // "-New atom-   " last.
  std::vector<std::string> Atom_List_Entries() const;
  // The n-th atom; defaults (label "???", symbol "??", radius 1, colour 0,
  // multiplicity 0, colour from table) when there is none.
  Atom_Object_Type Get_Atom(int n) const;
  struct Atom_Changes {
    std::optional<std::string> Label, Symbol;
    std::optional<Vec3> Position;
    std::optional<float> Auxiliary, Radius;
    std::optional<bool> Hidden;
    std::optional<Colour> Colour_;
    bool Colour_From_Table = false;  // the table colour of the current symbol
  };
  // Changes the n-th atom; the display list is rebuilt only when position,
  // radius or colour change.
  void Set_Atom(int n, const Atom_Changes& changes);
  const std::vector<Atom_Object_Type>& Atoms() const noexcept { return atoms_; }
  std::optional<unsigned> Atom_Group_List() const noexcept { return atom_group_; }

  // Bond groups: the search runs once when a group is added; false (no group)
  // when either selection is empty.
  bool Add_Bond_Group(std::string_view label1, std::string_view label2, double dmin, double dmax, float radius,
                      bool hidden, const std::optional<Colour>& colour = std::nullopt);
  bool Add_Connection_Group(std::string_view symbol1, std::string_view symbol2, double dmin, double dmax,
                            float radius, bool hidden, const std::optional<Colour>& colour = std::nullopt);
  void Remove_Bond_Group(int n);
  void Make_Bond_Group_List();
  void Build_Bond_List(Bond_Group_Type& group);
  void Draw_Bonds();
  // Recompiles every group's list when the box changed.
  void Rebuild_Bond_Lists();
  void Set_All_Bonds_Hidden(bool flag);
  // The dialog's bond list box: "label1--label2" per group (22 characters) and
  // "-New bond-" last.
  std::vector<std::string> Bond_List_Entries() const;
  // The n-th group; labels "???", dmin 0, dmax 2, radius 1, by species and
  // colour given, colour white when there is none.
  Bond_Group_Fields Get_Bond_Group(int n) const;
  void Free_Bond_Groups();
  // Copies of the sets of every group whose first label is label, whose second
  // differs from it and whose dmin is below Max_Connection_Distance.
  std::vector<Bond_Set_Type> Bond_Sets_Of_Label(std::string_view label) const;
  const std::vector<Bond_Group_Type>& Bond_Groups() const noexcept { return bonds_; }
  std::optional<unsigned> Bond_Group_List() const noexcept { return bond_group_; }
  unsigned Cylinder_List() const noexcept { return cylinder_list_; }
  void Build_Bond_Cylinder();
  double Max_Connection_Distance = 1.9;

  // The cell edges, one cell or one per lattice point of the box; the list is
  // compiled at the first draw after the cell changed.
  void Draw_Cell();
  unsigned Cell_List() const noexcept { return cell_list_; }
  // The three axis arrows with their letters at the axes' position.
  void Draw_Axes();
  unsigned Axes_List() const noexcept { return axes_list_; }

  // The lines of the structure-viewer file: one ATOM line per atom, one BOND
  // or CONN line per bond group, one POLY line per polyhedron record.
  void Write_Atom_Lines(std::ostream& out) const;
  void Write_Bond_Lines(std::ostream& out) const;
  void Write_Poly_Lines(std::ostream& out) const;

  // Polyhedra around every image of each central atom from the bond sets
  // (bonds whose first end is at the position); found is true when any
  // position has a vertex. Each position's hull is compiled into its list.
  // A position keeps at most kMaxPolyhedronVertices bond ends, the first
  // ones; Polyhedra_Clipped() tells whether the last build left any out.
  std::vector<Polyhedron_Type> Build_Polyhedra(std::span<const Scene_Atom_Type> centres,
                                               std::span<const Bond_Set_Type> sets, bool& found, bool draw_edges,
                                               const std::array<float, 3>& edge_colour, float line_width,
                                               const std::optional<Colour>& colour = std::nullopt);
  bool Polyhedra_Clipped() const noexcept { return polyhedra_clipped_; }
  // A polyhedra request for the atoms of a label: the bond sets of the label
  // and of each central atom's species; false (nothing added) when nothing
  // was found. When a position had more bond ends than a polyhedron keeps,
  // message (if given) says so; otherwise it is left as it is.
  bool Add_Polyhedra(std::string_view label, bool hidden, const std::optional<Colour>& colour = std::nullopt,
                     bool draw_edges = true, const std::array<float, 3>& edge_colour = {0.0f, 0.0f, 0.0f},
                     float line_width = 1.0f, std::string* message = nullptr);
  void Remove_Polyhedra(int n);
  void Make_Polyhedra_Group_List();
  void Build_Polyhedra_List(Polyhedra_Object_Type& node);
  void Draw_Polyhedra();
  void Free_All_Polyhedra();
  const std::vector<Polyhedra_Object_Type>& Polyhedra() const noexcept { return polyhedra_; }
  std::optional<unsigned> Polyhedra_Group_List() const noexcept { return polyhedra_group_; }
  // Releases the display lists of the records.
  void Free_Polyhedra(std::vector<Polyhedron_Type>& records);
  const Convex_Hull& Last_Hull() const noexcept { return hull_; }

  // Magnetic symmetry and magnetic atoms.
  void Store_Magnetic_Symmetry(char lattice, std::span<const Vec3> vectors, std::span<const std::string> operators,
                               const std::vector<std::vector<std::string>>& magnetic_operators, int sets);
  void Free_Magnetic_Symmetry();
  void Add_Propagation_Vector(const Vec3& k);
  // Outside the table: nothing (false).
  bool Remove_Propagation_Vector(int n);
  bool Replace_Propagation_Vector(int n, const Vec3& k);
  const Magnetic_Symmetry_Type& Magnetic_Symmetry() const noexcept { return magnetic_symmetry_; }
  // Images over centrings (outer) and operators (inner) and the coefficients
  // of every term at every image. A term whose vector or set is not stored,
  // or an operator text that cannot be read, makes nothing (false; the
  // message says which).
  bool Add_Magnetic_Atom(const Magnetic_Atom_Request& request, std::string* message = nullptr);
  void Remove_Magnetic_Atom(int n);
  void Set_Magnetic_Atoms_Hidden(bool flag);
  void Make_Magnetic_Group_List();
  void Rebuild_Magnetic_Lists();
  void Build_Moment_Lists(Magnetic_Object_Type& object);
  void Draw_Magnetic_Atoms();
  void Free_Magnetic_Atoms();
  const std::vector<Magnetic_Object_Type>& Magnetic_Atoms() const noexcept { return magnetic_; }
  std::optional<unsigned> Magnetic_Group_List() const noexcept { return magnetic_group_; }
  // The moment of one term at image i (from 0) in the lattice translation t,
  // along a, b, c: Re(S exp(-i beta)), beta = 2 pi (k.t + phase).
  Vec3 Term_Moment(const Moment_Term_Type& term, std::size_t image, const std::array<int, 3>& t) const;
  // The 201 points of the envelope of image i around the atom, Cartesian
  // with the cell's unit directions (as given without a cell).
  std::vector<Vec3> Envelope_Points(const Magnetic_Object_Type& object, std::size_t image) const;
  // The magnetic block of the structure-viewer file and the moment report.
  void Write_Magnetic_Block(std::ostream& out) const;
  void Write_Moment_List(std::ostream& out);
  // The report into a file (temp.dat): written under a temporary name and
  // renamed when complete; false with the message when it cannot be.
  bool Write_Moment_File(const std::string& path, std::string& message);

  // Deletes every display list of the scene (objects, groups, primitives,
  // cell) while the context still exists, before the scene or the context goes.
  void Release_All_Lists();

  // View and frame.
  View_State_Type View;
  Colour Background_Colour{0.9f, 0.9f, 0.9f, 1.0f};
  void Init_Graphics();
  // View_Matrix := identity.
  void Reset_View_Matrices();
  void Draw_Scene();
  void Start_Drag(int x, int y);
  void Step_Drag(int x, int y);
  void End_Drag();

 private:
  Scene& model_;
  platform::gl::Backend& gl_;
  Arrow_Settings settings_;
  unsigned sphere_list_ = 0;
  unsigned arrow_list_ = 0;
  unsigned axis_arrow_list_ = 0;
  unsigned axes_list_ = 0;
  bool axes_list_built_ = false;
  void compile_axes();
  void compile_cell();
  std::vector<Atom_Object_Type> atoms_;
  std::optional<unsigned> atom_group_;
  Convex_Hull hull_;
  std::vector<Bond_Group_Type> bonds_;
  std::optional<unsigned> bond_group_;
  unsigned cylinder_list_ = 0;
  std::vector<Polyhedra_Object_Type> polyhedra_;
  std::optional<unsigned> polyhedra_group_;
  unsigned cell_list_ = 0;
  bool cell_list_built_ = false;
  bool add_group(std::string_view l1, std::string_view l2, std::vector<Scene_Atom_Type> first,
                 std::vector<Scene_Atom_Type> second, double dmin, double dmax, float radius, bool hidden,
                 bool by_species, const std::optional<Colour>& colour);
  std::vector<Vec3> cartesian_;  // scratch of Build_Polyhedra
  bool polyhedra_clipped_ = false;
  Magnetic_Symmetry_Type magnetic_symmetry_;
  std::vector<Magnetic_Object_Type> magnetic_;
  std::optional<unsigned> magnetic_group_;
  void draw_moment_arrow(const Vec3& m, float scale, const Colour& colour);
  Vec3 to_cartesian_direction(const Vec3& m) const noexcept;
  void fill_envelope(const Magnetic_Object_Type& o, std::size_t image, std::vector<Vec3>& points) const;
  std::vector<Vec3> envelope_;  // scratch of Build_Moment_Lists
};

}  // namespace zenthrop::viewer

#endif
