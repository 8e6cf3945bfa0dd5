#!/usr/bin/env bash
# Renders the backup and restore of a simulated "Cinder Deck" (the menu, the
# progress, the list of backups, the presets to restore and the summary), in
# English and Chinese, offscreen into docs/screenshots/ (or the folder given as $1).
set -euo pipefail
GRAB_TOOL=grab_backup GRAB_SCALES=1 exec "$(dirname "$0")/grab-file-manage.sh" "$@"
