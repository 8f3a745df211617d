/*
 * Loads skeletal sprites and runs a separate animated copy of the skeleton for each instance.
 * CSkeletonSprite reads the atlas first, with callbacks that make and free the page textures, and
 * then the skeleton data against that atlas. CSkeletonInstance borrows this data, so the sprite
 * must outlive it, and adds its own bones, animation state, bounds and attachments made at run
 * time. Pose turns a frame number into elapsed time, applies the animation, lets the instance's
 * event code adjust bones, and then computes world transforms and bounds. File-level variables
 * carry the pending page image into the atlas callback and the receiving instance into the
 * animation listener.
 */
#include "Animation/SkeletonAnimation_Class.h"

#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Data_Structures.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Graphics/Graphics_Texture.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/PNG_Decode.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Event.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Skeleton/Skeleton_Scramble.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Instance.h"

#include <cmath>
#include <cstring>

namespace {

// Pose raises sub-event 58 of this event type once the local pose is ready; AnimationListener
// raises 59 for each key event in an animation.
constexpr int32_t kOtherEvent = 7;
constexpr int32_t kAnimationUpdateEvent = 58;
constexpr int32_t kAnimationEvent = 59;

// The package's PNG bytes that the next atlas page takes as its image; empty when loading from files.
struct PendingTexture {
    // Borrowed from the constructor's caller, not owned. A non-null pointer is what makes
    // LoadPageTexture use these bytes instead of a file.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    int32_t width = 0, height = 0;
} s_Pending;

// A texture from encoded PNG bytes, let go of once decoded, before the texture is made; 0 when they do
// not decode.
int32_t TextureFromPng(const EncodedImage& encoded, int32_t& width, int32_t& height) {
    // The size is checked before decoding; a refused image becomes an empty one and takes the same
    // way out as one that does not decode.
    const bool refused = Image_RefusedForSize(encoded.bytes, encoded.size);
    const DecodedPng image = refused ? DecodedPng{} : PNG_DecodeImage(encoded.bytes, encoded.size);
    // Runs ahead of the failure return, so the encoded bytes are given back whether or not there
    // is an image.
    if (encoded.release) encoded.release();
    if (!image.block || image.width <= 0 || image.height <= 0) return 0;
    const size_t rowBytes = size_t(image.width) * 4;
    std::vector<uint8_t> rows; // only when the decoded rows lie apart
    // The texture call takes no pitch, so rows must touch. An image 3 pixels wide needs 12 bytes a
    // row; with a pitch of 16 each row is copied to close the 4-byte gap.
    if (size_t(image.pitch) != rowBytes) {
        rows.resize(rowBytes * size_t(image.height));
        for (int32_t y = 0; y < image.height; ++y)
            memcpy(rows.data() + size_t(y) * rowBytes, image.pixels + size_t(y) * size_t(image.pitch),
                   rowBytes);
    }
    width = image.width, height = image.height;
    const int32_t id =
        Texture_CreateFromPixels(rows.empty() ? image.pixels : rows.data(), image.width, image.height);
    // A failed creation is turned into 0, the "no texture" value that the page functions test for.
    return id < 0 ? 0 : id;
}

// A page image named by the atlas may only be a plain name below the read location: no absolute path and
// no step up, so a skeleton's files cannot reach other files.
bool IsSafePageName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // Goes through the name segment by segment. "a/../b" is refused at its second segment, while
    // "a..b" passes because only a whole segment equal to ".." counts. After the last segment,
    // start is one past the size, which ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Called by the atlas parser for each page. Package pages record the size the package states; file
// pages record the decoded size, and only if a texture was made.
void LoadPageTexture(CSkAtlasPage& page) {
    int32_t width = 0, height = 0;
    if (s_Pending.bytes) {
        page.texture = TextureFromPng({s_Pending.bytes, s_Pending.length}, width, height);
        page.width = s_Pending.width, page.height = s_Pending.height;
    } else if (IsSafePageName(page.name)) {
        int size = 0;
        void* bytes = LoadSave_ReadSaveOrBundleFile(page.name.c_str(), &size);
        if (!bytes) return;
        page.texture = TextureFromPng({static_cast<const uint8_t*>(bytes), uint32_t(size),
                                       [bytes] { MemoryManager_FreeAndGiveBack(bytes); }},
                                      width, height);
        if (page.texture) page.width = width, page.height = height;
    }
    // Decides who frees the texture: FreePageTexture lets go only of owned ones, so a page that
    // borrows a sprite's texture leaves it alone.
    page.ownsTexture = page.texture > 0;
}

void FreePageTexture(CSkAtlasPage& page) {
    if (page.ownsTexture && page.texture > 0) Texture_FreeSlot(page.texture);
    page.texture = 0;
    page.ownsTexture = false;
}

// A whole file from the save area, else the read location; empty when neither has it.
bool ReadWholeFile(const std::string& name, std::string& out) {
    int size = 0;
    void* bytes = LoadSave_ReadSaveOrBundleFile(name.c_str(), &size);
    if (!bytes) return false;
    out.assign(static_cast<const char*>(bytes), size_t(size));
    MemoryManager_Free(bytes);
    return true;
}

void AppendString(int32_t list, const std::string& text) {
    CDS_List* target = DS_GetList(list);
    if (!target) return;
    ScriptValue value;
    ValueSetUndefined(&value);
    ValueMakeString(&value, text.c_str());
    target->Add(&value);
    ValueFree(&value);
}

// A number the map holds under the key; false when the key is missing.
bool ReadMapReal(CDS_Map* map, const char* key, float& out) {
    ScriptValue name;
    ValueSetUndefined(&name);
    ValueMakeString(&name, key);
    CDS_MapElement* element = map->Find(&name);
    ValueFree(&name);
    // The output keeps its old value when the key is missing, which lets a script pass a map with
    // just the bone values it wants to change.
    if (!element) return false;
    out = static_cast<float>(ValueToReal(&element->value));
    return true;
}

// The instance that key events reach: the one posed or tested, else the one being drawn.
CInstance* s_EventInstance = nullptr;

// Passes key events on to the instance's event code through a map that exists only while the event
// runs. Other event types, and events with no instance to receive them, are ignored.
void AnimationListener(CSkAnimationState&, int32_t track, int32_t type, const CSkEvent* event, int32_t) {
    CInstance* instance = s_EventInstance ? s_EventInstance : g_CurrentDrawInstance;
    if (type != SK_EVENT_KEY || !event || !event->data || !instance) return;
    // A key without a string of its own falls back to the one set on the event's definition.
    const std::string& text = !event->stringValue.empty() ? event->stringValue : event->data->stringValue;
    // Each entry is a key, a number and a string; a null string marks the entry as a number.
    EventDataMap = CreateDsMap(5, "name", 0.0, event->data->name.c_str(), "track", double(track), nullptr,
                               "integer", double(event->intValue), nullptr, "float",
                               double(event->floatValue), nullptr, "string", 0.0, text.c_str());
    PerformEventForInstance(instance, instance, kOtherEvent, kAnimationEvent);
    {
        DsMutex_Lock lock;
        // The event code may already have destroyed the map, so it is looked up again under the
        // lock before it is destroyed here.
        if (DS_Maps.Get(EventDataMap)) DS_MapDestroy(EventDataMap);
    }
    EventDataMap = -1;
}

} // namespace

