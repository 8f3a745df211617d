#pragma once
// The spatial index of the current room's instances and the collision phase of the frame step. With
// the spatial-index option the index keeps every listed instance's box in an R-tree and the phase tests
// only instances that moved or changed shape; without it the phase walks the collision-pair table.

#include <cstdint>
#include "Object/RTree.h"
#include "Sprite/Sprite_Class.h"

class CInstance;

// The tree of the current room; null until the first instance is added or the first room starts.
extern RTree* InstanceTree;
// Rooms delete marked instances one by one up to this many, and rebuild the tree past it.
constexpr int32_t RTREE_REBUILD_DELETIONS = 250;

// The instance's rectangle in the tree.
RTreeRect RTree_EntryRect(const CInstance* instance);
// Puts the instance at the front of the dirty and moved lists.
void RTree_MarkInstanceDirty(CInstance* instance);
// A new instance of the room: its box enters the tree and it is tested in the next phase.
void RTree_AddInstance(CInstance* instance);
// Moves the instance's entry from the old box to its current one.
void RTree_UpdateInstance(CInstance* instance, const CollisionBox& oldBox);
// The instance's object changed without its entry being put in again.
void RTree_RekeyInstance(const CInstance* instance);
// A destroyed instance leaves the tree and both lists.
void RTree_RemoveInstance(CInstance* instance);
// Brings the tree up to date with every instance on the dirty list.
void RTree_UpdateDirtyInstances();
// A new tree of the current room's instances.
void RTree_Rebuild();
// Drops the tree; the lists stay (a rebuild follows).
void RTree_Drop();
// An empty tree and empty lists (room end, game end).
void RTree_Reset();
// Frees the tree (shutdown).
void RTree_Free();
// Whether the instance is on the list of instances to test in the next phase.
bool RTree_IsMoved(const CInstance* instance);

// The collision phase.
void HandleCollision();
