// Molecule coordinate conversions (namespace tavelox::molecules): every public
// header of the module. Angles in degrees; no error state.
#ifndef TAVELOX_MOLECULES_MOLECULES_H
#define TAVELOX_MOLECULES_MOLECULES_H

#include "molecules/molecules_orientation.h"

#endif
