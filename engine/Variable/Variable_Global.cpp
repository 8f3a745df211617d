/*
 * Answers script reads and writes of the global built-in variables and owns the GameGlobals record
 * that several of them store into. Getters and setters ignore the instance they are given and move
 * one value between a ScriptValue and engine state; a setter that returns false has stored
 * nothing. Variable_RegisterGlobalVariables puts them into the built-in table, in an order that
 * fixes their ids. Lives and health are written through functions that also raise the events for
 * running out. The remaining functions bring the record back to its start values for a pass or a
 * restart and build the folder strings that scripts read.
 */
#include "Variable/Variable_Global.h"

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include "Value/ArgReaders.h"
#include "Value/ScriptValue.h"
#include "Font/Font_Main.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Event.h"
#include "Run/Run_Main.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Base/Process.h"
#include "Script/Script_Main.h"
#include "Support/Support_FileM.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_Platform.h"
#include "Variable/Variable_Room.h"

// Zero-initialised when the program starts, so lives and health are 0 and showScore is false until
// GameGlobals_Reset runs.
GameGlobalsState GameGlobals;

namespace {

// --- arguments ----------------------------------------------------------------------------------------

constexpr int32_t NamedArguments = 16;

bool GetArgumentRelative(CInstance*, int32_t, ScriptValue* result) {
    return SetTruth(result, ArgumentRelative);
}

// Reads argument[n] against the number of arguments the current call really has: with 2 arguments,
// indexes 0 and 1 are copied out and index 2 is reported. If the report returns, the read still
// succeeds and yields undefined.
bool GetArgument(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    if (arrayIndex < 0 || arrayIndex >= Script_ArgumentCount) {
        ReportScriptError("illegal access of argument, argument is not provided to script", true);
        ValueSetUndefined(result);
        return true;
    }
    ValueCopy(result, &Script_ArgumentBlock[arrayIndex]);
    return true;
}

// Writes stay inside the caller's block: an argument it did not provide is refused.
bool SetArgument(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    // ElementOrFirst comes before the count test, so an index outside 0 to 15 first becomes 0.
    // With 3 arguments, index 2 is written, index 5 is refused, and index 20 becomes 0 and writes
    // the first argument.
    const int32_t index = ElementOrFirst(arrayIndex, NamedArguments);
    if (index >= Script_ArgumentCount) return false;
    // The index has already picked the argument, so no element index is passed on.
    ValueArraySet(&Script_ArgumentBlock[index], value, ARRAY_INDEX_NONE);
    return true;
}

// One getter is made for each argument number K, which leaves arrayIndex free to pick an element
// inside an argument that holds an array. Unlike GetArgument, a missing argument reads as
// undefined without an error: with 2 arguments, argument2 has K = 2, and 2 <= 2 gives undefined.
template <int32_t K> bool GetArgumentK(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    if (Script_ArgumentCount <= K) {
        ValueSetUndefined(result);
        return true;
    }
    return ValueArrayGet(result, &Script_ArgumentBlock[K], arrayIndex);
}

// Refuses the write under the same test as GetArgumentK, since the block holds just
// Script_ArgumentCount values for this call. An argument that is present takes the value at
// arrayIndex.
template <int32_t K> bool SetArgumentK(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    if (Script_ArgumentCount <= K) return false;
    ValueArraySet(&Script_ArgumentBlock[K], value, arrayIndex);
    return true;
}

// The fold over the comma operator runs from left to right, so argument0 to argument15 get
// consecutive ids in that order. The names are string literals because the name map keys on the
// pointer for the whole run, and the list needs a name for every K in the sequence.
template <int32_t... K> void AddNamedArguments(std::integer_sequence<int32_t, K...>) {
    static const char* const names[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                        "argument4",  "argument5",  "argument6",  "argument7",
                                        "argument8",  "argument9",  "argument10", "argument11",
                                        "argument12", "argument13", "argument14", "argument15"};
    (Variable_BuiltIn_Add(names[K], GetArgumentK<K>, SetArgumentK<K>), ...);
}

bool GetArgumentCount(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Script_ArgumentCount);
}

