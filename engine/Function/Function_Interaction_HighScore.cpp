// The high-score built-ins of the interaction family: the table of Run_Score and how it would be shown.
#include "Function/Function_Builtin.h"
#include "Function/Function_Interaction.h"
#include "IO/IO_Main.h"
#include "Run/Run_Score.h"
#include "Variable/Variable_Global.h"

namespace {

VEL_BUILTIN(F_HighscoreShow) {
    HighScore_Show(GivenInt32(args, argc, 0));
    // Drops input gathered while the table was up, so that the key which closed it does not act in
    // the game.
    IO_Clear();
}

// This setter and the ones after it only store into HighScoreDisplay; nothing is shown until a
// show call, and a value stays until it is overwritten.
VEL_BUILTIN(F_HighscoreSetBackground) {
    HighScoreDisplay.background = GivenInt32(args, argc, 0);
}

VEL_BUILTIN(F_HighscoreSetBorder) {
    HighScoreDisplay.border = GivenBool(args, argc, 0);
}

VEL_BUILTIN(F_HighscoreSetFont) {
    // Tests the count before touching the argument, because ArgString is used here instead of the
    // Given helpers, which take the count themselves.
    const char* name = argc > 0 ? ArgString(args, 0) : nullptr;
    // Without a name the call changes nothing, so the earlier font and its size stay together as a
    // pair.
    if (!name) return;
    HighScoreDisplay.fontName = name;
    HighScoreDisplay.fontSize = GivenInt32(args, argc, 1);
}

VEL_BUILTIN(F_HighscoreSetColors) {
    HighScoreDisplay.backgroundColour = GivenInt32(args, argc, 0);
    HighScoreDisplay.newEntryColour = GivenInt32(args, argc, 1);
    HighScoreDisplay.otherColour = GivenInt32(args, argc, 2);
}

VEL_BUILTIN(F_HighscoreSetStrings) {
    HighScoreDisplay.caption = GivenString(args, argc, 0);
    HighScoreDisplay.emptyName = GivenString(args, argc, 1);
    HighScoreDisplay.escapeText = GivenString(args, argc, 2);
}

// Stores the settings first and shows the table last, so that this showing already uses them. They
// remain in force for later highscore_show calls. The background colour and the texts are not
// among the arguments and keep their earlier values.
VEL_BUILTIN(F_HighscoreShowExt) {
    HighScoreDisplay.background = GivenInt32(args, argc, 1);
    HighScoreDisplay.border = GivenBool(args, argc, 2);
    HighScoreDisplay.newEntryColour = GivenInt32(args, argc, 3);
    HighScoreDisplay.otherColour = GivenInt32(args, argc, 4);
    HighScoreDisplay.fontName = GivenString(args, argc, 5);
    HighScoreDisplay.fontSize = GivenInt32(args, argc, 6);
    HighScore_Show(GivenInt32(args, argc, 0));
    IO_Clear();
}

VEL_BUILTIN(F_HighscoreClear) {
    HighScore_Clear();
}

VEL_BUILTIN(F_HighscoreAdd) {
    HighScore_Add(GivenString(args, argc, 0), GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_HighscoreAddCurrent) {
    // The script gives no name here, so the current score is entered under a fixed one.
    HighScore_Add("DEFAULT", GameGlobals.score);
    IO_Clear();
}

VEL_BUILTIN(F_HighscoreValue) {
    ValueSetReal(result, HighScore_GetValue(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_HighscoreName) {
    const char* name = HighScore_GetName(GivenInt32(args, argc, 0));
    // HighScore_GetName may give null, which becomes an empty text for the script.
    ValueSetString(result, name ? name : "");
}

VEL_BUILTIN(F_DrawHighscore) {
    HighScore_Draw(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2),
                   GivenInt32(args, argc, 3));
}

const BuiltinRow HighScoreBuiltins[] = {
    {"highscore_show", F_HighscoreShow, 1, 0},
    {"highscore_set_background", F_HighscoreSetBackground, 1, 0},
    {"highscore_set_border", F_HighscoreSetBorder, 1, 0},
    {"highscore_set_font", F_HighscoreSetFont, 3, 0},
    {"highscore_set_colors", F_HighscoreSetColors, 3, 0},
    {"highscore_set_strings", F_HighscoreSetStrings, 3, 0},
    {"highscore_show_ext", F_HighscoreShowExt, 7, 0},
    {"highscore_clear", F_HighscoreClear, 0, 0},
    {"highscore_add", F_HighscoreAdd, 2, 0},
    {"highscore_add_current", F_HighscoreAddCurrent, 0, 0},
    {"highscore_value", F_HighscoreValue, 1, 0},
    {"highscore_name", F_HighscoreName, 1, 0},
    {"draw_highscore", F_DrawHighscore, 4, 0},
};

} // namespace

void Interaction_AddHighScoreBuiltins() {
    BuiltinRows_Add(HighScoreBuiltins);
}
