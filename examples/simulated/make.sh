#!/bin/sh
# Regenerates the simulated example wells: in each folder the forward model's
# card of the folder's well.toml for its pump condition (card.csv, card.toml,
# card.truth.json), and what pumpcard analyse makes of that card (card.svg,
# torque.svg, diagnosis.txt). No noise and the default seed, so the files come
# out the same on every run; fluid_pound_noisy alone adds noise, from a fixed
# seed.
#
#     examples/simulated/make.sh [PUMPCARD]
#
# PUMPCARD is the built program, by default build/pumpcard.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
pumpcard=${1:-$here/../../build/pumpcard}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# folder, condition, noise (pounds,inches; "-" for none)
while read -r folder condition noise; do
  dir=$here/$folder
  if [ "$noise" = "-" ]; then
    "$pumpcard" simulate "$dir/well.toml" --condition "$condition" --out "$dir/card.csv"
  else
    "$pumpcard" simulate "$dir/well.toml" --condition "$condition" --noise "$noise" --seed 7 --out "$dir/card.csv"
  fi
  "$pumpcard" analyse --jobs 1 --out "$scratch/$folder" "$dir/card.toml"
  for file in card.svg torque.svg diagnosis.txt; do
    cp "$scratch/$folder/card/$file" "$dir/$file"
  done
done <<'LIST'
full full -
fluid_pound fluid_pound:0.6 -
gas gas:0.5 -
tv_leak tv_leak:0.15 -
sv_leak sv_leak:0.15 -
unanchored unanchored -
tag_down tag_down:3 -
fluid_pound_noisy fluid_pound:0.6 60,0.05
LIST
