#!/usr/bin/env bash
# The balance table: levels 1 to 25 by players of three skills on two seed sets, and the money each earns,
# written to docs/BALANCE.md with its plot docs/balance.svg. Options: [BUILD_DIR] [--skills LIST]
# [--seeds SETS] [--levels N] [--campaign N] [--jobs N] [--print] (see tools/balance.py).
set -euo pipefail
exec python3 "$(dirname "$0")/balance.py" "$@"
