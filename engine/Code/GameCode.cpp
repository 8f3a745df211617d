#include "Code/GameCode.h"

#include "Code/Code_Function.h"
#include "Value/RuntimeError.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Variable/Variable_Access.h"
#include <vector>

namespace vel {

namespace {

// Where a refused variable access reads and writes, so the code after a returning error goes on safely.
Value& Scratch() {
    static Value scratch;
    ValueFree(&scratch);
    return scratch;
}

} // namespace

ScriptValue* RefusedCell(QQObjectBase* object, Slot slot, const char* scope) noexcept {
    if (!object)
        RuntimeError("Unable to access variable slot %d of a missing %s", slot.index, scope);
    else
        RuntimeError("Variable slot %d out of range (%d slots)", slot.index, object->slotCount);
    return &Scratch();
}

ScriptValue* MappedCell(QQObjectBase* object, Slot slot) noexcept {
    return object->SlotCell(slot.index);
}

Words RunWithPointers(ScriptFunction script, CInstance* self, CInstance* other, int argc,
                      ScriptValue** args) {
    // Calls from the engine mostly pass a few arguments; script_execute can pass any number.
    constexpr int OnTheStack = 16;
    ScriptValue near[OnTheStack];
    std::vector<ScriptValue> far;
    ScriptValue* values = near;
    if (argc > OnTheStack) {
        far.resize(size_t(argc));
        values = far.data();
    }
    for (int i = 0; i < argc; ++i)
        values[i] = *args[i];
    const Words none{};
    return script(self, other, argc > 0 ? ToWords(values[0]) : none, argc > 1 ? ToWords(values[1]) : none,
                  argc < 0 ? 0 : argc, argc > 2 ? values : nullptr);
}

AccessRef Builtin(CInstance* instance, const CompiledNameReference& variable) {
    return AccessRef(AccessRef::Builtin, instance, 0, variable.id);
}

AccessRef Of(int32_t target, Slot slot) {
    return AccessRef(AccessRef::TargetSlot, nullptr, target, slot.index);
}

AccessRef Of(int32_t target, const CompiledNameReference& variable) {
    return AccessRef(AccessRef::TargetBuiltin, nullptr, target, variable.id);
}

// Reads report nothing of their own: what finds nothing stays undefined. A built-in that cannot be set
// refuses the write without a message; a target that names no instance is the write's run-time error.
ScriptValue AccessRef::ReadBits() const {
    ScriptValue result;
    ValueSetUndefined(&result);
    switch (route_) {
    case Builtin:
        Variable_GetValue_Direct(instance_, id_, index_, &result);
        break;
    case TargetSlot:
        Variable_GetSlotValue(target_, id_, index_, &result);
        break;
    case TargetBuiltin:
        Variable_GetValue(target_, id_, index_, &result);
        break;
    }
    return result;
}

void AccessRef::WriteBits(ScriptValue* value) const {
    switch (route_) {
    case Builtin:
        Variable_SetValue_Direct(instance_, id_, index_, value);
        break;
    case TargetSlot:
        Variable_SetSlotValue(target_, id_, index_, value);
        break;
    case TargetBuiltin:
        Variable_SetValue(target_, id_, index_, value);
        break;
    }
}

void CallById(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc, int32_t id,
              ScriptValue** args) {
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) {
        CallScriptByIndex(self, other, result, argc, id - FUNCTION_ID_SCRIPT_BASE, args);
        return;
    }
    CallBuiltinByIndex(self, other, result, argc, id, args);
}

With::With(Frame& frame, int32_t target) : self_(frame.self_), other_(frame.other_) {
    running_ = WithIteratorBegin(&iterator_, &self_, &other_, target) > 0;
}

With::~With() {
    WithIteratorEnd(&iterator_, &self_, &other_);
}

void With::Next() {
    running_ = WithIteratorNext(&iterator_, &self_, &other_);
}

} // namespace vel
