#pragma once
// A game of logging objects in rooms, built with the package writer: every event and creation code of
// its objects appends "<what> <instance>" to one log, and a test may attach an action to any of them.
// Tests run room starts, switches and frame steps against it and compare the log.

#include "Object/Object_Class.h"
#include "tools/packer/Records.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CInstance;

namespace room_game {

// What the compiled code of each code index logs.
enum Code : int32_t {
    kCreate,
    kPreCreate,
    kDestroy,
    kCleanUp,
    kBeginStep,
    kStep,
    kEndStep,
    kAlarm0,
    kAnimationEnd,
    kOutsideRoom,
    kIntersectBoundary,
    kGameStart,
    kGameEnd,
    kRoomStart,
    kRoomEnd,
    kPreDraw,
    kDrawBegin,
    kDraw,
    kDrawEnd,
    kPostDraw,
    kGuiBegin,
    kGui,
    kGuiEnd,
    kPreCreateCode,
    kCreationCode,
    kRoomCreationCode,
    kMoment0,
    kMoment5,
    kMoment10,
    kOutsideView1,
    kBoundaryView1,
    kEndOfPath,
    kCollisionOther, // with an instance of object 1; only on objects that ask for it
    kUser3,
    kAnimationUpdate, // other event 58 of skeleton sprites
    kAnimationEvent,  // other event 59
    kCodeCount
};

// Entries of the log, in order; an instance is named by Names (its id when it has no name; the room
// creation code runs for "room").
extern std::vector<std::string> Log;
extern std::map<int32_t, std::string> Names;
// Run after the code logs, with the instance the code runs for.
extern std::map<Code, std::function<void(CInstance*)>> Actions;

// An object whose events are the given codes (all that have an event when none are given).
packer::ObjectRecord LoggingObject(const std::string& name, std::vector<Code> codes = {});
// A sprite of one side x side frame whose mask is full, origin (0, 0); it has no texture.
packer::SpriteRecord SolidSquareSprite(const std::string& name, int32_t side);
// A room of the given size with instances (object, id) at (x, y) = (10, 10).
packer::RoomRecord RoomWith(const std::string& name, std::vector<packer::RoomInstanceRecord> instances = {});
packer::RoomInstanceRecord InstanceOf(int32_t objectIndex, int32_t id, int32_t x = 10, int32_t y = 10);

class RoomGame {
  public:
    RoomGame();
    ~RoomGame();
    RoomGame(const RoomGame&) = delete;
    RoomGame& operator=(const RoomGame&) = delete;

    // Writes and reads the package (header, time lines, objects, rooms) and prepares the objects; the
    // room order is the rooms' indices unless the header gives one. False when the load failed.
    bool Load(packer::PackageContents contents);
    // The same with more chunks (backgrounds and texture pages) in the given order.
    bool Load(packer::PackageContents contents, const std::vector<std::string>& order);
    // The log since the last call, emptied.
    std::vector<std::string> TakeLog();

  private:
    uint8_t* bytes_ = nullptr;
};

} // namespace room_game
