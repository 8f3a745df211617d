/*
 * Gathers vertices into batches and draws each with as few device calls as it can.
 * Graphics_AllocVerts hands out room for the caller to fill, either at the end of the open batch
 * or, after a flush, in a new one; GraphicsFlush draws the batch and then applies pending GPU
 * state. The vertices live in a ring buffer (method 0), a pool of buffers reused across frames
 * (method 1) or system memory (method 2). The state is shared in g_Batch, and
 * Graphics_EndFrameBuffers must run once a frame for pool buffers to come free. Scripts' frozen
 * buffers use the same record type but are owned by their callers.
 */
#include "Graphics_API/Graphics_Batch.h"

#include "Value/RuntimeError.h"
#include "Base/Profiler.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/VertexFormat.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "host/gpu/Gpu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gpu = host::gpu;

namespace {

// A format with this bit is the id of a CVertexFormat to look up; without it, the value is a set
// of FVF bits.
constexpr uint32_t FORMAT_ID_BIT = 0x1000000;
constexpr uint32_t RECORD_LOCKED = 0x1;
// Set when the system-memory buffer could be created; it decides which lock flags may be used.
constexpr uint32_t RECORD_DYNAMIC = 0x2;
constexpr uint32_t RECORD_USED_THIS_FRAME = 0x4;
// Marks the ring, whose positions and capacity count bytes, because batches of different strides
// follow one another in it. Other records hold one format and count vertices.
constexpr uint32_t RECORD_BYTES = 0x8;

} // namespace

// One device vertex buffer: of the batch, or a script's frozen vertex buffer.
struct VertexBufferRecord {
    gpu::Ref<gpu::VertexBuffer> buffer;
    uint32_t flags = 0;
    uint32_t format = 0, stride = 0;
    // The open batch lies between lockStart and writePosition, and writePosition stays within
    // capacity.
    uint32_t lockStart = 0, writePosition = 0, capacity = 0; // vertices, or bytes for the ring
    uint8_t* locked = nullptr;
    uint64_t stamp = 0; // the frame the buffer was last used in

    uint32_t Unit() const { return (flags & RECORD_BYTES) ? 1 : stride; }
};

