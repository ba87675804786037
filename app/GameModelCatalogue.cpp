#include "app/GameModelCatalogue.h"

#include "world/GeneratedContent.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

ModelCatalogue GameModelCatalogue() {
    ModelCatalogue catalogue;
    catalogue.types.resize(M3DModelResource::NUMBER_OF_EXACT_TYPES);
    for (int type = 0; type < M3DModelResource::NUMBER_OF_EXACT_TYPES; ++type) {
        // The generator writes these codes into the definition file, so the
        // definitions read back carry the same ones.
        const PhysicalContent* content = PhysicalTypeContent(type);
        if (!content) continue;
        ModelCatalogueEntry& entry = catalogue.types[size_t(type)];
        entry.modelCode = content->modelCode;
        // No type of the game is animated: each has one cell.
        entry.animationCells = 1;
        const ObjectDefinition* def = ObjectDatabase::FindDefinitionById(ExactTypeContent(type).definitionId);
        if (const auto* physical = dynamic_cast<const PhysicalDefinition*>(def))
            AddFallApartChunks(*physical, entry.modelCode, catalogue, entry);
    }
    return catalogue;
}
