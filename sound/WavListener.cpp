/*
 * Hands the listener's position, orientation and velocity to the sound device, narrowing the
 * doubles to floats on the way.
 */
#include "sound/WavListener.h"

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/SoundTrace.h"
#include "platform/audio/AudioDevice.h"
#include "sound/DSDirectSound.h"

// The device has to exist by now, and it keeps ownership of the listener this pointer refers to.
// So this object must not be used once the device is destroyed.
WavListenerDS3D::WavListenerDS3D() {
    ASSERT(0 != DirectSound());
    m_pDS3DListener = &DirectSound()->Device()->Listener();
    ASSERT(0 != m_pDS3DListener);
}

void WavListenerDS3D::Commit() {
    ASSERT(0 != m_pDS3DListener);
    m_pDS3DListener->CommitDeferredSettings();
}

void WavListenerDS3D::SetOrientation(const Vector3d<double>& vecFwd, const Vector3d<double>& vecUp) {
    ASSERT(0 != m_pDS3DListener);
    // Vectors the device cannot take (zero or parallel, say from an object
    // not yet placed) keep the orientation there is.
    if (!m_pDS3DListener->SetOrientation({float(-vecFwd.x), float(vecFwd.y), float(vecFwd.z)},
                                         {float(-vecUp.x), float(vecUp.y), float(vecUp.z)}, plat::Apply::Deferred))
        TraceAudio("Listener orientation refused: front and top are zero or parallel");
}

void WavListenerDS3D::SetPosition(const Vector3d<double>& pos) {
    ASSERT(0 != m_pDS3DListener);
    // Game position (3, 1, 5) goes out as (-3, 1, 5). Orientation and velocity need the same flip,
    // or directions and positions would disagree.
    m_pDS3DListener->SetPosition({float(-pos.x), float(pos.y), float(pos.z)}, plat::Apply::Deferred);
}

void WavListenerDS3D::SetVelocity(const Vector3d<double>& vec) {
    ASSERT(0 != m_pDS3DListener);
    m_pDS3DListener->SetVelocity({float(-vec.x), float(vec.y), float(vec.z)}, plat::Apply::Deferred);
}
