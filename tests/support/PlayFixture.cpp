/*
 * Builds in memory the small game packages that tests run, one function per fixture. Each fills a
 * packer::PackageContents with objects, sprites, one or more rooms and header fields, then has the
 * package writer turn it into bytes, with an empty vector standing for failure. An event record
 * pairs an event's subtype with indices into the code table compiled into the fixture program, so
 * no code travels in the package and the numbers here must match that table. The first fixtures
 * use literal indices; later ones add up the entry counts of the groups before them. Objects,
 * sprites and rooms refer to each other by position in their vectors, so reordering a list changes
 * what the indices mean.
 */
#include "tests/support/PlayFixture.h"
#include "tests/support/SkeletonFixture.h"

#include "Object/Object_Class.h"
#include "tests/support/DisplayFixture.h"
#include "Run/Run_Event.h"
#include "tools/packer/AssetRecords.h"
#include "tools/packer/Manifest.h"
#include "tools/packer/Records.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/RoomGame.h"
#include "tools/packer/ObjectRecords.h"

#include <fstream>
#include <sstream>
#include <string>

// Assigns the object and room lists instead of appending, so anything already in them is lost;
// callers that need a second object or room, or another speed or position, change the contents
// after this call. Sprites, textures, options and the other header fields are left alone and may
// be filled before or after it.
void PlaceOneObjectRoom(packer::PackageContents& contents, const packer::ObjectRecord& object,
                        const char* roomName, int32_t width, int32_t height) {
    packer::RoomInstanceRecord instance;
    // Index 0 is the position the object gets in contents.objects below, whatever its name.
    instance.objectIndex = 0;
    instance.id = 100001;
    packer::RoomRecord room;
    room.name = roomName;
    room.speed = 60;
    room.width = width;
    room.height = height;
    room.instances = {instance};
    // Equal to the highest instance id placed in the room. A caller that adds instances with
    // higher ids has to raise it too, as the saved-game fixture does.
    contents.header.lastInstanceId = 100001;
    contents.header.windowWidth = width;
    contents.header.windowHeight = height;
    // Holds indices into contents.rooms, in playing order; with one room there is only index 0.
    contents.header.roomOrder = {0};
    contents.objects = {object};
    contents.rooms = {room};
}

// Writes the chunks in the packer's game order. The writer's error text is dropped, so a caller
// learns of a refusal only from the empty result.
std::vector<uint8_t> WriteFixturePackage(const packer::PackageContents& contents) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A refused write may leave part of a package in bytes; clearing it keeps emptiness a
    // dependable sign of failure.
    if (!packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) bytes.clear();
    return bytes;
}

// Returned as contents, not bytes, so that a test can alter the records before passing them to
// WriteFixturePackage. The room is built by hand because PlaceOneObjectRoom handles a single
// object and this one needs the player and the input probe.
packer::PackageContents PlayFixtureContents() {
    packer::ObjectRecord player;
    player.name = "obj_player";
    // The subtype of a keyboard event is the key's code, so this entry answers key 39 only; code
    // entry 0 moves the player.
    player.eventTypes[EVENT_KEYBOARD] = {packer::ObjectEventRecord{39, {0}}};
    player.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{3, {1}}};
    player.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {2}}};

    packer::ObjectRecord probe;
    probe.name = "obj_input_probe";
    // The probe's entries are 8 and 9 because 3 to 7 belong to the particle, palette and sheet
    // fixtures, which share the same code table.
    probe.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {8}}};
    probe.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_BEGIN, {9}}};

    packer::RoomInstanceRecord instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    instance.x = kPlayFixtureStartX;
    instance.y = kPlayFixtureStartY;
    packer::RoomRecord room;
    room.name = "rm_play";
    room.speed = 60;
    room.width = kPlayFixtureWidth;
    room.height = kPlayFixtureHeight;
    packer::RoomInstanceRecord probeInstance;
    // The probe is the second element of contents.objects, assigned below; swapping that list
    // would exchange the two instances' behaviour while their ids stayed the same.
    probeInstance.objectIndex = 1;
    probeInstance.id = 100002;
    room.instances = {instance, probeInstance};

    packer::PackageContents contents;
    contents.header.lastInstanceId = 100002;
    contents.header.windowWidth = kPlayFixtureWidth;
    contents.header.windowHeight = kPlayFixtureHeight;
    contents.header.roomOrder = {0};
    contents.objects = {player, probe};
    contents.rooms = {room};
    return contents;
}

