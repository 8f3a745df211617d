/*
 * Turns a parsed manifest into the records of a package: each asset is dispatched by kind to a
 * builder that fills the record at the asset's index. Builders read fields through helpers that
 * note the names asked for, so a final check can refuse unknown ones. Pictures and font pages go
 * to one shared packer, and room contents are collected by room index. Once the asset loop is
 * done, the rooms are put in order, their contents placed and the texture pages finished. The
 * first fault stops the build and leaves its message in the caller's error string.
 */
#include "tools/packer/AssetRecords.h"

#include "tools/packer/FontRaster.h"
#include "tools/packer/Pictures.h"
#include "tools/packer/RoomChecker.h"
#include "tools/packer/RoomMaps.h"
#include "tools/packer/ShaderRecords.h"
#include "tools/packer/Sounds.h"
#include "tools/packer/TexturePacking.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace packer {

namespace {

// "<width>x<height>", both above 0; false for no text.
bool ParseSize(const std::string* text, int& width, int& height) {
    std::vector<int> wh;
    // The null test comes first, so callers can pass the result of Field straight in. On failure
    // width and height keep their old values.
    if (!text || !ParseInts(*text, 'x', 2, wh) || wh[0] <= 0 || wh[1] <= 0) return false;
    width = wh[0];
    height = wh[1];
    return true;
}

// Serves one build. The used field names, the last frames and the opaque bounds are overwritten
// from asset to asset, so each builder must finish with them before the next starts.
class AssetBuilder {
  public:
    AssetBuilder(const Manifest& manifest, PackageContents& contents, std::string& error)
        : manifest_(manifest), contents_(contents), error_(error) {
        // Indices are gathered for the whole manifest before a record is built, so an asset can
        // refer to one that is listed after it.
        for (const ManifestAsset& asset : manifest.assets)
            indices_[asset.kind][asset.name] = asset.index;
    }

    bool Build() {
        for (const ManifestAsset& asset : manifest_.assets) {
            if (!BuildOne(asset)) return false;
        }
        OrderRooms();
        // Runs after the loop because it takes the contents of all rooms together. It writes its
        // message to error_ itself, so nothing is added here.
        if (!PlaceRoomContents(manifest_, roomContents_, contents_, error_)) return false;
        std::string message;
        // Pages are finished last, when sprites, backgrounds and fonts have added their pictures.
        // A fault here belongs to no single manifest line, so the message gets just the manifest's
        // name in front.
        if (packer_.Finish(contents_.texturePageEntries, contents_.textures, message)) return true;
        error_ = manifest_.sourceName + ": " + message;
        return false;
    }

  private:
    bool BuildOne(const ManifestAsset& asset) {
        if (asset.kind == "sprite") return BuildSprite(asset);
        if (asset.kind == "background") return BuildBackground(asset);
        if (asset.kind == "object") return BuildObject(asset);
        if (asset.kind == "sound") return BuildSound(asset);
        if (asset.kind == "shader") return BuildShader(asset);
        if (asset.kind == "extension") return BuildExtension(asset);
        if (asset.kind == "font") return BuildFont(asset);
        if (asset.kind == "room") return BuildRoom(asset);
        return Fail(asset, asset.kind + " records cannot be written yet");
    }

    bool Fail(const ManifestAsset& asset, const std::string& message) {
        error_ = asset.source + ":" + std::to_string(asset.line) + ": " + message;
        return false;
    }

    // Assets may come in any index order. Index 2 on an empty list makes three records marked
    // empty, then replaces the last with a fresh one; slots that no asset fills stay marked. The
    // index must not be negative, and the reference holds until the list next grows.
    template <typename Record> Record& Slot(std::vector<Record>& records, int index) {
        while (records.size() <= size_t(index)) {
            records.emplace_back();
            records.back().empty = true;
        }
        records[size_t(index)] = Record();
        return records[size_t(index)];
    }

