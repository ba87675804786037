#pragma once
// A read-only cursor over one action list of one universe and one cycle,
// returned by value. The list raises its version whenever it changes; an
// iterator made before the change is stale and refuses to go on.
class Action;

class ActionIterator {
public:
    ActionIterator(const int* ownerVersion1, Action* const* array, int count);

    void First() { currIndex = 0; }
    bool IsDone() const { return currIndex == actionCount; }
    Action& CurrentAction() const;
    void Next();
    bool IsVersionGood() const { return *ownerVersion == versionStamp; }
    int Count() const { return actionCount; }

private:
    Action* const* list;
    int actionCount;
    int currIndex = 0;
    int versionStamp;
    const int* ownerVersion;
};
