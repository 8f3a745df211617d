#include "host/dialogs/Dialogs.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {
bool nonInteractive = false;

bool TestRun() {
    const char* flag = getenv("VEL_TEST");
    return flag && strcmp(flag, "1") == 0;
}
} // namespace

void SetNonInteractive(bool on) {
    nonInteractive = on;
}

bool IsNonInteractive() {
    return nonInteractive || TestRun();
}

void ShowMessage(const char* caption, const char* text) {
    const char* title = caption ? caption : "";
    const char* body = text ? text : "";
    if (IsNonInteractive() || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, body, nullptr) != 0)
        fprintf(stderr, "%s\n", body);
}

bool ShowQuestion(const char* caption, const char* text) {
    if (IsNonInteractive()) return false;
    const SDL_MessageBoxButtonData yesButton{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"};
    const SDL_MessageBoxButtonData noButton{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
    SDL_MessageBoxButtonData buttons[2] = {yesButton, noButton};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = 0;
    return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == 1;
}

int ErrorDialog_Show(const char* text, bool mayContinue) {
    const char* body = text ? text : "";
    if (IsNonInteractive()) {
        fprintf(stderr, "%s\n", body);
        return 0;
    }
    const SDL_MessageBoxButtonData abortButton{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Abort"};
    const SDL_MessageBoxButtonData ignoreButton{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Ignore"};
    SDL_MessageBoxButtonData buttons[2] = {abortButton, ignoreButton};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = "Error";
    box.message = body;
    box.numbuttons = mayContinue ? 2 : 1;
    box.buttons = buttons;
    int chosen = 0;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        fprintf(stderr, "%s\n", body);
        return 0;
    }
    return chosen == 1 ? 1 : 0;
}

} // namespace host
