#pragma once
// Directives: the orders that travel down the command tree. Like goals they
// are values with a 32-bit type number, written into saved states (a
// commander may start with one) and rebuilt by type through a registry of one
// static creator per class.
//
// Stand-in: the base, its registry and the new-goals directive, the least the
// commanders' initial state and the send-directive action need. The command
// hierarchy's issue adds the meta and mission directives.
#include <cstdint>

class DataBuffer;
class DirectiveCreator;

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
    // Reads one directive; a checked buffer refuses a type without a creator
    // with DataBufferError.
    static Directive* CreateFromBuffer(DataBuffer* _buffer);
    static Directive* Duplicate(const Directive* _directive);

private:
    int32_t type;
    static DirectiveCreator* registeredCreators[NUMBER_OF_DIRECTIVE_TYPES];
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