// Keeps the instance that was set before, so a pose made inside another instance's event hands the
// outer one back when the scope ends.
SkeletonEventScope::SkeletonEventScope(CInstance* instance) : previous(s_EventInstance) {
    s_EventInstance = instance;
}

SkeletonEventScope::~SkeletonEventScope() {
    s_EventInstance = previous;
}

// The rate that turns seconds into frames and back in all frame methods. Version 2 packages use
// the game timer; older ones use the room's speed, or 30 when no room is running.
int32_t Skeleton_FrameRate() {
    if (PackageIsVersion2) return static_cast<int32_t>(Timer_GetFPS(&GameTimer));
    return Run_Room ? Run_Room->speed : 30;
}

// ---- CSkeletonSprite
// -----------------------------------------------------------------------------------------

CSkeletonSprite::CSkeletonSprite(const uint8_t* jsonBytes, uint32_t jsonLength, uint32_t atlasLength,
                                 uint32_t textureLength, int32_t textureWidth, int32_t textureHeight) {
    // The block holds JSON, atlas text and PNG back to back: with 100 bytes of JSON and 40 of
    // atlas, the atlas starts at 100 and the PNG at 140. This must be set before Load, whose atlas
    // parsing calls LoadPageTexture.
    s_Pending = PendingTexture{jsonBytes + size_t(jsonLength) + atlasLength, textureLength, textureWidth,
                               textureHeight};
    // Unscrambling works in place and the caller's bytes are const, so both texts are copied
    // first.
    std::string json(reinterpret_cast<const char*>(jsonBytes), jsonLength);
    std::string atlasText(reinterpret_cast<const char*>(jsonBytes) + jsonLength, atlasLength);
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size());
    Load(json.data(), json.size(), atlasText.data(), atlasText.size(), false);
    // Cleared so that a skeleton loaded from files later does not pick up this package's image.
    s_Pending = PendingTexture{};
}

