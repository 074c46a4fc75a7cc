#include "patterns/tests/test_patterns_support.h"
