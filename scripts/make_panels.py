#!/usr/bin/env python3
"""Writes the layouts of the background, catalogue, position pad, camera, colour picker, light and photo panels
(assets/scene/ui/*.json), and pose mode's panel from one set of style rules, so every panel looks and measures the same.
Units are working-resolution pixels (600 high)."""
import json, os, sys

# Opaque: a panel hides whatever lies under it, the scene and other panels alike.
PANEL = [0.07, 0.08, 0.10, 1]
ROW = [1, 1, 1, 0.05]
ACCENT = [0.98, 0.62, 0.30, 1]
TEXT = [0.93, 0.93, 0.95, 1]
DIM = [0.70, 0.72, 0.76, 1]
W = 340          # panel width
ROW_W = W - 24


def rect(**kw):
    return dict(type="rect", **kw)


def text(name, text_id, font=18, color=TEXT, align="left", **place):
    return {"name": name, "components": [rect(**place), {"type": "label", "text": "", "font_px": font, "color": color,
                                                         "align": align}, {"type": "ui_language", "m_id": text_id}]}


def button(name, text_id=None, icon=None, size=(ROW_W, 48), color=ROW, **place):
    comps = [rect(size=list(size), **place), {"type": "image", "color": color, "corner_radius": 12}]
    if icon:
        comps[1]["icon"] = icon
        comps[1]["icon_px"] = 22
    comps.append({"type": "button"})
    children = [text("label", text_id, 18, TEXT, "center", fill=True)] if text_id else []
    return {"name": name, "components": comps, "children": children}


def slider(name, lo, hi, value=None, **place):
    s = {"type": "slider", "min": lo, "max": hi}
    if value is not None:
        s["value"] = value
    return {"name": name, "components": [rect(**place), s]}


def toggle_row(name, text_id):
    """A section header with its on/off switch named Toggle."""
    return {"name": name, "components": [rect(size=[ROW_W, 46]), {"type": "image", "color": [1, 1, 1, 0.08], "corner_radius": 10}],
            "children": [
                text("label", text_id, 19, TEXT, anchor=[0, 0.5], pivot=[0, 0.5], pos=[12, 0], size=[ROW_W - 90, 30]),
                {"name": "Toggle", "components": [rect(anchor=[1, 0.5], pivot=[1, 0.5], pos=[-10, 0], size=[60, 32]),
                                                   {"type": "toggle"}]}]}


def panel(name, title_id, rows, active=False, width=W, extra=None):
    """A rounded dark panel at the right edge with a title, a close button and a scrolling list."""
    content = {"name": "Content", "components": [rect(fill=True, inset=[0, 8, 0, 64]), {"type": "scroll_view", "content": "@ui/" + name + "/Content/List"}],
               "children": [{"name": "List", "components": [rect(anchor_min=[0, 1], anchor_max=[1, 1], offset_min=[0, 0], offset_max=[0, 0], pivot=[0.5, 1]),
                                                             {"type": "layout", "kind": "vertical", "spacing": 10, "padding": [12, 12, 4, 12], "stretch_cross": False, "fit_content": True}],
                             "children": rows}]}
    children = [
        text("title", title_id, 22, TEXT, anchor=[0, 1], pivot=[0, 1], pos=[18, -16], size=[width - 90, 34]),
        button("close", None, icon="\u2715", size=(44, 44), color=[1, 1, 1, 0.10], anchor=[1, 1], pivot=[1, 1], pos=[-12, -12]),
        content]
    if extra:
        children += extra
    node = {"name": name, "active": active,
            "components": [rect(anchor=[1, 0.5], pivot=[1, 0.5], pos=[-12, 0], size=[width, 576]),
                           {"type": "image", "color": PANEL, "corner_radius": 20}],
            "children": children}
    return node


