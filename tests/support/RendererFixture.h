#pragma once
// A display brought up on the recording device: tests drive the renderer and read the calls it made.

#include "tests/support/PackageFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Room/Room_ApplicationSurface.h"
#include "Runner/Runner_Startup.h"
#include "host/gpu/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A test's display ends as a pass does. The window's state belongs to the process, and a new window
// starts it afresh: here no window is made, so the test's frames and resizes are forgotten here.
inline void EndDisplayAsAPassEnds() {
    Runner_FreePass();
    MainWindow = MainWindowState{};
}

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto made = std::make_unique<host::gpu::RecordingSystem>();
        system = made.get();
        Display_SetSystem(std::move(made));
        ASSERT_TRUE(Display_Init(640, 480, 0));
        device = system->LastDevice();
        ASSERT_NE(device, nullptr);
        // The draw colour every game starts with, whatever an earlier test of the program left.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        device->ClearLog();
    }
    void TearDown() override {
        // The fog is kept across displays, as across resets.
        GPU_SetFog(false, 0, 0, 0);
        EndDisplayAsAPassEnds();
    }

    // The lines of the log that begin with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : device->Log())
            if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
        return found;
    }
    size_t Count(const std::string& prefix) const { return Calls(prefix).size(); }
    // Colours of the vertices drawn since the last call (the batch flushed first).
    std::vector<uint32_t> DrawnColours() {
        GraphicsFlush();
        std::vector<uint32_t> colours;
        for (size_t i = coloursSeen_; i < device->Draws().size(); ++i) {
            const host::gpu::RecordedDraw& draw = device->Draws()[i];
            for (size_t at = 0; at + draw.stride <= draw.vertices.size(); at += draw.stride) {
                uint32_t colour;
                memcpy(&colour, draw.vertices.data() + at + 12, 4);
                colours.push_back(colour);
            }
        }
        coloursSeen_ = device->Draws().size();
        return colours;
    }

    ConsoleCapture consoles;
    host::gpu::RecordingSystem* system = nullptr;
    host::gpu::RecordingDevice* device = nullptr;

  private:
    size_t coloursSeen_ = 0;
};
