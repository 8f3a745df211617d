#pragma once
// The script table: script index to script and name. The SCPT reader fills it.

#include <cstdint>

class CScript {
  public:
    explicit CScript(const char* name) : name(name) {}
    virtual ~CScript() = default;
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    const char* name; // inside the game package, not owned
};

// One slot per script index; null where the package has no script. Names are owned copies.
extern CScript** Script_Scripts;
extern char** Script_Names;
extern int32_t Script_Count;

// The highest index whose script exists and whose name equals the text; -1 when none.
int32_t Script_Find(const char* name);
// Deletes every script and name and empties the table.
void Script_FreeAll();
