#pragma once
// The layer that compiled game code is written against: the frame every game function opens (trace
// record, current line, self and other, script result), variables of self, other, the global object or
// a target number, calls of built-ins and scripts into fresh results, and `with` as a loop. Together
// with vel::Value (GameValue.h) a game function reads like the script it came from, line for line:
//
//     VEL_SCRIPT(take_damage) {
//         vel::Frame f(__func__, self, other, result);
//         vel::Value amount = vel::Arg(argc, args, 0);
//         f.at(1), f[slot::hp] -= amount;
//         if (f.at(2), f[slot::hp] <= 0) f.call(fn::instance_destroy);
//         return f.at(3), f.ret(f[slot::hp]);
//     }
//
// game/STYLE.md is the full house style.

#include <cstdint>
#include <tuple>
#include <type_traits>
#include "Code/Code_Call.h"
#include "Value/GameReal.h"
#include "Code/GameValue.h"
#include "Value/ScriptTraceFrame.h"
#include "Object/Instance.h"
#include "Value/CompiledGameInfo.h"
#include "Script/Script_Main.h"

// The compiled functions, with the names the compiled-script table lists them under.
//
// A script is its direct entry, the one compiled code calls: the caller lends its arguments by value,
// the first two in registers and, when there are more, all of them as one array, and takes the result
// back in registers. The statements run in a body of the same name (the trace shows `__func__`),
// inlined into the entry, so the result and the first arguments stay in registers. The compiled-script
// table lists the runner's entry (vel::RunnerEntry, generated beside the table) instead, which takes the
// runner's pointers.
#define VEL_SCRIPT_ENTRY(name)                                                                               \
    vel::Words vel_Script_##name(CInstance* self, CInstance* other, vel::Words first, vel::Words second,     \
                                 int argc, const ScriptValue* all)
#define VEL_SCRIPT(name)                                                                                     \
    VEL_SCRIPT_ENTRY(name);                                                                                  \
    inline constexpr vel::ScriptFunction vel_ScriptEntry_##name = vel_Script_##name;                         \
    struct vel_ScriptBody_##name {                                                                           \
        [[gnu::always_inline]] static inline void vel_Script_##name(CInstance* self, CInstance* other,       \
                                                                    vel::ScriptResult result, int argc,      \
                                                                    vel::ScriptArgs args);                   \
        /* The script again, for a call from its own statements, which see the body's name first. */         \
        static vel::Words vel_Script_##name(CInstance* self, CInstance* other, vel::Words first,             \
                                            vel::Words second, int argc, const ScriptValue* all) {           \
            return vel_ScriptEntry_##name(self, other, first, second, argc, all);                            \
        }                                                                                                    \
    };                                                                                                       \
    VEL_SCRIPT_ENTRY(name) {                                                                                 \
        ScriptTraceFrame record;                                                                             \
        ScriptValue value;                                                                                   \
        vel_ScriptBody_##name::vel_Script_##name(self, other, vel::ScriptResult{&record, &value}, argc,      \
                                                 vel::ScriptArgs{first, second, all});                       \
        return vel::ToWords(value);                                                                          \
    }                                                                                                        \
    void vel_ScriptBody_##name::vel_Script_##name(CInstance* self, CInstance* other,                         \
                                                  vel::ScriptResult result, int argc, vel::ScriptArgs args)
#define VEL_EVENT(object, event, number)                                                                     \
    void vel_Object_##object##_##event##_##number(CInstance* self, CInstance* other)
#define VEL_ROOM_CREATION(room, number)                                                                      \
    void vel_RoomCC_##room##_##number##_Create(CInstance* self, CInstance* other)
#define VEL_GLOBAL_SCRIPT() void vel_GlobalScript_0(CInstance* self, CInstance* other)

// Runs the body once for every instance the target names, with the frame's (`f`) self that instance and
// other the instance that ran the statement; self and other come back on every way out (end, break,
// return).
#define VEL_WITH(target) VEL_WITH_AT(target, __LINE__)
#define VEL_WITH_AT(target, line) VEL_WITH_NAMED(target, vel_with_##line)
#define VEL_WITH_NAMED(target, name) for (vel::With name(f, (target)); name.Running(); name.Next())

