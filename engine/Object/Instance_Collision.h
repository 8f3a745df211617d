#pragma once
// The collision phase of the frame step.

// Collision events between the current room's instances that overlap.
void HandleCollision();
