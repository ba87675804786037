// Object records of the archive format (class tags, class and object
// back-references) as song files and memory snapshots use them: any bytes
// either read as objects or are refused with an ArchiveError.
// fuzz-sources: platform/archive/Archive.cpp platform/sys/Files.cpp
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

namespace {

// A node with a text and two references. References may be shared, so the
// nodes alive are tracked here and freed after each input.
struct Node;
std::set<Node*> alive;

struct Node : plat::ArchiveObject {
    static const plat::ArchiveClass Class;
    std::string text;
    Node* children[2] = {};
    Node() { alive.insert(this); }
    ~Node() override { alive.erase(this); }
    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(plat::Archive& ar) override {
        ar >> text;
        for (Node*& child : children)
            child = ar.ReadObjectAs<Node>();
    }
};
const plat::ArchiveClass Node::Class("Node", 1, [] { return static_cast<plat::ArchiveObject*>(new Node); });

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::Archive ar(std::vector<uint8_t>(data, data + size), "fuzz.arc");
    try {
        while (!ar.AtEnd())
            ar.ReadObject();
    } catch (const plat::ArchiveError&) {
    }
    while (!alive.empty())
        delete *alive.begin();
    return 0;
}
