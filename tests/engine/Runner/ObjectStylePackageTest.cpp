// Loading a package that asks for object-style scripts sets up the script-object library and the
// "resource" object; a package that does not leaves the global object plain, with the hooks registered.
#include "Code/Code_Function.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Base/Runner_Package.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Records.h"
#include "tools/packer/RoomRecords.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Package(bool objectStyle) {
    packer::PackageContents contents;
    contents.header.formatVersion = 16;
    contents.header.majorVersion = 1;
    if (objectStyle) contents.header.infoFlags |= kInfoObjectStyle;
    packer::ObjectRecord first, shared;
    first.name = "oFirst";
    shared.name = "shared";
    contents.objects = {first, shared};
    packer::TimeLineRecord timeLine;
    timeLine.name = "shared";
    contents.timeLines = {timeLine};
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(packer::WritePackage(contents, {"GEN8", "OPTN", "TMLN", "OBJT", "STRG"}, bytes, error))
        << error;
    return bytes;
}

class ObjectStylePackage : public PackageTest {
  protected:
    // The flags of the returned value matter as well as its content: the tests read the property's
    // attributes from them.
    ScriptValue Global(const char* name) {
        ScriptValue value;
        JS_GetOwnProperty(GlobalObject, &value, name);
        return value;
    }
};

TEST_F(ObjectStylePackage, TheLibraryAndTheResourceObjectAreMadeOnLoad) {
    PackageLoadResult loaded = LoadPackageBytes(Package(true));
    ASSERT_TRUE(loaded.firstPass && loaded.secondPass) << consoles.error.text;
    ASSERT_NE(GlobalObject, nullptr);
    EXPECT_STREQ(GlobalObject->className, "Object");
    ScriptValue kj = Global("kj");
    ASSERT_EQ(ValueKind(&kj), VALUE_OBJECT);
    EXPECT_EQ(kj.obj, JS_BuiltinsObject);
    // The mask keeps just the attribute bits, and equality then demands that enumerable is the
    // sole one set. NaN below must have none of them.
    EXPECT_EQ(kj.flags & JS_PROPERTY_ALL, JS_PROPERTY_ENUMERABLE);
    EXPECT_EQ(Global("global").obj, GlobalObject);
    EXPECT_EQ(Global("NaN").flags & JS_PROPERTY_ALL, 0u);

    ScriptValue newArray;
    JS_GetOwnProperty(JS_BuiltinsObject, &newArray, "@@NewVELArray@@");
    EXPECT_EQ(ValueKind(&newArray), VALUE_OBJECT) << "the built-ins object carries every built-in";

    ScriptValue resource = Global("resource");
    ASSERT_EQ(ValueKind(&resource), VALUE_OBJECT);
    ScriptValue first, shared;
    JS_GetOwnProperty(resource.obj, &first, "oFirst");
    JS_GetOwnProperty(resource.obj, &shared, "shared");
    // Resource properties hold the index within their kind, so oFirst, the first object, reads 0.
    EXPECT_EQ(first.real, 0);
    EXPECT_EQ(first.flags & JS_PROPERTY_ALL, JS_PROPERTY_ENUMERABLE);
    EXPECT_EQ(shared.real, 0) << "the time line's index: a later kind wins over object 1";
}

TEST_F(ObjectStylePackage, APlainPackageGetsNoLibraryButTheHooksResolve) {
    PackageLoadResult loaded = LoadPackageBytes(Package(false));
    ASSERT_TRUE(loaded.firstPass && loaded.secondPass) << consoles.error.text;
    EXPECT_EQ(JS_BuiltinsObject, nullptr);
    ASSERT_NE(GlobalObject, nullptr);
    for (const char* name : {"kj", "resource", "NaN"}) {
        // Two outcomes count as absent: no cell under the name, or a cell that exists but is still
        // unset.
        const ScriptValue* cell = GlobalObject->FindProperty(name);
        EXPECT_TRUE(!cell || ValueKind(cell) == VALUE_UNSET) << name;
    }
    // These names must resolve even without the library. The check is that each is found; the id
    // it gets is left open.
    for (const char* name : {"$PRINT", "@@typeof@@", "@@new@@", "@@throw@@", "@@NewVELArray@@",
                             "@@NewArray@@", "@@ForInIteratorDelete@@"}) {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
    }
}

} // namespace
