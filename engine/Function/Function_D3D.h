#pragma once

// Adds the 3D family's built-ins: which rows exist depends on the package's major version.
void Function_D3D_Init();
// The GPU-state built-ins (version-2 packages).
void Function_GPU_Init();
