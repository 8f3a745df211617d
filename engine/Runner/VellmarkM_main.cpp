#include "Runner/VellmarkM.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: Mesa's driver, loaded at run time, leaves dynamic thread-local blocks that the
// leak checker misreads at exit and crashes on; it still scans every other root.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    return Runner_Main(argc, argv);
}
