/*
 * Runs the sound built-ins over one small package in two settings: with the newer audio system on,
 * where the legacy calls have no effect, and with it off, where they work on the legacy sound
 * table. Each test has to call Load itself before any built-in, because the setting is chosen
 * there. Load builds the package, loads it and registers the family; the tests then read results,
 * ErrorLast and, for legacy sounds, the handle in Sound_Data.
 */
#include "Function/Function_Resource.h"
#include "Base/LoadSave.h"
#include "Option/Option_Main.h"
#include "Sound/Sound_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The resource family over a package whose sounds belong to the legacy table or to the audio system:
// an effect (index 0, preloaded), an empty slot and a music file (index 2).
class SoundResourceBuiltins : public PackageTest {
  protected:
    // The sample contents have the newer audio flag on, so only the legacy case has to clear it.
    void Load(bool newAudio) {
        packer::PackageContents contents = packer::SampleContents();
        if (!newAudio) contents.options.flags &= ~packer::kOptionNewAudio;
        packer::SoundRecord effect, empty, music;
        effect.name = "snd_beep";
        effect.kind = 0;
        effect.fileName = "beep.wav";
        effect.group = 1; // the legacy table reads this word as the preload flag
        empty.empty = true;
        music.name = "snd_theme";
        music.kind = 3;
        music.fileType = ".mid";
        music.fileName = "theme.mid";
        // The order here fixes the indexes that the tests use. The empty record in the middle
        // keeps index 1 taken without a sound, which gives the failure cases a slot that is inside
        // the table.
        contents.sounds = {effect, empty, music};
        contents.audioData = {{'R', 'I', 'F', 'F'}};
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << consoles.error.text;
        // Makes sure the flag came through writing and loading; otherwise a test would check the
        // wrong sound system.
        ASSERT_EQ(Options.newAudio, newAudio);
        BuiltinFunction_FreeAll();
        Function_Resource_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    // The game directory is global and is set to a temporary folder by one test, so it must not
    // carry over into the next.
    void TearDown() override {
        BuiltinFunction_FreeAll();
        ErrorReport_ClearAborting();
        LoadSave_SetGameDirectory("");
        PackageTest::TearDown();
    }
};

TEST_F(SoundResourceBuiltins, RegisterBetweenTheBackgroundAndFontRuns) {
    Load(true);
    ExpectRegistrationOrder({{"sound_name", 1},
                             {"sound_exists", 1},
                             {"sound_get_name", 1},
                             {"sound_get_kind", 1},
                             {"sound_get_preload", 1},
                             {"sound_discard", 1},
                             {"sound_restore", 1},
                             {"sound_add", 3},
                             {"sound_replace", 4},
                             {"sound_delete", 1},
                             {"audio_delete", 1},
                             {"font_name", 1}},
                            true);
}

TEST_F(SoundResourceBuiltins, TheNewerAudioSystemLeavesTheLegacyCallsWithoutEffect) {
    Load(true);
    for (const char* name : {"sound_delete", "audio_delete"}) {
        vel::Value result = CallBuiltin(name, {0});
        // Undefined is different from the 0 that the legacy delete returns on failure. The result
        // has a name because ValueKind takes its address.
        EXPECT_EQ(ValueKind(&result), uint32_t(VALUE_UNDEFINED)) << name;
    }
    vel::Value added = CallBuiltin("sound_add", {"beep.wav", 0, 1});
    EXPECT_EQ(ValueKind(&added), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(ErrorLast, "");
    EXPECT_EQ(CallBuiltin("sound_get_kind", {0}).Real(), -1);
    // The same record gives 1 under the legacy table, where its group word is read as the preload
    // flag.
    EXPECT_EQ(CallBuiltin("sound_get_preload", {0}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sound_exists", {7}).Real(), 0);
    EXPECT_EQ(TextOf(CallBuiltin("sound_name", {7})), "<undefined>");
}

TEST_F(SoundResourceBuiltins, LegacySoundsAreQueriedDiscardedRestoredAndDeleted) {
    Load(false);
    EXPECT_EQ(CallBuiltin("sound_exists", {0}).Real(), 1);
    EXPECT_EQ(CallBuiltin("sound_exists", {1}).Real(), 0);
    EXPECT_EQ(TextOf(CallBuiltin("sound_get_name", {2})), "snd_theme");
    EXPECT_EQ(TextOf(CallBuiltin("sound_name", {1})), "<undefined>");
    EXPECT_EQ(CallBuiltin("sound_get_kind", {2}).Real(), 3);
    EXPECT_EQ(CallBuiltin("sound_get_kind", {1}).Real(), -1);
    EXPECT_EQ(CallBuiltin("sound_get_preload", {0}).Real(), 1);
    EXPECT_EQ(CallBuiltin("sound_get_preload", {2}).Real(), 0);

    // The effect plays from its package data, the music by its name alone.
    for (int32_t index : {0, 2}) {
        // Restoring gives the sound a handle of 0 or more, and discarding sets it back to -1 while
        // the entry stays in the table.
        CallBuiltin("sound_restore", {index});
        EXPECT_GE(Sound_Data(index)->handle, 0) << index;
        CallBuiltin("sound_discard", {index});
        EXPECT_EQ(Sound_Data(index)->handle, -1) << index;
    }

    // An empty slot counts as missing: the delete returns 0 and reports it, though index 1 is
    // within the table.
    EXPECT_EQ(CallBuiltin("sound_delete", {1}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Trying to delete non-existing sound."), std::string::npos);
    EXPECT_EQ(CallBuiltin("audio_delete", {0}).Real(), 1);
    EXPECT_EQ(CallBuiltin("sound_exists", {0}).Real(), 0);
}

TEST_F(SoundResourceBuiltins, LegacySoundsAddedFromFilesKeepTheirNameWhenReplaced) {
    Load(false);
    TempFolder folder;
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before sound_add opens it.
    std::ofstream(folder / "zap.wav") << "RIFF";
    LoadSave_SetGameDirectory(folder.Path().c_str());
    const double added = CallBuiltin("sound_add", {"zap.wav", 0, 1}).Real();
    // The package fills indexes 0 to 2. The new sound goes to the end and does not reuse the empty
    // slot 1.
    EXPECT_EQ(added, 3);
    EXPECT_EQ(TextOf(CallBuiltin("sound_get_name", {added})), "zap.wav");
    EXPECT_EQ(Sound_Data(3)->type, ".wav");
    EXPECT_GE(Sound_Data(3)->handle, 0); // preloaded

    // A missing file leaves an empty slot behind.
    EXPECT_EQ(CallBuiltin("sound_add", {"none.wav", 0, 0}).Real(), -1);
    EXPECT_EQ(CallBuiltin("sound_exists", {4}).Real(), 0);

    // Only the name survives: the kind changes from 3 to the 0 passed here.
    EXPECT_EQ(CallBuiltin("sound_replace", {2, "zap.wav", 0, 0}).Real(), 1);
    EXPECT_EQ(TextOf(CallBuiltin("sound_get_name", {2})), "snd_theme");
    EXPECT_EQ(CallBuiltin("sound_get_kind", {2}).Real(), 0);
    // The file exists, but an empty slot can't be replaced, so the call returns 0 and the slot
    // stays empty.
    EXPECT_EQ(CallBuiltin("sound_replace", {1, "zap.wav", 0, 0}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sound_exists", {1}).Real(), 0);
}

} // namespace
