// The files and listings of a finished job: the final structures of the
// symmetry-mode phases (the colour table and display texts of the
// structure-viewer files come from refine/viewer).
#ifndef REFINE_RESULTS_RESULTS_H
#define REFINE_RESULTS_RESULTS_H

#include "refine/results/results_cif.h"
#include "refine/results/results_final.h"
#include "refine/results/results_mode_structures.h"
#include "refine/results/results_structure_files.h"
#include "refine/viewer/viewer_colours.h"

#endif