    // The asset's record, named, with none of its fields read yet.
    template <typename Record> Record& NewRecord(std::vector<Record>& records, const ManifestAsset& asset) {
        // Forgets the names read for the asset before, which would otherwise let a field of
        // another kind pass CheckFieldsKnown.
        used_.clear();
        Record& record = Slot(records, asset.index);
        record.name = asset.name;
        return record;
    }

    const std::string* Field(const ManifestAsset& asset, const char* name) {
        auto found = asset.fields.find(name);
        // The name is noted even when the field is absent: what counts is that the builder knows
        // it. The returned pointer leads into the manifest's own map.
        used_.insert(name);
        return found == asset.fields.end() ? nullptr : &found->second;
    }

    // Has to run after the builder's last Field call, since a name not asked for by then is
    // reported as unknown. That also catches fields whose branch was not taken: a room with
    // "border" but no "view" fails here, because RoomViewFields returns before reading "border".
    bool CheckFieldsKnown(const ManifestAsset& asset) {
        for (const auto& [name, value] : asset.fields)
            if (!used_.count(name)) return Fail(asset, "unknown " + asset.kind + " field \"" + name + "\"");
        return true;
    }

    // An absent field is no fault and leaves out as it was, so callers put the default there
    // first. A field that is present but not a number fails.
    bool IntField(const ManifestAsset& asset, const char* name, int& out) {
        const std::string* text = Field(asset, name);
        return !text || ParseInt(*text, out) || Fail(asset, std::string("\"") + name + "\" needs a number");
    }

    bool FlagField(const ManifestAsset& asset, const char* name, bool& out) {
        // Starting from the current value keeps the default when the field is absent. A number
        // other than 0 means true.
        int value = out ? 1 : 0;
        if (!IntField(asset, name, value)) return false;
        out = value != 0;
        return true;
    }

    // The index of a named asset of a kind, or a fault naming it.
    bool Reference(const ManifestAsset& asset, const char* field, const std::string& kind, int& out) {
        const std::string* name = Field(asset, field);
        // An absent reference succeeds and leaves out unchanged, so the caller's starting value
        // stands for "none".
        if (!name) return true;
        // For a kind without assets, the brackets create an empty map, so the lookup ends in the
        // message below.
        auto found = indices_[kind].find(*name);
        if (found == indices_[kind].end())
            return Fail(asset, std::string("\"") + field + "\" names no " + kind + " \"" + *name + "\"");
        out = found->second;
        return true;
    }

    // The frames of a picture asset, each added to the pages.
    bool Pictures(const ManifestAsset& asset, int frameCount, bool trim, std::vector<int>& entries,
                  int& width, int& height) {
        const std::string* size = Field(asset, "size");
        const std::string* generator = Field(asset, "gen");
        if (!ParseSize(size, width, height)) return Fail(asset, "a picture needs size=<width>x<height>");
        if (!generator) return Fail(asset, "a picture needs gen=<generator>");
        // page=alone, or a page group: the pictures that one room alone draws. A picture over a page's
        // side shares larger pages with its group's others, and has one of its own outside a group.
        const std::string* page = Field(asset, "page");
        // A side of exactly kMaxPageSide still counts as ordinary. A larger picture goes alone
        // unless "page" names a group, and in both cases the limit rises to kMaxAlonePageSide.
        const bool large = width > kMaxPageSide || height > kMaxPageSide;
        const bool alone = (page && *page == "alone") || (large && !page);
        const std::string group = page && !alone ? *page : "";
        const int side = alone || large ? kMaxAlonePageSide : kMaxPageSide;
        if (width > side || height > side)
            return Fail(asset, "a picture of " + *size + " is larger than a page (" + std::to_string(side) +
                                   "x" + std::to_string(side) + ")");
        PictureRequest request{*generator, width, height, frameCount, 1, asset.folder, &manifest_};
        if (!IntField(asset, "scale", request.scale)) return false;
        // Only "grid:" generators keep a scale above 1; for others it is set back to 1. A scale of
        // 0 or below is left as given and reaches GeneratePicture.
        if (request.scale > 0 && generator->rfind("grid:", 0) != 0) request.scale = 1;
        std::vector<Image> frames;
        std::string message;
        if (!GeneratePicture(request, frames, message)) return Fail(asset, message);
        for (size_t f = 0; f < frames.size(); ++f) {
            // Checked before the frame is packed, so entries holds frames of the asset's declared
            // size, in frame order.
            if (frames[f].width != width || frames[f].height != height)
                return Fail(asset, "frames of one sprite of different sizes: frame " + std::to_string(f) +
                                       " is " + std::to_string(frames[f].width) + "x" +
                                       std::to_string(frames[f].height) + ", the asset is " + *size);
            entries.push_back(packer_.Add(frames[f], alone, trim, group));
            FrameBounds(frames[f]);
        }
        // Kept for PreciseMasks, which needs the pixels after this method has returned.
        frames_ = std::move(frames);
        return true;
    }

