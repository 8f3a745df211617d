#pragma once
// A game folder as the current folder and a save area under a temporary XDG_DATA_HOME, for the game
// "Brisella"; the environment and the game settings are put back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include "Base/LoadSave.h"
#include "tests/support/TempFolder.h"

// For the scope of one holder.
class SaveAreaScope {
  public:
    SaveAreaScope() {
        const char* old = getenv("XDG_DATA_HOME");
        hadXdg = old != nullptr;
        if (old) oldXdg = old;
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        SavePrePend_SetGameName("Brisella");
        LoadSave_SetGameDirectory(game.Path().c_str());
    }
    ~SaveAreaScope() {
        if (hadXdg)
            setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SavePrePend_SetGameName("");
        LoadSave_SetGameDirectory("");
    }
    SaveAreaScope(const SaveAreaScope&) = delete;
    SaveAreaScope& operator=(const SaveAreaScope&) = delete;

    // The bytes of a file in the game's save area.
    std::string Saved(const char* name) {
        std::ifstream in(data.Path() + "/Brisella/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    TempFolder data, game;
    ScopedCurrentDirectory inGame{game.Path()};
    bool hadXdg = false;
    std::string oldXdg;
};

class SaveAreaTest : public ::testing::Test, public SaveAreaScope {};
