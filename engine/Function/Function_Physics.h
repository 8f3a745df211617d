#pragma once
// The physics family of built-ins: the room's world, fixture definitions, the calling instance's body,
// joints, and the particle names (which answer nothing until the physics particle layer exists).

// Adds the family's 98 built-ins to the built-in table, in the family's order.
void Function_Physics_Init();
