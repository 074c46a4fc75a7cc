#include "tools/space_group_check/tests/test_quendal_support.h"
