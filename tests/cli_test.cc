#include <gtest/gtest.h>

#include "cli_support.h"
#include "test_support.h"
