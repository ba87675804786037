#pragma once
// Reports: what travels up the command tree (a thing tells its commander
// that something happened to it). Values with a 32-bit type number, a sender
// and a forward flag, rebuilt by type through a registry of one static
// creator per class.
//
// Stand-in: the base, its registry and the death report, the least the
// send-report action needs. The command hierarchy's issue adds the creation
// and jump reports.
#include <cstdint>

#include "world/ObjId.h"

class DataBuffer;
class ReportCreator;

enum ReportType {
    INVALID_REPORT_TYPE = -1,
    CREATION_REPORT_TYPE = 0,
    DEATH_REPORT_TYPE = 1,
    JUMP_REPORT_TYPE = 2,
    SUBORDINATE_DAMAGED_REPORT_TYPE = 4,
    NUMBER_OF_REPORT_TYPES = 6
};

struct ReportData {
    explicit ReportData(int type) : type(type) {}
    virtual ~ReportData() = default;
    int32_t type;
    ObjId fromId = nullId;
    bool forwardToSuperior = false;
};

struct DeathReportData : ReportData {
    using ReportData::ReportData;
    ObjId deadObj = nullId;
    int32_t deadObjExactType = -1;
};

class Report {
public:
    explicit Report(const ReportData& data);
    // Reads the base items; the sender is not checked here.
    explicit Report(DataBuffer* buffer);
    Report(const Report&) = default;
    Report& operator=(const Report&) = delete;

    virtual ~Report() = default;
    // Every class writes the base items first (this body), then its own.
    virtual void Write(DataBuffer* buffer) const = 0;

    int GetType() const { return type; }
    const ObjId& GetFromId() const { return fromId; }
    bool IsForwardedToSuperior() const { return forwardToSuperior; }

    static void RegisterCreator(ReportCreator* _creator);
    static Report* CreateFromData(const ReportData* _data);
    // Reads one report; a checked buffer refuses a type without a creator
    // with DataBufferError.
    static Report* CreateFromBuffer(DataBuffer* _buffer);
    static Report* Duplicate(const Report* _directive);

private:
    int32_t type;
    ObjId fromId;
    bool forwardToSuperior;
    static ReportCreator* registeredCreators[NUMBER_OF_REPORT_TYPES];
};

// A thing was killed; it tells its commander, which passes the word up.
class DeathReport : public Report {
public:
    explicit DeathReport(const DeathReportData& data);
    explicit DeathReport(DataBuffer* buffer);
    DeathReport(const DeathReport&) = default;

    void Write(DataBuffer* buffer) const override;
    const ObjId& GetDeadObj() const { return deadObj; }
    int GetDeadObjExactType() const { return deadObjExactType; }

private:
    void Check() const;

    ObjId deadObj;
    int32_t deadObjExactType;
};

class ReportCreator {
public:
    explicit ReportCreator(int type) : type(type) { Report::RegisterCreator(this); }
    ReportCreator(const ReportCreator&) = delete;
    ReportCreator& operator=(const ReportCreator&) = delete;

    virtual Report* CreateFromData(const ReportData* _data) const = 0;
    virtual Report* CreateFromBuffer(DataBuffer* _buffer) const = 0;
    virtual Report* Duplicate(const Report* _directive) const = 0;
    int GetType() const { return type; }

protected:
    ~ReportCreator() = default;

private:
    int32_t type;
};

template <class REPORT_TYPE, class REPORT_DATA_TYPE>
class ReportCreatorTemplate final : public ReportCreator {
public:
    using ReportCreator::ReportCreator;
    Report* CreateFromData(const ReportData* _data) const override;
    Report* CreateFromBuffer(DataBuffer* _buffer) const override { return new REPORT_TYPE(_buffer); }
    Report* Duplicate(const Report* _directive) const override;
};