namespace {

// Never a texture record: the batch texture after a flush, so no reservation joins a drawn batch.
CNativeTexture* const kNoBatchTexture = reinterpret_cast<CNativeTexture*>(~uintptr_t{0});

struct Batch {
    // -1 while no batch is open, which makes GraphicsFlush skip the draw.
    int32_t type = -1;
    CNativeTexture* texture = kNoBatchTexture;
    uint32_t vertexSize = 0, format = 0, stride = 0;
    // Stays set after a strip or fan is opened, so the next reservation cannot join it.
    bool startNew = true;
    // Every buffer in creation order; the one the open batch writes into.
    std::vector<std::unique_ptr<VertexBufferRecord>> records;
    // Points into records without owning; it must be cleared before its record is erased.
    VertexBufferRecord* current = nullptr;
    // Starts above 7 because a new buffer's stamp is the frame less 7, which must not wrap below
    // zero.
    uint64_t frame = 10;
    uint32_t minimumCapacity = 16384;
    // Ring (method 0).
    VertexBufferRecord* ring = nullptr;
    uint32_t ringSize = RING_BUFFER_START_SIZE;
    int bufferCount = 0;
    uint64_t bufferBytes = 0;
    // System memory (method 2).
    uint8_t* block = nullptr;
    uint32_t blockSize = RING_BUFFER_START_SIZE;
    uint32_t used = 0;
    uint32_t drawCalls = 0;
};
Batch g_Batch;

// A value that is none of the three known sizes passes through as the format itself, so callers
// can give a vertex format id in place of a size.
uint32_t FormatOfSize(uint32_t vertexSize) {
    switch (vertexSize) {
    case VERTEX_SIZE_COLOUR:
        return gpu::FVF_XYZ | gpu::FVF_DIFFUSE;
    case VERTEX_SIZE_TEXTURED:
        return gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;
    case VERTEX_SIZE_NORMAL:
        return gpu::FVF_XYZ | gpu::FVF_NORMAL | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;
    default:
        return vertexSize;
    }
}

// Returns 0 for an unknown format id, which callers take as a refusal. Position, normal, colour
// and texture coordinates come to 12 + 12 + 4 + 8 = 36 bytes.
uint32_t StrideOfFormat(uint32_t format) {
    if (format & FORMAT_ID_BIT) {
        const CVertexFormat* vertexFormat = VertexFormat_Find(static_cast<int32_t>(format));
        return vertexFormat ? static_cast<uint32_t>(vertexFormat->byteSize) : 0;
    }
    uint32_t stride = 0;
    if (format & gpu::FVF_XYZ) stride += 12;
    if (format & gpu::FVF_XYZRHW) stride += 16;
    if (format & gpu::FVF_NORMAL) stride += 12;
    if (format & gpu::FVF_DIFFUSE) stride += 4;
    if (format & gpu::FVF_TEX1) stride += 8;
    return stride;
}

bool IsStripOrFan(uint32_t type) {
    return type == gpu::PT_LINESTRIP || type == gpu::PT_TRIANGLESTRIP || type == gpu::PT_TRIANGLEFAN;
}

void SetVertexFormat(gpu::Device* device, uint32_t format) {
    if (!(format & FORMAT_ID_BIT)) {
        device->SetFVF(format);
        return;
    }
    device->SetFVF(0);
    const CVertexFormat* vertexFormat = VertexFormat_Find(static_cast<int32_t>(format));
    device->SetVertexDeclaration(vertexFormat ? vertexFormat->declaration : nullptr);
}

// A buffer in system memory that the device reads each frame, else a write-only one in the texture pool.
bool CreateBatchBuffer(VertexBufferRecord& record, uint32_t bytes) {
    // In frame 10 the stamp is 3, and 3 + 4 < 10 passes the age test in PoolFor.
    record.stamp = g_Batch.frame - 7; // usable at once
    const uint32_t fvf = (record.format & FORMAT_ID_BIT) ? 0 : record.format;
    gpu::Device* device = GraphicsDevice;
    if (!gpu::Failed(device->CreateVertexBuffer(bytes, gpu::USAGE_DYNAMIC, fvf, gpu::POOL_SYSTEMMEM,
                                                record.buffer.Out())))
        record.flags |= RECORD_DYNAMIC;
    else if (gpu::Failed(device->CreateVertexBuffer(bytes, gpu::USAGE_WRITEONLY, fvf, Display_TexturePool(),
                                                    record.buffer.Out()))) {
        RuntimeError(
            "Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated "
            "with total size of %d KB\n",
            static_cast<int>(bytes), g_Batch.bufferCount, static_cast<int>(g_Batch.bufferBytes / 1024));
        return false;
    }
    // These totals cover the batch's own buffers and serve the error text above;
    // VertexBuffer_Create does not add to them.
    ++g_Batch.bufferCount;
    g_Batch.bufferBytes += bytes;
    return true;
}

void ReleaseRing() {
    if (!g_Batch.ring) return;
    g_Batch.bufferBytes -= g_Batch.ring->capacity;
    --g_Batch.bufferCount;
    // Erasing the record destroys it, so a current pointer to it has to go first. The ring pointer
    // is cleared last because the erase compares against it.
    if (g_Batch.current == g_Batch.ring) g_Batch.current = nullptr;
    std::erase_if(g_Batch.records, [](const auto& record) { return record.get() == g_Batch.ring; });
    g_Batch.ring = nullptr;
}

void Unlock(VertexBufferRecord& record) {
    if (!(record.flags & RECORD_LOCKED)) return;
    record.buffer->Unlock();
    record.flags &= ~RECORD_LOCKED;
    record.locked = nullptr;
}

// Maps everything from the write position to the end of the buffer, so a batch can grow without
// locking again. A buffer that is already locked keeps its lockStart, and with it the start of the
// batch.
bool Lock(VertexBufferRecord& record) {
    if (record.flags & RECORD_LOCKED) return true;
    record.lockStart = record.writePosition;
    const bool dynamic = (record.flags & RECORD_DYNAMIC) != 0;
    uint32_t flags = 0;
    if (!(record.flags & RECORD_BYTES) && !(record.flags & RECORD_USED_THIS_FRAME)) {
        // A pool buffer's first lock of the frame: nothing of it is drawn any more.
        record.flags |= RECORD_USED_THIS_FRAME;
        flags = dynamic ? gpu::LOCK_DISCARD : 0;
    } else if (dynamic) {
        // Past the start, the lock promises not to touch vertices the device may still be reading.
        // At position 0 it discards instead, so the device can supply fresh memory while earlier
        // draws finish.
        flags = record.writePosition != 0 ? gpu::LOCK_NOOVERWRITE : gpu::LOCK_DISCARD;
    }
    void* data = nullptr;
    const uint32_t unit = record.Unit();
    if (gpu::Failed(record.buffer->Lock(record.writePosition * unit,
                                        (record.capacity - record.writePosition) * unit, &data, flags)))
        return false;
    record.locked = static_cast<uint8_t*>(data);
    record.flags |= RECORD_LOCKED;
    return true;
}

// The ring holds `need` more bytes from its write position, grown and wrapped as it must.
VertexBufferRecord* RingFor(uint32_t need) {
    // The size doubles until the request fits, so a need of three times the ring makes it four
    // times as large. The old ring can be dropped because Graphics_AllocVerts has flushed before
    // coming here.
    if (need > g_Batch.ringSize) {
        ReleaseRing();
        while (g_Batch.ringSize < need)
            g_Batch.ringSize *= 2;
    }
    if (!g_Batch.ring) {
        auto record = std::make_unique<VertexBufferRecord>();
        record->flags = RECORD_BYTES;
        record->capacity = g_Batch.ringSize;
        if (!CreateBatchBuffer(*record, g_Batch.ringSize)) return nullptr;
        g_Batch.ring = record.get();
        g_Batch.records.push_back(std::move(record));
    }
    VertexBufferRecord* ring = g_Batch.ring;
    if (ring->writePosition + need > ring->capacity) {
        // Lock returns at once for a locked buffer, so without this the mapping would still begin
        // at the old position instead of at 0.
        Unlock(*ring);
        ring->writePosition = 0;
    }
    return Lock(*ring) ? ring : nullptr;
}

// A pool buffer of the format with room for count vertices that the device is done with, else a new one.
VertexBufferRecord* PoolFor(uint32_t format, uint32_t stride, uint32_t count) {
    // Takes the first match in creation order. The stamp changes only at the end of a frame, so
    // several batches of one frame can share a buffer while it has room. After that it rests: one
    // used in frame 20 is taken again from frame 25, as 20 + 4 < 25.
    VertexBufferRecord* found = nullptr;
    for (const auto& record : g_Batch.records)
        if (!(record->flags & RECORD_BYTES) && record->format == format &&
            record->capacity - record->writePosition >= count && record->stamp + 4 < g_Batch.frame) {
            found = record.get();
            break;
        }
    if (!found) {
        auto record = std::make_unique<VertexBufferRecord>();
        record->format = format;
        record->stride = stride;
        // Small requests still get a large buffer, so that later batches of the same format fit
        // behind them.
        record->capacity = std::max(count, g_Batch.minimumCapacity);
        if (!CreateBatchBuffer(*record, stride * record->capacity)) return nullptr;
        found = record.get();
        g_Batch.records.push_back(std::move(record));
    }
    return Lock(*found) ? found : nullptr;
}

uint8_t* BlockFor(uint32_t need) {
    if (need > g_Batch.blockSize) {
        // Nothing needs copying: the flush before this call has drawn the old contents. If malloc
        // then fails, the block stays null and the next request tries again.
        free(g_Batch.block);
        g_Batch.block = nullptr;
        while (g_Batch.blockSize < need)
            g_Batch.blockSize *= 2;
    }
    if (!g_Batch.block) g_Batch.block = static_cast<uint8_t*>(malloc(g_Batch.blockSize));
    return g_Batch.block;
}

// Whether the reservation can extend the open batch. Pending GPU state rules it out, since that
// state applies to the new vertices but not to those already batched. The sums are made in 64 bits
// so that a huge count cannot wrap and seem to fit.
bool Joins(uint32_t type, CNativeTexture* texture, uint32_t vertexSize, uint32_t count) {
    if (g_Batch.startNew || GPUState.AnyDirty() || g_Batch.texture != texture ||
        g_Batch.type != static_cast<int32_t>(type) || g_Batch.vertexSize != vertexSize)
        return false;
    const uint64_t need = uint64_t{g_Batch.stride} * count;
    if (Graphics_VertexBufferMethod() == 2)
        return uint64_t{g_Batch.used} * g_Batch.stride + need <= g_Batch.blockSize;
    const VertexBufferRecord* record = g_Batch.current;
    // Without a lock there is no mapped memory to append to.
    if (!record || !(record->flags & RECORD_LOCKED)) return false;
    const uint64_t units = (record->flags & RECORD_BYTES) ? need : count;
    return record->writePosition + units <= record->capacity;
}

// Room must have been checked already, by Joins or by the buffer just chosen. With lockStart 100,
// writePosition 106 and a stride of 24 in a pool buffer, the address is 6 * 24 = 144 bytes into
// the mapping, because the mapping starts at lockStart and not at the start of the buffer.
void* Append(uint32_t count) {
    if (Graphics_VertexBufferMethod() == 2) {
        uint8_t* at = g_Batch.block + g_Batch.stride * g_Batch.used;
        g_Batch.used += count;
        return at;
    }
    VertexBufferRecord& record = *g_Batch.current;
    const bool bytes = (record.flags & RECORD_BYTES) != 0;
    uint8_t* at = record.locked + (record.writePosition - record.lockStart) * (bytes ? 1 : g_Batch.stride);
    record.writePosition += bytes ? g_Batch.stride * count : count;
    return at;
}

void DrawBatch() {
    gpu::Device* device = GraphicsDevice;
    if (Graphics_VertexBufferMethod() == 2) {
        const uint32_t primitives =
            Graphics_PrimitiveCount(static_cast<uint32_t>(g_Batch.type), g_Batch.used);
        if (primitives >= 1) {
            SetVertexFormat(device, g_Batch.format);
            device->DrawPrimitiveUP(static_cast<uint32_t>(g_Batch.type), primitives, g_Batch.block,
                                    g_Batch.stride);
            ++g_Batch.drawCalls;
        }
        // Emptied even when there were too few vertices for one primitive, so leftovers cannot
        // enter the next batch.
        g_Batch.used = 0;
        return;
    }
    VertexBufferRecord* record = g_Batch.current;
    if (!record || g_Batch.stride == 0) return;
    const bool bytes = (record->flags & RECORD_BYTES) != 0;
    const uint32_t vertices = (record->writePosition - record->lockStart) / (bytes ? g_Batch.stride : 1);
    const uint32_t primitives = Graphics_PrimitiveCount(static_cast<uint32_t>(g_Batch.type), vertices);
    if (primitives < 1) return;
    // The device must not draw from a mapped buffer. Unlocking also lets the next Lock set a new
    // lockStart behind these vertices.
    Unlock(*record);
    SetVertexFormat(device, bytes ? g_Batch.format : record->format);
    // The byte offset moves vertex 0 to the start of this batch, which is why the draw below
    // starts at 0.
    device->SetStreamSource(0, record->buffer.Get(), record->lockStart * (bytes ? 1 : g_Batch.stride),
                            g_Batch.stride);
    device->DrawPrimitive(static_cast<uint32_t>(g_Batch.type), 0, primitives);
    ++g_Batch.drawCalls;
    // Some drivers stall on a buffer drawn from and written again in one frame.
    if (!bytes && DisplayFlags.smallVertexBuffers) record->writePosition = record->capacity;
}

} // namespace

