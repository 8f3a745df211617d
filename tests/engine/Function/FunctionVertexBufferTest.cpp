// Scripts' vertex buffers on the recording device: writing elements in any order, misuse, freezing,
// submitting whole and in chunks, buffers made from binary buffers, and the release-mode writers.
#include "BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Buffer/Buffer_Manager.h"
#include "Graphics_API/Buffer_Vertex.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_VertexFormat.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "host/gpu/RecordingDevice.h"

#include <cstring>

namespace {

// Registers the format and buffer families and puts a recording display under them, so a test can
// compare the device calls a script's submission causes.
class VertexBufferTest : public BuiltinFamilyTest<Function_VertexFormat_Init, Function_VertexBuffer_Init> {
  protected:
    // The raw system pointer is taken before the unique_ptr is moved away, and the device is asked
    // for after Display_Init, which is given the system to work with. Freeing all buffers last
    // lets each test count ids from an empty table.
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        auto made = std::make_unique<host::gpu::RecordingSystem>();
        system = made.get();
        Display_SetSystem(std::move(made));
        ASSERT_TRUE(Display_Init(64, 64, 0));
        device = system->LastDevice();
        consoles.Install();
        VertexBuffer_FreeAll();
    }
    // Tests may switch to the fast writers, so the checked ones are put back first. Vertex buffers
    // go before the display shuts down, because frozen ones hold buffers of its device.
    void TearDown() override {
        Function_VertexFast_Init(true);
        VertexBuffer_FreeAll();
        Buffer_DeleteAll();
        Display_Shutdown();
        BuiltinFamilyTest::TearDown();
    }
    // The order of the adders is the order of the elements in a vertex, which the fast writers
    // depend on. The result is the id from vertex_format_end.
    int32_t Format(const std::vector<const char*>& adders) {
        CallBuiltin("vertex_format_begin", {});
        for (const char* adder : adders)
            CallBuiltin(adder, {});
        return int32_t(CallBuiltin("vertex_format_end", {}).Real());
    }
    // (position_3d, colour, texcoord): 24 bytes a vertex.
    int32_t Textured() {
        return Format(
            {"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
    int32_t NewBuffer() { return int32_t(CallBuiltin("vertex_create_buffer", {}).Real()); }
    // A finished buffer of `count` vertices of the format, made from zeroed bytes.
    int32_t Filled(int32_t format, int32_t bytesPerVertex, int32_t count) {
        // For 16 bytes a vertex and 6 vertices this makes a 96-byte binary buffer, from which the
        // vertex count is worked out again. The binary buffer stays allocated until TearDown
        // deletes them all.
        const int32_t bytes = bytesPerVertex * count;
        const int32_t binary = Buffer_Create(bytes, 0, 1);
        std::vector<uint8_t> zeros(size_t(bytes), 0);
        Buffer_GetById(binary)->WriteBlock(zeros.data(), 1, bytes);
        return int32_t(CallBuiltin("vertex_create_buffer_from_buffer", {binary, format}).Real());
    }
    std::vector<std::string> Draws() const {
        std::vector<std::string> draws;
        // rfind with position 0 can match at the start of the line alone, so this is a prefix test
        // that keeps draw calls and drops the other logged calls.
        for (const std::string& line : device->Log())
            if (line.rfind("DrawPrimitive", 0) == 0) draws.push_back(line);
        return draws;
    }
    ConsoleCapture consoles;
    // Both pointers are borrowed: the display owns the system, and they must not be used after
    // Display_Shutdown.
    host::gpu::RecordingSystem* system = nullptr;
    host::gpu::RecordingDevice* device = nullptr;
};

// Mirrors the Textured format byte for byte: position at 0, colour at 12, texcoord at 16. All
// members are four bytes wide, so there is no padding and the struct can be copied and compared as
// raw memory.
struct TexturedVertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};

TEST_F(VertexBufferTest, NewBuffersHaveTheirCapacityAndFirstFreeIds) {
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {NewBuffer()}).Real(), 32768);
    // Sizes under 256, negative ones included, are raised to 256; larger ones are kept exactly, so
    // 1000 is not rounded up.
    const struct { double asked, capacity; } cases[] = {{10, 256}, {-5, 256}, {256, 256}, {1000, 1000}};
    for (const auto& c : cases) {
        const vel::Value id = CallBuiltin("vertex_create_buffer_ext", {c.asked});
        EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {id}).Real(), c.capacity) << c.asked;
    }
    // A deleted id is the next one given.
    CallBuiltin("vertex_delete_buffer", {1});
    // Five buffers exist by now and one of them was deleted, so its id is the lowest gap.
    EXPECT_EQ(NewBuffer(), 1);
    RuntimeErrorCapture errors;
    // Id 77 is far past the buffers made above; the query answers -1 as well as reporting the
    // error.
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {77}).Real(), -1);
    EXPECT_EQ(errors.Text(), "Vertex Buffer index is out of range");
}