std::vector<uint8_t> PlayFixturePackage() {
    return WriteFixturePackage(PlayFixtureContents());
}

bool WritePlayFixturePackage(const std::string& path) {
    const std::vector<uint8_t> package = PlayFixturePackage();
    // Returns before the file is opened, so a package that cannot be built does not truncate a
    // file already at that path.
    if (package.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    // A failed open leaves the stream in a failed state, the write then does nothing, and this
    // conversion reports both cases as false.
    return bool(out);
}

std::vector<uint8_t> ParticleFixturePackage() {
    packer::PackageContents contents;
    packer::SpriteRecord dot;
    dot.name = "spr_dot";
    dot.width = dot.height = 8;
    // The origin is the middle of the 8 by 8 picture, so a particle's position is the centre of
    // its sprite.
    dot.originX = dot.originY = 4;
    dot.frameCount = 1;
    // AddTexturePage puts the picture into contents and returns the value that the sprite's frame
    // refers to, so the contents must be the ones that are written later. PlaceOneObjectRoom
    // leaves those pages untouched.
    dot.frameEntries = {packer::AddTexturePage(contents, packer::SolidPng(8, 8, 0xFF40C0FF), 8)};
    contents.sprites = {dot};

    packer::ObjectRecord emitter;
    emitter.name = "obj_particles";
    emitter.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {3}}};
    emitter.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {4}}};
    emitter.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {5}}};
    PlaceOneObjectRoom(contents, emitter, "rm_particles", kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

// Each early return gives the same empty result: an unreadable manifest, one that does not parse,
// and assets that cannot be built. The parser also receives the path itself, beside the text.
std::vector<uint8_t> PaletteFixturePackage(const std::string& manifestPath) {
    std::ifstream file(manifestPath);
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    packer::Manifest manifest;
    std::string error;
    if (!packer::ParseManifest(text.str(), manifestPath, manifest, error)) return {};
    // Works on a copy of the manifest's contents, while the manifest itself stays available for
    // building the assets and for its chunk order at the end.
    packer::PackageContents contents = manifest.contents;
    if (!packer::BuildAssetRecords(manifest, contents, error)) return {};

    // The game's assets with the fixture's own room and object in place of the game's code.
    packer::ObjectRecord painter;
    painter.name = "obj_palette_painter";
    // The painter reads the game's sprites and shaders, but its code is entry 6 of the fixture's
    // table; code indices from the game's own objects would point to unrelated entries there.
    painter.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {6}}};
    packer::RoomInstanceRecord instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    packer::RoomRecord room;
    room.name = "rm_palette";
    room.speed = 60;
    // Three panels 100 apart fill the width of 300 exactly: they start at x 0, 100 and 200.
    room.width = kPaletteFixtureWidth;
    room.height = kPaletteFixtureHeight;
    room.instances = {instance};
    contents.header.lastInstanceId = 100001;
    contents.header.windowWidth = kPaletteFixtureWidth;
    contents.header.windowHeight = kPaletteFixtureHeight;
    contents.header.roomOrder = {0};
    contents.objects = {painter};
    contents.rooms = {room};
    // Timelines and global scripts are emptied as well as objects and rooms being replaced, so
    // that nothing of the game's own remains to run beside the painter.
    contents.timeLines.clear();
    contents.globalScripts.clear();
    std::vector<uint8_t> bytes;
    // Uses the chunk order that the manifest gives, unlike the other fixtures, which go through
    // WriteFixturePackage and the packer's game order.
    if (!packer::WritePackage(contents, manifest.chunkOrder, bytes, error)) bytes.clear();
    return bytes;
}

