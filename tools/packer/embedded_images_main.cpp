// embedded_images <font file> <source out>: draws the particle shapes, renders the debug font from the
// font file and writes the program's embedded-image table with them as C++ source.
#include "tools/packer/EmbeddedImages.h"
#include "tools/packer/PackageWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: embedded_images <font file> <source out>\n");
        return 2;
    }
    packer::DebugFont font;
    std::string error;
    if (!packer::BuildDebugFont(argv[1], font, error)) {
        fprintf(stderr, "embedded_images: %s\n", error.c_str());
        return 1;
    }
    const std::string source = packer::GenerateEmbeddedImageSource(
        packer::BuildEmbeddedImageTable(packer::ProgramEmbeddedImages(font)), font);
    if (!packer::WriteFileAtomically(argv[2], std::vector<uint8_t>(source.begin(), source.end()), error)) {
        fprintf(stderr, "embedded_images: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
