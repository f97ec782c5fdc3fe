# Sourced by the install scripts: install_missing PACKAGE... installs the Debian packages named
# (through sudo unless root) and says which; nothing happens without arguments.
install_missing() {
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  local sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq "$@"
}
