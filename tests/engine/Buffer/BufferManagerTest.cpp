/*
 * Drives buffers through the script built-ins, by id, to pin the numbers and messages a script
 * gets back. Ids come from one shared table, so the fixture deletes all buffers after each test
 * and the next can count from 0 again. Problems surface in two ways: as runtime errors, which
 * RuntimeErrorCapture collects, or as text in ErrorLast beside a result of -1.
 */
#include <gtest/gtest.h>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/RuntimeErrorCapture.h"

namespace {

struct BufferTable : BuiltinFamilyTest<Buffer_InitFunctions> {
    void TearDown() override {
        Buffer_DeleteAll();
        BuiltinFamilyTest::TearDown();
    }
};

TEST_F(BufferTable, IdsReuseTheLowestSlotAndTheTableDoubles) {
    EXPECT_EQ(CallBuiltin("buffer_create", {4, BUFFER_FIXED, 1}).Real(), 0);
    // Freeing slot 0 makes the loop below start at 0 again, not at 1.
    CallBuiltin("buffer_delete", {0});
    EXPECT_EQ(CallBuiltin("buffer_exists", {0}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_exists", {-1}).Real(), 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(CallBuiltin("buffer_create", {1, BUFFER_GROW, 1}).Real(), i);
    // Ids 0 to 31 are now taken, so this creation succeeds only if the table grows past 32 slots.
    EXPECT_EQ(CallBuiltin("buffer_create", {1, BUFFER_GROW, 1}).Real(), 32);
    EXPECT_EQ(ErrorLast, "");
}

TEST_F(BufferTable, BuiltInsReadWriteAndReportLikeTheClass) {
    RuntimeErrorCapture errors;
    const double id = CallBuiltin("buffer_create", {4, BUFFER_FIXED, 1}).Real();
    EXPECT_EQ(CallBuiltin("buffer_write", {id, BUFFER_U32, 1}).Real(), 0);
    // The first value filled all 4 bytes. The refused write leaves the position at 4, which is why
    // the later read is past the end.
    EXPECT_EQ(CallBuiltin("buffer_write", {id, BUFFER_U32, 1}).Real(), -2);
    EXPECT_EQ(CallBuiltin("buffer_tell", {id}).Real(), 4);
    EXPECT_EQ(CallBuiltin("buffer_write", {id, BUFFER_F16, 1}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_read", {id, BUFFER_U8}).Real(), 0);
    EXPECT_EQ(errors.Text(), "Attempting to read from outside the buffer, returning 0");
    // Text joins all collected reports with line breaks, so old ones are cleared before the next
    // check. The three bad creations below are checked together, in call order.
    errors.texts.clear();
    CallBuiltin("buffer_read", {77, BUFFER_U8});
    EXPECT_EQ(errors.Text(), "Illegal Buffer Index 77");
    errors.texts.clear();
    CallBuiltin("buffer_create", {0, BUFFER_FIXED, 1});
    CallBuiltin("buffer_create", {4, BUFFER_FIXED, 2000});
    CallBuiltin("buffer_create", {4, 9, 1});
    EXPECT_EQ(errors.Text(), "buffer_create: Illegal size 0\nbuffer_create: Illegal alignment size 2000\n"
                             "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                             "buffer_fast, buffer_vbuffer");
}

TEST_F(BufferTable, QueriesAnswerWithoutBuffersAndSizesAreTyped) {
    EXPECT_EQ(CallBuiltin("buffer_sizeof", {BUFFER_U64}).Real(), 8);
    // A string has no fixed size, hence 0.
    EXPECT_EQ(CallBuiltin("buffer_sizeof", {BUFFER_STRING}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_get_type", {5}).Real(), -1);
    // An alignment of 600 is accepted but stored as 128, while the 2000 in the test above is an
    // error.
    const double id = CallBuiltin("buffer_create", {4, BUFFER_WRAP, 600}).Real();
    EXPECT_EQ(CallBuiltin("buffer_get_alignment", {id}).Real(), 128);
    EXPECT_EQ(CallBuiltin("buffer_get_type", {id}).Real(), BUFFER_WRAP);
    EXPECT_EQ(CallBuiltin("buffer_decompress", {99}).Real(), -1);
    EXPECT_NE(ErrorLast.find("Error in buffer_compress(): Illegal Buffer Index"), std::string::npos);
    // Cleared so that the next search can match only the message of the call that follows.
    ErrorLast.clear();
    EXPECT_EQ(CallBuiltin("buffer_create_from_vertex_buffer", {0, BUFFER_FIXED, 1}).Real(), -1);
    EXPECT_NE(ErrorLast.find("Specified vertex buffer doesn't exist."), std::string::npos);
}

TEST_F(BufferTable, CompressedBuffersRoundTripAndDecodedTextGetsAnId) {
    const double id = CallBuiltin("buffer_create", {16, BUFFER_GROW, 1}).Real();
    // The text takes 12 bytes and its terminator one more, which fits in the 16 without growing.
    CallBuiltin("buffer_write", {id, BUFFER_STRING, "hello, hello"});
    const double packed = CallBuiltin("buffer_compress", {id, 0, -1}).Real();
    // A negative id means failure, and the next call needs a real one.
    ASSERT_GE(packed, 0);
    const double unpacked = CallBuiltin("buffer_decompress", {packed}).Real();
    ASSERT_GE(unpacked, 0);
    // The unpacked buffer starts at position 0, so no seek is needed.
    EXPECT_EQ(TextOf(CallBuiltin("buffer_read", {unpacked, BUFFER_STRING})), "hello, hello");
    const double decoded = CallBuiltin("buffer_base64_decode", {"aGk="}).Real();
    // Four base64 characters with one pad stand for 3 - 1 = 2 bytes; no terminator is added.
    EXPECT_EQ(CallBuiltin("buffer_get_size", {decoded}).Real(), 2);
    EXPECT_EQ(TextOf(CallBuiltin("buffer_md5", {decoded, 0, -1})), "49f68a5c8493ec2c0bf489821c21fc3b");
}

} // namespace
