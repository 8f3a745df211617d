// The texts the game draws in fixed places, measured with its own fonts in each display mode: every
// message of the message box lies inside the box, and the bonus card's two words stand apart.
#include "tests/support/GameSession.h"

#include <string>
#include <vector>

namespace {

constexpr int kFramesToResize = 12;

class ScreenTextFit : public GameSessionSuite {
  protected:
    static double Width(const vel::Value& font, const char* text) {
        session->Call("draw_set_font", font);
        return session->Call("string_width", text).Real();
    }

    // The messages that information blocks and palace switches show in the message box, read from the
    // placed instances of every course room, and the hint of the first page.
    static std::vector<std::string> BoxMessages() {
        std::vector<std::string> messages = {
            "Any page that you collect will appear in your personal library. You can check it on the pause "
            "menu."};
        for (const char* room : {"rm_course1", "rm_course2", "rm_course3", "rm_course4", "rm_course5",
                                 "rm_course6", "rm_yellow_palace", "rm_red_palace", "rm_blue_palace"}) {
            EXPECT_TRUE(session->GoToRoom(room)) << room;
            for (int32_t object : {game_assets::obj_info_block, game_assets::obj_switch}) {
                const int32_t count = int32_t(session->Call("instance_number", object).Real());
                for (int32_t i = 0; i < count; ++i) {
                    CInstance* instance = Command_FindInstance(nullptr, nullptr, object, i);
                    messages.push_back(vel::Value(vel::Self(instance, slot::message)).Text());
                }
            }
        }
        return messages;
    }
};

struct DisplayMode {
    double mode, width, height, scale;
};
const DisplayMode kModes[] = {{0, 480, 270, 0.5}, {1, 960, 540, 1}, {2, 1920, 1080, 2}};

void SetMode(GameSession& game, const DisplayMode& mode) {
    game.Run(vel_Script_update_resolution, mode.mode);
    ASSERT_TRUE(game.Step(kFramesToResize));
    game.Call("display_set_gui_size", mode.width, mode.height);
    ASSERT_EQ(vel::Global(global::scale).Real(), mode.scale);
}

TEST_F(ScreenTextFit, EveryMessageLiesInsideTheMessageBox) {
    const std::vector<std::string> messages = BoxMessages();
    ASSERT_GE(messages.size(), 5u);
    for (const DisplayMode& mode : kModes) {
        SetMode(*session, mode);
        // The box is 480 by 135 pixels times the scale, its frame 4 pixels wide; the text is centred on it.
        const double inner = 4 * mode.scale, wrap = 465 * mode.scale;
        session->Call("draw_set_font", vel::Global(global::font_textbox));
        for (const std::string& text : messages) {
            const double width = session->Call("string_width_ext", text.c_str(), -1, wrap).Real();
            const double height = session->Call("string_height_ext", text.c_str(), -1, wrap).Real();
            EXPECT_LE(width, 480 * mode.scale - 2 * inner) << mode.height << "p wide: " << text;
            EXPECT_LE(height, 135 * mode.scale - 2 * inner) << mode.height << "p high: " << text;
        }
    }
    SetMode(*session, kModes[1]);
}

TEST_F(ScreenTextFit, TheBonusCardsWordsStandASpaceApart) {
    for (const DisplayMode& mode : kModes) {
        SetMode(*session, mode);
        // Each word is centred 50 pixels times the scale from the middle, with an outline of 1 pixel.
        const vel::Value font = vel::Global(global::font_course_name);
        const double gap = 100 * mode.scale - Width(font, "BONUS") / 2 - Width(font, "COURSE") / 2 - 2;
        EXPECT_GE(gap, Width(font, " ")) << mode.height << "p";
    }
    SetMode(*session, kModes[1]);
}

} // namespace
