# Generates the studio's mannequin characters and their outfit parts as binary glTF.
#
#   blender -b --factory-startup -t 1 -P scripts/make_mannequin.py -- OUTDIR   (one thread: the same files every run)
#
# Everything is modelled in glTF space (metres, +Y up, the figure faces +Z, her left hand at +X)
# and converted to Blender's Z-up space only when a mesh or bone is created. Every bone points
# straight up with no roll, which makes each exported joint's rest rotation the identity: the
# studio writes absolute local angles into the head and eye joints, and pose rotations below are
# then plain rotations about the model's own axes.
#
# The figure is a ball-jointed mannequin: rigid segments with spheres at the joints, so the
# skinning stays clean in every pose without painted weights. The face carries sculpted lids,
# brows and lips whose shape keys give the expressions.

import math
import os
import sys

import numpy
numpy.bool = bool  # Blender 3.4's glTF add-on still uses the removed alias

import bpy
import bmesh
from mathutils import Matrix, Quaternion, Vector
from mathutils.bvhtree import BVHTree

MORPH_PREFIX = "lumetta_mannequin_faces_"
POSES = ["stand", "contrapposto", "sit", "walk", "kneel", "arms_up", "look_back", "lie"]
FPS = 24


# ----------------------------------------------------------------------------------------------
# Small maths helpers (glTF space)
# ----------------------------------------------------------------------------------------------

def V(x, y, z):
    return Vector((x, y, z))


def to_bl(p):
    """glTF (x, y, z) -> Blender (x, -z, y)."""
    return Vector((p[0], -p[2], p[1]))


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def catmull(points, t):
    """Interpolates a table of (t, value...) rows smoothly; values may be tuples."""
    if t <= points[0][0]:
        return points[0][1:]
    if t >= points[-1][0]:
        return points[-1][1:]
    for i in range(len(points) - 1):
        if points[i][0] <= t <= points[i + 1][0]:
            break
    p0 = points[max(i - 1, 0)]
    p1 = points[i]
    p2 = points[i + 1]
    p3 = points[min(i + 2, len(points) - 1)]
    s = (t - p1[0]) / (p2[0] - p1[0])
    out = []
    for k in range(1, len(p1)):
        # Monotone-ish Catmull-Rom on a non-uniform table: tangents from the neighbours' slopes.
        d1 = (p2[k] - p0[k]) / (p2[0] - p0[0]) * (p2[0] - p1[0]) if p0 is not p1 else (p2[k] - p1[k])
        d2 = (p3[k] - p1[k]) / (p3[0] - p1[0]) * (p2[0] - p1[0]) if p3 is not p2 else (p2[k] - p1[k])
        s2, s3 = s * s, s * s * s
        h00, h10, h01, h11 = 2 * s3 - 3 * s2 + 1, s3 - 2 * s2 + s, -2 * s3 + 3 * s2, s3 - s2
        out.append(h00 * p1[k] + h10 * d1 + h01 * p2[k] + h11 * d2)
    return tuple(out)


def qeuler(x=0.0, y=0.0, z=0.0):
    """Rotation in degrees about the model's axes, composed yaw * pitch * roll (Y, X, Z)."""
    qy = Quaternion((0, 1, 0), math.radians(y))
    qx = Quaternion((1, 0, 0), math.radians(x))
    qz = Quaternion((0, 0, 1), math.radians(z))
    return qy @ qx @ qz


def gauss2(x, y, cx, cy, sx, sy):
    return math.exp(-(((x - cx) / sx) ** 2 + ((y - cy) / sy) ** 2))


# ----------------------------------------------------------------------------------------------
# Mesh part accumulation
# ----------------------------------------------------------------------------------------------

class Part:
    """Vertices, faces with per-corner UVs, skin weights and tags for one piece of a mesh."""

    def __init__(self):
        self.verts = []
        self.weights = []
        self.tags = []
        self.faces = []
        self.face_uvs = []
        self.face_mats = []

    def add_vert(self, p, weights, tag=None):
        self.verts.append(Vector(p))
        self.weights.append(dict(weights))
        self.tags.append(tag)
        return len(self.verts) - 1

    def add_face(self, idx, uvs, mat):
        self.faces.append(tuple(idx))
        self.face_uvs.append(tuple(uvs))
        self.face_mats.append(mat)

    def extend(self, other):
        base = len(self.verts)
        self.verts += other.verts
        self.weights += other.weights
        self.tags += other.tags
        self.faces += [tuple(i + base for i in f) for f in other.faces]
        self.face_uvs += other.face_uvs
        self.face_mats += other.face_mats
        return base


def grid_surface(part, fn, nu, nv, mat, weight_fn, tag=None, uv_scale=(1.0, 4.0), cap0=True,
                 cap1=True, closed=True, vspacing="cos"):
    """Adds a (u around, v along) surface; fn(u, v) -> point. Ends may close into poles."""
    def vpar(j):
        t = j / nv
        return (1 - math.cos(math.pi * t)) / 2 if vspacing == "cos" else t

    cols = nu if closed else nu + 1
    rows = []
    j0 = 1 if cap0 else 0
    j1 = nv - 1 if cap1 else nv
    for j in range(j0, j1 + 1):
        v = vpar(j)
        row = []
        for i in range(cols):
            u = i / nu
            p = fn(u, v)
            row.append((part.add_vert(p, weight_fn(p, u, v), tag), u, v))
        rows.append(row)

    def uv(u, v):
        return (u * uv_scale[0], v * uv_scale[1])

    for r in range(len(rows) - 1):
        a, b = rows[r], rows[r + 1]
        for i in range(nu):
            i2 = (i + 1) % cols if closed else i + 1
            u2 = (i + 1) / nu
            part.add_face((a[i][0], a[i2][0], b[i2][0], b[i][0]),
                          (uv(a[i][1], a[i][2]), uv(u2, a[i2][2]), uv(u2, b[i2][2]), uv(b[i][1], b[i][2])),
                          mat)
    if cap0:
        p = fn(0.0, 0.0)
        pole = part.add_vert(p, weight_fn(p, 0.0, 0.0), tag)
        a = rows[0]
        for i in range(nu):
            i2 = (i + 1) % cols if closed else i + 1
            u2 = (i + 1) / nu
            part.add_face((pole, a[i2][0], a[i][0]),
                          (uv(a[i][1] + 0.5 / nu, 0.0), uv(u2, a[i2][2]), uv(a[i][1], a[i][2])), mat)
    if cap1:
        p = fn(0.0, 1.0)
        pole = part.add_vert(p, weight_fn(p, 0.0, 1.0), tag)
        a = rows[-1]
        for i in range(nu):
            i2 = (i + 1) % cols if closed else i + 1
            u2 = (i + 1) / nu
            part.add_face((a[i][0], a[i2][0], pole),
                          (uv(a[i][1], a[i][2]), uv(u2, a[i2][2]), uv(a[i][1] + 0.5 / nu, 1.0)), mat)
    return rows


def frame_for(axis, side_hint):
    a = axis.normalized()
    s = side_hint - a * side_hint.dot(a)
    if s.length < 1e-6:
        s = V(0, 0, 1) - a * a.z
    s.normalize()
    t = a.cross(s)
    return a, s, t


def superellipse(c, s, n):
    """Point on a superellipse of exponent n at angle (cos c, sin s)."""
    e = 2.0 / n
    return (math.copysign(abs(c) ** e, c), math.copysign(abs(s) ** e, s))


def capsule(part, p0, p1, profile, mat, bone, side=V(1, 0, 0), nu=24, nv=18, ext0=None,
            ext1=None, n=2.0, tag=None, flat_floor=None, weight_fn=None):
    """Rounded segment from p0 to p1. profile(t) -> (radius_side, radius_other, offset_other)
    along t in [0, 1]; the ends round off over ext0/ext1 beyond the end points."""
    a, s, t = frame_for(p1 - p0, side)
    L = (p1 - p0).length
    r0 = profile(0.0)
    r1 = profile(1.0)
    e0 = ext0 if ext0 is not None else max(r0[0], r0[1]) * 0.9
    e1 = ext1 if ext1 is not None else max(r1[0], r1[1]) * 0.9
    total = L + e0 + e1

    def fn(u, v):
        z = -e0 + v * total
        tt = min(1.0, max(0.0, z / L))
        ra, rb, off = profile(tt)
        f = 1.0
        if z < 0:
            f = math.sqrt(max(0.0, 1 - (z / e0) ** 2))
        elif z > L:
            f = math.sqrt(max(0.0, 1 - ((z - L) / e1) ** 2))
        ang = 2 * math.pi * u
        cx, cy = superellipse(math.cos(ang), math.sin(ang), n)
        p = p0 + a * z + s * (ra * f * cx) + t * (rb * f * cy + off * f)
        if flat_floor is not None and p.y < flat_floor:
            p.y = flat_floor + (p.y - flat_floor) * 0.08
        return p

    wf = weight_fn or (lambda p, u, v: {bone: 1.0})
    # Whole texture repeats around, so the grain keeps about the same width on every segment.
    mid = profile(0.5)
    around = max(1, round(math.pi * (mid[0] + mid[1]) * 3.0))
    return grid_surface(part, fn, nu, nv, mat, wf, tag=tag, uv_scale=(around, total * 3.0))


def sphere(part, c, r, mat, bone, nu=20, nv=14, scale=(1, 1, 1), tag=None):
    def fn(u, v):
        th = 2 * math.pi * u
        ph = math.pi * v
        return c + V(r * scale[0] * math.sin(ph) * math.cos(th), r * scale[1] * math.cos(ph),
                     r * scale[2] * math.sin(ph) * math.sin(th))
    return grid_surface(part, fn, nu, nv, mat, lambda p, u, v: {bone: 1.0}, tag=tag,
                        uv_scale=(1.0, 2.0), vspacing="lin")


# ----------------------------------------------------------------------------------------------
# The figure
# ----------------------------------------------------------------------------------------------

MAT_BODY, MAT_JOINT, MAT_ACCENT, MAT_MOUTH = range(4)
MAT_HAIR = 2  # in the figure mesh, whose materials are body, joint, hair


