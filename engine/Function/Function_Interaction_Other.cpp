// The interaction family's built-ins from older platforms: splash screens, image, video and text
// windows, message-box styling, menus, the colour and folder pickers and the error report. On this
// platform most of them store a setting, print a notice or do nothing.
#include "Base/GameTags.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Interaction.h"
#include "IO/IO_Main.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include <cmath>
#include <string>

// The one instance behind the extern declaration in the header. It starts with the defaults given
// there, and scripts change it through the setters below.
SplashSettings Splash;

namespace {

// The windows of other platforms that show a file: nothing to show here, and nothing failed.
bool ShowVideo(const char*, bool) {
    return true;
}
bool ShowImage(const char*, int32_t) {
    return true;
}
bool ShowText(const char*, int32_t) {
    return true;
}

void ReportIfNotShown(bool shown, const char* text) {
    if (!shown) ReportScriptError(text, false);
    // Input is cleared whether or not an error was reported, so every show call ends in the same
    // state.
    IO_Clear();
}

VEL_BUILTIN(F_SplashSetCaption) {
    Splash.caption = GivenString(args, argc, 0);
}

// Sets this one field only, whereas show_image, show_video and show_text change Splash.main along
// with it.
VEL_BUILTIN(F_SplashSetFullscreen) {
    Splash.fullscreen = GivenBool(args, argc, 0);
}

VEL_BUILTIN(F_SplashSetSize) {
    Splash.width = GivenInt32(args, argc, 0);
    Splash.height = GivenInt32(args, argc, 1);
}

// The field is a template argument, so each yes-or-no setting gets its own function without a body
// of its own: with &SplashSettings::top it writes Splash.top. A new setting of this kind needs a
// field and a table row.
template <bool SplashSettings::*Flag> VEL_BUILTIN(F_SplashSetFlag) {
    Splash.*Flag = GivenBool(args, argc, 0);
}

VEL_BUILTIN(F_SplashSetColor) {
    Splash.colour = GivenInt32(args, argc, 0);
}

VEL_BUILTIN(F_SplashSetScale) {
    Splash.scale = GivenReal(args, argc, 0);
}

VEL_BUILTIN(F_SplashShowVideo) {
    ReportIfNotShown(ShowVideo(GivenString(args, argc, 0), GivenBool(args, argc, 1)),
                     "Video file not found (or name too long).");
}

VEL_BUILTIN(F_SplashShowImage) {
    ReportIfNotShown(ShowImage(GivenString(args, argc, 0), GivenInt32(args, argc, 1)),
                     "Image file not found.");
}

VEL_BUILTIN(F_SplashShowText) {
    ReportIfNotShown(ShowText(GivenString(args, argc, 0), GivenInt32(args, argc, 1)), "Text file not found.");
}

// show_image, show_video and show_text: full screen takes the splash's place of the main window.
void SetSplashFullscreen(bool fullscreen) {
    Splash.fullscreen = fullscreen;
    // The two flags are kept opposite: true gives fullscreen on and main off, false gives the
    // reverse. This overwrites whatever splash_set_main stored before.
    Splash.main = !fullscreen;
}

VEL_BUILTIN(F_ShowImage) {
    // The settings are stored before the show call and are not put back afterwards, so a later
    // splash call finds them changed.
    SetSplashFullscreen(GivenBool(args, argc, 1));
    ReportIfNotShown(ShowImage(GivenString(args, argc, 0), GivenInt32(args, argc, 2)),
                     "Image file not found.");
}

VEL_BUILTIN(F_ShowVideo) {
    SetSplashFullscreen(GivenBool(args, argc, 1));
    ReportIfNotShown(ShowVideo(GivenString(args, argc, 0), GivenBool(args, argc, 2)),
                     "Video file not found (or name too long).");
}

VEL_BUILTIN(F_ShowText) {
    SetSplashFullscreen(GivenBool(args, argc, 1));
    // The colour takes index 2 here, which moves the last number to index 3, while show_image has
    // it at 2.
    Splash.colour = GivenInt32(args, argc, 2);
    ReportIfNotShown(ShowText(GivenString(args, argc, 0), GivenInt32(args, argc, 3)), "Text file not found.");
}

VEL_BUILTIN(F_ShowError) {
    // The second argument is handed on as the report's flag, where ReportIfNotShown passes false.
    // The game tag is added once the report has returned.
    ReportScriptError(GivenString(args, argc, 0), GivenBool(args, argc, 1));
    Debug_AddGameTag(DEBUG_TAG_MESSAGE, "Show error");
}

// ---- Notices: a line on the debug console, then the result and the input clear of the row ----

struct Notice {
    const char* name;
    const char* text;
    int32_t argumentCount;
    double result; // NaN: not set
    bool clearsInput;
};

// Rows are picked by position in the tables below: 0 and 1 for show, 2 to 13 for message, 14 and
// 15 for menu, 16 for the colour picker. A row inserted in the middle shifts every later index, so
// those tables must change with it.
const Notice kNotices[] = {
    {"show_info", "show_info(str) not supported\n", 0, NAN, true},
    {"load_info", "load_info(str) not supported\n", 1, 0, false},
    {"show_message_ext", "show_message_ext(str,but1,but2,but3) not impleneted\n", 4, 1, true},
    {"message_background", "message_background(back) not impleneted\n", 1, NAN, false},
    {"message_button", "message_button(spr) not impleneted\n", 1, NAN, false},
    {"message_text_font", "message_text_font(name,size,color,style) not impleneted\n", 4, NAN, false},
    {"message_button_font", "message_button_font(name,size,color,style) not impleneted\n", 4, NAN, false},
    {"message_input_font", "message_input_font(name,size,color,style) not impleneted\n", 4, NAN, false},
    {"message_alpha", "message_alpha(alpha) not impleneted\n", 1, NAN, false},
    {"message_mouse_color", "message_mouse_color(col) not impleneted\n", 1, NAN, false},
    {"message_input_color", "message_input_color(col) not impleneted\n", 1, NAN, false},
    {"message_position", "message_position(x,y) not impleneted\n", 2, NAN, false},
    {"message_size", "message_size(w,h)not impleneted\n", 2, NAN, false},
    {"message_caption", "message_caption(show,str) not impleneted\n", 2, NAN, false},
    {"show_menu", "show_menu(str,default) not implemented.\n", 2, 0, true},
    {"show_menu_pos", "show_menu_pos(X,Y,str,default) not implemented.\n", 4, 0, true},
    {"get_color", "get_color(def) is not implemented\n", 1, 0, true},
};

// A built-in is not told which name called it, so the row index is compiled into each copy. Index
// 2 prints its line, answers 1 and clears input; index 3 prints its line and does nothing more.
template <size_t Index> VEL_BUILTIN(F_Notice) {
    const Notice& notice = kNotices[Index];
    // The text goes through "%s" so that it is printed as it is and never read as a format.
    DebugConsole->Output("%s", notice.text);
    // NaN is unequal even to itself, so a plain comparison could not find it; isnan is needed.
    if (!std::isnan(notice.result)) ValueSetReal(result, notice.result);
    if (notice.clearsInput) IO_Clear();
}

// Takes the name, the function and the argument count from the same row, so the three cannot drift
// apart.
template <size_t Index> constexpr BuiltinRow NoticeRow() {
    return {kNotices[Index].name, F_Notice<Index>, kNotices[Index].argumentCount, 0};
}

// The folder pickers: a notice, an empty text and a cleared input.
template <const char* Text> VEL_BUILTIN(F_FolderPicker) {
    DebugConsole->Output("%s", Text);
    // These need a text as result, which the number in Notice cannot hold, hence a template of
    // their own.
    ValueSetString(result, "");
    IO_Clear();
}
// Named arrays, because a string literal cannot be used directly as a template argument.
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";

const BuiltinRow SplashBuiltins[] = {
    {"splash_set_caption", F_SplashSetCaption, 1, 1},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1, 1},
    {"splash_set_size", F_SplashSetSize, 2, 1},
    {"splash_set_adapt", F_SplashSetFlag<&SplashSettings::adapt>, 1, 1},
    {"splash_set_border", F_SplashSetFlag<&SplashSettings::border>, 1, 1},
    {"splash_set_top", F_SplashSetFlag<&SplashSettings::top>, 1, 1},
    {"splash_set_color", F_SplashSetColor, 1, 1},
    {"splash_set_main", F_SplashSetFlag<&SplashSettings::main>, 1, 1},
    {"splash_set_scale", F_SplashSetScale, 1, 1},
    {"splash_set_cursor", F_SplashSetFlag<&SplashSettings::cursor>, 1, 1},
    {"splash_set_interrupt", F_SplashSetFlag<&SplashSettings::interrupt>, 1, 1},
    {"splash_set_stop_key", F_SplashSetFlag<&SplashSettings::stopKey>, 1, 1},
    {"splash_set_stop_mouse", F_SplashSetFlag<&SplashSettings::stopMouse>, 1, 1},
    {"splash_show_video", F_SplashShowVideo, 2, 1},
    {"splash_show_image", F_SplashShowImage, 2, 1},
    {"splash_show_text", F_SplashShowText, 2, 1},
};

