#pragma once
// The vertex_format_ built-ins.

void Function_VertexFormat_Init();
