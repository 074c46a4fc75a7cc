#include "refine/names/tests/test_names_support.h"
