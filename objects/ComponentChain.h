#pragma once
// Appending a component to a physical thing's chain of components.
//
// Seam: the physical things' issue gives PhysicalThing its own AddComponent;
// until it lands, the effects append through this helper, which does what
// that operation does (the component goes last and takes the owner as its
// parent). Replace the calls with AddComponent then.
class MoveableThing;
class PhysicalThing;

void AppendComponent(PhysicalThing& owner, MoveableThing* component);
