// The maker-named family's registrar and the services it answers for: the name table, the stubs of
// services this platform lacks, digests, URL opening, the achievement cache and player launch.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/UrlLaunches.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"

#include "Function/Function_Quoll.h"
#include "Function/Function_Quoll_Achievement.h"
#include "Base/LoadSaveFOpen.h"
#include "Base/Console.h"
#include "Runner/Runner_Startup.h"
#include "Runner/VellmarkM.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "host/fs/Fs.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <cstring>
#include <fstream>

namespace {

using vel::Value;

// The family on its own, with both consoles recorded.
struct QuollFamily : BuiltinFamilyTest<Function_Quoll_Init> {
    CaptureConsole debug, error;
    // Saved while the fixture is built, before SetUp points the globals at the recording consoles.
    tagIConsole* savedDebug = DebugConsole;
    tagIConsole* savedError = ErrorConsole;
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        DebugConsole = &debug;
        ErrorConsole = &error;
    }
    // The consoles are members and must be unhooked before the fixture goes. The achievement queue
    // is global and is emptied so the next test does not inherit its records.
    void TearDown() override {
        DebugConsole = savedDebug;
        ErrorConsole = savedError;
        AchievementCache_Reset();
        BuiltinFamilyTest::TearDown();
    }
    // The message of the last report, without the script error's frame around it.
    std::string Reported() {
        std::string last = ErrorLast;
        // Reading a report also clears it. A second call gives an empty text until something new
        // is reported, which is how the tests show that a call reported nothing.
        ErrorLast.clear();
        const size_t start = last.find("\n\n\n");
        // Text without the frame is handed back whole.
        if (last.rfind("####", 0) != 0 || start == std::string::npos) return last;
        const size_t end = last.find("\n####", start + 3);
        // The message starts after the three line breaks: with start at 40 and end at 60 it is the
        // 17 characters from 43. If no closing frame is found, end is npos and substr simply runs
        // to the end of the text.
        return last.substr(start + 3, end - start - 3);
    }
};

// The id stays -1 if the lookup does not set it. Callers use the result directly as an index into
// BuiltinFunctions, so they must pass a registered name.
int32_t IdOf(const char* name) {
    int32_t id = -1;
    BuiltinFunction_Find(name, &id);
    return id;
}

