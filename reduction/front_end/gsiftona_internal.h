// What the parts of gsiftona share beyond gsiftona.h.
#ifndef REDUCTION_FRONT_END_GSIFTONA_INTERNAL_H
#define REDUCTION_FRONT_END_GSIFTONA_INTERNAL_H

#include "platform/ui/ui_resources.h"

namespace gsiftona {

// Form 102 with its controls (the widgets are made by Open_Reduction_Form).
platform::ui::DialogResource Form_Resource();

}  // namespace gsiftona

#endif
