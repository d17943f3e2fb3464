// Paints each widget kind onto an ImGui draw list. The UI's screen space is GL's (origin bottom
// left, y up); ImGui's is y down, so every point is flipped here and nowhere else.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <glm/glm.hpp>
#include <imgui.h>

#include "platform/ui/rect.h"

namespace lumetta {

struct image_data;
class image;
class label;
class button;
class slider;
class toggle;
class joystick;
class color_picker;
class text_entry;
class scroll_view;

// GL textures of image widgets, made on first use and dropped when the image data goes.
class ui_texture_cache {
public:
    ~ui_texture_cache();
    ImTextureID get(const std::shared_ptr<image_data>& img);
    void drop_unused();

private:
    struct entry {
        std::weak_ptr<image_data> data;
        unsigned int texture = 0;
    };
    std::unordered_map<const image_data*, entry> m_entries;
};

// What painting keeps from one frame to the next.
struct ui_paint_state {
    ui_texture_cache textures;
    std::unordered_map<std::uint64_t, float> toggle_thumbs;  // by node id, 0 off .. 1 on, eased
};

class ui_painter {
public:
    ui_painter(ImDrawList& list, ImFont& font, float screen_height_px, float scale, float dt_s, double time_s,
               ui_paint_state& state)
        : m_list(list), m_font(font), m_height(screen_height_px), m_scale(scale), m_dt_s(dt_s), m_time_s(time_s),
          m_state(state) {}

    void paint(const image& i, const rect_area& a);
    void paint(const label& l, const rect_area& a);
    // Under the node's own image: a default face when the button has none; over it: the press state.
    void paint_button_face(const button& b, const rect_area& a, bool has_image);
    void paint_button_state(const button& b, const rect_area& a, float radius_px);
    void paint(const slider& s);
    void paint(const toggle& t, const rect_area& a, std::uint64_t key);
    void paint(const joystick& j, const rect_area& a);
    void paint(const color_picker& p, const rect_area& a, bool has_image);
    void paint(const text_entry& e, const rect_area& a, bool has_image);
    void paint_scroll_bar(const scroll_view& v, const rect_area& a);

    void push_clip(const rect_area& a);
    void pop_clip();

private:
    ImVec2 pt(glm::vec2 p) const { return {p.x, m_height - p.y}; }
    ImVec2 top_left(const rect_area& a) const { return {a.x, m_height - (a.y + a.h)}; }
    ImVec2 bottom_right(const rect_area& a) const { return {a.x + a.w, m_height - a.y}; }
    // Draws text in the area with the label's rules; returns where the last line ends (GL space).
    glm::vec2 text(const std::string& s, const rect_area& a, float size_px, ImU32 color, int align, bool wrap);
    void caret(glm::vec2 at, float size_px);
    void checker(const rect_area& a, float radius, ImDrawFlags corners);

    ImDrawList& m_list;
    ImFont& m_font;
    float m_height;
    float m_scale;
    float m_dt_s;
    double m_time_s;
    ui_paint_state& m_state;
};

}  // namespace lumetta
