#include "Code/GameValue.h"
#include "tests/support/RuntimeErrorCapture.h"
#include <gtest/gtest.h>
#include <utility>

namespace {

using vel::Value;

TEST(GameValue, ArithmeticFollowsTheLeftOperand) {
    Value hp = 3;
    hp -= 1;
    hp = hp * 2 + 0.5;
    EXPECT_EQ(hp.Kind(), VALUE_REAL);
    EXPECT_EQ(hp.Real(), 4.5);
    Value count = Value::FromInt32(7);
    EXPECT_EQ((count + 2.9).Kind(), VALUE_INT32);
    EXPECT_EQ((count + 2.9).Int32(), 9);
    EXPECT_EQ((count * 2).Kind(), VALUE_REAL); // a constant on the right of * turns it into a number
    EXPECT_EQ((count / Value::FromInt32(2)).Int32(), 3);
    EXPECT_EQ((count / 2).Real(), 3.5);
    EXPECT_EQ((10 - count).Real(), 3);
    EXPECT_EQ((1 / Value(4)).Real(), 0.25);
    Value undefined;
    EXPECT_EQ((undefined + 1).Kind(), VALUE_UNDEFINED);
}

TEST(GameValue, TruthIsANumberAboveOneHalf) {
    EXPECT_FALSE(Value(0.5));
    EXPECT_TRUE(Value(0.51));
    EXPECT_FALSE(Value::FromInt32(-1));
    EXPECT_TRUE(Value::FromBool(true));
    EXPECT_FALSE(Value());
    EXPECT_TRUE(Value("1"));
}

TEST(GameValue, ComparisonsUseTheEpsilonAndTheKindOrder) {
    Value third = 1.0 / 3.0;
    EXPECT_TRUE(third * 3 == 1);
    EXPECT_TRUE(Value(1) < Value(1.0001));
    EXPECT_TRUE(Value(5) >= Value::FromInt64(5));
    EXPECT_TRUE(Value(2) < "text");
    EXPECT_TRUE(Value("apple") < Value("apples"));
    EXPECT_TRUE(Value("abc") == "abc");
    EXPECT_TRUE(Value("abc") != Value());
}

TEST(GameValue, StringsConcatenateAndRefuseNumbers) {
    Value name = "Bris";
    Value level = "3";
    Value title = name + "ella (" + level + ")";
    EXPECT_STREQ(title.Text(), "Brisella (3)");
    RuntimeErrorCapture errors;
    Value sum = name + 1;
    EXPECT_EQ(errors.Text(), "unable to add a number to string");
    EXPECT_STREQ(sum.Text(), "Bris");
}

TEST(GameValue, ArraysCopyOnWriteThroughValuesToo) {
    Value a;
    a[0] = 1;
    Value b = a; // shares; a owns
    b[0] = 2;    // b separates
    EXPECT_EQ(a[0].Real(), 1);
    EXPECT_EQ(b[0].Real(), 2);
    Value c = a;
    a[0] = 3; // the owner writes for c as well
    EXPECT_EQ(c[0].Real(), 3);

    Value moved = std::move(a); // ownership follows the move
    EXPECT_EQ(moved.arr->owner, static_cast<ScriptValue*>(&moved));
    EXPECT_EQ(a.Kind(), VALUE_UNDEFINED);
    moved = std::move(moved);
    EXPECT_EQ(moved[0].Real(), 3);
}

} // namespace
