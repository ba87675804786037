#pragma once
// What one simulation cycle did, for the debug overlay: raised where the work
// happens (the moveable things' updates and transform recompositions, the
// space regions' collision pass), shown and reset every cycle by the
// simulation thread. `Sim` inherits them, so they read as Sim::numAxisTests
// and the like; the world's code, which does not see the shell, raises them
// here. Simulation thread only.
struct SimCounters {
    static int componentUpdateCount; // moveable things updated
    static int transformUpdateCount; // world transforms recomposed
    static int numCollidable;        // collidable objects
    static int numAxisTests;         // pairs the collision pass tried
    static int numAxisHits;          // pairs whose extent boxes met
    static int numObjectHits;        // pairs that collided
};
