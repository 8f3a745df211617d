/*
 * Stores 3D models as lists of drawing records and draws them through recorders kept per texture.
 * A model id is an index into g_Models, and records come either one by one or from a text form
 * with a version line, a count line and one line per record. The first draw with a texture replays
 * the records into a new recorder; later draws play that recorder again, recoloured if the draw
 * colour has changed. Clearing or loading a model drops its recorders, because they hold the
 * output of the old records.
 */
#include "Graphics/Graphics_3D_Model.h"

#include "Buffer/IBuffer.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/GraphicsRecorder.h"
#include "Graphics_API/Graphics_Primitive3D.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The record's kind decides which member is in use, so go through IntegerFields before reading
// one.
union ModelField {
    float real;
    int32_t integer;
};

struct ModelRecord {
    int32_t kind;
    ModelField field[MODEL_RECORD_FIELDS];
};

// Recorders are held by pointer so that their addresses, which g_CurrentRecorder may hold, survive
// growth of the vector.
struct C3DModel {
    std::vector<ModelRecord> records;
    std::vector<std::unique_ptr<GraphicsRecorder>> recorders;
};

// A null entry is a free slot. Entries are not moved to other slots, so an id stays good until its
// model is destroyed.
std::vector<std::unique_ptr<C3DModel>> g_Models;

constexpr int64_t kLargestTextureId = 16384;
constexpr const char* kFormatVersion = "100";

C3DModel* ModelOf(int32_t id) {
    return id >= 0 && size_t(id) < g_Models.size() ? g_Models[size_t(id)].get() : nullptr;
}

// Which fields of a kind hold integers (bit n: field n + 1).
uint32_t IntegerFields(int32_t kind) {
    // These bits must agree with the n() reads in Replay: kind 3 sets bit 3 and is read with n(3),
    // kinds 11 and 12 set bits 8 and 9 and are read with n(8) and n(9).
    switch (kind) {
    case 3:
        return 1u << 3;
    case 5:
        return 1u << 5;
    case 7:
        return 1u << 6;
    case 9:
        return 1u << 8;
    case 11:
    case 12:
        return (1u << 8) | (1u << 9);
    case 13:
        return 1u << 8;
    default:
        return 0;
    }
}

// Nearest integer, kept inside int32 (NaN gives 0).
int32_t ClampedRound(double value) {
    // Only NaN differs from itself. It would fail both range tests below and reach the cast, which
    // is undefined for it.
    if (!(value == value)) return 0;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    if (rounded >= 2147483647.0) return INT32_MAX;
    if (rounded <= -2147483648.0) return INT32_MIN;
    return int32_t(rounded);
}

ModelRecord MakeRecord(int32_t kind, const double* fields) {
    ModelRecord record{kind, {}};
    const uint32_t integers = IntegerFields(kind);
    for (int i = 0; i < MODEL_RECORD_FIELDS; ++i) {
        // Integers are kept apart because a float holds whole numbers exactly only up to 16777216.
        if (integers & (1u << i))
            record.field[i].integer = ClampedRound(fields[i]);
        else
            record.field[i].real = float(fields[i]);
    }
    return record;
}

// A double holds both an int32 and a float exactly, so one return type and one print format serve
// both.
double FieldValue(const ModelRecord& record, int i) {
    return (IntegerFields(record.kind) & (1u << i)) ? double(record.field[i].integer)
                                                    : double(record.field[i].real);
}

// The record's line after its kind, each field in the given form.
std::string RecordLine(const ModelRecord& record, const char* kindFormat, const char* fieldFormat) {
    // Large enough for the widest field: the largest float prints as 39 digits, a point and 4
    // decimals, plus a sign and a blank, 46 characters in all.
    char text[64];
    std::snprintf(text, sizeof text, kindFormat, record.kind);
    std::string line = text;
    for (int i = 0; i < MODEL_RECORD_FIELDS; ++i) {
        std::snprintf(text, sizeof text, fieldFormat, FieldValue(record, i));
        line += text;
    }
    return line + "\n";
}

