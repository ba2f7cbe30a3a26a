#!/usr/bin/env python3
"""The browser version's files, made from the build's assets and the page.

  web_site.py media STAGE ASSETS AUDIO_FORMAT IMAGE_FORMAT STAMP
      Copies what the game reads at run time from ASSETS (the build's assets folder: scenes,
      prefabs, records, sprites, sounds) into STAGE, which is packed into spotless.data. The art
      sources and the sprites' decoded-pixel caches stay out. Sounds are written as AUDIO_FORMAT
      ("wav" as built, or "opus"), sprites as IMAGE_FORMAT ("png" as baked, "png-lossless": the
      same pixels recompressed, "png-quantized": a palette where it keeps the picture, else
      lossless). Only changed files are written; STAMP changes when a staged file did.
  web_site.py finish SITE ICON_SVG
      Writes the service worker with this build's id and its shell list, the icons, and a
      brotli and a gzip copy beside every file a host may serve compressed.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

# Folders of the assets that the game does not read at run time.
SKIPPED_FOLDERS = {"art"}
SKIPPED_SUFFIXES = (".pixels",)
# What a host sends compressed (already compressed media is sent as it is).
COMPRESSED = (".html", ".js", ".wasm", ".data", ".ttf", ".json", ".webmanifest")
# The page's own files, stored by the service worker on install.
SHELL = ["./", "index.html", "spotless_page.js", "spotless.js", "spotless.wasm", "spotless.data",
         "DejaVuSans.ttf", "spotless.webmanifest", "icon-192.png", "icon-512.png"]


def fail(message):
    print("web_site.py: " + message, file=sys.stderr)
    sys.exit(1)


def newer(src, dst):
    return not os.path.exists(dst) or os.path.getmtime(src) > os.path.getmtime(dst)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def encode_audio(src, dst, fmt):
    if fmt == "wav":
        shutil.copyfile(src, dst)
        return
    if fmt == "opus":
        if shutil.which("opusenc") is None:
            fail("opusenc not found: install the Debian package opus-tools (scripts/packages.txt)")
        tmp = dst + ".tmp"
        # The sound effects and music are synthesized mono; 48 kbit/s keeps them clean.
        subprocess.run(["opusenc", "--quiet", "--bitrate", "48", "--discard-comments", src, tmp], check=True)
        os.replace(tmp, dst)
        return
    fail("unknown audio format '%s' (wav or opus)" % fmt)


def encode_image(src, dst, fmt):
    tmp = dst + ".tmp.png"
    shutil.copyfile(src, tmp)
    if fmt == "png-quantized":
        if shutil.which("pngquant") is None:
            fail("pngquant not found: install the Debian package pngquant (scripts/packages.txt)")
        # Exit 99: no palette keeps the quality floor; the picture stays as baked (then lossless).
        r = subprocess.run(["pngquant", "--quality=85-100", "--speed=3", "--strip", "--force", "--output", tmp, src])
        if r.returncode not in (0, 98, 99):
            fail("pngquant failed on " + src)
    if fmt in ("png-lossless", "png-quantized"):
        if shutil.which("optipng") is None:
            fail("optipng not found: install the Debian package optipng (scripts/packages.txt)")
        subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", tmp], check=True)
    elif fmt != "png":
        fail("unknown image format '%s' (png, png-lossless or png-quantized)" % fmt)
    os.replace(tmp, dst)


def media(stage, assets, fmt, image_fmt, stamp):
    if not os.path.isfile(os.path.join(assets, "build.json")):
        fail(assets + ": not an assets folder (no build.json)")
    for folder in ("sprites", "audio"):
        if not os.path.isdir(os.path.join(assets, folder)):
            fail("%s/%s is missing: the build bakes it (targets bake_art, game_audio)" % (assets, folder))
    # Files staged in other formats are made again.
    formats = stamp + ".formats"
    chosen = "%s %s\n" % (fmt, image_fmt)
    if not os.path.isfile(formats) or open(formats).read() != chosen:
        shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage, exist_ok=True)
    write_if_changed(formats, chosen.encode())
    wanted = set()
    for top, dirs, files in os.walk(assets, followlinks=True):
        rel_top = os.path.relpath(top, assets)
        if rel_top == ".":
            dirs[:] = [d for d in dirs if d not in SKIPPED_FOLDERS]
        dirs.sort()
        for name in sorted(files):
            if name.startswith(".") or name.endswith(SKIPPED_SUFFIXES):
                continue
            rel = os.path.normpath(os.path.join(rel_top, name))
            src = os.path.join(assets, rel)
            if rel.startswith("audio" + os.sep) and name.endswith(".wav"):
                rel = rel[:-4] + "." + fmt
            dst = os.path.join(stage, rel)
            wanted.add(dst)
            if newer(src, dst):
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                if rel.startswith("audio" + os.sep):
                    encode_audio(src, dst, fmt)
                elif rel.startswith("sprites" + os.sep) and name.endswith(".png"):
                    encode_image(src, dst, image_fmt)
                else:
                    shutil.copyfile(src, dst)
    # Files whose source is gone (or now written in another format).
    for top, _, files in os.walk(stage):
        for name in files:
            path = os.path.join(top, name)
            if path not in wanted:
                os.remove(path)
    # Changed only when a staged file did, so the program is linked again only then.
    listing = hashlib.sha256()
    for path in sorted(wanted):
        st = os.stat(path)
        listing.update(("%s %d %d\n" % (path, st.st_size, st.st_mtime_ns)).encode())
    write_if_changed(stamp, (listing.hexdigest() + "\n").encode())


def finish(site, icon_svg):
    for size in (192, 512):
        icon = os.path.join(site, "icon-%d.png" % size)
        if newer(icon_svg, icon):
            subprocess.run(["rsvg-convert", "--format=png", "--width=%d" % size, "--height=%d" % size,
                            "--keep-aspect-ratio", "--background-color=#000000", "--output=" + icon, icon_svg],
                           check=True)
    # The build's id: what the shell's files hold, so any change makes a new cache.
    digest = hashlib.sha256()
    for name in SHELL[1:]:
        path = os.path.join(site, name)
        if not os.path.isfile(path):
            fail(path + " is missing")
        with open(path, "rb") as f:
            digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    build = digest.hexdigest()[:16]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "backends", "web", "page",
                           "spotless_sw.js"), "rb") as f:
        worker = f.read().decode()
    worker = worker.replace("__SPOTLESS_BUILD__", build).replace("__SPOTLESS_SHELL__", json.dumps(SHELL))
    write_if_changed(os.path.join(site, "spotless_sw.js"), worker.encode())
    brotli = shutil.which("brotli")
    if brotli is None:
        fail("brotli not found: install the Debian package brotli (scripts/packages.txt)")
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if not os.path.isfile(path) or not name.endswith(COMPRESSED):
            continue
        if newer(path, path + ".br"):
            subprocess.run([brotli, "--force", "--best", "--output=" + path + ".br", path], check=True)
        if newer(path, path + ".gz"):
            with open(path, "rb") as f:
                write_if_changed(path + ".gz", gzip.compress(f.read(), 9, mtime=0))
    print("web_site.py: build %s in %s" % (build, site))


def main(argv):
    if len(argv) == 7 and argv[1] == "media":
        media(*argv[2:])
    elif len(argv) == 4 and argv[1] == "finish":
        finish(*argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
