/*
 * Maps buffer ids to buffer objects and offers the buffer functions to scripts. An id is an index
 * into one table guarded by a lock: a slot is reserved first, then the finished buffer is stored
 * in it, and deleting the buffer frees the slot for reuse. Most built-ins turn their first
 * argument into a buffer, report a bad id and leave the real work to the buffer's own methods.
 * Those that create a buffer set the result to -1 first, so that a failure leaves no valid id.
 * Buffer_InitFunctions makes the lock and registers the built-ins.
 */
#include "Buffer/Buffer_Manager.h"
#include <vector>
#include "Buffer/Buffer_Async.h"
#include "Graphics_API/Buffer_Vertex.h"
#include "Buffer/IBuffer.h"
#include "Value/RuntimeError.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Surface.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Base/ErrorReport.h"

namespace {

// Null marks a free slot. A buffer stored here belongs to the table until Buffer_Delete or
// Buffer_DeleteAll destroys it.
std::vector<IBuffer*> table;
// Made by Buffer_InitFunctions or Buffer_ReserveId, whichever runs first, and then kept.
Mutex* allocLock = nullptr;
// Marks a slot that is taken while its buffer is still being made.
IBuffer* const Reserved = reinterpret_cast<IBuffer*>(alignof(IBuffer));

// Reserved is not null but points to no object, so a slot must pass this test before it is
// dereferenced or deleted.
bool IsBuffer(const IBuffer* slot) {
    return slot && slot != Reserved;
}

// Takes an id that already has a slot. The table is indexed under the lock because another thread
// reserving an id may resize the vector and move its storage.
void Store(int32_t id, IBuffer* buffer) {
    MutexGuard guard(allocLock);
    table[static_cast<size_t>(id)] = buffer;
}

// The buffer of an argument, or the fatal error every buffer built-in gives for a bad id.
IBuffer* BufferArgument(ScriptValue* args, int32_t argc, int32_t index) {
    const int32_t id = GivenInt32(args, argc, index);
    IBuffer* buffer = Buffer_GetById(id);
    if (!buffer) RuntimeError("Illegal Buffer Index %d", id);
    return buffer;
}

// A size or offset read in 64 bits; false (and 0) outside 0 .. the largest buffer.
bool SizeArgument(ScriptValue* args, int32_t argc, int32_t index, int32_t* out) {
    // Read in 64 bits, 4294967297 is seen as too large; cut to 32 bits first, it would pass as 1.
    const int64_t value = GivenInt64(args, argc, index);
    *out = value < 0 || value > BUFFER_MAX_SIZE ? 0 : static_cast<int32_t>(value);
    return value >= 0 && value <= BUFFER_MAX_SIZE;
}

// The kinds that buffer_exists and the two getters accept as an id.
bool IdKindAccepted(const ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

// Gives null without an error for a missing argument, an unaccepted kind or an unknown id, so a
// script can ask about any value. The kind is tested before the conversion to a number.
IBuffer* QuietBuffer(ScriptValue* args, int32_t argc) {
    if (argc < 1 || !IdKindAccepted(&args[0])) return nullptr;
    return Buffer_GetById(ArgInt32(args, 0));
}

// A new empty buffer filled by a loader; it gets an id only when the load worked, and a failed load
// is the fatal "Cannot load buffer file" with the name or text given.
template <typename Fill> void CreateFilled(ScriptValue* result, const char* given, Fill fill) {
    ValueAssignReal(result, -1);
    // The buffer starts empty and growable because the length of the content is not known yet.
    // Until Buffer_Adopt takes it, this function owns it, hence the delete on failure.
    IBuffer* buffer = new Buffer_Standard(0, BUFFER_GROW, 1);
    if (!fill(buffer)) {
        delete buffer;
        RuntimeError("Cannot load buffer file %s", given);
        return;
    }
    ValueAssignReal(result, Buffer_Adopt(buffer));
}

// --- built-ins ----------------------------------------------------------------------------------------

VEL_BUILTIN(F_BUFFER_Create) {
    ValueAssignReal(result, -1);
    // The size is read in 64 bits so that the range check sees the value before it is narrowed;
    // the cast further down then cannot overflow.
    const int64_t size = GivenInt64(args, argc, 0);
    const int32_t alignment = GivenInt32(args, argc, 2);
    if (size < 1 || size > BUFFER_MAX_SIZE) {
        RuntimeError("buffer_create: Illegal size %d", static_cast<int32_t>(size));
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        RuntimeError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    // The type is not checked here: Buffer_Create reports an unknown one and gives -1.
    ValueAssignReal(result, Buffer_Create(static_cast<int32_t>(size), GivenInt32(args, argc, 1), alignment));
}

// An unknown id is ignored here, unlike in most of the other built-ins. The use count must be
// tested at this point, since Buffer_Delete destroys the buffer without looking at it.
VEL_BUILTIN(F_BUFFER_Delete) {
    const int32_t id = GivenInt32(args, argc, 0);
    IBuffer* buffer = Buffer_GetById(id);
    if (!buffer) return;
    if (buffer->useCount > 0) {
        RuntimeError("Cannot delete buffer, it's in use by %d others", buffer->useCount);
        return;
    }
    Buffer_Delete(id);
}

VEL_BUILTIN(F_BUFFER_Write) {
    ValueAssignReal(result, -1);
    // The value is handed on by address, so args[2] must exist. A bad id is reported by
    // Buffer_WriteValue.
    if (argc < 3) return;
    ValueAssignReal(result, Buffer_WriteValue(ArgInt32(args, 0), ArgInt32(args, 1), &args[2]));
}

VEL_BUILTIN(F_BUFFER_Read) {
    ValueAssignReal(result, 0);
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (!buffer) return;
    const int32_t status = buffer->Read(GivenInt32(args, argc, 1), result);
    // A failed read is fatal only when it left the past-the-end marker as a real number in the
    // result. Testing the status as well keeps a stored number that happens to equal the marker
    // from being taken for an error. After any other failure the result stays as Read left it.
    if (status != BUFFER_OK && ValueKind(result) == VALUE_REAL && result->real == BUFFER_READ_PAST_END) {
        RuntimeError("Attempting to read from outside the buffer, returning 0");
        ValueAssignReal(result, 0);
    }
}

VEL_BUILTIN(F_BUFFER_Poke) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    // Without a fourth argument there is no value to point at, and the call does nothing.
    if (buffer && argc >= 4) buffer->Poke(ArgInt32(args, 1), ArgInt32(args, 2), &args[3]);
}

VEL_BUILTIN(F_BUFFER_Peek) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->Peek(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), result);
}

