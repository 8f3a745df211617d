#pragma once
// Package fonts for the font and text tests, loaded through the package reader.

#include "Font/Font_Main.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/Samples.h"

#include <string>
#include <vector>

// Glyphs 32 to 255 without 10 and without U+25AF: 8 wide, 15 high, advance 10 ('|' advances 7), offset
// 1, glyph i of the table at (12 (i mod 16), 16 (i / 16)) from the page entry's source (16, 32).
inline packer::FontRecord TenPixelFont(const std::string& name, float scaleX = 1.0f) {
    packer::FontRecord font;
    font.name = name;
    font.faceName = "Ten Pixel";
    font.size = 11;
    font.firstCharacter = 32;
    font.lastCharacter = 255;
    font.scaleX = scaleX;
    for (int c = 32; c <= 255; ++c) {
        const int i = c - 32;
        font.glyphs.push_back({uint16_t(c), int16_t(12 * (i % 16)), int16_t(16 * (i / 16)), 8, 15,
                               int16_t(c == '|' ? 7 : 10), 1});
    }
    return font;
}

// The sample package with a 512 by 512 page for the fonts, which all use its entry, and a sprite of
// five 20 by 24 frames: frame i is trimmed to columns i to 10 + 2i (width 10 + i) at (300 + 20i, 0).
inline packer::PackageContents FontPackageContents(std::vector<packer::FontRecord> fonts) {
    packer::PackageContents contents = packer::SampleContents();
    contents.textures.push_back({0, 0, packer::SolidPng(512, 512, 0xFFFFFFFF)});
    contents.texturePageEntries.push_back(
        {16, 32, 230, 230, 0, 0, 230, 230, 230, 230, int16_t(contents.textures.size() - 1)});
    for (packer::FontRecord& font : fonts)
        font.pageEntry = int32_t(contents.texturePageEntries.size() - 1);
    contents.fonts = std::move(fonts);
    packer::SpriteRecord sprite;
    sprite.name = "spr_letters";
    sprite.width = 20;
    sprite.height = 24;
    sprite.frameCount = 5;
    for (int16_t i = 0; i < 5; ++i) {
        sprite.frameEntries.push_back(int(contents.texturePageEntries.size()));
        contents.texturePageEntries.push_back({uint16_t(300 + 20 * i), 0, uint16_t(10 + i), 24, i, 0,
                                               uint16_t(10 + i), 24, 20, 24,
                                               int16_t(contents.textures.size() - 1)});
    }
    contents.sprites = {sprite};
    return contents;
}

inline std::vector<uint8_t> WritePackageOf(const packer::PackageContents& contents) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    return bytes;
}
