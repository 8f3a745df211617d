#pragma once
// Display names of events for script-error reports. Composed names live in static buffers that the next
// call overwrites: callers copy the text before asking again.

#include <cstdint>

// "<Unknown Event>" for a type the report cannot name.
const char* GetEventName(int32_t type, int32_t number);
// Each gives "<unknown>" for a number it does not know.
const char* GetKeyName(int32_t key);
const char* GetMouseEventName(int32_t number);
const char* GetOtherEventName(int32_t number);
const char* GetAsyncEventName(int32_t number);
