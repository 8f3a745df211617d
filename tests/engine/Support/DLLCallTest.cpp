// Outside shared-library calls: definitions, calls of every argument form, the refusals, freeing, and
// the rule that only libraries of the game's own folder load.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SaveAreaTest.h"

#include "Function/Function_Misc.h"
#include "Base/Console.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_DLLM.h"

#include <filesystem>

namespace {

using vel::Value;

// The test library copied into the game's folder as "testext.so".
struct DLLCalls : BuiltinFamilyTest<Function_Misc_Init>, SaveAreaScope {
    CaptureConsole debug, error;
    // These initializers run when the fixture is built, before SetUp replaces the globals, so
    // TearDown can put the earlier values back.
    tagIConsole* savedDebug = DebugConsole;
    tagIConsole* savedError = ErrorConsole;
    std::string savedPackage = GamePackagePath;
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        DebugConsole = &debug;
        ErrorConsole = &error;
        GamePackagePath = game / "game.pkg";
        GameDirectory_Forget();
        std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, game / "testext.so");
    }
    void TearDown() override {
        // DLL_Reset runs while the consoles are still captured. The console pointers must be
        // restored here, since debug and error die with the fixture.
        DLL_Reset();
        DebugConsole = savedDebug;
        ErrorConsole = savedError;
        GamePackagePath = savedPackage;
        GameDirectory_Forget();
        CommandLine.extCallsDisabled = false;
        BuiltinFamilyTest::TearDown();
    }
    // Builds the arguments of external_define: library, name, 0, result type, parameter count,
    // then one type per parameter, 0 for a number and 1 for text. Define("add2", {0, 0}) sends
    // "testext.so", "add2", 0, 0, 2, 0, 0. The result is the definition's id, or -1 when refused.
    int32_t Define(const char* name, std::vector<Value> types, int result = 0,
                   const char* library = "testext.so") {
        std::vector<Value> args = {library, name, 0, result, int(types.size())};
        args.insert(args.end(), types.begin(), types.end());
        return int32_t(CallBuiltin("external_define", args).Real());
    }
    // Asks the library itself how many calls reached it. The question goes through external_call
    // too but does not raise the count, as the repeated readings of 0 in
    // RefusedCallsNeverReachTheLibrary show.
    double Calls() {
        return CallBuiltin("external_call",
                           {
                               Define("call_count", {}),
                           })
            .Real();
    }
    // The message of the last report, without the script error's frame around it.
    std::string Reported() {
        // A framed report starts with "####" and has its message between three line breaks and the
        // next "####" line; other text is returned whole. ErrorLast is emptied, so an old report
        // cannot pass for a new one.
        std::string last = ErrorLast;
        ErrorLast.clear();
        const size_t start = last.find("\n\n\n");
        if (last.rfind("####", 0) != 0 || start == std::string::npos) return last;
        const size_t end = last.find("\n####", start + 3);
        return last.substr(start + 3, end - start - 3);
    }
};

TEST_F(DLLCalls, EveryArgumentFormReachesTheLibraryAndComesBack) {
    const int32_t add2 = Define("add2", {0, 0});
    // The first id is 0, which is valid, so callers must test for a negative result and not for
    // zero.
    EXPECT_EQ(add2, 0);
    EXPECT_EQ(CallBuiltin("external_call", {add2, 2, 3}).Real(), 5);
    // Number parameters take fractions and numeric text: 2.5 + "1.5" = 4.
    EXPECT_EQ(CallBuiltin("external_call2", {add2, 2.5, "1.5"}).Real(), 4);
    EXPECT_EQ(TextOf(CallBuiltin("external_call", {Define("echo", {1}, 1), "h\xC3\xA9"})), "h\xC3\xA9");
    EXPECT_EQ(CallBuiltin("external_call", {Define("text_length_plus", {1, 0}), "abc", 2}).Real(), 5);
    const Value none = CallBuiltin("external_call", {Define("no_text", {}, 1)});
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    EXPECT_EQ(TextOf(none), "");
    // The id comes first and the numbers 1 to 16 follow, adding up to 16 * 17 / 2 = 136.
    std::vector<Value> sixteen = {Define("sum16", std::vector<Value>(16, 0))};
    for (int i = 1; i <= 16; ++i)
        sixteen.push_back(i);
    EXPECT_EQ(CallBuiltin("external_call", sixteen).Real(), 136);
    const int32_t five = int32_t(CallBuiltin("external_define5", {"testext.so", "five_numbers", 1}).Real());
    EXPECT_EQ(TextOf(CallBuiltin("external_call5", {five, 1, 2, 3, 4, 5})), "12345");
}

