#pragma once
// The game's own generator: three 16-bit state words, the same sequence on
// every machine for the same seeds. The simulation's generators are part of
// its state, so this must never draw on the host's rand.
#include <cstdint>

// The global seed that new generators mix into their seeds (0xFFFF at start).
void SetRandomSeed(uint16_t seed);
uint16_t GetRandomSeed();

class RandomNumberGenerator {
public:
    // s0 = seed XOR a, s1 = seed OR b, s2 = seed AND c (low 16 bits of each).
    RandomNumberGenerator(unsigned a, unsigned b, unsigned c);

    // In [0, 1); never 1.
    double RandomUnit();
    // In [min, max).
    double RandomRange(double min, double max);
    // In [min, max] for min >= 0; truncated toward zero, so a negative min
    // can give a value outside the range, as recorded games expect.
    int RandomInt(int min, int max);

    // The three state words, for generators that travel in saved records.
    void GetState(uint16_t out[3]) const {
        out[0] = s0;
        out[1] = s1;
        out[2] = s2;
    }
    void SetState(const uint16_t in[3]) {
        s0 = in[0];
        s1 = in[1];
        s2 = in[2];
    }

private:
    uint16_t s0, s1, s2;
};
