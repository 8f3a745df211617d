#pragma once
// The surface registry: render-target textures that scripts hold by id.

#include <cstdint>

// Whether the id names a surface. No surface can be made yet, so none exists.
bool Surface_Exists(int32_t id);
