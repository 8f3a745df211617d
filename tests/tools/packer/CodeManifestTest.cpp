/*
 * Feeds manifest text from memory to the packer and checks what comes out at three places: the
 * generated C++ header and tables, the package once the runner has loaded it, and the fault
 * messages. Parse fills a Manifest, whose code part goes to the two generators and which as a
 * whole goes to BuildPackage; the resulting bytes are loaded before scripts and events are looked
 * up. Faults arise in two stages: tables that cannot bind are refused while parsing, but event
 * names that match no object or event are refused by BuildPackage.
 */
#include "tools/packer/Manifest.h"
#include "tests/support/PackageFixture.h"

#include "Code/CCode.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Script/Script_Main.h"

#include <gtest/gtest.h>

namespace {

using packer::Manifest;

// A small manifest with the awkward combinations in it: hp is both a global and an instance
// variable with different slots, one function has a runner name that is no identifier, and the
// code lines are not in index order.
const char* const CodeLines = "variables 4 4\n"
                              "global 0 coins\n"
                              "global 1 hp\n"
                              "instance 3 hp\n"
                              "builtin_variable x\n"
                              "function instance_create\n"
                              "function @@NewVELArray@@ NewVELArray\n"
                              "code 1 vel_Object_obj_coin_Create_0\n"
                              "code 0 vel_Script_coins_collect\n"
                              "code 2 vel_GlobalScript_0\n";

// The source name serves as the start of fault messages, so the expected texts below begin with
// "test.manifest".
bool Parse(const std::string& text, Manifest& manifest, std::string& error) {
    return packer::ParseManifest(text, "test.manifest", manifest, error);
}

TEST(CodeManifest, TablesFollowTheSlotsAndTheCodeIndices) {
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(Parse(CodeLines, manifest, error)) << error;
    // What is stored is the code index of vel_GlobalScript_0, here 2, and not its position among
    // the lines.
    EXPECT_EQ(manifest.contents.globalScripts, std::vector<uint32_t>{2});

    // The slot constant for hp is 3, its instance slot, although it also has global slot 1; coins,
    // which is global alone, gets 0. A script appears in the header without its vel_Script_
    // prefix, while an object event keeps its full name.
    const std::string header = packer::GenerateGameCodeHeader(manifest.code);
    for (const char* line :
         {"inline constexpr vel::Slot coins{0};", "inline constexpr vel::Slot hp{3};",
          "extern CompiledNameReference x;", "extern CompiledNameReference instance_create;",
          "extern CompiledNameReference NewVELArray;",
          "void vel_Object_obj_coin_Create_0(CInstance* self, CInstance* other);",
          "VEL_SCRIPT_ENTRY(coins_collect);"})
        EXPECT_NE(header.find(line), std::string::npos) << line;

    const std::string tables = packer::GenerateGameCodeTables(manifest.code, "game_code.h");
    // Positions 0 to 3: coins, hp (global slot 1), nothing, hp again (instance slot 3): one shared record.
    EXPECT_NE(tables.find("    &variable_0,\n    &variable_1,\n    &variable_unnamed,\n    &variable_1,\n"
                          "    &var::x,\n    nullptr,"),
              std::string::npos)
        << tables;
    // The table follows the code indices, so the script with index 0 comes first although its line
    // is second. A script fills the middle column through RunnerEntry and an object event fills
    // the last one; the other column is null.
    EXPECT_NE(
        tables.find("{\"vel_Script_coins_collect\", vel::RunnerEntry<vel_Script_coins_collect>, nullptr},\n"
                    "    {\"vel_Object_obj_coin_Create_0\", nullptr, vel_Object_obj_coin_Create_0},"),
        std::string::npos);
    EXPECT_NE(tables.find("info->compiledScriptCount = 3;"), std::string::npos);
    // A runner name that is no identifier is bound under the identifier the code calls it by.
    EXPECT_NE(tables.find("CompiledNameReference NewVELArray{\"@@NewVELArray@@\", -1};"), std::string::npos)
        << tables;
    // Functions keep the order of their lines, and a null pointer ends the list.
    EXPECT_NE(tables.find("    &fn::instance_create,\n    &fn::NewVELArray,\n    nullptr,"),
              std::string::npos);
}

TEST(CodeManifest, UnwrittenIndicesAreEmptyEntriesOfTheFixedTable) {
    Manifest manifest;
    std::string error;
    // The ranges fix which kind of code may stand at each of the 6 indices, and a prefix may have
    // more than one range. Code is given for 5, 4 and 1 alone, which leaves 0, 2 and 3 to be
    // filled.
    ASSERT_TRUE(Parse("code_table 6 vel_Script_=0-1 vel_Object_=2-3 vel_Script_=4 vel_GlobalScript_0=5\n"
                      "code 5 vel_GlobalScript_0\n"
                      "code 4 vel_Script_module\n"
                      "code 1 vel_Script_late\n",
                      manifest, error))
        << error;
    EXPECT_EQ(manifest.contents.globalScripts, std::vector<uint32_t>{5});
    const std::string tables = packer::GenerateGameCodeTables(manifest.code, "game_code.h");
    // An unwritten index gets an entry with an empty name, because leaving it out would shift
    // later entries away from their code index. A null name is different: it ends the table, so a
    // gap must not use it.
    EXPECT_NE(tables.find("    {\"\", nullptr, nullptr},\n"
                          "    {\"vel_Script_late\", vel::RunnerEntry<vel_Script_late>, nullptr},\n"
                          "    {\"\", nullptr, nullptr},\n"
                          "    {\"\", nullptr, nullptr},\n"
                          "    {\"vel_Script_module\", vel::RunnerEntry<vel_Script_module>, nullptr},\n"
                          "    {\"vel_GlobalScript_0\", nullptr, vel_GlobalScript_0},\n"
                          "    {nullptr, nullptr, nullptr},"),
              std::string::npos)
        << tables;
    // The count takes in the three empty entries but not the closing one.
    EXPECT_NE(tables.find("info->compiledScriptCount = 6;"), std::string::npos);
}

TEST(CodeManifest, RefusesWhatCannotBind) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Counts are exclusive limits: slot 4 of 4, index 4 of 4 and the range 0-4 in a table of 4 all
    // fail by one. Global and instance names share one row of positions, so two different names
    // cannot both claim slot 0. A function has to be unique under its runner name and under its
    // identifier, and a second name is accepted only where the first is no identifier. C++
    // keywords such as default and delete do not count as identifiers.
    const Case cases[] = {
        {"variables 4 4\nglobal 4 coins\n", "test.manifest: line 2: global slot 4 is not below the count 4"},
        {"variables 4 4\nglobal 0 a\ninstance 0 b\n", "test.manifest: line 3: slot 0 is b and a"},
        {"variables 4 4\ninstance 1 a\ninstance 1 b\n",
         "test.manifest: line 3: instance b or its slot is listed twice"},
        {"code 5 vel_Script_a\ncode 5 vel_Script_b\n", "test.manifest: line 2: code index 5 is taken twice"},
        {"code_table 4 vel_Script_=0-1 vel_RoomCC_=2-3\ncode 4 vel_Script_a\n",
         "test.manifest: line 2: code index 4 is outside the table of 4 entries"},
        {"code_table 200 vel_Script_=0-99 vel_RoomCC_=100-199\ncode 100 vel_Script_a\n",
         "test.manifest: line 2: vel_Script_a cannot stand at code index 100"},
        {"code_table 4 vel_Script_=0-4\n",
         "test.manifest:1: \"code_table\" needs one size and ranges <prefix>=<first>-<last> inside it, once"},
        {"code_table 4 vel_Thing_=0-1\n",
         "test.manifest:1: \"code_table\" needs one size and ranges <prefix>=<first>-<last> inside it, once"},
        {"code_table 4\ncode_table 4\n",
         "test.manifest:2: \"code_table\" needs one size and ranges <prefix>=<first>-<last> inside it, once"},
        {"code 0 vel_Script_a\ncode 1 vel_Script_a\n", "test.manifest: line 2: vel_Script_a is listed twice"},
        {"code 0 helper\n",
         "test.manifest:1: \"code\" needs an index and a vel_Script_, vel_Object_, vel_RoomCC_ "
         "or vel_GlobalScript_0 name"},
        {"variables 4 4\nglobal 0 default\n",
         "test.manifest:2: \"global\" needs a slot and a name that is an identifier"},
        {"function f\nfunction f\n", "test.manifest:2: \"f\" is listed twice"},
        {"function @@f@@ f\nfunction f\n", "test.manifest:2: \"f\" is listed twice"},
        {"function @@f@@ f\nfunction @@f@@ g\n", "test.manifest:2: \"@@f@@\" is listed twice"},
        {"function @@f@@\n",
         "test.manifest:1: \"function\" needs a name that is an identifier, or a name and the identifier the "
         "code calls it by"},
        {"function f g\n",
         "test.manifest:1: \"function\" needs a name that is an identifier, or a name and the identifier the "
         "code calls it by"},
        {"function a\"b g\n",
         "test.manifest:1: \"function\" needs a name that is an identifier, or a name and the identifier the "
         "code calls it by"},
        {"code 0 vel_Script_delete\n",
         "test.manifest:1: \"vel_Script_delete\" names a script that is no identifier"},
    };
    for (const Case& c : cases) {
        Manifest manifest;
        std::string error;
        EXPECT_FALSE(Parse(c.text, manifest, error)) << c.text;
        // The whole message is compared here, so a change of wording or line number in the packer
        // has to be matched in the table above.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// One script asset per script of the code table, in code-index order, named without the prefix: the
// runner finds each by name and runs the code of its index.
class ScriptAssets : public PackageTest {};

TEST_F(ScriptAssets, EveryScriptOfTheCodeTableIsFoundByName) {
    Manifest manifest;
    std::string error;
    // The names give the order expected by code index, 2, 5 and 600, while the lines list 5 first.
    // The gaps and the object and global code between them must not use up script indices.
    ASSERT_TRUE(Parse("object obj_coin\n"
                      "code 5 vel_Script_second\n"
                      "code 200 vel_Object_obj_coin_Create_0\n"
                      "code 2 vel_Script_first\n"
                      "code 600 vel_Script_third\n"
                      "code 675 vel_GlobalScript_0\n",
                      manifest, error))
        << error;
    const std::vector<packer::ScriptRecord>& scripts = manifest.contents.scripts;
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].name, "first");
    EXPECT_EQ(scripts[2].name, "third");
    EXPECT_EQ(scripts[2].codeIndex, 600u);
    const std::string constants = packer::GenerateConstants(manifest);
    // The generated constant is the asset index, 1, and not the code index, 5. Mixing them up
    // would make a script lookup address the wrong asset.
    EXPECT_NE(constants.find("inline constexpr int second = 1;"), std::string::npos) << constants;

