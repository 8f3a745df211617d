#version 330 core
// Both game shaders' vertex stage: the position through world x view x projection, as a row
// vector on the left like every matrix product here; colour and texture coordinate passed on.
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
uniform mat4 kj_Matrices[5];
out vec4 v_Colour;
out vec2 v_TextureCoord;
void main() {
    gl_Position = vec4(in_Position, 1.0) * kj_Matrices[4];
    v_Colour = in_Colour;
    v_TextureCoord = in_TextureCoord;
}
