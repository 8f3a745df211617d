#pragma once
// The value as compiled game code uses it: vel::Value owns what it holds and applies the script
// language's rules through operators, so a line of game code reads like the script line it came from:
//
//     vel::Value hp = 3;                   // the number 3
//     hp -= damage;                        // the kind of the left operand decides the result
//     if (hp <= 0) ...                     // comparison within the comparison epsilon
//     if (alive) ...                       // truth: a number above 0.5
//     if (vel::And(left) && x > 0) ...     // an operand of and/or: its integer part is at least 1
//     vel::Value title = name + " (" + level_text + ")";   // concatenation of strings
//     list[i] = 0;  grid(i, j) += 1;       // elements; a[i, j] is grid(i, j)
//     vel::Value half = vel::Div(n, 2);    // n div 2;  n % 2 is n mod 2
//
// Numbers and int32 operands take inline paths; every other kind, and every error, goes through the
// operations of ValueArithmetic.h and ValueOperators.h. A vel::Value has the layout of ScriptValue. It
// must not be copied bitwise into a plain ScriptValue (that skips the reference counts); use ValueAssign.
//
// The out-of-line operations never see a value's own address: they work on a copy of its bits, which
// is written back after (OnBits). So no local vel::Value has its address taken and the compiler keeps
// it in registers; the owner mark of an array travels in the bits, so the copy acts as the value would.
// Code that hands a value to an out-of-line function does the same: OnBits, never the value's address.

