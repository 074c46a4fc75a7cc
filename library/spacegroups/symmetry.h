// Space-group symmetry module (namespace tavelox::symmetry): the umbrella
// header, which includes every public header of the module: the record and
// module state, exact operators and group closure, operator texts and
// primitives, rotation tables, symmetry-element symbols, the Hall and
// Hermann-Mauguin parsers, building groups (with their validity, report and
// binary block), sites and orbits, displacement-parameter relations,
// listings, propagation-vector groups, setting changes and subgroups.
// Error state: Symmetry_Error / Symmetry_Error_Text.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_H

#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_exact_op.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_rotations.h"
#include "spacegroups/symmetry_hall.h"
#include "spacegroups/symmetry_hm.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_sites.h"
#include "spacegroups/symmetry_adp.h"
#include "spacegroups/symmetry_listings.h"
#include "spacegroups/symmetry_kvector.h"
#include "spacegroups/symmetry_settings.h"
#include "spacegroups/symmetry_subgroups.h"

#endif
