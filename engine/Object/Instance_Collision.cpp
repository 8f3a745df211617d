#include "Object/Instance_Collision.h"

// Instances get bounding boxes and the spatial index with the geometry of instances; until then no two
// instances are known to overlap, so the phase has nothing to run.
void HandleCollision() {}
