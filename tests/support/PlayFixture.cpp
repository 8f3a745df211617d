#include "tests/support/PlayFixture.h"

#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "tools/packer/Records.h"

#include <string>

std::vector<uint8_t> PlayFixturePackage() {
    packer::ObjectRecord player;
    player.name = "obj_player";
    player.eventTypes[EVENT_KEYBOARD] = {packer::ObjectEventRecord{39, {0}}};
    player.eventTypes[EVENT_OTHER] = {packer::ObjectEventRecord{3, {1}}};
    player.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {2}}};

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
    room.instances = {instance};

    packer::PackageContents contents;
    contents.header.lastInstanceId = 100001;
    contents.header.windowWidth = kPlayFixtureWidth;
    contents.header.windowHeight = kPlayFixtureHeight;
    contents.header.roomOrder = {0};
    contents.objects = {player};
    contents.rooms = {room};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) bytes.clear();
    return bytes;
}

std::vector<uint8_t> ParticleFixturePackage() {
    packer::PackageContents contents;
    packer::SpriteRecord dot;
    dot.name = "spr_dot";
    dot.width = dot.height = 8;
    dot.originX = dot.originY = 4;
    dot.frameCount = 1;
    dot.frameEntries = {packer::AddTexturePage(contents, packer::SolidPng(8, 8, 0xFF40C0FF), 8)};
    contents.sprites = {dot};

    packer::ObjectRecord emitter;
    emitter.name = "obj_particles";
    emitter.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {3}}};
    emitter.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {4}}};
    emitter.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {5}}};
    packer::RoomInstanceRecord instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    packer::RoomRecord room;
    room.name = "rm_particles";
    room.speed = 60;
    room.width = kPlayFixtureWidth;
    room.height = kPlayFixtureHeight;
    room.instances = {instance};

    contents.header.lastInstanceId = 100001;
    contents.header.windowWidth = kPlayFixtureWidth;
    contents.header.windowHeight = kPlayFixtureHeight;
    contents.header.roomOrder = {0};
    contents.objects = {emitter};
    contents.rooms = {room};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) bytes.clear();
    return bytes;
}

std::vector<uint8_t> PathFixturePackage() {
    packer::ObjectRecord follower;
    follower.name = "obj_path";
    follower.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {6}}};
    follower.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{STEP_NORMAL, {7}}};
    follower.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {8}}};
    packer::RoomInstanceRecord instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    packer::RoomRecord room;
    room.name = "rm_path";
    room.speed = 60;
    room.width = kPlayFixtureWidth;
    room.height = kPlayFixtureHeight;
    room.instances = {instance};

    packer::PackageContents contents;
    contents.header.lastInstanceId = 100001;
    contents.header.windowWidth = kPlayFixtureWidth;
    contents.header.windowHeight = kPlayFixtureHeight;
    contents.header.roomOrder = {0};
    contents.objects = {follower};
    contents.rooms = {room};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) bytes.clear();
    return bytes;
}
