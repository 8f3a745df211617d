#pragma once
// Game-pad mapping lines: how the raw buttons, axes and hats of one controller model form the standard
// pad. Lines come from the built-in table, "gamecontrollerdb.txt", SDL_GAMECONTROLLERCONFIG and scripts;
// the newest line for a product GUID wins. Here a found line names the device; SDL's own mapping gives
// the layout, and lines for linux go to SDL as well.

#include <cstdint>
#include <string>

constexpr int32_t GAMEPAD_MAPPING_FIELD_COUNT = 21;
// The field names in field order.
extern const char* const GamepadMappingFields[GAMEPAD_MAPPING_FIELD_COUNT];

enum GamepadMappingKind : uint32_t {
    MAPPING_UNSET = 0,
    MAPPING_AXIS = 1,
    MAPPING_BUTTON = 2,
    MAPPING_HAT = 3
};
constexpr int32_t MAPPING_PLATFORM_NONE = -1;
constexpr int32_t MAPPING_PLATFORM_WINDOWS = 0;
constexpr int32_t MAPPING_PLATFORM_MACOSX = 1;
constexpr int32_t MAPPING_PLATFORM_LINUX = 6;

struct GamepadMappingField {
    uint32_t kind = MAPPING_UNSET;
    int32_t index = -1;
    int32_t hatMask = -1;
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int32_t platform = MAPPING_PLATFORM_NONE;
    GamepadMappingField fields[GAMEPAD_MAPPING_FIELD_COUNT];
};

// The list, newest first.
extern GamepadMapping* GamepadMappingList;

// One line: null (and nothing kept) without two commas.
GamepadMapping* GamepadMapping_ParseLine(const char* text);
// A block of lines ('#' lines skipped); the number of records made.
int32_t GamepadMapping_ParseText(const char* data, size_t size);
// The file from the save area, else from beside the program; 0 when missing.
int32_t GamepadMapping_LoadFile(const char* name);
// The newest record of the current platform (0) for the 16 product-GUID bytes.
GamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16]);
// The product GUID a DirectInput system gives the device of this vendor and product.
void GamepadMapping_ProductGuid(uint16_t vendor, uint16_t product, uint8_t guid[16]);
// Every record, newest first, one line each.
std::string GamepadMapping_PrintAll();
// The built-in table, then the file, then the environment variable (start-up).
void GamepadMapping_LoadAll();
// Forgets every record.
void GamepadMapping_Clear();
