#pragma once
// The sound family of built-ins: the audio_ functions of the audio system.

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Sound_Init();