namespace vel {

// A script's direct entry (VEL_SCRIPT): the caller lends the first two arguments (zero bits where it
// has fewer) and, with more than two, all argc of them as an array (else null); it takes the result's
// words.
using ScriptFunction = Words (*)(CInstance* self, CInstance* other, Words first, Words second, int argc,
                                 const ScriptValue* all);

// The arguments as a script's statements see them (vel::Arg).
struct ScriptArgs {
    Words first;
    Words second;
    const ScriptValue* all;
};

// Where a script's frame links its trace record and keeps its result: both belong to the script's entry,
// so the frame itself is never reached from outside and its self, other and result stay in registers.
struct ScriptResult {
    ScriptTraceFrame* record;
    ScriptValue* value;
};

// The slot of a declared variable: 0 to 129 globals, 130 to 439 instance variables (generated).
struct Slot {
    int32_t index;
};

// The array index that addresses a whole value.
constexpr int32_t WholeValue = ARRAY_INDEX_NONE;

// --- variables ----------------------------------------------------------------------------------------

// A declared variable's cell on an instance the code holds (self, other) or on the global object,
// looked up once. Reading it into a value is the variable read, assigning to it the variable write:
// the array owner rules of both hold, so a plain vel::Value is never the variable's own cell. Compound
// assignment, ++, -- and elements act on the cell in place.
class Ref : public InPlaceOperators<Ref, Value> {
  public:
    explicit Ref(ScriptValue* cell) : cell_(cell) {}
    Ref(const Ref&) = default;

    operator Value() const {
        // An array without an owner is claimed by the variable that is read.
        if (ValueKind(cell_) == VALUE_ARRAY && cell_->arr && !cell_->arr->owned) ValueClaimArray(cell_);
        return Value(*cell_);
    }
    Ref& operator=(const Value& value) {
        if (!StorePlain(cell_, value))
            OnBits(value, [this](ScriptValue* source) { ValueArraySet(cell_, source, WholeValue); });
        return *this;
    }
    Ref& operator=(const Ref& other) { return *this = Value(other); }

    template <typename Index> Element operator[](const Index& index) const {
        return Element(cell_, FlatIndex(index));
    }
    template <typename Row, typename Column> Element operator()(const Row& row, const Column& column) const {
        return Element(cell_, FlatIndex(row, column));
    }

    explicit operator bool() const { return IsNumber(*cell_) ? cell_->real > 0.5 : ValueToBool(cell_); }
    double Real() const { return ValueToReal(cell_); }
    int32_t Int32() const { return ValueToInt32(cell_); }
    const char* Text() const { return ValueGetStringText(cell_); }
    uint32_t Kind() const { return ValueKind(cell_); }
    ScriptValue* Raw() const { return cell_; }

  private:
    ScriptValue* cell_;
};

// A variable reached through the variable operations each time: a built-in variable (its getter and
// setter) or a variable of the instances a target number names. A read that finds nothing gives
// undefined and reports nothing; compound assignment reads, computes and writes back.
class AccessRef {
  public:
    enum Route { Builtin, TargetSlot, TargetBuiltin };
    AccessRef(Route route, CInstance* instance, int32_t target, int32_t id, int32_t index = WholeValue)
        : route_(route), instance_(instance), target_(target), id_(id), index_(index) {}

    operator Value() const { return Read(); }
    AccessRef& operator=(const Value& value) { return Write(value), *this; }
    AccessRef& operator=(const AccessRef& other) { return Write(other.Read()), *this; }

    AccessRef& operator+=(const Value& right) { return Change(AddAssign, right); }
    AccessRef& operator-=(const Value& right) { return Change(SubAssign, right); }
    AccessRef& operator*=(const Value& right) { return Change(MulAssign, right); }
    AccessRef& operator/=(const Value& right) { return Change(DivAssign, right); }
    AccessRef& operator++() { return Step(Increment); }
    AccessRef& operator--() { return Step(Decrement); }

    // One element of the variable (alarm[0], or an array a declared variable of a target holds).
    template <typename Index> AccessRef operator[](const Index& index) const {
        return AccessRef(route_, instance_, target_, id_, FlatIndex(index));
    }
    template <typename Row, typename Column>
    AccessRef operator()(const Row& row, const Column& column) const {
        return AccessRef(route_, instance_, target_, id_, FlatIndex(row, column));
    }

    explicit operator bool() const { return bool(Read()); }
    double Real() const { return Read().Real(); }
    int32_t Int32() const { return Read().Int32(); }
    uint32_t Kind() const { return Read().Kind(); }

