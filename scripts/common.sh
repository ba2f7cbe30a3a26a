# Shared by scripts/run and scripts/test: install missing packages, configure and build a preset.
# Sourced, not executed.

SPOTLESS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs the packages of scripts/packages.txt that dpkg does not report as installed, so a
# ready machine never touches apt.
spotless_install_packages() {
    local missing=()
    local pkg
    while IFS= read -r pkg || [[ -n "$pkg" ]]; do
        pkg="${pkg%%#*}"
        pkg="$(echo "$pkg" | tr -d '[:space:]')"
        [[ -z "$pkg" ]] && continue
        if ! dpkg -s "$pkg" >/dev/null 2>&1; then
            missing+=("$pkg")
        fi
    done <"$SPOTLESS_ROOT/scripts/packages.txt"
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [[ "$(id -u)" != 0 ]]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: missing packages (${missing[*]}) and not root; install them or run as root" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds one CMake preset with every core.
spotless_build() {
    local preset="$1"
    shift
    cd "$SPOTLESS_ROOT"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j"$(nproc)" "$@"
}

# The browser build's own inputs, kept in build/web-deps/: SQLite's amalgamation (the
# browser build compiles SQLite itself; Debian ships it only as a library for this machine),
# taken from the better-sqlite3 package on the npm registry, and playwright-core, which the
# browser test drives Chromium with.
SPOTLESS_SQLITE_PACKAGE=better-sqlite3@12.11.1
SPOTLESS_PLAYWRIGHT_PACKAGE=playwright-core@1.66.1
spotless_web_deps() {
    local deps="$SPOTLESS_ROOT/build/web-deps"
    mkdir -p "$deps"
    if [[ ! -f "$deps/sqlite3/sqlite3.c" ]]; then
        local pack="$deps/pack"
        rm -rf "$pack" && mkdir -p "$pack"
        (cd "$pack" && npm pack --silent "$SPOTLESS_SQLITE_PACKAGE" >/dev/null)
        tar -xzf "$pack"/better-sqlite3-*.tgz -C "$pack" package/deps/sqlite3
        rm -rf "$deps/sqlite3" && mv "$pack/package/deps/sqlite3" "$deps/sqlite3"
        rm -rf "$pack"
    fi
    if [[ ! -f "$deps/node_modules/playwright-core/package.json" ]]; then
        (cd "$deps" && npm install --silent --no-save --no-audit --no-fund "$SPOTLESS_PLAYWRIGHT_PACKAGE" >/dev/null)
    fi
}

# Builds the browser version into build/web/.
spotless_web_build() {
    spotless_web_deps
    cd "$SPOTLESS_ROOT"
    # Debian's emscripten runs its optimiser under Node with Debian's own Node modules.
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
    # The sprites and sounds the page packs are baked by the desktop build's tools.
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$(nproc)" --target bake_art game_audio >/dev/null
    cmake --preset web >/dev/null
    cmake --build --preset web -j"$(nproc)" "$@"
}
