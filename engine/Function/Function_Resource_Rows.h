#pragma once
#include "Function/Function_Builtin.h"

// The resource family's runs, each registered at its place in the family's order by
// Function_Resource_Init.

// sprite_name ... sprite_save, the header-dependent making rows, the texture rows and, for version-2
// packages, the speed rows.
void Function_Resource_AddSpriteRows();
// background_name ... background_save, then the background texture rows.
void Function_Resource_AddBackgroundRows();
// sprite_prefetch, sprite_prefetch_multi, sprite_flush, sprite_flush_multi.
void Function_Resource_AddSpriteTextureRows();
// background_prefetch ... background_flush_multi.
void Function_Resource_AddBackgroundTextureRows();
// script_exists ... script_execute.
void Function_Resource_AddScriptRows();
// path_name ... path_shift.
void Function_Resource_AddPathRows();
// timeline_name ... object_event_add, with object_get_depth and object_set_depth where the header wants
// them.
void Function_Resource_AddTimeLineAndObjectRows();
// room_name ... room_tile_clear, with the view, viewport and camera rows the header wants.
void Function_Resource_AddRoomRows();

// The rows of newer packages that this runner does not serve: "unsupported function", result -1.
VEL_BUILTIN(F_ResourceUnsupported);
