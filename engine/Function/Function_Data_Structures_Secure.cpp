// Maps saved as files or into buffers in a form tied to this machine: a header derived from the
// machine's identity, then the base64 of the map's JSON text. It binds the data to the machine; it
// does not hide it.
#include "Function/Function_Data_Structures_Secure.h"
#include <cstring>
#include <string>
#include <vector>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_File_Json.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Base64.h"
#include "Support/Support_SHA1.h"
#include "host/fs/Fs.h"

namespace {

constexpr size_t HeaderLength = 80;

std::string DigestOf(const std::string& text) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return SHA1_HexDigest(&context);
}

// The header followed by the base64 of the map's JSON text and its terminating zero.
std::string SecureForm(int32_t mapId) {
    char* json = nullptr;
    JSON_MapToText(mapId, &json);
    const std::string text = json ? json : "{ }";
    MemoryManager_Free(json);
    std::vector<char> encoded((text.size() + 1 + 2) / 3 * 4 + 1);
    Base64Encode(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1, encoded.data());
    return SecureMap_MachineHeader() + encoded.data();
}

// The map rebuilt from a machine-tied form, or -1 when it was written elsewhere or does not parse.
int32_t MapFromSecureForm(const char* bytes, size_t size) {
    if (size < HeaderLength || SecureMap_MachineHeader().compare(0, HeaderLength, bytes, HeaderLength) != 0)
        return -1;
    const std::string encoded(bytes + HeaderLength, size - HeaderLength);
    std::vector<uint8_t> decoded(encoded.size() * 3 / 4 + 4, 0);
    Base64Decode(encoded.c_str(), decoded.size(), decoded.data(), true);
    return JSON_TextToMap(reinterpret_cast<const char*>(decoded.data()), -1);
}

} // namespace

std::string SecureMap_MachineHeader() {
    const std::string id = host::Platform_GetMachineGuid();
    return DigestOf("vellmark secure map, first half\n" + id) +
           DigestOf("vellmark secure map, second half\n" + id);
}

VEL_BUILTIN(F_DsMapSecureSave) {
    ValueFree(result);
    ValueSetReal(result, 0);
    const std::string form = SecureForm(GivenInt32(args, argc, 0));
    LoadSave_WriteSaveFile(GivenString(args, argc, 1), form.data(), static_cast<int>(form.size()));
}

VEL_BUILTIN(F_DsMapSecureSaveBuffer) {
    ScriptValue text;
    ValueMakeString(&text, SecureForm(GivenInt32(args, argc, 0)).c_str());
    const int32_t status = Buffer_WriteValue(GivenInt32(args, argc, 1), BUFFER_TEXT, &text);
    ValueFree(&text);
    ValueFree(result);
    ValueSetReal(result, status);
}

VEL_BUILTIN(F_DsMapSecureLoad) {
    ValueFree(result);
    ValueSetReal(result, -1);
    int size = 0;
    char* bytes = static_cast<char*>(LoadSave_ReadSaveFile(GivenString(args, argc, 0), &size));
    if (!bytes) return;
    ValueSetReal(result, MapFromSecureForm(bytes, static_cast<size_t>(size)));
    MemoryManager_Free(bytes);
}

VEL_BUILTIN(F_DsMapSecureLoadBuffer) {
    ValueFree(result);
    ValueSetReal(result, -1);
    IBuffer* buffer = Buffer_GetById(GivenInt32(args, argc, 0));
    if (!buffer || buffer->position < 0 || buffer->position >= buffer->used) return;
    const char* start = reinterpret_cast<const char*>(buffer->data + buffer->position);
    ValueSetReal(result, MapFromSecureForm(start, static_cast<size_t>(buffer->used - buffer->position)));
}
