#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/devices.h"
#include "platform/dos/services.h"

namespace {

TEST(BoardDriver, IsInstalledByLinkingTheStandIn) { EXPECT_NE(dos::device_driver(), nullptr); }

// KX3D_BOARD keeps its last value afterwards; nothing here restores it.
TEST(BoardDriver, DevicesAreNotInstalledWithoutABoardFolder) {
  ::unsetenv("KX3D_BOARD");
  EXPECT_EQ(dos::handle_open("KXPIO$", dos::Access::Read), -1);
  EXPECT_EQ(dos::handle_open("tgmscsi$", dos::Access::Read), -1);
  ::setenv("KX3D_BOARD", "/nonexistent/board", 1);
  EXPECT_EQ(dos::handle_open("KXPIO$", dos::Access::Read), -1);
}

}  // namespace