// Splits the path into directory and bare name: "skel/hero.json" gives "skel/" and "hero". The
// extension is cut from the name alone, so a dot in a directory does no harm. A null path counts
// as empty.
CSkeletonSprite::CSkeletonSprite(const char* path) {
    const std::string full = path ? path : "";
    const size_t separator = full.find_last_of("/\\");
    const std::string directory = separator == std::string::npos ? "" : full.substr(0, separator + 1);
    std::string name = separator == std::string::npos ? full : full.substr(separator + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.erase(dot);
    s_Pending = PendingTexture{};
    LoadFromFiles(directory, name);
}

CSkeletonSprite::~CSkeletonSprite() {
    Free();
}

// The atlas comes first because the skeleton data is read against it. If the atlas fails, the data
// is not read and stays null, and the error printed at the end is the atlas's.
void CSkeletonSprite::Load(const char* jsonText, size_t jsonLength, const char* atlasText, size_t atlasLength,
                           bool report) {
    atlas = CSkAtlas::Parse(atlasText, atlasLength, LoadPageTexture, FreePageTexture, lastError);
    if (atlas && report) {
        const CSkAtlasRegion& region = atlas->regions.front();
        const CSkAtlasPage& page = atlas->pages.front();
        DebugConsole->Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(), region.x,
                             region.y);
        DebugConsole->Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width,
                             page.height);
    }
    if (atlas) skeletonData = CSkSkeletonData::Read(jsonText, jsonLength, atlas.get(), lastError);
    if (report && skeletonData && skeletonData->defaultSkin)
        DebugConsole->Output("Default skin name: %s\n", skeletonData->defaultSkin->name.c_str());
    if (!skeletonData) DebugConsole->Output("Error: %s\n", lastError.c_str());
}

bool CSkeletonSprite::LoadFromFiles(const std::string& directory, const std::string& name) {
    std::string atlasText, json;
    const bool atlasRead = ReadWholeFile(directory + name + ".atlas", atlasText);
    const bool jsonRead = ReadWholeFile(directory + name + ".json", json);
    if (!atlasRead || !jsonRead) return false;
    Load(json.data(), json.size(), atlasText.data(), atlasText.size(), true);
    return IsValid();
}

void CSkeletonSprite::Free() {
    // Released before the atlas, because the skeleton data was read against the atlas and its
    // regions.
    skeletonData.reset();
    atlas.reset(); // frees the page textures it made
}

void CSkeletonSprite::AnimationList(int32_t list) const {
    if (!skeletonData) return;
    for (const auto& animation : skeletonData->animations)
        AppendString(list, animation->name);
}

void CSkeletonSprite::SkinList(int32_t list) const {
    if (!skeletonData) return;
    for (const auto& skin : skeletonData->skins)
        AppendString(list, skin->name);
}

// Adds one map per slot. The list receives only the map's number, and nothing here destroys the
// maps, so they live on after the call.
void CSkeletonSprite::SlotData(int32_t list) const {
    if (!skeletonData || !DS_GetList(list)) return;
    for (const CSkSlotData& slot : skeletonData->slots) {
        const std::string& bone = skeletonData->bones[size_t(slot.bone)].name;
        const int32_t map =
            CreateDsMap(3, "name", 0.0, slot.name.c_str(), "bone", 0.0, bone.c_str(), "attachment", 0.0,
                        slot.hasAttachment ? slot.attachmentName.c_str() : "(none)");
        ScriptValue value;
        ValueSetReal(&value, map);
        DS_GetList(list)->Add(&value);
    }
}

