// Preloaded by bench/startup.sh into our program and into LÖVE alike: writes the wall clock (ns) at which
// the first frame was presented, once SDL_GL_SwapWindow has returned, into FIRST_PRESENT_FILE.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*swap)(SDL_Window*);
    static int presented;
    if (!swap) *(void**)&swap = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    swap(window);
    if (presented++) return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = getenv("FIRST_PRESENT_FILE");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (!out) return;
    fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fclose(out);
}
