#pragma once
// What the renderer's display code asks of the application shell: the video
// settings, the file names of the built-in images and the mapping of
// normalised screen coordinates. The shell installs its own services; until
// it does, the renderer uses settings kept in memory with their defaults.
#include <string>

class RendererServices {
public:
    virtual ~RendererServices() = default;

    // "Renderer": 1 for "DirectX" (any case), 2 for an empty text, 0 otherwise.
    virtual int GetRenderer() = 0;
    // Pixel depth "16", "24", "32" as 1, 2, 3; anything else 0.
    virtual int GetPixelDepth() = 0;
    virtual bool GetFullScreen() = 0;
    // `VideoDevice` stored 0, 1 or 2 as 1, 2 or 3; anything else 0.
    virtual int GetVideoDevice() = 0;
    // `Resolution`: "WxH" (depth 16) or "WxHxD"; false and nothing stored otherwise.
    virtual bool GetResolution(int* width, int* height, int* depth) = 0;
    // Stores "WxHxD", or "WxH" when depth is 0.
    virtual void SetResolution(int width, int height, int depth) = 0;
    virtual bool GetRampGamma() = 0;
    virtual bool GetNoVSYNC() = 0;
    // `TextureLevel` of section Video.
    virtual int GetTextureLevel() = 0;

    // The bitmap file of a built-in image (0 <= id < IMAGE_MAX).
    virtual std::string ImageFileName(int id) = 0;
    // Normalised screen coordinates now map onto a screen of this size.
    virtual void SetScreenMapping(int width, int height) = 0;
};

// Settings held in memory, with the shell's defaults.
class MemoryRendererServices : public RendererServices {
public:
    std::string renderer = "DirectX";
    std::string pixelDepth = "16";
    bool fullScreen = true;
    int videoDevice = 0;
    std::string resolution = "640x480";
    bool rampGamma = true;
    bool noVSync = true;
    int textureLevel = 0;
    std::string imageFiles[47];
    int mappedWidth = 0;
    int mappedHeight = 0;

    int GetRenderer() override;
    int GetPixelDepth() override;
    bool GetFullScreen() override { return fullScreen; }
    int GetVideoDevice() override;
    bool GetResolution(int* width, int* height, int* depth) override;
    void SetResolution(int width, int height, int depth) override;
    bool GetRampGamma() override { return rampGamma; }
    bool GetNoVSYNC() override { return noVSync; }
    int GetTextureLevel() override { return textureLevel; }
    std::string ImageFileName(int id) override;
    void SetScreenMapping(int width, int height) override;
};

RendererServices& TheRendererServices();
// Installs the shell's services (null: the in-memory defaults); returns the previous ones.
RendererServices* SetRendererServices(RendererServices* services);
