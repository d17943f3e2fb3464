// The source folders form layers, and every #include runs down them or sideways between panels:
//   platform -> core -> panels (persistence, character, background, lighting, camera, photo, ads)
//   -> studio -> app
// Panels may include each other as long as the folders never include each other in a circle, so
// any panel can still be built and tested with only what lies below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

struct include_line {
    std::string file;    // relative to src/, e.g. "core/sys.h"
    int line = 0;
    std::string target;  // as written between the quotes, e.g. "persistence/ui_save.h"
};

constexpr int panel_layer = 2;

std::optional<int> layer_of(const std::string& folder) {
    static const std::map<std::string, int> layers = {
        {"platform", 0},    {"core", 1},     {"persistence", panel_layer}, {"character", panel_layer},
        {"background", panel_layer}, {"lighting", panel_layer}, {"camera", panel_layer},
        {"photo", panel_layer},      {"ads", panel_layer},      {"studio", 3}, {"app", 4},
    };
    auto it = layers.find(folder);
    if (it == layers.end()) return std::nullopt;
    return it->second;
}

std::string top_folder(const std::string& path) { return path.substr(0, path.find('/')); }

// Every include that runs up a layer, every folder no layer names, and every circle of panel
// folders, each as one message naming the file and line.
std::vector<std::string> layer_faults(const std::vector<include_line>& includes) {
    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> panel_edges;
    std::map<std::pair<std::string, std::string>, std::string> first_seen;  // edge -> "file:line"
    for (const include_line& inc : includes) {
        const std::string from = top_folder(inc.file), to = top_folder(inc.target);
        const std::string where = inc.file + ":" + std::to_string(inc.line);
        const auto from_layer = layer_of(from), to_layer = layer_of(to);
        if (!from_layer || !to_layer) {
            faults.push_back(where + ": folder '" + (from_layer ? to : from) + "' has no layer");
            continue;
        }
        if (*to_layer > *from_layer) {
            faults.push_back(where + ": " + from + " includes \"" + inc.target + "\" from the higher layer " + to);
        } else if (*to_layer == panel_layer && *from_layer == panel_layer && from != to) {
            panel_edges[from].insert(to);
            first_seen.emplace(std::pair{from, to}, where);
        }
    }
    // Depth-first search for a circle among the panel folders.
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        for (const std::string& next : panel_edges[f]) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) circle += *it + " -> ";
                faults.push_back("panel folders include each other in a circle: " + circle + next + " (" +
                                 first_seen[{f, next}] + ")");
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[f] = 2;
    };
    for (const auto& [folder, _] : panel_edges)
        if (state[folder] == 0) visit(folder);
    return faults;
}

std::vector<include_line> includes_below(const fs::path& src) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<include_line> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            std::smatch m;
            // Includes without a folder name a file beside the includer (third-party style).
            if (std::regex_search(text, m, quoted) && m[1].str().find('/') != std::string::npos)
                out.push_back({fs::relative(entry.path(), src).generic_string(), number, m[1].str()});
        }
    }
    return out;
}

TEST(include_layers, the_rule_itself_catches_upward_includes_strangers_and_panel_circles) {
    struct rule_case {
        std::vector<include_line> includes;
        std::vector<std::string> faults_containing;  // one entry a fault expected, in order
    };
    const std::vector<rule_case> cases = {
        {{{"core/a.cpp", 1, "platform/x.h"}, {"studio/s.cpp", 2, "lighting/l.h"}, {"app/m.cpp", 3, "studio/s.h"}}, {}},
        {{{"core/sys.cpp", 4, "persistence/ui_save.h"}}, {"core/sys.cpp:4: core includes \"persistence/ui_save.h\""}},
        {{{"platform/e.cpp", 5, "core/sys.h"}}, {"from the higher layer core"}},
        {{{"photo/p.cpp", 6, "studio/ui_player.h"}}, {"photo/p.cpp:6"}},
        {{{"lighting/l.cpp", 7, "character/c.h"}, {"photo/p.cpp", 8, "ads/a.h"}}, {}},
        {{{"lighting/l.cpp", 7, "character/c.h"}, {"character/c.cpp", 9, "lighting/l.h"}},
         {"circle: character -> lighting -> character"}},
        {{{"web/w.cpp", 10, "core/sys.h"}}, {"folder 'web' has no layer"}},
    };
    for (const rule_case& c : cases) {
        const auto faults = layer_faults(c.includes);
        ASSERT_EQ(faults.size(), c.faults_containing.size()) << (faults.empty() ? "" : faults.front());
        for (std::size_t i = 0; i < faults.size(); ++i)
            EXPECT_NE(faults[i].find(c.faults_containing[i]), std::string::npos) << faults[i];
    }
}

TEST(include_layers, every_include_in_the_source_tree_runs_down_or_between_panels_without_a_circle) {
    const auto includes = includes_below(fs::path(LUMETTA_SOURCE_DIR) / "src");
    ASSERT_GT(includes.size(), 100u) << "the source tree was not found";
    std::string report;
    for (const std::string& fault : layer_faults(includes)) report += fault + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
}  // namespace lumetta
