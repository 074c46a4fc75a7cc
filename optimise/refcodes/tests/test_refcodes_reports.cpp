#include "optimise/refcodes/tests/test_refcodes_support.h"
