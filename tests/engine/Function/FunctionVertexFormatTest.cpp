// The vertex_format_ built-ins: layouts, declarations, ids and misuse.
#include "BuiltinCall.h"
#include "tests/support/PackageFixture.h"

#include "Function/Function_VertexFormat.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/VertexFormat.h"
#include "host/gpu/RecordingDevice.h"

namespace {

// A recording display is needed even though nothing is drawn, because a finished format carries a
// declaration made by the device.
class VertexFormatTest : public BuiltinFamilyTest<Function_VertexFormat_Init> {
  protected:
    // The base registers the family first. The system's address is kept before ownership moves to
    // the display, since the unique_ptr is empty afterwards.
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        auto made = std::make_unique<host::gpu::RecordingSystem>();
        system = made.get();
        Display_SetSystem(std::move(made));
        ASSERT_TRUE(Display_Init(64, 64, 0));
    }
    void TearDown() override {
        Display_Shutdown();
        BuiltinFamilyTest::TearDown();
    }
    // Runs a full begin, add, end sequence; the adders' order sets the element offsets, and the
    // returned id is what VertexFormat_Find takes.
    int32_t Build(const std::vector<const char*>& adders) {
        CallBuiltin("vertex_format_begin", {});
        for (const char* adder : adders)
            CallBuiltin(adder, {});
        return int32_t(CallBuiltin("vertex_format_end", {}).Real());
    }
    ConsoleCapture consoles;
    host::gpu::RecordingSystem* system = nullptr;
};

TEST_F(VertexFormatTest, BuiltinsAreRegisteredInTheirOrder) {
    // Alternative spellings, colour and color, textcoord and texcoord, are separate entries with
    // ids of their own.
    const char* names[] = {
        "vertex_format_begin",        "vertex_format_delete",          "vertex_format_end",
        "vertex_format_add_position", "vertex_format_add_position_3d", "vertex_format_add_colour",
        "vertex_format_add_color",    "vertex_format_add_normal",      "vertex_format_add_textcoord",
        "vertex_format_add_texcoord", "vertex_format_add_custom"};
    // Starting at -1 requires the first name to have id 0 and each later one to follow without a
    // gap, so inserting or moving a registration fails here.
    int32_t previous = -1;
    for (const char* name : names) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        EXPECT_EQ(id, previous + 1) << name;
        previous = id;
    }
}

TEST_F(VertexFormatTest, ElementsLieOneAfterAnotherAndGetADeclaration) {
    const int32_t id =
        Build({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    // Format ids count up from 16777216, which is 1 << 24, so the second format below gets
    // 16777217. This holds while no format was made earlier in the test.
    EXPECT_EQ(id, 16777216);
    const CVertexFormat* format = VertexFormat_Find(id);
    ASSERT_NE(format, nullptr);
    // Position takes 3 * 4 = 12 bytes, colour 4 and texcoord 2 * 4 = 8, which puts the offsets at
    // 0, 12 and 16.
    EXPECT_EQ(format->byteSize, 24);
    EXPECT_EQ(format->elements[1].offset, 12u);
    EXPECT_EQ(format->elements[2].offset, 16u);
    // One bit for each element by its place in the format: three elements give binary 111. The
    // usage mask instead has a bit for each kind of usage, so its bits need not be adjacent.
    EXPECT_EQ(format->elementBits, 7u);
    EXPECT_EQ(format->usageMask, (1u << 1) | (1u << 2) | (1u << 4));
    ASSERT_NE(format->declaration, nullptr);
    EXPECT_EQ(Build({"vertex_format_add_texcoord", "vertex_format_add_texcoord"}), 16777217);
    const auto& elements = VertexFormat_Find(16777217)->declaration->Elements();
    ASSERT_EQ(elements.size(), 2u);
    // Two elements of the same usage are told apart by index, 0 for the first and 1 for the
    // second.
    EXPECT_EQ(elements[1].usageIndex, 1);
}

TEST_F(VertexFormatTest, MisuseIsReportedAndChangesNothing) {
    // Looks for a part of the message, so text that the reporter puts around it does not matter.
    const auto Reported = [](const char* text) { return ErrorLast.find(text) != std::string::npos; };
    EXPECT_EQ(CallBuiltin("vertex_format_end", {}).Real(), -1);
    EXPECT_TRUE(Reported("vertex_format_end(): Can't end format, you haven't started one yet.")) << ErrorLast;
    // The color spelling reports under the colour name, so both share one message.
    CallBuiltin("vertex_format_add_color", {});
    EXPECT_TRUE(Reported("vertex_format_add_colour(): haven't started a new format.")) << ErrorLast;
    // The custom adder checks its arguments, then like the others.
    CallBuiltin("vertex_format_add_custom", {vel::Value(2.0), vel::Value(2.0)});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): haven't started a new format.")) << ErrorLast;
    CallBuiltin("vertex_format_begin", {});
    // The refused begin leaves the first format open, and the adders below go on building it.
    CallBuiltin("vertex_format_begin", {});
    EXPECT_TRUE(Reported("vertex_format_begin(): Can't start a new format, still creating another one."))
        << ErrorLast;
    // Type 7 is refused before the usage is looked at; the next call has an accepted type and
    // fails on usage 15. Neither adds an element.
    CallBuiltin("vertex_format_add_custom", {vel::Value(7.0), vel::Value(1.0)});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): illegal types")) << ErrorLast;
    CallBuiltin("vertex_format_add_custom", {vel::Value(1.0), vel::Value(15.0)});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): illegal usage")) << ErrorLast;
    // Exactly 32 elements fit, which also proves that the two refused custom calls took no place.
    for (int i = 0; i < 32; ++i)
        CallBuiltin("vertex_format_add_normal", {});
    // Cleared so that the report checked next can come from the 33rd element alone.
    ErrorLast.clear();
    CallBuiltin("vertex_format_add_normal", {});
    EXPECT_TRUE(Reported("vertex_format_add_normal(): Too many elements")) << ErrorLast;
    const int32_t id = int32_t(CallBuiltin("vertex_format_end", {}).Real());
    // Hitting the limit does not spoil the format: it still ends normally and keeps its 32
    // elements.
    EXPECT_EQ(VertexFormat_Find(id)->elementCount, 32);
    CallBuiltin("vertex_format_delete", {vel::Value(double(id))});
    EXPECT_EQ(VertexFormat_Find(id), nullptr);
}

} // namespace
