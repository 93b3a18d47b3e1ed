#include "driver/option_parser.h"

#include <gtest/gtest.h>
