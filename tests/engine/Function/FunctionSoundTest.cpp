#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Function/Function_Sound.h"
#include "Runner/Vellmark.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TestValues.h"

#include <gtest/gtest.h>

namespace {

struct SoundFamily : testing::Test {
    void SetUp() override {
        CommandLine_ResetAll();
        consoles.Install();
        BuiltinFunction_FreeAll();
        Function_Sound_Init();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        CommandLine_ResetAll();
    }
    int32_t Id(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        return id;
    }
    vel::Value Call(const char* name, std::vector<ScriptValue> args) {
        vel::Value result;
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& arg : args)
            pointers.push_back(&arg);
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), Id(name),
                           pointers.data());
        return result;
    }
    ConsoleCapture consoles;
};

TEST_F(SoundFamily, RegistersItsBuiltInsInTheFamilyOrderWithTheirArgumentCounts) {
    const std::vector<std::pair<const char*, int32_t>> order = {
        {"audio_listener_position", 3}, {"audio_play_sound", 3},     {"audio_channel_num", 1},
        {"audio_play_music", 2},        {"audio_sound_gain", 3},     {"audio_sound_get_track_position", 1},
        {"audio_group_load", 1},        {"audio_group_set_gain", 3}, {"audio_get_listener_count", 0},
    };
    int32_t previous = -1;
    for (const auto& [name, arguments] : order) {
        const int32_t id = Id(name);
        EXPECT_GT(id, previous) << name;
        previous = id;
        char* registered = nullptr;
        BuiltinFunctionCode code = nullptr;
        int32_t count = -1, flag = -1;
        BuiltinFunction_Get(id, &registered, &code, &count, &flag);
        EXPECT_EQ(count, arguments) << name;
    }
}

TEST_F(SoundFamily, NoAudioLeavesResultsUndefinedButDeprecatedMusicStillSpeaks) {
    CommandLine.audioOff = true;
    EXPECT_EQ(Call("audio_play_sound", {TestNumber(0), TestNumber(0), TestNumber(0)}).Kind(),
              VALUE_UNDEFINED);
    EXPECT_EQ(Call("audio_exists", {TestNumber(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("audio_music_is_playing", {}).Kind(), VALUE_UNDEFINED);
    Call("audio_play_music", {TestNumber(0), TestNumber(1)});
    EXPECT_EQ(consoles.debug.text, "audio_play_music :: deprecated function\n");
    CommandLine.audioOff = false;
    EXPECT_EQ(Call("audio_music_is_playing", {}).Real(), 0);
}

TEST_F(SoundFamily, AnswersNeutrallyWithoutAPackage) {
    EXPECT_EQ(Call("audio_exists", {TestNumber(100000)}).Real(), 0);
    EXPECT_EQ(Call("audio_exists", {TestNumber(250000)}).Real(), 1);
    EXPECT_STREQ(Call("audio_group_name", {TestNumber(3)}).Text(), "<undefined>");
    EXPECT_EQ(Call("audio_group_is_loaded", {TestNumber(0)}).Real(), 1);
    EXPECT_EQ(Call("audio_group_load", {TestNumber(0)}).Real(), 0);
    EXPECT_EQ(Call("audio_get_listener_count", {}).Real(), 1);
}

} // namespace
