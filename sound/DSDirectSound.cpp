/*
 * Keeps one sound device for the program and converts pan and volume through tables filled when
 * the object is made. Create must succeed before DirectSound gives anything but null, and Destroy
 * ends that. Init opens the device according to the current choice, then sets its primary format;
 * if none opens, Create discards the object and reports false. Buffers are made by the platform
 * device after their creation flags have been translated.
 */
#include "sound/DSDirectSound.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/SoundTrace.h"
#include "platform/sys/MessageBox.h"

namespace {
DSDirectSound* theOne = nullptr;
// Read only when Init runs, so a change affects the next Create and leaves an existing device as
// it is.
SoundDeviceChoice deviceChoice = SoundDeviceChoice::Automatic;
bool silenceSaid = false;
} // namespace

DSDirectSound* DirectSound() { return theOne; }

void SetSoundDeviceChoice(SoundDeviceChoice choice) { deviceChoice = choice; }
SoundDeviceChoice GetSoundDeviceChoice() { return deviceChoice; }
void ForgetSilenceSaid() { silenceSaid = false; }

// The tables have no other initialisation, so they are filled here, before any lookup can be made.
DSDirectSound::DSDirectSound() {
    BuildPanTable();
    BuildVolumeTable();
}

DSDirectSound::~DSDirectSound() = default;

bool DSDirectSound::Create(plat::Window* window) {
    ASSERT(0 == theOne);
    theOne = new DSDirectSound;
    if (!theOne->Init(window)) {
        delete theOne;
        // Back to null, so that DirectSound reports no device and a later Create passes its
        // assertion.
        theOne = nullptr;
        return false;
    }
    return true;
}

void DSDirectSound::Destroy() {
    ASSERT(0 != theOne);
    delete theOne;
    theOne = nullptr;
}

// The platform's device needs no window: sound goes to the default output.
bool DSDirectSound::Init(plat::Window*) {
    std::string why;
    switch (deviceChoice) {
    case SoundDeviceChoice::Capture:
        m_pDirectSound = plat::AudioDevice::OpenCapture();
        break;
    case SoundDeviceChoice::None:
        why = "no sound device chosen";
        break;
    case SoundDeviceChoice::Automatic:
        m_pDirectSound = plat::AudioDevice::Open(&why);
        break;
    }
    if (!m_pDirectSound) {
        TraceAudio("**CAN'T INIT DIRECTSOUND!!** the game plays silently: %s", why.c_str());
        // Said once a run on the terminal too: every new game looks again.
        if (!silenceSaid) {
            silenceSaid = true;
            std::fprintf(stderr, "meridane: %s: the game plays silently\n", why.c_str());
        }
        return false;
    }
    if (m_pDirectSound->GetBackend() == plat::AudioDevice::Backend::Capture)
        TraceAudio("Sound: no display, sound goes to the capture mixer");
    else
        TraceAudio("Sound: playing through the %s driver", m_pDirectSound->DriverName().c_str());
    // Needs the open device, so it comes after the null check.
    SetPrimaryFormat();
    return true;
}

void DSDirectSound::SetPrimaryFormat() {
    ASSERT(0 != m_pDirectSound);
    // CD quality: 44.1 kHz, 16 bits, stereo.
    plat::PcmFormat wfxFormat;
    wfxFormat.formatTag = WAVE_FORMAT_PCM;
    wfxFormat.channels = 2;
    wfxFormat.samplesPerSec = 44100;
    wfxFormat.bitsPerSample = 16;
    // Two channels of 2 bytes make a 4-byte frame, and 44100 frames of 4 bytes make the 176400
    // bytes a second below.
    wfxFormat.blockAlign = 4;
    wfxFormat.avgBytesPerSec = 176400;
    ASSERT(m_pDirectSound->SetPrimaryFormat(wfxFormat));
}

// Flags not listed here, such as DSBCAPS_PRIMARYBUFFER and DSBCAPS_GETCURRENTPOSITION2, are
// dropped without notice.
uint32_t DSDirectSound::BufferCaps(uint32_t dwFlags) {
    uint32_t caps = 0;
    if (dwFlags & DSBCAPS_STATIC) caps |= plat::SoundBuffer::STATIC;
    if (dwFlags & DSBCAPS_CTRL3D) caps |= plat::SoundBuffer::CTRL_3D;
    if (dwFlags & DSBCAPS_CTRLFREQUENCY) caps |= plat::SoundBuffer::CTRL_FREQUENCY;
    if (dwFlags & DSBCAPS_CTRLPAN) caps |= plat::SoundBuffer::CTRL_PAN;
    if (dwFlags & DSBCAPS_CTRLVOLUME) caps |= plat::SoundBuffer::CTRL_VOLUME;
    if (dwFlags & DSBCAPS_MUTE3DATMAXDISTANCE) caps |= plat::SoundBuffer::MUTE_3D_AT_MAX_DISTANCE;
    return caps;
}

std::unique_ptr<plat::SoundBuffer> DSDirectSound::CreateBuffer(uint32_t dwFlags, uint32_t dwBufferSize,
                                                               const WaveFormat& wfx) {
    ASSERT(0 != m_pDirectSound);
    return m_pDirectSound->CreateBuffer(BufferCaps(dwFlags), dwBufferSize, wfx.Pcm());
}

// Takes degrees from -90, full left, to 90, full right. The table starts at index 0, hence the
// offset: -90 reads entry 0, straight ahead entry 90 and 90 entry 180.
int DSDirectSound::GetDSPan(int nPan) const {
    ASSERT(0 <= 90 + nPan);
    ASSERT(180 >= 90 + nPan);
    ASSERT(DSBPAN_LEFT <= m_tablePan[90 + nPan]);
    ASSERT(DSBPAN_RIGHT >= m_tablePan[90 + nPan]);
    return m_tablePan[90 + nPan];
}

// Takes a percentage from 0 to 100, which is the table's index as it stands.
int DSDirectSound::GetDSVolume(int nVolume) const {
    ASSERT(0 <= nVolume);
    ASSERT(100 >= nVolume);
    ASSERT(DSBVOLUME_MIN <= m_tableVol[nVolume]);
    ASSERT(DSBVOLUME_MAX >= m_tableVol[nVolume]);
    return m_tableVol[nVolume];
}

// The far channel's attenuation grows with the logarithm of the angle's
// distance from full left or right: 10000 x log90(90 / (90 - |p|)).
void DSDirectSound::BuildPanTable() {
    // About 2222.3, chosen so that one degree short of the side already comes to about 10000. At
    // -45, ln(0.5) times this is stored as -1540, and 45 gives 1540.
    const double c = -10000.0 / std::log(1.0 / 90.0);
    for (int p = -90; p <= 90; ++p) {
        int v;
        if (p == 0)
            v = 0;
        else if (p == 90)
            v = DSBPAN_RIGHT;
        else if (p == -90)
            v = DSBPAN_LEFT;
        else if (p < 0)
            v = int(std::log((90.0 + p) / 90.0) * c);
        else
            v = int(std::log((90.0 - p) / 90.0) * -c);
        m_tablePan[90 + p] = v;
    }
}

// A logarithmic curve, 2000 ln(v / 100) hundredths of a decibel; 0 percent is silence.
void DSDirectSound::BuildVolumeTable() {
    // Zero has no logarithm, so it gets the minimum directly. From there 1 percent gives -9210, 50
    // percent -1386 and 100 percent 0, the conversion to int dropping the fraction.
    m_tableVol[0] = DSBVOLUME_MIN;
    for (int v = 1; v <= 100; ++v) m_tableVol[v] = int(2000.0 * std::log(v / 100.0));
}
