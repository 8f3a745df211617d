# The programs of other projects that benches measure ours against (see shared/peers/README.md), for the
# bench scripts that source this file.
#
# find_peer NAME prints the folder of the peer NAME: under VEL_PEERS_DIR when it is set, else under
# shared/peers in the folder that holds the checkout, as CI lays them out (../shared/peers), or in a folder
# above that. When it is not there it says where it looked and fails.
find_peer() {
  local name=$1 dir
  if [ -n "${VEL_PEERS_DIR:-}" ]; then
    [ -d "$VEL_PEERS_DIR/$name" ] && echo "$VEL_PEERS_DIR/$name" && return 0
    echo "$(basename "$0"): the peer $name is not in VEL_PEERS_DIR ($VEL_PEERS_DIR)" >&2
    return 1
  fi
  dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  while true; do
    [ -d "$dir/shared/peers/$name" ] && echo "$dir/shared/peers/$name" && return 0
    [ "$dir" != / ] || break
    dir=$(dirname "$dir")
  done
  echo "$(basename "$0"): the peer $name is not in shared/peers beside the checkout or above it;" \
    "set VEL_PEERS_DIR to the folder that holds the peers" >&2
  return 1
}
