/*
 * Fills and empties one material slot of the mesh_renderer on the same node, looking it up afresh
 * each time, so a missing renderer or an index out of range does nothing.
 */
#include "platform/scene/texture_on_demand.h"

#include "platform/engine_log.h"
#include "platform/image_file.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

void texture_on_demand::on_enable() {
    auto* r = owner().get<mesh_renderer>();
    material* m = r ? r->material_instance(static_cast<std::size_t>(material_index)) : nullptr;
    if (!m || m->base_color_texture) return;
    std::string error;
    // A failed load leaves the slot empty, so the next enable tries again.
    m->base_color_texture = load_image_file(file, error);
    if (!m->base_color_texture) scene().log().error("picture of '" + owner().path() + "': " + error);
}

void texture_on_demand::on_disable() {
    auto* r = owner().get<mesh_renderer>();
    if (material* m = r ? r->material_instance(static_cast<std::size_t>(material_index)) : nullptr) m->base_color_texture.reset();
}

}  // namespace lumetta
