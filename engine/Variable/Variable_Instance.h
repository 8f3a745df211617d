#pragma once
// The instance variables: the fields of the instance an access is made on (x, speed, alarm,
// sprite_index, image_*, path_*, timeline_* and the rest), and the few variables of global nature that
// the instance registrar adds with them.

#include <cstdint>

// The registrar that runs first: instance variables, then the physics variables, then display_aa,
// delta_time, webgl_enabled and layer.
void Variable_RegisterInstanceVariables();

// The data-structure maps handed to the event that runs now: the async event's (async_load), the
// skeleton-animation or gesture event's (event_data) and the purchase event's (iap_data); -1 outside one.
extern int32_t AsyncLoadMap;
extern int32_t EventDataMap;
extern int32_t IapDataMap;
