// gdensmap's main window over the headless kit.
#include "test_gdensmap_support.h"