TEST_F(DLLCalls, DefinitionsOutsideTheLimitsAreRefused) {
    // Called directly, DLL_Define applies the limits itself and reports on the debug console;
    // external_define below refuses the same things with messages of its own.
    EXPECT_EQ(DLL_Define("testext.so", "sum16", 0, 17, std::vector<int32_t>(17, 0).data(), 0), -1);
    EXPECT_EQ(debug.text,
              "ERROR :: DLL_Define :: function sum16 has too many parameters (limit 16) - has 17\n");
    debug.text.clear();
    const int32_t oneText[5] = {0, 0, 1, 0, 0};
    EXPECT_EQ(DLL_Define("testext.so", "five_numbers", 0, 5, oneText, 1), -1);
    EXPECT_EQ(debug.text, "ERROR :: DLL_Define :: function five_numbers has more than 4 parameters and they "
                          "are not all numbers\n");

    // One row each for a missing parameter count, six types where the count says two, a text among
    // five parameters, and a function that cannot be found.
    const struct {
        std::vector<Value> args;
        const char* report;
    } scripts[] = {
        {{"testext.so", "add2", 0, 0}, "Wrong number of arguments to external_define()"},
        {{"testext.so", "add2", 0, 0, 2, 0, 0, 0, 0, 0, 0}, "Wrong number of arguments to external_define()"},
        {{"testext.so", "add2", 0, 0, 5, 0, 1, 0, 0, 0},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{"testext.so", "missing", 0, 0, 0}, "Error defining an external function."},
    };
    for (const auto& row : scripts) {
        EXPECT_EQ(CallBuiltin("external_define", row.args).Real(), -1);
        EXPECT_EQ(Reported(), row.report);
    }
    // The count and the number of types agree at 17, so the limit of 16 is the one rule broken
    // here.
    std::vector<Value> seventeen = {"testext.so", "sum16", 0, 0, 17};
    seventeen.insert(seventeen.end(), 17, Value(0));
    EXPECT_EQ(CallBuiltin("external_define", seventeen).Real(), -1);
    EXPECT_EQ(Reported(), "DLL functions can have at most 16 arguments");
}

TEST_F(DLLCalls, RefusedCallsNeverReachTheLibrary) {
    const int32_t add2 = Define("add2", {0, 0});
    EXPECT_EQ(CallBuiltin("external_call", {add2, 1, 2, 3}).Real(), 0);
    EXPECT_EQ(CallBuiltin("external_call3", {add2, 1, 2, 3}).Real(), 0);
    // An id of -1 is answered differently by the two forms: external_call hands back -1,
    // external_call0 gives 0.
    EXPECT_EQ(CallBuiltin("external_call", {-1}).Real(), -1);
    EXPECT_EQ(CallBuiltin("external_call0", {-1}).Real(), 0);
    EXPECT_EQ(CallBuiltin("external_call", {99, 1, 2}).Real(), 0);
    EXPECT_EQ(Calls(), 0);
    CommandLine.extCallsDisabled = true;
    EXPECT_EQ(CallBuiltin("external_call", {add2, 1, 2}).Real(), 0);
    // Calls() goes through external_call itself, so the switch must be off again before the count
    // is read.
    CommandLine.extCallsDisabled = false;
    EXPECT_EQ(Calls(), 0);
}

TEST_F(DLLCalls, RegisterCallbacksReceivesTheRunnersServicesAtOnce) {
    EXPECT_EQ(CallBuiltin("external_call", {Define("callbacks_received", {})}).Real(), 0);
    // Defining this name is enough: the count goes from 0 to 4 with no external_call to
    // RegisterCallbacks.
    EXPECT_GE(Define("RegisterCallbacks", {1, 1, 1, 1}), 0);
    EXPECT_EQ(CallBuiltin("external_call", {Define("callbacks_received", {})}).Real(), 4);
}

TEST_F(DLLCalls, FreeingALibraryStopsEveryDefinitionUntilItIsDefinedAgain) {
    const int32_t add2 = Define("add2", {0, 0});
    // The other spelling of the path gets its own definition, yet freeing by the first name must
    // stop both.
    const int32_t again = Define("add2", {0, 0}, 0, "./testext.so");
    EXPECT_EQ(CallBuiltin("external_call", {add2, 1, 1}).Real(), 2);
    EXPECT_EQ(Calls(), 1) << "one library serves both definitions";
    CallBuiltin("external_free", {"testext.so"});
    EXPECT_EQ(CallBuiltin("external_call", {add2, 1, 1}).Real(), 0);
    EXPECT_EQ(CallBuiltin("external_call", {again, 1, 1}).Real(), 0);
    const int32_t reloaded = Define("add2", {0, 0});
    EXPECT_EQ(CallBuiltin("external_call", {reloaded, 1, 1}).Real(), 2);
}

TEST_F(DLLCalls, OnlyLibrariesOfTheGamesOwnFolderLoad) {
    TempFolder elsewhere;
    std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, elsewhere / "outside.so");
    // The link lies inside the game's folder but its target does not, so the resolved location has
    // to decide, not the name.
    std::filesystem::create_symlink(elsewhere / "outside.so", game / "link.so");
    std::filesystem::create_directories(data.Path() + "/Brisella");
    std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, data.Path() + "/Brisella/saved.so");
    // Tried in order: an outside absolute path, the link, the copy under data by its bare name, a
    // climb out through "..", a missing file, and the game's folder itself.
    for (const std::string& library :
         {elsewhere / "outside.so", std::string("link.so"), std::string("saved.so"),
          std::string("../") + std::filesystem::path(elsewhere.Path()).filename().string() + "/outside.so",
          std::string("nosuch.so"), game.Path()}) {
        error.text.clear();
        EXPECT_EQ(Define("add2", {0, 0}, 0, library.c_str()), -1) << library;
        // rfind from position 0 is a prefix test; further text may follow the first line.
        EXPECT_EQ(error.text.rfind("LoadLibraryA failed with error code 0\n", 0), 0u) << library;
    }
    // A Windows name finds the library of the same stem.
    std::filesystem::rename(game / "testext.so", game / "winlib.so");
    EXPECT_EQ(CallBuiltin("external_call", {Define("add2", {0, 0}, 0, "winlib.dll"), 2, 2}).Real(), 4);
    EXPECT_GE(Define("add2", {0, 0}, 0, (game / "winlib.so").c_str()), 0)
        << "an absolute path inside the folder";
}

} // namespace