// --- constants of the language ------------------------------------------------------------------------

bool GetDebugMode(CInstance*, int32_t, ScriptValue* result) {
    // The field is a disable flag and its lowest bit alone counts: 0 or 2 reads as true, 1 or 3 as
    // false.
    return SetTruth(result, (PackageHeader.debugDisabled & 1) == 0);
}

// The address is a template argument because a getter is a plain function pointer and cannot carry
// data of its own. The fields are written directly, so whatever the result held before is not
// released here.
template <intptr_t Bits> bool GetPointer(CInstance*, int32_t, ScriptValue* result) {
    result->ptr = reinterpret_cast<void*>(Bits);
    result->flags = 0;
    result->kind = VALUE_PTR;
    return true;
}

bool GetUndefined(CInstance*, int32_t, ScriptValue* result) {
    ValueSetUndefined(result);
    return true;
}

// Shared by transition_steps and secure_mode, which read 0 whatever a script has done.
bool GetZero(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, 0);
}

// --- transition, score, lives and health --------------------------------------------------------------

bool GetTransitionKind(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GameGlobals.transitionKind);
}
bool SetTransitionKind(CInstance*, int32_t, ScriptValue* value) {
    GameGlobals.transitionKind = VarRounded(value);
    DebugConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
        "SV_TransitionKind() .\n");
    // The assigned number does not last: after any write, transition_kind reads 0.
    GameGlobals.transitionKind = 0;
    return true;
}
// Accepts the assignment and drops it. Returning true matters, as a null setter would make
// transition_steps a variable that cannot be written.
bool SetNothing(CInstance*, int32_t, ScriptValue*) {
    return true;
}

bool GetScore(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GameGlobals.score);
}
bool SetScore(CInstance*, int32_t, ScriptValue* value) {
    // Halves round to the even neighbour: 2.5 stores 2 and 3.5 stores 4.
    GameGlobals.score = VarRounded(value);
    return true;
}

bool GetLives(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GameGlobals.lives);
}
bool SetLives(CInstance*, int32_t, ScriptValue* value) {
    // The write must go through this function and not straight to the field, or running out of
    // lives would raise no event.
    GameGlobals_SetLives(VarRounded(value));
    return true;
}

bool GetHealth(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GameGlobals.health);
}
bool SetHealth(CInstance*, int32_t, ScriptValue* value) {
    // Health stays a real number. A value of 0.4 is kept as it is and still counts as above 0,
    // where lives would round it to 0.
    GameGlobals_SetHealth(VarReal(value));
    return true;
}

// --- the game's identity and folders ------------------------------------------------------------------

bool GetGameId(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, PackageHeader.gameId);
}
bool GetGameGuid(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, "");
}
bool GetGameDisplayName(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, PackageHeader.displayName.c_str());
}
bool GetGameProjectName(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, PackageHeader.projectName.c_str());
}
bool GetGameSaveId(CInstance*, int32_t, ScriptValue* result) {
    Variable_SetFolderString(result, GetSavePrePend());
    return true;
}
bool GetWorkingDirectory(CInstance*, int32_t, ScriptValue* result) {
    Variable_SetFolderString(result, LoadSave_CurrentRoots().workingDirectory.c_str());
    return true;
}
// GetTempDirectory hands over a buffer that has to be released here. Variable_SetFolderString
// makes its own copy of the text first, so the release must stay after that call.
bool GetTempDirectoryVariable(CInstance*, int32_t, ScriptValue* result) {
    char* folder = GetTempDirectory();
    Variable_SetFolderString(result, folder);
    MemoryManager_Free(folder);
    return true;
}
// Keeps the path up to and including the last slash: "/opt/game/runner" gives "/opt/game/", and a
// path without a slash gives an empty text. The temporary string from substr lives until the call
// ends, which is long enough for its c_str.
bool GetProgramDirectory(CInstance*, int32_t, ScriptValue* result) {
    const std::string program = GetExecutablePath();
    const size_t slash = program.find_last_of('/');
    Variable_SetFolderString(result, slash == std::string::npos ? "" : program.substr(0, slash + 1).c_str());
    return true;
}

