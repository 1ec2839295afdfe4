#!/usr/bin/env bash
# The balance table: levels 1 to 25 on 10 seeds each by the autoplay player, written to docs/BALANCE.md
# with its plot docs/balance.svg. Options: [BUILD_DIR] [--seeds N] [--levels N] [--jobs N].
set -euo pipefail
exec python3 "$(dirname "$0")/balance.py" "$@"
