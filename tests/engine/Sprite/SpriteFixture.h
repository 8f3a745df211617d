#pragma once
// Packages of sprites and backgrounds whose frames are told apart by where their entries lie on one
// 256 x 256 page: frame f of sprite s at source x 32 f, source y 32 s; background b at (224, 32 b).

#include "tests/support/FontFixture.h"
#include "tools/packer/ObjectRecords.h"

#include <string>
#include <vector>

constexpr int kFrameSide = 32;

// The texture record added last: the page the entries below lie on.
inline int16_t LastPage(const packer::PackageContents& contents) {
    return int16_t(contents.textures.size() - 1);
}

// 32 x 32 frames with origin (16, 16), one entry a frame on the page.
inline packer::SpriteRecord FramedSprite(packer::PackageContents& contents, const std::string& name,
                                         int frames) {
    packer::SpriteRecord sprite;
    sprite.name = name;
    sprite.width = sprite.height = kFrameSide;
    sprite.bboxRight = sprite.bboxBottom = kFrameSide - 1;
    sprite.originX = sprite.originY = 16;
    sprite.frameCount = frames;
    const auto row = uint16_t(contents.sprites.size() * kFrameSide);
    for (int f = 0; f < frames; ++f) {
        sprite.frameEntries.push_back(int(contents.texturePageEntries.size()));
        contents.texturePageEntries.push_back(
            {uint16_t(f * kFrameSide), row, 32, 32, 0, 0, 32, 32, 32, 32, LastPage(contents)});
    }
    return sprite;
}

inline packer::BackgroundRecord PagedBackground(packer::PackageContents& contents, const std::string& name) {
    packer::BackgroundRecord background;
    background.name = name;
    background.entry = int(contents.texturePageEntries.size());
    contents.texturePageEntries.push_back({224, uint16_t(contents.backgrounds.size() * kFrameSide), 32, 32, 0,
                                           0, 32, 32, 32, 32, LastPage(contents)});
    return background;
}

// The sample package with one page, four sprites of four frames and four backgrounds.
inline packer::PackageContents FramedContents() {
    packer::PackageContents contents = packer::SampleContents();
    contents.textures.push_back({0, 0, packer::SolidPng(256, 256, 0xFFFFFFFF)});
    for (int s = 0; s < 4; ++s)
        contents.sprites.push_back(FramedSprite(contents, "spr_" + std::string(1, char('a' + s)), 4));
    for (int b = 0; b < 4; ++b)
        contents.backgrounds.push_back(PagedBackground(contents, "bg_" + std::to_string(b)));
    return contents;
}
