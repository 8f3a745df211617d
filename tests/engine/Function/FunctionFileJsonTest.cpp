/*
 * Calls the JSON and secure-map built-ins by name, as a script would, and inspects the maps and
 * lists they leave in the shared tables. A decode or load answers a map id. A nested structure is
 * an ordinary number value, the id of another table entry, with a mark bit in its kind, so the
 * tests walk from id to id through DS_Maps and DS_Lists. Several tests are round trips, through
 * plain JSON text, a file in the save area or a buffer, and compare what comes back with what went
 * in.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Data_Structures_Secure.h"
#include "Function/Function_File.h"
#include "Function/Function_File_Json.h"
#include "Support/Support_Data_Structures.h"
#include "host/fs/Fs.h"
#include "tests/support/SaveAreaTest.h"

namespace {

// The tests mix file, ds_map and buffer built-ins, so all three families are registered once the
// table has been emptied. The base set-up runs first and the base tear-down last, with the
// headless flag saved and put back in between.
struct JsonFamily : SaveAreaTest {
    void SetUp() override {
        SaveAreaTest::SetUp();
        BuiltinFunction_FreeAll();
        Function_File_Init();
        Function_Data_Structures_Init();
        Buffer_InitFunctions();
        savedHeadless = CommandLine.headless;
        CommandLine.headless = true;
    }
    void TearDown() override {
        Buffer_DeleteAll();
        BuiltinFunction_FreeAll();
        CommandLine.headless = savedHeadless;
        SaveAreaTest::TearDown();
    }
    bool savedHeadless = false;
};

// An unknown map id and a missing key both give null. The pointer leads into the map's own
// element, so it must not be used after the map is destroyed. The temporary key is needed for the
// lookup only and is freed before returning.
const ScriptValue* Member(int32_t mapId, const char* key) {
    CDS_Map* map = DS_Maps.Get(mapId);
    if (!map) return nullptr;
    ScriptValue name;
    ValueMakeString(&name, key);
    CDS_MapElement* element = map->Find(&name);
    ValueFree(&name);
    return element ? &element->value : nullptr;
}

// A missing key, a value that is not a string and a null text all give "", so only a comparison
// with a non-empty text proves that the member is there.
std::string TextMember(int32_t mapId, const char* key) {
    const ScriptValue* value = Member(mapId, key);
    return value && ValueKind(value) == VALUE_STRING && value->str->text ? value->str->text : "";
}

TEST_F(JsonFamily, DecodedObjectsNestMarkedListsAndMaps) {
    const int32_t id =
        int32_t(CallBuiltin("json_decode", {"{\"a\":1,\"b\":[1,2,{\"c\":true}],\"d\":null}"}).Real());
    ASSERT_GE(id, 0);
    EXPECT_EQ(Member(id, "a")->real, 1);
    // A JSON null adds no member at all: the lookup finds no element, not an element with an empty
    // value.
    EXPECT_EQ(Member(id, "d"), nullptr);
    const ScriptValue* b = Member(id, "b");
    // The mark is one bit within the kind, hence the & in place of a comparison; the number beside
    // it is the id to look up in the table of lists.
    ASSERT_TRUE(b->kind & DS_MARK_LIST);
    CDS_List* list = DS_Lists.Get(int32_t(b->real));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 3);
    const ScriptValue* third = list->GetValue(2);
    ASSERT_TRUE(third->kind & DS_MARK_MAP);
    // JSON true is stored as the number 1.
    EXPECT_EQ(Member(int32_t(third->real), "c")->real, 1);
}

TEST_F(JsonFamily, TextsAndNumbersBecomeADefaultMember) {
    EXPECT_EQ(TextMember(int32_t(CallBuiltin("json_decode", {"hello"}).Real()), "default"), "hello");
    // The number becomes text with two decimals and stays a string: TextMember would answer "" for
    // a real.
    EXPECT_EQ(TextMember(int32_t(CallBuiltin("json_decode", {5}).Real()), "default"), "5.00");
    // Blanks around the text do not hide the opening bracket, so this is read as an array and not
    // kept as plain text.
    const ScriptValue* array = Member(int32_t(CallBuiltin("json_decode", {" [1,2] "}).Real()), "default");
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->kind & DS_MARK_LIST);
    // Quotes inside the text cannot add members of their own.
    const int32_t quoted = int32_t(CallBuiltin("json_decode", {"a\", \"x\": \"y"}).Real());
    EXPECT_EQ(TextMember(quoted, "default"), "a\", \"x\": \"y");
    EXPECT_EQ(Member(quoted, "x"), nullptr);
    // Text that starts as an array or object has to be one whole: anything after the closing
    // bracket, or a string left open, refuses all of it with -1 and does not fall back to a plain
    // text member.
    EXPECT_EQ(CallBuiltin("json_decode", {"[1], \"x\": [2]"}).Real(), -1);
    EXPECT_EQ(CallBuiltin("json_decode", {"{\"a\":\"b}"}).Real(), -1);
    // Integers are read whole.
    EXPECT_EQ(Member(int32_t(CallBuiltin("json_decode", {"{\"n\":3000000000}"}).Real()), "n")->real,
              3000000000.0);
}

TEST_F(JsonFamily, EncodedMapsPrintNumbersWithSixDecimals) {
    const double id = CallBuiltin("ds_map_create", {}).Real();
    CallBuiltin("ds_map_add", {id, "x", 1});
    EXPECT_EQ(TextOf(CallBuiltin("json_encode", {id})), "{ \"x\": 1.000000 }");
    const double keyed = CallBuiltin("ds_map_create", {}).Real();
    // A number used as a key is cut to its whole part, so 2.7 becomes "2" where rounding would
    // give "3", and it is quoted like any other key.
    CallBuiltin("ds_map_add", {keyed, 2.7, "v"});
    EXPECT_EQ(TextOf(CallBuiltin("json_encode", {keyed})), "{ \"2\": \"v\" }");
    EXPECT_EQ(TextOf(CallBuiltin("json_encode", {-1})), "");
    // A map that holds itself is written once.
    CallBuiltin("ds_map_add_map", {id, "self", id});
    // The outer map is already being written when "self" is reached, so null stands in its place
    // and the encoding ends.
    EXPECT_EQ(TextOf(CallBuiltin("json_encode", {id})), "{ \"x\": 1.000000, \"self\": null }");
}

TEST_F(JsonFamily, SecureMapsLoadOnlyOnTheMachineThatSavedThem) {
    const double id = CallBuiltin("ds_map_create", {}).Real();
    CallBuiltin("ds_map_add", {id, "level", 3});
    CallBuiltin("ds_map_add", {id, "name", "ann"});
    CallBuiltin("ds_map_secure_save", {id, "progress.dat"});
    const std::string saved = Saved("progress.dat");
    const std::string header = SecureMap_MachineHeader();
    // The header is 80 hexadecimal digits at the front of the file, and the machine's id must not
    // be readable in it.
    EXPECT_EQ(header.size(), 80u);
    EXPECT_EQ(header.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(header.find(host::Platform_GetMachineGuid()), std::string::npos);
    EXPECT_EQ(saved.substr(0, 80), header);
    EXPECT_EQ(saved.find("ann"), std::string::npos);
    const int32_t loaded = int32_t(CallBuiltin("ds_map_secure_load", {"progress.dat"}).Real());
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Member(loaded, "level")->real, 3);
    EXPECT_EQ(TextMember(loaded, "name"), "ann");
    std::string changed = saved;
    // Swaps the first digit for another valid one, so the header keeps its form and length and
    // differs only in value, as it would on another machine.
    changed[0] = changed[0] == '0' ? '1' : '0';
    std::ofstream(data.Path() + "/Brisella/progress.dat", std::ios::binary) << changed;
    EXPECT_EQ(CallBuiltin("ds_map_secure_load", {"progress.dat"}).Real(), -1);
    EXPECT_EQ(CallBuiltin("ds_map_secure_load", {"missing.dat"}).Real(), -1);
    // Into a buffer and back; a destroyed map saves as an empty one.
    const double buffer = CallBuiltin("buffer_create", {16, BUFFER_GROW, 1}).Real();
    EXPECT_EQ(CallBuiltin("ds_map_secure_save_buffer", {id, buffer}).Real(), 0);
    // Back to the start, so that the load begins at the first byte the save wrote.
    CallBuiltin("buffer_seek", {buffer, 0, 0});
    const int32_t fromBuffer = int32_t(CallBuiltin("ds_map_secure_load_buffer", {buffer}).Real());
    EXPECT_EQ(TextMember(fromBuffer, "name"), "ann");
    // The id is used again after the destroy on purpose: the save still writes a file that loads
    // as a map of size 0, unlike the missing file, which gives -1.
    CallBuiltin("ds_map_destroy", {id});
    CallBuiltin("ds_map_secure_save", {id, "empty.dat"});
    const int32_t empty = int32_t(CallBuiltin("ds_map_secure_load", {"empty.dat"}).Real());
    ASSERT_GE(empty, 0);
    EXPECT_EQ(DS_Maps.Get(empty)->Size(), 0);
}

// One value without a finite value must not make the whole saved map unreadable.
TEST_F(JsonFamily, NumbersWithoutAFiniteValueReadBackFromASavedMap) {
    const double id = CallBuiltin("ds_map_create", {}).Real();
    CallBuiltin("ds_map_add", {id, "up", INFINITY});
    CallBuiltin("ds_map_add", {id, "down", -INFINITY});
    CallBuiltin("ds_map_add", {id, "none", -NAN});
    CallBuiltin("ds_map_add", {id, "level", 3});
    CallBuiltin("ds_map_secure_save", {id, "odd.dat"});
    const int32_t secure = int32_t(CallBuiltin("ds_map_secure_load", {"odd.dat"}).Real());
    const int32_t decoded = int32_t(CallBuiltin("json_decode", {CallBuiltin("json_encode", {id})}).Real());
    // Both ways back are checked, the saved file and the plain JSON text. "level" shows that the
    // ordinary member beside the odd ones survives too.
    for (int32_t loaded : {secure, decoded}) {
        ASSERT_GE(loaded, 0);
        EXPECT_EQ(Member(loaded, "up")->real, INFINITY);
        EXPECT_EQ(Member(loaded, "down")->real, -INFINITY);
        // NaN is unequal even to itself, so EXPECT_EQ could not check it.
        EXPECT_TRUE(std::isnan(Member(loaded, "none")->real));
        EXPECT_EQ(Member(loaded, "level")->real, 3);
    }
}

} // namespace

namespace {

TEST_F(JsonFamily, TextJoinsAnExistingMapWithoutReplacingItsKeys) {
    const double id = CallBuiltin("ds_map_create", {}).Real();
    CallBuiltin("ds_map_add", {id, "a", 1});
    // The answer is -1 although "c" was added, so with an existing map it does not mean that
    // nothing was read. "a" keeps its 1 even though the text offers an object.
    EXPECT_EQ(JSON_TextToMap("{\"a\":{\"b\":1},\"c\":[2]}", int32_t(id)), -1);
    EXPECT_EQ(Member(int32_t(id), "a")->real, 1);
    EXPECT_TRUE(Member(int32_t(id), "c")->kind & DS_MARK_LIST);
    // Unlike json_decode, this does not wrap plain text in a "default" member. With -1 as the
    // target, an object's text makes a new map and answers its id.
    EXPECT_EQ(JSON_TextToMap("not json", -1), -1);
    const int32_t fresh = JSON_TextToMap("{\"k\":\"v\"}", -1);
    EXPECT_EQ(TextMember(fresh, "k"), "v");
    CallBuiltin("ds_map_destroy", {id});
}

} // namespace

namespace {

// A saved map with structures nested far below the top reads back whole, as a map and as a list.
TEST_F(JsonFamily, DeeplyNestedStructuresReadBackAsTheyWereWritten) {
    constexpr int Levels = 200;
    const double top = CallBuiltin("ds_map_create", {}).Real();
    double holder = top;
    // The top map is level 1 and the loop hangs 199 more below it, so the "level" member ends up
    // in the 200th.
    for (int level = 1; level < Levels; ++level) {
        const double inner = CallBuiltin("ds_map_create", {}).Real();
        CallBuiltin("ds_map_add_map", {holder, "next", inner});
        holder = inner;
    }
    CallBuiltin("ds_map_add", {holder, "level", Levels});
    int32_t walked = int32_t(CallBuiltin("json_decode", {CallBuiltin("json_encode", {top})}).Real());
    // Follows the 199 links down. A missing or unmarked link turns the id into -1, which ends the
    // loop and fails the assertion below without following a null pointer.
    for (int level = 1; level < Levels && walked >= 0; ++level) {
        const ScriptValue* next = Member(walked, "next");
        walked = next && (next->kind & DS_MARK_MAP) ? int32_t(next->real) : -1;
    }
    ASSERT_GE(walked, 0);
    EXPECT_EQ(Member(walked, "level")->real, Levels);

    const std::string lists = std::string(Levels, '[') + "7" + std::string(Levels, ']');
    const ScriptValue* element =
        Member(int32_t(CallBuiltin("json_decode", {lists.c_str()}).Real()), "default");
    // "default" holds the outermost list, so 199 steps lead to the 200th, whose single element is
    // the 7. Each list on the way must hold exactly one element.
    for (int level = 1; level < Levels && element; ++level) {
        CDS_List* list = element->kind & DS_MARK_LIST ? DS_Lists.Get(int32_t(element->real)) : nullptr;
        element = list && list->Size() == 1 ? list->GetValue(0) : nullptr;
    }
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->kind & DS_MARK_LIST);
    EXPECT_EQ(DS_Lists.Get(int32_t(element->real))->GetValue(0)->real, 7);
}

} // namespace
