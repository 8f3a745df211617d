#version 100
// Both game shaders' vertex stage: the position through world x view x projection, as a row
// vector on the left like every matrix product here; colour and texture coordinate passed on.
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 kj_Matrices[5];
varying vec4 v_Colour;
varying vec2 v_TextureCoord;
void main() {
    gl_Position = vec4(in_Position, 1.0) * kj_Matrices[4];
    v_Colour = in_Colour;
    v_TextureCoord = in_TextureCoord;
}
