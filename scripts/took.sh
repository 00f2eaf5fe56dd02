# shellcheck shell=bash
# Sourced by the scripts that run CI's stages: took STAGE SINCE prints how
# long STAGE took, from the value SECONDS had at its start (0: since the
# script began), as "== STAGE: M min S s".
took() {
  local s=$((SECONDS - $2))
  echo "== $1: $((s / 60)) min $((s % 60)) s"
}
