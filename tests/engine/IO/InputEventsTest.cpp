// Keyboard and mouse events from SDL events: the order of the passes, who receives them, and the
// instances made during a pass.
#include "tests/support/InputDriver.h"
#include "tests/engine/Object/ObjectFixture.h"

#include "Code/CCode.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Events.h"
#include "Object/Instance.h"
#include "Run/Run_Event.h"
#include "Value/CompiledGameInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sdl_events;

std::string eventLog;
// Runs inside every event, before it is logged; tests use it to act from inside a pass.
std::function<void(CInstance*)> duringEvent;

void LogEvent(CInstance* self, CInstance*) {
    if (duringEvent) duringEvent(self);
    eventLog += "(" + std::to_string(Event_Type) + "," + std::to_string(Event_Number) + ")";
    if (self->id != 100001) eventLog += "#" + std::to_string(self->id);
    eventLog += " ";
}

const CompiledScriptEntry kLogEntry[] = {{"vel_Object_log", nullptr, LogEvent}};

constexpr int32_t kKeys = 0, kMouse = 1;

std::vector<packer::ObjectEventRecord> Events(std::initializer_list<int32_t> subtypes) {
    std::vector<packer::ObjectEventRecord> events;
    for (int32_t subtype : subtypes)
        events.push_back(EventRecord(subtype, 0));
    return events;
}

class InputEvents : public InputDriver {
  protected:
    void SetUp() override {
        InputDriver::SetUp();
        Code_CompiledScripts = kLogEntry;
        Code_CompiledScriptCount = 1;
        packer::ObjectRecord keys = ObjectNamed("obj_keys");
        keys.eventTypes[EVENT_KEYBOARD] = Events({0, 1, 16, 65, 160});
        keys.eventTypes[EVENT_KEYPRESS] = Events({0, 1, 65});
        keys.eventTypes[EVENT_KEYRELEASE] = Events({0, 1, 65});
        packer::ObjectRecord mouse = ObjectNamed("obj_mouse");
        mouse.eventTypes[EVENT_MOUSE] = Events({0, 4, 7, 10, 11, 12, 13, 53, 60});
        packer::SpriteRecord sprite;
        sprite.name = "spr_box";
        sprite.frameCount = 1;
        sprite.maskCount = 1; // without masks no point would hit the instance
        sprite.maskBits = packer::SolidMaskBits(sprite, 1);
        ASSERT_TRUE(tables.Load({keys, mouse}, {sprite}));
        Object_RebuildEventLists();
        eventLog.clear();
        duringEvent = nullptr;
    }
    void TearDown() override {
        duringEvent = nullptr;
        for (CInstance* instance : instances)
            delete instance;
        Code_CompiledScripts = nullptr;
        Code_CompiledScriptCount = 0;
        InputDriver::TearDown();
    }

    // An instance whose box is the rectangle given (inclusive edges).
    CInstance* Place(int32_t object, int32_t left = 0, int32_t top = 0, int32_t right = -1,
                     int32_t bottom = -1) {
        auto* instance = new CInstance(0, 0, nextId++, object, true);
        instance->spriteIndex = 0;
        instance->bboxLeft = left, instance->bboxTop = top, instance->bboxRight = right,
        instance->bboxBottom = bottom;
        instance->bboxDirty = false;
        instances.push_back(instance);
        return instance;
    }
    // One frame's input update and its two event phases; the events they raised.
    std::string Step(std::initializer_list<SDL_Event> events = {}) {
        Frame(events);
        eventLog.clear();
        HandleKeyboard();
        HandleMouse();
        return eventLog;
    }

    PackageTables tables;
    std::vector<CInstance*> instances;
    int32_t nextId = 100001;
};

