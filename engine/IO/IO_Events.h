#pragma once
// The frame step's keyboard and mouse event phases: they read only IOState, which the input update
// filled at the head of the same step, so every key or button edge raises its events exactly once.

#include <cstdint>

// Mouse event subtypes (event type 6).
constexpr int32_t EV_LEFT_BUTTON = 0;
constexpr int32_t EV_NO_BUTTON = 3;
constexpr int32_t EV_LEFT_PRESS = 4;
constexpr int32_t EV_LEFT_RELEASE = 7;
constexpr int32_t EV_MOUSE_ENTER = 10;
constexpr int32_t EV_MOUSE_LEAVE = 11;
constexpr int32_t EV_GLOBAL_PRESS = 12;
constexpr int32_t EV_GLOBAL_RELEASE = 13;
constexpr int32_t EV_GLOBAL_LEFT_BUTTON = 50;
constexpr int32_t EV_GLOBAL_LEFT_PRESS = 53;
constexpr int32_t EV_GLOBAL_LEFT_RELEASE = 56;
constexpr int32_t EV_MOUSE_WHEEL_UP = 60;
constexpr int32_t EV_MOUSE_WHEEL_DOWN = 61;
// Key subtypes of the keyboard, key-press and key-release events besides the key codes.
constexpr int32_t VK_NOKEY = 0;
constexpr int32_t VK_ANYKEY = 1;

// Keyboard events, then key-press and key-release events; the frame step calls it after the alarms.
void HandleKeyboard();
// Joystick events (Gamepad_Class.cpp); the frame step calls it after the keyboard events.
void HandleJoystick();
// Mouse events: held, press and release (on the instances under the mouse and global), enter and
// leave, wheel; the frame step calls it after the joystick events.
void HandleMouse();
// The mouse's room position of this frame, taken by HandleMouse.
extern int32_t MouseRoomX;
extern int32_t MouseRoomY;

// One dispatch pass of the event over every instance of every object that has it.
void PerformKeyboardEvent(int32_t key);
void PerformKeyPressEvent(int32_t key);
void PerformKeyReleaseEvent(int32_t key);
void PerformGlobalMouseEvent(int32_t subtype);
// The same pass limited to the instances that contain the mouse's room position.
void PerformMouseEventAtPoint(int32_t subtype);
void HandleMouseEnterLeave();
