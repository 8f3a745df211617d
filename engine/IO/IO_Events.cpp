#include "IO/IO_Events.h"

#include "Base/Profiler.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Gesture.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Base/Runner_Package.h"

int32_t MouseRoomX = 0;
int32_t MouseRoomY = 0;

namespace {

// Mouse-over state of an instance: the result of the last test and which of its two bits that test changed.
constexpr uint8_t MOUSE_INSIDE = 1;
constexpr uint8_t MOUSE_OUTSIDE = 2;
constexpr uint8_t MOUSE_ENTERED = 4 | MOUSE_INSIDE;
constexpr uint8_t MOUSE_LEFT = 8 | MOUSE_OUTSIDE;

bool ContainsMouse(CInstance* instance) {
    return instance->CollisionPoint(static_cast<float>(MouseRoomX), static_cast<float>(MouseRoomY), true);
}

// Every instance of every object listed for the event, in list order; instances made during the pass,
// marked for deletion or deactivated are left out, and so are those the filter refuses.
template <typename Filter> void DispatchPass(int32_t type, int32_t subtype, Filter accept) {
    const uint64_t pass = EventDispatchCounter++;
    if (subtype < 0 || subtype >= EVENT_SUBTYPE_COUNT) return;
    Run_ForEachListed(type, subtype, pass, [&](CInstance* instance) {
        if (accept(instance)) PerformEventForInstance(instance, instance, type, subtype);
    });
}

void DispatchToAll(int32_t type, int32_t subtype) {
    DispatchPass(type, subtype, [](CInstance*) { return true; });
}

template <typename Visit> void ForEachListedInstance(int32_t subtype, Visit visit) {
    const EventObjectList& list = EventObjectLists[EVENT_MOUSE][subtype];
    for (int32_t i = 0; i < list.count; ++i)
        if (CObject* object = ObjectByIndex(list.objects[i]))
            for (SLinkedListNode<CInstance>* node = object->instances.head; node; node = node->next)
                visit(node->item);
}

// Tests each instance once, also when its object is listed under both events.
void TestMouseOver(uint64_t pass, CInstance* instance) {
    if (instance->marked || instance->deactivated || instance->creationStamp >= pass) return;
    instance->creationStamp = pass;
    const uint8_t now = ContainsMouse(instance) ? MOUSE_INSIDE : MOUSE_OUTSIDE;
    instance->mouseOver = static_cast<uint8_t>(((now ^ (instance->mouseOver & 3)) << 2) | now);
}

bool ButtonDownOrPressed(int32_t button) {
    return IO_MouseCheck(button, 0) || IO_MouseCheckPressed(button, 0);
}

void RaiseHeldEvents() {
    bool anyHeld = false;
    for (int32_t button = 1; button <= IO_BUTTON_COUNT; ++button) {
        if (!ButtonDownOrPressed(button)) continue;
        anyHeld = true;
        PerformMouseEventAtPoint(EV_LEFT_BUTTON + button - 1);
        PerformGlobalMouseEvent(EV_GLOBAL_LEFT_BUTTON + button - 1);
    }
    if (!anyHeld) PerformMouseEventAtPoint(EV_NO_BUTTON);
}

// For each button with the edge: its own event under the mouse, the global edge, the button's global twin.
void RaiseEdgeEvents(int32_t (*edge)(int32_t, uint32_t), int32_t firstAtPoint, int32_t global,
                     int32_t firstGlobal) {
    for (int32_t button = 1; button <= IO_BUTTON_COUNT; ++button) {
        if (!edge(button, 0)) continue;
        PerformMouseEventAtPoint(firstAtPoint + button - 1);
        PerformGlobalMouseEvent(global);
        PerformGlobalMouseEvent(firstGlobal + button - 1);
    }
}

} // namespace

void PerformKeyboardEvent(int32_t key) {
    DispatchToAll(EVENT_KEYBOARD, key);
}
void PerformKeyPressEvent(int32_t key) {
    DispatchToAll(EVENT_KEYPRESS, key);
}
void PerformKeyReleaseEvent(int32_t key) {
    DispatchToAll(EVENT_KEYRELEASE, key);
}
void PerformGlobalMouseEvent(int32_t subtype) {
    DispatchToAll(EVENT_MOUSE, subtype);
}
void PerformMouseEventAtPoint(int32_t subtype) {
    DispatchPass(EVENT_MOUSE, subtype, ContainsMouse);
}

void HandleKeyboard() {
    bool anyKeyboard = false, anyPress = false, anyRelease = false;
    // Codes below 8 are the pseudo-keys and the mouse buttons: they raise no key events of their own.
    for (int32_t key = 8; key < IO_KEY_COUNT; ++key) {
        if (IO_KeyDown(key) || IO_KeyPressed(key)) {
            PerformKeyboardEvent(key);
            anyKeyboard = true;
            if (IO_KeyPressed(key)) {
                PerformKeyPressEvent(key);
                anyPress = true;
            }
        }
        if (IO_KeyReleased(key)) {
            PerformKeyReleaseEvent(key);
            anyRelease = true;
        }
    }
    PerformKeyboardEvent(anyKeyboard ? VK_ANYKEY : VK_NOKEY);
    PerformKeyPressEvent(anyPress ? VK_ANYKEY : VK_NOKEY);
    PerformKeyReleaseEvent(anyRelease ? VK_ANYKEY : VK_NOKEY);
}

void HandleMouseEnterLeave() {
    const uint64_t pass = EventDispatchCounter++;
    ForEachListedInstance(EV_MOUSE_ENTER, [&](CInstance* instance) { TestMouseOver(pass, instance); });
    ForEachListedInstance(EV_MOUSE_LEAVE, [&](CInstance* instance) { TestMouseOver(pass, instance); });
    DispatchPass(EVENT_MOUSE, EV_MOUSE_ENTER,
                 [](CInstance* instance) { return (instance->mouseOver & MOUSE_ENTERED) == MOUSE_ENTERED; });
    DispatchPass(EVENT_MOUSE, EV_MOUSE_LEAVE,
                 [](CInstance* instance) { return (instance->mouseOver & MOUSE_LEFT) == MOUSE_LEFT; });
}

void HandleMouse() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_HANDLE_MOUSE);
    if (!WindowVisibleFlag) return;
    Gestures_Step();
    GetMouseRoomPos(&MouseRoomX, &MouseRoomY, 0);
    // Older packages raise the held events before the press events, newer ones after them.
    if (!PackageIsVersion2) RaiseHeldEvents();
    RaiseEdgeEvents(IO_MouseCheckPressed, EV_LEFT_PRESS, EV_GLOBAL_PRESS, EV_GLOBAL_LEFT_PRESS);
    if (PackageIsVersion2) RaiseHeldEvents();
    RaiseEdgeEvents(IO_MouseCheckReleased, EV_LEFT_RELEASE, EV_GLOBAL_RELEASE, EV_GLOBAL_LEFT_RELEASE);
    HandleMouseEnterLeave();
    if (IO_WheelUp(0)) PerformGlobalMouseEvent(EV_MOUSE_WHEEL_UP);
    if (IO_WheelDown(0)) PerformGlobalMouseEvent(EV_MOUSE_WHEEL_DOWN);
}