    Value Read() const { return Value::Adopt(ReadBits()); }
    void Write(const Value& value) const {
        OnBits(value, [this](ScriptValue* bits) { WriteBits(bits); });
    }

  private:
    // Out of line, the read hands back plain bits and the write takes a copy's, so no value's own
    // address leaves the code that holds it.
    ScriptValue ReadBits() const;
    void WriteBits(ScriptValue* value) const;

    AccessRef& Change(void (*assign)(ScriptValue*, const ScriptValue&), const Value& right) {
        Value value = Read();
        assign(&value, right);
        Write(value);
        return *this;
    }

    AccessRef& Step(void (*step)(ScriptValue*)) {
        Value value = Read();
        step(&value);
        Write(value);
        return *this;
    }

    Route route_;
    CInstance* instance_;
    int32_t target_;
    int32_t id_;
    int32_t index_;
};

// A declared variable of an instance the code holds, or of the global object. A missing instance, or a
// slot outside the variable range, is a run-time error; the reference is then a scratch value.
[[gnu::cold]] ScriptValue* RefusedCell(QQObjectBase* object, Slot slot, const char* scope) noexcept;
// A slot the object keeps in its map away from its home entry, or has no cell for yet.
[[gnu::cold]] ScriptValue* MappedCell(QQObjectBase* object, Slot slot) noexcept;
// Instances and the global object keep their variables in the map, where a slot's cell mostly sits at
// its home entry; objects made with slot storage keep them in their slot array.
inline Ref Cell(QQObjectBase* object, Slot slot, const char* scope) {
    if (object && slot.index >= 0 && slot.index < object->slotCount) {
        if (object->slots && slot.index < object->slotCapacity) return Ref(&object->slots[slot.index]);
        if (object->propertyMap)
            if (void** cell = CHashMap_FindAtHome(object->propertyMap, slot.index)) [[likely]]
                return Ref(static_cast<ScriptValue*>(*cell));
        return Ref(MappedCell(object, slot));
    }
    return Ref(RefusedCell(object, slot, scope));
}
inline Ref Self(CInstance* instance, Slot slot) {
    return Cell(instance, slot, "instance");
}
inline Ref Global(Slot slot) {
    return Cell(GlobalObject, slot, "global object");
}
// A built-in variable by its bound id (x, image_index, alarm ...) on an instance the code holds.
AccessRef Builtin(CInstance* instance, const CompiledNameReference& variable);
// A target or script index as a number: a real is truncated towards zero.
inline int32_t TargetNumber(int32_t target) {
    return target;
}
inline int32_t TargetNumber(const Value& target) {
    return target.Int32();
}

// A variable of the instances a target number names (object index, instance id, all): the first
// eligible instance is read (undefined when there is none); a write reaches every instance named.
AccessRef Of(int32_t target, Slot slot);
AccessRef Of(int32_t target, const CompiledNameReference& variable);

// Argument i of a script, undefined beyond the count. A copy: the caller owns the arguments, and lends
// the script argc values.
inline Value Arg(int argc, const ScriptArgs& args, int32_t index) {
    if (index < 0 || index >= argc) [[unlikely]]
        return Value();
    // Copied out, never referenced, so the first two stay in the registers they came in.
    const ScriptValue given = index == 0   ? FromWords(args.first)
                              : index == 1 ? FromWords(args.second)
                                           : WordsOf(args.all[index]);
    return Value::CopyOfWords(given);
}

// --- calls --------------------------------------------------------------------------------------------

// One argument for the length of a call. A built-in may change what it is given (converting an array
// separates it first), so it gets counted copies of its own. A script only reads its arguments, so a
// value lends it a copy of its bits, uncounted; anything else (a number, a text, a reference) becomes a
// value for the call.
template <typename T> class CountedArgument {
  public:
    explicit CountedArgument(const T& source) : value_(source) {}
    ScriptValue* Get() { return &value_; }

  private:
    Value value_;
};
template <typename T> class ReadArgument : public CountedArgument<T> {
    using CountedArgument<T>::CountedArgument;
};
template <typename T>
requires std::is_base_of_v<ScriptValue, T>
class ReadArgument<T> {
  public:
    explicit ReadArgument(const ScriptValue& source) {
        bits_.i64 = source.i64;
        SetTag(&bits_, TagOf(source));
    }
    ScriptValue* Get() { return &bits_; }

