// Molecule coordinate conversions (namespace tavelox::molecules): every public
// header of the module. Angles in degrees; errors in Molecules_Error /
// Molecules_Error_Text of the molecule record (molecules/molecule_record.h).
#ifndef TAVELOX_MOLECULES_MOLECULES_H
#define TAVELOX_MOLECULES_MOLECULES_H

#include "molecules/molecules_conversions.h"
#include "molecules/molecules_orientation.h"

#endif