// Builds the page pixel by pixel, so a test can compute the expected colour of any saved pixel
// with SheetFixturePixel.
std::vector<uint8_t> SheetFixturePackage() {
    packer::PackageContents contents;
    // The frames side by side on one page, each with its own entry.
    const int32_t pageWidth = kSheetFixtureFrames * kSheetFixtureSide;
    std::vector<uint32_t> page;
    // Rows are the outer loop because the page is stored row by row across all three frames. In a
    // row of 24 pixels, x 13 falls in frame 1 (13 / 8) at column 5 (13 % 8).
    for (int32_t y = 0; y < kSheetFixtureSide; ++y)
        for (int32_t x = 0; x < pageWidth; ++x)
            page.push_back(SheetFixturePixel(x / kSheetFixtureSide, x % kSheetFixtureSide, y));
    contents.textures.push_back({0, 0, PngFileOf(page, pageWidth, kSheetFixtureSide)});
    packer::SpriteRecord frames;
    frames.name = "spr_frames";
    frames.width = frames.height = kSheetFixtureSide;
    // The bounding box's right and bottom edges are inclusive, hence 7 for a side of 8.
    frames.bboxRight = frames.bboxBottom = kSheetFixtureSide - 1;
    frames.frameCount = kSheetFixtureFrames;
    // The entries hold 16-bit fields and brace initialisation refuses a narrowing conversion from
    // a non-constant int32_t, so the side is converted once here and each product below.
    const auto side = uint16_t(kSheetFixtureSide);
    for (int32_t f = 0; f < kSheetFixtureFrames; ++f) {
        // The frame number doubles as its entry's index only because contents.texturePageEntries
        // starts empty here; adding another entry before this loop would shift them. The frames
        // lie at x 0, 8 and 16.
        frames.frameEntries.push_back(f);
        contents.texturePageEntries.push_back(
            {uint16_t(f * side), 0, side, side, 0, 0, side, side, side, side, 0});
    }
    contents.sprites = {frames};

    packer::ObjectRecord sheet;
    sheet.name = "obj_sheet";
    sheet.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {7}}};
    PlaceOneObjectRoom(contents, sheet, "rm_sheet", kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

// Has no path among the package's assets: the create event's code builds it at run time, so the
// room and the three events are the whole content.
std::vector<uint8_t> PathFixturePackage() {
    packer::ObjectRecord follower;
    follower.name = "obj_path";
    follower.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {10}}};
    follower.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {11}}};
    follower.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {12}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, follower, "rm_path", kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

namespace {

// The room of the physics fixtures: the fixture's size, a world at 10 pixels a metre, gravity downwards.
packer::RoomRecord PhysicsFixtureRoom(const char* name) {
    // Returns a room without instances; the physics and water fixtures add theirs afterwards, with
    // the window size and room order in the header.
    packer::RoomRecord room;
    room.name = name;
    room.speed = 60;
    room.width = kPhysicsFixtureWidth;
    room.height = kPhysicsFixtureHeight;
    room.colour = 0x202020;
    room.physicsWorld = true;
    // One metre is 10 pixels, so the room of 320 by 240 is a world of 32 by 24 metres and a box of
    // 16 pixels is 1.6 metres wide.
    room.pixelsToMetres = 0.1f;
    room.gravityX = 0;
    // Positive because y grows downwards in a room.
    room.gravityY = 10;
    return room;
}

// Describes a rectangular physics body whose corner points start at its top-left and go round by
// way of the top-right. A density of 0 makes the body static, as the floor and walls use it; a
// positive one makes it dynamic. Restitution 0 keeps boxes from bouncing, so that they come to
// rest.
packer::ObjectRecord PhysicsBlock(const char* name, int32_t sprite, float density, float width,
                                  float height) {
    packer::ObjectRecord object;
    object.name = name;
    object.spriteWord = uint32_t(sprite);
    object.usesPhysics = true;
    object.shapeKind = 1;
    object.density = density;
    object.restitution = 0;
    object.friction = 0.6f;
    object.linearDamping = object.angularDamping = 0;
    object.shapePoints = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    return object;
}

} // namespace

