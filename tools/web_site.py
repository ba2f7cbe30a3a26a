#!/usr/bin/env python3
"""The browser version's files, made from the build's assets and the page.

  web_site.py media STAGE ASSETS AUDIO_FORMAT IMAGE_FORMAT STAMP SITE
      Copies what the game reads at run time from ASSETS (the build's assets folder: scenes,
      prefabs, records, sprites, sounds) into STAGE/all, then splits it: the shell
      (SITE/spotless.data: the menus, the map, everything shared) and one pack per level
      (SITE/packs/<Scene>.pack, listed in SITE/packs.json), found from the scenes' own references
      (see split_packs). The
      sources and the sprites' decoded-pixel caches stay out. Sounds are written as AUDIO_FORMAT
      ("wav" as built, or "opus"), sprites as IMAGE_FORMAT ("png" as baked, "png-lossless": the
      same pixels recompressed, "png-quantized": a palette where it keeps the picture, else
      lossless). Only changed files are written.
  web_site.py finish SITE ICON_SVG
      Writes the service worker with this build's id and its shell list, the icons, and a
      brotli and a gzip copy beside every file a host may serve compressed.
"""
import concurrent.futures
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
SHELL = ["./", "index.html", "spotless_page.js", "spotless_record.js", "spotless.js", "spotless.wasm", "spotless.data", "packs.json",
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


# The scene the game starts with, whose files (with everything shared) make the shell; every
# other scene of the build list has a pack of its own (the menu's and the map's are fetched right
# after the first frame, a level's when it is first asked for).
SHELL_SCENES = ("Splash",)
# Fields that name a sprite, clip or prefab file: a name there that no file has fails the build.
FILE_FIELDS = ("sprite", "clip", "prefab")
# Sprites the asset library makes in code, not from files.
BUILT_IN = {"square", "circle"}


def stems(root, folder):
    """name -> paths (relative to root) of the files below root/folder."""
    out = {}
    for top, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            rel = os.path.relpath(os.path.join(top, name), root)
            out.setdefault(os.path.splitext(name)[0], []).append(rel)
    return out


def split_packs(all_dir):
    """(shell files, {level: files}, problems): every sprite and sound a level's scene names
    (through its prefabs and animations too) and no other scene does goes into that level's pack;
    everything else, scenes and records included, is the shell's."""
    with open(os.path.join(all_dir, "build.json")) as f:
        build = json.load(f)["scenes"]
    for scene in SHELL_SCENES:
        if scene not in build:
            fail("build.json has no scene '%s', which the shell holds" % scene)
    media_files = stems(all_dir, "sprites")
    for name, paths in stems(all_dir, "audio").items():
        media_files.setdefault(name, []).extend(paths)
    linked = {**stems(all_dir, "prefabs"), **stems(all_dir, "anim")}
    problems = []
    cache = {}

    def names_in(rel, seen):
        if rel in cache:
            return cache[rel]
        found = set()
        with open(os.path.join(all_dir, rel)) as f:
            doc = json.load(f)

        def walk(node, key):
            if isinstance(node, dict):
                for k, v in node.items():
                    walk(v, k)
            elif isinstance(node, list):
                for v in node:
                    walk(v, key)
            elif isinstance(node, str):
                if node in media_files:
                    found.add(node)
                elif node in linked:
                    for path in linked[node]:
                        if path not in seen and path.endswith(".json"):
                            found.update(names_in(path, seen | {path}))
                elif key in FILE_FIELDS and node and node not in BUILT_IN:
                    problems.append("%s: %s '%s' is in no pack (no such sprite, sound, prefab or animation)"
                                    % (rel, key, node))

        walk(doc, None)
        cache[rel] = found
        return found

    users = {}
    for scene in build:
        rel = os.path.join("scenes", scene + ".json")
        if not os.path.isfile(os.path.join(all_dir, rel)):
            problems.append("build.json: scene '%s' has no file %s" % (scene, rel))
            continue
        for name in names_in(rel, {rel}):
            users.setdefault(name, set()).add(scene)
    levels = {scene: [] for scene in build if scene not in SHELL_SCENES}
    shell = []
    for top, _, files in os.walk(all_dir):
        for name in files:
            rel = os.path.relpath(os.path.join(top, name), all_dir)
            owner = users.get(os.path.splitext(name)[0], set())
            media = rel.split(os.sep)[0] in ("sprites", "audio")
            if media and len(owner) == 1 and next(iter(owner)) in levels:
                levels[next(iter(owner))].append(rel)
            else:
                shell.append(rel)
    return sorted(shell), {k: sorted(v) for k, v in levels.items()}, problems


def pack(all_dir, files):
    """(bytes, [[path in the game's file system, offset, size]]) of `files` one after another."""
    body, listing = bytearray(), []
    for rel in files:
        with open(os.path.join(all_dir, rel), "rb") as f:
            data = f.read()
        listing.append(["/assets/" + rel.replace(os.sep, "/"), len(body), len(data)])
        body += data
    return bytes(body), listing


def write_packs(all_dir, site, shell, levels):
    # The shell says what it holds itself: a 4-byte little-endian length, that much JSON (the
    # listing), then the files.
    body, listing = pack(all_dir, shell)
    head = json.dumps(listing, separators=(",", ":")).encode()
    write_if_changed(os.path.join(site, "spotless.data"), len(head).to_bytes(4, "little") + head + body)
    packs_dir = os.path.join(site, "packs")
    os.makedirs(packs_dir, exist_ok=True)
    index = {}
    for scene, files in levels.items():
        if not files:
            continue
        body, listing = pack(all_dir, files)
        name = scene + ".pack"
        write_if_changed(os.path.join(packs_dir, name), body)
        index[scene] = {"url": "packs/" + name + "?v=" + hashlib.sha256(body).hexdigest()[:12],
                        "bytes": len(body), "files": listing}
    for old in os.listdir(packs_dir):
        if old.endswith(".pack") and old[:-5] not in index or old.endswith((".br", ".gz")):
            os.remove(os.path.join(packs_dir, old))
    write_if_changed(os.path.join(site, "packs.json"), json.dumps({"scenes": index}, indent=1).encode())


def media(stage_root, assets, fmt, image_fmt, stamp, site):
    stage = os.path.join(stage_root, "all")
    if not os.path.isfile(os.path.join(assets, "build.json")):
        fail(assets + ": not an assets folder (no build.json)")
    for folder in ("sprites", "audio"):
        if not os.path.isdir(os.path.join(assets, folder)):
            fail("%s/%s is missing: the build bakes it (targets bake_art, game_audio)" % (assets, folder))
    # Files staged in other formats are made again.
    formats = stamp + ".formats"
    chosen = "%s %s\n" % (fmt, image_fmt)
    if not os.path.isfile(formats) or open(formats).read() != chosen:
        shutil.rmtree(stage_root, ignore_errors=True)
    os.makedirs(stage, exist_ok=True)
    write_if_changed(formats, chosen.encode())
    wanted = set()
    jobs = []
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
                    jobs.append((encode_audio, src, dst, fmt))
                elif rel.startswith("sprites" + os.sep) and name.endswith(".png"):
                    jobs.append((encode_image, src, dst, image_fmt))
                else:
                    shutil.copyfile(src, dst)
    # The encoders run as programs of their own: one per core at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for done in [pool.submit(*job) for job in jobs]:
            done.result()
    # Files whose source is gone (or now written in another format).
    for top, _, files in os.walk(stage):
        for name in files:
            path = os.path.join(top, name)
            if path not in wanted:
                os.remove(path)
    shell, levels, problems = split_packs(stage)
    if problems:
        fail("a scene needs a file no pack holds:\n  " + "\n  ".join(sorted(set(problems))))
    shutil.rmtree(os.path.join(stage_root, "shell"), ignore_errors=True)  # an older build's
    write_packs(stage, site, shell, levels)
    write_if_changed(stamp, ("%d files in the shell, %d levels\n" % (len(shell), len(levels))).encode())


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
            subprocess.run([brotli, "--force", "--best", "--no-copy-stat", "--output=" + path + ".br", path], check=True)
            os.chmod(path + ".br", 0o644)
        if newer(path, path + ".gz"):
            with open(path, "rb") as f:
                data = gzip.compress(f.read(), 9, mtime=0)
            with open(path + ".gz", "wb") as f:
                f.write(data)
    print("web_site.py: build %s in %s" % (build, site))


def main(argv):
    if len(argv) == 8 and argv[1] == "media":
        media(*argv[2:])
    elif len(argv) == 4 and argv[1] == "finish":
        finish(*argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
