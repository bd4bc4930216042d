#!/usr/bin/env bash
# Installs what is missing, builds, and converts the bundled sample dumps
# with the sample jobs, printing each run's summary. Outputs go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build
mkdir -p out
cp samples/*.rdf.u8 samples/*.mqp out/
cd out
for job in structure-job.mqp content-job.mqp; do
  echo "== $job"
  ../build/tallowby-cli "$job"
done
echo "== output files in $(pwd):"
ls -l
