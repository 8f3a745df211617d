#include "Extension/Extension_Main.h"

// No package declares functions until the EXTN reader fills the extension table.
int32_t Extension_FindFunction(const char* name) {
    return -1;
}

// Nothing to ready until the EXTN reader keeps the packages' functions.
bool Extension_Prepare() {
    return true;
}
