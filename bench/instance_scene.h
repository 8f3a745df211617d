/*
 * Builds a game package in memory, runs its sprite and object chunks through the real loaders, and
 * fills a room with instances at seeded random positions. A Scene does all of this in its
 * constructor and undoes it in its destructor. It works through program-wide state (the compiled
 * script table, the options, the current room and the spatial index), so only one Scene should
 * exist at a time. Benchmarks pick instances with At and advance the moving ones with Move.
 */
#pragma once
// A busy room for the benchmarks: 2,000 instances of a 32 by 32 sprite (origin at its centre) over 3,200
// by 1,800, alternating between two objects that have collision events against each other, in a room of
// their own, with or without the spatial index.
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Value/CompiledGameInfo.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Main.h"
#include "Code/CCode.h"
#include "tools/packer/ObjectRecords.h"
#include "Runner/Runner_Form.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace bench_scene {

constexpr int32_t InstanceCount = 2000, MovingCount = 200;
constexpr int32_t RoomWidth = 3200, RoomHeight = 1800;

// A room of another count at the busy room's density: a tenth moves, the sides grow with the square root.
struct SceneSize {
    int32_t count = InstanceCount, moving = MovingCount, width = RoomWidth, height = RoomHeight;
};
// For 8,000 instances the scale is sqrt(4) = 2, giving 6,400 by 3,600 with 800 moving. Counts
// below 10 still get one moving instance, which keeps the division in Move valid.
inline SceneSize SceneAtDensity(int32_t count) {
    const double scale = std::sqrt(static_cast<double>(count) / InstanceCount);
    return {count, std::max(1, count / 10), static_cast<int32_t>(RoomWidth * scale),
            static_cast<int32_t>(RoomHeight * scale)};
}

inline void Nothing(CInstance*, CInstance*, ScriptValue&, int, ScriptValue**) {}
const CompiledScriptEntry kEventEntry[] = {{"vel_Object_collision", Nothing}};

// Sprite 0 a square with one solid mask; objects 0 and 1 collide with each other.
inline std::vector<uint8_t> ScenePackage() {
    packer::SpriteRecord sprite;
    sprite.name = "spr_square";
    sprite.width = sprite.height = 32;
    // The box edges are inclusive: 0 to 31 covers all 32 pixels.
    sprite.bboxRight = sprite.bboxBottom = 31;
    sprite.originX = sprite.originY = 16;
    sprite.frameCount = 1;
    sprite.maskCount = 1;
    sprite.maskBits = packer::SolidMaskBits(sprite, 1);
    std::vector<packer::ObjectRecord> objects(2);
    for (int32_t i = 0; i < 2; ++i) {
        objects[i].name = i == 0 ? "obj_a" : "obj_b";
        objects[i].spriteWord = 0;
        // 1 - i names the other object, so object 0 has an event against 1 and object 1 against 0.
        objects[i].eventTypes[4] = {packer::ObjectEventRecord{1 - i, {0}}};
    }
    packer::PackageWriter writer;
    packer::WriteSprites(writer, {sprite});
    // The 16 is the same format version that Scene puts in PackageHeader before loading; change
    // them together.
    packer::WriteObjects(writer, objects, 16);
    writer.AddStringChunk();
    std::vector<uint8_t> out;
    std::string error;
    writer.Write(out, error);
    return out;
}

class Scene {
  public:
    explicit Scene(bool spatialIndex, SceneSize size = {}) : size_(size) {
        Code_CompiledScripts = kEventEntry;
        Code_CompiledScriptCount = 1;
        const std::vector<uint8_t> package = ScenePackage();
        // The copy is kept for the scene's whole life and freed only after the objects and sprites
        // loaded from it are gone.
        bytes_ = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(package.size()), false));
        memcpy(bytes_, package.data(), package.size());
        PackageHeader.formatVersion = 16;
        ChunkWalker walker(bytes_, static_cast<uint32_t>(package.size()));
        PackageChunk chunk;
        while (walker.Next(chunk)) {
            if (chunk.Tag() == Package_Tag("OBJT")) OBJT_Load(chunk);
            if (chunk.Tag() == Package_Tag("SPRT")) SPRT_Load(chunk);
        }
        // Set before the index is rebuilt and the instances are added, so the whole scene is built
        // under one setting.
        Options.spatialIndex = spatialIndex;
        Options.boxCompatibility = true;
        Object_RebuildEventLists();
        SetCurrentRoom(&room_);
        RTree_Rebuild();
        // A fixed seed gives scenes of one size the same layout with and without the index, so
        // their answers can be compared.
        std::mt19937 random(7);
        for (int32_t i = 0; i < size_.count; ++i) {
            auto* instance = new CInstance(static_cast<float>(random() % static_cast<uint32_t>(size_.width)),
                                           static_cast<float>(random() % static_cast<uint32_t>(size_.height)),
                                           INSTANCE_ID_BASE + 1 + i, i % 2, true);
            InstanceList_InsertByDepth(&room_.activeInstances, instance);
            RTree_AddInstance(instance);
            instance->Compute_BoundingBox(false);
            instances_.push_back(instance);
        }
    }
    ~Scene() {
        // Each instance leaves the room's list before it is deleted, so the list never holds a
        // dangling pointer.
        for (CInstance* instance : instances_) {
            InstanceList_Remove(&room_.activeInstances, instance);
            delete instance;
        }
        // room_ is a member and is destroyed after this body, so the global pointer to it must be
        // cleared here.
        SetCurrentRoom(nullptr);
        RTree_Free();
        Object_FreeEventLists();
        Object_Free();
        Sprite_Reset();
        MemoryManager_Free(bytes_);
        Code_CompiledScripts = nullptr;
        Code_CompiledScriptCount = 0;
    }
    // The index is not checked and must be below Size().count. The scene keeps ownership of the
    // instance.
    CInstance* At(size_t index) const { return instances_[index]; }
    // The motion phase of the moving tenth: 2 pixels right, wrapping at the room's edge.
    void Move() {
        // Spreads the moving instances through the list: 2000 / 200 gives every tenth, 0, 10, up
        // to 1990. As the stride is even there, all of them are of object 0.
        const size_t stride = static_cast<size_t>(size_.count / size_.moving);
        for (int32_t i = 0; i < size_.moving; ++i) {
            CInstance* instance = instances_[static_cast<size_t>(i) * stride];
            // With a width of 3,200, x 3197 moves to 3199, while 3198 would reach 3200 and goes
            // back to 0.
            const float x = instance->x + 2 >= size_.width ? 0 : instance->x + 2;
            instance->SetPosition(x, instance->y);
        }
    }

    const SceneSize& Size() const { return size_; }

  private:
    SceneSize size_;
    CRoom room_;
    std::vector<CInstance*> instances_;
    uint8_t* bytes_ = nullptr;
};

} // namespace bench_scene