    void FrameBounds(const Image& frame) {
        int left, top, right, bottom;
        OpaqueBounds(frame, left, top, right, bottom);
        // A box of one pixel may be a real single dot or the result for a frame with nothing in
        // it. The alpha of that pixel tells them apart, and an empty frame must not widen the
        // union.
        if (frame.At(left, top)[3] == 0 && left == right && top == bottom) return; // an empty frame
        unionLeft_ = std::min(unionLeft_, left);
        unionTop_ = std::min(unionTop_, top);
        unionRight_ = std::max(unionRight_, right);
        unionBottom_ = std::max(unionBottom_, bottom);
    }

    bool BuildSprite(const ManifestAsset& asset) {
        SpriteRecord& sprite = NewRecord(contents_.sprites, asset);
        sprite.frameCount = 1;
        if (!IntField(asset, "frames", sprite.frameCount)) return false;
        if (sprite.frameCount <= 0) return Fail(asset, "a sprite needs at least one frame");
        // An inverted start, so the first frame with an opaque pixel sets all four sides. It has
        // to come before Pictures, which grows the bounds through FrameBounds. If right is still
        // -1 afterwards, no frame had an opaque pixel, and SpriteBox tests for that.
        unionLeft_ = unionTop_ = INT32_MAX;
        unionRight_ = unionBottom_ = -1;
        if (!Pictures(asset, sprite.frameCount, true, sprite.frameEntries, sprite.width, sprite.height))
            return false;
        std::vector<int> origin{0, 0};
        if (const std::string* text = Field(asset, "origin"); text && !ParseInts(*text, ',', 2, origin))
            return Fail(asset, "\"origin\" is <x>,<y>");
        sprite.originX = origin[0];
        sprite.originY = origin[1];
        if (const std::string* mask = Field(asset, "mask")) {
            if (*mask != "precise") return Fail(asset, "\"mask\" is precise (the default is a rectangle)");
            sprite.collisionKind = 1;
            PreciseMasks(sprite);
        } else {
            // A rectangle sprite still carries a mask, as every packed sprite does: point tests skip an
            // instance whose sprite has none.
            sprite.maskCount = 1;
            sprite.maskBits = SolidMaskBits(sprite, 1);
        }
        if (!SpriteBox(asset, sprite)) return false;
        return CheckFieldsKnown(asset);
    }

    // One mask a frame, solid where the frame's alpha is not 0.
    void PreciseMasks(SpriteRecord& sprite) {
        // Works on frames_, so Pictures must have run for this same sprite. The masks are joined
        // in frame order, one for each frame.
        sprite.maskCount = static_cast<uint32_t>(frames_.size());
        sprite.maskBits.clear();
        for (const Image& frame : frames_) {
            const std::vector<uint8_t> bits = AlphaMaskBits(frame.rgba, frame.width, frame.height);
            sprite.maskBits.insert(sprite.maskBits.end(), bits.begin(), bits.end());
        }
    }

