#pragma once
// The program's configuration: one table of 85 typed settings, persisted in
// Meridane.ini in the working directory. Every subsystem reads it through
// TheApplicationSettings() and one getter per key.
#include <string>
#include <vector>

// X(section, key, type, default, getter): `getter` PLAIN gives Get<key>(),
// OWN means the key has a converting getter of its own below.
#define MERIDANE_SETTINGS(X)                                                                   \
    X(DataFiles, ModelFiles, STRING, "mod", PLAIN)                                             \
    X(DataFiles, BitmapFiles, STRING, "bmp", PLAIN)                                            \
    X(DataFiles, Collide, STRING, "collide", PLAIN)                                            \
    X(DataFiles, ObjectData, STRING, "data", PLAIN)                                            \
    X(DataFiles, FontData, STRING, "fonts", PLAIN)                                             \
    X(DataFiles, PatchFiles, STRING, "patch", PLAIN)                                           \
    X(DataFiles, WavFiles, STRING, "wav", PLAIN)                                               \
    X(DataFiles, DumpFiles, STRING, "dump", PLAIN)                                             \
    X(DataFiles, VCRFiles, STRING, "vcrfiles", PLAIN)                                          \
    X(DataFiles, ScreenshotDir, STRING, "screens", PLAIN)                                      \
    X(DataFiles, RegionFiles, STRING, "regions", PLAIN)                                        \
    X(DataFiles, FireFiles, STRING, "fires", PLAIN)                                            \
    X(Multiplayer, Host, BOOL, 0, PLAIN)                                                       \
    X(Multiplayer, NumPlayers, INT, 0, PLAIN)                                                  \
    X(Multiplayer, GameName, STRING, "GameName", PLAIN)                                        \
    X(Multiplayer, PlayerName, STRING, "PlayerName", PLAIN)                                    \
    X(Multiplayer, TimeLimit, INT, 0, PLAIN)                                                   \
    X(Audio, WavManager, BOOL, 1, PLAIN)                                                       \
    X(Audio, Sfx2DManager, BOOL, 1, PLAIN)                                                     \
    X(Audio, Sfx3DManager, BOOL, 1, PLAIN)                                                     \
    X(Audio, MusicManager, BOOL, 1, PLAIN)                                                     \
    X(Audio, MusicVolume, INT, 45, PLAIN)                                                      \
    X(Audio, AmbientVolume, INT, 100, PLAIN)                                                   \
    X(Audio, SfxVolume, INT, 100, PLAIN)                                                       \
    X(Video, LightPriority, INT, 0, OWN)                                                       \
    X(Video, NoVSYNC, BOOL, 1, PLAIN)                                                          \
    X(Video, Renderer, STRING, "DirectX", OWN)                                                 \
    X(Video, TextureLevel, INT, 0, PLAIN)                                                      \
    X(Video, ModelLevel, INT, 0, PLAIN)                                                        \
    X(Video, FullScreen, BOOL, 0, PLAIN)                                                       \
    X(Video, VideoDevice, INT, 0, OWN)                                                         \
    X(Video, Resolution, STRING, "640x480", OWN)                                               \
    X(Video, PixelDepth, STRING, "16", OWN)                                                    \
    X(Video, AmbientLightRed, INT, 60, OWN)                                                    \
    X(Video, AmbientLightGreen, INT, 60, OWN)                                                  \
    X(Video, AmbientLightBlue, INT, 60, OWN)                                                   \
    X(Video, UpperPolygonThreshold, INT, 12000, PLAIN)                                         \
    X(Video, MiddlePolygonThreshold, INT, 7000, PLAIN)                                         \
    X(Video, LowerPolygonThreshold, INT, 4000, PLAIN)                                          \
    X(Video, RampGamma, BOOL, 1, PLAIN)                                                        \
    X(Video, CapFrameRate, BOOL, 1, PLAIN)                                                     \
    X(Application, PlaybackMode, BOOL, 0, PLAIN)                                               \
    X(Application, MaxResets, INT, 0, PLAIN)                                                   \
    X(Application, FancyTargeting, BOOL, 1, PLAIN)                                             \
    X(Application, ShowSettingsDialog, BOOL, 1, PLAIN)                                         \
    X(Application, ShowScreenTabs, BOOL, 1, PLAIN)                                             \
    X(Application, OverwriteDump, BOOL, 0, PLAIN)                                              \
    X(Application, TraceDump, BOOL, 0, PLAIN)                                                  \
    X(Application, Mode, STRING, "Combat", OWN)                                                \
    X(Application, PlayerFighter1, STRING, "Skyvane", OWN)                                     \
    X(Application, PlayerFighter2, STRING, "DrovanFighter", OWN)                               \
    X(Application, PlayerFighter3, STRING, "QuelvarFighter", OWN)                              \
    X(Application, PlayerFighter4, STRING, "Stormvane", OWN)                                   \
    X(Application, DefaultAI, INT, 12, OWN)                                                    \
    X(Application, DrovanAI, INT, 15, OWN)                                                     \
    X(Application, IthariAI, INT, 20, OWN)                                                     \
    X(Application, SkyvaneAI, INT, 20, OWN)                                                    \
    X(Application, StormvaneAI, INT, 15, OWN)                                                  \
    X(Application, QuessanAI, INT, 50, OWN)                                                    \
    X(Application, UmbraneAI, INT, 60, OWN)                                                    \
    X(Application, RaiderAI, INT, 14, OWN)                                                     \
    X(Application, QuelvarAI, INT, 14, OWN)                                                    \
    X(Application, VarrekAI, INT, 15, OWN)                                                     \
    X(Application, KettanAI, INT, 13, OWN)                                                     \
    X(Application, MaxAngularAcceleration, INT, 100000, OWN)                                   \
    X(Application, JoystickSlackAdjustment, INT, 69, OWN)                                      \
    X(Application, RecordAllInput, BOOL, 1, PLAIN)                                             \
    X(Application, PlaybackAllInput, BOOL, 0, PLAIN)                                           \
    X(Application, TraceFilter, STRING, "system ai sim renderer app viewer layout user audio mission", PLAIN) \
    X(Application, SplashScreen, BOOL, 1, PLAIN)                                               \
    X(Application, DevKeys, BOOL, 1, PLAIN)                                                    \
    X(Application, DebugOverlay, BOOL, 1, PLAIN)                                               \
    X(Viewer, FillColorRed, INT, 60, PLAIN)                                                    \
    X(Viewer, FillColorGreen, INT, 60, PLAIN)                                                  \
    X(Viewer, FillColorBlue, INT, 60, PLAIN)                                                   \
    X(Viewer, InitialNebula, INT, 60, PLAIN)                                                   \
    X(Viewer, ReadSwitchPoints, BOOL, 0, PLAIN)                                                \
    X(Viewer, WriteSwitchPoints, BOOL, 1, PLAIN)                                               \
    X(Viewer, MouseYStrafeSensitivity, INT, 200, PLAIN)                                        \
    X(Viewer, MouseXStrafeSensitivity, INT, 200, PLAIN)                                        \
    X(Viewer, MouseYHeadSensitivity, INT, 100, PLAIN)                                          \
    X(Viewer, MouseXHeadSensitivity, INT, 100, PLAIN)                                          \
    X(Viewer, MouseYThrottleSensitivity, INT, 200, PLAIN)                                      \
    X(UserInput, PreferredStick, INT, 0, PLAIN)                                                \
    X(UserInput, UserConfigFile, STRING, "Default.config", OWN)

