#!/bin/sh
# Every Tolvik complete amplifier through chain_bench in both engines, at a sane
# level: audible, and no more than a few times full scale.
exec sh "$(dirname "$0")/../../../support/chain_bench_renders.sh" "$1" 4 \
  amp_tolvikHexan amp_tolvikHexanplus amp_tolvikRostan amp_tolvikJorx amp_tolvikTierce amp_tolvikFernhold
