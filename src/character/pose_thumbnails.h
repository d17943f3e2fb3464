// Small pictures of the poses in the pose list. Each row gets an image; its picture is rendered
// offscreen with the current model, framed on the posed figure, one per frame at most and only
// for rows that are on screen, so opening the list never waits for pictures. Pictures are kept per
// model and pose (a user pose by its stored text, so saving it again with other angles makes a new
// picture). Rendering one puts the figure in the pose for that render alone: every node
// transform, blend weight and the hand pose go back exactly as they were.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "character/figure_extent.h"
#include "character/pose_state.h"

namespace lumetta {

class camera;
class girl;
class node;
struct image_data;

class pose_thumbnails {
public:
    static constexpr int size_px = 96;

    // Forgets the rows (not the pictures); called when the list is rebuilt.
    void clear_rows() { m_rows.clear(); }
    // A shipped pose is an animator state of the model; a user pose a stored pose_state.
    void add_shipped_row(node& row, const std::string& clip);
    void add_user_row(node& row, const std::string& name, const pose_state& pose, const std::string& stored_text);

    // The next step with a picture to make only rehearses one (render_services::
    // rehearse_subject_now), so that the one-off costs of a run of pictures (the list just
    // opened) never share a frame with a picture.
    void rehearse_before_next_picture() { m_rehearsal_due = true; }
    // Shows the pictures already made and renders at most one missing picture of a visible row.
    void step(node& home, girl* model);  // home: where the picture camera lives (the list panel)

    // For tests and the benchmark: rows still without a picture, pictures made so far.
    int rows_waiting() const;
    int renders() const { return m_renders; }
    // The longest time one step took (a picture's whole cost in its frame), in milliseconds.
    double longest_step_ms() const { return m_longest_step_ms; }

private:
    struct row_entry {
        node* row = nullptr;
        node* picture = nullptr;
        std::string key;
        std::string clip;                 // shipped pose
        std::optional<pose_state> user;   // user pose
    };
    void add_row(node& row, row_entry entry);
    std::shared_ptr<image_data> render(node& home, girl& model, const row_entry& entry);
    bool rehearse(node& home, girl& model);  // false: no rehearsal to be had
    // The picture camera looking level at the model's front, with a fresh picture-sized target.
    camera* aim_camera(node& home, const girl& model);
    camera* camera_at(node& home);

    std::vector<row_entry> m_rows;
    std::map<std::string, std::shared_ptr<image_data>> m_pictures;  // model key + pose key
    node* m_camera = nullptr;
    figure_extent m_extent;
    std::vector<glm::vec3> m_corners;  // kept for its storage
    bool m_rehearsal_due = false;
    int m_renders = 0;
    double m_longest_step_ms = 0.0;
};

}  // namespace lumetta
