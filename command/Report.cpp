/*
 * Makes, copies and saves reports whose class is known only by a type number. The static creators
 * enter themselves in a shared table during static initialization; the three factory functions use
 * the number as an index and let the creator found there build the object, which belongs to the
 * caller. Each buffer constructor must read its items in the order Write put them out, base part
 * first, as nothing in the record marks where an item begins.
 */
#include "command/Report.h"

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "world/InitialState.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

// Null before any static constructor runs, so the creators below can store into it during static
// initialization. The pointers are borrowed and nothing here deletes them.
ReportCreator* Report::registeredCreators[NUMBER_OF_REPORT_TYPES] = {};

namespace {

// Defining the object registers the class, through the base constructor. It also instantiates the
// template bodies at the end, which other source files cannot see, so a new report class needs its
// creator here.
ReportCreatorTemplate<CreationReport, CreationReportData> creationReportCreator(CREATION_REPORT_TYPE);
ReportCreatorTemplate<DeathReport, DeathReportData> deathReportCreator(DEATH_REPORT_TYPE);
ReportCreatorTemplate<JumpReport, JumpReportData> jumpReportCreator(JUMP_REPORT_TYPE);

// A report read from a saved state that fails its class's checks is refused
// there; our own reports only report the failure.
void Refuse(DataBuffer* buffer, bool passed, const char* what) {
    // With an unchecked buffer the caller goes on to its Check, which asserts. A throw ends the
    // constructor, so the creator's new expression frees the memory and no half-read report gets
    // out.
    if (!passed && buffer->IsChecked())
        throw DataBufferError(what);
}

} // namespace

Report::Report(const ReportData& data)
    : type(data.type), fromId(data.fromId), forwardToSuperior(data.forwardToSuperior) {
    ASSERT(type != INVALID_REPORT_TYPE);
    ASSERT(fromId != nullId);
}

Report::Report(DataBuffer* buffer) {
    buffer->Read(type);
    buffer->Read(fromId);
    uint8_t flag = 0;
    buffer->Read(flag);
    forwardToSuperior = flag != 0;
}

void Report::Write(DataBuffer* buffer) const {
    buffer->Write(type, 4);
    buffer->Write(fromId, 4);
    buffer->WriteChar(forwardToSuperior ? 1 : 0, 1);
}

void Report::RegisterCreator(ReportCreator* _creator) {
    ASSERT(_creator);
    // The creator is still in its base constructor, so only its type may be used here; its virtual
    // functions do not reach the template class yet.
    const int type = _creator->GetType();
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    ASSERT(registeredCreators[type] == NULL);
    registeredCreators[type] = _creator;
}

Report* Report::CreateFromData(const ReportData* _data) {
    ASSERT(_data);
    const int type = _data->type;
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    // A bad number that gets past the assertion, such as -1 or 6, gives null instead of an index
    // outside the table.
    if (type <= INVALID_REPORT_TYPE || type >= NUMBER_OF_REPORT_TYPES)
        return nullptr;
    ASSERT(registeredCreators[type]);
    return registeredCreators[type] ? registeredCreators[type]->CreateFromData(_data) : nullptr;
}

Report* Report::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT(_buffer);
    // Peeked, because the report's constructor reads the type again as its first item; reading it
    // here would shift all later items by four bytes.
    const int type = _buffer->Peek<int32_t>();
    const bool known = type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES && registeredCreators[type];
    if (!known) {
        if (_buffer->IsChecked())
            throw DataBufferError("a report of a type without a creator");
        // Must not return: the call below uses the slot without another test.
        ReleaseFatal("Corrupt report record: type %d", type);
    }
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

Report* Report::Duplicate(const Report* _directive) {
    ASSERT(_directive);
    const int type = _directive->GetType();
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    if (type <= INVALID_REPORT_TYPE || type >= NUMBER_OF_REPORT_TYPES)
        return nullptr;
    ASSERT(registeredCreators[type]);
    ASSERT(_directive);
    return registeredCreators[type] ? registeredCreators[type]->Duplicate(_directive) : nullptr;
}

CreationReport::CreationReport(const CreationReportData& data)
    : Report(data), newObj(data.newObj), newObjExactType(data.newObjExactType) {
    Check();
}

CreationReport::CreationReport(DataBuffer* buffer) : Report(buffer) {
    buffer->Read(newObj);
    buffer->Read(newObjExactType);
    // Comes before Check, so that a bad record in a checked buffer ends in an exception and not in
    // a failed assertion.
    Refuse(buffer, newObj != nullId && newObjExactType != INVALID_EXACT_TYPE, "a creation report without its object");
    Check();
}

bool CreationReport::Check() const {
    ASSERT(newObj != nullId);
    ASSERT(newObjExactType != INVALID_EXACT_TYPE);
    return newObj != nullId && newObjExactType != INVALID_EXACT_TYPE;
}

