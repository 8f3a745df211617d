// Particles in the frame step and room changes: one update a frame after the end step events, none in a
// frame that a room change ended, and the effects' particles cleared when a room starts.
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Object/Instance.h"
#include "Particle/Effect.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"

#include <gtest/gtest.h>

namespace {

using namespace room_game;

struct ParticleFrames : testing::Test {
    void SetUp() override {
        packer::PackageContents contents;
        contents.objects = {LoggingObject("obj_log", {kStep, kEndStep})};
        contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001)}), RoomWith("rm_b")};
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        Run_Restart();
        Particle_InitAll();
        system = ParticleSystem_Create(-1, true);
        const int32_t type = ParticleType_Create();
        const int32_t emitter = ParticleSystem_EmitterCreate(system);
        ParticleSystem_EmitterStream(system, emitter, type, 3);
    }
    void TearDown() override {
        Actions.clear();
        Run_Finish();
        Particle_InitAll();
    }
    ConsoleCapture consoles;
    RoomGame game;
    int32_t system = -1;
};

TEST_F(ParticleFrames, SystemsUpdateOnceAFrameAfterTheEndStep) {
    std::vector<int32_t> seen;
    Actions[kStep] = [&](CInstance*) { seen.push_back(ParticleSystem_ParticleCount(system)); };
    Actions[kEndStep] = [&](CInstance*) { seen.push_back(ParticleSystem_ParticleCount(system)); };
    DoAStep();
    DoAStep();
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 3, 3}));
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 6);

    // A room change asked for in the end step ends the frame before the particles.
    Actions[kEndStep] = [](CInstance*) { PendingRoomChange = 1; };
    DoAStep();
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 6);
}

TEST_F(ParticleFrames, ARoomStartClearsTheEffectsButNotTheScriptsSystems) {
    Effect_Create(false, ef_star, 10, 10, 1, 0xFFFFFF);
    Effect_Create(true, ef_smoke, 10, 10, 1, 0xFFFFFF);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 1);
    SwitchRoom(1);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_AboveSystem()));
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 3);
}

} // namespace