#include "Value/ScriptValue.h"
#include "Value/ValueArithmetic.h"
#include "Value/ValueConversion.h"
#include "Value/ValueOperators.h"
#include "Value/Value_Compare.h"
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vel {

class Element;

// A value's flags and kind travel as one integer word, flags first, read and written whole (the
// compiler joins the two stores of ValueSetReal into one as well). A read of the kind alone from the
// upper half of a whole write, or a whole read of two narrow writes, is not forwarded from the store:
// it waits for the write to reach the cache, several times the cost of the operation around it. So the
// kind is taken from a whole read, which the compiler would otherwise narrow to the kind's half.
inline uint64_t TagOf(const ScriptValue& value) {
    uint64_t tag;
    std::memcpy(&tag, &value.flags, sizeof tag);
    if (!__builtin_constant_p(tag)) asm("" : "+r"(tag)); // read whole: no narrowed load
    return tag;
}
inline void SetTag(ScriptValue* value, uint64_t tag) {
    std::memcpy(&value->flags, &tag, sizeof tag);
}
inline uint64_t Tag(uint32_t flags, uint32_t kind) {
    return uint64_t(kind) << 32 | flags;
}
// The whole kind word (with its marks) and the kind it names.
inline uint32_t KindWord(const ScriptValue& value) {
    return uint32_t(TagOf(value) >> 32);
}
inline uint32_t KindOf(const ScriptValue& value) {
    return KindWord(value) & VALUE_KIND_MASK;
}
// The fast paths test the whole kind word: a marked value takes the general path, which masks it.
// Numbers are expected, so the compiler lays the other kinds' calls out of the way and keeps the numbers
// of a loop in registers rather than in memory around those calls.
inline bool IsNumber(const ScriptValue& value) {
    return __builtin_expect(KindWord(value) == VALUE_REAL, 1);
}
// Both operands numbers, in one test of the two kind words together.
inline bool BothNumbers(const ScriptValue& a, const ScriptValue& b) {
    return __builtin_expect(((TagOf(a) | TagOf(b)) >> 32) == VALUE_REAL, 1);
}
// Kinds 1 to 4 hold something to release (ValueIsReleasable from the whole word); a number, the usual
// case, is passed over in the one test of its kind word.
inline bool HoldsReleasable(const ScriptValue& value) {
    return !IsNumber(value) && ((KindWord(value) + 0xFFFFFF) & 0xFFFFFC) == 0;
}
inline bool IsInt32(const ScriptValue& value) {
    return KindWord(value) == VALUE_INT32;
}
inline int32_t WrapInt32(int64_t number) {
    return int32_t(uint32_t(uint64_t(number)));
}
// An int32 payload read and written as the whole 8-byte word, so the compiler can hold a value's payload
// as one register whatever kind it has.
inline int32_t Int32Bits(const ScriptValue& value) {
    return WrapInt32(value.i64);
}
inline void SetInt32Bits(ScriptValue* value, int32_t number) {
    value->i64 = int64_t(uint32_t(number));
}

// --- out-of-line operations on copies -------------------------------------------------------------

// Values are copied as their payload, read as the number it mostly is (so a number read for the fast
// path serves the copy too), and their tag word.
inline void CopyWords(ScriptValue* to, const ScriptValue& from) {
    to->real = from.real;
    SetTag(to, TagOf(from));
}
inline void SetNumber(ScriptValue* to, double real, uint32_t flags, uint32_t kind) {
    to->real = real;
    SetTag(to, Tag(flags, kind));
}
inline ScriptValue BitsOf(const ScriptValue& value) {
    ScriptValue bits;
    CopyWords(&bits, value);
    return bits;
}
// The bits of a value handed from one function to another (an argument, a result), payload and tag both
// as integer words. The receiver reads them right after they are stored, and a floating-point load waits
// several times longer for such a store than an integer one; the number goes into a floating-point
// register only where it is computed with.
inline ScriptValue WordsOf(const ScriptValue& value) {
    int64_t payload = value.i64;
    asm("" : "+r"(payload)); // an integer register, which the compiler would trade for a double's
    ScriptValue words;
    words.i64 = payload;
    SetTag(&words, TagOf(value));
    return words;
}
// The same as two plain integers, the way a call hands a value over in registers (a value itself, with
// its union, would go through memory on the way).
struct Words {
    int64_t payload;
    uint64_t tag;
};
inline Words ToWords(const ScriptValue& value) {
    return {value.i64, TagOf(value)};
}
inline ScriptValue FromWords(Words words) {
    ScriptValue value;
    value.i64 = words.payload;
    SetTag(&value, words.tag);
    return value;
}
static_assert(offsetof(ScriptValue, kind) == offsetof(ScriptValue, flags) + 4 &&
                  std::endian::native == std::endian::little,
              "the flags and kind words lie side by side, flags first in the integer word");

// Runs an out-of-line operation on a copy of the value's bits and writes them back, so the operation
// acts on the value as it would through its address, which stays private. The operations report their
// errors and return; none throws, and saying so spares the loops around them the unwinding paths that
// would keep their numbers in memory.
template <typename Operation>
[[gnu::always_inline]] inline auto OnBits(const ScriptValue& value, Operation operation) {
    ScriptValue& held = const_cast<ScriptValue&>(value);
    ScriptValue bits = BitsOf(held);
    auto run = [&]() noexcept { return operation(&bits); };
    if constexpr (std::is_void_v<decltype(run())>) {
        run();
        held = bits;
    } else {
        auto answer = run();
        held = bits;
        return answer;
    }
}
// The same for two operands; one value given twice is one copy, as it was one place.
template <typename Operation>
[[gnu::always_inline]] inline auto OnBits(const ScriptValue& a, const ScriptValue& b, Operation operation) {
    if (&a == &b) return OnBits(a, [&](ScriptValue* both) { return operation(both, both); });
    ScriptValue& heldA = const_cast<ScriptValue&>(a);
    ScriptValue& heldB = const_cast<ScriptValue&>(b);
    ScriptValue bitsA = BitsOf(heldA), bitsB = BitsOf(heldB);
    auto run = [&]() noexcept { return operation(&bitsA, &bitsB); };
    if constexpr (std::is_void_v<decltype(run())>) {
        run();
        heldA = bitsA;
        heldB = bitsB;
    } else {
        auto answer = run();
        heldA = bitsA;
        heldB = bitsB;
        return answer;
    }
}

// The words of a counted copy, from the words of a value: in and out in registers, so a caller that
// only needs it on a rare path keeps the words out of memory.
inline ScriptValue CountedWords(ScriptValue words) {
    ValueCopyHeld(&words);
    return words;
}

// Calls an out-of-line operation on a path the compiler is told is rare and throws nothing (the
// operations report their errors and return): a loop then saves its numbers around the call on that
// path alone and keeps them in registers on its own. The general paths of the number operators use it.
template <auto Operation, typename... Operands>
[[gnu::cold, gnu::noinline]] auto Rarely(Operands... operands) noexcept {
    return Operation(operands...);
}

// --- compound assignment on any holder (a value, a variable's cell, an array element) ----------------

inline void AddAssign(ScriptValue* left, const ScriptValue& right) {
    if (BothNumbers(*left, right))
        left->real += right.real;
    else if (IsInt32(*left) && IsInt32(right))
        SetInt32Bits(left, WrapInt32(int64_t(Int32Bits(*left)) + Int32Bits(right)));
    else
        OnBits(*left, right, [](ScriptValue* l, ScriptValue* r) { Rarely<ValueAddAssign>(l, r); });
}
inline void SubAssign(ScriptValue* left, const ScriptValue& right) {
    if (BothNumbers(*left, right))
        left->real -= right.real;
    else if (IsInt32(*left) && IsInt32(right))
        SetInt32Bits(left, WrapInt32(int64_t(Int32Bits(*left)) - Int32Bits(right)));
    else
        OnBits(*left, right, [](ScriptValue* l, ScriptValue* r) { Rarely<ValueSubAssign>(l, r); });
}
inline void MulAssign(ScriptValue* left, const ScriptValue& right) {
    if (BothNumbers(*left, right))
        left->real *= right.real;
    else
        OnBits(*left, right, [](ScriptValue* l, ScriptValue* r) { Rarely<ValueMulAssign>(l, r); });
}
inline void DivAssign(ScriptValue* left, const ScriptValue& right) {
    if (BothNumbers(*left, right))
        left->real /= right.real;
    else
        OnBits(*left, right, [](ScriptValue* l, ScriptValue* r) { Rarely<ValueDivAssign>(l, r); });
}
// With a number of the code on the right, which takes part as a number value.
template <void (*Assign)(ScriptValue*, const ScriptValue&)>
void AssignNumber(ScriptValue* left, double right) {
    ScriptValue number;
    ValueSetReal(&number, right);
    Assign(left, number);
}
inline void Increment(ScriptValue* value) {
    if (IsNumber(*value))
        value->real += 1;
    else
        OnBits(*value, Rarely<ValueIncrement, ScriptValue*>);
}
inline void Decrement(ScriptValue* value) {
    if (IsNumber(*value))
        value->real -= 1;
    else
        OnBits(*value, Rarely<ValueDecrement, ScriptValue*>);
}

// Stores into a holder without the general path of ValueAssign when neither the old content nor the
// new value holds anything to count; false leaves it to the general path.
inline bool StorePlain(ScriptValue* holder, const ScriptValue& source) {
    if (HoldsReleasable(*holder)) return false;
    if (!IsNumber(source) && (HoldsReleasable(source) || KindOf(source) == VALUE_OBJECT)) return false;
    CopyWords(holder, source);
    return true;
}

// Compound assignment, ++ and -- on what a holder type holds (a value, a variable's cell): Derived
// gives the holder through Raw().
template <typename Derived, typename Operand> class InPlaceOperators {
  public:
    Derived& operator+=(const Operand& right) { return Apply(AddAssign, right); }
    Derived& operator-=(const Operand& right) { return Apply(SubAssign, right); }
    Derived& operator*=(const Operand& right) { return Apply(MulAssign, right); }
    Derived& operator/=(const Operand& right) { return Apply(DivAssign, right); }
    Derived& operator+=(double right) { return ApplyNumber<AddAssign>(right); }
    Derived& operator-=(double right) { return ApplyNumber<SubAssign>(right); }
    Derived& operator*=(double right) { return ApplyNumber<MulAssign>(right); }
    Derived& operator/=(double right) { return ApplyNumber<DivAssign>(right); }
    Derived& operator+=(const Element& right) { return ApplyElement(AddAssign, right); }
    Derived& operator-=(const Element& right) { return ApplyElement(SubAssign, right); }
    Derived& operator*=(const Element& right) { return ApplyElement(MulAssign, right); }
    Derived& operator/=(const Element& right) { return ApplyElement(DivAssign, right); }
    Derived& operator++() { return Step(Increment); }
    Derived& operator--() { return Step(Decrement); }

  private:
    Derived& Self() { return *static_cast<Derived*>(this); }
    // A number element takes part where it lies; any other kind is read into a value first.
    Derived& ApplyElement(void (*assign)(ScriptValue*, const ScriptValue&), const Element& right);
    Derived& Apply(void (*assign)(ScriptValue*, const ScriptValue&), const Operand& right) {
        assign(Self().Raw(), right);
        return Self();
    }
    template <void (*Assign)(ScriptValue*, const ScriptValue&)> Derived& ApplyNumber(double right) {
        AssignNumber<Assign>(Self().Raw(), right);
        return Self();
    }
    Derived& Step(void (*step)(ScriptValue*)) {
        step(Self().Raw());
        return Self();
    }
};

// --- the value --------------------------------------------------------------------------------------

class Value : public ScriptValue, public InPlaceOperators<Value, Value> {
  public:
    Value() { ValueSetUndefined(this); }
    Value(double real) { ValueSetReal(this, real); }
    Value(int number) { ValueSetReal(this, number); } // script literals are numbers
    Value(const char* text) {
        ScriptValue made;
        ValueMakeString(&made, text);
        CopyWords(this, made);
    }
    Value(const ScriptValue& other) { Copy(other); }
    Value(const Value& other) : ScriptValue() { Copy(other); }
    Value(Value&& other) noexcept : ScriptValue() { Take(other); }
    // Inlined everywhere, also where an exception unwinds, so no path hands the value's address out.
    [[gnu::always_inline]] ~Value() { Drop(); }

    // Takes over what a plain value holds, with its references and owner mark.
    static Value Adopt(const ScriptValue& held) {
        Value value;
        CopyWords(&value, held);
        return value;
    }
    // Takes over a value a call handed back in registers. Its payload stays an integer, as it came: a
    // double would move it to a floating-point register only for it to be stored and loaded back.
    static Value Adopt(Words held) {
        Value value;
        int64_t payload = held.payload;
        asm("" : "+r"(payload));
        value.i64 = payload;
        SetTag(&value, held.tag);
        return value;
    }
    // A counted copy of a value given as its words (WordsOf).
    static Value CopyOfWords(ScriptValue words) {
        if (!IsNumber(words) && HoldsCounted(words)) words = Rarely<CountedWords>(words);
        return Adopt(words);
    }
    static Value FromInt32(int32_t number) {
        Value value;
        SetInt32Bits(&value, number);
        SetNumber(&value, value.real, 0, VALUE_INT32);
        return value;
    }
    static Value FromInt64(int64_t number) {
        Value value;
        value.i64 = number;
        SetTag(&value, Tag(0, VALUE_INT64));
        return value;
    }
    static Value FromBool(bool truth) {
        Value value;
        SetNumber(&value, truth ? 1.0 : 0.0, 0, VALUE_BOOL);
        return value;
    }
    // A number result that keeps the flags of the number operand it came from, as a copy of it would.
    // A number's kind word is 0, so its whole tag word is its flags: taken whole, from the register the
    // kind test read it into.
    static Value Number(double real, const ScriptValue& number) {
        Value value;
        value.real = real;
        SetTag(&value, TagOf(number));
        return value;
    }

    Value& operator=(const Value& other) { return Assign(other); }
    Value& operator=(const ScriptValue& other) { return Assign(other); }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            Drop();
            Take(other);
        }
        return *this;
    }

    // Conversions follow the value's kind; an array converts through its element 0 (made when missing).
    explicit operator bool() const { return IsNumber(*this) ? real > 0.5 : OnBits(*this, ValueToBool); }
    double Real() const { return IsNumber(*this) ? real : OnBits(*this, ValueToRealOther); }
    int32_t Int32() const {
        return IsNumber(*this) ? TruncateToInt32(real)
                               : OnBits(*this, [](ScriptValue* v) { return ValueToInt32(v); });
    }
    int64_t Int64() const {
        return OnBits(*this, [](ScriptValue* v) { return ValueToInt64(v); });
    }
    // The text of a string value; null for any other kind.
    const char* Text() const { return KindOf(*this) == VALUE_STRING && str ? str->text : nullptr; }
    uint32_t Kind() const { return KindOf(*this); }

    // Array elements: a[i], and a[i, j] as a(i, j). Reading a missing element is a run-time error; writing
    // grows the array and separates it from other holders unless this value owns it.
    template <typename Index> Element operator[](const Index& index);
    template <typename Row, typename Column> Element operator()(const Row& row, const Column& column);

    using InPlaceOperators::operator++;
    using InPlaceOperators::operator--;
    Value& operator%=(const Value& right);
    Value& operator&=(const Value& right);
    Value& operator|=(const Value& right);
    Value& operator^=(const Value& right);

    Value operator++(int) {
        Value before(*this);
        Increment(this);
        return before;
    }
    Value operator--(int) {
        Value before(*this);
        Decrement(this);
        return before;
    }

    // The value's own place, for the compound operators; hand it to no out-of-line code (use OnBits).
    ScriptValue* Raw() const { return const_cast<Value*>(this); }

  private:
    // Only strings, arrays, pointers and objects hold anything a copy counts.
    static bool HoldsCounted(const ScriptValue& value) {
        uint32_t kind = KindOf(value);
        return kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_PTR || kind == VALUE_OBJECT;
    }
    void Copy(const ScriptValue& other) {
        CopyWords(this, other);
        if (HoldsCounted(other)) OnBits(*this, ValueCopyHeld);
    }
    // Moves the other value here, owner mark and all.
    void Take(Value& other) {
        CopyWords(this, other);
        ValueSetUndefined(&other);
    }
    [[gnu::always_inline]] void Drop() {
        if (__builtin_expect(HoldsReleasable(*this), 0)) Rarely<ValueReleaseBits>(ScriptValue(*this));
    }
    Value& Assign(const ScriptValue& other) {
        if (!StorePlain(this, other))
            OnBits(*this, other, [](ScriptValue* to, ScriptValue* from) { ValueAssign(to, from); });
        return *this;
    }
};
static_assert(sizeof(Value) == sizeof(ScriptValue), "a value passes wherever a ScriptValue does");

