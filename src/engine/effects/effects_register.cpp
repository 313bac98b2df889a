// Registers the effect services (see fx_services.h for their names and properties) and hands
// the compositor its blend-mode drawing.
#include "effects/effects_register.h"

#include "effects/fx_blend.h"
#include "effects/fx_services.h"
#include "services.h"

namespace {

// Copies the request into a BlendBox and lets compositeBlend draw it. Returns false, with nothing
// drawn, for a pixel format other than RGBA, YUV 4:2:2 or YUV 4:2:0.
bool drawBlend(const zv::engine::BlendRequest& r) {
    zvfx::BlendBox b;
    b.layout = r.format == mlt_image_rgba      ? zvfx::BlendBox::Rgba
               : r.format == mlt_image_yuv422  ? zvfx::BlendBox::Yuv422
               : r.format == mlt_image_yuv420p ? zvfx::BlendBox::Yuv420p
                                               : zvfx::BlendBox::Rgba;
    // The layout choice above falls back to Rgba for an unknown format, so this check must stay
    // ahead of the draw.
    if (r.format != mlt_image_rgba && r.format != mlt_image_yuv422 && r.format != mlt_image_yuv420p)
        return false;
    b.dst = r.dst;
    b.W = r.W;
    b.H = r.H;
    b.src = r.src;
    // RGBA pixels carry their own alpha, so the separate alpha plane is passed on for the YUV
    // formats only.
    b.srcAlpha = r.format == mlt_image_rgba ? nullptr : r.srcAlpha;
    b.sw = r.sw;
    b.sh = r.sh;
    b.rx = r.rx;
    b.ry = r.ry;
    b.rw = r.rw;
    b.rh = r.rh;
    b.x0 = r.x0;
    b.y0 = r.y0;
    b.bw = r.bw;
    b.bh = r.bh;
    b.cosA = r.cosA;
    b.sinA = r.sinA;
    b.flipX = r.flipX;
    b.flipY = r.flipY;
    b.opacity = r.opacity;
    b.mode = r.blendMode;
    return zvfx::compositeBlend(b);
}

} // namespace

extern "C" void zvRegisterEffectServices(mlt_repository repo) {
    // A null repository also leaves the blend hook untouched.
    if (!repo)
        return;
    zvfx::registerServices(repo);
    zv::engine::zvCompositeBlendHook = drawBlend;
}