// Sums the entry counts of the groups placed ahead of the physics code. It equals
// DialogFixtureCode(kDialogFixtureCodeCount), the first index after the dialog group, so a new
// group in between must be added to this sum, from which the store, water and skeleton indices
// follow.
int32_t PhysicsFixtureFirstCode() {
    return kDisplayFixtureFirstCode + kDisplayFixtureCodeCount + kSaveFixtureCodeCount +
           kAudioFixtureCodeCount + kNetworkFixtureCodeCount + kDialogFixtureCodeCount;
}

std::vector<uint8_t> PhysicsFixturePackage() {
    packer::PackageContents contents;
    const int32_t side = kPhysicsFixtureBoxSide;
    packer::SpriteRecord box = room_game::SolidSquareSprite("spr_box", side);
    box.frameEntries = {packer::AddTexturePage(contents, packer::SolidPng(side, side, 0xFF40C0FF), 16)};
    packer::SpriteRecord floor = room_game::SolidSquareSprite("spr_floor", side);
    // The floor starts as a square of side 16 and is widened to 320, with its box's right edge at
    // 319.
    floor.width = kPhysicsFixtureWidth;
    floor.bboxRight = kPhysicsFixtureWidth - 1;
    // Has to come after the new width and box are set, since the mask is computed from the sprite
    // passed in.
    floor.maskBits = packer::SolidMaskBits(floor, 1);
    floor.frameEntries = {
        packer::AddTexturePage(contents, packer::SolidPng(kPhysicsFixtureWidth, side, 0xFFFFFFFF), 512)};
    contents.sprites = {box, floor};

    // The sprite argument is an index into contents.sprites, which lists the box first and the
    // floor second, so the floor object takes 1 and the box object 0, the reverse of their order
    // in contents.objects.
    packer::ObjectRecord floorObject =
        PhysicsBlock("obj_floor", 1, 0, float(kPhysicsFixtureWidth), float(side));
    packer::ObjectRecord boxObject = PhysicsBlock("obj_box", 0, 1, float(side), float(side));
    // Boxes meet the floor (object 0) and each other (object 1); their game end prints their state.
    boxObject.eventTypes[EVENT_COLLISION] = {
        packer::ObjectEventRecord{0, {uint32_t(PhysicsFixtureFirstCode())}},
        packer::ObjectEventRecord{1, {uint32_t(PhysicsFixtureFirstCode())}}};
    // The second of the two physics entries; the first serves both collision events above.
    boxObject.eventTypes[EVENT_OTHER] = {
        packer::ObjectEventRecord{OTHER_GAME_END, {uint32_t(PhysicsFixtureFirstCode() + 1)}}};
    contents.objects = {floorObject, boxObject};

    packer::RoomRecord room = PhysicsFixtureRoom("rm_physics");
    room.instances = {room_game::InstanceOf(0, 100001, 0, kPhysicsFixtureFloorY)};
    for (int32_t i = 0; i < kPhysicsFixtureBoxes; ++i) {
        // Two staggered layers, so that boxes land on boxes as well as on the floor.
        const int32_t x = 40 + (i % 5) * 50 + (i / 5) * 9;
        const int32_t y = 40 + (i / 5) * 60 + (i % 3) * 7;
        room.instances.push_back(room_game::InstanceOf(1, 100002 + i, x, y));
    }
    // Ten boxes take the ids 100002 to 100011 after the floor's 100001, so the last id is 100001 +
    // 10.
    contents.header.lastInstanceId = uint32_t(100001 + kPhysicsFixtureBoxes);
    contents.header.windowWidth = kPhysicsFixtureWidth;
    contents.header.windowHeight = kPhysicsFixtureHeight;
    contents.header.roomOrder = {0};
    contents.rooms = {room};
    return WriteFixturePackage(contents);
}

