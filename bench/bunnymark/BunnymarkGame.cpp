/*
 * Builds the bunnymark as a package in memory and supplies the compiled code for its events.
 * BunnymarkPackage draws the sprite's image, then adds the sprite, the object and a room of placed
 * instances, and serialises them. The object's events name their code by index into kBunnyCode,
 * the table Bunnymark_DescribeCode hands over, so the two must keep the same order. Positions come
 * from an instance's place in the room and speeds from its id, through the same fixed hash, so
 * both repeat from run to run.
 */
#include "bench/bunnymark/BunnymarkGame.h"

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "Value/CompiledGameInfo.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"

#include <string>

namespace {

constexpr uint32_t kInfoVSync = 0x2;
constexpr uint32_t kInfoInterpolate = 0x8;

// A fixed sequence, so every run and every peer starts from comparable positions and speeds.
uint32_t Mix(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    return value ^ (value >> 16);
}
float Unit(uint32_t seed) {
    // Only 24 bits are kept, which a float holds exactly, so the result can reach 0 but never
    // rounds up to 1.
    return float(Mix(seed) & 0xFFFFFF) / float(0x1000000);
}

void BunnyCreate(CInstance* self, CInstance*) {
    // Seeds 2 * id and 2 * id + 1 give each axis its own value. Each speed lies from -3 up to, but
    // not including, 3: a unit of 0.75 gives 1.5.
    self->SetHSpeed((Unit(uint32_t(self->id) * 2) - 0.5f) * 6);
    self->SetVSpeed((Unit(uint32_t(self->id) * 2 + 1) - 0.5f) * 6);
}

// The peers' bounce: a bunny whose move would cross a wall lands as far inside it, going back, so no
// sprite reaches past the window's edge. The runner adds the speed after this event, hence the position
// given is the landing place less the reversed speed. Returns the position, reverses the speed.
float Bounce(float position, float& speed, float limit) {
    const float next = position + speed;
    if (next >= 0 && next <= limit) return position;
    speed = -speed;
    // With limit 928, position 926 and speed 5, the move would reach 931, 3 past the wall. This
    // returns 930, and the reversed speed of -5 then brings the bunny to 925, 3 inside.
    return next < 0 ? -position : 2 * limit - position;
}

void BunnyStep(CInstance* self, CInstance*) {
    float hSpeed = self->hSpeed, vSpeed = self->vSpeed;
    // Positions are the sprite's top left corner, so the limits are 928 across and 508 down.
    const float x = Bounce(self->x, hSpeed, float(kBunnymarkWidth - kBunnySide));
    const float y = Bounce(self->y, vSpeed, float(kBunnymarkHeight - kBunnySide));
    // Bounce worked on local copies; the setters run only for what changed, so a bunny clear of
    // the walls calls none.
    if (hSpeed != self->hSpeed) self->SetHSpeed(hSpeed);
    if (vSpeed != self->vSpeed) self->SetVSpeed(vSpeed);
    if (x != self->x || y != self->y) self->SetPosition(x, y);
}

// The order matters: the object's Create event refers to entry 0 and its Step event to entry 1.
const CompiledScriptEntry kBunnyCode[] = {
    {"bunny_create", nullptr, BunnyCreate},
    {"bunny_step", nullptr, BunnyStep},
};

std::vector<uint8_t> BunnyPng() {
    std::vector<uint8_t> rgba(size_t(kBunnySide) * kBunnySide * 4);
    for (int32_t y = 0; y < kBunnySide; ++y)
        for (int32_t x = 0; x < kBunnySide; ++x) {
            const bool edge = x == 0 || y == 0 || x == kBunnySide - 1 || y == kBunnySide - 1;
            uint8_t* pixel = &rgba[(size_t(y) * kBunnySide + size_t(x)) * 4];
            pixel[0] = edge ? 0 : 255, pixel[1] = edge ? 0 : 204, pixel[2] = edge ? 0 : 153, pixel[3] = 255;
        }
    return packer::EncodePng(kBunnySide, kBunnySide, rgba);
}

} // namespace

std::vector<uint8_t> BunnymarkPackage(int32_t bunnies) {
    packer::PackageContents contents;
    contents.textures.push_back({0, 0, BunnyPng()});
    contents.texturePageEntries.push_back({0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0});
    packer::SpriteRecord sprite;
    sprite.name = "spr_bunny";
    sprite.width = sprite.height = kBunnySide;
    // The box's right and bottom are inclusive, hence 31 for a side of 32.
    sprite.bboxRight = sprite.bboxBottom = kBunnySide - 1;
    sprite.frameCount = 1;
    sprite.frameEntries = {0};
    contents.sprites.push_back(sprite);

    packer::ObjectRecord bunny;
    bunny.name = "obj_bunny";
    bunny.spriteWord = 0;
    bunny.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, {0}}};
    bunny.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{0, {1}}};
    contents.objects = {bunny};

    packer::RoomRecord room;
    room.name = "rm_bunnies";
    room.speed = 60;
    room.width = kBunnymarkWidth;
    room.height = kBunnymarkHeight;
    for (int32_t i = 0; i < bunnies; ++i) {
        packer::RoomInstanceRecord instance;
        // Ids run up from 100001, and lastInstanceId below is one past the highest: three bunnies
        // take 100001 to 100003 and it becomes 100004.
        instance.id = 100001 + i;
        // Truncated to whole pixels, so x is 0 to 927 and each bunny starts inside the walls.
        instance.x = int32_t(Unit(uint32_t(i) * 3 + 7) * float(kBunnymarkWidth - kBunnySide));
        instance.y = int32_t(Unit(uint32_t(i) * 3 + 8) * float(kBunnymarkHeight - kBunnySide));
        room.instances.push_back(instance);
    }
    contents.rooms = {room};
    contents.header.lastInstanceId = 100001 + bunnies;
    contents.header.windowWidth = kBunnymarkWidth;
    contents.header.windowHeight = kBunnymarkHeight;
    contents.header.roomOrder = {0};
    contents.header.infoFlags &= ~kInfoVSync;      // vsync off, as the peers run
    contents.header.infoFlags |= kInfoInterpolate; // linear filtering, as the peers draw
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed write gives an empty vector, which callers must check for; the error text is
    // dropped.
    if (!packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) bytes.clear();
    return bytes;
}

void Bunnymark_DescribeCode(CompiledGameInfo* info) {
    info->compiledScripts = kBunnyCode;
    info->compiledScriptCount = static_cast<int32_t>(std::size(kBunnyCode));
}