TEST_F(InputEvents, KeyboardFrames) {
    Place(kKeys);
    struct Case {
        const char* label;
        std::vector<SDL_Event> events;
        const char* log;
    } cases[] = {
        {"idle", {}, "(5,0) (9,0) (10,0) "},
        {"A pressed", {Key(true, SDL_SCANCODE_A)}, "(5,65) (9,65) (5,1) (9,1) (10,0) "},
        {"A held", {Key(true, SDL_SCANCODE_A, SDLK_a, 0, true)}, "(5,65) (5,1) (9,0) (10,0) "},
        {"A released", {Key(false, SDL_SCANCODE_A)}, "(10,65) (5,0) (9,0) (10,1) "},
        {"tapped between frames",
         {Key(true, SDL_SCANCODE_A), Key(false, SDL_SCANCODE_A)},
         "(5,65) (9,65) (10,65) (5,1) (9,1) (10,1) "},
        // Left Shift (160) is down too, but codes above 128 reach no instance.
        {"left Shift", {Key(true, SDL_SCANCODE_LSHIFT)}, "(5,16) (5,1) (9,1) (10,0) "},
    };
    for (const Case& c : cases) {
        for (const SDL_Event& event : c.events)
            Push(event);
        EXPECT_EQ(Step(), c.log) << c.label;
    }
    EXPECT_EQ(IO_KeyDown(160), 1);
}

TEST_F(InputEvents, MouseButtonsHeldBeforePressedInThisGame) {
    Place(kMouse, 0, 0, 9, 9);
    Send({Motion(5, 5)});
    EXPECT_EQ(Step({Button(true, SDL_BUTTON_LEFT)}), "(6,0) (6,4) (6,12) (6,53) (6,10) ");
    EXPECT_EQ(Step(), "(6,0) ");
    // Two buttons pressed in one frame: the global press once for each.
    EXPECT_EQ(Step({Button(true, SDL_BUTTON_RIGHT), Button(true, SDL_BUTTON_MIDDLE)}),
              "(6,0) (6,12) (6,12) ");
    // Off the instance: the held event needs the point, the global ones do not; leaving raises leave.
    EXPECT_EQ(Step({Motion(50, 50), Button(false, SDL_BUTTON_LEFT), Button(true, SDL_BUTTON_LEFT)}),
              "(6,12) (6,53) (6,13) (6,11) ");
    EXPECT_EQ(MouseRoomX, 50) << "without a room the room position is the window position";
    EXPECT_EQ(Step({Motion(5, 5), Button(false, SDL_BUTTON_LEFT)}), "(6,7) (6,13) (6,10) ");

    WindowVisibleFlag = false;
    EXPECT_EQ(Step({Button(true, SDL_BUTTON_LEFT)}), "") << "a hidden window raises no mouse events";
    WindowVisibleFlag = true;
}

TEST_F(InputEvents, FirstMouseTestRaisesEnterOrLeave) {
    Place(kMouse, 0, 0, 9, 9);
    Place(kMouse, 20, 20, 29, 29);
    Send({Motion(3, 3)});
    EXPECT_EQ(Step(), "(6,10) (6,11)#100002 ");
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(Step({Motion(25, 25)}), "(6,10)#100002 (6,11) ");
    EXPECT_EQ(Step({Wheel(1)}), "(6,60) (6,60)#100002 ") << "the wheel reaches every instance, wherever";
}

TEST_F(InputEvents, AnInstanceMadeDuringAPassGetsNothingMoreOfIt) {
    Place(kMouse, 0, 0, 9, 9);
    Send({Motion(5, 5)});
    Step();
    duringEvent = [this](CInstance*) {
        if (Event_Number == EV_LEFT_PRESS && instances.size() == 1) Place(kMouse, 0, 0, 9, 9);
    };
    // The new instance misses the rest of the left-press pass; the later passes reach it.
    EXPECT_EQ(Step({Button(true, SDL_BUTTON_LEFT)}),
              "(6,0) (6,4) (6,12) (6,12)#100002 (6,53) (6,53)#100002 (6,10)#100002 ");
}

} // namespace