std::vector<uint8_t> StoreFixturePackage() {
    // Skips the two physics entries; the shopper's create event takes the first entry after them
    // and its purchase event the next.
    const auto first = uint32_t(PhysicsFixtureFirstCode() + kPhysicsFixtureCodeCount);
    packer::ObjectRecord shopper;
    shopper.name = "obj_shopper";
    shopper.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {first}}};
    shopper.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{66, {first + 1}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, shopper, "rm_store", kPlayFixtureWidth, kPlayFixtureHeight);
    // Set after the room is placed, though the order is free, as PlaceOneObjectRoom does not write
    // this header field.
    contents.header.steamAppId = kStoreFixtureAppId;
    return WriteFixturePackage(contents);
}

int32_t WaterFixtureFirstCode() {
    return PhysicsFixtureFirstCode() + kPhysicsFixtureCodeCount + kStoreFixtureCodeCount;
}

int32_t SkeletonFixtureFirstCode() {
    return WaterFixtureFirstCode() + kWaterFixtureCodeCount;
}

// Builds the package around the standard skeleton, or around the caller's JSON with the rest of
// that fixture unchanged. An empty string counts as not given, so a test cannot use it to pack an
// empty skeleton text.
std::vector<uint8_t> SkeletonFixturePackage(const std::string& json) {
    SkeletonFixture fixture = MakeSkeletonFixture();
    // Must happen before SkeletonFixtureContents reads the fixture.
    if (!json.empty()) fixture.json = json;
    packer::PackageContents contents = SkeletonFixtureContents(fixture);
    packer::ObjectRecord walker;
    walker.name = "obj_walker";
    walker.spriteWord = 0;
    const auto code = [](int32_t n) { return uint32_t(SkeletonFixtureFirstCode() + n); };
    walker.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{59, {code(0)}}};
    walker.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {code(1)}}};
    PlaceOneObjectRoom(contents, walker, "rm_walker", kPlayFixtureWidth, kPlayFixtureHeight);
    // PlaceOneObjectRoom sets speed 60 and gives the instance no position, so both are overridden
    // once the room exists.
    contents.rooms[0].speed = 30;
    contents.rooms[0].instances[0].x = kSkeletonFixtureX;
    contents.rooms[0].instances[0].y = kSkeletonFixtureY;
    return WriteFixturePackage(contents);
}