TEST_F(QuollFamily, TheTableHoldsEveryNameInOrderThenTheHooks) {
    // The 15 store names, 188 family names, 279 console names, then the 26 hooks.
    EXPECT_EQ(BuiltinFunctionCount, 15 + 188 + 279 + 26);
    // Samples from the start, middle and end of each group check the order without listing every
    // name. A count of -1 marks a function that takes a varying number of arguments.
    ExpectRegistrationOrder({{"iap_activate", 1},
                             {"iap_files_purchased", 0},
                             {"Quoll_AddVirtualKey", 5},
                             {"Quoll_LoginAchievements", 0},
                             {"achievement_show_challenge_notifications", 3},
                             {"cloud_file_save", 2},
                             {"cloud_synchronise", 0},
                             {"Quoll_OpenURL", 1},
                             {"url_get_domain", 1},
                             {"Quoll_EnableAds", 5},
                             {"shop_leave_rating", 4},
                             {"Quoll_GetTimer", 0},
                             {"display_set_gui_maximize", 2},
                             {"Quoll_OF_StartDashboard", 0},
                             {"openfeint_send_result", 2},
                             {"Quoll_MouseCheckButton", 2},
                             {"facebook_init", 0},
                             {"facebook_request_publish_permissions", 1},
                             {"Quoll_OSPauseEvent", 0},
                             {"base64_encode", 1},
                             {"sha1_file", 1},
                             {"os_is_network_connected", 0},
                             {"analytics_event_ext", -1},
                             {"winphone_tile_title", 1},
                             {"winphone_tile_small_background_image", 1},
                             {"vel_release_mode", 1},
                             {"application_surface_is_enabled", 0},
                             {"qqg_player_run", 4},
                             {"qqg_player_launch_args", 0},
                             {"extension_stubfunc_real", 0},
                             {"extension_stubfunc_string", 0},
                             {"xboxone_fire_event", -1},
                             {"switch_controller_support_set_all", 8},
                             {"$PRINT", 1},
                             {"@@ForInIteratorDelete@@", 0}},
                            false);
    // The three groups before the hooks hold 15 + 188 + 279 = 482 names, so "$PRINT" has id 482,
    // "@@NewVELArray@@" 501 and the last hook 507. Inserting a name earlier shifts every id after
    // it.
    EXPECT_EQ(IdOf("$PRINT"), IdOf("switch_controller_support_set_all") + 1);
    EXPECT_EQ(IdOf("@@NewVELArray@@"), IdOf("$PRINT") + 19);
    EXPECT_EQ(IdOf("@@ForInIteratorDelete@@"), BuiltinFunctionCount - 1);
    // The two names are one function, so the URL tests below hold for both.
    EXPECT_EQ(BuiltinFunctions[IdOf("url_open")].code, BuiltinFunctions[IdOf("Quoll_OpenURL")].code);
    const struct {
        const char* name;
        int32_t flag;
    } flags[] = {{"cloud_string_save", 1},        {"url_open", 0}, {"vel_release_mode", 1},
                 {"application_get_position", 0}, {"psn_tick", 1}, {"@@NewVELArray@@", 1}};
    for (const auto& row : flags)
        EXPECT_EQ(BuiltinFunctions[IdOf(row.name)].flag, row.flag) << row.name;
}

TEST_F(QuollFamily, EveryConsoleServiceAnswersMinusOneWhateverItIsGiven) {
    // Walks the table by id, relying on the console names lying next to each other between these
    // two.
    for (int32_t id = IdOf("xboxone_fire_event"); id <= IdOf("switch_controller_support_set_all"); ++id) {
        // The same three mixed arguments go to each function whatever count it was registered
        // with, as the stubs must not depend on them.
        Value result = CallBuiltin(BuiltinFunctions[id].name, {"text", 3, 4.5});
        EXPECT_EQ(result.Real(), -1) << BuiltinFunctions[id].name;
    }
}

