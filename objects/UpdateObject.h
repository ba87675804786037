#pragma once
// Update objects (the hyperspace vortex's), created by type through the
// object database.
//
// Stand-in: the least the object database needs (the type range, prototype
// registration and the two factories). The game objects issue completes it.
class DataBuffer;
class UpdateObjectData;

constexpr int INVALID_UPDATE_OBJECT_TYPE = -1;
constexpr int NUMBER_OF_UPDATE_OBJECT_TYPES = 1;

class UpdateObject {
public:
    // Prototype: registers itself under its type.
    explicit UpdateObject(int type);
    UpdateObject(const UpdateObject&) = delete;
    UpdateObject& operator=(const UpdateObject&) = delete;
    virtual ~UpdateObject() = default;
    virtual UpdateObject* CreateFromData(const UpdateObjectData& data) const = 0;
    virtual UpdateObject* CreateFromBuffer(DataBuffer* buffer) const = 0;

protected:
    // The objects the prototypes create.
    UpdateObject() = default;
};
