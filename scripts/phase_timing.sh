# Sourced by the build and test scripts: timed_phase NAME COMMAND... runs the
# command and, when QUILLORY_PHASE_LOG is set, appends "NAME <wall seconds>" to
# that file, also when the command fails. Returns the command's status.
timed_phase() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  if [ -n "${QUILLORY_PHASE_LOG:-}" ]; then
    echo "$name $(( $(date +%s) - start ))" >>"$QUILLORY_PHASE_LOG"
  fi
  return "$status"
}
