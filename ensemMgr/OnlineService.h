#pragma once
// Where the online service's two outside libraries are found. They are
// loaded by name at run time (never linked), so that the library and the
// game run where the service is not installed and offer only LAN play.
#include <string>

#include "platform/sys/SharedLibrary.h"

namespace ensem {

// The validation library and the service library.
constexpr const char* kValidationLibrary = "libVeskValid.so";
constexpr const char* kServiceLibrary = "libGaldrinet.so";

// The directory of the running program, with its trailing slash; empty when
// it cannot be read.
std::string ProgramDirectory();

// Loads `name` from beside the program, else from the loader's search path.
bool OpenServiceLibrary(plat::SharedLibrary& library, const char* name);

} // namespace ensem
