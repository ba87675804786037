/*
 * Holds the live singletons in an array in order of construction. The base constructor appends an
 * object and the base destructor takes it out again, so at exit the manager finds only the
 * survivors and deletes them from last to first. A survivor must therefore have been created with
 * new.
 */
#include "foundation/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "foundation/Assert.h"
#include "foundation/Trace.h"

namespace {

// Static objects may create singletons, so the manager is built before every
// static object of default priority and destroyed after all of them.
__attribute__((init_priority(150))) SingletonManager theManager;

std::string ClassName(const Singleton& s) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(s).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(s).name();
    // The demangler allocates its result with malloc, so it is released with free, which accepts
    // the null of a failed call.
    std::free(name);
    return result;
}

} // namespace

Singleton::Singleton() { SingletonManager::Instance().Register(this); }

Singleton::~Singleton() { SingletonManager::Instance().Unregister(this); }

SingletonManager& SingletonManager::Instance() { return theManager; }

SingletonManager::SingletonManager() { DebugTrace("Starting singleton manager...\n"); }

SingletonManager::~SingletonManager() {
    DebugTrace("Deleting singletons: ----------\n");
    destructing = true;
    for (int i = count - 1; i >= 0; --i)
        if (singletons[i])
            DebugTrace("  %s\n", ClassName(*singletons[i]).c_str());
    for (int i = count - 1; i >= 0; --i)
        delete singletons[i];
    DebugTrace("Finished deleting singletons ---------\n");
}

void SingletonManager::Register(Singleton* singleton) {
    ASSERT(! destructing);
    ASSERT(count<MAX);
    singletons[count++] = singleton;
}

void SingletonManager::Unregister(Singleton* singleton) {
    // The manager's own deletes come back here through the base destructor; returning leaves the
    // array and count untouched while that loop walks them.
    if (destructing)
        return;
    bool foundit = false;
    for (int i = 0; i < count; ++i) {
        // Closes the gap without disturbing creation order: removing B from A, B, C moves C to
        // slot 1 and count becomes 2.
        if (foundit)
            singletons[i - 1] = singletons[i];
        else if (singletons[i] == singleton)
            foundit = true;
    }
    ASSERT(foundit);
    --count;
    DebugTrace("SingletonManager: [%s] was deleted before manager shutdown\n", ClassName(*singleton).c_str());
}
