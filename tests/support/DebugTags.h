#pragma once
// The remote debugger's tags for tests: switched on as a package of version 2 with its debug-disabled
// flag clear has them, and taken as a status reply takes them (which empties the list).

#include "Buffer/IBuffer.h"
#include "Debug/DebugLink.h"
#include "Base/Runner_Package.h"
#include "tests/support/DebugClient.h"
#include "Runner/Runner_Form.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using DebugTagList = std::vector<std::pair<uint32_t, std::string>>;

inline DebugTagList TakeDebugTags() {
    IBuffer buffer(256, BUFFER_GROW, 1);
    Debug_WriteTags(&buffer);
    ReplyReader read(std::vector<uint8_t>(buffer.data, buffer.data + buffer.position));
    DebugTagList tags;
    for (uint16_t left = read.U16(); left > 0 && !read.Short(); --left) {
        const uint32_t category = read.U16();
        tags.emplace_back(category, read.String());
    }
    return tags;
}

// Tags on (or off) for the object's life, starting from an empty list.
class GameTagsSwitch {
  public:
    explicit GameTagsSwitch(bool on = true)
        : version2(PackageIsVersion2), disabled(PackageHeader.debugDisabled) {
        PackageIsVersion2 = on;
        PackageHeader.debugDisabled = on ? 0 : 1;
        TakeDebugTags();
    }
    ~GameTagsSwitch() {
        PackageIsVersion2 = version2;
        PackageHeader.debugDisabled = disabled;
        TakeDebugTags();
    }
    GameTagsSwitch(const GameTagsSwitch&) = delete;
    GameTagsSwitch& operator=(const GameTagsSwitch&) = delete;

  private:
    bool version2;
    decltype(PackageHeader.debugDisabled) disabled;
};
