/*
 * Holds the defaults and plain arithmetic that the devices build on: initial state values, vertex
 * counts and layouts, pixel sizes and rectangle checks. Apart from the replaceable message sink,
 * nothing here keeps state between calls. Element sizes flow from DeclTypeSize into FvfElements,
 * FvfStride and ReadDeclaration, and an unknown type, format or primitive comes back as 0, which
 * callers can test for.
 */
#include "host/gpu/GpuCommon.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace host::gpu {
namespace {

void PrintToStderr(const char* line) {
    // fputs adds no line break, so the text must bring its own if one is wanted.
    std::fputs(line, stderr);
}

void (*s_MessageSink)(const char*) = PrintToStderr;

} // namespace

void SetMessageSink(void (*sink)(const char* line)) {
    // Null restores stderr, so ReportMessage can call the pointer without a check.
    s_MessageSink = sink ? sink : PrintToStderr;
}

void ReportMessage(const char* line) {
    s_MessageSink(line);
}

// The arrays start zeroed in the struct, so a state not assigned here defaults to 0.
StateShadow::StateShadow() {
    render[RS_ZENABLE] = 1;
    render[RS_FILLMODE] = FILL_SOLID;
    render[RS_SHADEMODE] = SHADE_GOURAUD;
    render[RS_ZWRITEENABLE] = 1;
    render[RS_SRCBLEND] = BLEND_ONE;
    render[RS_DESTBLEND] = BLEND_ZERO;
    render[RS_CULLMODE] = CULL_CCW;
    render[RS_ZFUNC] = CMP_LESSEQUAL;
    render[RS_ALPHAFUNC] = CMP_ALWAYS;
    render[RS_FOGEND] = FloatBits(1.0f);
    render[RS_FOGDENSITY] = FloatBits(1.0f);
    render[RS_STENCILFAIL] = STENCILOP_KEEP;
    render[RS_STENCILZFAIL] = STENCILOP_KEEP;
    render[RS_STENCILPASS] = STENCILOP_KEEP;
    render[RS_STENCILFUNC] = CMP_ALWAYS;
    render[RS_STENCILMASK] = 0xFFFFFFFFu;
    render[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    render[RS_LIGHTING] = 1;
    render[RS_COLORWRITEENABLE] = 0xF;
    for (auto& states : sampler) {
        states[SAMP_ADDRESSU] = TADDRESS_WRAP;
        states[SAMP_ADDRESSV] = TADDRESS_WRAP;
        states[3] = TADDRESS_WRAP; // address w
        states[SAMP_MAGFILTER] = TEXF_POINT;
        states[SAMP_MINFILTER] = TEXF_POINT;
    }
    // Stage 0 is overwritten after this loop, so the loop has to run before those two lines.
    for (auto& states : stage) {
        states[TSS_COLOROP] = TOP_DISABLE;
        states[TSS_COLORARG1] = TA_TEXTURE;
        states[TSS_COLORARG2] = TA_CURRENT;
        states[TSS_ALPHAOP] = TOP_DISABLE;
        states[TSS_ALPHAARG1] = TA_TEXTURE;
        states[TSS_ALPHAARG2] = TA_CURRENT;
    }
    stage[0][TSS_COLOROP] = TOP_MODULATE;
    stage[0][TSS_ALPHAOP] = TOP_SELECTARG1;
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    // Copying the bytes keeps the exact bit pattern without breaking aliasing rules: 1.0f becomes
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t VertexCount(uint32_t type, uint32_t primitiveCount) {
    // Without this test a strip of 0 primitives would count 1 or 2 vertices. For 2 triangles a
    // list reads 6 vertices and a strip 4.
    if (primitiveCount == 0) return 0;
    switch (type) {
    case PT_POINTLIST:
        return primitiveCount;
    case PT_LINELIST:
        return primitiveCount * 2;
    case PT_LINESTRIP:
        return primitiveCount + 1;
    case PT_TRIANGLELIST:
        return primitiveCount * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

std::vector<VertexElement> FvfElements(uint32_t fvf) {
    std::vector<VertexElement> elements;
    uint16_t offset = 0;
    // An element starts where the previous one ended. An XYZRHW position, diffuse colour and one
    // texture coordinate get offsets 0, 16 and 20, and FvfStride gives 28.
    auto add = [&](uint8_t type, uint8_t usage) {
        elements.push_back(VertexElement{0, offset, type, DECLMETHOD_DEFAULT, usage, 0});
        offset = static_cast<uint16_t>(offset + DeclTypeSize(type));
    };
    if (fvf & FVF_XYZRHW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT);
    } else if (fvf & FVF_XYZ) {
        add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION);
    }
    if (fvf & FVF_NORMAL) add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL);
    if (fvf & FVF_DIFFUSE) add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR);
    if (fvf & FVF_TEX1) add(DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD);
    return elements;
}

uint32_t FvfStride(uint32_t fvf) {
    uint32_t stride = 0;
    for (const VertexElement& element : FvfElements(fvf))
        stride += DeclTypeSize(element.type);
    return stride;
}

uint32_t DeclTypeSize(uint8_t type) {
    switch (type) {
    case DECLTYPE_FLOAT1:
        return 4;
    case DECLTYPE_FLOAT2:
        return 8;
    case DECLTYPE_FLOAT3:
        return 12;
    case DECLTYPE_FLOAT4:
        return 16;
    case DECLTYPE_D3DCOLOR:
    case DECLTYPE_UBYTE4:
        return 4;
    default:
        return 0;
    }
}

bool ReadDeclaration(const VertexElement* elements, std::vector<VertexElement>& out) {
    out.clear();
    if (!elements) return false;
    // A declaration has at most one element per attribute location and usage index.
    constexpr size_t maxElements = 64;
    for (size_t i = 0; elements[i].stream != 0xFF; ++i) {
        // Up to 64 elements pass, with the marker at index 64 at the latest; without the bound a
        // missing marker would let the scan run on. On failure out keeps the elements accepted so
        // far.
        if (i == maxElements || DeclTypeSize(elements[i].type) == 0) return false;
        out.push_back(elements[i]);
    }
    return true;
}

uint32_t BytesPerPixel(uint32_t format) {
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_D32:
    case FMT_D24S8:
    case FMT_R32F:
        return 4;
    case FMT_A4R4G4B4:
    case FMT_R5G6B5:
    case FMT_D16:
    case FMT_R16F:
        return 2;
    default:
        return 0;
    }
}

bool IsDepthFormat(uint32_t format) {
    return format == FMT_D32 || format == FMT_D24S8 || format == FMT_D16;
}

bool ResolveRect(const Rect* rect, uint32_t width, uint32_t height, Rect& out) {
    if (!rect) {
        out = Rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        return width > 0 && height > 0;
    }
    out = *rect;
    // The signed tests come first: left >= 0 and left < right make right positive, so the cast to
    // unsigned keeps its value. Right and bottom are exclusive, so {0, 0, 64, 32} fits a 64 by 32
    // surface.
    return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom &&
           static_cast<uint32_t>(out.right) <= width && static_cast<uint32_t>(out.bottom) <= height;
}

} // namespace host::gpu