// ---- CSkeletonInstance: life
// -----------------------------------------------------------------------------------

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite) {
    // Without a loaded sprite the instance stays empty, with a null skeleton and state; the other
    // methods test for that and do nothing or return zero, false or empty text.
    if (sprite && sprite->skeletonData) Init(sprite->skeletonData.get());
}

void CSkeletonInstance::Init(const CSkSkeletonData* data) {
    // Room y grows downwards for every pose, also one made for a collision test before anything is drawn.
    SkBone_SetYDown(true);
    // Borrowed from the sprite, not copied.
    skeletonData = data;
    skeleton = std::make_unique<CSkSkeleton>(data);
    // The root's setup scale is kept because Pose overwrites the root's scale on each change. With
    // a base of 0.5, an instance scale of 2 gives a root scale of 1.
    baseXScale = skeleton->RootBone()->scaleX;
    baseYScale = skeleton->RootBone()->scaleY;
    stateData = std::make_unique<CSkAnimationStateData>(data);
    // The state holds a pointer to stateData, which therefore has to be made first.
    state = std::make_unique<CSkAnimationState>(stateData.get());
    state->rendererObject = this;
    state->listener = AnimationListener;
    if (!data->animations.empty()) {
        if (const CSkAnimation* first = data->FindAnimation(data->animations.front()->name)) {
            currentAnimation = first;
            lastFrame = 0;
            state->SetAnimation(0, first, true);
        }
    }
    // The skin is set before the setup pose, which takes the slots' attachments from it.
    if (data->defaultSkin) skeleton->SetSkinByName(data->defaultSkin->name);
    skeleton->SetSlotsToSetupPose();
    // The setup pose's polygons, so that the box of an instance not yet posed is known.
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton, true);
}

// Builds a new skeleton and state through Init instead of copying members, since those hold
// pointers into the source's own objects. Of the running animations only track 0's is carried
// over.
CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance& source) {
    if (!source.skeletonData) return;
    Init(source.skeletonData);
    if (!source.state || !source.skeleton) return;
    if (const CSkTrackEntry* entry = source.state->Track(0); entry && entry->animation)
        SetAnimation(entry->animation->name.c_str(), 0);
    if (source.skeleton->skin) skeleton->SetSkinByName(source.skeleton->skin->name);
    skeleton->SetSlotsToSetupPose();
    // Attachments made at run time are made anew here, before the slots are filled: the loop below
    // finds them by name in this instance's own list, so no slot points into the source.
    for (size_t i = 0; i < source.createdAttachments.size(); ++i) {
        const CSkAttachment& made = *source.createdAttachments[i];
        const CSkAtlas& madeAtlas = *source.createdAtlases[i];
        const CSkAtlasRegion& region = madeAtlas.regions.front();
        CreateRegionAttachment(made.name.c_str(), madeAtlas.pages.front().name.c_str(),
                               madeAtlas.pages.front().texture, float(region.width), float(region.height),
                               region.u, region.v, region.u2, region.v2, made.x, made.y, made.scaleX,
                               made.scaleY, made.rotation);
    }
    // An empty slot in the source passes null, which clears the slot here, even if the setup pose
    // had put something in it.
    for (const CSkSlot& slot : source.skeleton->slots)
        SetAttachment(slot.data->name.c_str(), slot.attachment ? slot.attachment->name.c_str() : nullptr,
                      false);
    stateData->mixes = source.stateData->mixes;
    drawCollision = source.drawCollision;
    const CSkBone& root = *source.skeleton->bones.data();
    Pose(source.lastFrame, source.skeleton->x, source.skeleton->y, root.scaleX, root.scaleY, root.rotation,
         nullptr);
    dirty = false;
}

CSkeletonInstance::~CSkeletonInstance() = default;

// ---- pose and frames
// ----------------------------------------------------------------------------------------

