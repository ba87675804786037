#pragma once
// The point from which 3D sound is heard. Every setting is deferred until
// Commit, so that one update's position, orientation and velocity take
// effect together.
#include "foundation/Vector3d.h"

namespace plat {
class AudioListener;
}

class WavListener {
public:
    virtual ~WavListener() = default;
    virtual void Commit() = 0;
    virtual void SetOrientation(const Vector3d<double>& vecFwd, const Vector3d<double>& vecUp) = 0;
    virtual void SetPosition(const Vector3d<double>& pos) = 0;
    virtual void SetVelocity(const Vector3d<double>& vec) = 0;
};

// The device's listener. The game's x axis runs the other way round from the
// device's, so every x component is negated on the way.
class WavListenerDS3D : public WavListener {
public:
    WavListenerDS3D();
    void Commit() override;
    void SetOrientation(const Vector3d<double>& vecFwd, const Vector3d<double>& vecUp) override;
    void SetPosition(const Vector3d<double>& pos) override;
    void SetVelocity(const Vector3d<double>& vec) override;

private:
    plat::AudioListener* m_pDS3DListener = nullptr;
};