// Lines separated by bytes 10, 13 and 0; empty lines are skipped.
class LineReader {
  public:
    LineReader(const uint8_t* bytes, size_t size) : at(bytes), end(bytes + size) {}
    bool Next(std::string& line) {
        // Skipping the whole run of breaks makes bytes 13 and 10 together count as one line end.
        while (at < end && IsBreak(*at))
            ++at;
        if (at >= end) return false;
        const uint8_t* start = at;
        // The end of the data also ends a line, so the last one needs no break after it.
        while (at < end && !IsBreak(*at))
            ++at;
        line.assign(reinterpret_cast<const char*>(start), size_t(at - start));
        return true;
    }

  private:
    static bool IsBreak(uint8_t byte) { return byte == 10 || byte == 13 || byte == 0; }
    const uint8_t* at;
    const uint8_t* end;
};

// A number as the C library reads one: leading blanks and a '+' allowed.
template <class T> bool ReadNumber(const char*& at, const char* end, T& out) {
    // std::from_chars accepts neither leading blanks nor a '+', so both are passed over here.
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (at < end && *at == '+') ++at;
    const auto [next, error] = std::from_chars(at, end, out);
    if (error != std::errc()) return false;
    at = next;
    return true;
}

// A record line: its kind, then up to ten numbers (missing ones read as 0).
bool ParseRecord(const std::string& line, ModelRecord& out) {
    const char* at = line.data();
    const char* end = at + line.size();
    int32_t kind = 0;
    if (!ReadNumber(at, end, kind)) return false;
    double fields[MODEL_RECORD_FIELDS] = {};
    for (double& field : fields) {
        // Integer fields are read through float too, so whole numbers above 16777216 may be
        // rounded.
        float value = 0.0f;
        // Stops at the first thing that is not a number: "2 1 5 x" gives kind 2 with fields 1, 5
        // and then zeros.
        if (!ReadNumber(at, end, value)) break;
        field = value;
    }
    out = MakeRecord(kind, fields);
    return true;
}

// The global pointer is cleared before the recorders are freed, or it would be left pointing at a
// destroyed one.
void ForgetRecorders(C3DModel& model) {
    if (g_CurrentRecorder)
        for (const auto& recorder : model.recorders)
            if (recorder.get() == g_CurrentRecorder) g_CurrentRecorder = nullptr;
    model.recorders.clear();
}

// A recorder whose texture id now names another texture (or none) is remade.
bool RecorderStillValid(const GraphicsRecorder& recorder) {
    const int64_t key = recorder.textureKey;
    // Keys outside 0 to 16384 are not looked up as texture ids, so there is nothing that could
    // have changed.
    if (key < 0 || key > kLargestTextureId) return true;
    return Texture_Exists(int32_t(key)) && Texture_GetTexture(int32_t(key)) == recorder.texture;
}

// Replays the records into the 3D immediate-mode calls; false when none was replayed.
bool Replay(const C3DModel& model, int64_t texture) {
    bool replayed = false;
    for (const ModelRecord& r : model.records) {
        // f and n read the union without a check; each case must use n for exactly the fields
        // IntegerFields marks for its kind.
        const auto f = [&r](int i) { return r.field[i].real; };
        const auto n = [&r](int i) { return r.field[i].integer; };
        switch (r.kind) {
        case 0:
            // The primitive type is stored as a real, so it is rounded back to an integer. The
            // texture comes from the draw call, not from the record.
            Primitive_Begin(ClampedRound(f(0)), texture);
            break;
        case 1:
            Primitive_End();
            break;
        case 2:
            Primitive_Vertex(f(0), f(1), f(2));
            break;
        case 3:
            Primitive_VertexColour(f(0), f(1), f(2), n(3), f(4));
            break;
        case 4:
            Primitive_VertexTexture(f(0), f(1), f(2), f(3), f(4));
            break;
        case 5:
            Primitive_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), n(5), f(6));
            break;
        case 6:
            Primitive_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5));
            break;
        case 7:
            Primitive_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), n(6), f(7));
            break;
        case 8:
            Primitive_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case 9:
            Primitive_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), n(8), f(9));
            break;
        case 10:
            Draw3D_Block(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        case 11:
            Draw3D_Cylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
            break;
        case 12:
            Draw3D_Cone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
            break;
        case 13:
            Draw3D_Ellipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8));
            break;
        case 14:
            Draw3D_Wall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        case 15:
            Draw3D_Floor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        default:
            // Moves on to the next record, past the line that sets replayed.
            continue; // unknown kinds are skipped
        }
        replayed = true;
    }
    return replayed;
}

} // namespace