class Figure:
    """Builds joints and body geometry for one set of proportions."""

    def __init__(self, P):
        self.P = P
        self.joints = {}
        self.parents = {}
        self.build_joints()

    # -- skeleton ---------------------------------------------------------------------------

    def j(self, name, parent, p):
        self.joints[name] = Vector(p)
        self.parents[name] = parent

    def build_joints(self):
        P = self.P
        H, W = P["H"], P["W"]
        self.j("hips", None, V(0, 0.95 * H, 0))
        self.j("spine", "hips", V(0, 1.05 * H, -0.005))
        self.j("chest", "spine", V(0, 1.20 * H, -0.01))
        neck_y = 1.392 * H
        self.j("neck", "chest", V(0, neck_y, -0.018))
        self.j("head", "neck", V(0, neck_y + 0.085 * H + P["neck_extra"], -0.008))
        hc = self.head_centre()
        hs = P["head"]
        self.j("jaw", "head", hc + V(0, -0.035, 0.015) * hs)
        for side, sx in (("L", 1), ("R", -1)):
            self.j("eye_" + side, "head", self.eye_centre(sx))
        for side, sx in (("L", 1), ("R", -1)):
            sh_w = P["shoulder_w"]
            self.j("shoulder_" + side, "chest", V(sx * 0.028, 1.372 * H, -0.012))
            ua = V(sx * sh_w, 1.338 * H, -0.014)
            self.j("upper_arm_" + side, "shoulder_" + side, ua)
            d1 = V(sx * math.sin(math.radians(9)), -math.cos(math.radians(9)), 0.0)
            el = ua + d1 * (0.285 * H)
            self.j("lower_arm_" + side, "upper_arm_" + side, el)
            d2 = V(sx * math.sin(math.radians(15)), -math.cos(math.radians(15)), 0.012)
            d2.normalize()
            wr = el + d2 * (0.245 * H)
            self.j("hand_" + side, "lower_arm_" + side, wr)
            self.hand_joints(side, sx, wr, d2)
            hip_w = P["hip_w"]
            th = V(sx * hip_w, 0.865 * H, 0.0)
            self.j("thigh_" + side, "hips", th)
            kn = V(sx * (hip_w - 0.014), 0.475 * H, 0.006)
            self.j("shin_" + side, "thigh_" + side, kn)
            an = V(sx * (hip_w - 0.012), 0.078 * H, -0.018)
            self.j("foot_" + side, "shin_" + side, an)
            self.j("toe_" + side, "foot_" + side, V(sx * (hip_w - 0.006), 0.022, 0.128 * P["foot"]))

    def hand_frame(self, sx, d):
        along = d.normalized()
        across = V(0, 0, 1)
        across = (across - along * across.dot(along)).normalized()
        thick = across.cross(along) * sx  # out of the back of the hand, away from the body
        return along, across, thick

    def hand_joints(self, side, sx, wr, d):
        P = self.P
        hsz = P["hand"]
        along, across, thick = self.hand_frame(sx, d)
        self.hand_axes = getattr(self, "hand_axes", {})
        self.hand_axes[side] = (along, across, thick)
        knuckle = wr + along * (0.092 * hsz)
        fingers = [("index", 0.024, 0.042, 0.040), ("middle", 0.008, 0.046, 0.043),
                   ("ring", -0.008, 0.043, 0.040), ("pinky", -0.023, 0.033, 0.032)]
        self.fingers = []
        for name, off, l1, l2 in fingers:
            base = knuckle + across * (off * hsz) + along * (-0.004 * abs(off) / 0.024 * hsz)
            if name == "pinky":
                base += along * (-0.008 * hsz)
            self.j(name + "_1_" + side, "hand_" + side, base)
            self.j(name + "_2_" + side, name + "_1_" + side, base + along * (l1 * hsz))
            self.fingers.append((name, l1 * hsz, l2 * hsz))
        tb = wr + along * (0.028 * hsz) + across * (0.024 * hsz) - thick * (0.010 * hsz)
        self.thumb_dir = getattr(self, "thumb_dir", {})
        tdir = (along * 0.62 + across * 0.72 - thick * 0.32).normalized()
        self.thumb_dir[side] = tdir
        self.j("thumb_1_" + side, "hand_" + side, tb)
        self.j("thumb_2_" + side, "thumb_1_" + side, tb + tdir * (0.040 * hsz))

    def head_centre(self):
        hs = self.P["head"]
        hj = self.joints["head"]
        return hj + V(0, 0.070, 0.020) * hs

    def eye_centre(self, sx):
        hs = self.P["head"]
        return self.head_centre() + V(sx * 0.0305, 0.008, 0.0715) * hs

    # -- helpers ----------------------------------------------------------------------------

    def torso_ring(self, y):
        """Half width, half depth, depth centre and superellipse exponent of the torso at y."""
        P = self.P
        H, W, D = P["H"], P["W"], P["D"]
        yy = y / H
        hw, hd, c, n = catmull(self.torso_table, yy)
        return hw * W, hd * D, c * D, n

    torso_table = [
        # y/H, half width, half depth, depth centre, exponent
        (0.790, 0.040, 0.040, 0.000, 2.0),
        (0.805, 0.095, 0.062, 0.000, 2.2),
        (0.830, 0.140, 0.082, -0.004, 2.4),
        (0.870, 0.163, 0.094, -0.008, 2.5),
        (0.915, 0.168, 0.096, -0.008, 2.5),
        (0.960, 0.152, 0.088, -0.004, 2.4),
        (1.010, 0.128, 0.078, 0.000, 2.3),
        (1.045, 0.122, 0.076, 0.000, 2.3),
        (1.090, 0.128, 0.080, 0.000, 2.3),
        (1.150, 0.138, 0.086, 0.002, 2.3),
        (1.210, 0.143, 0.090, 0.004, 2.4),
        (1.270, 0.146, 0.088, 0.000, 2.5),
        (1.320, 0.150, 0.082, -0.006, 2.6),
        (1.355, 0.146, 0.072, -0.010, 2.6),
        (1.380, 0.120, 0.060, -0.012, 2.4),
        (1.398, 0.070, 0.046, -0.014, 2.2),
        (1.410, 0.030, 0.030, -0.014, 2.0),
    ]

    def torso_point(self, u, v, offset=0.0):
        P = self.P
        H = P["H"]
        y0, y1 = 0.790 * H, 1.410 * H
        y = y0 + (y1 - y0) * v
        hw, hd, c, n = self.torso_ring(y)
        if v <= 0.0 or v >= 1.0:
            return V(0.0, y, c)
        # Rounded ends: the table already narrows; the pole positions close the surface.
        ang = 2 * math.pi * u + math.pi / 2  # seam at the back
        cx, cz = superellipse(math.cos(ang), math.sin(ang), n)
        x = hw * cx
        z = c + hd * cz
        # Bust and seat are soft bumps pushed along the depth axis.
        front = max(0.0, cz)
        back = max(0.0, -cz)
        bust = P["bust"]
        bz = 0.0
        for sx in (-1, 1):
            bz += bust * gauss2(x, y, sx * 0.072 * P["W"], 1.218 * H, 0.050 * P["W"], 0.044 * H)
        lift = 0.010 * gauss2(x, y, 0.0, 1.16 * H, 0.10, 0.03)  # soft underline between the bust
        z += front ** 1.5 * (bz - 0.35 * lift * bust / 0.03)
        seat = 0.0
        for sx in (-1, 1):
            seat += P["seat"] * gauss2(x, y, sx * 0.070 * P["W"], 0.875 * H, 0.060, 0.060 * H)
        z -= back ** 1.5 * seat
        p = V(x, y, z)
        if offset:
            nrm = V(cx * hd, 0.0, cz * hw)
            if nrm.length > 1e-9:
                nrm.normalize()
                p += nrm * offset
        return p

    def torso_weights(self, p):
        H = self.P["H"]
        y = p.y
        w_sp = smoothstep(0.94 * H, 1.06 * H, y)
        w_ch = smoothstep(1.10 * H, 1.22 * H, y)
        w = {"hips": 1 - w_sp, "spine": w_sp * (1 - w_ch), "chest": w_sp * w_ch}
        # The trapezius follows the collarbones when the arms rise.
        sh = smoothstep(1.30 * H, 1.37 * H, y) * smoothstep(0.06, 0.13, abs(p.x))
        if sh > 0:
            side = "shoulder_L" if p.x > 0 else "shoulder_R"
            for k in w:
                w[k] *= (1 - sh * 0.8)
            w[side] = sh * 0.8
        return {k: v for k, v in w.items() if v > 1e-4}

    # -- head ------------------------------------------------------------------------------

    def head_point(self, u, v):
        P = self.P
        hs = P["head"]
        c = self.head_centre()
        rx, ry, rz = 0.073 * hs, 0.108 * hs, 0.093 * hs
        th = 2 * math.pi * u + math.pi  # seam at the back of the head
        ph = math.pi * v
        dx, dy, dz = math.sin(ph) * math.sin(th), math.cos(ph), math.sin(ph) * math.cos(th)
        x, y, z = rx * dx, ry * dy, rz * dz
        if dy < 0:
            t = -dy
            x *= 1 - 0.40 * t ** 1.6
            if dz > 0:
                z *= 1 - 0.10 * t ** 2.2
            else:
                z *= 1 - 0.32 * t ** 1.4
        else:
            z *= 1 + 0.05 * dy * (1 if dz < 0 else 0)  # fuller crown at the back
            x *= 1 + 0.24 * dy * (1 - dy)  # the skull is widest above the ears
        # Features live on the front half as offsets along the depth axis.
        X, Y = x / hs, y / hs
        f = max(0.0, dz) ** 1.2
        bump = 0.0
        bump += 0.0125 * gauss2(X, Y, 0.0, -0.020, 0.010, 0.020)       # nose bridge and body
        bump += 0.0060 * gauss2(X, Y, 0.0, -0.038, 0.009, 0.008)       # nose tip
        bump += 0.0030 * gauss2(X, Y, 0.0, 0.005, 0.008, 0.020)        # bridge between the eyes
        for sx in (-1, 1):
            bump -= 0.0065 * gauss2(X, Y, sx * 0.031, 0.010, 0.018, 0.014)  # eye sockets
            bump += 0.0030 * gauss2(X, Y, sx * 0.031, 0.033, 0.022, 0.008)  # brow ridge
            bump += 0.0035 * gauss2(X, Y, sx * 0.045, -0.022, 0.018, 0.016)  # cheekbones
        bump += 0.0040 * gauss2(X, Y, 0.0, -0.068, 0.026, 0.016)       # mouth
        bump -= 0.0015 * gauss2(X, Y, 0.0, -0.079, 0.014, 0.004)       # groove under the lip
        bump += 0.0045 * gauss2(X, Y, 0.0, -0.097, 0.015, 0.010)       # chin
        z += bump * hs * f
        return c + V(x, y, z)

    def head_weights(self, p):
        c = self.head_centre()
        hs = self.P["head"]
        rel = (p - c) / hs
        w_jaw = smoothstep(-0.072, -0.092, rel.y) * smoothstep(-0.01, 0.03, rel.z)
        w = {"head": 1 - w_jaw}
        if w_jaw > 1e-4:
            w["jaw"] = w_jaw
        return w

    # -- assembly --------------------------------------------------------------------------

    def build_body(self):
        """Returns (face part, figure part): the head with its expression features, which carries
        the shape keys, and the rest of the figure, which does not (glTF stores every morph
        target densely, so only the vertices that move should pay for them)."""
        P = self.P
        H, G = P["H"], P["G"]
        J = self.joints
        face = Part()
        fig = Part()

        # Torso, 56 around.
        grid_surface(fig, lambda u, v: self.torso_point(u, v), 56, 52, MAT_BODY,
                     lambda p, u, v: self.torso_weights(p), uv_scale=(3.0, 2.0), vspacing="lin")

        # Neck.
        nb = V(0, 1.365 * H, -0.020)
        nt = J["head"] + V(0, 0.030, 0.004)
        nr = 0.041 * G * P["neck_r"]
        capsule(face, nb, nt, lambda t: (nr * (1.03 - 0.06 * t), nr * 0.95 * (1.03 - 0.06 * t), 0.0),
                MAT_BODY, "neck", nu=24, nv=10, side=V(1, 0, 0))

        # Head.
        self.head_start = len(face.verts)
        grid_surface(face, self.head_point, 48, 40, MAT_BODY, lambda p, u, v: self.head_weights(p),
                     uv_scale=(2.0, 1.0), vspacing="lin")
        self.head_end = len(face.verts)
        self.build_head_bvh(face)
        self.add_face_features(face)

        self.add_hair(fig)
        for side, sx in (("L", 1), ("R", -1)):
            self.add_arm(fig, side, sx)
            self.add_leg(fig, side, sx)
        return face, fig

    HAIRLINE = [(0, 0.235), (35, 0.27), (70, 0.44), (100, 0.53), (180, 0.62)]

    def add_hair(self, part):
        """Sculpted hair: a shell over the skull that sinks into the skin at the hairline, and a bun."""
        hs = self.P["head"]
        c = self.head_centre()

        def fn(u, w):
            th = math.degrees(abs(((2 * math.pi * u + math.pi) + math.pi) % (2 * math.pi) - math.pi))
            hl = catmull(self.HAIRLINE, th)[0]
            p = self.head_point(u, w * hl)
            n = (p - c).normalized()
            thick = (0.012 - 0.003 * math.sin(math.radians(th))) * hs * (0.6 + 0.4 * math.cos(math.pi * w * 0.5))
            d = thick * (1 - smoothstep(0.90, 1.0, w)) - 0.0025 * hs * smoothstep(0.93, 1.0, w)
            return p + n * d

        grid_surface(part, fn, 48, 24, MAT_HAIR, lambda p, u, v: {"head": 1.0}, cap0=True,
                     cap1=False, uv_scale=(1.0, 1.0), vspacing="lin")
        sphere(part, c + V(0, 0.052, -0.086) * hs, 0.036 * hs, MAT_HAIR, "head", nu=20, nv=14,
               scale=(1.0, 0.92, 0.86))

    def add_arm(self, part, side, sx):
        P = self.P
        G = P["G"]
        J = self.joints
        ua, el, wr = J["upper_arm_" + side], J["lower_arm_" + side], J["hand_" + side]
        side_v = V(0, 0, 1)
        sphere(part, ua, 0.043 * G, MAT_JOINT, "upper_arm_" + side)
        capsule(part, ua + (el - ua).normalized() * 0.030, el,
                lambda t: (catmull([(0, 0.043), (0.3, 0.041), (0.7, 0.036), (1, 0.031)], t)[0] * G,
                           catmull([(0, 0.045), (0.3, 0.042), (0.7, 0.036), (1, 0.030)], t)[0] * G, 0.0),
                MAT_BODY, "upper_arm_" + side, side=side_v, nu=24, nv=16, ext0=0.03, ext1=0.02)
        sphere(part, el, 0.031 * G, MAT_JOINT, "lower_arm_" + side, nu=18, nv=12)
        capsule(part, el + (wr - el).normalized() * 0.012, wr,
                lambda t: (catmull([(0, 0.030), (0.25, 0.034), (0.6, 0.029), (1, 0.021)], t)[0] * G,
                           catmull([(0, 0.030), (0.25, 0.032), (0.6, 0.025), (1, 0.016)], t)[0] * G, 0.0),
                MAT_BODY, "lower_arm_" + side, side=side_v, nu=24, nv=16, ext0=0.02, ext1=0.012)
        sphere(part, wr, 0.019 * G, MAT_JOINT, "hand_" + side, nu=16, nv=10, scale=(0.85, 1, 1.1))
        self.add_hand(part, side, sx)

    def add_hand(self, part, side, sx):
        P = self.P
        hsz = P["hand"]
        J = self.joints
        along, across, thick = self.hand_axes[side]
        wr = J["hand_" + side]
        # Palm: a flat rounded block, wider toward the knuckles.
        p0 = wr + along * (0.012 * hsz)
        p1 = wr + along * (0.084 * hsz)
        capsule(part, p0, p1,
                lambda t: (catmull([(0, 0.026), (0.5, 0.036), (1, 0.038)], t)[0] * hsz,
                           catmull([(0, 0.012), (0.5, 0.013), (1, 0.011)], t)[0] * hsz,
                           0.0), MAT_BODY, "hand_" + side, side=across, nu=20, nv=10,
                ext0=0.012 * hsz, ext1=0.010 * hsz, n=3.0)
        for name, l1, l2 in self.fingers:
            b1 = J[name + "_1_" + side]
            b2 = J[name + "_2_" + side]
            r = 0.0080 * hsz * (0.88 if name == "pinky" else 1.0)
            capsule(part, b1, b2, lambda t, r=r: (r, r * 0.9, 0.0), MAT_BODY, name + "_1_" + side,
                    side=across, nu=10, nv=6, ext0=r, ext1=r * 0.9)
            capsule(part, b2 + along * (0.002), b2 + along * l2,
                    lambda t, r=r: (r * (0.95 - 0.15 * t), r * 0.85 * (0.95 - 0.15 * t), 0.0),
                    MAT_BODY, name + "_2_" + side, side=across, nu=10, nv=7, ext0=r * 0.9,
                    ext1=r * 0.8)
        t1 = J["thumb_1_" + side]
        t2 = J["thumb_2_" + side]
        td = self.thumb_dir[side]
        r = 0.0095 * hsz
        capsule(part, t1 - td * 0.004, t2, lambda t: (r * (1.15 - 0.15 * t), r * (1.05 - 0.1 * t), 0.0),
                MAT_BODY, "thumb_1_" + side, side=across, nu=10, nv=6, ext0=r, ext1=r * 0.9)
        capsule(part, t2 + td * 0.002, t2 + td * (0.032 * hsz),
                lambda t: (r * (0.95 - 0.15 * t), r * 0.85, 0.0), MAT_BODY, "thumb_2_" + side,
                side=across, nu=10, nv=7, ext0=r * 0.9, ext1=r * 0.8)

    def add_leg(self, part, side, sx):
        P = self.P
        G = P["G"]
        J = self.joints
        th, kn, an, toe = J["thigh_" + side], J["shin_" + side], J["foot_" + side], J["toe_" + side]
        side_v = V(1, 0, 0)
        # Thigh: its top is a hemisphere centred on the hip joint, so it turns in its socket.
        capsule(part, th, kn,
                lambda t: (catmull([(0, 0.074), (0.25, 0.072), (0.6, 0.060), (1, 0.046)], t)[0] * G,
                           catmull([(0, 0.074), (0.25, 0.074), (0.6, 0.062), (1, 0.047)], t)[0] * G,
                           catmull([(0, 0.0), (0.3, 0.006), (1, 0.0)], t)[0] * G),
                MAT_BODY, "thigh_" + side, side=side_v, nu=28, nv=20, ext0=0.074 * G, ext1=0.02)
        sphere(part, kn, 0.046 * G, MAT_JOINT, "shin_" + side, nu=20, nv=14)
        capsule(part, kn + (an - kn).normalized() * 0.02, an,
                lambda t: (catmull([(0, 0.044), (0.3, 0.047), (0.7, 0.034), (1, 0.026)], t)[0] * G,
                           catmull([(0, 0.044), (0.3, 0.050), (0.7, 0.034), (1, 0.027)], t)[0] * G,
                           catmull([(0, 0.0), (0.3, -0.008), (0.7, -0.003), (1, 0.0)], t)[0] * G),
                MAT_BODY, "shin_" + side, side=side_v, nu=26, nv=18, ext0=0.03, ext1=0.015)
        sphere(part, an, 0.029 * G, MAT_JOINT, "foot_" + side, nu=18, nv=12)
        # Foot: heel to the ball of the foot, flattened where it meets the floor.
        fz = P["foot"]
        heel = V(an.x, 0.036, an.z - 0.040)
        ball = V(toe.x, 0.022, toe.z - 0.008)
        capsule(part, heel, ball,
                lambda t: (catmull([(0, 0.026), (0.5, 0.033), (1, 0.038)], t)[0] * G ** 0.5,
                           catmull([(0, 0.036), (0.4, 0.034), (1, 0.020)], t)[0],
                           catmull([(0, 0.004), (0.4, 0.006), (1, 0.0)], t)[0]),
                MAT_BODY, "foot_" + side, side=V(1, 0, 0), nu=24, nv=14, ext0=0.022, ext1=0.008,
                flat_floor=0.0)
        capsule(part, V(toe.x, 0.017, toe.z + 0.004), V(toe.x - sx * 0.004, 0.015, toe.z + 0.040 * fz),
                lambda t: (0.036 * G ** 0.5 * (1 - 0.25 * t), 0.016 * (1 - 0.2 * t), 0.0),
                MAT_BODY, "toe_" + side, side=V(1, 0, 0), nu=20, nv=8, ext0=0.006, ext1=0.018,
                flat_floor=0.0)

    # -- face ------------------------------------------------------------------------------

    def build_head_bvh(self, part):
        verts = part.verts[self.head_start:self.head_end]
        polys = []
        for f in part.faces:
            if all(self.head_start <= i < self.head_end for i in f):
                polys.append([i - self.head_start for i in f])
        self.head_bvh = BVHTree.FromPolygons([tuple(v) for v in verts], polys)

    def surface(self, x, y):
        """Point and normal of the face surface in front of (x, y)."""
        hit = self.head_bvh.ray_cast(V(x, y, 0.5), V(0, 0, -1))
        if hit[0] is None:
            return V(x, y, self.head_centre().z), V(0, 0, 1)
        return hit[0], hit[1]

    def add_face_features(self, part):
        self.lid_parts = []
        for sx in (1, -1):
            self.add_lid(part, sx, upper=True)
            self.add_lid(part, sx, upper=False)
        for sx in (1, -1):
            self.add_brow(part, sx)
        self.add_mouth(part)

    # Lids: shells around the eyeball whose edge angle the shape keys move.
    LID_OPEN = {"upper": 20.0, "lower": -27.0}

    def lid_points(self, sx, upper, a_edge, slant=0.0):
        hs = self.P["head"]
        c = self.eye_centre(sx)
        if upper:
            ro, ri, a_far = 0.0152 * hs, 0.0137 * hs, 108.0
        else:
            ro, ri, a_far = 0.0146 * hs, 0.0132 * hs, -108.0
        a_c = 3.0
        ncol, bmax = 17, 100.0
        rows = []
        # (radius, fraction from edge to far end, extra angle at the rim)
        prof = [(ri, 1.0, 0), (ri, 0.6, 0), (ri, 0.3, 0), (ri, 0.08, 0),
                ((ri * 0.7 + ro * 0.3), 0.0, -1.2), ((ri + ro) / 2, 0.0, -1.9), ((ri * 0.3 + ro * 0.7), 0.0, -1.2),
                (ro, 0.06, 0), (ro, 0.22, 0), (ro, 0.45, 0), (ro, 0.72, 0), (ro, 1.0, 0)]
        for r, frac, extra in prof:
            row = []
            for i in range(ncol):
                b = -bmax + 2 * bmax * i / (ncol - 1)
                # Edge angle: the lids meet at the corners, the opening arches in the middle.
                k = math.cos(math.radians(b * 0.9))
                edge = a_c + (a_edge - a_c) * k
                edge += slant * (-b * sx / bmax) * k
                a = edge + (a_far - edge) * frac
                a += extra * (1 if upper else -1) * k
                ar, br = math.radians(a), math.radians(b)
                p = c + V(r * math.cos(ar) * math.sin(br), r * math.sin(ar), r * math.cos(ar) * math.cos(br))
                row.append(p)
            rows.append(row)
        return rows

    def add_lid(self, part, sx, upper):
        rows = self.lid_points(sx, upper, self.LID_OPEN["upper" if upper else "lower"])
        tag = ("lid_u_" if upper else "lid_l_") + ("L" if sx > 0 else "R")
        idx = []
        for r in rows:
            idx.append([part.add_vert(p, {"head": 1.0}, tag) for p in r])
        ncol = len(rows[0])
        for a in range(len(rows) - 1):
            for i in range(ncol - 1):
                q = (idx[a][i], idx[a][i + 1], idx[a + 1][i + 1], idx[a + 1][i])
                if (sx > 0) != upper:
                    q = q[::-1]
                part.add_face(q, [(i / ncol, a / 10), ((i + 1) / ncol, a / 10),
                                  ((i + 1) / ncol, (a + 1) / 10), (i / ncol, (a + 1) / 10)], MAT_BODY)
        self.lid_parts.append((tag, sx, upper))

    # Brows: flat tubes laid on the forehead.
    def brow_curve(self, sx, lift=0.0, inner_dy=0.0, outer_dy=0.0, inner_dx=0.0, arch=0.0):
        hs = self.P["head"]
        c = self.head_centre()
        pts = []
        n = 14
        for k in range(n):
            t = k / (n - 1)
            x = (0.011 + inner_dx + (0.052 - 0.011 - inner_dx) * t) * hs
            y = (0.0305 + 0.0045 * math.sin(math.pi * min(1, t * 1.25)) * (1 + arch) - 0.004 * t) * hs
            y += (lift + inner_dy * (1 - t) ** 1.5 + outer_dy * t ** 1.5) * hs
            pts.append((c.x + sx * x, c.y + y, t))
        return pts

    def brow_points(self, sx, **kw):
        out = []
        nv = 6
        for (x, y, t) in self.brow_curve(sx, **kw):
            p, nrm = self.surface(x, y)
            out.append((p, nrm, t))
        rings = []
        for k, (p, nrm, t) in enumerate(out):
            a = out[min(k + 1, len(out) - 1)][0] - out[max(k - 1, 0)][0]
            a.normalize()
            b = nrm.cross(a).normalized()
            w = 0.0032 * (1.0 - 0.55 * t) * (0.35 + 0.65 * math.sin(math.pi * min(1.0, 0.12 + t * 0.95)))
            h = 0.0014 * (1.0 - 0.4 * t)
            ring = []
            for i in range(nv):
                ang = 2 * math.pi * i / nv
                ring.append(p + nrm * (0.0002 + h * math.sin(ang)) + b * (w * math.cos(ang)))
            rings.append(ring)
        return rings

    def add_brow(self, part, sx):
        rings = self.brow_points(sx)
        tag = "brow_" + ("L" if sx > 0 else "R")
        idx = [[part.add_vert(p, {"head": 1.0}, tag) for p in r] for r in rings]
        nv = len(rings[0])
        for k in range(len(rings) - 1):
            for i in range(nv):
                i2 = (i + 1) % nv
                q = (idx[k][i], idx[k][i2], idx[k + 1][i2], idx[k + 1][i])
                if sx < 0:
                    q = q[::-1]
                part.add_face(q, [(0, 0)] * 4, MAT_ACCENT)
        # Close the ends with fans.
        for k, flip in ((0, True), (len(rings) - 1, False)):
            ring = idx[k]
            for i in range(1, nv - 1):
                q = (ring[0], ring[i], ring[i + 1])
                if flip != (sx < 0):
                    q = q[::-1]
                part.add_face(q, [(0, 0)] * 3, MAT_ACCENT)

    # Mouth: a lip ring around an opening whose dark inside shows when the lips part.
    MOUTH_REST = dict(w=0.0205, top=0.0, bottom=0.0, lift=0.0, pucker=0.0, press=0.0)

    def mouth_geometry(self, w, top, bottom, lift, pucker, press):
        hs = self.P["head"]
        c = self.head_centre()
        ym = c.y - 0.0655 * hs
        ns = 12
        nt = 8
        W = w * hs

        def edge_u(s):
            return top * (1 - s * s) + lift * s * s * abs(s) + 0.0006 * math.exp(-(s / 0.25) ** 2)

        def edge_l(s):
            return -bottom * (1 - s * s) + lift * s * s * abs(s)

        ring_c = []  # lip centre points with radius, running around the opening
        # Upper lip from the left corner (x > 0) over to the right, lower lip back.
        for k in range(ns):
            s = 1 - 2 * k / ns
            r = (0.0030 - 0.0007 * press) * (1 - 0.72 * s * s) + 0.0007
            ring_c.append((s, ym + edge_u(s) + r * 0.85, r * 1.05, 1))
        for k in range(ns):
            s = -1 + 2 * k / ns
            r = (0.0037 - 0.0009 * press) * (1 - 0.72 * s * s) + 0.0007
            ring_c.append((s, ym + edge_l(s) - r * 0.85, r * 1.05, -1))
        centres = []
        for s, y, r, up in ring_c:
            x = c.x + s * W
            p, nrm = self.surface(x, y)
            p = p + V(0, 0, pucker * (1 - s * s) * hs - 0.0004)
            centres.append((p, nrm, r, s, up))
        rings = []
        n = len(centres)
        for k, (p, nrm, r, s, up) in enumerate(centres):
            a = centres[(k + 1) % n][0] - centres[(k - 1) % n][0]
            a.normalize()
            b = nrm.cross(a).normalized()
            ring = []
            for i in range(nt):
                ang = 2 * math.pi * i / nt
                ring.append(p + b * (r * math.cos(ang)) + nrm * (r * 0.75 * math.sin(ang)))
            rings.append(ring)
        # The inside of the mouth: a patch spanning the opening, just above the skin.
        cav = []
        ncs = 13
        ncr = 4
        for rr in range(ncr + 1):
            row = []
            f = rr / ncr
            for k in range(ncs):
                s = -1 + 2 * k / (ncs - 1)
                x = c.x + s * W * 0.98
                y = ym + edge_u(s) * (1 - f) + edge_l(s) * f
                p, nrm = self.surface(x, y)
                row.append(p + nrm * 0.0006 + V(0, 0, pucker * (1 - s * s) * hs * 0.7))
            cav.append(row)
        return rings, cav

    def add_mouth(self, part):
        rings, cav = self.mouth_geometry(**self.MOUTH_REST)
        hc = self.head_centre()
        idx = []
        for k, r in enumerate(rings):
            row = []
            for p in r:
                w = self.head_weights(p)
                row.append(part.add_vert(p, w, "lips"))
            idx.append(row)
        n, nt = len(rings), len(rings[0])
        for k in range(n):
            k2 = (k + 1) % n
            for i in range(nt):
                i2 = (i + 1) % nt
                part.add_face((idx[k][i], idx[k2][i], idx[k2][i2], idx[k][i2]), [(0, 0)] * 4, MAT_ACCENT)
        cidx = [[part.add_vert(p, self.head_weights(p), "cavity") for p in row] for row in cav]
        for r in range(len(cav) - 1):
            for k in range(len(cav[0]) - 1):
                part.add_face((cidx[r][k], cidx[r + 1][k], cidx[r + 1][k + 1], cidx[r][k + 1]),
                              [(0, 0)] * 4, MAT_MOUTH)

    # -- expressions ----------------------------------------------------------------------

    def morph_positions(self, part, shape):
        """Positions of every vertex for one expression, as a list parallel to part.verts."""
        pos = [v.copy() for v in part.verts]
        lids = shape.get("lids", {})
        for sx, sname in ((1, "L"), (-1, "R")):
            for upper in (True, False):
                key = ("u" if upper else "l") + sname
                if key not in lids:
                    continue
                a_edge, slant = lids[key]
                rows = self.lid_points(sx, upper, a_edge, slant)
                flat = [p for r in rows for p in r]
                tag = ("lid_u_" if upper else "lid_l_") + sname
                ids = [i for i, t in enumerate(part.tags) if t == tag]
                for i, p in zip(ids, flat):
                    pos[i] = p
        brows = shape.get("brows")
        if brows:
            for sx, sname in ((1, "L"), (-1, "R")):
                b = brows.get(sname, brows.get("both"))
                if b is None:
                    continue
                rings = self.brow_points(sx, **b)
                flat = [p for r in rings for p in r]
                ids = [i for i, t in enumerate(part.tags) if t == "brow_" + sname]
                for i, p in zip(ids, flat):
                    pos[i] = p
        mouth = shape.get("mouth")
        if mouth:
            m = dict(self.MOUTH_REST)
            m.update(mouth)
            rings, cav = self.mouth_geometry(**m)
            flat = [p for r in rings for p in r]
            ids = [i for i, t in enumerate(part.tags) if t == "lips"]
            for i, p in zip(ids, flat):
                pos[i] = p
            flat = [p for r in cav for p in r]
            ids = [i for i, t in enumerate(part.tags) if t == "cavity"]
            for i, p in zip(ids, flat):
                pos[i] = p
        return pos


