// The action family's shared conventions (the relative flag, the neutral actions), its motion and path
// actions, and the registrar of the whole family.

#include "Function/Function_Action.h"

#include "Function/Function_Action_Builtins.h"
#include "Function/Function_Math.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Command.h"
#include "Run/Run_Command_Planning.h"
#include "Run/Run_Command_Query.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Random.h"
#include "Support/Support_Various.h"

#include <cstring>

// Turns steps of visually built event code into calls on the calling instance. Arguments are read
// with the Given readers, passed through ActionX, ActionY or ActionAmount where a step may be
// relative, and handed to the instance's setters or to a Command_ routine. Those helpers serve the
// drawing actions too and read the one flag defined here, so action_set_relative has to run before
// the actions it should affect. The motion and path actions do nothing when there is no self.
// Function_Action_Init publishes the table that binds the action names to their functions,
// including those implemented in other files.
bool Action_Relative = false;

// Without a self there is nothing to offset from, so x comes back unchanged even under the flag;
// drawing actions depend on this, since they call without testing self. With self->x at 100 and
// the flag on, -20 gives 80.
float ActionX(CInstance* self, float x) {
    return Action_Relative && self ? static_cast<float>(double(self->x) + double(x)) : x;
}

// Follows the same null rule as ActionX. A point needs both helpers, or it would be offset along
// one axis only.
float ActionY(CInstance* self, float y) {
    return Action_Relative && self ? static_cast<float>(double(self->y) + double(y)) : y;
}

// Takes the current value instead of an instance, so it serves any field, but the caller must have
// tested self before reading that field. A current 4 with amount 3 gives 7 under the flag and 3
// without it. The sum is not limited here.
float ActionAmount(float current, float amount) {
    return Action_Relative ? static_cast<float>(double(current) + double(amount)) : amount;
}

// Holds the printed text for the object's lifetime. An index at or past argc leaves the pointer
// null, so args is not read beyond the given arguments. The index must not be negative, as only
// its upper end is tested.
ActionText::ActionText(ScriptValue* args, int32_t argc, int32_t index)
    : text_(index < argc ? Value_PrintToText(&args[index]) : nullptr) {
    // Changes the printed text in place; a missing argument left no text to convert.
    if (text_) ConvertHashToNewline(text_);
}

// Releases the text printed by the constructor. This is why the class deletes copying: two objects
// with one pointer would free it twice. A pointer taken from Get must not be used after this
// point.
ActionText::~ActionText() {
    MemoryManager_Free(text_);
}

