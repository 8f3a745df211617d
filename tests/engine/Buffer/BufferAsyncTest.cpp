// Asynchronous buffer saves and loads: the files are written or read by the next async phase, which
// raises one event 72 per request; misuse of groups is a fatal error.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Base/LoadSaveFOpen.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"
#include "IO/LoadSaveFOpen_Async.h"

namespace {

// Async requests, recorded events, buffers and registered built-ins all live outside the fixture,
// so set-up and teardown both empty them. A request left over from another test would otherwise
// finish in this test's first phase and add an event.
struct AsyncBuffers : SaveAreaTest {
    void SetUp() override {
        SaveAreaTest::SetUp();
        BuiltinFunction_FreeAll();
        Buffer_InitFunctions();
        Async_ClearList();
        RaisedAsyncEvents().clear();
    }
    void TearDown() override {
        Async_ClearList();
        RaisedAsyncEvents().clear();
        // The requests are cleared before the buffers they name are deleted, so no pending request
        // outlives its buffer.
        Buffer_DeleteAll();
        BuiltinFunction_FreeAll();
        SaveAreaTest::TearDown();
    }
    // A buffer holding the text's bytes.
    static double BufferOf(const char* text) {
        // The size leaves out the text's terminator. Being a grow buffer, it can also take data
        // longer than the text.
        const int32_t id = Buffer_Create(int32_t(std::strlen(text)), 1 /* grow */, 1);
        std::memcpy(Buffer_GetById(id)->data, text, std::strlen(text));
        return id;
    }
    // Gives at most size bytes, fewer when the buffer is shorter, and an empty text when the id
    // names no buffer, so a wrong id shows up as a failed comparison instead of a crash.
    static std::string Bytes(double id, int32_t size) {
        IBuffer* buffer = Buffer_GetById(int32_t(id));
        return buffer
                   ? std::string(reinterpret_cast<char*>(buffer->data), size_t(std::min(size, buffer->size)))
                   : "";
    }
    void WriteGameFile(const std::string& name, const std::string& bytes) {
        // An ofstream does not create folders, so the parent folder has to exist first. The stream
        // is a temporary, closed at the end of its statement, so the bytes are in the file when
        // this returns.
        std::filesystem::create_directories(std::filesystem::path(game.Path() + "/" + name).parent_path());
        std::ofstream(game.Path() + "/" + name, std::ios::binary) << bytes;
    }
    // The events one async phase raises.
    std::vector<RaisedAsyncEvent> NextPhase() {
        // Old events go first, so the result holds this phase's events alone. It is returned as a
        // copy, which a later phase cannot change.
        RaisedAsyncEvents().clear();
        RunAsyncPhase();
        return RaisedAsyncEvents();
    }
    // The id is cast to an integer because to_string of a double would give 3.000000 where the
    // event has 3. Tests compare the whole map, so a missing or extra key fails too; error stays 0
    // even when the status is 0.
    static std::map<std::string, std::string> Outcome(double id, int status) {
        return {{"id", std::to_string(int64_t(id))}, {"status", std::to_string(status)}, {"error", "0"}};
    }
};

// Each pair is a built-in's name and its argument count. The synchronous buffer_load_partial and
// buffer_copy stand at both ends to fix the place of the async functions between them.
TEST_F(AsyncBuffers, RegisteredAfterTheSynchronousLoads) {
    ExpectRegistrationOrder({{"buffer_load_partial", 5},
                             {"buffer_save_async", 4},
                             {"buffer_load_async", 4},
                             {"buffer_async_group_begin", 1},
                             {"buffer_async_group_end", 0},
                             {"buffer_async_group_option", 2},
                             {"buffer_copy", 5}},
                            true);
}

TEST_F(AsyncBuffers, ASaveOutsideAGroupIsWrittenUnderDefaultByTheNextPhase) {
    const double buffer = BufferOf("0123456789");
    // Offset 2 and size 5 select bytes 2 to 6 of the ten, which is the 23456 expected in the file.
    const vel::Value id = CallBuiltin("buffer_save_async", {buffer, "slot.bin", 2, 5});
    // The request took the counter's value and moved it on, so the counter now stands one past the
    // id.
    EXPECT_EQ(id.Real(), AsyncRequestIdCounter - 1);
    EXPECT_EQ(Saved("default/slot.bin"), "") << "nothing is written before the async phase";
    // Index 3 lies inside the saved range. If the phase read the live buffer, the file would hold
    // 2X456.
    Buffer_GetById(int32_t(buffer))->data[3] = 'X'; // the bytes were taken when the save was asked for
    const std::vector<RaisedAsyncEvent> events = NextPhase();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, ASYNC_EVENT_SAVE_LOAD);
    EXPECT_EQ(events[0].map, Outcome(id.Real(), 1));
    EXPECT_EQ(Saved("default/slot.bin"), "23456");
    // A finished request is dropped, so a second phase has nothing to report.
    EXPECT_TRUE(NextPhase().empty());
}

