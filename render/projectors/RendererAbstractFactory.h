#pragma once
// The one place where the renderer's interface classes are bound to their
// implementations, chosen by the "Renderer" setting. Whoever calls a creation
// function owns what it returns.
#include "platform/video/Window.h"

class Projector2D;
class Projector3D;
class M3DTextureManager;
class M3DTexture;
class M3DCamera;
class M3DLight;
class M3DMaterial;
class M3DAbstractMesh;
class M3DRenderableComponent;
class M3DBehaviour;
class ObjectRenderRecord;
class M3DBackground;
class M3DStarfield;
class M3DParticles;
struct RenderTypeInfo;

class RendererAbstractFactory {
public:
    // May succeed once in the program's life.
    static Projector2D* CreateProjector2D(plat::Window* window, bool fullScreen);
    static Projector3D* CreateProjector3D(); // defined with the 3D projector
    static M3DTextureManager* CreateTextureManager();
    // Defined with the device textures.
    static M3DTexture* CreateTexture(uint32_t resourceIndex, bool alpha);
    static M3DTexture* CreateUncompressedTexture(uint32_t resourceIndex, bool alpha);
    static M3DMaterial* CreateMaterial(); // defined with the materials
    static M3DAbstractMesh* CreateMesh(); // defined with the meshes
    static M3DCamera* CreateCamera();     // defined with the device camera
    static M3DLight* CreateLight();       // defined with the lights

    // The space around the player, defined with its classes: the region's
    // nebula and lights, the 2,000 fixed stars and the 500 dust points.
    static M3DBackground* CreateBackground();
    static M3DStarfield* CreateStarfield();
    static M3DParticles* CreateParticles();

    // The component that suits a type and its frame record, and a plain one
    // (for behaviours' own geometry). Independent of the renderer setting;
    // defined with the component kinds.
    static M3DRenderableComponent* CreateRenderableComponent(const RenderTypeInfo* def, const ObjectRenderRecord& c);
    static M3DRenderableComponent* CreateRenderableComponent();
    // The behaviour one bit of a definition's behaviour mask names; null for
    // anything but a single known bit. Defined with the behaviours.
    static M3DBehaviour* CreateBehaviour(unsigned kind, const RenderTypeInfo* def);

    // The behaviours that live with the effects (plasma, gate flash, vortex,
    // sprite light, sprite) register their makers by bit; answers the one replaced.
    using BehaviourMaker = M3DBehaviour* (*)(const RenderTypeInfo* def);
    static BehaviourMaker SetBehaviourMaker(unsigned kind, BehaviourMaker maker);

    // The plasma effect's component lives with the effects, which register its maker here.
    using PlasmaMaker = M3DRenderableComponent* (*)(const RenderTypeInfo* def);
    static PlasmaMaker SetPlasmaMaker(PlasmaMaker maker);

    // The DirectX texture manager lives with the texture classes, which
    // register its maker here.
    using TextureManagerMaker = M3DTextureManager* (*)();
    static void SetTextureManagerMaker(TextureManagerMaker maker);

    // Forgets the renderer choice and the projectors made (a new run, in tests).
    static void Reset();

private:
    static int SelectedRenderer();

    static int renderer;
    static bool requestedProjector2D;
    static bool requestedProjector3D;
    static TextureManagerMaker textureManagerMaker;
    static PlasmaMaker plasmaMaker;
};
