#pragma once
// The bytes zlib has inflated in this process, for tests that bound what a decoder may inflate. A program
// that asks stands in for zlib's inflate (libpng's calls too go through it), counting what each call puts
// out before it hands back what zlib's own gave.

#include <cstdint>

uint64_t InflatedBytes();
