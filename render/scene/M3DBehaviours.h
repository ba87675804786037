#pragma once
// The beam behaviour (a flat beam that turns its face to the camera) and the
// engine-jet behaviour (up to sixteen flames placed by one of five styles).
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/RenderTypeInfo.h"

class M3DBeamBehavior : public M3DBehaviour {
public:
    explicit M3DBeamBehavior(const RenderTypeInfo* def);
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    // Turns the component's matrix to the camera (the list pass does it).
    void Face(M3DCamera& camera);

    double GetWidth() const { return width; }
    double GetLength() const { return length; }

private:
    double width;
    double length = 1.0;
};

// The pair a thing hands to its jets (slide selectors of the two axes).
struct JetPair {
    int32_t first = 0;
    int32_t second = 0;
};

class M3DJetBehaviour : public M3DBehaviour {
public:
    static constexpr int NUM_JETS = RenderTypeInfo::NUM_JETS;
    static constexpr int HISTORY = 5;
    static constexpr int NUM_STYLES = 5;
    // Where the record carries what the jets read.
    static constexpr unsigned OFFSET_THRUST = 120;   // float
    static constexpr unsigned OFFSET_VECTOR = 128;   // three doubles
    static constexpr unsigned OFFSET_JET_PAIR = 156; // two 32-bit values

    using JetStyle = void (*)(const RenderJetInfo* jets, float thrust, const Vector3d<double>& vector,
                              const JetPair& state, const QevDoubleMatrix& owner,
                              M3DRenderableComponent* const* components, M3DCamera& camera);

    explicit M3DJetBehaviour(const RenderTypeInfo* def);
    ~M3DJetBehaviour() override;
    bool ApplyState(const ObjectRenderRecord& r) override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    // Places the flames for the owner's matrix with the style's operation.
    void PlaceJets(const QevDoubleMatrix& owner, M3DCamera& camera);

    float GetAverageThrust() const { return averageThrust; }
    const Vector3d<double>& GetAverageVector() const { return averageVector; }
    uint32_t GetStyle() const { return style; }
    M3DRenderableComponent* GetJet(int i) const { return i >= 0 && i < NUM_JETS ? jets[i] : nullptr; }

    // The style operations by jet style; a style outside the table places nothing.
    static JetStyle GetStyleOperation(uint32_t style);
    // The generator of the billboard style: restarts it (tests).
    static void RestartJetRandom();

private:
    float thrusts[HISTORY] = {};
    Vector3d<double> vectors[HISTORY] = {};
    float averageThrust = 0;
    Vector3d<double> averageVector{0, 0, 0};
    JetPair jetState;
    M3DRenderableComponent* jets[NUM_JETS] = {};
    RenderJetInfo records[NUM_JETS];
    uint32_t style = 0;
};