const BuiltinRow MessageShowBuiltins[] = {
    {"show_image", F_ShowImage, 3, 1},
    {"show_video", F_ShowVideo, 3, 1},
    {"show_text", F_ShowText, 4, 1},
    {"show_error", F_ShowError, 2, 0},
    NoticeRow<0>(),
    NoticeRow<1>(),
};

const BuiltinRow MessageBuiltins[] = {
    NoticeRow<2>(), NoticeRow<3>(), NoticeRow<4>(),  NoticeRow<5>(),  NoticeRow<6>(),  NoticeRow<7>(),
    NoticeRow<8>(), NoticeRow<9>(), NoticeRow<10>(), NoticeRow<11>(), NoticeRow<12>(), NoticeRow<13>(),
};

const BuiltinRow MenuBuiltins[] = {
    NoticeRow<14>(),
    NoticeRow<15>(),
};

const BuiltinRow PickerBuiltins[] = {
    NoticeRow<16>(),
    {"get_directory", F_FolderPicker<kGetDirectory>, 1, 0},
    {"get_directory_alt", F_FolderPicker<kGetDirectoryAlt>, 2, 0},
};

} // namespace

// Each table has its own adding function because Function_Interaction_Dialog_Init places groups
// from elsewhere between them, such as the high scores between show and message.
void Interaction_AddSplashBuiltins() {
    BuiltinRows_Add(SplashBuiltins);
}

void Interaction_AddShowBuiltins() {
    BuiltinRows_Add(MessageShowBuiltins);
}

void Interaction_AddMessageBuiltins() {
    BuiltinRows_Add(MessageBuiltins);
}

void Interaction_AddMenuBuiltins() {
    BuiltinRows_Add(MenuBuiltins);
}

void Interaction_AddPickerBuiltins() {
    BuiltinRows_Add(PickerBuiltins);
}
