// The renderer's work a frame over a run, as benchmark counters: the shadow views and texels drawn,
// the skinned parts re-skinned, the scene passes drawn over the kept picture and the scene pixels
// drawn again (a full pass counts every pixel).
#pragma once

#include <benchmark/benchmark.h>

#include "platform/render/renderer.h"

namespace lumetta::bench {

inline void add_render_counters(benchmark::State& state, const render_stats& before, const render_stats& after,
                                double scene_pixels) {
    const auto per_frame = [&](const char* name, double total) {
        state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    per_frame("shadow_passes/frame", static_cast<double>(after.shadow_passes - before.shadow_passes));
    per_frame("shadow_kilotexels/frame", static_cast<double>(after.shadow_texels - before.shadow_texels) / 1000.0);
    per_frame("skinning/frame", static_cast<double>(after.skinning_passes - before.skinning_passes));
    per_frame("reused/frame", static_cast<double>(after.reused_frames - before.reused_frames));
    per_frame("scene_kpx/frame", scene_pixels / 1000.0);
}

}  // namespace lumetta::bench
