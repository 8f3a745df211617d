/*
 * Produces the program's repeatable random numbers from one global generator of sixteen words and
 * an index. Seeding refills the words and resets the index, and each draw by Random_Next changes
 * two words and moves the index, so Random_Real and Random_Int advance the same sequence by one
 * draw per call.
 */
#include "Support/Support_Random.h"

namespace {

constexpr uint32_t TemperingMask = 0xDA442D24u;
constexpr uint32_t OldTemperingMask = 0xDA442D20u;

struct Generator {
    uint32_t state[16];
    uint32_t index = 0;
    uint32_t seed = 0;
    uint32_t mask = TemperingMask;

    Generator() { Seed(0); }

    void Seed(uint32_t value) {
        seed = value;
        uint32_t x = value;
        // Each word seeds the next: seed 0 gives 38, then 162.
        for (uint32_t& word : state) {
            // The shift is arithmetic on the signed 32-bit product, then the sign bit is dropped.
            x = static_cast<uint32_t>(static_cast<int32_t>(x * 214013u + 2531011u) >> 16) & 0x7FFFFFFFu;
            word = x;
        }
        index = 0;
    }
};

Generator generator;

} // namespace

uint32_t Random_SetSeed(uint32_t seed) {
    generator.Seed(seed);
    return seed;
}

uint32_t Random_GetSeed() {
    return generator.seed;
}

void Random_UseOldVersion(bool useOld) {
    // Takes effect from the next draw; reseeding keeps the mask.
    generator.mask = useOld ? OldTemperingMask : TemperingMask;
}

uint32_t Random_Next() {
    uint32_t* state = generator.state;
    uint32_t& i = generator.index;
    uint32_t a = state[i];
    uint32_t c = state[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(i + 9) & 15];
    c ^= c >> 11;
    a = state[i] = b ^ c;
    const uint32_t d = a ^ ((a << 5) & generator.mask);
    // Steps back one place modulo 16, so index 0 goes to 15.
    i = (i + 15) & 15;
    a = state[i];
    state[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return state[i];
}

double Random_Real(double x) {
    return static_cast<double>(Random_Next()) * 2.3283064365386963e-10 * x;
}

uint32_t Random_Int(int32_t n) {
    // Unsigned negation also covers INT32_MIN, giving 2147483648.
    const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return Random_Next() % magnitude;
}

RandomState Random_GetState() {
    RandomState copy;
    for (int i = 0; i < 16; ++i)
        copy.state[i] = generator.state[i];
    copy.index = generator.index;
    return copy;
}
