// The full-screen card the desktop's stand-in ads service shows while an ad plays: a node
// "local_ad" under the world's UI root, stacked above every panel and dialog, with a title, a line
// of text and a "close" button ("local_ad/close" for scripts). The front end draws the UI over the
// 3D view and never into a photo, so neither does the card.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumetta {

class node;
class world;

class local_ad_card {
public:
    explicit local_ad_card(world& w) : m_world(w) {}

    // Built on first use under the first shown UI root; a world without one gets no card.
    void show(const std::string& text, std::function<void()> on_close, std::function<void()> on_click);
    void set_text(const std::string& text);
    void hide();
    // The card's node while it exists (someone may destroy it), else null.
    node* card_node() const;

private:
    node* build();
    world& m_world;
    std::uint64_t m_card_id = 0;  // node ids, not pointers: the scene owns the nodes
    std::uint64_t m_text_id = 0;
};

}  // namespace lumetta