VEL_BUILTIN(F_BUFFER_Seek) {
    ValueAssignReal(result, -1);
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) ValueAssignReal(result, buffer->Seek(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_BUFFER_Save) {
    ValueAssignReal(result, 0);
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->Save(GivenString(args, argc, 1), 0, -1);
}

VEL_BUILTIN(F_BUFFER_Save_Ext) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer)
        buffer->Save(GivenString(args, argc, 1), GivenInt32(args, argc, 2), GivenInt32(args, argc, 3));
}

// Makes a new buffer and returns its id, whereas the two loaders below fill a buffer that exists
// already.
VEL_BUILTIN(F_BUFFER_Load) {
    const char* name = GivenString(args, argc, 0);
    CreateFilled(result, name, [&](IBuffer* buffer) { return buffer->Load(name, 0, -1, 0); });
}

VEL_BUILTIN(F_BUFFER_Load_Ext) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->Load(GivenString(args, argc, 1), 0, -1, GivenInt32(args, argc, 2));
}

VEL_BUILTIN(F_BUFFER_Load_Partial) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer)
        buffer->Load(GivenString(args, argc, 1), GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                     GivenInt32(args, argc, 4));
}

VEL_BUILTIN(F_BUFFER_Copy) {
    ValueAssignReal(result, 0);
    const int32_t sourceId = GivenInt32(args, argc, 0);
    const int32_t destinationId = GivenInt32(args, argc, 3);
    // Both ids are looked up directly, not through BufferArgument, so that the message can tell
    // which of the two is wrong. When both are bad, the source is reported.
    IBuffer* source = Buffer_GetById(sourceId);
    IBuffer* destination = Buffer_GetById(destinationId);
    if (!source) {
        RuntimeError("Illegal Source Buffer Index %d", sourceId);
        return;
    }
    if (!destination) {
        RuntimeError("Illegal Destination Buffer Index %d", destinationId);
        return;
    }
    if (source == destination) {
        RuntimeError("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), destination,
                 GivenInt32(args, argc, 4));
}

VEL_BUILTIN(F_BUFFER_Exists) {
    ValueAssignReal(result, QuietBuffer(args, argc) ? 1 : 0);
}

VEL_BUILTIN(F_BUFFER_Get_Type) {
    IBuffer* buffer = QuietBuffer(args, argc);
    ValueAssignReal(result, buffer ? buffer->type : -1);
}

VEL_BUILTIN(F_BUFFER_Get_Alignment) {
    IBuffer* buffer = QuietBuffer(args, argc);
    ValueAssignReal(result, buffer ? buffer->alignment : -1);
}

// The method takes the script's arguments in another order: 1, 4, 2 and then the value, argument
// 3, by address. All five must be present.
VEL_BUILTIN(F_BUFFER_Fill) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer && argc >= 5)
        buffer->Fill(ArgInt32(args, 1), ArgInt32(args, 4), ArgInt32(args, 2), &args[3], -1, true);
}

