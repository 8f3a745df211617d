// libFuzzer target: the readers of sound bytes. The first byte picks the reader: the WAV reader, the
// whole Ogg decode with its in-memory callbacks, or an audio group file; the rest is the input.
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/QQOpenAL/ALInternal.h"

#include <cstring>
#include <vector>

using namespace QQOpenAL;

namespace {
DummyConsole silent;

// One offline device and context for the whole run, as the program keeps one.
void EnsureContext() {
    static ALCcontext_struct* context = nullptr;
    if (context) return;
    context = alcCreateContext(alcOpenOfflineDevice(), nullptr);
    alcMakeContextCurrent(context);
}

void DeleteBuffer(uint32_t buffer) {
    if (buffer) alDeleteBuffers(1, &buffer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (16u << 20)) return 0;
    DebugConsole = ErrorConsole = StartupLog = &silent;
    EnsureContext();
    // An exact-size copy so that a read past the input is caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 3) {
    case 0:
        DeleteBuffer(WAV_CreateBufferFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
        break;
    case 1: {
        std::vector<uint8_t> entry(4 + bytes.size());
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        std::memcpy(entry.data(), &length, 4);
        if (!bytes.empty()) std::memcpy(entry.data() + 4, bytes.data(), bytes.size());
        CAudioSound sound;
        sound.data = entry.data();
        sound.compressedData = entry.data() + 4;
        sound.compressedLength = length;
        const uint32_t buffer = DecompressOgg(&sound);
        if (buffer) alSetBufferOwnsData(buffer);
        DeleteBuffer(buffer);
        Ogg_ReadSoundInfo(&sound);
        break;
    }
    default: {
        std::vector<const uint8_t*> entries;
        AudioGroup_ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), entries);
        break;
    }
    }
    alGetError();
    return 0;
}
