# Sourced by the CI scripts: each names the Debian packages it needs, and only
# those that are missing are installed. The package lists are refreshed only
# when something is missing, so a machine that has everything needs no
# network and no root.
#
#   ci_need <package> [<command> | <path or glob>]...
#       the package counts as there when every test given holds: a name
#       without a slash is a command on PATH, one with a slash a file that
#       must exist (a glob matches at least one); with no test, dpkg must
#       have the package installed.
#   ci_install_needed [<apt-get install option>...]
#       installs what ci_need found missing, non-interactively.

ci_needed=()

ci_need() {
  local package=$1 test
  shift
  if [ $# -eq 0 ]; then
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q ' installed$' || ci_needed+=("$package")
    return 0
  fi
  for test in "$@"; do
    case "$test" in
      */*) compgen -G "$test" >/dev/null || { ci_needed+=("$package"); return 0; } ;;
      *) command -v "$test" >/dev/null || { ci_needed+=("$package"); return 0; } ;;
    esac
  done
}

ci_install_needed() {
  [ ${#ci_needed[@]} -gt 0 ] || return 0
  echo "installing: ${ci_needed[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt (a second CI script, the system's own updates) may hold the
  # lock for a while: wait for it instead of failing.
  apt-get -o DPkg::Lock::Timeout=600 update
  apt-get -o DPkg::Lock::Timeout=600 install -y "$@" "${ci_needed[@]}"
  ci_needed=()
}
