# shellcheck shell=bash
# What the scripts that build libraries from Debian's source packages share (windows_deps.sh,
# web_deps.sh, linux_deps.sh); sourced, not run. Before sourcing, the script sets:
#   deps            the folder the libraries are built in: apt/, src/, build/, prefix/, stamps/
#   deps_label      how its lines start ("windows deps")
#   deps_packages   the Debian source packages it fetches, an array
# The sources are fetched through a private apt configuration: the machine's Debian sources as
# deb-src, with lists and cache of its own, so that the machine's apt state stays as it was.

prefix=$deps/prefix
stamps=$deps/stamps
mkdir -p "$stamps" "$prefix"

# Runs "$@" and prints how long it took under the name $1 of the step.
timed() {
    local step=$1
    shift
    local start
    start=$(date +%s.%N)
    "$@"
    awk -v label="$deps_label" -v step="$step" -v start="$start" -v end="$(date +%s.%N)" \
        'BEGIN { printf "%s: %s took %.1f s\n", label, step, end - start }'
}

# The machine's Debian sources, as source entries: the deb822 stanzas signed by Debian's archive
# key, and the one-line entries of sources.list.
debian_source_entries() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /Signed-By:[^\n]*debian-archive-keyring/ && /(^|\n)Types:[^\n]*deb/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
    done
}
debian_source_lines() {
    [ -f /etc/apt/sources.list ] || return 0
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list
}

apt_dir=$deps/apt
apt_private() {
    apt-get -q -o Dir::Etc::SourceList="$apt_dir/debian-src.list" \
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o Dir::State::extended_states="$apt_dir/extended_states" \
        -o APT::Sandbox::User="$(id -un)" "$@"
}

# Each of deps_packages, unpacked in src/<package>/.
fetch_sources() {
    rm -rf "$apt_dir" "$deps/src"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
        "$apt_dir/sources.list.d" "$deps/src"
    debian_source_lines >"$apt_dir/debian-src.list"
    debian_source_entries >"$apt_dir/sources.list.d/debian-src.sources"
    if [ ! -s "$apt_dir/debian-src.list" ] && [ ! -s "$apt_dir/sources.list.d/debian-src.sources" ]
    then
        echo "$deps_label: no Debian sources found in /etc/apt" >&2
        exit 1
    fi
    apt_private update >/dev/null
    local package
    for package in "${deps_packages[@]}"; do
        mkdir -p "$deps/src/$package"
        (cd "$deps/src/$package" && apt_private source "$package" >/dev/null)
    done
}

# The one unpacked source folder of Debian's source package $1.
source_of() {
    local found=("$deps/src/$1"/*/)
    [ ${#found[@]} -eq 1 ] && [ -d "${found[0]}" ] || {
        echo "$deps_label: expected one unpacked source folder in $deps/src/$1" >&2
        exit 1
    }
    echo "${found[0]%/}"
}

# Runs step $1 (function $2) unless its stamp is there.
step() {
    local name=$1 function=$2
    [ -f "$stamps/$name" ] && return 0
    timed "$name" "$function"
    touch "$stamps/$name"
}

# A fetch anew rebuilds every library.
if [ ! -f "$stamps/sources" ]; then
    rm -f "$stamps"/*
fi