VEL_BUILTIN(F_BUFFER_Get_Size) {
    ValueAssignReal(result, -1);
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) ValueAssignReal(result, buffer->size);
}

VEL_BUILTIN(F_BUFFER_Tell) {
    ValueAssignReal(result, -1);
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) ValueAssignReal(result, buffer->position);
}

VEL_BUILTIN(F_BUFFER_Resize) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    int32_t size = 0;
    // A size outside the range leaves the buffer as it was, without an error. Zero is accepted
    // here, though buffer_create asks for at least 1.
    if (buffer && SizeArgument(args, argc, 1, &size)) buffer->Resize(size);
}

VEL_BUILTIN(F_BUFFER_MD5) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->MD5(result, GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

VEL_BUILTIN(F_BUFFER_SHA1) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->SHA1(result, GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

VEL_BUILTIN(F_BUFFER_Base64_Encode) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->Base64Encode(result, GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

// The text serves both as the input and as the name in the error message if decoding fails.
VEL_BUILTIN(F_BUFFER_Base64_Decode) {
    const char* text = GivenString(args, argc, 0);
    CreateFilled(result, text, [&](IBuffer* buffer) { return buffer->Base64Decode(text, 0, -1); });
}

VEL_BUILTIN(F_BUFFER_Base64_Decode_Ext) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (buffer) buffer->Base64Decode(GivenString(args, argc, 1), GivenInt32(args, argc, 2), -1);
}

VEL_BUILTIN(F_BUFFER_Sizeof) {
    ValueAssignReal(result, Buffer_TypeSize(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_BUFFER_Get_Address) {
    IBuffer* buffer = BufferArgument(args, argc, 0);
    if (!buffer) return;
    // The result's old value is released before its fields are overwritten by hand. The script
    // gets the buffer's own data pointer, not a copy, so it must not be used after the buffer is
    // deleted.
    ValueFree(result);
    result->ptr = buffer->data;
    result->flags = 0;
    result->kind = VALUE_PTR;
}

// The surface built-ins check the buffer, then the surface.
bool SurfaceArgumentsValid(ScriptValue* args, int32_t argc, IBuffer** buffer) {
    *buffer = BufferArgument(args, argc, 0);
    // BufferArgument has already reported the bad id, so a second message is not needed.
    if (!*buffer) return false;
    const int32_t surface = GivenInt32(args, argc, 1);
    if (Surface_Exists(surface)) return true;
    RuntimeError("surface does not exist %d", surface);
    return false;
}

VEL_BUILTIN(F_BUFFER_Get_Surface) {
    IBuffer* buffer = nullptr;
    if (SurfaceArgumentsValid(args, argc, &buffer))
        buffer->GetSurface(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                           GivenInt32(args, argc, 4));
}

VEL_BUILTIN(F_BUFFER_Set_Surface) {
    IBuffer* buffer = nullptr;
    if (SurfaceArgumentsValid(args, argc, &buffer))
        buffer->SetSurface(GivenInt32(args, argc, 1), GivenInt32(args, argc, 3), GivenInt32(args, argc, 4));
}

// Vertex buffers: every check reports without ending the run; the first is whether it exists.
VEL_BUILTIN(F_BUFFER_Create_From_Vertex_Buffer) {
    ValueAssignReal(result, -1);
    if (!VertexBuffer_Get(GivenInt32(args, argc, 0)))
        ReportScriptError("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.", false);
}

VEL_BUILTIN(F_BUFFER_Create_From_Vertex_Buffer_Ext) {
    ValueAssignReal(result, -1);
    if (!VertexBuffer_Get(GivenInt32(args, argc, 0)))
        ReportScriptError("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.",
                          false);
}

VEL_BUILTIN(F_BUFFER_Copy_From_Vertex_Buffer) {
    if (!VertexBuffer_Get(GivenInt32(args, argc, 0)))
        ReportScriptError("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index", false);
}

// The compression built-ins report a bad id without ending the run; their block becomes a new buffer.
template <typename Make>
void CreateFromBlock(ScriptValue* result, ScriptValue* args, int32_t argc, Make make) {
    ValueAssignReal(result, -1);
    IBuffer* buffer = Buffer_GetById(GivenInt32(args, argc, 0));
    if (!buffer) {
        ReportScriptError("Error in buffer_compress(): Illegal Buffer Index", false);
        return;
    }
    int32_t size = 0;
    // A null block means that the work failed, and the result stays -1. Otherwise the new buffer
    // takes the block over, so it must not be freed here.
    uint8_t* block = make(buffer, &size);
    if (block) ValueAssignReal(result, Buffer_CreateFromMemory(block, size, true));
}

VEL_BUILTIN(F_BUFFER_Compress) {
    // The arguments are read inside the lambda, which runs only once the buffer has been found.
    CreateFromBlock(result, args, argc, [&](IBuffer* buffer, int32_t* size) {
        return buffer->Compress(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), size);
    });
}

VEL_BUILTIN(F_BUFFER_Decompress) {
    CreateFromBlock(result, args, argc,
                    [](IBuffer* buffer, int32_t* size) { return buffer->Decompress(size); });
}

} // namespace

int32_t Buffer_ReserveId() {
    if (!allocLock) Mutex_Create(allocLock, "Buffer_Alloc");
    MutexGuard guard(allocLock);
    // The lowest free slot is taken, so the id of a deleted buffer soon returns for a new one. A
    // script that keeps an old id may then reach a different buffer.
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = Reserved;
            return static_cast<int32_t>(i);
        }
    }
    const size_t first = table.size();
    // The table starts at 32 slots and doubles when full. With ids 0 to 31 taken it grows to 64,
    // and the new id is 32, the first of the added slots.
    table.resize(first == 0 ? 32 : first * 2, nullptr);
    table[first] = Reserved;
    return static_cast<int32_t>(first);
}

