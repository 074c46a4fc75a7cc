#ifndef VIEWER_FILES_SCENE_FILE_H
#define VIEWER_FILES_SCENE_FILE_H
// The structure-viewer file (qvb) of the 3-D viewer: the keyword reader that
// builds the scene (it reads the library's own structure files, tvl, the same
// way) and the writer of the current scene. The reader names the file and the
// line of every line it cannot use; a file that cannot be opened leaves the
// scene as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "viewer/scene/scene_objects.h"

namespace zenthrop::viewer {

// Largest counts the reader takes; items beyond are reported and left out.
inline constexpr int kMaxSceneOperators = 384;
inline constexpr int kMaxMagneticSets = 24;
inline constexpr int kMaxPropagationVectors = 24;
inline constexpr int kMaxMomentTerms = 24;

// Replaces, in place, every group from a "(" to the next ")" by blanks; a ")"
// before the first "(" stays.
void Blank_Parenthesized(std::string& text);

class Scene_File {
 public:
  Scene_File(Scene& model, Scene_Objects& objects) : model_(model), objects_(objects) {}

  // Reads the file into the scene. orientation, when given, receives the view
  // of the file (identity when it has none). continuous: up to ten tries to
  // open. false when the file cannot be opened (scene untouched, Messages()
  // names the file); lines that cannot be used are listed in Messages() as
  // "file, line n: ..." and the read goes on.
  bool Load_Scene_File(const std::string& name, Quaternion* orientation = nullptr, bool continuous = false);
  // The same for the lines of a file already read (name is for the messages).
  void Load_Scene_Lines(const std::string& name, const std::vector<std::string>& lines,
                        Quaternion* orientation = nullptr);
  // Writes the scene with the given orientation, under a temporary name
  // renamed when complete. false sets Scene_Error and Scene_Error_Text.
  bool Save_Scene_File(const std::string& name, const Quaternion& orientation);
  // The text Save_Scene_File writes.
  std::string Scene_File_Text(const Quaternion& orientation) const;

  const std::vector<std::string>& Messages() const noexcept { return messages_; }
  bool Scene_Error = false;
  std::string Scene_Error_Text;  // 80 characters at most
  // A file open in the program (its editor) is not overwritten.
  std::string File_Being_Edited;

  // The cell record of the last CELL line (for the spherical form of moments).
  const std::optional<tavelox::cell::Cell_Type>& Cell_Record() const noexcept { return cell_record_; }
  // The colour the next COLOR-less object takes, kept from read to read.
  const Colour& Current_Colour() const noexcept { return current_colour_; }
  char Magnetic_Lattice() const noexcept { return lattice_; }

 private:
  Scene& model_;
  Scene_Objects& objects_;
  std::vector<std::string> messages_;
  std::optional<tavelox::cell::Cell_Type> cell_record_;
  Colour current_colour_{0.5f, 0.5f, 0.5f, 1.0f};
  char lattice_ = 0;
};

}  // namespace zenthrop::viewer

#endif
