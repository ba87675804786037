#pragma once
// The program's own definitions with the generator's identity content (the
// class type that builds each exact type, its general and generic types, its
// controllers and a commander's subordinate class), as a start fills them
// before anything is created. What they held before is back at the end.
#include <vector>

#include "world/GeneratedContent.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

class GeneratedIdentity {
public:
    GeneratedIdentity() {
        for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type)
            if (ObjectDefinition* def = ObjectDatabase::FindObjectDefinition(type)) {
                saved.push_back(Saved::Of(*def));
                ApplyIdentityContent(*def);
            }
    }
    ~GeneratedIdentity() {
        for (const Saved& s : saved)
            s.Restore();
    }
    GeneratedIdentity(const GeneratedIdentity&) = delete;
    GeneratedIdentity& operator=(const GeneratedIdentity&) = delete;

private:
    struct Saved {
        ObjectDefinition* def;
        int32_t objectClass, generalType, genericType, human, remote, ai, subordinateClass;

        static Saved Of(ObjectDefinition& def) {
            const auto* superior = dynamic_cast<const SuperiorDefinition*>(&def);
            return {&def,
                    def.objectClass,
                    def.generalType,
                    def.genericType,
                    def.humanControllerClass,
                    def.remoteControllerClass,
                    def.aiControllerClass,
                    superior ? superior->subordinateClass : -1};
        }
        void Restore() const {
            def->objectClass = objectClass;
            def->generalType = generalType;
            def->genericType = genericType;
            def->humanControllerClass = human;
            def->remoteControllerClass = remote;
            def->aiControllerClass = ai;
            if (auto* superior = dynamic_cast<SuperiorDefinition*>(def))
                superior->subordinateClass = subordinateClass;
        }
    };
    std::vector<Saved> saved;
};
