#pragma once
// One end of a located thing's extent box in its space region's list of
// nodes, which is kept sorted along X (the broad phase of the collision pass
// and the walk of the nearby queries). A thing has two: the left node at the
// box's minimum corner and the right node at its maximum corner. A node names
// its neighbours by their owning things and the neighbour's node type.
#include <cstdint>

#include "foundation/Scalar.h"
#include "foundation/Vector3d.h"

class LocationThing;

enum NodeType { LEFT_NODE = 0, RIGHT_NODE = 1 };

// A link to a neighbouring node's owner. While the world runs it is a
// pointer; between reading (or copying) a thing and resolving its pointers it
// is the owner's 16-bit index, 0 for none. The two forms never share storage.
struct NodeLink {
    LocationThing* ptr = nullptr;
    uint32_t id = 0;

    void Clear() {
        ptr = nullptr;
        id = 0;
    }
};

class ExtentNode {
public:
    void Clear() {
        nodeType = nextNodeType = previousNodeType = LEFT_NODE;
        position.Clear();
        next.Clear();
        previous.Clear();
    }

    int GetNodeType() const { return nodeType; }
    int GetNextNodeType() const { return nextNodeType; }
    int GetPreviousNodeType() const { return previousNodeType; }
    void SetNodeType(int type) { nodeType = uint8_t(type); }

    const Vector3d<double>& GetPosition() const { return position; }
    void SetPosition(const Vector3d<double>& p) { position = p; }

    LocationThing* GetNextObject() const { return next.ptr; }
    LocationThing* GetPreviousObject() const { return previous.ptr; }
    void SetNext(int type, LocationThing* owner) {
        nextNodeType = uint8_t(type);
        next.ptr = owner;
    }
    void SetPrevious(int type, LocationThing* owner) {
        previousNodeType = uint8_t(type);
        previous.ptr = owner;
    }
    // The id form of the links.
    NodeLink& NextLink() { return next; }
    NodeLink& PreviousLink() { return previous; }
    const NodeLink& NextLink() const { return next; }
    const NodeLink& PreviousLink() const { return previous; }
    void SetLinkTypes(int type, int nextType, int previousType) {
        nodeType = uint8_t(type);
        nextNodeType = uint8_t(nextType);
        previousNodeType = uint8_t(previousType);
    }

    // Order along X: strict, or within the equality tolerance.
    bool operator<(const ExtentNode& o) const { return position.x < o.position.x; }
    bool operator>(const ExtentNode& o) const { return position.x > o.position.x; }
    bool operator<=(const ExtentNode& o) const { return position.x < o.position.x || isEqual(position.x, o.position.x); }
    bool operator>=(const ExtentNode& o) const { return position.x > o.position.x || isEqual(position.x, o.position.x); }

private:
    uint8_t nodeType = LEFT_NODE;
    uint8_t nextNodeType = LEFT_NODE;
    uint8_t previousNodeType = LEFT_NODE;
    Vector3d<double> position{0, 0, 0};
    NodeLink next;
    NodeLink previous;
};

// The name other parts of the program use for it.
using LocationNode = ExtentNode;
