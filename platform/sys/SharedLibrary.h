#pragma once
// A shared library loaded at run time by name (the online service's
// libraries are found this way).
#include <string>

namespace plat {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { Close(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library (a path, or a name the dynamic loader searches for).
    // False on failure; Error() says why.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The address of an exported symbol, or null.
    void* Symbol(const char* name);

    template <typename Fn>
    Fn Function(const char* name) {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace plat
