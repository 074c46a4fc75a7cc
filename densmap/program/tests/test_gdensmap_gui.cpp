// gdensmap's dialog over the wxWidgets backend.
#include <gtest/gtest.h>