// noVertexBuffer wins when both switches are set; with neither, the pool is used.
int Graphics_VertexBufferMethod() {
    if (CommandLine.noVertexBuffer) return 2;
    return CommandLine.singleVertexBuffer ? 0 : 1;
}

void Graphics_SetVertexBufferMethod(int method) {
    if (method < 0 || method > 2) return;
    CommandLine.singleVertexBuffer = method == 0;
    CommandLine.noVertexBuffer = method == 2;
}

uint32_t Graphics_VertexStride(uint32_t vertexSize) {
    return StrideOfFormat(FormatOfSize(vertexSize));
}

// Incomplete primitives are dropped: 7 vertices of a triangle list make 2 triangles, and a strip
// of 2 makes none. An unknown type gives 0, which callers take as nothing to draw.
uint32_t Graphics_PrimitiveCount(uint32_t type, uint32_t vertices) {
    switch (type) {
    case gpu::PT_POINTLIST:
        return vertices;
    case gpu::PT_LINELIST:
        return vertices / 2;
    case gpu::PT_LINESTRIP:
        return vertices > 0 ? vertices - 1 : 0;
    case gpu::PT_TRIANGLELIST:
        return vertices / 3;
    case gpu::PT_TRIANGLESTRIP:
    case gpu::PT_TRIANGLEFAN:
        return vertices > 1 ? vertices - 2 : 0;
    default:
        return 0;
    }
}

