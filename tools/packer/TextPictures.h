#pragma once
// Pictures of text, drawn with FontRaster.
//
//   gen=glyphs:<cell>   the sprite fonts: frames 0 to 67 the characters 33 to 96 and 123 to 126, white
//                       with a dark outline, centred in <cell>-pixel squares; frames from 68 blank
//   gen=text:<name>[,<first>]  assets/texts/<name>.txt from its frame <first> on, line by line:
//       background RRGGBB[AA] | colour RRGGBB[AA] | size <pixels> | font <DejaVu file>
//       outline RRGGBB <width> | top <row of the text block; without it the block is centred>
//       text <a line, centred>   (the lines of a frame stack, centred as a block)
//       block <centre x> <top>   the lines after it form a block of their own, centred on that column
//       panel <x> <y> <width> <height> [<ramp>]       a text box of the palette's ramp (night)
//       picture <grid>[,<sequence>] <x> <y> <scale>   a grid under the text, its frame the sprite's
//       course <backdrop> <x> <y> <width> <height> <room> <view x> <view y> <cut x> <cut y> <cut width>
//                                a course as the player sees it with its view at (view x, view y) in the
//                                room, in a gold frame (CourseShots.h): the rectangle of that screen from
//                                (cut x, cut y), <cut width> wide and of the inset's shape, scaled into it
//       frame                    (starts the next frame; the settings carry over)

#include "tools/packer/Pictures.h"

#include <string>
#include <vector>

namespace packer {

// The sprite fonts' characters in frame order.
std::vector<char> SpriteFontCharacters();

bool GlyphFrames(const PictureRequest& request, int cell, std::vector<Image>& frames, std::string& error);
bool TextFrames(const PictureRequest& request, const std::string& name, std::vector<Image>& frames,
                std::string& error);

} // namespace packer