std::vector<uint8_t> WaterFixturePackage() {
    packer::PackageContents contents;
    const int32_t side = kPhysicsFixtureBoxSide, wall = kWaterFixtureWall;
    packer::SpriteRecord drop = room_game::SolidSquareSprite("spr_drop", 4);
    // The origin at the middle of the 4 by 4 sprite makes the drawn drop centre on its particle's
    // position.
    drop.originX = drop.originY = 2;
    drop.frameEntries = {packer::AddTexturePage(contents, packer::SolidPng(4, 4, 0xFFFFFFFF), 16)};
    packer::SpriteRecord floor = room_game::SolidSquareSprite("spr_floor", side);
    floor.width = kPhysicsFixtureWidth;
    floor.bboxRight = kPhysicsFixtureWidth - 1;
    floor.maskBits = packer::SolidMaskBits(floor, 1);
    floor.frameEntries = {
        packer::AddTexturePage(contents, packer::SolidPng(kPhysicsFixtureWidth, side, 0xFFFFFFFF), 512)};
    packer::SpriteRecord wallSprite = room_game::SolidSquareSprite("spr_wall", wall);
    // A wall is 16 wide and 200 high, reaching from the top of the room to the floor's upper edge,
    // so no gap is left for water between them.
    wallSprite.height = kPhysicsFixtureFloorY;
    wallSprite.bboxBottom = kPhysicsFixtureFloorY - 1;
    wallSprite.maskBits = packer::SolidMaskBits(wallSprite, 1);
    wallSprite.frameEntries = {
        packer::AddTexturePage(contents, packer::SolidPng(wall, kPhysicsFixtureFloorY, 0xFFFFFFFF), 256)};
    packer::SpriteRecord floatSprite = room_game::SolidSquareSprite("spr_float", side);
    floatSprite.frameEntries = {
        packer::AddTexturePage(contents, packer::SolidPng(side, side, 0xFF40C0FF), 16)};
    // The objects below name these by position: floor 1, wall 2, float 3. Sprite 0, the drop,
    // belongs to no object; the water's draw code uses it for the particles.
    contents.sprites = {drop, floor, wallSprite, floatSprite};

    const packer::ObjectRecord floorObject =
        PhysicsBlock("obj_floor", 1, 0, float(kPhysicsFixtureWidth), float(side));
    // The walls' sprite gives their instances a box; they are not drawn.
    packer::ObjectRecord wallObject =
        PhysicsBlock("obj_wall", 2, 0, float(wall), float(kPhysicsFixtureFloorY));
    wallObject.visible = false;
    packer::ObjectRecord water;
    water.name = "obj_water";
    // As an unsigned word this is all ones, an index that no sprite in the list has: the water is
    // shown only by its own draw event.
    water.spriteWord = uint32_t(-1);
    const auto code = [](int32_t n) { return uint32_t(WaterFixtureFirstCode() + n); };
    water.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {code(0)}}};
    water.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {code(1)}}};
    water.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{OTHER_GAME_END, {code(2)}}};
    // Lighter than the water, and with no collision event it meets no other body; damped, so that it
    // sinks slowly and the water has spread beneath it by the time it gets there.
    packer::ObjectRecord floatObject = PhysicsBlock("obj_float", 3, 0.2f, float(side), float(side));
    floatObject.linearDamping = 4;
    contents.objects = {floorObject, wallObject, water, floatObject};

    packer::RoomRecord room = PhysicsFixtureRoom("rm_particles");
    // The first argument of InstanceOf is the object's position in contents.objects. The single
    // wall object serves both sides, at x 0 and at 320 - 16 = 304.
    room.instances = {
        room_game::InstanceOf(0, 100001, 0, kPhysicsFixtureFloorY), room_game::InstanceOf(1, 100002, 0, 0),
        room_game::InstanceOf(1, 100003, kPhysicsFixtureWidth - wall, 0),
        room_game::InstanceOf(2, 100004, 0, 0),
        room_game::InstanceOf(3, kWaterFixtureFloatId, kWaterFixtureFloatX, kWaterFixtureFloatY)};
    // The float has the highest id of the five, 100005, so it can stand as the last one; an
    // instance added after it would need this raised.
    contents.header.lastInstanceId = kWaterFixtureFloatId;
    contents.header.windowWidth = kPhysicsFixtureWidth;
    contents.header.windowHeight = kPhysicsFixtureHeight;
    contents.header.roomOrder = {0};
    contents.rooms = {room};
    return WriteFixturePackage(contents);
}

