#pragma once
// The package against the game's compiled-code table, as the runner loads the two: every object has
// exactly the events the game gives it, each running its own `vel_Object_<object>_<Event>_<n>` entry;
// every entry is reached by a script, an event, an instance's creation code or the global script; and
// each kind of entry stands in its range of the table.

#include "Value/CompiledGameInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// An object and the events its own code handles, named as a reader of the game would: "Create",
// "Alarm 2", "Begin Step", "Collision obj_brisella", "Outside View 0", "Async System", ...
struct ExpectedObject {
    const char* name;
    std::vector<const char*> events;
};

// A stretch of the table that holds one kind of entry: symbols with the prefix and, for scripts, only
// the names listed (empty list: any name).
struct ExpectedRange {
    int first = 0;
    int last = 0;
    const char* prefix = "";
    std::vector<const char*> names;
};

struct ExpectedGameCode {
    int tableSize = 0;
    std::vector<ExpectedRange> ranges; // in table order, covering it
    std::vector<ExpectedObject> objects;
};

// Loads the package bytes with the runner's loader, bound to the table, and lists every fault found,
// each naming its object and event or its code entry; empty when the package and the table agree with
// what is expected.
std::vector<std::string> CheckPackageCode(const std::vector<uint8_t>& package, const CompiledGameInfo& game,
                                          const ExpectedGameCode& expected);