// --- mouse and keyboard -------------------------------------------------------------------------------

bool GetMouseX(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GetMouseRoomX(0));
}
bool GetMouseY(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GetMouseRoomY(0));
}
bool GetMouseButton(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, IO_MouseButton(0));
}
bool SetMouseButton(CInstance*, int32_t, ScriptValue* value) {
    IO_SetMouseButton(VarRounded(value), 0);
    return true;
}
bool GetMouseLastButton(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, IO_MouseLastButton(0));
}
bool SetMouseLastButton(CInstance*, int32_t, ScriptValue* value) {
    IO_SetMouseLastButton(VarRounded(value), 0);
    return true;
}
bool GetKeyboardKey(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, IO_GetKey());
}
bool SetKeyboardKey(CInstance*, int32_t, ScriptValue* value) {
    // The rounded number is passed on as unsigned, so -1 arrives as 4294967295.
    IO_SetKey(static_cast<uint32_t>(VarRounded(value)));
    return true;
}
bool GetKeyboardLastKey(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, IO_GetLastKey());
}
bool SetKeyboardLastKey(CInstance*, int32_t, ScriptValue* value) {
    IO_SetLastKey(VarRounded(value));
    return true;
}

// The one character as UTF-8.
void EncodeCharacter(uint16_t code, char* out) {
    // A 16-bit code needs at most three bytes, so out must have room for four with the closing
    // zero. Code 0 gives an empty string.
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        out[1] = 0;
    } else if (code < 0x800) {
        // Two bytes: the upper five bits go into the first and the lower six into the second. 0xE9
        // becomes C3 A9.
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        out[2] = 0;
    } else {
        // Three bytes carry 4, 6 and 6 bits. 0x20AC becomes E2 82 AC.
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        out[3] = 0;
    }
}

bool GetKeyboardLastChar(CInstance*, int32_t, ScriptValue* result) {
    // Four bytes hold the longest result of EncodeCharacter, three bytes and the closing zero.
    char text[4];
    EncodeCharacter(IO_GetLastChar(), text);
    return ValueSetString(result, text);
}
bool SetKeyboardLastChar(CInstance*, int32_t, ScriptValue* value) {
    const char* text = ValueKind(value) == VALUE_STRING ? ValueGetStringText(value) : nullptr;
    // An empty text or a value of another kind leaves the last character as it was, yet the write
    // still reports success. The cast keeps a byte of 0x80 or more from being sign-extended on its
    // way to a wider type.
    if (text && *text) IO_SetLastChar(static_cast<uint8_t>(text[0]));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, IO_GetKeyboardString());
}
bool SetKeyboardString(CInstance*, int32_t, ScriptValue* value) {
    // A value of another kind is passed on as null, so IO_SetKeyboardString has to cope with a
    // null text.
    IO_SetKeyboardString(ValueKind(value) == VALUE_STRING ? ValueGetStringText(value) : nullptr);
    return true;
}

// --- cursor, show flags and captions ------------------------------------------------------------------

bool GetCursorSprite(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, GameGlobals.cursorSprite);
}
bool SetCursorSprite(CInstance*, int32_t, ScriptValue* value) {
    GameGlobals.cursorSprite = VarRounded(value);
    return true;
}

// The flag is chosen by a member pointer in the template, so one body serves show_score,
// show_lives and show_health.
template <bool GameGlobalsState::*Flag> bool GetShow(CInstance*, int32_t, ScriptValue* result) {
    return SetTruth(result, GameGlobals.*Flag);
}
template <bool GameGlobalsState::*Flag> bool SetShow(CInstance*, int32_t, ScriptValue* value) {
    // VarFlag is true from 1 upwards after rounding, so 0.5 and -1 both turn the display off.
    GameGlobals.*Flag = VarFlag(value);
    // Holds only in the version made for show_score. The mark is set even when the value written
    // equals the old one, and GameGlobals_Free clears it.
    if (Flag == &GameGlobalsState::showScore) GameGlobals.showScoreAssigned = true;
    return true;
}

