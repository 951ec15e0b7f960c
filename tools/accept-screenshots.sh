#!/usr/bin/env bash
# Accepts the screenshots of failed golden-image tests as the new goldens: each
# <name>.actual.png of the screenshot folder is copied over the golden named in <name>.golden-path.
# Look at the .actual.png and .diff.png files first; then commit the changed goldens.
#
# Usage: tools/accept-screenshots.sh [screenshot folder]   (default: build/test/screenshots)
set -euo pipefail
folder="${1:-build/test/screenshots}"
shopt -s nullglob
accepted=0
for actual in "$folder"/*.actual.png; do
  stem="${actual%.actual.png}"
  [ -f "$stem.golden-path" ] || { echo "skipped $actual: no $stem.golden-path" >&2; continue; }
  golden="$(cat "$stem.golden-path")"
  cp "$actual" "$golden"
  rm -f "$actual" "$stem.diff.png" "$stem.golden-path"
  echo "accepted $golden"
  accepted=$((accepted + 1))
done
echo "$accepted golden image(s) accepted"
