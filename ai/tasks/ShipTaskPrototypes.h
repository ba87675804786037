#pragma once
// Enters the prototypes of every ship task type (0 to 14) in the object
// database: the navigation tasks, the fighter attack task, the test and
// demonstration tasks, and the do-nothing task standing for the types that
// have no class of their own (2, 3, 5, 6, 7 and 8). Made at the first call
// and kept to the end; a later call enters again only what a test took out.
void RegisterShipTasks();
