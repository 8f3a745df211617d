#pragma once
// 3D models: lists of recorded immediate 3D drawing calls, kept in a table by id, saved to and loaded from
// a text format, and drawn through one graphics recorder per texture they are drawn with.

#include <cstdint>
#include <string>

class IBuffer;

// Record kinds: 0 primitive begin, 1 end, 2 to 9 the vertex forms, 10 block, 11 cylinder, 12 cone,
// 13 ellipsoid, 14 wall, 15 floor.
constexpr int32_t MODEL_RECORD_FIELDS = 10;

// A new empty model's id.
int32_t Model_Create();
// Ids outside the table or of a destroyed model are ignored by everything below.
void Model_Destroy(int32_t id);
void Model_Clear(int32_t id);
// Appends a record; the integer fields of the kind (colours, the closed flag, steps) are taken as
// integers rounded to the nearest.
void Model_AddRecord(int32_t id, int32_t kind, const double* fields);
int32_t Model_RecordCount(int32_t id);
// Number of recorders the model holds (one per texture it was drawn with).
int32_t Model_RecorderCount(int32_t id);

// The text format: "100", the record count, one line per record (the kind, then ten numbers). The
// file form writes the numbers as " %10.4f"; the buffer form as "%d %.4f ...", each line a string.
std::string Model_SaveText(int32_t id);
bool Model_SaveBuffer(int32_t id, IBuffer* buffer);
// Replaces the records with those of the text; false, and the model left empty, for a text that is not
// a model (first line not "100", fewer records than it counts, a record line without its kind).
bool Model_LoadText(int32_t id, const uint8_t* bytes, size_t size);
// A missing file or buffer answers false and leaves the model empty.
bool Model_Load(int32_t id, const char* path);
bool Model_LoadBuffer(int32_t id, IBuffer* buffer);
// Written at the save location of the name, its folder made when missing.
bool Model_Save(int32_t id, const char* name);

void Model_Draw(int32_t id, float x, float y, float z, int64_t texture);

// Device buffers go with the device; they are made again at the next draw.
void Model_ReleaseDeviceBuffers();
// Every model goes (tests and the runner's end).
void Model_DestroyAll();
