// String objects: their code-unit length and index properties, the constructor called and constructed,
// fromCharCode, and the String methods over characters, substrings, comparison and trimming.
#include <cmath>
#include <string>
#include <utility>
#include "Javascript/JS_Conversion.h"
#include "tests/engine/Javascript/JS_NativeFixture.h"

namespace {

using namespace jstest;

const char* const kHelloText = "h\xC3\xA9llo";    // héllo: six bytes, five units
const char* const kGrinText = "\xF0\x9F\x98\x80"; // U+1F600: four bytes, two units

struct Strings : NativeTest {
    // The value is read into the fixture's list, which TearDown frees, so a caller compares the
    // returned copy and does not free it. The result keeps apart two cases the tests rely on:
    // VALUE_UNSET for a property that is absent, VALUE_UNDEFINED for one that is present without a
    // value.
    ScriptValue Own(QQObjectBase* object, const char* name) {
        strings.emplace_back();
        JS_GetOwnProperty(object, &strings.back(), name);
        return strings.back();
    }
};

TEST_F(Strings, AStringObjectCountsUnitsAndReadsItsIndexProperties) {
    QQObjectBase* hello = StringObject(kHelloText);
    EXPECT_EQ(Own(hello, "length").real, 5);
    EXPECT_EQ(TextOf(Own(hello, "1")), "\xC3\xA9");
    const ScriptValue past = Own(hello, "5");
    EXPECT_EQ(ValueKind(&past), VALUE_UNDEFINED) << "past the end: present, undefined";
    // A name is an index only when it is spelled exactly as the number would be written. "01",
    // "+1" and "1.0" all have the value 1, yet none of them reaches the character at 1.
    for (const char* name : {"01", "-1", "+1", "1.0", "", "x"}) {
        const ScriptValue absent = Own(hello, name);
        EXPECT_EQ(ValueKind(&absent), VALUE_UNSET) << name;
    }
    // The flags are compared whole rather than tested for one bit, so an index property that also
    // gained another attribute would fail here.
    const ScriptValue index = Own(hello, "0");
    EXPECT_EQ(index.flags, JS_PROPERTY_ENUMERABLE);

    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the high surrogate 0xD83D and
    // its lower ten, 0x200, give 0xDE00. Written on its own as three bytes, 0xD83D is ED A0 BD.
    QQObjectBase* grin = StringObject(kGrinText);
    EXPECT_EQ(Own(grin, "length").real, 2);
    EXPECT_EQ(TextOf(Own(grin, "0")), "\xED\xA0\xBD") << "the high surrogate alone";
}

// No argument and an explicit undefined differ: the first gives the empty text, the second the
// text "undefined". The routine therefore has to go by the argument count and not by the value's
// kind.
TEST_F(Strings, TheConstructorCalledAndConstructed) {
    EXPECT_EQ(CallText(String_Call, nullptr), "");
    EXPECT_EQ(CallText(String_Call, nullptr, {Kind(VALUE_UNDEFINED)}), "undefined");
    EXPECT_EQ(CallText(String_Call, nullptr, {Real(1.5)}), "1.5");

    ScriptValue made;
    String_Construct(&made, nullptr, nullptr, 0, nullptr);
    // The object is kept before `made` is reused for the second construction, because the list
    // then holds the only pointer to it that TearDown can free.
    Keep(made.obj);
    EXPECT_EQ(Own(made.obj, "length").real, 0);
    EXPECT_STREQ(made.obj->className, "String");
    ScriptValue arg = Text("abc");
    String_Construct(&made, nullptr, nullptr, 1, &arg);
    Keep(made.obj);
    EXPECT_EQ(Own(made.obj, "length").real, 3);
    EXPECT_EQ(TextOf(Own(made.obj, "[[PrimitiveValue]]")), "abc");

    ScriptValue converted;
    EXPECT_EQ(JS_ToString(&converted, &made), JS_CONVERT_DONE) << "through the prototype's toString";
    EXPECT_EQ(TextOf(converted), "abc");
    // This text was not stored in the fixture's list, so it has to be released by hand.
    ValueFree(&converted);
}

TEST_F(Strings, ToStringOnlyOnStringObjects) {
    EXPECT_EQ(CallText(String_ToString, StringObject("x")), "x");
    // The prototype itself is refused just like a plain object, so inheriting from it, or being
    // it, is not enough to pass for a String object.
    for (QQObjectBase* other : {JS_StringPrototype, NewObject()}) {
        CallNative(String_ToString, other);
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    }
}

TEST_F(Strings, FromCharCodePairsSurrogatesAndStopsAtZero) {
    // Literals are split before a letter such as B because a hex escape takes in every hex digit
    // that follows it. Units are reduced modulo 65536, so 65601 becomes 65, "A", and -1 becomes
    // 0xFFFF. A high surrogate followed by 65 is dropped, while one that ends the list is written
    // by itself. A zero ends the text, so the 66 after it is lost.
    const struct {
        std::initializer_list<double> units;
        std::string text;
    } cases[] = {
        {{72, 105}, "Hi"},
        {{0xD83D, 0xDE00}, kGrinText},
        {{0xD83D}, "\xED\xA0\xBD"},
        {{0xD83D, 65}, "A"},
        {{0xDE00, 66},
         "\xED\xB8\x80"
         "B"},
        {{65601}, "A"},
        {{-1}, "\xEF\xBF\xBF"},
        {{0xE000}, "\xEE\x80\x80"},
        {{65, 0, 66}, "A"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::vector<ScriptValue> args;
        for (double unit : c.units)
            args.push_back(Real(unit));
        strings.emplace_back();
        ValueSetUndefined(&strings.back());
        String_FromCharCode(&strings.back(), nullptr, nullptr, int32_t(args.size()), args.data());
        EXPECT_EQ(TextOf(strings.back()), c.text);
    }
    // The number is truncated toward zero and then reduced modulo 65536: 70000.9 becomes 70000 and
    // then 4464, and -65536.5 becomes -65536 and then 0. A double as large as 1e300 is a whole
    // multiple of 65536, which leaves 0. NaN and infinity also give 0.
    for (const auto& [input, unit] : std::initializer_list<std::pair<double, double>>{{-1, 65535},
                                                                                      {65536 + 65, 65},
                                                                                      {-65536.5, 0},
                                                                                      {1e300, 0},
                                                                                      {NAN, 0},
                                                                                      {INFINITY, 0},
                                                                                      {70000.9, 4464}}) {
        ScriptValue value = Real(input), result;
        JS_ToUint16(&result, &value);
        EXPECT_EQ(result.real, unit) << input;
    }
}

TEST_F(Strings, CharactersCountUnits) {
    QQObjectBase* abc = StringObject("abc");
    EXPECT_EQ(CallText(String_CharAt, abc, {Real(1)}), "b");
    EXPECT_EQ(CallText(String_CharAt, abc, {Real(3)}), "");
    EXPECT_EQ(CallText(String_CharAt, abc, {Real(-1)}), "");
    EXPECT_EQ(CallText(String_CharAt, abc), "a") << "an absent position is 0";
    EXPECT_EQ(CallNumber(String_CharCodeAt, abc, {Real(3)}), 0) << "0, not NaN, past the end";
    QQObjectBase* grin = StringObject(kGrinText);
    EXPECT_EQ(CallNumber(String_CharCodeAt, grin, {Real(0)}), 0xD83D);
    EXPECT_EQ(CallNumber(String_CharCodeAt, grin, {Real(1)}), 0xDE00);
    EXPECT_EQ(CallText(String_CharAt, grin, {Real(0)}), "\xED\xA0\xBD");
    // A null this has no text to read, so the call ends in a TypeError even though the position is
    // valid.
    CallNative(String_CharAt, nullptr, {Real(0)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

TEST_F(Strings, Searching) {
    QQObjectBase* abc = StringObject("abcabc");
    // The position counts only in rows whose argc is 2. A forward search clamps it to the text, so
    // 99 finds the empty needle at 6 and -5 starts at 0. A backward search takes the last match
    // starting at or before it: "b" stands at 1 and 4, so position 3 finds 1, and -1 finds
    // nothing. Without a position the backward search starts from the end.
    const struct {
        BuiltinFunctionCode routine;
        const char* needle;
        int argc;
        double position;
        double found;
    } cases[] = {
        {String_IndexOf, "ca", 1, 0, 2},    {String_IndexOf, "c", 2, 3, 5},
        {String_IndexOf, "", 2, 99, 6},     {String_IndexOf, "x", 1, 0, -1},
        {String_IndexOf, "a", 2, -5, 0},    {String_LastIndexOf, "abc", 1, 0, 3},
        {String_LastIndexOf, "", 1, 0, 6},  {String_LastIndexOf, "b", 2, -1, -1},
        {String_LastIndexOf, "b", 2, 3, 1}, {String_LastIndexOf, "abcabcx", 1, 0, -1},
    };
    for (const auto& c : cases) {
        const ScriptValue needle = Text(c.needle);
        const double found = c.argc == 1 ? CallNumber(c.routine, abc, {needle})
                                         : CallNumber(c.routine, abc, {needle, Real(c.position)});
        EXPECT_EQ(found, c.found) << c.needle << " from " << c.position;
    }
    EXPECT_EQ(CallNumber(String_IndexOf, StringObject("xundefined")), 1) << "absent: the text undefined";
    EXPECT_EQ(CallNumber(String_IndexOf, StringObject(kHelloText), {Text("l")}), 2) << "units, not bytes";
}

// A negative slice bound counts from the end: -2 of six units is 4, which leaves "ef". Substring
// turns negative bounds into 0 and swaps bounds given in the wrong order, so (4, 2) yields "cd"
// where slice yields nothing.
TEST_F(Strings, SlicesAndSubstrings) {
    QQObjectBase* abcdef = StringObject("abcdef");
    const ScriptValue undefined = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(CallText(String_Slice, abcdef, {Real(-2)}), "ef");
    EXPECT_EQ(CallText(String_Slice, abcdef, {Real(2), Real(-1)}), "cde");
    EXPECT_EQ(CallText(String_Slice, abcdef, {Real(4), Real(2)}), "");
    EXPECT_EQ(CallText(String_Slice, abcdef, {Real(1), undefined}), "bcdef");
    // Having become -2^31, the start counts from the end, falls before the text and is clamped to
    // 0, so the whole text comes back.
    EXPECT_EQ(CallText(String_Slice, abcdef, {Real(1e10)}), "abcdef") << "beyond 32 bits counts as -2^31";
    EXPECT_EQ(CallText(String_Substring, abcdef, {Real(4), Real(2)}), "cd");
    EXPECT_EQ(CallText(String_Substring, abcdef, {Real(-3)}), "abcdef");
    EXPECT_EQ(CallText(String_Substring, abcdef, {Real(2), Real(99)}), "cdef");
    EXPECT_EQ(CallText(String_Slice, StringObject(kHelloText), {Real(1), Real(2)}), "\xC3\xA9");
    EXPECT_EQ(CallText(String_Slice, StringObject(kGrinText), {Real(0), Real(1)}), "\xED\xA0\xBD");
}

TEST_F(Strings, ConcatCompareAndTrim) {
    EXPECT_EQ(CallText(String_Concat, StringObject("a"), {Text("b"), Real(1), Kind(VALUE_NULL)}), "ab1null");
    EXPECT_EQ(CallNumber(String_LocaleCompare, StringObject("b"), {Text("a")}), 1);
    EXPECT_EQ(CallNumber(String_LocaleCompare, StringObject("a"), {Text("a")}), 0);
    EXPECT_EQ(CallNumber(String_LocaleCompare, StringObject("a"), {Text("ab")}), -1)
        << "a prefix sorts first";
    EXPECT_EQ(CallNumber(String_LocaleCompare, StringObject("a"), {Text("A")}), 1) << "bytes, no locale";
    // The first byte, 0xC3, is above 'z' (0x7A) only when read as unsigned; as a signed char it
    // would be negative and sort first.
    EXPECT_EQ(CallNumber(String_LocaleCompare, StringObject("\xC3\xA9"), {Text("z")}), 1) << "unsigned bytes";
    EXPECT_EQ(CallNumber(String_LocaleCompare, StringObject("undefined")), 0);

    // Only the two ends are trimmed, so the space inside "a b" survives, and a text of nothing but
    // spaces becomes empty.
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {" \t\n\r\x0C"
         "a b \xE2\x80\xA8",
         "a b"}, // trailing U+2028
        {"\xC2\xA0"
         "a\xE2\x80\xA9",
         "a"}, // no-break space, U+2029
        {"\x0B"
         "a",
         "\x0B"
         "a"}, // vertical tab stays
        {"\xEF\xBB\xBF"
         "a\xE3\x80\x80",
         "\xEF\xBB\xBF"
         "a\xE3\x80\x80"}, // U+FEFF and U+3000 stay
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallText(String_Trim, StringObject(c.text)), c.trimmed) << c.text;
}

// A method called on a long text wraps it in a String object with a property per code unit; the name
// table behind those properties must take a million new names without rescanning itself each time.
TEST_F(Strings, AMegabyteTextWrapsAndAnswersAMethod) {
    constexpr int32_t Units = 1 << 20;
    // The single b sits in the last unit, so the search has to walk the whole text before it
    // answers 1048575.
    std::string text(Units - 1, 'a');
    text += 'b';
    for (int pass = 0; pass < 2; ++pass) { // the second wrap finds every index name made by the first
        const ScriptValue primitive = Text(text.c_str());
        ScriptValue wrapped;
        ASSERT_EQ(F_JS_ToObject(&wrapped, &primitive), JS_CONVERT_DONE);
        QQObjectBase* object = Keep(wrapped.obj);
        EXPECT_EQ(CallNumber(String_IndexOf, object, {Text("b")}), Units - 1);
        EXPECT_EQ(Own(object, "length").real, Units);
        EXPECT_EQ(TextOf(Own(object, std::to_string(Units - 1).c_str())), "b");
    }
}

} // namespace
