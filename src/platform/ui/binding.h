// The one way every panel binds a control. Binding never changes the scene: old listeners go
// first, so no handler of an earlier binding runs because of this one; a slider then gets its
// range and its value silently, and only user changes reach the new handler. A slider shows its
// value clamped into its range, but binding hands nothing back, so showing a panel never clamps
// the scene's value. A null control does nothing and returns false; the caller logs which path
// was missing.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace lumetta {

class button;
class slider;
class toggle;

bool bind_button(button* b, std::function<void()> on_click);
bool bind_slider(slider* s, std::optional<std::pair<float, float>> range, float value,
                 std::function<void(float)> on_change);
bool bind_toggle(toggle* t, bool on, std::function<void(bool)> on_change);

// The same bindings to a live value: the control shows read() now and follows it every frame while
// it is shown (a slider not while the user holds it), so whatever changes the value (another panel,
// a reset, a record load) the control shows it at once. read runs at any time, long after binding:
// it must find what it reads afresh (live_ref), never through a pointer that may dangle.
bool bind_live_slider(slider* s, std::optional<std::pair<float, float>> range, std::function<float()> read,
                      std::function<void(float)> on_change);
bool bind_live_toggle(toggle* t, std::function<bool()> read, std::function<void(bool)> on_change);

}  // namespace lumetta
