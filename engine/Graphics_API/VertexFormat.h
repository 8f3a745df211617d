#pragma once
// Vertex layouts that scripts describe element by element; each ended format has an id with bit 24 set
// and a device declaration.

#include <cstdint>

namespace host::gpu {
class VertexDeclaration;
}

constexpr int32_t VERTEX_FORMAT_ID_BIT = 0x1000000;
constexpr int VERTEX_FORMAT_MAX_ELEMENTS = 32;

struct VertexElementRecord {
    uint32_t offset;
    uint32_t type;  // 1 to 6
    uint32_t usage; // 1 to 14
    uint32_t bit;
};

struct CVertexFormat {
    int32_t id = 0;
    int32_t elementCount = 0;
    VertexElementRecord* elements = nullptr;
    host::gpu::VertexDeclaration* declaration = nullptr;
    uint32_t elementBits = 0;
    int32_t byteSize = 0;
    uint32_t usageMask = 0;
};

// Byte size of an element type; 0 for an unknown one.
uint32_t VertexFormat_TypeSize(uint32_t type);
CVertexFormat* VertexFormat_Find(int32_t id);
void VertexFormat_AddElement(CVertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit);
void VertexFormat_CreateDeclaration(CVertexFormat* format);
void VertexFormat_ReleaseDeclaration(CVertexFormat* format);

// Building a format: false (with the message reported) when the step is not allowed now.
bool VertexFormat_Begin();
// The fixed adders take the name the messages use.
bool VertexFormat_Add(const char* builtinName, uint32_t type, uint32_t usage);
bool VertexFormat_AddCustom(int32_t type, int32_t usage);
// The new id, or -1.
int32_t VertexFormat_End();
void VertexFormat_Delete(int32_t id);
void VertexFormat_FreeAll();
