// Shared pieces of the board link tests: fixtures that give every test a fresh link,
// target and track list over a fake board or over the board stand-in, and a way to see
// a program's exit.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "boardlink/cd_tracks.h"
#include "boardlink/link.h"
#include "boardlink/pio.h"
#include "boardlink/target.h"
#include "boardlink/exit_path.h"
#include "boardlink/tests/fake_driver.h"
#include "standin/tests/board_fixture.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace boardlink_test {

// The exit code a call ends the program with, or -1 when it returns.
template <typename F>
int exit_code_of(F&& f) {
  try {
    f();
  } catch (const dos::ToolExit& e) {
    return e.code;
  }
  return -1;
}

inline void reset_board_link() {
  boardlink::cd_free_tracks();
  boardlink::link_state() = boardlink::LinkState{};
  boardlink::target_state() = boardlink::TargetState{};
  boardlink::pio_state() = boardlink::PioState{};
}

class FakeBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::set_output_charset(dos::Charset::Utf8);
    reset_board_link();
  }
  void TearDown() override {
    boardlink::cd_free_tracks();
    reset_board_link();
    dos::reset_output_charset();
  }
  fake::FakeBoard board;
  fake::Installed installed{board};
};

// A fresh board folder (boardtest::BoardTest) and a fresh link; whatever a test left
// open is undone after it.
class StandInLinkTest : public boardtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    dos::set_output_charset(dos::Charset::Utf8);
    reset_board_link();
  }
  void TearDown() override {
    boardlink::exit_cleanup();
    reset_board_link();
    dos::reset_output_charset();
    BoardTest::TearDown();
  }
};

}  // namespace boardlink_test
