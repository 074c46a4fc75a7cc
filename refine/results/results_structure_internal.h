// Shared helpers of the structure-file writers: those of the viewer stage
// (refine/viewer/viewer_structure.h: text trimming and case, the atoms of a
// phase, degree trigonometry, cell matrices, the cone construction of a Jbt 5
// phase, a file of its own on a free unit) and the run-file opener, the
// instruction records and the colour text of the writers here.
#ifndef REFINE_RESULTS_RESULTS_STRUCTURE_INTERNAL_H
#define REFINE_RESULTS_RESULTS_STRUCTURE_INTERNAL_H

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "crystal/cell.h"
#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/viewer/viewer_structure.h"
#include "refine/viewer/viewer_vectors.h"

namespace refine::results::structure_detail {

namespace tx = tavelox::textio;
using viewer::atom_count;
using viewer::atoms_before;
using viewer::Cone_Frame;
using viewer::cone_frame;
using viewer::Cone_Moment;
using viewer::cone_moment;
using viewer::cosd;
using viewer::is_blank;
using viewer::left_trimmed;
using viewer::Open_File;
using viewer::orth_to_crystal;
using viewer::padded;
using viewer::sind;
using viewer::title_text;
using viewer::trimmed;
using viewer::upper_copy;
using viewer::Vec3;

// The file of a run-file option (the opener's unit); false, after the
// opener's message went to the stop box, when it could not be opened.
bool open_run_file(int option, int pattern, int phase, int& unit);

// The BOND, CONN and POLY records of an atom's trailing text on unit.
void instruction_records(std::string_view trailing, std::string& line, int unit);
// The colour's fractions and 1.0 as 4F5.2.
std::string colour_text(int row);

}  // namespace refine::results::structure_detail

#endif
