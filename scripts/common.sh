# Shared by the build scripts: where to build and how to time stages.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${KREL_JOBS:-$(nproc)}
STAGE_START=$SECONDS
TOTAL_START=$SECONDS

STAGE_TIMES=()

stage() {
  local now=$SECONDS
  if [ -n "${STAGE_NAME:-}" ]; then
    printf '== %s: %ds\n' "$STAGE_NAME" $((now - STAGE_START))
    STAGE_TIMES+=("$(printf '%6ds  %s' $((now - STAGE_START)) "$STAGE_NAME")")
  fi
  STAGE_NAME="$1"
  STAGE_START=$now
  [ -n "$1" ] && printf '== %s ...\n' "$1"
  return 0
}

# Closes the last stage and lists every stage's wall time again, so the
# end of a long log shows where the run went.
finish() {
  stage ""
  if [ ${#STAGE_TIMES[@]} -gt 0 ]; then
    echo "stage times (wall):"
    printf '  %s\n' "${STAGE_TIMES[@]}"
  fi
  printf '== total: %ds\n' $((SECONDS - TOTAL_START))
}

configure() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
