#pragma once
// The interaction family of built-ins: keyboard, mouse, input housekeeping, the legacy joysticks and, for
// newer packages, the on-screen keyboard and gesture settings. Everything reads IOState, which changes
// only at the head of a frame step, so two calls in one step agree.

#include <cstdint>
#include <string>

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Interaction_Init();
// The dialog, high-score and older-platform built-ins, first in the family: splash, show, high-score,
// message, menu, then the get and file-name built-ins.
void Function_Interaction_Dialog_Init();
void Interaction_AddSplashBuiltins();
void Interaction_AddShowBuiltins();
void Interaction_AddShowDialogBuiltins();
void Interaction_AddHighScoreBuiltins();
void Interaction_AddMessageBuiltins();
void Interaction_AddMenuBuiltins();
void Interaction_AddPickerBuiltins();
void Interaction_AddGetDialogBuiltins();
// Asks the player, with "#" as line breaks; logged and answered "no" at once where nobody could answer.
bool Dialog_AskQuestion(const char* question);

// The splash settings of older platforms: stored, read by nothing here.
struct SplashSettings {
    std::string caption;
    bool fullscreen = false;
    int32_t width = 0;
    int32_t height = 0;
    bool adapt = false;
    bool border = false;
    bool top = false;
    int32_t colour = 0;
    bool main = false;
    double scale = 0;
    bool cursor = false;
    bool interrupt = false;
    bool stopKey = false;
    bool stopMouse = false;
};
extern SplashSettings Splash;

// keyboard_check: key 0 is 1 when no key is down, key 1 when any is; keys outside 0 to 255 are 0.
bool KeyboardCheck(int32_t key);
// Button -1 any of 1 to 3, 0 none of them, 1 to 3 that button; other buttons 0. A device outside 0 to 9
// reads as all zero.
int32_t MouseCheckButton(int32_t device, int32_t button);
int32_t MouseCheckButtonPressed(int32_t device, int32_t button);
int32_t MouseCheckButtonReleased(int32_t device, int32_t button);
