// The main window as the program makes it, on SDL's off-screen driver: its caption is the package's
// display name, or its project name when it gives none.
#include "tests/support/PlayHarness.h"
#include "tests/support/TempFolder.h"

#include "host/window/Window.h"
#include "tools/packer/Records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string WritePackage(const TempFolder& folder, const std::string& displayName) {
    packer::PackageContents contents;
    packer::RoomRecord room;
    room.name = "rm_caption";
    room.width = 64, room.height = 48;
    contents.header.windowWidth = 64, contents.header.windowHeight = 48;
    contents.header.projectName = "CaptionProject";
    contents.header.displayName = displayName;
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    const std::string path = folder / "caption.pkg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(MainWindow, TheCaptionIsThePackagesDisplayName) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("VEL_DISPLAY", "sdl", 1); // a window, not the windowless back end
    struct Case {
        std::string displayName, caption;
    } cases[] = {{"Brisella – Vellmark", "Brisella – Vellmark"}, {"", "CaptionProject"}};
    for (const Case& c : cases) {
        TempFolder folder;
        PlayHarness game({"-game", WritePackage(folder, c.displayName)});
        ASSERT_TRUE(game.Started()) << host::Window_LastError();
        ASSERT_TRUE(host::Window_IsOpen());
        EXPECT_EQ(std::string(host::Window_Caption()), c.caption);
    }
    unsetenv("VEL_DISPLAY");
}

} // namespace
