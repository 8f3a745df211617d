#pragma once
// The in-process fixture of the course objects' tests: the test variant of the game started, and the
// look-ups and steps those tests share (instances by object or id, variables, sounds, floating texts, a
// captured frame).

#include "Support/Support_TestSwitches.h"
#include "tests/support/GameSession.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include "game_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CourseObjectTest : public ::testing::Test {
  protected:
    explicit CourseObjectTest(GameSession::Drawing drawing = GameSession::Drawing::CapturedFrames)
        : game({}, GameSession::Package::TestVariant, drawing) {}
    void SetUp() override { ASSERT_TRUE(game.Ready()); }

    // The n-th instance of an object, or the instance of an id.
    static CInstance* Nth(int32_t object, int n = 0) {
        return Command_FindInstance(nullptr, nullptr, object, n);
    }
    double Count(int32_t object) { return game.Call("instance_number", object).Real(); }
    static double Get(CInstance* instance, vel::Slot slot) { return vel::Self(instance, slot).Real(); }
    static double Get(CInstance* instance, const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(instance, variable)).Real();
    }
    static std::string TextOf(CInstance* instance, vel::Slot slot) {
        return vel::Value(vel::Self(instance, slot)).Text();
    }
    static double Global(vel::Slot slot) { return vel::Value(vel::Global(slot)).Real(); }
    bool Playing(int32_t sound) { return game.Call("audio_is_playing", sound).Real() > 0.5; }
    // The name of the power-up form she has now.
    static std::string FormName() {
        return vel::Value(vel::Value(vel::Global(global::current_power_up))[0]).Text();
    }
    // She is put at a place, neither rising nor falling.
    static void PutHer(CInstance* heroine, double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
        vel::Self(heroine, slot::vsp) = 0;
    }
    CInstance* Heroine(double x, double y) {
        const double id = game.Call("instance_create", x, y, game_assets::obj_brisella).Real();
        return Nth(int32_t(id));
    }
    void Step(int count = 1) {
        ASSERT_TRUE(game.Step(count));
        frames += count;
    }
    bool GoToRoom(const char* name) {
        const bool arrived = game.GoToRoom(name);
        ++frames;
        return arrived;
    }
    // The course chosen and its room entered as the course card leaves them: no coins taken yet.
    bool EnterCourse(const char* course, const char* room) {
        vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, course);
        vel::Global(global::coins_this_course) = 0;
        return GoToRoom(room);
    }
    // Runs one frame and returns the picture it shows.
    Image CaptureStep() {
        TestSwitches.captureFolder = shots.Path();
        TestSwitches.captureFrames = {frames + 1};
        Step();
        TestSwitches.captureFolder.clear();
        TestSwitches.captureFrames.clear();
        Image frame;
        EXPECT_TRUE(ReadPng(shots / ("frame_" + std::to_string(frames) + ".png"), frame));
        return frame;
    }
    // The floating texts in the room: their words and where they stand.
    struct Text {
        std::string words;
        double x, y;
    };
    std::vector<Text> Texts() {
        std::vector<Text> texts;
        for (int n = 0; CInstance* text = Nth(game_assets::obj_fluctuating_text, n); ++n)
            texts.push_back({TextOf(text, slot::text), Get(text, var::x), Get(text, var::y)});
        return texts;
    }
    void ClearTexts() {
        std::vector<double> ids;
        for (int n = 0; CInstance* text = Nth(game_assets::obj_fluctuating_text, n); ++n)
            ids.push_back(text->id);
        for (double id : ids)
            game.Call("instance_destroy", id);
    }
    std::vector<std::string> Words() {
        std::vector<std::string> words;
        for (const Text& text : Texts())
            words.push_back(text.words);
        return words;
    }
    static uint32_t Rgb(const Image& image, int x, int y) {
        const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    GameSession game;
    int64_t frames = 1; // the start
    TempFolder shots;
};