TEST_F(AsyncBuffers, AGroupOfTwoSavesGivesOneEvent) {
    const double a = BufferOf("first"), b = BufferOf("second");
    CallBuiltin("buffer_async_group_begin", {"slots"});
    // Inside a group a save answers -1 instead of an id. The only id comes from the group's end,
    // and the single event carries it.
    EXPECT_EQ(CallBuiltin("buffer_save_async", {a, "a.bin", 0, 5}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_save_async", {b, "b.bin", 0, 6}).Real(), -1);
    const vel::Value id = CallBuiltin("buffer_async_group_end", {});
    EXPECT_GE(id.Real(), 0);
    const std::vector<RaisedAsyncEvent> events = NextPhase();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].map, Outcome(id.Real(), 1));
    // The group's name takes the place of default as the folder.
    EXPECT_EQ(Saved("slots/a.bin"), "first");
    EXPECT_EQ(Saved("slots/b.bin"), "second");
}

// A load looks for group/name, then for name, each in the save area first and then in the game's
// folder; a file found nowhere, or a buffer deleted meanwhile, makes the status 0.
TEST_F(AsyncBuffers, LoadsLookInTheGroupFolderThenForTheNameAlone) {
    // Each file exists in one place only, so each case ends at a different step of the search:
    // grouped.bin under default, plain.bin by its bare name in the save area, bundled.bin in the
    // game's folder.
    ASSERT_TRUE(LoadSave_WriteSaveFile("default/grouped.bin", "grouped", 7));
    ASSERT_TRUE(LoadSave_WriteSaveFile("plain.bin", "plain", 5));
    WriteGameFile("bundled.bin", "bundled");
    struct Case {
        const char* name;
        int32_t offset;
        std::string expected; // the buffer's first bytes afterwards
        int status;
    };
    // The offset is a place in the buffer, not in the file. The 5 bytes of plain.bin at offset 2
    // fill places 2 to 6, and the 7 of bundled.bin at offset 4 fill 4 to 10, the last of the 11;
    // the other dots must survive.
    const Case cases[] = {
        {"grouped.bin", 0, "grouped....", 1},
        {"plain.bin", 2, "..plain....", 1},
        {"bundled.bin", 4, "....bundled", 1},
        {"missing.bin", 0, "...........", 0},
    };
    for (const Case& c : cases) {
        const double buffer = BufferOf("...........");
        // A size of -1 loads the whole file.
        const vel::Value id = CallBuiltin("buffer_load_async", {buffer, c.name, c.offset, -1});
        const std::vector<RaisedAsyncEvent> events = NextPhase();
        // An assertion, because the next line would otherwise index an empty vector.
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].map, Outcome(id.Real(), c.status)) << c.name;
        EXPECT_EQ(Bytes(buffer, 11), c.expected) << c.name;
    }
    const double gone = BufferOf("....");
    const vel::Value id = CallBuiltin("buffer_load_async", {gone, "plain.bin", 0, -1});
    // plain.bin can still be found, so the status 0 comes from the deleted buffer alone.
    Buffer_Delete(int32_t(gone));
    EXPECT_EQ(NextPhase().at(0).map, Outcome(id.Real(), 0));
}

