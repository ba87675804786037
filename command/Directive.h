#pragma once
// Directives: the orders that travel down the command tree, from a mission
// to the commanders and from commanders to their subordinates.
//
// - A MissionDirective tells the commander of one exact type which goals to
//   give to one of its subordinates.
// - A MetaDirective is an ordered queue of directives: the mission
//   directives of one order for every level of the chain, top commander
//   first; each level consumes the head and passes the rest on.
// - A NewGoalsDirective tells a subordinate's controller that its goals have
//   just been replaced.
//
// Like goals they are values with a 32-bit type number, written into
// actions, recordings and saved states and rebuilt by type through a
// registry of one static creator per class. One owner at a time; handing a
// directive on makes a Duplicate.
#include <cstdint>
#include <deque>
#include <vector>

#include "world/ObjId.h"

class DataBuffer;
class DirectiveCreator;
class Goal;

enum DirectiveType {
    INVALID_DIRECTIVE_TYPE = -1,
    META_DIRECTIVE_TYPE = 0,
    MISSION_DIRECTIVE_TYPE = 1,
    NEW_GOALS_DIRECTIVE_TYPE = 2,
    NUMBER_OF_DIRECTIVE_TYPES = 3
};

struct DirectiveData {
    explicit DirectiveData(int type) : type(type) {}
    virtual ~DirectiveData() = default;
    int32_t type;
};

// A meta-directive is built empty and filled with AddDirective.
struct MetaDirectiveData : DirectiveData {
    MetaDirectiveData() : DirectiveData(META_DIRECTIVE_TYPE) {}
};

// The record does not own the goals in its array: the directive built from
// it takes them over, and the builder empties the array afterwards.
struct MissionDirectiveData : DirectiveData {
    explicit MissionDirectiveData(int type) : DirectiveData(type) {}
    uint8_t missionFlag = 0;
    int32_t missionParam1 = 0;
    int32_t missionParam2 = 0;
    int32_t superiorType = -1;
    ObjId subordinateId = nullId;
    std::vector<Goal*> goals;
};

struct NewGoalsDirectiveData : DirectiveData {
    NewGoalsDirectiveData() : DirectiveData(NEW_GOALS_DIRECTIVE_TYPE) {}
};

class Directive {
public:
    explicit Directive(const DirectiveData& data);
    // Reads the type item.
    explicit Directive(DataBuffer* buffer);
    Directive(const Directive&) = default;
    Directive& operator=(const Directive&) = delete;

    virtual ~Directive() = default;
    // Every class writes the type first (this body), then its own items.
    virtual void Write(DataBuffer* buffer) const = 0;

    int GetType() const { return type; }

    static void RegisterCreator(DirectiveCreator* _creator);
    static Directive* CreateFromData(const DirectiveData* _data);
    // Reads one directive; a checked buffer refuses a type without a
    // creator, a count larger than the bytes left or queues nested deeper
    // than MAX_NESTING with DataBufferError.
    static Directive* CreateFromBuffer(DataBuffer* _buffer);
    static Directive* Duplicate(const Directive* _directive);

    // Meta-directives inside meta-directives, as deep as a saved state may
    // hold them (the command tree has seven levels).
    static constexpr int MAX_NESTING = 16;

private:
    int32_t type;
    static DirectiveCreator* registeredCreators[NUMBER_OF_DIRECTIVE_TYPES];
};

class MetaDirective : public Directive {
public:
    explicit MetaDirective(const MetaDirectiveData& data) : Directive(data) {}
    explicit MetaDirective(DataBuffer* buffer);
    // Copies every queued directive.
    MetaDirective(const MetaDirective& other);
    ~MetaDirective() override;

    // Type, count, then each queued directive head first.
    void Write(DataBuffer* _buffer) const override;

    // Appends at the tail; the meta-directive owns the directive from then on.
    void AddDirective(Directive* directive);
    // Removes the head and hands it to the caller; null when empty.
    Directive* PopDirective();
    int GetNumDirectives() const { return int(directives.size()); }

private:
    std::deque<Directive*> directives;
};

class MissionDirective : public Directive {
public:
    // Takes the record's goal pointers over (the builder clears its array).
    explicit MissionDirective(const MissionDirectiveData& data);
    explicit MissionDirective(DataBuffer* buffer);
    // Copies the goals.
    MissionDirective(const MissionDirective& other);
    ~MissionDirective() override;

    void Write(DataBuffer* _buffer) const override;

    int GetSuperiorType() const { return superiorType; }
    ObjId GetSubordinateId() const { return subordinateId; }
    int GetNumGoals() const { return int(goals.size()); }
    // Still owned by the directive.
    Goal* GetGoal(int i) const;

    uint8_t GetMissionFlag() const { return missionFlag; }
    int GetMissionParam1() const { return missionParam1; }
    int GetMissionParam2() const { return missionParam2; }

private:
    void DeleteGoals();

    uint8_t missionFlag;
    int32_t missionParam1;
    int32_t missionParam2;
    int32_t superiorType;
    ObjId subordinateId;
    std::vector<Goal*> goals;
};

// Tells a subordinate's controller that its goals have just been replaced.
class NewGoalsDirective : public Directive {
public:
    using Directive::Directive;
    explicit NewGoalsDirective(const NewGoalsDirectiveData& data) : Directive(data) {}
    void Write(DataBuffer* buffer) const override;
};

class DirectiveCreator {
public:
    explicit DirectiveCreator(int type) : type(type) { Directive::RegisterCreator(this); }
    DirectiveCreator(const DirectiveCreator&) = delete;
    DirectiveCreator& operator=(const DirectiveCreator&) = delete;

    virtual Directive* CreateFromData(const DirectiveData* _data) const = 0;
    virtual Directive* CreateFromBuffer(DataBuffer* _buffer) const = 0;
    virtual Directive* Duplicate(const Directive* _directive) const = 0;
    int GetType() const { return type; }

protected:
    ~DirectiveCreator() = default;

private:
    int32_t type;
};

template <class DIRECTIVE_TYPE, class DIRECTIVE_DATA_TYPE>
class DirectiveCreatorTemplate final : public DirectiveCreator {
public:
    using DirectiveCreator::DirectiveCreator;
    Directive* CreateFromData(const DirectiveData* _data) const override;
    Directive* CreateFromBuffer(DataBuffer* _buffer) const override { return new DIRECTIVE_TYPE(_buffer); }
    Directive* Duplicate(const Directive* _directive) const override;
};