    // Chooses the collision box from the field if there is one, otherwise from the opaque bounds
    // joined over the frames; without the field, bboxMode keeps its default. The sides are
    // inclusive, so "full" on a 16x16 sprite gives 0,0,15,15.
    bool SpriteBox(const ManifestAsset& asset, SpriteRecord& sprite) {
        const std::string* text = Field(asset, "box");
        std::vector<int> box;
        if (text && *text == "full") {
            sprite.bboxMode = 1;
            box = {0, 0, sprite.width - 1, sprite.height - 1};
        } else if (text) {
            if (!ParseInts(*text, ',', 4, box))
                return Fail(asset, "\"box\" is <left>,<top>,<right>,<bottom> or full");
            // Right and bottom are inclusive and must stay below the size. Equal left and right
            // pass, which allows a box one pixel wide.
            if (box[0] < 0 || box[1] < 0 || box[2] >= sprite.width || box[3] >= sprite.height ||
                box[0] > box[2] || box[1] > box[3])
                return Fail(asset, "the box " + *text + " lies outside the " + std::to_string(sprite.width) +
                                       "x" + std::to_string(sprite.height) + " frame");
            sprite.bboxMode = 2;
        } else if (unionRight_ < 0) {
            box = {sprite.width - 1, sprite.height - 1, 0, 0}; // no opaque pixel: the inverted start box
        } else {
            box = {unionLeft_, unionTop_, unionRight_, unionBottom_};
        }
        sprite.bboxLeft = box[0];
        sprite.bboxTop = box[1];
        sprite.bboxRight = box[2];
        sprite.bboxBottom = box[3];
        return true;
    }

    bool BuildBackground(const ManifestAsset& asset) {
        BackgroundRecord& background = NewRecord(contents_.backgrounds, asset);
        // A background is one untrimmed frame, and its record keeps the page entry alone. The
        // width and height serve just to receive what Pictures checks.
        std::vector<int> entries;
        int width, height;
        if (!Pictures(asset, 1, false, entries, width, height)) return false;
        background.entry = entries[0];
        if (!FlagField(asset, "transparent", background.transparent)) return false;
        return CheckFieldsKnown(asset);
    }

    bool BuildObject(const ManifestAsset& asset) {
        ObjectRecord& object = NewRecord(contents_.objects, asset);
        int sprite = -1;
        // The chain stops at the first failure, so the message left in error_ is that of the first
        // bad field. Absent fields keep the record's defaults.
        if (!Reference(asset, "sprite", "sprite", sprite) ||
            !Reference(asset, "mask", "sprite", object.mask) ||
            !Reference(asset, "parent", "object", object.parent) || !IntField(asset, "depth", object.depth) ||
            !FlagField(asset, "visible", object.visible) || !FlagField(asset, "solid", object.solid) ||
            !FlagField(asset, "persistent", object.persistent))
            return false;
        // The record's word is unsigned, so an object without a sprite stores -1 as 0xFFFFFFFF.
        object.spriteWord = static_cast<uint32_t>(sprite);
        if (object.parent == asset.index) return Fail(asset, "an object cannot be its own parent");
        return CheckFieldsKnown(asset);
    }

