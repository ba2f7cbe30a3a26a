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
