#pragma once
// What the model store needs of the object definitions: per exact type its
// model code, its animation cells and its fall-apart chunks.
#include <string>

#include "render/model/M3DModelResource.h"

// Every physical exact type with the model code the definitions are generated
// with; the chunks of the definitions that carry them.
ModelCatalogue GameModelCatalogue();

// Chunk k of a type is drawn with the model "<code><k>", kept by the store at
// the chunk's fall-apart index. A definition class without a chunk table adds
// none.
template <class Definition>
void AddFallApartChunks(const Definition& def, const std::string& code, ModelCatalogue& catalogue,
                        ModelCatalogueEntry& entry) {
    if constexpr (requires { def.numFallApartChunks; def.fallApartChunks[0].fallApartIndex; }) {
        for (unsigned k = 0; k < unsigned(def.numFallApartChunks); ++k) {
            const auto index = def.fallApartChunks[k].fallApartIndex;
            if (index < 0) continue; // its collision model never loaded
            entry.chunks.push_back({uint32_t(index), code + std::to_string(k)});
            if (uint32_t(index) >= catalogue.fallApartModels) catalogue.fallApartModels = uint32_t(index) + 1;
        }
    }
}
