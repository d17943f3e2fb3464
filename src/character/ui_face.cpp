/*
 * Builds the expression rows by cloning a template for each blend shape of the current model's
 * first mesh, and ties each slider to that weight. All of this happens in init, which on_enable
 * runs at each showing and update runs when the current model is no longer the one the rows were
 * built for. The handlers keep no model pointer: they ask for the current one at each use.
 */
#include "character/ui_face.h"

#include <optional>

#include "character/girl.h"
#include "core/panel_layout.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "core/text_forms.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/slider.h"

namespace lumetta {

girl* ui_face::get_girl() const { return sys::_instance ? sys::_instance->m_girl : nullptr; }

std::string ui_face::row_label(const std::string& name) {
    // Byte offset of the first character after the prefix; UTF-8 continuation bytes don't count.
    std::size_t characters = 0, at = 0;
    // Each round steps over one lead byte and its continuation bytes. If one of the first 24
    // characters takes two bytes, the cut falls at byte 25. A name of exactly 24 characters gives
    // an empty label.
    while (at < name.size() && characters < name_prefix_length) {
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
        ++characters;
    }
    if (characters < name_prefix_length) return name;
    return name.substr(at);
}

void ui_face::init() {
    node& panel = owner();
    engine_log& log = scene().log();
    auto missing = [&](const std::string& what) { log.error("expression panel '" + panel.path() + "': " + what); };
    girl* g = get_girl();
    if (!m_list) return missing("no row container");
    if (!g) return missing("no current model");
    node* row_template = part_at(panel, "face");
    if (!row_template) return;

    node& list = m_list->owner();
    // The walk counts on destroy leaving the children in place for now; hiding each row first
    // takes it out of sight at once.
    for (const auto& row : list.children()) {
        row->set_active(false);
        scene().destroy(row.get());
    }

    // Noted before the mesh is looked at, so a model without meshes gets an empty list once
    // instead of a rebuild in each update.
    m_built_for = g;
    const skinned_mesh* reference = g->m_meshs.empty() ? nullptr : g->m_meshs[0];
    world& w = scene();
    const sys* hub = sys::_instance;
    for (int i = 0; reference && i < reference->blend_shape_count(); ++i) {
        node* row = w.instantiate(*row_template, &list);
        const std::string shape = row_label(reference->blend_shape_name(i));
        if (label* l = control_at<label>(*row, "tag")) l->text = hub ? hub->display_name(shape) : shape;
        row->set_local_scale(glm::vec3(1.0f));
        row->set_local_position(glm::vec3(0.0f));
        row->set_active(true);
        // The name must stay a plain index: the slider's handler parses it to find the blend
        // shape, and logs an error if it cannot.
        row->set_name(format_int(i));

        slider* s = control_at<slider>(*row, "value");
        if (!s) continue;
        // The index is read back from the row's name when the user moves the slider.
        const std::uint64_t row_id = row->id();
        // The weight as the model holds it now: "reset all" or a load shows at once. Models live as
        // long as the scene; the current one is asked for again each time.
        auto read = [this, i] {
            const girl* current = get_girl();
            const skinned_mesh* mesh = current && !current->m_meshs.empty() ? current->m_meshs[0] : nullptr;
            // Until update has rebuilt the rows, a new model may have fewer shapes. Row 40 on a
            // mesh with 30 then reads 0 instead of reaching past its weights.
            return mesh && i < mesh->blend_shape_count() ? mesh->weight(i) : 0.0f;
        };
        bind_live_slider(s, std::nullopt, read, [this, &w, row_id](float weight) {
            const node* r = w.find_node(row_id);
            const std::optional<int> index = r ? parse_int(r->name()) : std::nullopt;
            if (!index) {
                scene().log().error("expression row '" + (r ? r->path() : std::string("?")) +
                                    "': its name is not a blend-shape index");
                return;
            }
            if (girl* current = get_girl()) current->set_blend(*index, weight);
        });
    }

    bind_button(control_at<button>(panel, "Content/List/restart"), [this] {
        if (girl* current = get_girl()) current->restart_blend();
    });
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });
}

// The rows must exist before the lists are laid out, so init comes first.
void ui_face::on_enable() {
    init();
    lay_out_lists_now(owner());
}

// While no init has got as far as building rows, m_built_for is null and nothing is tried, so a
// panel opened without a model does not log an error each frame.
void ui_face::update() {
    if (m_built_for && get_girl() != m_built_for) init();
}

void ui_face::start() {
    if (m_list) m_list->layout_now();
}

void ui_face::remap(const reference_map& refs) { refs.fix(m_list); }

}  // namespace lumetta
