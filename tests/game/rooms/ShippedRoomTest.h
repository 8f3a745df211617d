#pragma once
// The fixture of the tests that enter the shipped game's rooms: the embedded game started and stepped once,
// then taken to a room by its index.

#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "tests/support/PlayHarness.h"

#include <gtest/gtest.h>

#include <cstdint>

class ShippedRoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.Step());
    }

    void Enter(int32_t room) {
        Command_RoomGoto(room);
        ASSERT_TRUE(game.Step());
        ASSERT_EQ(Run_RoomIndex, room);
    }

    PlayHarness game{{}};
};
