#pragma once
// Reports: what travels up the command tree (a thing tells its commander
// that something happened to it: it was created, killed, or jumped).
// Values with a 32-bit type number, a sender and a forward flag: a
// commander passes a flagged report on to its own superior, up to the
// story's mission. Rebuilt by type through a registry of one static creator
// per class; types 3 to 5 are valid numbers without a class (4 is the
// subordinate-damaged report the captain and formation controllers trace).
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

struct CreationReportData : ReportData {
    using ReportData::ReportData;
    ObjId newObj = nullId;
    int32_t newObjExactType = -1;
};

struct DeathReportData : ReportData {
    using ReportData::ReportData;
    ObjId deadObj = nullId;
    int32_t deadObjExactType = -1;
};

// One of the two regions is always hyperspace.
struct JumpReportData : ReportData {
    using ReportData::ReportData;
    ObjId jumpObj = nullId;
    int32_t jumpObjExactType = -1;
    int32_t toSpaceRegionId = -1;
    int32_t fromSpaceRegionId = -1;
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
    // Reads one report; a checked buffer refuses a type without a creator,
    // or a report that fails its class's checks, with DataBufferError.
    static Report* CreateFromBuffer(DataBuffer* _buffer);
    static Report* Duplicate(const Report* _directive);

private:
    int32_t type;
    ObjId fromId;
    bool forwardToSuperior;
    static ReportCreator* registeredCreators[NUMBER_OF_REPORT_TYPES];
};

// A thing was created under its commander.
class CreationReport : public Report {
public:
    explicit CreationReport(const CreationReportData& data);
    explicit CreationReport(DataBuffer* buffer);
    CreationReport(const CreationReport&) = default;

    void Write(DataBuffer* buffer) const override;
    const ObjId& GetNewObj() const { return newObj; }
    int GetNewObjExactType() const { return newObjExactType; }

private:
    bool Check() const;

    ObjId newObj;
    int32_t newObjExactType;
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
    bool Check() const;

    ObjId deadObj;
    int32_t deadObjExactType;
};

// A thing jumped into or out of hyperspace.
class JumpReport : public Report {
public:
    explicit JumpReport(const JumpReportData& data);
    explicit JumpReport(DataBuffer* buffer);
    JumpReport(const JumpReport&) = default;

    void Write(DataBuffer* buffer) const override;
    const ObjId& GetJumpObj() const { return jumpObj; }
    int GetJumpObjExactType() const { return jumpObjExactType; }
    int GetToSpaceRegionId() const { return toSpaceRegionId; }
    int GetFromSpaceRegionId() const { return fromSpaceRegionId; }

private:
    bool Check() const;

    ObjId jumpObj;
    int32_t jumpObjExactType;
    int32_t toSpaceRegionId;
    int32_t fromSpaceRegionId;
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
