// The test actions (their 1 or 0 decides whether the next step runs), the script call, and the actions
// that keep and draw the game-wide score, lives and health.

#include "Value/Value_Compare.h"
#include "Function/Function_Action.h"
#include "Function/Function_Action_Builtins.h"
#include "Function/Function_Interaction.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Text.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Command_Query.h"
#include "Run/Run_Score.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Random.h"
#include "Variable/Variable_Global.h"
#include "host/dialogs/Dialogs.h"

#include <cmath>
#include <string>

namespace {

// Answers the test actions through result and keeps the score, lives and health in GameGlobals,
// which the set actions write and the draw and test actions read. Number tests share one
// comparison by operation code, where a code left out reads as 0 and means equal. Tests that need
// a place or position answer 0 without an instance. Under Action_Relative the set actions add to
// the stored value instead of replacing it.
constexpr uint32_t kUntinted = 0xFFFFFF;

// Operation 1: less; 2: greater; any other: equal.
template <typename A, typename B> bool Compares(A value, B against, int32_t operation) {
    // The comparison is exact, with no tolerance. A score of 10 against 10.5 is less under
    // operation 1, and neither greater nor equal under the others.
    if (operation == 1) return value < against;
    if (operation == 2) return value > against;
    return value == against;
}

// The caller must have checked self. A third argument other than 0 asks Command_PlaceEmpty; 0, or
// none given, asks Command_PlaceFree.
bool PlaceIsEmpty(CInstance* self, ScriptValue* args, int32_t argc) {
    const float x = ActionX(self, GivenFloat(args, argc, 0)), y = ActionY(self, GivenFloat(args, argc, 1));
    return GivenInt32(args, argc, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

bool Aligned(float c, double snap) {
    // Measures the distance to the nearest multiple of snap and allows for float error. With snap
    // 16, 47.9995 is 0.0005 from 48 and passes, while 40 is 8 away from 32 and fails. A snap of 0
    // or less accepts any coordinate and is tested first, which also avoids dividing by 0.
    return snap <= 0 || std::fabs(c - std::nearbyint(c / snap) * snap) < 0.001;
}

// Adds with the wrap of 32-bit signed arithmetic, never overflowing.
int32_t AddWrapping(int32_t a, int32_t b) {
    // INT32_MAX plus 1 gives INT32_MIN. The sum is made unsigned because signed overflow is
    // undefined in C++.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The caption's text with the count after it, drawn in the current font, colour and alignment.
void DrawCaptioned(CInstance* self, ScriptValue* args, int32_t argc, int32_t count) {
    const ActionText caption(args, argc, 2);
    // Nothing is put between the two, so a caption of "Lives: " with 3 gives "Lives: 3", and any
    // space must be part of the caption.
    const std::string text = caption.Get() + std::to_string(count);
    Text_Draw(ActionX(self, GivenFloat(args, argc, 0)), ActionY(self, GivenFloat(args, argc, 1)),
              text.c_str(), -1, -1);
}

// The health bar's colours by index: back colours 0 to 16 and bar colours 2 to 17 run through this list.
constexpr uint32_t kNamedColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000,
                                        0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF, 0x00FF00,
                                        0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

uint32_t HealthBackColour(int32_t index) {
    // Indexes 1 to 16 map to entries 0 to 15, so 11 gives 0x0000FF. Index 0 and those outside the
    // list give black.
    return index >= 1 && index <= 16 ? kNamedColours[index - 1] : 0x000000;
}

// The colours handed to Draw_Healthbar for the low, middle and high end of the bar; a bar of one
// colour has all three equal.
struct BarColours {
    uint32_t min, middle, max;
};

BarColours HealthBarColours(int32_t index) {
    if (index == 0) return {0x0000FF, 0x00FFFF, 0x00FF00};
    if (index == 1) return {0x000000, 0x808080, 0xFFFFFF};
    // Indexes 0 and 1 are taken by the blends above, so the list starts at 2, one later than for
    // the back: 12 gives 0x0000FF here, where the back needs 11.
    const uint32_t one = index >= 2 && index <= 17 ? kNamedColours[index - 2] : 0x000000;
    return {one, one, one};
}

} // namespace

VEL_BUILTIN(F_ActionIfEmpty) {
    ResultBool(result, self && PlaceIsEmpty(self, args, argc));
}

VEL_BUILTIN(F_ActionIfCollision) {
    // Not the plain opposite of F_ActionIfEmpty: without an instance both answer 0.
    ResultBool(result, self && !PlaceIsEmpty(self, args, argc));
}

VEL_BUILTIN(F_ActionIf) {
    // The value is passed on as it is, not reduced to 1 or 0; one left out gives undefined.
    ValueAssign(result, GivenValue(args, argc, 0));
}

VEL_BUILTIN(F_ActionIfNumber) {
    const int32_t count = Command_CountInstances(GivenInt32(args, argc, 0));
    // The count is widened to double so that it can be compared with a fractional number.
    ResultBool(result, Compares(double(count), GivenReal(args, argc, 1), GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_ActionIfObject) {
    if (!self) return ResultBool(result, false);
    ResultBool(result, Command_PlaceMeeting(self, other, GivenInt32(args, argc, 0),
                                            ActionX(self, GivenFloat(args, argc, 1)),
                                            ActionY(self, GivenFloat(args, argc, 2))));
}

VEL_BUILTIN(F_ActionIfQuestion) {
    const ActionText question(args, argc, 0);
    ResultBool(result, Dialog_AskQuestion(question.Get()));
}

// One chance in `sides`: a draw below 1001 out of sides x 1000.
VEL_BUILTIN(F_ActionIfDice) {
    const double sides = GivenReal(args, argc, 0);
    // Written as a negation so that NaN also lands here. One side or fewer always succeeds.
    if (!(sides > 1)) return ResultBool(result, true);
    // Capped before the conversion, since a larger double would not fit in int32_t. Six sides give
    // a range of 6000, of which the draws 0 to 1000 succeed.
    const double range = std::nearbyint(std::min(sides * 1000, double(INT32_MAX)));
    ResultBool(result, Random_Int(static_cast<int32_t>(range)) < 1001);
}

VEL_BUILTIN(F_ActionIfMouse) {
    const int32_t button = GivenInt32(args, argc, 0);
    // Buttons 1 to 3 count both while held and on release. Any other number, or none, turns the
    // question round and asks whether no button is reported.
    if (button >= 1 && button <= 3)
        return ResultBool(result, IO_MouseCheck(button, 0) || IO_MouseCheckReleased(button, 0));
    ResultBool(result, IO_MouseButton(0) == 0);
}

VEL_BUILTIN(F_ActionIfAligned) {
    if (!self) return ResultBool(result, false);
    ResultBool(result,
               Aligned(self->x, GivenReal(args, argc, 0)) && Aligned(self->y, GivenReal(args, argc, 1)));
}

VEL_BUILTIN(F_ActionIfVariable) {
    // One comparison gives the order, and the operation then only reads its sign. Numbers are
    // compared with the game's epsilon, unlike in the score, lives and health tests.
    const int32_t order =
        Value_Compare(GivenValue(args, argc, 0), GivenValue(args, argc, 1), ComparisonEpsilon);
    switch (GivenInt32(args, argc, 2)) {
    case 1:
        return ResultBool(result, order < 0);
    case 2:
        return ResultBool(result, order > 0);
    case 3:
        return ResultBool(result, order <= 0);
    case 4:
        return ResultBool(result, order >= 0);
    default:
        return ResultBool(result, order == 0);
    }
}

VEL_BUILTIN(F_ActionIfScore) {
    ResultBool(result,
               Compares(double(GameGlobals.score), GivenReal(args, argc, 0), GivenInt32(args, argc, 1)));
}

VEL_BUILTIN(F_ActionIfLife) {
    // The argument is read as an integer, so lives are compared as whole numbers, while score and
    // health are compared as doubles.
    ResultBool(result, Compares(GameGlobals.lives, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)));
}

VEL_BUILTIN(F_ActionIfHealth) {
    ResultBool(result, Compares(GameGlobals.health, GivenReal(args, argc, 0), GivenInt32(args, argc, 1)));
}

// The script's result is the action's; a missing script runs nothing and leaves the result undefined.
VEL_BUILTIN(F_ActionExecuteScript) {
    constexpr int32_t kArguments = 5;
    const int32_t script = GivenInt32(args, argc, 0);
    if (!Script_Exists(script)) return;
    ScriptValue* arguments[kArguments];
    // The script gets five arguments however many were given. Those left out are undefined and all
    // point to the one shared value GivenValue returns.
    for (int32_t i = 0; i < kArguments; ++i)
        arguments[i] = GivenValue(args, argc, 1 + i);
    Script_Execute(self, other, result, script, kArguments, arguments);
}

VEL_BUILTIN(F_ActionSetScore) {
    const int32_t value = GivenInt32(args, argc, 0);
    // A relative score past the 32-bit limit wraps round, whereas a relative alarm stops at the
    // limit.
    GameGlobals.score = Action_Relative ? AddWrapping(GameGlobals.score, value) : value;
}

VEL_BUILTIN(F_ActionDrawScore) {
    DrawCaptioned(self, args, argc, GameGlobals.score);
}

VEL_BUILTIN(F_ActionHighscoreShow) {
    // Centres a 200 by 200 box in the room: 640 by 480 gives 220, 140 to 420, 340. Without a room
    // the size counts as 0 and the box runs from -100 to 100.
    const int32_t left = (Run_Room ? Run_Room->width : 0) / 2 - 100;
    const int32_t top = (Run_Room ? Run_Room->height : 0) / 2 - 100;
    HighScore_Draw(left, top, left + 200, top + 200);
}

VEL_BUILTIN(F_ActionHighscoreClear) {
    HighScore_Clear();
}

VEL_BUILTIN(F_ActionSetLife) {
    const int32_t value = GivenInt32(args, argc, 0);
    // Lives and health are changed through their setters, while the score is written directly.
    GameGlobals_SetLives(Action_Relative ? AddWrapping(GameGlobals.lives, value) : value);
}

VEL_BUILTIN(F_ActionDrawLife) {
    DrawCaptioned(self, args, argc, GameGlobals.lives);
}

// A lives count in the millions would stall the frame drawing copies no screen can show.
VEL_BUILTIN(F_ActionDrawLifeImages) {
    constexpr int32_t kMostImages = 10000;
    CSprite* sprite = Sprite_Data(GivenInt32(args, argc, 2));
    if (!sprite) return;
    const float x = ActionX(self, GivenFloat(args, argc, 0)), y = ActionY(self, GivenFloat(args, argc, 1));
    // With no lives or a negative count the loop does not run and nothing is drawn.
    const int32_t count = std::min(GameGlobals.lives, kMostImages);
    // Copies stand side by side, one sprite width apart: from x 10 with width 32, three lives are
    // drawn at 10, 42 and 74.
    for (int32_t i = 0; i < count; ++i)
        SpriteDraw(sprite, 0, x + float(i) * float(sprite->width), y, 1, 1, 0, kUntinted, 1);
}

VEL_BUILTIN(F_ActionSetHealth) {
    GameGlobals_SetHealth(Action_Relative ? GameGlobals.health + GivenReal(args, argc, 0)
                                          : GivenReal(args, argc, 0));
}

// The back colour index is also the show-back choice read as a yes or no, so index 0 draws no back.
VEL_BUILTIN(F_ActionDrawHealth) {
    // The bar's colour index is argument 5 and the back's is argument 4, and they count from
    // different starts.
    const BarColours bar = HealthBarColours(GivenInt32(args, argc, 5));
    Draw_Healthbar(ActionX(self, GivenFloat(args, argc, 0)), ActionY(self, GivenFloat(args, argc, 1)),
                   ActionX(self, GivenFloat(args, argc, 2)), ActionY(self, GivenFloat(args, argc, 3)),
                   static_cast<float>(GameGlobals.health), HealthBackColour(GivenInt32(args, argc, 4)),
                   bar.min, bar.middle, bar.max, 0, GivenBool(args, argc, 4), true);
}

VEL_BUILTIN(F_ActionSetCaption) {
    GameGlobals.showScoreAssigned = true;
    GameGlobals.showScore = GivenBool(args, argc, 0);
    GameGlobals.showLives = GivenBool(args, argc, 2);
    GameGlobals.showHealth = GivenBool(args, argc, 4);
    // Arguments come in pairs of a flag and a caption, so the captions for score, lives and health
    // are arguments 1, 3 and 5.
    ScriptValue* const captions[3] = {&GameGlobals.captionScore, &GameGlobals.captionLives,
                                      &GameGlobals.captionHealth};
    for (int32_t i = 0; i < 3; ++i) {
        // The old caption is released before it is overwritten, so that its string does not leak.
        ValueRelease(captions[i]);
        ValueSetString(captions[i], GivenString(args, argc, 1 + 2 * i));
    }
}

VEL_BUILTIN(F_ActionDrawVariable) {
    const ActionText text(args, argc, 0);
    Text_Draw(ActionX(self, GivenFloat(args, argc, 1)), ActionY(self, GivenFloat(args, argc, 2)), text.Get(),
              -1, -1);
}
