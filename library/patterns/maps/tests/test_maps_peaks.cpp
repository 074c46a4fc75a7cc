#include "test_maps_support.h"
