#pragma once
// The generators that draw the game's pictures from text: ASCII grids with a legend, and
// procedural pictures (fills, slopes, palettes, gradients, hills, iris holes).
//
//   gen=grid:<name>[,<seq>]    assets/grids/<name>.grid (GridPictures.h); scale=<n> enlarges
//   gen=scene:<name>           scenery for backdrops (Backdrops.h)
//   gen=panel:<ramp>,<rim>, gen=arrow   text boxes and the end-of-course arrow (Panels.h)
//   gen=fill:RRGGBB[AA]        one colour
//   gen=shape:RRGGBB           an outlined oval with a highlight that moves with the frame
//   gen=slope:<up|down><1-3>   the slope's solid part, each column solid from its surface row down
//   gen=palette:<normal|fire|ice>
//   gen=gradient:RRGGBB,RRGGBB top to bottom
//   gen=hills:RRGGBB,<seed>    sine hills, transparent above
//   gen=iris:<circle|figure>   black with a transparent hole at the centre
//   gen=player:<pose>[,breath] the heroine in the eight colours of the normal palette (Heroine.h)
//   gen=blank                  fully transparent
//   gen=glyphs:<cell>, gen=text:<name>   pictures of text (TextPictures.h)
//   gen=tiles:<theme>[,<frame>]          a tile set of the ground (TileSets.h)

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // width * height pixels, four bytes each

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    void Set(int x, int y, uint32_t rgbaColour);
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

struct Manifest; // Manifest.h

struct PictureRequest {
    std::string generator; // the gen= field
    int width = 0, height = 0;
    int frames = 1;
    int scale = 1;
    std::string assetFolder;
    const Manifest* manifest = nullptr; // the one being packed: pictures of its rooms need it
};

// All frames of one picture; false with a message (without the manifest's file and line) on a fault.
bool GeneratePicture(const PictureRequest& request, std::vector<Image>& frames, std::string& error);

// Draws the picture over the image with its top-left corner at (left, top), blended by its alpha; what
// falls outside the image is left out.
void Paste(Image& image, const Image& picture, int left, int top);

// "RRGGBB" or "RRGGBBAA" as 0xRRGGBBAA; false for another text.
bool ParseColour(const std::string& text, uint32_t& out);

// Surface row of column c of a slope ("up1" ... "down3"): the column is solid from that row down.
int SlopeSurfaceRow(const std::string& slope, int column);

// The eight colours of a palette ("normal", "fire", "ice") as 0xRRGGBB; empty for another name.
std::vector<uint32_t> PaletteColours(const std::string& name);
// 0xRRGGBB as 0xRRGGBBAA with a full alpha.
uint32_t Opaque(uint32_t rgb);

constexpr uint32_t kPaletteFiller = 0xDC00EE;

} // namespace packer
