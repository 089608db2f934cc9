#!/bin/bash
# Grades every input listed in $LIST into the folder $OUT with the look $LOOK, one part of
# the list per task of a Slurm job array:
#
#   sbatch --array=0-3 --export=ALL,LIST=inputs.txt,OUT=graded,LOOK=look.json grade-array.sbatch
#
# Every task runs the same command: rgbcurves takes its part from SLURM_ARRAY_TASK_ID and
# SLURM_ARRAY_TASK_COUNT. Submitting the array again (after a failed task, a cancellation or
# a node lost) grades only what is not complete yet. Paths are as the compute nodes see them.
#SBATCH --job-name=rgbcurves-grade
#SBATCH --array=0-3
#SBATCH --cpus-per-task=4
#SBATCH --output=rgbcurves-grade-%A_%a.log
set -euo pipefail

: "${LIST:?LIST: the file of input paths, one a line}"
: "${OUT:?OUT: the folder the graded files go to}"
look=()
[ -n "${LOOK:-}" ] && look=(--preset "$LOOK")
# One JSON Lines report per task, beside the job's logs unless REPORTS says where.
reports="${REPORTS:-${SLURM_SUBMIT_DIR:-.}}"

# The program as the compute node finds it: on PATH (sbatch --export=ALL passes the
# submitting shell's) or named by RGBCURVES.
rgbcurves="${RGBCURVES:-rgbcurves}"
if ! command -v "$rgbcurves" >/dev/null; then
  echo "grade-array.sbatch: $rgbcurves: not found on $(hostname): put its folder on PATH" \
    "(for example ~/.local/bin after cmake --install build --prefix ~/.local) or set" \
    "RGBCURVES to its path" >&2
  exit 1
fi

exec "$rgbcurves" batch --list "$LIST" --out "$OUT" "${look[@]}" \
  --threads "${SLURM_CPUS_PER_TASK:-1}" \
  --report "$reports/rgbcurves-grade-${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.jsonl"
