#pragma once
// The library's application object: one static instance, made when the
// library is loaded. It names the library's settings file, ENSEMMGR.INI,
// which lies beside the library's own file, and reads it.
#include <string>

class CEnsemMgrApp {
public:
    CEnsemMgrApp();

    int GetProfileInt(const char* section, const char* key, int defaultValue) const;
    std::string GetProfileString(const char* section, const char* key, const char* defaultValue) const;

    // The settings file in use.
    std::string SettingsPath() const;
    // Reads another file instead (empty: the one beside the library again).
    // Tests point each test at a file of its own.
    void SetSettingsPath(const std::string& path);

private:
    std::string m_overridePath;
};

CEnsemMgrApp& TheEnsemMgrApp();