// Takes ownership of a finished buffer. The lock is released between the two steps; meanwhile the
// slot holds Reserved, so no other caller is given the id and Buffer_GetById still returns null
// for it.
int32_t Buffer_Adopt(IBuffer* buffer) {
    const int32_t id = Buffer_ReserveId();
    Store(id, buffer);
    return id;
}

// An unknown type is refused before any slot is taken. Size and alignment are not checked here;
// buffer_create tests them before it calls.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
    switch (type) {
    case BUFFER_FIXED:
    case BUFFER_GROW:
    case BUFFER_WRAP:
    case BUFFER_VBUFFER:
        return Buffer_Adopt(new Buffer_Standard(size, type, alignment));
    case BUFFER_FAST:
        return Buffer_Adopt(new Buffer_Fast(size, type, alignment));
    default:
        RuntimeError(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return -1;
    }
}

// Wraps an existing block in a fixed buffer with alignment 1. The caller says through owns whether
// the buffer takes the block over.
int32_t Buffer_CreateFromMemory(uint8_t* block, int32_t size, bool owns) {
    return Buffer_Adopt(new Buffer_Standard(block, size, BUFFER_FIXED, 1, owns));
}

IBuffer* Buffer_GetById(int32_t id) {
    MutexGuard guard(allocLock);
    // The sign is tested before the cast, which would turn -1 into a huge index. The lock covers
    // only the lookup: the returned pointer is good until the buffer is deleted.
    if (id < 0 || static_cast<size_t>(id) >= table.size()) return nullptr;
    IBuffer* slot = table[static_cast<size_t>(id)];
    return IsBuffer(slot) ? slot : nullptr;
}

