#pragma once
// The skeleton layer's shared data: atlases and the skeleton data read from a skeleton's JSON text.
// Everything here is read-only once loaded, apart from the bone setup values that skeleton_bone_data_set
// changes for every instance of the sprite.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- atlas ---------------------------------------------------------------------------------------------

struct CSkAtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    int32_t texture = 0; // the texture id pages draw with; 0 when the image could not be made
    bool ownsTexture = false;
};

struct CSkAtlasRegion {
    std::string name;
    int32_t page = 0; // index into the atlas's pages
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t originalWidth = 0, originalHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t index = -1;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// Called for each page as it is read: sets the page's size and texture (the package's pending texture
// or the named file). Freeing an atlas whose pages own their textures frees them.
using SkPageTextureLoader = void (*)(CSkAtlasPage& page);
using SkPageTextureFreer = void (*)(CSkAtlasPage& page);

class CSkAtlas {
  public:
    ~CSkAtlas();
    // Reads the text; null with the reason in `error` when it is not an atlas (page textures already
    // made are freed then).
    static std::unique_ptr<CSkAtlas> Parse(const char* text, size_t length, SkPageTextureLoader loadTexture,
                                           SkPageTextureFreer freeTexture, std::string& error);
    const CSkAtlasRegion* FindRegion(const std::string& name) const;

    std::vector<CSkAtlasPage> pages;
    std::vector<CSkAtlasRegion> regions;
    SkPageTextureFreer freeTexture = nullptr;
};

// ---- attachments ---------------------------------------------------------------------------------------

enum SkAttachmentKind : int32_t {
    SK_ATTACHMENT_REGION = 0,
    SK_ATTACHMENT_BOUNDING_BOX = 1,
    SK_ATTACHMENT_MESH = 2,
    SK_ATTACHMENT_LINKED_MESH = 3,
    SK_ATTACHMENT_PATH = 4,
    SK_ATTACHMENT_OTHER = 5 // points and clipping: read, never drawn or tested
};

class CSkBone;

struct CSkAttachment {
    std::string name;
    SkAttachmentKind kind = SK_ATTACHMENT_REGION;
    // Region.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {}; // the corners around the bone: BL, UL, UR, BR
    float uvs[8] = {};
    int32_t texture = 0; // of the region's page
    // Bounding box and mesh: unweighted x, y pairs, or weighted runs (bone count, then bone index, x, y,
    // weight per bone) when `bones` is not empty.
    std::vector<float> vertices;
    std::vector<int32_t> bones;
    int32_t worldVerticesLength = 0;
    // Path: the vertices run in-handle, point, out-handle for every point of the bezier curves.
    bool closed = false;
    bool constantSpeed = true;
    std::vector<float> lengths; // the curves' lengths so far, one a point, used without constant speed
    // Mesh.
    std::vector<float> regionUVs;
    std::vector<uint16_t> triangles;

    // The region's corners from its placement and region size.
    void UpdateOffset(float regionWidth, float regionHeight, float originalWidth, float originalHeight,
                      float offsetX, float offsetY);
    void SetUVs(float u, float v, float u2, float v2, bool rotate);
    // Four x, y corners of a region in world space.
    void ComputeRegionWorldVertices(const CSkBone& bone, float out[8]) const;
    // worldVerticesLength values of a bounding box or mesh; `bones` are the skeleton's bones, `slotBone`
    // the slot's bone. A deform of DeformLength() values replaces unweighted vertices, or is added to
    // each weighted position.
    void ComputeWorldVertices(const std::vector<CSkBone>& skeletonBones, const CSkBone& slotBone, float* out,
                              const std::vector<float>* deform = nullptr) const;
    // The values a deform of this attachment holds: two per vertex, or per bone weight when weighted.
    size_t DeformLength() const { return bones.empty() ? vertices.size() : vertices.size() / 3 * 2; }
};

// ---- skeleton data ---------------------------------------------------------------------------------------

// What a bone takes of its parent's world transform.
enum SkTransformMode : uint8_t {
    SK_TRANSFORM_NORMAL,
    SK_TRANSFORM_ONLY_TRANSLATION,
    SK_TRANSFORM_NO_ROTATION_OR_REFLECTION,
    SK_TRANSFORM_NO_SCALE,
    SK_TRANSFORM_NO_SCALE_OR_REFLECTION
};

struct CSkBoneData {
    std::string name;
    int32_t index = 0;
    int32_t parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    SkTransformMode transformMode = SK_TRANSFORM_NORMAL;
};

// Turns one bone, or a parent and its child, so that the last one's tip points at (reaches) the target.
struct CSkIkConstraintData {
    std::string name;
    std::vector<int32_t> bones; // one or two; with two, the second is a child of the first
    int32_t target = 0;
    float mix = 1;
    int32_t bendDirection = 1; // 1 or -1
    int32_t order = 0;         // where it runs among the skeleton's constraints
};

// Moves the bones' world transforms towards the target's, each part by its own mix.
struct CSkTransformConstraintData {
    std::string name;
    std::vector<int32_t> bones;
    int32_t target = 0;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    int32_t order = 0;
};

// Moves and turns bones along the path attachment shown by a target slot.
enum SkPositionMode : uint8_t { SK_POSITION_FIXED, SK_POSITION_PERCENT };
enum SkSpacingMode : uint8_t { SK_SPACING_LENGTH, SK_SPACING_FIXED, SK_SPACING_PERCENT };
enum SkRotateMode : uint8_t { SK_ROTATE_TANGENT, SK_ROTATE_CHAIN, SK_ROTATE_CHAIN_SCALE };

struct CSkPathConstraintData {
    std::string name;
    std::vector<int32_t> bones;
    int32_t target = 0; // a slot
    SkPositionMode positionMode = SK_POSITION_PERCENT;
    SkSpacingMode spacingMode = SK_SPACING_LENGTH;
    SkRotateMode rotateMode = SK_ROTATE_TANGENT;
    float offsetRotation = 0, position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
    int32_t order = 0;
};

enum SkConstraintKind : uint8_t { SK_CONSTRAINT_IK, SK_CONSTRAINT_TRANSFORM, SK_CONSTRAINT_PATH };

// One constraint in the order the skeleton runs them: its kind and its index among those of its kind.
struct CSkConstraintStep {
    SkConstraintKind kind;
    int32_t index;
};

struct CSkSlotData {
    std::string name;
    int32_t index = 0;
    int32_t bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachmentName; // empty: none
    bool hasAttachment = false;
};

class CSkSkin {
  public:
    std::string name;
    void Add(int32_t slot, std::unique_ptr<CSkAttachment> attachment);
    CSkAttachment* Get(int32_t slot, const std::string& name) const;
    struct Entry {
        int32_t slot;
        std::unique_ptr<CSkAttachment> attachment;
    };
    std::vector<Entry> entries;
};

struct CSkEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;
};

