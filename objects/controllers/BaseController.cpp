/*
 * Gives a controller its turn in the cycle, its link to its owner and its place in a chain of
 * wrapped controllers. A controller made from a prototype takes a slot in the shared sample
 * schedule; Update compares that slot with the current phase of its frequency and runs Sample when
 * they match. The phases and slot counts are static, so they must be saved, restored and reset
 * along with the controllers they count. AbstractController splits Sample into phases, passes
 * events and orders to the controller it wraps, and nests that controller's record after its own.
 */
#include "objects/controllers/BaseController.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/ActionRecordError.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/AbstractThing.h"
#include "world/ObjectDatabase.h"
#include "world/SuperiorThing.h"

namespace {

// Looked up by position, so a new enum value needs its name inserted at the same place. A
// forgotten entry still compiles, because the enum sets the size, and leaves a null pointer at the
// end.
const char* const CONTROLLER_CLASS_NAMES[NUMBER_OF_CONTROLLER_CLASS_TYPES] = {
    "AI_DO_NOTHING_CONTROLLER_CLASS",
    "AI_FIGHTER_CONTROLLER_CLASS",
    "AI_TRANSPORT_CONTROLLER_CLASS",
    "AI_CAPITAL_SHIP_CONTROLLER_CLASS",
    "AI_MISSILE_CONTROLLER_CLASS",
    "AI_FORMATION_CONTROLLER_CLASS",
    "AI_SQUADRON_CONTROLLER_CLASS",
    "AI_CAPTAIN_CONTROLLER_CLASS",
    "AI_TASKGROUP_CONTROLLER_CLASS",
    "AI_BATTLEGROUP_CONTROLLER_CLASS",
    "AI_FACTION_CONTROLLER_CLASS",
    "AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS",
    "AI_FIGHTER_TEST_CONTROLLER_CLASS",
    "AI_CAPITAL_TEST_CONTROLLER_CLASS",
    "AI_TEST_STRATEGY_CONTROLLER_CLASS",
    "AI_TEST_TASK_CONTROLLER_CLASS",
    "AI_TEST_BEHAVIOR_CONTROLLER_CLASS",
    "AI_FIGHTER_PATROL_LOOP_CONTROLLER_CLASS",
    "AI_FIGHTER_RANDOM_NAV_CONTROLLER_CLASS",
    "AI_FIGHTER_JITTERBUG_NAV_CONTROLLER_CLASS",
    "AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS",
    "AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS",
    "AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS",
    "AI_DEMO_FTR_RESPONSE_PATROL_CONTROLLER_CLASS",
    "HUMAN_FIGHTER_CONTROLLER_CLASS",
    "REMOTE_FIGHTER_CONTROLLER_CLASS",
    "HUMAN_CAPITAL_CONTROLLER_CLASS",
    "REMOTE_CAPITAL_CONTROLLER_CLASS",
    "VORTEX_CONTROLLER_CLASS",
    "PLAYBACK_CONTROLLER_CLASS",
    "LIMITED_TEST_CONTROLLER_CLASS",
};

// Guards indexing by frequency: 0 to 3 pass, -1 and 4 do not.
bool ValidFrequency(int frequency) { return frequency > INVALID_SAMPLE_FREQUENCY && frequency < NUMBER_OF_SAMPLE_FREQUENCIES; }

} // namespace

const char* GetControllerClassName(int type) {
    // Out-of-range values get a fixed text rather than null, so the result can go straight into a
    // message.
    if (type <= INVALID_CONTROLLER_CLASS_TYPE || type >= NUMBER_OF_CONTROLLER_CLASS_TYPES)
        return "INVALID_CONTROLLER_CLASS_TYPE";
    return CONTROLLER_CLASS_NAMES[type];
}

int BaseController::currentPhase[NUMBER_OF_SAMPLE_FREQUENCIES] = {};
// Number of controllers on each slot. A row is as wide as the longest period, but assignment uses
// only the first SAMPLE_PERIODS[f] columns: 2 of the 20 for SAMPLE_EVERY_2_CYCLES.
int BaseController::slotCounts[NUMBER_OF_SAMPLE_FREQUENCIES][MAX_SAMPLE_PERIOD] = {};

BaseController::BaseController(int classType)
    : classType(classType), mySampleFrequency(INVALID_SAMPLE_FREQUENCY), sampleSlot(0), owner(nullptr),
      ownerId(nullId) {
    // Only the base part exists at this point, so the registration may keep the pointer but must
    // not call a virtual operation on it.
    RegisterBaseControllerClass(classType, this);
}