// Takes the lowest free slot, so the id of a destroyed model can be given out again. With 16 slots
// all in use, slot ends at 16, the table grows to 32 and the new id is 16.
int32_t Model_Create() {
    size_t slot = 0;
    while (slot < g_Models.size() && g_Models[slot])
        ++slot;
    if (slot == g_Models.size()) g_Models.resize(g_Models.size() + 16);
    g_Models[slot] = std::make_unique<C3DModel>();
    return int32_t(slot);
}

void Model_Destroy(int32_t id) {
    C3DModel* model = ModelOf(id);
    if (!model) return;
    ForgetRecorders(*model);
    // Only the slot is emptied; removing the entry would shift the ids of the models after it.
    g_Models[size_t(id)].reset();
}

void Model_Clear(int32_t id) {
    C3DModel* model = ModelOf(id);
    if (!model) return;
    model->records.clear();
    ForgetRecorders(*model);
}

// All MODEL_RECORD_FIELDS values are read from fields whatever the kind, so the caller must supply
// that many.
void Model_AddRecord(int32_t id, int32_t kind, const double* fields) {
    C3DModel* model = ModelOf(id);
    if (!model) return;
    // Room doubles, 32 records the first time.
    if (model->records.size() == model->records.capacity())
        model->records.reserve(model->records.empty() ? 32 : model->records.size() * 2);
    model->records.push_back(MakeRecord(kind, fields));
}

int32_t Model_RecordCount(int32_t id) {
    const C3DModel* model = ModelOf(id);
    return model ? int32_t(model->records.size()) : 0;
}

int32_t Model_RecorderCount(int32_t id) {
    const C3DModel* model = ModelOf(id);
    return model ? int32_t(model->recorders.size()) : 0;
}

// A model without records gives "100" and "0" on two lines, while an id without a model gives an
// empty string.
std::string Model_SaveText(int32_t id) {
    const C3DModel* model = ModelOf(id);
    if (!model) return {};
    std::string text = std::string(kFormatVersion) + "\n" + std::to_string(model->records.size()) + "\n";
    for (const ModelRecord& record : model->records)
        text += RecordLine(record, "%d", " %10.4f");
    return text;
}

bool Model_SaveBuffer(int32_t id, IBuffer* buffer) {
    const C3DModel* model = ModelOf(id);
    if (!model || !buffer) return false;
    buffer->WriteString((std::string(kFormatVersion) + "\n").c_str());
    buffer->WriteString((std::to_string(model->records.size()) + "\n").c_str());
    // Same layout as Model_SaveText but without padding. Four decimals are kept, so 0.00001 is
    // written as 0.0000.
    for (const ModelRecord& record : model->records)
        buffer->WriteString(RecordLine(record, "%d", " %.4f").c_str());
    buffer->Seek(0, 0);
    return true;
}

bool Model_LoadText(int32_t id, const uint8_t* bytes, size_t size) {
    C3DModel* model = ModelOf(id);
    if (!model) return false;
    // Clearing comes first, so a load that fails leaves the model empty instead of with its old
    // records.
    Model_Clear(id);
    LineReader lines(bytes, size);
    std::string line;
    if (!lines.Next(line) || line != kFormatVersion) return false;
    if (!lines.Next(line)) return false;
    // Text that is not a number gives 0, and the loop below does not run for 0 or a negative
    // count; the load then succeeds with no records.
    const int32_t count = std::atoi(line.c_str());
    // Records come from lines that are there: a count larger than the text holds allocates nothing.
    std::vector<ModelRecord> records;
    // Too few lines or a line without a kind fails the load; lines beyond the count are ignored.
    for (int32_t i = 0; i < count; ++i) {
        ModelRecord record;
        if (!lines.Next(line) || !ParseRecord(line, record)) return false;
        records.push_back(record);
    }
    // The list is handed over only once every record has been read, so a partly read model is
    // never kept.
    model->records = std::move(records);
    return true;
}