namespace {

// Does nothing and leaves the result untouched, so event code that uses one of the eight names
// bound to it still finds a built-in.
VEL_BUILTIN(F_ActionNeutral) {}

// The setting outlasts the event that made it, so code going back to absolute values has to call
// this again with false.
VEL_BUILTIN(F_ActionSetRelative) {
    Action_Relative = GivenBool(args, argc, 0);
}

VEL_BUILTIN(F_ActionInherited) {
    EventInherited(self, other);
}

// The nine characters lie like a numeric keypad read from its bottom row; the centre stops.
constexpr int32_t kMoveCentre = 4;
// Degrees by character position: 0 to 2 are the bottom row, 3 to 5 the middle and 6 to 8 the top,
// so index 7 is straight up at 90. The centre's 0 is only a filler and equals the real 0 of index
// 5, so the centre must be recognised by its index, not its direction.
constexpr float kMoveDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// Picks one of the positions marked '1' at random and sends the instance that way. For "100000001"
// the draw repeats until it gives 0 or 8, so the direction becomes 225 or 45.
VEL_BUILTIN(F_ActionMove) {
    if (!self) return;
    const char* directions = argc > 0 ? ArgString(args, 0) : nullptr;
    // The length must be exactly nine because the loop below may read any position from 0 to 8. A
    // missing text gets the same report.
    if (!directions || strlen(directions) != 9) {
        ReportScriptError("Wrong argument to action_move().", false);
        return;
    }
    // Without a '1' the loop below could never end, so this test has to come before it. Returning
    // here also keeps the current speed and direction.
    if (!strchr(directions, '1')) return;
    // The flag affects only the speed, which it adds to the current one; the direction chosen
    // below replaces the old one either way.
    self->SetSpeed(ActionAmount(self->speed, GivenFloat(args, argc, 1)));
    int32_t chosen;
    // Unmarked positions are simply drawn again. The loop favours no marked position, but it uses
    // up a varying number of random draws.
    do
        chosen = static_cast<int32_t>(Random_Int(9));
    while (directions[chosen] != '1');
    self->SetDirection(kMoveDirections[chosen]);
    // The centre overrides the speed set above, including any relative amount, so the instance
    // ends up stopped.
    if (chosen == kMoveCentre) self->SetSpeed(0);
}

VEL_BUILTIN(F_ActionSetMotion) {
    if (!self) return;
    const float direction = GivenFloat(args, argc, 0), speed = GivenFloat(args, argc, 1);
    // Under the flag the pair goes to AddMotion as one movement. Adding the numbers separately
    // would turn the current direction by an angle instead of combining two motions.
    if (Action_Relative) return self->AddMotion(direction, speed);
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

VEL_BUILTIN(F_ActionSetHSpeed) {
    if (self) self->SetHSpeed(ActionAmount(self->hSpeed, GivenFloat(args, argc, 0)));
}

VEL_BUILTIN(F_ActionSetVSpeed) {
    if (self) self->SetVSpeed(ActionAmount(self->vSpeed, GivenFloat(args, argc, 0)));
}

// Both values obey the flag, the direction included. The fields are written directly and nothing
// here wraps the angle, so 270 with a relative 90 is stored as 360.
VEL_BUILTIN(F_ActionSetGravity) {
    if (!self) return;
    self->gravityDirection = ActionAmount(self->gravityDirection, GivenFloat(args, argc, 0));
    self->gravity = ActionAmount(self->gravity, GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_ActionSetFriction) {
    if (self) self->friction = ActionAmount(self->friction, GivenFloat(args, argc, 0));
}

// Only the target point can be relative; the speed in argument 2 is used as given even under the
// flag.
VEL_BUILTIN(F_ActionMovePoint) {
    if (!self) return;
    Command_MoveTowardsPoint(self, ActionX(self, GivenFloat(args, argc, 0)),
                             ActionY(self, GivenFloat(args, argc, 1)), GivenFloat(args, argc, 2));
}

// Under the flag this is a jump by an offset: from (100, 50) the arguments 10 and -5 lead to (110,
// 45). Both sums are formed from the old position before SetPosition runs.
VEL_BUILTIN(F_ActionMoveTo) {
    if (self)
        self->SetPosition(ActionX(self, GivenFloat(args, argc, 0)), ActionY(self, GivenFloat(args, argc, 1)));
}

// The start position is absolute, so the relative flag plays no part.
VEL_BUILTIN(F_ActionMoveStart) {
    if (self) self->SetPosition(self->xStart, self->yStart);
}

VEL_BUILTIN(F_ActionMoveRandom) {
    // Bounds the search for a place, so that a crowded room cannot keep it going without end.
    constexpr int32_t kTries = 99;
    if (self) Command_MoveRandom(self, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), kTries);
}

VEL_BUILTIN(F_ActionSnap) {
    if (self) Command_Snap(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_ActionWrap) {
    if (!self) return;
    const int32_t direction = GivenInt32(args, argc, 0);
    // Values outside 0 to 2 must be refused here, because 5, for example, would satisfy both
    // comparisons below and wrap both ways.
    if (direction < 0 || direction > 2) return;
    // The two flags come from one number: 0 gives true and false, 1 gives false and true, and 2
    // gives true for both.
    Command_Wrap(self, direction != 1, direction != 0);
}

// Works from the current horizontal speed alone, so calling it twice restores the original value
// and the relative flag does not matter.
VEL_BUILTIN(F_ActionReverseXDir) {
    if (self) self->SetHSpeed(-self->hSpeed);
}

VEL_BUILTIN(F_ActionReverseYDir) {
    if (self) self->SetVSpeed(-self->vSpeed);
}

// All three arguments are passed on as given; the relative flag changes none of them.
VEL_BUILTIN(F_ActionMoveContact) {
    if (!self) return;
    Command_MoveContact(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenBool(args, argc, 2));
}

VEL_BUILTIN(F_ActionBounce) {
    if (self) Command_Bounce(self, GivenBool(args, argc, 0), GivenBool(args, argc, 1));
}

// StartPath takes the arguments in another order: argument 3 is inverted and goes fifth, argument
// 2 goes last, and the third and fourth places are fixed at 1 and 0. Arguments 2, 4, 1 and true
// become StartPath(2, 4, 1, 0, false, 1).
VEL_BUILTIN(F_ActionPath) {
    if (!self) return;
    self->StartPath(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), 1, 0, !GivenBool(args, argc, 3),
                    GivenInt32(args, argc, 2));
}

// Ends the movement by starting path -1, which stands for no path, at speed 0.
VEL_BUILTIN(F_ActionPathEnd) {
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}

// A relative 0.25 at position 0.5 asks for 0.75. Nothing here keeps the sum within a range.
VEL_BUILTIN(F_ActionPathPosition) {
    if (!self) return;
    self->SetPathPosition(ActionAmount(self->pathPosition, GivenFloat(args, argc, 0)));
}

VEL_BUILTIN(F_ActionPathSpeed) {
    if (self) self->SetPathSpeed(ActionAmount(self->pathSpeed, GivenFloat(args, argc, 0)));
}

// The target may be relative but the step size in argument 2 is not. One call makes one step, so
// event code has to repeat the action to reach the target.
VEL_BUILTIN(F_ActionLinearStep) {
    if (!self) return;
    Command_LinearStep(self, ActionX(self, GivenFloat(args, argc, 0)),
                       ActionY(self, GivenFloat(args, argc, 1)), GivenFloat(args, argc, 2), TARGET_ALL,
                       GivenBool(args, argc, 3));
}

// Argument 3 is read as an integer and must be above 0, so -1 counts as false here. The flag
// shifts the target only, not the step size.
VEL_BUILTIN(F_ActionPotentialStep) {
    if (!self) return;
    Command_PotentialStep(self, ActionX(self, GivenFloat(args, argc, 0)),
                          ActionY(self, GivenFloat(args, argc, 1)), GivenFloat(args, argc, 2), TARGET_ALL,
                          GivenInt32(args, argc, 3) > 0);
}

// One block in the family's order: the neutral names, the relative flag, motion and paths, instances,
// sprites, sounds, rooms, timing, messages and the game, tests, score, lives and health, particles, CD
// audio, the cursor, the web page and drawing; then action_inherited, which behaves as event_inherited.
const BuiltinRow ActionBuiltins[] = {
    {"action_path_old", F_ActionNeutral, 3, 0},
    {"action_draw_font", F_ActionNeutral, 1, 0},
    {"action_draw_font_old", F_ActionNeutral, 6, 0},
    {"action_fill_color", F_ActionNeutral, 1, 0},
    {"action_fill_colour", F_ActionNeutral, 1, 0},
    {"action_line_color", F_ActionNeutral, 1, 0},
    {"action_line_colour", F_ActionNeutral, 1, 0},
    {"action_highscore", F_ActionNeutral, 0, 0},
    {"action_set_relative", F_ActionSetRelative, 1, 0},
    {"action_move", F_ActionMove, 2, 0},
    {"action_set_motion", F_ActionSetMotion, 2, 0},
    {"action_set_hspeed", F_ActionSetHSpeed, 1, 0},
    {"action_set_vspeed", F_ActionSetVSpeed, 1, 0},
    {"action_set_gravity", F_ActionSetGravity, 2, 0},
    {"action_set_friction", F_ActionSetFriction, 1, 0},
    {"action_move_point", F_ActionMovePoint, 3, 0},
    {"action_move_to", F_ActionMoveTo, 2, 0},
    {"action_move_start", F_ActionMoveStart, 0, 0},
    {"action_move_random", F_ActionMoveRandom, 2, 0},
    {"action_snap", F_ActionSnap, 2, 0},
    {"action_wrap", F_ActionWrap, 1, 0},
    {"action_reverse_xdir", F_ActionReverseXDir, 0, 0},
    {"action_reverse_ydir", F_ActionReverseYDir, 0, 0},
    {"action_move_contact", F_ActionMoveContact, 3, 0},
    {"action_bounce", F_ActionBounce, 2, 0},
    {"action_path", F_ActionPath, 4, 0},
    {"action_path_end", F_ActionPathEnd, 0, 0},
    {"action_path_position", F_ActionPathPosition, 1, 0},
    {"action_path_speed", F_ActionPathSpeed, 1, 0},
    {"action_linear_step", F_ActionLinearStep, 4, 0},
    {"action_potential_step", F_ActionPotentialStep, 4, 0},
    {"action_kill_object", F_ActionKillObject, 0, 0},
    {"action_create_object", F_ActionCreateObject, 3, 0},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5, 0},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6, 0},
    {"action_change_object", F_ActionChangeObject, 2, 0},
    {"action_kill_position", F_ActionKillPosition, 2, 0},
    {"action_set_sprite", F_ActionSetSprite, 2, 0},
    {"action_sprite_set", F_ActionSpriteSet, 3, 0},
    {"action_sprite_transform", F_ActionSpriteTransform, 4, 1},
    {"action_sprite_color", F_ActionSpriteColour, 2, 1},
    {"action_sprite_colour", F_ActionSpriteColour, 2, 1},
    {"action_sound", F_ActionSound, 2, 0},
    {"action_end_sound", F_ActionEndSound, 1, 0},
    {"action_if_sound", F_ActionIfSound, 1, 0},
    {"action_another_room", F_ActionAnotherRoom, 1, 0},
    {"action_current_room", F_ActionCurrentRoom, 0, 0},
    {"action_previous_room", F_ActionPreviousRoom, 0, 0},
    {"action_next_room", F_ActionNextRoom, 0, 0},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2, 0},
    {"action_sleep", F_ActionSleep, 2, 0},
    {"action_set_timeline", F_ActionSetTimeline, 2, 0},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1, 0},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1, 0},
    {"action_timeline_set", F_ActionTimelineSet, 4, 0},
    {"action_timeline_start", F_ActionTimelineStart, 0, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0, 0},
    {"action_message", F_ActionMessage, 1, 0},
    {"action_show_info", F_ActionShowInfo, 0, 0},
    {"action_show_video", F_ActionShowVideo, 3, 1},
    {"action_end_game", F_ActionEndGame, 0, 0},
    {"action_restart_game", F_ActionRestartGame, 0, 0},
    {"action_save_game", F_ActionSaveGame, 1, 0},
    {"action_load_game", F_ActionLoadGame, 1, 0},
    {"action_replace_sprite", F_ActionReplaceSprite, 3, 1},
    {"action_replace_sound", F_ActionReplaceSound, 2, 1},
    {"action_replace_background", F_ActionReplaceBackground, 2, 1},
    {"action_if_empty", F_ActionIfEmpty, 3, 0},
    {"action_if_collision", F_ActionIfCollision, 3, 0},
    {"action_if", F_ActionIf, 1, 0},
    {"action_if_number", F_ActionIfNumber, 3, 0},
    {"action_if_object", F_ActionIfObject, 3, 0},
    {"action_if_question", F_ActionIfQuestion, 1, 0},
    {"action_if_dice", F_ActionIfDice, 1, 0},
    {"action_if_mouse", F_ActionIfMouse, 1, 0},
    {"action_if_aligned", F_ActionIfAligned, 2, 0},
    {"action_if_variable", F_ActionIfVariable, 3, 0},
    {"action_if_score", F_ActionIfScore, 2, 0},
    {"action_if_life", F_ActionIfLife, 2, 0},
    {"action_if_health", F_ActionIfHealth, 2, 0},
    {"action_execute_script", F_ActionExecuteScript, 6, 0},
    {"action_set_score", F_ActionSetScore, 1, 0},
    {"action_draw_score", F_ActionDrawScore, 3, 0},
    {"action_highscore_show", F_ActionHighscoreShow, 11, 0},
    {"action_highscore_clear", F_ActionHighscoreClear, 0, 0},
    {"action_set_life", F_ActionSetLife, 1, 0},
    {"action_draw_life", F_ActionDrawLife, 3, 0},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3, 0},
    {"action_set_health", F_ActionSetHealth, 1, 0},
    {"action_draw_health", F_ActionDrawHealth, 6, 0},
    {"action_set_caption", F_ActionSetCaption, 6, 0},
    {"action_draw_variable", F_ActionDrawVariable, 3, 0},
    {"action_partsyst_create", F_ActionPartsystCreate, 1, 1},
    {"action_partsyst_destroy", F_ActionPartsystDestroy, 0, 1},
    {"action_partsyst_clear", F_ActionPartsystClear, 0, 1},
    {"action_parttype_create_old", F_ActionParttypeCreateOld, 6, 1},
    {"action_parttype_create", F_ActionParttypeCreate, 6, 1},
    {"action_parttype_color", F_ActionParttypeColour, 6, 1},
    {"action_parttype_colour", F_ActionParttypeColour, 6, 1},
    {"action_parttype_life", F_ActionParttypeLife, 3, 1},
    {"action_parttype_speed", F_ActionParttypeSpeed, 6, 1},
    {"action_parttype_gravity", F_ActionParttypeGravity, 3, 1},
    {"action_parttype_secondary", F_ActionParttypeSecondary, 5, 1},
    {"action_partemit_create", F_ActionPartemitCreate, 6, 1},
    {"action_partemit_destroy", F_ActionPartemitDestroy, 1, 1},
    {"action_partemit_burst", F_ActionPartemitBurst, 3, 1},
    {"action_partemit_stream", F_ActionPartemitStream, 3, 1},
    {"action_cd_play", F_ActionCdPlay, 2, 1},
    {"action_cd_stop", F_ActionCdStop, 0, 1},
    {"action_cd_pause", F_ActionCdPause, 0, 1},
    {"action_cd_resume", F_ActionCdResume, 0, 1},
    {"action_cd_present", F_ActionCdPresent, 0, 1},
    {"action_cd_playing", F_ActionCdPlaying, 0, 1},
    {"action_set_cursor", F_ActionSetCursor, 2, 1},
    {"action_webpage", F_ActionWebpage, 1, 1},
    {"action_draw_sprite", F_ActionDrawSprite, 4, 0},
    {"action_draw_background", F_ActionDrawBackground, 4, 0},
    {"action_draw_text", F_ActionDrawText, 3, 0},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6, 1},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5, 0},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6, 1},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6, 1},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5, 0},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6, 1},
    {"action_draw_line", F_ActionDrawLine, 4, 0},
    {"action_draw_arrow", F_ActionDrawArrow, 5, 0},
    {"action_color", F_ActionColour, 1, 0},
    {"action_colour", F_ActionColour, 1, 0},
    {"action_font", F_ActionFont, 2, 0},
    {"action_fullscreen", F_ActionFullscreen, 1, 0},
    {"action_snapshot", F_ActionSnapshot, 1, 1},
    {"action_effect", F_ActionEffect, 6, 1},
    {"action_inherited", F_ActionInherited, 0, 0},
};

} // namespace

// The table is private to this file, so its rows reach the engine through this call. A new action
// needs a row there, and one implemented in another file also needs its declaration in
// Function_Action_Builtins.h. Names with two spellings have two rows bound to one function, which
// keeps their behaviour the same.
void Function_Action_Init() {
    BuiltinRows_Add(ActionBuiltins);
}
