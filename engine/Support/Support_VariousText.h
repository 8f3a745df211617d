#pragma once
// '#' line breaks of older packages, CSV loading and the environment lookup.

#include <string>
#include <vector>

// Rewrites the text in place ('#' becomes CR, "\#" becomes '#'); returns its length in characters.
int ConvertHashToNewline(char* text);

// The rows of a CSV text: the first line decides the column count; later fields beyond it are
// dropped and missing ones are empty.
std::vector<std::vector<std::string>> CSV_Parse(const char* text, int size);
// load_csv: a new ds_grid of the file's cells (all strings), or -1.
int LoadCSV(const char* fileName);

char* GetEnvironmentVariableUTF8(const char* name);
bool Platform_VertexDataNeedsConversion();
