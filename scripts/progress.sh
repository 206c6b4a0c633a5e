# Sourced by the scripts: step "what" prints one line per stage, with the
# seconds since the first script started, so a long build never looks hung.
: "${TOLLSPOT_STEPS_T0:=$(date +%s)}"
export TOLLSPOT_STEPS_T0
step() {
  printf '\n>>> [%4ss] %s\n' "$(($(date +%s) - TOLLSPOT_STEPS_T0))" "$*"
}
