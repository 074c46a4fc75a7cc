#include "refine/codes/tests/test_codes_support.h"
