// JSON.parse over json-c: the values it makes and its error texts.
#include <string>
#include "Javascript/JS_JsonParse.h"
#include "tests/engine/Javascript/JS_NativeFixture.h"

namespace {

using namespace jstest;

// Feeds JSON text to the native parser and compares what comes back as display text. Parse goes
// through Show, which gives a pending exception's text in place of the value and then clears it,
// so one table can hold good and bad input and an error row doesn't spill into the next. The other
// cases read members out of parsed objects and reach the functions through the global JSON object.
struct JsonParse : NativeTest {
    std::string Parse(const char* text) { return Show(CallNative(JSON_Parse, nullptr, {Text(text)})); }
};

TEST_F(JsonParse, ValuesAndErrors) {
    // JSON true and false come back as the numbers 1 and 0, since Show would print a boolean as a
    // word, and null comes back as undefined. Error positions count from 0: in "[1] x" the x is at
    // 4. Input that ends too early gets a message without a position.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"true", "1"},
        {"false", "0"},
        {"null", "undefined"},
        {"\"h\\u00e9\"", "\"h\xC3\xA9\""},
        {"12", "12"},
        {"-1.5e3", "-1500"},
        {"4294967296", "4294967296"},
        {" [1, 2, 3] ", "[1,2,3]"},
        {"[1, [2, [3]], []]", "[1,[2,[3]],[]]"},
        {"{\"a\": 1}", "[object Object]"},
        {"[1,2", "throws SyntaxError: JSON.parse - error parsing input data"},
        {"", "throws SyntaxError: JSON.parse - error parsing input data"},
        {"[1] x", "throws SyntaxError: JSON.parse - unexpected non-whitespace character at pos 4 of input"},
        {"[1]\n", "[1]"},
        {"x", "throws SyntaxError: JSON.parse - unexpected non-whitespace character at pos 0 of input"},
        {"{\"a\" 1}",
         "throws SyntaxError: JSON.parse - unexpected non-whitespace character at pos 5 of input"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.shown) << c.text;
    EXPECT_EQ(Show(CallNative(JSON_Parse, nullptr)),
              "throws SyntaxError: JSON.parse - unexpected non-whitespace character at pos 0 of input")
        << "no argument reads undefined";
}

TEST_F(JsonParse, ObjectsHoldTheirMembers) {
    const ScriptValue parsed =
        CallNative(JSON_Parse, nullptr, {Text("{\"a\": [true, {\"b\": \"c\"}], \"a\": 2, \"d\": null}")});
    ASSERT_EQ(ValueKind(&parsed), VALUE_OBJECT);
    EXPECT_EQ(Show(Get(parsed.obj, "a")), "2") << "a repeated key keeps the later value";
    EXPECT_EQ(Show(Get(parsed.obj, "d")), "undefined");
    const ScriptValue nested = CallNative(JSON_Parse, nullptr, {Text("[{\"b\": [\"c\"]}]")});
    // An array element is read as a property named by its index.
    const ScriptValue first = Get(nested.obj, "0");
    EXPECT_EQ(Show(Get(first.obj, "b")), "[\"c\"]");
}

TEST_F(JsonParse, TheJsonObjectIsInstalled) {
    QQObjectBase* json = Get(GlobalObject, "JSON").obj;
    ASSERT_NE(json, nullptr);
    EXPECT_STREQ(json->className, "JSON");
    EXPECT_EQ(Show(Call(json, "parse", nullptr, {Text("[7]")})), "[7]");
    const ScriptValue text = Call(json, "stringify", nullptr, {Real(7)});
    EXPECT_EQ(ValueKind(&text), VALUE_STRING);
}

} // namespace
