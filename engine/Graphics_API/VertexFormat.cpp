/*
 * Builds vertex layouts one at a time and keeps the ended ones by id. VertexFormat_Begin opens a
 * format, the adders append elements that are packed without gaps, and VertexFormat_End gives it
 * an id, stores it in the table and asks the device for a declaration. The steps share one format
 * under construction, so each adder needs a Begin before it and a second Begin fails until End is
 * called. Lookups go through a one-entry cache, which has to be cleared whenever the format it
 * points to is deleted.
 */
#include "Graphics_API/VertexFormat.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "host/gpu/Gpu.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace gpu = host::gpu;

namespace {

// Owns the ended formats; one still being built is held by g_Building alone until VertexFormat_End
// enters it here.
std::unordered_map<int32_t, CVertexFormat*> g_Formats;
CVertexFormat* g_Cached = nullptr;
CVertexFormat* g_Building = nullptr;
// The bit the next element gets: 1 after VertexFormat_Begin, then shifted left once per element.
// The 32nd element takes the top bit and the shift leaves 0, which VertexFormat_Add reads as full.
uint32_t g_NextBit = 0;
int32_t g_FormatCounter = 0;

// Indexed by the element type, 1 to 6. The order must agree with the sizes in
// VertexFormat_TypeSize, because the offsets handed to the device are sums of those sizes.
constexpr uint8_t kDeclarationTypes[7] = {gpu::DECLTYPE_UNUSED, gpu::DECLTYPE_FLOAT1, gpu::DECLTYPE_FLOAT2,
                                          gpu::DECLTYPE_FLOAT3, gpu::DECLTYPE_FLOAT4, gpu::DECLTYPE_D3DCOLOR,
                                          gpu::DECLTYPE_UBYTE4};
constexpr uint8_t kDeclarationUsages[15] = {
    0,
    gpu::DECLUSAGE_POSITION,
    gpu::DECLUSAGE_COLOR,
    gpu::DECLUSAGE_NORMAL,
    gpu::DECLUSAGE_TEXCOORD,
    gpu::DECLUSAGE_BLENDWEIGHT,
    gpu::DECLUSAGE_BLENDINDICES,
    gpu::DECLUSAGE_PSIZE,
    gpu::DECLUSAGE_TANGENT,
    gpu::DECLUSAGE_BINORMAL,
    gpu::DECLUSAGE_TESSFACTOR,
    gpu::DECLUSAGE_POSITIONT,
    gpu::DECLUSAGE_FOG,
    gpu::DECLUSAGE_DEPTH,
    gpu::DECLUSAGE_SAMPLE,
};

void Report(const std::string& text) {
    ReportScriptError(text.c_str(), false);
}

// Does not touch g_Formats, so the caller has to remove the entry. The cache is cleared here
// because VertexFormat_Find would otherwise hand out the freed pointer.
void DeleteFormat(CVertexFormat* format) {
    VertexFormat_ReleaseDeclaration(format);
    if (g_Cached == format) g_Cached = nullptr;
    MemoryManager_Free(format->elements);
    delete format;
}

} // namespace

uint32_t VertexFormat_TypeSize(uint32_t type) {
    static constexpr uint32_t kSizes[7] = {0, 4, 8, 12, 16, 4, 4};
    return type < 7 ? kSizes[type] : 0;
}

// A miss stores null in the cache, so the next lookup goes back to the table and finds a format
// added since.
CVertexFormat* VertexFormat_Find(int32_t id) {
    if (g_Cached && g_Cached->id == id) return g_Cached;
    auto found = g_Formats.find(id);
    g_Cached = found == g_Formats.end() ? nullptr : found->second;
    return g_Cached;
}

// The offset is the sum of the sizes before it: types 3, 5 and 2 (12, 4 and 8 bytes) land at 0, 12
// and 16, and byteSize ends at 24.
void VertexFormat_AddElement(CVertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit) {
    uint32_t offset = 0;
    for (int32_t i = 0; i < format->elementCount; ++i)
        offset += VertexFormat_TypeSize(format->elements[i].type);
    format->elements = static_cast<VertexElementRecord*>(
        VEL_REALLOC(format->elements, sizeof(VertexElementRecord) * size_t(format->elementCount + 1)));
    format->elements[format->elementCount++] = VertexElementRecord{offset, type, usage, bit};
    format->elementBits |= bit;
    format->byteSize = static_cast<int32_t>(offset + VertexFormat_TypeSize(type));
    // One bit per usage, so repeated usages share it: usage 4 sets 0x10 however many elements have
    // it.
    format->usageMask |= 1u << (usage & 31);
}

