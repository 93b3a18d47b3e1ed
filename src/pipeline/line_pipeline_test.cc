#include "pipeline/line_pipeline.h"

#include <gtest/gtest.h>
