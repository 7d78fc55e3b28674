#!/usr/bin/env bash
# Regenerates countries.tsv, the seed table of the country list, from
# libphonenumber's metadata (Debian: libphonenumber-dev). The table is
# committed; run this only to refresh it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC -o "$work/generate" "$here/CountryTableGenerator.cpp" \
    $(pkg-config --cflags --libs Qt6Core) -lphonenumber
"$work/generate" > "$here/countries.tsv"
echo "Wrote $(grep -vc '^#' "$here/countries.tsv") countries to $here/countries.tsv"
