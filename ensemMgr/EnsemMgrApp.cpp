#include "ensemMgr/EnsemMgrApp.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/dplay/Diagnostics.h"
#include "platform/sys/Profile.h"

namespace {
CEnsemMgrApp theApp;

// The directory of the library's own file, with its trailing slash; empty
// (the working directory) when it cannot be found.
std::string LibraryDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&TheEnsemMgrApp), &info) == 0 || !info.dli_fname) {
        dplay::Box("EnsemMgr", "Unable to retrieve current path");
        return std::string();
    }
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

CEnsemMgrApp& TheEnsemMgrApp() { return theApp; }

CEnsemMgrApp::CEnsemMgrApp() = default;

std::string CEnsemMgrApp::SettingsPath() const {
    if (!m_overridePath.empty())
        return m_overridePath;
    // Programs of one machine that must not share the file (tests) name their own.
    if (const char* own = std::getenv("MERIDANE_ENSEMMGR_INI"); own && *own)
        return own;
    return LibraryDirectory() + "ENSEMMGR.INI";
}

void CEnsemMgrApp::SetSettingsPath(const std::string& path) { m_overridePath = path; }

int CEnsemMgrApp::GetProfileInt(const char* section, const char* key, int defaultValue) const {
    return plat::ProfileReadInt(section, key, defaultValue, SettingsPath());
}

std::string CEnsemMgrApp::GetProfileString(const char* section, const char* key, const char* defaultValue) const {
    std::string value = plat::ProfileReadString(section, key, defaultValue, SettingsPath());
    // Strings are read into 80 characters.
    if (value.size() > 79)
        value.resize(79);
    return value;
}