void CreationReport::Write(DataBuffer* buffer) const {
    Report::Write(buffer);
    buffer->Write(newObj, 4);
    buffer->Write(newObjExactType, 4);
}

DeathReport::DeathReport(const DeathReportData& data)
    : Report(data), deadObj(data.deadObj), deadObjExactType(data.deadObjExactType) {
    Check();
}

DeathReport::DeathReport(DataBuffer* buffer) : Report(buffer) {
    buffer->Read(deadObj);
    buffer->Read(deadObjExactType);
    Refuse(buffer, deadObj != nullId && deadObjExactType != INVALID_EXACT_TYPE, "a death report without its dead object");
    Check();
}

bool DeathReport::Check() const {
    ASSERT(deadObj != nullId);
    ASSERT(deadObjExactType != INVALID_EXACT_TYPE);
    return deadObj != nullId && deadObjExactType != INVALID_EXACT_TYPE;
}

void DeathReport::Write(DataBuffer* buffer) const {
    Report::Write(buffer);
    buffer->Write(deadObj, 4);
    buffer->Write(deadObjExactType, 4);
}

JumpReport::JumpReport(const JumpReportData& data)
    : Report(data), jumpObj(data.jumpObj), jumpObjExactType(data.jumpObjExactType),
      toSpaceRegionId(data.toSpaceRegionId), fromSpaceRegionId(data.fromSpaceRegionId) {
    Check();
}

JumpReport::JumpReport(DataBuffer* buffer) : Report(buffer) {
    buffer->Read(jumpObj);
    buffer->Read(jumpObjExactType);
    buffer->Read(toSpaceRegionId);
    buffer->Read(fromSpaceRegionId);
    // The same rules as in Check, so change both together. A jump from an ordinary region into
    // HYPER_SPACE_REGION passes, as does the way back; one between two ordinary regions fails.
    const bool valid = jumpObj != nullId && jumpObjExactType > INVALID_EXACT_TYPE &&
                       jumpObjExactType < NUMBER_OF_EXACT_TYPES && toSpaceRegionId != INVALID_SPACE_REGION &&
                       fromSpaceRegionId != INVALID_SPACE_REGION &&
                       (HYPER_SPACE_REGION == toSpaceRegionId || HYPER_SPACE_REGION == fromSpaceRegionId);
    Refuse(buffer, valid, "a jump report that fails its checks");
    Check();
}

bool JumpReport::Check() const {
    ASSERT(jumpObj != nullId);
    ASSERT(jumpObjExactType > INVALID_EXACT_TYPE);
    ASSERT(jumpObjExactType < NUMBER_OF_EXACT_TYPES);
    ASSERT(toSpaceRegionId != INVALID_SPACE_REGION);
    ASSERT(fromSpaceRegionId != INVALID_SPACE_REGION);
    ASSERT((HYPER_SPACE_REGION == toSpaceRegionId) || (HYPER_SPACE_REGION == fromSpaceRegionId));
    return jumpObj != nullId && jumpObjExactType > INVALID_EXACT_TYPE && jumpObjExactType < NUMBER_OF_EXACT_TYPES &&
           toSpaceRegionId != INVALID_SPACE_REGION && fromSpaceRegionId != INVALID_SPACE_REGION &&
           (HYPER_SPACE_REGION == toSpaceRegionId || HYPER_SPACE_REGION == fromSpaceRegionId);
}

void JumpReport::Write(DataBuffer* buffer) const {
    Report::Write(buffer);
    buffer->Write(jumpObj, 4);
    buffer->Write(jumpObjExactType, 4);
    buffer->Write(toSpaceRegionId, 4);
    buffer->Write(fromSpaceRegionId, 4);
}

template <class REPORT_TYPE, class REPORT_DATA_TYPE>
Report* ReportCreatorTemplate<REPORT_TYPE, REPORT_DATA_TYPE>::CreateFromData(const ReportData* _data) const {
    ASSERT(_data);
    ASSERT(_data->type == GetType());
    // Makes sure the data is of the class its number claims. A DeathReportData made with
    // CREATION_REPORT_TYPE reaches the creation creator, fails the cast and gives null.
    const auto* data = dynamic_cast<const REPORT_DATA_TYPE*>(_data);
    ASSERT_AS(data, "dynamic_cast<REPORT_DATA_TYPE*>(_data)");
    return data ? new REPORT_TYPE(*data) : nullptr;
}

template <class REPORT_TYPE, class REPORT_DATA_TYPE>
Report* ReportCreatorTemplate<REPORT_TYPE, REPORT_DATA_TYPE>::Duplicate(const Report* _directive) const {
    ASSERT(_directive);
    ASSERT(_directive->GetType() == GetType());
    const auto* report = dynamic_cast<const REPORT_TYPE*>(_directive);
    ASSERT_AS(report, "dynamic_cast<const REPORT_TYPE*>(_directive)");
    // Copies as the concrete class, so its own fields come along.
    return report ? new REPORT_TYPE(*report) : nullptr;
}
