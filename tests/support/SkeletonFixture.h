#pragma once
// The project's own skeleton for tests: bones root, body and arm; slot "body" shows the region "body"
// and slot "hitbox" the bounding box "box"; a 1 s "walk" turns the body from 0 to 90 degrees with the key
// event "step" at 0.5 s; the skin "alt" shows another region in the body slot. Its atlas has one 32 x 16
// page, "hero.png", with the regions "body" (left half) and "body_alt" (right half).

#include <cstdint>
#include <string>
#include <vector>

namespace packer {
struct PackageContents;
}

struct SkeletonFixture {
    std::string json;
    std::string atlas;
    std::vector<uint8_t> png;
    int32_t pageWidth = 32, pageHeight = 16;
};

struct SkeletonFixtureOptions {
    bool hitboxShowsBox = true; // false: the hitbox slot has no setup attachment
};

SkeletonFixture MakeSkeletonFixture(const SkeletonFixtureOptions& options = {});
// The page image's RGBA pixels: the body region red with a white top row, the other blue.
std::vector<uint8_t> SkeletonFixturePagePixels();

// The sample package with the skeleton as sprite 0, "spr_hero" (a skeleton record).
packer::PackageContents SkeletonFixtureContents(const SkeletonFixture& fixture);
// Writes hero.json, hero.atlas and hero.png into the folder.
void WriteSkeletonFixtureFiles(const std::string& folder, const SkeletonFixture& fixture,
                               const std::string& name = "hero");
