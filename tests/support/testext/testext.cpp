// A library for the outside-call tests: plain C functions of the forms scripts may define, and a
// counter of the calls that reached it.
#include <cstdio>
#include <cstring>

namespace {
int g_Calls = 0;
void* g_Callbacks[4] = {};
char g_Text[256];
} // namespace

extern "C" {

double add2(double a, double b) {
    ++g_Calls;
    return a + b;
}

// Its own copy of the text, which the caller must copy in turn.
const char* echo(const char* text) {
    ++g_Calls;
    strncpy(g_Text, text ? text : "(null)", sizeof g_Text - 1);
    return g_Text;
}

const char* no_text() {
    ++g_Calls;
    return nullptr;
}

double text_length_plus(const char* text, double number) {
    ++g_Calls;
    return (text ? double(strlen(text)) : -1.0) + number;
}

double sum16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
             double a9, double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
    ++g_Calls;
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16;
}

const char* five_numbers(double a, double b, double c, double d, double e) {
    ++g_Calls;
    static char text[64];
    snprintf(text, sizeof text, "%g", a * 10000 + b * 1000 + c * 100 + d * 10 + e);
    return text;
}

void RegisterCallbacks(void* post, void* create, void* addDouble, void* addString) {
    g_Callbacks[0] = post;
    g_Callbacks[1] = create;
    g_Callbacks[2] = addDouble;
    g_Callbacks[3] = addString;
}

double call_count() {
    return g_Calls;
}

// How many of the runner's services RegisterCallbacks received (non-null).
double callbacks_received() {
    int received = 0;
    for (void* callback : g_Callbacks)
        received += callback != nullptr;
    return received;
}

} // extern "C"
