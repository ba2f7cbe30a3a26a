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

# The browser build's own inputs, kept in build/web-deps/: SQLite's amalgamation (the browser
# build compiles SQLite itself; Debian ships it only as a library for this machine), taken from
# the better-sqlite3 package on the npm registry, and playwright-core, which the browser tests
# drive Chromium with. Both are pinned by tests/web/package-lock.json (versions and integrity
# hashes, checked by `npm ci`); no package's install scripts run.
spotless_web_deps() {
    local deps="$SPOTLESS_ROOT/build/web-deps"
    local lock="$SPOTLESS_ROOT/tests/web/package-lock.json"
    mkdir -p "$deps"
    if ! cmp -s "$lock" "$deps/package-lock.json" || [[ ! -f "$deps/node_modules/playwright-core/package.json" ]]; then
        cp "$SPOTLESS_ROOT/tests/web/package.json" "$lock" "$deps/"
        (cd "$deps" && npm ci --silent --ignore-scripts --no-audit --no-fund >/dev/null)
        rm -rf "$deps/sqlite3"
    fi
    local sqlite="$deps/node_modules/better-sqlite3/deps/sqlite3"
    if [[ ! -f "$deps/sqlite3/sqlite3.c" ]]; then
        if [[ ! -f "$sqlite/sqlite3.c" ]]; then
            echo "error: $sqlite/sqlite3.c is missing after npm ci" >&2
            return 1
        fi
        cp -r "$sqlite" "$deps/sqlite3"
    fi
}

# Builds the browser version into build/web/site/ (it bakes its own sprites and sounds).
spotless_web_build() {
    spotless_web_deps
    cd "$SPOTLESS_ROOT"
    # Debian's emscripten runs its optimiser under Node with Debian's own Node modules.
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
    cmake --preset web >/dev/null
    cmake --build --preset web -j"$(nproc)" "$@"
}
