// UTF-16 views of UTF-8 texts, the code-point encoder, split's matcher and replace's expansion of templates
// and replacement functions.
#include <string>
#include <vector>
#include "Value/ValueConversion.h"
#include "Javascript/JS_Text.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace jstest;

const char* const Euro = "\xE2\x82\xAC";
const char* const Grin = "\xF0\x9F\x98\x80"; // U+1F600

// The text is copied into a std::string before the value is freed, so callers have nothing to
// release. Start and count are in UTF-16 units, not bytes.
std::string Substring(const C_UTF16String& string, int32_t start, int32_t count) {
    ScriptValue result;
    ValueSetUndefined(&result);
    string.ToUTF8Substring(&result, start, count);
    std::string text = TextOf(result);
    ValueFree(&result);
    return text;
}

TEST(UTF16String, UnitsOfBasicAndSupplementaryCharacters) {
    EXPECT_EQ(C_UTF16String(Euro).length, 1);
    const C_UTF16String grin(Grin);
    // An assertion that ends the test, because the next lines index both units directly.
    ASSERT_EQ(grin.length, 2);
    EXPECT_EQ(grin.units[0], 0xD83D);
    EXPECT_EQ(grin.units[1], 0xDE00);
    EXPECT_EQ(Substring(grin, 0, 2), Grin) << "the pair becomes its four bytes again";
    EXPECT_EQ(Substring(grin, 0, 1), "\xED\xA0\xBD") << "a high surrogate alone is written as itself";
    EXPECT_EQ(Substring(grin, 1, 1), "\xED\xB8\x80");
    // The units are a, the euro sign, the two surrogates and z. Three units from 1 therefore cover
    // the euro sign and the whole pair, while a start at 3 cuts the pair and begins with its low
    // half.
    const C_UTF16String mixed((std::string("a") + Euro + Grin + "z").c_str());
    EXPECT_EQ(mixed.length, 5);
    EXPECT_EQ(Substring(mixed, 1, 3), std::string(Euro) + Grin);
    EXPECT_EQ(Substring(mixed, 3, 100), "\xED\xB8\x80z") << "a count past the end is clamped";
    EXPECT_EQ(Substring(C_UTF16String(""), 0, 1), "");

    ScriptValue value;
    ValueMakeString(&value, (std::string("a") + Grin).c_str());
    EXPECT_EQ(JS_UTF8CodeUnitAt(&value, 0), 'a');
    EXPECT_EQ(JS_UTF8CodeUnitAt(&value, 1), 0xD83D);
    EXPECT_EQ(JS_UTF8CodeUnitAt(&value, 2), 0xDE00);
    // The text has three units, so index 3 is past the end and reads as 0.
    EXPECT_EQ(JS_UTF8CodeUnitAt(&value, 3), 0);
    ValueFree(&value);
}

TEST(UTF16String, AHighSurrogateBeforeAnotherUnitIsDropped) {
    C_UTF16String string("ab");
    // The unit is overwritten in place to set a high surrogate in front of an ordinary letter.
    // Only the surrogate is lost; the letter after it is still written.
    string.units[0] = 0xD800;
    EXPECT_EQ(Substring(string, 0, 2), "b");
}

TEST(UTF16String, TheEncoderWritesOneToFourBytes) {
    // 0x1FFFFF lies above the last code point, 0x10FFFF, and is encoded as no bytes at all.
    const struct {
        uint32_t codePoint;
        const char* bytes;
    } cases[] = {
        {0x7F, "\x7F"},
        {0x7FF, "\xDF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x40000, "\xF1\x80\x80\x80"},
        {0x1FFFFF, ""},
    };
    for (const auto& c : cases) {
        char bytes[4];
        // The encoder returns the number of bytes and adds no terminator, so the string is built
        // from that length.
        EXPECT_EQ(std::string(bytes, size_t(UTF8_EncodeCodePoint(c.codePoint, bytes))), c.bytes)
            << c.codePoint;
    }
}

TEST(UTF16String, IndexOfAndSplitMatch) {
    const C_UTF16String haystack("abcabc"), needle("ca"), empty(""), short3("abc");
    EXPECT_EQ(haystack.IndexOf(needle, 0), 2);
    EXPECT_EQ(haystack.IndexOf(needle, 3), -1);
    // An empty needle matches at the start position, clamped to the length: 5 becomes 3.
    EXPECT_EQ(short3.IndexOf(empty, 5), 3);
    EXPECT_EQ(short3.IndexOf(empty, 1), 1);
    EXPECT_EQ(short3.IndexOf(needle, 7), -1);
    EXPECT_EQ(short3.IndexOf(C_UTF16String("abcd"), 0), -1) << "a needle longer than the rest never matches";

    // The matcher tests only the position it is given and does not search onward. A match at 1
    // with a separator of length 1 ends at 2, and the caller deletes the result.
    JS_SplitMatchResult* match = JS_SplitMatch("a,b", 3, 1, ",", 1);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->endIndex, 2);
    delete match;
    EXPECT_EQ(JS_SplitMatch("a,b", 3, 2, ",", 1), nullptr);
    EXPECT_EQ(JS_SplitMatch("a,b", 3, 2, "b,", 2), nullptr) << "the separator would run past the end";
}