OPEN_U, OPEN_L = Figure.LID_OPEN["upper"], Figure.LID_OPEN["lower"]


def lids(u=None, l=None, su=0.0, sl=0.0, only=None):
    out = {}
    for s in ("L", "R"):
        if only and s != only:
            continue
        if u is not None:
            out["u" + s] = (u, su)
        if l is not None:
            out["l" + s] = (l, sl)
    return out


EXPRESSIONS = [
    ("blink", dict(lids=lids(u=-13.0, l=-7.0))),
    ("blink_L", dict(lids=lids(u=-13.0, l=-7.0, only="L"))),
    ("blink_R", dict(lids=lids(u=-13.0, l=-7.0, only="R"))),
    ("eyes_closed", dict(lids=lids(u=-18.0, l=-13.0), brows=dict(both=dict(lift=-0.0008)))),
    ("smile", dict(lids=lids(u=19.0, l=-19.0), brows=dict(both=dict(lift=0.0015)),
                   mouth=dict(w=0.0235, lift=0.0062, top=0.0003, bottom=0.0012))),
    ("anger", dict(lids=lids(u=15.0, l=-25.0, su=-9.0),
                   brows=dict(both=dict(inner_dy=-0.0065, outer_dy=0.0018, inner_dx=0.003, arch=-0.6)),
                   mouth=dict(w=0.0185, lift=-0.0030, press=1.0))),
    ("sorrow", dict(lids=lids(u=15.0, l=-27.0, su=9.0),
                    brows=dict(both=dict(inner_dy=0.0060, outer_dy=-0.0025, arch=-0.4)),
                    mouth=dict(w=0.0190, lift=-0.0050, bottom=0.0004))),
    ("surprise", dict(lids=lids(u=40.0, l=-36.0), brows=dict(both=dict(lift=0.0075, arch=0.6)),
                      mouth=dict(w=0.0140, top=0.0040, bottom=0.0110, pucker=0.0015))),
    ("mouth_a", dict(mouth=dict(w=0.0190, top=0.0030, bottom=0.0135))),
    ("mouth_i", dict(mouth=dict(w=0.0250, top=0.0018, bottom=0.0030, lift=0.0010))),
    ("mouth_u", dict(mouth=dict(w=0.0110, top=0.0022, bottom=0.0040, pucker=0.0055))),
    ("mouth_e", dict(mouth=dict(w=0.0230, top=0.0025, bottom=0.0075))),
    ("mouth_o", dict(mouth=dict(w=0.0145, top=0.0050, bottom=0.0100, pucker=0.0030))),
    ("brows_up", dict(brows=dict(both=dict(lift=0.0070, arch=0.3)))),
    ("brows_down", dict(brows=dict(both=dict(lift=-0.0035, inner_dy=-0.0025)))),
    ("wink_smile", dict(lids=dict(lids(u=-13.0, l=-7.0, only="L"), **lids(u=18.0, l=-20.0, only="R")),
                        mouth=dict(w=0.0230, lift=0.0055, top=0.0002, bottom=0.0008))),
]


