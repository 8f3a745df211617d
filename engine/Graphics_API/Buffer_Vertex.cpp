/*
 * Builds vertex data for scripts in growable memory blocks and draws it, either copied through the
 * batch or from a device buffer once frozen. A script gets an id into one table, opens the buffer
 * with a format, writes elements until whole vertices are counted, closes it and then submits or
 * freezes it. Two more built-ins fill a finished buffer straight from a binary buffer. Writers,
 * submit and freeze exist in a checked and a fast form, swapped by name, and both forms work on
 * the same buffer fields. Writing needs an open format, while submitting needs the format that
 * closing stores.
 */
#include "Graphics_API/Buffer_Vertex.h"

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Function.h"
#include "Value/RuntimeError.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/VertexFormat.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "host/compiler/FalseReports.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The index is the id scripts hold, and a null entry is a free slot. The table owns its buffers:
// DeleteBuffer frees the record, its block and its device buffer together.
std::vector<CVertexBuffer*> g_VertexBuffers;

constexpr uint32_t kDefaultCapacity = 32768;
// Lower bound for sizes that scripts ask for: vertex_create_buffer_ext with 0 or a negative size
// still gets 256 bytes.
constexpr uint32_t kSmallestCapacity = 256;
// What one reservation from the batch may hold.
constexpr uint64_t kMostBatchBytes = 0x240000;
constexpr uint32_t kMostBatchVertices = 65536;
// Write offsets are signed 32-bit, so a block must not grow past what such an offset can reach.
constexpr uint32_t kLargestBlock = INT32_MAX;

// Takes the lowest free slot, so the id of a deleted buffer can be given out again. A full table
// doubles: the first buffer makes 32 slots and gets id 0, and a 33rd live buffer makes 64 slots
// and gets id 32.
int32_t AddToTable(CVertexBuffer* buffer) {
    for (size_t i = 0; i < g_VertexBuffers.size(); ++i)
        if (!g_VertexBuffers[i]) {
            g_VertexBuffers[i] = buffer;
            return static_cast<int32_t>(i);
        }
    const size_t first = g_VertexBuffers.size();
    g_VertexBuffers.resize(first == 0 ? 32 : first * 2, nullptr);
    g_VertexBuffers[first] = buffer;
    return static_cast<int32_t>(first);
}

// Leaves the slot in place as null, so the other ids keep their meaning. An unknown id is ignored,
// which lets BufferOfBytes pass -1 and VertexBuffer_FreeAll walk over empty slots.
void DeleteBuffer(int32_t id) {
    CVertexBuffer* buffer = VertexBuffer_Get(id);
    if (!buffer) return;
    free(buffer->data);
    VertexBuffer_Destroy(buffer->deviceBuffer);
    delete buffer;
    g_VertexBuffers[static_cast<size_t>(id)] = nullptr;
}

// An existing buffer that is not frozen, else null.
CVertexBuffer* WritableBuffer(int32_t id) {
    // Freezing releases the block and leaves data null, so whatever writes to data has to get its
    // buffer through here.
    CVertexBuffer* buffer = VertexBuffer_Get(id);
    return buffer && !buffer->frozen ? buffer : nullptr;
}

// The block holds `bytes` more from the write offset, grown by half its size and `extra` when not.
bool MakeRoom(CVertexBuffer* buffer, uint32_t bytes, uint32_t extra) {
    // Summed in 64 bits, so that an offset near the limit plus the new bytes cannot wrap round and
    // look small enough.
    const uint64_t need = uint64_t(uint32_t(buffer->writeOffset)) + bytes;
    if (buffer->capacity >= need) return true;
    // With capacity 256, offset 240 and 20 bytes to write, the need is 260 and the block grows to
    // 256 + 128 + 20 = 404. Growing by half keeps reallocations rare over many vertices; the
    // maximum below covers a request larger than that step.
    uint64_t grown = uint64_t{buffer->capacity} + buffer->capacity / 2 + extra;
    grown = std::max(grown, need);
    if (grown > kLargestBlock) return false;
    // A failed realloc leaves the old block valid, so data and capacity change only after success.
    // A successful one may move the block, so pointers into it must not be kept across a call to
    // MakeRoom.
    auto* block = static_cast<uint8_t*>(realloc(buffer->data, grown));
    if (!block) return false;
    buffer->data = block;
    buffer->capacity = static_cast<uint32_t>(grown);
    return true;
}

