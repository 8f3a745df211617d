#pragma once
// What the execution layer gives the remote debugger: values and data-structure pages written into a
// reply buffer, the interpreter's state with its call stack and locals, the globals, the room's
// instances, and setters through which the client changes an element of a data structure.

#include <cstdint>
#include <functional>
#include "Value/ScriptValue.h"

class CInstance;
class IBuffer;
class QQObjectBase;
struct VMExecContext;

// The longest page a dump writes; the client asks again from a higher start for the rest.
constexpr int32_t DEBUG_PAGE_LIMIT = 50;
// The most call frames written per interpreter context.
constexpr int32_t DEBUG_FRAME_LIMIT = 100;
// A grid dumped whole only up to this many cells.
constexpr int64_t DEBUG_GRID_CELL_LIMIT = 400;

// A text as u32 length with the terminator, then the bytes with it; "<null>" for a null text.
void Debug_WriteString(IBuffer* buffer, const char* text);
// The value's whole kind word, then its payload by kind.
void Debug_WriteValue(const ScriptValue* value, IBuffer* buffer);

// Pages of the data structures: the count, the page length, then the entries; an unknown id writes
// only u32 0xFFFFFFFF.
void Debug_WriteDsList(IBuffer* buffer, int32_t id, int32_t start);
void Debug_WriteDsStack(IBuffer* buffer, int32_t id, int32_t start);
void Debug_WriteDsQueue(IBuffer* buffer, int32_t id, int32_t start);
void Debug_WriteDsPriority(IBuffer* buffer, int32_t id, int32_t start);
void Debug_WriteDsMap(IBuffer* buffer, int32_t id, int32_t start);
// Width, height, the column count, then each column's cells; a negative column asks for all of them.
void Debug_WriteDsGrid(IBuffer* buffer, int32_t id, int32_t column);

// Replace one element; false (nothing changed) for an unknown id or an index outside the structure.
bool Debug_SetDsListValue(int32_t id, int32_t index, const ScriptValue* value);
bool Debug_SetDsStackValue(int32_t id, int32_t index, const ScriptValue* value); // index 0: the top
bool Debug_SetDsQueueValue(int32_t id, int32_t index, const ScriptValue* value); // from the head
bool Debug_SetDsPriorityValue(int32_t id, int32_t index, const ScriptValue* value);
bool Debug_SetDsMapValue(int32_t id, int32_t index, const ScriptValue* value); // index-th key
bool Debug_SetDsGridValue(int32_t id, int32_t x, int32_t y, const ScriptValue* value);

// Every slot and property of an object, with its slot number or property key.
void Debug_ForEachVariable(QQObjectBase* object, const std::function<void(int32_t, ScriptValue*)>& visit);

// Counted lists of {slot, value} over an object's variables (only the count 0 when disabled).
void Debug_WriteObjectVariables(IBuffer* buffer, QQObjectBase* object, bool enabled);
void Debug_WriteObjectVariablesSet(IBuffer* buffer, QQObjectBase* object, bool enabled, int32_t idOffset);
// A counted list of {name, value} over a script object's own enumerable properties, in listing order
// (only the count 0 when disabled or without an object).
void Debug_WriteObjectProperties(IBuffer* buffer, QQObjectBase* object, bool enabled);
// The globals whose value is set; with a version-2 package each global's name goes once per run.
void Debug_WriteGlobals(IBuffer* buffer, bool enabled);
// Forgets which global names were sent (a new debugging session).
void Debug_ForgetGlobalNames();
// A fresh names-sent set of that many global slots, none sent.
void Debug_MakeNamesSent(int32_t size);
// Whether a global's name must go with its value: true for an id of 100,000 or more and for an id not
// sent before (marked now), false once it was sent.
bool Debug_MarkNameSent(int32_t id);
void Debug_WriteRoomInstances(IBuffer* buffer, bool enabled);
void Debug_WriteCallStack(IBuffer* buffer, VMExecContext* context, bool enabled);
// An instance's built-in variables in the record's fixed layout (zeros where it has no sprite or physics
// body), then its declared variables that are set, with their ids.
void Debug_WriteInstanceBuiltins(IBuffer* buffer, CInstance* instance);
// The interpreter's state (u64 -1 when none runs), then the variables part.
void Debug_WriteVMState(IBuffer* buffer, uint32_t flags);
// Globals (flag bit 3), the captured console output, the data-structure table counts, the room's
// instances (flag bit 0), the graphics summary (bit 1), the texture list (bit 2) and a pending error.
void Debug_WriteVariables(IBuffer* buffer, uint32_t flags);
