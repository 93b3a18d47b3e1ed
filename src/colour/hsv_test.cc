#include "colour/hsv.h"

#include <gtest/gtest.h>
