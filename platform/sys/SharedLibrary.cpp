/*
 * Wraps dlopen, dlsym and dlclose around one handle and keeps the loader's last message in error_,
 * because dlerror forgets it once read.
 */
#include "platform/sys/SharedLibrary.h"

#include <dlfcn.h>

namespace plat {

bool SharedLibrary::Open(const std::string& name) {
    Close();
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "cannot load " + name;
        return false;
    }
    error_.clear();
    return true;
}

void SharedLibrary::Close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) {
        error_ = "no library is loaded";
        return nullptr;
    }
    // Drops any older message, so that the text read after a null result belongs to this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* why = dlerror();
        error_ = why ? why : std::string("no symbol ") + name;
    }
    return address;
}

} // namespace plat
