# Shared by the build scripts: where to build and how to time stages.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${KREL_JOBS:-$(nproc)}
STAGE_START=$SECONDS
TOTAL_START=$SECONDS

stage() {
  local now=$SECONDS
  if [ -n "${STAGE_NAME:-}" ]; then
    printf '== %s: %ds\n' "$STAGE_NAME" $((now - STAGE_START))
  fi
  STAGE_NAME="$1"
  STAGE_START=$now
  [ -n "$1" ] && printf '== %s ...\n' "$1"
  return 0
}

finish() {
  stage ""
  printf '== total: %ds\n' $((SECONDS - TOTAL_START))
}

configure() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
