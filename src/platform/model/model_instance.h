// Turns a loaded model into scene nodes: one node per glTF node (name, transform, hierarchy), a
// skinned_mesh on every node with a mesh, and an animator holding the model's clips on the model's
// root node.
#pragma once

#include "platform/model/model_asset.h"

namespace lumetta {

class engine_log;
class node;
class world;

// The model's top nodes become children of `parent`, which is the model's root and gets the
// animator (reused if it has one). Without a parent, a root named after the file (without its
// extension) is made under the world's root. Nodes take the model root's layer.
//
// skinned_mesh on mesh nodes: one part per primitive, the materials the primitives use (copies;
// primitives without one get a default material), joints as the created nodes (empty for a node
// without a skin: the renderer draws it rigid with the node's world matrix), inverse binds, and
// blend shapes named by the mesh's targets with weights in engine units (glTF weight x 100).
//
// Returns the model's root, or null (with an error in the log, nothing created) when the asset's
// indices do not hold together. The returned nodes keep no reference to the asset.
node* instantiate_model(world& w, const model_asset& asset, node* parent, engine_log& log);

}  // namespace lumetta
