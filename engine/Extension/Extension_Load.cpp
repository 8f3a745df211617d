#include "Extension/Extension_Load.h"

#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_extensionRecords;
} // namespace

bool EXTN_Load(const PackageChunk& chunk) {
    return g_extensionRecords.Load(chunk, 4);
}

void Extension_Reset() {
    g_extensionRecords.Reset();
}

int32_t Extension_PackageCount() {
    return g_extensionRecords.Count();
}
