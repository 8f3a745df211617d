#pragma once
// The bunnymark as a game the runner plays: one 960x540 room of speed 60 holding N instances of a
// bunny object with a 32x32 sprite (a coloured square with a black border, like the peers'). Its
// compiled Create event gives each bunny a velocity, its Step event bounces it off the room's walls as
// the peers do, and the runner moves and draws it (the object has no Draw event). Vertical sync is off,
// as in the peers.

#include <cstdint>
#include <vector>

struct CompiledGameInfo;

constexpr int32_t kBunnymarkWidth = 960;
constexpr int32_t kBunnymarkHeight = 540;
constexpr int32_t kBunnySide = 32;

std::vector<uint8_t> BunnymarkPackage(int32_t bunnies);
void Bunnymark_DescribeCode(CompiledGameInfo* info);
