#pragma once
// The sprite table: one sprite per index with its name, filled from the SPRT chunk and grown at run
// time; names are found through a name map.

#include <cstdint>

class CSprite;
class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool SPRT_Load(const PackageChunk& chunk);
// Deletes every sprite and name; the table and the name map are empty.
void Sprite_Reset();
// Runner shut-down: the sprites' own textures, then every sprite and name.
void Sprite_FreeAll();
int32_t Sprite_Number();
bool Sprite_Exists(int32_t index);
// "<undefined>" when the index names no sprite.
const char* Sprite_Name(int32_t index);
// Null when the index is out of range or the slot is empty.
CSprite* Sprite_Data(int32_t index);
// The frame an instance's image index shows; 0 for one no frame number can hold (NaN, huge).
int32_t Sprite_FrameOfImageIndex(double imageIndex);
// The index of the name, or -1.
int32_t Sprite_Find(const char* name);
// Once the display exists: the textures and page entries of sprites made from frame images.
void Sprite_InitTextures();
// Appends an empty sprite named "__newsprite<index>" and returns its index.
int32_t Sprite_AddEmpty();
// Copies the source sprite over the destination slot (making a sprite there when empty); false unless
// the source names a sprite and the destination is in range. The name map is not touched.
bool Sprite_Assign(int32_t destination, int32_t source);
// A new sprite loaded from the file (save area first, then the program's folder); -1, and the table as
// it was, when the file is in neither place or does not load. The image keeps its own alpha unless
// transparent.
// An http or https address gives a new, empty sprite at once; its download fills it when complete.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xorig, int32_t yorig);
// The same with transparent on, smooth off and the image's own alpha kept.
int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xorig,
                        int32_t yorig);
// Loads the file into an existing index (a sprite is made in an empty slot); false for an index outside
// the table or a file in neither place; else the loader's answer.
// An address starts the download into the index and answers false at once.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xorig, int32_t yorig);
// A finished download: the event map ("filename", "id", "http_status", "status") and, for a picture
// that arrived whole with status 200, the sprite's frames; answers the image event's subtype.
struct HTTP_REQ_CONTEXT;
int32_t Sprite_AddURLComplete(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId);
// Frees the download's record when the request goes (completed, failed or dropped at game end).
void Sprite_AddURLCleanup(HTTP_REQ_CONTEXT* record);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xorig, int32_t yorig);
// A copy named "__newsprite<index>" whose frames are images of its own (read back from the package's
// pages when the source draws from them); -1 when the index names no sprite.
int32_t Sprite_Duplicate(int32_t index);
// The instances of the current room (active, then deactivated) that show the sprite recompute their
// boxes.
void Sprite_RefreshInstanceBBoxes(int32_t index);
// Clears and deletes the sprite, empties the slot and drops its name; false when the index names none.
bool Sprite_Delete(int32_t index);
