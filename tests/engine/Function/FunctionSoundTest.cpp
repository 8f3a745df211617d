/*
 * Calls the sound built-ins by name through the engine's function table and checks what they
 * register, return and report. The fixture empties that table, registers the sound family into it
 * and captures the console; each test then looks up an id, passes script values and inspects the
 * result. A text table of names, argument counts and flags drives both the registration check and
 * the sweep with audio switched off. The outcomes depend on process-wide state
 * (CommandLine.audioOff, Options.newAudio and ErrorLast), so tests set the switch or clear the
 * error text before the calls that rely on it.
 */
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Function/Function_Sound.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "Option/Option_Main.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TestValues.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Options and ErrorLast are not reset by this fixture, so a test that reads them has to put them
// into a known state first.
struct SoundFamily : testing::Test {
    void SetUp() override {
        CommandLine_ResetAll();
        ErrorReport_ClearAborting(); // an earlier test's abort would silence the script errors
        consoles.Install();
        // The table must be empty before the family is registered, otherwise the total of 135
        // checked below would include entries of other families.
        BuiltinFunction_FreeAll();
        Function_Sound_Init();
    }
    // Undoes the process-wide changes: a test may end with audioOff still true, and the reset here
    // keeps that from reaching the next test.
    void TearDown() override {
        BuiltinFunction_FreeAll();
        CommandLine_ResetAll();
    }
    // Uses EXPECT because ASSERT needs a function returning void; an unknown name is therefore
    // recorded as a failure and the test goes on.
    int32_t Id(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        return id;
    }
    // Takes the arguments by value and releases them after the call, so build fresh values for
    // each call instead of reusing ones that were already passed.
    vel::Value Call(const char* name, std::vector<ScriptValue> args) {
        vel::Value result;
        std::vector<ScriptValue*> pointers;
        // The built-in receives an array of pointers into args, so args must not grow or shrink
        // between here and the end of the call.
        for (ScriptValue& arg : args)
            pointers.push_back(&arg);
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), Id(name),
                           pointers.data());
        // The built-in does not take over its arguments; this helper still owns them and releases
        // each one once.
        for (ScriptValue& arg : args)
            ValueRelease(&arg);
        return result;
    }
    ConsoleCapture consoles;
};

// The family's table: name, argument count and flag of each row, top to bottom.
constexpr char kFamilyTable[] = R"(
sound_play 1 0
sound_loop 1 0
sound_stop 1 0
sound_stop_all 0 0
sound_isplaying 1 0
sound_volume 2 0
sound_fade 3 0
sound_pan 2 0
sound_background_tempo 1 0
sound_global_volume 1 0
sound_set_search_directory 1 0
sound_effect_set 2 1
sound_effect_chorus 8 1
sound_effect_compressor 7 1
sound_effect_echo 6 1
sound_effect_flanger 8 1
sound_effect_gargle 3 1
sound_effect_equalizer 4 1
sound_effect_reverb 5 1
sound_3d_set_sound_position 4 1
sound_3d_set_sound_velocity 4 1
sound_3d_set_sound_distance 3 1
sound_3d_set_sound_cone 7 1
cd_init 0 1
cd_present 0 1
cd_number 0 1
cd_playing 0 1
cd_paused 0 1
cd_track 0 1
cd_length 0 1
cd_track_length 1 1
cd_position 0 1
cd_track_position 0 1
cd_play 2 1
cd_stop 0 1
cd_pause 0 1
cd_resume 0 1
cd_set_position 1 1
cd_set_track_position 1 1
cd_open_door 0 1
cd_close_door 0 1
MCI_command 1 1
audio_listener_position 3 1
audio_listener_velocity 3 1
audio_listener_orientation 6 1
audio_emitter_position 4 1
audio_emitter_velocity 4 1
audio_system 0 1
audio_emitter_create 0 1
audio_emitter_free 1 1
audio_play_sound 3 1
audio_play_sound_on 4 1
audio_play_sound_at 9 1
audio_falloff_set_model 1 1
audio_stop_sound 1 1
audio_pause_sound 1 1
audio_resume_sound 1 1
audio_pause_all 0 1
audio_resume_all 0 1
audio_is_playing 1 1
audio_is_paused 1 1
audio_exists 1 1
audio_master_gain 1 1
audio_emitter_exists 1 1
audio_get_type 1 1
audio_emitter_gain 2 1
audio_emitter_pitch 2 1
audio_emitter_falloff 4 1
audio_channel_num 1 1
audio_play_music 2 0
audio_stop_music 0 1
audio_pause_music 0 1
audio_resume_music 0 1
audio_music_is_playing 0 1
audio_music_gain 2 1
audio_sound_gain 3 1
audio_sound_pitch 2 1
audio_stop_all 0 1
audio_sound_length 1 1
audio_emitter_get_gain 1 1
audio_emitter_get_pitch 1 1
audio_emitter_get_x 1 1
audio_emitter_get_y 1 1
audio_emitter_get_z 1 1
audio_emitter_get_vx 1 1
audio_emitter_get_vy 1 1
audio_emitter_get_vz 1 1
audio_listener_set_position 4 1
audio_listener_set_velocity 4 1
audio_listener_set_orientation 7 1
audio_listener_get_data 1 1
audio_set_master_gain 2 1
audio_get_master_gain 1 1
audio_sound_get_gain 1 1
audio_sound_get_pitch 1 1
audio_get_name 1 1
audio_sound_set_track_position 2 1
audio_sound_get_track_position 1 1
audio_group_load 1 0
audio_group_unload 1 0
audio_group_is_loaded 1 0
audio_group_load_progress 1 0
audio_group_name 1 0
audio_group_stop_all 1 0
audio_group_set_gain 3 0
audio_create_buffer_sound 6 0
audio_free_buffer_sound 1 0
audio_create_play_queue 3 0
audio_free_play_queue 1 0
audio_queue_sound 4 0
audio_start_recording 1 0
audio_stop_recording 1 0
audio_get_recorder_count 0 0
audio_get_recorder_info 1 0
audio_sound_get_listener_mask 1 1
audio_sound_set_listener_mask 2 1
audio_emitter_get_listener_mask 1 1
audio_emitter_set_listener_mask 2 1
audio_get_listener_mask 0 1
audio_set_listener_mask 1 1
audio_get_listener_info 1 1
audio_get_listener_count 0 1
audio_create_sync_group 1 0
audio_destroy_sync_group 1 0
audio_play_in_sync_group 4 0
audio_start_sync_group 1 0
audio_pause_sync_group 1 0
audio_resume_sync_group 1 0
audio_stop_sync_group 1 0
audio_sync_group_get_track_pos 1 0
audio_sync_group_debug 1 0
audio_sync_group_is_playing 1 0
audio_create_stream 1 0
audio_destroy_stream 1 0
audio_debug 1 0
)";

