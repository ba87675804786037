/*
 * Holds one function pointer per message queue and forwards posts through it; the pointers are
 * atomic because owners may set them while other threads post.
 */
#include "foundation/InputReceivers.h"

#include <atomic>

#include "foundation/Assert.h"

namespace InputReceivers {
namespace {
std::atomic<PostFunction> appManager{nullptr};
std::atomic<PostFunction> threadQueue{nullptr};
} // namespace

void SetAppPoster(PostFunction post) { appManager = post; }
void SetSimPoster(PostFunction post) { threadQueue = post; }

void PostToApp(int type, intptr_t param1, int param2, int param3) {
    // Read once, so the call uses this copy even if the receiver is removed meanwhile.
    const PostFunction post = appManager;
    ASSERT(appManager);
    post(type, param1, param2, param3);
}

bool HasAppPoster() { return appManager.load() != nullptr; }

void PostToSim(int type, intptr_t param1, int param2, int param3) {
    const PostFunction post = threadQueue;
    ASSERT(threadQueue);
    post(type, param1, param2, param3);
}

bool HasSimPoster() { return threadQueue.load() != nullptr; }

} // namespace InputReceivers
