// The script the cross-file calls workload calls: in a file of its own, as the game's scripts call each
// other across files, so the compiler sees only its declaration at the call.
#include "bench/compare/other_file.h"

// return argument0 + argument1;
VEL_SCRIPT(bench_add_elsewhere) {
    vel::Frame f(__func__, self, other, result);
    vel::Value a = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    return f.ret(a + b);
}
