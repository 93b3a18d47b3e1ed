#include "files/matrix_files.h"

#include <gtest/gtest.h>
