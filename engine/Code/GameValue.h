#pragma once
// The value as compiled game code uses it: vel::Value owns what it holds and applies the script
// language's rules through operators, so a line of game code reads like the script line it came from:
//
//     vel::Value hp = 3;                   // the number 3
//     hp -= damage;                        // the kind of the left operand decides the result
//     if (hp <= 0) ...                     // comparison within the comparison epsilon
//     if (alive) ...                       // truth: a number above 0.5
//     vel::Value title = name + " (" + level_text + ")";   // concatenation of strings
//
// A vel::Value has the layout of ScriptValue and passes wherever a ScriptValue* is expected. It must not
// be copied bitwise into a plain ScriptValue (that skips the reference counts); use ValueAssign.

#include "Code/ScriptValue.h"
#include "Code/ValueArithmetic.h"
#include "Code/ValueConversion.h"
#include "Code/Value_Compare.h"
#include <cstdint>

namespace vel {

class Value : public ScriptValue {
  public:
    Value() { ValueSetUndefined(this); }
    Value(double real) { ValueSetReal(this, real); }
    Value(int number) { ValueSetReal(this, number); } // script literals are numbers
    Value(const char* text) { ValueMakeString(this, text); }
    Value(const ScriptValue& other) { ValueCopy(this, &other); }
    Value(const Value& other) : ScriptValue() { ValueCopy(this, &other); }
    Value(Value&& other) noexcept : ScriptValue() { ValueMove(this, &other); }
    ~Value() { ValueRelease(this); }

    static Value FromInt32(int32_t number) {
        Value value;
        value.i32 = number;
        value.kind = VALUE_INT32;
        return value;
    }
    static Value FromInt64(int64_t number) {
        Value value;
        value.i64 = number;
        value.kind = VALUE_INT64;
        return value;
    }
    static Value FromBool(bool truth) {
        Value value(truth ? 1.0 : 0.0);
        value.kind = VALUE_BOOL;
        return value;
    }

    Value& operator=(const Value& other) {
        ValueAssign(this, &other);
        return *this;
    }
    Value& operator=(const ScriptValue& other) {
        ValueAssign(this, &other);
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            ValueRelease(this);
            ValueMove(this, &other);
        }
        return *this;
    }

    // Conversions follow the value's kind; an array converts through its element 0 (made when missing).
    explicit operator bool() const { return ValueToBool(Raw()); }
    double Real() const { return ValueToReal(Raw()); }
    int32_t Int32() const { return ValueToInt32(Raw()); }
    int64_t Int64() const { return ValueToInt64(Raw()); }
    // The text of a string value; null for any other kind.
    const char* Text() const { return ValueGetStringText(this); }
    uint32_t Kind() const { return ValueKind(this); }

    // Array elements by flat index (row * 32000 + column). Reading a missing element is a run-time error;
    // writing grows the array and separates it from other holders unless this value owns it.
    Value Get(int32_t index) { return Value(*ValueArrayRead(this, index)); }
    void Set(int32_t index, const Value& element) { ValueArraySet(this, &element, index); }

    Value& operator+=(const Value& right) { return Compound(ValueAddAssign, right); }
    Value& operator-=(const Value& right) { return Compound(ValueSubAssign, right); }
    Value& operator*=(const Value& right) { return Compound(ValueMulAssign, right); }
    Value& operator/=(const Value& right) { return Compound(ValueDivAssign, right); }

    // Conversions may make element 0 of an array, so they work on the held value even through const.
    ScriptValue* Raw() const { return const_cast<Value*>(this); }

  private:
    Value& Compound(ScriptValue* (*assign)(ScriptValue*, ScriptValue*), const Value& right) {
        assign(this, right.Raw());
        return *this;
    }
};

// Builds a value from a two-operand operation on uninitialised storage.
template <typename Operation, typename Left, typename Right>
Value Compute(Operation operation, const Left& left, const Right& right) {
    Value result;
    operation(&result, left, right);
    return result;
}

inline Value operator+(const Value& a, const Value& b) {
    return Compute(ValueAdd, &a, b.Raw());
}
inline Value operator+(const Value& a, int b) {
    return Compute(ValueAddInt, &a, b);
}
inline Value operator+(const Value& a, double b) {
    return Compute(ValueAddReal, &a, b);
}
inline Value operator+(int a, const Value& b) {
    return Compute(IntAddValue, a, &b);
}
inline Value operator+(double a, const Value& b) {
    return Compute(RealAddValue, a, &b);
}

inline Value operator-(const Value& a, const Value& b) {
    return Compute(ValueSub, &a, b.Raw());
}
inline Value operator-(const Value& a, int b) {
    return Compute(ValueSubInt, &a, b);
}
inline Value operator-(const Value& a, double b) {
    return a - Value(b);
}
inline Value operator-(int a, const Value& b) {
    return Compute(IntSubValue, a, &b);
}
inline Value operator-(double a, const Value& b) {
    return Compute(RealSubValue, a, &b);
}

inline Value operator*(const Value& a, const Value& b) {
    return Compute(ValueMul, &a, b.Raw());
}
inline Value operator*(const Value& a, int b) {
    return Compute(ValueMulInt, &a, b);
}
inline Value operator*(const Value& a, double b) {
    return Compute(ValueMulReal, &a, b);
}
inline Value operator*(int a, const Value& b) {
    return Compute(IntMulValue, a, &b);
}
inline Value operator*(double a, const Value& b) {
    return Compute(RealMulValue, a, &b);
}

inline Value operator/(const Value& a, const Value& b) {
    return Compute(ValueDiv, &a, b.Raw());
}
inline Value operator/(const Value& a, int b) {
    return Compute(ValueDivReal, &a, double(b));
}
inline Value operator/(const Value& a, double b) {
    return Compute(ValueDivReal, &a, b);
}
inline Value operator/(int a, const Value& b) {
    return Value(a) / b;
}
inline Value operator/(double a, const Value& b) {
    return Value(a) / b;
}

// Comparisons within the comparison epsilon, in the order Value_Compare gives across kinds.
inline int32_t Compare(const Value& a, const Value& b) {
    return Value_Compare(&a, &b, ComparisonEpsilon);
}
inline bool operator==(const Value& a, const Value& b) {
    return Compare(a, b) == 0;
}
inline bool operator!=(const Value& a, const Value& b) {
    return Compare(a, b) != 0;
}
inline bool operator<(const Value& a, const Value& b) {
    return Compare(a, b) < 0;
}
inline bool operator<=(const Value& a, const Value& b) {
    return Compare(a, b) <= 0;
}
inline bool operator>(const Value& a, const Value& b) {
    return Compare(a, b) > 0;
}
inline bool operator>=(const Value& a, const Value& b) {
    return Compare(a, b) >= 0;
}

} // namespace vel
