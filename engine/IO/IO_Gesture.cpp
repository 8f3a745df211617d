/*
 * Turns finger input on ten mouse devices into tap, drag, pinch and rotate events, and lets
 * scripts set the thresholds through a table of built-ins. Gestures_Step drives it: it refreshes
 * one Tracker per finger, updates the running recognisers, delivers what they queued and then
 * starts new recognisers. A single finger begins as CGestureUnknown and is handed on to a tap,
 * double-tap or drag recogniser, while pinches and rotations follow a pair of trackers by touch
 * id. Recognisers pass their events on through s_Queue, whose maps live until the next step.
 */
#include "IO/IO_Gesture.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Data_Structures.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Room/Room_ApplicationSurface.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Instance.h"
#include "host/window/Window.h"

GestureSettings Gesture;

namespace {

constexpr double kMicroseconds = 1000000.0;

// Scripts give seconds and the setting keeps whole microseconds, so 0.25 is stored as 250000 and
// anything finer than a microsecond is cut off.
template <int64_t GestureSettings::*Setting> VEL_BUILTIN(F_SetTime) {
    Gesture.*Setting = int64_t(ArgReal(args, 0) * kMicroseconds);
}
template <int64_t GestureSettings::*Setting> VEL_BUILTIN(F_GetTime) {
    ValueSetReal(result, double(Gesture.*Setting) / kMicroseconds);
}
template <float GestureSettings::*Setting> VEL_BUILTIN(F_SetFloat) {
    Gesture.*Setting = ArgFloat(args, 0);
}
template <float GestureSettings::*Setting> VEL_BUILTIN(F_GetFloat) {
    ValueSetReal(result, double(Gesture.*Setting));
}
VEL_BUILTIN(F_SetTapCount) {
    Gesture.tapCount = ArgBool(args, 0);
}
VEL_BUILTIN(F_GetTapCount) {
    ValueSetReal(result, Gesture.tapCount ? 1 : 0);
}

using S = GestureSettings;
const BuiltinRow GestureBuiltins[] = {
    {"gesture_drag_time", F_SetTime<&S::dragTime>, 1, 0},
    {"gesture_drag_distance", F_SetFloat<&S::dragDistance>, 1, 0},
    {"gesture_flick_speed", F_SetFloat<&S::flickSpeed>, 1, 0},
    {"gesture_double_tap_time", F_SetTime<&S::doubleTapTime>, 1, 0},
    {"gesture_double_tap_distance", F_SetFloat<&S::doubleTapDistance>, 1, 0},
    {"gesture_pinch_distance", F_SetFloat<&S::pinchDistance>, 1, 0},
    {"gesture_pinch_angle_towards", F_SetFloat<&S::pinchAngleTowards>, 1, 0},
    {"gesture_pinch_angle_away", F_SetFloat<&S::pinchAngleAway>, 1, 0},
    {"gesture_rotate_time", F_SetTime<&S::rotateTime>, 1, 0},
    {"gesture_rotate_angle", F_SetFloat<&S::rotateAngle>, 1, 0},
    {"gesture_tap_count", F_SetTapCount, 1, 0},
    {"gesture_get_drag_time", F_GetTime<&S::dragTime>, 0, 0},
    {"gesture_get_drag_distance", F_GetFloat<&S::dragDistance>, 0, 0},
    {"gesture_get_flick_speed", F_GetFloat<&S::flickSpeed>, 0, 0},
    {"gesture_get_double_tap_time", F_GetTime<&S::doubleTapTime>, 0, 0},
    {"gesture_get_double_tap_distance", F_GetFloat<&S::doubleTapDistance>, 0, 0},
    {"gesture_get_pinch_distance", F_GetFloat<&S::pinchDistance>, 0, 0},
    {"gesture_get_pinch_angle_towards", F_GetFloat<&S::pinchAngleTowards>, 0, 0},
    {"gesture_get_pinch_angle_away", F_GetFloat<&S::pinchAngleAway>, 0, 0},
    {"gesture_get_rotate_time", F_GetTime<&S::rotateTime>, 0, 0},
    {"gesture_get_rotate_angle", F_GetFloat<&S::rotateAngle>, 0, 0},
    {"gesture_get_tap_count", F_GetTapCount, 0, 0},
};

} // namespace

void Gesture_InitFunctions() {
    BuiltinRows_Add(GestureBuiltins);
}

// ---- Touch trackers, recognisers and their events ----

