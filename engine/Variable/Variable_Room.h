#pragma once
// The global variables of the current room: its index and the room order, its instances, its settings,
// its 8 background slots and its 8 view slots. Without a current room (the global scripts run before
// the first room) they read 0, instance_id reads -4 (noone), and writes change nothing.

// room, room_first and room_last, at their place in the global registrar.
void Variable_AddRoomOrderVariables();
// instance_count and instance_id, the room settings, the background variables, view_enabled,
// view_current and the view variables, in this order.
void Variable_AddRoomVariables();
