#pragma once
// The machine-tied map files of the map built-ins.

#include <string>
#include "Function/Function_Builtin.h"

// 80 lower-case hexadecimal digits derived from this machine's identity (never the identity itself).
std::string SecureMap_MachineHeader();

VEL_BUILTIN(F_DsMapSecureSave);
VEL_BUILTIN(F_DsMapSecureLoad);
VEL_BUILTIN(F_DsMapSecureLoadBuffer);
VEL_BUILTIN(F_DsMapSecureSaveBuffer);
