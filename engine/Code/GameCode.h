#pragma once
// The layer that compiled game code is written against: the frame every game function opens (trace
// record, current line, script result), variables by slot or built-in id on self, other, the global
// object or a target number, calls of built-ins and scripts into fresh results, and `with` as a loop.
// Together with vel::Value (GameValue.h) a game function reads like the script it came from:
//
//     VEL_SCRIPT(take_damage) {
//         vel::Frame f(__func__, result);
//         vel::Value amount = vel::Arg(argc, args, 0);
//         f.At(1);
//         vel::Self(self, slot::hp) -= amount;
//         f.At(2);
//         if (vel::Self(self, slot::hp) <= 0) vel::Call(self, other, fn::instance_destroy);
//         f.At(3);
//         return f.Return(vel::Self(self, slot::hp));
//     }
//
// game/STYLE.md is the full house style.

#include <cstdint>
#include <tuple>
#include <type_traits>
#include "Code/Code_Call.h"
#include "Code/GameValue.h"
#include "Code/ScriptTraceFrame.h"
#include "Runner/CompiledGameInfo.h"

class CInstance;

// The function signatures of the compiled-script table, with the names the table lists them under.
#define VEL_SCRIPT(name)                                                                                     \
    void vel_Script_##name(CInstance* self, CInstance* other, ScriptValue& result, int argc,                 \
                           ScriptValue** args)
#define VEL_EVENT(object, event, number)                                                                     \
    void vel_Object_##object##_##event##_##number(CInstance* self, CInstance* other)
#define VEL_ROOM_CREATION(room, number)                                                                      \
    void vel_RoomCC_##room##_##number##_Create(CInstance* self, CInstance* other)
#define VEL_GLOBAL_SCRIPT() void vel_GlobalScript_0(CInstance* self, CInstance* other)

// Runs the body once for every instance the target names, with self that instance and other the
// instance that ran the statement; self and other come back on every way out (end, break, return).
#define VEL_WITH(target) VEL_WITH_AT(target, __LINE__)
#define VEL_WITH_AT(target, line) VEL_WITH_NAMED(target, vel_with_##line)
#define VEL_WITH_NAMED(target, name) for (vel::With name(self, other, (target)); name.Running(); name.Next())

namespace vel {

// The slot of a declared variable: 0 to 129 globals, 131 to 439 instance variables (generated).
struct Slot {
    int32_t index;
};

// The array index that addresses a whole value.
constexpr int32_t WholeValue = ARRAY_INDEX_NONE;

// What every compiled function opens first: links its trace record (name, current line) for its
// lifetime; a script's result becomes the number 0.
class Frame {
  public:
    explicit Frame(const char* name, int32_t firstLine = 0);
    Frame(const char* name, ScriptValue& result, int32_t firstLine = 0);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The line of the statement that runs next.
    void At(int32_t line) { record_.line = line; }
    // A script's `return value`: `return f.Return(value);`
    void Return(const Value& value);

  private:
    ScriptTraceFrame record_;
    ScriptValue* result_ = nullptr;
};

// Argument i of a script, undefined beyond the count. A copy: the caller owns the arguments.
Value Arg(int argc, ScriptValue** args, int32_t index);

// --- declared variables ---------------------------------------------------------------------------------

// The variable's cell on an instance the code holds (self, other) or on the global object. A slot
// outside the variable range, or a missing instance, is a run-time error; the cell is then a
// scratch value.
Value& Self(CInstance* instance, Slot slot);
Value& Global(Slot slot);
// Through a target number (object index, instance id, all): the first eligible instance is read
// (undefined when there is none); a write reaches every instance the target names.
Value GetOf(const Value& target, Slot slot);
void SetOf(const Value& target, Slot slot, const Value& value);

// --- built-in variables ---------------------------------------------------------------------------------

// A built-in variable by its bound id (x, image_index, alarm ...), whole or one element.
Value Get(CInstance* instance, const CompiledNameReference& variable, int32_t index = WholeValue);
void Set(CInstance* instance, const CompiledNameReference& variable, const Value& value,
         int32_t index = WholeValue);
// Through a target number; writing where no instance is found is a run-time error.
Value GetOf(const Value& target, const CompiledNameReference& variable, int32_t index = WholeValue);
void SetOf(const Value& target, const CompiledNameReference& variable, const Value& value,
           int32_t index = WholeValue);

// --- calls --------------------------------------------------------------------------------------------

// A target or script index as a number: a real is truncated towards zero.
int32_t TargetNumber(const Value& target);

// Holds one argument for the length of a call: a value is passed as it is, anything else (a number,
// a literal text) becomes a value first.
template <typename T> class Argument {
  public:
    explicit Argument(const T& source) : value_(source) {}
    ScriptValue* Get() { return &value_; }

  private:
    Value value_;
};
template <typename T>
requires std::is_base_of_v<ScriptValue, T>
class Argument<T> {
  public:
    explicit Argument(const ScriptValue& source) : value_(source) {}
    ScriptValue* Get() const { return const_cast<ScriptValue*>(&value_); }

  private:
    const ScriptValue& value_;
};

// Calls with the arguments as an array of pointers; the result is always a fresh value.
template <typename Invoke, typename... Args> Value CallWithArguments(Invoke invoke, const Args&... args) {
    std::tuple<Argument<std::decay_t<Args>>...> held(args...);
    Value result;
    std::apply(
        [&](auto&... argument) {
            ScriptValue* pointers[sizeof...(Args) + 1] = {argument.Get()..., nullptr};
            invoke(&result, static_cast<int32_t>(sizeof...(Args)), pointers);
        },
        held);
    return result;
}

// A built-in (or a script the name bound to) by its bound function id.
void CallById(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc, int32_t id,
              ScriptValue** args);
template <typename... Args>
Value Call(CInstance* self, CInstance* other, const CompiledNameReference& function, const Args&... args) {
    return CallWithArguments(
        [&](ScriptValue* result, int32_t argc, ScriptValue** pointers) {
            CallById(self, other, result, argc, function.id, pointers);
        },
        args...);
}

// A script of the game, called directly.
using ScriptFunction = void (*)(CInstance*, CInstance*, ScriptValue&, int, ScriptValue**);
template <typename... Args>
Value Run(CInstance* self, CInstance* other, ScriptFunction script, const Args&... args) {
    return CallWithArguments(
        [&](ScriptValue* result, int32_t argc, ScriptValue** pointers) {
            ValueSetReal(result, 0);
            script(self, other, *result, argc, pointers);
        },
        args...);
}

// script_execute(index, ...): the script of a computed index; none runs nothing and gives 0.
template <typename... Args>
Value Execute(CInstance* self, CInstance* other, const Value& scriptIndex, const Args&... args) {
    return CallWithArguments(
        [&](ScriptValue* result, int32_t argc, ScriptValue** pointers) {
            CallScriptByIndex(self, other, result, argc, TargetNumber(scriptIndex), pointers);
        },
        args...);
}

// --- with ---------------------------------------------------------------------------------------------

// The loop behind VEL_WITH.
class With {
  public:
    With(CInstance*& self, CInstance*& other, const Value& target);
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
