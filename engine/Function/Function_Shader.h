#pragma once

// Adds the shader built-ins with texture_set_stage and the texel sizes.
void Function_Shader_Init();
