#pragma once
// The layer of every command controller that holds what arrives from
// outside: directives sent down the command tree and reports sent up it.
// Each arrives as a copy in one of two first-in, first-out queues, which the
// controller drains once per think; both queues are saved with the game, so
// items that arrived but were not yet handled survive a save and a restore.
#include "foundation/Table.h"
#include "objects/controllers/BaseController.h"

class AIAbstractDataController : public AbstractController {
public:
    // Prototype: registers under its class type.
    explicit AIAbstractDataController(int classType);
    // For an owner, from the prototype: copies of the prototype's queues.
    AIAbstractDataController(const AIAbstractDataController& prototype, AbstractThing* owner);
    // A copy for another owner, queues included.
    AIAbstractDataController(const AIAbstractDataController& source, AbstractThing* owner, CopyTag);
    // Read back in Write's order. A count beyond the bytes left, or an item
    // of an unknown type, refuses the record (an error on a checked buffer).
    AIAbstractDataController(AbstractThing* owner, DataBuffer* buffer);
    ~AIAbstractDataController() override;

    // Not a slot of its own: subclasses call it from theirs.
    void Write(DataBuffer* buffer) const override;

    // The sender keeps (and frees) what it passes; the queue holds a copy.
    void ReceiveDirective(Directive* directive) override;
    void ReceiveReport(Report* report) override;
    BaseController* GetDataController() override { return this; }

    // The oldest item, handed over to the caller; null when none waits.
    Directive* PopDirective();
    Report* PopReport();
    int GetNumDirectives() const { return directiveQueue.GetSize(); }
    int GetNumReports() const { return reportQueue.GetSize(); }

private:
    void DuplicateQueues(const AIAbstractDataController& other);

    Table<Directive*> directiveQueue;
    Table<Report*> reportQueue;
};
