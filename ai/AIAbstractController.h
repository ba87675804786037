#pragma once
// The controller of a command thing (story, faction, battle group, task
// group, captain, squadron, formation). Orders reach it as meta-directives: a
// queue of mission directives, one per level below the sender. Each level
// takes the first, which names the subordinate that carries it out and the
// goals it gets, acts on it, and passes the rest on to that subordinate.
// Reports from below that ask for it go on to the controller's own superior.
//
// The controller never changes the world itself: replaced goals, updated
// entries, directives and reports all leave as actions through the
// messenger, so every program of a lock-step game applies them in the same
// cycle.
#include <memory>

#include "ai/AIAbstractDataController.h"

class AIStrategy;
class MetaDirective;
class SuperiorThing;

class AIAbstractController : public AIAbstractDataController {
public:
    explicit AIAbstractController(int classType);
    AIAbstractController(const AIAbstractController& prototype, AbstractThing* owner);
    AIAbstractController(const AIAbstractController& source, AbstractThing* owner, CopyTag);
    // A strategy flag that names no registered strategy refuses the record.
    AIAbstractController(AbstractThing* owner, DataBuffer* buffer);
    ~AIAbstractController() override;

    void Enable() override {}
    void Write(DataBuffer* buffer) const override;
    bool IsAI() const override { return true; }
    void ProcessUserInput(const GenericInputEvent* input) override;
    void BeginUserInput() override;
    void EndUserInput() override;
    void PostAction(Action* action) override;

    void PreThink() override { PreThinkInner(); }
    // The inner controller's think, then the directives, then the reports.
    void Think() override;
    void PostThink() override { PostThinkInner(); }
    void UpdateData() override {}
    virtual void ProcessDirectives();
    virtual void ProcessReports();
    // Hooks no caller asks; every command controller answers true.
    virtual bool ReservedCheckThree() const = 0;
    virtual bool ReservedCheckFour() const = 0;

    // Takes the meta-directive over: hands the first mission directive's
    // goals to the subordinate it names and forwards the rest to it.
    void ProcessMetaDirective(Directive* _metaDirective);

    int32_t GetReservedWord() const { return reservedWord; }
    bool HasStrategy() const { return currentStrategy != nullptr; }

protected:
    // The owner as a commander; null (after an assertion) when it is not one.
    SuperiorThing* GetSuperiorOwner();
    // Sends a report on to the owner's superior when it asks for that and
    // the owner has one; deletes it otherwise.
    void ForwardOrDelete(Report* report);

private:
    int32_t reservedWord = -1;
    std::unique_ptr<AIStrategy> currentStrategy;
};

// The controller classes of the command tree share their constructors,
// their copy and creation slots and the two hooks; Self is the class.
template <class Self>
class AICommandControllerOf : public AIAbstractController {
public:
    // Prototype: registers under the class type and thinks every second
    // game cycle.
    explicit AICommandControllerOf(int classType) : AIAbstractController(classType) {
        SetSampleFrequency(SAMPLE_EVERY_2_CYCLES);
    }
    AICommandControllerOf(const Self& prototype, AbstractThing* owner) : AIAbstractController(prototype, owner) {}
    AICommandControllerOf(const Self& source, AbstractThing* owner, CopyTag)
        : AIAbstractController(source, owner, COPY) {}
    AICommandControllerOf(AbstractThing* owner, DataBuffer* buffer) : AIAbstractController(owner, buffer) {}

    BaseController* Clone(AbstractThing* newOwner) const override {
        return new Self(static_cast<const Self&>(*this), newOwner, COPY);
    }
    BaseController* CreateFor(AbstractThing* obj) const override;
    BaseController* CreateFor(AbstractThing* obj, DataBuffer* buffer) const override;
    bool ReservedCheckThree() const override { return true; }
    bool ReservedCheckFour() const override { return true; }
};