# ----------------------------------------------------------------------------------------------
# Poses (local rotations in degrees about the model's axes; see the header for the signs)
# ----------------------------------------------------------------------------------------------

def relaxed_hands(curl=32.0, thumb=16.0):
    """Fingers curl toward the palm, which faces the body: about +Z for the right hand. A hand at
    rest curls each finger a little more than the one before it, index to little finger, and
    tucks the thumb in toward the index finger."""
    out = {}
    for s, sg in (("L", -1), ("R", 1)):
        for f in ("index", "middle", "ring", "pinky"):
            extra = {"index": 0.0, "middle": 5.0, "ring": 10.0, "pinky": 15.0}[f]
            out[f + "_1_" + s] = dict(z=sg * (curl + extra))
            out[f + "_2_" + s] = dict(z=sg * (curl * 1.35 + extra))
        out["thumb_1_" + s] = dict(x=thumb * 2.2, y=-sg * thumb)  # x: down toward the index finger
        out["thumb_2_" + s] = dict(z=sg * thumb * 1.2)
    return out


def pose(hands=None, **bones):
    out = hands if hands is not None else relaxed_hands()
    out.update(bones)
    return out


def held(p, breathe=1.0):
    """A held pose with a slow breath in the chest (two seconds, loops)."""
    frames = []
    for f in range(0, 49, 12):
        q = {k: dict(v) for k, v in p.items()}
        b = breathe * math.sin(2 * math.pi * f / 48.0)
        ch = q.setdefault("chest", {})
        ch["x"] = ch.get("x", 0.0) - 1.2 * b
        frames.append((f, q))
    return frames