  private:
    ScriptValue bits_;
};

// A number local lends its number as the bits of a number value.
template <> class ReadArgument<Real> {
  public:
    explicit ReadArgument(Real source) { SetNumber(&bits_, source.Number(), 0, VALUE_REAL); }
    ScriptValue* Get() { return &bits_; }

  private:
    ScriptValue bits_;
};

// Calls with the arguments as an array of pointers, keeping the caller's own values private. The result
// is always a fresh value.
template <template <typename> class Argument, typename Invoke, typename... Args>
[[gnu::always_inline]] inline Value CallWithArguments(Invoke invoke, const Args&... args) {
    std::tuple<Argument<std::decay_t<const Args&>>...> held(args...); // a literal text decays to const char*
    return std::apply(
        [&](auto&... argument) {
            ScriptValue* pointers[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {argument.Get()...};
            return Built([&](ScriptValue* result) {
                invoke(result, static_cast<int32_t>(sizeof...(Args)), pointers);
            });
        },
        held);
}

// A built-in (or a script the name bound to) by its bound function id.
void CallById(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc, int32_t id,
              ScriptValue** args);
template <typename... Args>
[[gnu::always_inline]] inline Value Call(CInstance* self, CInstance* other,
                                         const CompiledNameReference& function, const Args&... args) {
    return CallWithArguments<CountedArgument>(
        [&](ScriptValue* result, int32_t argc, ScriptValue** pointers) {
            CallById(self, other, result, argc, function.id, pointers);
        },
        args...);
}

// A script of the game, called directly: its arguments are lent by value, its result comes back in
// registers.
template <typename... Args>
[[gnu::always_inline]] inline Value Run(CInstance* self, CInstance* other, ScriptFunction script,
                                        const Args&... args) {
    constexpr int count = static_cast<int>(sizeof...(Args));
    std::tuple<ReadArgument<std::decay_t<const Args&>>...> held(args...);
    return std::apply(
        [&](auto&... argument) {
            if constexpr (count <= 2) {
                const ScriptValue given[2] = {*argument.Get()...}; // the rest zero bits
                return Value::Adopt(
                    script(self, other, ToWords(given[0]), ToWords(given[1]), count, nullptr));
            } else {
                const ScriptValue given[count] = {*argument.Get()...};
                return Value::Adopt(script(self, other, ToWords(given[0]), ToWords(given[1]), count, given));
            }
        },
        held);
}

// A script given the first argc of the arguments a script was given.
inline Words Forward(ScriptFunction script, CInstance* self, CInstance* other, int argc,
                     const ScriptArgs& args) {
    return script(self, other, args.first, args.second, argc, args.all);
}

// The runner's entry of a script (the compiled-script table's, for calls by index and from the engine):
// the values the runner's pointers name, lent as the direct entry takes them.
Words RunWithPointers(ScriptFunction script, CInstance* self, CInstance* other, int argc, ScriptValue** args);
template <ScriptFunction script>
void RunnerEntry(CInstance* self, CInstance* other, ScriptValue& result, int argc, ScriptValue** args) {
    result = FromWords(RunWithPointers(script, self, other, argc, args));
}

// script_execute(index, ...): the built-in's own worker, so the two cannot differ; a missing script is
// reported and gives undefined.
template <typename... Args>
[[gnu::always_inline]] inline Value Execute(CInstance* self, CInstance* other, const Value& scriptIndex,
                                            const Args&... args) {
    return CallWithArguments<ReadArgument>(
        [&](ScriptValue* result, int32_t argc, ScriptValue** pointers) {
            Script_Execute(self, other, result, TargetNumber(scriptIndex), argc, pointers);
        },
        args...);
}

// The script-by-index call of the transpiled modules: runs the script whose index the value holds; an
// index that names no script runs nothing and reports nothing (where script_execute reports it).
template <typename... Args>
[[gnu::always_inline]] inline Value RunIndex(CInstance* self, CInstance* other, const Value& scriptIndex,
                                             const Args&... args) {
    return CallWithArguments<ReadArgument>(
        [&](ScriptValue* result, int32_t argc, ScriptValue** pointers) {
            CallScriptByIndex(self, other, result, argc, TargetNumber(scriptIndex), pointers);
        },
        args...);
}

// A piece of a text the transpiled modules join: a string as it is; a value of any other kind adds
// nothing.
inline Value StringPiece(const Value& piece) {
    return piece.Kind() == VALUE_STRING ? piece : Value("");
}

// --- the frame ----------------------------------------------------------------------------------------

// What every compiled function opens first: links its trace record (name, current line) for its
// lifetime, holds self and other (VEL_WITH changes them in the frame) and makes a script's result the
// number 0. Its members are the script's own words: `f[slot::hp]` is `hp`, `f[var::x]` is `x`,
// `f.other(slot::hp)` is `other.hp`, `f.global(global::coins)` is `global.coins`, `f.of(target,
// slot::hp)` is `target.hp`; `f.call`, `f.run`, `f.execute` and `f.run_index` call with self and
// other. Self and other are held by value, so the function's own parameters stay out of memory and a
// call reads each once from the frame.
class Frame {
  public:
    Frame(const char* name, CInstance* self, CInstance* other, int32_t firstLine = 0)
        : Frame(&ownRecord_, name, self, other, firstLine) {}
    // A script's result is fresh storage of its entry, so the 0 is written without looking.
    Frame(const char* name, CInstance* self, CInstance* other, ScriptResult result, int32_t firstLine = 0)
        : Frame(result.record, name, self, other, firstLine) {
        result_ = result.value;
        SetNumber(result_, 0, 0, VALUE_REAL);
    }
    ~Frame() { *StackTraceHead = record_->previous; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The line of the statement that runs next, on that statement's own line: `f.at(3), hp -= 1;`.
    void at(int32_t line) { record_->line = line; }

    Ref operator[](Slot slot) const { return Self(self_, slot); }
    AccessRef operator[](const CompiledNameReference& variable) const { return Builtin(self_, variable); }
    Ref other(Slot slot) const { return Self(other_, slot); }
    AccessRef other(const CompiledNameReference& variable) const { return Builtin(other_, variable); }
    Ref global(Slot slot) const { return Global(slot); }
    AccessRef of(const Value& target, Slot slot) const { return Of(TargetNumber(target), slot); }
    AccessRef of(const Value& target, const CompiledNameReference& variable) const {
        return Of(TargetNumber(target), variable);
    }

    template <typename... Args>
    [[gnu::always_inline]] Value call(const CompiledNameReference& function, const Args&... args) const {
        return Call(self_, other_, function, args...);
    }
    template <typename... Args>
    [[gnu::always_inline]] Value run(ScriptFunction script, const Args&... args) const {
        return Run(self_, other_, script, args...);
    }
    template <typename... Args>
    [[gnu::always_inline]] Value execute(const Value& scriptIndex, const Args&... args) const {
        return Execute(self_, other_, scriptIndex, args...);
    }
    template <typename... Args>
    [[gnu::always_inline]] Value run_index(const Value& scriptIndex, const Args&... args) const {
        return RunIndex(self_, other_, scriptIndex, args...);
    }

    // A script's `return value`: `return f.ret(value);` (a script's frame only: events return nothing).
    // The result is handed over as its words (WordsOf); a value made for the return (`f.ret(a + b)`, a
    // variable read) moves in uncounted. A script returns once, so the result still holds the frame's 0
    // and nothing is released.
    void ret(const Value& value) { ret(Value(value)); }
    void ret(Value&& value) {
        *result_ = WordsOf(value);
        ValueSetUndefined(&value);
    }

  private:
    friend class With;
    Frame(ScriptTraceFrame* record, const char* name, CInstance* self, CInstance* other, int32_t firstLine)
        : record_(record), self_(self), other_(other) {
        *record_ = {*StackTraceHead, name, firstLine};
        *StackTraceHead = record_;
    }

    // An event's record; a script's lives in its entry.
    ScriptTraceFrame ownRecord_;
    ScriptTraceFrame* record_;
    CInstance* self_;
    CInstance* other_;
    ScriptValue* result_ = nullptr;
};

// --- with ---------------------------------------------------------------------------------------------

// The loop behind VEL_WITH.
class With {
  public:
    With(Frame& frame, int32_t target);
    With(Frame& frame, const Value& target) : With(frame, TargetNumber(target)) {}
    ~With();
    With(const With&) = delete;
    With& operator=(const With&) = delete;

    bool Running() const { return running_; }
    void Next();

  private:
    WithIterator iterator_;
    CInstance*& self_;
    CInstance*& other_;
    bool running_;
};

} // namespace vel