// The owner must not be null, since its id is read at once. If the prototype's frequency is
// invalid, the slot stays 0 and is not counted.
BaseController::BaseController(const BaseController& prototype, AbstractThing* owner)
    : classType(prototype.classType), mySampleFrequency(prototype.mySampleFrequency), sampleSlot(0), owner(owner),
      ownerId(owner->GetId()) {
    AssignSampleSlot();
}

// The id is the source's and is not read from the new owner, so the copy suits an owner that bears
// the same id.
BaseController::BaseController(const BaseController& source, AbstractThing* owner, CopyTag)
    : classType(source.classType), mySampleFrequency(source.mySampleFrequency), sampleSlot(source.sampleSlot),
      owner(owner), ownerId(source.ownerId) {}

// Reads the fields in the order WriteBase writes them. The slot is not counted again here, and a
// frequency or slot out of range leaves holdsSlot false, which keeps the destructor from indexing
// outside the table.
BaseController::BaseController(AbstractThing* owner, DataBuffer* buffer) : owner(owner) {
    buffer->Read(classType);
    buffer->Read(mySampleFrequency);
    buffer->Read(sampleSlot);
    buffer->Read(ownerId);
    // The schedule restored with the game counts the slots of the
    // controllers saved with it.
    holdsSlot = ValidFrequency(mySampleFrequency) && sampleSlot >= 0 &&
                sampleSlot < SAMPLE_PERIODS[mySampleFrequency];
}

BaseController::~BaseController() {
    // Only a controller whose slot the schedule counts gives it back: a copy
    // made for another universe never took one.
    if (holdsSlot && slotCounts[mySampleFrequency][sampleSlot] > 0)
        slotCounts[mySampleFrequency][sampleSlot] -= 1;
}

// Spreads controllers of one frequency evenly over its cycles. The strict comparison gives ties to
// the lowest slot: with counts 2, 1, 1, 2, 2 over a period of 5, slot 1 is taken and becomes 2,
// and the next controller gets slot 2.
void BaseController::AssignSampleSlot() {
    if (!ValidFrequency(mySampleFrequency))
        return;
    int* counts = slotCounts[mySampleFrequency];
    int best = 0;
    for (int slot = 1; slot < SAMPLE_PERIODS[mySampleFrequency]; ++slot)
        if (counts[slot] < counts[best])
            best = slot;
    sampleSlot = best;
    counts[best] += 1;
    holdsSlot = true;
}

void BaseController::WriteBase(DataBuffer* buffer) const {
    buffer->Write(classType, 4);
    buffer->Write(mySampleFrequency, 4);
    buffer->Write(sampleSlot, 4);
    buffer->Write(ownerId, 4);
}

void BaseController::Write(DataBuffer* buffer) const { WriteBase(buffer); }

// With a period of 1 both the phase and the assigned slot are 0, so such a controller samples in
// every cycle.
bool BaseController::TimeToSample() const {
    ASSERT(mySampleFrequency != INVALID_SAMPLE_FREQUENCY);
    return currentPhase[mySampleFrequency] == sampleSlot;
}

void BaseController::Update() {
    if (TimeToSample())
        Sample();
}

// The pointer is looked up by id on the first call after it was cleared and then kept.
AbstractThing* BaseController::GetOwner() {
    if (!owner)
        ASSERT(TheCurrentUniverse().GetPointer(ownerId, &owner));
    return owner;
}

// The cached pointer is cleared first, so the old owner cannot linger beside the new id. nullId
// leaves the controller without an owner and skips the lookup.
void BaseController::SetOwner(const ObjId& id) {
    ownerId = id;
    owner = nullptr;
    if (id != nullId)
        ASSERT(TheCurrentUniverse().GetPointer(id, &owner));
}

namespace {

// The owner's superior and the owner's entry in its table, or null.
const SuperiorThing* SuperiorEntryOf(AbstractThing* owner, int* entry) {
    const AbstractThing* abstractThing = nullptr;
    if (!owner || !TheCurrentUniverse().GetConstPointer(owner->GetSuperiorId(), &abstractThing) || !abstractThing)
        return nullptr;
    const auto* superior = dynamic_cast<const SuperiorThing*>(abstractThing);
    ASSERT_AS(superior, "dynamic_cast<const SuperiorThing*>(abstractThing)");
    *entry = owner->GetSubordinateIndex();
    // An index the table does not hold would read past it.
    if (!superior || *entry < 0 || *entry >= superior->GetNumSubordinates())
        return nullptr;
    return superior;
}

} // namespace

