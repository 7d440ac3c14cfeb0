#include "platform/gl/render_state.h"

namespace {

// Last value asked for; kept whichever switch is installed so tests can read it.
bool Lighting = false;

void RecordOnly(bool) {}

LightingSwitch Switch = RecordOnly;

} // namespace

void SetLightingSwitch(LightingSwitch fn) {
    Switch = fn ? fn : RecordOnly;
}

void SetRenderStateLighting(bool on) {
    Lighting = on;
    Switch(on);
}

bool RenderStateLighting() {
    return Lighting;
}