// --- array elements ---------------------------------------------------------------------------------

// The flat index of a[i] and a[i, j]: a real index is truncated towards zero.
inline int32_t FlatIndex(int32_t index) {
    return index;
}
inline int32_t FlatIndex(double index) {
    return TruncateToInt32(index);
}
inline int32_t FlatIndex(const Value& index) {
    return IsNumber(index) ? TruncateToInt32(index.real) : index.Int32();
}
template <typename Row, typename Column> int32_t FlatIndex(const Row& row, const Column& column) {
    return WrapInt32(int64_t(FlatIndex(row)) * ARRAY_ROW_STRIDE + FlatIndex(column));
}

// The row and column of a flat index that is not negative (unsigned division is the shorter one).
inline int32_t RowOf(int32_t index) {
    return int32_t(uint32_t(index) / ARRAY_ROW_STRIDE);
}
inline int32_t ColumnOf(int32_t index) {
    return int32_t(uint32_t(index) % ARRAY_ROW_STRIDE);
}

// The element a value holds at a flat index when it is there and the value may write it in place
// (it owns the array); null otherwise, for the general path.
inline ScriptValue* OwnedElement(ScriptValue* array, int32_t index) {
    // Kind, record and mark are tested apart: tested together, the compiler joins the kind and flags
    // words into one read, which stalls on a value whose words were just written one by one.
    if (array->kind != VALUE_ARRAY || !array->arr || index < 0) return nullptr;
    if (!(array->flags & VALUE_FLAG_ARRAY_OWNER)) return nullptr;
    ArrayRecord* record = array->arr;
    int32_t row = RowOf(index), column = ColumnOf(index);
    if (row >= record->rowCount) return nullptr;
    ArrayRow& line = record->rows[row];
    if (column < line.length) return &line.values[column];
    // Appending within the row's spare values: the new element starts as the number 0.
    if (column == line.length && column < line.capacity) {
        ScriptValue* element = &line.values[line.length++];
        ValueSetReal(element, 0);
        return element;
    }
    return nullptr;
}

