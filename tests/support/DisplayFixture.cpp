/*
 * Builds the display games' packages in memory. Each builder fills an object record whose events
 * name compiled code by index, has Contents place that object in a single room, adds any texture
 * page and sprite the game draws, and returns what WriteFixturePackage makes of it. The index is
 * the link between an event here and the function it runs, so the offsets used here and the order
 * of the code tables must change together.
 */
#include "tests/support/DisplayFixture.h"
#include "tests/support/PlayFixture.h"

#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"

#include <string>

namespace {

// The play fixture's code comes first in the program's table.
constexpr int32_t kFirstCode = kDisplayFixtureFirstCode;

packer::PackageContents Contents(int32_t width, int32_t height, const packer::ObjectRecord& object) {
    packer::PackageContents contents;
    PlaceOneObjectRoom(contents, object, "rm_display", width, height);
    return contents;
}

// A 32 x 32 page in quarters: red, green / blue, white, all opaque.
std::vector<uint8_t> QuarteredPage() {
    std::vector<uint8_t> rgba(32 * 32 * 4);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            uint8_t* pixel = &rgba[(y * 32 + x) * 4];
            const bool right = x >= 16, bottom = y >= 16;
            // Red is set where both tests agree, green in the right half, blue in the bottom half:
            // pixel (20, 4) becomes 0, 255, 0 and pixel (20, 20) becomes 255, 255, 255.
            pixel[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
            pixel[1] = right ? 255 : 0;
            pixel[2] = bottom ? 255 : 0;
            pixel[3] = 255;
        }
    }
    return packer::EncodePng(32, 32, rgba);
}

} // namespace

std::vector<uint8_t> SizeToggleFixturePackage() {
    packer::ObjectRecord toggler;
    toggler.name = "obj_toggler";
    // With kFirstCode at 24, the step event runs entry 24, the normal draw 25 and the GUI draw 26.
    toggler.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{0, {kFirstCode}}};
    toggler.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {kFirstCode + 1}},
                                      packer::ObjectEventRecord{DRAW_GUI, {kFirstCode + 2}}};
    packer::PackageContents contents = Contents(960, 540, toggler);
    return WriteFixturePackage(contents);
}

std::vector<uint8_t> ModelFixturePackage() {
    packer::ObjectRecord drawer;
    drawer.name = "obj_models";
    drawer.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {kFirstCode + 4}}};
    return WriteFixturePackage(Contents(kModelFixtureWidth, kModelFixtureHeight, drawer));
}

std::vector<uint8_t> SurfaceFixturePackage() {
    packer::ObjectRecord drawer;
    drawer.name = "obj_drawer";
    drawer.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {kFirstCode + 3}}};
    packer::PackageContents contents = Contents(kSurfaceFixtureWidth, kSurfaceFixtureHeight, drawer);
    contents.textures.push_back({0, 0, QuarteredPage()});
    packer::SpriteRecord sprite;
    sprite.name = "spr_quarters";
    sprite.width = sprite.height = 32;
    // The box edges are the last pixels inside, so 31 covers the full 32.
    sprite.bboxRight = sprite.bboxBottom = 31;
    sprite.frameCount = 1;
    // The frame refers to the page entry pushed next, which needs that list to be empty before the
    // push.
    sprite.frameEntries = {0};
    contents.texturePageEntries.push_back({0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0});
    contents.sprites = {sprite};
    return WriteFixturePackage(contents);
}

// Computed from the skeleton fixture's start and count, so entries added there shift these indices
// without an edit here.
int32_t PassSwitchFixtureFirstCode() {
    return SkeletonFixtureFirstCode() + kSkeletonFixtureCodeCount;
}

std::vector<uint8_t> PassSwitchFixturePackage(int32_t width, int32_t height,
                                              const std::vector<PassLeftover>& leftovers) {
    // Turns a position in kPassSwitchFixtureCode, 0 to 5, into an index in the program's table.
    const auto code = [](int32_t n) { return uint32_t(PassSwitchFixtureFirstCode() + n); };
    packer::ObjectRecord tile;
    tile.name = "obj_tile";
    tile.eventTypes[EVENT_DRAW] = {packer::ObjectEventRecord{DRAW_NORMAL, {code(0)}}};
    std::vector<uint32_t> create;
    for (const PassLeftover leftover : leftovers) {
        // The resize goes into a GUI draw event and so runs again in later frames; the other
        // leftovers become actions of one create event, in list order. SurfaceOff followed by
        // Overlay gives code(2), code(5).
        if (leftover == PassLeftover::SurfaceResizePending)
            tile.eventTypes[EVENT_DRAW].push_back(packer::ObjectEventRecord{DRAW_GUI, {code(4)}});
        else
            create.push_back(code(leftover == PassLeftover::DrawEventsOff    ? 1
                                  : leftover == PassLeftover::SurfaceOff     ? 2
                                  : leftover == PassLeftover::SurfaceUndrawn ? 3
                                                                             : 5));
    }
    // Without such leftovers the object gets no create event at all.
    if (!create.empty()) tile.eventTypes[EVENT_CREATE] = {packer::ObjectEventRecord{0, create}};
    return WriteFixturePackage(Contents(width, height, tile));
}