    // Effects are WAV data; songs Ogg Vorbis kept compressed. Every sound is in the default group.
    bool BuildSound(const ManifestAsset& asset) {
        SoundRecord& sound = NewRecord(contents_.sounds, asset);
        const std::string* generator = Field(asset, "gen");
        if (!generator) return Fail(asset, "a sound needs gen=synth:... or gen=song:<note list>");
        std::vector<uint8_t> data;
        std::string message;
        bool made;
        // rfind with position 0 tests for a prefix, and substr cuts it off. "song:theme" reads
        // music/theme.txt under the asset's folder, while the rest of a "synth:" text goes to
        // SynthesiseEffect as it stands.
        if (generator->rfind("synth:", 0) == 0) {
            made = SynthesiseEffect(generator->substr(6), data, message);
        } else if (generator->rfind("song:", 0) == 0) {
            made = RenderSong(asset.folder + "/music/" + generator->substr(5) + ".txt", data, message);
            sound.kind = 102;
            sound.fileType = ".ogg";
        } else {
            return Fail(asset, "unknown sound generator \"" + *generator + "\"");
        }
        if (!made) return Fail(asset, message);
        if (const std::string* volume = Field(asset, "volume")) {
            char* end = nullptr;
            sound.volume = strtof(volume->c_str(), &end);
            // end must have reached the end of the text, so "0.5x" is refused instead of being
            // read as 0.5.
            if (*end != '\0' || sound.volume < 0 || sound.volume > 1)
                return Fail(asset, "\"volume\" is a number from 0 to 1");
        }
        // Built from fileType, which the song branch may have changed, so it has to follow the
        // choice of generator.
        sound.fileName = asset.name + sound.fileType;
        // The size before the push is the index the data is about to get. Swapping the two lines
        // would point the sound at the next one's data.
        sound.audoIndex = int32_t(contents_.audioData.size());
        contents_.audioData.push_back(std::move(data));
        // Set with the first sound, so a package without sounds gets no group from here.
        if (contents_.audioGroups.empty()) contents_.audioGroups = {"audiogroup_default"};
        return CheckFieldsKnown(asset);
    }

    bool BuildShader(const ManifestAsset& asset) {
        ShaderRecord& shader = NewRecord(contents_.shaders, asset);
        const std::string* vertex = Field(asset, "vertex");
        const std::string* fragment = Field(asset, "fragment");
        if (!vertex || !fragment) return Fail(asset, "a shader needs vertex=<text> and fragment=<text>");
        std::string message;
        if (!ReadShaderSources(asset.folder + "/shaders", *vertex, *fragment, shader, message))
            return Fail(asset, message);
        return CheckFieldsKnown(asset);
    }

    bool BuildExtension(const ManifestAsset& asset) {
        ExtensionRecord& extension = NewRecord(contents_.extensions, asset);
        const std::string* folder = Field(asset, "folder");
        const std::string* file = Field(asset, "file");
        if (!file) return Fail(asset, "an extension needs file=<file name>");
        // Without a "folder" field the extension's own name serves as its folder name.
        extension.folderName = folder ? *folder : asset.name;
        extension.files = {ExtensionFileRecord{*file, "", "", 2, {}}};
        return CheckFieldsKnown(asset);
    }