// ---- writing elements ----

struct Element {
    // Type and usage are matched against the element records of the vertex format; size is the
    // number of bytes that are copied.
    uint32_t type;  // 1 to 6
    uint32_t usage; // 0: any
    // Large enough for the biggest element written here, four floats.
    uint8_t bytes[16];
    uint32_t size;
};

uint32_t TypeSize(uint32_t type) {
    return VertexFormat_TypeSize(type);
}

// The index counts values of T, not bytes: float 2 lands at byte 8. memcpy avoids any alignment
// demand on the byte array.
template <class T> void Put(Element& element, uint32_t index, T value) {
    memcpy(element.bytes + index * sizeof(T), &value, sizeof(T));
}

// The element a writer built-in writes, from its arguments after the buffer.
using ElementReader = Element (*)(ScriptValue* args, int32_t argc);

// Script argument 0 is the buffer, so float i comes from argument i + 1. FloatElement<3, 1, 3>
// therefore reads arguments 1 to 3 into a 12-byte element of type 3 and usage 1.
template <uint32_t Type, uint32_t Usage, int Floats> Element FloatElement(ScriptValue* args, int32_t argc) {
    Element element{Type, Usage, {}, TypeSize(Type)};
    for (int i = 0; i < Floats; ++i)
        Put(element, uint32_t(i), GivenFloat(args, argc, i + 1));
    return element;
}

// Colour and alpha are two script arguments, packed into a single 32-bit value before they are
// stored.
Element ColourElement(ScriptValue* args, int32_t argc) {
    Element element{5, 2, {}, 4};
    Put(element, 0, ColourToARGB(GivenUInt32(args, argc, 1), GivenFloat(args, argc, 2)));
    return element;
}

// Fills the same kind of element as ColourElement, but stores the argument as given, without
// conversion.
Element ArgbElement(ScriptValue* args, int32_t argc) {
    Element element{5, 2, {}, 4};
    Put(element, 0, GivenUInt32(args, argc, 1));
    return element;
}

// Each argument keeps its low 8 bits, so 256 is stored as 0 and -1 as 255. Usage 0 lets it fill
// any element of type 6.
Element UByte4Element(ScriptValue* args, int32_t argc) {
    Element element{6, 0, {}, 4};
    for (int i = 0; i < 4; ++i)
        element.bytes[i] = static_cast<uint8_t>(GivenInt32(args, argc, i + 1));
    return element;
}

