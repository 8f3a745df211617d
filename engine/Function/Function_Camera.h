#pragma once
// The camera and view built-ins.

// Adds them to the built-in table; the table's first rows, registered before every family.
void Function_Camera_Init();