def background_panels():
    back = panel("back_panel", 10500, [
        button("select", 10501),
        xyz_value_row("back_panel", "position", 10502, [(-2, 2), (0, 4), (-4, 0)], **METRES),
        button("careful_pos", 10503),
        value_row("back_panel", "scale", 10504, 0, 2, "scale", unit="\u00d7", decimals=2),
        value_row("back_panel", "blur", 10505, 0, 6, "blur", decimals=1),
        xyz_value_row("back_panel", "angle", 10506, [(-180, 180)] * 3, with_toggle=True, **DEG),
        button("restart", 10507),
    ])
    back["components"].append({"type": "ui_back", "m_back": "@background", "m_select": "@ui/back_select",
                                "m_careful_pos": "@ui/careful_pos"})
    angle = next(r for r in back["children"][2]["children"][0]["children"] if r["name"] == "angle")
    angle["components"].append({"type": "ui_bone_angle", "m_angle": "@background"})
    row_template = button("name", None, size=(ROW_W, 52))
    row_template["active"] = False
    row_template["children"] = [{"name": "label", "components": [rect(fill=True, inset=[16, 0, 16, 0]),
                                                                   {"type": "label", "text": "", "font_px": 18, "color": TEXT, "align": "left"}]}]
    select = panel("back_select", 10508, [], extra=[row_template])
    select["components"].append({"type": "ui_back_select", "m_list": "@ui/back_select/Content/List", "m_root": "@background"})
    return [back, select]


def pad():
    area = 250
    return {"name": "careful_pos", "active": False,
            # Right of the tool bar, opaque: it floats over other panels and the main view.
            "components": [rect(anchor=[0, 0.5], pivot=[0, 0.5], pos=[112, 0], size=[area + 110, area + 150]),
                           {"type": "image", "color": PANEL, "corner_radius": 20},
                           {"type": "panel_order", "layer": 10},
                           {"type": "careful_pos", "m_pointer": "@ui/careful_pos/area/pointer", "m_show": "@ui/careful_pos/readout",
                            "m_height_slider": "@ui/careful_pos/height", "m_area": "@ui/careful_pos/area"}],
            "children": [
                text("title", 10509, 20, TEXT, anchor=[0, 1], pivot=[0, 1], pos=[18, -14], size=[area, 32]),
                button("close", None, icon="\u2715", size=(44, 44), color=[1, 1, 1, 0.10], anchor=[1, 1], pivot=[1, 1], pos=[-10, -10]),
                {"name": "area", "components": [rect(anchor=[0, 0], pivot=[0.5, 0.5], pos=[16 + area / 2, 60 + area / 2], size=[area, area]),
                                                {"type": "image", "color": [1, 1, 1, 0.07], "corner_radius": 14, "outline_color": [1, 1, 1, 0.18], "outline_width": 1.5}],
                 "children": [{"name": "pointer", "components": [rect(size=[28, 28]),
                                                                 {"type": "image", "color": ACCENT, "corner_radius": 14, "raycast_target": False}]}]},
                # The pad lowers its target as the value grows: the bar's value grows downwards, so pushing
                # it up raises the target. A jog control, springing back to its middle, marked as one.
                {"name": "height", "components": [rect(anchor=[1, 0], pivot=[1, 0], pos=[-26, 90], size=[44, area - 60]),
                                                  {"type": "slider", "min": 0, "max": 1, "value": 0.5, "direction": "top_to_bottom",
                                                   "spring_rest": 0.5}]},
                {"name": "height_up", "components": [rect(anchor=[1, 0], pivot=[1, 0], pos=[-26, 60 + area - 28], size=[44, 28]),
                                                     {"type": "image", "color": [0, 0, 0, 0], "icon": "@up", "icon_px": 20,
                                                      "icon_color": DIM, "raycast_target": False}]},
                {"name": "height_down", "components": [rect(anchor=[1, 0], pivot=[1, 0], pos=[-26, 60], size=[44, 28]),
                                                       {"type": "image", "color": [0, 0, 0, 0], "icon": "@down", "icon_px": 20,
                                                        "icon_color": DIM, "raycast_target": False}]},
                {"name": "readout", "components": [rect(anchor=[0, 0], pivot=[0, 0], pos=[18, 14], size=[area + 60, 34]),
                                                   {"type": "label", "text": "", "font_px": 17, "color": DIM, "align": "left"}]}]}


