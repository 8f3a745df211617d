// Hostile arguments (out-of-range numbers, huge counts, broken texts, deep nesting, cut encodings, other
// kinds) to every built-in of the families that decode outside text or take sizes: each call returns in
// bounded time with bounded memory, without a crash or a sanitizer report.

#include <gtest/gtest.h>
#include <fstream>
#include <cstring>
#include <random>
#include <string>
#include "Buffer/Buffer_Manager.h"
#include "IO/LoadSave_Http.h"
#include "DataStructuresSupport.h"
#include "HostileArguments.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Function/Function_Math.h"
#include "Function/Function_Misc.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"

namespace {

using namespace hostile;

// Names that start programs; everything else registered is called.
bool Skipped(const std::string& name) {
    static const char* const skipped[] = {"execute_program", "execute_shell"};
    for (const char* s : skipped)
        if (name == s) return true;
    return false;
}

// Requests that are long by design, which the table does not make: an array of more elements than
// memory holds ends the process by the out-of-memory path, and a digest or fill of a wrap buffer goes
// round its content for as many bytes as asked.
bool LongByDesign(const std::string& name, const std::vector<const Labelled*>& args) {
    const auto huge = [&args](size_t i) { return args.size() > i && args[i]->value.Int32() > (1 << 24); };
    if (name == "array_create") return huge(0);
    if (name == "buffer_md5" || name == "buffer_sha1") return huge(2);
    if (name == "buffer_fill") return huge(4);
    return false;
}

struct HostileArguments : SaveAreaTest {
    void SetUp() override {
        SaveAreaTest::SetUp();
        StartAsHeadlessRun();
        consoles.Install();
        BuiltinFunction_FreeAll();
        RegisterDecodingFamilies();
        ForgetDataStructureTables();
    }
    void TearDown() override {
        CallBuiltin("ini_close", {});
        CallBuiltin("file_close", {});
        for (int id = 0; id < 32; ++id)
            CallBuiltin("file_text_close", {id});
        Runner_FreePass();
        ForgetDataStructureTables();
        DS_SetGridChecking(true);
        CommandLine_ResetAll();
        ErrorReport_ClearAborting();
        SaveAreaTest::TearDown();
    }

    // Fresh structures and open files for the ids 0 and 1 that the table's small numbers name.
    void Populate() {
        // Requests an earlier call started hold maps of their own: they go before the tables do.
        Http_Shutdown();
        DS_DestroyAll();
        ForgetDataStructureTables();
        Buffer_DeleteAll();
        for (int i = 0; i < 2; ++i) {
            vel::Value list = CallBuiltin("ds_list_create", {});
            CallBuiltin("ds_list_add", {list, 1, "a"});
            vel::Value map = CallBuiltin("ds_map_create", {});
            CallBuiltin("ds_map_add", {map, "k", 2});
            CallBuiltin("ds_map_add_list", {map, "l", CallBuiltin("ds_list_create", {})});
            CallBuiltin("ds_grid_create", {3, 2});
            CallBuiltin("ds_stack_push", {CallBuiltin("ds_stack_create", {}), 1, "a"});
            CallBuiltin("ds_queue_enqueue", {CallBuiltin("ds_queue_create", {}), 1, "a"});
            CallBuiltin("ds_priority_add", {CallBuiltin("ds_priority_create", {}), "a", 1});
            CallBuiltin("buffer_create", {16, i == 0 ? 1 : 2, 1});
        }
        CallBuiltin("file_text_open_from_string", {"a\n1\n"});
        CallBuiltin("file_bin_open", {"bin", 2});
        CallBuiltin("ini_open_from_string", {"[s]\nk=v\n"});
    }

    // Calls one built-in and checks the bounds; the result is dropped.
    void Call(int32_t id, const std::string& name, const std::vector<const Labelled*>& args) {
        if (!LongByDesign(name, args)) bounded.Call(id, name, args);
    }

