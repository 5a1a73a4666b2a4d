# Sourced by ./play and ./check: installs the Debian packages that are
# missing, then configures and builds the game, the tools and the sample data.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

orv_install_packages() {
    local missing=()
    while read -r pkg; do
        [ -n "$pkg" ] || continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done < scripts/packages.txt
    [ ${#missing[@]} -gt 0 ] || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# Configures the build folder with the given CMake options and builds it:
# everything, or with ORV_TARGETS set only those targets and what they need.
orv_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" ${ORV_TARGETS:+--target $ORV_TARGETS}
}

# Runs every libFuzzer target of a fuzz build for the given seconds each. The
# corpus grows in the build folder from run to run; a failing target shows
# the end of its log and stops the run.
orv_run_fuzzers() {
    local dir=$1 seconds=$2 target name log
    for target in "$dir"/fuzz/*_fuzz; do
        name=$(basename "$target")
        mkdir -p "$dir/corpus/$name" "$dir/crashes"
        log="$dir/$name.log"
        echo "Fuzzing $name for ${seconds}s"
        if ! "$target" -max_total_time="$seconds" -artifact_prefix="$dir/crashes/$name-" \
                "$dir/corpus/$name" >"$log" 2>&1; then
            tail -n 40 "$log"
            return 1
        fi
    done
}