// One element of an array a value or a variable holds: reading it is the element's value, assigning to
// it writes the element, compound assignment changes it in place.
class Element {
  public:
    Element(ScriptValue* array, int32_t index) : array_(array), index_(index) {}

    operator Value() const {
        return Reading([](ScriptValue* element) { return Value(*element); });
    }
    Element& operator=(const Value& value) {
        ScriptValue* element = OwnedElement(array_, index_);
        if (!element || !StorePlain(element, value)) {
            int32_t index = index_;
            OnBits(*array_, value,
                   [index](ScriptValue* array, ScriptValue* source) { ValueArraySet(array, source, index); });
        }
        return *this;
    }
    Element& operator=(const Element& other) { return *this = Value(other); }

    Element& operator+=(const Value& right) { return Change(AddAssign, right); }
    Element& operator-=(const Value& right) { return Change(SubAssign, right); }
    Element& operator*=(const Value& right) { return Change(MulAssign, right); }
    Element& operator/=(const Value& right) { return Change(DivAssign, right); }
    Element& operator++() {
        if (ScriptValue* element = Writable()) Increment(element);
        return *this;
    }
    Element& operator--() {
        if (ScriptValue* element = Writable()) Decrement(element);
        return *this;
    }

    explicit operator bool() const {
        return Reading([](ScriptValue* element) { return ValueToBool(element); });
    }
    // The element when it is there to read without claiming or reporting anything; null otherwise.
    const ScriptValue* Present() const {
        // Only an array with an owner is read without claiming; a value marked as owner has one.
        if (array_->kind == VALUE_ARRAY && array_->arr && index_ >= 0 &&
            ((array_->flags & VALUE_FLAG_ARRAY_OWNER) || array_->arr->owned)) {
            ArrayRecord* record = array_->arr;
            int32_t row = RowOf(index_), column = ColumnOf(index_);
            if (row < record->rowCount && column < record->rows[row].length)
                return &record->rows[row].values[column];
        }
        return nullptr;
    }
    double Real() const {
        return Reading([](ScriptValue* element) { return ValueToReal(element); });
    }
    int32_t Int32() const {
        return Reading([](ScriptValue* element) { return ValueToInt32(element); });
    }
    const char* Text() const {
        return Reading([](ScriptValue* element) { return ValueGetStringText(element); });
    }
    uint32_t Kind() const {
        return Reading([](ScriptValue* element) { return ValueKind(element); });
    }

