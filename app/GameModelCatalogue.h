#pragma once
// What the model store needs of the object definitions: per exact type its
// model code, its animation cells and its fall-apart chunks.
#include "render/model/M3DModelResource.h"

ModelCatalogue GameModelCatalogue();
