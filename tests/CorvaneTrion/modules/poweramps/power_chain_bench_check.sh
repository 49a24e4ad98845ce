#!/bin/sh
# Every power-amp kind through chain_bench in both engines, finite and
# non-silent.
exec sh "$(dirname "$0")/../../../support/chain_bench_renders.sh" "$1" - \
  power_tolvikHexan power_tolvikFernhold power_tolvikRostan power_01 power_02 \
  power_03 power_04 power_05 power_06
