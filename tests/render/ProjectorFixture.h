#pragma once
// A fake machine with two display drivers, the renderer's settings in memory,
// a headless main window, and a 24-bit bitmap writer for the pictures the
// projector loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "platform/video/Machine.h"
#include "platform/video/Window.h"
#include "render/projectors/BmpFile.h"
#include "render/projectors/RendererServices.h"

// Driver 0: the desktop's driver with a 16-bit depth buffer; driver 1: a
// second card with a 32-bit one (so it is chosen unless the settings say otherwise).
inline plat::MachineInfo TwoDriverMachine() {
    plat::MachineInfo m;
    plat::DriverInfo first = plat::SoftwareDriver();
    first.zBufferDepths = plat::Depth16;
    plat::DriverInfo second = plat::SoftwareDriver();
    second.description = "Second display";
    second.name = "display2";
    second.primary = false;
    second.zBufferDepths = plat::Depth16 | plat::Depth32;
    m.drivers = {first, second};
    return m;
}

// Writes a 24-bit bottom-up bitmap; `rgb` holds rows top first, 0xRRGGBB.
inline void WriteBmp24(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb) {
    const std::vector<unsigned char> file = EncodeBmp24(width, height, rgb);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The shell's image list, screen mapping and fonts, as the renderer uses them.
class FakeShell : public RendererServices {
public:
    std::string imageFiles[47];
    int mappedWidth = 0;
    int mappedHeight = 0;
    // The font lookup (none: no fonts) and the (style, pitch) pairs asked for.
    std::function<FontInfo*(int style, int pitch)> fonts;
    std::vector<std::pair<int, int>> fontsAsked;
    std::string ImageFileName(int id) override { return imageFiles[id]; }
    void SetScreenMapping(int width, int height) override {
        mappedWidth = width;
        mappedHeight = height;
    }
    FontInfo* GetFontInfo(int style, int pitch) override {
        fontsAsked.emplace_back(style, pitch);
        return fonts ? fonts(style, pitch) : nullptr;
    }
};

class ProjectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetMachine(TwoDriverMachine());
        plat::SetMachineGammaRamp(plat::GammaRamp::Identity());
        previous_ = SetRendererServices(&services);
        settings = std::make_unique<ApplicationSettings>(std::string()); // backed by no file
        previousSettings_ = ApplicationSettings::Install(settings.get());
        window = plat::Window::Create("Meridane", 0, 0, 644, 484);
        dir_ = std::filesystem::temp_directory_path() /
               ("meridane-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }

    void TearDown() override {
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
        SetRendererServices(previous_);
        ApplicationSettings::Install(previousSettings_);
        settings.reset();
        plat::SetMachine(plat::DefaultMachine());
        plat::SetMachineGammaRamp(plat::GammaRamp::Identity());
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string Resolution() const { return settings->GetString(SETTING_Resolution); }

    FakeShell services;
    std::unique_ptr<ApplicationSettings> settings;
    std::unique_ptr<plat::Window> window;

private:
    RendererServices* previous_ = nullptr;
    ApplicationSettings* previousSettings_ = nullptr;
    std::filesystem::path dir_;
    std::filesystem::path oldCwd_;
};