TEST_F(VertexBufferTest, CheckedWritersFillAVertexInAnyOrderAndFastOnesInFormatOrder) {
    const int32_t format = Textured();
    // Colour 255 has red in its low byte, while the stored word is ARGB, so red moves to
    // 0x00FF0000. Alpha 0.5 gives 127.5, cut to 0x7F.
    const TexturedVertex expected{1, 2, 3, 0x7FFF0000, 0.5f, 0.25f};
    TexturedVertex shifted{};
    // Written texcoord first, the fast writers put u and v where x and y go, and the position after them.
    const float shiftedFloats[5] = {0.5f, 0.25f, 1, 2, 3};
    // A byte copy is needed because the floats cross member types: 0.5 and 0.25 land in x and y, 1
    // in z, the bits of 2.0f in argb, and 3 in u.
    memcpy(&shifted, shiftedFloats, sizeof shiftedFloats);
    const struct {
        bool checked;
        TexturedVertex stored;
    } cases[] = {{true, expected}, {false, shifted}};
    for (const auto& c : cases) {
        // Selects which set of writers the vertex_ names below run, checked or fast.
        Function_VertexFast_Init(c.checked);
        const int32_t buffer = NewBuffer();
        CallBuiltin("vertex_begin", {buffer, format});
        CallBuiltin("vertex_texcoord", {buffer, 0.5, 0.25});
        CallBuiltin("vertex_position_3d", {buffer, 1, 2, 3});
        CallBuiltin("vertex_colour", {buffer, 255, 0.5}); // red, half alpha
        // Both sets write 4 + 12 + 8 = 24 bytes, so each counts one whole vertex even where the
        // elements are misplaced.
        EXPECT_EQ(CallBuiltin("vertex_get_number", {buffer}).Real(), 1) << c.checked;
        TexturedVertex stored{};
        memcpy(&stored, VertexBuffer_Get(buffer)->data, sizeof stored);
        // In the fast case the colour ends up in the last four bytes, where v lies; the comparison
        // stops at byte 20, before it.
        EXPECT_EQ(memcmp(&stored, &c.stored, c.checked ? sizeof stored : 20), 0) << c.checked;
        EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
    }
}

