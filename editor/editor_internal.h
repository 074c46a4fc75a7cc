// The helpers the editor's sources share (declared in editor_files.h, which
// the conversions include as well).
#ifndef EDITOR_EDITOR_INTERNAL_H
#define EDITOR_EDITOR_INTERNAL_H

#include "editor/editor_files.h"

#endif
