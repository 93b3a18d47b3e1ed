#include "colour/coefficient_sets.h"

#include <gtest/gtest.h>
