/*
 * Keeps the two inboxes of a command controller. Arriving items are duplicated and appended at the
 * end, while popping takes them from the front and gives them to the caller. Copying a controller
 * duplicates both queues in order, and saving writes each as a count followed by its items, which
 * the buffer constructor reads back the same way. Items still waiting at destruction are deleted
 * here.
 */
#include "ai/AIAbstractDataController.h"

#include <memory>
#include <string>
#include <vector>

#include "ai/AIRecordCheck.h"
#include "command/Directive.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"

namespace {

constexpr uint16_t PROTOTYPE_QUEUE_SIZE = 20;
// A starting size, not a limit: a restored record may append more items than this.
constexpr uint16_t QUEUE_SIZE = 2;

// A count of items that each take at least one 4-byte item, checked against
// what the buffer still holds and what a table can keep.
uint32_t ReadQueueCount(DataBuffer* buffer, const char* what) {
    uint32_t count = 0;
    buffer->Read(count);
    // With 40 bytes left, a count of 10 passes and 11 is refused, since 11 items need at least 44.
    // The product is taken in 64 bits because in 32 bits a count of 0x40000000 times 4 would wrap
    // to 0.
    if (count > Table<int>::MAX_TABLE_TABLE_SIZE - 1 || uint64_t(count) * 4 > AIRecordBytesLeft(buffer))
        RefuseAIRecord(buffer, std::to_string(count) + " " + what + " in a command controller record");
    return count;
}

// Detaches the front item without deleting it. Null means an empty queue and ends the callers'
// loops, so a null item must never be queued; each place that appends filters nulls out for this
// reason.
template <class T>
T* TakeOldest(Table<T*>& queue) {
    const uint16_t index = queue.GetFirst();
    if (queue.GetSize() == 0)
        return nullptr;
    ASSERT_AS(index != 0, "index != 0");
    // Index 0 stands for no entry. The test repeats the assertion so that a build that carries on
    // after it still does not fetch item 0.
    if (index == 0)
        return nullptr;
    T* entry = queue.GetItem(index);
    queue.Remove(index);
    return entry;
}

} // namespace

AIAbstractDataController::AIAbstractDataController(int classType)
    : AbstractController(classType), directiveQueue(PROTOTYPE_QUEUE_SIZE), reportQueue(PROTOTYPE_QUEUE_SIZE) {}

AIAbstractDataController::AIAbstractDataController(const AIAbstractDataController& prototype, AbstractThing* owner)
    : AbstractController(prototype, owner), directiveQueue(QUEUE_SIZE), reportQueue(QUEUE_SIZE) {
    // Runs in the body because both queues must already be constructed before copies can be
    // appended.
    DuplicateQueues(prototype);
}

AIAbstractDataController::AIAbstractDataController(const AIAbstractDataController& source, AbstractThing* owner,
                                                   CopyTag)
    : AbstractController(source, owner, COPY), directiveQueue(QUEUE_SIZE), reportQueue(QUEUE_SIZE) {
    DuplicateQueues(source);
}

AIAbstractDataController::AIAbstractDataController(AbstractThing* owner, DataBuffer* buffer)
    : AbstractController(owner, buffer), directiveQueue(QUEUE_SIZE), reportQueue(QUEUE_SIZE) {
    // Read whole before any is queued, so that a refused record leaves
    // nothing behind.
    std::vector<std::unique_ptr<Directive>> directives;
    const uint32_t directiveCount = ReadQueueCount(buffer, "directives");
    for (uint32_t i = 0; i < directiveCount; ++i)
        directives.emplace_back(Directive::CreateFromBuffer(buffer));
    std::vector<std::unique_ptr<Report>> reports;
    const uint32_t reportCount = ReadQueueCount(buffer, "reports");
    for (uint32_t i = 0; i < reportCount; ++i)
        reports.emplace_back(Report::CreateFromBuffer(buffer));
    // Each item is released to its queue in the order read, which keeps first in, first out across
    // a restore.
    for (auto& directive : directives)
        if (directive)
            directiveQueue.AddToEnd(directive.release());
    for (auto& report : reports)
        if (report)
            reportQueue.AddToEnd(report.release());
}

AIAbstractDataController::~AIAbstractDataController() {
    // The tables hold raw pointers, so the items have to be deleted one by one.
    while (Directive* directive = TakeOldest(directiveQueue))
        delete directive;
    while (Report* report = TakeOldest(reportQueue))
        delete report;
}

void AIAbstractDataController::DuplicateQueues(const AIAbstractDataController& other) {
    // Items are duplicated, not shared, because each controller deletes its own.
    for (uint16_t i = other.directiveQueue.GetFirst(); i != 0; i = other.directiveQueue.GetNext(i))
        if (Directive* copy = Directive::Duplicate(other.directiveQueue.GetItem(i)))
            directiveQueue.AddToEnd(copy);
    for (uint16_t i = other.reportQueue.GetFirst(); i != 0; i = other.reportQueue.GetNext(i))
        if (Report* copy = Report::Duplicate(other.reportQueue.GetItem(i)))
            reportQueue.AddToEnd(copy);
}

void AIAbstractDataController::Write(DataBuffer* buffer) const {
    AbstractController::Write(buffer);
    // The reader relies on this count to know where the items end, so it must match the number the
    // loop writes. Writing leaves the queue unchanged.
    buffer->Write(int32_t(directiveQueue.GetSize()), 4);
    for (uint16_t i = directiveQueue.GetFirst(); i != 0; i = directiveQueue.GetNext(i))
        directiveQueue.GetItem(i)->Write(buffer);
    buffer->Write(int32_t(reportQueue.GetSize()), 4);
    for (uint16_t i = reportQueue.GetFirst(); i != 0; i = reportQueue.GetNext(i))
        reportQueue.GetItem(i)->Write(buffer);
}

void AIAbstractDataController::ReceiveDirective(Directive* directive) {
    // A null directive, or one that cannot be duplicated, is dropped without an error.
    if (Directive* copy = directive ? Directive::Duplicate(directive) : nullptr)
        directiveQueue.AddToEnd(copy);
}

void AIAbstractDataController::ReceiveReport(Report* report) {
    if (Report* copy = report ? Report::Duplicate(report) : nullptr)
        reportQueue.AddToEnd(copy);
}

Directive* AIAbstractDataController::PopDirective() { return TakeOldest(directiveQueue); }

Report* AIAbstractDataController::PopReport() { return TakeOldest(reportQueue); }
