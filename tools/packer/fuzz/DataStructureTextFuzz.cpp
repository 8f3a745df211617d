// libFuzzer target: the text form read into each of the six data-structure kinds, then written again and
// destroyed, as ds_*_read, ds_*_write and ds_*_destroy do.
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Data_Structures.h"

#include <string>

namespace {
DummyConsole silent;

template <typename T> void ReadWriteAndFree(T* structure, const std::string& text, bool legacy) {
    structure->ReadFromString(text.c_str(), legacy);
    MemoryManager_Free(structure->WriteToString());
    delete structure;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    DebugConsole = ErrorConsole = StartupLog = &silent;
    const bool legacy = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadWriteAndFree(new CDS_Stack(), text, legacy);
    ReadWriteAndFree(new CDS_Queue(), text, legacy);
    ReadWriteAndFree(new CDS_List(), text, legacy);
    ReadWriteAndFree(new CDS_Priority(), text, legacy);
    ReadWriteAndFree(new CDS_Map(), text, legacy);
    ReadWriteAndFree(new CDS_Grid(0, 0), text, legacy);
    return 0;
}
