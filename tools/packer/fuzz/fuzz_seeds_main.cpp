// fuzz_seeds <manifest> <folder>: writes the writer's packages as the fuzz target's seed corpus.
#include "tools/packer/Manifest.h"
#include "tools/packer/Samples.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// Reports a failed write on stderr and turns it into false, so main can chain its saves with &&
// and stop at the first one that fails.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (packer::WriteFileAtomically(path, bytes, error)) return true;
    fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds <manifest> <folder>\n");
        return 2;
    }
    const std::string folder = argv[2];
    std::ifstream input(argv[1], std::ios::binary);
    std::stringstream text;
    text << input.rdbuf();
    packer::Manifest manifest;
    std::vector<uint8_t> game, bytes;
    std::string error;
    // The || runs the package build only on a manifest that parsed, and both steps report through
    // the same error string. Nothing has been written to the folder when either one fails.
    if (!packer::ParseManifest(text.str(), argv[1], manifest, error) ||
        !packer::BuildPackage(manifest, game, error)) {
        fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    packer::PackageContents contents = packer::EveryKindContents();
    contents.options.olderLayout = true;
    const std::vector<std::string> order = packer::EveryKindChunkOrder();
    // Each && step needs the one before it: a failed save skips the later files and makes the exit
    // code 1. The contents are serialised into bytes before variants.vmk is saved from them.
    bool ok = Save(folder + "/game.vmk", game) && Save(folder + "/sample.vmk", packer::SamplePackage()) &&
              packer::WritePackage(contents, order, bytes, error) && Save(folder + "/variants.vmk", bytes);
    return ok ? 0 : 1;
}
