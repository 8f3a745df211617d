/*
 * Checks the string built-ins, registered through the math family's init function, and the UTF-8
 * helpers. Most tests are tables of a name, arguments and an expected result, run through
 * CallBuiltin and compared as text or as a number. The expectations fix how positions are counted
 * and how out-of-range input is treated, which differs from function to function. Further tests
 * cover very long results, refused sizes that show up in ErrorLast, and positions in a long text
 * of mixed character widths.
 */
#include "BuiltinCall.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Math.h"
#include "Base/Function_Math_UTF8.h"
#include <cstdlib>
#include <string>

namespace {

// Runs each test with LC_ALL set to C.UTF-8. The environment belongs to the whole process, so the
// earlier state is put back afterwards.
struct StringFamily : BuiltinFamilyTest<Function_Math_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        const char* locale = getenv("LC_ALL");
        // The text is copied before setenv runs, because the pointer from getenv may no longer be
        // valid once the variable is changed.
        savedLocale_ = locale ? locale : "";
        // Kept apart from the text so that a variable that was unset is removed again and not left
        // behind as an empty one.
        hadLocale_ = locale != nullptr;
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    void TearDown() override {
        if (hadLocale_)
            setenv("LC_ALL", savedLocale_.c_str(), 1);
        else
            unsetenv("LC_ALL");
        BuiltinFamilyTest::TearDown();
    }

  private:
    std::string savedLocale_;
    bool hadLocale_ = false;
};

TEST_F(StringFamily, TextResults) {
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
        std::string expected;
    };
    // Positions count characters from 1: copying 2 from position 2 of "h€llo" gives "€l" although
    // € takes three bytes. Position 0 differs by function: string_copy starts at the first
    // character, string_delete changes nothing. Replaced text is not searched again, so "aaa" with
    // a to aa stops at six letters. In string_format the width and the decimals add up: 4 and 2
    // give six characters, "  3.14".
    const Case cases[] = {
        {"string_copy", {"hello", 0, 2}, "he"},
        {"string_copy", {"hello", 4, 10}, "lo"},
        {"string_copy", {"hello", 2, -1}, ""},
        {"string_copy", {"h€llo", 2, 2}, "€l"},
        {"string_delete", {"hello", 4, 9}, "hel"},
        {"string_delete", {"hello", 0, 2}, "hello"},
        {"string_delete", {"h€llo", 2, 1}, "hllo"},
        {"string_insert", {"X", "abc", 99}, "abcX"},
        {"string_insert", {"X", "abc", 0}, "Xabc"},
        {"string_insert", {"X", "€bc", 2}, "€Xbc"},
        {"string_replace_all", {"aaa", "a", "aa"}, "aaaaaa"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace", {"abcabc", "b", ""}, "acabc"},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"a€c", 2}, "€"},
        {"string_format", {3.14159, 4, 2}, "  3.14"},
        {"string_format", {-1, -3, -2}, "-1"},
        {"string_format", {"x", 1, 1}, "x"},
        {"string", {0.5}, "0.50"},
        {"string", {3}, "3"},
        {"chr", {65}, "A"},
        {"chr", {0}, ""},
        {"string_hash_to_newline", {"a#b"}, "a\r\nb"},
        {"string_hash_to_newline", {"a\\#b"}, "a\\#b"},
        {"string_upper", {"é"}, "É"},
        {"string_lower", {"ÀB"}, "àb"},
        {"string_lettersdigits", {"a-1_B"}, "a1B"},
        {"string_letters", {"é1x"}, "x"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", 0}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(CallBuiltin(c.name, c.args)), c.expected) << c.name;
    EXPECT_EQ(TextOf(CallBuiltin("chr", {0x20AC})), "\xE2\x82\xAC");
}

TEST_F(StringFamily, NumberResults) {
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
        double expected;
    };
    // Matches may overlap, so "aa" is found in "aaaa" at 1, 2 and 3. Past the end, string_ord_at
    // answers -1, while string_byte_at moves the position to the nearest byte: 9 reads 'c' and -4
    // reads 'a'.
    const Case cases[] = {
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 3},
        {"string_pos", {"c", "€bc"}, 3},
        {"string_pos", {"", "abc"}, 0},
        {"string_pos", {"x", "abc"}, 0},
        {"string_length", {"€uro"}, 4},
        {"string_length", {123}, 3},
        {"string_byte_length", {"€"}, 3},
        {"string_ord_at", {"abc", 9}, -1},
        {"string_ord_at", {"a€", 2}, 0x20AC},
        {"ord", {""}, 0},
        {"string_byte_at", {"", 1}, 0},
        {"string_byte_at", {"abc", 9}, 'c'},
        {"string_byte_at", {"abc", -4}, 'a'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, c.args).Real(), c.expected) << c.name;
}