def camera_panel():
    p = panel("cam_panel", 10510, [
        value_row("cam_panel", "height", 10511, 0.2, 2.4, "value", **METRES),
        value_row("cam_panel", "fov", 10512, 10, 100, "value", **DEG),
        value_row("cam_panel", "rot", 10513, -180, 180, "value", **DEG),
        # Three quick-roll buttons side by side, placed (not laid out) so the row is right at once.
        {"name": "restart_rot", "components": [rect(size=[ROW_W, 48])],
         "children": [button(name, text_id, size=((ROW_W - 16) / 3, 48), anchor=[0, 0.5], pivot=[0, 0.5],
                             pos=[i * ((ROW_W - 16) / 3 + 8), 0])
                      for i, (name, text_id) in enumerate([("-90", 10514), ("0", 10515), ("90", 10516)])]},
        button("restart_all_rot", 10517),
        fine_placement(),
        toggle_row("adjustments", 10530),
        value_row("cam_panel", "post", 10531, -3, 3, "value", unit=" EV", decimals=1),
        value_row("cam_panel", "contrast", 10532, -100, 100, "value", decimals=0),
        value_row("cam_panel", "saturation", 10533, -100, 100, "value", decimals=0),
        toggle_row("bloom", 10534),
        value_row("cam_panel", "threshold", 10535, 0, 2, "value"),
        value_row("cam_panel", "intensity", 10536, 0, 5, "value"),
        value_row("cam_panel", "scatter", 10537, 0, 1, "value"),
        {"name": "tint", "components": [rect(size=[ROW_W, 48])], "children": [
            text("label", 10538, 16, DIM, anchor=[0, 0.5], pivot=[0, 0.5], pos=[4, 0], size=[ROW_W - 100, 30]),
            {"name": "color", "components": [rect(anchor=[1, 0.5], pivot=[1, 0.5], pos=[-6, 0], size=[80, 38]),
                                             {"type": "image", "color": [1, 1, 1, 1], "corner_radius": 10, "outline_color": [1, 1, 1, 0.4], "outline_width": 1.5},
                                             {"type": "button"}]}]},
        toggle_row("depth", 10539),
        value_row("cam_panel", "focus", 10540, 0.1, 10, "value", **METRES),
        value_row("cam_panel", "focal", 10541, 1, 300, "value", unit=" mm", decimals=0),
        value_row("cam_panel", "aperture", 10542, 1, 32, "value", front="f/", decimals=1),
        toggle_row("white", 10543),
        value_row("cam_panel", "temperature", 10544, -100, 100, "value", decimals=0),
        value_row("cam_panel", "w_tint", 10545, -100, 100, "value", decimals=0),
        toggle_row("vignette", 10546),
        value_row("cam_panel", "v_intensity", 10547, 0, 1, "value"),
        value_row("cam_panel", "v_smoothness", 10548, 0.01, 1, "value"),
    ])
    p["components"].append({"type": "ui_cam", "m_player_cam": "@rig/player_cam", "m_volume": "@volume",
                            "m_color_picker": "@ui/color_picker"})
    return p


def fine_placement():
    """The camera rig's place on the floor, to the centimetre, where walking gets only close. No Y:
    the rig's controller stands it on the floor every frame; the height row above lifts the camera."""
    row = xyz_value_row("cam_panel", "fine", 11820, [(-4, 4), (-4, 4)], axes="XZ", **METRES)
    row["components"].append({"type": "ui_modify", "m_target": "@rig", "m_angle": False, "m_axes": "XZ"})
    return row


def picker():
    return {"name": "color_picker", "active": False,
            "components": [rect(anchor=[0.5, 0.5], pos=[-60, 0], size=[380, 420]),
                           {"type": "image", "color": PANEL, "corner_radius": 20},
                           {"type": "panel_order", "layer": 20},
                           {"type": "color_picker"}]}


# ---- lights: the light editor and the light list ----

