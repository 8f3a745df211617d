// packer <manifest> [--add <manifest>]... <package out> <constants header out> [<code header out> <code
// tables out>]: builds the game's package and its constants, and, when asked, the header and tables of the
// game's code. Each added manifest continues the first (a test variant's rooms).
#include "tools/packer/Manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file in binary mode, so line endings reach the parser unchanged. The path is
// kept beside the text in the source; out is left alone when the file cannot be opened.
bool ReadSource(const std::string& path, packer::ManifestSource& out) {
    std::ifstream input(path, std::ios::binary);
    if (!input) return false;
    std::stringstream text;
    text << input.rdbuf();
    out = {path, text.str()};
    return true;
}

bool WriteText(const char* path, const std::string& text, std::string& error) {
    return packer::WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> manifests;
    std::vector<const char*> outputs;
    for (int i = 1; i < argc; ++i) {
        // --add counts only after a first manifest and with a word behind it; otherwise it is
        // taken like any other argument. For "a.txt --add b.txt out.vmk const.h" the manifests are
        // a.txt and b.txt, and the outputs are out.vmk and const.h.
        if (std::string(argv[i]) == "--add" && i + 1 < argc && !manifests.empty())
            manifests.push_back(argv[++i]);
        else if (manifests.empty())
            manifests.push_back(argv[i]);
        else
            outputs.push_back(argv[i]);
    }
    // The outputs are told apart by position alone, so only the two counts of the usage text pass:
    // package and constants, or those plus the code header and tables.
    if (manifests.empty() || (outputs.size() != 2 && outputs.size() != 4)) {
        fprintf(stderr, "usage: packer <manifest> [--add <manifest>]... <package out> <constants header out> "
                        "[<code header out> <code tables out>]\n");
        return 2;
    }
    std::vector<packer::ManifestSource> sources(manifests.size());
    // Sources keep the order of the command line, with the main manifest at index 0 and the added
    // ones behind it.
    for (size_t i = 0; i < manifests.size(); ++i)
        if (!ReadSource(manifests[i], sources[i])) {
            fprintf(stderr, "packer: cannot read %s\n", manifests[i].c_str());
            return 1;
        }

    packer::Manifest manifest;
    std::string error;
    std::vector<uint8_t> package;
    // The chain stops at its first failure, and error then holds that step's reason. Parsing and
    // building come before both writes, so a bad manifest leaves the existing outputs untouched.
    if (!packer::ParseManifest(sources, manifest, error) || !packer::BuildPackage(manifest, package, error) ||
        !packer::WriteFileAtomically(outputs[0], package, error) ||
        !WriteText(outputs[1], packer::GenerateConstants(manifest), error)) {
        fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    if (outputs.size() == 4) {
        const std::string header = outputs[2];
        // The tables get the header's name without its folder: "gen/Code.h" becomes "Code.h". With
        // no slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        const std::string headerName = header.substr(header.find_last_of('/') + 1);
        if (!WriteText(outputs[2], packer::GenerateGameCodeHeader(manifest.code), error) ||
            !WriteText(outputs[3], packer::GenerateGameCodeTables(manifest.code, headerName), error)) {
            fprintf(stderr, "packer: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