  private:
    // Reads the element; a missing one is a run-time error (then the number 0). The reading runs while
    // the element is at hand, which for a holder that is no array is a copy of the holder.
    template <typename Read> auto Reading(Read read) const -> decltype(read(nullptr)) {
        if (const ScriptValue* element = Present()) return read(const_cast<ScriptValue*>(element));
        int32_t index = index_;
        return OnBits(*array_,
                      [&read, index](ScriptValue* array) { return read(ValueArrayRead(array, index)); });
    }
    // The element for writing in place: made when missing, separated from other holders first.
    ScriptValue* Writable() const {
        if (ScriptValue* element = OwnedElement(array_, index_)) return element;
        int32_t index = index_;
        return OnBits(*array_, [index](ScriptValue* array) { return ValueArrayElementRef(array, index); });
    }
    Element& Change(void (*assign)(ScriptValue*, const ScriptValue&), const Value& right) {
        Value held(right); // the right operand may be an element that the write moves
        if (ScriptValue* element = Writable()) assign(element, held);
        return *this;
    }

    ScriptValue* array_;
    int32_t index_;
};

template <typename Derived, typename Operand>
Derived& InPlaceOperators<Derived, Operand>::ApplyElement(void (*assign)(ScriptValue*, const ScriptValue&),
                                                          const Element& right) {
    const ScriptValue* element = right.Present();
    if (element && IsNumber(*element) && IsNumber(*Self().Raw())) {
        assign(Self().Raw(), *element);
        return Self();
    }
    return Apply(assign, Value(right));
}