// The buffer a writer may write into, or null after the fatal report.
CVertexBuffer* BuildingBuffer(ScriptValue* args, int32_t argc, const CVertexFormat*& format) {
    // The checks run in this order because the format can be looked up only for a buffer that
    // exists and has been begun. On success the format is non-null as well, and the writers use it
    // without testing it.
    CVertexBuffer* buffer = WritableBuffer(GivenInt32(args, argc, 0));
    if (!buffer) {
        ReportScriptError("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return nullptr;
    }
    if (buffer->buildingFormat == -1) {
        ReportScriptError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer", true);
        return nullptr;
    }
    format = VertexFormat_Find(buffer->buildingFormat);
    if (!format) {
        ReportScriptError("VERTEX BUILDER: vertex format invalid\n\n", true);
        return nullptr;
    }
    return buffer;
}

// Any order within a vertex: the first unwritten element of the type (and usage) is filled.
template <ElementReader Reader, int32_t Arguments>
void WriteChecked(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueAssignReal(result, 0);
    if (argc != Arguments) {
        ReportScriptError("VERTEX BUILDER: Illegal argument count", true);
        return;
    }
    const CVertexFormat* format = nullptr;
    CVertexBuffer* buffer = BuildingBuffer(args, argc, format);
    if (!buffer) return;
    // Room for a whole vertex is made once, at its first element. The later elements of that
    // vertex can then land at any offset inside it without another check.
    if (buffer->writtenBits == 0 && !VertexBuffer_Reserve(buffer)) {
        ReportScriptError("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return;
    }
    const Element element = Reader(args, argc);
    const VertexElementRecord* target = nullptr;
    bool typeFound = false;
    // With two elements of the same type and usage, the first call fills the earlier one and the
    // second call the later one, because a written element is passed over.
    for (int32_t i = 0; i < format->elementCount && !target; ++i) {
        const VertexElementRecord& candidate = format->elements[i];
        if (candidate.type != element.type || (element.usage != 0 && candidate.usage != element.usage))
            continue;
        // Kept apart from target so that a type the format lacks and a type whose elements are all
        // written give different reports.
        typeFound = true;
        if (!(buffer->writtenBits & candidate.bit)) target = &candidate;
    }
    if (!typeFound) {
        ReportScriptError("VERTEX BUILDER: Vertex format does not contain selected type.\n\n", true);
        return;
    }
    if (!target) {
        ReportScriptError("VERTEX BUILDER: element already written, must write the whole vertex first\n\n",
                          true);
        return;
    }
    buffer->writtenBits |= target->bit;
    // The write offset stays at the start of the vertex until it is complete, and the element's
    // own offset is added. In a format of a 12-byte position and then a colour, a colour written
    // first goes to byte 12 of the vertex.
    memcpy(buffer->data + buffer->writeOffset + target->offset, element.bytes, element.size);
    // The vertex counts only when every element's bit is set. Clearing the bits makes the next
    // write reserve room again.
    if (buffer->writtenBits == format->elementBits) {
        buffer->writtenBits = 0;
        buffer->writeOffset += format->byteSize;
        ++buffer->vertexCount;
    }
}

// Elements in the format's order, one after the other; only the buffer and the room are checked.
template <ElementReader Reader, int32_t Arguments>
void WriteFast(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    (void)result;
    // Neither the argument count nor the element's type is checked here, so the script must write
    // the elements in format order. The bytes are packed at the write offset, and writtenBits
    // plays no part.
    const CVertexFormat* format = nullptr;
    CVertexBuffer* buffer = BuildingBuffer(args, argc, format);
    if (!buffer) return;
    const Element element = Reader(args, argc);
    const uint32_t vertexSize = static_cast<uint32_t>(format->byteSize);
    // Asks for at least a whole vertex on each element, which is more than this element needs, so
    // growth comes early and not in the last bytes of a block.
    if (!MakeRoom(buffer, std::max(vertexSize, element.size), vertexSize)) {
        ReportScriptError("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return;
    }
    memcpy(buffer->data + buffer->writeOffset, element.bytes, element.size);
    buffer->writeOffset += static_cast<int32_t>(element.size);
    // A vertex is complete after as many writes as the format has elements, whatever they were.
    // With a format of three elements, every third call adds a vertex.
    if (++buffer->elementCounter >= buffer->elementsPerVertex) {
        ++buffer->vertexCount;
        buffer->elementCounter = 0;
    }
}

// ---- creating, beginning and ending ----

VEL_BUILTIN(F_VertexCreateBuffer) {
    (void)args, (void)argc;
    ValueAssignReal(result, VertexBuffer_Create(kDefaultCapacity));
}

VEL_BUILTIN(F_VertexCreateBufferExt) {
    const int64_t size = GivenInt64(args, argc, 0);
    // Clamped while still 64-bit, so a huge size becomes the largest block and does not wrap in
    // the cast.
    const uint32_t capacity =
        static_cast<uint32_t>(std::clamp<int64_t>(size, kSmallestCapacity, kLargestBlock));
    ValueAssignReal(result, VertexBuffer_Create(capacity));
}

VEL_BUILTIN(F_VertexDeleteBuffer) {
    ValueAssignReal(result, -1);
    if (argc != 1) {
        ReportScriptError("vertex_delete_buffer: Illegal argument count", false);
        return;
    }
    // The id is tested before deleting because DeleteBuffer ignores an unknown one silently, and
    // the script should get a report.
    const int32_t id = GivenInt32(args, argc, 0);
    if (!VertexBuffer_Get(id)) {
        ReportScriptError("vertex_delete_buffer: Invalid vertex buffer specified", false);
        return;
    }
    DeleteBuffer(id);
}

VEL_BUILTIN(F_VertexBegin) {
    (void)result;
    CVertexBuffer* buffer = WritableBuffer(GivenInt32(args, argc, 0));
    if (!buffer) {
        RuntimeError("Illegal vertex buffer specified");
        return;
    }
    CVertexFormat* format = VertexFormat_Find(GivenInt32(args, argc, 1));
    if (!format) {
        RuntimeError("Illegal vertex format specified");
        return;
    }
    // Starts again at the beginning of the block but keeps its capacity, so a buffer rebuilt each
    // frame soon stops reallocating.
    buffer->writeOffset = buffer->elementCounter = buffer->vertexCount = buffer->reserved = 0;
    buffer->writtenBits = 0;
    // A building format other than -1 marks the buffer as open; the writers require that, and
    // vertex_freeze refuses it.
    buffer->buildingFormat = format->id;
    buffer->elementsPerVertex = format->elementCount;
    buffer->formatRecord = format;
}

VEL_BUILTIN(F_VertexEnd) {
    (void)result;
    CVertexBuffer* buffer = WritableBuffer(GivenInt32(args, argc, 0));
    if (!buffer) {
        RuntimeError("Illegal vertex buffer specified.");
        return;
    }
    // Checked writers leave a part-written vertex in writtenBits, fast writers in elementCounter,
    // so both must be zero. On failure the buffer stays open and the script can still finish the
    // vertex.
    if (buffer->writtenBits != 0 || buffer->elementCounter != 0) {
        RuntimeError("Must finish writing vertex before end.");
        return;
    }
    // Submitting looks at format, not buildingFormat, so this assignment is what makes the new
    // vertices drawable.
    buffer->format = buffer->buildingFormat;
    buffer->buildingFormat = -1;
    buffer->formatRecord = nullptr;
}

// ---- freezing and submitting ----

bool Freeze(CVertexBuffer* buffer) {
    // This overload takes a format and a vertex count and makes a device buffer; the one with a
    // capacity alone makes a script buffer.
    VertexBufferRecord* record = VertexBuffer_Create(static_cast<uint32_t>(buffer->format),
                                                     static_cast<uint32_t>(buffer->vertexCount));
    // Nothing in the buffer has changed yet, so after a failure it keeps its block and can still
    // be written or submitted through the batch.
    if (!record || !VertexBuffer_Update(record, buffer->data, static_cast<uint32_t>(buffer->writeOffset))) {
        VertexBuffer_Destroy(record);
        return false;
    }
    buffer->deviceBuffer = record;
    buffer->frozen = 1;
    buffer->lossReported = false;
    // The device buffer now holds the only copy. The vertex count stays, since drawing and
    // vertex_get_number still need it.
    free(buffer->data);
    buffer->data = nullptr;
    return true;
}

template <bool Checked>
void FreezeBuiltin(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The result is -1 on success too, so a script cannot tell from it whether the buffer was
    // frozen.
    ValueAssignReal(result, -1);
    if (Checked && argc != 1) {
        ReportScriptError("vertex_freeze: Illegal argument count", false);
        return;
    }
    CVertexBuffer* buffer = WritableBuffer(GivenInt32(args, argc, 0));
    if (!buffer) {
        ReportScriptError("vertex_freeze: Illegal vertex buffer specified.", false);
        return;
    }
    // Both forms refuse an open buffer, but the fast one does so without a report.
    if (buffer->buildingFormat != -1) {
        if (Checked) ReportScriptError("vertex_freeze: must end the vertex builder first", false);
        return;
    }
    Freeze(buffer);
}

// Vertices that make whole primitives of a list type; 0 for types that cannot be split.
uint32_t VerticesPerPrimitive(uint32_t type) {
    switch (type) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Copies the vertices into space reserved from the batch, in several pieces when one reservation
// cannot hold them.
void SubmitThroughBatch(const CVertexBuffer* buffer, uint32_t type, CNativeTexture* texture) {
    const CVertexFormat* format = VertexFormat_Find(buffer->format);
    if (!format || format->byteSize <= 0) {
        ReportScriptError("vertex_submit: vertex format invalid", false);
        return;
    }
    const uint32_t vertexSize = static_cast<uint32_t>(format->byteSize);
    const uint32_t count = static_cast<uint32_t>(buffer->vertexCount);
    const uint32_t formatId = static_cast<uint32_t>(format->id);
    uint32_t chunk = count;
    if (uint64_t{count} * vertexSize >= kMostBatchBytes || count >= kMostBatchVertices) {
        const uint32_t perPrimitive = VerticesPerPrimitive(type);
        // Types whose primitives share vertices would lose their joins at a cut, so an oversized
        // buffer of such a type is not drawn.
        if (perPrimitive == 0) return;
        // With 24-byte vertices the byte limit allows 98304, so the vertex limit of 65536 decides.
        // For type 4 that is cut to 65535, a multiple of 3, so that no primitive is split between
        // two reservations.
        chunk = std::min<uint32_t>(uint32_t(kMostBatchBytes / vertexSize), kMostBatchVertices);
        chunk -= chunk % perPrimitive;
        if (chunk == 0) return;
    }
    for (uint32_t first = 0; first < count; first += chunk) {
        const uint32_t vertices = std::min(chunk, count - first);
        void* target = Graphics_AllocVerts(type, texture, formatId, vertices);
        // Pieces already copied stay in the batch; only the rest of the buffer is left out.
        if (!target) return;
        memcpy(target, buffer->data + size_t(first) * vertexSize, size_t(vertices) * vertexSize);
    }
}

void Submit(CVertexBuffer* buffer, uint32_t type, int32_t textureValue) {
    bool named = false;
    // A texture value of -1 means drawing without a texture.
    CNativeTexture* texture = textureValue == -1 ? nullptr : TextureHandle_Texture(textureValue, named);
    if (!buffer->frozen) {
        SubmitThroughBatch(buffer, type, texture);
        return;
    }
    // A frozen buffer keeps no copy of its vertices: with its device buffer gone there is nothing to draw.
    if (!buffer->deviceBuffer) {
        if (!buffer->lossReported)
            DebugConsole->Output("vertex_submit: frozen vertex buffer has no device buffer\n");
        // Limits the message to one per freeze, since a script may submit the same buffer every
        // frame.
        buffer->lossReported = true;
        return;
    }
    Graphics_DrawVertexBuffer(type, static_cast<uint32_t>(buffer->vertexCount), texture,
                              buffer->deviceBuffer);
}

template <bool Checked>
void SubmitBuiltin(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueAssignReal(result, -1);
    if (Checked && argc != 3) {
        ReportScriptError("vertex_submit: Illegal argument count", false);
        return;
    }
    CVertexBuffer* buffer = VertexBuffer_Get(GivenInt32(args, argc, 0));
    if (!buffer) {
        ReportScriptError("vertex_submit: Illegal vertex buffer specified.", false);
        return;
    }
    // Holds for a buffer that has not yet been given a format, by vertex_end or by creation from a
    // binary buffer.
    if (buffer->format == -1) {
        if (Checked)
            ReportScriptError("vertex_submit: Must finish with vertex_end() before submitting.", false);
        return;
    }
    const int32_t type = GivenInt32(args, argc, 1);
    // Type 6 is accepted only for buffers that go through the batch; a frozen buffer stops at 5.
    if (type < 1 || type > (buffer->frozen ? 5 : 6)) {
        if (Checked) ReportScriptError("vertex_submit: Primitive type error.", false);
        return;
    }
    // The fast form does not check the count, so a missing third argument is taken as no texture.
    Submit(buffer, static_cast<uint32_t>(type), argc > 2 ? ArgNumberOrPointer(args, 2) : -1);
}

// ---- sizes and buffers made from binary buffers ----

VEL_BUILTIN(F_VertexGetNumber) {
    ValueAssignReal(result, 0);
    if (argc != 1) {
        ReportScriptError("vertex_get_number: Illegal argument count", false);
        return;
    }
    const CVertexBuffer* buffer = VertexBuffer_Get(GivenInt32(args, argc, 0));
    if (!buffer) {
        ReportScriptError("vertex_get_number: specified vertex buffer doesn't exists", false);
        return;
    }
    ValueAssignReal(result, buffer->vertexCount);
}

VEL_BUILTIN(F_VertexGetBufferSize) {
    const CVertexBuffer* buffer = VertexBuffer_Get(GivenInt32(args, argc, 0));
    if (!buffer) {
        ValueAssignReal(result, -1);
        RuntimeError("Vertex Buffer index is out of range");
        return;
    }
    // This is the allocated size, not the bytes written: an empty buffer from vertex_create_buffer
    // reports 32768.
    ValueAssignReal(result, buffer->capacity);
}

// A finished buffer of `size` bytes of that format, filled by `fill`; its id, or -1 after the report.
template <class Fill>
int32_t BufferOfBytes(const char* name, const CVertexFormat* format, uint64_t size, uint32_t capacity,
                      Fill fill) {
    // An oversized request becomes id -1, which WritableBuffer turns into null, so it ends in the
    // same report as a failed allocation.
    const int32_t id = size <= kLargestBlock ? VertexBuffer_Create(capacity) : -1;
    CVertexBuffer* buffer = WritableBuffer(id);
    if (!buffer || buffer->capacity < size) {
        DeleteBuffer(id);
        VEL_FALSE_STRING_SUM_REPORT_BEGIN
        ReportScriptError((std::string(name) + ": could not create vertex buffer").c_str(), false);
        VEL_FALSE_REPORT_END
        return -1;
    }
    fill(buffer->data);
    // Rounds down to whole vertices: 100 bytes of a 24-byte format give 4 vertices, while the
    // write offset stays at 100.
    buffer->vertexCount = static_cast<int32_t>(size / static_cast<uint32_t>(format->byteSize));
    buffer->writeOffset = static_cast<int32_t>(size);
    // Setting the format directly stands in for vertex_begin and vertex_end, so the buffer can be
    // submitted at once.
    buffer->format = format->id;
    buffer->elementsPerVertex = format->elementCount;
    return id;
}

// The binary buffer and the format of the two from-buffer built-ins; false after the report.
bool SourceAndFormat(const char* name, ScriptValue* args, int32_t argc, IBuffer*& source,
                     const CVertexFormat*& format) {
    source = Buffer_GetById(GivenInt32(args, argc, 0));
    if (!source) {
        ReportScriptError((std::string(name) + ": specified buffer doesn't exists").c_str(), false);
        return false;
    }
    format = VertexFormat_Find(GivenInt32(args, argc, 1));
    // A size of zero is refused because BufferOfBytes divides by it.
    if (!format || format->byteSize <= 0) {
        ReportScriptError((std::string(name) + ": specified vertex format doesn't exist").c_str(), false);
        return false;
    }
    return true;
}

VEL_BUILTIN(F_VertexCreateBufferFromBuffer) {
    constexpr const char* name = "vertex_create_buffer_from_buffer";
    ValueAssignReal(result, -1);
    if (argc != 2) {
        ReportScriptError("vertex_create_buffer_from_buffer: Illegal argument count", false);
        return;
    }
    IBuffer* source = nullptr;
    const CVertexFormat* format = nullptr;
    if (!SourceAndFormat(name, args, argc, source, format)) return;
    // Copies only the used part of the binary buffer, held within its size so that the copy stays
    // inside its data.
    const uint32_t used = static_cast<uint32_t>(std::clamp(source->used, 0, source->size));
    ValueAssignReal(result, BufferOfBytes(name, format, used, std::max(used, kSmallestCapacity),
                                          [&](uint8_t* data) { memcpy(data, source->data, used); }));
}

VEL_BUILTIN(F_VertexCreateBufferFromBufferExt) {
    constexpr const char* name = "vertex_create_buffer_from_buffer_ext";
    ValueAssignReal(result, -1);
    if (argc != 4) {
        ReportScriptError("vertex_create_buffer_from_buffer_ext: Illegal argument count", false);
        return;
    }
    IBuffer* source = nullptr;
    const CVertexFormat* format = nullptr;
    if (!SourceAndFormat(name, args, argc, source, format)) return;
    const int64_t offset = GivenInt64(args, argc, 2), count = GivenInt64(args, argc, 3);
    const uint64_t size = count > 0 ? uint64_t(count) * uint32_t(format->byteSize) : 0;
    // Bytes past the end of a buffer that does not wrap read as 0; a wrap buffer goes round.
    auto fill = [&](uint8_t* data) {
        // Each pass handles one run that is wholly inside or wholly outside the source. A zero
        // length turns wrapping off, since the remainder by it is undefined.
        const int64_t length = source->size;
        const bool wraps = source->type == BUFFER_WRAP && length > 0;
        uint64_t done = 0;
        while (done < size) {
            int64_t at = offset + int64_t(done);
            // Adding the length makes a negative remainder positive. With length 10 and offset -3
            // the position is 7, so bytes 7 to 9 are copied and the next pass goes on from 0.
            if (wraps) at = ((at % length) + length) % length;
            const uint64_t left = size - done;
            uint64_t run;
            if (at >= 0 && at < length) {
                run = std::min<uint64_t>(left, uint64_t(length - at));
                memcpy(data + done, source->data + at, run);
            } else {
                // Before the start, zeros run only up to position 0, where copying begins; past
                // the end, the rest is zero. Offset -3 without wrapping gives 3 zero bytes and
                // then the source from its first byte.
                run = at < 0 ? std::min<uint64_t>(left, uint64_t(-at)) : left;
                memset(data + done, 0, run);
            }
            done += run;
        }
    };
    if (count <= 0) {
        ReportScriptError("vertex_create_buffer_from_buffer_ext: could not create vertex buffer", false);
        return;
    }
    ValueAssignReal(result,
                    BufferOfBytes(name, format, size,
                                  static_cast<uint32_t>(std::min<uint64_t>(size, kLargestBlock)), fill));
}

// The fourteen entries release mode swaps, with both bodies.
struct SwappedEntry {
    // The name is the key for the swap, so it must match the name in VertexBufferBuiltins exactly.
    const char* name;
    BuiltinFunctionCode checked, fast;
};

// The last template number counts all script arguments, the buffer included: two floats make 3. A
// change to a writer has to be made here and in VertexBufferBuiltins, under both spellings for the
// colour.
const SwappedEntry SwappedEntries[] = {
    {"vertex_position", WriteChecked<FloatElement<2, 1, 2>, 3>, WriteFast<FloatElement<2, 1, 2>, 3>},
    {"vertex_position_3d", WriteChecked<FloatElement<3, 1, 3>, 4>, WriteFast<FloatElement<3, 1, 3>, 4>},
    {"vertex_colour", WriteChecked<ColourElement, 3>, WriteFast<ColourElement, 3>},
    {"vertex_color", WriteChecked<ColourElement, 3>, WriteFast<ColourElement, 3>},
    {"vertex_argb", WriteChecked<ArgbElement, 2>, WriteFast<ArgbElement, 2>},
    {"vertex_texcoord", WriteChecked<FloatElement<2, 4, 2>, 3>, WriteFast<FloatElement<2, 4, 2>, 3>},
    {"vertex_normal", WriteChecked<FloatElement<3, 3, 3>, 4>, WriteFast<FloatElement<3, 3, 3>, 4>},
    {"vertex_float1", WriteChecked<FloatElement<1, 0, 1>, 2>, WriteFast<FloatElement<1, 0, 1>, 2>},
    {"vertex_float2", WriteChecked<FloatElement<2, 0, 2>, 3>, WriteFast<FloatElement<2, 0, 2>, 3>},
    {"vertex_float3", WriteChecked<FloatElement<3, 0, 3>, 4>, WriteFast<FloatElement<3, 0, 3>, 4>},
    {"vertex_float4", WriteChecked<FloatElement<4, 0, 4>, 5>, WriteFast<FloatElement<4, 0, 4>, 5>},
    {"vertex_ubyte4", WriteChecked<UByte4Element, 5>, WriteFast<UByte4Element, 5>},
    {"vertex_submit", SubmitBuiltin<true>, SubmitBuiltin<false>},
    {"vertex_freeze", FreezeBuiltin<true>, FreezeBuiltin<false>},
};

// The swapped built-ins start with their checked bodies. The number after each function matches
// the argument count that its checked body demands.
const BuiltinRow VertexBufferBuiltins[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0, 1},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1, 1},
    {"vertex_begin", F_VertexBegin, 2, 1},
    {"vertex_end", F_VertexEnd, 1, 1},
    {"vertex_position", WriteChecked<FloatElement<2, 1, 2>, 3>, 3, 1},
    {"vertex_position_3d", WriteChecked<FloatElement<3, 1, 3>, 4>, 4, 1},
    {"vertex_colour", WriteChecked<ColourElement, 3>, 3, 1},
    {"vertex_color", WriteChecked<ColourElement, 3>, 3, 1},
    {"vertex_argb", WriteChecked<ArgbElement, 2>, 2, 1},
    {"vertex_texcoord", WriteChecked<FloatElement<2, 4, 2>, 3>, 3, 1},
    {"vertex_normal", WriteChecked<FloatElement<3, 3, 3>, 4>, 4, 1},
    {"vertex_float1", WriteChecked<FloatElement<1, 0, 1>, 2>, 2, 1},
    {"vertex_float2", WriteChecked<FloatElement<2, 0, 2>, 3>, 3, 1},
    {"vertex_float3", WriteChecked<FloatElement<3, 0, 3>, 4>, 4, 1},
    {"vertex_float4", WriteChecked<FloatElement<4, 0, 4>, 5>, 5, 1},
    {"vertex_ubyte4", WriteChecked<UByte4Element, 5>, 5, 1},
    {"vertex_submit", SubmitBuiltin<true>, 3, 1},
    {"vertex_freeze", FreezeBuiltin<true>, 1, 1},
    {"vertex_get_number", F_VertexGetNumber, 1, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, 1},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, 1},
};

} // namespace

