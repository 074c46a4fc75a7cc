// Space-group symmetry module (namespace tavelox::symmetry): the contract.
// The record and module state, operator texts, operator primitives, rotation
// tables and symbols, symmetry-element symbols and the Hall and Hermann-Mauguin
// symbol parsers. Error state: Symmetry_Error / Symmetry_Error_Text.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_H

#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_rotations.h"
#include "spacegroups/symmetry_hall.h"
#include "spacegroups/symmetry_hm.h"
#include "spacegroups/symmetry_elements.h"

#endif
