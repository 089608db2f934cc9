#!/usr/bin/env bash
# A real scheduler: starts a single-node Slurm cluster (munged, slurmctld, slurmd) configured
# in a temporary folder, submits docs/scale-out/grade-array.sbatch as a job array of four
# tasks over a dozen inputs, and checks that every output exists once and equals a local
# rgbcurves render of the same input. Everything it starts is stopped on every path, and a
# watcher stops it even if this script is killed outright.
#
#   slurm-job-array-test.sh RGBCURVES SOURCE_DIR
set -euo pipefail

rgbcurves=$1
source_dir=$2
tasks=4

# The scheduler's part is the same in every build; the sanitized build's is covered by the
# batch tests in process.
if [ -n "${RGBCURVES_SANITIZED:-}" ]; then
  echo "skipped in the sanitized build"
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol ffmpeg; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps"
done

unset RGBCURVES
# Short and fixed: the munge socket's path must fit a socket address.
dir=$(mktemp -d /tmp/rgbcurves-slurm.XXXXXX)
chmod 755 "$dir" # munged wants its socket's folder readable by all

stop_cluster() {
  # slurmctld and slurmd end on "scontrol shutdown", munged on SIGTERM; whatever is still
  # there after a few seconds is killed.
  if [ -f "$dir/slurm.conf" ]; then
    SLURM_CONF="$dir/slurm.conf" timeout 5 scontrol shutdown >/dev/null 2>&1 || true
  fi
  local name pid
  for name in slurmctld slurmd munged; do
    pid=$(cat "$dir/$name.pid" 2>/dev/null || true)
    [ -n "$pid" ] || continue
    local tries=30
    # munged keeps nothing of worth here, and takes seconds over SIGTERM.
    [ "$name" = munged ] && kill "$pid" 2>/dev/null && tries=3
    for _ in $(seq $tries); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}
show_logs() {
  for log in "$dir"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    grep -v -e pmix -e PMIx -e hwloc "$log" | tail -n 20 >&2 || true
  done
}
finish() {
  status=$?
  [ $status -eq 0 ] || show_logs
  [ -n "${watcher:-}" ] && kill "$watcher" 2>/dev/null
  stop_cluster
  rm -rf "$dir"
  exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

# Should this script die without running its trap (SIGKILL from a test timeout), the watcher,
# in a session of its own, still stops the daemons and removes the folder.
setsid bash -c '
  while kill -0 '"$$"' 2>/dev/null; do sleep 1; done
  for name in slurmctld slurmd munged; do
    [ -f "'"$dir"'/$name.pid" ] && kill -9 "$(cat "'"$dir"'/$name.pid")" 2>/dev/null
  done
  rm -rf "'"$dir"'"' </dev/null >/dev/null 2>&1 &
watcher=$!

# Two free TCP ports for slurmctld and slurmd.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    port_in_use "$port" || port_in_use $((port + 1)) || { echo "$port"; return; }
  done
}
# A task that finds no rgbcurves says so on one line and fails, before the cluster is needed.
mkdir "$dir/no-rgbcurves"
ln -s "$(command -v hostname)" "$dir/no-rgbcurves/hostname"
if said=$(PATH="$dir/no-rgbcurves" LIST=list OUT=out \
  "$BASH" "$source_dir/docs/scale-out/grade-array.sbatch" 2>&1); then
  fail "the script ran without rgbcurves: $said"
fi
[[ $said == "grade-array.sbatch: rgbcurves: not found on $(hostname): put its folder on PATH"* ]] ||
  fail "the script's message without rgbcurves: $said"

ctld_port=$(free_port)
slurmd_port=$((ctld_port + 1))

# munge: a fresh key (0600), the daemon's socket, pid, log and seed in the folder.
mungekey -c -k "$dir/munge.key"
chmod 600 "$dir/munge.key"
munged --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
  --log-file="$dir/munged.log" --seed-file="$dir/munge.seed"

# Slurm: this host by its real short name (a made-up one makes slurmctld exit) at the loopback
# address (no name lookup needed), process tracking without cgroups, CPUs the only resource
# counted (so that jobs asking no memory run side by side), every path in the folder.
host=$(hostname -s)
user=$(id -un)
mkdir -p "$dir/state" "$dir/spool"
cat >"$dir/slurm.conf" <<EOF
ClusterName=rgbcurves-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=batch_sched_delay=0
MailProg=/bin/true
ReturnToService=2
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=10 State=UP
EOF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"