uint8_t* Buffer_GetData(IBuffer* buffer) {
    return buffer ? buffer->data : nullptr;
}

void Buffer_Delete(int32_t id) {
    IBuffer* buffer = Buffer_GetById(id);
    if (!buffer) return;
    // The slot is cleared first, so that no new lookup can find the buffer while it is being
    // destroyed.
    Store(id, nullptr);
    delete buffer;
}

// Returns the buffer's own status for the write, or -1 after reporting an unknown id.
int32_t Buffer_WriteValue(int32_t id, int32_t dataType, ScriptValue* value) {
    IBuffer* buffer = Buffer_GetById(id);
    if (!buffer) {
        RuntimeError("Illegal Buffer Index %d", id);
        return -1;
    }
    return buffer->Write(dataType, value);
}

// Drops buffers whatever their use count. A reserved slot is cleared without a delete, as there is
// no object behind it. The table keeps its size, and new ids start from 0 again.
void Buffer_DeleteAll() {
    MutexGuard guard(allocLock);
    for (IBuffer*& slot : table) {
        if (IsBuffer(slot)) delete slot;
        slot = nullptr;
    }
}

void Buffer_InitFunctions() {
    // The lock survives a repeated call, while a buffer group left open from before is dropped.
    if (!allocLock) Mutex_Create(allocLock, "Buffer_Alloc");
    BufferAsync_Reset();
    // The number after each function is its argument count, and it has to fit what the function
    // reads: buffer_fill has 5 and tests for five.
    static const BuiltinRow rows[] = {
        {"buffer_create", F_BUFFER_Create, 3, 0},
        {"buffer_delete", F_BUFFER_Delete, 1, 0},
        {"buffer_write", F_BUFFER_Write, 3, 0},
        {"buffer_read", F_BUFFER_Read, 2, 0},
        {"buffer_poke", F_BUFFER_Poke, 4, 0},
        {"buffer_peek", F_BUFFER_Peek, 3, 0},
        {"buffer_seek", F_BUFFER_Seek, 3, 0},
        {"buffer_save", F_BUFFER_Save, 2, 0},
        {"buffer_save_ext", F_BUFFER_Save_Ext, 4, 0},
        {"buffer_load", F_BUFFER_Load, 1, 0},
        {"buffer_load_ext", F_BUFFER_Load_Ext, 3, 0},
        {"buffer_load_partial", F_BUFFER_Load_Partial, 5, 0},
        {"buffer_save_async", F_BUFFER_Save_Async, 4, 0},
        {"buffer_load_async", F_BUFFER_Load_Async, 4, 0},
        {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1, 0},
        {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0, 0},
        {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2, 0},
        {"buffer_copy", F_BUFFER_Copy, 5, 0},
        {"buffer_exists", F_BUFFER_Exists, 1, 0},
        {"buffer_get_type", F_BUFFER_Get_Type, 1, 0},
        {"buffer_get_alignment", F_BUFFER_Get_Alignment, 1, 0},
        {"buffer_fill", F_BUFFER_Fill, 5, 0},
        {"buffer_get_size", F_BUFFER_Get_Size, 1, 0},
        {"buffer_tell", F_BUFFER_Tell, 1, 0},
        {"buffer_resize", F_BUFFER_Resize, 2, 0},
        {"buffer_md5", F_BUFFER_MD5, 3, 0},
        {"buffer_sha1", F_BUFFER_SHA1, 3, 0},
        {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3, 0},
        {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1, 0},
        {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3, 0},
        {"buffer_sizeof", F_BUFFER_Sizeof, 1, 0},
        {"buffer_get_address", F_BUFFER_Get_Address, 1, 0},
        {"buffer_get_surface", F_BUFFER_Get_Surface, 5, 0},
        {"buffer_set_surface", F_BUFFER_Set_Surface, 5, 0},
        {"buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3, 0},
        {"buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5, 0},
        {"buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5, 0},
        {"buffer_compress", F_BUFFER_Compress, 3, 0},
        {"buffer_decompress", F_BUFFER_Decompress, 1, 0},
    };
    BuiltinRows_Add(rows);
}
