#!/usr/bin/env python3
"""Writes a large, deterministic XML document shaped like a video-editing project file.

The document is the benchmark corpus for whole-document parsing: nested project / media / sequence /
track / clip / effect / keyframe elements with many attributes, short texts, entity and character
references, comments, a few CDATA sections, non-ASCII text (accented Latin, Cyrillic, CJK, emoji) and
binary payloads as Base64 blocks of 76- or 80-column lines (about a quarter of the bytes). About
11,800 elements per MiB.

The same seed and size always give the same bytes. Standard library only.

    gen_project_doc.py --mb 100 -o build/bench/project-100mb.xml
"""

import argparse
import base64
import os
import random
import sys

MIB = 1 << 20

# Names and titles, some with non-ASCII characters and characters that must be escaped.
PEOPLE = [
    "Anna Berg", "José Álvarez", "Zoë Müller", "François Lefèvre", "Søren Ærø", "Łucja Wójcik",
    "Ángel Núñez", "Björn Öström", "Chloé Dubois", "Dvořák Jiří", "Mika Häkkinen", "Renée O'Hara",
    "山田 太郎", "李 小龍", "김 민수", "Иван Петров",
]
TITLES = [
    "Intro & Outro", "Café Scene", "東京の夜", "春の海", "北京之旅", "서울 야경", "Ночной город",
    "Crème brûlée <take 2>", "\"Final\" cut", "Señora's walk", "Ångström test", "Mañana",
    "Über alles", "Piñata party 🎉", "Déjà vu", "Rock 'n' Roll", "Smile ☺", "Night drive",
    "Ocean waves", "Sunset timelapse", "Interview A", "B-roll street", "Drone shot 4",
]
TAGS = ["interview", "b-roll", "music", "voice-over", "drone", "timelapse", "archive", "stock", "färg"]
CODECS = ["h264", "hevc", "prores", "dnxhd", "vp9", "av1", "mjpeg"]
AUDIO_CODECS = ["aac", "pcm_s24le", "flac", "opus", "mp3"]
EFFECTS = [
    ("blur", ["radius", "quality"]),
    ("color-correct", ["lift", "gamma", "gain", "saturation", "hue"]),
    ("crop", ["left", "top", "right", "bottom"]),
    ("transform", ["x", "y", "scale", "rotation", "opacity"]),
    ("sharpen", ["amount", "threshold"]),
    ("vignette", ["amount", "midpoint", "roundness", "feather"]),
    ("chroma-key", ["key-color", "tolerance", "softness", "spill"]),
    ("volume", ["gain-db"]),
    ("equalizer", ["low", "mid", "high", "q"]),
    ("compressor", ["threshold", "ratio", "attack", "release"]),
]
INTERPOLATIONS = ["linear", "bezier", "hold", "ease-in", "ease-out"]
EXPRESSIONS = [
    "value * (time < 2 ? time / 2 : 1)",
    "wiggle(3, 10) + offset[0] & mask",
    "if (a < b && c > d) { x = \"left\"; }",
    "clamp(v, 0, 1) <= 0.5 ? 'low' : 'high'",
]
ANNOTATIONS = [
    "Check the colour balance &amp; the audio sync",
    "Needs a 2&#x2009;s fade &lt;here&gt;",
    "Résumé from the director: “tighter”",
    "Caf&#233; ambience, keep under &#x2212;18&#xA0;dB",
    "Replace with take &#35;3 &#x263A;",
    "ナレーションを追加する",
    "Plan B: use the &quot;wide&quot; shot",
    "Music cue &#x1F3B5; starts on the downbeat",
]