// Curves of a timeline's keys: linear, stepped, or a bezier sampled at ten points.
struct CSkCurve {
    enum Type : uint8_t { LINEAR, STEPPED, BEZIER } type = LINEAR;
    float samples[18] = {}; // x, y of nine inner points
    float Percent(float t) const;
};

enum SkTimelineKind : uint8_t {
    SK_TIMELINE_ROTATE,
    SK_TIMELINE_TRANSLATE,
    SK_TIMELINE_SCALE,
    SK_TIMELINE_SHEAR,
    SK_TIMELINE_ATTACHMENT,
    SK_TIMELINE_COLOUR,
    SK_TIMELINE_DRAW_ORDER,
    SK_TIMELINE_DEFORM,
    // Constraint timelines: the target is the constraint's index among those of its kind.
    SK_TIMELINE_IK,            // mix, bend direction
    SK_TIMELINE_TRANSFORM,     // rotate, translate, scale and shear mixes
    SK_TIMELINE_PATH_POSITION, // position
    SK_TIMELINE_PATH_SPACING,  // spacing
    SK_TIMELINE_PATH_MIX       // rotate and translate mixes
};

struct CSkTimeline {
    SkTimelineKind kind = SK_TIMELINE_ROTATE;
    int32_t target = 0; // bone, slot or constraint index
    std::vector<float> times;
    // Per key: 1 (rotate, path position and spacing), 2 (translate, scale, shear, IK, path mix), 4 (colour,
    // transform).
    std::vector<float> values;
    std::vector<CSkCurve> curves;
    std::vector<std::string> names;           // attachment keys ("" for none)
    std::vector<std::vector<int32_t>> orders; // draw-order keys: slot indices in draw order, empty: setup
    // Deform keys: DeformLength() values each, for this attachment of the target slot; unweighted
    // vertices as positions, weighted ones as offsets.
    const CSkAttachment* attachment = nullptr;
};

struct CSkEvent {
    const CSkEventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct CSkAnimation {
    std::string name;
    float duration = 0;
    std::vector<CSkTimeline> timelines;
    std::vector<CSkEvent> events; // by time
};

class CSkSkeletonData {
  public:
    // Reads the skeleton JSON text (need not end in a zero byte); null with the reason in `error`.
    // Regions are looked up in the atlas; bone parents, slot bones and every index are checked before
    // anything uses them.
    static std::unique_ptr<CSkSkeletonData> Read(const char* text, size_t length, const CSkAtlas* atlas,
                                                 std::string& error);

    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    CSkSkin* FindSkin(const std::string& name) const;
    const CSkAnimation* FindAnimation(const std::string& name) const;
    const CSkEventData* FindEvent(const std::string& name) const;

    std::vector<CSkBoneData> bones;
    std::vector<int32_t> updateOrder; // bone indices, every parent before its children
    std::vector<CSkSlotData> slots;
    std::vector<CSkIkConstraintData> ikConstraints;
    std::vector<CSkTransformConstraintData> transformConstraints;
    std::vector<CSkPathConstraintData> pathConstraints;
    // Every constraint, in the order they run after the bones are posed: by their "order", and for equal
    // orders IK, then transform, then path constraints, each kind in text order.
    std::vector<CSkConstraintStep> constraintOrder;
    std::vector<std::unique_ptr<CSkSkin>> skins;
    CSkSkin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<CSkEventData>> events;
    std::vector<std::unique_ptr<CSkAnimation>> animations;
};