std::vector<uint8_t> SaveFixturePackage() {
    // Save entries begin right after the display group, and n selects one of the three counted by
    // kSaveFixtureCodeCount.
    const auto code = [](uint32_t n) {
        return uint32_t(kDisplayFixtureFirstCode + kDisplayFixtureCodeCount) + n;
    };
    packer::ObjectRecord saver;
    saver.name = "obj_saver";
    // Persistence carries the saver into the second room, where its begin step continues the
    // sequence of stages; the second room therefore needs no instance of its own.
    saver.persistent = true;
    saver.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {code(0)}}};
    saver.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_BEGIN, {code(1)}}};
    saver.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{OTHER_ROOM_START, {code(2)}}};
    packer::ObjectRecord plain;
    plain.name = "obj_plain";

    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, saver, "rm_save_a", kPlayFixtureWidth, kPlayFixtureHeight);
    // Appended after PlaceOneObjectRoom, which would have replaced the list, so the plain object
    // gets index 1.
    contents.objects.push_back(plain);
    packer::RoomInstanceRecord plainInstance;
    plainInstance.objectIndex = 1;
    plainInstance.id = 100002;
    contents.rooms[0].persistent = true;
    contents.rooms[0].instances.push_back(plainInstance);
    // Copies the finished first room to take over its size and speed, then changes the name,
    // clears persistence and removes the instances, which would otherwise appear in both rooms
    // under the same ids.
    packer::RoomRecord second = contents.rooms[0];
    second.name = "rm_save_b";
    second.persistent = false;
    second.instances.clear();
    contents.rooms.push_back(second);
    contents.header.lastInstanceId = 100002;
    // Play starts in rm_save_a, with rm_save_b following it.
    contents.header.roomOrder = {0, 1};
    return WriteFixturePackage(contents);
}

std::vector<uint8_t> HttpFixturePackage() {
    packer::ObjectRecord fetcher;
    fetcher.name = "obj_http";
    fetcher.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {13}}};
    // The records are told apart by their step subtype, not by their place in the list, and the
    // entry numbers follow the frame's order: begin 14, step 15, end 17.
    fetcher.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {15}},
                                      packer::ObjectEventRecord{STEP_BEGIN, {14}},
                                      packer::ObjectEventRecord{STEP_END, {17}}};
    // The image event (60) and the HTTP event (62) share entry 16, so both report their results in
    // the same form.
    fetcher.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{60, {16}},
                                       packer::ObjectEventRecord{62, {16}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, fetcher, "rm_http", kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

std::vector<uint8_t> AudioFixturePackage() {
    const uint32_t first =
        uint32_t(kDisplayFixtureFirstCode + kDisplayFixtureCodeCount) + kSaveFixtureCodeCount;
    constexpr int32_t kAudioPlayback = 74;
    packer::ObjectRecord player;
    player.name = "obj_audio";
    player.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {first}}};
    player.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{kAudioPlayback, {first + 1}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, player, "rm_audio", kPlayFixtureWidth, kPlayFixtureHeight);
    // Adds the flag to whatever option flags the contents start with instead of replacing them.
    contents.options.flags |= packer::kOptionNewAudio;
    return WriteFixturePackage(contents);
}

// Both ends of a connection run this same package; the role, mode and port are read from the
// environment at run time, so nothing here differs between server and client.
std::vector<uint8_t> NetworkFixturePackage() {
    const auto code = [](uint32_t n) {
        return uint32_t(kDisplayFixtureFirstCode + kDisplayFixtureCodeCount + kSaveFixtureCodeCount +
                        kAudioFixtureCodeCount) +
               n;
    };
    packer::ObjectRecord peer;
    peer.name = "obj_net";
    peer.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {code(0)}}};
    peer.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_BEGIN, {code(1)}}};
    peer.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{68, {code(2)}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, peer, "rm_net", kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

namespace {
// The dialog and high-score fixtures' entries follow the network fixture's.
uint32_t DialogFixtureCode(uint32_t n) {
    return uint32_t(kDisplayFixtureFirstCode + kDisplayFixtureCodeCount + kSaveFixtureCodeCount +
                    kAudioFixtureCodeCount + kNetworkFixtureCodeCount) +
           n;
}
} // namespace

std::vector<uint8_t> DialogFixturePackage() {
    const uint32_t first = DialogFixtureCode(0);
    packer::ObjectRecord asker;
    asker.name = "obj_asker";
    asker.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {first}}};
    // Reuses the HTTP fixture's three step entries, so both print identical frame lines and a
    // change to that code affects both.
    asker.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {15}},
                                    packer::ObjectEventRecord{STEP_BEGIN, {14}},
                                    packer::ObjectEventRecord{STEP_END, {17}}};
    asker.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{63, {first + 1}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, asker, "rm_dialog", kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

namespace {

// A package whose one instance does all its work in its Create event.
std::vector<uint8_t> CreateOnlyFixturePackage(const char* objectName, const char* roomName,
                                              uint32_t createCode) {
    packer::ObjectRecord object;
    object.name = objectName;
    object.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {createCode}}};
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, object, roomName, kPlayFixtureWidth, kPlayFixtureHeight);
    return WriteFixturePackage(contents);
}

} // namespace

