#pragma once
// Drives input the way a player does, without a window: SDL events go into SDL's queue, the message pump
// hands them to the window procedure, and each frame's input update takes them into IOState.

#include "IO/IO_Main.h"
#include "Run/Run_Main.h"
#include "Runner/VellmarkM.h"
#include "host/window/Window.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>
#include <initializer_list>

class InputDriver : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host::Events_Init());
        host::Window_DiscardMessages();
        Run_Running = true;
        QuitReceived = false;
        IO_Init();
        IO_Update(); // the first poll takes over the cleared state
    }
    void TearDown() override {
        // Nothing held stays behind for the next test.
        Send({sdl_events::Key(false, SDL_SCANCODE_LSHIFT), sdl_events::Key(false, SDL_SCANCODE_RSHIFT)});
        host::Window_DiscardMessages();
        IO_Init();
        IO_Update();
        Run_Running = false;
        QuitReceived = false;
    }

    static void Send(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& event : events)
            sdl_events::Push(event);
        ProcessMessages();
    }
    // One frame's input update after the events.
    static void Frame(std::initializer_list<SDL_Event> events = {}) {
        Send(events);
        IO_Update();
    }
};
