#!/usr/bin/env python3
"""Draws docs/performance.svg from zebxml_bench's JSON output (one file per memory mode).

Each bar is a side's throughput over the baseline's on the same workload in the same run: pugixml for
parse, load and save; bare zlib (compress2, uncompress) or plain stdio (fwrite, fread) for payloads.
The SVG is deterministic: the same JSON gives the same bytes. --markdown also writes the README's
tables of MiB/s (the fresh mode, the reuse mode in brackets).

    python3 tools/plot_performance.py docs/bench-reuse.json docs/bench-fresh.json -o docs/performance.svg
"""

import argparse
import json
import statistics
import sys

import matplotlib

matplotlib.use("agg")
import matplotlib.pyplot as plt  # noqa: E402

# Fixed ids and no date, so a redraw from the same data is byte for byte the same file.
matplotlib.rcParams["svg.hashsalt"] = "zebxml-performance"
matplotlib.rcParams["svg.fonttype"] = "none"
matplotlib.rcParams["font.size"] = 9

BASELINE = "pugixml"
# Sides in the order they are drawn; anything else found in the data follows them.
SIDES = ["zebxml", "zebxml-set", "tinyxml2", "libxml2", "rapidxml"]
SIDE_LABELS = {"zebxml": "zebxml", "zebxml-set": "zebxml incl. copy", "tinyxml2": "tinyxml2",
               "libxml2": "libxml2", "rapidxml": "rapidxml"}
COLORS = {"zebxml": "#1f5fa8", "zebxml-set": "#6fa0d8", "tinyxml2": "#d9822b", "libxml2": "#3d9a50",
          "rapidxml": "#9a4d9a"}
# Payload workload -> the plain operation it is measured against.
PAYLOAD_BASELINES = {"store-inline": "compress2", "read-inline": "uncompress", "store-blob": "fwrite",
                     "read-blob": "fread"}
MODES = ["fresh", "reuse"]
TICKS = [0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20]
MODE_STYLE = {"fresh": dict(alpha=1.0, hatch=None), "reuse": dict(alpha=0.45, hatch="///")}


