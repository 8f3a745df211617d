#pragma once
// What the action family's files share: the relative rule, the printed texts of the text arguments,
// and the built-ins of the other files for the registrar of Function_Action.cpp.

#include "Function/Function_Builtin.h"

class CInstance;

// Under the relative flag a position is an offset from self's; the sum is formed in double precision.
float ActionX(CInstance* self, float x);
float ActionY(CInstance* self, float y);
// Under the relative flag the amount is added to the current value.
float ActionAmount(float current, float amount);

// An argument's printed text with every '#' turned into a line break; "" for a missing argument.
class ActionText {
  public:
    ActionText(ScriptValue* args, int32_t argc, int32_t index);
    ~ActionText();
    ActionText(const ActionText&) = delete;
    ActionText& operator=(const ActionText&) = delete;
    const char* Get() const { return text_ ? text_ : ""; }

  private:
    char* text_;
};

// Instance, sprite, sound, room, timing, message, game and resource actions.
VEL_BUILTIN(F_ActionKillObject);
VEL_BUILTIN(F_ActionCreateObject);
VEL_BUILTIN(F_ActionCreateObjectMotion);
VEL_BUILTIN(F_ActionCreateObjectRandom);
VEL_BUILTIN(F_ActionChangeObject);
VEL_BUILTIN(F_ActionKillPosition);
VEL_BUILTIN(F_ActionSetSprite);
VEL_BUILTIN(F_ActionSpriteSet);
VEL_BUILTIN(F_ActionSpriteTransform);
VEL_BUILTIN(F_ActionSpriteColour);
VEL_BUILTIN(F_ActionSound);
VEL_BUILTIN(F_ActionEndSound);
VEL_BUILTIN(F_ActionIfSound);
VEL_BUILTIN(F_ActionAnotherRoom);
VEL_BUILTIN(F_ActionCurrentRoom);
VEL_BUILTIN(F_ActionPreviousRoom);
VEL_BUILTIN(F_ActionNextRoom);
VEL_BUILTIN(F_ActionIfPreviousRoom);
VEL_BUILTIN(F_ActionIfNextRoom);
VEL_BUILTIN(F_ActionSetAlarm);
VEL_BUILTIN(F_ActionSleep);
VEL_BUILTIN(F_ActionSetTimeline);
VEL_BUILTIN(F_ActionSetTimelinePosition);
VEL_BUILTIN(F_ActionSetTimelineSpeed);
VEL_BUILTIN(F_ActionTimelineSet);
VEL_BUILTIN(F_ActionTimelineStart);
VEL_BUILTIN(F_ActionTimelinePause);
VEL_BUILTIN(F_ActionTimelineStop);
VEL_BUILTIN(F_ActionMessage);
VEL_BUILTIN(F_ActionShowInfo);
VEL_BUILTIN(F_ActionShowVideo);
VEL_BUILTIN(F_ActionEndGame);
VEL_BUILTIN(F_ActionRestartGame);
VEL_BUILTIN(F_ActionSaveGame);
VEL_BUILTIN(F_ActionLoadGame);
VEL_BUILTIN(F_ActionReplaceSprite);
VEL_BUILTIN(F_ActionReplaceSound);
VEL_BUILTIN(F_ActionReplaceBackground);

// Tests, the script call, score, lives and health.
VEL_BUILTIN(F_ActionIfEmpty);
VEL_BUILTIN(F_ActionIfCollision);
VEL_BUILTIN(F_ActionIf);
VEL_BUILTIN(F_ActionIfNumber);
VEL_BUILTIN(F_ActionIfObject);
VEL_BUILTIN(F_ActionIfQuestion);
VEL_BUILTIN(F_ActionIfDice);
VEL_BUILTIN(F_ActionIfMouse);
VEL_BUILTIN(F_ActionIfAligned);
VEL_BUILTIN(F_ActionExecuteScript);
VEL_BUILTIN(F_ActionIfVariable);
VEL_BUILTIN(F_ActionIfScore);
VEL_BUILTIN(F_ActionIfLife);
VEL_BUILTIN(F_ActionIfHealth);
VEL_BUILTIN(F_ActionSetScore);
VEL_BUILTIN(F_ActionDrawScore);
VEL_BUILTIN(F_ActionHighscoreShow);
VEL_BUILTIN(F_ActionHighscoreClear);
VEL_BUILTIN(F_ActionSetLife);
VEL_BUILTIN(F_ActionDrawLife);
VEL_BUILTIN(F_ActionDrawLifeImages);
VEL_BUILTIN(F_ActionSetHealth);
VEL_BUILTIN(F_ActionDrawHealth);
VEL_BUILTIN(F_ActionSetCaption);
VEL_BUILTIN(F_ActionDrawVariable);

// Particles, CD audio, cursor, web page, drawing and settings.
VEL_BUILTIN(F_ActionPartsystCreate);
VEL_BUILTIN(F_ActionPartsystDestroy);
VEL_BUILTIN(F_ActionPartsystClear);
VEL_BUILTIN(F_ActionParttypeCreateOld);
VEL_BUILTIN(F_ActionParttypeCreate);
VEL_BUILTIN(F_ActionParttypeColour);
VEL_BUILTIN(F_ActionParttypeLife);
VEL_BUILTIN(F_ActionParttypeSpeed);
VEL_BUILTIN(F_ActionParttypeGravity);
VEL_BUILTIN(F_ActionParttypeSecondary);
VEL_BUILTIN(F_ActionPartemitCreate);
VEL_BUILTIN(F_ActionPartemitDestroy);
VEL_BUILTIN(F_ActionPartemitBurst);
VEL_BUILTIN(F_ActionPartemitStream);
VEL_BUILTIN(F_ActionCdPlay);
VEL_BUILTIN(F_ActionCdStop);
VEL_BUILTIN(F_ActionCdPause);
VEL_BUILTIN(F_ActionCdResume);
VEL_BUILTIN(F_ActionCdPresent);
VEL_BUILTIN(F_ActionCdPlaying);
VEL_BUILTIN(F_ActionSetCursor);
VEL_BUILTIN(F_ActionWebpage);
VEL_BUILTIN(F_ActionDrawSprite);
VEL_BUILTIN(F_ActionDrawBackground);
VEL_BUILTIN(F_ActionDrawText);
VEL_BUILTIN(F_ActionDrawTextTransformed);
VEL_BUILTIN(F_ActionDrawRectangle);
VEL_BUILTIN(F_ActionDrawGradientHor);
VEL_BUILTIN(F_ActionDrawGradientVert);
VEL_BUILTIN(F_ActionDrawEllipse);
VEL_BUILTIN(F_ActionDrawEllipseGradient);
VEL_BUILTIN(F_ActionDrawLine);
VEL_BUILTIN(F_ActionDrawArrow);
VEL_BUILTIN(F_ActionColour);
VEL_BUILTIN(F_ActionFont);
VEL_BUILTIN(F_ActionFullscreen);
VEL_BUILTIN(F_ActionSnapshot);
VEL_BUILTIN(F_ActionEffect);
