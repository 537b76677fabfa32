#!/usr/bin/env python3
"""Random flow graphs with their dominators, dominance frontiers and
post-dominators as networkx computes them.

Usage: graph_oracle.py OUTPUT

Each graph is written as lines:
  g <nodes> <post>        a graph; post = 1 when post-dominators follow
  a <u> <v> <u> <v> ...   its arcs in creation order (no arc enters node 0)
  i <n> <d> ...           immediate dominator of every reachable node but 0
  f <n> <y> <y> ...       the dominance frontier of a reachable node (one
                          line per node with a non-empty frontier)
  p <n> <d> ...           immediate post-dominator of every reachable node,
                          with the stop node <nodes> made as the compiler
                          makes it: an arc from every node without successors
  e
The graphs include irreducible cycles, self-arcs, parallel arcs and
unreachable nodes; the last one has more than 40,000 nodes.
"""
import random
import sys

import networkx as nx

SEED = 20240611
SMALL_GRAPHS = 2000
LARGE_NODES = 40500


def random_graph(rng, n, dense):
    reachable = list(range(n))
    unreachable = set()
    if n > 3 and rng.random() < 0.3:
        unreachable = set(rng.sample(range(1, n), rng.randint(1, max(1, n // 4))))
    arcs = []
    placed = [0]
    for v in range(1, n):
        if v in unreachable:
            continue
        arcs.append((rng.choice(placed), v))
        placed.append(v)
    for _ in range(rng.randint(0, dense * n)):
        u = rng.randrange(n)
        v = rng.randrange(1, n) if n > 1 else 0
        if v == 0:
            continue
        if v in unreachable and u not in unreachable and rng.random() < 0.8:
            continue  # keep most of the unreachable nodes unreachable
        arcs.append((u, v))
    rng.shuffle(arcs)
    del reachable
    return arcs


def ensure_exit(rng, n, arcs):
    """Makes every node reach node n-1, which gets no successors."""
    sink = n - 1
    arcs = [(u, v) for (u, v) in arcs if u != sink]
    g = nx.MultiDiGraph()
    g.add_nodes_from(range(n))
    g.add_edges_from(arcs)
    reaching = nx.ancestors(g, sink) | {sink}
    for u in range(n):
        if u not in reaching:
            arcs.append((u, sink))
            reaching |= nx.ancestors(g, u) | {u}
            g.add_edge(u, sink)
    return arcs


def write_graph(out, n, arcs, post):
    g = nx.DiGraph()
    g.add_nodes_from(range(n))
    g.add_edges_from(arcs)
    out.write(f"g {n} {1 if post else 0}\n")
    out.write("a" + "".join(f" {u} {v}" for u, v in arcs) + "\n")
    idom = nx.immediate_dominators(g, 0)
    out.write("i" + "".join(f" {v} {d}" for v, d in sorted(idom.items()) if v != 0) + "\n")
    for v, front in sorted(nx.dominance_frontiers(g, 0).items()):
        if front:
            out.write(f"f {v}" + "".join(f" {y}" for y in sorted(front)) + "\n")
    if post:
        stop = n
        sinks = [u for u in range(n) if g.out_degree(u) == 0]
        g.add_node(stop)
        g.add_edges_from((u, stop) for u in sinks)
        reach = nx.descendants(g, 0) | {0}
        r = g.subgraph(reach).reverse(copy=True)
        ipdom = nx.immediate_dominators(r, stop)
        out.write("p" + "".join(f" {v} {d}" for v, d in sorted(ipdom.items()) if v != stop) + "\n")
    out.write("e\n")


def main():
    rng = random.Random(SEED)
    with open(sys.argv[1], "w") as out:
        for k in range(SMALL_GRAPHS):
            n = rng.randint(1, 40)
            arcs = random_graph(rng, n, rng.choice([1, 2, 3]))
            post = n > 1 and k % 2 == 0
            if post:
                arcs = ensure_exit(rng, n, arcs)
            write_graph(out, n, arcs, post)
        write_graph(out, LARGE_NODES, random_graph(rng, LARGE_NODES, 1), False)


if __name__ == "__main__":
    main()
