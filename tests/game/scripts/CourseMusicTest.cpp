// The course music on the shipped game: the song each course starts, the night song of "Frost Parade"
// after a checkpoint, and the loop keeper for songs the engine does not loop.
#include "Sound/Audio_Main.h"
#include "tests/support/GameSession.h"

namespace {

// Runs the game's music scripts in one session that the whole suite shares, and checks what ends
// up playing. Voices and debug lines would carry over from test to test, so set-up stops all audio
// and discards the lines logged so far. A test then judges a script by its log, by the voice
// behind the global `song`, or by the track position the engine reports.
class CourseMusic : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = new GameSession; }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(session->Ready());
        session->Call("audio_stop_all");
        session->TakeDebugLines();
    }
    // The voice the global `song` names.
    static const CAudioVoice* Song() { return Audio_FindVoice(vel::Global(global::song).Int32()); }

    static GameSession* session;
};
GameSession* CourseMusic::session = nullptr;

TEST_F(CourseMusic, FrostParadePlaysTheNightSongAfterACheckpoint) {
    struct Case {
        const char* course;
        double checkpoint;
        int32_t sound;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Frost Parade",
         1,
         game_assets::song_course6_night,
         {"Playing a song.", "Song name: Snowy Cottage - Day", "Night!"}},
        {"Frost Parade",
         0.9,
         game_assets::song_course6_day,
         {"Playing a song.", "Song name: Snowy Cottage - Day"}},
        {"Vadir Evo Vuruverev",
         1,
         game_assets::song_course1,
         {"Playing a song.", "Song name: Vadir Evo Vuruverev Theme"}},
    };
    for (const Case& c : cases) {
        session->Call("audio_stop_all");
        // Set before the script runs, which picks the song by it: Frost Parade at 1 gets the night
        // song, at 0.9 still the day song, while another course at 1 keeps its own.
        vel::Global(global::checkpoint) = c.checkpoint;
        session->Run(vel_Script_play_course_song, session->Run(vel_Script_game_get_course, c.course));
        EXPECT_EQ(session->TakeDebugLines(), c.lines) << c.course;
        const CAudioVoice* song = Song();
        ASSERT_NE(song, nullptr) << c.course;
        EXPECT_EQ(song->soundId, c.sound) << c.course;
        EXPECT_TRUE(song->loop) << c.course;
    }
    // The session outlives this test, so the global goes back to 0.
    vel::Global(global::checkpoint) = 0;
}

TEST_F(CourseMusic, LoopKeeperMovesBackFromTheLoopEnd) {
    vel::Value sound = session->Call("audio_play_sound", game_assets::song_course1, 0, 0);
    struct Case {
        double position, loop_start, loop_end, after;
    };
    // A position at or past the end goes to the loop's start itself, dropping the overshoot: 1.2
    // gives 0.5, not 0.7. With a start of -1 nothing moves.
    for (const Case& c :
         {Case{1.5, -1, 1, 1.5}, Case{1.0, 0.5, 1, 0.5}, Case{1.2, 0.5, 1, 0.5}, Case{0.8, 0.5, 1, 0.8}}) {
        session->Call("audio_sound_set_track_position", sound, c.position);
        session->Run(vel_Script_manage_song_loop, sound, c.loop_start, c.loop_end);
        EXPECT_NEAR(session->Call("audio_sound_get_track_position", sound).Real(), c.after, 0.01)
            << c.position;
    }
    // The keeper must also take a voice that has already stopped without logging an error.
    session->Call("audio_stop_sound", sound);
    session->Run(vel_Script_manage_song_loop, sound, 0.5, 1);
    EXPECT_EQ(session->consoles.error.text.find("ERROR"), std::string::npos) << session->consoles.error.text;
}

} // namespace