def pose_stand():
    return held(pose(
        upper_arm_L=dict(z=-5, x=2), upper_arm_R=dict(z=5, x=2),
        lower_arm_L=dict(x=-10, y=-8), lower_arm_R=dict(x=-10, y=8),
        hand_L=dict(z=-4), hand_R=dict(z=4),
        thigh_L=dict(z=1), thigh_R=dict(z=-1),
    ))


def pose_contrapposto():
    return held(pose(
        hips=dict(z=-6, y=-6, _loc=(-0.025, 0, 0)),
        spine=dict(z=3.5, y=3), chest=dict(z=3.5, y=4, x=-2), neck=dict(z=-1),
        thigh_R=dict(z=5.5, x=-1), shin_R=dict(x=1), foot_R=dict(z=0.5, x=0, y=8),
        thigh_L=dict(z=4.0, x=-12, y=-5), shin_L=dict(x=22), foot_L=dict(x=8, z=2, y=-6),
        upper_arm_L=dict(z=-2, x=10), lower_arm_L=dict(x=-18, y=-10),
        upper_arm_R=dict(z=5, x=-6), lower_arm_R=dict(x=-12, y=10),
        hand_R=dict(z=8),
    ))


def pose_sit():
    """Sitting on the floor, leaning back on her hands, one knee drawn up. Hands that bear her
    weight lie nearly flat, the fingers only softly bent."""
    return held(pose(relaxed_hands(curl=12.0, thumb=10.0),
        hips=dict(x=-18),
        spine=dict(x=4), chest=dict(x=2), neck=dict(x=8),
        thigh_R=dict(x=-70, z=-4, y=-4), shin_R=dict(x=14), foot_R=dict(x=28),
        thigh_L=dict(x=-104, z=6, y=4), shin_L=dict(x=84), foot_L=dict(x=42),
        shoulder_L=dict(z=4), shoulder_R=dict(z=-4),
        upper_arm_L=dict(x=36, z=10, y=-10), lower_arm_L=dict(x=-4, y=-10),
        upper_arm_R=dict(x=36, z=-10, y=10), lower_arm_R=dict(x=-4, y=10),
        hand_L=dict(x=-50, z=-12), hand_R=dict(x=-50, z=12),
    ), breathe=0.6)


def pose_kneel():
    return held(pose(
        hips=dict(x=-4, _loc=(0, 0, -0.05)),
        spine=dict(x=3), chest=dict(x=2),
        thigh_L=dict(x=-22, z=3), shin_L=dict(x=112), foot_L=dict(x=62),
        thigh_R=dict(x=-22, z=-3), shin_R=dict(x=112), foot_R=dict(x=62),
        upper_arm_L=dict(x=-10, z=-4, y=-10), lower_arm_L=dict(x=-24, y=-20),
        upper_arm_R=dict(x=-10, z=4, y=10), lower_arm_R=dict(x=-24, y=20),
        hand_L=dict(x=10), hand_R=dict(x=10),
    ))


def pose_arms_up():
    return held(pose(
        spine=dict(x=-3), chest=dict(x=-4),
        shoulder_L=dict(z=12), shoulder_R=dict(z=-12),
        upper_arm_L=dict(z=140, x=-14), upper_arm_R=dict(z=-140, x=-14),
        lower_arm_L=dict(z=22, x=-6), lower_arm_R=dict(z=-22, x=-6),
        hand_L=dict(z=10, y=20), hand_R=dict(z=-10, y=-20),
        thigh_L=dict(z=1.5), thigh_R=dict(z=-1.5),
    ))


def pose_look_back():
    return held(pose(
        hips=dict(y=12, z=3, _loc=(0.015, 0, 0)),
        spine=dict(y=16, x=-2), chest=dict(y=20, x=-4, z=-2), neck=dict(y=16),
        thigh_L=dict(y=-12, z=-2, x=-6), shin_L=dict(x=10), foot_L=dict(x=4, y=0),
        thigh_R=dict(y=-10, z=-4, x=4), shin_R=dict(x=2),
        upper_arm_L=dict(z=-4, x=14), lower_arm_L=dict(x=-14, y=-10),
        upper_arm_R=dict(z=-6, x=-10), lower_arm_R=dict(x=-38, y=20),
        hand_R=dict(z=6),
    ))


