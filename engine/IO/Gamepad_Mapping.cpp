/*
 * Turns comma-separated controller mapping text into records on one linked list, and searches,
 * prints and frees that list. Text blocks are cut into lines, and each accepted line becomes a
 * record at the head whose fields are then filled in. Lookups walk from the head, so the order in
 * which sources are read decides which duplicate is found. The list owns its records: a pointer
 * returned by a parse or lookup is good only until GamepadMapping_Clear, which
 * GamepadMapping_LoadAll also calls before reading anything.
 */
#include "IO/Gamepad_Mapping.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Various.h"
#include "host/pads/Pads.h"

// The two symbols bound the embedded table; their distance is its size, so the text needs no
// terminator.
extern "C" const char vel_gamepad_mappings_start[];
extern "C" const char vel_gamepad_mappings_end[];

// A name's position here is its index in GamepadMapping::fields, for parsing as well as printing,
// so reordering the names moves the slot each key fills.
const char* const GamepadMappingFields[GAMEPAD_MAPPING_FIELD_COUNT] = {"a",
                                                                       "b",
                                                                       "x",
                                                                       "y",
                                                                       "leftshoulder",
                                                                       "rightshoulder",
                                                                       "lefttrigger",
                                                                       "righttrigger",
                                                                       "guide",
                                                                       "start",
                                                                       "leftstick",
                                                                       "rightstick",
                                                                       "dpup",
                                                                       "dpdown",
                                                                       "dpleft",
                                                                       "dpright",
                                                                       "leftx",
                                                                       "lefty",
                                                                       "rightx",
                                                                       "righty",
                                                                       "back"};

GamepadMapping* GamepadMappingList = nullptr;

namespace {

// This runner answers os_windows, so Windows rows are the ones a lookup finds.
constexpr int32_t kCurrentPlatform = MAPPING_PLATFORM_WINDOWS;

int32_t FieldIndex(const std::string& key) {
    for (int32_t i = 0; i < GAMEPAD_MAPPING_FIELD_COUNT; ++i)
        if (strcasecmp(key.c_str(), GamepadMappingFields[i]) == 0) return i;
    return -1;
}

// Case is ignored, and any value other than the two tested counts as Windows, which makes the
// record visible to GamepadMapping_FindByGuid.
int32_t PlatformOf(const std::string& value) {
    if (strcasecmp(value.c_str(), "mac os x") == 0) return MAPPING_PLATFORM_MACOSX;
    if (strcasecmp(value.c_str(), "linux") == 0) return MAPPING_PLATFORM_LINUX;
    return MAPPING_PLATFORM_WINDOWS;
}

// The C library's conversion to int: leading digits, 0 without any (and past the end of the value).
int32_t NumberFrom(const std::string& value, size_t from) {
    return from < value.size() ? std::atoi(value.c_str() + from) : 0;
}

// The first letter, in lower case only, selects the kind. "h0.4" gives hat 0, since the number
// stops at the dot, and mask 4 from index 3. A value such as "+a2" is reported and leaves the
// field as it was.
void ParseValue(const std::string& value, GamepadMappingField& field) {
    switch (value[0]) {
    case 'a':
        field = {MAPPING_AXIS, NumberFrom(value, 1), -1};
        break;
    case 'b':
        field = {MAPPING_BUTTON, NumberFrom(value, 1), -1};
        break;
    // The mask is read from the fourth character, so a hat number of two digits gives mask 0.
    case 'h':
        field = {MAPPING_HAT, NumberFrom(value, 1), NumberFrom(value, 3)};
        break;
    default:
        ErrorConsole->Output("Unable to parse gamepad mapping value - %s", value.c_str());
        break;
    }
}

// Fills the record from "key:value" items. Unknown keys and empty values are skipped, and a
// repeated key overwrites the earlier one. After a trailing comma the position equals the text
// size, giving an empty item that ends the loop.
void ParseFields(const std::string& text, GamepadMapping& record) {
    size_t position = 0;
    while (position <= text.size()) {
        size_t end = text.find(',', position);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(position, end - position);
        const size_t colon = item.find(':');
        if (colon == std::string::npos) return; // an item without a colon ends the line
        const std::string key = item.substr(0, colon), value = item.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            record.platform = PlatformOf(value);
        } else if (const int32_t field = FieldIndex(key); field >= 0 && !value.empty()) {
            ParseValue(value, record.fields[field]);
        }
        position = end + 1;
    }
}

// Writes the form ParseValue reads, such as "leftx:a0,". An unset field adds nothing, not even its
// name.
void AppendField(std::string& out, const char* name, const GamepadMappingField& field) {
    char text[48];
    switch (field.kind) {
    case MAPPING_AXIS:
        snprintf(text, sizeof text, "a%d", field.index);
        break;
    case MAPPING_BUTTON:
        snprintf(text, sizeof text, "b%d", field.index);
        break;
    case MAPPING_HAT:
        snprintf(text, sizeof text, "h%d.%d", field.index, field.hatMask);
        break;
    default:
        return;
    }
    out += name;
    out += ':';
    out += text;
    out += ',';
}

} // namespace