    // A font's glyphs on the narrowest page that is at least as wide as it is tall.
    bool BuildFont(const ManifestAsset& asset) {
        FontRecord& font = NewRecord(contents_.fonts, asset);
        const std::string* file = Field(asset, "file");
        const std::string* range = Field(asset, "range");
        std::vector<int> firstLast;
        if (!file) return Fail(asset, "a font needs file=<DejaVu file>");
        // If "size" is not a number, IntField has already left a message; this one replaces it and
        // says what a font needs.
        if (!IntField(asset, "size", font.size) || font.size <= 0)
            return Fail(asset, "a font needs size=<pixels> above 0");
        if (!range || !ParseInts(*range, '-', 2, firstLast) || firstLast[0] < 0 ||
            firstLast[0] > firstLast[1] || firstLast[1] > 0xFFFF)
            return Fail(asset, "a font needs range=<first>-<last>, characters 0 to 65535");
        if (!FlagField(asset, "bold", font.bold) || !FlagField(asset, "italic", font.italic)) return false;
        font.firstCharacter = uint16_t(firstLast[0]);
        font.lastCharacter = firstLast[1];
        font.antialias = 1;
        std::vector<uint16_t> characters;
        // The counter is an int because the range may end at 65535, where a 16-bit counter would
        // wrap to 0 and the loop would not end.
        for (int c = firstLast[0]; c <= firstLast[1]; ++c)
            characters.push_back(uint16_t(c));
        RenderedFont page;
        std::string message;
        // Tries 64, 128 and so on up to kMaxPageSide. If width 64 needs 200 rows and width 128
        // needs 100, it stops at 128. When no width gives a page at least as wide as tall, the
        // result of the last try is used.
        for (uint32_t width = 64; width <= uint32_t(kMaxPageSide); width *= 2) {
            // Cleared for each try, so glyphs that did not fit a narrow page leave no message once
            // a wider one works. A message left after the loop means the last try failed.
            message.clear();
            if (RenderFontPage(DejaVuPath(*file), uint32_t(font.size), characters, width, kMaxPageSide, false,
                               page, message) &&
                page.usedHeight <= width)
                break;
        }
        if (!message.empty()) return Fail(asset, message);
        if (page.glyphs.empty()) return Fail(asset, "the font " + *file + " has no glyph in " + *range);
        // Opened separately to read the family name, which becomes the record's face name.
        FontRaster raster;
        if (!raster.Open(DejaVuPath(*file), font.size, message)) return Fail(asset, message);
        font.faceName = raster.FamilyName();
        font.glyphs = page.glyphs;
        // Takes the used rows only. Both buffers are pageWidth wide, so copying the image's size
        // in bytes takes whole rows from the top. It is packed untrimmed because the glyphs were
        // copied from the rendered page as they are.
        Image image(int(page.pageWidth), int(page.usedHeight));
        memcpy(image.rgba.data(), page.rgba.data(), image.rgba.size());
        font.pageEntry = packer_.Add(image, false, false);
        return CheckFieldsKnown(asset);
    }

    bool BuildRoom(const ManifestAsset& asset) {
        RoomRecord& room = NewRecord(contents_.rooms, asset);
        if (!ParseSize(Field(asset, "size"), room.width, room.height))
            return Fail(asset, "a room needs size=<width>x<height>");
        // Zeroed first, so a room without "speed" fails the same test as one with speed 0.
        room.speed = 0;
        if (!IntField(asset, "speed", room.speed) || room.speed <= 0)
            return Fail(asset, "a room needs speed=<steps a second> above 0");
        // The size has to be read before this, since the map reader is given it. Contents come
        // before the map because the map supplies the file name only where the contents have not.
        if (!RoomViewFields(asset, room) || !RoomBackgroundFields(asset, room) || !RoomContentsField(asset) ||
            !RoomMapField(asset, room))
            return false;
        return CheckFieldsKnown(asset);
    }

    // Gives the room readers access to the index table, with -1 for an unknown name. The function
    // keeps a pointer to this builder and must not outlive it.
    AssetIndexLookup Lookup() {
        return [this](const std::string& kind, const std::string& name) {
            auto found = indices_[kind].find(name);
            return found == indices_[kind].end() ? -1 : found->second;
        };
    }

    // The placed instances and tiles; ids and checks follow once every room is known.
    bool RoomContentsField(const ManifestAsset& asset) {
        const std::string* file = Field(asset, "contents");
        if (!file) return true;
        return ReadRoomContents(asset.folder + "/" + *file, Lookup(), roomContents_[asset.index], error_);
    }

    // The map's terrain and things join the list's instances when the rooms are placed.
    bool RoomMapField(const ManifestAsset& asset, const RoomRecord& room) {
        const std::string* file = Field(asset, "map");
        if (!file) return true;
        auto map = std::make_shared<RoomMap>();
        if (!ReadRoomMap(asset.folder + "/" + *file, room.width, room.height, Lookup(), *map, error_))
            return false;
        // The brackets create the entry for a room that has a map but no contents file. Such a
        // room takes the map's path as its file name.
        RoomContents& contents = roomContents_[asset.index];
        if (contents.file.empty()) contents.file = asset.folder + "/" + *file;
        contents.map = std::move(map);
        return true;
    }