TEST_F(VertexBufferTest, WriterMisuseIsAFatalReportAndWritesNothing) {
    const int32_t format = Textured();
    // A format without texcoord, for the case that writes an element its format lacks.
    const int32_t normals = Format({"vertex_format_add_normal"});
    const int32_t buffer = NewBuffer(), unbegun = NewBuffer(), other = NewBuffer();
    CallBuiltin("vertex_begin", {buffer, format});
    CallBuiltin("vertex_begin", {other, normals});
    // The cases share their buffers and must run in this order: the first colour is accepted, and
    // that is what makes the second one a repeat. A null message marks the call that must succeed.
    struct Case {
        const char* builtin;
        std::vector<vel::Value> args;
        const char* message;
    } cases[] = {
        {"vertex_colour", {buffer, 255, 1}, nullptr},
        {"vertex_colour",
         {buffer, 255, 1},
         "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {"vertex_colour", {buffer, 255}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {77, 1, 1}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position",
         {unbegun, 1, 1},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_texcoord",
         {other, 1, 1},
         "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
    };
    for (const Case& c : cases) {
        // A fatal report leaves an aborting state behind, which is cleared so that each case
        // starts fresh; ErrorLast is emptied so that no case passes on an earlier message.
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        CallBuiltin(c.builtin, c.args);
        if (!c.message) {
            EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
            continue;
        }
        EXPECT_NE(ErrorLast.find(std::string("FATAL ERROR")), std::string::npos) << c.message;
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << ErrorLast;
    }
    EXPECT_EQ(CallBuiltin("vertex_get_number", {buffer}).Real(), 0);
    // Bit 1 stands for the second element, the colour. It alone is set, so the refused calls
    // marked nothing and the vertex stays incomplete.
    EXPECT_EQ(VertexBuffer_Get(buffer)->writtenBits, 2u);
}

TEST_F(VertexBufferTest, BeginAndEndRefuseWhatCannotBeBuilt) {
    RuntimeErrorCapture errors;
    const int32_t format = Textured();
    const int32_t buffer = NewBuffer();
    CallBuiltin("vertex_begin", {buffer, format});
    // Fills 12 of the vertex's 24 bytes, so the vertex_end that follows has to refuse.
    CallBuiltin("vertex_position_3d", {buffer, 1, 2, 3});
    CallBuiltin("vertex_end", {buffer});
    CallBuiltin("vertex_begin", {77, format});
    CallBuiltin("vertex_begin", {buffer, 12345});
    // Comparing the whole list also checks that each of the three calls reported once, in call
    // order, and that nothing else did.
    EXPECT_EQ(errors.texts, (std::vector<std::string>{"Must finish writing vertex before end.",
                                                      "Illegal vertex buffer specified",
                                                      "Illegal vertex format specified"}));
    // The partial vertex is still being built: submitting it is refused as unfinished.
    CallBuiltin("vertex_submit", {buffer, 4, -1});
    EXPECT_NE(ErrorLast.find("vertex_submit: Must finish with vertex_end() before submitting."),
              std::string::npos);
}

TEST_F(VertexBufferTest, AFrozenBufferDrawsFromTheDeviceAndRefusesFansAndWriting) {
    const int32_t format = Format({"vertex_format_add_position_3d", "vertex_format_add_colour"});
    // Six vertices of 12 + 4 bytes, ready for freezing without a vertex_begin and vertex_end of
    // their own.
    const int32_t buffer = Filled(format, 16, 6);
    CallBuiltin("vertex_freeze", {buffer});
    ASSERT_TRUE(VertexBuffer_Get(buffer)->frozen);
    // Freezing gives up the memory copy, so code that reads data must check frozen or null first.
    EXPECT_EQ(VertexBuffer_Get(buffer)->data, nullptr);
    device->ClearLog();
    ErrorLast.clear();
    // Type 6 is the fan. It is refused before anything reaches the device, which the empty draw
    // list confirms.
    CallBuiltin("vertex_submit", {buffer, 6, -1});
    EXPECT_NE(ErrorLast.find("vertex_submit: Primitive type error."), std::string::npos) << ErrorLast;
    EXPECT_TRUE(Draws().empty());
    CallBuiltin("vertex_submit", {buffer, 4, -1});
    // Six vertices in a list of type 4 make 6 / 3 = 2 triangles, drawn from vertex 0 in a single
    // call.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawPrimitive(4,0,2)"}));
    ErrorLast.clear();
    // Freezing is one-way and cannot be repeated: the second call is reported as an illegal
    // buffer.
    CallBuiltin("vertex_freeze", {buffer});
    EXPECT_NE(ErrorLast.find("vertex_freeze: Illegal vertex buffer specified."), std::string::npos)
        << ErrorLast;
    // The aborting state is cleared so that the writer's own refusal is what gets tested.
    ErrorReport_ClearAborting();
    CallBuiltin("vertex_position_3d", {buffer, 1, 2, 3});
    EXPECT_NE(ErrorLast.find("VERTEX BUILDER: Illegal vertex buffer specified."), std::string::npos);

    // With its device buffer gone it draws nothing and says so once.
    VertexBuffer_ReleaseDeviceBuffers();
    device->ClearLog();
    consoles.debug.text.clear();
    CallBuiltin("vertex_submit", {buffer, 4, -1});
    // The repeat is deliberate: a script may submit each frame, so one console line for two calls
    // shows that the notice does not flood the output.
    CallBuiltin("vertex_submit", {buffer, 4, -1});
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(consoles.debug.Lines("vertex_submit:").size(), 1u);
}

TEST_F(VertexBufferTest, LongSubmissionsSplitListsIntoWholePrimitivesAndDropStrips) {
    // Pooled batch buffers hold one reservation each here, so every chunk is drawn by itself.
    CommandLine.singleVertexBuffer = false;
    const int32_t format = Format({"vertex_format_add_position_3d"});
    // 70000 vertices is more than the 65536 that the largest expected draw covers, so the
    // submission has to be split.
    const int32_t buffer = Filled(format, 12, 70000);
    ASSERT_EQ(CallBuiltin("vertex_get_number", {buffer}).Real(), 70000);
    // A list of type 4 is cut at 65535 vertices, the largest multiple of 3 that fits: 21845
    // triangles. Of the 4465 left, 1488 triangles use 4464 and the last vertex is dropped. Type 1
    // has one vertex a primitive, so it splits into 65536 and 4464. The strip, type 5, is not
    // split and draws nothing.
    const struct {
        double type;
        std::vector<std::string> draws;
    } cases[] = {
        {5, {}},
        {4, {"DrawPrimitive(4,0,21845)", "DrawPrimitive(4,0,1488)"}},
        {1, {"DrawPrimitive(1,0,65536)", "DrawPrimitive(1,0,4464)"}},
    };
    for (const auto& c : cases) {
        device->ClearLog();
        CallBuiltin("vertex_submit", {buffer, c.type, -1});
        // Batched vertices may not have reached the device yet, so they are flushed before the log
        // is read.
        GraphicsFlush();
        EXPECT_EQ(Draws(), c.draws) << c.type;
    }
    // Ends the use of the pooled buffers while their mode is still on, and then the flag goes back
    // for later tests.
    Graphics_EndFrameBuffers();
    CommandLine.singleVertexBuffer = true;
}

TEST_F(VertexBufferTest, BuffersMadeFromBinaryBuffersTakeTheirBytes) {
    const int32_t format = Format({"vertex_format_add_position"}); // 8 bytes a vertex
    const int32_t wrap = Buffer_Create(16, 2, 1);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Buffer_GetById(wrap)->WriteBlock(bytes, 1, 16);
    // Two vertices from byte 12 go round the end of the wrap buffer.
    const int32_t made =
        int32_t(CallBuiltin("vertex_create_buffer_from_buffer_ext", {wrap, format, 12, 2}).Real());
    ASSERT_GE(made, 0);
    const CVertexBuffer* buffer = VertexBuffer_Get(made);
    // The _ext call sizes the buffer exactly, 2 * 8 = 16 bytes, without the 256-byte minimum seen
    // for the whole-buffer call below.
    EXPECT_EQ(buffer->capacity, 16u);
    EXPECT_EQ(buffer->vertexCount, 2);
    // Bytes 12 to 15 hold 13 to 16, then reading goes on from byte 0 for the other twelve.
    const uint8_t expected[16] = {13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(memcmp(buffer->data, expected, 16), 0);
    // A fixed buffer does not go round: what lies past its end reads as 0.
    const int32_t fixed = Buffer_Create(16, 0, 1);
    Buffer_GetById(fixed)->WriteBlock(bytes, 1, 16);
    const int32_t cut =
        int32_t(CallBuiltin("vertex_create_buffer_from_buffer_ext", {fixed, format, 12, 2}).Real());
    // The twelve elements without a value are zero by C++ initialisation, matching the tail
    // expected past the end.
    const uint8_t cutExpected[16] = {13, 14, 15, 16};
    EXPECT_EQ(memcmp(VertexBuffer_Get(cut)->data, cutExpected, 16), 0);
    // Without a count the built-in takes all that fits: 16 / 8 = 2 vertices.
    const int32_t whole = int32_t(CallBuiltin("vertex_create_buffer_from_buffer", {wrap, format}).Real());
    EXPECT_EQ(VertexBuffer_Get(whole)->capacity, 256u);
    EXPECT_EQ(VertexBuffer_Get(whole)->vertexCount, 2);
    // One refusal for each argument: a missing buffer, an unknown format, a negative count, and a
    // count whose 8e9 bytes would not fit in 32 bits.
    const struct {
        std::vector<vel::Value> args;
        const char* message;
    } refused[] = {
        {{77, format, 0, 1}, "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"},
        {{wrap, 5, 0, 1}, "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"},
        {{wrap, format, 0, -3}, "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
        {{wrap, format, 0, 1e9}, "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
    };
    for (const auto& c : refused) {
        ErrorLast.clear();
        EXPECT_EQ(CallBuiltin("vertex_create_buffer_from_buffer_ext", c.args).Real(), -1);
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.message << " / " << ErrorLast;
    }
}

TEST_F(VertexBufferTest, FastWritersStillRefuseAMissingFrozenOrUnbegunBuffer) {
    Function_VertexFast_Init(false);
    const int32_t format = Format({"vertex_format_add_position"});
    const int32_t frozen = Filled(format, 8, 3);
    CallBuiltin("vertex_freeze", {frozen});
    const int32_t unbegun = NewBuffer();
    // Covers an id never given out, a frozen buffer, one without vertex_begin, and a negative id.
    // The fast writers skip the element checks but must still refuse these, or they would write
    // through a missing data pointer.
    for (double buffer : {77.0, double(frozen), double(unbegun), -1.0}) {
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        CallBuiltin("vertex_position", {buffer, 1, 1});
        EXPECT_FALSE(ErrorLast.empty()) << buffer;
    }
    // A small buffer grows as the fast writers fill it.
    const int32_t small = int32_t(CallBuiltin("vertex_create_buffer_ext", {10}).Real());
    CallBuiltin("vertex_begin", {small, format});
    for (int i = 0; i < 100; ++i)
        CallBuiltin("vertex_position", {small, i, i});
    EXPECT_EQ(CallBuiltin("vertex_get_number", {small}).Real(), 100);
    EXPECT_GE(VertexBuffer_Get(small)->capacity, 800u);
    float last[2];
    // Vertex 99 starts at byte 792, well past the first capacity, so its x shows that writing went
    // on correctly in the grown memory.
    memcpy(last, VertexBuffer_Get(small)->data + 99 * 8, 8);
    EXPECT_EQ(last[0], 99);
}

} // namespace