    ConsoleCapture consoles;
    RuntimeErrorCapture errors;
    BoundedCalls bounded;
};

// Every position takes every hostile value with the other positions drawn from small, valid-looking
// values; then whole rows are drawn at random. The seed is fixed, so a failure repeats.
TEST_F(HostileArguments, EveryBuiltinOfTheDecodingFamiliesSurvivesTheTable) {
    const std::vector<Labelled> hostile = HostileValues();
    const std::vector<Labelled> plain = PlainValues();
    std::mt19937 random(20261213);
    AddressSpaceCap cap;
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
        const auto [name, count] = Registered(id);
        if (Skipped(name)) continue;
        Populate();
        WalkBuiltin(id, name, count, hostile, plain, random,
                    [this](int32_t id, const std::string& name, const std::vector<const Labelled*>& args) {
                        Call(id, name, args);
                    });
    }
    EXPECT_GT(bounded.calls, 1000);
}

// Every prefix of a valid encoding, and the encoding with one character spoiled, reads back without harm.
TEST_F(HostileArguments, CutAndSpoiledEncodingsOfValidOutputs) {
    Populate();
    CallBuiltin("ds_list_add", {0, 1e300, "\xff", -0.5});
    CallBuiltin("ds_list_add", {0, CallBuiltin("array_create", {2, 7})});
    CallBuiltin("ds_map_add_map", {0, "m", CallBuiltin("ds_map_create", {})});
    CallBuiltin("ds_grid_set", {0, 2, 1, "g"});
    CallBuiltin("ds_priority_add", {0, 5, -1e10});
    struct Encoded {
        const char* writer;
        const char* reader;
        vel::Value source;
    };
    const Encoded encodings[] = {
        {"ds_list_write", "ds_list_read", 0},   {"ds_map_write", "ds_map_read", 0},
        {"ds_grid_write", "ds_grid_read", 0},   {"ds_stack_write", "ds_stack_read", 0},
        {"ds_queue_write", "ds_queue_read", 0}, {"ds_priority_write", "ds_priority_read", 0},
        {"json_encode", "json_decode", 0},      {"buffer_base64_encode", "buffer_base64_decode", 0},
    };
    for (const Encoded& encoding : encodings) {
        const std::string whole = TextOf(CallBuiltin(encoding.writer, {encoding.source, 0, 16}));
        ASSERT_FALSE(whole.empty()) << encoding.writer;
        int32_t reader = -1;
        ASSERT_TRUE(BuiltinFunction_Find(encoding.reader, &reader));
        const Labelled target{"1", 1};
        for (size_t length = 0; length <= whole.size(); ++length) {
            std::vector<Labelled> spoiled = {{"cut", whole.substr(0, length).c_str()}};
            if (length < whole.size()) {
                for (char bad : {'G', 'F', '7', '\xff', '"', '['}) {
                    std::string text = whole;
                    text[length] = bad;
                    spoiled.push_back({std::string("spoiled at ") + std::to_string(length), text.c_str()});
                }
            }
            for (const Labelled& text : spoiled) {
                if (std::string(encoding.reader).rfind("ds_", 0) == 0)
                    Call(reader, encoding.reader, {&target, &text});
                else
                    Call(reader, encoding.reader, {&text});
            }
        }
    }
}

// Two long texts at once, where a search or a copy could grow with the product of their lengths.
TEST_F(HostileArguments, LongTextsMeetLongTexts) {
    const std::vector<Labelled> hostile = HostileValues();
    std::vector<const Labelled*> longTexts;
    for (const Labelled& value : hostile)
        if (value.value.Text() && strlen(value.value.Text()) >= 100000) longTexts.push_back(&value);
    ASSERT_EQ(longTexts.size(), 4u);
    const Labelled two{"2", 2};
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
        const auto [name, count] = Registered(id);
        if (name.rfind("string", 0) != 0 || count < 2) continue;
        for (const Labelled* first : longTexts)
            for (const Labelled* second : longTexts) {
                std::vector<const Labelled*> args(size_t(count), &two);
                args[0] = first;
                args[1] = second;
                Call(id, name, args);
                if (count > 2) {
                    args[1] = &two;
                    args[2] = second;
                    Call(id, name, args);
                }
            }
    }
}