template <typename Index> Element Value::operator[](const Index& index) {
    return Element(this, FlatIndex(index));
}
template <typename Row, typename Column> Element Value::operator()(const Row& row, const Column& column) {
    return Element(this, FlatIndex(row, column));
}

// --- arithmetic ---------------------------------------------------------------------------------------

// A value an out-of-line operation builds on uninitialised storage (a result handed over: WordsOf).
template <typename Build> [[gnu::always_inline]] inline Value Built(Build build) {
    ScriptValue result;
    ValueSetUndefined(&result);
    build(&result);
    return Value::Adopt(WordsOf(result));
}

// A value from an out-of-line two-operand operation; a value operand takes part through its bits, a
// number of the code as it is.
template <typename Operation>
[[gnu::always_inline]] inline Value Compute(Operation operation, const Value& left, const Value& right) {
    return OnBits(left, right, [operation](ScriptValue* a, ScriptValue* b) {
        return Built([&](ScriptValue* result) { operation(result, a, b); });
    });
}
template <typename Operation, typename Number>
requires std::is_arithmetic_v<Number>
[[gnu::always_inline]] inline Value Compute(Operation operation, const Value& left, Number right) {
    return OnBits(left, [operation, right](ScriptValue* a) {
        return Built([&](ScriptValue* result) { operation(result, a, right); });
    });
}
template <typename Operation, typename Number>
requires std::is_arithmetic_v<Number>
[[gnu::always_inline]] inline Value Compute(Operation operation, Number left, const Value& right) {
    return OnBits(right, [operation, left](ScriptValue* b) {
        return Built([&](ScriptValue* result) { operation(result, left, b); });
    });
}

[[gnu::always_inline]] inline Value operator+(const Value& a, const Value& b) {
    if (BothNumbers(a, b)) return Value::Number(a.real + b.real, a);
    if (IsInt32(a) && IsInt32(b)) return Value::FromInt32(WrapInt32(int64_t(Int32Bits(a)) + Int32Bits(b)));
    return Compute(ValueAdd, a, b);
}
[[gnu::always_inline]] inline Value operator+(const Value& a, int b) {
    if (IsNumber(a)) return Value::Number(a.real + b, a);
    return Compute(ValueAddInt, a, b);
}
[[gnu::always_inline]] inline Value operator+(const Value& a, double b) {
    if (IsNumber(a)) return Value::Number(a.real + b, a);
    return Compute(ValueAddReal, a, b);
}
[[gnu::always_inline]] inline Value operator+(int a, const Value& b) {
    if (IsNumber(b)) return Value(a + b.real);
    return Compute(IntAddValue, a, b);
}
[[gnu::always_inline]] inline Value operator+(double a, const Value& b) {
    if (IsNumber(b)) return Value(a + b.real);
    return Compute(RealAddValue, a, b);
}

[[gnu::always_inline]] inline Value operator-(const Value& a, const Value& b) {
    if (BothNumbers(a, b)) return Value::Number(a.real - b.real, a);
    if (IsInt32(a) && IsInt32(b)) return Value::FromInt32(WrapInt32(int64_t(Int32Bits(a)) - Int32Bits(b)));
    return Compute(ValueSub, a, b);
}
[[gnu::always_inline]] inline Value operator-(const Value& a, int b) {
    if (IsNumber(a)) return Value::Number(a.real - b, a);
    return Compute(ValueSubInt, a, b);
}
[[gnu::always_inline]] inline Value operator-(const Value& a, double b) {
    if (IsNumber(a)) return Value::Number(a.real - b, a);
    return a - Value(b);
}
[[gnu::always_inline]] inline Value operator-(int a, const Value& b) {
    if (IsNumber(b)) return Value(a - b.real);
    return Compute(IntSubValue, a, b);
}
[[gnu::always_inline]] inline Value operator-(double a, const Value& b) {
    if (IsNumber(b)) return Value(a - b.real);
    return Compute(RealSubValue, a, b);
}