def pose_lie():
    return held(pose(
        hips=dict(x=-90, _loc=(0, 0, 0.42)),
        spine=dict(x=-2), chest=dict(x=-3), neck=dict(x=12),
        thigh_L=dict(x=-58, z=4, y=-4), shin_L=dict(x=112), foot_L=dict(x=30),
        thigh_R=dict(x=-4, z=-3), shin_R=dict(x=6), foot_R=dict(x=38),
        shoulder_R=dict(z=-10),
        upper_arm_R=dict(z=-150, x=-7), lower_arm_R=dict(z=-45, x=-3),
        hand_R=dict(z=-15),
        upper_arm_L=dict(z=26, x=12), lower_arm_L=dict(z=12, x=-4), hand_L=dict(z=6),
    ), breathe=1.4)


def pose_walk():
    frames = []
    n = 32
    for f in range(0, n + 1, 2):
        ph = 2 * math.pi * f / n
        q = relaxed_hands(curl=26)
        for s, off, sg in (("L", 0.0, 1), ("R", math.pi, -1)):
            p = ph + off
            thigh = -21 * math.cos(p) - 3
            swing = math.exp(-(((p % (2 * math.pi)) - 1.30 * math.pi) / (0.32 * math.pi)) ** 2)
            knee = 6 + 8 * math.exp(-(((p % (2 * math.pi)) - 0.15 * math.pi) / (0.2 * math.pi)) ** 2) + 58 * swing
            foot = -8 * math.cos(p) + 18 * math.exp(-(((p % (2 * math.pi)) - 0.92 * math.pi) / (0.16 * math.pi)) ** 2) - 10 * swing
            q["thigh_" + s] = dict(x=thigh, z=sg * 1.5)
            q["shin_" + s] = dict(x=knee)
            q["foot_" + s] = dict(x=foot)
            q["upper_arm_" + s] = dict(x=16 * math.cos(p) + 2, z=-sg * 5)
            q["lower_arm_" + s] = dict(x=-14 - 8 * max(0.0, -math.cos(p)), y=-sg * 8)
        q["hips"] = dict(y=-6 * math.cos(ph), z=2.5 * math.sin(2 * ph + math.pi / 2) * 0,
                         x=2)
        q["spine"] = dict(y=4 * math.cos(ph))
        q["chest"] = dict(y=6 * math.cos(ph), x=-2)
        q["neck"] = dict(y=-3 * math.cos(ph))
        frames.append((f, q))
    return frames


POSE_BUILDERS = {
    "stand": pose_stand, "contrapposto": pose_contrapposto, "sit": pose_sit, "walk": pose_walk,
    "kneel": pose_kneel, "arms_up": pose_arms_up, "look_back": pose_look_back, "lie": pose_lie,
}


# ----------------------------------------------------------------------------------------------
# Forward kinematics, to stand every pose on the floor
# ----------------------------------------------------------------------------------------------

def bone_order(fig):
    order = []
    def visit(b):
        order.append(b)
        for c, p in fig.parents.items():
            if p == b:
                visit(c)
    visit("hips")
    return order


def posed_matrices(fig, q, loc=V(0, 0, 0)):
    mats = {}
    for b in bone_order(fig):
        turn = q.get(b, {})
        rot = qeuler(turn.get("x", 0.0), turn.get("y", 0.0), turn.get("z", 0.0)).to_matrix().to_4x4()
        p = fig.parents[b]
        if p is None:
            mats[b] = Matrix.Translation(fig.joints[b] + loc) @ rot
        else:
            mats[b] = mats[p] @ Matrix.Translation(fig.joints[b] - fig.joints[p]) @ rot
    return mats


def lowest_point(fig, part, q, loc):
    mats = posed_matrices(fig, q, loc)
    low = 1e9
    for i in range(0, len(part.verts), 3):
        p = part.verts[i]
        acc = V(0, 0, 0)
        for b, w in part.weights[i].items():
            acc += w * (mats[b] @ (p - fig.joints[b]))
        low = min(low, acc.y)
    return low


# ----------------------------------------------------------------------------------------------
# Blender objects
# ----------------------------------------------------------------------------------------------

def clear_scene():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)
    for coll in (bpy.data.meshes, bpy.data.armatures, bpy.data.actions, bpy.data.materials,
                 bpy.data.images, bpy.data.cameras, bpy.data.lights):
        for item in list(coll):
            coll.remove(item)
    sc = bpy.context.scene
    sc.render.fps = FPS
    sc.frame_start = 0
    sc.frame_end = 48


def make_wood_image(name, light, dark, seed):
    rng = numpy.random.default_rng(seed)
    n = 512

    def noise(cells, amp):
        g = rng.standard_normal((cells, cells))
        idx = numpy.arange(n) * cells / n
        i0 = numpy.floor(idx).astype(int)
        f = idx - i0
        f = f * f * (3 - 2 * f)
        i1 = (i0 + 1) % cells
        a = g[i0][:, i0] * (1 - f)[None, :] + g[i0][:, i1] * f[None, :]
        b = g[i1][:, i0] * (1 - f)[None, :] + g[i1][:, i1] * f[None, :]
        return amp * (a * (1 - f)[:, None] + b * f[:, None])

    # Long grain: bands across u only, gently warped, plus fine streaks that also run along v.
    warp = noise(4, 1.0) + noise(8, 0.35)
    u = numpy.arange(n)[None, :] / n
    v = numpy.arange(n)[:, None] / n
    rings = (7 * u + 0.22 * warp + 0.05 * numpy.sin(2 * math.pi * v)) % 1.0
    band = numpy.exp(-((rings - 0.5) / 0.16) ** 2)
    cells = 128
    g = rng.standard_normal(cells)
    x = numpy.arange(n) * cells / n
    i0 = numpy.floor(x).astype(int)
    f = x - i0
    streak = g[i0] * (1 - f) + g[(i0 + 1) % cells] * f
    t = numpy.clip(0.32 * band + 0.08 * streak[None, :] + 0.30, 0, 1)
    lc = numpy.array(light)
    dc = numpy.array(dark)
    rgb = lc[None, None, :] * (1 - t[..., None]) + dc[None, None, :] * t[..., None]
    rgba = numpy.concatenate([rgb, numpy.ones((n, n, 1))], axis=2).astype(numpy.float32)
    img = bpy.data.images.new(name, n, n, alpha=False)
    img.pixels.foreach_set(rgba.ravel())
    path = os.path.join(bpy.app.tempdir or "/tmp", name + ".jpg")
    img.filepath_raw = path
    img.file_format = "JPEG"
    bpy.context.scene.render.image_settings.quality = 88
    img.save()
    bpy.data.images.remove(img)
    img = bpy.data.images.load(path)
    img.name = name
    img.pack()
    return img


def make_material(name, color, roughness, metallic=0.0, image=None, double_sided=False):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    m.use_backface_culling = not double_sided
    bsdf = m.node_tree.nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (*color, 1.0)
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    if "Specular" in bsdf.inputs:
        bsdf.inputs["Specular"].default_value = 0.5
    if image is not None:
        tex = m.node_tree.nodes.new("ShaderNodeTexImage")
        tex.image = image
        m.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    m.diffuse_color = (*color, 1.0)
    return m


def make_armature(fig, root):
    arm = bpy.data.armatures.new("armature")
    obj = bpy.data.objects.new("armature", arm)
    bpy.context.scene.collection.objects.link(obj)
    obj.parent = root
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    for b in bone_order(fig):
        eb = arm.edit_bones.new(b)
        h = to_bl(fig.joints[b])
        eb.head = h
        eb.tail = h + Vector((0, 0, 0.03 if "_1_" in b or "_2_" in b or "eye" in b else 0.06))
        eb.roll = 0.0
        eb.use_deform = True
    for b in bone_order(fig):
        p = fig.parents[b]
        if p:
            arm.edit_bones[b].parent = arm.edit_bones[p]
            arm.edit_bones[b].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in obj.pose.bones:
        pb.rotation_mode = "QUATERNION"
    return obj


def make_mesh_object(name, part, arm_obj, materials, smooth=True, uv=True):
    me = bpy.data.meshes.new(name)
    me.from_pydata([tuple(to_bl(v)) for v in part.verts], [], [list(f) for f in part.faces])
    # Per-face data goes on while polygons still match the part's faces one to one.
    for poly, mi in zip(me.polygons, part.face_mats):
        poly.use_smooth = smooth
        poly.material_index = mi
    if uv:
        layer = me.uv_layers.new(name="UVMap")
        for poly, uvs in zip(me.polygons, part.face_uvs):
            for li, uvv in zip(poly.loop_indices, uvs):
                layer.data[li].uv = uvv
    for m in materials:
        me.materials.append(m)
    me.validate(clean_customdata=False)
    # Face winding is made consistent outward afterwards; bmesh carries the UVs along.
    bm = bmesh.new()
    bm.from_mesh(me)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(me)
    bm.free()
    obj = bpy.data.objects.new(name, me)
    bpy.context.scene.collection.objects.link(obj)
    obj.parent = arm_obj
    groups = {}
    for i, w in enumerate(part.weights):
        for b, val in w.items():
            groups.setdefault(b, {}).setdefault(round(val, 4), []).append(i)
    for b, by_w in groups.items():
        vg = obj.vertex_groups.get(b) or obj.vertex_groups.new(name=b)
        for val, ids in by_w.items():
            vg.add(ids, val, "REPLACE")
    mod = obj.modifiers.new("armature", "ARMATURE")
    mod.object = arm_obj
    return obj


def add_shape_keys(obj, fig, part):
    obj.shape_key_add(name="Basis", from_mix=False)
    for name, shape in EXPRESSIONS:
        pos = fig.morph_positions(part, shape)
        sk = obj.shape_key_add(name=MORPH_PREFIX + name, from_mix=False)
        co = numpy.array([tuple(to_bl(p)) for p in pos], dtype=numpy.float32).ravel()
        sk.data.foreach_set("co", co)