def esc_attr(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def esc_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Writer:
    """Buffers text and counts the UTF-8 bytes written so far."""

    def __init__(self, out):
        self.out = out
        self.parts = []
        self.pending = 0  # characters buffered, to decide when to flush
        self.written = 0  # UTF-8 bytes flushed
        self.elements = 0

    def put(self, s):
        self.parts.append(s)
        self.pending += len(s)
        if self.pending > (1 << 20):
            self.flush()

    def flush(self):
        if self.parts:
            data = "".join(self.parts).encode("utf-8")
            self.out.write(data)
            self.written += len(data)
            self.parts = []
            self.pending = 0

    def size(self):
        # Buffered text counts one byte a character: close enough to decide where to stop.
        return self.written + self.pending


class ProjectGenerator:
    def __init__(self, w, rng, target):
        self.w = w
        self.r = rng
        self.target = target
        self.next_id = 1
        self.assets = []

    def uid(self, prefix):
        n = self.next_id
        self.next_id += 1
        return "%s%d" % (prefix, n)

    def num(self, lo, hi, digits=3):
        return ("%%.%df" % digits) % self.r.uniform(lo, hi)

    def empty(self, ind, name, attrs):
        self.w.elements += 1
        self.w.put("%s<%s%s/>\n" % (ind, name, attrs))

    def open(self, ind, name, attrs=""):
        self.w.elements += 1
        self.w.put("%s<%s%s>\n" % (ind, name, attrs))

    def close(self, ind, name):
        self.w.put("%s</%s>\n" % (ind, name))

    def text_elem(self, ind, name, text, attrs=""):
        """Text that is already escaped (it may hold entity or character references)."""
        self.w.elements += 1
        self.w.put("%s<%s%s>%s</%s>\n" % (ind, name, attrs, text, name))

    def base64_block(self, ind, name, attrs, nbytes):
        width = self.r.choice((76, 80))
        payload = base64.b64encode(self.r.randbytes(nbytes)).decode("ascii")
        lines = [payload[i : i + width] for i in range(0, len(payload), width)]
        self.w.elements += 1
        self.w.put("%s<%s%s>\n%s\n%s</%s>\n" % (ind, name, attrs, "\n".join(lines), ind, name))

    # --- sections -------------------------------------------------------------------------------

    def header(self):
        r = self.r
        self.w.put('<?xml version="1.0" encoding="UTF-8"?>\n')
        self.w.put("<!-- Project file written by the editor. Do not edit by hand. -->\n")
        self.open(
            "",
            "project",
            ' version="4.2.1" name="%s" author="%s" created="2024-03-%02dT10:%02d:00Z" fps="25" '
            'width="3840" height="2160" xmlns:fx="urn:example:effects"'
            % (esc_attr("Feature – Café Stories"), esc_attr(r.choice(PEOPLE)), r.randint(1, 28), r.randint(0, 59)),
        )
        self.open("  ", "meta")
        self.text_elem("    ", "title", "Caf&#233; Stories &amp; Other Tales &#x263A;")
        self.text_elem("    ", "description", esc_text("A documentary in <three> parts — «Paris», «東京», «Río»."))
        self.text_elem("    ", "notes", r.choice(ANNOTATIONS))
        for tag in TAGS:
            self.empty("    ", "tag", ' name="%s"' % tag)
        self.close("  ", "meta")
        self.open("  ", "settings")
        for i in range(40):
            self.empty(
                "    ",
                "param",
                ' name="setting.%d" type="%s" value="%s"' % (i, r.choice(("int", "float", "bool")), self.num(0, 100)),
            )
        self.close("  ", "settings")

    def media(self, count):
        r = self.r
        self.open("  ", "media")
        for _ in range(count):
            aid = self.uid("a")
            self.assets.append(aid)
            kind = r.choice(("video", "video", "audio", "image"))
            title = r.choice(TITLES)
            self.open(
                "    ",
                "asset",
                ' id="%s" kind="%s" name="%s" path="/srv/media/%s/%s.%s" duration="%s" codec="%s"'
                % (
                    aid,
                    kind,
                    esc_attr(title),
                    r.choice(("day1", "day2", "archive", "stock")),
                    aid,
                    "mov" if kind == "video" else ("wav" if kind == "audio" else "png"),
                    self.num(1, 600),
                    r.choice(CODECS if kind != "audio" else AUDIO_CODECS),
                ),
            )
            self.open("      ", "metadata")
            for _ in range(r.randint(3, 8)):
                self.empty(
                    "        ",
                    "entry",
                    ' key="%s" value="%s"' % (r.choice(TAGS), esc_attr(r.choice(PEOPLE + TITLES))),
                )
            self.close("      ", "metadata")
            if r.random() < 0.5:
                self.base64_block(
                    "      ",
                    "thumbnail",
                    ' encoding="base64" format="png" width="160" height="90"',
                    r.randint(1500, 4500),
                )
            self.close("    ", "asset")
        self.close("  ", "media")

    def keyframes(self, ind, count):
        r = self.r
        self.open(ind, "keyframes")
        t = 0.0
        for _ in range(count):
            t += r.uniform(0.04, 2.0)
            self.empty(
                ind + "  ",
                "keyframe",
                ' t="%.3f" v="%s" interp="%s"' % (t, self.num(-1, 1, 4), r.choice(INTERPOLATIONS)),
            )
        self.close(ind, "keyframes")

    def effect(self, ind):
        r = self.r
        name, params = r.choice(EFFECTS)
        self.open(ind, "effect", ' id="%s" type="%s" enabled="%s"' % (self.uid("e"), name, r.choice(("true", "false"))))
        for p in params:
            if r.random() < 0.35:
                self.open(ind + "  ", "param", ' name="%s" animated="true"' % p)
                self.keyframes(ind + "    ", r.randint(3, 14))
                self.close(ind + "  ", "param")
            else:
                self.empty(ind + "  ", "param", ' name="%s" value="%s"' % (p, self.num(0, 10)))
        if r.random() < 0.03:
            self.w.elements += 1
            self.w.put("%s<fx:expression><![CDATA[%s]]></fx:expression>\n" % (ind + "  ", r.choice(EXPRESSIONS)))
        self.close(ind, "effect")

    def clip(self, ind, kind, start):
        r = self.r
        length = r.uniform(0.5, 30.0)
        self.open(
            ind,
            "clip",
            ' id="%s" asset="%s" start="%.3f" in="%s" out="%s" name="%s"'
            % (self.uid("c"), r.choice(self.assets), start, self.num(0, 5), self.num(5, 60), esc_attr(r.choice(TITLES))),
        )
        if r.random() < 0.4:
            self.text_elem(ind + "  ", "label", esc_text(r.choice(TITLES)))
        if r.random() < 0.15:
            self.text_elem(ind + "  ", "comment", r.choice(ANNOTATIONS))
        if r.random() < 0.05:
            self.w.put("%s<!-- reviewed by %s -->\n" % (ind + "  ", r.choice(PEOPLE)))
        self.open(ind + "  ", "effects")
        for _ in range(r.randint(1, 4)):
            self.effect(ind + "    ")
        self.close(ind + "  ", "effects")
        if r.random() < 0.3:
            self.open(ind + "  ", "markers")
            for _ in range(r.randint(1, 4)):
                self.empty(
                    ind + "    ",
                    "marker",
                    ' t="%s" color="#%06X" label="%s"' % (self.num(0, length), r.randrange(1 << 24), esc_attr(r.choice(TITLES))),
                )
            self.close(ind + "  ", "markers")
        if kind == "audio" and r.random() < 0.45:
            self.base64_block(ind + "  ", "waveform", ' encoding="base64" samples="512"', r.randint(1000, 3000))
        elif kind == "video" and r.random() < 0.2:
            self.base64_block(ind + "  ", "poster", ' encoding="base64" format="jpeg"', r.randint(1500, 4000))
        self.close(ind, "clip")
        return start + length

    def sequences(self):
        r = self.r
        self.open("  ", "sequences")
        seq = 0
        done = False
        while not done:
            seq += 1
            self.open(
                "    ",
                "sequence",
                ' id="s%d" name="%s" fps="%s" duration="%s"' % (seq, esc_attr(r.choice(TITLES)), r.choice(("24", "25", "29.97", "50")), self.num(60, 7200)),
            )
            self.w.put("      <!-- sequence %d: %d clips per track at most -->\n" % (seq, 120))
            for track in range(r.randint(3, 8)):
                kind = "video" if track < 3 else "audio"
                self.open(
                    "      ",
                    "track",
                    ' index="%d" kind="%s" locked="%s" muted="%s" height="%d"'
                    % (track, kind, r.choice(("false", "false", "true")), r.choice(("false", "true")), r.randint(40, 120)),
                )
                t = 0.0
                for _ in range(r.randint(20, 120)):
                    t = self.clip("        ", kind, t)
                    if self.w.size() >= self.target:
                        done = True
                        break
                self.close("      ", "track")
                if done:
                    break
            self.close("    ", "sequence")
        self.close("  ", "sequences")

    def footer(self):
        self.text_elem("  ", "checksum", "%08x" % self.r.randrange(1 << 32), ' algorithm="crc32"')
        self.close("", "project")
        self.w.put("<!-- end of project -->\n")

    def run(self):
        self.header()
        self.media(max(20, self.target // (256 * 1024)))
        self.sequences()
        self.footer()
        self.w.flush()


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--mb", type=float, default=100.0, help="size in MiB (2^20 bytes), default 100")
    ap.add_argument("--seed", type=int, default=20240301, help="random seed (same seed, same bytes)")
    ap.add_argument("-o", "--output", required=True, help="output file")
    args = ap.parse_args(argv)
    if args.mb <= 0:
        ap.error("--mb must be positive")

    target = int(args.mb * MIB)
    tmp = args.output + ".tmp"
    parent = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(parent, exist_ok=True)
    with open(tmp, "wb") as f:
        w = Writer(f)
        ProjectGenerator(w, random.Random(args.seed), target).run()
    os.replace(tmp, args.output)  # a half-written file never sits at the final path
    print("%s: %d bytes, %d elements" % (args.output, w.written, w.elements))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
