/*
 * Builds, copies, writes and reads directives through a table with one creator per type number.
 * The static creators below enter themselves in the table during static initialisation, and the
 * factory methods of Directive look up the type and forward to the matching creator. Every record
 * starts with its type, which the reader peeks at before the concrete constructor reads the record
 * from its start. Meta-directives call the same factories for each queued entry, so nested queues
 * are read and copied recursively.
 */
#include "command/Directive.h"

#include "command/Goal.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "world/ObjectTypes.h"

// Constant initialisation fills the table with nulls before any creator's constructor runs, so it
// cannot wipe out an entry already registered.
DirectiveCreator* Directive::registeredCreators[NUMBER_OF_DIRECTIVE_TYPES] = {};

namespace {

DirectiveCreatorTemplate<MetaDirective, MetaDirectiveData> metaDirectiveCreator(META_DIRECTIVE_TYPE);
DirectiveCreatorTemplate<MissionDirective, MissionDirectiveData> missionDirectiveCreator(MISSION_DIRECTIVE_TYPE);
DirectiveCreatorTemplate<NewGoalsDirective, NewGoalsDirectiveData> newGoalsDirectiveCreator(NEW_GOALS_DIRECTIVE_TYPE);

// How deep the meta-directive being read sits inside others on this thread.
thread_local int metaReadDepth = 0;

// Counts one level for as long as it is in scope. The destructor also runs when an exception
// leaves the constructor being read, so a refused record does not leave the depth raised for the
// next one.
struct MetaReadLevel {
    MetaReadLevel() { ++metaReadDepth; }
    ~MetaReadLevel() { --metaReadDepth; }
    MetaReadLevel(const MetaReadLevel&) = delete;
    MetaReadLevel& operator=(const MetaReadLevel&) = delete;
};

// A record read from a saved state is refused (checked buffer) or ends the
// program with a clear message, never read on past its bytes.
void Corrupt(DataBuffer* buffer, const char* what) {
    if (buffer->IsChecked())
        throw DataBufferError(what);
    ReleaseFatal("Corrupt directive record: %s", what);
}

// Every record of a count takes at least one 4-byte item; a queue holds at
// most 65534 entries.
void CheckCount(DataBuffer* buffer, int32_t count, const char* what) {
    // With 10 bytes left, a count of 2 needs at least 8 and passes, while 3 needs 12 and is
    // refused. Negative counts are caught first, since the cast would turn them into huge values,
    // and the 64-bit product cannot overflow.
    if (count < 0 || count > 65534 || uint64_t(count) * 4 > buffer->StoredDataSize() - buffer->DataRead())
        Corrupt(buffer, what);
}

} // namespace

Directive::Directive(const DirectiveData& data) : type(data.type) { ASSERT(type != INVALID_DIRECTIVE_TYPE); }

Directive::Directive(DataBuffer* buffer) { buffer->Read(type); }

void Directive::Write(DataBuffer* buffer) const { buffer->Write(type, 4); }

void Directive::RegisterCreator(DirectiveCreator* _creator) {
    ASSERT(_creator);
    const int type = _creator->GetType();
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    ASSERT(registeredCreators[type] == NULL);
    registeredCreators[type] = _creator;
}

Directive* Directive::CreateFromData(const DirectiveData* _data) {
    ASSERT(_data);
    const int type = _data->type;
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    // Tested again in plain code, so that even where ASSERT lets the program go on, a bad type
    // gives null and not an index outside the table.
    if (type <= INVALID_DIRECTIVE_TYPE || type >= NUMBER_OF_DIRECTIVE_TYPES)
        return nullptr;
    ASSERT(registeredCreators[type]);
    ASSERT(_data);
    return registeredCreators[type] ? registeredCreators[type]->CreateFromData(_data) : nullptr;
}

Directive* Directive::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT(_buffer);
    // Peek leaves the type in the buffer, because the Directive constructor reads it again.
    const int type = _buffer->Peek<int32_t>();
    // The range tests come first and short-circuit, so the table is indexed only with a valid
    // type.
    const bool known = type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES && registeredCreators[type];
    if (!known) {
        if (_buffer->IsChecked())
            throw DataBufferError("a directive of a type without a creator");
        ReleaseFatal("Corrupt directive record: type %d", type);
    }
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

Directive* Directive::Duplicate(const Directive* _directive) {
    ASSERT(_directive);
    const int type = _directive->GetType();
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    if (type <= INVALID_DIRECTIVE_TYPE || type >= NUMBER_OF_DIRECTIVE_TYPES)
        return nullptr;
    ASSERT(registeredCreators[type]);
    ASSERT(_directive);
    return registeredCreators[type] ? registeredCreators[type]->Duplicate(_directive) : nullptr;
}

// ---- Meta-directive. ----

MetaDirective::MetaDirective(DataBuffer* buffer) : Directive(buffer) {
    // Declared before the test so that it counts this level too: the outermost queue sees depth 1,
    // 16 levels pass and the 17th is refused.
    MetaReadLevel level;
    if (metaReadDepth > MAX_NESTING)
        Corrupt(buffer, "meta-directives nested too deep");
    int32_t count = 0;
    buffer->Read(count);
    CheckCount(buffer, count, "a meta-directive with more directives than bytes");
    try {
        for (int32_t i = 0; i < count; ++i)
            directives.push_back(Directive::CreateFromBuffer(buffer));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, and the deque would
        // free only its pointers, so the directives read so far are deleted here.
        for (Directive* directive : directives)
            delete directive;
        throw;
    }
    // Only a non-empty queue is ever sent on, so only one is ever stored.
    if (directives.empty() && buffer->IsChecked())
        throw DataBufferError("an empty meta-directive");
    ASSERT(GetNumDirectives() > 0);
}