TEST_F(StringFamily, LongFormatsAreGivenWhole) {
    const std::string text = TextOf(CallBuiltin("string_format", {1, 300, 2}));
    // The width 300 and the 2 decimals add up to 302 characters, so the last six start at offset
    // 296.
    ASSERT_EQ(text.size(), 302u);
    EXPECT_EQ(text.substr(296), "  1.00");
}

TEST_F(StringFamily, SettingAByteOutsideTheTextReportsAndKeepsIt) {
    EXPECT_EQ(TextOf(CallBuiltin("string_set_byte_at", {"abc", 2, 'X'})), "aXc");
    // The text has three bytes, so position 4 is the first one outside it.
    EXPECT_EQ(TextOf(CallBuiltin("string_set_byte_at", {"abc", 4, 'X'})), "abc");
    EXPECT_NE(ErrorLast.find("string_set_byte_at : index beyond end of string"), std::string::npos);
}

TEST_F(StringFamily, OversizedResultsAreRefusedNotWrapped) {
    // 2^16 bytes 2^16 times wraps a 32-bit size to 0.
    const std::string piece(65536, 'a');
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
    };
    // The format width INT32_MAX is 2147483647, a single byte above the limit named in the
    // message.
    const Case cases[] = {
        {"string_repeat", {piece.c_str(), 65536}},
        // A width or a count of decimals no text can hold is refused before anything is printed.
        {"string_format", {3, double(INT32_MAX), 0}},
        {"string_format", {0, 1, double(INT32_MAX)}},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so that the message found below belongs to this case and not to the
        // one before.
        ErrorLast.clear();
        EXPECT_EQ(TextOf(CallBuiltin(c.name, c.args)), "") << c.name;
        EXPECT_NE(
            ErrorLast.find(std::string(c.name) + " :: the result would be longer than 2147483646 bytes"),
            std::string::npos)
            << c.name;
    }
}

// Positions over a long text of mixed widths agree with a plain walk at every character, across the
// stride of the record's offset index.
TEST_F(StringFamily, CachedPositionsMatchAWalk) {
    std::vector<std::string> characters;
    const char* pieces[] = {"a", "é", "€", "b", "€", "€"};
    std::string text;
    for (int i = 0; i < 700; ++i) {
        // Since 7 leaves 1 when divided by 6, this steps through the pieces in order, mixing
        // characters of one, two and three bytes.
        characters.push_back(pieces[(i * 7) % 6]);
        text += characters.back();
    }
    // One value serves all the calls below, so positions are looked up again and again in the same
    // text.
    vel::Value value(text.c_str());
    ASSERT_EQ(CallBuiltin("string_length", {value}).Real(), 700);
    // Runs one step past the 700 characters to check that the position just after the end gives
    // empty text.
    for (int i = 1; i <= 701; ++i) {
        const std::string expected = i <= 700 ? characters[size_t(i - 1)] : "";
        ASSERT_EQ(TextOf(CallBuiltin("string_char_at", {value, i})), expected) << i;
    }
    EXPECT_EQ(TextOf(CallBuiltin("string_copy", {value, 640, 3})),
              characters[639] + characters[640] + characters[641]);
}

TEST_F(StringFamily, Utf8HelpersStopAtTheTerminator) {
    // A lead byte that promises more bytes than the text holds ends at the NUL.
    const char* cut = "a\xE2";
    EXPECT_EQ(UTF8_Length(cut), 2);
    const char* at = cut + 1;
    UTF8_GetChar(&at);
    // The pointer stops on the terminator, one byte after the cut lead byte, and does not skip the
    // three bytes that 0xE2 announces.
    EXPECT_EQ(at, cut + 2);
    EXPECT_EQ(UTF8_StrStr("x€y", "y"), std::string("y"));
    EXPECT_EQ(UTF8_FindLastOf("a/b\\c", '/', '\\'), std::string("\\c"));
    // The comparison ignores case; the counted form below looks at just the first n characters, so
    // "abc" and "abd" differ at 3 but not at 2.
    EXPECT_EQ(UTF8_Compare("ABC", "abc"), 0);
    EXPECT_NE(UTF8_CompareN("abc", "abd", 3), 0);
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
    EXPECT_EQ(String_ByteAt("", 1), 0);
}

} // namespace
