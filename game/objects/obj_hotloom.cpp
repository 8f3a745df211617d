// obj_hotloom: the hook object of the Hotloom live-coding add-on, carried through every room. The
// add-on is not part of the game: each of its entry points is the extension stub, which does nothing
// and gives 0.
#include "game_code.h"

VEL_EVENT(obj_hotloom, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.global(global::netlog_net_script) = -1;
    f.at(1), f.global(global::netlog_ready) = 0;
    if (f.at(2), !f.call(fn::variable_global_exists, "g_live_log_script"))
        f.call(fn::extension_stubfunc_real);
    f.at(3), f.call(fn::extension_stubfunc_real, 1, "http://127.0.0.1:5100", "");
}

VEL_EVENT(obj_hotloom, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::extension_stubfunc_real);
}

// Async HTTP.
VEL_EVENT(obj_hotloom, Other, 62) {
    vel::Frame f(__func__, self, other);
    f.call(fn::extension_stubfunc_real);
}

// Async networking: the handler script, when one was set.
VEL_EVENT(obj_hotloom, Other, 68) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::netlog_net_script) >= 0) f.run_index(f.global(global::netlog_net_script));
}

VEL_EVENT(obj_hotloom, Draw, 0) {
    vel::Frame f(__func__, self, other);
}
