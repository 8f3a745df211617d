#pragma once
// Extension packages: functions that outside libraries add to the script language.

#include <cstdint>

// The id of the first extension function with that name; -1 when none.
int32_t Extension_FindFunction(const char* name);
// Readies the extension packages' functions before the game starts; false stops start-up.
bool Extension_Prepare();
