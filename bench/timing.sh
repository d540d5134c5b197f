# Shared by the end-to-end benchmark scripts (sourced, not run).
#
# time_alternating WORKDIR RUNS CMD_A CMD_B
#   runs the two shell commands RUNS times each, taking turns so that both see
#   the same machine load, and sets $median_a and $median_b to the median wall
#   times in seconds.
median_of() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

time_alternating() {
  _work=$1 _runs=$2 _cmd_a=$3 _cmd_b=$4
  : > "$_work/a.t"
  : > "$_work/b.t"
  _i=0
  while [ $_i -lt "$_runs" ]; do
    for _which in a b; do
      if [ $_which = a ]; then _cmd=$_cmd_a; else _cmd=$_cmd_b; fi
      _t0=$(date +%s.%N)
      sh -c "$_cmd"
      _t1=$(date +%s.%N)
      echo "$_t0 $_t1" | awk '{ printf "%.6f\n", $2 - $1 }' >> "$_work/$_which.t"
    done
    _i=$((_i + 1))
  done
  median_a=$(median_of "$_work/a.t")
  median_b=$(median_of "$_work/b.t")
}
