# Sourced by the side-by-side scripts: installs the Debian packages clips (the peer engine) and
# time (for peak memory) when they are missing.
need=()
command -v clips >/dev/null || need+=(clips)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq "${need[@]}"
fi
