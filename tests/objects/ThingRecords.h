#pragma once
// What the objects tests read off a thing to compare two of them: the
// record it writes, and the classes of its controller chain.
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/controllers/BaseController.h"
#include "world/AbstractThing.h"

inline std::vector<unsigned char> Bytes(const AbstractThing& thing) {
    DataBuffer buffer;
    thing.Write(&buffer);
    return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

// The controller classes of a thing's chain, outermost first.
inline std::vector<int> Chain(const AbstractThing& thing) {
    std::vector<int> classes;
    for (BaseController* c = thing.GetMyController(); c;) {
        classes.push_back(c->GetClassType());
        auto* decorator = dynamic_cast<AbstractController*>(c);
        c = decorator ? decorator->GetInnerController() : nullptr;
    }
    return classes;
}
