#include "Graphics_API/Shader_Main.h"

#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_shaderRecords;
} // namespace

bool SHDR_Load(const PackageChunk& chunk) {
    return g_shaderRecords.Load(chunk, 4);
}

void Shader_Reset() {
    g_shaderRecords.Reset();
}

int32_t Shader_Number() {
    return g_shaderRecords.Count();
}
