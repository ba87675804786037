#pragma once
// What a renderable component carries besides its model: engine jets, beams,
// sprites, plasma, particles. A behaviour is owned by the component that
// holds it, is handed every render record the component applies and adds its
// own geometry when the component is collected.
class M3DCamera;
class M3DRenderableComponent;
class M3DRenderingList;
class ObjectRenderRecord;
struct RenderTypeInfo;

class M3DBehaviour {
public:
    // The definition is not kept: each behaviour takes what it needs from it.
    explicit M3DBehaviour(const RenderTypeInfo* def = nullptr) { (void)def; }
    M3DBehaviour(const M3DBehaviour&) = delete;
    M3DBehaviour& operator=(const M3DBehaviour&) = delete;

    // Called when the component adds the behaviour.
    virtual void SetComponent(M3DRenderableComponent* c) { component = c; }
    virtual bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
        (void)list, (void)camera;
        return true;
    }
    virtual bool ApplyState(const ObjectRenderRecord& c) {
        (void)c;
        return true;
    }
    virtual ~M3DBehaviour() = default;

    M3DRenderableComponent* GetComponent() const { return component; }

protected:
    M3DRenderableComponent* component = nullptr;
};
