#include "Graphics/Graphics_Surface.h"

bool Surface_Exists(int32_t id) {
    return false;
}
