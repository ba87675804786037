/*
 * Gives the static simulation counters their one definition, all starting from zero.
 */
#include "sim/SimCounters.h"

int SimCounters::componentUpdateCount = 0;
int SimCounters::transformUpdateCount = 0;
int SimCounters::numCollidable = 0;
int SimCounters::numAxisTests = 0;
int SimCounters::numAxisHits = 0;
int SimCounters::numObjectHits = 0;
