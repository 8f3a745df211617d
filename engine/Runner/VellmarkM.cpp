// Placeholder until the process entry lands: nothing to pump yet.
#include "Runner/VellmarkM.h"

void ProcessMessages() {}
void PostQuit() {}