// Returns memory for count vertices, which the caller must fill before the next flush, or null
// when there is no device, no known format or no room. A null leaves no batch open, so the next
// flush draws nothing for it.
void* Graphics_AllocVerts(uint32_t type, CNativeTexture* texture, uint32_t vertexSize, uint32_t count) {
    if (!GraphicsDevice) return nullptr;
    if (Joins(type, texture, vertexSize, count)) return Append(count);
    // Must come before the batch fields are changed, since it draws the old batch with its own
    // stride, format and buffer.
    GraphicsFlush();
    const uint32_t format = FormatOfSize(vertexSize);
    const uint32_t stride = StrideOfFormat(format);
    if (stride == 0) return nullptr;
    const uint64_t need = uint64_t{stride} * count;
    // Keeps the byte count within 32 bits for the buffer functions below.
    if (need > 0x7FFFFFFF) return nullptr;
    bool ready = false;
    switch (Graphics_VertexBufferMethod()) {
    case 2:
        ready = BlockFor(static_cast<uint32_t>(need)) != nullptr;
        break;
    case 1:
        g_Batch.current = PoolFor(format, stride, count);
        ready = g_Batch.current != nullptr;
        break;
    default:
        g_Batch.current = RingFor(static_cast<uint32_t>(need));
        ready = g_Batch.current != nullptr;
        break;
    }
    if (!ready) return nullptr;
    g_Batch.type = static_cast<int32_t>(type);
    g_Batch.texture = texture;
    g_Batch.vertexSize = vertexSize;
    g_Batch.format = format;
    g_Batch.stride = stride;
    // Vertices added to a strip or fan would be connected to its last ones, so each strip or fan
    // is a batch of its own.
    g_Batch.startNew = IsStripOrFan(type);
    return Append(count);
}

