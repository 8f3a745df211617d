/*
 * Builds small package contents in memory, with solid-colour textures in place of pictures read
 * from disk. EveryKindContents starts from SampleContents and adds to it, so a change to the base
 * shows in both. SamplePackage also runs the writer, while the larger contents are left for the
 * caller to write with EveryKindChunkOrder.
 */
#include "tools/packer/Samples.h"

namespace packer {

PackageContents SampleContents() {
    PackageContents contents;
    // Rooms but no room order: a program given the sample ends after its first frame.
    for (const char* name : {"rm_first", "rm_second", "rm_title"}) {
        // A room gets a name and keeps the defaults of its record otherwise; its place in this
        // list is its index.
        RoomRecord room;
        room.name = name;
        contents.rooms.push_back(room);
    }
    contents.options.flags = kOptionNewAudio | kOptionSpatialIndex | kOptionBoxCompatibility;
    contents.options.constants = {{"@@SleepMargin", "1"}, {"@@DrawColour", "4294967295"}};
    contents.globalScripts = {675};
    contents.textures = {{0, 0, SolidPng(4, 4, 0xFF0000FF)}, {1, 0, SolidPng(100, 2, 0x00FF00FF)}};
    // The last number of an entry is its texture index, so the third entry, with -1, belongs to
    // neither texture.
    contents.texturePageEntries = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0},
                                   {0, 0, 100, 2, 1, 2, 100, 2, 102, 4, 1},
                                   {1, 1, 2, 2, 0, 0, 2, 2, 2, 2, -1}};
    return contents;
}

std::vector<uint8_t> SamplePackage() {
    std::vector<uint8_t> out;
    std::string error;
    // A failed write may leave part of a package in out, so it is cleared; the error text goes no
    // further than this function.
    if (!WritePackage(SampleContents(), GameChunkOrder(), out, error)) out.clear();
    return out;
}

PackageContents EveryKindContents() {
    PackageContents contents = SampleContents();
    contents.languages.entryNames = {"a", "b"};
    contents.languages.languages = {{"English", "GB", {"A", "B"}}};
    contents.embeddedImages = {{"shape", {1, 2, 3, 4}}};
    FontRecord font;
    font.name = "fnt_every";
    font.faceName = "Every";
    font.pageEntry = 0;
    font.glyphs = {{'A', 0, 0, 2, 2, 3, 0}, {'B', 2, 0, 2, 2, 3, 1}};
    contents.fonts = {font};
    SpriteRecord sprite;
    sprite.name = "spr_every";
    sprite.width = sprite.height = 2;
    sprite.frameCount = 2;
    sprite.frameEntries = {0, 0};
    sprite.collisionKind = 1;
    sprite.maskCount = 1;
    // The mask is made from the sprite as it stands, so the size has to be set before this call.
    sprite.maskBits = SolidMaskBits(sprite, 1);
    contents.sprites = {sprite};
    BackgroundRecord background;
    background.name = "bg_every";
    background.entry = 0;
    contents.backgrounds = {background};
    ObjectRecord object;
    object.name = "obj_every";
    object.spriteWord = 0;
    contents.objects = {object};
    TimeLineRecord timeLine;
    timeLine.name = "tl_every";
    timeLine.moments = {{0, {}}, {5, {}}};
    contents.timeLines = {timeLine};
    ExtensionRecord extension;
    extension.name = extension.folderName = "Every";
    extension.files = {{"Every.gml", "", "", 2, {}}};
    contents.extensions = {extension};
    ShaderRecord shader;
    shader.name = "sh_every";
    contents.shaders = {shader};
    // A reference into contents.rooms: adding a room while it is in use could move the vector's
    // storage and leave it dangling.
    RoomRecord& room = contents.rooms[0];
    room.instances = {{10, 10, 0, 100001}};
    room.tiles = {RoomTileRecord{}};
    room.tiles[0].id = 10000001;
    room.backgrounds[0].visible = true;
    room.backgrounds[0].index = 0;
    room.views[0].visible = true;
    // Indices into the rooms: rm_first, then rm_second. rm_title exists but stays outside the
    // order.
    contents.header.roomOrder = {0, 1};
    return contents;
}

std::vector<std::string> EveryKindChunkOrder() {
    std::vector<std::string> order = GameChunkOrder();
    order.push_back("EMBI");
    return order;
}

} // namespace packer
