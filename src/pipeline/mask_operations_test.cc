#include "pipeline/mask_operations.h"

#include <gtest/gtest.h>