def make_eyeballs(fig, arm_obj, mats):
    hs = fig.P["head"]
    objs = []
    for side, sx in (("L", 1), ("R", -1)):
        c = fig.eye_centre(sx)
        r = 0.0122 * hs
        part = Part()
        nu, nv = 20, 14
        iris, pupil = math.radians(44), math.radians(19)
        # Poles along +Z, so the iris and pupil are rings of faces around the pole.
        rows = []
        for jv in range(nv + 1):
            ph = math.pi * jv / nv
            row = []
            for iu in range(nu if 0 < jv < nv else 1):
                th = 2 * math.pi * iu / nu
                p = c + V(r * math.sin(ph) * math.cos(th), r * math.sin(ph) * math.sin(th), r * math.cos(ph))
                row.append(part.add_vert(p, {"eye_" + side: 1.0}))
            rows.append((ph, row))
        for jv in range(nv):
            ph0, a = rows[jv]
            ph1, b = rows[jv + 1]
            mid = (ph0 + ph1) / 2
            mat = 2 if mid < pupil else (1 if mid < iris else 0)
            for iu in range(nu):
                i2 = (iu + 1) % nu
                if len(a) == 1:
                    part.add_face((a[0], b[iu], b[i2]), [(0, 0)] * 3, mat)
                elif len(b) == 1:
                    part.add_face((a[iu], b[0], a[i2]), [(0, 0)] * 3, mat)
                else:
                    part.add_face((a[iu], b[iu], b[i2], a[i2]), [(0, 0)] * 4, mat)
        # Flatten the pupil region a touch so the iris reads as a lens under the cornea.
        obj = make_mesh_object("eyeball_" + side, part, arm_obj, mats, uv=False)
        objs.append(obj)
    return objs


def animate(fig, arm_obj, parts):
    ad = arm_obj.animation_data_create()
    for name in POSES:
        frames = POSE_BUILDERS[name]()
        act = bpy.data.actions.new(name)
        act.use_fake_user = True
        ad.action = act
        for f, q in frames:
            loc = V(*q.get("hips", {}).get("_loc", (0, 0, 0)))
            low = min(lowest_point(fig, p, q, loc) for p in parts)
            loc = loc - V(0, low, 0)
            for pb in arm_obj.pose.bones:
                turn = q.get(pb.name, {})
                pb.rotation_quaternion = qeuler(turn.get("x", 0.0), turn.get("y", 0.0), turn.get("z", 0.0))
                pb.location = (0, 0, 0)
                if pb.name == "hips":
                    pb.location = tuple(loc)
                pb.keyframe_insert("rotation_quaternion", frame=f, group=pb.name)
                if pb.name == "hips":
                    pb.keyframe_insert("location", frame=f, group=pb.name)
        for fc in act.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = "BEZIER" if name == "walk" else "LINEAR"
        ad.action = None
        track = ad.nla_tracks.new()
        track.name = name
        strip = track.strips.new(name, int(act.frame_range[0]), act)
        strip.name = name
        track.mute = False
    for pb in arm_obj.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)


def export_glb(path, animations=True):
    props = {p.identifier for p in bpy.ops.export_scene.gltf.get_rna_type().properties}
    kw = dict(filepath=path, export_format="GLB", export_yup=True, export_apply=False,
              export_texcoords=True, export_normals=True, export_tangents=False,
              export_materials="EXPORT", export_colors=False, export_cameras=False,
              export_lights=False, export_skins=True, export_all_influences=False,
              export_morph=True, export_morph_normal=True, export_morph_tangent=False,
              export_animations=animations, export_frame_range=False, export_force_sampling=True,
              export_nla_strips=True, export_def_bones=False, export_current_frame=False,
              export_image_format="AUTO", export_optimize_animation_size=True,
              export_extras=False, export_reset_pose_bones=True, use_selection=False,
              export_anim_single_armature=True)
    kw = {k: v for k, v in kw.items() if k in props}
    bpy.ops.export_scene.gltf(**kw)


# ----------------------------------------------------------------------------------------------
# Models
# ----------------------------------------------------------------------------------------------

MODELS = {
    "mannequin_wood": dict(H=0.985, W=1.03, D=1.03, G=1.04, head=1.06, hand=1.02, foot=1.0,
                           neck_extra=0.0, neck_r=1.05, shoulder_w=0.172, hip_w=0.088,
                           bust=0.026, seat=0.020, style="wood"),
    "mannequin_porcelain": dict(H=1.03, W=0.94, D=0.95, G=0.93, head=0.98, hand=0.98, foot=0.98,
                                neck_extra=0.008, neck_r=0.92, shoulder_w=0.165, hip_w=0.084,
                                bust=0.030, seat=0.022, style="porcelain"),
}


def model_materials(style):
    if style == "wood":
        img = make_wood_image("wood_grain", (0.80, 0.58, 0.36), (0.55, 0.34, 0.18), 7)
        img2 = make_wood_image("wood_grain_dark", (0.58, 0.37, 0.21), (0.38, 0.22, 0.11), 11)
        body = make_material("wood_body", (0.75, 0.53, 0.32), 0.55, image=img)
        joint = make_material("wood_joint", (0.55, 0.35, 0.19), 0.45, image=img2)
        accent = make_material("wood_stain", (0.30, 0.16, 0.08), 0.5)
        mouth = make_material("mouth_inner", (0.12, 0.05, 0.04), 0.7)
        iris = (0.20, 0.11, 0.05)
    else:
        body = make_material("porcelain_body", (0.80, 0.75, 0.71), 0.28)
        joint = make_material("porcelain_joint", (0.76, 0.69, 0.66), 0.28)
        accent = make_material("porcelain_rose", (0.72, 0.38, 0.40), 0.35)
        mouth = make_material("mouth_inner", (0.25, 0.07, 0.08), 0.6)
        iris = (0.22, 0.35, 0.50)
    eye_white = make_material("eye_white", (0.92, 0.91, 0.89), 0.15)
    eye_iris = make_material("eye_iris", iris, 0.2)
    eye_pupil = make_material("eye_pupil", (0.02, 0.02, 0.02), 0.1)
    brow = accent
    if style == "porcelain":
        brow = make_material("porcelain_brow", (0.36, 0.24, 0.18), 0.5)
    if style == "wood":
        hair = make_material("wood_hair", (0.20, 0.105, 0.05), 0.42)
    else:
        hair = make_material("porcelain_hair", (0.20, 0.12, 0.08), 0.30)
    return [body, joint, accent, mouth], [eye_white, eye_iris, eye_pupil], brow, hair


def build_model(name, P, outdir):
    clear_scene()
    fig = Figure(P)
    root = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(root)
    arm = make_armature(fig, root)
    body_mats, eye_mats, brow, hair = model_materials(P["style"])
    part, rest = fig.build_body()
    textured = P["style"] == "wood"
    if brow is not body_mats[MAT_ACCENT]:
        # Brows get their own darker material on the porcelain figure.
        body_mats = body_mats + [brow]
        for fi, f in enumerate(part.faces):
            if part.face_mats[fi] == MAT_ACCENT and part.tags[f[0]] and part.tags[f[0]].startswith("brow"):
                part.face_mats[fi] = 4
    print("vertices: face part %d, figure part %d" % (len(part.verts), len(rest.verts)))
    body = make_mesh_object("body", part, arm, body_mats, uv=textured)
    add_shape_keys(body, fig, part)
    make_mesh_object("figure", rest, arm, body_mats[:2] + [hair], uv=textured)
    make_eyeballs(fig, arm, eye_mats)
    animate(fig, arm, [part, rest])
    path = os.path.join(outdir, name + ".glb")
    export_glb(path)
    with open(os.path.join(outdir, name + ".xml"), "w") as f:
        f.write("<girl>\n")
        for p in POSES:
            f.write('  <pose type="poser" value="%s"/>\n' % p)
        f.write("</girl>\n")
    print("wrote", path, os.path.getsize(path))
    return fig, part


def build_skirt(fig, outdir):
    clear_scene()
    root = bpy.data.objects.new("outfit_skirt", None)
    bpy.context.scene.collection.objects.link(root)
    arm = make_armature(fig, root)
    H = fig.P["H"]
    mat = make_material("skirt_cloth", (0.55, 0.10, 0.14), 0.8, double_sided=True)
    part = Part()
    rings, segs = 20, 40
    y_top, y_hem = 1.035 * H, 0.50 * H
    idx = []
    prev_a = prev_b = 0.0
    for r in range(rings):
        t = r / (rings - 1)
        y = y_top + (y_hem - y_top) * t
        row = []
        hw, hd, c, n = fig.torso_ring(max(y, 0.80 * H))
        a = max(hw + 0.010, prev_a) + 0.11 * t ** 1.4
        b = max(hd + 0.030, prev_b) + 0.09 * t ** 1.4
        if r == 0:
            a, b = hw + 0.006, hd + 0.010
        prev_a, prev_b = a - 0.11 * t ** 1.4, b - 0.09 * t ** 1.4
        for s in range(segs):
            ang = 2 * math.pi * s / segs + math.pi / 2
            fold = 1.0 + 0.045 * t ** 1.5 * math.sin(9 * ang)
            x = a * fold * math.cos(ang)
            z = c + b * fold * math.sin(ang)
            side = max(0.0, min(1.0, 0.5 + x / (2 * a)))
            # Below the hip joints (a third of the way down) the front follows the thighs almost
            # wholly, so a raised knee lifts the cloth over the thigh instead of leaving a blend of
            # hips and thigh inside it; the back stays with the hips and falls behind her when she
            # sits. Above the joints everything stays with the hips.
            front = smoothstep(-0.35, 0.75, math.sin(ang))
            share = smoothstep(0.22, 0.55, t) * (0.12 + 0.83 * front)
            # Over a thigh the cloth follows that thigh alone (a blend with the other one would sink
            # it into a thigh raised higher); only the middle between the legs is shared.
            lean = smoothstep(0.25, 0.75, side)
            wl = share * lean
            wr = share * (1 - lean)
            w = {"hips": 1 - wl - wr}
            if wl > 1e-3:
                w["thigh_L"] = wl
            if wr > 1e-3:
                w["thigh_R"] = wr
            row.append(part.add_vert(V(x, y, z), w))
        idx.append(row)
    for r in range(rings - 1):
        for s in range(segs):
            s2 = (s + 1) % segs
            part.add_face((idx[r][s], idx[r][s2], idx[r + 1][s2], idx[r + 1][s]),
                          [(s / segs, r / rings), ((s + 1) / segs, r / rings),
                           ((s + 1) / segs, (r + 1) / rings), (s / segs, (r + 1) / rings)], 0)
    make_mesh_object("skirt", part, arm, [mat])
    path = os.path.join(outdir, "outfit_skirt.glb")
    export_glb(path, animations=False)
    print("wrote", path, os.path.getsize(path))


