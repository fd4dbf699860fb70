# Timing helpers of the comparison scripts (sourced).
median3() { sort -n | sed -n 2p; }
# Wall time of a command in milliseconds, median of three runs.
run_ms() {
  for _ in 1 2 3; do
    local s e
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s%N)
    echo $(((e - s) / 1000000))
  done | median3
}
