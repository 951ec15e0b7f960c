#!/usr/bin/python3
"""The middle of a vertex selection, written from the description of the joint centring with numpy.

Makes seeded cases of one or two meshes (rings of vertices stacked into tubes, with jittered
radii, some quads split by a diagonal) and a vertex selection on each (a whole ring, a ring with
the vertices crowded on one side, scattered vertices, a few lone ones), and prints for each case:

  case
  mesh <number of selected vertices>
  sel <vertex index> <x> <y> <z> <w>     one per selected vertex, ascending indices, float32 values
  adj <vertex index> <neighbour> ...     one per vertex of the mesh
  centre <x> <y> <z>

The centre: the plain mean of x/w, y/w, z/w below four points; from four on, the points are
projected on their least-squares plane (numpy.linalg.svd of the centred points), each selected
vertex is linked to the selected vertices found by a breadth-first search of at most five rings
through unselected vertices (the first ring reaching two of them), and the centre is
(sum of the isolated projected points + (n - k) * wire centre) / n, the wire centre being the
length-weighted mean of the links' midpoints (the origin when the wire has no length).
"""
import sys

import numpy as np

RINGS = 5


def tube(rng, rings, segments, radius, height, offset, diagonals):
    """Vertices (float32, w = 1) and adjacency of a tube of `rings` rings of `segments` vertices."""
    count = rings * segments
    positions = np.zeros((count, 4), dtype=np.float32)
    for r in range(rings):
        for s in range(segments):
            angle = 2.0 * np.pi * s / segments
            rad = radius * (1.0 + 0.05 * rng.standard_normal())
            positions[r * segments + s] = (offset[0] + rad * np.cos(angle), offset[1] + height * r,
                                           offset[2] + rad * np.sin(angle), 1.0)
    adjacency = [[] for _ in range(count)]

    def link(a, b):
        adjacency[a].append(b)
        adjacency[b].append(a)

    for r in range(rings):
        for s in range(segments):
            v = r * segments + s
            link(v, r * segments + (s + 1) % segments)
            if r + 1 < rings:
                link(v, (r + 1) * segments + s)
                if diagonals and (s % 2 == 0):
                    link(v, (r + 1) * segments + (s + 1) % segments)
    return positions, adjacency


def select(rng, rings, segments, kind):
    ring = int(rng.integers(0, rings))
    base = ring * segments
    if kind == 'ring':
        return [base + s for s in range(segments)]
    if kind == 'crowded':
        # Every vertex on one half of the ring, every third on the other.
        return [base + s for s in range(segments) if s < segments // 2 or s % 3 == 0]
    if kind == 'scattered':
        size = int(rng.integers(4, 12))
        return sorted(set(int(v) for v in rng.integers(0, rings * segments, size)))
    if kind == 'lone':
        size = int(rng.integers(1, 4))
        return sorted(set(int(v) for v in rng.integers(0, rings * segments, size)))
    raise ValueError(kind)


def selected_neighbours(selected, adjacency):
    chosen = set(selected)
    result = []
    for start in selected:
        frontier = [start]
        visited = set()
        links = set()
        for _ in range(RINGS):
            found = set()
            following = set()
            for f in frontier:
                for n in adjacency[f]:
                    if n in chosen:
                        found.add(n)
                    else:
                        following.add(n)
            if len(found) >= 2:
                links = found
                break
            visited |= set(frontier)
            frontier = [v for v in following if v not in visited]
        result.append(links)
    return result


def centre(meshes):
    points = [p.astype(np.float64) for mesh in meshes for p in mesh['points']]
    n = len(points)
    if n < 4:
        return sum(p[:3] / p[3] for p in points) / n
    xyz = np.array([p[:3] for p in points])
    middle = xyz.mean(axis=0)
    _, _, vt = np.linalg.svd(xyz - middle)
    normal = vt[-1]
    d = -normal.dot(middle)
    length = 0.0
    weighted = np.zeros(3)
    isolated = np.zeros(3)
    k = 0
    for mesh in meshes:
        projected = {}
        for v, p in zip(mesh['selected'], mesh['points']):
            q = p[:3].astype(np.float64)
            projected[v] = q - normal * (normal.dot(q) + d)
        for v, links in zip(mesh['selected'], mesh['links']):
            if not links:
                k += 1
                isolated += projected[v]
                continue
            for u in links:
                segment = np.linalg.norm(projected[v] - projected[u])
                length += segment
                weighted += segment * (projected[v] + projected[u]) / 2.0
    wire = np.zeros(3) if abs(length) < 1e-5 else weighted / length
    return (isolated + (n - k) * wire) / n


def main():
    rng = np.random.default_rng(20261216)
    kinds = ['ring', 'crowded', 'scattered', 'lone']
    out = sys.stdout
    for case in range(60):
        meshes = []
        for m in range(1 + case % 2):
            rings = int(rng.integers(3, 8))
            segments = int(rng.integers(6, 24))
            offset = rng.uniform(-3.0, 3.0, 3) + np.array([4.0 * m, 0.0, 0.0])
            positions, adjacency = tube(rng, rings, segments, rng.uniform(0.5, 2.0), rng.uniform(0.2, 1.0),
                                        offset, case % 3 == 0)
            kind = kinds[(case // 2 + m) % len(kinds)]
            selected = select(rng, rings, segments, kind)
            if kind == 'lone':
                # Lone points carry a homogeneous w other than 1 (only the plain mean reads it).
                positions[selected, :] *= np.float32(rng.uniform(0.5, 2.0))
            meshes.append({'selected': selected, 'points': [positions[v] for v in selected],
                           'adjacency': adjacency})
        total = sum(len(mesh['selected']) for mesh in meshes)
        if total >= 4:
            for mesh in meshes:
                for p in mesh['points']:
                    p /= p[3]
        for mesh in meshes:
            mesh['links'] = selected_neighbours(mesh['selected'], mesh['adjacency'])
        c = centre(meshes)
        out.write('case\n')
        for mesh in meshes:
            out.write('mesh %d\n' % len(mesh['selected']))
            for v, p in zip(mesh['selected'], mesh['points']):
                out.write('sel %d %s\n' % (v, ' '.join(repr(float(x)) for x in p)))
            for v, links in enumerate(mesh['adjacency']):
                out.write('adj %d %s\n' % (v, ' '.join(str(u) for u in links)))
        out.write('centre %r %r %r\n' % (float(c[0]), float(c[1]), float(c[2])))


if __name__ == '__main__':
    main()
