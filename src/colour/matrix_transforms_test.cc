#include "colour/matrix_transforms.h"

#include <gtest/gtest.h>
