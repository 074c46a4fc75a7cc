/*
 * Turns the atoms, bonds, cell edges and polyhedra of a crystal scene into GL display lists and
 * draws the frame from them. Atoms, bond groups and polyhedra each own a list, and a group list
 * per kind calls the lists of those not hidden, by number. An object's list can therefore be
 * recompiled without touching its group list, while a change of Hidden needs only the group list.
 * The Draw methods recompile when the model's change flags are set, and Draw_Scene clears those
 * flags after the last of them. Bonds are searched among the atoms present when a group is added,
 * and polyhedra are made from the bonds present then, so the order is atoms, bonds, polyhedra.
 */
#include "viewer/scene/scene_objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewer/scene/scene_text.h"

namespace zenthrop::viewer {

namespace gl = platform::gl;

void Scene_Objects::Add_Atom(std::string_view label, std::string_view symbol, const Vec3& position, float auxiliary,
                             float radius, bool hidden, const std::optional<Colour>& colour) {
  // One sphere list serves all atoms. It must exist before Build_Atom_List runs, because each
  // atom's list records a call to its number.
  if (atoms_.empty() && sphere_list_ == 0) Build_Atom_Sphere();
  if (!model_.Has_Space_Group()) model_.Reset_Scene_Space_Group();
  Atom_Object_Type object;
  const std::string sym = Padded(symbol, 2);
  model_.Set_Atom_Record(label, sym, position, auxiliary, radius, colour ? *colour : Element_Color(sym),
                         object.Atom);
  // Remembers whether the colour came from the element table or from the caller; Set_Atom keeps
  // this mark in step when the colour changes later.
  object.Atom.Colour_From_Table = !colour.has_value();
  object.Hidden = hidden;
  object.List = gl_.gen_lists(1);
  // The object is stored first and then compiled through a reference to the stored element, so
  // images that Build_Atom_List expands end up in atoms_ and not in a local copy.
  atoms_.push_back(std::move(object));
  Build_Atom_List(atoms_.back());
  Make_Atom_Group_List();
}

// n counts from 1 and a number outside the list is ignored. Atoms after n move down by one, so
// numbers a caller has kept for them no longer fit.
void Scene_Objects::Remove_Atom(int n) {
  if (n < 1 || n > static_cast<int>(atoms_.size())) return;
  const auto it = atoms_.begin() + (n - 1);
  gl_.delete_lists(it->List, 1);
  atoms_.erase(it);
}

void Scene_Objects::Make_Atom_Group_List() {
  if (atoms_.empty()) return;
  // The list number is made once and reused, so later calls replace the contents under the same
  // number.
  if (!atom_group_) atom_group_ = gl_.gen_lists(1);
  gl_.new_list(*atom_group_, false);
  for (const Atom_Object_Type& a : atoms_)
    if (!a.Hidden) gl_.call_list(a.List);
  gl_.end_list();
}

// Compiles one sphere for every place the atom occupies in the box: each symmetry image, in
// fractional coordinates, is shifted by whole cells, tested against the box and only then
// converted to Cartesian.
void Scene_Objects::Build_Atom_List(Atom_Object_Type& object) {
  // Translations and Inside_Box below depend on the box, so one is set up when the model has none.
  if (!model_.Box()) model_.Reset_Scene_Box();
  // After a symmetry change the stored images are out of date and must be worked out again before
  // they are drawn.
  if (model_.Symmetry_Changed) model_.Expand_Atom_Positions(object.Atom);
  const Scene_Atom_Type& a = object.Atom;
  gl_.new_list(object.List, false);
  gl_.material(gl::MaterialParameter::Ambient, a.Colour_.data());
  gl_.material(gl::MaterialParameter::Diffuse, a.Colour_.data());
  // GL applies the last transform first: the shared sphere is scaled about its own centre and then
  // moved to the atom. Radius is therefore a factor on the size of the shared sphere.
  auto sphere_at = [&](const Vec3& p) {
    const Vec3 c = model_.Cart_From_Frac(p);
    gl_.push_matrix();
    gl_.translate(c[0], c[1], c[2]);
    gl_.scale(a.Radius, a.Radius, a.Radius);
    gl_.call_list(sphere_list_);
    gl_.pop_matrix();
  };
  // A molecule shows each atom once, at its first image, with no cell translations and no box
  // test.
  if (model_.Molecule_Mode) {
    if (!a.Images.empty()) sphere_at(a.Images.front());
  } else {
    const Scene::Translation_Range r = model_.Translations(1);
    for (int tx = r.lo[0]; tx <= r.hi[0]; ++tx)
      for (int ty = r.lo[1]; ty <= r.hi[1]; ++ty)
        for (int tz = r.lo[2]; tz <= r.hi[2]; ++tz)
          for (const Vec3& im : a.Images) {
            // With an image at x = 0.25 and shifts of -1 to 1 the candidates are -0.75, 0.25 and
            // 1.25; a box from 0 to 1 keeps only 0.25.
            const Vec3 p{im[0] + tx, im[1] + ty, im[2] + tz};
            if (model_.Inside_Box(p)) sphere_at(p);
          }
  }
  gl_.end_list();
}

void Scene_Objects::Rebuild_Atom_Lists() {
  for (Atom_Object_Type& a : atoms_) Build_Atom_List(a);
}

void Scene_Objects::Draw_Atoms() {
  // The flags are only read here. Draw_Bonds and Draw_Polyhedra test the same ones later in the
  // frame, so clearing them at this point would leave those lists out of date.
  if (model_.Box_Changed || model_.Cell_Changed || model_.Symmetry_Changed) Rebuild_Atom_Lists();
  if (atom_group_) gl_.call_list(*atom_group_);
}

void Scene_Objects::Set_All_Atoms_Hidden(bool flag) {
  if (atoms_.empty()) return;
  for (Atom_Object_Type& a : atoms_) a.Hidden = flag;
  Make_Atom_Group_List();
}

// Symbols are stored padded to two characters, so the comparison with "H " and "D " takes hydrogen
// and deuterium but not "He" or "Dy".
void Scene_Objects::Set_Hydrogens_Hidden(bool flag) {
  for (Atom_Object_Type& a : atoms_)
    if (a.Atom.Symbol == "H " || a.Atom.Symbol == "D ") a.Hidden = flag;
  Make_Atom_Group_List();
}

// The key is padded to the stored width of 10 so that a short label compares equal. The result
// holds copies in atom order, several if the label is repeated, and changing them does not alter
// the scene.
std::vector<Scene_Atom_Type> Scene_Objects::Find_Atoms_By_Label(std::string_view label) const {
  std::vector<Scene_Atom_Type> out;
  const std::string key = Padded(label, 10);
  for (const Atom_Object_Type& a : atoms_)
    if (a.Atom.Label == key) out.push_back(a.Atom);
  return out;
}

std::vector<Scene_Atom_Type> Scene_Objects::Find_Atoms_By_Symbol(std::string_view symbol) const {
  std::vector<Scene_Atom_Type> out;
  const std::string key = Padded(symbol, 2);
  for (const Atom_Object_Type& a : atoms_)
    if (a.Atom.Symbol == key) out.push_back(a.Atom);
  return out;
}

// The shared sphere list is kept, so a later Add_Atom finds it non-zero and does not build it
// again.
void Scene_Objects::Free_Atoms() {
  for (const Atom_Object_Type& a : atoms_) gl_.delete_lists(a.List, 1);
  atoms_.clear();
  atom_group_.reset();
}

// Common part of Add_Bond_Group and Add_Connection_Group, which differ in how the atoms are
// selected and in by_species. A true result means that the group was stored, not that a bond was
// found.
bool Scene_Objects::add_group(std::string_view l1, std::string_view l2, std::vector<Scene_Atom_Type> first,
                              std::vector<Scene_Atom_Type> second, double dmin, double dmax, float radius,
                              bool hidden, bool by_species, const std::optional<Colour>& colour) {
  if (first.empty() || second.empty()) return false;
  Bond_Group_Type g;
  // The search runs only here. Later rebuilds read g.Sets and place the same fractional bonds
  // again under the current box and cell.
  g.Sets = model_.Search_Bonds(first, second, dmin, dmax, by_species, colour);
  if (bonds_.empty() && cylinder_list_ == 0) Build_Bond_Cylinder();
  // For a group by species l1 is a two-character symbol, so "C" is stored as C and nine blanks.
  // Add_Polyhedra pads symbols to the same width to find these groups.
  g.Label1 = Padded(l1, 10);
  g.Label2 = Padded(l2, 10);
  g.Dmin = dmin;
  g.Dmax = dmax;
  g.By_Species = by_species;
  g.Colour_Given = colour.has_value();
  g.Radius = radius;
  g.Hidden = hidden;
  g.List = gl_.gen_lists(1);
  bonds_.push_back(std::move(g));
  Build_Bond_List(bonds_.back());
  Make_Bond_Group_List();
  return true;
}

bool Scene_Objects::Add_Bond_Group(std::string_view label1, std::string_view label2, double dmin, double dmax,
                                   float radius, bool hidden, const std::optional<Colour>& colour) {
  return add_group(label1, label2, Find_Atoms_By_Label(label1), Find_Atoms_By_Label(label2), dmin, dmax, radius,
                   hidden, false, colour);
}

bool Scene_Objects::Add_Connection_Group(std::string_view symbol1, std::string_view symbol2, double dmin,
                                         double dmax, float radius, bool hidden, const std::optional<Colour>& colour) {
  return add_group(Padded(symbol1, 2), Padded(symbol2, 2), Find_Atoms_By_Symbol(symbol1),
                   Find_Atoms_By_Symbol(symbol2), dmin, dmax, radius, hidden, true, colour);
}

void Scene_Objects::Remove_Bond_Group(int n) {
  if (n < 1 || n > static_cast<int>(bonds_.size())) return;
  const auto it = bonds_.begin() + (n - 1);
  gl_.delete_lists(it->List, 1);
  bonds_.erase(it);
}

void Scene_Objects::Make_Bond_Group_List() {
  if (bonds_.empty()) return;
  if (!bond_group_) bond_group_ = gl_.gen_lists(1);
  gl_.new_list(*bond_group_, false);
  for (const Bond_Group_Type& g : bonds_)
    if (!g.Hidden) gl_.call_list(g.List);
  gl_.end_list();
}

// Draws each bond as two cylinders that meet at its middle, one in the colour of each end, for
// every cell translation that keeps both ends in the box.
void Scene_Objects::Build_Bond_List(Bond_Group_Type& group) {
  if (!model_.Box()) model_.Reset_Scene_Box();
  const Scene::Translation_Range r = model_.Translations(0);
  gl_.new_list(group.List, false);
  // The shared cylinder runs along x from 0 to 1. Read from the last call back, it is stretched to
  // half the bond length and to the group's radius, tilted about y, turned about z and moved to
  // its start. The minus sign makes a positive ang[2] lift the cylinder towards +z.
  auto half = [&](const Vec3& from, const Vec3& d, double length, const Colour& c) {
    const Vec3 ang = Vector_Angles(d);
    gl_.push_matrix();
    gl_.translate(from[0], from[1], from[2]);
    gl_.rotate(ang[1], 0.0, 0.0, 1.0);
    gl_.rotate(-ang[2], 0.0, 1.0, 0.0);
    gl_.material(gl::MaterialParameter::Ambient, c.data());
    gl_.material(gl::MaterialParameter::Diffuse, c.data());
    gl_.scale(length / 2.0, group.Radius, group.Radius);
    gl_.call_list(cylinder_list_);
    gl_.pop_matrix();
  };
  for (const Bond_Set_Type& set : group.Sets) {
    // A pair without bonds holds one all-zero bond, of length 0 in every
    // translation: nothing to draw, and most sets of a large group are such.
    if (set.Bonds.size() == 1 && set.Bonds[0].First == set.Bonds[0].Second) continue;
    for (int tx = r.lo[0]; tx <= r.hi[0]; ++tx)
      for (int ty = r.lo[1]; ty <= r.hi[1]; ++ty)
        for (int tz = r.lo[2]; tz <= r.hi[2]; ++tz)
          for (const Bond_Type& b : set.Bonds) {
            const Vec3 p{b.First[0] + tx, b.First[1] + ty, b.First[2] + tz};
            const Vec3 q{b.Second[0] + tx, b.Second[1] + ty, b.Second[2] + tz};
            // Both ends must be inside, so a bond that crosses the face of the box is left out
            // whole and not cut.
            if (!model_.Inside_Box(p) || !model_.Inside_Box(q)) continue;
            // Skips bonds of zero length, which have no direction to turn the cylinder to. Written
            // as a negated comparison, the test also drops a length that is not a number.
            if (!(Vector_Length({p[0] - q[0], p[1] - q[1], p[2] - q[2]}) > 0.0)) continue;
            const Vec3 pc = model_.Cart_From_Frac(p), qc = model_.Cart_From_Frac(q);
            // For ends at x = 0 and x = 2 the length is 2 and the middle is 1: the first half
            // covers 0 to 1 and the second, starting at the middle with the same direction, 1 to
            // 2.
            const Vec3 mc{(pc[0] + qc[0]) / 2, (pc[1] + qc[1]) / 2, (pc[2] + qc[2]) / 2};
            const Vec3 d{qc[0] - pc[0], qc[1] - pc[1], qc[2] - pc[2]};
            const double length = Vector_Length(d);
            half(pc, d, length, set.First_Colour);
            half(mc, d, length, set.Second_Colour);
          }
  }
  gl_.end_list();
}

void Scene_Objects::Rebuild_Bond_Lists() {
  if (model_.Box_Changed)
    for (Bond_Group_Type& g : bonds_) Build_Bond_List(g);
}

void Scene_Objects::Draw_Bonds() {
  // Bond ends are stored as fractions, so a new cell changes their Cartesian places and the
  // cylinders' lengths and angles although the sets stay the same.
  if (model_.Box_Changed || model_.Cell_Changed || model_.Symmetry_Changed)
    for (Bond_Group_Type& g : bonds_) Build_Bond_List(g);
  if (bond_group_) gl_.call_list(*bond_group_);
}

void Scene_Objects::Set_All_Bonds_Hidden(bool flag) {
  if (bonds_.empty()) return;
  for (Bond_Group_Type& g : bonds_) g.Hidden = flag;
  Make_Bond_Group_List();
}

void Scene_Objects::Free_Bond_Groups() {
  for (const Bond_Group_Type& g : bonds_) gl_.delete_lists(g.List, 1);
  bonds_.clear();
  bond_group_.reset();
}

// Only the first label counts, because Build_Polyhedra takes the First end of a bond as the
// centre: a group entered as Si1 and O1 serves polyhedra around Si1, not around O1.
std::vector<Bond_Set_Type> Scene_Objects::Bond_Sets_Of_Label(std::string_view label) const {
  std::vector<Bond_Set_Type> out;
  const std::string key = Padded(label, 10);
  for (const Bond_Group_Type& g : bonds_) {
    // With the default limit of 1.9 a group with Dmin 1.5 is used and one with Dmin 2.0 is not;
    // Dmax plays no part.
    if (g.Label1 == key && g.Label2 != key && Max_Connection_Distance > g.Dmin)
      out.insert(out.end(), g.Sets.begin(), g.Sets.end());
  }
  return out;
}

// Compiles the edges of the cell at the origin; Draw_Cell moves this one list to show further
// cells.
void Scene_Objects::compile_cell() {
  if (cell_list_ == 0) cell_list_ = gl_.gen_lists(1);
  const Vec3 o = model_.Cart_From_Frac({0, 0, 0}), a = model_.Cart_From_Frac({1, 0, 0}),
             b = model_.Cart_From_Frac({0, 1, 0}), c = model_.Cart_From_Frac({0, 0, 1}),
             ab = model_.Cart_From_Frac({1, 1, 0}), ac = model_.Cart_From_Frac({1, 0, 1}),
             bc = model_.Cart_From_Frac({0, 1, 1}), abc = model_.Cart_From_Frac({1, 1, 1});
  // Each pair of corners differs in exactly one fractional coordinate, which gives the 12 edges.
  // The Lines primitive takes vertices two at a time, so the pairs must stay together.
  const std::array<std::array<const Vec3*, 2>, 12> edges{{{&o, &a}, {&o, &b}, {&o, &c}, {&a, &ab}, {&a, &ac},
                                                          {&b, &ab}, {&b, &bc}, {&c, &ac}, {&c, &bc},
                                                          {&ab, &abc}, {&ac, &abc}, {&bc, &abc}}};
  gl_.new_list(cell_list_, false);
  gl_.begin(gl::Primitive::Lines);
  for (const auto& e : edges)
    for (const Vec3* v : e) gl_.vertex((*v)[0], (*v)[1], (*v)[2]);
  gl_.end();
  gl_.end_list();
  cell_list_built_ = true;
}

void Scene_Objects::Draw_Cell() {
  const auto& cell = model_.Cell();
  if (!cell) return;
  // Compiled whenever the cell changed, shown or not, so that a cell shown
  // again after a change while hidden has its new edges.
  if (!cell_list_built_ || model_.Cell_Changed) compile_cell();
  if (cell->Hidden) return;
  // The edges take the plain colour set below, which GL ignores while lighting is on. Lighting is
  // switched back on at the end for the shaded objects that follow.
  gl_.enable(gl::Capability::Lighting, false);
  gl_.line_width(cell->Line_Width);
  gl_.colour(cell->Colour_[0], cell->Colour_[1], cell->Colour_[2], cell->Colour_[3]);
  if (!cell->Multiple) {
    gl_.call_list(cell_list_);
  } else {
    const Scene_Box& box = *model_.Box();
    // std::trunc cuts towards zero, and the upper limit is one less because cell i reaches from i
    // to i + 1. A box from -1.5 to 2.3 gives i = -1, 0 and 1; one from 0 to 0.5 gives no cell.
    for (int i = static_cast<int>(std::trunc(box.xmin)); i <= static_cast<int>(std::trunc(box.xmax)) - 1; ++i)
      for (int j = static_cast<int>(std::trunc(box.ymin)); j <= static_cast<int>(std::trunc(box.ymax)) - 1; ++j)
        for (int k = static_cast<int>(std::trunc(box.zmin)); k <= static_cast<int>(std::trunc(box.zmax)) - 1; ++k) {
          const Vec3 t = model_.Cart_From_Frac_Int(i, j, k);
          gl_.push_matrix();
          gl_.translate(t[0], t[1], t[2]);
          gl_.call_list(cell_list_);
          gl_.pop_matrix();
        }
  }
  gl_.enable(gl::Capability::Lighting, true);
}

// For every image of each centre, collects the far ends of the bonds that start there and compiles
// their convex hull into a list of its own. The caller owns the lists in the returned records and
// must release them with Free_Polyhedra, since destroying a record does not delete them.
std::vector<Polyhedron_Type> Scene_Objects::Build_Polyhedra(std::span<const Scene_Atom_Type> centres,
                                                            std::span<const Bond_Set_Type> sets, bool& found,
                                                            bool draw_edges, const std::array<float, 3>& edge_colour,
                                                            float line_width, const std::optional<Colour>& colour) {
  std::vector<Polyhedron_Type> out;
  found = false;
  polyhedra_clipped_ = false;
  if (centres.empty() || sets.empty()) return out;
  for (const Scene_Atom_Type& c : centres) {
    Polyhedron_Type rec;
    rec.Colour_ = colour ? *colour : c.Colour_;
    rec.Edge_Colour = edge_colour;
    rec.Line_Width = line_width;
    rec.Draw_Edges = draw_edges;
    rec.Centres = c.Images;
    // Centres, Vertices and Lists are parallel: index k means the same image position in all
    // three, and Build_Polyhedra_List relies on it.
    rec.Vertices.resize(c.Images.size());
    rec.Lists.resize(c.Images.size());
    for (std::size_t k = 0; k < c.Images.size(); ++k) {
      const Vec3& centre = c.Images[k];
      std::vector<Vec3>& vertices = rec.Vertices[k];  // filled fresh for every position
      for (const Bond_Set_Type& set : sets) {
        for (const Bond_Type& b : set.Bonds) {
          const Vec3 d{b.First[0] - centre[0], b.First[1] - centre[1], b.First[2] - centre[2]};
          // The difference is in fractional coordinates and no lattice translation is taken off,
          // so a bond that starts at the equivalent place in a neighbouring cell does not count.
          if (Vector_Length(d) >= 1.0e-5) continue;
          if (vertices.size() == kMaxPolyhedronVertices) {
            polyhedra_clipped_ = true;
            // Leaves only the current set. In a following set the first matching bond meets the
            // same test, so the number of vertices never passes the limit.
            break;
          }
          vertices.push_back(b.Second);
        }
      }
      if (!vertices.empty()) found = true;
      // A list is made even for a position without vertices or without a hull; it then stays
      // empty, and every entry of Lists can be called and deleted alike.
      rec.Lists[k] = gl_.gen_lists(1);
      gl_.new_list(rec.Lists[k], false);
      cartesian_.clear();
      for (const Vec3& v : vertices) cartesian_.push_back(model_.Cart_From_Frac(v));
      if (hull_.Build(cartesian_)) hull_.Draw(gl_, rec.Colour_, draw_edges, edge_colour, line_width);
      gl_.end_list();
    }
    out.push_back(std::move(rec));
  }
  // Without any vertex the caller gets no records, so the empty lists made above have to be
  // deleted here.
  if (!found) Free_Polyhedra(out);
  return out;
}

void Scene_Objects::Free_Polyhedra(std::vector<Polyhedron_Type>& records) {
  for (const Polyhedron_Type& r : records)
    for (const unsigned l : r.Lists) gl_.delete_lists(l, 1);
  records.clear();
}

// Finds the atoms of the label, gathers the bond sets that start from them, builds the hulls and
// stores them as one object. Bond groups must have been added before, as no search is made here.
bool Scene_Objects::Add_Polyhedra(std::string_view label, bool hidden, const std::optional<Colour>& colour,
                                  bool draw_edges, const std::array<float, 3>& edge_colour, float line_width,
                                  std::string* message) {
  const std::vector<Scene_Atom_Type> centres = Find_Atoms_By_Label(label);
  if (centres.empty()) return false;
  std::vector<Bond_Set_Type> sets = Bond_Sets_Of_Label(label);
  for (const Scene_Atom_Type& c : centres) {
    // Groups by label and groups by species both store Label1 in 10 characters, so a symbol padded
    // to 10 selects the species groups, "Si" becoming Si and eight blanks.
    const std::vector<Bond_Set_Type> by_species = Bond_Sets_Of_Label(Padded(c.Symbol, 10));
    sets.insert(sets.end(), by_species.begin(), by_species.end());
  }
  if (sets.empty()) return false;
  bool found = false;
  std::vector<Polyhedron_Type> records =
      Build_Polyhedra(centres, sets, found, draw_edges, edge_colour, line_width, colour);
  // A clipped position has the full number of vertices, so found is true as well and the message
  // never goes with a failure from this point on.
  if (polyhedra_clipped_ && message)
    *message = "a position of " + Trimmed(label) + " has more than " + std::to_string(kMaxPolyhedronVertices) +
               " bond ends; its polyhedron is built from the first " + std::to_string(kMaxPolyhedronVertices);
  if (!found) return false;
  Polyhedra_Object_Type node;
  node.Label = Padded(label, 10);
  node.Polyhedra = std::move(records);
  node.Hidden = hidden;
  node.List = gl_.gen_lists(1);
  polyhedra_.push_back(std::move(node));
  Build_Polyhedra_List(polyhedra_.back());
  Make_Polyhedra_Group_List();
  return true;
}

void Scene_Objects::Remove_Polyhedra(int n) {
  if (n < 1 || n > static_cast<int>(polyhedra_.size())) return;
  const auto it = polyhedra_.begin() + (n - 1);
  gl_.delete_lists(it->List, 1);
  // The object's own list only calls the lists of the single hulls, so deleting it does not
  // release them; they have to go separately.
  Free_Polyhedra(it->Polyhedra);
  polyhedra_.erase(it);
}

void Scene_Objects::Make_Polyhedra_Group_List() {
  if (polyhedra_.empty()) return;
  if (!polyhedra_group_) polyhedra_group_ = gl_.gen_lists(1);
  gl_.new_list(*polyhedra_group_, false);
  for (const Polyhedra_Object_Type& p : polyhedra_)
    if (!p.Hidden) gl_.call_list(p.List);
  gl_.end_list();
}

// Places the hull lists made by Build_Polyhedra once per cell translation. No hull is computed
// here.
void Scene_Objects::Build_Polyhedra_List(Polyhedra_Object_Type& node) {
  if (!model_.Box()) model_.Reset_Scene_Box();
  const Scene::Translation_Range r = model_.Translations(0);
  gl_.new_list(node.List, false);
  for (int tx = r.lo[0]; tx <= r.hi[0]; ++tx)
    for (int ty = r.lo[1]; ty <= r.hi[1]; ++ty)
      for (int tz = r.lo[2]; tz <= r.hi[2]; ++tz)
        for (const Polyhedron_Type& rec : node.Polyhedra)
          for (std::size_t c = 0; c < rec.Centres.size(); ++c) {
            const Vec3& p = rec.Centres[c];
            // Only the centre is tested, so a polyhedron whose centre is in the box is drawn
            // whole, even where its corners reach outside.
            if (!model_.Inside_Box({p[0] + tx, p[1] + ty, p[2] + tz})) continue;
            // The hull is already compiled at its own Cartesian position, so only the shift by
            // whole cells is added.
            const Vec3 t = model_.Cart_From_Frac_Int(tx, ty, tz);
            gl_.push_matrix();
            gl_.translate(t[0], t[1], t[2]);
            gl_.call_list(rec.Lists[c]);
            gl_.pop_matrix();
          }
  gl_.end_list();
}

void Scene_Objects::Draw_Polyhedra() {
  if (model_.Box_Changed || model_.Cell_Changed || model_.Symmetry_Changed)
    for (Polyhedra_Object_Type& p : polyhedra_) Build_Polyhedra_List(p);
  if (polyhedra_group_) gl_.call_list(*polyhedra_group_);
}

void Scene_Objects::Free_All_Polyhedra() {
  for (Polyhedra_Object_Type& p : polyhedra_) {
    gl_.delete_lists(p.List, 1);
    Free_Polyhedra(p.Polyhedra);
  }
  polyhedra_.clear();
  polyhedra_group_.reset();
}

void Scene_Objects::Release_All_Lists() {
  Free_Magnetic_Atoms();
  Free_All_Polyhedra();
  Free_Bond_Groups();
  Free_Atoms();
  // The numbers go back to 0 because Add_Atom, add_group and compile_cell take 0 to mean that a
  // primitive has still to be made.
  for (unsigned* l : {&sphere_list_, &cylinder_list_, &cell_list_, &arrow_list_, &axis_arrow_list_, &axes_list_}) {
    if (*l != 0) gl_.delete_lists(*l, 1);
    *l = 0;
  }
  cell_list_built_ = false;
  axes_list_built_ = false;
}

// Entry n, counted from 1, belongs to atom n. The last entry is one past the atoms, where Get_Atom
// returns its defaults for a new one.
std::vector<std::string> Scene_Objects::Atom_List_Entries() const {
  std::vector<std::string> out;
  out.reserve(atoms_.size() + 1);
  // The stored texts carry padding, so they are trimmed before joining: "O " and "O1" in 10
  // characters give "O O1", padded again to 13. A text of blanks alone gives an empty string.
  auto trim = [](const std::string& t) {
    const auto b = t.find_first_not_of(' ');
    const auto e = t.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
  };
  for (const Atom_Object_Type& a : atoms_) out.push_back(Padded(trim(a.Atom.Symbol) + " " + trim(a.Atom.Label), 13));
  out.push_back(Padded("-New atom-", 13));
  return out;
}

// Returns a copy, so edits have to go back through Set_Atom. The copy carries the number of the
// stored atom's list, which still belongs to the scene.
Atom_Object_Type Scene_Objects::Get_Atom(int n) const {
  if (n >= 1 && n <= static_cast<int>(atoms_.size())) return atoms_[static_cast<std::size_t>(n - 1)];
  Atom_Object_Type none;
  none.Atom.Label = Padded("???", 10);
  none.Atom.Symbol = "??";
  none.Atom.Auxiliary = 0.0f;
  none.Atom.Radius = 1.0f;
  none.Atom.Colour_ = {0, 0, 0, 0};
  none.Atom.Multiplicity = 0;
  none.Atom.Colour_From_Table = true;
  return none;
}

void Scene_Objects::Set_Atom(int n, const Atom_Changes& c) {
  if (n < 1 || n > static_cast<int>(atoms_.size())) return;
  Atom_Object_Type& o = atoms_[static_cast<std::size_t>(n - 1)];
  // Label and symbol are stored before the colour is handled, so a request with a new symbol and
  // Colour_From_Table gets the colour of the new element. A new symbol alone leaves the colour as
  // it was.
  if (c.Label) o.Atom.Label = Padded(*c.Label, 10);
  if (c.Symbol) o.Atom.Symbol = Padded(*c.Symbol, 2);
  if (c.Auxiliary) o.Atom.Auxiliary = *c.Auxiliary;
  if (c.Hidden) {
    o.Hidden = *c.Hidden;
    Make_Atom_Group_List();
  }
  if (!c.Position && !c.Radius && !c.Colour_ && !c.Colour_From_Table) return;
  if (c.Radius) o.Atom.Radius = *c.Radius;
  if (c.Position) {
    o.Atom.Position = *c.Position;  // stored as given
    // Images derive from Position. Build_Atom_List expands them only after a symmetry change, so
    // without this call the atom would be drawn at its old places.
    model_.Expand_Atom_Positions(o.Atom);
  }
  if (c.Colour_) {
    o.Atom.Colour_ = *c.Colour_;
    o.Atom.Colour_From_Table = false;
  }
  // Comes after the explicit colour, so the table colour wins when a request asks for both.
  if (c.Colour_From_Table) {
    o.Atom.Colour_ = Element_Color(o.Atom.Symbol);
    o.Atom.Colour_From_Table = true;
  }
  Build_Atom_List(o);
}

void Scene_Objects::Init_Graphics() {
  gl_.enable(gl::Capability::Lighting, true);
  gl_.enable(gl::Capability::Light0, true);
  View.Translation = {0, 0};
  View.Zoom = 1.0;
  // Scene_Size and Box_Centre start at 0 in the model; a box set before the
  // view is made keeps its extent.
  Reset_View_Matrices();
  gl_.enable(gl::Capability::DepthTest, true);
  gl_.shade_model(gl::ShadeModel::Smooth);
  gl_.enable(gl::Capability::Lighting, true);
  gl_.enable(gl::Capability::Light0, true);
  // Atoms and bonds are sized with scale, which also changes the length of the normals; GL has to
  // bring them back to unit length for correct shading.
  gl_.enable(gl::Capability::Normalize, true);
  // The letters of the axes are this scene's own stroke glyphs (no font to
  // select). Blending and line smoothing are not among the 3-D layer's
  // switches; the frame is drawn without them.
}

void Scene_Objects::Reset_View_Matrices() { View.View_Matrix = Quaternion_To_Matrix(kIdentityQuaternion); }

// Sets up the square view, the lamp and the rotation about the box centre, then draws each kind of
// object, which recompiles its own lists if the model has changed.
void Scene_Objects::Draw_Scene() {
  const Colour& bg = Background_Colour;
  gl_.clear_colour(bg[0], bg[1], bg[2], bg[3]);
  gl_.material(gl::MaterialParameter::Specular, View.Specular.data());
  const float shininess[4] = {static_cast<float>(View.Shininess), 0, 0, 0};
  gl_.material(gl::MaterialParameter::Shininess, shininess);
  const int s = std::max(View.Area_Width, View.Area_Height);
  // The viewport is a square on the longer side, so both axes keep one scale. An area of 800 by
  // 600 gives s = 800 and a lower edge at (600 - 800) / 2 = -100, before the translation is added.
  gl_.viewport(View.Translation[0], (std::min(View.Area_Width, View.Area_Height) - s) / 2 + View.Translation[1], s, s);
  // l is half the visible width: a scene size of 10 shows -10 to 10 at zoom 1 and -10.5 to 10.5 at
  // zoom 1.05, so a larger Zoom makes the objects smaller.
  const double l = View.Zoom * model_.Scene_Size();
  gl_.matrix_mode(gl::MatrixMode::Projection);
  gl_.load_identity();
  // GL rejects a projection volume of zero width, so with no scene size the identity stays in
  // place.
  if (l > 0.0) gl_.ortho(-l, l, -l, l, -10.0 * l, 10.0 * l);
  gl_.matrix_mode(gl::MatrixMode::ModelView);
  gl_.load_identity();
  gl_.clear(true, true);
  gl_.light(0, gl::LightParameter::Ambient, View.Ambient.data());
  gl_.light(0, gl::LightParameter::Diffuse, View.Lamp_Colour.data());
  // GL transforms a light's position by the model-view matrix in force at the call. Set while that
  // is the identity, the lamp stays fixed to the viewer and does not turn with the scene.
  gl_.light(0, gl::LightParameter::Position, View.Lamp_Position.data());
  const Vec3& c = model_.Box_Centre();
  // This shift and the opposite one after the push cancel, which leaves the rotation applied to
  // points taken relative to the box centre. The scene turns about that centre, and the centre
  // lies in the middle of the view.
  gl_.translate(-c[0], -c[1], -c[2]);
  gl_.push_matrix();
  gl_.translate(c[0], c[1], c[2]);
  gl_.mult_matrix(View.View_Matrix.data());
  gl_.translate(-c[0], -c[1], -c[2]);
  if (!model_.Molecule_Mode) {
    Draw_Cell();
    Draw_Axes();
  }
  Draw_Atoms();
  Draw_Bonds();
  Draw_Magnetic_Atoms();
  Draw_Polyhedra();
  gl_.pop_matrix();
  gl_.finish();
  // Must follow every Draw call above, since each tests the flags for itself. Cleared here, they
  // spare the next frame the recompiling.
  model_.Clear_Change_Flags();
}

// Switches to coarse primitives for the length of the drag and records the starting point.
// End_Drag restores the quality, so the two calls belong in pairs.
void Scene_Objects::Start_Drag(int x, int y) {
  Use_Fast_Primitives();
  View.Trackball_Start = Trackball_Point(x, y, View.Area_Width, View.Area_Height);
  View.Previous_X = x;
  View.Previous_Y = y;
  View.Dragging = true;
}

void Scene_Objects::Step_Drag(int x, int y) {
  if (!View.Dragging) return;
  if (View.Mouse_Mode == 1) {
    const Vec3 p = Trackball_Point(x, y, View.Area_Width, View.Area_Height);
    // The small rotation since the last step is combined with the orientation so far. Normalising
    // each time keeps rounding errors from building up over the many products of a long drag.
    View.Orientation = Normalised_Quaternion(Quaternion_Product(Drag_Rotation(View.Trackball_Start, p), View.Orientation));
    View.View_Matrix = Quaternion_To_Matrix(View.Orientation);
    // The start moves along with the pointer, so the next step adds only its own part of the
    // rotation.
    View.Trackball_Start = p;
  } else if (View.Mouse_Mode == 2) {
    // Each step changes the zoom by 5 percent however far the pointer moved; a larger y widens the
    // view and makes the scene smaller.
    View.Zoom *= y > View.Previous_Y ? 1.05 : 0.95;
    View.Previous_Y = y;
  } else {
    View.Translation[0] += x - View.Previous_X;
    // Pointer y grows downwards while GL's viewport y grows upwards, hence the reversed
    // difference: moving from y = 100 to 90 adds 10 and lifts the picture.
    View.Translation[1] += View.Previous_Y - y;
    View.Previous_X = x;
    View.Previous_Y = y;
  }
}

void Scene_Objects::End_Drag() {
  View.Dragging = false;
  Restore_Primitive_Quality();
}

}  // namespace zenthrop::viewer
