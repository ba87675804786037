#include "objects/UpdateObject.h"

#include "world/ObjectDatabase.h"

UpdateObject::UpdateObject(int type) { RegisterUpdateObject(type, this); }