// Gives null for a negative id, one past the table and a deleted buffer alike, so callers need a
// single test.
CVertexBuffer* VertexBuffer_Get(int32_t id) {
    return id >= 0 && size_t(id) < g_VertexBuffers.size() ? g_VertexBuffers[size_t(id)] : nullptr;
}

int32_t VertexBuffer_Create(uint32_t capacity) {
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // allocated while capacity keeps the value asked for.
    auto* data = static_cast<uint8_t*>(malloc(std::max(capacity, 1u)));
    if (!data) return -1;
    auto* buffer = new CVertexBuffer;
    buffer->data = data;
    buffer->capacity = capacity;
    return AddToTable(buffer);
}

// Needs an open buffer, because the vertex size comes from the format being built. False means
// either no such format or no memory.
bool VertexBuffer_Reserve(CVertexBuffer* buffer) {
    const CVertexFormat* format = VertexFormat_Find(buffer->buildingFormat);
    if (!format) return false;
    const uint32_t size = static_cast<uint32_t>(format->byteSize);
    return MakeRoom(buffer, size, size);
}

// The buffers stay marked as frozen and their vertices are not kept, so submitting one afterwards
// draws nothing and gives a single console message.
void VertexBuffer_ReleaseDeviceBuffers() {
    for (CVertexBuffer* buffer : g_VertexBuffers)
        if (buffer) {
            VertexBuffer_Destroy(buffer->deviceBuffer);
            buffer->deviceBuffer = nullptr;
        }
}

// Deleting leaves the table's size alone, so the loop bound holds; clearing it afterwards makes
// ids start from 0 again.
void VertexBuffer_FreeAll() {
    for (size_t id = 0; id < g_VertexBuffers.size(); ++id)
        DeleteBuffer(static_cast<int32_t>(id));
    g_VertexBuffers.clear();
}

void Function_VertexBuffer_Init() {
    BuiltinRows_Add(VertexBufferBuiltins);
}

// Passing true puts back the same bodies that VertexBufferBuiltins registers, so the swap can be
// made in either direction.
void Function_VertexFast_Init(bool checked) {
    for (const SwappedEntry& entry : SwappedEntries)
        BuiltinFunction_Replace(entry.name, checked ? entry.checked : entry.fast);
}