def load_run(path):
    """Returns (mode, context, {(kind, workload, side): bytes per second}) of one JSON file."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    context = data.get("context", {})
    mode = context.get("memory")
    if mode not in MODES:
        mode = "fresh" if "fresh" in path else "reuse"
    samples, medians, failed, elements = {}, {}, set(), {}
    for bench in data.get("benchmarks", []):
        name = bench.get("run_name", bench["name"]).removesuffix("/real_time")
        key = split_name(name)
        if key is None:
            continue
        if bench.get("error_occurred"):
            failed.add(key)
            continue
        if "elements" in bench:
            elements[key] = bench["elements"]
        rate = bench.get("bytes_per_second")
        if rate is None:
            continue
        context.setdefault("repetitions", bench.get("repetitions", "?"))
        if bench.get("run_type") == "aggregate":
            if bench.get("aggregate_name") == "median":
                medians[key] = rate
        else:
            samples.setdefault(key, []).append(rate)
    rates = {key: statistics.median(values) for key, values in samples.items()}
    rates.update(medians)
    for key in sorted(failed):
        print(f"{path}: {'/'.join(key)} failed its check, left out", file=sys.stderr)
        rates.pop(key, None)
    # Sides that count different elements in a document did not read the same document.
    for kind, workload in sorted({(k, w) for k, w, _ in elements}):
        counts = {side: n for (k, w, side), n in elements.items() if (k, w) == (kind, workload)}
        if len(set(counts.values())) > 1:
            print(f"{path}: element counts differ on {kind}/{workload}: {counts}", file=sys.stderr)
    return mode, context, rates


def split_name(name):
    """Parse/<doc>/<side>, Load/..., Save/..., Payload/<op>[/<kind>]/<side> and Base64/<op>/<side>."""
    parts = name.split("/")
    if parts[0].startswith("BM_Base64") and len(parts) == 2 and parts[1] == str(16 << 20):
        op = parts[0].removeprefix("BM_Base64").lower()
        return ("Base64", op, "zebxml")
    if parts[0] in ("Parse", "Load", "Save") and len(parts) == 3:
        return tuple(parts)
    if parts[0] == "Payload" and len(parts) >= 3:
        return ("Payload", "/".join(parts[1:-1]), parts[-1])
    return None


def ordered(items, order):
    return [x for x in order if x in items] + sorted(x for x in items if x not in order)


def workload_label(workload):
    # "project-100mb-utf16le" -> two lines, so the ticks do not run into each other.
    for tail in ("-utf16le", "-1252"):
        if workload.endswith(tail):
            return workload[: -len(tail)] + "\n" + tail[1:]
    return workload.replace("/", "\n")


def ratio_groups(runs, kind):
    """[(workload, side, mode, ratio)] of one kind against pugixml, in the order the bench ran them."""
    workloads, sides = [], set()
    for _, rates in runs.values():
        for k, workload, side in rates:
            if k == kind and workload not in workloads:
                workloads.append(workload)
            if k == kind and side != BASELINE:
                sides.add(side)
    bars = []
    for workload in workloads:
        for side in ordered(sides, SIDES):
            for mode in MODES:
                if mode not in runs:
                    continue
                rates = runs[mode][1]
                ours, base = rates.get((kind, workload, side)), rates.get((kind, workload, BASELINE))
                if ours and base:
                    bars.append((workload, side, mode, ours / base))
    return bars


def payload_groups(runs):
    bars = []
    workloads = []
    for _, rates in runs.values():
        for k, workload, _ in rates:
            if k == "Payload" and workload not in workloads:
                workloads.append(workload)
    for workload in workloads:
        base_side = PAYLOAD_BASELINES.get(workload.split("/")[0])
        for mode in MODES:
            if mode not in runs:
                continue
            rates = runs[mode][1]
            ours = rates.get(("Payload", workload, "zebxml"))
            base = rates.get(("Payload", workload, base_side))
            if ours and base:
                bars.append((workload + "\nvs " + base_side, "zebxml", mode, ours / base))
    return bars


def draw_panel(ax, bars, title, baseline_label):
    workloads = []
    for workload, *_ in bars:
        if workload not in workloads:
            workloads.append(workload)
    per_group = {w: [b for b in bars if b[0] == w] for w in workloads}
    width = 0.8 / max(len(v) for v in per_group.values()) if bars else 0.8
    seen = set()
    for i, workload in enumerate(workloads):
        group = per_group[workload]
        start = i - width * (len(group) - 1) / 2
        for j, (_, side, mode, ratio) in enumerate(group):
            label = f"{SIDE_LABELS.get(side, side)}, {mode}"
            style = MODE_STYLE[mode]
            bar = ax.bar(start + j * width, ratio, width, color=COLORS.get(side, "#777777"),
                         alpha=style["alpha"], hatch=style["hatch"], edgecolor="white", linewidth=0.4,
                         label=None if label in seen else label)
            seen.add(label)
            ax.bar_label(bar, labels=[f"{ratio:.2f}"], fontsize=6, padding=1, rotation=90)
    ax.axhline(1.0, color="black", linewidth=0.8)
    ax.set_yscale("log")
    low = min((b[3] for b in bars), default=1.0)
    high = max((b[3] for b in bars), default=1.0)
    ax.set_ylim(min(0.5, low / 1.6), max(2.0, high * 2.2))
    ax.yaxis.set_major_locator(matplotlib.ticker.FixedLocator(TICKS))
    ax.yaxis.set_major_formatter(matplotlib.ticker.FuncFormatter(lambda v, _: f"{v:g}"))
    ax.yaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
    ax.set_xticks(range(len(workloads)), [workload_label(w) for w in workloads], fontsize=7)
    ax.set_ylabel(f"throughput / {baseline_label}")
    ax.set_title(title, fontsize=10, loc="left")
    ax.grid(axis="y", which="both", color="#dddddd", linewidth=0.5)
    ax.set_axisbelow(True)
    ax.legend(fontsize=6.5, ncol=2, loc="upper right", frameon=False)


def caption(contexts):
    context = contexts[0]
    machine = ", ".join(
        x for x in (
            context.get("cpu_model"),
            f"{context['nproc']} cores" if "nproc" in context else None,
            context.get("ram"),
            f"Linux {context['kernel']}" if "kernel" in context else None,
            f"pinned to CPU {context['pinned_cpu']}" if "pinned_cpu" in context else None,
        ) if x)
    lines = [f"Measured {context.get('date', '?')[:10]} on {machine or context.get('host_name', '?')}."]
    if "compiler" in context:
        lines.append(f"{context['compiler']}; {context.get('libraries', '')}.")
    repetitions = context.get("repetitions", "?")
    lines.append(f"Median of {repetitions} repetitions; fresh: large blocks mapped anew each iteration "
                 "(as in a process that loads one document), reuse: memory already mapped. Bars above 1 "
                 "are faster than the baseline.")
    return "\n".join(lines)


MIB = 1024.0 * 1024.0

# The README table: (label, kind, workload) of the XML workloads, and (label, workload, our side,
# baseline kind, baseline workload, baseline side, baseline label) of the payload ones.
XML_ROWS = [
    ("parse, 100 MiB project document in memory", "Parse", "project-100mb"),
    ("parse incl. copying the text in", "Parse", "project-100mb", "zebxml-set"),
    ("load, 100 MiB project document (UTF-8)", "Load", "project-100mb"),
    ("load, its UTF-16LE copy (200 MiB)", "Load", "project-100mb-utf16le"),
    ("load, its windows-1252 copy", "Load", "project-100mb-1252"),
    ("load, freedesktop.org.xml (2.3 MiB)", "Load", "freedesktop.org"),
    ("save, 100 MiB project document (UTF-8)", "Save", "project-100mb"),
]
PAYLOAD_ROWS = [
    ("store inline, 1 MiB text-like", ("Payload", "store-inline/compressible"), "compress2 level 9"),
    ("store inline, 1 MiB random", ("Payload", "store-inline/incompressible"), "compress2 level 9"),
    ("read inline, 1 MiB text-like", ("Payload", "read-inline/compressible"), "uncompress"),
    ("read inline, 1 MiB random", ("Payload", "read-inline/incompressible"), "uncompress"),
    ("store in a blob file, 1 MiB", ("Payload", "store-blob"), "fwrite"),
    ("read from a blob file, 1 MiB", ("Payload", "read-blob"), "fread"),
    ("Base64 encode, 16 MiB", ("Base64", "encode"), "memcpy"),
    ("Base64 decode, 16 MiB", ("Base64", "decode"), "memcpy"),
]


def markdown(runs):
    """The README's tables: MiB/s in the fresh mode with the reuse mode in brackets."""
    def rate(key):
        values = [runs[m][1].get(key) for m in ("fresh", "reuse") if m in runs]
        if not values or any(v is None for v in values):
            return None
        return values

    def cell(values, scale=MIB, fmt="{:.0f}"):
        if values is None:
            return "-"
        text = [fmt.format(v / scale) for v in values]
        return text[0] + (f" ({text[1]})" if len(text) > 1 else "")

    def ratio(ours, base):
        if ours is None or base is None:
            return "-"
        return cell([o / b for o, b in zip(ours, base)], 1, "x{:.2f}")

    lines = ["| workload | zebxml | pugixml | tinyxml2 | libxml2 | zebxml / pugixml |",
             "| --- | ---: | ---: | ---: | ---: | ---: |"]
    for label, kind, workload, *side in XML_ROWS:
        ours = rate((kind, workload, side[0] if side else "zebxml"))
        base = rate((kind, workload, BASELINE))
        peers = [cell(rate((kind, workload, p))) for p in ("pugixml", "tinyxml2", "libxml2")]
        lines.append(f"| {label} | {cell(ours)} | " + " | ".join(peers) + f" | {ratio(ours, base)} |")
    lines += ["", "| payload | zebxml | plain operation | plain | zebxml / plain |",
              "| --- | ---: | --- | ---: | ---: |"]
    for label, (kind, workload), plain in PAYLOAD_ROWS:
        ours = rate((kind, workload, "zebxml"))
        if kind == "Base64":
            base = rate(("Base64", "memcpy", "zebxml"))
        else:
            base = rate((kind, workload, PAYLOAD_BASELINES[workload.split("/")[0]]))
        lines.append(f"| {label} | {cell(ours)} | {plain} | {cell(base)} | {ratio(ours, base)} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", nargs="+", help="zebxml_bench --benchmark_out files, one per memory mode")
    parser.add_argument("-o", "--output", default="docs/performance.svg")
    parser.add_argument("--markdown", metavar="FILE", help="also write the README's tables (MiB/s) to FILE")
    args = parser.parse_args()
    if len(args.json) > 2:
        parser.error("one or two JSON files")

    runs, contexts = {}, []
    for path in args.json:
        mode, context, rates = load_run(path)
        if mode in runs:
            parser.error(f"{path}: a second file of memory mode {mode}")
        runs[mode] = (context, rates)
        contexts.append(context)

    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(markdown(runs))

    fig = plt.figure(figsize=(12, 13))
    grid = fig.add_gridspec(3, 2, height_ratios=[1, 1, 1], hspace=0.45, wspace=0.18)
    draw_panel(fig.add_subplot(grid[0, :]), ratio_groups(runs, "Parse"),
               "Parse of a document in memory", BASELINE)
    draw_panel(fig.add_subplot(grid[1, :]), ratio_groups(runs, "Load"),
               "Load of a file (read, decode, parse)", BASELINE)
    draw_panel(fig.add_subplot(grid[2, 0]), ratio_groups(runs, "Save"),
               "Save of a loaded document", BASELINE)
    draw_panel(fig.add_subplot(grid[2, 1]), payload_groups(runs),
               "1 MiB payloads: inline (zlib + Base64) and blob file", "bare zlib / stdio")
    fig.suptitle("zebxml throughput relative to pugixml and to bare zlib, both memory modes", fontsize=13,
                 y=0.985)
    fig.text(0.01, 0.005, caption(contexts), fontsize=7, va="bottom", ha="left", wrap=True)
    fig.subplots_adjust(left=0.06, right=0.99, top=0.94, bottom=0.08)
    # A .png output is for a quick look; the committed chart is the SVG.
    svg = not args.output.endswith(".png")
    fig.savefig(args.output, metadata={"Date": None} if svg else None, dpi=None if svg else 80)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
