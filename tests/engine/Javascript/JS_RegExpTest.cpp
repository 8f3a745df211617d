// RegExp objects over PCRE: construction and flags, exec, test and toString; and the String methods over
// regular expressions (match, replace, search, split), whose positions are byte offsets.
#include <string>
#include "Javascript/JS_RegExp.h"
#include "Javascript/JS_StringRegExp.h"
#include "tests/engine/Javascript/JS_NativeFixture.h"
#include "tests/support/PackageFixture.h"

namespace {

using namespace jstest;

// Calls the native functions behind RegExp and the String methods directly and compares their
// results as text. The fixture builds a pattern through the RegExp constructor, hands it to a
// method and shows what comes back, with a thrown error shown as text too. The lastIndex property
// is the state that lives on between calls on one RegExp, so tests that set it, run a method and
// read it back depend on the order of their lines. Text literals are UTF-8, which is why an offset
// can be larger than the number of characters before it.
const char* const Hello = "h\xC3\xA9llo"; // é takes two bytes

struct RegExps : NativeTest {
    QQObjectBase* Pattern(const char* source, const char* flags = nullptr) {
        // Without flags the constructor gets one argument only, so the case of omitted flags is
        // tested and not that of an empty flag text.
        const ScriptValue made =
            flags ? Construct("RegExp", {Text(source), Text(flags)}) : Construct("RegExp", {Text(source)});
        return made.obj;
    }
    double LastIndex(QQObjectBase* regExp) { return Get(regExp, "lastIndex").real; }
    void SetLastIndex(QQObjectBase* regExp, double index) { RegExp_PutLastIndex(regExp, index, true); }
    std::string Exec(QQObjectBase* regExp, const char* subject) {
        return Show(CallNative(RegExp_Exec, regExp, {Text(subject)}));
    }
    // The String method on the text with the arguments, shown.
    std::string On(const char* text, BuiltinFunctionCode method, std::initializer_list<ScriptValue> args) {
        // An error comes back as text that begins with "throws", so failing calls can be compared
        // like any other result.
        return Show(CallNative(method, StringObject(text), args));
    }
    ScriptValue Re(const char* source, const char* flags = nullptr) {
        return ObjectValue(Pattern(source, flags));
    }
};

TEST_F(RegExps, FlagsAndConstruction) {
    // A repeated flag ("gg", "gig"), an unknown letter and an upper-case letter are all malformed.
    for (const char* bad : {"gg", "x", "gig", "G"}) {
        Construct("RegExp", {Text("a"), Text(bad)});
        EXPECT_EQ(Thrown(), "SyntaxError: malformed flags in RegExp") << bad;
    }
    QQObjectBase* all = Pattern("a", "mig");
    for (const char* flag : {"global", "ignoreCase", "multiline"})
        EXPECT_EQ(Show(Get(all, flag)), "true") << flag;
    // Flags are printed in the fixed order g, i, m, whatever order they were given in: "mi" comes
    // back as "im".
    EXPECT_EQ(CallText(RegExp_ToString, Pattern("ab", "mi")), "/ab/im");

    QQObjectBase* copy = Construct("RegExp", {ObjectValue(all)}).obj;
    EXPECT_EQ(CallText(RegExp_ToString, copy), "/a/gim") << "a RegExp without flags copies source and flags";
    EXPECT_EQ(Show(Construct("RegExp", {ObjectValue(all), Text("g")})),
              "throws TypeError: flags is not undefined at RegExp construction");
    // The 19 characters are exactly "throws SyntaxError:", so the rest of the message is left
    // open.
    EXPECT_EQ(Show(Construct("RegExp", {Text("(")})).substr(0, 19), "throws SyntaxError:");
    EXPECT_EQ(Show(CallNative(RegExp_Construct, nullptr, {Text("b+")})), "[object RegExp]")
        << "a call constructs";

    QQObjectBase* empty = Construct("RegExp").obj;
    EXPECT_EQ(Show(Get(empty, "source")), "\"\"");
    // An empty pattern matches the empty text at the start, which is a match and not null.
    EXPECT_EQ(Exec(empty, "abc"), "[\"\"]");
    EXPECT_EQ(Show(Get(Get(GlobalObject, "RegExp").obj, "length")), "2");

    ScriptValue lastIndex, source;
    JS_GetOwnProperty(all, &lastIndex, "lastIndex");
    JS_GetOwnProperty(all, &source, "source");
    // lastIndex may be written but neither enumerated nor configured, while source is fixed
    // entirely.
    EXPECT_EQ(lastIndex.flags, JS_PROPERTY_WRITABLE);
    EXPECT_EQ(source.flags, 0u);
    ValueFree(&source);
}

TEST_F(RegExps, ExecAndTest) {
    QQObjectBase* once = Pattern("b+");
    EXPECT_EQ(Exec(once, "abbc"), "[\"bb\"]");
    // "bb" covers bytes 1 and 2 of "abbc", so the index after the match is 3.
    EXPECT_EQ(LastIndex(once), 3) << "set even without the global flag";
    EXPECT_EQ(Exec(once, "abbc"), "[\"bb\"]") << "a non-global RegExp starts at 0";

    QQObjectBase* global = Pattern("b", "g");
    // 10 is past the end of "abc", so a global search from there finds nothing. The failing exec
    // then resets lastIndex to 0, and the same test call succeeds afterwards.
    SetLastIndex(global, 10);
    EXPECT_EQ(Show(CallNative(RegExp_Test, global, {Text("abc")})), "false");
    EXPECT_EQ(LastIndex(global), 10) << "test leaves lastIndex";
    EXPECT_EQ(Exec(global, "abc"), "null");
    EXPECT_EQ(LastIndex(global), 0);
    EXPECT_EQ(Show(CallNative(RegExp_Test, global, {Text("abc")})), "true");

    // The second group takes no part in matching "ba", yet it keeps its place as undefined, which
    // makes the length 3.
    QQObjectBase* groups = Pattern("(a)(x)?");
    const ScriptValue match = CallNative(RegExp_Exec, groups, {Text("ba")});
    EXPECT_EQ(Show(match), "[\"a\",\"a\",undefined]");
    EXPECT_EQ(Show(Get(match.obj, "length")), "3");
    EXPECT_EQ(Show(Get(match.obj, "index")), "1");
    EXPECT_EQ(Show(Get(match.obj, "input")), "\"ba\"");

    QQObjectBase* l = Pattern("l");
    const ScriptValue inHello = CallNative(RegExp_Exec, l, {Text(Hello)});
    // In the subject h is byte 0 and é takes bytes 1 and 2, so the first l is at 3 and lastIndex
    // becomes 4.
    EXPECT_EQ(Show(Get(inHello.obj, "index")), "3") << "bytes";
    EXPECT_EQ(LastIndex(l), 4);
    EXPECT_EQ(Exec(Pattern("undef"), nullptr ? "" : "undefined"), "[\"undef\"]");
    EXPECT_EQ(Show(CallNative(RegExp_Exec, Pattern("undef"))), "[\"undef\"]")
        << "no argument reads undefined";

    // Each method refuses a receiver that is an ordinary object instead of a RegExp.
    for (BuiltinFunctionCode method : {RegExp_Exec, RegExp_Test, RegExp_ToString}) {
        CallNative(method, NewObject(), {Text("a")});
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    }
    CallNative(RegExp_Exec, JS_RegExpPrototype, {Text("a")});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage") << "the prototype has no pattern";
}

TEST_F(RegExps, AMatcherErrorEndsTheSearchAsNoMatch) {
    ConsoleCapture console;
    // Nested repeats let the run of a's be divided in a huge number of ways. The c before the b
    // makes each of them fail, so the matcher tries on until it hits its limit.
    QQObjectBase* runaway = Pattern("(a+)+b");
    const std::string subject = std::string(40, 'a') + "cb"; // backtracks past PCRE's match limit
    EXPECT_EQ(Exec(runaway, subject.c_str()), "null");
    EXPECT_EQ(console.debug.text, "unkown error\n") << "the match limit, reported once";
    // The console text piles up, so the expected text after the search holds the exec line
    // followed by the line search adds.
    EXPECT_EQ(On(subject.c_str(), String_Search, {ObjectValue(runaway)}), "-1");
    EXPECT_EQ(console.debug.text, "unkown error\nunknown error\n");
    // With no usable match the whole subject comes back as the only piece.
    EXPECT_EQ(On(subject.c_str(), String_Split, {ObjectValue(runaway)}), "[\"" + subject + "\"]");
}

TEST_F(RegExps, Match) {
    EXPECT_EQ(On("banana", String_Match, {Re("a", "g")}), "[\"a\",\"a\",\"a\"]");
    EXPECT_EQ(On("banana", String_Match, {Re("x", "g")}), "null");
    const ScriptValue plain = CallNative(String_Match, StringObject("banana"), {Text("an")});
    EXPECT_EQ(Show(plain), "[\"an\"]") << "a text is a pattern for a non-global RegExp";
    EXPECT_EQ(Show(Get(plain.obj, "index")), "1");
    // x* matches the empty text at offsets 0, 1, 2 and 3 of "abc", the last being its end, hence
    // four results.
    EXPECT_EQ(On("abc", String_Match, {Re("x*", "g")}), "[\"\",\"\",\"\",\"\"]") << "empty matches move on";
    QQObjectBase* global = Pattern("a", "g");
    On("banana", String_Match, {ObjectValue(global)});
    // A global match runs through the whole text and leaves lastIndex at 0, so the RegExp can be
    // used again from the start.
    EXPECT_EQ(LastIndex(global), 0);
    // The text argument is compiled as a pattern, so a lone parenthesis is a syntax error here,
    // although split accepts it.
    EXPECT_EQ(On("a(b", String_Match, {Text("(")}).substr(0, 19), "throws SyntaxError:");
}

TEST_F(RegExps, Replace) {
    const ScriptValue dollarOne = Text("$1");
    // $& stands for the matched text, so replacing a with it twice turns "cat" into "caat".
    EXPECT_EQ(On("cat", String_Replace, {Text("a"), Text("$&$&")}), "\"caat\"");
    // A plain text search has no groups, so $1 stays as written.
    EXPECT_EQ(On("cat", String_Replace, {Text("a"), dollarOne}), "\"c$1t\"");
    // For the a in "cat", $` gives c, $' gives t and $$ gives a single $. The unknown $x and the $
    // before the bracket stay as they are.
    EXPECT_EQ(On("cat", String_Replace, {Text("a"), Text("[$`|$'|$$|$x|$]")}), "\"c[c|t|$|$x|$]t\"");
    EXPECT_EQ(On("cat", String_Replace, {Text("x"), Text("y")}), "\"cat\"");
    EXPECT_EQ(On("", String_Replace, {Text(""), Text("x")}), "\"\"") << "nothing is found in the empty text";
    EXPECT_EQ(On("ab", String_Replace, {Text(""), Text("x")}), "\"xab\"");
    EXPECT_EQ(On("aXa", String_Replace, {Text("a"), Text("b")}), "\"bXa\"") << "only the first";
    EXPECT_EQ(On("banana", String_Replace, {Re("a", "g"), Text("o")}), "\"bonono\"");
    EXPECT_EQ(On("banana", String_Replace, {Re("a"), Text("o")}), "\"bonana\"");
    EXPECT_EQ(On("john smith", String_Replace, {Re("(\\w+) (\\w+)"), Text("$2, $1")}), "\"smith, john\"");
    // The empty matches at offsets 0 to 3 each insert a dash, and the letters between them are
    // kept.
    EXPECT_EQ(On("abc", String_Replace, {Re("x*", "g"), Text("-")}), "\"-a-b-c-\"");
    EXPECT_EQ(On("abc", String_Replace, {Re("x"), Text("-")}), "\"abc\"");
    const std::string many(150, 'a');
    const std::string replaced = On(many.c_str(), String_Replace, {Re("a", "g"), Text("b")});
    EXPECT_EQ(replaced, "\"" + std::string(100, 'b') + std::string(50, 'a') + "\"") << "at most 100 replaced";
    QQObjectBase* global = Pattern("a", "g");
    On("banana", String_Replace, {ObjectValue(global), Text("o")});
    EXPECT_EQ(LastIndex(global), 0);
    const std::string big(40000, 'x');
    // One x of the 40000 is replaced by 40000 more: 39999 + 40000 = 79999, plus the two quotes of
    // the shown form.
    EXPECT_EQ(On(big.c_str(), String_Replace, {Text("x"), Text(big.c_str())}).size(), 80001u)
        << "the result grows";
}

// A replacement function that records its arguments and answers with their count.
std::vector<std::string> ReplacementArguments;
// A native function gets no context of its own, so the arguments go to the file-level list, which
// a test clears before each call it wants to check.
void RecordArguments(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    std::string joined;
    for (int32_t i = 0; i < argc; ++i) {
        ScriptValue text;
        JS_ToString(&text, &args[i]);
        joined += (i ? "," : "") + TextOf(text);
        ValueFree(&text);
    }
    ReplacementArguments.push_back(joined);
    // The answer is always the text "<>", which takes the place of the match: "cat" becomes
    // "c<>t".
    ValueMakeString(result, "<>");
}

TEST_F(RegExps, ReplaceWithAFunction) {
    ScriptValue function = ObjectValue(Native(RecordArguments, 0));
    ReplacementArguments.clear();
    EXPECT_EQ(On("cat", String_Replace, {Text("a"), function}), "\"c<>t\"");
    // Without groups the function gets the match, its byte offset and the whole subject.
    EXPECT_EQ(ReplacementArguments, std::vector<std::string>{"a,1,cat"});
    ReplacementArguments.clear();
    EXPECT_EQ(On("a1b2", String_Replace, {Re("([a-z])(\\d)", "g"), function}), "\"<><>\"");
    // Groups stand between the match and the offset. The second match "b2" starts at 2, and the
    // subject is the original text, not the partly replaced one.
    EXPECT_EQ(ReplacementArguments, (std::vector<std::string>{"a1,a,1,0,a1b2", "b2,b,2,2,a1b2"}));
}

TEST_F(RegExps, SearchCountsBytes) {
    EXPECT_EQ(On("banana", String_Search, {Re("n")}), "2");
    EXPECT_EQ(On("banana", String_Search, {Re("x")}), "-1");
    EXPECT_EQ(On(Hello, String_Search, {Re("l")}), "3");
    EXPECT_EQ(On(Hello, String_Search, {Text("l+")}), "3") << "a text is a pattern";
    QQObjectBase* global = Pattern("n", "g");
    // The n's of "banana" are at 2 and 4, so a search that started from 5 would give -1.
    SetLastIndex(global, 5);
    EXPECT_EQ(On("banana", String_Search, {ObjectValue(global)}), "2");
    EXPECT_EQ(LastIndex(global), 5) << "neither read nor written";
}

TEST_F(RegExps, Split) {
    const ScriptValue comma = Text(",");
    // Each row gives the text, the separator with an optional limit, and the expected pieces. An
    // undefined limit means no limit, while 0 gives an empty array. An undefined separator returns
    // the whole text even with limit 0. Groups of a RegExp separator become pieces and count
    // towards the limit: "a1b2c" split by (\d) with limit 2 gives "a" and "1".
    const struct {
        const char* text;
        std::vector<ScriptValue> args;
        std::string pieces;
    } cases[] = {
        {"a,b,,c", {comma}, "[\"a\",\"b\",\"\",\"c\"]"},
        {"abc", {Text("")}, "[\"a\",\"b\",\"c\"]"},
        {"", {comma}, "[\"\"]"},
        {"", {Text("")}, "[]"},
        {"abc", {}, "[\"abc\"]"},
        {"abc", {Kind(VALUE_UNDEFINED), Real(0)}, "[\"abc\"]"},
        {"a,b,c", {comma, Real(2)}, "[\"a\",\"b\"]"},
        {"a,b,c", {comma, Real(0)}, "[]"},
        {"a,b,c", {comma, Kind(VALUE_UNDEFINED)}, "[\"a\",\"b\",\"c\"]"},
        {"a,b,c", {comma, Real(4294967295.0)}, "[\"a\",\"b\",\"c\"]"},
        {"a,,b", {Text(",,")}, "[\"a\",\"b\"]"},
        {"a,b", {Re("(,)")}, "[\"a\",\",\",\"b\"]"},
        {"a1b2c", {Re("\\d")}, "[\"a\",\"b\",\"c\"]"},
        {"abc", {Re("x*")}, "[\"a\",\"b\",\"c\"]"},
        {"a1b", {Re("(x)?\\d")}, "[\"a\",\"b\"]"},              // PCRE counts no group after the last set one
        {"a1b", {Re("(x)?(\\d)")}, "[\"a\",\"\",\"1\",\"b\"]"}, // a group that took no part is empty
        {"a1b2c", {Re("(\\d)"), Real(2)}, "[\"a\",\"1\"]"},
        {"", {Re("x")}, "[\"\"]"},
        {"", {Re("x*")}, "[]"},
        {"a,b", {Text("(")}, "[\"a,b\"]"}, // a text separator is a text
    };
    for (const auto& c : cases) {
        // The function takes a mutable argument array, so the const row is copied. It is called
        // directly because the fixture's helper accepts only a braced list, not a vector.
        std::vector<ScriptValue> args = c.args;
        results.emplace_back();
        ValueSetUndefined(&results.back());
        String_Split(&results.back(), JS_AsSelf(StringObject(c.text)), nullptr, int32_t(args.size()),
                     args.data());
        EXPECT_EQ(Show(results.back()), c.pieces) << c.text;
    }
    const std::string pieces = On(Hello, String_Split, {Text("")});
    EXPECT_EQ(pieces, "[\"h\",\"\xC3\",\"\xA9\",\"l\",\"l\",\"o\"]") << "é is cut into its two bytes";
}

TEST_F(RegExps, AFrozenLastIndexCannotHoldAGlobalMatchForever) {
    QQObjectBase* global = Pattern("a", "g");
    // Redefines lastIndex as a read-only 0. A global match has to write it to move on, and the
    // refused write must throw, or the first a would be found again and again.
    ScriptValue frozen = Real(0);
    frozen.flags = 0;
    JS_OrdinaryDefineOwnProperty(global, "lastIndex", &frozen, false);
    EXPECT_EQ(On("aaa", String_Match, {ObjectValue(global)}).substr(0, 6), "throws");
}

} // namespace
