#pragma once
// The EXTN reader: the extension packages the game package lists, with their files and functions.

#include <cstdint>
#include <memory>
#include <vector>

class PackageChunk;
class CExtensionPackage;

// Extension function ids above this are taken for damage: the tables of bound functions are indexed
// by id.
constexpr int32_t EXTENSION_MAX_FUNCTION_ID = 65535;

// A count and one record offset per extension package; a record that runs past the package fails the
// load with the damage message.
bool EXTN_Load(const PackageChunk& chunk);
void Extension_Reset();
int32_t Extension_PackageCount();
// The package of a table slot; null for an empty record or a dropped package.
CExtensionPackage* Extension_Package(int32_t index);
// Empties a slot (a package that preparation drops).
void Extension_DropPackage(int32_t index);
// Puts packages in the table in place of what the reader left (for tests).
void Extension_SetPackages(std::vector<std::unique_ptr<CExtensionPackage>> packages);
