// Linked into every test program. Sanitizer builds only: Mesa's driver, loaded at run time, leaves
// dynamic thread-local blocks that the leak checker misreads at exit and crashes on; it still scans
// every other root. Weak, so a test program with needs of its own can give a stronger setting.
#if defined(VEL_SANITIZED_TREE)
extern "C" __attribute__((weak)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