// Gives back vertices from the end of the open batch. The amount is cut to what the batch holds:
// with 6 reserved, returning 10 takes back 6 and leaves earlier batches in the buffer alone.
void Graphics_UnallocVerts(uint32_t count) {
    if (Graphics_VertexBufferMethod() == 2) {
        g_Batch.used -= count < g_Batch.used ? count : g_Batch.used;
        return;
    }
    VertexBufferRecord* record = g_Batch.current;
    if (!record) return;
    const uint32_t units = (record->flags & RECORD_BYTES) ? g_Batch.stride * count : count;
    const uint32_t held = record->writePosition - record->lockStart;
    record->writePosition -= units < held ? units : held;
}

void GraphicsFlush() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_GRAPHICS_FLUSH);
    if (!GraphicsDevice) return;
    if (g_Batch.type >= 0) {
        // At the stage the current shader samples its base texture from; nowhere for a shader without one.
        if (g_BaseTextureStage >= 0)
            NativeTexture_SetStage(static_cast<uint32_t>(g_BaseTextureStage),
                                   g_Batch.texture == kNoBatchTexture ? nullptr : g_Batch.texture);
        // The order matters: the batch is drawn with the state it was built under, and
        // GPUState.Flush applies the changes made since then afterwards.
        DrawBatch();
        g_Batch.type = -1;
        g_Batch.startNew = true;
        g_Batch.texture = kNoBatchTexture;
        g_Batch.vertexSize = 0;
    }
    GPUState.Flush();
}

// Does not draw: a batch still open is dropped, so a flush has to come first.
void Graphics_EndFrameBuffers() {
    for (const auto& record : g_Batch.records) {
        Unlock(*record);
        // Lock sets this flag on pool buffers and not on the ring, so the ring carries its write
        // position over into the next frame.
        if (!(record->flags & RECORD_USED_THIS_FRAME)) continue;
        if (!(record->flags & RECORD_BYTES)) record->writePosition = 0;
        record->stamp = g_Batch.frame;
        record->flags &= ~RECORD_USED_THIS_FRAME;
    }
    ++g_Batch.frame;
    g_Batch.current = nullptr;
    g_Batch.type = -1;
    g_Batch.startNew = true;
    g_Batch.drawCalls = 0;
    // Affects buffers made from now on; existing ones keep their capacity.
    if (DisplayFlags.smallVertexBuffers) g_Batch.minimumCapacity = 4096;
}

