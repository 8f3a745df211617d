// Layers in saved games: one record per layer of typed values, its background, tilemap, sprite and
// tile elements grouped by kind. Instances come back on their layers through their own saved layer
// ids; instance and particle-system elements are not saved.

#include <cstring>
#include "Buffer/IBuffer.h"
#include "Value/ValueConversion.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"

namespace {

// The order of this list is part of the save format: Layer_SaveLayer and Layer_LoadLayer both walk
// it, and no kind number is written. A kind added here also needs its own case in SaveElement and
// LoadElement, whose default branch handles tiles.
constexpr int32_t kKindsSaved[] = {LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_SPRITE,
                                   LAYER_ELEMENT_TILE};

// Typed values in and out of the buffer; a read that runs past the end marks the stream failed.
class LayerStream {
  public:
    explicit LayerStream(IBuffer* buffer) : buffer_(buffer) {}
    // Every number travels as a double through the buffer's one scratch value. A double holds
    // every 32-bit integer exactly, so ids, colours and cell values lose nothing on the way.
    void Put(int32_t type, double number) {
        ValueSetReal(&buffer_->scratch, number);
        buffer_->Write(type, &buffer_->scratch);
    }
    void S32(int32_t value) { Put(BUFFER_S32, value); }
    void U32(uint32_t value) { Put(BUFFER_U32, value); }
    void F32(float value) { Put(BUFFER_F32, value); }
    void Bool(bool value) { Put(BUFFER_S32, value ? 1 : 0); }
    void Text(const char* text) { buffer_->WriteString(text); }

    // The scratch is set to zero before the read and freed once the number has been copied out.
    // The failure mark is never cleared, so a caller can read a whole run of fields and ask
    // Failed() once at the end.
    double Get(int32_t type) {
        ValueSetReal(&buffer_->scratch, 0);
        if (buffer_->Read(type, &buffer_->scratch) != BUFFER_OK) failed_ = true;
        const double value = ValueToReal(&buffer_->scratch);
        ValueFree(&buffer_->scratch);
        return value;
    }
    int32_t S32() { return TruncateToInt32(Get(BUFFER_S32)); }
    // Goes through 64 bits because the upper half of the unsigned range does not fit an int32_t:
    // 0xFFFFFFFF arrives as 4294967295 and must keep all its bits.
    uint32_t U32() { return static_cast<uint32_t>(TruncateToInt64(Get(BUFFER_U32))); }
    float F32() { return static_cast<float>(Get(BUFFER_F32)); }
    bool Bool() { return Get(BUFFER_S32) > 0.5; }
    // An owned copy kept by the layer or element; null when the stream holds no text there.
    char* Text() { return buffer_->ReadString(); }
    // A count of records each at least minBytes long that the bytes left can still hold.
    bool CountFits(int32_t count, int64_t minBytes) const {
        // The product is taken in 64 bits so a huge count cannot wrap into a small one. With size
        // 100, position 40 and minBytes 4, a count of 15 passes and 16 is refused.
        return count >= 0 && int64_t(count) * minBytes <= int64_t(buffer_->size) - buffer_->position;
    }
    // Reflects the numeric reads only, since Text() does not touch the mark.
    bool Failed() const { return failed_; }

