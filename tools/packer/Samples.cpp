#include "tools/packer/Samples.h"

namespace packer {

PackageContents SampleContents() {
    PackageContents contents;
    // Rooms but no room order: a program given the sample ends after its first frame.
    for (const char* name : {"rm_first", "rm_second", "rm_title"}) {
        RoomRecord room;
        room.name = name;
        contents.rooms.push_back(room);
    }
    contents.options.flags = kOptionNewAudio | kOptionSpatialIndex | kOptionBoxCompatibility;
    contents.options.constants = {{"@@SleepMargin", "1"}, {"@@DrawColour", "4294967295"}};
    contents.globalScripts = {675};
    contents.textures = {{0, 0, SolidPng(4, 4, 0xFF0000FF)}, {1, 0, SolidPng(100, 2, 0x00FF00FF)}};
    contents.texturePageEntries = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0},
                                   {0, 0, 100, 2, 1, 2, 100, 2, 102, 4, 1},
                                   {1, 1, 2, 2, 0, 0, 2, 2, 2, 2, -1}};
    return contents;
}

std::vector<uint8_t> SamplePackage() {
    std::vector<uint8_t> out;
    std::string error;
    if (!WritePackage(SampleContents(), GameChunkOrder(), out, error)) out.clear();
    return out;
}

} // namespace packer
