#pragma once
// Vector sprites written by the package writer: a square ring (a square with a square hole) filled with
// a gradient, and packages that hold them.

#include "tests/support/FontFixture.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/VectorRecords.h"

#include <string>
#include <vector>

// The ring's outer side and border in twentieths of a pixel: 32 pixels wide with an 8-pixel border.
constexpr float kRingSide = 640, kRingBorder = 160;
constexpr uint32_t kRingRed = 0xFFFF0000, kRingBlue = 0xFF0000FF;

// A linear gradient from red at the ring's left side to blue at its right side.
inline packer::VectorFillStyle RedToBlue() {
    packer::VectorFillStyle fill;
    fill.kind = 2;
    fill.gradientKind = 0;
    // Shape x 0..640 onto the gradient square -16384..16384.
    fill.matrix = {32768.0f / kRingSide, 0, -16384, 0, 0, 0, 0, 0, 1};
    fill.stops = {{0, kRingRed}, {255, kRingBlue}};
    return fill;
}

inline packer::VectorItem ShapeItem(uint32_t id, packer::VectorFillStyle fill, packer::VectorPart part) {
    packer::VectorItem item;
    item.kind = 1;
    item.id = id;
    item.bounds = {0, kRingSide, 0, kRingSide};
    packer::VectorSubshape subshape;
    subshape.fills = {std::move(fill)};
    subshape.parts = {std::move(part)};
    item.subshapes = {std::move(subshape)};
    return item;
}

inline packer::VectorObject ObjectOf(uint32_t item, uint32_t depth, uint32_t clipDepth = 0) {
    packer::VectorObject object;
    object.item = item;
    object.depth = depth;
    object.clipDepth = clipDepth;
    return object;
}

// The object moved by (x, y) pixels.
inline packer::VectorObject MovedObject(packer::VectorObject object, float x, float y) {
    object.matrix[2] = x * 20, object.matrix[5] = y * 20;
    return object;
}

// One frame showing the gradient ring (item 0, id 7) at depth 1; no masks; 32 x 32 pixels.
inline packer::VectorSprite GradientRing(uint32_t version = 8) {
    packer::VectorSprite sprite;
    sprite.version = version;
    sprite.items = {ShapeItem(7, RedToBlue(), packer::VectorSquareRing(kRingSide, kRingBorder, 0))};
    sprite.bounds = {0, kRingSide, 0, kRingSide};
    packer::VectorFrame frame;
    frame.bounds = sprite.bounds;
    frame.objects = {ObjectOf(0, 1)};
    sprite.frames = {frame};
    return sprite;
}

inline packer::SpriteRecord VectorSpriteRecord(const std::string& name, const packer::VectorSprite& vector) {
    packer::SpriteRecord sprite;
    sprite.name = name;
    sprite.width = sprite.height = 1;
    sprite.vectorVersion = vector.versionWord ? vector.version : 4;
    sprite.vectorBlock = packer::VectorBlock(vector);
    return sprite;
}

// The sample package with the vector sprite as sprite 0.
inline packer::PackageContents VectorContents(const packer::VectorSprite& vector) {
    packer::PackageContents contents = packer::SampleContents();
    contents.sprites = {VectorSpriteRecord("spr_ring", vector)};
    return contents;
}
