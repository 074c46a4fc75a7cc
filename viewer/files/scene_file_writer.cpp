// The writer of the structure-viewer file: the scene in the order of the
// file's layout, under a temporary name renamed when complete.
#include <filesystem>
#include <sstream>

#include "foundations/strings_text.h"
#include "platform/os/os_files.h"
#include "viewer/files/scene_file.h"
#include "viewer/scene/scene_text.h"

namespace zenthrop::viewer {

// Builds the whole text in memory, so Save_Scene_File has one finished string to hand over and two
// scenes can be compared without a disk. BKG, ROTAX and the four object blocks are written for an
// empty scene too; CELL and BOX depend on the model having them.
std::string Scene_File::Scene_File_Text(const Quaternion& orientation) const {
  std::ostringstream out;
  out << "BKG";
  for (const float c : objects_.Background_Colour) out << Real_Field_Wide(c, 7, 3);
  out << '\n';
  if (const auto& cell = model_.Cell()) {
    out << "CELL ";
    for (const double v : cell->Lengths) out << Real_Field_Wide(v, 10, 4);
    for (const double v : cell->Angles) out << Real_Field_Wide(v, 10, 4);
    out << " COLOR";
    for (const float c : cell->Colour_) out << Real_Field_Wide(c, 7, 3);
    // A flag that is off leaves as many blanks as its word takes, so the line keeps one length.
    out << (cell->Multiple ? " MULTIPLE" : "         ") << (cell->Hidden ? " NODISPLAY" : "          ") << '\n';
  }
  if (const auto& box = model_.Box()) {
    out << "BOX";
    for (const double v : {box->xmin, box->xmax, box->ymin, box->ymax, box->zmin, box->zmax})
      out << Real_Field_Wide(v, 8, 3);
    out << '\n';
  }
  // Normalising first means the caller's quaternion need not have unit length; a turn of 30
  // degrees about z gives 30 and 0 0 1.
  const Axis_Angle aa = Quaternion_To_Axis(Normalised_Quaternion(orientation));
  out << "ROTAX " << Real_Field_Wide(aa.angle, 9, 3);
  for (const double v : aa.axis) out << Real_Field_Wide(v, 9, 5);
  out << '\n';
  if (model_.Has_Space_Group()) {
    const auto& g = model_.Group();
    const std::string symbol = Trimmed(g.HM_Symbol.view());
    // A fixed list is "unknown", generators the library cannot name are
    // "Unknown": either as a SPACEG line would read back as P 1.
    if (tavelox::strings::Upper_Case_Copy(symbol) != "UNKNOWN") {
      out << "SPACEG " << Padded(symbol, 20) << '\n';
    } else {
      // The smaller of Multiplicity and the number of stored symbols ends the loop, so no index
      // passes the list.
      for (int i = 0; i < g.Multiplicity && i < static_cast<int>(g.Op_Symbols.size()); ++i)
        out << "GENR " << Trimmed(g.Op_Symbols[static_cast<std::size_t>(i)].view()).substr(0, 50) << '\n';
    }
  }
  objects_.Write_Atom_Lines(out);
  objects_.Write_Bond_Lines(out);
  objects_.Write_Magnetic_Block(out);
  objects_.Write_Poly_Lines(out);
  return out.str();
}

bool Scene_File::Save_Scene_File(const std::string& name, const Quaternion& orientation) {
  namespace fs = std::filesystem;
  // Returns false, so a failing branch can record its text, cut to 80 characters, and leave in one
  // statement.
  auto fail = [&](const std::string& text) {
    Scene_Error = true;
    Scene_Error_Text = text.substr(0, 80);
    return false;
  };
  // Checked before anything is written. Comparing paths rather than strings makes a/b and a//b
  // equal.
  if (!File_Being_Edited.empty() && fs::path(File_Being_Edited) == fs::path(name))
    return fail(" The file is being edited! Please close the file before saving!");
  if (!platform::os::write_file_whole(name, Scene_File_Text(orientation)))
    return fail(" Error opening the file " + Trimmed(name));
  return true;
}

}  // namespace zenthrop::viewer
