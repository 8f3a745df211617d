// The HTTP built-ins: each starts a request and answers its id at once; the result reaches the game as
// the asynchronous event 62 with a map built by the request's completion.
#include <cstdlib>
#include <cstring>
#include <string>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_File.h"
#include "Function/Function_File_Builtins.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "IO/LoadSave_Http.h"

namespace {

// "status" of a completion: -1 when nothing arrived or the transfer failed, else 0.
double CompletionStatus(const HTTP_REQ_CONTEXT* record) {
    return record->dataLength >= 1 && !Http_RequestFailed(record) ? 0 : -1;
}

// The body as a script string, up to its first zero byte. A text that fills most of its result block
// takes the block over as it lies; a shorter one is copied out once, so a short answer never keeps a
// large block alive. Either way the record no longer holds the body.
void TakeBodyText(HTTP_REQ_CONTEXT* record, ScriptValue* text) {
    char* body = reinterpret_cast<char*>(record->data);
    const size_t received = body ? size_t(record->dataLength) : 0;
    const size_t length = body ? strnlen(body, received) : 0;
    char* block = nullptr;
    if (length > 0 && length >= size_t(record->dataCapacity) / 2) {
        // A text that fills its block needs one byte more for its end; a block that cannot have it stays
        // the record's and is freed with it.
        if (length == size_t(record->dataCapacity))
            body = static_cast<char*>(
                MemoryManager_Grow(body, uint32_t(length + 1), uint32_t(length), __FILE__, __LINE__));
        if (body) {
            body[length] = '\0';
            block = body;
            record->data = nullptr;
            record->dataCapacity = record->dataLength = 0;
        }
    } else if (length > 0) {
        block = static_cast<char*>(VEL_ALLOC(uint32_t(length + 1), false));
        std::memcpy(block, body, length);
        block[length] = '\0';
    }
    ValueSetUndefined(text);
    ValueAdoptString(text, block);
}

int32_t HttpResultText(HTTP_REQ_CONTEXT* record, void*, int32_t* mapId) {
    *mapId = CreateDsMap(6, "id", double(record->id), nullptr, "url", 0.0, record->url, "result", 0.0, "",
                         "http_status", double(record->httpStatus), nullptr, "response_headers",
                         double(record->headersMap), nullptr, "status", CompletionStatus(record), nullptr);
    ScriptValue key, text;
    ValueMakeString(&key, "result");
    TakeBodyText(record, &text);
    {
        DsMutex_Lock ds;
        if (CDS_Map* map = DS_GetMap(*mapId)) map->Set(&key, &text);
    }
    ValueFree(&key);
    ValueFree(&text);
    return ASYNC_EVENT_HTTP;
}

// The buffer is held by id: the script may delete it before the response arrives.
int32_t HttpResultBuffer(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId) {
    const int32_t bufferId = *static_cast<const int32_t*>(userData);
    double position = 0;
    if (IBuffer* buffer = Buffer_GetById(bufferId)) {
        const int32_t end = Buffer_CopyFromMemory(buffer, record->data, record->dataLength, 0,
                                                  record->dataLength, buffer->position, true, false, false);
        if (end >= 0) buffer->position = end;
        position = buffer->position;
    }
    *mapId = CreateDsMap(8, "id", double(record->id), nullptr, "url", 0.0, record->url, "result", position,
                         nullptr, "http_status", double(record->httpStatus), nullptr, "response_headers",
                         double(record->headersMap), nullptr, "contentLength", double(record->dataLength),
                         nullptr, "sizeDownloaded", double(record->dataLength), nullptr, "status",
                         CompletionStatus(record), nullptr);
    return ASYNC_EVENT_HTTP;
}

// A transfer that failed leaves the file as it was: a partial download never replaces a whole one.
int32_t HttpResultFile(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId) {
    const char* path = static_cast<const char*>(userData);
    const bool written = !Http_RequestFailed(record) &&
                         LoadSave_WriteFileAtomic(path, record->data, size_t(record->dataLength));
    *mapId = CreateDsMap(6, "id", double(record->id), nullptr, "url", 0.0, record->url, "result", 0.0, path,
                         "http_status", double(record->httpStatus), nullptr, "response_headers",
                         double(record->headersMap), nullptr, "status", written ? 0.0 : -1.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

void FreeText(HTTP_REQ_CONTEXT* record) {
    std::free(record->userData);
    record->userData = nullptr;
}

void FreeBufferId(HTTP_REQ_CONTEXT* record) {
    delete static_cast<int32_t*>(record->userData);
    record->userData = nullptr;
}

// The id the next request takes, as the built-in's result; -1 when the URL is refused.
bool BeginRequest(ScriptValue* result, const char* url) {
    HttpInUse = true;
    File_SetNumber(result, -1);
    // Only http and https; anything else answers -1 and starts nothing.
    if (!Http_IsWebAddress(url)) return false;
    File_SetNumber(result, AsyncRequestIdCounter);
    return true;
}

bool IsHeaderText(const ScriptValue* value) {
    return ValueKind(value) == VALUE_STRING && value->str && value->str->text &&
           !std::strpbrk(value->str->text, "\r\n");
}

// The header lines of a map: "Key: value" CR LF for each pair of strings. A pair that is not two
// strings, or that holds a line break (which would smuggle in headers of its own), is left out. A
// "Content-Length" entry gives the body length (-1 without one) and is not sent: the transfer states the
// length of the body it really sends.
std::string HttpHeaderText(int32_t mapId, int64_t* contentLength) {
    *contentLength = -1;
    std::string text;
    DsMutex_Lock ds;
    const CDS_Map* map = DS_GetMap(mapId);
    if (!map) return text;
    for (CDS_MapElement* entry = map->FirstElement(); entry; entry = map->NextElement(entry)) {
        if (!IsHeaderText(&entry->key) || !IsHeaderText(&entry->value)) continue;
        if (std::strcmp(entry->key.str->text, "Content-Length") == 0) {
            *contentLength = std::atoll(entry->value.str->text);
            continue;
        }
        text.append(entry->key.str->text).append(": ").append(entry->value.str->text).append("\r\n");
    }
    return text;
}

// The bytes of a buffer sent as a body: the announced length, else up to the first zero byte, never
// past the buffer's end.
int32_t BufferBodyLength(const IBuffer* buffer, int64_t announced) {
    if (announced >= 0) return int32_t(std::min<int64_t>(announced, buffer->size));
    const void* zero = std::memchr(buffer->data, 0, size_t(buffer->size));
    return zero ? int32_t(static_cast<const uint8_t*>(zero) - buffer->data) : buffer->size;
}

} // namespace

VEL_BUILTIN(F_HttpGet) {
    const char* url = GivenString(args, argc, 0);
    if (!BeginRequest(result, url)) return;
    HttpRequest(url, 0, HttpResultText, nullptr, nullptr);
}

VEL_BUILTIN(F_HttpPostString) {
    const char* url = GivenString(args, argc, 0);
    if (!BeginRequest(result, url)) return;
    HttpPostString(url, GivenString(args, argc, 1), HttpResultText, nullptr, nullptr);
}

VEL_BUILTIN(F_HttpGetFile) {
    const char* url = GivenString(args, argc, 0);
    if (!BeginRequest(result, url)) return;
    const std::string path = File_SaveLocation(GivenString(args, argc, 1));
    if (!path.empty()) File_CreateParentDirectory(path.c_str());
    HttpRequest(url, 0, HttpResultFile, FreeText, strdup(path.c_str()));
}

VEL_BUILTIN(F_HttpRequest) {
    const char* url = GivenString(args, argc, 0);
    if (!BeginRequest(result, url)) return;
    const std::string method = GivenString(args, argc, 1);
    int64_t announced = -1;
    const std::string headers = HttpHeaderText(GivenInt32(args, argc, 2), &announced);
    ScriptValue* body = GivenValue(args, argc, 3);
    if (ValueKind(body) == VALUE_STRING) {
        const char* text = GivenString(args, argc, 3);
        HttpRequestCustom(url, method.c_str(), headers.c_str(), text, HttpResultText, nullptr, nullptr,
                          int32_t(std::strlen(text)));
        return;
    }
    const int32_t bufferId = GivenInt32(args, argc, 3);
    IBuffer* buffer = Buffer_GetById(bufferId);
    if (buffer && buffer->position == 0) {
        HttpRequestCustom(url, method.c_str(), headers.c_str(), nullptr, HttpResultBuffer, FreeBufferId,
                          new int32_t(bufferId), 0);
        return;
    }
    const int32_t length = buffer ? BufferBodyLength(buffer, announced) : 0;
    HttpRequestCustom(url, method.c_str(), headers.c_str(), buffer ? buffer->data : nullptr, HttpResultText,
                      nullptr, nullptr, length);
}