enum ApplicationSettingType { SETTINGTYPE_BOOL = 0, SETTINGTYPE_INT = 1, SETTINGTYPE_STRING = 2 };

// Entry ids in table order: SETTING_ModelFiles = 0 .. SETTING_UserConfigFile = 84.
enum ApplicationSettingId {
#define MERIDANE_SETTING_ID(section, key, type, def, getter) SETTING_##key,
    MERIDANE_SETTINGS(MERIDANE_SETTING_ID)
#undef MERIDANE_SETTING_ID
    SETTING_COUNT
};

enum ApplicationMode {
    APPLICATIONMODE_INVALID = 0,
    APPLICATIONMODE_FULL = 1,
    APPLICATIONMODE_COMBAT = 2,
    APPLICATIONMODE_NETWORK = 3,
    APPLICATIONMODE_AUTOSTART = 4,
    APPLICATIONMODE_VIEWER = 5,
    APPLICATIONMODE_LAYOUT = 6,
};

// Light priority levels of the renderer's components.
enum { LEVEL1_LIGHT_PRIORITY = 0, LEVEL9_LIGHT_PRIORITY = 8 };

struct ApplicationSetting {
    static constexpr int MAX_STRING = 260; // with the terminator

    const char* category;
    const char* key;
    bool inFile;   // found in the file at load, or written by a save
    bool modified; // changed by a setter since the last save
    ApplicationSettingType type;
    union {
        bool Bool;
        int Int;
        char Str[MAX_STRING];
    } value;
};

