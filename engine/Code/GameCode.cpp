#include "Code/GameCode.h"

#include "Code/Code_Function.h"
#include "Code/RuntimeError.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Variable/Variable_Access.h"

namespace vel {

namespace {

// Where a refused variable access reads and writes, so the code after a returning error goes on safely.
Value& Scratch() {
    static Value scratch;
    ValueFree(&scratch);
    return scratch;
}

Value& Cell(QQObjectBase* object, Slot slot, const char* scope) {
    if (!object) {
        RuntimeError("Unable to access variable slot %d of a missing %s", slot.index, scope);
        return Scratch();
    }
    if (slot.index < 0 || slot.index >= object->slotCount) {
        RuntimeError("Variable slot %d out of range (%d slots)", slot.index, object->slotCount);
        return Scratch();
    }
    // A value cell has the layout of a Value, and it stays where it is while the map grows.
    return *static_cast<Value*>(object->GetSlotRef(slot.index));
}

} // namespace

Frame::Frame(const char* name, int32_t firstLine) {
    record_.previous = *StackTraceHead;
    record_.name = name;
    record_.line = firstLine;
    *StackTraceHead = &record_;
}

Frame::Frame(const char* name, ScriptValue& result, int32_t firstLine) : Frame(name, firstLine) {
    result_ = &result;
    ValueRelease(&result);
    ValueSetReal(&result, 0);
}

Frame::~Frame() {
    *StackTraceHead = record_.previous;
}

void Frame::Return(const Value& value) {
    if (result_) ValueAssign(result_, &value);
}

Value Arg(int argc, ScriptValue** args, int32_t index) {
    if (!args || index < 0 || index >= argc || !args[index]) return Value();
    return Value(*args[index]);
}

Value& Self(CInstance* instance, Slot slot) {
    return Cell(instance, slot, "instance");
}

Value& Global(Slot slot) {
    return Cell(GlobalObject, slot, "global object");
}

int32_t TargetNumber(const Value& target) {
    return ValueToInt32(target.Raw());
}

Value GetOf(const Value& target, Slot slot) {
    Value result;
    Variable_GetSlotValue(TargetNumber(target), slot.index, WholeValue, &result);
    return result;
}

void SetOf(const Value& target, Slot slot, const Value& value) {
    Variable_SetSlotValue(TargetNumber(target), slot.index, WholeValue, value.Raw());
}

Value Get(CInstance* instance, const CompiledNameReference& variable, int32_t index) {
    Value result;
    if (!Variable_GetValue_Direct(instance, variable.id, index, &result))
        RuntimeError("Unable to read variable %s", variable.name ? variable.name : "(null)");
    return result;
}

void Set(CInstance* instance, const CompiledNameReference& variable, const Value& value, int32_t index) {
    if (!Variable_SetValue_Direct(instance, variable.id, index, value.Raw()))
        RuntimeError("Unable to set variable %s", variable.name ? variable.name : "(null)");
}

Value GetOf(const Value& target, const CompiledNameReference& variable, int32_t index) {
    Value result;
    Variable_GetValue(TargetNumber(target), variable.id, index, &result);
    return result;
}

void SetOf(const Value& target, const CompiledNameReference& variable, const Value& value, int32_t index) {
    Variable_SetValue(TargetNumber(target), variable.id, index, value.Raw());
}

void CallById(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc, int32_t id,
              ScriptValue** args) {
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) {
        CallScriptByIndex(self, other, result, argc, id - FUNCTION_ID_SCRIPT_BASE, args);
        return;
    }
    CallBuiltinByIndex(self, other, result, argc, id, args);
}

With::With(CInstance*& self, CInstance*& other, const Value& target) : self_(self), other_(other) {
    running_ = WithIteratorBegin(&iterator_, &self_, &other_, TargetNumber(target)) > 0;
}

With::~With() {
    WithIteratorEnd(&iterator_, &self_, &other_);
}

void With::Next() {
    running_ = WithIteratorNext(&iterator_, &self_, &other_);
}

} // namespace vel