namespace {

constexpr int32_t kDevices = 10;
constexpr int32_t kHistory = 64;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr double kRadiansToDegrees = 57.2957763671875;
// Each kind is also raised as a global event at this offset, so a tap (0) becomes subtype 64 and a
// rotate end (12) subtype 76.
constexpr int32_t kGlobalGestureOffset = 64;

// The values are the gesture event subtypes themselves: they go unchanged into the instance
// search, the event lookup and GestureQueued. The order is therefore fixed, and a new kind must
// not shift the others.
enum GestureKind {
    TAP,
    DOUBLE_TAP,
    DRAG_START,
    DRAGGING,
    DRAG_END,
    FLICK,
    PINCH_START,
    PINCH_IN,
    PINCH_OUT,
    PINCH_END,
    ROTATE_START,
    ROTATING,
    ROTATE_END
};

float ScreenDpi(bool vertical) {
    float horizontal = 0, down = 0;
    if (!host::Display_GetDpi(&horizontal, &down)) return 96.0f;
    return vertical ? down : horizontal;
}

// A window-pixel distance in screen inches.
float Inches(float dx, float dy) {
    // Each axis is scaled by its own DPI, so unequal densities still give a true length. At 96
    // DPI, 12 pixels across are 0.125 inches, past the default drag distance of 0.1.
    const float x = dx / ScreenDpi(false), y = dy / ScreenDpi(true);
    return std::sqrt(x * x + y * y);
}

bool FingerDown(int32_t device) {
    return IO_MouseCheck(1, uint32_t(device)) != 0;
}

struct Point {
    int32_t x = 0, y = 0;
};

Point RawPosition(int32_t device) {
    return {IOState.deviceMouseX[device], IOState.deviceMouseY[device]};
}

struct Sample {
    int64_t time = 0;
    Point raw;
    float x = 0, y = 0;   // inches
    float vx = 0, vy = 0; // inches per second
};

// One press of one finger, from down to up. The touch id is new for each press, so a finger that
// comes back on the same device is not mistaken for the old one. `first` keeps the press point
// even after the history has dropped it.
struct Tracker {
    int32_t device = 0;
    int32_t touchId = 0;
    Sample first;
    std::deque<Sample> history; // the newest last, at most 64
    bool ended = false;
    int64_t endTime = 0;

    void Add(int64_t now, Point raw) {
        Sample sample{now, raw, float(raw.x) / ScreenDpi(false), float(raw.y) / ScreenDpi(true), 0, 0};
        if (!history.empty() && now > history.back().time) {
            const float seconds = float(double(now - history.back().time) / 1000000.0);
            sample.vx = (sample.x - history.back().x) / seconds;
            sample.vy = (sample.y - history.back().y) / seconds;
        }
        if (history.size() == kHistory) history.pop_front();
        history.push_back(sample);
    }
    bool Live() const { return !ended; }
};

struct GestureEvent {
    int32_t kind;
    int32_t map;
    std::vector<int32_t> instances;
};

std::vector<Tracker> s_Trackers;
// Owns the maps of its events: DeleteQueue destroys them at the start of the next step or at
// shutdown.
std::vector<GestureEvent> s_Queue;
int32_t s_NextTouchId = 0;
int32_t s_NextGestureId = 0;

// The pointer goes into s_Trackers, so it is good only until an entry is added or erased.
// Recognisers keep the touch id and look it up again.
const Tracker* TrackerOf(int32_t touchId) {
    for (const Tracker& tracker : s_Trackers)
        if (tracker.touchId == touchId) return &tracker;
    return nullptr;
}

Point GuiPoint(Point window) {
    Point gui;
    IO_WindowToGui(window.x, window.y, &gui.x, &gui.y);
    return gui;
}

// The window point in the room: through the view the gesture started under, else through all views.
Point RoomPoint(Point window, int32_t view) {
    Point room;
    if (view < 0 || !Window_ToView(view, window.x, window.y, &room.x, &room.y))
        WindowToRoom(window.x, window.y, &room.x, &room.y);
    return room;
}

void AddNumber(int32_t map, const char* key, double value) {
    DS_MapAddDoubleLocked(map, key, value);
}

// The three forms of a point under the keys "<prefix>X", "raw<prefix>X", "gui<prefix>X" and their Ys.
void AddPoint(int32_t map, const char* prefix, Point window, int32_t view, bool withRoom = true) {
    const std::string name(prefix);
    const Point room = RoomPoint(window, view), gui = GuiPoint(window);
    // The one-finger map passes false for its start point, because it writes the room form itself
    // under viewstartposX and viewstartposY.
    if (withRoom) {
        AddNumber(map, (name + "X").c_str(), room.x);
        AddNumber(map, (name + "Y").c_str(), room.y);
    }
    AddNumber(map, ("raw" + name + "X").c_str(), window.x);
    AddNumber(map, ("raw" + name + "Y").c_str(), window.y);
    AddNumber(map, ("gui" + name + "X").c_str(), gui.x);
    AddNumber(map, ("gui" + name + "Y").c_str(), gui.y);
}

void Queue(int32_t kind, int32_t map, const std::vector<int32_t>& instances) {
    s_Queue.push_back({kind, map, instances});
}

} // namespace