void CSkeletonInstance::Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance) {
    if (!skeleton) return;
    // The root gets only the size of the scale; its sign becomes a flip further down. With a base
    // of 1, an xscale of -2 gives sx = 2 and flipX true.
    const float sx = std::fabs(xscale * baseXScale), sy = std::fabs(yscale * baseYScale);
    CSkBone& root = *skeleton->RootBone();
    const bool unchanged = !dirty && frame == lastFrame && skeleton->x == x && skeleton->y == y &&
                           root.scaleX == sx && root.scaleY == sy && root.rotation == angle;
    // Asking again for the same pose costs nothing. With an instance given, the work goes on
    // without advancing the animation, because the update event and the bone changes it may make
    // are still due.
    if (unchanged && !instance) return;
    // In force before the state advances, so that key events raised on the way reach this
    // instance; without one, the receiver already set stays.
    SkeletonEventScope events(instance ? instance : s_EventInstance);
    if (!unchanged) {
        const int32_t n = GetFrameCount(0);
        if (n > 0 && currentAnimation) {
            int32_t f = frame % n;
            const int32_t p = lastFrame % n;
            // Sees the step from the last frame back to the first as going forward. With n = 10
            // and the last frame 9, frame 0 becomes 10 and time moves on by a tenth of the
            // duration instead of back by nine tenths. A smaller step back, such as 9 to 5, stays
            // negative.
            if (p - f >= n - 1) f += n;
            const float delta = (float(f - p) / float(n)) * currentAnimation->duration;
            state->Update(delta);
            state->Apply(*skeleton);
        }
        // Stored unwrapped, since the unchanged test compares it with the caller's frame; the
        // modulo is taken only where the step is worked out.
        lastFrame = frame;
        skeleton->x = x, skeleton->y = y;
        skeleton->flipX = xscale * baseXScale < 0;
        skeleton->flipY = yscale * baseYScale < 0;
        // Written after Apply, so the caller's scale and angle replace anything the animation put
        // on the root.
        root.scaleX = sx, root.scaleY = sy, root.rotation = angle;
        dirty = false;
    }
    // Raised between the local pose and the world transform, so bone values that the event code
    // sets through BoneStateSet count in this very frame.
    if (instance) PerformEventForInstance(instance, instance, kOtherEvent, kAnimationUpdateEvent);
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton, true);
}

// Duration times frame rate, rounded to the nearest whole: 0.99 seconds at 30 a second is 29.7 and
// gives 30. A track without an animation has 0 frames.
int32_t CSkeletonInstance::GetFrameCount(int32_t track) const {
    const CSkTrackEntry* entry = state ? state->Track(track) : nullptr;
    if (!entry || !entry->animation) return 0;
    return static_cast<int32_t>(entry->animation->duration * float(Skeleton_FrameRate()) + 0.5f);
}

double CSkeletonInstance::GetFrame(int32_t track) const {
    const CSkTrackEntry* entry = state ? state->Track(track) : nullptr;
    const int32_t rate = Skeleton_FrameRate();
    if (!entry || !entry->animation || rate < 1) return 0;
    // A looping track's time may run past the duration, so the frame is wrapped: 2.5 seconds into
    // a 2-second animation at 30 a second is 75, wrapped by 60 to 15.
    return WrapFloat(entry->time * float(rate), entry->animation->duration * float(rate));
}

void CSkeletonInstance::SetFrame(int32_t track, float frame) {
    CSkTrackEntry* entry = state ? state->Track(track) : nullptr;
    const int32_t rate = Skeleton_FrameRate();
    if (!entry || !entry->animation || rate <= 0) return;
    // The reverse of GetFrame: frame 75 of a 60-frame animation at 30 a second wraps to 15 and
    // sets the time to 0.5 seconds.
    entry->time = WrapFloat(frame, entry->animation->duration * float(rate)) / float(rate);
    // The track's time changed without the frame number changing, so the next Pose must not take
    // its shortcut.
    dirty = true;
}

// ---- animation, skin and attachments
// --------------------------------------------------------------------------

void CSkeletonInstance::SetAnimation(const char* name, int32_t track) {
    if (!skeletonData || !state) return;
    std::string wanted;
    if (name) {
        wanted = name;
    } else {
        // A null name stands for the first animation, and only on track 0; on other tracks it
        // changes nothing.
        if (track != 0 || skeletonData->animations.empty()) return;
        wanted = skeletonData->animations.front()->name;
    }
    const CSkAnimation* animation = skeletonData->FindAnimation(wanted);
    // An unknown name leaves the track playing what it had.
    if (!animation) return;
    // Track 0 is the one whose frames Pose counts, so the frame counter and the animation whose
    // duration scales each step follow it. Other tracks leave both alone.
    if (track == 0) {
        lastFrame = 0;
        currentAnimation = animation;
    }
    state->SetAnimation(track, animation, true);
}

