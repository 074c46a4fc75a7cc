// The control-file writer: the job held in the data areas written back as a
// control file after a refinement, in the single-pattern or multi-pattern
// layout that the reader takes, with the values and codewords as they stand.
// The file is built whole, written under a temporary name beside the target
// and renamed over it only when every record was written; a failure sets
// FindFMT_Error_Code 100 with one message line and leaves the old file as it was.
#ifndef REFINE_CONTROL_CONTROL_WRITE_H
#define REFINE_CONTROL_CONTROL_WRITE_H

#include <optional>
#include <string>
#include <string_view>

namespace refine::control {

// Vmf 1: the job's own control file (the file on unit 1, or the control code
// with ".vmf") is replaced; any other Vmf: the control code with ".new".
void Write_Control_File();

// The name Write_Control_File writes for the job as it stands.
std::string Control_Output_Name();

// The whole control file as Write_Control_File would write it now (the
// writer's own changes of the job data are made), every line ended by '\n';
// nothing, with the writer's first message in message, when the job cannot
// be written. Programs that keep the file elsewhere (the editor) use it.
std::optional<std::string> Control_File_Text(std::string& message);

// A data-file code advanced to the next number of its series, keeping the
// width of the number ("scan_009" -> "scan_010", "scan_099" -> "scan_100").
// False when the code has no "_" followed by a number; next is then untouched.
bool Advance_Data_File_Code(std::string_view code, std::string& next);

}  // namespace refine::control

#endif