int BaseController::GetCurrentNumGoals() {
    int entry = 0;
    const SuperiorThing* superior = SuperiorEntryOf(GetOwner(), &entry);
    return superior ? superior->GetSubordinateNumGoals(entry) : 0;
}

// The index counts from 0 within the owner's own goals: with 3 goals, 0 to 2 are answered and -1
// or 3 gives null.
const Goal* BaseController::GetCurrentGoal(int index) {
    int entry = 0;
    const SuperiorThing* superior = SuperiorEntryOf(GetOwner(), &entry);
    if (!superior || index < 0 || index >= superior->GetSubordinateNumGoals(entry))
        return nullptr;
    return superior->GetSubordinateGoal(entry, index);
}

void BaseController::SendDirective(Directive* _directive, const ObjId& _toId) {
    ASSERT(_directive != NULL);
    ASSERT(_toId != nullId);
    SendDirectiveInfo info(_directive, _toId);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(SEND_DIRECTIVE_ACTION_TYPE, info));
}

// The report goes to the superior the owner has at this moment, so the owner must have one.
void BaseController::SendReport(Report* _report) {
    ASSERT(_report != NULL);
    ASSERT(GetOwner()->GetSuperiorId() != nullId);
    SendReportInfo info(_report, GetOwner()->GetSuperiorId());
    TheMessenger().SendAction(ObjectDatabase::CreateAction(SEND_REPORT_ACTION_TYPE, info));
}

void BaseController::AdvanceSamplePhases() {
    // Starts at the second frequency because a period of 1 has only phase 0. The others count up
    // and wrap: for a period of 5, 3 becomes 4 and 4 becomes 0.
    for (int f = SAMPLE_EVERY_2_CYCLES; f < NUMBER_OF_SAMPLE_FREQUENCIES; ++f)
        currentPhase[f] = currentPhase[f] == SAMPLE_PERIODS[f] - 1 ? 0 : currentPhase[f] + 1;
}

// Copies into fixed 32-bit arrays so that the record's size is constant. The counts are laid out
// row by row: frequency 2, slot 3 lands at 2 * 20 + 3 = 43.
void BaseController::WriteSampleSchedule(DataBuffer* buffer) {
    int32_t phases[NUMBER_OF_SAMPLE_FREQUENCIES];
    int32_t counts[NUMBER_OF_SAMPLE_FREQUENCIES * MAX_SAMPLE_PERIOD];
    for (int f = 0; f < NUMBER_OF_SAMPLE_FREQUENCIES; ++f) {
        phases[f] = currentPhase[f];
        for (int s = 0; s < MAX_SAMPLE_PERIOD; ++s)
            counts[f * MAX_SAMPLE_PERIOD + s] = slotCounts[f][s];
    }
    buffer->WriteData(phases, sizeof phases);
    buffer->WriteData(counts, sizeof counts);
}

bool BaseController::ReadSampleSchedule(DataBuffer* buffer) {
    int32_t phases[NUMBER_OF_SAMPLE_FREQUENCIES];
    int32_t counts[NUMBER_OF_SAMPLE_FREQUENCIES * MAX_SAMPLE_PERIOD];
    std::memcpy(phases, buffer->ReadData(sizeof phases), sizeof phases);
    std::memcpy(counts, buffer->ReadData(sizeof counts), sizeof counts);
    // Everything is checked before anything is stored, so a refusal leaves the running schedule
    // whole. A phase at or past its period must not get in: the wrap tests for exactly period - 1,
    // so a phase of 5 with period 5 would count up without returning to 0.
    for (int f = 0; f < NUMBER_OF_SAMPLE_FREQUENCIES; ++f) {
        if (phases[f] < 0 || phases[f] >= SAMPLE_PERIODS[f]) {
            Trace(TRACE_SIM, "Saved sample schedule rejected: phase %d of frequency %d\n", phases[f], f);
            return false;
        }
        for (int s = 0; s < MAX_SAMPLE_PERIOD; ++s)
            if (counts[f * MAX_SAMPLE_PERIOD + s] < 0) {
                Trace(TRACE_SIM, "Saved sample schedule rejected: negative count\n");
                return false;
            }
    }
    for (int f = 0; f < NUMBER_OF_SAMPLE_FREQUENCIES; ++f) {
        currentPhase[f] = phases[f];
        for (int s = 0; s < MAX_SAMPLE_PERIOD; ++s)
            slotCounts[f][s] = counts[f * MAX_SAMPLE_PERIOD + s];
    }
    return true;
}

