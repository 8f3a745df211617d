#pragma once
// The Math object: eight constants and eighteen functions over numbers.

// Installs Math on the global object.
void Math_Setup();
