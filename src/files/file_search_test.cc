#include "files/file_search.h"

#include <gtest/gtest.h>
