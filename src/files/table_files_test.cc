#include "files/table_files.h"

#include <gtest/gtest.h>