[[gnu::always_inline]] inline Value operator*(const Value& a, const Value& b) {
    if (BothNumbers(a, b)) return Value::Number(a.real * b.real, a);
    if (IsInt32(a) && IsInt32(b)) return Value::FromInt32(WrapInt32(int64_t(Int32Bits(a)) * Int32Bits(b)));
    return Compute(ValueMul, a, b);
}
[[gnu::always_inline]] inline Value operator*(const Value& a, int b) {
    if (IsNumber(a)) return Value::Number(a.real * b, a);
    return Compute(ValueMulInt, a, b);
}
[[gnu::always_inline]] inline Value operator*(const Value& a, double b) {
    if (IsNumber(a)) return Value::Number(a.real * b, a);
    return Compute(ValueMulReal, a, b);
}
[[gnu::always_inline]] inline Value operator*(int a, const Value& b) {
    if (IsNumber(b)) return Value(a * b.real);
    return Compute(IntMulValue, a, b);
}
[[gnu::always_inline]] inline Value operator*(double a, const Value& b) {
    if (IsNumber(b)) return Value(a * b.real);
    return Compute(RealMulValue, a, b);
}

[[gnu::always_inline]] inline Value operator/(const Value& a, const Value& b) {
    if (BothNumbers(a, b)) return Value::Number(a.real / b.real, a);
    return Compute(ValueDiv, a, b);
}
[[gnu::always_inline]] inline Value operator/(const Value& a, double b) {
    if (IsNumber(a)) return Value::Number(a.real / b, a);
    return Compute(ValueDivReal, a, b);
}
[[gnu::always_inline]] inline Value operator/(const Value& a, int b) {
    return a / double(b);
}
[[gnu::always_inline]] inline Value operator/(int a, const Value& b) {
    return Value(a) / b;
}
[[gnu::always_inline]] inline Value operator/(double a, const Value& b) {
    return Value(a) / b;
}

// `mod`: the remainder with the sign of the left operand; a divisor below 1e-10 in size is refused.
// Whole numbers take the integer remainder inline; everything else is one general call.
inline Value operator%(const Value& a, const Value& b) {
    double remainder;
    if (BothNumbers(a, b) && WholeRemainder(a.real, b.real, &remainder)) return Value(remainder);
    return Compute(ValueMod, a, b);
}
inline Value operator%(const Value& a, double b) {
    double remainder;
    if (IsNumber(a) && WholeRemainder(a.real, b, &remainder)) return Value(remainder);
    return a % Value(b);
}
inline Value operator%(const Value& a, int b) {
    return a % double(b);
}
// `div`: the quotient of both operands truncated to whole numbers, itself truncated towards zero; a
// divisor below 1 in size is refused.
inline Value Div(const Value& a, const Value& b) {
    if (BothNumbers(a, b) && std::fabs(a.real) < 4e18 && std::fabs(b.real) >= 1 && std::fabs(b.real) < 4e18)
        return Value(double(int64_t(a.real) / int64_t(b.real)));
    return Compute(ValueIntDiv, a, b);
}

[[gnu::always_inline]] inline Value operator-(const Value& a) {
    Value result(a);
    if (IsNumber(result))
        result.real = -result.real;
    else
        OnBits(result, ValueNegate);
    return result;
}
inline Value operator~(const Value& a) {
    Value result(a);
    OnBits(result, ValueBitNot);
    return result;
}
inline Value operator&(const Value& a, const Value& b) {
    return Compute(ValueBitAnd, a, b);
}
inline Value operator|(const Value& a, const Value& b) {
    return Compute(ValueBitOr, a, b);
}
inline Value operator^(const Value& a, const Value& b) {
    return Compute(ValueBitXor, a, b);
}
inline Value operator<<(const Value& a, const Value& b) {
    return Compute(ValueShiftLeft, a, b);
}
inline Value operator>>(const Value& a, const Value& b) {
    return Compute(ValueShiftRight, a, b);
}

inline Value& Value::operator%=(const Value& right) {
    return *this = *this % right;
}
inline Value& Value::operator&=(const Value& right) {
    return *this = *this & right;
}
inline Value& Value::operator|=(const Value& right) {
    return *this = *this | right;
}
inline Value& Value::operator^=(const Value& right) {
    return *this = *this ^ right;
}

// --- and, or, xor -------------------------------------------------------------------------------------