// Tests the room position that WindowToRoom gives for the window point. Callers that merge several
// subtypes pass append true, and the search then keeps an instance with more than one of the
// events from being listed twice.
void Gestures_CollectInstancesAt(int32_t subtype, int32_t windowX, int32_t windowY, std::vector<int32_t>& ids,
                                 bool append) {
    if (!append) ids.clear();
    int32_t roomX = 0, roomY = 0;
    WindowToRoom(windowX, windowY, &roomX, &roomY);
    const uint64_t pass = EventDispatchCounter++;
    Run_ForEachListed(EVENT_GESTURE, subtype, pass, [&](CInstance* instance) {
        if (!instance->CollisionPoint(float(roomX), float(roomY), true)) return;
        if (append && std::find(ids.begin(), ids.end(), instance->id) != ids.end()) return;
        ids.push_back(instance->id);
    });
}

namespace {

// Base of the recognisers. `kind` here is 0 unknown, 1 tap, 2 double tap, 3 drag, 4 pinch and 5
// rotate, a numbering separate from GestureKind. A recogniser with state -1 stays in s_Gestures
// until the step has delivered its events.
class CGesture {
  public:
    explicit CGesture(int32_t kind) : id(s_NextGestureId++), kind(kind) {}
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool TracksDevice(int32_t device) const = 0;
    virtual bool UsesTouch(int32_t touch) const = 0;
    virtual int32_t FingerCount() const = 0;

    int32_t id;
    int32_t kind;
    std::vector<int32_t> instances;
    int32_t state = 0; // -1 finished
    int64_t startTime = 0;
    // Gestures_Step sets this after Update returns, so inside Update it is still the time of the
    // previous step.
    int64_t lastUpdate = 0;
};

// Held by pointer because Update may append a recogniser: the vector can then move its elements
// while the object being updated stays where it is.
std::vector<std::unique_ptr<CGesture>> s_Gestures;

class CSingleFingerGesture : public CGesture {
  public:
    CSingleFingerGesture(int32_t kind, int32_t device, int64_t now, Point current, Point start)
        : CGesture(kind), device(device), current(current), previous(current), start(start) {
        startTime = lastUpdate = now;
    }
    bool TracksDevice(int32_t d) const override { return d == device; }
    bool UsesTouch(int32_t) const override { return false; }
    int32_t FingerCount() const override { return 1; }

    // The recognisers call this only while the finger is down, so after the release `current` and
    // `previous` still hold the last two positions of the press.
    void UpdateFinger(int64_t now) {
        previous = current;
        current = RawPosition(device);
        motion = {current.x - previous.x, current.y - previous.y};
        if (now > lastUpdate)
            speed = Inches(float(motion.x), float(motion.y)) / float(double(now - lastUpdate) / 1000000.0);
        // The view is looked up once and kept, so a finger that slides into another view is still
        // reported through the first. Until then startView is -1 and RoomPoint converts through
        // all views, as for a drag's start event.
        if (!viewFound) {
            startView = Window_ViewUnderPoint(current.x, current.y);
            viewFound = true;
        }
    }
    // `motion` is the movement of one step, not of the whole press, so distance decides only for a
    // quick move: 10 pixels in one step at 96 DPI and the default setting. A slower or resting
    // finger becomes a drag once more than dragTime has passed.
    bool DragBegins(int64_t now, int64_t since) const {
        return now - since > Gesture.dragTime ||
               Inches(float(motion.x), float(motion.y)) > Gesture.dragDistance;
    }
    // The twenty keys of a single-finger event.
    int32_t MakeEventMap(Point at, Point before) const {
        const int32_t map = CreateDsMap(0);
        AddNumber(map, "gesture", id);
        AddNumber(map, "touch", device);
        AddPoint(map, "pos", at, startView);
        // Both ends are converted before subtracting, so diffX and guidiffX are in room and GUI
        // units, not in window pixels.
        const Point roomAt = RoomPoint(at, startView), roomBefore = RoomPoint(before, startView);
        const Point guiAt = GuiPoint(at), guiBefore = GuiPoint(before);
        AddNumber(map, "diffX", roomAt.x - roomBefore.x);
        AddNumber(map, "diffY", roomAt.y - roomBefore.y);
        AddNumber(map, "rawdiffX", at.x - before.x);
        AddNumber(map, "rawdiffY", at.y - before.y);
        AddNumber(map, "guidiffX", guiAt.x - guiBefore.x);
        AddNumber(map, "guidiffY", guiAt.y - guiBefore.y);
        AddPoint(map, "startpos", start, startView, false);
        const Point roomStart = RoomPoint(start, startView);
        AddNumber(map, "viewstartposX", roomStart.x);
        AddNumber(map, "viewstartposY", roomStart.y);
        return map;
    }
    void QueueTap(int32_t count, Point at) {
        std::vector<int32_t> targets;
        Gestures_CollectInstancesAt(TAP, at.x, at.y, targets, false);
        const int32_t map = MakeEventMap(at, at);
        AddNumber(map, "tapcount", count);
        Queue(TAP, map, targets);
    }

