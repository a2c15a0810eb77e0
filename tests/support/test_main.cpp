// Shared main of every test binary: checks that library start-up ran before any test does.
#include <gtest/gtest.h>

#include <cstdio>

#include "codec/core/color_tables.h"

int main(int argc, char** argv) {
  // The tables are built by the load-time constructor; a table still zero means start-up never ran.
  if (norvex::ColorTables.YFromR[125] != 150 || norvex::ClipQuarter()[4] != 1) {
    std::fprintf(stderr, "library start-up did not run: colour tables are not built\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
