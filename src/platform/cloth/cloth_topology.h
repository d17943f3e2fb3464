// What a cloth simulates, made once from a triangle mesh: vertices at one place become one particle
// (files split them along UV seams, and a seam must not tear), every mesh edge keeps its length,
// and across every edge between two triangles the two far corners keep theirs, which resists folding.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/mesh.h"

namespace lumetta {

struct cloth_link {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    float rest_m = 0.0f;
};

struct cloth_topology {
    std::vector<glm::vec3> rest;                 // per particle, in the mesh's own space
    std::vector<std::uint32_t> vertex_particle;  // per mesh vertex: its particle
    std::vector<std::uint32_t> particle_vertex;  // per particle: its first mesh vertex
    std::vector<glm::uvec3> triangles;           // in particles; those that welded flat are dropped
    std::vector<cloth_link> stretch;
    std::vector<cloth_link> bend;
};

// Vertices closer than weld_m along every axis share a particle. Indices outside the vertex
// arrays are skipped (the renderer refuses such meshes anyway).
cloth_topology build_cloth_topology(const mesh_data& mesh, float weld_m = 1e-5f);

}  // namespace lumetta