// The text before the first comma is the GUID, that up to the second the name, and the rest goes
// to ParseFields. Without a platform key the record keeps MAPPING_PLATFORM_NONE, so
// GamepadMapping_FindByGuid passes over it.
GamepadMapping* GamepadMapping_ParseLine(const char* text) {
    if (!text) return nullptr;
    const std::string line(text);
    const size_t first = line.find(',');
    if (first == std::string::npos) return nullptr;
    const size_t second = line.find(',', first + 1);
    if (second == std::string::npos) return nullptr;
    auto* record = new GamepadMapping;
    record->guid = line.substr(0, first);
    record->name = line.substr(first + 1, second - first - 1);
    record->next = GamepadMappingList;
    GamepadMappingList = record;
    ParseFields(line.substr(second + 1), *record);
    // This must follow ParseFields, which sets the platform. The whole original line is handed on,
    // not the parsed record.
    if (record->platform == MAPPING_PLATFORM_LINUX) host::Pads_AddMapping(text);
    return record;
}

int32_t GamepadMapping_ParseText(const char* data, size_t size) {
    if (!data) return 0;
    int32_t count = 0;
    size_t position = 0;
    while (position < size) {
        size_t end = position;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        // The copy supplies the terminator that ParseLine needs, as the block itself may have
        // none.
        const std::string line(data + position, end - position);
        // Takes a whole run of line ends at once, so "\r\n" and blank lines between records yield
        // no empty lines.
        while (end < size && (data[end] == '\r' || data[end] == '\n'))
            ++end;
        position = end;
        if (!line.empty() && line[0] == '#') continue;
        if (GamepadMapping_ParseLine(line.c_str()))
            ++count;
        else
            ErrorConsole->Output("Unable to parse mapping string - %s\n", line.c_str());
    }
    return count;
}

// The buffer can be freed after parsing because the records hold their own strings.
int32_t GamepadMapping_LoadFile(const char* name) {
    int size = 0;
    void* data = LoadSave_ReadSaveFile(name, &size);
    if (!data) data = LoadSave_ReadBundleFile(name, &size);
    if (!data) return 0;
    const int32_t count = GamepadMapping_ParseText(static_cast<const char*>(data), size_t(size));
    MemoryManager_Free(data);
    return count;
}

GamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16]) {
    // 32 hex digits plus the terminator. Each snprintf writes two digits and a null, which the
    // next one overwrites.
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", guid[i]);
    for (GamepadMapping* record = GamepadMappingList; record; record = record->next)
        if (record->platform == kCurrentPlatform && strcasecmp(record->guid.c_str(), text) == 0)
            return record;
    return nullptr;
}

// Both numbers go in low byte first: vendor 0x1234 and product 0xABCD give 34 12 cd ab. Bytes 4 to
// 9 stay zero and the six letters fill 10 to 15.
void GamepadMapping_ProductGuid(uint16_t vendor, uint16_t product, uint8_t guid[16]) {
    static const uint8_t kTail[6] = {'P', 'I', 'D', 'V', 'I', 'D'};
    std::memset(guid, 0, 16);
    guid[0] = uint8_t(vendor & 0xFF);
    guid[1] = uint8_t(vendor >> 8);
    guid[2] = uint8_t(product & 0xFF);
    guid[3] = uint8_t(product >> 8);
    std::memcpy(guid + 10, kTail, sizeof kTail);
}

// Lines have the shape GamepadMapping_ParseLine accepts, but reading them back in this order would
// make the oldest duplicate win.
std::string GamepadMapping_PrintAll() {
    std::string out;
    for (const GamepadMapping* record = GamepadMappingList; record; record = record->next) {
        out += record->guid + "," + record->name + ",platform:";
        out += record->platform == MAPPING_PLATFORM_MACOSX  ? "Mac OS X"
               : record->platform == MAPPING_PLATFORM_LINUX ? "linux"
                                                            : "Windows";
        out += ',';
        for (int32_t i = 0; i < GAMEPAD_MAPPING_FIELD_COUNT; ++i)
            AppendField(out, GamepadMappingFields[i], record->fields[i]);
        out += '\n';
    }
    return out;
}

// Each source is read after the ones it may override: the file's records hide built-in ones with
// the same GUID and platform, and the environment variable's record hides both.
void GamepadMapping_LoadAll() {
    GamepadMapping_Clear(); // every package read registers afresh
    GamepadMapping_ParseText(vel_gamepad_mappings_start,
                             size_t(vel_gamepad_mappings_end - vel_gamepad_mappings_start));
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    if (char* value = GetEnvironmentVariableUTF8("SDL_GAMECONTROLLERCONFIG")) {
        GamepadMapping_ParseLine(value);
        MemoryManager_Free(value);
    }
}

// Lines already passed to host::Pads_AddMapping are not withdrawn here. An empty list is fine.
void GamepadMapping_Clear() {
    while (GamepadMapping* record = GamepadMappingList) {
        // The head moves on first, because the next pointer is lost with the record.
        GamepadMappingList = record->next;
        delete record;
    }
}
