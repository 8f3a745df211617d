#pragma once
// OpenGL 3.3 core with the later entry points the device uses (clip control, debug output), called
// straight from libOpenGL.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