void CSkeletonInstance::SetTrack0Animation(const char* name) {
    SetAnimation(name, 0);
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    if (state && track >= 0 && track < state->TrackCount()) state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    if (stateData && from && to) stateData->SetMixByName(from, to, duration);
}

std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const {
    const CSkTrackEntry* entry = state ? state->Track(track) : nullptr;
    return entry && entry->animation ? entry->animation->name : "";
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
    const CSkAnimation* animation = skeletonData && name ? skeletonData->FindAnimation(name) : nullptr;
    if (!animation) {
        DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return animation->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const {
    const CSkAnimation* animation = skeletonData && name ? skeletonData->FindAnimation(name) : nullptr;
    if (!animation) {
        DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    // The same rounding as in GetFrameCount, so both give the same count for one animation.
    return static_cast<int32_t>(animation->duration * float(Skeleton_FrameRate()) + 0.5f);
}

// A null name selects the default skin; without one the current skin stays. Either way the slots
// go back to their setup attachments, which undoes earlier SetAttachment calls.
void CSkeletonInstance::SetSkin(const char* name) {
    if (!skeleton) return;
    const char* wanted =
        name ? name : (skeletonData->defaultSkin ? skeletonData->defaultSkin->name.c_str() : nullptr);
    if (wanted) skeleton->SetSkinByName(wanted);
    skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const {
    return skeleton && skeleton->skin ? skeleton->skin->name : "";
}

// When several attachments share a name, the one made first is returned.
const CSkAttachment* CSkeletonInstance::FindCreated(const std::string& name) const {
    for (const auto& attachment : createdAttachments)
        if (attachment->name == name) return attachment.get();
    return nullptr;
}

// Looks in the current skin first, then in the other skins, then among the attachments made at run
// time; createdOnly skips the skins. A null name empties the slot, and a name found nowhere leaves
// it as it was.
void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachmentName, bool createdOnly) {
    CSkSlot* slot = skeleton && slotName ? skeleton->FindSlot(slotName) : nullptr;
    if (!slot) return;
    if (!attachmentName) {
        slot->attachment = nullptr;
        return;
    }
    const int32_t slotIndex = skeleton->FindSlotIndex(slotName);
    if (!createdOnly) {
        CSkAttachment* found = skeleton->skin ? skeleton->skin->Get(slotIndex, attachmentName) : nullptr;
        for (size_t i = 0; !found && i < skeletonData->skins.size(); ++i)
            if (skeletonData->skins[i].get() != skeleton->skin)
                found = skeletonData->skins[i]->Get(slotIndex, attachmentName);
        if (found) {
            slot->attachment = found;
            return;
        }
    }
    if (const CSkAttachment* made = FindCreated(attachmentName))
        slot->attachment = const_cast<CSkAttachment*>(made);
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slotName) const {
    const CSkSlot* slot = skeleton && slotName ? skeleton->FindSlot(slotName) : nullptr;
    return slot && slot->attachment ? slot->attachment->name : "";
}

// Returns the caller's own pointer as a sign of success, not a stored string, so the result lives
// only as long as the argument.
const char* CSkeletonInstance::FindAttachment(const char* slotName, const char* attachmentName) const {
    if (!skeletonData || !slotName || !attachmentName) return nullptr;
    const int32_t slot = skeletonData->FindSlot(slotName);
    for (const auto& skin : skeletonData->skins)
        if (skin->Get(slot, attachmentName)) return attachmentName;
    return FindCreated(attachmentName) ? attachmentName : nullptr;
}

bool CSkeletonInstance::SetAttachmentFromSprite(const char* name, int32_t spriteIndex, int32_t frame, float x,
                                                float y, float xscale, float yscale, float rotation) {
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite) return false;
    if (sprite->pageEntries.empty() || sprite->frameCount <= 0) {
        ErrorConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                             sprite->name ? sprite->name : "");
        return false;
    }
    // The frame is wrapped first, so a number past the last frame still finds an entry.
    const TexturePageEntry* entry = sprite->GetPageEntry(sprite->WrapFrame(frame));
    const TextureSlot* texture = entry ? Texture_GetSlot(entry->texture) : nullptr;
    if (!entry || !texture || texture->width <= 0 || texture->height <= 0) return false;
    // Held as floats so that the divisions below keep their fractions: an entry at x 64 and 32
    // wide on a 256-wide page gives u = 0.25 and u2 = 0.375.
    const float w = texture->width, h = texture->height;
    CreateRegionAttachment(name, sprite->name ? sprite->name : "", entry->texture, entry->width,
                           entry->height, entry->x / w, entry->y / h, (entry->x + entry->width) / w,
                           (entry->y + entry->height) / h, x - entry->xOffset, y - entry->yOffset, xscale,
                           yscale, rotation);
    return true;
}

void CSkeletonInstance::CreateRegionAttachment(const char* name, const char* pageName, int32_t texture,
                                               float width, float height, float u, float v, float u2,
                                               float v2, float x, float y, float xscale, float yscale,
                                               float rotation) {
    if (!skeletonData || !name) return;
    auto atlas = std::make_unique<CSkAtlas>(); // its page points at a sprite's texture and never frees it
    const TextureSlot* slot = Texture_GetSlot(texture);
    // The page keeps the texture's number even when no slot is found for it; its size is then
    // recorded as 0 x 0. The final false marks the texture as not owned.
    atlas->pages.push_back(CSkAtlasPage{pageName ? pageName : "", slot ? slot->width : 0,
                                        slot ? slot->height : 0, texture, false});
    CSkAtlasRegion region;
    region.name = name;
    region.width = region.originalWidth = static_cast<int32_t>(width);
    region.height = region.originalHeight = static_cast<int32_t>(height);
    region.u = u, region.v = v, region.u2 = u2, region.v2 = v2;
    atlas->regions.push_back(region);
    auto attachment = std::make_unique<CSkAttachment>();
    attachment->name = name;
    attachment->kind = SK_ATTACHMENT_REGION;
    attachment->texture = texture;
    attachment->x = x, attachment->y = y, attachment->scaleX = xscale, attachment->scaleY = yscale;
    attachment->rotation = rotation;
    attachment->width = width, attachment->height = height;
    attachment->SetUVs(u, v, u2, v2, false);
    // Comes after position, scale, rotation and size are set, as the corner offsets depend on
    // them. The original size equals the region's size and the offsets are 0, so no trimmed border
    // is added.
    attachment->UpdateOffset(width, height, width, height, 0, 0);
    // Both lists grow together: attachment i belongs to atlas i, and the copy constructor relies
    // on that pairing.
    createdAttachments.push_back(std::move(attachment));
    createdAtlases.push_back(std::move(atlas));
}

// ---- bones
// ------------------------------------------------------------------------------------------------------

namespace {

CDS_Map* ClearedMap(int32_t id) {
    CDS_Map* map = DS_Maps.Get(id);
    if (map) map->Clear();
    return map;
}

// The caller must already hold DsMutex_Lock, as both bone getters do.
void Put(int32_t map, const char* key, double number) {
    DS_MapAddDoubleLocked(map, key, number);
}

// The local values bone data and bone state share, under the maps' keys.
template <typename Bone> void PutLocal(int32_t map, const Bone& bone) {
    Put(map, "x", bone.x);
    Put(map, "y", bone.y);
    Put(map, "angle", bone.rotation);
    Put(map, "xscale", bone.scaleX);
    Put(map, "yscale", bone.scaleY);
}

// Keys the map lacks leave the bone's values untouched.
template <typename Bone> void ReadLocal(CDS_Map* map, Bone& bone) {
    ReadMapReal(map, "x", bone.x);
    ReadMapReal(map, "y", bone.y);
    ReadMapReal(map, "angle", bone.rotation);
    ReadMapReal(map, "xscale", bone.scaleX);
    ReadMapReal(map, "yscale", bone.scaleY);
}

} // namespace

// Gives the setup values from the sprite's data, not the current pose. The bone and the map are
// checked before the map is cleared, so a failed call leaves its contents alone.
bool CSkeletonInstance::BoneDataGet(const char* boneName, int32_t mapId) const {
    const int32_t index = skeletonData && boneName ? skeletonData->FindBone(boneName) : -1;
    DsMutex_Lock lock;
    if (index < 0 || !DS_Maps.Get(mapId)) return false;
    ClearedMap(mapId);
    const CSkBoneData& bone = skeletonData->bones[size_t(index)];
    Put(mapId, "length", bone.length);
    PutLocal(mapId, bone);
    // A root bone has no parent, so its map gets no "parent" key.
    if (bone.parent >= 0)
        DS_MapAddStringLocked(mapId, "parent", skeletonData->bones[size_t(bone.parent)].name.c_str());
    return true;
}

// The world values are those of the last world transform; nothing is recomputed here, so local
// values changed since then are not yet reflected in them.
bool CSkeletonInstance::BoneStateGet(const char* boneName, int32_t mapId) const {
    const CSkBone* bone = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    DsMutex_Lock lock;
    if (!bone || !DS_Maps.Get(mapId)) return false;
    ClearedMap(mapId);
    PutLocal(mapId, *bone);
    Put(mapId, "worldX", bone->worldX);
    Put(mapId, "worldY", bone->worldY);
    Put(mapId, "worldAngleX", bone->WorldRotationX());
    Put(mapId, "worldAngleY", bone->WorldRotationY());
    Put(mapId, "worldScaleX", bone->WorldScaleX());
    Put(mapId, "worldScaleY", bone->WorldScaleY());
    Put(mapId, "appliedAngle", bone->appliedRotation);
    Put(mapId, "worldSignX", bone->worldSignX);
    Put(mapId, "worldSignY", bone->worldSignY);
    if (bone->parent >= 0)
        DS_MapAddStringLocked(mapId, "parent", skeleton->bones[size_t(bone->parent)].data->name.c_str());
    return true;
}

bool CSkeletonInstance::BoneDataSet(const char* boneName, int32_t mapId) {
    const int32_t index = skeletonData && boneName ? skeletonData->FindBone(boneName) : -1;
    // Held until the last value is read, so another thread cannot destroy the map in between.
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(mapId);
    if (index < 0 || !map) return false;
    // The setup values are the sprite's, shared by every instance that shows it.
    auto& bone = const_cast<CSkBoneData&>(skeletonData->bones[size_t(index)]);
    ReadMapReal(map, "length", bone.length);
    ReadLocal(map, bone);
    return true;
}

// Reads only the five local values. World values in the map are ignored, since the next
// UpdateWorldTransform works them out anew from the local ones.
bool CSkeletonInstance::BoneStateSet(const char* boneName, int32_t mapId) {
    CSkBone* bone = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(mapId);
    if (!bone || !map) return false;
    ReadLocal(map, *bone);
    return true;
}

// ---- bounds
// -----------------------------------------------------------------------------------------------------

bool CSkeletonInstance::GetBoundingBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom,
                                       int32_t frame, float x, float y, float xscale, float yscale,
                                       float angle) {
    // Without bounding polygons there is no box: the outputs stay untouched and no pose is made.
    if (bounds.Count() == 0) return false;
    // No instance is passed, so measuring does not raise the animation update event.
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // Adding a half before the cast rounds positive coordinates to the nearest pixel: 10.4 becomes
    // 10 and 10.6 becomes 11.
    left = static_cast<int32_t>(bounds.minX + 0.5f);
    top = static_cast<int32_t>(bounds.minY + 0.5f);
    right = static_cast<int32_t>(bounds.maxX + 0.5f);
    bottom = static_cast<int32_t>(bounds.maxY + 0.5f);
    return true;
}

// Measures the skeleton as it stands, without advancing the animation, and gives unrounded values,
// unlike GetBoundingBox.
bool CSkeletonInstance::GetMinMax(float& minX, float& minY, float& maxX, float& maxY) {
    if (!skeleton || bounds.Count() == 0) return false;
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton, true);
    minX = bounds.minX, minY = bounds.minY, maxX = bounds.maxX, maxY = bounds.maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds() {
    if (!skeleton) return 0;
    // Collected anew before counting, because a changed attachment can add or remove a bounding
    // box.
    bounds.Update(*skeleton, true);
    return bounds.Count();
}

bool CSkeletonInstance::GetBounds(int32_t index, std::string& name, int32_t& pointCount,
                                  std::vector<float>& points) {
    if (!skeleton || index < 0 || index >= bounds.Count()) return false;
    name = bounds.boxes[size_t(index)]->name;
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton, true);
    // The update may have shortened the list, so the index that passed above is tested again
    // before it is used.
    if (index >= bounds.Count()) return false;
    points = bounds.polygons[size_t(index)];
    // The points are a flat run of x and y values, so 8 floats make 4 points.
    pointCount = static_cast<int32_t>(points.size() / 2);
    return true;
}
