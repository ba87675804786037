#pragma once
// Both projectors made over the recording device, which keeps every call it
// is given as text, on the fake machine of the projector fixture.
#include <memory>

#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "tests/fakes/RecordingDevice3D.h"
#include "tests/render/ProjectorFixture.h"

class RecordingDeviceFixture : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        install = std::make_unique<RecordingDevice3D::Install>();
        projector3D = std::make_unique<Projector3DDX>(false);
        device = install->last;
    }
    void TearDown() override {
        projector3D.reset();
        install.reset();
        projector2D.reset();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<RecordingDevice3D::Install> install;
    std::unique_ptr<Projector3DDX> projector3D;
    RecordingDevice3D* device = nullptr;
};
