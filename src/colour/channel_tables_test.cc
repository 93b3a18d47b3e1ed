#include "colour/channel_tables.h"

#include <gtest/gtest.h>
