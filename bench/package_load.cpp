// Loading the game's package as the program does up to its first frame (reading the file, the code
// table, every chunk), and decoding its texture pages as the device does when it makes them. Both
// together are measured against the 150 ms the program may take from its start to the first frame;
// trimmed and shared texture-page entries keep the pages, and so their decoding, small.
#include "tools/packer/fuzz/PackageLoadPass.h"

#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/Runner_Package.h"
#include "host/gpu/Gpu.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> GamePackage() {
    std::ifstream file(VEL_GAME_PACKAGE_PATH, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    memcpy(&value, &bytes[at], 4);
    return value;
}

// The offsets of the PNG files of the TXTR chunk (records of two words in this package).
std::vector<uint32_t> TexturePages(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> pages;
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + Word(bytes, at + 4)) {
        if (memcmp(&bytes[at], "TXTR", 4) != 0) continue;
        for (uint32_t i = 0; i < Word(bytes, at + 8); ++i)
            pages.push_back(Word(bytes, Word(bytes, at + 12 + 4 * i) + 4));
    }
    return pages;
}

void BM_LoadGamePackage(benchmark::State& state) {
    const std::vector<uint8_t> bytes = GamePackage();
    if (bytes.empty()) {
        state.SkipWithError("the game package is not built");
        return;
    }
    for (auto _ : state)
        if (!RunPackageLoadPass(bytes.data(), bytes.size())) state.SkipWithError("the package did not load");
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadGamePackage)->Unit(benchmark::kMillisecond);

void BM_DecodeTexturePages(benchmark::State& state) {
    const std::vector<uint8_t> bytes = GamePackage();
    const std::vector<uint32_t> pages = bytes.empty() ? std::vector<uint32_t>() : TexturePages(bytes);
    if (pages.empty()) {
        state.SkipWithError("the game package is not built");
        return;
    }
    std::vector<uint8_t> pixels;
    double area = 0;
    for (auto _ : state) {
        area = 0;
        for (uint32_t page : pages) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, &bytes[page], bytes.size() - page)) continue;
            image.format = PNG_FORMAT_RGBA;
            pixels.resize(PNG_IMAGE_SIZE(image));
            png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
            area += double(image.width) * image.height;
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["page_pixels"] = area;
}
BENCHMARK(BM_DecodeTexturePages)->Unit(benchmark::kMillisecond);

// The texture pages made as the program makes them at load, on the GL device without a window: decoded,
// copied and uploaded, then freed. Processor time counts every thread of the process.
void BM_MakeTexturePages(benchmark::State& state) {
    std::vector<uint8_t> bytes = GamePackage();
    PackageChunk textures;
    for (ChunkWalker walker(bytes.data(), uint32_t(bytes.size())); walker.Next(textures);)
        if (strcmp(textures.TagText(), "TXTR") == 0) break;
    if (bytes.empty() || strcmp(textures.TagText(), "TXTR") != 0) {
        state.SkipWithError("the game package is not built");
        return;
    }
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    if (!Display_Init(640, 480, 0)) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) {
        std::vector<uint8_t> package = bytes; // the loader rewrites page entries in place
        if (!TXTR_Load(PackageChunk(package.data(), uint32_t(package.size()), textures.DataOffset(),
                                    textures.Length(), textures.Tag()),
                       nullptr))
            state.SkipWithError("the pages did not load");
        for (int32_t id : PackageTextureIds)
            Texture_FreeSlot(id);
    }
    state.counters["pages"] = double(PackageTextureIds.size());
    Texture_Shutdown();
    Display_Shutdown();
}
BENCHMARK(BM_MakeTexturePages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