// Ids must follow one another in table order, so inserting, dropping or moving a registration
// fails at the first row that no longer follows its predecessor.
TEST_F(SoundFamily, RegistersAllItsBuiltInsInTheFamilyOrderWithTheirCountsAndFlags) {
    std::istringstream rows(kFamilyTable);
    std::string name;
    int32_t arguments = 0, flag = 0, previous = -1, count = 0;
    while (rows >> name >> arguments >> flag) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_Find(name.c_str(), &id)) << name;
        // The first row has no predecessor; the family may start at any id, and just the steps
        // between rows are checked.
        if (previous >= 0) {
            EXPECT_EQ(id, previous + 1) << name;
        }
        previous = id;
        char* registered = nullptr;
        BuiltinFunctionCode code = nullptr;
        // The starting values -2 and -1 occur in no row, so a lookup that leaves them unwritten
        // cannot pass by chance.
        int32_t registeredCount = -2, registeredFlag = -1;
        BuiltinFunction_Get(id, &registered, &code, &registeredCount, &registeredFlag);
        EXPECT_EQ(registeredCount, arguments) << name;
        EXPECT_EQ(registeredFlag, flag) << name;
        ++count;
    }
    // Two counts are needed: the first shows that the whole text table was parsed, the second that
    // nothing is registered beyond it.
    EXPECT_EQ(count, 135);
    EXPECT_EQ(BuiltinFunctionCount, 135);
}

