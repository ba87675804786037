#include "command/Report.h"

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "world/ObjectTypes.h"

ReportCreator* Report::registeredCreators[NUMBER_OF_REPORT_TYPES] = {};

namespace {

ReportCreatorTemplate<DeathReport, DeathReportData> deathReportCreator(DEATH_REPORT_TYPE);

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
    const int type = _creator->GetType();
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    ASSERT(registeredCreators[type] == NULL);
    registeredCreators[type] = _creator;
}

Report* Report::CreateFromData(const ReportData* _data) {
    ASSERT(_data);
    const int type = _data->type;
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    ASSERT(registeredCreators[type]);
    return registeredCreators[type]->CreateFromData(_data);
}

Report* Report::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT(_buffer);
    const int type = _buffer->Peek<int32_t>();
    const bool known = type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES && registeredCreators[type];
    if (!known && _buffer->IsChecked())
        throw DataBufferError("a report of a type without a creator");
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    ASSERT(registeredCreators[type]);
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

Report* Report::Duplicate(const Report* _directive) {
    ASSERT(_directive);
    const int type = _directive->GetType();
    ASSERT(type > INVALID_REPORT_TYPE && type < NUMBER_OF_REPORT_TYPES);
    ASSERT(registeredCreators[type]);
    ASSERT(_directive);
    return registeredCreators[type]->Duplicate(_directive);
}

DeathReport::DeathReport(const DeathReportData& data)
    : Report(data), deadObj(data.deadObj), deadObjExactType(data.deadObjExactType) {
    Check();
}

DeathReport::DeathReport(DataBuffer* buffer) : Report(buffer) {
    buffer->Read(deadObj);
    buffer->Read(deadObjExactType);
    if (buffer->IsChecked() && (deadObj == nullId || deadObjExactType == INVALID_EXACT_TYPE))
        throw DataBufferError("a death report without its dead object");
    Check();
}

void DeathReport::Check() const {
    ASSERT(deadObj != nullId);
    ASSERT(deadObjExactType != INVALID_EXACT_TYPE);
}

void DeathReport::Write(DataBuffer* buffer) const {
    Report::Write(buffer);
    buffer->Write(deadObj, 4);
    buffer->Write(deadObjExactType, 4);
}

template <class REPORT_TYPE, class REPORT_DATA_TYPE>
Report* ReportCreatorTemplate<REPORT_TYPE, REPORT_DATA_TYPE>::CreateFromData(const ReportData* _data) const {
    ASSERT(_data);
    ASSERT(_data->type == GetType());
    ASSERT(dynamic_cast<const REPORT_DATA_TYPE*>(_data));
    return new REPORT_TYPE(*static_cast<const REPORT_DATA_TYPE*>(_data));
}

template <class REPORT_TYPE, class REPORT_DATA_TYPE>
Report* ReportCreatorTemplate<REPORT_TYPE, REPORT_DATA_TYPE>::Duplicate(const Report* _directive) const {
    ASSERT(_directive);
    ASSERT(_directive->GetType() == GetType());
    ASSERT(dynamic_cast<const REPORT_TYPE*>(_directive));
    return new REPORT_TYPE(*static_cast<const REPORT_TYPE*>(_directive));
}