// Misuse of groups ends the run with the system's own texts.
TEST_F(AsyncBuffers, MisusedGroupsAreFatal) {
    const double buffer = BufferOf("abc");
    // The calls run in order and the captured text is compared as a whole, so an extra report from
    // any call fails the case.
    struct Case {
        std::vector<std::pair<const char*, std::vector<vel::Value>>> calls;
        const char* error;
    };
    const Case cases[] = {
        {{{"buffer_async_group_begin", {"g"}},
          {"buffer_save_async", {buffer, "a", 0, 1}},
          {"buffer_load_async", {buffer, "b", 0, 1}}},
         "mixing async save and loads in the same group"},
        {{{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_begin", {"h"}}},
         "only one buffer group at a time"},
        {{{"buffer_async_group_begin", {"a b"}}},
         "Group name should not contain whitespace or slash characters."},
        {{{"buffer_async_group_begin", {"a/b"}}},
         "Group name should not contain whitespace or slash characters."},
        {{{"buffer_async_group_end", {}}}, "no matching buffer_group_begin"},
        {{{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_end", {}}},
         "no content in group to save"},
        {{{"buffer_save_async", {77, "a", 0, 1}}}, "Illegal Buffer Index 77"},
    };
    for (const Case& c : cases) {
        // A case may stop with its group still open, as the second can, and the next begin would
        // then report a second group instead of the error under test.
        BufferAsync_Reset();
        RuntimeErrorCapture errors;
        for (const auto& [name, args] : c.calls)
            CallBuiltin(name, args);
        EXPECT_EQ(errors.Text(), c.error);
    }
    // SetUp does not call BufferAsync_Reset, so the test leaves no open group behind itself.
    BufferAsync_Reset();
}

// A load group reads from the save area or from the game's folder, not from both.
TEST_F(AsyncBuffers, ALoadGroupMayNotMixSavedAndBundledFiles) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("g/saved.bin", "s", 1));
    WriteGameFile("bundled.bin", "b");
    ConsoleCapture consoles;
    RuntimeErrorCapture errors;
    const double buffer = BufferOf("....");
    CallBuiltin("buffer_async_group_begin", {"g"});
    CallBuiltin("buffer_load_async", {buffer, "bundled.bin", 0, -1});
    CallBuiltin("buffer_load_async", {buffer, "saved.bin", 0, -1});
    // The refused group gives -1 where a valid one gives its id.
    EXPECT_EQ(CallBuiltin("buffer_async_group_end", {}).Real(), -1);
    EXPECT_EQ(errors.Text(), "Do not mix buffer loads from bundle and savedata in one group.");
    // The log lists saved.bin first although it was added last, so the files are checked newest
    // first. A bundle count of 1 out of 2 is the mix that gets refused.
    EXPECT_EQ(consoles.debug.text, "LOAD: checking file saved.bin\nLOAD: checking file bundled.bin\nLOAD: "
                                   "numFiles 2, numBundleFiles 1\n");
}

TEST_F(AsyncBuffers, GroupOptions) {
    ConsoleCapture consoles;
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {"subtitle", "Saving"}).Real(), 1);
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {"showdialog", 1}).Real(), 1);
    // A known option can answer 0 as well, so the result does not tell it from an unknown one.
    // Only nonsense may appear in the log, which is compared whole.
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {"saveslotsize", 4}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {"nonsense", 4}).Real(), 0);
    EXPECT_EQ(consoles.debug.text, "unknown option nonsense passed to F_BUFFER_Async_Group_Option\n");
}

// "temprloc" lets writes under its folder stay where they are named; a name that walks out of the
// folder is mapped into the save area like any other.
TEST_F(AsyncBuffers, TempLocationKeepsWritesUnderItsFolder) {
    TempFolder outside;
    const std::string folder = outside.Path() + "/temp";
    // This option also answers 0, yet it takes effect, as the write to kept.bin shows.
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {"temprloc", folder.c_str()}).Real(), 0);
    const double buffer = BufferOf("kept");
    // From the folder, out and down into the game folder (the current folder).
    const std::string walkedOut =
        folder + "/../" + std::filesystem::relative(game.Path(), outside.Path()).string() + "/out.bin";
    // The second name begins with the folder's own path, so comparing prefixes would wrongly
    // accept it. Its first step up leaves temp, and the relative path then leads to the game
    // folder: with both folders side by side it reads folder/../../game/out.bin. buffer_save is
    // synchronous, so no async phase is needed before the checks.
    for (const std::string& name : {folder + "/kept.bin", walkedOut})
        CallBuiltin("buffer_save", {buffer, name.c_str()});
    EXPECT_TRUE(std::ifstream(folder + "/kept.bin").good());
    EXPECT_EQ(Saved("out.bin"), "kept") << "mapped into the save area";
    // TearDown does not empty this list, so the folder would stay allowed in later tests.
    FileNameList_Clear(AllowedSaveLocations);
}

} // namespace
