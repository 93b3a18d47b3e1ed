#include "files/text_reader.h"

#include <gtest/gtest.h>
