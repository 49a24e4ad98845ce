# Sourced by the bench scripts: use_shipped_data DIR gives the process a data
# folder of its own in DIR holding the tree's impulses, reverbs and speaker
# models, so the cabinets, the reverbs and the amps with a spring play their
# convolution whichever checkout or copy chain_bench runs from, and no
# stored setting of the machine's reaches the run.
use_shipped_data() {
  mkdir -p "$1/data"
  cp -r "$(dirname "$0")/../data/impulses" "$(dirname "$0")/../data/reverbs" "$(dirname "$0")/../data/speakers" "$1/data/"
  printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$1/data" > "$1/registry.ini"
  export QVX_REGISTRY="$1/registry.ini"
}