// A caption is a string; an unset one reads as the empty string.
template <ScriptValue GameGlobalsState::*Caption> bool GetCaption(CInstance*, int32_t, ScriptValue* result) {
    ScriptValue* caption = &(GameGlobals.*Caption);
    if (ValueKind(caption) != VALUE_STRING) return ValueSetString(result, "");
    ValueCopy(result, caption);
    return true;
}
// The caption shares the value's string record; any other kind is refused and the text stays.
template <ScriptValue GameGlobalsState::*Caption> bool SetCaption(CInstance*, int32_t, ScriptValue* value) {
    if (ValueKind(value) != VALUE_STRING) return false;
    ValueAssign(&(GameGlobals.*Caption), value);
    return true;
}

// --- clocks and dates ---------------------------------------------------------------------------------

bool GetFps(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_FPS);
}
bool GetFpsReal(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, FrameMarkers_RealFps());
}
bool GetCurrentTime(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, static_cast<double>(Timing_Time() / 1000));
}

// The date fields of now, in local time or UTC as date_set_timezone chose.
tm Now() {
    // The clock is read anew at each call, so two date variables read one after the other can fall
    // on either side of a tick. The _r functions fill the local struct and share no static buffer
    // between callers.
    const time_t now = time(nullptr);
    tm fields{};
    if (DateTimezoneUTC)
        gmtime_r(&now, &fields);
    else
        localtime_r(&now, &fields);
    return fields;
}

// Offset turns the C library's counting into calendar numbers: tm_year counts from 1900, so 124 +
// 1900 gives 2024, and tm_mon counts from 0, so January gives 0 + 1 = 1. Weekdays need no offset
// and start with Sunday as 0.
template <int tm::*Field, int Offset> bool GetDateField(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Now().*Field + Offset);
}

// --- the current event and the error state ------------------------------------------------------------

template <int32_t* Global> bool GetEventGlobal(CInstance*, int32_t, ScriptValue* result) {
    // The address of the global is the template argument, so each read sees its current value and
    // not the one at registration.
    return SetNumber(result, *Global);
}
bool GetEventAction(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, CurrentScriptErrorContext.actionIndex);
}

bool GetErrorOccurred(CInstance*, int32_t, ScriptValue* result) {
    return SetTruth(result, ErrorOccurred);
}
// Any kind counts by its number, never by the raw bits of its payload.
bool SetErrorOccurred(CInstance*, int32_t, ScriptValue* value) {
    // The limit is 0.5 on the unrounded number, which differs from VarFlag: 0.5 counts as true
    // here but would round to 0 there.
    ErrorOccurred = VarReal(value) >= 0.5;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, ErrorLast.c_str());
}
// Only a string is taken; any other kind is refused and the text stays.
bool SetErrorLast(CInstance*, int32_t, ScriptValue* value) {
    if (ValueKind(value) != VALUE_STRING) return false;
    const char* text = ValueGetStringText(value);
    // ErrorLast takes its own copy, so it does not depend on how long the script's string lives. A
    // null text is stored as empty, since a std::string cannot be assigned from null.
    ErrorLast = text ? text : "";
    return true;
}

bool GetApplicationSurface(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, ApplicationSurfaceId);
}
bool GetFontDynamicTextureSize(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, FontDynamicTextureSize);
}
bool SetFontDynamicTextureSize(CInstance*, int32_t, ScriptValue* value) {
    // ArgInt32 reads from an argument list, so the single value is passed as a list with its index
    // 0.
    FontDynamicTextureSize = ArgInt32(value, 0);
    return true;
}

// Leaving out the setter registers null, which marks the variable as one that scripts cannot
// write.
void Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter = nullptr) {
    Variable_BuiltIn_Add(name, getter, setter);
}

} // namespace