# A dozen inputs while the daemons come up: pictures, 8-bit and 16-bit, of two sizes, in two
# folders, and two lossless videos. (TIFF and OpenEXR would stamp the time of writing.)
look="$dir/look.json"
cat >"$look" <<'EOF'
{"curves": {"master": [[0, 0], [90, 120], [255, 255]], "red": [[0, 10], [255, 240]]}}
EOF
mkdir -p "$dir/in/day1" "$dir/in/day2" "$dir/out" "$dir/reports" "$dir/reference"
inputs=()
ffmpeg -v error -f lavfi -i "testsrc2=size=37x23:rate=5" -frames:v 7 -pix_fmt rgb24 \
  "$dir/in/still%d.png"
ffmpeg -v error -f lavfi -i "testsrc2=size=18x29:rate=5" -frames:v 3 -pix_fmt rgba64be \
  "$dir/in/deep%d.png"
for name in still{1..7}.png deep{1..3}.png; do
  folder=day$((${#inputs[@]} % 2 + 1))
  mv "$dir/in/$name" "$dir/in/$folder/$name"
  inputs+=("$folder/$name")
done
for i in 1 2; do
  ffmpeg -v error -f lavfi -i "testsrc2=size=40x30:rate=10" -frames:v $((3 + i)) -c:v ffv1 \
    "$dir/in/day$i/clip$i.mkv"
  inputs+=("day$i/clip$i.mkv")
done
printf "$dir/in/%s\n" "${inputs[@]}" >"$dir/inputs.txt"

# The job array, as the docs give it, with the same command line for every task and the
# program found on the PATH it was submitted with.
job=$(PATH="$(dirname "$rgbcurves"):$PATH" sbatch --parsable --array=0-$((tasks - 1)) \
  --cpus-per-task=1 --output="$dir/task-%a.log" --chdir="$dir" \
  --export=ALL,LIST="$dir/inputs.txt",OUT="$dir/out",LOOK="$look",REPORTS="$dir/reports" \
  "$source_dir/docs/scale-out/grade-array.sbatch")
job=${job%%;*}

# Meanwhile, what a local render makes of each input.
renders=()
for name in "${inputs[@]}"; do
  "$rgbcurves" render "$dir/in/$name" "$dir/reference/${name//\//-}" --preset "$look" &
  renders+=($!)
done
for pid in "${renders[@]}"; do wait "$pid" || fail "a local render failed"; done

deadline=$((SECONDS + 60))
while [ -n "$(squeue -h -j "$job" 2>/dev/null)" ]; do
  [ $SECONDS -lt $deadline ] || fail "the job array $job did not finish within 60 s"
  sleep 0.2
done

# Every task ran its part: a report of its own, every record "done".
for task in $(seq 0 $((tasks - 1))); do
  report="$dir/reports/rgbcurves-grade-${job}_$task.jsonl"
  [ -s "$report" ] || fail "task $task wrote no report: $(cat "$dir/task-$task.log" 2>&1)"
  grep -q "rgbcurves: batch (shard $task of $tasks: 3 of 12 inputs): 3 graded" \
    "$dir/task-$task.log" || fail "task $task: $(cat "$dir/task-$task.log")"
  if grep -v '"status":"done"' "$report" >&2; then fail "task $task: not every input is done"; fi
done

# Each input exactly once over all the reports, and exactly the outputs it names.
reported=$(cat "$dir"/reports/*.jsonl | sed 's/^{"input":"\([^"]*\)".*/\1/' | sort)
[ "$reported" = "$(sort "$dir/inputs.txt")" ] || fail "the reports do not cover every input once:
$reported"
written=$(cd "$dir/out" && find . -type f ! -name '.*' | sed 's|^\./||' | sort)
[ "$written" = "$(printf '%s\n' "${inputs[@]}" | sort)" ] || fail "outputs differ from inputs:
$written"

# Byte for byte the local renders; the videos frame for frame (a container carries a random
# segment identifier).
for name in "${inputs[@]}"; do
  reference="$dir/reference/${name//\//-}"
  case "$name" in
  *.mkv)
    a=$(ffmpeg -v error -i "$dir/out/$name" -map 0:v -f framemd5 - | grep -v '^#')
    b=$(ffmpeg -v error -i "$reference" -map 0:v -f framemd5 - | grep -v '^#')
    [ "$a" = "$b" ] || fail "$name: frames differ from the local render"
    ;;
  *) cmp "$dir/out/$name" "$reference" || fail "$name differs from the local render" ;;
  esac
done
echo "job array $job: $tasks tasks graded ${#inputs[@]} inputs, each equal to its local render"
