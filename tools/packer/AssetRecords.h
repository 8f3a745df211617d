#pragma once
// Turns the manifest's asset lines into records: pictures are generated and packed onto texture pages.
//
//   sprite <name> size=<w>x<h> [origin=<x>,<y>] [frames=<n>] [box=<l>,<t>,<r>,<b>] [box=full]
//          [mask=precise] gen=<generator> [scale=<n>] [page=alone|<group>]
//   background <name> size=<w>x<h> gen=<generator> [scale=<n>] [page=alone|<group>] [transparent=1]
//          page=alone: a page of the picture's own (also every picture over 2048 a side outside a
//          group); page=<group>: pages only that group's pictures share (what one room alone draws),
//          up to 4096 a side for those over 2048; else the shared pages
//   sound <name> gen=<synth:...|song:...> [volume=<0-1>]   (generators: Sounds.h)
//   shader <name> vertex=<text> fragment=<text>   assets/shaders/<text>.vert, .frag, .es.vert, .es.frag
//   extension <name> file=<file name> [folder=<folder>]  one script file, no functions
//   object <name> [sprite=<sprite>] [mask=<sprite>] [parent=<object>] [depth=<n>] [visible=0]
//          [solid=1] [persistent=1]
//   font <name> file=<DejaVu file> size=<pixels> range=<first>-<last> [bold=1] [italic=1]
//          glyphs rendered on a page of their own size, white with the coverage as alpha
//   room <name> size=<w>x<h> speed=<n> [view=<w>x<h>] [border=<h>x<v>] [follow=<object>]
//          [backgrounds=<bg>,<bg>...] [contents=<file>]
//          view 0 shows <w>x<h> at (0,0) through a port of that size and keeps the followed object
//          centred, or with border= at least <h> and <v> pixels inside its edges; the backgrounds fill slots
//          0 on, visible and tiled. The room order is the order of the room lines. contents=<file> (under the
//          manifest's folder) places its instances and tiles: RoomContents.h.
// Generators: Pictures.h. A picture wider or taller than 1024 pixels gets a page of its own.

#include "tools/packer/Manifest.h"

#include <string>

namespace packer {

// Fills the records of the manifest's assets into `contents`; false with "<manifest>:<line>: ..." on
// the first fault.
bool BuildAssetRecords(const Manifest& manifest, PackageContents& contents, std::string& error);

} // namespace packer