// Each entry takes the next index in the table as its id, so a line added, removed or moved here
// shifts the ids of the entries after it. The registrar must run after the instance variables,
// because the table separates the two groups by a single index. All entries together must fit into
// MAX_BUILTIN_VARIABLES.
void Variable_RegisterGlobalVariables() {
    Add("argument_relative", GetArgumentRelative);
    Add("argument", GetArgument, SetArgument);
    // Makes the numbers 0 to 15, one for each named argument.
    AddNamedArguments(std::make_integer_sequence<int32_t, NamedArguments>());
    Add("argument_count", GetArgumentCount);
    Add("debug_mode", GetDebugMode);
    Add("pointer_invalid", GetPointer<-1>);
    Add("pointer_null", GetPointer<0>);
    Add("undefined", GetUndefined);
    // The room code adds its own entries, and the call stands here to give them their place in the
    // id order. The same holds for Variable_AddRoomVariables further down.
    Variable_AddRoomOrderVariables();
    Add("transition_kind", GetTransitionKind, SetTransitionKind);
    Add("transition_steps", GetZero, SetNothing);
    Add("score", GetScore, SetScore);
    Add("lives", GetLives, SetLives);
    Add("health", GetHealth, SetHealth);
    Add("game_id", GetGameId);
    Add("game_guid", GetGameGuid);
    Add("game_display_name", GetGameDisplayName);
    Add("game_project_name", GetGameProjectName);
    Add("game_save_id", GetGameSaveId);
    Add("working_directory", GetWorkingDirectory);
    Add("temp_directory", GetTempDirectoryVariable);
    Add("program_directory", GetProgramDirectory);
    Variable_AddRoomVariables();
    Add("mouse_x", GetMouseX);
    Add("mouse_y", GetMouseY);
    Add("mouse_button", GetMouseButton, SetMouseButton);
    Add("mouse_lastbutton", GetMouseLastButton, SetMouseLastButton);
    Add("keyboard_key", GetKeyboardKey, SetKeyboardKey);
    Add("keyboard_lastkey", GetKeyboardLastKey, SetKeyboardLastKey);
    Add("keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar);
    Add("keyboard_string", GetKeyboardString, SetKeyboardString);
    Add("cursor_sprite", GetCursorSprite, SetCursorSprite);
    Add("show_score", GetShow<&GameGlobalsState::showScore>, SetShow<&GameGlobalsState::showScore>);
    Add("show_lives", GetShow<&GameGlobalsState::showLives>, SetShow<&GameGlobalsState::showLives>);
    Add("show_health", GetShow<&GameGlobalsState::showHealth>, SetShow<&GameGlobalsState::showHealth>);
    Add("caption_score", GetCaption<&GameGlobalsState::captionScore>,
        SetCaption<&GameGlobalsState::captionScore>);
    Add("caption_lives", GetCaption<&GameGlobalsState::captionLives>,
        SetCaption<&GameGlobalsState::captionLives>);
    Add("caption_health", GetCaption<&GameGlobalsState::captionHealth>,
        SetCaption<&GameGlobalsState::captionHealth>);
    Add("fps", GetFps);
    Add("fps_real", GetFpsReal);
    Add("current_time", GetCurrentTime);
    // Year and month are the two fields that need an offset; the other date fields already count
    // as scripts expect.
    Add("current_year", GetDateField<&tm::tm_year, 1900>);
    Add("current_month", GetDateField<&tm::tm_mon, 1>);
    Add("current_day", GetDateField<&tm::tm_mday, 0>);
    Add("current_weekday", GetDateField<&tm::tm_wday, 0>);
    Add("current_hour", GetDateField<&tm::tm_hour, 0>);
    Add("current_minute", GetDateField<&tm::tm_min, 0>);
    Add("current_second", GetDateField<&tm::tm_sec, 0>);
    Add("event_type", GetEventGlobal<&Event_Type>);
    Add("event_number", GetEventGlobal<&Event_Number>);
    Add("event_object", GetEventGlobal<&Event_Object>);
    Add("event_action", GetEventAction);
    Add("secure_mode", GetZero);
    Add("error_occurred", GetErrorOccurred, SetErrorOccurred);
    Add("error_last", GetErrorLast, SetErrorLast);
    Add("application_surface", GetApplicationSurface);
    Add("font_texture_page_size", GetFontDynamicTextureSize, SetFontDynamicTextureSize);
    Variable_AddPlatformVariables();
}

// --- game globals -------------------------------------------------------------------------------------

void GameGlobals_Free() {
    // GameGlobals_Reset relies on this release: it calls here first and then sets only the health
    // caption.
    ValueFree(&GameGlobals.captionScore);
    ValueFree(&GameGlobals.captionLives);
    ValueFree(&GameGlobals.captionHealth);
    GameGlobals.transitionKind = 0;
    GameGlobals.score = 0;
    GameGlobals.showScore = true;
    GameGlobals.showScoreAssigned = false;
    GameGlobals.showLives = false;
    GameGlobals.showHealth = false;
    // Lives start below 1, so a first write of 0 is not a crossing and raises no event. The fields
    // are set directly here, so neither lives nor health can raise one during the reset.
    GameGlobals.lives = -1;
    GameGlobals.health = 100.0;
    GameGlobals.cursorSprite = -1;
    // The view number is not part of the record but is put back to its start along with it.
    CurrentView = 0;
}

// The event marks a crossing and not a state: 1 to 0 raises it, 3 to -2 raises it once, and 0 to
// -1 does not. Setting lives back to 1 or more makes the next crossing count again.
void GameGlobals_SetLives(int32_t lives) {
    constexpr int32_t OTHER_NO_MORE_LIVES = 6;
    // The old value has to be read before the store, or the crossing could not be seen.
    const int32_t before = GameGlobals.lives;
    GameGlobals.lives = lives;
    // The new value is already stored at this point, so a script run by the event reads it and may
    // write lives again.
    if (before >= 1 && GameGlobals.lives < 1) PerformEventAllInstances(EVENT_OTHER, OTHER_NO_MORE_LIVES);
}

// Works like GameGlobals_SetLives, but the limit is 0 and fractions count: 0.5 to 0 raises the
// event, 100 to 0.5 does not, and neither does 0 to -5.
void GameGlobals_SetHealth(double health) {
    constexpr int32_t OTHER_NO_MORE_HEALTH = 9;
    const double before = GameGlobals.health;
    GameGlobals.health = health;
    if (before > 0 && GameGlobals.health <= 0) PerformEventAllInstances(EVENT_OTHER, OTHER_NO_MORE_HEALTH);
}

void GameGlobals_Reset() {
    GameGlobals_Free();
    // Must follow GameGlobals_Free, which would release this text again.
    ValueSetString(&GameGlobals.captionHealth, "Health: ");
}

// The fields are written directly, so a restart with 3 lives left goes to -1 without the
// no-more-lives event. Captions and show flags keep their values, as health does.
void GameGlobals_RestartReset() {
    GameGlobals.score = 0;
    GameGlobals.lives = -1;
    GameGlobals.cursorSprite = -1;
    GameGlobals.transitionKind = 0;
}

// --- folders ------------------------------------------------------------------------------------------

void Variable_SetFolderString(ScriptValue* result, const char* folder) {
    // A null folder counts as empty, and an empty text gets no slash, as "/" would name the root
    // folder.
    std::string text = folder ? folder : "";
    // Either kind of slash at the end is accepted: "/home/game" becomes "/home/game/", while a
    // text ending in a backslash stays as it is.
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text.push_back('/');
    ValueSetString(result, text.c_str());
}

void Variable_InitWorkingDirectory(const char* packagePath) {
    // A directory that is already set wins, and the call then returns without writing to the log.
    if (!LoadSave_CurrentRoots().workingDirectory.empty()) return;
    const std::string path = packagePath ? packagePath : "";
    // The backslash is tried only when the path has no forward slash at all. "games/demo/data.win"
    // is cut to "games/demo/", and a bare file name gives an empty folder.
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    LoadSave_SetWorkingDirectory(folder.c_str());
    const std::string rule(73, '#');
    StartupLog->Output("%s\n", rule.c_str());
    // Logs what the load and save code has kept, read back from it, and not the text worked out
    // above.
    StartupLog->Output("####!!!!$$$$$$ pwd - %s\n", LoadSave_CurrentRoots().workingDirectory.c_str());
    StartupLog->Output("%s\n", rule.c_str());
}
