#include "Extension/Extension_Main.h"

// No package declares functions until the EXTN reader fills the extension table.
int32_t Extension_FindFunction(const char* name) {
    return -1;
}