void VertexFormat_CreateDeclaration(CVertexFormat* format) {
    std::vector<gpu::VertexElement> elements;
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexElementRecord& element = format->elements[i];
        uint8_t usageIndex = 0;
        // Elements of the same usage are told apart by their order: the first texture coordinate
        // gets index 0, the second index 1.
        for (int32_t earlier = 0; earlier < i; ++earlier)
            if (format->elements[earlier].usage == element.usage) ++usageIndex;
        elements.push_back(gpu::VertexElement{
            0, static_cast<uint16_t>(element.offset),
            element.type < 7 ? kDeclarationTypes[element.type] : gpu::DECLTYPE_UNUSED,
            gpu::DECLMETHOD_DEFAULT, element.usage < 15 ? kDeclarationUsages[element.usage] : uint8_t{0},
            usageIndex});
    }
    elements.push_back(gpu::DECL_END);
    format->declaration = nullptr;
    // Without a device, or when the call fails, the declaration stays null and the format itself
    // is kept; VertexFormat_End still returns its id.
    if (!GraphicsDevice ||
        gpu::Failed(GraphicsDevice->CreateVertexDeclaration(elements.data(), &format->declaration))) {
        format->declaration = nullptr;
        DebugConsole->Output("Could not create native vertex format\n");
    }
}

void VertexFormat_ReleaseDeclaration(CVertexFormat* format) {
    if (format->declaration) format->declaration->Release();
    format->declaration = nullptr;
}

bool VertexFormat_Begin() {
    if (g_Building) {
        Report("vertex_format_begin(): Can't start a new format, still creating another one.");
        return false;
    }
    g_Building = new CVertexFormat;
    g_NextBit = 1;
    return true;
}

bool VertexFormat_Add(const char* builtinName, uint32_t type, uint32_t usage) {
    if (!g_Building) {
        Report(std::string(builtinName) + "(): haven't started a new format.");
        return false;
    }
    // Reached after 32 elements, when the shifted bit has run out of the 32-bit value.
    if (g_NextBit == 0) {
        Report(std::string(builtinName) + "(): Too many elements");
        return false;
    }
    VertexFormat_AddElement(g_Building, type, usage, g_NextBit);
    g_NextBit <<= 1;
    return true;
}

// The custom adder checks its arguments first, then as the fixed adders do.
bool VertexFormat_AddCustom(int32_t type, int32_t usage) {
    if (type < 1 || type > 6) {
        Report("vertex_format_add_custom(): illegal types");
        return false;
    }
    if (usage < 1 || usage > 14) {
        Report("vertex_format_add_custom(): illegal usage");
        return false;
    }
    return VertexFormat_Add("vertex_format_add_custom", uint32_t(type), uint32_t(usage));
}

int32_t VertexFormat_End() {
    if (!g_Building) {
        Report("vertex_format_end(): Can't end format, you haven't started one yet.");
        return -1;
    }
    CVertexFormat* format = g_Building;
    // The counter fills the low bits under the marker bit: the first format is 0x1000000, the
    // second 0x1000001.
    format->id = g_FormatCounter++ | VERTEX_FORMAT_ID_BIT;
    g_Formats[format->id] = format;
    VertexFormat_CreateDeclaration(format);
    g_Building = nullptr;
    g_NextBit = 0;
    return format->id;
}

// The flush comes ahead of the release, while the format and its declaration still exist. An
// unknown id flushes too and then does nothing.
void VertexFormat_Delete(int32_t id) {
    GraphicsFlush();
    auto found = g_Formats.find(id);
    if (found == g_Formats.end()) return;
    CVertexFormat* format = found->second;
    g_Formats.erase(found);
    DeleteFormat(format);
}

// Also discards a format that was begun and not ended. The counter restarts, so ids given out
// before this call can come back for different formats.
void VertexFormat_FreeAll() {
    GraphicsFlush();
    for (auto& [id, format] : g_Formats)
        DeleteFormat(format);
    g_Formats.clear();
    g_Cached = nullptr;
    if (g_Building) DeleteFormat(g_Building);
    g_Building = nullptr;
    g_NextBit = 0;
    g_FormatCounter = 0;
}