struct Replacement : RuntimeTest {
    // Expands against one match of the captures given (capture 0 the whole match) in the subject.
    std::string Expand(const char* pattern, const char* subject, std::vector<JS_Capture> captures,
                       int32_t start = 0) {
        ScriptValue replacement = Text(pattern), text = Text(subject);
        // The record only points at the captures, so they have to outlive the expansion.
        JS_MatchRecord match{int32_t(captures.size()), captures.data()};
        TextBuffer output;
        JS_ExpandReplacement(&output, false, &replacement, &text, start, &match, 1);
        std::string result = output.data ? output.data : "";
        TextBufferFree(&output);
        return result;
    }
};

TEST_F(Replacement, TemplatePatternsExpandAgainstTheMatch) {
    // "xaby" with the match "ab" at 1..3 and its group "a".
    const std::vector<JS_Capture> one = {{1, 3, "ab"}, {1, 2, "a"}};
    // The text around the match is copied and the template goes in between, so "[$1]" gives x,
    // [a], y. A group that does not exist expands to nothing, while a dollar sign before an
    // unknown character or at the end stays. With only one group, "$11" is read as $1 followed by
    // the digit 1.
    const struct {
        const char* pattern;
        const char* result;
    } cases[] = {
        {"[$1]", "x[a]y"}, {"$$", "x$y"},  {"$&$&", "xababy"}, {"$'", "xyy"},   {"$`", "xxy"},
        {"$5", "xy"},      {"$x", "x$xy"}, {"end$", "xend$y"}, {"$11", "xa1y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.pattern, "xaby", one), c.result) << c.pattern;

    std::vector<JS_Capture> twelve(12, JS_Capture{1, 3, "g"});
    // Capture 0 is the whole match, so index 11 is group 11, and "$11" now takes both digits.
    twelve[11].text = "eleven";
    EXPECT_EQ(Expand("$11", "xaby", twelve), "xeleveny");
    EXPECT_EQ(Expand("$`", "xaby", one, 1), "y") << "text before the start position is not copied";
}

// The position is found from the end of the list, as the second to last argument, because the
// number of groups before it varies.
void Shout(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // (match, group, position, subject): the group's text and the position.
    ValueMakeString(result, (TextOf(args[1]) + "@" + std::to_string(int(args[argc - 2].real))).c_str());
}

TEST_F(Replacement, AFunctionReplacesEachMatchWithWhatItReturns) {
    ScriptValue function = ObjectValue(Native(Shout)), subject = Text("a1b2c");
    const JS_Capture first[] = {{1, 2, "1"}, {1, 2, "1"}};
    const JS_Capture second[] = {{3, 4, "2"}, {3, 4, "2"}};
    const JS_MatchRecord matches[] = {{2, first}, {2, second}};
    TextBuffer output;
    // The true flag selects the function. The text between matches is copied unchanged: a, then
    // "1@1", b, "2@3" and c.
    JS_ExpandReplacement(&output, true, &function, &subject, 0, matches, 2);
    EXPECT_STREQ(output.data, "a1@1b2@3c");
    TextBufferFree(&output);
}

TEST_F(Replacement, LongResultsGrowPastThirtyTwoKilobytes) {
    std::string subject(40000, 'a');
    const JS_Capture whole[] = {{0, 1, "a"}};
    ScriptValue replacement = Text("$&$&"), text = Text(subject.c_str());
    const JS_MatchRecord match{1, whole};
    TextBuffer output;
    JS_ExpandReplacement(&output, false, &replacement, &text, 0, &match, 1);
    // The first of 40000 letters is replaced by two, which makes 40001.
    EXPECT_EQ(output.length, 40001);
    TextBufferFree(&output);
}

} // namespace
