#pragma once
// The ds_* family of built-ins, the grid cell accessors of compiled code, and the helpers through which
// engine code reaches queues, lists and maps by id the way the built-ins do.

#include <cstdint>

struct ScriptValue;
class CInstance;

// Adds the family's built-ins to the built-in table in the family's order (their ids follow it).
void Function_Data_Structures_Init();
// The map and grid parts of that order.
void Function_Data_Structures_InitMaps();
void Function_Data_Structures_InitGrids();

// Swaps the code of ds_grid_set and ds_grid_get between the checked and the fast variants.
void DS_SetGridChecking(bool checking);

// Compiled code's grid access. With checking on, a bad id is reported and a position outside the grid
// printed; the read then gives the grid's first cell, or a shared undefined value when there is none.
ScriptValue* DS_GridGetCell(int32_t id, int32_t x, int32_t y);
void DS_GridSetChecked(int32_t id, int32_t x, int32_t y, const ScriptValue* value);

// Engine code's queues (platform event queues): each calls its built-in; a negative id does nothing.
int32_t DS_QueueCreate();
// n items of (double, pointer): a pointer value when the pointer is not null, else the number.
void DS_QueueEnqueue(int32_t id, int n, ...);
void DS_QueueDequeue(int32_t id, ScriptValue* result);
int32_t DS_QueueSize(int32_t id);
void DS_QueueClear(int32_t id);

// Engine code's lists and maps, each behaving as its built-in does for a bad id.
int32_t DS_ListCreate();
void DS_ListClear(int32_t id);
// The list's size; a missing list is reported as ds_list_size reports it.
int32_t DS_ListSize(int32_t id);
void DS_ListAddInt64(int32_t id, int64_t value);
// Appends the map id and marks that entry as a map the list owns.
void DS_ListAddMap(int32_t listId, int32_t mapId);
int32_t DS_MapCreate();
void DS_MapClear(int32_t id);
void DS_MapDestroy(int32_t id);
void DS_MapAddReal(int32_t id, const char* key, int32_t number);
void DS_MapAddDouble(int32_t id, const char* key, double number);
void DS_MapAddInt64(int32_t id, const char* key, int64_t value);
void DS_MapAddString(int32_t id, const char* key, const char* text);
// The key with the list id, marked as a list the map owns.
void DS_MapAddList(int32_t id, const char* key, int32_t listId);