def build_top(fig, outdir):
    clear_scene()
    root = bpy.data.objects.new("outfit_top", None)
    bpy.context.scene.collection.objects.link(root)
    arm = make_armature(fig, root)
    H = fig.P["H"]
    mat = make_material("top_cloth", (0.92, 0.90, 0.86), 0.85, double_sided=True)
    part = Part()
    v0 = (1.00 - 0.79) / (1.41 - 0.79)
    v1 = (1.392 - 0.79) / (1.41 - 0.79)
    nu, nv = 56, 34
    rows = []
    for j in range(nv + 1):
        v = v0 + (v1 - v0) * j / nv
        row = []
        for i in range(nu):
            u = i / nu
            p = fig.torso_point(u, v, offset=0.0045)
            row.append(part.add_vert(p, fig.torso_weights(p)))
        rows.append(row)
    for j in range(nv):
        for i in range(nu):
            i2 = (i + 1) % nu
            part.add_face((rows[j][i], rows[j][i2], rows[j + 1][i2], rows[j + 1][i]),
                          [(i / nu, j / nv), ((i + 1) / nu, j / nv), ((i + 1) / nu, (j + 1) / nv),
                           (i / nu, (j + 1) / nv)], 0)
    make_mesh_object("top", part, arm, [mat])
    path = os.path.join(outdir, "outfit_top.glb")
    export_glb(path, animations=False)
    print("wrote", path, os.path.getsize(path))


# ----------------------------------------------------------------------------------------------
# Verification: re-import every file, list what the studio will look for, render previews
# ----------------------------------------------------------------------------------------------

def report_import(path):
    clear_scene()
    bpy.ops.import_scene.gltf(filepath=path)
    arm = next((o for o in bpy.data.objects if o.type == "ARMATURE"), None)
    roots = [o.name for o in bpy.data.objects if o.parent is None]
    print("IMPORT", os.path.basename(path))
    print("  roots:", roots)
    print("  meshes:", sorted(o.name for o in bpy.data.objects if o.type == "MESH"))
    if arm:
        print("  joints:", [b.name for b in arm.data.bones])
    for o in bpy.data.objects:
        if o.type == "MESH" and o.data.shape_keys:
            print("  morphs on %s:" % o.name, [k.name for k in o.data.shape_keys.key_blocks[1:]])
    print("  actions:", sorted(a.name for a in bpy.data.actions))
    print("  materials:", sorted(m.name for m in bpy.data.materials))
    return arm


def setup_render(w, h):
    sc = bpy.context.scene
    try:
        sc.render.engine = "BLENDER_EEVEE"
        sc.eevee.use_soft_shadows = True
        sc.eevee.taa_render_samples = 8
        sc.eevee.use_gtao = True
        sc.eevee.shadow_cube_size = "1024"
        sc.eevee.shadow_cascade_size = "2048"
    except Exception:
        sc.render.engine = "BLENDER_WORKBENCH"
    sc.render.resolution_x, sc.render.resolution_y = w, h
    sc.render.resolution_percentage = 100
    sc.render.film_transparent = False
    sc.view_settings.view_transform = "Filmic"
    sc.view_settings.look = "Medium High Contrast"
    world = bpy.data.worlds.new("preview") if not sc.world else sc.world
    sc.world = world
    world.use_nodes = True
    bg = world.node_tree.nodes.get("Background")
    bg.inputs[0].default_value = (0.30, 0.31, 0.33, 1)
    bg.inputs[1].default_value = 0.9
    # Floor, key and fill lights.
    bpy.ops.mesh.primitive_plane_add(size=8, location=(0, 0, 0))
    floor = bpy.context.active_object
    fm = bpy.data.materials.new("floor")
    fm.diffuse_color = (0.45, 0.45, 0.47, 1)
    fm.use_nodes = True
    fm.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.16, 0.16, 0.17, 1)
    floor.data.materials.append(fm)
    key = bpy.data.objects.new("key", bpy.data.lights.new("key", "SUN"))
    key.data.energy = 2.4
    key.data.angle = math.radians(8)
    key.rotation_euler = (math.radians(50), 0, math.radians(-35))
    sc.collection.objects.link(key)
    fill = bpy.data.objects.new("fill", bpy.data.lights.new("fill", "SUN"))
    fill.data.energy = 1.0
    fill.data.use_shadow = False
    fill.rotation_euler = (math.radians(70), 0, math.radians(140))
    sc.collection.objects.link(fill)
    cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
    sc.collection.objects.link(cam)
    sc.camera = cam
    return cam


def posed_bounds():
    dg = bpy.context.evaluated_depsgraph_get()
    lo = Vector((1e9, 1e9, 1e9))
    hi = -lo
    for o in bpy.data.objects:
        if o.type != "MESH" or not o.name.startswith(("body", "figure")):
            continue
        ev = o.evaluated_get(dg)
        me = ev.to_mesh()
        for v in list(me.vertices)[::7]:
            p = ev.matrix_world @ v.co
            lo = Vector(map(min, lo, p))
            hi = Vector(map(max, hi, p))
        ev.to_mesh_clear()
    return lo, hi


def aim(cam, view, lo, hi, margin=1.10, target=None, scale=None):
    """An orthographic camera looking along a named direction, framing the box lo..hi."""
    dirs = {"front": Vector((0, -1, 0)), "side": Vector((1, 0, 0)), "back": Vector((0, 1, 0)),
            "top": Vector((0, -0.35, 1)).normalized()}
    d = dirs[view]
    c = (lo + hi) / 2 if target is None else target
    cam.data.type = "ORTHO"
    cam.rotation_euler = (-d).to_track_quat("-Z", "Y").to_euler()
    cam.location = c + d * 6
    rot = cam.rotation_euler.to_matrix()
    right, up = rot.col[0], rot.col[1]
    corners = [Vector((x, y, z)) for x in (lo.x, hi.x) for y in (lo.y, hi.y) for z in (lo.z, hi.z)]
    w = max(abs((p - c).dot(right)) for p in corners) * 2
    h = max(abs((p - c).dot(up)) for p in corners) * 2
    sc = bpy.context.scene
    aspect = sc.render.resolution_x / sc.render.resolution_y
    # Blender's ortho scale spans the larger image side.
    need = max(w, h * aspect) if aspect >= 1 else max(w / aspect, h)
    cam.data.ortho_scale = scale or need * margin
    cam.data.clip_end = 20


def hero(cam, lo, hi):
    """A three-quarter view from a little above, in perspective."""
    c = (lo + hi) / 2
    size = (hi - lo).length
    cam.data.type = "PERSP"
    cam.data.lens = 60
    d = Vector((0.55, -0.8, 0.22)).normalized()
    cam.location = c + d * (size * 2.1 + 0.5)
    cam.rotation_euler = (-d).to_track_quat("-Z", "Y").to_euler()
    cam.data.clip_end = 40


def set_clip(arm, clip, frame=0):
    act = next((a for a in bpy.data.actions if a.name == clip or a.name.startswith(clip + "_")), None)
    if act is None:
        print("  MISSING action", clip)
        return
    ad = arm.animation_data_create()
    for t in ad.nla_tracks:
        t.mute = True
    ad.action = act
    bpy.context.scene.frame_set(frame)


def set_face(name, value=1.0):
    for o in bpy.data.objects:
        if o.type == "MESH" and o.data.shape_keys:
            for k in o.data.shape_keys.key_blocks[1:]:
                k.value = value if k.name == MORPH_PREFIX + name else 0.0


def render_to(path):
    bpy.context.scene.render.filepath = path
    bpy.ops.render.render(write_still=True)


def previews(outdir, docdir, tmp):
    os.makedirs(docdir, exist_ok=True)
    os.makedirs(tmp, exist_ok=True)
    for name in MODELS:
        arm = report_import(os.path.join(outdir, name + ".glb"))
        cam = setup_render(200, 300)
        for clip in POSES:
            set_clip(arm, clip, 12 if clip == "walk" else 0)
            set_face("blink", 0.0)
            lo, hi = posed_bounds()
            lo.z = min(lo.z, 0.0)
            for view in (("top", "side", "back") if clip == "lie" else ("front", "side", "back")):
                aim(cam, view, lo, hi)
                render_to(os.path.join(tmp, "%s_%s_%s.png" % (name, clip, view)))
        # Expressions, close up.
        setup_render(180, 180)
        cam = bpy.context.scene.camera
        set_clip(arm, "stand", 0)
        head = arm.matrix_world @ arm.pose.bones["head"].head
        faces = ["neutral"] + [n for n, _ in EXPRESSIONS]
        for face in faces:
            set_face(face, 1.0)
            aim(cam, "front", head, head, target=head + Vector((0, 0, 0.085)), scale=0.24)
            render_to(os.path.join(tmp, "%s_face_%s.png" % (name, face)))
        set_face("neutral")
        sc = bpy.context.scene
        sc.render.resolution_x, sc.render.resolution_y = 360, 480
        for clip, face in (("contrapposto", "smile"), ("sit", "neutral"), ("lie", "eyes_closed")):
            set_clip(arm, clip, 0)
            set_face(face, 1.0)
            lo, hi = posed_bounds()
            hero(cam, lo, hi)
            render_to(os.path.join(tmp, "%s_hero_%s.png" % (name, clip)))
        set_face("neutral")
    for path in ("outfit_skirt.glb", "outfit_top.glb"):
        report_import(os.path.join(outdir, path))
    # The outfits on the first figure, following her clips by joint name.
    arm = report_import(os.path.join(outdir, "mannequin_wood.glb"))
    arms = [arm]
    for path in ("outfit_skirt.glb", "outfit_top.glb"):
        before = set(bpy.data.objects)
        bpy.ops.import_scene.gltf(filepath=os.path.join(outdir, path))
        arms += [o for o in set(bpy.data.objects) - before if o.type == "ARMATURE"]
    cam = setup_render(200, 300)
    for clip in ("stand", "walk", "sit"):
        for a in arms:
            set_clip(a, clip, 12 if clip == "walk" else 0)
        lo, hi = posed_bounds()
        for view in ("front", "side"):
            aim(cam, view, lo, hi)
            render_to(os.path.join(tmp, "outfit_%s_%s.png" % (clip, view)))


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    outdir = argv[0] if argv else "assets/models"
    if "--preview" in argv:
        i = argv.index("--preview")
        previews(outdir, argv[i + 1], argv[i + 2] if len(argv) > i + 2 else "/tmp/lumetta_previews")
        return
    os.makedirs(outdir, exist_ok=True)
    figs = {}
    for name, P in MODELS.items():
        figs[name] = build_model(name, P, outdir)
    # Outfits are cut for the first figure's skeleton; the studio binds them by joint name.
    fig = figs["mannequin_wood"][0]
    build_skirt(fig, outdir)
    build_top(fig, outdir)


if __name__ == "__main__":
    main()
