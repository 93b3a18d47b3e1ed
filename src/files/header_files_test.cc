#include "files/header_files.h"

#include <gtest/gtest.h>
