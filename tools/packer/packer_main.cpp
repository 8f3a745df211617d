// packer <manifest> <package out> <constants header out> [<code header out> <code tables out>]: builds the
// game's package and its constants, and, when asked, the header and tables of the game's code.
#include "tools/packer/Manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        fprintf(stderr, "usage: packer <manifest> <package out> <constants header out> "
                        "[<code header out> <code tables out>]\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        fprintf(stderr, "packer: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();

    packer::Manifest manifest;
    std::string error;
    std::vector<uint8_t> package;
    if (!packer::ParseManifest(text.str(), argv[1], manifest, error) ||
        !packer::BuildPackage(manifest, package, error)) {
        fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    std::string constants = packer::GenerateConstants(manifest);
    if (!packer::WriteFileAtomically(argv[2], package, error) ||
        !packer::WriteFileAtomically(argv[3], std::vector<uint8_t>(constants.begin(), constants.end()),
                                     error)) {
        fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    if (argc == 6) {
        std::string header = argv[4];
        std::string headerName = header.substr(header.find_last_of('/') + 1);
        std::string codeHeader = packer::GenerateGameCodeHeader(manifest.code);
        std::string codeTables = packer::GenerateGameCodeTables(manifest.code, headerName);
        if (!packer::WriteFileAtomically(argv[4], std::vector<uint8_t>(codeHeader.begin(), codeHeader.end()),
                                         error) ||
            !packer::WriteFileAtomically(argv[5], std::vector<uint8_t>(codeTables.begin(), codeTables.end()),
                                         error)) {
            fprintf(stderr, "packer: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
