// Builds the studio scene from its description in assets/ (JSON: nodes, components with their
// authored values, templates, models by file). A missing or malformed file, an unknown component
// or field, or a required reference that points nowhere is reported by name, and the scene is
// not started half-built.
#pragma once

#include <string>
#include <vector>

namespace lumetta {

class engine;
class node;
class world;

struct scene_build_result {
    bool ok = false;
    std::vector<std::string> errors;
    node* root = nullptr;  // the built scene; inactive until activated
};

// Reads the named description (e.g. "scene/studio") from the engine's resources and builds it
// under a new inactive node below the world's root. The caller activates the returned root.
scene_build_result build_scene(world& w, engine& e, const std::string& description);
scene_build_result build_scene_from_text(world& w, engine& e, const std::string& json_text,
                                         const std::string& name_for_errors);

// Builds nodes (a JSON list of nodes, or one node) under an existing parent, with references
// resolved from refs_root: how tests put shipped panel layouts into a small studio. Nodes are
// built as described (hidden ones stay hidden); nothing is undone on errors.
scene_build_result build_nodes_into(world& w, engine& e, const std::string& json_text, node* parent, node* refs_root,
                                     const std::string& name_for_errors);

}  // namespace lumetta
