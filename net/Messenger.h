#pragma once
// The messenger files every action under a later game cycle, at which every
// universe runs it, and owns the action from then on.
//
// Stand-in: the least the object model needs (creation, the one messenger,
// and SendAction keeping the actions it was handed). The networking issue
// replaces the body with the real multi-player messenger.
#include <memory>
#include <vector>

class Action;

class Messenger {
public:
    static void Create(int numPlayers);
    static void Destroy();

    virtual ~Messenger();
    virtual void SendAction(Action* action);

    int GetCycleDelay() const { return cycleDelay; }
    // The actions filed and not yet run, oldest first.
    const std::vector<std::unique_ptr<Action>>& GetPendingActions() const { return pending; }
    void ClearPendingActions();

private:
    explicit Messenger(int cycleDelay);

    int cycleDelay;
    std::vector<std::unique_ptr<Action>> pending;
};

Messenger& TheMessenger();
