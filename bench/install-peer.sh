# Sourced by the side-by-side scripts: installs the Debian packages clips (the peer engine) and
# time (for peak memory) when they are missing.
need=()
command -v clips >/dev/null || need+=(clips)
[ -x /usr/bin/time ] || need+=(time)
source scripts/install-missing.sh
install_missing "${need[@]}"