  private:
    IBuffer* buffer_;
    bool failed_ = false;
};

// The fields carry no tags, so LoadBackground must read them in exactly this order and with the
// same widths; a field added to one needs the same place in the other.
void SaveBackground(LayerStream& out, const LayerBackgroundData& d) {
    out.Bool(d.visible);
    out.Bool(d.foreground);
    out.S32(d.sprite);
    out.Bool(d.htiled);
    out.Bool(d.vtiled);
    out.F32(d.xscale);
    out.F32(d.yscale);
    out.Bool(d.stretch);
    out.S32(static_cast<int32_t>(d.blend));
    out.F32(d.alpha);
    out.F32(d.imageIndex);
    out.F32(d.imageSpeed);
    out.S32(d.speedType);
}

void LoadBackground(LayerStream& in, LayerBackgroundData& d) {
    d.visible = in.Bool();
    d.foreground = in.Bool();
    d.sprite = in.S32();
    d.htiled = in.Bool();
    d.vtiled = in.Bool();
    d.xscale = in.F32();
    d.yscale = in.F32();
    d.stretch = in.Bool();
    // The colour was written as a signed number; the cast back restores the same 32 bits, so
    // 0xFFFFFFFF goes out as -1 and returns unchanged.
    d.blend = static_cast<uint32_t>(in.S32());
    d.alpha = in.F32();
    d.imageIndex = in.F32();
    d.imageSpeed = in.F32();
    d.speedType = in.S32();
}

void SaveTilemap(LayerStream& out, const CLayerElement& map) {
    out.S32(map.tileSet);
    out.Text(map.name);
    out.F32(map.x);
    out.F32(map.y);
    out.S32(map.width);
    out.S32(map.height);
    out.F32(map.frame);
    // A negative width or height counts as zero cells here. A 3 x 2 map with cells writes 6 values
    // in the first loop; without cells this is 0 and the second loop writes 6 zeros, so the mask
    // follows at the same place either way.
    const int64_t cells = map.cells ? int64_t(std::max(map.width, 0)) * std::max(map.height, 0) : 0;
    for (int64_t i = 0; i < cells; ++i)
        out.U32(map.cells[i]);
    // A grid without cells still writes its count of them, as zeros.
    for (int64_t i = cells; i < int64_t(std::max(map.width, 0)) * std::max(map.height, 0); ++i)
        out.U32(0);
    out.U32(map.mask);
}

// The grid's size is checked against the cell limit and the bytes left before anything is allocated.
bool LoadTilemap(LayerStream& in, CLayerElement& map) {
    map.tileSet = in.S32();
    // SetOwnedName makes its own copy, so the string from the buffer is released here and not
    // kept.
    char* name = in.Text();
    map.SetOwnedName(name);
    MemoryManager_Free(name);
    map.x = in.F32();
    map.y = in.F32();
    // The two declarators are evaluated left to right, so width is read before height, as
    // SaveTilemap wrote them.
    const int32_t width = in.S32(), height = in.S32();
    map.frame = in.F32();
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and slip under the cell
    // limit.
    const int64_t cells = int64_t(width) * int64_t(height);
    // Each side is tested for its sign because two negatives give a positive product. The cell
    // limit is tested before CountFits, so the narrowing to int32_t there cannot lose bits; 4 is
    // the size of one saved cell.
    if (in.Failed() || width < 0 || height < 0 || cells > TILEMAP_MAX_CELLS ||
        !in.CountFits(int32_t(cells), 4))
        return false;
    // The new grid belongs to the element, whose cellsInPackage is still false after the pool's
    // reset, so ElementPool_Give deletes it later.
    if (!Tilemap_AllocateCells(&map, width, height)) return false;
    for (int64_t i = 0; i < cells; ++i)
        map.cells[i] = in.U32();
    map.mask = in.U32();
    return !in.Failed();
}

void SaveSprite(LayerStream& out, const CLayerElement& sprite) {
    out.S32(sprite.sprite);
    out.F32(sprite.imageSpeed);
    out.S32(sprite.speedType);
    out.F32(sprite.xscale);
    out.F32(sprite.yscale);
    out.F32(sprite.angle);
    out.U32(sprite.blend);
    out.F32(sprite.alpha);
    out.F32(sprite.x);
    out.F32(sprite.y);
}

void LoadSprite(LayerStream& in, CLayerElement& sprite) {
    sprite.sprite = in.S32();
    sprite.imageSpeed = in.F32();
    sprite.speedType = in.S32();
    sprite.xscale = in.F32();
    sprite.yscale = in.F32();
    sprite.angle = in.F32();
    sprite.blend = static_cast<uint32_t>(in.S32());
    sprite.alpha = in.F32();
    sprite.x = in.F32();
    sprite.y = in.F32();
}

void SaveTile(LayerStream& out, const CLayerElement& tile) {
    out.Bool(tile.visible);
    out.S32(tile.sprite);
    out.F32(tile.x);
    out.F32(tile.y);
    out.S32(tile.width);
    out.S32(tile.height);
    out.F32(tile.xscale);
    out.F32(tile.yscale);
    out.F32(tile.angle);
    out.U32(tile.blend);
    out.F32(tile.alpha);
    out.S32(tile.left);
    out.S32(tile.top);
}

// Fields outside the record, such as id and name, keep the values ElementPool_Take reset them to.
void LoadTile(LayerStream& in, CLayerElement& tile) {
    tile.visible = in.Bool();
    tile.sprite = in.S32();
    tile.x = in.F32();
    tile.y = in.F32();
    tile.width = in.S32();
    tile.height = in.S32();
    tile.xscale = in.F32();
    tile.yscale = in.F32();
    tile.angle = in.F32();
    tile.blend = in.U32();
    tile.alpha = in.F32();
    tile.left = in.S32();
    tile.top = in.S32();
}

// Callers pass only elements that Saved() accepted, so the default branch means a tile and a
// background's data is not null.
void SaveElement(LayerStream& out, const CLayerElement& element) {
    switch (element.kind) {
    case LAYER_ELEMENT_BACKGROUND:
        return SaveBackground(out, *element.data);
    case LAYER_ELEMENT_TILEMAP:
        return SaveTilemap(out, element);
    case LAYER_ELEMENT_SPRITE:
        return SaveSprite(out, element);
    default:
        return SaveTile(out, element);
    }
}

// The kind must already be set, as ElementPool_Take does; the stream does not repeat it per
// element. False means the element may be only partly filled.
bool LoadElement(LayerStream& in, CLayerElement& element) {
    switch (element.kind) {
    case LAYER_ELEMENT_BACKGROUND:
        // A pooled element has no background data after its reset, so it is made before the fields
        // are read into it.
        element.data = std::make_unique<LayerBackgroundData>();
        LoadBackground(in, *element.data);
        break;
    case LAYER_ELEMENT_TILEMAP:
        return LoadTilemap(in, element);
    case LAYER_ELEMENT_SPRITE:
        LoadSprite(in, element);
        break;
    default:
        LoadTile(in, element);
        break;
    }
    return !in.Failed();
}

// A background without data is left out. Both passes in Layer_SaveLayer use this test, which keeps
// the written count equal to the elements that follow.
bool Saved(const CLayerElement& element, int32_t kind) {
    return element.kind == kind && (kind != LAYER_ELEMENT_BACKGROUND || element.data);
}

} // namespace

