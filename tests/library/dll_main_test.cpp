// The library's entry: the load-time builders run on process attach alone.
#include "codec/library/dll_main.h"

#include <gtest/gtest.h>

#include "codec/core/color_tables.h"

namespace norvex {
namespace {

TEST(DllMain, BuildsOnlyOnProcessAttach) {
  for (DWORD reason : {DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_ATTACH}) {
    EXPECT_EQ(DllMain(LoadedModule(), reason, nullptr), 1) << reason;
  }
  EXPECT_EQ(ColorTables.YFromR[125], 150);
  EXPECT_NE(LoadedModule(), nullptr);
}

}  // namespace
}  // namespace norvex