MetaDirective::MetaDirective(const MetaDirective& other) : Directive(other) {
    for (const Directive* directive : other.directives)
        directives.push_back(Directive::Duplicate(directive));
}

MetaDirective::~MetaDirective() {
    // PopDirective returns null for an empty queue, which ends the loop; this relies on the queue
    // holding no null entries.
    while (Directive* directive = PopDirective())
        delete directive;
}

void MetaDirective::Write(DataBuffer* _buffer) const {
    ASSERT(_buffer);
    Directive::Write(_buffer);
    const int32_t count = int32_t(uint16_t(directives.size()));
    _buffer->Write(count, 4);
    for (const Directive* directive : directives)
        directive->Write(_buffer);
}

void MetaDirective::AddDirective(Directive* directive) {
    ASSERT(directive);
    if (directive)
        directives.push_back(directive);
}

Directive* MetaDirective::PopDirective() {
    if (directives.empty())
        return nullptr;
    Directive* head = directives.front();
    directives.pop_front();
    return head;
}

// ---- Mission directive. ----

MissionDirective::MissionDirective(const MissionDirectiveData& data)
    : Directive(data), missionFlag(data.missionFlag), missionParam1(data.missionParam1),
      missionParam2(data.missionParam2), superiorType(data.superiorType), subordinateId(data.subordinateId),
      goals(data.goals) {
    ASSERT(superiorType != INVALID_EXACT_TYPE);
}

MissionDirective::MissionDirective(DataBuffer* buffer) : Directive(buffer) {
    // The items are read in the order Write puts them: flag, two parameters, superior type,
    // subordinate, goal count, goals. Change both together.
    buffer->Read(missionFlag);
    buffer->Read(missionParam1);
    buffer->Read(missionParam2);
    buffer->Read(superiorType);
    buffer->Read(subordinateId);
    int32_t count = 0;
    buffer->Read(count);
    CheckCount(buffer, count, "a mission directive with more goals than bytes");
    try {
        for (int32_t i = 0; i < count; ++i)
            goals.push_back(Goal::CreateFromBuffer(buffer));
    } catch (...) {
        DeleteGoals();
        throw;
    }
}

// The goal list is left out of the initialisers and filled with duplicates; copying the pointers
// would make both directives delete the same goals.
MissionDirective::MissionDirective(const MissionDirective& other)
    : Directive(other), missionFlag(other.missionFlag), missionParam1(other.missionParam1),
      missionParam2(other.missionParam2), superiorType(other.superiorType), subordinateId(other.subordinateId) {
    for (const Goal* goal : other.goals)
        goals.push_back(Goal::Duplicate(goal));
}

MissionDirective::~MissionDirective() { DeleteGoals(); }

void MissionDirective::DeleteGoals() {
    for (Goal* goal : goals)
        delete goal;
    goals.clear();
}

void MissionDirective::Write(DataBuffer* _buffer) const {
    ASSERT(_buffer);
    Directive::Write(_buffer);
    _buffer->WriteChar(char(missionFlag), 1);
    _buffer->Write(missionParam1, 4);
    _buffer->Write(missionParam2, 4);
    _buffer->Write(superiorType, 4);
    _buffer->Write(subordinateId, 4);
    const int32_t count = int32_t(goals.size());
    _buffer->Write(count, 4);
    for (const Goal* goal : goals)
        goal->Write(_buffer);
}

Goal* MissionDirective::GetGoal(int i) const {
    ASSERT(i >= 0 && i < GetNumGoals());
    // With 3 goals, indices 0 to 2 give a goal, while -1 and 3 give null.
    return i >= 0 && i < GetNumGoals() ? goals[i] : nullptr;
}

// ---- New-goals directive. ----

void NewGoalsDirective::Write(DataBuffer* _buffer) const {
    ASSERT(_buffer);
    // The type is the whole record, which is why the inherited buffer constructor is enough to
    // read it back.
    Directive::Write(_buffer);
}

// These template bodies can stand in a source file because the creators that instantiate them are
// defined in it too.
template <class DIRECTIVE_TYPE, class DIRECTIVE_DATA_TYPE>
Directive* DirectiveCreatorTemplate<DIRECTIVE_TYPE, DIRECTIVE_DATA_TYPE>::CreateFromData(
    const DirectiveData* _data) const {
    ASSERT(_data);
    ASSERT(_data->type == GetType());
    // The creator was chosen by type number alone, and a MissionDirectiveData accepts any number,
    // so the cast checks that the record's class agrees; if not, the result is null.
    const auto* data = dynamic_cast<const DIRECTIVE_DATA_TYPE*>(_data);
    ASSERT_AS(data, "dynamic_cast<DIRECTIVE_DATA_TYPE*>(_data)");
    return data ? new DIRECTIVE_TYPE(*data) : nullptr;
}

template <class DIRECTIVE_TYPE, class DIRECTIVE_DATA_TYPE>
Directive* DirectiveCreatorTemplate<DIRECTIVE_TYPE, DIRECTIVE_DATA_TYPE>::Duplicate(const Directive* _directive) const {
    ASSERT(_directive);
    ASSERT(_directive->GetType() == GetType());
    const auto* directive = dynamic_cast<const DIRECTIVE_TYPE*>(_directive);
    ASSERT_AS(directive, "dynamic_cast<const DIRECTIVE_TYPE*>(_directive)");
    // Calls the concrete copy constructor, so queued directives and goals are duplicated along
    // with their owner.
    return directive ? new DIRECTIVE_TYPE(*directive) : nullptr;
}
