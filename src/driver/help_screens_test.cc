#include "driver/help_screens.h"

#include <gtest/gtest.h>
