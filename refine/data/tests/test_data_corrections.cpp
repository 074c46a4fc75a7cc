#include "refine/data/tests/test_data_support.h"
