#pragma once
// The background table: one background per index with its name, filled from the BGND chunk and grown
// at run time. Names are found by a scan.

#include <cstdint>

class CBackground;
class PackageChunk;
struct TexturePageEntry;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool BGND_Load(const PackageChunk& chunk);
// Deletes every background and name before a package is read.
void Background_Reset();
// Runner shut-down: textures, then every background and name.
void Background_Shutdown();
int32_t Background_Number();
bool Background_Exists(int32_t index);
// "<undefined>" when the index names no background.
const char* Background_Name(int32_t index);
// The lowest index of a present background with exactly that name, or -1.
int32_t Background_Find(const char* name);
// Null when the index is out of range or the slot is empty.
CBackground* Background_Data(int32_t index);
// The size of the background; 0 when the index names none.
// The page entry the background's image lies on; null when it has none.
TexturePageEntry* Background_PageEntry(int32_t index);
// The background's texture handle; false when the index names no background.
bool Background_GetTexture(int32_t index, int32_t& texture);
int32_t Background_Width(int32_t index);
int32_t Background_Height(int32_t index);
// Once the display exists: the textures and page entries of backgrounds made from images.
void Background_InitTextures();
// Appends an empty background named "__newbackground<index>" and returns its index.
int32_t Background_AddEmpty();
// A new background from the file (save area first, then the program's folder); -1, with nothing
// appended, when the file is in neither place. The image keeps its alpha unless transparent.
// An http or https address gives a new, empty background at once; its download fills it when complete.
int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload);
// The same with transparent on, smooth off and the image's alpha kept.
int32_t Background_AddAlpha(const char* name, bool preload);
// Loads the file into an existing index (a background is made in an empty slot); false for an index
// outside the table or a file in neither place.
// An address starts the download into the index and answers false at once.
bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload);
// A finished download: the event map ("filename", "id", "http_status", "status") and, for a picture
// that arrived whole with status 200, the background's image; answers the image event's subtype.
struct HTTP_REQ_CONTEXT;
int32_t Background_AddURLComplete(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId);
void Background_AddURLCleanup(HTTP_REQ_CONTEXT* record);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
// A copy with an image of its own read back from the texture; -1 when the index names none.
int32_t Background_Duplicate(int32_t index);
// False unless the source names a background and the destination is in range.
bool Background_Assign(int32_t destination, int32_t source);
// False when the index names no background.
bool Background_Delete(int32_t index);