def swatch_row(name, text_id):
    """A caption with a colour swatch (image and button, both named color) at the right."""
    return {"name": name, "components": [rect(size=[ROW_W, 48])], "children": [
        text("label", text_id, 16, DIM, anchor=[0, 0.5], pivot=[0, 0.5], pos=[4, 0], size=[ROW_W - 100, 30]),
        {"name": "color", "components": [rect(anchor=[1, 0.5], pivot=[1, 0.5], pos=[-6, 0], size=[80, 38]),
                                         {"type": "image", "color": [1, 1, 1, 1], "corner_radius": 10, "outline_color": [1, 1, 1, 0.4], "outline_width": 1.5},
                                         {"type": "button"}]}]}


def readout(name, **place):
    """A slider's value, kept up to date by the slider_label on the slider's node."""
    return {"name": name, "components": [rect(**place), {"type": "label", "text": "", "font_px": 15, "color": TEXT, "align": "right"}]}


# Readout precisions and units by quantity: a person reads angles in whole degrees, places in
# centimetres of metres, lens data as photographers write it.
DEG = dict(unit="\u00b0", decimals=0)
METRES = dict(unit=" m", decimals=2)


def read_slider(name, lo, hi, path, unit="", decimals=2, front="", **place):
    s = slider(name, lo, hi, **place)
    s["components"].append({"type": "slider_label", "m_front": front, "m_unit": unit, "m_decimals": decimals,
                            "sliderValue": path})
    return s


def captioned_slider(group_path, name, text_id, lo, hi, top, **shown):
    """A caption with a readout and its slider inside a group, `top` units below the group's top."""
    return [text(name + "_caption", text_id, 16, DIM, anchor=[0, 1], pivot=[0, 1], pos=[4, -top], size=[ROW_W - 80, 24]),
            readout(name + "_value", anchor=[1, 1], pivot=[1, 1], pos=[-8, -top], size=[70, 24]),
            read_slider(name, lo, hi, group_path + "/" + name + "_value", anchor=[0.5, 1], pivot=[0.5, 1], pos=[0, -top - 26],
                        size=[ROW_W - 8, 38], **shown)]


def value_row(panel_name, name, text_id, lo, hi, slider_name, **shown):
    """slider_row with the value shown at the caption's right (shown: unit, decimals, front)."""
    base = "@ui/" + panel_name + "/Content/List/" + name
    return {"name": name, "components": [rect(size=[ROW_W, 66])],
            "children": captioned_slider(base, slider_name, text_id, lo, hi, 2, **shown)}


def xyz_value_row(panel_name, name, text_id, ranges, with_toggle=False, axes="XYZ", **shown):
    """xyz_row with each axis' value at the right of its slider; `ranges` go with `axes`."""
    base = "@ui/" + panel_name + "/Content/List/" + name
    children = [text("label", text_id, 16, DIM, anchor=[0, 1], pivot=[0, 1], pos=[4, -2], size=[ROW_W - 90, 26])]
    if with_toggle:
        children.append({"name": "on", "components": [rect(anchor=[1, 1], pivot=[1, 1], pos=[-6, -2], size=[60, 30])],
                         "children": [{"name": "Toggle", "components": [rect(fill=True), {"type": "toggle"}]}]})
    for i, (axis, (lo, hi)) in enumerate(zip(axes, ranges)):
        top = -36 - 42 * i
        children.append(text(axis + "_caption", 10520 + "XYZ".index(axis), 15, DIM, anchor=[0, 1], pivot=[0, 1], pos=[4, top], size=[24, 36]))
        children.append(read_slider(axis, lo, hi, base + "/" + axis + "_value", anchor=[0, 1], pivot=[0, 1], pos=[30, top],
                                    size=[ROW_W - 36 - 62, 36], **shown))
        children.append(readout(axis + "_value", anchor=[1, 1], pivot=[1, 1], pos=[-8, top - 6], size=[58, 24]))
    return {"name": name, "components": [rect(size=[ROW_W, 36 + 42 * len(axes) + 6])], "children": children}


def opaque(p):
    """Lights panels open over one another: nothing of the one below may show through."""
    p["components"][1]["color"] = PANEL[:3] + [1]
    return p