TEST_F(QuollFamily, StubsGiveTheirFixedAnswersAndMessages) {
    // Slots run from 0 to 4: 5 and -1 are the nearest wrong values, and 4 passes without a report.
    CallBuiltin("ads_move", {0, 0, 5});
    EXPECT_EQ(Reported(), "Illegal advertising slot number");
    CallBuiltin("ads_move", {0, 0, -1});
    EXPECT_EQ(Reported(), "Illegal advertising slot number");
    CallBuiltin("ads_move", {0, 0, 4});
    EXPECT_EQ(Reported(), "");
    // A wrong slot leaves the result undefined, while a valid one answers 0 because no advert is
    // shown.
    EXPECT_EQ(CallBuiltin("ads_get_display_width", {7}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Reported(), "Illegal advertising slot number");
    EXPECT_EQ(CallBuiltin("ads_get_display_height", {0}).Real(), 0);

    EXPECT_EQ(TextOf(CallBuiltin("facebook_status", {})), "IDLE");
    EXPECT_EQ(TextOf(CallBuiltin("facebook_user_id", {})), "");
    EXPECT_EQ(TextOf(CallBuiltin("openfeint_accept_challenge", {})), "");
    EXPECT_EQ(CallBuiltin("achievement_login", {}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("achievement_get_info", {"a"}).Real(), 0);

    // Wrong arguments are described on the debug console and the call still answers 0.
    EXPECT_EQ(CallBuiltin("winphone_tile_title", {3}).Real(), 0);
    EXPECT_EQ(debug.text, "incorrect arguments to winphone_tile_title( title )\n");
    // The console collects text across calls, so it is emptied before the next message is
    // compared.
    debug.text.clear();
    CallBuiltin("winphone_tile_back_image", {"a.png"});
    EXPECT_EQ(debug.text, "Windows Phone functionality not supported on this platform\n");
    debug.text.clear();
    CallBuiltin("winphone_tile_cycle_images", {});
    EXPECT_EQ(
        debug.text,
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // Called with nothing, this function both prints its usage on the console and reports an
    // error.
    EXPECT_EQ(Reported(), "Illegal argument count");
    debug.text.clear();

    // The push and win8 functions have registrars of their own, so the table is emptied and filled
    // from those two.
    BuiltinFunction_FreeAll();
    InitPushFunctions();
    Function_Win8_Init();
    EXPECT_EQ(CallBuiltin("push_local_notification", {1, 2, 3, 4}).Real(), 0);
    EXPECT_EQ(debug.text, "Push notification functionality not supported on this platform\n");
    // Cancelling answers -1 where the other calls here answer 0.
    EXPECT_EQ(CallBuiltin("push_cancel_local_notification", {1}).Real(), -1);
    debug.text.clear();
    EXPECT_EQ(CallBuiltin("win8_share_url", {"a", "b", "c"}).Real(), 0);
    EXPECT_EQ(debug.text, "Windows8 functionality not supported\n");
}

TEST_F(QuollFamily, AnalyticsPairsMustBeTextAndNumber) {
    // After the event name come pairs of text and number. A last key without a partner is let
    // through in silence.
    CallBuiltin("analytics_event_ext", {"n", "key", 1, "lone"});
    EXPECT_EQ(Reported(), "");
    // Here a number stands where the key of the pair belongs, and that is reported.
    CallBuiltin("analytics_event_ext", {"n", 1, 2});
    EXPECT_EQ(Reported(), "malformed analytics parameter must be string, number pair");
}

TEST_F(QuollFamily, CloudRequestsTakeTheNextIdWithoutAdvancingIt) {
    const Value first = CallBuiltin("cloud_string_save", {"text", "description"});
    const Value second = CallBuiltin("cloud_string_save", {"text", "description"});
    // Both requests get the same id because the counter is read and not moved on. No request is
    // really started, so no reply will need to tell them apart.
    EXPECT_EQ(first.Real(), second.Real());
    EXPECT_EQ(first.Real(), AsyncRequestIdCounter);
    EXPECT_EQ(CallBuiltin("cloud_synchronise", {}).Real(), AsyncRequestIdCounter);
    // One argument is too few, and two of the wrong type give a different report, so count and
    // type are told apart.
    CallBuiltin("cloud_string_save", {"text"});
    EXPECT_EQ(Reported(), "Illegal argument count");
    CallBuiltin("cloud_string_save", {1, 2});
    EXPECT_EQ(Reported(), "Illegal argument type");
}

TEST_F(QuollFamily, DigestsAndBase64MatchThePublishedVectors) {
    // The unicode forms digest two bytes per character, low byte first: "abc" goes in as 61 00 62
    // 00 63 00 and so differs from the UTF-8 form. Base64 pads with one or two equals signs when
    // the length is not a multiple of three. A file that does not exist gives an empty text and no
    // digest.
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"base64_encode", "", ""},
        {"base64_encode", "f", "Zg=="},
        {"base64_encode", "fo", "Zm8="},
        {"base64_encode", "foo", "Zm9v"},
        {"base64_encode", "foob", "Zm9vYg=="},
        {"base64_decode", "Zm9vYg==", "foob"},
        {"base64_decode", "YQBi", "a"}, // "a\0b": seen up to the zero byte
        {"sha1_file", "missing", ""},
        {"md5_file", "missing", ""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TextOf(CallBuiltin(row.name, {row.text})), row.expected)
            << row.name << "(" << row.text << ")";
}

TEST_F(QuollFamily, UnicodeDigestsTakeTwoBytesPerCharacter) {
    // "é" is two UTF-8 bytes and one 16-bit unit: E9 00.
    const std::string accented = TextOf(CallBuiltin("md5_string_unicode", {"\xC3\xA9"}));
    // This form digests the two bytes C3 A9 as they stand. Equal results would mean the other form
    // had skipped the conversion to 16-bit units.
    const std::string unit = TextOf(CallBuiltin("md5_string_utf8", {"\xC3\xA9"}));
    EXPECT_NE(accented, unit);
    // A character outside the 16-bit range stands as U+FFFD (FD FF), like the text written with it.
    EXPECT_EQ(TextOf(CallBuiltin("md5_string_unicode", {"\xF0\x9F\x98\x80"})),
              TextOf(CallBuiltin("md5_string_unicode", {"\xEF\xBF\xBD"})));
}

TEST_F(QuollFamily, PlayerLaunchAndExtensionStubs) {
    // The command line is shared by the whole process, so the old argument goes back as soon as
    // the result has been read.
    const std::string saved = CommandLine.launchArgument;
    CommandLine.launchArgument = "abc";
    EXPECT_EQ(TextOf(CallBuiltin("qqg_player_launch_args", {})), "abc");
    CommandLine.launchArgument = saved;
    EXPECT_EQ(CallBuiltin("qqg_player_restarted", {}).Real(), 0);
    EXPECT_EQ(CallBuiltin("extension_stubfunc_real", {1, "x"}).Real(), 0);
    const Value text = CallBuiltin("extension_stubfunc_string", {});
    // The kind is checked as well as the text, since the stub must give a real empty string.
    EXPECT_EQ(text.Kind(), VALUE_STRING);
    EXPECT_EQ(TextOf(text), "");
    // A number in place of an address is accepted and has no effect on the answer.
    EXPECT_EQ(TextOf(CallBuiltin("url_get_domain", {0})), "localhost");
    EXPECT_EQ(std::string(Platform_GetPlayerId()), "player");
}

TEST_F(QuollFamily, HooksPrintFailAndDelete) {
    // Percent signs must come out unchanged: the text may not be used as a format, or "%s" would
    // read an argument that was never passed.
    CallBuiltin("$PRINT", {"100% %s done"});
    EXPECT_EQ(debug.text, "100% %s done");
    {
        RuntimeErrorCapture capture;
        CallBuiltin("testFailed", {"it broke"});
        EXPECT_EQ(capture.Text(), "it broke");
    }
    // This is the null kind, distinct from the undefined that other calls return.
    EXPECT_EQ(CallBuiltin("@@Null@@", {}).Kind(), VALUE_NULL);
    Value text;
    ValueMakeString(&text, "gone");
    // The string is shared by reference count. Copying it into args adds one reference, and
    // deleting the argument must take exactly that one away again.
    const int32_t references = text.str->references;
    std::vector<Value> args = {text};
    EXPECT_EQ(text.str->references, references + 1);
    std::vector<ScriptValue*> pointers = {&args[0]};
    Value result;
    // Calling the dispatcher with a pointer to the test's own value lets the test see what the
    // hook did to it. The hook writes through that pointer.
    CallBuiltinByIndex(nullptr, nullptr, &result, 1, IdOf("@@delete@@"), pointers.data());
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);
    // The text held by the test is still alive; only the argument's share of it was released.
    EXPECT_EQ(text.str->references, references);
}

// ---- URL opening ----

struct UrlOpening : QuollFamily, SaveAreaScope {
    // Addresses go to a recorder instead of a real program. Its list is shared between tests and
    // so is emptied first.
    void SetUp() override {
        QuollFamily::SetUp();
        url_launches::launched.clear();
        host::SetUrlLauncher(url_launches::Record);
    }
    void TearDown() override {
        // Takes the recorder out again, so later tests do not write into its list.
        host::SetUrlLauncher(nullptr);
        QuollFamily::TearDown();
    }
};

TEST_F(UrlOpening, AddressesReachTheOpenerAsOneArgumentOrAreRefused) {
    // The address is tidied before it is passed on: the doubled slash after the host becomes one
    // and the backslash turns into a slash, while the two slashes after "http:" stay.
    EXPECT_EQ(CallBuiltin("url_open", {"http://a.b//c\\d"}).Real(), 0);
    ASSERT_EQ(url_launches::launched.size(), 1u);
    EXPECT_EQ(url_launches::launched[0], (std::vector<std::string>{"xdg-open", "http://a.b/c/d"}));
    EXPECT_EQ(CallBuiltin("url_open_full", {"mailto:x@y.z?subject=a&b|c\"d", "_blank", "post"}).Real(), 0);
    ASSERT_EQ(url_launches::launched.size(), 2u);
    // The characters & | and " would mean something to a shell. They arrive unchanged inside a
    // single argument because the program is given a list of arguments and not a command line.
    EXPECT_EQ(url_launches::launched[1][1], "mailto:x@y.z?subject=a&b|c\"d");

    // The result tells two kinds of refusal apart. A file address, or a name with no protocol and
    // no matching file, is reported and gives 0; an address that is turned down when launching
    // gives 1. "FILE:" shows that letter case does not matter, and "C:\" that a drive letter does
    // not count as a protocol.
    const struct {
        const char* url;
        const char* report;
        double result;
    } refused[] = {
        {"file:///x", "file URI protocol not support.", 0},
        {"FILE:/x", "file URI protocol not support.", 0},
        {"nosuchfile",
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
         "included "
         "file.",
         0},
        {"C:\\nosuchfile",
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
         "included "
         "file.",
         0},
        {"javascript:alert(1)", "Could not launch openUrl", 1},
        {"http://a.b/\x01", "Could not launch openUrl", 1},
    };
    for (const auto& row : refused) {
        EXPECT_EQ(CallBuiltin("url_open", {row.url}).Real(), row.result) << row.url;
        EXPECT_EQ(Reported(), row.report) << row.url;
    }
    // Still the two from the start of the test: none of the refused addresses got as far as the
    // launcher.
    EXPECT_EQ(url_launches::launched.size(), 2u);
    CallBuiltin("url_open_ext", {});
    EXPECT_EQ(Reported(), "Illegal argument count");
    CallBuiltin("url_open", {3});
    EXPECT_EQ(Reported(), "Illegal argument type");
    // The address is 9 + 1100 = 1109 characters long, and the call answers 1 as for other
    // addresses it cannot launch.
    EXPECT_EQ(CallBuiltin("url_open", {std::string("http://a/" + std::string(1100, 'x')).c_str()}).Real(), 1);
}

TEST_F(UrlOpening, ASavedFileOpensByItsFileAddress) {
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // url_open looks for it.
    std::ofstream(game / "readme.txt") << "included";
    EXPECT_EQ(CallBuiltin("url_open", {"readme.txt"}).Real(), 0);
    ASSERT_EQ(url_launches::launched.size(), 1u);
    // A match at position 0 makes this a test of how the address begins: the bare name was turned
    // into a full file address.
    EXPECT_EQ(url_launches::launched[0][1].rfind("file:/", 0), 0u);
    EXPECT_NE(url_launches::launched[0][1].find("readme.txt"), std::string::npos);
}

// ---- achievement cache ----

struct AchievementCache : QuollFamily, SaveAreaScope {
    // Puts a cache file where the loader looks for it, creating the folder first because a new
    // save area need not have it. Binary mode keeps the bytes as given, and the stream closes
    // before the function returns.
    void WriteCache(const std::string& bytes) {
        std::filesystem::create_directories(data.Path() + "/Brisella");
        std::ofstream(data.Path() + "/Brisella/playerachievementcache.dat", std::ios::binary) << bytes;
    }
};

// kind 1, "a", 5; kind 2, "bc", the float 1.0
const std::string kTwoRecords("\x01\x00\x00\x00"
                              "a\x00"
                              "\x05\x00\x00\x00"
                              "\x02\x00\x00\x00"
                              "bc\x00"
                              "\x00\x00\x80\x3f",
                              21);

TEST_F(AchievementCache, TheFileRoundTripsByteForByte) {
    WriteCache(kTwoRecords);
    // Empties the queue so that the count below comes from this file alone.
    AchievementCache_Reset();
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache_Count(), 2);
    EXPECT_EQ(AchievementCache_Entry(0)->name, "a");
    EXPECT_EQ(AchievementCache_Entry(0)->value, 5u);
    EXPECT_EQ(AchievementCache_Entry(1)->kind, 2u);
    // The value is kept as its raw 32 bits, whatever the kind: 0x3f800000 is the float 1.0.
    EXPECT_EQ(AchievementCache_Entry(1)->value, 0x3f800000u);
    // With the file gone, the bytes compared below can only have been written by the shutdown.
    std::filesystem::remove(data.Path() + "/Brisella/playerachievementcache.dat");
    Function_Quoll_Shutdown();
    EXPECT_EQ(Saved("playerachievementcache.dat"), kTwoRecords);
    // Nothing is sent while the service is unavailable: the queue stays as it is.
    for (int frame = 0; frame < 700; ++frame)
        Function_Quoll_Tick();
    EXPECT_EQ(AchievementCache_Count(), 2);
}

