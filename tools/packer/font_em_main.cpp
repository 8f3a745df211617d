// font_em <face in> <units per em> <face out>: writes the TrueType face with a larger (or smaller) em, so
// that its glyphs at a given font size are drawn smaller (or larger) in the same shapes.
#include "tools/packer/FontEm.h"
#include "tools/packer/PackageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: font_em <face in> <units per em> <face out>\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "font_em: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    char* end = nullptr;
    const long unitsPerEm = std::strtol(argv[2], &end, 10);
    std::string error;
    if (*argv[2] == '\0' || *end != '\0' || unitsPerEm < 0 ||
        !packer::SetFontUnitsPerEm(font, uint32_t(unitsPerEm), error) ||
        !packer::WriteFileAtomically(argv[3], font, error)) {
        std::fprintf(stderr, "font_em: %s: %s\n", argv[1],
                     error.empty() ? "bad units per em" : error.c_str());
        return 1;
    }
    return 0;
}