    int32_t device;
    int32_t startView = -1;
    bool viewFound = false;
    Point current, previous, start, motion;
    float speed = 0;
};

// When this is called from inside an Update, the new recogniser still gets its first Update in the
// same step, because Gestures_Step reads the list size anew each turn.
template <typename T, typename... Args> void Append(Args&&... args) {
    s_Gestures.push_back(std::make_unique<T>(std::forward<Args>(args)...));
}

class CGestureDrag : public CSingleFingerGesture {
  public:
    CGestureDrag(int32_t device, int64_t now, Point start)
        : CSingleFingerGesture(3, device, now, start, start) {}
    void Update(int64_t now) override {
        if (state == 0) {
            // One list serves the whole drag: an instance under the start point that has any of
            // the four events is kept, even if the finger later leaves it. DeliverEvents then
            // checks each instance for the event at hand.
            for (int32_t subtype : {DRAG_START, DRAGGING, DRAG_END, FLICK})
                Gestures_CollectInstancesAt(subtype, start.x, start.y, instances, true);
            Queue(DRAG_START, MakeEventMap(start, start), instances);
            state = 1;
            return;
        }
        if (FingerDown(device)) {
            UpdateFinger(now);
            if (motion.x != 0 || motion.y != 0) Queue(DRAGGING, MakeEventMap(current, previous), instances);
            return;
        }
        const int32_t map = MakeEventMap(current, previous);
        // The last movement of the press is divided by the time since the previous step. 20 pixels
        // over 20000 microseconds make about 1000 pixels a second, or 10.4 inches a second at 96
        // DPI, above the default flick speed of 2. A finger that rested in its last step down
        // gives 0.
        const double seconds = double(now - lastUpdate) / 1000000.0;
        const int32_t vx = seconds > 0 ? TruncateToInt32(double(current.x - previous.x) / seconds) : 0;
        const int32_t vy = seconds > 0 ? TruncateToInt32(double(current.y - previous.y) / seconds) : 0;
        const bool flick = Inches(float(vx), float(vy)) > Gesture.flickSpeed;
        AddNumber(map, "isflick", flick ? 1 : 0);
        Queue(DRAG_END, map, instances);
        if (flick) {
            // A flick reaches the drag's instances and also those under the release point. It gets
            // a map of its own, since each queued event has its map destroyed with it.
            std::vector<int32_t> targets = instances;
            Gestures_CollectInstancesAt(FLICK, current.x, current.y, targets, true);
            Queue(FLICK, MakeEventMap(current, previous), targets);
        }
        state = -1;
    }
};

class CGestureDoubleTap : public CSingleFingerGesture {
  public:
    CGestureDoubleTap(int32_t device, int64_t now, Point at) : CSingleFingerGesture(2, device, now, at, at) {}
    void Update(int64_t now) override {
        if (!FingerDown(device)) {
            std::vector<int32_t> targets;
            Gestures_CollectInstancesAt(DOUBLE_TAP, current.x, current.y, targets, false);
            Queue(DOUBLE_TAP, MakeEventMap(current, current), targets);
            state = -1;
            return;
        }
        UpdateFinger(now);
        if (!DragBegins(now, startTime)) return;
        // Without tap counting the first tap has been held back until now, so it is reported here
        // and the press goes on as a drag. With counting, CGestureTap has already queued that tap
        // and starts the drag itself. The new drag queues its start only when the step reaches it,
        // after the tap.
        if (!Gesture.tapCount) {
            Append<CGestureDrag>(device, now, start);
            QueueTap(1, start);
        }
        state = -1;
    }
};

// Begins when the first press is released. With counting on it reports at once and keeps following
// the series; with counting off it waits to see whether a second press comes.
class CGestureTap : public CSingleFingerGesture {
  public:
    CGestureTap(int32_t device, int64_t now, Point current, Point start)
        : CSingleFingerGesture(1, device, now, current, start) {}
    void Update(int64_t now) override {
        if (Gesture.tapCount)
            UpdateCounting(now);
        else
            UpdateSingle(now);
    }

