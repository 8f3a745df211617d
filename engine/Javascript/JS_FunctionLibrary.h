#pragma once
// The Function prototype that every function object inherits from, with toString, apply, call and bind,
// and the Function constructor, which never makes a function from text.

// Installs prototype and constructor; first of the library, so every later function inherits from it.
void Function_Setup();