    std::vector<uint8_t> package;
    ASSERT_TRUE(packer::BuildPackage(manifest, package, error)) << error;
    const PackageLoadResult loaded = LoadPackageBytes(package);
    // Both loading passes must succeed before the lookups below, which read what the loaded
    // package left in the runner.
    ASSERT_TRUE(loaded.firstPass && loaded.secondPass) << consoles.error.text;
    EXPECT_EQ(Script_Number(), 3);
    struct Case {
        const char* name;
        int32_t index;
        int32_t codeIndex;
    };
    for (const Case& c : {Case{"first", 0, 2}, Case{"second", 1, 5}, Case{"third", 2, 600}}) {
        EXPECT_EQ(Script_Find(c.name), c.index) << c.name;
        ASSERT_NE(Script_Data(c.index), nullptr) << c.name;
        EXPECT_EQ(Script_Data(c.index)->codeIndex, c.codeIndex) << c.name;
    }
    // Object event code gets no script asset, even under its name without the prefix, so the
    // lookup gives -1.
    EXPECT_EQ(Script_Find("obj_coin_Create_0"), -1);
}

// The objects' events come from the code table: an object has exactly the events its code names, each
// running its code index, with the subtype the name ends in.
class ObjectEventLists : public PackageTest {};

TEST_F(ObjectEventLists, EachObjectHasTheEventsItsCodeNames) {
    Manifest manifest;
    std::string error;
    // Objects take the indices 0, 1 and 2 in line order. One object's name begins with the whole
    // name of another, so vel_Object_obj_controller_child_... must be matched to the child and not
    // read as an event of obj_controller called child. A collision may name its partner by name,
    // obj_wall giving subtype 2, or by object index.
    ASSERT_TRUE(Parse("object obj_controller\n"
                      "object obj_controller_child parent=obj_controller\n"
                      "object obj_wall\n"
                      "code 149 vel_Object_obj_controller_Create_0\n"
                      "code 150 vel_Object_obj_controller_Step_1\n"
                      "code 151 vel_Object_obj_controller_Other_75\n"
                      "code 152 vel_Object_obj_controller_Alarm_11\n"
                      "code 153 vel_Object_obj_controller_Draw_72\n"
                      "code 154 vel_Object_obj_controller_child_Collision_obj_wall\n"
                      "code 155 vel_Object_obj_controller_child_Collision_0\n"
                      "code 156 vel_Object_obj_controller_Other_2\n",
                      manifest, error))
        << error;
    std::vector<uint8_t> package;
    ASSERT_TRUE(packer::BuildPackage(manifest, package, error)) << error;
    const PackageLoadResult loaded = LoadPackageBytes(package);
    ASSERT_TRUE(loaded.firstPass && loaded.secondPass) << consoles.error.text;
    // The rows with -1 check for absence: subtypes next to existing ones, an object without code,
    // and the Create of the child, which GetEvent does not report although its parent has one.
    struct Case {
        int32_t object, type, subtype, code; // code -1: no such event
    } cases[] = {
        {0, EVENT_CREATE, 0, 149},    {0, EVENT_STEP, 1, 150},      {0, EVENT_STEP, 0, -1},
        {0, EVENT_OTHER, 75, 151},    {0, EVENT_OTHER, 2, 156},     {0, EVENT_OTHER, 4, -1},
        {0, EVENT_ALARM, 11, 152},    {0, EVENT_DRAW, 72, 153},     {0, EVENT_DRAW, 0, -1},
        {1, EVENT_COLLISION, 2, 154}, {1, EVENT_COLLISION, 0, 155}, {1, EVENT_CREATE, 0, -1},
        {2, EVENT_CREATE, 0, -1},
    };
    for (const Case& c : cases) {
        CEvent* event = ObjectByIndex(c.object)->GetEvent(c.type, c.subtype);
        if (c.code < 0) {
            EXPECT_EQ(event, nullptr) << c.object << " " << c.type << " " << c.subtype;
            continue;
        }
        // The two assertions guard the reads that follow: a missing event or an event without code
        // ends the test here and is not dereferenced.
        ASSERT_NE(event, nullptr) << c.object << " " << c.type << " " << c.subtype;
        ASSERT_NE(event->code, nullptr);
        EXPECT_EQ(event->code->index, c.code) << c.object << " " << c.type << " " << c.subtype;
    }
}