  private:
    // State 1 waits for the next press and state 2 for its release. Three quick taps at one spot
    // queue TAP with counts 1, 2 and 3, and DOUBLE_TAP once, after the second.
    void UpdateCounting(int64_t now) {
        if (state == 0) {
            tapCount = 1;
            QueueTap(1, current);
            startTime = now;
            state = 1;
        } else if (state == 1) {
            if (now - startTime > Gesture.doubleTapTime) {
                state = -1;
                return;
            }
            if (!FingerDown(device)) return;
            UpdateFinger(now);
            // `start` is the first press of the series, so later presses are measured against that
            // one. A press too far off ends the series, and StartRecognisers gives the finger a
            // fresh recogniser in the same step.
            if (Inches(float(current.x - start.x), float(current.y - start.y)) >= Gesture.doubleTapDistance) {
                state = -1;
                return;
            }
            startTime = now;
            state = 2;
            if (tapCount == 1) Append<CGestureDoubleTap>(device, now, current);
        } else if (FingerDown(device)) {
            UpdateFinger(now);
            if (DragBegins(now, startTime)) {
                Append<CGestureDrag>(device, now, start);
                state = -1;
            }
        } else {
            ++tapCount;
            QueueTap(tapCount, current);
            startTime = now;
            state = 1;
        }
    }
    // Holds the tap back for doubleTapTime. With the default of 100000 microseconds, a near press
    // after 80000 hands over to CGestureDoubleTap with nothing queued yet, while no press at all
    // gives one TAP on the first update past the limit.
    void UpdateSingle(int64_t now) {
        if (now - startTime <= Gesture.doubleTapTime) {
            if (!FingerDown(device)) return;
            UpdateFinger(now);
            if (Inches(float(current.x - start.x), float(current.y - start.y)) < Gesture.doubleTapDistance) {
                Append<CGestureDoubleTap>(device, now, current);
                state = -1;
                return;
            }
        }
        QueueTap(1, current);
        state = -1;
    }

