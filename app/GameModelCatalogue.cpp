#include "app/GameModelCatalogue.h"

// The physical definitions do not carry their model codes, cells and chunks
// yet: until they do, the store holds the engine jets and the textures alone,
// and every exact type keeps an empty detail model.
ModelCatalogue GameModelCatalogue() {
    ModelCatalogue catalogue;
    catalogue.types.resize(M3DModelResource::NUMBER_OF_EXACT_TYPES);
    return catalogue;
}