bool Model_Load(int32_t id, const char* path) {
    if (!ModelOf(id)) return false;
    int size = 0;
    void* bytes = LoadSave_ReadFile(path, &size);
    if (!bytes) {
        // An unreadable file empties the model, just as bad text does.
        Model_Clear(id);
        return false;
    }
    const bool loaded = Model_LoadText(id, static_cast<const uint8_t*>(bytes), size_t(size > 0 ? size : 0));
    // The bytes can go now, since the records hold converted numbers and no pointers into the
    // text.
    MemoryManager_Free(bytes);
    return loaded;
}

bool Model_LoadBuffer(int32_t id, IBuffer* buffer) {
    if (!ModelOf(id)) return false;
    if (!buffer) {
        Model_Clear(id);
        return false;
    }
    // Reads from the start of the buffer whatever its current position, and no further than its
    // size.
    const int32_t used = std::clamp(buffer->used, 0, buffer->size);
    return Model_LoadText(id, buffer->data, size_t(used));
}

bool Model_Save(int32_t id, const char* name) {
    // Checked here because Model_SaveText returns an empty string for a missing model, which would
    // otherwise be written as a file.
    if (!ModelOf(id)) return false;
    const std::string text = Model_SaveText(id);
    return LoadSave_WriteSaveFile(name, text.data(), int(text.size()));
}

void Model_Draw(int32_t id, float x, float y, float z, int64_t texture) {
    C3DModel* model = ModelOf(id);
    if (!model) return;
    // Dropping the lowest bit makes colours that differ only there count as equal: 0xFFFFFFFF and
    // 0xFFFFFFFE both give 0xFFFFFFFE.
    const uint32_t drawColour = Draw_GetColourARGB() & ~1u;
    for (auto it = model->recorders.begin(); it != model->recorders.end(); ++it) {
        GraphicsRecorder& recorder = **it;
        if (recorder.textureKey != texture) continue;
        if (!RecorderStillValid(recorder)) {
            // Erasing invalidates the iterator, so the loop must be left at once; control then
            // falls through to making a new recorder.
            model->recorders.erase(it);
            break;
        }
        if (recorder.colourTag != drawColour) GraphicsRecorder_Recolour(&recorder, drawColour);
        GraphicsRecorder_Play(&recorder, x, y, z);
        return;
    }
    auto made = std::make_unique<GraphicsRecorder>();
    made->colourTag = drawColour;
    made->textureKey = texture;
    if (texture >= 0 && texture <= kLargestTextureId && Texture_Exists(int32_t(texture)))
        made->texture = Texture_GetTexture(int32_t(texture));
    // The address is taken before the move and stays good afterwards, as only ownership passes to
    // the vector.
    GraphicsRecorder* recorder = made.get();
    model->recorders.push_back(std::move(made));
    // Set just for the replay, so that its drawing calls are recorded here, and reset afterwards
    // so that later drawing is not.
    g_CurrentRecorder = recorder;
    // A recorder that got nothing is still kept, which spares a new replay on the next draw.
    if (!Replay(*model, texture)) recorder->colourTag = 0;
    g_CurrentRecorder = nullptr;
    GraphicsRecorder_Play(recorder, x, y, z);
}

// The recorders themselves stay in their models; only their device buffers are released.
void Model_ReleaseDeviceBuffers() {
    for (const auto& model : g_Models)
        if (model)
            for (const auto& recorder : model->recorders)
                GraphicsRecorder_ReleaseDeviceBuffers(recorder.get());
}

void Model_DestroyAll() {
    // Cleared first, as the recorder may belong to a model about to be freed. Every id is invalid
    // afterwards, and Model_Create starts from 0 again.
    g_CurrentRecorder = nullptr;
    g_Models.clear();
}
