#include "persistence/scene_record_walk.h"

#include "core/sys.h"
#include "persistence/scene_record_layout.h"
#include "persistence/ui_save.h"

namespace lumetta {

bool walk_scene_record(const std::vector<std::string>& fields, sys& hub, ui_save& panel, bool apply,
                       std::string& error, int* lights_left_out) {
    record_walk walk{{hub, panel}, apply};
    walk.current = hub.m_girl;  // followed through "model" sections while checking
    walk.error = &error;
    std::size_t i = 0;
    while (i < fields.size() && error.empty()) {
        const record_section* section = find_record_section(fields[i]);
        if (!section) {  // anything else is skipped alone
            ++i;
            continue;
        }
        section_values values(*section);
        if (!read_record_section(fields, i, *section, walk.version, values, error)) break;
        walk.section = section;
        walk.start = i;
        if (!section->read(walk, values)) break;
        // Every field of the section is consumed, so a name that reads like a keyword (a model, a
        // pose, a backdrop) can't start a section.
        i += 1 + section->length(walk.version);
    }
    if (lights_left_out) *lights_left_out = walk.lights_left_out;
    return error.empty();
}

}  // namespace lumetta
