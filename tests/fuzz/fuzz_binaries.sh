# shellcheck shell=bash
# Sourced by the campaign scripts: binary_of TARGET names the executable of a
# campaign's target (build-fuzz/bin/<it>), as the fuzzing table (docs/fuzzing.md) does.
binary_of() {
  case "$1" in
    riff) echo qvxmmFileHandling_fuzz ;;
    pref) echo qvxPref_fuzz ;;
    speakerModel | aegImage | moduleParams) echo "readers_fuzz_$1" ;;
    shellSettings | probeFile | pluginList) echo "text_fuzz_$1" ;;
    *) echo "$1_fuzz" ;;
  esac
}
