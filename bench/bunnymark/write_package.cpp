// Writes the bunnymark's package with N bunnies: bunnymark_package N FILE
#include "bench/bunnymark/BunnymarkGame.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bunnymark_package N FILE\n");
        return 2;
    }
    // Text that is not a number counts as 0, which makes a room without bunnies.
    const std::vector<uint8_t> package = BunnymarkPackage(std::atoi(argv[1]));
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
    // Exit code 1 covers both a package that failed to build and a failed write.
    return package.empty() || !file ? 1 : 0;
}