// The switch is flipped in the middle of the test without registering again, so the functions have
// to look at it when they are called.
TEST_F(SoundFamily, NoAudioLeavesResultsUndefinedButDeprecatedMusicStillSpeaks) {
    CommandLine.audioOff = true;
    EXPECT_EQ(Call("audio_play_sound", {TestNumber(0), TestNumber(0), TestNumber(0)}).Kind(),
              VALUE_UNDEFINED);
    EXPECT_EQ(Call("audio_exists", {TestNumber(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("audio_music_is_playing", {}).Kind(), VALUE_UNDEFINED);
    Call("audio_play_music", {TestNumber(0), TestNumber(1)});
    // The whole captured text is compared, which also proves that audio_music_is_playing wrote no
    // deprecation line while audio was off; with audio on it does write one.
    EXPECT_EQ(consoles.debug.text, "audio_play_music :: deprecated function\n");
    CommandLine.audioOff = false;
    EXPECT_EQ(Call("audio_music_is_playing", {}).Real(), 0);
}

// Walks the family table and passes each audio function as many zeros as its row asks for, so a
// new row is covered without touching this test.
TEST_F(SoundFamily, NoAudioSilencesEveryAudioFunctionButStopRecordingWhileCdAndMciStillRun) {
    CommandLine.audioOff = true;
    std::istringstream rows(kFamilyTable);
    std::string name;
    int32_t arguments = 0, flag = 0;
    while (rows >> name >> arguments >> flag) {
        // rfind with position 0 can match just at the start of the name, which makes it a prefix
        // test; sound_, cd_ and MCI_ rows are skipped.
        if (name.rfind("audio_", 0) != 0) continue;
        const vel::Value result =
            Call(name.c_str(), std::vector<ScriptValue>(size_t(arguments), TestNumber(0)));
        if (name == "audio_stop_recording")
            EXPECT_EQ(result.Real(), -1);
        else
            EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << name;
    }
    EXPECT_EQ(Call("cd_present", {}).Real(), 0);
    // A query it understands answers with a word, while an unknown command gives empty text and
    // not an undefined value.
    EXPECT_STREQ(Call("MCI_command", {TestText("status cdaudio media present")}).Text(), "false");
    EXPECT_STREQ(Call("MCI_command", {TestText("frobnicate everything")}).Text(), "");
}

// Goes through both states of Options.newAudio. ErrorLast keeps its text between calls, so it is
// cleared before each phase; otherwise the report from the old-audio phase would still be found in
// the second.
TEST_F(SoundFamily, LegacyFunctionsActOnlyForOldPackagesAndNameMissingSounds) {
    const auto reported = [] { return ErrorLast.find("Sound does not exist.") != std::string::npos; };
    Options.newAudio = false; // a package loaded by an earlier test may have left it on
    ErrorLast.clear();
    EXPECT_EQ(Call("sound_isplaying", {TestNumber(999)}).Real(), 0);
    EXPECT_FALSE(reported()) << "an unknown index is not an error here";
    Call("sound_play", {TestNumber(999)});
    EXPECT_TRUE(reported());
    Options.newAudio = true;
    ErrorLast.clear();
    EXPECT_EQ(Call("sound_isplaying", {TestNumber(999)}).Kind(), VALUE_UNDEFINED);
    Call("sound_play", {TestNumber(999)});
    Call("sound_3d_set_sound_position", {TestNumber(999), TestNumber(0), TestNumber(0), TestNumber(0)});
    EXPECT_FALSE(reported()) << "the new audio system silences the legacy functions";
    // ErrorLast was empty up to here, so the message found next can come from this call alone.
    Call("sound_3d_set_sound_velocity", {TestNumber(999), TestNumber(0), TestNumber(0), TestNumber(0)});
    EXPECT_TRUE(reported()) << "the 3-D velocity, distance and cone functions check only the audio switch";
    // The fixture does not restore Options, so the switch is turned off by hand for the tests that
    // follow.
    Options.newAudio = false;
}

// A mask of -1 has all 32 bits set. Read back as an unsigned number it is 2^32 - 1 = 4294967295,
// where a signed reading would give -1.
TEST_F(SoundFamily, ListenerMasksComeBackUnsigned) {
    Call("audio_set_listener_mask", {TestNumber(-1)});
    EXPECT_EQ(Call("audio_get_listener_mask", {}).Real(), 4294967295.0);
    Call("audio_set_listener_mask", {TestNumber(1)});
    EXPECT_EQ(Call("audio_music_is_playing", {}).Real(), 0);
    EXPECT_EQ(consoles.debug.text, "audio_music_is_playing :: deprecated function\n");
}

// Group 0 counts as loaded although a request to load it answers 0, so the two results must not be
// taken for the same thing.
TEST_F(SoundFamily, AnswersNeutrallyWithoutAPackage) {
    EXPECT_EQ(Call("audio_exists", {TestNumber(100000)}).Real(), 0);
    EXPECT_EQ(Call("audio_exists", {TestNumber(250000)}).Real(), 1);
    EXPECT_STREQ(Call("audio_group_name", {TestNumber(3)}).Text(), "<undefined>");
    EXPECT_EQ(Call("audio_group_is_loaded", {TestNumber(0)}).Real(), 1);
    EXPECT_EQ(Call("audio_group_load", {TestNumber(0)}).Real(), 0);
    EXPECT_EQ(Call("audio_get_listener_count", {}).Real(), 1);
}

} // namespace
