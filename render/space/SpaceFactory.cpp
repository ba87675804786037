// The renderer factory's makers of the space around the player.
#include "render/projectors/RendererAbstractFactory.h"
#include "render/space/M3DBackground.h"
#include "render/space/M3DParticles.h"
#include "render/space/M3DStarfield.h"

M3DBackground* RendererAbstractFactory::CreateBackground() { return new M3DBackgroundDX(); }
M3DStarfield* RendererAbstractFactory::CreateStarfield() { return new M3DStarfieldDX(2000); }
M3DParticles* RendererAbstractFactory::CreateParticles() { return new M3DParticlesDX(500); }
