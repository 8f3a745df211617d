#pragma once
// The resource family of built-ins: queries and changes of the game's fonts.

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Resource_Init();