class ApplicationSettings {
public:
    static constexpr const char* INI_FILE = "Meridane.ini";

    // Builds the table with its defaults and overlays the file's values. An
    // empty file name gives a table that no file backs (tests and tools).
    explicit ApplicationSettings(std::string iniFile = INI_FILE);
    // Saves.
    ~ApplicationSettings();
    ApplicationSettings(const ApplicationSettings&) = delete;
    ApplicationSettings& operator=(const ApplicationSettings&) = delete;

    void Load();
    // Writes the modified entries and those the file lacks, in table order.
    void Save();

    // Makes `settings` the program's table (null detaches it); returns the previous one.
    static ApplicationSettings* Install(ApplicationSettings* settings);
    static bool initialized;

    const ApplicationSetting& Entry(ApplicationSettingId id) const { return entries[id]; }
    bool IsReadOnly() const { return readOnly; }
    const std::string& FileName() const { return iniFile; }
    // Problems found in the file (bad values), one line each, as reported.
    const std::vector<std::string>& Problems() const { return problems; }

    // Typed access by id; the setters store and mark only when the value changes.
    bool GetBool(ApplicationSettingId id) const;
    int GetInt(ApplicationSettingId id) const;
    const char* GetString(ApplicationSettingId id) const;
    void SetBool(ApplicationSettingId id, bool value);
    void SetInt(ApplicationSettingId id, int value);
    void SetString(ApplicationSettingId id, const char* value);

    // Plain getters: Get<key>().
#define MERIDANE_GETTER_PLAIN_BOOL(key) bool Get##key() const { return GetBool(SETTING_##key); }
#define MERIDANE_GETTER_PLAIN_INT(key) int Get##key() const { return GetInt(SETTING_##key); }
#define MERIDANE_GETTER_PLAIN_STRING(key) const char* Get##key() const { return GetString(SETTING_##key); }
#define MERIDANE_GETTER_OWN_BOOL(key)
#define MERIDANE_GETTER_OWN_INT(key)
#define MERIDANE_GETTER_OWN_STRING(key)
#define MERIDANE_GETTER(section, key, type, def, getter) MERIDANE_GETTER_##getter##_##type(key)
    MERIDANE_SETTINGS(MERIDANE_GETTER)
#undef MERIDANE_GETTER

    int GetAmbientRed() const { return GetInt(SETTING_AmbientLightRed); }
    int GetAmbientGreen() const { return GetInt(SETTING_AmbientLightGreen); }
    int GetAmbientBlue() const { return GetInt(SETTING_AmbientLightBlue); }

