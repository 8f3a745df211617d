#pragma once
// The game's manifest: one setting or asset a line, the single source of truth for the package's header,
// options and asset indices. The packer turns it into the package and the constants the game's code uses.
//
//   # comment
//   header <field> <value...>          header fields of GEN8 (see the game's manifest for the list)
//   options <field> <value...>         OPTN; "options flag <name>" sets one flag bit
//   options constant <name> <value>    an option constant
//   language header <word>             the LANG chunk's first word
//   chunks <tag> <tag> ...             the chunk order
//   rooms place_every_object           the rooms together place every object the game's code does not
//                                      create as it runs (RoomChecker.h)
//   <kind> <name> [index=<n>] [<field>=<value>...]
//                                      an asset; index pins it, the others fill the free indices in order;
//                                      the fields of each kind are read by AssetRecords.h
//   variables, global, instance, builtin_variable, function, code: the compiled game (CodeManifest.h)

#include "tools/packer/CodeManifest.h"
#include "tools/packer/Records.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace packer {

struct ManifestAsset {
    std::string kind;
    std::string name;
    int index = -1;
    bool pinned = false;
    int line = 0;
    std::map<std::string, std::string> fields; // <field>=<value> words other than index
    std::string source;                        // the manifest file that lists it, named in messages
    std::string folder;                        // that file's folder: its grids, note lists and rooms
    int sequence = 0;                          // its place among the lines of every file, in order
};

// One manifest file's name and text.
struct ManifestSource {
    std::string name;
    std::string text;
};

struct Manifest {
    std::string sourceName; // the manifest file, named in messages
    PackageContents contents;
    std::vector<std::string> chunkOrder = GameChunkOrder();
    int placeEveryObjectLine = 0;      // the line of "rooms place_every_object", 0 without one
    std::vector<ManifestAsset> assets; // by kind, then index, once parsed
    CodeManifest code;
};

// The words of a line, split at blanks.
std::vector<std::string> SplitWords(std::string_view text);
// A whole decimal number within plus or minus 10^9.
bool ParseInt(const std::string& text, int& out);
// "<a><separator><b>..." as exactly `count` integers.
bool ParseInts(const std::string& text, char separator, size_t count, std::vector<int>& out);

// The asset kinds a manifest may list, in the order the constants are generated.
const std::vector<std::string>& ManifestAssetKinds();

// False with a message "<source>:<line>: ..." on the first fault.
bool ParseManifest(std::string_view text, const std::string& sourceName, Manifest& out, std::string& error);
// A manifest continued by others, as if their lines followed its own: a test variant of the game adds its
// rooms this way, its files beside its own manifest.
bool ParseManifest(const std::vector<ManifestSource>& sources, Manifest& out, std::string& error);
bool BuildPackage(const Manifest& manifest, std::vector<uint8_t>& out, std::string& error);
std::string GenerateConstants(const Manifest& manifest);

} // namespace packer
