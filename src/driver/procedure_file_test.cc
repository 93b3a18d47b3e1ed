#include "driver/procedure_file.h"

#include <gtest/gtest.h>