std::vector<uint8_t> HighScoreFixturePackage() {
    return CreateOnlyFixturePackage("obj_scorer", "rm_scores", DialogFixtureCode(2));
}

std::vector<uint8_t> ExternalFixturePackage() {
    return CreateOnlyFixturePackage("obj_caller", "rm_external", DialogFixtureCode(3));
}

std::vector<uint8_t> UrlFixturePackage() {
    return CreateOnlyFixturePackage("obj_opener", "rm_url", DialogFixtureCode(4));
}

std::vector<uint8_t> ActionFixturePackage() {
    // The code indices of the action fixture's entries in the fixture's code table.
    constexpr uint32_t kBallCreate = 18, kBallMeetsWall = 19, kBallNoMoreLives = 20, kBallDraw = 21,
                       kWallDraw = 22, kProbeEndStep = 23;
    // The object numbers have to agree with the order of contents.objects at the end of the
    // function.
    constexpr int32_t kBall = 0, kWall = 1, kProbe = 2, kNoMoreLives = 6;
    packer::ObjectRecord ball;
    ball.name = "obj_ball";
    ball.spriteWord = 0;
    ball.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {kBallCreate}}};
    // A collision event's subtype is the index of the other object, so this runs when the ball
    // meets either wall.
    ball.eventTypes[EVENT_COLLISION] = {packer::ObjectEventRecord{kWall, {kBallMeetsWall}}};
    ball.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{kNoMoreLives, {kBallNoMoreLives}}};
    ball.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {kBallDraw}}};
    packer::ObjectRecord wall;
    wall.name = "obj_wall";
    wall.spriteWord = 0;
    wall.solid = true;
    wall.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {kWallDraw}}};
    packer::ObjectRecord probe;
    probe.name = "obj_probe";
    probe.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_END, {kProbeEndStep}}};

    using room_game::InstanceOf;
    packer::RoomRecord room;
    room.name = "rm_actions";
    room.speed = 60;
    room.width = kPlayFixtureWidth;
    room.height = kPlayFixtureHeight;
    // The ball covers y 50 to 66 and the walls y 40 to 56, so they overlap by 6 units in height
    // and the ball, moving horizontally, meets them. It starts between the left wall, which ends
    // at x 36, and the right one at 150.
    room.instances = {InstanceOf(kBall, 100001, kActionFixtureBallX, kActionFixtureBallY),
                      InstanceOf(kWall, 100002, kActionFixtureWallLeftX, kActionFixtureWallY),
                      InstanceOf(kWall, 100003, kActionFixtureWallRightX, kActionFixtureWallY),
                      InstanceOf(kProbe, 100004, 0, 0)};

    packer::PackageContents contents;
    contents.header.lastInstanceId = 100004;
    contents.header.windowWidth = kPlayFixtureWidth;
    contents.header.windowHeight = kPlayFixtureHeight;
    contents.header.roomOrder = {0};
    // One square sprite serves both ball and wall, which name it as sprite 0. What appears on
    // screen comes from their own draw events.
    contents.sprites = {room_game::SolidSquareSprite("spr_square", kActionFixtureSide)};
    contents.objects = {ball, wall, probe};
    contents.rooms = {room};
    return WriteFixturePackage(contents);
}
