/*
 * Keeps the cameras that decide which part of the room is drawn, and hands their matrices to the
 * graphics layer. A view rectangle and angle become view and projection matrices, whose setters
 * also renew the inverses and the product; Apply then works back from those matrices to the
 * rectangle it reports. The manager owns the cameras in a list ordered by id, with a slot cache of
 * plain pointers that must be refreshed when cameras go. The default camera is driven by
 * rectangles, with recent orthographic results kept in a global cache.
 */
#include "Graphics/Graphics_Camera.h"

#include "Buffer/IBuffer.h"
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Graphics/Graphics_Support.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Event.h"
#include "Run/Run_Room.h"
#include "Script/Script_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;
// Entries are whole cameras used as records: the rectangle and angle are the key, and target holds
// the frame of last use, or -1 for a free entry.
CCamera g_CameraMatrixCache[CAMERA_MATRIX_CACHE_SIZE];

namespace {

constexpr double kDegreesToRadians = 0.01745329238474369;
constexpr float kFullTurn = 6.2831854820251465f;
// Bytes of one saved camera after its present flag: id, 96 matrix floats, 9 floats, 6 words.
constexpr int32_t kSavedCameraBytes = 4 * (1 + 96 + 9 + 6);

// Copying the input first gives out a defined content even if the inversion writes nothing.
void Inverted(float* out, const float* in) {
    memcpy(out, in, 16 * sizeof(float));
    Matrix_Inverse(out, in);
}

// With these elements zero, the projection merely scales and shifts along the axes and depth does
// not affect w. The two view elements being zero means that x and y do not change depth, so a
// camera turned about the z axis still passes.
bool IsOrthoPair(const float* proj, const float* view) {
    for (int i : {11, 4, 8, 1, 9, 2, 6})
        if (proj[i] != 0.0f) return false;
    return view[2] == 0.0f && view[6] == 0.0f;
}

// (x, y, 0, 1) through the matrix, as row vector.
void MapPoint(const float* m, float x, float y, float* out) {
    // There is no division by w, so this suits affine matrices; Apply calls it just for
    // projections whose element 11 is 0.
    for (int column = 0; column < 3; ++column)
        out[column] = x * m[column] + y * m[4 + column] + m[12 + column];
}

float Distance(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    const float squared = dx * dx + dy * dy + dz * dz;
    // A NaN fails the comparison too and yields 0.
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

// Angle 0 gives (0, 1, 0) and angle 90 gives (-1, 0, 0), up to rounding.
void UpVector(float angle, float* up) {
    const double r = -static_cast<double>(angle) * kDegreesToRadians;
    up[0] = static_cast<float>(std::sin(r));
    up[1] = static_cast<float>(std::cos(r));
    up[2] = 0.0f;
}

float RoomExtent(bool horizontal) {
    // Without a room the extent is 1, so callers still get a positive size.
    if (!Run_Room) return 1.0f;
    return static_cast<float>(horizontal ? Run_Room->width : Run_Room->height);
}

void WriteF32(IBuffer* buffer, float value) {
    ScriptValue v;
    ValueSetReal(&v, value);
    buffer->Write(BUFFER_F32, &v);
}
void WriteS32(IBuffer* buffer, int32_t value) {
    ScriptValue v;
    ValueSetReal(&v, value);
    buffer->Write(BUFFER_S32, &v);
}
// out is written on success alone, so a failed read leaves the caller's value as it was.
bool ReadNumber(IBuffer* buffer, int32_t type, double& out) {
    ScriptValue v;
    ValueSetReal(&v, 0);
    if (buffer->Read(type, &v) != BUFFER_OK) return false;
    out = ValueToReal(&v);
    return true;
}
bool ReadF32(IBuffer* buffer, float& out) {
    double value;
    if (!ReadNumber(buffer, BUFFER_F32, value)) return false;
    out = static_cast<float>(value);
    return true;
}
bool ReadS32(IBuffer* buffer, int32_t& out) {
    double value;
    if (!ReadNumber(buffer, BUFFER_S32, value)) return false;
    out = static_cast<int32_t>(value);
    return true;
}

int32_t BytesLeft(const IBuffer* buffer) {
    return buffer->size - buffer->position;
}

// Neighbouring floats near 1 lie further apart than 1e-10, so for ordinary coordinates this is an
// exact match. Slack exists just for values very near 0.
bool Close(float a, float b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= 1e-10;
}

} // namespace

// ---- following -------------------------------------------------------------------------------------

CInstance* View_FindTarget(int32_t target) {
    // Negative means no target, values from INSTANCE_ID_BASE up name one instance, and those
    // between are object indexes, for which the first live instance in the family list is taken.
    if (target < 0) return nullptr;
    if (target >= INSTANCE_ID_BASE) {
        CInstance* instance = InstanceById(target);
        return Instance_IsLive(instance) ? instance : nullptr;
    }
    CObject* object = ObjectByIndex(target);
    if (!object) return nullptr;
    for (auto* node = object->familyInstances.head; node; node = node->next)
        if (Instance_IsLive(node->item)) return node->item;
    return nullptr;
}

float View_Follow(float position, float size, float border, float speed, float target, float roomSize) {
    // Finds the wanted position first, limits it to the room, then limits the step. With position
    // 0, size 640, border 100, target 700 and room 1000, the goal is 700 + 100 - 640 = 160; speed
    // 4 moves to 4, while speed -1 jumps to 160.
    float x = position;
    // Borders that meet or overlap leave no free zone between them, so the target is centred.
    if (2 * border >= size)
        x = target - size / 2;
    else if (position > target - border)
        x = target - border;
    else if (target + border > position + size)
        x = target + border - size;
    if (x < 0) x = 0;
    // Runs after the check against 0, so the far edge wins when the view is larger than the room:
    // size 640 in a room of 500 gives -140.
    if (x + size > roomSize) x = roomSize - size;
    // A negative speed means no limit, and 0 holds the view still.
    if (speed >= 0) {
        if (position > x && position - x > speed) x = position - speed;
        if (x > position && x - position > speed) x = position + speed;
    }
    return x;
}

// ---- CCamera ---------------------------------------------------------------------------------------

CCamera::CCamera() {
    Matrix_Identity(projMat);
    Matrix_Identity(viewMat);
    // The product and its inverse stay zero until a matrix setter runs, although view and
    // projection start as identity.
    memset(viewProjMat, 0, sizeof viewProjMat);
    Matrix_Identity(invProjMat);
    Matrix_Identity(invViewMat);
    memset(invViewProjMat, 0, sizeof invViewProjMat);
}

// Matrices should be changed through this and SetViewMat; writing projMat alone would leave its
// inverse, the product and the orthographic flag stale.
void CCamera::SetProjMat(const float* m) {
    memcpy(projMat, m, sizeof projMat);
    Inverted(invProjMat, projMat);
    CombineMatrices();
}

void CCamera::SetViewMat(const float* m) {
    memcpy(viewMat, m, sizeof viewMat);
    Inverted(invViewMat, viewMat);
    CombineMatrices();
}

void CCamera::CombineMatrices() {
    // Points are row vectors here, so the view comes first in the product.
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    Inverted(invViewProjMat, viewProjMat);
    orthographic = IsOrthoPair(projMat, viewMat) ? 1 : 0;
}

// Centres the camera on (cx, cy), looking along z from -16000. The depth range of 1 to 32000 then
// covers z from -15999 to 16000.
void CCamera::BuildOrthoFromView(float cx, float cy) {
    float up[3], view[16], projection[16];
    UpVector(angle, up);
    const float eye[3] = {cx, cy, -16000.0f}, at[3] = {cx, cy, 0.0f};
    Matrix_BuildLookAt(view, eye, at, up);
    Matrix_BuildOrtho(projection, viewWidth, viewHeight, 1.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    // The matrices now match the rectangle, so Apply and Update need not build them again.
    autoRebuild = 0;
}

void CCamera::BuildPerspectiveFromView(float cx, float cy) {
    float up[3], view[16], projection[16];
    UpVector(angle, up);
    // The eye stands back by the view's width, so the distance grows with the area to be shown.
    const float eye[3] = {cx, cy, -viewWidth}, at[3] = {cx, cy, 0.0f};
    Matrix_BuildLookAt(view, eye, at, up);
    // The second size carries the aspect with its sign turned: 640 by 480 gives -0.75. viewWidth
    // must not be 0.
    Matrix_BuildPerspective(projection, 1.0f, -viewHeight / viewWidth, 1.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    autoRebuild = 0;
}

void CCamera::Rebuild(float cx, float cy) {
    // The present projection decides the kind, so a camera given a perspective matrix stays
    // perspective when its rectangle changes.
    if (projMat[11] == 0.0f)
        BuildOrthoFromView(cx, cy);
    else
        BuildPerspectiveFromView(cx, cy);
}

void CCamera::Apply() {
    if (autoRebuild) Rebuild(viewX + viewWidth / 2, viewY + viewHeight / 2);
    // These values stand for a perspective camera, which reports the whole room, unturned, as its
    // view rectangle.
    float x = 0, y = 0, width = RoomExtent(true), height = RoomExtent(false), turn = 0;
    if (projMat[11] == 0.0f) {
        float left[3], right[3], top[3], bottom[3];
        // Takes the midpoints of the four clip-space edges back to the room. Distances between
        // opposite midpoints give width and height whatever the camera's turn.
        MapPoint(invViewProjMat, -1, 0, left);
        MapPoint(invViewProjMat, 1, 0, right);
        MapPoint(invViewProjMat, 0, -1, bottom);
        MapPoint(invViewProjMat, 0, 1, top);
        width = Distance(right, left);
        height = Distance(top, bottom);
        // Elements 12 and 13 of the inverse view are the eye's position, which is the centre of
        // the view, so half the size is taken off.
        x = invViewMat[12] - width / 2;
        y = invViewMat[13] - height / 2;
        float direction[3] = {top[0] - bottom[0], top[1] - bottom[1], top[2] - bottom[2]};
        Vec3_Normalize(direction);
        // Rounding can put the cosine just outside -1..1, where acos has no answer.
        float radians = std::acos(std::clamp(direction[1], -1.0f, 1.0f));
        // acos covers half a turn; the sign of x picks the other half. An up direction of (-1, 0)
        // gives a quarter turn from acos, then 270 degrees.
        if (direction[0] < 0) radians = kFullTurn - radians;
        turn = radians / kFullTurn * 360.0f;
    }
    Graphics_SetViewRect(x, y, width, height, turn);
    Graphics_SetMatrix(MATRIX_VIEW, viewMat);
    float flipped[16];
    memcpy(flipped, projMat, sizeof flipped);
    // Negates the column that produces clip-space y, on a copy, so projMat and the matrices
    // derived from it keep their own orientation.
    for (int row = 0; row < 4; ++row)
        flipped[4 * row + 1] = -flipped[4 * row + 1];
    Graphics_SetMatrix(MATRIX_PROJECTION, flipped);
}

void CCamera::Update() {
    // An update script replaces following altogether; the target is looked up just when no script
    // is set.
    if (updateScript != -1) {
        RunScript(updateScript);
    } else if (CInstance* instance = View_FindTarget(target)) {
        if (instance->bboxDirty) instance->Compute_BoundingBox(true);
        // The instance's position is floored, so its fractional movement does not shift the view's
        // goal.
        viewX = View_Follow(viewX, viewWidth, borderX, speedX, std::floor(instance->x), RoomExtent(true));
        viewY = View_Follow(viewY, viewHeight, borderY, speedY, std::floor(instance->y), RoomExtent(false));
        Rebuild(viewX + viewWidth / 2, viewY + viewHeight / 2);
    }
    // Rebuild clears the flag, so after following this does nothing; it serves a camera whose
    // script or other code asked for a rebuild.
    if (autoRebuild) Rebuild(viewX + viewWidth / 2, viewY + viewHeight / 2);
}

void CCamera::RunScript(int32_t script) {
    if (script == -1) return;
    // The script instance exists from ResetForRoom until FreeScriptInstance; outside that span
    // scripts are skipped.
    CInstance* self = g_CameraManager.ScriptInstance();
    if (!self) return;
    const int32_t savedObject = Event_Object;
    // Carries the camera's id to the script and is put back afterwards, so an event already
    // running sees its own value again.
    Event_Object = id;
    ScriptValue result;
    ValueSetReal(&result, 0);
    Script_Perform(script, self, self, 0, &result, nullptr);
    ValueRelease(&result);
    Event_Object = savedObject;
}

// Writes 1 + 96 + 9 + 6 = 112 values of four bytes, 448 in all. The order must match Load, and a
// new field must also be counted in kSavedCameraBytes.
void CCamera::Save(IBuffer* buffer) const {
    WriteS32(buffer, id);
    for (const float* matrix : {projMat, viewMat, viewProjMat, invProjMat, invViewMat, invViewProjMat})
        for (int i = 0; i < 16; ++i)
            WriteF32(buffer, matrix[i]);
    for (float value : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle})
        WriteF32(buffer, value);
    for (int32_t value :
         {target, beginScript, endScript, updateScript, int32_t(orthographic), int32_t(autoRebuild)})
        WriteS32(buffer, value);
}

// Stops at the first failed read with the camera partly filled, so a caller must discard it on
// false. The inverses come from the buffer and are not worked out again.
bool CCamera::Load(IBuffer* buffer) {
    if (!ReadS32(buffer, id)) return false;
    for (float* matrix : {projMat, viewMat, viewProjMat, invProjMat, invViewMat, invViewProjMat})
        for (int i = 0; i < 16; ++i)
            if (!ReadF32(buffer, matrix[i])) return false;
    for (float* value :
         {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle})
        if (!ReadF32(buffer, *value)) return false;
    for (int32_t* value : {&target, &beginScript, &endScript, &updateScript})
        if (!ReadS32(buffer, *value)) return false;
    int32_t flags[2];
    if (!ReadS32(buffer, flags[0]) || !ReadS32(buffer, flags[1])) return false;
    orthographic = flags[0] != 0;
    autoRebuild = flags[1] != 0;
    return true;
}

// Leaves id, target, scripts, speeds, borders and both flags alone. The rectangle cache relies on
// this: its target is a time stamp and must not reach the real camera.
void CCamera::CopyMatricesFrom(const CCamera& other) {
    memcpy(projMat, other.projMat, sizeof projMat);
    memcpy(viewMat, other.viewMat, sizeof viewMat);
    memcpy(viewProjMat, other.viewProjMat, sizeof viewProjMat);
    memcpy(invProjMat, other.invProjMat, sizeof invProjMat);
    memcpy(invViewMat, other.invViewMat, sizeof invViewMat);
    memcpy(invViewProjMat, other.invViewProjMat, sizeof invViewProjMat);
    viewX = other.viewX, viewY = other.viewY, viewWidth = other.viewWidth, viewHeight = other.viewHeight;
    angle = other.angle;
}

void CCamera::GetViewProjMat(float* out) const {
    memcpy(out, viewProjMat, sizeof viewProjMat);
}

void CCamera::GetInvViewProjMat(float* out) const {
    memcpy(out, invViewProjMat, sizeof invViewProjMat);
}

// ---- CCameraManager --------------------------------------------------------------------------------

CCameraManager::CCameraManager() = default;

// The script instance is freed when its room ends, while the instance tables still exist.
CCameraManager::~CCameraManager() {
    Clear();
}

// Rising ids appended at the end keep the list in ascending order, which FindIndex needs. The
// manager keeps ownership of the returned camera.
CCamera* CCameraManager::CreateCamera() {
    auto* camera = new CCamera;
    camera->id = nextId++;
    cameras.push_back(camera);
    return camera;
}

int32_t CCameraManager::FindIndex(int32_t id) {
    if (id == -1) return -1;
    // The remembered index is checked against the id, so an outdated one merely leads to the
    // search.
    if (lastIndex >= 0 && lastIndex < Count() && cameras[size_t(lastIndex)]->id == id) return lastIndex;
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t at = cameras[size_t(i)]->id;
        // The order allows an early stop: looking for 3 among 0, 2, 5 ends at 5.
        if (at > id) return -1;
        if (at == id) return lastIndex = i;
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    if (id == -1) return nullptr;
    // The slots are a shortcut; a camera not yet in them is still found through the list.
    for (CCamera* camera : slotCache)
        if (camera && camera->id == id) return camera;
    const int32_t index = FindIndex(id);
    return index < 0 ? nullptr : cameras[size_t(index)];
}

void CCameraManager::SetActiveCamera(int32_t id) {
    // An unknown id leaves no camera active.
    active = GetCamera(id);
}

CCamera* CCameraManager::CreateFromRoomView(RoomView& view) {
    CCamera* camera = CreateCamera();
    camera->viewX = view.xview, camera->viewY = view.yview;
    camera->viewWidth = view.wview, camera->viewHeight = view.hview;
    camera->speedX = float(view.hspeed), camera->speedY = float(view.vspeed);
    camera->borderX = float(view.hborder), camera->borderY = float(view.vborder);
    camera->target = view.objectFollowed;
    // Passes the centre of the view: x 100 with width 640 gives 420.
    camera->BuildOrthoFromView(view.xview + view.wview / 2, view.yview + view.hview / 2);
    // Ties the room view to its camera, by which RefreshSlotCache later finds it.
    view.camera = camera->id;
    return camera;
}

CCamera* CCameraManager::CopyCamera(int32_t id) {
    CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* copy = CreateCamera();
    // The assignment below copies the id as well; keeping the new one preserves unique ids and the
    // list's order.
    const int32_t copyId = copy->id;
    *copy = *source;
    copy->id = copyId;
    copy->SetViewMat(source->viewMat);
    copy->SetProjMat(source->projMat);
    return copy;
}

void CCameraManager::DestroyCamera(int32_t id) {
    const int32_t index = FindIndex(id);
    if (index < 0) return;
    CCamera* camera = cameras[size_t(index)];
    cameras.erase(cameras.begin() + index);
    if (active == camera) active = nullptr;
    // Erasing shifts the later entries, so the remembered index no longer holds.
    lastIndex = -1;
    delete camera;
    // Must follow the erase: the slots may still point to the deleted camera, and are cleared and
    // looked up again from the list.
    RefreshSlotCache();
}

void CCameraManager::RefreshSlotCache() {
    for (CCamera*& slot : slotCache)
        slot = nullptr;
    // Searches the list directly because GetCamera would consult the slots being rebuilt here.
    const auto Find = [this](int32_t id) {
        const int32_t index = FindIndex(id);
        return index < 0 ? nullptr : cameras[size_t(index)];
    };
    slotCache[0] = Find(g_DefaultCameraId);
    if (!Run_Room) return;
    for (int32_t view = 0; view < ROOM_VIEW_SLOTS; ++view)
        slotCache[view + 1] = Find(Run_Room->views[size_t(view)].camera);
}

// Creates the instance that camera scripts run on if there is none, then points the slots at the
// new room's views.
void CCameraManager::ResetForRoom() {
    if (!scriptInstance) scriptInstance = new CInstance(0, 0, 0, -1, false);
    RefreshSlotCache();
}

void CCameraManager::FreeScriptInstance() {
    delete scriptInstance;
    scriptInstance = nullptr;
}

// Deletes the cameras and forgets the pointers to them; ids start again at 0. The script instance
// is kept.
void CCameraManager::Clear() {
    for (CCamera* camera : cameras)
        delete camera;
    cameras.clear();
    for (CCamera*& slot : slotCache)
        slot = nullptr;
    active = nullptr;
    nextId = 0;
    lastIndex = -1;
}

// Writes the count, then a flag of 1 and 448 bytes per camera, so two cameras take 4 + 2 * 452 =
// 908 bytes.
void CCameraManager::SaveState(IBuffer* buffer) const {
    WriteS32(buffer, Count());
    for (const CCamera* camera : cameras) {
        WriteS32(buffer, 1);
        camera->Save(buffer);
    }
}

bool CCameraManager::LoadState(IBuffer* buffer) {
    // The old cameras go before anything is read, so a failed load leaves the manager empty.
    Clear();
    int32_t count = 0;
    // Each entry takes at least its present flag: a count the bytes cannot hold is damage.
    if (!ReadS32(buffer, count) || count < 0 || count > BytesLeft(buffer) / 4) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t present = 0;
        if (!ReadS32(buffer, present)) break;
        if (present == 0) continue;
        // Checks for a whole camera before allocating one.
        if (BytesLeft(buffer) < kSavedCameraBytes) break;
        auto* camera = new CCamera;
        if (!camera->Load(buffer)) {
            delete camera;
            break;
        }
        if (camera->id == -1) camera->id = nextId++;
        cameras.push_back(camera);
    }
    // Ids are looked up in ascending order, and new ones start above every loaded one.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const CCamera* a, const CCamera* b) { return a->id < b->id; });
    // Loaded ids 0, 4 and 7 make the next one 8.
    for (const CCamera* camera : cameras)
        nextId = std::max(nextId, camera->id + 1);
    Camera_ClearMatrixCache();
    // A break above leaves fewer cameras than counted; a partial set is then dropped as a whole.
    if (static_cast<int32_t>(cameras.size()) == count) return true;
    Clear();
    return false;
}

void CCameraManager::TakeCamerasFrom(CCameraManager& loaded) {
    Clear();
    cameras.swap(loaded.cameras);
    // Must be read before loaded.Clear() resets it. After the swap loaded owns no cameras, so
    // clearing it deletes none and just drops its remaining pointers.
    nextId = loaded.nextId;
    loaded.Clear();
    RefreshSlotCache();
}

// ---- the default camera ----------------------------------------------------------------------------

void Camera_ClearMatrixCache() {
    for (CCamera& entry : g_CameraMatrixCache)
        entry.target = -1;
}

void Camera_CreateInternalViewCamera() {
    g_DefaultCameraId = g_CameraManager.CreateCamera()->id;
    // Puts the new camera in slot 0, as the default id has just changed.
    g_CameraManager.RefreshSlotCache();
}

namespace {

CCamera* CachedRectangle(float x, float y, float w, float h, float angle) {
    for (CCamera& entry : g_CameraMatrixCache)
        if (entry.target != -1 && Close(entry.viewHeight, h) && Close(entry.viewWidth, w) &&
            Close(entry.viewX, x) && Close(entry.viewY, y) && Close(entry.angle, angle))
            return &entry;
    return nullptr;
}

// The first free entry, else the first of the oldest stamp.
CCamera& CacheEntryToReplace() {
    CCamera* oldest = &g_CameraMatrixCache[0];
    for (CCamera& entry : g_CameraMatrixCache) {
        if (entry.target == -1) return entry;
        if (entry.target < oldest->target) oldest = &entry;
    }
    return *oldest;
}

int32_t FrameStamp() {
    // Keeps 31 bits, so a stamp is never negative and cannot be mistaken for the -1 of a free
    // entry.
    return static_cast<int32_t>(Run_StepCounter & 0x7FFFFFFF);
}

} // namespace

void Camera_SetViewFromRect(float x, float y, float w, float h, float angle) {
    CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
    if (!camera) return;
    if (camera->IsOrthographic()) {
        if (CCamera* hit = CachedRectangle(x, y, w, h, angle)) {
            // Renewing the stamp keeps a rectangle in steady use from being the oldest and thus
            // replaced.
            hit->target = FrameStamp();
            camera->CopyMatricesFrom(*hit);
        } else {
            camera->viewX = x, camera->viewY = y, camera->viewWidth = w, camera->viewHeight = h;
            camera->angle = angle;
            camera->BuildOrthoFromView(x + w / 2, y + h / 2);
            camera->Apply();
            CCamera& entry = CacheEntryToReplace();
            entry.CopyMatricesFrom(*camera);
            // CopyMatricesFrom does not set the stamp, and without one the entry would still count
            // as free or old.
            entry.target = FrameStamp();
        }
    } else {
        float up[3], view[16], projection[16];
        UpVector(angle, up);
        // Takes the rectangle from the arguments and bypasses the cache, which holds orthographic
        // results; the camera's own rectangle fields stay as they were.
        const float eye[3] = {x + w / 2, y + h / 2, -w}, at[3] = {x + w / 2, y + h / 2, 0};
        Matrix_BuildLookAt(view, eye, at, up);
        camera->SetViewMat(view);
        Matrix_BuildPerspective(projection, 1.0f, -h / w, 1.0f, 32000.0f);
        camera->SetProjMat(projection);
        camera->Apply();
        Graphics_SetViewRect(x, y, w, h, angle);
    }
    g_CameraManager.SetActiveCamera(g_DefaultCameraId);
    camera->Apply();
}
