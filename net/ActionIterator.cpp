/*
 * Steps through a borrowed array of action pointers, checking the owner's live version counter
 * against the copy taken at construction.
 */
#include "net/ActionIterator.h"

#include <cstddef>

#include "foundation/Assert.h"

ActionIterator::ActionIterator(const int* ownerVersion1, Action* const* array, int count)
    : list(array), actionCount(count), versionStamp(ownerVersion1 ? *ownerVersion1 : -1),
      ownerVersion(ownerVersion1) {
    // A null version pointer gives stamp -1, so it fails here first.
    ASSERT(versionStamp >= 0);
    ASSERT(ownerVersion1 != NULL);
    ASSERT(array != NULL);
    ASSERT(count >= 0);
}

Action& ActionIterator::CurrentAction() const {
    ASSERT(IsVersionGood());
    ASSERT(currIndex <= actionCount);
    return *list[currIndex];
}

void ActionIterator::Next() {
    ASSERT(IsVersionGood());
    currIndex += 1;
    ASSERT(currIndex <= actionCount);
}
