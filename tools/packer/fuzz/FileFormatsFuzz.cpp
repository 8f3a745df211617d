// libFuzzer target: the readers of the file family's outside bytes, each as its built-in runs it: JSON
// text into a map, zlib data inflated from a buffer, CSV and INI texts, base64 into a buffer, text-file
// reads of an in-memory file, a zip archive extracted into a temporary save area, and the header lines
// of an HTTP response into a request's header map. The first byte picks the reader.
#include <unistd.h>
#include <cstdlib>
#include <string>
#include "Base/IniFile.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File_Json.h"
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Command.h"
#include "Base/Console.h"
#include "Support/Support_Various.h"
#include "IO/LoadSave_Http.h"

namespace {
DummyConsole silent;

// A save area of its own under the temporary folder, so extraction never writes elsewhere.
const std::string& SaveArea() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/vel_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        setenv("XDG_DATA_HOME", made ? made : "/tmp", 1);
        SavePrePend_SetGameName("fuzz");
        return std::string(GetSavePrePend());
    }();
    return folder;
}

void Json(const std::string& text) {
    const int32_t id = JSON_TextToMap(text.c_str(), -1);
    if (id >= 0) DS_MapDestroy(id);
}

void Inflate(const std::string& bytes) {
    Buffer_Standard buffer(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    buffer.WriteBlock(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    int32_t size = 0;
    MemoryManager_Free(buffer.Decompress(&size));
}

void Ini(const std::string& text) {
    IniFile* ini = IniFile_OpenFromText(text.c_str());
    MemoryManager_Free(IniFile_Flush(ini));
    IniFile_Delete(ini);
}

void TextReads(const std::string& bytes) {
    LoadSaveFile file{new Buffer_Standard(0, BUFFER_GROW, 1), true, nullptr, false};
    file.buffer->WriteBlock(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    file.buffer->Seek(0, 0);
    double value = 0;
    while (!LoadSave_feof(&file)) {
        LoadSave_freadnumber(&file, &value);
        while (!LoadSave_feoln(&file))
            LoadSave_fgetc(&file);
        LoadSave_fgetc(&file);
    }
    delete file.buffer;
}

void ResponseHeaders(std::string text) {
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    record->ParseHeaders(text.data());
    HttpFreeContext(record);
}

void Unzip(const std::string& bytes) {
    const std::string archive = SaveArea() + "input.zip";
    LoadSave_WriteFileAtomic(archive.c_str(), bytes.data(), bytes.size());
    Command_ZipUnzip(archive.c_str(), (SaveArea() + "out").c_str(), 0, 0, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    DebugConsole = ErrorConsole = StartupLog = &silent;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
    case 0:
        Json(bytes);
        break;
    case 1:
        Inflate(bytes);
        break;
    case 2:
        CSV_Parse(bytes.data(), static_cast<int>(bytes.size()));
        break;
    case 3:
        Ini(bytes);
        break;
    case 4: {
        Buffer_Standard buffer(0, BUFFER_GROW, 1);
        buffer.Base64Decode(bytes.c_str(), 0, -1);
        break;
    }
    case 5:
        TextReads(bytes);
        break;
    case 6:
        Unzip(bytes);
        break;
    default:
        ResponseHeaders(bytes);
        break;
    }
    return 0;
}