void Graphics_FreeBuffers() {
    free(g_Batch.block);
    // Replacing the whole state destroys the records and so releases their device buffers. The
    // block is a plain malloc pointer and has to be freed by hand first.
    g_Batch = Batch{};
}

// The record is not entered in the batch's list, so the frame's end and Graphics_FreeBuffers do
// not touch it; the caller must hand it to VertexBuffer_Destroy.
VertexBufferRecord* VertexBuffer_Create(uint32_t format, uint32_t count) {
    gpu::Device* device = GraphicsDevice;
    const uint32_t stride = StrideOfFormat(format);
    const uint64_t bytes = uint64_t{stride} * count;
    if (!device || stride == 0 || bytes == 0 || bytes > 0x7FFFFFFF) return nullptr;
    auto record = std::make_unique<VertexBufferRecord>();
    record->format = format;
    record->stride = stride;
    record->capacity = count;
    const uint32_t fvf = (format & FORMAT_ID_BIT) ? 0 : format;
    if (!gpu::Failed(device->CreateVertexBuffer(uint32_t(bytes), gpu::USAGE_DYNAMIC, fvf, gpu::POOL_SYSTEMMEM,
                                                record->buffer.Out())))
        record->flags |= RECORD_DYNAMIC;
    else if (gpu::Failed(device->CreateVertexBuffer(uint32_t(bytes), gpu::USAGE_WRITEONLY, fvf,
                                                    Display_TexturePool(), record->buffer.Out())))
        return nullptr;
    return record.release();
}

void VertexBuffer_Destroy(VertexBufferRecord* record) {
    delete record;
}

bool VertexBuffer_Update(VertexBufferRecord* record, const void* data, uint32_t size) {
    if (!record || !data || (record->flags & RECORD_LOCKED)) return false;
    // Data beyond the buffer's capacity is cut off rather than refused.
    size = std::min(size, record->capacity * record->Unit());
    void* locked = nullptr;
    if (gpu::Failed(record->buffer->Lock(0, size, &locked,
                                         (record->flags & RECORD_DYNAMIC) ? gpu::LOCK_DISCARD : 0))) {
        ReportScriptError("Error: Could not update vertex buffer", false);
        return false;
    }
    memcpy(locked, data, size);
    if (gpu::Failed(record->buffer->Unlock())) {
        ReportScriptError("Error: Could not unlock vertex buffer", false);
        return false;
    }
    return true;
}

// The count is used as given, so it must not exceed the number of vertices the buffer was created
// with.
void Graphics_DrawVertexBuffer(uint32_t type, uint32_t count, CNativeTexture* texture,
                               VertexBufferRecord* record) {
    gpu::Device* device = GraphicsDevice;
    if (!device || !record || count < 1) return;
    // Draws what was batched earlier first, to keep the drawing order, and applies pending state
    // for this draw.
    GraphicsFlush();
    if (g_BaseTextureStage >= 0) NativeTexture_SetStage(static_cast<uint32_t>(g_BaseTextureStage), texture);
    Unlock(*record);
    const uint32_t primitives = Graphics_PrimitiveCount(type, count);
    if (primitives < 1) return;
    SetVertexFormat(device, record->format);
    device->SetStreamSource(0, record->buffer.Get(), record->lockStart * record->stride, record->stride);
    device->DrawPrimitive(type, 0, primitives);
    ++g_Batch.drawCalls;
}

void Graphics_ForgetBatchTexture(const CNativeTexture* texture) {
    // If that batch is still open, it is then drawn without a texture, and no later reservation
    // joins it.
    if (g_Batch.texture == texture) g_Batch.texture = kNoBatchTexture;
}

uint32_t Graphics_RingBufferSize() {
    return g_Batch.ring ? g_Batch.ring->capacity : 0;
}

// Counts since the last frame end, including draws of frozen buffers.
uint32_t Graphics_DrawCallCount() {
    return g_Batch.drawCalls;
}