inline bool Truth(const Value& operand, const char* operatorName, const char* side) {
    return OnBits(operand, [=](ScriptValue* bits) { return ValueLogicalTruth(bits, operatorName, side); });
}

// An operand of `and` and `or`: true when its integer part is at least 1 (0.6 is true on its own but
// false here). Written with C++'s && and ||, so the right operand runs only when the script's would:
// `a and b` is `vel::And(a) && vel::And(b)`; a comparison is already a truth and needs no wrapper.
inline bool And(const Value& operand) {
    return IsNumber(operand) ? operand.real >= 1.0 : Truth(operand, "DoAnd", "::");
}
inline bool Or(const Value& operand) {
    return IsNumber(operand) ? operand.real >= 1.0 : Truth(operand, "DoOr", "::");
}
inline bool Xor(const Value& a, const Value& b) {
    bool right = Truth(b, "DoXor", ":1:");
    return Truth(a, "DoXor", ":2:") != right;
}

// --- comparison ---------------------------------------------------------------------------------------

// Numbers compare within the comparison epsilon; other kinds in the order Value_Compare gives.
inline int32_t CompareNumbers(double a, double b) {
    double difference = a - b;
    if (std::fabs(difference) <= ComparisonEpsilon) return 0;
    return difference < 0 ? -1 : 1; // a NaN difference gives 1
}
// Any comparison but of two numbers, out of line and out of the loops' way: a call on the path a loop
// takes keeps its numbers in memory, a rare call that throws nothing does not (they are saved around it
// on its own path). The comparison only reads its operands, so they go as bits.
[[gnu::cold]] int32_t CompareOtherKinds(ScriptValue a, ScriptValue b) noexcept;
inline int32_t Compare(const Value& a, const Value& b) {
    if (BothNumbers(a, b)) return CompareNumbers(a.real, b.real);
    return CompareOtherKinds(BitsOf(a), BitsOf(b));
}
inline int32_t Compare(const Value& a, double b) {
    if (IsNumber(a)) return CompareNumbers(a.real, b);
    return Compare(a, Value(b));
}
inline int32_t Compare(double a, const Value& b) {
    if (IsNumber(b)) return CompareNumbers(a, b.real);
    return Compare(Value(a), b);
}

// Two numbers compare in one subtraction held against the epsilon (always above 0): `a op b` is
// `numbers(a, b, epsilon)`, with a NaN difference counting as greater, as in CompareNumbers. a < b is
// b - a above the epsilon: a difference taken the other way round is exactly its negation.
#define VEL_COMPARISON(op, numbers)                                                                          \
    [[gnu::always_inline]] inline bool operator op(const Value& a, const Value& b) {                         \
        if (BothNumbers(a, b)) return numbers(a.real, b.real, ComparisonEpsilon);                            \
        return Compare(a, b) op 0;                                                                           \
    }                                                                                                        \
    [[gnu::always_inline]] inline bool operator op(const Value& a, double b) {                               \
        if (IsNumber(a)) return numbers(a.real, b, ComparisonEpsilon);                                       \
        return Compare(a, b) op 0;                                                                           \
    }                                                                                                        \
    inline bool operator op(const Value& a, int b) {                                                         \
        return a op double(b);                                                                               \
    }                                                                                                        \
    [[gnu::always_inline]] inline bool operator op(double a, const Value& b) {                               \
        if (IsNumber(b)) return numbers(a, b.real, ComparisonEpsilon);                                       \
        return Compare(a, b) op 0;                                                                           \
    }                                                                                                        \
    inline bool operator op(int a, const Value& b) {                                                         \
        return double(a) op b;                                                                               \
    }
inline bool EqualNumbers(double a, double b, double epsilon) {
    return std::fabs(a - b) <= epsilon;
}
inline bool UnequalNumbers(double a, double b, double epsilon) {
    return !(std::fabs(a - b) <= epsilon);
}
inline bool LessNumbers(double a, double b, double epsilon) {
    return b - a > epsilon;
}
inline bool LessOrEqualNumbers(double a, double b, double epsilon) {
    return a - b <= epsilon;
}
inline bool GreaterNumbers(double a, double b, double epsilon) {
    return !(a - b <= epsilon);
}
inline bool GreaterOrEqualNumbers(double a, double b, double epsilon) {
    return !(b - a > epsilon);
}
VEL_COMPARISON(==, EqualNumbers)
VEL_COMPARISON(!=, UnequalNumbers)
VEL_COMPARISON(<, LessNumbers)
VEL_COMPARISON(<=, LessOrEqualNumbers)
VEL_COMPARISON(>, GreaterNumbers)
VEL_COMPARISON(>=, GreaterOrEqualNumbers)
#undef VEL_COMPARISON

} // namespace vel
