/*
 * Checks how variable names turn into ids and back, for built-in, global, instance and local
 * variables and for the bytecode name list. Small ids are indices into the built-in table; ids
 * from 100000 on are a slot plus 100000, and since the scopes number their slots separately,
 * turning such an id into a name also needs the scope. The tables, the registrars and the layout
 * flag are globals, so the fixture sets them up before each test and puts back what later tests
 * depend on. The last tests build package images in memory and load the names of code locals from
 * them.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <cstring>
#include <string>
#include <vector>
#include "Code/Code_Variable.h"
#include "Object/QQObjectBase.h"
#include "Base/Runner_Package.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Instance.h"

namespace {
// Fills the getter argument only; these tests look up names and do not read the variables.
bool GetNothing(CInstance*, int32_t, ScriptValue*) {
    return true;
}

struct VariableNames : testing::Test {
    // The tables only compare an object with the global object, so two addresses stand in for objects.
    char storage[2];
    // There is no object behind these pointers, so nothing reached from the tests may dereference
    // them.
    QQObjectBase* global = reinterpret_cast<QQObjectBase*>(&storage[0]);
    QQObjectBase* instance = reinterpret_cast<QQObjectBase*>(&storage[1]);
    void SetUp() override {
        // Registration order decides the built-in ids: x is 0, y is 1 and room_speed, from the
        // global registrar, is 2. The registrars must be in place before Variable_BuiltIn_Init.
        BuiltinVariable_InstanceRegistrar = [] {
            Variable_BuiltIn_Add("x", GetNothing, nullptr);
            Variable_BuiltIn_Add("y", GetNothing, nullptr);
        };
        BuiltinVariable_GlobalRegistrar = [] { Variable_BuiltIn_Add("room_speed", GetNothing, nullptr); };
        Variable_BuiltIn_Init();
        // With 10 global slots, slot 9 is the last that can store a name.
        Variable_InitTables(10, 4);
        // With this flag set, VariableName takes global names from the global table; cleared, it
        // takes them from the bytecode name list.
        PackageHeader.newerCodeLayout = true;
        GlobalObject = global;
    }
    void TearDown() override {
        // The pointer leads into this fixture's storage, which goes away with the test.
        GlobalObject = nullptr;
        Variable_BuiltIn_Free();
        // The runner's own registrars again: later tests in this program load games that use them.
        BuiltinVariable_InstanceRegistrar = Variable_RegisterInstanceVariables;
        BuiltinVariable_GlobalRegistrar = Variable_RegisterGlobalVariables;
        PackageHeader.newerCodeLayout = false;
    }
};

TEST_F(VariableNames, GlobalNameSetsTheUsedCount) {
    EXPECT_EQ(Variable_SetName("g", VARIABLE_SCOPE_GLOBAL, 7), 100007);
    // The used count is the highest slot filled plus one, although slots 0 to 6 have no names.
    EXPECT_EQ(VariableGlobalNames.used, 8);
    EXPECT_EQ(Variable_FindGlobalName("g"), 7);
    EXPECT_EQ(Variable_FindGlobalName("G"), -1);
    // A slot outside the table stores nothing.
    EXPECT_EQ(Variable_SetName("far", VARIABLE_SCOPE_GLOBAL, 10), 100010);
    // The id 100010 was still returned, so an id alone does not prove that a name was stored.
    EXPECT_EQ(Variable_FindGlobalName("far"), -1);
    EXPECT_EQ(VariableGlobalNames.used, 8);
}

TEST_F(VariableNames, ResolvingAnyScope) {
    Variable_SetName("score", VARIABLE_SCOPE_GLOBAL, 2);
    Variable_SetName("hp", VARIABLE_SCOPE_SELF, 3);
    // With this scope the slot argument is not used: the name is searched for, and the slot where
    // it was declared gives the id, here 2. A built-in such as y gives its plain index, and a name
    // found nowhere gives -1.
    EXPECT_EQ(Variable_SetName("score", VARIABLE_SCOPE_ANY, 0), 100002);
    EXPECT_EQ(Variable_SetName("hp", VARIABLE_SCOPE_ANY, 0), 100003);
    EXPECT_EQ(Variable_SetName("y", VARIABLE_SCOPE_ANY, 0), 1);
    EXPECT_EQ(Variable_SetName("nothing", VARIABLE_SCOPE_ANY, 0), -1);
    // A local's id comes straight from the slot passed in.
    EXPECT_EQ(Variable_SetName("tmp", VARIABLE_SCOPE_LOCAL, 4), 100004);
}

TEST_F(VariableNames, NamesOfIds) {
    // Slot 3 makes the used count 4, so 100002 falls on an unnamed slot below it and 100004 just
    // past the end.
    Variable_SetName("lives", VARIABLE_SCOPE_GLOBAL, 3);
    Variable_SetName("speed_x", VARIABLE_SCOPE_SELF, 1);
    struct Case {
        // The kind need not be one of the named scopes: -9 and 100005 are looked up among the
        // instance names, while -2 finds nothing.
        int32_t kind, id;
        const char* name;
    } cases[] = {
        {VARIABLE_SCOPE_SELF, 1, "y"},
        {VARIABLE_SCOPE_SELF, 2, "room_speed"},
        {VARIABLE_SCOPE_SELF, 3, "<unknown built-in variable>"},
        {VARIABLE_SCOPE_SELF, -1, "<unknown built-in variable>"},
        {VARIABLE_SCOPE_GLOBAL, 100003, "lives"},
        {VARIABLE_SCOPE_GLOBAL, 100002, "<unknown variable>"}, // below the used count, no name
        {VARIABLE_SCOPE_GLOBAL, 100004, "<unknown variable>"}, // at the used count
        {VARIABLE_SCOPE_SELF, 100001, "speed_x"},
        {-9, 100001, "speed_x"},
        {100005, 100001, "speed_x"},
        {VARIABLE_SCOPE_SELF, 100002, "<unknown variable>"},
        {-2, 100001, "<unknown variable>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VariableName("vel_Script_a", c.kind, c.id), c.name) << c.id;
}

TEST_F(VariableNames, InstanceNameAddedAtRunTimeIsNamedThroughTheMap) {
    int32_t slot = -1;
    // Six names go into tables set up with 4 as their second size, so the later ones are added
    // beyond it.
    for (int i = 0; i < 6; ++i)
        slot = Variable_GetOrAddSlotOfName(instance, ("v" + std::to_string(i)).c_str());
    // Asking again must return the same slot and not add the name twice.
    EXPECT_EQ(Variable_GetOrAddSlotOfName(instance, "v5"), slot);
    EXPECT_EQ(Variable_GetSlotOfName(instance, "v5"), slot);
    EXPECT_STREQ(VariableName(nullptr, VARIABLE_SCOPE_SELF, VARIABLE_ID_DECLARED_BASE + slot), "v5");
    // The second argument selects what is searched: 1 includes the instance names, 0 does not.
    EXPECT_EQ(Variable_Resolve("v5", 1), VARIABLE_ID_DECLARED_BASE + slot);
    EXPECT_EQ(Variable_Resolve("v5", 0), -1);
}

TEST_F(VariableNames, GlobalAddReusesTheFirstEmptySlot) {
    Variable_SetName("a", VARIABLE_SCOPE_GLOBAL, 0);
    Variable_SetName("c", VARIABLE_SCOPE_GLOBAL, 2);
    // Slots 0 and 2 are taken, so b fills the gap at 1. The name c is found where it is, and d
    // then gets 3, the next empty slot.
    EXPECT_EQ(Variable_GetOrAddSlotOfName(global, "b"), 1);
    EXPECT_EQ(Variable_GetOrAddSlotOfName(global, "c"), 2);
    EXPECT_EQ(Variable_GetOrAddSlotOfName(global, "d"), 3);
    EXPECT_EQ(Variable_Resolve("d", 3), 100003);
    // A global name must not be visible through an instance.
    EXPECT_EQ(Variable_GetSlotOfName(instance, "d"), -1);
}

TEST_F(VariableNames, BytecodeNameListGivesOneIdPerName) {
    // Expected ids are counted from here, so names already in the list do not disturb the test.
    int32_t before = VariableBytecodeNameCount;
    int32_t first = Variable_FindOrAddName("alpha_unique");
    EXPECT_EQ(first, 100000 + before);
    EXPECT_EQ(Variable_FindOrAddName("alpha_unique"), first);
    EXPECT_EQ(Variable_FindOrAddName("beta_unique"), first + 1);
    // A built-in name gives its built-in index, not an id from the list.
    EXPECT_EQ(Variable_FindId("x"), 0);
    EXPECT_EQ(Variable_FindId("beta_unique"), first + 1);
    // From here on, ids are read as positions in the bytecode list. The two names added take first
    // and first + 1, so first + 2 is past the end.
    PackageHeader.newerCodeLayout = false;
    EXPECT_STREQ(VariableName(nullptr, VARIABLE_SCOPE_GLOBAL, first), "alpha_unique");
    EXPECT_STREQ(VariableName(nullptr, VARIABLE_SCOPE_GLOBAL, first + 2), "<unknown variable>");
}

// A package image: words first, then texts at the offsets the words name.
struct PackageImage {
    std::vector<uint8_t> bytes;
    // Appends the low byte first, so 0xDEADBEEF is stored as EF BE AD DE.
    void Word(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Returns the offset at which the text starts and stores its closing zero too. Words that name
    // this offset come earlier in the image, so the caller has to know it beforehand.
    uint32_t Text(const char* text) {
        uint32_t at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        return at;
    }
};

TEST_F(VariableNames, CodeLocalsNameTheLocalsOfTheirCode) {
    PackageImage image;
    image.Word(0xDEADBEEF); // the part starts after other package bytes
    image.Word(1);          // one code entry
    image.Word(2);          // two locals
    image.Word(40);         // its name
    // Each local is a pair of words: its number, then the offset of its name.
    image.Word(0);
    image.Word(48); // local 0 "i"
    image.Word(1);
    image.Word(0); // local 1 has no name
    // The eight words take 32 bytes; the padding moves the first text to the promised offset 40.
    // "vel_abc" with its zero takes 8 bytes, which puts "i" at 48.
    image.bytes.resize(40);
    ASSERT_EQ(image.Text("vel_abc"), 40u);
    ASSERT_EQ(image.Text("i"), 48u);
    // The part starts at byte 4, but the name offsets inside it count from the start of the
    // package.
    ASSERT_TRUE(Variable_LoadCodeLocals(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), 4));
    // The code's name picks the entry and the id minus 100000 picks the local, so the same id
    // under another code name finds nothing.
    EXPECT_STREQ(VariableName("vel_abc", VARIABLE_SCOPE_LOCAL, 100000), "i");
    EXPECT_STREQ(VariableName("vel_abc", -12, 100001), "<unknown variable>");
    EXPECT_STREQ(VariableName("vel_abc", VARIABLE_SCOPE_LOCAL, 100002), "<unknown variable>");
    EXPECT_STREQ(VariableName("vel_other", VARIABLE_SCOPE_LOCAL, 100000), "<unknown variable>");
}

TEST_F(VariableNames, BadCodeLocalsPartsFailCleanly) {
    struct Case {
        const char* what;
        // The words are the number of entries, then for each entry its local count and name
        // offset. 0x40000000 locals at 8 bytes a pair make 2^33 bytes, which would wrap to 0 in 32
        // bits. The offset 0x10000 lies far past a package of 12 bytes.
        std::vector<uint32_t> words;
    } cases[] = {
        {"count larger than the bytes left", {0x7FFFFFFF}},
        {"local count larger than the bytes left", {1, 0x40000000, 0}},
        {"name offset outside the package", {1, 0, 0x10000}},
        {"part cut short", {2, 0, 0}},
    };
    for (const Case& c : cases) {
        PackageImage image;
        for (uint32_t word : c.words)
            image.Word(word);
        EXPECT_FALSE(
            Variable_LoadCodeLocals(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), 0))
            << c.what;
        // A refused part must leave no entries behind.
        EXPECT_EQ(VariableCodeLocalsCount, 0) << c.what;
    }
    // A count whose block size passes 4 GiB is refused instead of wrapping to a small block; the
    // package is untouched pages of a mapping.
    const size_t size = 0x56000000;
    void* mapped =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    // The smallest count whose table is larger than 2^32 bytes.
    const uint32_t count = uint32_t((uint64_t{1} << 32) / sizeof(CodeLocals) + 1);
    memcpy(mapped, &count, 4);
    EXPECT_FALSE(Variable_LoadCodeLocals(static_cast<uint8_t*>(mapped), uint32_t(size), 0));
    munmap(mapped, size);
    // One entry without locals whose name starts at 12, where "ab" runs to the end of the package
    // without a closing zero.
    uint8_t unterminated[] = {1, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 'a', 'b'};
    EXPECT_FALSE(Variable_LoadCodeLocals(unterminated, sizeof unterminated, 0));
    // The part would start at byte 100 of a 14-byte package.
    EXPECT_FALSE(Variable_LoadCodeLocals(unterminated, sizeof unterminated, 100));
}

} // namespace
