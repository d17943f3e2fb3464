/*
 * Builds the advertisement card once as a tree of scene nodes and then reuses it, hiding and
 * showing it by its active flag. Each show looks the card up by id, builds it anew if it is gone,
 * swaps in the new listeners, sets the text and activates it. Nothing is raised from here: closing
 * and clicking go to the callbacks of the latest show.
 */
#include "platform/ads/local_ad_card.h"

#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_root.h"

namespace lumetta {

namespace {

// Above the dialogs, which are above the panels.
constexpr int card_layer = panel_order::dialog_layer * 10;

}  // namespace

// Looked up on each call, since the node may have been destroyed in between; id 0 means not built
// yet.
node* local_ad_card::card_node() const { return m_card_id ? m_world.find_node(m_card_id) : nullptr; }

node* local_ad_card::build() {
    // Without a UI root there is nothing to attach to, and show() then returns without keeping its
    // callbacks.
    ui_root* root = m_world.root().get_in_children<ui_root>(false);
    if (!root) return nullptr;
    node* card = root->owner().create_child("local_ad");
    card->add_component<panel_order>().layer = card_layer;
    // No rect: it fills the UI root, so the whole screen is the advertisement.
    image& veil = card->add_component<image>();
    veil.color = {0.03f, 0.03f, 0.06f, 0.97f};
    // This button spans the whole card, and show() gives it on_click, so a tap on the veil counts
    // as a click on the advertisement.
    card->add_component<button>();

    node* frame = card->create_child("frame");
    frame->add_component<rect>().place({0.5f, 0.5f}, {0.0f, 0.0f}, {640.0f, 320.0f});
    image& panel = frame->add_component<image>();
    panel.color = {0.16f, 0.12f, 0.28f, 1.0f};
    panel.corner_radius = 18.0f;

    node* title = frame->create_child("title");
    title->add_component<rect>().place({0.5f, 1.0f}, {0.0f, -60.0f}, {600.0f, 60.0f});
    label& title_text = title->add_component<label>();
    title_text.text = "Advertisement";
    title_text.font_px = 34.0f;

    node* text = frame->create_child("text");
    text->add_component<rect>().place({0.5f, 0.5f}, {0.0f, -20.0f}, {580.0f, 140.0f});
    label& body = text->add_component<label>();
    body.font_px = 24.0f;
    body.wrap = true;
    body.color = {0.9f, 0.9f, 1.0f, 1.0f};

    node* close = card->create_child("close");
    close->add_component<rect>().place({1.0f, 1.0f}, {-90.0f, -50.0f}, {140.0f, 60.0f});
    image& close_back = close->add_component<image>();
    close_back.color = {1.0f, 1.0f, 1.0f, 0.9f};
    close_back.corner_radius = 12.0f;
    close->add_component<button>();
    node* close_label = close->create_child("label");
    label& close_text = close_label->add_component<label>();
    close_text.text = "Close";
    close_text.color = {0.1f, 0.1f, 0.15f, 1.0f};

    // Both ids are replaced together, so after a rebuild set_text() writes to the new card rather
    // than the old one.
    m_card_id = card->id();
    m_text_id = text->id();
    return card;
}

void local_ad_card::show(const std::string& text, std::function<void()> on_close, std::function<void()> on_click) {
    node* card = card_node();
    // A node waiting to be destroyed can still be found by its id, but a card shown on it would
    // soon vanish.
    if (!card || card->destroy_pending()) card = build();
    if (!card) return;
    if (auto* b = card->get<button>()) {
        // The card outlives a single show, so the listeners of the previous one must go, or one
        // tap would also call the earlier ad's callbacks.
        b->clear_listeners();
        b->add_listener(std::move(on_click));
    }
    if (node* close = card->find("close"))
        if (auto* b = close->get<button>()) {
            b->clear_listeners();
            b->add_listener(std::move(on_close));
        }
    set_text(text);
    // Shown again last, so it is the most recently shown child of the UI root as well.
    card->set_active(false);
    card->set_active(true);
}

void local_ad_card::set_text(const std::string& text) {
    // The text node is looked up apart from the card, so a missing node or label merely skips the
    // update.
    node* n = m_text_id ? m_world.find_node(m_text_id) : nullptr;
    if (auto* l = n ? n->get<label>() : nullptr) l->text = text;
}

void local_ad_card::hide() {
    if (node* card = card_node()) card->set_active(false);
}

}  // namespace lumetta