// Writes the layer's own fields, then for each saved kind a count and that many elements. A layer
// with two sprites and one tile writes counts 0 and 0, then 2 and the sprites, then 1 and the
// tile. Element ids are not written.
void Layer_SaveLayer(const CLayer* layer, IBuffer* buffer) {
    LayerStream out(buffer);
    out.S32(layer->id);
    out.Text(layer->name);
    out.S32(layer->depth);
    out.F32(layer->x);
    out.F32(layer->y);
    out.F32(layer->hspeed);
    out.F32(layer->vspeed);
    out.Bool(layer->visible);
    out.Bool(layer->dynamic);
    out.S32(layer->beginScript);
    out.S32(layer->endScript);
    out.S32(layer->shader);
    for (int32_t kind : kKindsSaved) {
        int32_t count = 0;
        for (const CLayerElement* element = layer->first; element; element = element->next)
            count += Saved(*element, kind) ? 1 : 0;
        out.S32(count);
        for (const CLayerElement* element = layer->first; element; element = element->next)
            if (Saved(*element, kind)) SaveElement(out, *element);
    }
}

bool Layer_LoadLayer(CRoom* room, IBuffer* buffer) {
    if (!room || !buffer) return false;
    LayerStream in(buffer);
    CLayer* layer = LayerPool_Take();
    layer->Reset();
    layer->id = in.S32();
    char* name = in.Text();
    layer->SetName(name);
    MemoryManager_Free(name);
    layer->depth = in.S32();
    layer->x = in.F32();
    layer->y = in.F32();
    layer->hspeed = in.F32();
    layer->vspeed = in.F32();
    layer->visible = in.Bool();
    layer->dynamic = in.Bool();
    layer->beginScript = in.S32();
    layer->endScript = in.S32();
    layer->shader = in.S32();
    // Checked before the layer joins the room: until then nothing else holds it, so it must go
    // back to the pool here.
    if (in.Failed()) {
        LayerPool_Give(layer);
        return false;
    }
    // -1 means no script; the shared instance is made only when the layer has at least one.
    if (layer->beginScript != -1 || layer->endScript != -1) Layer_EnsureScriptInstance();
    // The layer joins the room at once, so a record that ends early leaves nothing unowned.
    Layer_InsertByDepth(room, layer);
    for (int32_t kind : kKindsSaved) {
        const int32_t count = in.S32();
        // Every element takes at least four bytes: a count the bytes left cannot hold is damage.
        if (in.Failed() || !in.CountFits(count, 4)) return false;
        for (int32_t i = 0; i < count; ++i) {
            // Cannot be null here, because all four saved kinds have a pool.
            CLayerElement* element = ElementPool_Take(kind);
            const bool read = LoadElement(in, *element);
            // The element gets a fresh id, and must have it before linking, since
            // Layer_LinkElement files it in elementMap under that id.
            element->id = g_LayerElementLastId++;
            // Linked even when the read failed, so a half-read element belongs to the layer and is
            // released with the room.
            Layer_LinkElement(room, layer, element, false);
            if (!read) return false;
            // Only the running room's elements are made ready now; in another room they stay
            // unready.
            if (room == Run_Room) Element_InitRuntime(room, layer, element);
        }
    }
    return true;
}

void Layer_SaveRoomLayers(const CRoom* room, IBuffer* buffer) {
    // This temporary stream holds no position of its own. The position lives in the buffer, so the
    // streams made in Layer_SaveLayer carry on after the count.
    LayerStream(buffer).S32(room->layers.count);
    for (const CLayer* layer = room->layers.first; layer; layer = layer->next)
        Layer_SaveLayer(layer, buffer);
}

// Adds to the layers already in the room and does not clear them first. Layers of equal depth keep
// their saved order, because Layer_InsertByDepth puts a new one behind its equals. On failure the
// layers read so far stay in the room.
bool Layer_LoadRoomLayers(CRoom* room, IBuffer* buffer) {
    LayerStream in(buffer);
    const int32_t count = in.S32();
    // A layer record takes far more than sixteen bytes.
    if (in.Failed() || !in.CountFits(count, 16)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!Layer_LoadLayer(room, buffer)) return false;
    return true;
}