def light_editor():
    name = "light_panel"
    shadow_switch = toggle_row("shadow", 10603)
    shadow_switch["components"][0] = rect(anchor=[0.5, 1], pivot=[0.5, 1], pos=[0, 0], size=[ROW_W, 46])
    shadow = {"name": "shadow", "components": [rect(size=[ROW_W, 46 + 8 + 64])],
              "children": [shadow_switch] + captioned_slider("@ui/light_panel/Content/List/shadow", "shadow intensity", 10604, 0, 1, 54)}
    cone = {"name": "in_out", "components": [rect(size=[ROW_W, 2 * 66])],
            "children": captioned_slider("@ui/light_panel/Content/List/in_out", "A", 10609, 0, 180, 2, **DEG) +
                        captioned_slider("@ui/light_panel/Content/List/in_out", "B", 10610, 0, 180, 68, **DEG)}
    angle = xyz_value_row(name, "angle", 10607, [(-180, 180)] * 3, **DEG)
    angle["components"].append({"type": "ui_bone_angle"})
    delete = button("delect", 10611, color=[0.80, 0.26, 0.22, 0.9])
    p = opaque(panel(name, 10600, [
        {"name": "name", "components": [rect(size=[ROW_W, 30]),
                                        {"type": "label", "text": "", "font_px": 20, "color": ACCENT, "align": "left"}]},
        value_row(name, "intensity", 10601, 0, 10, "intensity"),
        swatch_row("color", 10602),
        shadow,
        xyz_value_row(name, "position", 10605, [(-5, 5)] * 3, **METRES),
        button("careful_pos", 10606),
        angle,
        value_row(name, "range", 10608, 0, 20, "range", unit=" m", decimals=1),
        cone,
        delete,
    ]))
    p["components"].append({"type": "ui_light", "m_color_picker": "@ui/color_picker", "m_careful_pos": "@ui/careful_pos"})
    return p


def light_list():
    rows = {"name": "lights", "components": [rect(size=[ROW_W, 0]),
                                             {"type": "layout", "kind": "vertical", "spacing": 8, "padding": [0, 0, 0, 0],
                                              "stretch_cross": False, "fit_content": True}]}
    p = opaque(panel("light_list", 10612, [
        swatch_row("color", 10613),
        button("point", 10614),
        button("spot", 10615),
        button("dir", 10616),
        text("caption", 10617, 16, DIM, size=[ROW_W, 26]),
        rows,
    ]))
    # The row template: a hidden button whose first child is the light's name.
    row_template = button("light", None, size=(ROW_W, 52))
    row_template["active"] = False
    row_template["children"] = [
        {"name": "label", "components": [rect(fill=True, inset=[52, 0, 16, 0]),
                                         {"type": "label", "text": "", "font_px": 18, "color": TEXT, "align": "left"}]},
        {"name": "icon", "components": [rect(anchor=[0, 0.5], pivot=[0, 0.5], pos=[10, 0], size=[32, 32]),
                                        {"type": "image", "color": [0, 0, 0, 0], "icon": "@light", "icon_px": 24,
                                         "icon_color": ACCENT, "raycast_target": False}]}]
    p["children"].append(row_template)
    p["components"].append({"type": "ui_add_light", "m_light_root": "@lights", "m_light_list": "@ui/light_list/Content/List/lights",
                            "m_ui_light": "@ui/light_panel", "m_color_picker": "@ui/color_picker"})
    return p


# ---- photo: the quality chooser and the photo panel ----

def choice_button(name, title_id, hint_id, top, color):
    """A tall button across its parent, `top` units below the parent's top, with a title and a dimmer
    hint under it that wraps to a second line when the chooser is narrow."""
    return {"name": name, "components": [rect(anchor_min=[0, 1], anchor_max=[1, 1], offset_min=[18, -top - 84],
                                              offset_max=[-18, -top]),
                                         {"type": "image", "color": color, "corner_radius": 12}, {"type": "button"}],
            "children": [text("title", title_id, 20, TEXT, anchor_min=[0, 1], anchor_max=[1, 1], offset_min=[18, -40],
                              offset_max=[-18, -10]),
                         wrapped(text("hint", hint_id, 15, DIM, anchor_min=[0, 0], anchor_max=[1, 0], offset_min=[18, 6],
                                      offset_max=[-18, 44]))]}


def wrapped(t):
    t["components"][1]["wrap"] = True
    return t


