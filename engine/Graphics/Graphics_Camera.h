#pragma once
// Cameras: a view and a projection matrix with their product and inverses, a view rectangle with an
// angle, following settings and three scripts; the registry that owns them and hands out ids; and the
// default camera, whose matrices are cached per rectangle, that serves every view that is no room view.

#include <cstdint>
#include <vector>

class CInstance;
class IBuffer;
struct RoomView;

class CCamera {
  public:
    CCamera();

    int32_t GetID() const { return id; }
    void SetViewMat(const float* m);
    void SetProjMat(const float* m);
    void BuildOrthoFromView(float cx, float cy);
    void BuildPerspectiveFromView(float cx, float cy);
    // Rebuilds when asked, sets the 2D view rectangle and bounds and hands the matrices to the device.
    void Apply();
    // Runs the update script, or follows the target.
    void Update();
    void RunScript(int32_t script);
    void RunBeginScript() { RunScript(beginScript); }
    void RunEndScript() { RunScript(endScript); }
    void Save(IBuffer* buffer) const;
    // False when the buffer ends before the camera does.
    bool Load(IBuffer* buffer);
    // The six matrices, the rectangle and the angle.
    void CopyMatricesFrom(const CCamera& other);
    void GetViewProjMat(float* out) const;
    void GetInvViewProjMat(float* out) const;
    bool IsOrthographic() const { return orthographic != 0; }
    bool IsAuto() const { return autoRebuild != 0; }

    int32_t id = -1;
    float projMat[16];
    float viewMat[16];
    float viewProjMat[16];
    float invProjMat[16];
    float invViewMat[16];
    float invViewProjMat[16];
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float speedX = 0, speedY = 0;
    float borderX = 0, borderY = 0;
    float angle = 0;
    int32_t target = -1; // in the matrix cache: the frame of last use, -1 free
    int32_t beginScript = -1, endScript = -1, updateScript = -1;
    uint8_t orthographic = 1;
    uint8_t autoRebuild = 0;

  private:
    void Rebuild(float cx, float cy);
    // The product of view and projection, its inverse and the orthographic flag.
    void CombineMatrices();
};

class CCameraManager {
  public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    CCamera* CreateCamera();
    int32_t FindIndex(int32_t id);
    CCamera* GetCamera(int32_t id);
    void SetActiveCamera(int32_t id);
    CCamera* GetActiveCamera() const { return active; }
    // A camera from a room resource's view; the view keeps its id.
    CCamera* CreateFromRoomView(RoomView& view);
    // A copy of the camera with that id; null when there is none.
    CCamera* CopyCamera(int32_t id);
    void DestroyCamera(int32_t id);
    void RefreshSlotCache();
    void ResetForRoom();
    void FreeScriptInstance();
    void Clear();
    void SaveState(IBuffer* buffer) const;
    // False (every camera gone) when the buffer does not hold what its counts say.
    bool LoadState(IBuffer* buffer);
    // This manager's cameras go and the cameras another one read with LoadState take their place (a
    // saved game is read in full before any of it replaces the running game).
    void TakeCamerasFrom(CCameraManager& loaded);
    int32_t Count() const { return static_cast<int32_t>(cameras.size()); }
    CInstance* ScriptInstance() const { return scriptInstance; }

  private:
    int32_t nextId = 0;
    CCamera* active = nullptr;
    CInstance* scriptInstance = nullptr;
    std::vector<CCamera*> cameras; // ascending ids
    CCamera* slotCache[9] = {};
    int32_t lastIndex = -1;
};

extern CCameraManager g_CameraManager;
extern int32_t g_DefaultCameraId;
constexpr int32_t CAMERA_MATRIX_CACHE_SIZE = 16;
extern CCamera g_CameraMatrixCache[CAMERA_MATRIX_CACHE_SIZE];

// What a view or camera follows: an instance id (100000 or more) that is live, else the first live
// instance of the object or its descendants; null when none.
CInstance* View_FindTarget(int32_t target);
// One axis of following: the view's new position that keeps the target inside the border, within the
// room, moved at most `speed` (negative: no limit).
float View_Follow(float position, float size, float border, float speed, float target, float roomSize);

// At package load, after the registry is cleared.
void Camera_CreateInternalViewCamera();
// The 2D view of a rectangle on the default camera (version-2 packages).
void Camera_SetViewFromRect(float x, float y, float w, float h, float angle);
// Empties the matrix cache.
void Camera_ClearMatrixCache();