TEST_F(AchievementCache, ARecordRunningPastTheEndStopsTheLoad) {
    // The first record is 4 + 2 + 4 = 10 bytes, so 9 cuts it short and nothing loads. The others
    // end inside the second record: 13 in its kind, 17 right after its name and 20 one byte before
    // its end. The complete first record is kept.
    for (const size_t cut : {size_t{9}, size_t{13}, size_t{17}, size_t{20}}) {
        WriteCache(kTwoRecords.substr(0, cut));
        AchievementCache_Reset();
        AchievementCache_Load();
        EXPECT_EQ(AchievementCache_Count(), cut >= 10 ? 1 : 0) << cut;
    }
    // The 16 bytes are the kind and twelve letters. The length leaves out the zero that ends the
    // literal, so the name never ends and the loader must stop at the end of the data.
    WriteCache(std::string("\x01\x00\x00\x00noterminator", 16));
    AchievementCache_Reset();
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 0);
}

TEST_F(AchievementCache, TheListStopsAtItsLimit) {
    std::string records;
    // Three records more than the list may hold, each 10 bytes long.
    for (int32_t i = 0; i < ACHIEVEMENT_CACHE_LIMIT + 3; ++i)
        records += std::string("\x01\x00\x00\x00n\x00\x07\x00\x00\x00", 10);
    WriteCache(records);
    AchievementCache_Reset();
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), ACHIEVEMENT_CACHE_LIMIT);
    // Adding to a full list drops the new record and does not push out an old one.
    AchievementCache_Add(1, "more", 1);
    EXPECT_EQ(AchievementCache_Count(), ACHIEVEMENT_CACHE_LIMIT);
    // The file was written with three records too many, so this size shows that it has since been
    // saved again from the shortened list.
    EXPECT_EQ(Saved("playerachievementcache.dat").size(), size_t(ACHIEVEMENT_CACHE_LIMIT) * 10);
}

