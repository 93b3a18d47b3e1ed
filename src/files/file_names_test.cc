#include "files/file_names.h"

#include <gtest/gtest.h>