def hd_select():
    """The photo tool opens it over whatever panel is open: it fills the screen without catching
    anything itself, and its plane, the visible box, goes where it covers no shown panel nor any of
    the main view's controls, narrower when the room is narrow. Where no room is left (a tall phone
    with a panel open) the plane is centred over everything with a dimmed screen behind it. The
    buttons sit below "plane", where the chooser finds them."""
    width, height = W + 100, 270
    scrim = {"name": "scrim", "active": False, "components": [rect(fill=True), {"type": "image", "color": [0, 0, 0, 0.55]}]}
    plane = {"name": "plane", "components": [rect(anchor=[0.5, 0.5], pivot=[0.5, 0.5], pos=[0, 0], size=[width, height]),
                                             {"type": "image", "color": PANEL, "corner_radius": 20}],
             "children": [
                 text("title", 10152, 22, TEXT, anchor_min=[0, 1], anchor_max=[1, 1], offset_min=[18, -50], offset_max=[-72, -16]),
                 button("close", None, icon="\u2715", size=(44, 44), color=[1, 1, 1, 0.10], anchor=[1, 1], pivot=[1, 1], pos=[-12, -12]),
                 choice_button("hd", 10700, 10701, 66, [0.98, 0.62, 0.30, 0.22]),
                 choice_button("low", 10702, 10703, 160, ROW)]}
    return {"name": "hd_select", "active": False,
            "components": [rect(fill=True),
                           # Above the position pad and the colour picker, below the debug panel and dialogs.
                           {"type": "panel_order", "layer": 30},
                           {"type": "clear_placement", "box": "@ui/hd_select/plane", "scrim": "@ui/hd_select/scrim",
                            "min_size": [320, height]},
                           {"type": "ui_hd_select", "m_ui_photo": "@ui/photo"}],
            "children": [scrim, plane]}


def photo_panel():
    """Replaces the main view while the shot is framed: a shutter button at the right edge, the
    camera roll at the bottom, where the last photo went at the top left. Everything the photo must
    not show sits under "root"; "show_root" carries the shutter and its flash."""
    shutter = {"name": "photo", "components": [rect(anchor=[1, 0.5], pivot=[1, 0.5], pos=[-28, 0], size=[96, 96]),
                                               {"type": "image", "color": [1, 1, 1, 0.92], "corner_radius": 48,
                                                "outline_color": ACCENT, "outline_width": 4,
                                                "icon": "@photo", "icon_px": 44, "icon_color": [0.10, 0.10, 0.12, 1]},
                                               {"type": "button"}],
               "children": [text("label", 10704, 15, TEXT, "center", anchor=[0.5, 0], pivot=[0.5, 1], pos=[0, -8], size=[140, 22])]}
    roll = {"name": "rot", "components": [rect(anchor=[0.5, 0], pivot=[0.5, 0], pos=[0, 14], size=[460, 64]),
                                          {"type": "image", "color": PANEL, "corner_radius": 16}],
            "children": [text("label", 10513, 16, DIM, anchor=[0, 0.5], pivot=[0, 0.5], pos=[16, 0], size=[80, 30]),
                         # Stretched between the caption and the readout: it narrows with the bar.
                         read_slider("value", -180, 180, "@ui/photo/root/rot/readout", anchor_min=[0, 0.5],
                                     anchor_max=[1, 0.5], offset_min=[104, -19], offset_max=[-76, 19], **DEG),
                         readout("readout", anchor=[1, 0.5], pivot=[1, 0.5], pos=[-12, 0], size=[60, 30])]}
    roll["components"].append({"type": "width_fit", "margin": 28})
    des = {"name": "des", "components": [rect(anchor=[0, 1], pivot=[0, 1], pos=[16, -14], size=[620, 60]),
                                         {"type": "label", "text": "", "font_px": 16, "color": DIM, "align": "left", "wrap": True},
                                         {"type": "width_fit", "margin": 16 + 68}]}
    root = {"name": "root", "components": [rect(fill=True)], "children": [
        shutter,
        button("close", None, icon="\u2715", size=(44, 44), color=[0, 0, 0, 0.35], anchor=[1, 1], pivot=[1, 1], pos=[-12, -12]),
        roll, des]}
    flash = {"name": "flash", "components": [rect(fill=True), {"type": "image", "color": [1, 1, 1, 0], "raycast_target": False}]}
    show_root = {"name": "show_root", "active": False, "components": [
        rect(fill=True), {"type": "photo_shutter", "m_photo": "@ui/photo", "m_flash": "@ui/photo/show_root/flash"}],
        "children": [flash]}
    # The controls take the largest room the side panels left open leave (the camera panel stays
    # while framing); where none is left (a phone held upright) those panels close. Dialogs and
    # the debug panel float over them.
    return {"name": "photo", "active": False,
            "components": [rect(fill=True),
                           {"type": "ui_photo", "m_root": "@ui/photo/root", "m_show_root": "@ui/photo/show_root"},
                           {"type": "clear_placement", "box": "@ui/photo/root", "fill": True, "gap": 0,
                            "min_size": [250, 320], "avoid_below_layer": 50, "close_blockers": True}],
            "children": [root, show_root]}