TEST(ObjectEventListFaults, ANameOfNoObjectOrEventStopsTheBuild) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"code 149 vel_Object_obj_ghost_Create_0\n",
         "test.manifest:2: vel_Object_obj_ghost_Create_0: it names no object of the manifest"},
        {"code 149 vel_Object_obj_a_Jump_0\n",
         "test.manifest:2: vel_Object_obj_a_Jump_0: \"obj_a\" has no event \"Jump_0\""},
        {"code 149 vel_Object_obj_a_Alarm_12\n",
         "test.manifest:2: vel_Object_obj_a_Alarm_12: the Alarm event has subtypes 0 to 11, not \"12\""},
        {"code 149 vel_Object_obj_a_Step_3\n",
         "test.manifest:2: vel_Object_obj_a_Step_3: the Step event has subtypes 0 to 2, not \"3\""},
        {"code 149 vel_Object_obj_a_Create_x\n",
         "test.manifest:2: vel_Object_obj_a_Create_x: the Create event has subtypes 0 to 0, not \"x\""},
        {"code 149 vel_Object_obj_a_Other_256\n",
         "test.manifest:2: vel_Object_obj_a_Other_256: the Other event has subtypes 0 to 255, not \"256\""},
        {"code 149 vel_Object_obj_a_Collision_obj_ghost\n",
         "test.manifest:2: vel_Object_obj_a_Collision_obj_ghost: its collision names no object: "
         "\"obj_ghost\""},
        {"code 149 vel_Object_obj_a_Collision_1\n",
         "test.manifest:2: vel_Object_obj_a_Collision_1: its collision names no object: \"1\""},
        {"code 149 vel_Object_obj_a_Collision_obj_a\ncode 150 vel_Object_obj_a_Collision_0\n",
         "test.manifest:3: vel_Object_obj_a_Collision_0: that event of the object already has code 149"},
    };
    for (const Case& c : cases) {
        Manifest manifest;
        std::string error;
        ASSERT_TRUE(Parse(std::string("object obj_a\n") + c.code, manifest, error)) << error;
        std::vector<uint8_t> package;
        EXPECT_FALSE(packer::BuildPackage(manifest, package, error)) << c.code;
        EXPECT_EQ(error, c.error) << c.code;
    }
}

} // namespace