// Controllers still alive keep their slots; the destructor's test for a count above 0 stops them
// from driving the cleared counts negative.
void BaseController::ResetSampleSchedule() {
    std::fill(std::begin(currentPhase), std::end(currentPhase), 0);
    for (auto& counts : slotCounts)
        std::fill(std::begin(counts), std::end(counts), 0);
}

int BaseController::GetSamplePhase(int frequency) { return currentPhase[frequency]; }

int BaseController::GetSlotCount(int frequency, int slot) { return slotCounts[frequency][slot]; }

// --- AbstractController --------------------------------------------------

AbstractController::AbstractController(const AbstractController& source, AbstractThing* owner, CopyTag)
    : BaseController(source, owner, COPY), inner(source.inner ? source.inner->Clone(owner) : nullptr) {}

// Mirrors Write: the base part, a byte for enabled, a byte telling whether an inner controller
// follows, then that controller's record.
AbstractController::AbstractController(AbstractThing* owner, DataBuffer* buffer) : BaseController(owner, buffer) {
    uint8_t flag = 0;
    buffer->Read(flag);
    enabled = flag != 0;
    buffer->Read(flag);
    if (flag)
        inner = ReadInner(owner, buffer);
}

BaseController* AbstractController::ReadInner(AbstractThing* owner, DataBuffer* buffer) {
    // Peeks rather than reads, because the class type is also the first field of the inner record
    // and the inner controller's constructor reads it again.
    const int32_t innerType = buffer->Peek<int32_t>();
    if (!ObjectDatabase::HasControllerClass(innerType))
        RefuseRecord(buffer, "ObjectDatabase::HasControllerClass(innerType)");
    return ObjectDatabase::ReadController(innerType, owner, buffer);
}

AbstractController::~AbstractController() { delete inner; }

void AbstractController::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    buffer->WriteChar(enabled ? 1 : 0, 1);
    buffer->WriteChar(inner ? 1 : 0, 1);
    if (inner)
        inner->Write(buffer);
}

// UpdateData comes first so that the thinking phases work on the data it leaves.
void AbstractController::Sample() {
    UpdateData();
    PreThink();
    Think();
    PostThink();
}

// Things without a location have no physical owner to give, so a subclass that does have one must
// override this.
PhysicalThing* AbstractController::GetPhysicalOwner() {
    ASSERT(false);
    return nullptr;
}

// Events, directives and reports go to an inner controller of any kind; with none they are dropped
// here.
void AbstractController::HandleGameEvent(GameEvent* event, const ObjId& senderId) {
    if (inner)
        inner->HandleGameEvent(event, senderId);
}

void AbstractController::ReceiveDirective(Directive* directive) {
    if (inner)
        inner->ReceiveDirective(directive);
}

void AbstractController::ReceiveReport(Report* report) {
    if (inner)
        inner->ReceiveReport(report);
}

// Walks to the bottom of the chain. If A wraps B and B wraps C, A asks B, B asks C, and C, having
// nothing below, returns itself. An inner controller that is not an AbstractController ends the
// walk and is the answer.
BaseController* AbstractController::FindDataController() {
    if (AbstractController* below = InnerAbstract())
        return below->GetDataController();
    return inner ? inner : this;
}

// The cast of a null pointer is null, so callers need one test for both no inner controller and
// one of another kind.
AbstractController* AbstractController::InnerAbstract() const { return dynamic_cast<AbstractController*>(inner); }

// This and the next two helpers let a wrapper pass a phase down. The inner controller then runs in
// the wrapper's cycle, as its own sample slot is not consulted.
void AbstractController::PreThinkInner() {
    if (AbstractController* below = InnerAbstract())
        below->PreThink();
}

void AbstractController::ThinkInner() {
    if (AbstractController* below = InnerAbstract())
        below->Think();
}

void AbstractController::PostThinkInner() {
    if (AbstractController* below = InnerAbstract())
        below->PostThink();
}
