#include "ensemMgr/EnsemMgr.h"

// No transport exists yet, so there is no receive thread.
int GetEnsemThreadID() { return 0; }
