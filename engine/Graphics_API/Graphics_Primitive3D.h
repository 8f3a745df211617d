#pragma once
// Immediate 3D drawing: primitives gathered vertex by vertex (drawn, or added to the model being recorded,
// at their end) and the solid shapes built from them.

#include <cstdint>

// Vertices one primitive gathers before it is drawn and continued.
constexpr uint32_t PRIMITIVE3D_BUFFER_SIZE = 1000;

// kind 1 to 6 (point list to triangle fan); texture -1, a texture id or a texture-page handle.
void Primitive_Begin(int32_t kind, int64_t texture);
void Primitive_End();
// Vertices without a colour take the draw colour; missing normals and texture coordinates are 0.
void Primitive_Vertex(float x, float y, float z);
void Primitive_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void Primitive_VertexTexture(float x, float y, float z, float u, float v);
void Primitive_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void Primitive_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void Primitive_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                                  float alpha);
void Primitive_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Primitive_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u,
                                         float v, int32_t colour, float alpha);

// Shapes over the box (x1, y1, z1)-(x2, y2, z2); the texture repeats hrepeat x vrepeat times. Round
// shapes take 3 to 128 steps.
void Draw3D_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat);
void Draw3D_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat, bool closed, int32_t steps);
void Draw3D_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                 float vrepeat, bool closed, int32_t steps);
void Draw3D_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                      float hrepeat, float vrepeat, int32_t steps);
// A vertical wall between (x1, y1) and (x2, y2), from z1 to z2.
void Draw3D_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                 float vrepeat);
// A floor from (x1, y1, z1) to (x2, y2, z2), sloping along x and z.
void Draw3D_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat);