    int32_t tapCount = 0;
};

// The first stage of a new finger. StartRecognisers creates it at the end of a step, so its first
// Update comes a step later.
class CGestureUnknown : public CSingleFingerGesture {
  public:
    CGestureUnknown(int32_t device, int64_t now, Point at) : CSingleFingerGesture(0, device, now, at, at) {}
    void Update(int64_t now) override {
        if (FingerDown(device)) {
            UpdateFinger(now);
            if (!DragBegins(now, startTime)) return;
            Append<CGestureDrag>(device, now, start);
        } else {
            Append<CGestureTap>(device, now, current, start);
        }
        state = -1;
    }
};

// ---- Two fingers ----

float Angle(Point a, Point b) {
    // The direction from a to b in radians, 0 along +y and rising towards +x: b at (10, 0) from a
    // gives acos(0), a quarter turn, and b at (-10, 0) gives three quarters. acos covers only half
    // a turn, so the sign of dx picks the half.
    const float dx = float(b.x - a.x), dy = float(b.y - a.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return 0;
    const float angle = std::acos(dy / length);
    return dx < 0 ? 2 * float(M_PI) - angle : angle;
}

float Wrapped(float change) {
    // Takes the short way round: a turn from 350 to 10 degrees is a change of -340, and adding a
    // full turn makes it +20.
    while (change > float(M_PI))
        change -= 2 * float(M_PI);
    while (change < -float(M_PI))
        change += 2 * float(M_PI);
    return change;
}

class CTwoFingerGesture : public CGesture {
  public:
    CTwoFingerGesture(int32_t kind, int32_t first, int32_t second, int64_t now)
        : CGesture(kind), touch{first, second} {
        startTime = lastUpdate = now;
    }
    bool TracksDevice(int32_t device) const override {
        for (int32_t t : touch)
            if (const Tracker* tracker = TrackerOf(t); tracker && tracker->device == device) return true;
        return false;
    }
    bool UsesTouch(int32_t t) const override { return t == touch[0] || t == touch[1]; }
    int32_t FingerCount() const override { return 2; }

  protected:
    // Null for a lifted finger even while its ended tracker is still listed. Newest and Moved
    // dereference the result, so they need that finger still down.
    const Tracker* Finger(int32_t i) const {
        const Tracker* tracker = TrackerOf(touch[i]);
        return tracker && !tracker->ended && !tracker->history.empty() ? tracker : nullptr;
    }
    Point Newest(int32_t i) const { return Finger(i)->history.back().raw; }
    bool Moved(int32_t i) const {
        const std::deque<Sample>& h = Finger(i)->history;
        return h.size() >= 2 &&
               (h.back().raw.x != h[h.size() - 2].raw.x || h.back().raw.y != h[h.size() - 2].raw.y);
    }
    // The twenty-three keys of a two-finger event, with the start point under `centre`.
    int32_t MakeMap(const char* centre) const {
        const int32_t map = CreateDsMap(0);
        AddNumber(map, "gesture", id);
        for (int32_t i = 0; i < 2; ++i) {
            // An end event comes after a lift: the missing finger then shows as touch -1 at window
            // point (0, 0), while the other keeps its values.
            const Tracker* tracker = Finger(i);
            const std::string n = std::to_string(i + 1);
            AddNumber(map, ("touch" + n).c_str(), tracker ? tracker->device : -1);
            AddPoint(map, ("pos" + n).c_str(), tracker ? tracker->history.back().raw : Point{}, view);
        }
        // `middle` is set in Begin and not moved afterwards, so each event of the gesture reports
        // the same window point as its centre.
        AddPoint(map, centre, middle, view);
        return map;
    }
    // Fixes the targets, the centre and the view for the whole gesture. Exactly four subtypes are
    // read; CGestureRotate has three and repeats one, which the appending search filters out.
    void Begin(int32_t kinds[4]) {
        const Point a = Newest(0), b = Newest(1);
        middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        for (int32_t i = 0; i < 4; ++i)
            Gestures_CollectInstancesAt(kinds[i], middle.x, middle.y, instances, true);
        view = Window_ViewUnderPoint(middle.x, middle.y);
    }

    int32_t touch[2];
    Point middle;
    int32_t view = -1;
};

class CGesturePinch : public CTwoFingerGesture {
  public:
    using CTwoFingerGesture::CTwoFingerGesture;
    CGesturePinch(int32_t first, int32_t second, int64_t now) : CTwoFingerGesture(4, first, second, now) {}
    void Update(int64_t) override {
        if (state == 0) {
            int32_t kinds[4] = {PINCH_IN, PINCH_OUT, PINCH_START, PINCH_END};
            Begin(kinds);
            startDistance = previousDistance = Distance();
            Queue(PINCH_START, Map(1, 1), instances);
            state = 1;
            return;
        }
        if (!Finger(0) || !Finger(1)) {
            Queue(PINCH_END, Map(1, 1), instances);
            state = -1;
            return;
        }
        if (!Moved(0) && !Moved(1)) return;
        const float d = Distance();
        // `absolute` compares the finger distance with the start, `relative` with the last change.
        // Going from 2 inches to 3 and then 2.4, the first event is a PINCH_OUT with 1.5 for both,
        // the second a PINCH_IN with 0.8 relative and 1.2 absolute.
        const float absolute = startDistance == 0 ? 1 : d / startDistance;
        if (!(previousDistance > 0)) return;
        const float relative = d / previousDistance;
        previousDistance = d;
        if (relative != 1) Queue(relative > 1 ? PINCH_OUT : PINCH_IN, Map(relative, absolute), instances);
    }

  private:
    float Distance() const {
        const Point a = Newest(0), b = Newest(1);
        return Inches(float(b.x - a.x), float(b.y - a.y));
    }
    int32_t Map(float relative, float absolute) const {
        const int32_t map = MakeMap("midpoint");
        AddNumber(map, "relativescale", relative);
        AddNumber(map, "absolutescale", absolute);
        return map;
    }
    float startDistance = 0, previousDistance = 0;
};

class CGestureRotate : public CTwoFingerGesture {
  public:
    CGestureRotate(int32_t first, int32_t second, int64_t now) : CTwoFingerGesture(5, first, second, now) {}
    void Update(int64_t) override {
        if (state == 0) {
            int32_t kinds[4] = {ROTATING, ROTATE_START, ROTATE_END, ROTATE_END};
            Begin(kinds);
            startAngle = previousAngle = Angle(Newest(0), Newest(1));
            accumulated = 0;
            Queue(ROTATE_START, Map(0), instances);
            state = 1;
            return;
        }
        if (!Finger(0) || !Finger(1)) {
            Queue(ROTATE_END, Map(0), instances);
            state = -1;
            return;
        }
        const Point a = Newest(0), b = Newest(1);
        if (a.x == b.x && a.y == b.y) return;
        const float angle = Angle(a, b);
        if (angle == previousAngle) return;
        // Summing the wrapped steps instead of comparing with the start lets the absolute angle
        // pass a full turn: six steps of 70 degrees give 420.
        const float change = Wrapped(angle - previousAngle);
        accumulated += change;
        previousAngle = angle;
        Queue(ROTATING, Map(change), instances);
    }

  private:
    int32_t Map(float change) const {
        const int32_t map = MakeMap("pivot");
        AddNumber(map, "relativeangle", double(change) * kRadiansToDegrees);
        AddNumber(map, "absoluteangle", double(accumulated) * kRadiansToDegrees);
        return map;
    }
    float startAngle = 0, previousAngle = 0, accumulated = 0;
};

// Whether a two-finger recogniser of the kind uses both touches, or any uses exactly one of them.
bool PairTaken(int32_t kind, int32_t a, int32_t b) {
    for (const auto& gesture : s_Gestures) {
        if (gesture->FingerCount() != 2) continue;
        const bool usesA = gesture->UsesTouch(a), usesB = gesture->UsesTouch(b);
        // A finger belongs to one pair at most, whatever the kind; on the same pair a pinch and a
        // rotation can run side by side.
        if (usesA != usesB) return true;
        if (usesA && usesB && gesture->kind == kind) return true;
    }
    return false;
}

// Compares each finger's movement since its press with the line between the two. c1 and c2 are
// cosines: 1 is straight towards the other finger, -1 straight away. With finger one at rest and
// finger two 0.2 inches further out, the movement passes the default limit of 0.1, c2 is -1, below
// -cos(45 degrees), and a pinch begins.
bool PinchBegins(const Tracker& one, const Tracker& two) {
    const Sample &a = one.history.back(), &b = two.history.back();
    const float m1x = a.x - one.first.x, m1y = a.y - one.first.y;
    const float m2x = b.x - two.first.x, m2y = b.y - two.first.y;
    const float limit = Gesture.pinchDistance * Gesture.pinchDistance;
    const float l1 = m1x * m1x + m1y * m1y, l2 = m2x * m2x + m2y * m2y;
    if (!(l1 > limit || l2 > limit)) return false;
    float ux = b.x - a.x, uy = b.y - a.y;
    const float ul = std::sqrt(ux * ux + uy * uy);
    ux = ul > 0 ? ux / ul : 0;
    uy = ul > 0 ? uy / ul : 0;
    const float n1 = std::sqrt(l1), n2 = std::sqrt(l2);
    const float c1 = n1 > 0 ? (m1x * ux + m1y * uy) / n1 : 0;
    const float c2 = n2 > 0 ? (m2x * -ux + m2y * -uy) / n2 : 0;
    const float towards = std::cos(Gesture.pinchAngleTowards * kDegreesToRadians);
    const float away = std::cos(Gesture.pinchAngleAway * kDegreesToRadians);
    auto moves = [&](float c) { return c > towards || c < -away; };
    // A finger that has hardly moved gives no usable direction, so the other decides alone. When
    // both move, they must also go roughly opposite ways, within pinchOppositionAngle; two fingers
    // sweeping the same way are no pinch.
    if (n1 < 0.001f) return moves(c2);
    if (n2 < 0.001f) return moves(c1);
    const float opposed = (m1x * m2x + m1y * m2y) / (n1 * n2);
    return opposed < -std::cos(Gesture.pinchOppositionAngle * kDegreesToRadians) && (moves(c1) || moves(c2));
}

bool RotationBegins(const Tracker& one, const Tracker& two, int64_t now) {
    const std::deque<Sample>&h1 = one.history, &h2 = two.history;
    // Walks both histories back from the newest samples, adding up the turn, until it has covered
    // rotateTime. The rotation begins if that whole span was covered and the sum exceeds
    // rotateAngle, by default 5 degrees over 160000 microseconds.
    if (h1.empty() || h2.empty()) return false;
    size_t i = h1.size() - 1, j = h2.size() - 1;
    float sum = 0, previous = Angle(h1[i].raw, h2[j].raw);
    const int64_t limit = now - Gesture.rotateTime;
    while (h1[i].time >= limit || h2[j].time >= limit) {
        const bool stepOne = h1[i].time >= h2[j].time, stepTwo = h2[j].time >= h1[i].time;
        if ((stepOne && i == 0) || (stepTwo && j == 0)) break;
        if (stepOne) --i;
        if (stepTwo) --j;
        const float angle = Angle(h1[i].raw, h2[j].raw);
        // Going backwards, `previous` is the newer angle, so this is the forward change. A sum
        // that changes sign stops the walk, and a stop inside the span leaves `older` above the
        // limit.
        const float next = sum + Wrapped(previous - angle);
        if ((next < 0 && sum > 0) || (next > 0 && sum < 0)) break;
        sum = next;
        previous = angle;
    }
    const int64_t older = std::min(h1[i].time, h2[j].time);
    return older <= limit && std::fabs(sum) > Gesture.rotateAngle * kDegreesToRadians;
}

void UpdateTrackers(int64_t now) {
    // A lifted finger's tracker stays for one step, marked ended, and is erased in the next call.
    // Erasing comes before the second loop, so a device pressed again by then gets a new tracker
    // with a new id.
    for (size_t i = 0; i < s_Trackers.size();) {
        Tracker& tracker = s_Trackers[i];
        if (tracker.ended) {
            s_Trackers.erase(s_Trackers.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (!FingerDown(tracker.device)) {
            tracker.ended = true;
            tracker.endTime = now;
        } else {
            tracker.Add(now, RawPosition(tracker.device));
        }
        ++i;
    }
    for (int32_t device = 0; device < kDevices; ++device) {
        if (!FingerDown(device)) continue;
        if (std::any_of(s_Trackers.begin(), s_Trackers.end(),
                        [&](const Tracker& t) { return t.device == device; }))
            continue;
        Tracker tracker;
        tracker.device = device;
        tracker.touchId = s_NextTouchId++;
        tracker.Add(now, RawPosition(device));
        tracker.first = tracker.history.back();
        s_Trackers.push_back(tracker);
    }
}

void StartRecognisers(int64_t now) {
    for (int32_t device = 0; device < kDevices; ++device) {
        if (!FingerDown(device)) continue;
        if (std::any_of(s_Gestures.begin(), s_Gestures.end(),
                        [&](const auto& g) { return g->TracksDevice(device); }))
            continue;
        Append<CGestureUnknown>(device, now, RawPosition(device));
    }
    // Appending counts at once: with three fingers, a pinch on the first two makes PairTaken
    // refuse the pairs that share one of them.
    for (size_t a = 0; a < s_Trackers.size(); ++a) {
        for (size_t b = a + 1; b < s_Trackers.size(); ++b) {
            const Tracker &one = s_Trackers[a], &two = s_Trackers[b];
            if (one.ended || two.ended || one.history.empty() || two.history.empty()) continue;
            if (!PairTaken(4, one.touchId, two.touchId) && PinchBegins(one, two))
                Append<CGesturePinch>(one.touchId, two.touchId, now);
        }
    }
    for (size_t a = 0; a < s_Trackers.size(); ++a) {
        for (size_t b = a + 1; b < s_Trackers.size(); ++b) {
            const Tracker &one = s_Trackers[a], &two = s_Trackers[b];
            if (one.ended || two.ended) continue;
            if (!PairTaken(5, one.touchId, two.touchId) && RotationBegins(one, two, now))
                Append<CGestureRotate>(one.touchId, two.touchId, now);
        }
    }
}

void DeleteQueue() {
    // The lookup comes first because a map may already have been destroyed by the time its event
    // is cleared.
    for (const GestureEvent& event : s_Queue)
        if (DS_GetMap(event.map)) DS_MapDestroy(event.map);
    s_Queue.clear();
}

void DeliverEvents() {
    // The queue is not added to while it is delivered: events only queue events in the recognisers.
    for (const GestureEvent& event : s_Queue) {
        EventDataMap = event.map;
        const uint64_t pass = EventDispatchCounter++;
        for (int32_t id : event.instances) {
            // Ids are resolved only now, because an earlier event may have destroyed the instance.
            CInstance* instance = InstanceById(id);
            if (!instance || !Run_TakesPart(instance, pass)) continue;
            const CObject* object = ObjectByIndex(instance->objectIndex);
            // The list may have been gathered for several subtypes, so each instance is checked
            // for this one.
            if (object && object->FindEventInherited(EVENT_GESTURE, event.kind))
                PerformEventForInstance(instance, instance, EVENT_GESTURE, event.kind);
        }
        const int32_t global = kGlobalGestureOffset + event.kind;
        Run_ForEachListed(EVENT_GESTURE, global, pass, [&](CInstance* instance) {
            PerformEventForInstance(instance, instance, EVENT_GESTURE, global);
        });
        EventDataMap = -1;
    }
}

} // namespace

void Gestures_Step() {
    if (!PackageIsVersion2) return;
    DeleteQueue();
    const int64_t now = Timing_Time();
    UpdateTrackers(now);
    for (size_t i = 0; i < s_Gestures.size(); ++i) {
        CGesture* gesture = s_Gestures[i].get();
        gesture->Update(now);
        gesture->lastUpdate = now;
    }
    DeliverEvents();
    // Finished recognisers go before StartRecognisers runs, or a finger still down would count as
    // followed and get no new one.
    std::erase_if(s_Gestures, [](const auto& gesture) { return gesture->state == -1; });
    StartRecognisers(now);
}

std::vector<GestureQueued> Gestures_Queued() {
    std::vector<GestureQueued> queued;
    for (const GestureEvent& event : s_Queue)
        queued.push_back({event.kind, event.map});
    return queued;
}

void Gestures_Shutdown() {
    s_Gestures.clear();
    DeleteQueue();
    s_Trackers.clear();
}