HAND_PRESETS = ["relaxed", "fist", "open", "point", "grip", "pinch"]
FINGERS = ["thumb", "index", "middle", "ring", "pinky"]


def button_grid(name, ids, names, per_row=3, height=44):
    """Small buttons in rows of per_row, each with its own caption."""
    w = (ROW_W - 8 * (per_row - 1)) // per_row
    rows = (len(names) + per_row - 1) // per_row
    children = []
    for i, (n, text_id) in enumerate(zip(names, ids)):
        x, y = (i % per_row) * (w + 8), -(i // per_row) * (height + 8)
        b = button(n, text_id, size=(w, height), anchor=[0, 1], pivot=[0, 1], pos=[x, y])
        b["children"][0]["components"][1]["font_px"] = 16
        children.append(b)
    return {"name": name, "components": [rect(size=[ROW_W, rows * (height + 8) - 8])], "children": children}


def hand_section(side, caption_id):
    """One hand: its shapes as buttons, then a curl slider per finger with its value."""
    panel_name = "posing_panel"
    rows = [text(side + "_caption", caption_id, 18, ACCENT, size=[ROW_W, 28]),
            button_grid(side, list(range(11309, 11315)), HAND_PRESETS)]
    for i, finger in enumerate(FINGERS):
        rows.append(value_row(panel_name, "curl" + side[-2:] + "_" + finger, 11315 + i, 0, 1, "value"))
    return rows


def pose_panel():
    """Pose mode's panel: the pose list to start from, the selected joint's angles, reset, mirror, and
    both hands (in this one scrolling panel: on a phone a second panel would cover the figure as
    this one does, and switching between them costs a tap each way)."""
    name = "posing_panel"
    rows = [
        # Starting from a shipped or saved pose is the first step of posing: the list opens over this
        # panel and closing it comes back here.
        button_grid("start", [11600], ["presets"], per_row=1),
        {"name": "joint", "components": [rect(size=[ROW_W, 30]), {"type": "label", "text": "", "font_px": 20, "color": ACCENT, "align": "left"}]},
        xyz_value_row(name, "angles", 11322, [(-180, 180)] * 3, **DEG),
        button_grid("joint_tools", [11302, 11303], ["reset_joint", "reset_all"], per_row=2),
        text("mirror_caption", 11323, 16, DIM, size=[ROW_W, 24]),
        button_grid("mirror", [11304, 11305, 11306], ["left_to_right", "right_to_left", "flip"]),
    ]
    rows += hand_section("hand_L", 11307)
    rows += hand_section("hand_R", 11308)
    p = opaque(panel(name, 11300, rows))
    p["components"].append({"type": "ui_pose_panel", "m_poses": "@ui/pose_panel"})
    return p


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {"background": background_panels(), "position_pad": [pad()], "camera": [camera_panel()], "color_picker": [picker()],
             "lights": [light_list(), light_editor()], "photo": [hd_select(), photo_panel()],
             "pose": [pose_panel()]}
    for name, nodes in files.items():
        with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(nodes, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "scene", "ui"))
