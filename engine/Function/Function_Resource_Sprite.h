#pragma once
// The sprite and background built-ins of the resource family that delete and copy whole assets.

// sprite_delete and sprite_assign, at their place in the resource family.
void Function_Resource_Sprite_AddCopies();
// background_delete, background_duplicate and background_assign, at their place in the resource family.
void Function_Resource_Background_AddCopies();