// Files in the save area with hostile contents read back through every family that opens a file.
TEST_F(HostileArguments, HostileFileContentsReadBack) {
    Populate();
    CallBuiltin("ds_map_add", {0, "nested", "\xff\xfe"});
    CallBuiltin("ds_map_secure_save", {0, "secure"});
    const std::string secure = Saved("secure");
    ASSERT_FALSE(secure.empty());
    std::mt19937 random(7);
    std::string noise(65536, '\0');
    for (char& c : noise)
        c = char(random());
    std::vector<std::string> contents = {
        "",
        Repeated("a", 1 << 20),
        Repeated("[", 100000),
        "\xff\xfe\xc3\n\xe2\x82\n\xf4\x90\x80\x80\n",
        "\"open,\"\"\n\"a,b\n,,,\n",
        "[s\nk=v\n[=\n=\n[]\n=x\n[s]\nk\n",
        std::string("ab\0cd\n1\0\n", 10),
        "1e999\n-nan\n0x\n-\n",
        noise,
    };
    for (size_t cut : {size_t(0), size_t(1), secure.size() / 2, secure.size() - 1})
        contents.push_back(secure.substr(0, cut));
    const Labelled name{"\"a\"", "a"}, out{"\"out\"", "out"}, section{"\"s\"", "s"}, key{"\"k\"", "k"};
    const Labelled zero{"0", 0}, text{"\"x\"", "x"};
    auto call = [this](const char* builtin, std::vector<const Labelled*> args) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_Find(builtin, &id)) << builtin;
        Call(id, builtin, args);
    };
    for (const std::string& content : contents) {
        std::ofstream(data.Path() + "/Brisella/a", std::ios::binary) << content;
        const Labelled textFile{"text file", CallBuiltin("file_text_open_read", {"a"})};
        ASSERT_GE(textFile.value.Real(), 0);
        for (int line = 0; line < 8; ++line)
            for (const char* reader : {"file_text_read_string", "file_text_read_real", "file_text_readln",
                                       "file_text_eof", "file_text_eoln"})
                call(reader, {&textFile});
        call("file_text_close", {&textFile});
        const Labelled binFile{"bin file", CallBuiltin("file_bin_open", {"a", 0})};
        for (int i = 0; i < 4; ++i)
            call("file_bin_read_byte", {&binFile});
        call("file_bin_size", {&binFile});
        call("file_bin_close", {&binFile});
        call("file_open_read", {&name});
        for (int line = 0; line < 4; ++line)
            for (const char* reader : {"file_read_string", "file_read_real", "file_readln", "file_eof"})
                call(reader, {});
        call("file_close", {});
        call("ini_open", {&name});
        call("ini_read_string", {&section, &key, &text});
        call("ini_read_real", {&section, &key, &zero});
        call("ini_write_string", {&section, &key, &text});
        call("ini_close", {});
        call("ds_map_secure_load", {&name});
        call("buffer_load", {&name});
        call("load_csv", {&name});
        call("zip_unzip", {&name, &out});
    }
}

// A built-in that converts an array argument through its element 0 separates a shared array the
// argument does not own. Compiled code hands a built-in counted copies of its arguments and the
// dispatcher borrows bitwise copies of those: what the separation leaves in the borrowed copy must come
// back to the counted one, or its release frees the array under its holder.
TEST_F(HostileArguments, ConvertingAnArrayArgumentKeepsItsHoldersReference) {
    vel::Value holder = CallBuiltin("array_create", {2});
    ASSERT_EQ(holder.arr->references, 1);
    EXPECT_EQ(CallBuiltin("real", {holder}).Real(), 0);
    EXPECT_EQ(holder.arr->references, 1);
}

} // namespace
