#pragma once
// The game's manifest as the source tree holds it, parsed by the packer.

#include "tools/packer/Manifest.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// False with the packer's message when the manifest cannot be read or parsed.
inline bool ParseGameManifest(packer::Manifest& manifest, std::string& error) {
    // This header lies at <repository>/tests/game/package/.
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "assets" / "game.manifest";
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path.string();
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return packer::ParseManifest(text.str(), path.string(), manifest, error);
}
