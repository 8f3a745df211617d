#pragma once
// Builds OBJT and SPRT chunks with the package writer and hands them to the engine's readers.

#include "Code/CCode.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Main.h"
#include "tools/packer/ObjectRecords.h"
#include "Runner/Runner_Form.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// One event of the given type and subtype whose first action has the code index.
inline packer::ObjectEventRecord EventRecord(int32_t subtype, uint32_t code = 0) {
    return packer::ObjectEventRecord{subtype, {code}};
}

inline packer::ObjectRecord ObjectNamed(const std::string& name, int32_t parent = -100) {
    packer::ObjectRecord object;
    object.name = name;
    object.parent = parent;
    return object;
}

class PackageTables {
  public:
    ~PackageTables() {
        Object_FreeEventLists();
        Object_Free();
        Sprite_Reset();
        MemoryManager_Free(bytes_);
    }

    // Writes the records into a package and reads its OBJT (and SPRT) chunks; false when a reader refused.
    bool Load(const std::vector<packer::ObjectRecord>& objects,
              const std::vector<packer::SpriteRecord>& sprites = {}, uint32_t formatVersion = 16) {
        packer::PackageWriter writer;
        if (!sprites.empty()) packer::WriteSprites(writer, sprites);
        packer::WriteObjects(writer, objects, formatVersion);
        writer.AddStringChunk();
        std::vector<uint8_t> out;
        std::string error;
        if (!writer.Write(out, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The package's bytes are patched by loaders, so they live in a writable block.
        bytes_ = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(out.size()), false));
        memcpy(bytes_, out.data(), out.size());
        PackageHeader.formatVersion = formatVersion;
        Package_ClearDamage();
        ChunkWalker walker(bytes_, static_cast<uint32_t>(out.size()));
        PackageChunk chunk;
        bool loaded = true;
        while (walker.Next(chunk)) {
            if (chunk.Tag() == Package_Tag("OBJT")) loaded &= OBJT_Load(chunk);
            if (chunk.Tag() == Package_Tag("SPRT")) loaded &= SPRT_Load(chunk);
        }
        return loaded && !Package_Damaged();
    }

  private:
    uint8_t* bytes_ = nullptr;
};