TEST_F(AchievementCache, PostingChecksItsArgumentsAndIsNeverAvailable) {
    WriteCache(kTwoRecords);
    // The fixture registered the family before this test wrote the file. Registering again shows
    // that the registrar loads the cache by itself.
    BuiltinFunction_FreeAll();
    Function_Quoll_Init();
    EXPECT_EQ(AchievementCache_Count(), 2);
    EXPECT_EQ(CallBuiltin("achievement_available", {}).Real(), 0);
    CallBuiltin("achievement_post", {"a"});
    EXPECT_EQ(Reported(), "Illegal argument count");
    CallBuiltin("achievement_post", {1, 2});
    EXPECT_EQ(Reported(), "Illegal argument type");
    // Correct arguments are accepted without a report, but the answer is 0 and the queue does not
    // grow.
    EXPECT_EQ(CallBuiltin("achievement_post", {"a", 50}).Real(), 0);
    EXPECT_EQ(Reported(), "");
    EXPECT_EQ(AchievementCache_Count(), 2);
    // Drops whatever the earlier calls printed, so that the next line alone is compared.
    error.text.clear();
    CallBuiltin("achievement_event", {"e"});
    EXPECT_EQ(error.text, "Calling F_Quoll_AchievementEvent\n");
}

// A game started by qqg_player_run saves in the folder it was given, and may write to its launcher's save
// area; back at the launcher, the launcher's own save area is in use again.
struct PlayerLaunch : QuollFamily, SaveAreaScope {
    // Copied while the fixture is built, before a launch can replace the tokens.
    std::vector<std::string> savedTokens = CommandLineTokens;
    // The restart is only acted out inside this process, so what a launch changes has to be undone
    // by hand. The prefixes are emptied before Runner_ApplyLaunchFolders runs, and the family's
    // own TearDown comes last.
    void TearDown() override {
        CommandLineTokens = savedTokens;
        GameSwitch = GameSwitchRequest{};
        SavePrefixOverride[0].clear();
        SavePrefixOverride[1].clear();
        Runner_ApplyLaunchFolders();
        CommandLine_ResetAll();
        RunnerLaunchedGame = false;
        QuollFamily::TearDown();
    }
};

