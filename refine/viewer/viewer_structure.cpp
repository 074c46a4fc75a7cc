// A file of its own on a free unit for the structure writers.
#include "refine/viewer/viewer_structure.h"

#include "foundations/strings_text.h"
#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::viewer {

namespace tx = tavelox::textio;

Open_File::Open_File(const std::string& name) {
  unit_ = tavelox::strings::Get_Free_Logical_Unit();
  if (unit_ < 1 || tx::open_unit(unit_, name, tx::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => Error opening file: " + name);
    unit_ = -1;
  }
}
Open_File::~Open_File() {
  if (unit_ > 0) job::Close_Result_Unit(unit_);
}

}  // namespace refine::viewer
