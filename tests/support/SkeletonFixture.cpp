/*
 * Makes one small Spine skeleton in memory as JSON, atlas text and a PNG page, then either wraps
 * it in package contents or writes it to a folder. The three parts refer to each other by region
 * name, page name and pixel position, so a change to one, such as moving a region, has to be made
 * in the others too.
 */
#include "tests/support/SkeletonFixture.h"

#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Png.h"
#include "tools/packer/Samples.h"

#include <fstream>

std::vector<uint8_t> SkeletonFixturePagePixels() {
    std::vector<uint8_t> rgba(32 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t colour = x < 16 ? (y == 0 ? 0xFFFFFFFF : 0xE03030FF) : 0x3030E0FF;
            // The colour is 0xRRGGBBAA and its bytes are stored from the top one down: for
            // 0xE03030FF, i = 0 shifts by 24 and gives E0, i = 3 shifts by 0 and gives the alpha
            // FF.
            for (int i = 0; i < 4; ++i)
                rgba[(size_t(y) * 32 + size_t(x)) * 4 + size_t(i)] = uint8_t(colour >> (24 - 8 * i));
        }
    return rgba;
}

SkeletonFixture MakeSkeletonFixture(const SkeletonFixtureOptions& options) {
    SkeletonFixture fixture;
    // Leaving this out empties only the slot's setup pose; the default skin still holds the box.
    const std::string hitbox = options.hitboxShowsBox ? R"(, "attachment": "box")" : "";
    // The arm starts at the body's tip, 16 along x, so in the setup pose the box covers x 16 to 32
    // and y -8 to 8.
    fixture.json = R"({
  "skeleton": { "spine": "3.6.53", "width": 32, "height": 16 },
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "length": 16 },
    { "name": "arm", "parent": "body", "x": 16, "length": 16 }
  ],
  "slots": [
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "hitbox", "bone": "arm")" +
                   hitbox + R"( }
  ],
  "skins": {
    "default": {
      "body": { "body": { "x": 8, "width": 16, "height": 16 } },
      "hitbox": { "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [ 0, -8, 16, -8, 16, 8, 0, 8 ] } }
    },
    "alt": {
      "body": { "body": { "path": "body_alt", "x": 8, "width": 16, "height": 16 } }
    }
  },
  "events": { "step": { "int": 7, "float": 0.25, "string": "left" } },
  "animations": {
    "walk": {
      "bones": { "body": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } },
      "events": [ { "time": 0.5, "name": "step" } ]
    },
    "idle": {
      "bones": { "arm": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 2, "x": 4, "y": 0 } ] } }
    }
  }
}
)";
    fixture.atlas = R"(
hero.png
size: 32,16
format: RGBA8888
filter: Nearest,Nearest
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
body_alt
  rotate: false
  xy: 16, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";
    fixture.png = packer::EncodePng(32, 16, SkeletonFixturePagePixels());
    return fixture;
}

packer::PackageContents SkeletonFixtureContents(const SkeletonFixture& fixture) {
    packer::PackageContents contents = packer::SampleContents();
    packer::SpriteRecord sprite;
    sprite.name = "spr_hero";
    sprite.width = 32, sprite.height = 16;
    sprite.extendedKind = 2;
    sprite.kindData = packer::SkeletonSpriteData(fixture.json, fixture.atlas, fixture.png, fixture.pageWidth,
                                                 fixture.pageHeight);
    // Replaces the sample's own sprites, so that the skeleton has index 0.
    contents.sprites = {sprite};
    return contents;
}

void WriteSkeletonFixtureFiles(const std::string& folder, const SkeletonFixture& fixture,
                               const std::string& name) {
    std::ofstream(folder + "/" + name + ".json", std::ios::binary) << fixture.json;
    std::ofstream(folder + "/" + name + ".atlas", std::ios::binary) << fixture.atlas;
    // The image keeps its fixed name whatever name is given, because the atlas text calls its page
    // hero.png.
    std::ofstream(folder + "/hero.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(fixture.png.data()), std::streamsize(fixture.png.size()));
}