    // 1 "DirectX", 2 empty, 0 "None".
    int GetRenderer() const;
    // Stored 0, 1, 2 give 1, 2, 3; anything else 0.
    int GetVideoDevice() const;
    // "WxH" (depth 16) or "WxHxD"; false, outputs untouched, otherwise.
    bool GetResolution(int* width, int* height, int* depth) const;
    // "16" 1, "24" 2, "32" 3, anything else 0.
    int GetPixelDepth() const;
    ApplicationMode GetApplicationMode() const;
    int GetLightPriority() const;
    int GetPlayerFighter1Type() const;
    int GetPlayerFighter2Type() const;
    int GetPlayerFighter3Type() const;
    int GetPlayerFighter4Type() const;
    // Slot 0..3; -1 for any other slot.
    int GetPlayerFighterType(int slot) const;
    // Every fighter type a player may be given, whatever the fighter
    // settings say: the ones they name and the ones an unknown name gives.
    static std::vector<int> SelectablePlayerFighterTypes();
    // AI skill percentages as fractions.
    double GetDefaultAI() const { return GetInt(SETTING_DefaultAI) * 0.01; }
    double GetDrovanAI() const { return GetInt(SETTING_DrovanAI) * 0.01; }
    double GetIthariAI() const { return GetInt(SETTING_IthariAI) * 0.01; }
    double GetSkyvaneAI() const { return GetInt(SETTING_SkyvaneAI) * 0.01; }
    double GetStormvaneAI() const { return GetInt(SETTING_StormvaneAI) * 0.01; }
    double GetQuessanAI() const { return GetInt(SETTING_QuessanAI) * 0.01; }
    double GetUmbraneAI() const { return GetInt(SETTING_UmbraneAI) * 0.01; }
    double GetRaiderAI() const { return GetInt(SETTING_RaiderAI) * 0.01; }
    double GetQuelvarAI() const { return GetInt(SETTING_QuelvarAI) * 0.01; }
    double GetVarrekAI() const { return GetInt(SETTING_VarrekAI) * 0.01; }
    double GetKettanAI() const { return GetInt(SETTING_KettanAI) * 0.01; }
    double GetMaxAngularAcceleration() const { return GetInt(SETTING_MaxAngularAcceleration) * 0.01; }
    double GetJoystickSlackAdjustment() const { return GetInt(SETTING_JoystickSlackAdjustment) * 0.0001; }
    // "default.config" in any case is replaced by "User.config" first.
    std::string GetUserConfigFile();

    void SetFullScreen(bool on) { SetBool(SETTING_FullScreen, on); }
    void SetPlaybackMode(bool on) { SetBool(SETTING_PlaybackMode, on); }
    void SetRenderer(int renderer);
    void SetVideoDevice(int device);
    void SetResolution(int width, int height, int depth);
    void SetApplicationMode(ApplicationMode mode);
    void SetUserConfigFile(const std::string& file);
    // The mode this run plays, leaving the saved one as it is for the next.
    void UseApplicationModeForThisRun(ApplicationMode mode);
    // "Full", "Combat", ... as the file holds them; "Invalid" for others.
    static const char* ModeName(ApplicationMode mode);

private:
    void ReadEntry(ApplicationSetting& s);
    void WriteEntry(const ApplicationSetting& s);
    // Outside input that fails its check: reported, and the default kept.
    void ReportBadValue(const ApplicationSetting& s, const std::string& value, const char* expected);
    void CheckLoadedValues();
    void SetDefault(ApplicationSetting& s);
    void Mark(ApplicationSetting& s) { s.modified = true; }

    std::string iniFile;
    ApplicationSetting entries[SETTING_COUNT];
    bool readOnly = false;
    std::vector<std::string> problems;
};

// The program's table: the one the program installed, or a table of defaults
// that no file backs (tests and tools).
ApplicationSettings& TheApplicationSettings();