TEST_F(PlayerLaunch, TheLaunchedGameSavesInTheFolderItWasGiven) {
    // The launch names a file in the game folder, so one has to exist there; four bytes are enough
    // for this test.
    std::ofstream(game.Path() + "/second.vmk") << "FORM";
    const std::string launcherArea = data.Path() + "/Brisella/";
    // The second argument is the folder for the new game's saves, and it is taken inside the
    // launcher's own save area.
    CallBuiltin("qqg_player_run", {"second.vmk", "launched", 0, 0});
    ASSERT_TRUE(GameSwitch.requested);
    EXPECT_EQ(debug.text, "Launching game from qqg_player_run..\n");
    // The built-in only leaves a request. These calls follow the order of a real restart: prepare,
    // apply the folders, then set the new game's name.
    Runner_PrepareRestart();
    // The next pass: another game, named differently.
    Runner_ApplyLaunchFolders();
    // A name of its own would normally send saves to a folder called "Other". The folder given at
    // launch must win, which the two file checks below confirm.
    SavePrePend_SetGameName("Other");
    ASSERT_TRUE(LoadSave_WriteSaveFile("first.sav", "one", 3));
    EXPECT_TRUE(std::ifstream(launcherArea + "launched/first.sav").good());
    EXPECT_FALSE(std::ifstream(data.Path() + "/Other/first.sav").good());
    char path[1024];
    // A full path into the launcher's area comes back unchanged, not moved into the "launched"
    // folder.
    EXPECT_TRUE(LoadSave_GetSaveFileName(path, sizeof path, (launcherArea + "scores.ini").c_str()));
    EXPECT_EQ(std::string(path), launcherArea + "scores.ini") << "the launcher's area stays writable";

    // The launched game ends: its launcher runs with its own save area again.
    CommandLine.exitTarget = "/games/launcher.vmk";
    Runner_PrepareRestart();
    Runner_ApplyLaunchFolders();
    SavePrePend_SetGameName("Brisella");
    ASSERT_TRUE(LoadSave_WriteSaveFile("back.sav", "two", 3));
    // The file lies directly in the launcher's area again, so the folder given for the launched
    // game no longer applies.
    EXPECT_EQ(Saved("back.sav"), "two");
}

} // namespace