    bool RoomViewFields(const ManifestAsset& asset, RoomRecord& room) {
        RoomViewRecord& view = room.views[0];
        if (!Reference(asset, "follow", "object", view.objectFollowed)) return false;
        const std::string* size = Field(asset, "view");
        // Following an object makes sense only with a view, so without "view" the room passes only
        // if nothing is followed.
        if (!size) return view.objectFollowed < 0 || Fail(asset, "\"follow\" needs view=<width>x<height>");
        int width, height;
        if (!ParseSize(size, width, height)) return Fail(asset, "\"view\" is <width>x<height>");
        room.flags |= kRoomViewsEnabled;
        view.visible = true;
        view.wview = view.wport = width;
        view.hview = view.hport = height;
        // The default border is half the view, the largest the check below accepts: a 320x240 view
        // gets 160 and 120. A border given in the manifest must be above 0, as ParseSize demands.
        view.hborder = width / 2;
        view.vborder = height / 2;
        const std::string* border = Field(asset, "border");
        if (border && (!ParseSize(border, view.hborder, view.vborder) || 2 * view.hborder > width ||
                       2 * view.vborder > height))
            return Fail(asset, "\"border\" is <horizontal>x<vertical>, each at most half the view");
        return true;
    }

    bool RoomBackgroundFields(const ManifestAsset& asset, RoomRecord& room) {
        const std::string* list = Field(asset, "backgrounds");
        if (!list) return true;
        size_t slot = 0;
        // Setting at to end + 1 carries it past the size after the last name, which ends the loop.
        // For "a,b" the names end at 1 and 3, at becomes 2 and then 4, and slots 0 and 1 are
        // filled.
        for (size_t at = 0; at <= list->size(); ++slot) {
            const size_t end = std::min(list->find(',', at), list->size());
            const std::string name = list->substr(at, end - at);
            at = end + 1;
            // Tested before the slot is written, as the room has a fixed number of them.
            if (slot >= room.backgrounds.size())
                return Fail(asset,
                            "a room has " + std::to_string(room.backgrounds.size()) + " background slots");
            auto found = indices_["background"].find(name);
            if (found == indices_["background"].end())
                return Fail(asset, "\"backgrounds\" names no background \"" + name + "\"");
            room.backgrounds[slot].visible = true;
            room.backgrounds[slot].index = found->second;
        }
        return true;
    }

    // The room order is the order of the room lines, an added manifest's after those before it.
    void OrderRooms() {
        std::vector<const ManifestAsset*> rooms;
        for (const ManifestAsset& asset : manifest_.assets)
            if (asset.kind == "room") rooms.push_back(&asset);
        // Sorted by sequence, not by index, so a room's place in the play order is independent of
        // the slot its record has. The list written below holds room indices.
        std::sort(rooms.begin(), rooms.end(),
                  [](const ManifestAsset* a, const ManifestAsset* b) { return a->sequence < b->sequence; });
        for (const ManifestAsset* room : rooms)
            contents_.header.roomOrder.push_back(uint32_t(room->index));
    }

    const Manifest& manifest_;
    PackageContents& contents_;
    std::string& error_;
    std::map<std::string, std::map<std::string, int>> indices_; // kind, name: index
    std::set<std::string> used_;                                // the fields read of the current asset
    std::map<int, RoomContents> roomContents_;                  // room index: its contents file
    // Collects the pictures of sprites, backgrounds and fonts alike; Build finishes it once, at
    // the end.
    TexturePacker packer_;
    std::vector<Image> frames_; // the frames of the last picture
    // Inclusive bounds of the opaque pixels over one sprite's frames. Pictures updates them for
    // backgrounds too, so BuildSprite resets them before use.
    int unionLeft_ = 0, unionTop_ = 0, unionRight_ = -1, unionBottom_ = -1;
};

} // namespace

bool BuildAssetRecords(const Manifest& manifest, PackageContents& contents, std::string& error) {
    // The builder keeps references to all three arguments and lives just for this call. On false,
    // error holds the message and contents may be partly filled.
    return AssetBuilder(manifest, contents, error).Build();
}

} // namespace packer
